#pragma once

#include "tests/support/TemporaryHome.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace VRN::Test
{

// Runs the store probe program in a temporary home, optionally with a file-size limit: no file
// of the probe can grow past it, as on a full disk.
class StoreProbe
{
public:
    struct Result_t
    {
        int nExitCode = -1;
        QString sOutput;
        QString sErrors;
    };

    static Result_t Run(const TemporaryHome& home, const QStringList& arguments,
                        std::optional<qint64> fileSizeLimit = std::nullopt);
};

} // namespace VRN::Test
