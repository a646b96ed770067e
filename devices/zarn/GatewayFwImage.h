#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace VRN::Zarn
{

// The "main" image of a gateway update in the form its bootloader takes it: text lines, each up
// to and including its line feed, the last one possibly without. A carriage return before a line
// feed stays part of the line.
class GatewayFwImage
{
public:
    // A bootloader data packet carries at most this many bytes behind its start byte.
    static constexpr qsizetype s_nMaxLineLength = 0xFFFF;

    // Takes the image for sending from its first line. An empty image, or one with a line longer
    // than a packet can carry, is refused and leaves nothing open.
    bool Open(const QByteArray& image);
    void Close();
    bool IsOpen() const;

    // The next line; empty at the end of the image.
    QByteArray NextLine();
    qsizetype GetSize() const;

private:
    static bool IsSendable(const QByteArray& image);
    static qsizetype LineEnd(const QByteArray& image, qsizetype nStart);

    QByteArray m_Image;
    qsizetype m_nPosition = 0;
    bool m_fOpen = false;
};

} // namespace VRN::Zarn
