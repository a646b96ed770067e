#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <cstring>
#include <functional>

namespace VRN
{

// Stateless helpers shared by every layer. The only process-wide state is the about-to-quit
// flag and the random engine.
class Utils
{
public:
    Utils() = delete;

    static QString GenerateUuid();
    static uint16_t SwapBytes(uint16_t wValue);
    static uint32_t SwapBytes(uint32_t dwValue);
    static int64_t GetEpochTime();

    // Index of the first occurrence of the pattern in the buffer; 0xFFFFFFFF when absent.
    static uint32_t FindSequence(const uint8_t* pBuffer, uint32_t dwBufferSize, const uint8_t* pPattern,
                                 uint32_t dwPatternSize);
    static constexpr uint32_t s_dwSequenceNotFound = 0xFFFFFFFF;

    // Blocks without processing events.
    static void Sleep(uint32_t dwMilliseconds);

    // The C library's text for the error in errno, read right after the failing call.
    static QString ErrnoText();

    // CRC-16/XMODEM register update (polynomial 0x1021, no reflection, no final XOR).
    static uint16_t Crc16(const uint8_t* pData, uint16_t wLength, uint16_t wStart);

    static void SetAboutToQuitFlag();
    static bool GetAboutToQuitFlag();

    // Latin-1 text into a fixed field, zero-padded; not terminated when the text fills it.
    static void ConvertAndFill(const QString& sText, uint8_t* pField, uint32_t dwFieldSize);

    static QString JsonFromMap(const QVariantMap& map);
    static QVariantMap MapFromJson(const QString& sJson);
    static QVariantMap MapFromJsonFile(const QString& sPath);
    static bool JsonFileFromMap(const QVariantMap& map, const QString& sPath);

    static QString MacAddressFromBytes(const QByteArray& bytes);
    static QByteArray MacAddressFromString(const QString& sMac);

    static void LogDebug(const QStringList& parts);
    static void LogInfo(const QStringList& parts);
    static void LogWarning(const QStringList& parts);
    static void LogCritical(const QStringList& parts);

    static QString FormatDuration(uint32_t dwSeconds);

    static QHostAddress GetLocalIpAddress(const QNetworkInterface& networkInterface);
    static QHostAddress GetLocalIpAddress(const QString& sInterfaceName);
    static QList<QNetworkInterface> GetNetworkInterfaces();
    static QString GetNetworkInterfaceName(const QString& sHumanReadableName);

    // Uniform over the closed range [a, b + 1]; requires a <= b + 1.
    static int32_t Random(int32_t a, int32_t b);

    static QStringList QMatch(const QString& sSubject, const QString& sPattern);
    static QList<QByteArray> Match(const QByteArray& subject, const QByteArray& pattern);

    // Waits while the thread's events keep flowing; false at once when the application quits.
    static bool QSleep(uint32_t dwMilliseconds);
    static bool WaitForCondition(uint32_t dwPollPeriod, uint32_t dwTimeout, const std::function<bool()>& condition);

    // The text of every argument, in order. Character arrays are read up to their first zero
    // byte and never past their end.
    template <typename... Args>
    static QString QConcat(const Args&... args)
    {
        QString sResult;
        (sResult.append(ToText(args)), ...);
        return sResult;
    }

    static QMap<QString, QList<QVariantMap>> ImportExcelFile(const QString& sPath);
    static QList<QVariantMap> ImportExcelFileSheet(const QString& sPath, const QString& sSheetName);
    static QStringList GetExcelFileSheetsNames(const QString& sPath);
    static bool ExportExcelFileSheet(const QString& sPath, const QString& sSheetName, const QStringList& headers,
                                     const QList<QVariantMap>& rows);

private:
    template <typename T>
    static QString ToText(const T& value)
    {
        return QVariant::fromValue(value).toString();
    }

    template <size_t N>
    static QString ToText(const char (&array)[N])
    {
        return QString::fromUtf8(array, static_cast<qsizetype>(strnlen(array, N)));
    }

    static QString ToText(const QString& sValue) { return sValue; }
    static QString ToText(const QVariant& value) { return value.toString(); }

    static void LogExcelDisabled();
};

} // namespace VRN
