/*
 * Installs a process-wide Qt message handler that appends each message, with its category and
 * thread, to the live capture's list under its mutex. The query methods copy or count that list
 * under the same mutex. Only one capture is active at a time: a newer one replaces s_pActive, and
 * destroying any one clears it and reinstalls the handler it displaced. Line() rebuilds the quoted
 * text the logging wrappers produce, so Logged() and LoggedStartingWith() compare against it.
 */
#include "tests/support/MessageCapture.h"

#include <QThread>

#include <algorithm>

namespace VRN::Test
{

namespace
{

const char* Tag(MessageCapture::Level_e level)
{
    switch (level)
    {
    case MessageCapture::Debug:
        return "DBG";
    case MessageCapture::Info:
        return "INF";
    case MessageCapture::Warning:
        return "WRN";
    case MessageCapture::Critical:
        return "CRI";
    }
    // Reached only for a value outside the enum, which gets an empty tag.
    return "";
}

} // namespace

MessageCapture* MessageCapture::s_pActive = nullptr;

MessageCapture::MessageCapture()
{
    s_pActive = this;
    m_Previous = qInstallMessageHandler(&MessageCapture::Handler);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(m_Previous);
    s_pActive = nullptr;
}

QString MessageCapture::Line(Level_e level, const QStringList& parts)
{
    // For example, Warning with parts {"Port", "open"} gives [WRN] Port - open, with surrounding
    // double quotes included.
    return QStringLiteral("\"[%1] %2\"").arg(QLatin1String(Tag(level)), parts.join(QStringLiteral(" - ")));
}

QList<MessageCapture::Message_t> MessageCapture::Messages() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Messages;
}

template <typename Predicate_t>
int MessageCapture::CountIf(Predicate_t predicate) const
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<int>(std::count_if(m_Messages.cbegin(), m_Messages.cend(), predicate));
}

int MessageCapture::Count(const QString& sText) const
{
    return CountIf([&](const Message_t& message) { return message.sText == sText; });
}

int MessageCapture::Logged(Level_e level, const QStringList& parts) const
{
    return Count(Line(level, parts));
}

int MessageCapture::LoggedStartingWith(Level_e level, const QStringList& parts) const
{
    const QString sWhole = Line(level, parts);
    // Drops the closing quote and adds the separator. Parts {"A"} at Info then match "[INF] A - 3"
    // (quoted) but not "[INF] AB".
    const QString sPrefix = sWhole.chopped(1) + QStringLiteral(" - ");
    return CountIf([&](const Message_t& message) { return message.sText == sWhole || message.sText.startsWith(sPrefix); });
}

int MessageCapture::CountContaining(const QString& sPart) const
{
    return CountIf([&](const Message_t& message) { return message.sText.contains(sPart); });
}

int MessageCapture::CountOfType(QtMsgType type) const
{
    return CountIf([&](const Message_t& message) { return message.type == type; });
}

void MessageCapture::Handler(QtMsgType type, const QMessageLogContext& context, const QString& sText)
{
    MessageCapture* pCapture = s_pActive;
    // Messages logged while no capture lives are dropped, not passed on to the previous handler.
    if (pCapture == nullptr)
    {
        return;
    }
    QMutexLocker lock(&pCapture->m_Mutex);
    pCapture->m_Messages.append({type, QString::fromUtf8(context.category), sText, QThread::currentThread()});
}

} // namespace VRN::Test
