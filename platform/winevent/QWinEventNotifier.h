#pragma once

#ifdef _WIN32
#error "The receive event stand-in is not built on Windows: the device layer uses the system's events there"
#endif

#include "platform/winevent/WinApi.h"
#include "platform/winevent/WinEvent.h"

#include <QObject>

class QSocketNotifier;

// Watches a receive event from CreateEventW and raises activated when it is signalled. The
// event is reset before the signal goes out, so a Set that happens while receivers run is
// delivered as another activation. Moving the notifier to another thread moves the watch with it.
// The interface is Qt's Windows notifier, so the USB connector is the same code on both systems.
class QWinEventNotifier : public QObject
{
    Q_OBJECT

public:
    explicit QWinEventNotifier(QObject* pParent = nullptr);
    // Starts enabled.
    explicit QWinEventNotifier(HANDLE hEvent, QObject* pParent = nullptr);
    ~QWinEventNotifier() override;

    HANDLE handle() const;
    // Disables the notifier; enable it again to watch the new event.
    void setHandle(HANDLE hEvent);
    bool isEnabled() const;

public Q_SLOTS:
    void setEnabled(bool fEnable);

Q_SIGNALS:
    void activated(HANDLE hEvent);

private:
    void OnEventReadable();

    HANDLE m_hEvent = nullptr;
    VRN::WinEvent::Ptr_t m_pEvent;
    QSocketNotifier* m_pSocketNotifier = nullptr;
};
