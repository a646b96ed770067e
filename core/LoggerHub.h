#pragma once

#include "core/ILogHandler.h"

#include <QtGlobal>

#include <atomic>

namespace VRN
{

// Routes Qt's messages, as log records, to one registered handler.
class LoggerHub
{
public:
    LoggerHub() = delete;

    static void Initialize(ILogHandler* pLogHandler);
    static void Reset();
    static void LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& sMessage);

private:
    static std::atomic<ILogHandler*> m_pLogHandler;
    static QtMessageHandler m_DefaultMessageHandler;
};

} // namespace VRN
