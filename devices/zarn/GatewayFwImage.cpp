#include "devices/zarn/GatewayFwImage.h"

#include <algorithm>

namespace VRN::Zarn
{

namespace
{

constexpr char s_chLineFeed = '\n';
constexpr quint64 s_qwFullProgress = 100;

} // namespace

bool GatewayFwImage::Open(const QByteArray& image)
{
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

quint32 GatewayFwImage::GetProgress() const
{
    if (m_Image.isEmpty())
    {
        return 0;
    }
    // 64 bits: the product overflows 32 bits from an image of 43 MB on.
    const quint64 qwPercent =
        static_cast<quint64>(m_nPosition) * s_qwFullProgress / static_cast<quint64>(m_Image.size());
    return static_cast<quint32>(std::min(qwPercent, s_qwFullProgress));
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
    return nLineFeed < 0 ? image.size() : nLineFeed + 1;
}

} // namespace VRN::Zarn
