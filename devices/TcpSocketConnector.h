#pragma once

#include "devices/Connector.h"

class QTcpSocket;

namespace VRN
{

// A peer reached as a TCP client: one socket with keep-alive to "ip":"port". Arrivals raise
// IncomingData, the loss of the link raises Disconnected.
class TcpSocketConnector : public Connector
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Protocol
            {
                static inline const QString sTcp = QStringLiteral("tcp");
            };

            static inline const QString sIp = QStringLiteral("ip");
            static inline const QString sPort = QStringLiteral("port");
        };
    };

    static inline const QString s_sFailedToInitialize = QStringLiteral("Failed to initialize TCP Socket connector");
    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write to TCP Socket connector");
    static inline const QString s_sIncompleteWrite = QStringLiteral("Incomplete write to TCP Socket connector");
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read from TCP Socket connector");
    static inline const QString s_sIncompleteRead = QStringLiteral("Incomplete read from TCP Socket connector");

    // How long Init blocks its thread for the peer to accept the connection.
    static constexpr int s_nConnectTimeout = 3000;

    explicit TcpSocketConnector(const QString& sId);
    // Copies the other connector's settings (warning when it is connected); opens nothing.
    explicit TcpSocketConnector(const Connector::Ptr_t& pOther);
    ~TcpSocketConnector() override;

    // Connects, blocking up to s_nConnectTimeout.
    bool Init() override;
    bool Open() override;
    void Close() override;
    bool IsConnected() const override;
    bool Write(const QByteArray& bytes) const override;
    // Everything that has arrived; what was read is delivered even when the socket brought
    // fewer bytes than it announced.
    bool Read(QByteArray& bytes) const override;
    void BuildDefaultAttributes() const override;

private:

    QTcpSocket* m_pSocket;
};

} // namespace VRN
