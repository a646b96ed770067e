#pragma once

#include "core/DeviceAttributes.h"
#include "devices/serial/Crc16Device.h"
#include "devices/serial/Crc16PacketParser.h"
#include "tests/support/devices/FakeConnector.h"

#include <QList>
#include <QStringList>

namespace VRN::Fuzz
{

// One CRC-16 packet as the receive path hands it on.
struct SerialPacket_t
{
    ICrc16SerialProtocol::Command_e command{};
    ICrc16SerialProtocol::SubCommand_e subCommand{};
    QByteArray payload;

    bool operator==(const SerialPacket_t& other) const
    {
        return command == other.command && subCommand == other.subCommand && payload == other.payload;
    }
};

// The packets a fresh receiver finds in the bytes, fed one by one.
inline QList<SerialPacket_t> PacketsIn(const QByteArray& bytes)
{
    Crc16PacketParser parser;
    QList<SerialPacket_t> packets;
    SerialPacket_t packet;
    for (const char byte : bytes)
    {
        if (parser.ParseNextCrc16Packet(byte, packet.command, packet.subCommand, packet.payload))
        {
            packets.append(packet);
        }
    }
    return packets;
}

// A serial device on an in-memory link: bytes handed to Receive() take the device's own receive
// path, every packet it handles is recorded, and image ids 1, 2, 3... name the given targets.
class SerialFuzzDevice : public Crc16Device
{
public:
    SerialFuzzDevice(const QSharedPointer<PacketController>& pPackets, const QStringList& targets)
        : Crc16Device(QSharedPointer<DeviceAttributes>::create(QStringLiteral("fuzz")), QStringLiteral("fuzz-1"),
                      pPackets),
          m_pConnector(QSharedPointer<Test::FakeConnector>::create(QStringLiteral("fuzz::1"))),
          m_Targets(targets)
    {
        m_pConnector->Open();
    }

    // The link delivers the bytes; the device reads and parses them as it does on IncomingData.
    void Receive(const QByteArray& bytes)
    {
        m_pConnector->GetLink()->Send(bytes);
        OnIncomingData();
    }

    QByteArray TakeWritten() { return m_pConnector->GetLink()->TakeWritten(); }
    const QList<SerialPacket_t>& HandledPackets() const { return m_Handled; }

    void HandleCrc16Packet(const ICrc16SerialProtocol::Command_e& command,
                           const ICrc16SerialProtocol::SubCommand_e& subCommand, const QByteArray& payload) override
    {
        m_Handled.append({command, subCommand, payload});
        Crc16Device::HandleCrc16Packet(command, subCommand, payload);
    }

    bool Init() override { return true; }
    void Close() override { m_pConnector->Close(); }
    void SetConfig(const AttributeItem::ItemViewList_t&) override {}
    void SendCommand(const AttributeItem::ItemViewList_t&) override {}
    void ReadDevicePayload(DevicePayload::Ptr_t) override {}
    Connector::Ptr_t GetConnector() const override { return m_pConnector; }
    QString GetFwImageTargetString(quint16 wImage) override { return m_Targets.value(int(wImage) - 1); }

private:
    QSharedPointer<Test::FakeConnector> m_pConnector;
    QStringList m_Targets;
    QList<SerialPacket_t> m_Handled;
};

} // namespace VRN::Fuzz
