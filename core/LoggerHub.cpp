#include "core/LoggerHub.h"

#include <QMetaType>

namespace VRN
{

std::atomic<ILogHandler*> LoggerHub::m_pLogHandler{nullptr};
QtMessageHandler LoggerHub::m_DefaultMessageHandler = nullptr;

void LoggerHub::Initialize(ILogHandler* pLogHandler)
{
    if (pLogHandler == nullptr)
    {
        qWarning("Received an invalid application log handler.");
        return;
    }
    qRegisterMetaType<LogData>("LogData");
    qRegisterMetaType<LogData>("VRN::LogData");
    m_pLogHandler.store(pLogHandler);
    const QtMessageHandler previous = qInstallMessageHandler(&LoggerHub::LogMessageHandler);
    // A second registration keeps the handler that was current before the first one.
    if (previous != &LoggerHub::LogMessageHandler)
    {
        m_DefaultMessageHandler = previous;
    }
}

void LoggerHub::Reset()
{
    if (m_DefaultMessageHandler == nullptr)
    {
        return;
    }
    qInstallMessageHandler(m_DefaultMessageHandler);
}

void LoggerHub::LogMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& sMessage)
{
    ILogHandler* pHandler = m_pLogHandler.load();
    if (pHandler != nullptr)
    {
        pHandler->LogHandler(LogData(type, context, sMessage));
    }
    // The handler only queues the record; the process aborts right after a fatal message, so
    // the line that explains the crash is also written out synchronously.
    if (type == QtFatalMsg && m_DefaultMessageHandler != nullptr)
    {
        m_DefaultMessageHandler(type, context, sMessage);
    }
}

} // namespace VRN
