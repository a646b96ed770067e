// Bytes a TCP client sends to a simulated gateway, fed whole and in pieces whose sizes the input
// itself chooses. Whatever the bytes: the pieces yield the same requests, in the same order, as
// the whole; no more than one packet's worth is kept waiting; every request reads back the same
// from the packet rebuilt from its fields.
#include "devices/zarn/GatewayPacketBuilder.h"
#include "devices/zarn/GatewayPacketParser.h"
#include "simulation/ApplicationRequestStreams.h"
#include "tests/fuzz/FuzzSupport.h"

using VRN::Fuzz::Require;
using VRN::Zarn::ApplicationRequestStreams;
using Request_t = ApplicationRequestStreams::Request_t;
using Mode_e = ApplicationRequestStreams::OperationMode_e;
using Constants_t = VRN::Zarn::GatewayDevicePayload::ApplicationMode::Constants_t;

namespace
{

const QString s_sClient = QStringLiteral("client");

bool Same(const Request_t& first, const Request_t& second)
{
    return first.command == second.command && first.wSequence == second.wSequence &&
           first.payload == second.payload;
}

QList<Request_t> Feed(const QByteArray& bytes, int nPiece)
{
    ApplicationRequestStreams streams;
    Mode_e mode = Mode_e::Application;
    qsizetype nDropped = 0;
    QList<Request_t> requests;
    for (qsizetype nOffset = 0; nOffset < bytes.size(); nOffset += nPiece)
    {
        requests += streams.Read(s_sClient, bytes.mid(nOffset, nPiece), mode, nDropped);
        Require(streams.Pending(s_sClient) <= static_cast<qsizetype>(Constants_t::dwMaxReceivedPacketLength),
                "at most one packet waits");
    }
    Require(nDropped + streams.Pending(s_sClient) <= bytes.size(), "no byte counted twice");
    return requests;
}

void CheckRebuild(const Request_t& request)
{
    const QByteArray rebuilt = VRN::Zarn::GatewayPacketBuilder::BuildApplicationModePacket(
        request.command, reinterpret_cast<const quint8*>(request.payload.constData()),
        static_cast<quint16>(request.payload.size()), request.wSequence);
    Request_t again;
    Mode_e mode = Mode_e::None;
    Require(VRN::Zarn::GatewayPacketParser::ParseApplicationModePacket(rebuilt, mode, again.command,
                                                                       again.wSequence, again.payload),
            "a rebuilt request is accepted");
    Require(Same(again, request), "a rebuilt request reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<Request_t> whole = Feed(bytes, qMax<int>(1, bytes.size()));
    const int nPiece = size == 0 ? 1 : 1 + data[0] % 23;
    const QList<Request_t> pieces = Feed(bytes, nPiece);
    Require(whole.size() == pieces.size(), "pieces yield as many requests as the whole");
    for (qsizetype i = 0; i < whole.size(); ++i)
    {
        Require(Same(whole.at(i), pieces.at(i)), "pieces yield the same requests as the whole");
        CheckRebuild(whole.at(i));
    }
    return 0;
}
