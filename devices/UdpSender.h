#pragma once

#include <QHostAddress>
#include <QString>

#include <memory>
#include <vector>

class QByteArray;
class QUdpSocket;

namespace VRN
{

// Sends datagrams to one destination out of the chosen network interfaces, through one socket
// per interface bound to that interface's own address (or to a fixed sender address). The
// sockets are bound once, when the sender is built: a peer that sends often keeps its sender,
// one that sends now and then builds one per datagram.
class UdpSender
{
public:
    struct Settings_t
    {
        QString sSenderIp;         // empty: each interface's own IPv4 address
        quint16 wSenderPort = 0;   // 0: the system chooses
        QString sInterfaceName;    // empty: every interface but loopback
        QHostAddress destination;
        quint16 wDestinationPort = 0;
        QString sConnectorId;      // names the sender in its messages
    };

    // Binds one socket per chosen interface; an interface whose socket cannot be bound is left
    // out with a warning.
    explicit UdpSender(const Settings_t& settings);
    ~UdpSender();

    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // Whether any interface has a bound socket.
    bool HasWay() const;
    // Sends the bytes once out of every bound interface; true when at least one took the whole
    // datagram.
    bool Send(const QByteArray& bytes) const;

private:
    struct Way_t
    {
        std::unique_ptr<QUdpSocket> pSocket;
        // The interface the datagram leaves through; -1 lets the routes choose.
        int nInterfaceIndex = -1;
    };

    bool SendThrough(const Way_t& way, const QByteArray& bytes) const;

    Settings_t m_Settings;
    std::vector<Way_t> m_Ways;
};

} // namespace VRN
