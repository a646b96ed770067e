/*
 * Fakes pointer and keyboard input on an X display through the XTEST extension, and asks a window
 * to close with a WM_DELETE_WINDOW client message. Open must succeed first, since every other
 * method uses the display it opens. Each action ends with Flush, so the server has handled it
 * before the caller goes on.
 */
#include "tests/support/ui/XInput.h"

#include <QByteArray>
#include <QList>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace VRN::Test
{

XInput::~XInput()
{
    if (m_pDisplay != nullptr)
        XCloseDisplay(m_pDisplay);
}

bool XInput::Open(const QByteArray& display)
{
    m_pDisplay = XOpenDisplay(display.constData());
    if (m_pDisplay == nullptr)
        return false;
    int iEvent = 0;
    int iError = 0;
    int iMajor = 0;
    int iMinor = 0;
    // The display stays open even when XTEST is missing; the destructor closes it.
    return XTestQueryExtension(m_pDisplay, &iEvent, &iError, &iMajor, &iMinor) == True;
}

void XInput::MoveTo(QPoint screenPosition)
{
    XTestFakeMotionEvent(m_pDisplay, 0, screenPosition.x(), screenPosition.y(), CurrentTime);
    Flush();
}

void XInput::Click(QPoint screenPosition)
{
    MoveTo(screenPosition);
    // Press and release of Button1 at the pointer's new position, a left click.
    XTestFakeButtonEvent(m_pDisplay, Button1, True, CurrentTime);
    XTestFakeButtonEvent(m_pDisplay, Button1, False, CurrentTime);
    Flush();
}

void XInput::Click(QPoint screenPosition, const char* szModifierSymbol)
{
    const KeyCode modifier = XKeysymToKeycode(m_pDisplay, XStringToKeysym(szModifierSymbol));
    // The modifier is held across the whole click: pressed before it, released after.
    XTestFakeKeyEvent(m_pDisplay, modifier, True, CurrentTime);
    Click(screenPosition);
    XTestFakeKeyEvent(m_pDisplay, modifier, False, CurrentTime);
    Flush();
}

void XInput::Type(const QString& sText)
{
    for (const QChar character : sText)
    {
        // The key symbols of printable ASCII are their character codes.
        TapKeySymbol(character.unicode());
    }
}

void XInput::Key(const char* szKeySymbol)
{
    // A chord such as "Control_L+a" splits into modifiers "Control_L" and the key "a"; every name
    // but the last is held.
    const QList<QByteArray> names = QByteArray(szKeySymbol).split('+');
    QList<KeyCode> modifiers;
    for (qsizetype i = 0; i + 1 < names.size(); ++i)
        modifiers.append(XKeysymToKeycode(m_pDisplay, XStringToKeysym(names.at(i).constData())));
    for (const KeyCode modifier : modifiers)
        XTestFakeKeyEvent(m_pDisplay, modifier, True, CurrentTime);
    TapKeySymbol(XStringToKeysym(names.constLast().constData()));
    // Modifiers are released in the reverse of the order they were pressed.
    for (auto modifier = modifiers.crbegin(); modifier != modifiers.crend(); ++modifier)
        XTestFakeKeyEvent(m_pDisplay, *modifier, False, CurrentTime);
    Flush();
}

void XInput::TapKeySymbol(unsigned long keySymbol)
{
    const KeyCode keyCode = XKeysymToKeycode(m_pDisplay, keySymbol);
    // A symbol with no key on the current keyboard map is skipped without any event.
    if (keyCode == 0)
        return;
    // When level 0 of the key is not the wanted symbol it needs Shift: for 'A' the key's level 0
    // is 'a', so Shift_L is held around the tap.
    const bool fShifted = XkbKeycodeToKeysym(m_pDisplay, keyCode, 0, 0) != keySymbol;
    const KeyCode shiftCode = XKeysymToKeycode(m_pDisplay, XK_Shift_L);
    if (fShifted)
        XTestFakeKeyEvent(m_pDisplay, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, keyCode, True, CurrentTime);
    XTestFakeKeyEvent(m_pDisplay, keyCode, False, CurrentTime);
    if (fShifted)
        XTestFakeKeyEvent(m_pDisplay, shiftCode, False, CurrentTime);
    Flush();
}

void XInput::RequestClose(unsigned long window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_pDisplay, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // WM_DELETE_WINDOW inside a WM_PROTOCOLS message is the ICCCM close request a window manager
    // sends for its close button.
    event.xclient.data.l[0] = long(XInternAtom(m_pDisplay, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_pDisplay, window, False, NoEventMask, &event);
    Flush();
}

void XInput::Flush()
{
    // XSync waits until the server has processed every request sent so far, not only until they
    // are sent.
    XSync(m_pDisplay, False);
}

} // namespace VRN::Test
