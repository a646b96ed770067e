/*
 * Splits a firmware image into the lines its bootloader takes. Open checks the whole image once
 * and keeps it, NextLine hands out one line at a time from a position that only moves forward, and
 * Close forgets the image and rewinds.
 */
#include "devices/zarn/GatewayFwImage.h"

namespace VRN::Zarn
{

namespace
{

constexpr char s_chLineFeed = '\n';

} // namespace

bool GatewayFwImage::Open(const QByteArray& image)
{
    // Closes first, so a refused image also leaves any earlier one closed.
    Close();
    if (!IsSendable(image))
    {
        return false;
    }
    m_Image = image;
    m_fOpen = true;
    return true;
}

void GatewayFwImage::Close()
{
    m_Image.clear();
    m_nPosition = 0;
    m_fOpen = false;
}

bool GatewayFwImage::IsOpen() const
{
    return m_fOpen;
}

QByteArray GatewayFwImage::NextLine()
{
    if (!m_fOpen || m_nPosition >= m_Image.size())
    {
        return {};
    }
    const qsizetype nEnd = LineEnd(m_Image, m_nPosition);
    const QByteArray line = m_Image.mid(m_nPosition, nEnd - m_nPosition);
    m_nPosition = nEnd;
    return line;
}

qsizetype GatewayFwImage::GetSize() const
{
    return m_Image.size();
}

bool GatewayFwImage::IsSendable(const QByteArray& image)
{
    if (image.isEmpty())
    {
        return false;
    }
    for (qsizetype nStart = 0; nStart < image.size();)
    {
        const qsizetype nEnd = LineEnd(image, nStart);
        if (nEnd - nStart > s_nMaxLineLength)
        {
            return false;
        }
        nStart = nEnd;
    }
    return true;
}

qsizetype GatewayFwImage::LineEnd(const QByteArray& image, qsizetype nStart)
{
    const qsizetype nLineFeed = image.indexOf(s_chLineFeed, nStart);
    // A line ends just past its line feed, and a last line without one ends at the image's end.
    // For example, "ab\ncd" gives "ab\n" and then "cd".
    return nLineFeed < 0 ? image.size() : nLineFeed + 1;
}

} // namespace VRN::Zarn
