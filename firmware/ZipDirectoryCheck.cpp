#include "firmware/ZipDirectoryCheck.h"

#include <QByteArray>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>

namespace VRN
{

namespace
{

constexpr quint32 s_dwEndSignature = 0x06054b50;
constexpr quint32 s_dwZip64EndSignature = 0x06064b50;
constexpr quint32 s_dwZip64LocatorSignature = 0x07064b50;
constexpr quint32 s_dwDirectoryRecordSignature = 0x02014b50;
constexpr qint64 s_nEndLength = 22;
constexpr qint64 s_nMaxCommentLength = 0xFFFF;
constexpr qint64 s_nZip64LocatorLength = 20;
constexpr qint64 s_nZip64EndLength = 56;
constexpr qint64 s_nDirectoryRecordLength = 46;
// A directory larger than this is not one of our packages.
constexpr qint64 s_nMaxDirectorySize = 16 * 1024 * 1024;

// Where the directory lies and how many records it holds, as the end record tells.
struct Directory_t
{
    qint64 nStart = 0;
    qint64 nEnd = 0;
    quint64 qwEntries = 0;
};

template <typename T>
T Read(const QByteArray& bytes, qint64 nOffset)
{
    return qFromLittleEndian<T>(bytes.constData() + nOffset);
}

QByteArray ReadAt(QIODevice& device, qint64 nOffset, qint64 nLength)
{
    if (nOffset < 0 || nLength < 0 || !device.seek(nOffset))
    {
        return {};
    }
    return device.read(nLength);
}

// The offset of the end record nearest the end of the file, or -1.
qint64 FindEndRecord(QIODevice& device, qint64 nFileSize)
{
    const qint64 nTailStart = std::max<qint64>(0, nFileSize - s_nEndLength - s_nMaxCommentLength);
    const QByteArray tail = ReadAt(device, nTailStart, nFileSize - nTailStart);
    for (qint64 i = tail.size() - s_nEndLength; i >= 0; --i)
    {
        if (Read<quint32>(tail, i) == s_dwEndSignature)
        {
            return nTailStart + i;
        }
    }
    return -1;
}

// The ZIP64 end record that a locator right before the end record points at, when there is one.
bool ReadZip64End(QIODevice& device, qint64 nEndRecord, Directory_t& directory, bool& fZip64)
{
    fZip64 = false;
    const QByteArray locator = ReadAt(device, nEndRecord - s_nZip64LocatorLength, s_nZip64LocatorLength);
    if (locator.size() != s_nZip64LocatorLength || Read<quint32>(locator, 0) != s_dwZip64LocatorSignature)
    {
        return true;
    }
    fZip64 = true;
    const quint64 qwRecord = Read<quint64>(locator, 8);
    if (qwRecord > quint64(nEndRecord))
    {
        return false;
    }
    const QByteArray record = ReadAt(device, qint64(qwRecord), s_nZip64EndLength);
    if (record.size() != s_nZip64EndLength || Read<quint32>(record, 0) != s_dwZip64EndSignature)
    {
        return false;
    }
    const quint64 qwSize = Read<quint64>(record, 40);
    directory.nEnd = qint64(qwRecord);
    directory.qwEntries = Read<quint64>(record, 32);
    directory.nStart = qwSize > qwRecord ? -1 : qint64(qwRecord - qwSize);
    return directory.nStart >= 0;
}

bool FindDirectory(QIODevice& device, Directory_t& directory)
{
    const qint64 nEndRecord = FindEndRecord(device, device.size());
    if (nEndRecord < 0)
    {
        return false;
    }
    bool fZip64 = false;
    if (!ReadZip64End(device, nEndRecord, directory, fZip64))
    {
        return false;
    }
    if (fZip64)
    {
        return true;
    }
    const QByteArray record = ReadAt(device, nEndRecord, s_nEndLength);
    const qint64 nSize = Read<quint32>(record, 12);
    directory.nEnd = nEndRecord;
    directory.qwEntries = Read<quint16>(record, 10);
    directory.nStart = nEndRecord - nSize;
    return directory.nStart >= 0;
}

// Every record, with its variable parts, within the directory; a record takes at least its fixed
// part, so a count larger than the directory can hold ends at its end.
bool RecordsFit(const QByteArray& records, quint64 qwEntries)
{
    qint64 nOffset = 0;
    for (quint64 i = 0; i < qwEntries; ++i)
    {
        if (records.size() - nOffset < s_nDirectoryRecordLength ||
            Read<quint32>(records, nOffset) != s_dwDirectoryRecordSignature)
        {
            return false;
        }
        const qint64 nVariable = qint64(Read<quint16>(records, nOffset + 28)) + Read<quint16>(records, nOffset + 30) +
                                 Read<quint16>(records, nOffset + 32);
        nOffset += s_nDirectoryRecordLength + nVariable;
        if (nOffset > records.size())
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool ZipDirectoryCheck::IsConsistent(QIODevice& device)
{
    Directory_t directory;
    if (!FindDirectory(device, directory) || directory.nEnd - directory.nStart > s_nMaxDirectorySize)
    {
        return false;
    }
    const QByteArray records = ReadAt(device, directory.nStart, directory.nEnd - directory.nStart);
    return records.size() == directory.nEnd - directory.nStart && RecordsFit(records, directory.qwEntries);
}

} // namespace VRN
