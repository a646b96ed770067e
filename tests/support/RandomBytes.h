#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace VRN::Test
{

// The same bytes for the same seed, so a failing case can be found again.
inline QByteArray RandomBytes(int nSize, quint32 dwSeed)
{
    QRandomGenerator random(dwSeed);
    QByteArray bytes(nSize, '\0');
    for (char& byte : bytes)
    {
        byte = static_cast<char>(random.bounded(256));
    }
    return bytes;
}

} // namespace VRN::Test
