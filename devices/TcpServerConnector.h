#pragma once

#include "devices/Connector.h"

#include <QList>

class QTcpServer;
class QTcpSocket;

namespace VRN
{

// The server side of a TCP link: listens on "ip":"port" and keeps up to "maxConnections"
// accepted sockets, each addressed by "connector id::peer address::peer port". Bytes travel
// per socket id; the id-less Write and Read of a connector always fail.
class TcpServerConnector : public Connector
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Protocol
            {
                static inline const QString sTcpServer = QStringLiteral("tcpServer");
            };

            static inline const QString sIp = QStringLiteral("ip");
            static inline const QString sPort = QStringLiteral("port");
            static inline const QString sMaxConnections = QStringLiteral("maxConnections");
        };
    };

    static inline const QString s_sFailedToWriteNoSocketId =
        QStringLiteral("Failed to write to TCP Server connector - No TCP Socket id provided");
    static inline const QString s_sFailedToReadNoSocketId =
        QStringLiteral("Failed to read from TCP Server connector - No TCP Socket id provided");
    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write to TCP Server connector");
    static inline const QString s_sIncompleteWrite = QStringLiteral("Incomplete write to TCP Server connector");
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read from TCP Server connector");
    static inline const QString s_sIncompleteRead = QStringLiteral("Incomplete read from TCP Server connector");

    explicit TcpServerConnector(const QString& sId);
    // Copies the other connector's settings (warning when it is listening); listens on nothing.
    explicit TcpServerConnector(const Connector::Ptr_t& pOther);
    ~TcpServerConnector() override;

    bool Init() override;
    bool Open() override;
    void Close() override;
    bool IsConnected() const override;
    bool Write(const QByteArray& bytes) const override;
    bool Read(QByteArray& bytes) const override;
    void BuildDefaultAttributes() const override;

    // An empty id, or one that matches no kept socket, fails without a message.
    bool Write(const QString& sTcpSocketId, const QByteArray& bytes) const;
    bool Read(const QString& sTcpSocketId, QByteArray& bytes) const;

    QString GetSocketId(const QTcpSocket* pSocket) const;
    QStringList GetSocketIdList() const;
    bool IsSocketConnected(const QTcpSocket* pSocket) const;
    bool SocketWrite(QTcpSocket* pSocket, const QByteArray& bytes) const;
    // Delivers what was read even when the socket brought fewer bytes than it announced.
    bool SocketRead(QTcpSocket* pSocket, QByteArray& bytes) const;
    void DisconnectSockets(const QList<QTcpSocket*>& sockets);
    void ClearDisconnectedSockets();

Q_SIGNALS:
    void IncomingTcpData(const QString& sTcpSocketId);

public Q_SLOTS:
    void OnNewConnection();
    void OnDisconnection();
    void OnReadyRead();

private:
    uint8_t GetMaxConnections() const;
    QTcpSocket* FindSocket(const QString& sTcpSocketId) const;

    QTcpServer* m_pServer;
    QList<QTcpSocket*> m_Sockets;
};

} // namespace VRN
