#include "tests/support/MessageCapture.h"

namespace VRN::Test
{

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

QList<MessageCapture::Message_t> MessageCapture::Messages() const
{
    QMutexLocker lock(&m_Mutex);
    return m_Messages;
}

int MessageCapture::Count(const QString& sText) const
{
    QMutexLocker lock(&m_Mutex);
    return static_cast<int>(std::count_if(m_Messages.cbegin(), m_Messages.cend(),
                                          [&](const Message_t& message) { return message.sText == sText; }));
}

void MessageCapture::Handler(QtMsgType type, const QMessageLogContext& context, const QString& sText)
{
    MessageCapture* pCapture = s_pActive;
    if (pCapture == nullptr)
    {
        return;
    }
    QMutexLocker lock(&pCapture->m_Mutex);
    pCapture->m_Messages.append({type, QString::fromUtf8(context.category), sText});
}

} // namespace VRN::Test
