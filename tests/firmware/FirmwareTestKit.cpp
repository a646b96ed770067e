/*
 * Builds firmware test objects: an FPK extractor for one file, and the packet and controller
 * classes picked by family text. The packet and controller functions test the same three family
 * names in the same order. Any other text, unknown ones included, falls through to the charge-dock
 * classes, so the two functions must be changed together.
 */
#include "tests/firmware/FirmwareTestKit.h"

#include "firmware/CorvidChargeDockFwPacket.h"
#include "firmware/CorvidChargeDockFwPacketController.h"
#include "firmware/FpkPacketExtractor.h"
#include "firmware/Lm60TransmitterFwPacket.h"
#include "firmware/Lm60TransmitterFwPacketController.h"
#include "firmware/RecorderFwPacket.h"
#include "firmware/RecorderFwPacketController.h"
#include "firmware/ZarnGatewayFwPacket.h"
#include "firmware/ZarnGatewayFwPacketController.h"

#include <QFileInfo>

namespace VRN::Test
{

PacketExtractor::Ptr_t MakeFpkExtractor(const QString& sPath)
{
    const QFileInfo fileInfo(sPath);
    const auto pExtractor = QSharedPointer<FpkPacketExtractor>::create(
        QSharedPointer<PacketExtractorAttributes>::create(UrlPacketExtractor::FormExtractorId(fileInfo)));
    // The url item holds the absolute path, so a relative sPath still gives a full location.
    pExtractor->SetValues({AttributeItem::ItemView_t(PacketExtractorAttributes::Item::sUrl, fileInfo.absoluteFilePath())});
    return pExtractor;
}

Packet::Ptr_t MakeFamilyPacket(const QString& sFamily, const PacketExtractor::Ptr_t& pExtractor)
{
    // The packet takes its id from the extractor, not from the family text.
    const QString sId = pExtractor->GetPacketId();
    if (sFamily == ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway)
    {
        return QSharedPointer<ZarnGatewayFwPacket>::create(sId, pExtractor);
    }
    if (sFamily == RecorderFwPacket::Attributes::Item::Family::sRecorder)
    {
        return QSharedPointer<RecorderFwPacket>::create(sId, pExtractor);
    }
    if (sFamily == Lm60TransmitterFwPacket::Attributes::Item::Family::sLm60Transmitter)
    {
        return QSharedPointer<Lm60TransmitterFwPacket>::create(sId, pExtractor);
    }
    return QSharedPointer<CorvidChargeDockFwPacket>::create(sId, pExtractor);
}

PacketController::Ptr_t MakeFamilyController(const QString& sFamily)
{
    if (sFamily == ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway)
    {
        return QSharedPointer<ZarnGatewayFwPacketController>::create();
    }
    if (sFamily == RecorderFwPacket::Attributes::Item::Family::sRecorder)
    {
        return QSharedPointer<RecorderFwPacketController>::create();
    }
    if (sFamily == Lm60TransmitterFwPacket::Attributes::Item::Family::sLm60Transmitter)
    {
        return QSharedPointer<Lm60TransmitterFwPacketController>::create();
    }
    return QSharedPointer<CorvidChargeDockFwPacketController>::create();
}

} // namespace VRN::Test
