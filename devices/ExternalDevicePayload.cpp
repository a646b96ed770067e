#include "devices/ExternalDevicePayload.h"

#include "core/Utils.h"

namespace VRN
{

const QString ExternalDevicePayload::p_sSimulatedHeaderStartTag = QStringLiteral("<VRN>");
const QString ExternalDevicePayload::p_sSimulatedHeaderStopTag = QStringLiteral("</VRN>");

ExternalDevicePayload::ExternalDevicePayload(const QByteArray& bytes) : m_Payload(bytes)
{
    // The block is only ever written at the front, so it is only looked for there: a peer's
    // bytes cost one linear search for the stop tag at most.
    const QByteArray startTag = p_sSimulatedHeaderStartTag.toLatin1();
    const QByteArray stopTag = p_sSimulatedHeaderStopTag.toLatin1();
    if (!bytes.startsWith(startTag))
    {
        return;
    }
    const qsizetype nStop = bytes.indexOf(stopTag, startTag.size());
    if (nStop < 0)
    {
        return;
    }
    const QByteArray block = bytes.mid(startTag.size(), nStop - startTag.size());
    m_Settings = Utils::MapFromJson(QString::fromUtf8(block));
    m_Payload = bytes.mid(nStop + stopTag.size());
}

QByteArray ExternalDevicePayload::GetPayload() const
{
    return m_Payload;
}

QVariantMap ExternalDevicePayload::GetSettings() const
{
    return m_Settings;
}

void ExternalDevicePayload::SetSettings(const QVariantMap& settings)
{
    m_Settings = settings;
}

QByteArray ExternalDevicePayload::BuildSimulatedPayload() const
{
    if (m_Settings.isEmpty())
    {
        return m_Payload;
    }
    // A text value holding the stop tag would end the block early; "<\/" is the same JSON.
    QString sJson = Utils::JsonFromMap(m_Settings);
    sJson.replace(QStringLiteral("</"), QStringLiteral("<\\/"));
    return p_sSimulatedHeaderStartTag.toUtf8() + sJson.toUtf8() +
           p_sSimulatedHeaderStopTag.toUtf8() + m_Payload;
}

} // namespace VRN
