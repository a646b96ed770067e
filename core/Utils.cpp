/*
 * Implements the shared helpers: byte swapping, sequence search and a table-driven CRC-16 over raw
 * buffers, JSON conversion between variant maps, text and files, MAC address text, tagged logging,
 * network interface lookups, regular-expression capture, and waits that keep the event loop
 * running. Three pieces of state outlive a call: an atomic quit flag read by QSleep and
 * WaitForCondition, a mutex-guarded random engine, and a per-thread cache of compiled
 * QRegularExpression patterns used by QMatch. Once the quit flag is set, later waits return false
 * at once instead of waiting. The spreadsheet functions only log a warning and return empty
 * results.
 */
#include "core/Utils.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageLogger>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <random>
#include <regex>

namespace VRN
{

namespace
{

// Parsers match every candidate of a stream (each "$" of a terminal-mode stream) against one of a
// few fixed patterns: compiling a pattern costs far more than matching it, so each thread keeps
// the patterns it has compiled. The patterns come from the code, not from outside, so the cache
// stays small; it is emptied should it ever reach its cap.
constexpr qsizetype s_nMaxCompiledPatterns = 64;

// Returns a reference into this thread's cache, so the caller must use it at once, because a later
// call on the same thread can clear or grow the hash. Patterns compile with
// DotMatchesEverythingOption, so "." also matches line breaks. An invalid pattern is cached like
// any other and simply never matches.
const QRegularExpression& CompiledPattern(const QString& sPattern)
{
    thread_local QHash<QString, QRegularExpression> t_Patterns;
    auto it = t_Patterns.constFind(sPattern);
    if (it != t_Patterns.constEnd())
    {
        return it.value();
    }
    // With 64 patterns cached, the 65th distinct pattern empties the hash and becomes its only
    // entry; any pattern seen before must then be compiled again.
    if (t_Patterns.size() >= s_nMaxCompiledPatterns)
    {
        t_Patterns.clear();
    }
    QRegularExpression expression(sPattern, QRegularExpression::DotMatchesEverythingOption);
    // Compiles the pattern now, at insertion, instead of on its first match.
    expression.optimize();
    return t_Patterns.insert(sPattern, expression).value();
}

// Atomic so that one thread can set it while others poll it. Nothing here ever clears it.
std::atomic<bool> s_fAboutToQuit{false};

const QString s_sLogSeparator = QStringLiteral(" - ");
const QString s_sDebugTag = QStringLiteral("[DBG] ");
const QString s_sInfoTag = QStringLiteral("[INF] ");
const QString s_sWarningTag = QStringLiteral("[WRN] ");
const QString s_sCriticalTag = QStringLiteral("[CRI] ");
// Returned by MacAddressFromBytes for input of the wrong length.
const QString s_sDefaultMacAddress = QStringLiteral("00:00:00:00:00:00");
const QString s_sMacSeparator = QStringLiteral(":");
constexpr int s_nMacAddressSize = 6;
const char* const s_szLogCategory = "default";
const QString s_sExcelDisabled =
    QStringLiteral("Excel support is disabled. To enable, add VRN_EXCEL_SUPPORT project define.");

// Entry i is the register after byte i is shifted through eight steps of polynomial 0x1021. For
// example, for i = 1 the register starts at 0x0100, reaches 0x8000 after seven shifts and becomes
// 0x1021 on the eighth.
constexpr std::array<uint16_t, 256> MakeCrcTable()
{
    std::array<uint16_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint16_t wCrc = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
        {
            wCrc = (wCrc & 0x8000) ? static_cast<uint16_t>((wCrc << 1) ^ 0x1021) : static_cast<uint16_t>(wCrc << 1);
        }
        table[i] = wCrc;
    }
    return table;
}

constexpr std::array<uint16_t, 256> pwCrcTable = MakeCrcTable();
// Pins two entries, so a change to the generator stops the build rather than silently altering
// every checksum.
static_assert(pwCrcTable[1] == 0x1021 && pwCrcTable[255] == 0x1EF0, "CRC-16 table");

QMessageLogger DefaultLogger()
{
    // No file, line or function is recorded, and every message goes to the category named
    // "default".
    return QMessageLogger(nullptr, 0, nullptr, s_szLogCategory);
}

QString Tagged(const QString& sTag, const QStringList& parts)
{
    // For example, tag "[INF] " with parts {"usb", "open"} gives "[INF] usb - open", and an empty
    // list gives the tag alone.
    return sTag + parts.join(s_sLogSeparator);
}

} // namespace

