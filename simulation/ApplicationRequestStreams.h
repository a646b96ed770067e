#pragma once

#include "devices/zarn/GatewayDevicePayload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace VRN::Zarn
{

// Cuts what each TCP client of a gateway sends into application-mode packets. A client's bytes
// are kept between reads, so packets that arrive split or back to back are all found, in order;
// bytes that cannot start a packet are dropped. At most one unfinished packet is kept per client,
// and the parser bounds its length.
class ApplicationRequestStreams
{
public:
    using OperationMode_e = GatewayDevicePayload::OperationMode_e;
    using CommandId_e = GatewayDevicePayload::ApplicationMode::CommandId_e;

    struct Request_t
    {
        CommandId_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
    };

    // Appends the client's new bytes and takes out every complete packet. The mode becomes
    // application mode once a packet is found. The number of dropped bytes is added to
    // nDropped.
    QList<Request_t> Read(const QString& sClientId, const QByteArray& bytes, OperationMode_e& mode,
                          qsizetype& nDropped);
    // The client's bytes waiting to complete a packet.
    qsizetype Pending(const QString& sClientId) const;
    // Forgets the clients that are not listed.
    void Keep(const QStringList& clientIds);
    void Clear();

private:
    QHash<QString, QByteArray> m_Buffers;
};

} // namespace VRN::Zarn
