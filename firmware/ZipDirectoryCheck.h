#pragma once

#include <QtGlobal>

class QIODevice;

namespace VRN
{

// A bounded look at a ZIP archive's central directory before the archive library walks it: the
// end record is found where that library looks for it (a ZIP64 one when its locator is there),
// and every directory record, with its name, extra field and comment, must lie within the
// directory, which must lie within the file. The library trusts these lengths and reads past the
// end of the file when they lie, which a small crafted file turns into millions of reads.
class ZipDirectoryCheck
{
public:
    ZipDirectoryCheck() = delete;

    // True when the directory of the archive in the open, seekable device is consistent. The
    // directory is read whole, so it is capped (16 MiB).
    static bool IsConsistent(QIODevice& device);
};

} // namespace VRN
