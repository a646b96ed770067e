#pragma once

#include "core/Utils.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstddef>
#include <cstring>

namespace VRN::Zarn
{

// Reads and writes the fixed-width fields of packed wire records, kept as byte arrays so that a
// record has neither padding nor alignment and never depends on the host's byte order.
class WireField
{
public:
    WireField() = delete;

    template <typename T, std::size_t N>
    static T ReadBig(const quint8 (&field)[N])
    {
        static_assert(sizeof(T) == N, "the field has the width of the number");
        return qFromBigEndian<T>(field);
    }

    template <typename T, std::size_t N>
    static void WriteBig(quint8 (&field)[N], T value)
    {
        static_assert(sizeof(T) == N, "the field has the width of the number");
        qToBigEndian<T>(value, field);
    }

    template <typename T, std::size_t N>
    static T ReadLittle(const quint8 (&field)[N])
    {
        static_assert(sizeof(T) == N, "the field has the width of the number");
        return qFromLittleEndian<T>(field);
    }

    template <typename T, std::size_t N>
    static void WriteLittle(quint8 (&field)[N], T value)
    {
        static_assert(sizeof(T) == N, "the field has the width of the number");
        qToLittleEndian<T>(value, field);
    }

    // Latin-1 text up to the first zero byte, never beyond the field.
    template <std::size_t N>
    static QString ReadText(const quint8 (&field)[N])
    {
        const char* pText = reinterpret_cast<const char*>(field);
        return QString::fromLatin1(pText, static_cast<qsizetype>(strnlen(pText, N)));
    }

    // Latin-1, cut to the field or padded with zero bytes; no terminator when the text fills it.
    template <std::size_t N>
    static void WriteText(quint8 (&field)[N], const QString& sText)
    {
        Utils::ConvertAndFill(sText, field, N);
    }

    // The bytes cut to the given length or padded with zero bytes up to it.
    static QByteArray FixedLength(const QByteArray& bytes, int nLength)
    {
        return bytes.leftJustified(nLength, '\0', true);
    }

    // A trivially copyable record of bytes from the first sizeof(T) bytes of the buffer.
    template <typename T>
    static void CopyIn(T& record, const char* pBytes)
    {
        std::memcpy(&record, pBytes, sizeof(T));
    }

    template <typename T>
    static QByteArray CopyOut(const T& record)
    {
        return QByteArray(reinterpret_cast<const char*>(&record), static_cast<qsizetype>(sizeof(T)));
    }
};

} // namespace VRN::Zarn
