/*
 * Declares the dummy connector: its protocol name, the three debug texts its refusals log, its two
 * constructors and the Connector overrides it implements.
 */
#pragma once

#include "devices/Connector.h"

namespace VRN
{

// The connector of a device without a transport of its own: always connected, never transfers.
class DummyConnector : public Connector
{
    Q_OBJECT

public:
    struct Attributes
    {
        struct Item
        {
            struct Protocol
            {
                // The protocol name given to the fresh attributes that the id constructor creates.
                static inline const QString sDummy = QStringLiteral("dummy");
            };
        };
    };

    // Each refusal logs one of these texts followed by the connector's id.
    static inline const QString s_sFailedToOpen = QStringLiteral("Failed to open a dummy connector");
    static inline const QString s_sFailedToWrite = QStringLiteral("Failed to write to a dummy connector");
    static inline const QString s_sFailedToRead = QStringLiteral("Failed to read from a dummy connector");

    explicit DummyConnector(const QString& sId);
    // Builds a dummy from another connector's attributes, keeping none of its id.
    explicit DummyConnector(const Connector::Ptr_t& pOther);

    bool Init() override;
    bool Open() override;
    void Close() override;
    bool IsConnected() const override;
    bool Write(const QByteArray& bytes) const override;
    bool Read(QByteArray& bytes) const override;
    void BuildDefaultAttributes() const override;
};

} // namespace VRN