QString Utils::GenerateUuid()
{
    // Without braces, the text is the 36-character 8-4-4-4-12 form.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

uint16_t Utils::SwapBytes(uint16_t wValue)
{
    // Swaps unconditionally, whatever the host byte order; for example, 0x1234 becomes 0x3412.
    return qbswap(wValue);
}

uint32_t Utils::SwapBytes(uint32_t dwValue)
{
    return qbswap(dwValue);
}

int64_t Utils::GetEpochTime()
{
    // This is wall-clock time and can jump when the system clock is set; WaitForCondition uses a
    // monotonic deadline instead.
    return QDateTime::currentMSecsSinceEpoch();
}

uint32_t Utils::FindSequence(const uint8_t* pBuffer, uint32_t dwBufferSize, const uint8_t* pPattern,
                             uint32_t dwPatternSize)
{
    // An empty pattern is reported at index 0 even in an empty buffer, because this check is false
    // when both sizes are 0 and the next one returns.
    if (dwPatternSize > dwBufferSize)
    {
        return s_dwSequenceNotFound;
    }
    if (dwPatternSize == 0)
    {
        return 0;
    }
    const uint8_t* pEnd = pBuffer + dwBufferSize;
    const uint8_t* pFound =
        std::search(pBuffer, pEnd, std::boyer_moore_horspool_searcher(pPattern, pPattern + dwPatternSize));
    // For example, pattern "ca" in buffer "abcab" gives 2. std::search returns the end pointer
    // when nothing matches.
    return pFound == pEnd ? s_dwSequenceNotFound : static_cast<uint32_t>(pFound - pBuffer);
}

QString Utils::ErrnoText()
{
    // Converted at once, before any later call can overwrite the buffer that strerror returns.
    return QString::fromLocal8Bit(std::strerror(errno));
}

void Utils::Sleep(uint32_t dwMilliseconds)
{
    QThread::msleep(dwMilliseconds);
}

uint16_t Utils::Crc16(const uint8_t* pData, uint16_t wLength, uint16_t wStart)
{
    uint16_t wCrc = wStart;
    // wLength is 16-bit, so longer data needs several calls, each passing the previous result as
    // wStart. Because there is no final XOR, chained calls give the same value as one call over
    // the whole buffer.
    for (uint16_t i = 0; i < wLength; ++i)
    {
        // Folds the register's high byte and the data byte into one table lookup. For example,
        // start 0 with byte 0x01 gives index 1 and a result of 0x1021.
        const uint8_t index = static_cast<uint8_t>((wCrc >> 8) ^ pData[i]);
        wCrc = static_cast<uint16_t>((wCrc << 8) ^ pwCrcTable[index]);
    }
    return wCrc;
}

void Utils::SetAboutToQuitFlag()
{
    s_fAboutToQuit.store(true);
}

bool Utils::GetAboutToQuitFlag()
{
    return s_fAboutToQuit.load();
}

void Utils::ConvertAndFill(const QString& sText, uint8_t* pField, uint32_t dwFieldSize)
{
    const QByteArray latin1 = sText.toLatin1();
    // For example, "AB" into a 4-byte field writes 'A', 'B', 0, 0, while "ABCDE" writes "ABCD" and
    // drops the rest. pField must hold dwFieldSize bytes.
    const uint32_t dwCount = std::min<uint32_t>(static_cast<uint32_t>(latin1.size()), dwFieldSize);
    std::memcpy(pField, latin1.constData(), dwCount);
    std::memset(pField + dwCount, 0, dwFieldSize - dwCount);
}

QString Utils::JsonFromMap(const QVariantMap& map)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

QVariantMap Utils::MapFromJson(const QString& sJson)
{
    const QJsonDocument document = QJsonDocument::fromJson(sJson.toUtf8());
    // A parse error and a top-level array both give an empty map, just as the text "{}" does, so
    // callers cannot tell these cases apart.
    return document.isObject() ? document.object().toVariantMap() : QVariantMap();
}

QVariantMap Utils::MapFromJsonFile(const QString& sPath)
{
    QFile file(sPath);
    if (!file.open(QIODevice::ReadOnly))
    {
        // A missing or unreadable file also gives an empty map.
        return {};
    }
    return MapFromJson(QString::fromUtf8(file.readAll()));
}

bool Utils::JsonFileFromMap(const QVariantMap& map, const QString& sPath)
{
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    QSaveFile file(sPath);
    if (!file.open(QIODevice::WriteOnly))
    {
        return false;
    }
    const QByteArray json = JsonFromMap(map).toUtf8();
    // Flushed before the commit: commit() does not report a failed final flush, and the short
    // file would then replace the old one.
    if (file.write(json) != json.size() || !file.flush())
    {
        // Drops the temporary file, so the target keeps its old contents.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString Utils::MacAddressFromBytes(const QByteArray& bytes)
{
    if (bytes.size() != s_nMacAddressSize)
    {
        return s_sDefaultMacAddress;
    }
    // Hex digits come out lower-case; for example, bytes 0A 1B 2C 3D 4E 5F give
    // "0a:1b:2c:3d:4e:5f".
    return QString::fromLatin1(bytes.toHex(':'));
}

QByteArray Utils::MacAddressFromString(const QString& sMac)
{
    const QByteArray zeros(s_nMacAddressSize, '\0');
    // KeepEmptyParts keeps the count honest: "aa::bb:cc:dd:ee" splits into six parts, one of them
    // empty, and the empty part then fails toUInt.
    const QStringList parts = sMac.split(s_sMacSeparator, Qt::KeepEmptyParts);
    if (parts.size() != s_nMacAddressSize)
    {
        return zeros;
    }
    QByteArray bytes = zeros;
    for (int i = 0; i < s_nMacAddressSize; ++i)
    {
        bool fOk = false;
        const uint dwValue = parts.at(i).toUInt(&fOk, 16);
        // Each part is hex of one or more digits, so "a" gives 0x0A while "100" exceeds a byte and
        // fails. Any failure returns six zero bytes, which callers cannot tell from an all-zero
        // input.
        if (!fOk || dwValue > 0xFF)
        {
            return zeros;
        }
        bytes[i] = static_cast<char>(dwValue);
    }
    return bytes;
}

void Utils::LogDebug(const QStringList& parts)
{
    DefaultLogger().debug() << Tagged(s_sDebugTag, parts);
}

void Utils::LogInfo(const QStringList& parts)
{
    DefaultLogger().info() << Tagged(s_sInfoTag, parts);
}

void Utils::LogWarning(const QStringList& parts)
{
    DefaultLogger().warning() << Tagged(s_sWarningTag, parts);
}

void Utils::LogCritical(const QStringList& parts)
{
    DefaultLogger().critical() << Tagged(s_sCriticalTag, parts);
}

QString Utils::FormatDuration(uint32_t dwSeconds)
{
    // Hours do not wrap at 24, and the width of 2 is only a minimum: 3725 gives "01:02:05" and
    // 360000 gives "100:00:00".
    return QStringLiteral("%1:%2:%3")
        .arg(dwSeconds / 3600, 2, 10, QLatin1Char('0'))
        .arg((dwSeconds % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(dwSeconds % 60, 2, 10, QLatin1Char('0'));
}

QHostAddress Utils::GetLocalIpAddress(const QNetworkInterface& networkInterface)
{
    const QList<QNetworkAddressEntry> entries = networkInterface.addressEntries();
    for (const QNetworkAddressEntry& entry : entries)
    {
        const QHostAddress address = entry.ip();
        // The first IPv4 entry that is not loopback and has a netmask wins; a null address comes
        // back when no entry qualifies.
        if (address.protocol() == QAbstractSocket::IPv4Protocol && address != QHostAddress::LocalHost &&
            !address.isLoopback() && !entry.netmask().toString().isEmpty())
        {
            return address;
        }
    }
    return {};
}

QHostAddress Utils::GetLocalIpAddress(const QString& sInterfaceName)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        // Matches the system name exactly; an unknown name gives a null address.
        if (networkInterface.name() == sInterfaceName)
        {
            return GetLocalIpAddress(networkInterface);
        }
    }
    return {};
}

QList<QNetworkInterface> Utils::GetNetworkInterfaces()
{
    QList<QNetworkInterface> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        // Only loopback interfaces are filtered out, so interfaces that are down are still
        // returned.
        if (!networkInterface.flags().testFlag(QNetworkInterface::IsLoopBack))
        {
            result.append(networkInterface);
        }
    }
    return result;
}

QString Utils::GetNetworkInterfaceName(const QString& sHumanReadableName)
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& networkInterface : interfaces)
    {
        // Maps a display name to the system name that the QString overload of GetLocalIpAddress
        // expects; the result is empty when no interface matches.
        if (networkInterface.humanReadableName() == sHumanReadableName)
        {
            return networkInterface.name();
        }
    }
    return {};
}

