#include "devices/serial/FwVersionInfo.h"

#include <QStringList>

#include <iterator>

const QString FwVersionInfo_t::s_sSeparator = QStringLiteral(".");

FwVersionInfo_t FwVersionInfo_t::fromString(const QString& sText)
{
    FwVersionInfo_t version;
    quint32* apNumbers[] = {&version.major, &version.minor, &version.revision, &version.build};
    const QStringList parts = sText.split(s_sSeparator, Qt::KeepEmptyParts);
    for (qsizetype i = 0; i < parts.size() && i < qsizetype(std::size(apNumbers)); ++i)
    {
        *apNumbers[i] = parts[i].toUInt(nullptr, 10);
    }
    return version;
}
