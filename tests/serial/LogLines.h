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

// The same for a debug message.
inline QString DebugLine(const QStringList& parts)
{
    return QStringLiteral("\"[DBG] %1\"").arg(parts.join(QStringLiteral(" - ")));
}

} // namespace VRN::Test
