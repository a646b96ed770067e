#pragma once

#include <QString>
#include <QStringList>

namespace VRN::Test
{

// The text a warning of the logging wrappers reaches the message handler with.
inline QString WarningLine(const QStringList& parts)
{
    return QStringLiteral("\"[WRN] %1\"").arg(parts.join(QStringLiteral(" - ")));
}

} // namespace VRN::Test
