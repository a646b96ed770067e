#pragma once

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QThread;

namespace VRN::Test
{

// Collects every Qt message while it lives, then restores the previous handler. The logging
// wrappers of the code under test write a level tag and their parts joined with " - ", quoted;
// Logged() counts such lines, so a test names what it expects by level and parts.
class MessageCapture
{
public:
    enum Level_e
    {
        Debug,
        Info,
        Warning,
        Critical,
    };

    struct Message_t
    {
        QtMsgType type;
        QString sCategory;
        QString sText;
        // The thread it was logged on.
        const QThread* pThread = nullptr;
    };

    MessageCapture();
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // The text a line of the logging wrappers reaches the message handler with.
    static QString Line(Level_e level, const QStringList& parts);

    QList<Message_t> Messages() const;
    // Messages whose text is exactly this.
    int Count(const QString& sText) const;
    // Lines the logging wrappers wrote at this level with exactly these parts.
    int Logged(Level_e level, const QStringList& parts) const;
    // Lines at this level whose parts begin with these (the rest, such as a count, may vary).
    int LoggedStartingWith(Level_e level, const QStringList& parts) const;
    // Messages whose text contains this.
    int CountContaining(const QString& sPart) const;
    int CountOfType(QtMsgType type) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& sText);
    template <typename Predicate_t>
    int CountIf(Predicate_t predicate) const;

    static MessageCapture* s_pActive;
    QtMessageHandler m_Previous;
    mutable QMutex m_Mutex;
    QList<Message_t> m_Messages;
};

} // namespace VRN::Test