int32_t Utils::Random(int32_t a, int32_t b)
{
    static std::mutex s_mutex;
    static std::mt19937 s_engine{std::random_device{"default"}()};
    std::uniform_int_distribution<int64_t> distribution(a, static_cast<int64_t>(b) + 1);
    // Every thread shares one engine, so each draw holds the lock. The distribution is local and
    // needs no lock. The seed is drawn once, on the first call.
    const std::lock_guard<std::mutex> lock(s_mutex);
    return static_cast<int32_t>(distribution(s_engine));
}

QStringList Utils::QMatch(const QString& sSubject, const QString& sPattern)
{
    const QRegularExpressionMatch match = CompiledPattern(sPattern).match(sSubject);
    if (!match.hasMatch())
    {
        return {};
    }
    QStringList groups;
    // Group 0, the whole match, is left out. lastCapturedIndex stops at the last group that took
    // part, so "(a)(b)?" on "a" gives just ["a"]. A match without groups also gives an empty list,
    // the same as no match.
    for (int i = 1; i <= match.lastCapturedIndex(); ++i)
    {
        groups.append(match.captured(i));
    }
    return groups;
}

QList<QByteArray> Utils::Match(const QByteArray& subject, const QByteArray& pattern)
{
    std::regex expression;
    try
    {
        // Uses POSIX extended syntax, compiled on every call with no cache; a pattern that does
        // not compile gives an empty list.
        expression.assign(pattern.constData(), static_cast<size_t>(pattern.size()), std::regex::extended);
    }
    catch (const std::regex_error&)
    {
        return {};
    }
    std::cmatch match;
    // The subject is searched as a pointer range, so zero bytes inside it are matched like any
    // other byte.
    if (!std::regex_search(subject.constData(), subject.constData() + subject.size(), match, expression))
    {
        return {};
    }
    QList<QByteArray> groups;
    for (size_t i = 1; i < match.size(); ++i)
    {
        // Groups that did not take part stay in the list as empty entries, so the list always has
        // one entry per group, unlike QMatch.
        groups.append(match[i].matched ? QByteArray(match[i].first, match[i].length()) : QByteArray());
    }
    return groups;
}

