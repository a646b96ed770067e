#pragma once

#include "devices/zarn/GatewayDevicePayload.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpSocket>

namespace VRN::Test
{

// The host side of a gateway's application-mode TCP link, without any of the application's
// code: writes whatever bytes a test gives it and cuts everything the gateway sends into
// application-mode packets.
class GatewayTcpClient : public QObject
{
    Q_OBJECT

public:
    using Command_e = Zarn::GatewayDevicePayload::ApplicationMode::CommandId_e;

    struct Packet_t
    {
        Command_e command{};
        quint16 wSequence = 0;
        QByteArray payload;
        // The whole packet as it arrived.
        QByteArray bytes;
    };

    GatewayTcpClient();
    ~GatewayTcpClient() override;

    // Starts connecting; IsConnected tells when it is done.
    void ConnectTo(const QHostAddress& address, quint16 wPort);
    bool IsConnected() const;
    // The socket itself, for tests that close or abort it.
    QTcpSocket& Socket();

    // Writes all bytes in one write.
    bool Write(const QByteArray& bytes);

    QList<Packet_t> Packets() const;
    QList<Packet_t> Packets(Command_e command) const;
    // Bytes that arrived and are no complete packet yet, or belong to none.
    QByteArray Unparsed() const;
    void Clear();

private:
    void OnReadyRead();

    QTcpSocket m_Socket;
    QByteArray m_Buffer;
    QList<Packet_t> m_Packets;
};

} // namespace VRN::Test
