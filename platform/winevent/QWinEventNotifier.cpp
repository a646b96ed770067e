/*
 * Gives a Linux event from CreateEventW the interface of a notifier. setHandle looks the handle up
 * in WinEvent's table and watches the event's eventfd with a QSocketNotifier. When the descriptor
 * turns readable, OnEventReadable consumes the signal and emits activated. The shared pointer held
 * in m_pEvent keeps the event alive even after CloseHandle.
 */
#include "platform/winevent/QWinEventNotifier.h"

#include "core/Utils.h"

#include <QSocketNotifier>

namespace
{

const QString s_sUnknownEvent = QStringLiteral("Event notifier has no valid event to watch");

} // namespace

QWinEventNotifier::QWinEventNotifier(QObject* pParent)
    : QObject(pParent)
{
    // The registration lets activated(HANDLE) travel through queued connections across threads.
    qRegisterMetaType<HANDLE>("HANDLE");
}

QWinEventNotifier::QWinEventNotifier(HANDLE hEvent, QObject* pParent)
    : QWinEventNotifier(pParent)
{
    setHandle(hEvent);
    setEnabled(true);
}

QWinEventNotifier::~QWinEventNotifier() = default;

HANDLE QWinEventNotifier::handle() const
{
    return m_hEvent;
}

void QWinEventNotifier::setHandle(HANDLE hEvent)
{
    // The old socket notifier is disabled before it is deleted, and the new one starts disabled.
    // So after setHandle the notifier is always off.
    setEnabled(false);
    delete m_pSocketNotifier;
    m_pSocketNotifier = nullptr;
    m_hEvent = hEvent;
    m_pEvent = VRN::WinEvent::FromHandle(hEvent);
    if (!m_pEvent)
    {
        return;
    }
    // With this as the parent, the socket notifier moves with this object to another thread and is
    // deleted along with it.
    m_pSocketNotifier = new QSocketNotifier(m_pEvent->Fd(), QSocketNotifier::Read, this);
    m_pSocketNotifier->setEnabled(false);
    connect(m_pSocketNotifier, &QSocketNotifier::activated, this, &QWinEventNotifier::OnEventReadable);
}

bool QWinEventNotifier::isEnabled() const
{
    return m_pSocketNotifier != nullptr && m_pSocketNotifier->isEnabled();
}

void QWinEventNotifier::setEnabled(bool fEnable)
{
    if (m_pSocketNotifier == nullptr)
    {
        if (fEnable)
        {
            // Enabling without a known event only logs; disabling in that state is silent.
            VRN::Utils::LogDebug({s_sUnknownEvent});
        }
        return;
    }
    m_pSocketNotifier->setEnabled(fEnable);
}

void QWinEventNotifier::OnEventReadable()
{
    // Reset fails when nothing is pending, for example when another reader consumed the signal
    // first. In that case no activation is emitted.
    if (!m_pEvent->Reset())
    {
        return;
    }
    emit activated(m_hEvent);
}