bool Utils::QSleep(uint32_t dwMilliseconds)
{
    // The flag is checked only on entry. If the application quits during the wait, the wait still
    // runs to the end and returns true.
    if (GetAboutToQuitFlag())
    {
        return false;
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // QTimer takes an int, so longer waits are cut to INT32_MAX milliseconds.
    timer.start(static_cast<int>(std::min<uint32_t>(dwMilliseconds, INT32_MAX)));
    // Other events of this thread run during the wait, so slots may re-enter the caller's code
    // before this returns.
    loop.exec(QEventLoop::AllEvents);
    return true;
}

bool Utils::WaitForCondition(uint32_t dwPollPeriod, uint32_t dwTimeout, const std::function<bool()>& condition)
{
    // A monotonic deadline: a step of the wall clock neither ends nor stretches the wait.
    const QDeadlineTimer deadline(static_cast<qint64>(dwTimeout));
    // The condition is checked before each sleep but not after the last one. With period 100 and
    // timeout 350 it runs at about 0, 100, 200 and 300 ms, so a change at 380 is missed. A timeout
    // of 0 returns false without calling the condition at all.
    while (!deadline.hasExpired())
    {
        if (condition())
        {
            return true;
        }
        if (!QSleep(dwPollPeriod))
        {
            // A false from QSleep means the quit flag is set, and the wait ends without checking
            // the condition again.
            return false;
        }
    }
    return false;
}

void Utils::LogExcelDisabled()
{
    DefaultLogger().warning() << s_sExcelDisabled;
}

QMap<QString, QList<QVariantMap>> Utils::ImportExcelFile(const QString&)
{
    // Each spreadsheet stub logs the same warning on every call and returns an empty result;
    // ExportExcelFileSheet returns false.
    LogExcelDisabled();
    return {};
}

QList<QVariantMap> Utils::ImportExcelFileSheet(const QString&, const QString&)
{
    LogExcelDisabled();
    return {};
}

QStringList Utils::GetExcelFileSheetsNames(const QString&)
{
    LogExcelDisabled();
    return {};
}

bool Utils::ExportExcelFileSheet(const QString&, const QString&, const QStringList&, const QList<QVariantMap>&)
{
    LogExcelDisabled();
    return false;
}

} // namespace VRN
