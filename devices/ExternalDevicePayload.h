#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QSharedPointer>
#include <QString>
#include <QVariantMap>

namespace VRN
{

// The raw bytes a scanner found with a transport, and the settings of an optional JSON block
// "<VRN>{...}</VRN>" that opens them (simulated peers announce their settings that way).
class ExternalDevicePayload
{
public:
    using Ptr_t = QSharedPointer<ExternalDevicePayload>;

    static const QString p_sSimulatedHeaderStartTag;
    static const QString p_sSimulatedHeaderStopTag;

    ExternalDevicePayload() = default;
    explicit ExternalDevicePayload(const QByteArray& bytes);
    virtual ~ExternalDevicePayload() = default;

    QByteArray GetPayload() const;
    QVariantMap GetSettings() const;
    void SetSettings(const QVariantMap& settings);
    QByteArray BuildSimulatedPayload() const;

private:
    QByteArray m_Payload;
    QVariantMap m_Settings;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::ExternalDevicePayload::Ptr_t)
