/*
 * Keeps a byte buffer per client for the request stream. Read appends new bytes to that client's
 * buffer, then takes out every complete application-mode packet from GatewayPacketParser, in
 * order. It counts the bytes skipped along the way and keeps the unparsed tail for the next call.
 * Pending, Keep and Clear inspect the buffers and prune them.
 */
#include "simulation/ApplicationRequestStreams.h"

#include "devices/zarn/GatewayPacketParser.h"

namespace VRN::Zarn
{

QList<ApplicationRequestStreams::Request_t> ApplicationRequestStreams::Read(const QString& sClientId,
                                                                            const QByteArray& bytes,
                                                                            OperationMode_e& mode,
                                                                            qsizetype& nDropped)
{
    using Constants_t = GatewayDevicePayload::ApplicationMode::Constants_t;
    // operator[] creates an empty buffer the first time a client is seen.
    QByteArray& buffer = m_Buffers[sClientId];
    buffer.append(bytes);
    QList<Request_t> requests;
    quint32 dwOffset = 0;
    for (;;)
    {
        Request_t request;
        quint32 dwNext = 0;
        const bool bFound = GatewayPacketParser::ParseNextApplicationModePacket(
            buffer, dwOffset, mode, request.command, request.wSequence, request.payload, dwNext);
        // Everything between the offset and the packet (or the next possible start) is dropped.
        const quint32 dwConsumed = bFound ? static_cast<quint32>(request.payload.size() + Constants_t::nOverhead) : 0;
        // With offset 0, three stray bytes and then a packet with a 5-byte payload, dwNext is 3 +
        // 5 + nOverhead, dwConsumed is 5 + nOverhead, and 3 is added. When no packet is found,
        // everything up to dwNext counts as dropped. nDropped is only added to, never reset here.
        nDropped += dwNext - dwConsumed - dwOffset;
        dwOffset = dwNext;
        if (!bFound)
        {
            break;
        }
        requests.append(request);
    }
    // Only whole packets and skipped bytes are removed; a partial packet at the end waits for more
    // bytes.
    buffer.remove(0, dwOffset);
    if (buffer.isEmpty())
    {
        // Removing an empty buffer keeps the map to clients with pending bytes, and Pending
        // reports 0 for them.
        m_Buffers.remove(sClientId);
    }
    return requests;
}

qsizetype ApplicationRequestStreams::Pending(const QString& sClientId) const
{
    // value() returns an empty array for an unknown client, so the result is 0.
    return m_Buffers.value(sClientId).size();
}

void ApplicationRequestStreams::Keep(const QStringList& clientIds)
{
    for (auto it = m_Buffers.begin(); it != m_Buffers.end();)
    {
        // erase returns the iterator after the removed entry, so the loop never advances past it
        // twice.
        it = clientIds.contains(it.key()) ? std::next(it) : m_Buffers.erase(it);
    }
}

void ApplicationRequestStreams::Clear()
{
    m_Buffers.clear();
}

} // namespace VRN::Zarn
