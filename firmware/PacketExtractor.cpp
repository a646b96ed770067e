/*
 * Wraps one package source's attributes and derives a package id from its manifest bytes. The
 * constructor builds the extractor's own attributes object from the given one and attaches it to
 * this extractor. The getters and SetValues all go through that object. GetPacketId computes the
 * id once, under a mutex, and caches it. Subclasses supply the reading: ReadFile, GetManifest and
 * IsConnected.
 */
#include "firmware/PacketExtractor.h"

#include <QCryptographicHash>
#include <QMutexLocker>

namespace VRN
{

PacketExtractor::PacketExtractor(const PacketExtractorAttributes::Ptr_t& pAttributes)
    : m_pAttributes(QSharedPointer<PacketExtractorAttributes>::create(*pAttributes))
{
    m_pAttributes->AttachToOwner(this);
}

PacketExtractor::~PacketExtractor() = default;

QString PacketExtractor::GetId() const
{
    return m_pAttributes->GetId();
}

QVariant PacketExtractor::GetValue(const QString& sName) const
{
    return m_pAttributes->GetValue(sName);
}

PacketExtractorAttributes::Ptr_t PacketExtractor::GetAttributes() const
{
    return m_pAttributes;
}

void PacketExtractor::SetValues(const AttributeItem::ItemViewList_t& views) const
{
    m_pAttributes->SetValues(views);
}

QString PacketExtractor::GetPacketId()
{
    // The lock is held across the manifest read, so two first callers cannot both read and hash
    // the manifest; the second waits and then takes the cached id.
    const QMutexLocker locker(&m_PacketIdMutex);
    if (!m_sPacketId.has_value())
    {
        QByteArray manifest;
        // The bool result is ignored: a failed read leaves the manifest empty, and the id is then
        // the digest of zero bytes.
        GetManifest(manifest);
        m_sPacketId = PacketIdFromManifest(manifest);
    }
    return *m_sPacketId;
}

QString PacketExtractor::PacketIdFromManifest(const QByteArray& manifest)
{
    return QString::fromUtf8(QCryptographicHash::hash(manifest, QCryptographicHash::Md4));
}

QString PacketExtractor::PacketIdText(const QString& sPacketId)
{
    // Each UTF-8 byte becomes two lowercase hex digits; for example, an id "A" (byte 0x41) is
    // written "41".
    return QString::fromLatin1(sPacketId.toUtf8().toHex());
}

bool PacketExtractor::GetFile(const QString& sName, QByteArray& bytes)
{
    // Any result other than Ok gives false; the declared size and limit that a TooLarge read fills
    // in are dropped here.
    EntrySize_t size;
    return ReadFile(sName, bytes, size) == ReadResult_e::Ok;
}

} // namespace VRN
