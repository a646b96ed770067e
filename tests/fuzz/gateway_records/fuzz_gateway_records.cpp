// Payload records of the gateway link decoded from any bytes. The first input byte picks the
// record, the rest is the payload. Whatever the bytes: the decode reads only its own record (a
// short payload as if zero-padded, extra bytes ignored), and what it gives survives encoding and
// decoding again.
#include "devices/zarn/GatewayPayloadRecords.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

using VRN::Fuzz::Require;
namespace Payload = VRN::Zarn::GatewayDevicePayload::Packet::Payload;

namespace
{

template <typename Record_t, typename Raw_t>
void Check(const QByteArray& payload)
{
    constexpr qsizetype nRecordSize = sizeof(Raw_t);
    const Record_t record(payload);
    const QByteArray encoded = Payload::ToBytes(Raw_t(&record));
    Require(encoded.size() == nRecordSize, "a record encodes to its fixed size");
    Require(Record_t(encoded) == record, "decode(encode(decode(x))) = decode(x)");
    Require(Payload::ToBytes(Raw_t(&record)) == encoded, "encoding is repeatable");

    QByteArray padded = payload.left(nRecordSize);
    padded.append(nRecordSize - padded.size(), '\0');
    Require(Record_t(padded) == record, "a short payload reads as zero-padded, extra bytes are ignored");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VRN::Fuzz::SilenceQtMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const QByteArray payload(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    switch (data[0] % 5)
    {
    case 0:
        Check<Payload::Config_t, Payload::RawConfig_t>(payload);
        break;
    case 1:
        Check<Payload::Metrics_t, Payload::RawMetrics_t>(payload);
        break;
    case 2:
        Check<Payload::MessageKill_t, Payload::RawMessageKill_t>(payload);
        break;
    case 3:
        Check<Payload::BroadcastConfigReply_t, Payload::RawBroadcastConfigReply_t>(payload);
        break;
    default:
        Check<Payload::BroadcastConfigSet_t, Payload::RawBroadcastConfigSet_t>(payload);
        break;
    }
    return 0;
}
