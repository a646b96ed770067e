#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QtGlobal>

namespace VRN::Test
{

// Collects every Qt message while it lives, then restores the previous handler.
class MessageCapture
{
public:
    struct Message_t
    {
        QtMsgType type;
        QString sCategory;
        QString sText;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    QList<Message_t> Messages() const;
    int Count(const QString& sText) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& sText);

    static MessageCapture* s_pActive;
    QtMessageHandler m_Previous;
    mutable QMutex m_Mutex;
    QList<Message_t> m_Messages;
};

} // namespace VRN::Test
