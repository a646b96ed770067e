#pragma once

#include <QByteArray>
#include <QPoint>
#include <QString>

struct _XDisplay;

namespace VRN::Test
{

// A user's hands on an X server: pointer moves and clicks and key presses through the XTEST
// extension, so the program under test receives them as it receives real input, and the close
// request a window manager sends when the user closes a window.
class XInput
{
public:
    XInput() = default;
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    // False when the display cannot be opened or has no XTEST extension.
    bool Open(const QByteArray& display);

    void MoveTo(QPoint screenPosition);
    void Click(QPoint screenPosition);
    // A click with a modifier key held, named by its X key symbol ("Shift_L", "Control_L").
    void Click(QPoint screenPosition, const char* szModifierSymbol);
    // Types the text one key at a time (printable ASCII), with Shift where the key needs it.
    void Type(const QString& sText);
    // One key by its X key symbol name, such as "Return", "Escape" or "Tab", held with the
    // modifier keys named before it, each followed by "+": "Shift_L+Tab", "Control_L+Down".
    void Key(const char* szKeySymbol);
    // Asks the window to close (WM_DELETE_WINDOW), as a window manager does for the user.
    void RequestClose(unsigned long window);

private:
    void TapKeySymbol(unsigned long keySymbol);
    void Flush();

    _XDisplay* m_pDisplay = nullptr;
};

} // namespace VRN::Test
