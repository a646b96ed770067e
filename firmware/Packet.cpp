/*
 * Loads a firmware package's JSON manifest into attribute items and reads its application images
 * through the package extractor. Init is the call that makes a package usable: it fetches and
 * parses the manifest, checks its size bounds, flattens it with LoadMap, runs the family's
 * Validate and reads every image. Only after all of that does it rewrite the version as one joined
 * string. Images are read once and cached by target, while m_bImagesIntact and m_Oversize record
 * any failure for the caller to report.
 */
#include "firmware/Packet.h"

#include "core/Attributes.h"
#include "core/Utils.h"

#include <QBuffer>
#include <QTextStream>

namespace VRN
{

namespace
{
using Item = Packet::Attributes::Item;
using NestedItems_t = AttributeItem::NestedItems_t;

NestedItems_t FilePath(const QString& sFileId)
{
    // The path of one manifest file entry; for example, file id 2 gives the single step (sFiles,
    // 2).
    return {{Item::sFiles, sFileId}};
}
} // namespace

Packet::Packet(const QString& sId, const PacketExtractor::Ptr_t& pPacketExtractor)
    : m_pAttributes(QSharedPointer<PacketAttributes>::create()), m_pPacketExtractor(pPacketExtractor)
{
    QString sPacketId = sId;
    // An empty id gets a random UUID, with a warning, so every packet has an id.
    if (sPacketId.isEmpty())
    {
        sPacketId = Utils::GenerateUuid();
        Utils::LogWarning({s_sAutoUuid, sPacketId});
    }
    m_pAttributes->SetId(sPacketId);
    m_pAttributes->AttachToOwner(this);
}

Packet::Packet(const PacketExtractor::Ptr_t& pPacketExtractor) : Packet(QString(), pPacketExtractor)
{
}

Packet::~Packet() = default;

bool Packet::Init()
{
    QByteArray manifest;
    if (m_pPacketExtractor.isNull() || !m_pPacketExtractor->GetManifest(manifest))
    {
        Utils::LogWarning({s_sFailedToGetManifest, GetPacketExtractorId()});
        return false;
    }
    QBuffer buffer(&manifest);
    if (!buffer.open(QIODevice::ReadOnly))
    {
        Utils::LogWarning({s_sFailedToOpenManifest, GetPacketExtractorId()});
        return false;
    }
    QTextStream stream(&buffer);
    const QVariantMap map = Utils::MapFromJson(stream.readAll());
    // Any empty map ends Init here, including the one a well-formed empty object gives.
    if (map.isEmpty())
    {
        Utils::LogWarning({s_sInvalidJsonFormat, GetPacketExtractorId()});
        return false;
    }
    // Runs before LoadMap, so an oversized manifest never becomes attribute items.
    if (!IsWithinBounds(map))
    {
        return false;
    }
    LoadMap(NestedItems_t(), map);
    const bool bValid = Validate();
    // Every application image is read here, whatever the family checks asked for, so a package
    // with a corrupted image is refused before any device can be handed one.
    GetApplicationBinaries();
    if (!bValid || !m_bImagesIntact)
    {
        Utils::LogWarning({s_sInvalidManifest, GetPacketExtractorId()});
        return false;
    }
    // Only a package that passed every check gets the joined version string.
    UpdateFirmwareVersionAttribute();
    return true;
}

bool Packet::IsWithinBounds(const QVariantMap& manifest) const
{
    const QVariant files = manifest.value(Item::sFiles);
    // The file-entry cap applies only when files is a list; a value of another type passes this
    // test and is left to Validate.
    const bool bFilesBounded = files.typeId() != QMetaType::QVariantList || files.toList().size() <= s_nMaxFileEntries;
    if (!bFilesBounded || CountListElements(manifest) > s_nMaxListElements)
    {
        Utils::LogWarning({s_sManifestTooLarge, GetPacketExtractorId()});
        return false;
    }
    return true;
}

// Counts the elements of lists at every depth, while maps are only walked through; for example, a
// map holding [1,[2,3]] counts 2 for the outer list and 2 for the inner one, 4 in all.
int Packet::CountListElements(const QVariant& value)
{
    int nCount = 0;
    if (value.typeId() == QMetaType::QVariantList)
    {
        const QVariantList list = value.toList();
        nCount += static_cast<int>(list.size());
        for (const QVariant& element : list)
        {
            nCount += CountListElements(element);
            // Stops once past the limit, so a huge manifest is not walked in full; the returned
            // count is then only known to exceed the limit.
            if (nCount > s_nMaxListElements)
            {
                break;
            }
        }
    }
    else if (value.typeId() == QMetaType::QVariantMap)
    {
        const QVariantMap map = value.toMap();
        for (const QVariant& element : map)
        {
            nCount += CountListElements(element);
            if (nCount > s_nMaxListElements)
            {
                break;
            }
        }
    }
    return nCount;
}

bool Packet::Validate()
{
    // Checks presence only; each key must exist, whatever its type.
    const bool bKeys = m_pAttributes->Contains(PacketAttributes::Item::sFamily) && m_pAttributes->Contains(Item::sModels) &&
                       m_pAttributes->Contains(Item::sFiles) && m_pAttributes->Contains(Item::sVersion) &&
                       m_pAttributes->Contains(Item::sDate);
    // Major, minor and revision are required, while build may be absent and becomes 0 in
    // UpdateFirmwareVersionAttribute.
    const AttributeItem::SubItemMap_t version = m_pAttributes->GetSubItemMap(Item::sVersion);
    const bool bVersion = version.contains(Item::Version::sMajor) && version.contains(Item::Version::sMinor) &&
                          version.contains(Item::Version::sRevision);
    const AttributeItem::SubItemMap_t date = m_pAttributes->GetSubItemMap(Item::sDate);
    const bool bDate = date.contains(Item::Date::sYear) && date.contains(Item::Date::sMonth) &&
                       date.contains(Item::Date::sDay);
    return bKeys && bVersion && bDate;
}

bool Packet::ValidateFamily(const QStringList& requiredTargets)
{
    const bool bBase = Packet::Validate();
    const QVariant family = m_pAttributes->GetValue(PacketAttributes::Item::sFamily);
    // The family must be a string equal to GetFamily exactly, with case included.
    const bool bFamily = family.typeId() == QMetaType::QString && family.toString() == GetFamily();
    bool bImages = true;
    for (const QString& sTarget : requiredTargets)
    {
        // The lookup comes first in the expression so it runs for every target even after one
        // fails; the first lookup reads and caches all images.
        bImages = !GetApplicationBinary(sTarget).isEmpty() && bImages;
    }
    return bBase && bFamily && bImages;
}

bool Packet::IsConnected()
{
    // A packet without an extractor counts as not connected.
    return !m_pPacketExtractor.isNull() && m_pPacketExtractor->IsConnected();
}

QString Packet::GetId() const
{
    return m_pAttributes->GetId();
}

QVariant Packet::GetValue(const QString& sName) const
{
    return m_pAttributes->GetValue(sName);
}

PacketAttributes::Ptr_t Packet::GetAttributes() const
{
    return m_pAttributes;
}

QString Packet::GetVersion() const
{
    return m_pAttributes->GetValue(Item::sVersion).toString();
}

PacketExtractor::Ptr_t Packet::GetPacketExtractor() const
{
    return m_pPacketExtractor;
}

void Packet::SetPacketExtractor(const PacketExtractor::Ptr_t& pPacketExtractor)
{
    m_pPacketExtractor = pPacketExtractor;
}

QVariant Packet::GetPacketExtractorValue(const QString& sName) const
{
    return m_pPacketExtractor.isNull() ? QVariant() : m_pPacketExtractor->GetValue(sName);
}

PacketExtractorAttributes::Ptr_t Packet::GetPacketExtractorAttributes() const
{
    return m_pPacketExtractor.isNull() ? PacketExtractorAttributes::Ptr_t() : m_pPacketExtractor->GetAttributes();
}

QString Packet::GetPacketExtractorId() const
{
    return m_pPacketExtractor.isNull() ? QString() : m_pPacketExtractor->GetId();
}

Packet::Binaries_t Packet::GetApplicationBinaries()
{
    // Images are read only once; later calls return the cache even if the first read stopped
    // partway.
    if (!m_bImagesRead)
    {
        ReadApplicationBinaries();
        m_bImagesRead = true;
    }
    return m_Images;
}

std::optional<Packet::Oversize_t> Packet::GetOversize() const
{
    return m_Oversize;
}

QByteArray Packet::GetApplicationBinary(const QString& sTarget)
{
    return GetApplicationBinaries().value(sTarget);
}

QString Packet::GetApplicationVersion(const QString& sTarget) const
{
    // Returns the version of the first application file whose target matches, or an empty string
    // when none matches.
    for (const QString& sFileId : GetApplicationFileIds())
    {
        const NestedItems_t path = FilePath(sFileId);
        if (m_pAttributes->GetSubItemValue(path, Item::File::sInfo, Item::File::Info::sTarget).toString() == sTarget)
        {
            return m_pAttributes->GetSubItemValue(path, Item::File::sInfo, Item::File::Info::sVersion).toString();
        }
    }
    return {};
}

QStringList Packet::GetApplicationFileIds() const
{
    QStringList ids;
    for (const QString& sFileId : m_pAttributes->GetIdsList(Item::sFiles))
    {
        // Only well-formed entries of the application type count; ValidateFile logs a malformed
        // entry and it is skipped.
        if (ValidateFile(sFileId) &&
            m_pAttributes->GetValue(FilePath(sFileId), Item::File::sType).toString() == Item::File::Type::sApplication)
        {
            ids.append(sFileId);
        }
    }
    return ids;
}

void Packet::ReadApplicationBinaries()
{
    if (m_pPacketExtractor.isNull())
    {
        return;
    }
    uint64_t qwTotalSize = 0;
    for (const QString& sFileId : GetApplicationFileIds())
    {
        const NestedItems_t path = FilePath(sFileId);
        const QString sName = m_pAttributes->GetValue(path, Item::File::sName).toString();
        const QString sTarget = m_pAttributes->GetSubItemValue(path, Item::File::sInfo, Item::File::Info::sTarget).toString();
        QByteArray image;
        PacketExtractor::EntrySize_t size;
        const PacketExtractor::ReadResult_e result = m_pPacketExtractor->ReadFile(sName, image, size);
        // Only the first entry found too large is recorded.
        if (result == PacketExtractor::ReadResult_e::TooLarge && !m_Oversize)
        {
            m_Oversize = Oversize_t{sName, size.qwSize, size.qwLimit};
        }
        // A missing entry does not spoil integrity here; a missing required target fails
        // ValidateFamily through its empty image instead.
        if (result == PacketExtractor::ReadResult_e::Refused || result == PacketExtractor::ReadResult_e::TooLarge)
        {
            m_bImagesIntact = false;
        }
        if (result != PacketExtractor::ReadResult_e::Ok)
        {
            continue;
        }
        // The total counts only images read in full; the image that pushes it past the limit is
        // not stored, and the images after it are never read.
        qwTotalSize += static_cast<uint64_t>(image.size());
        if (qwTotalSize > s_qwMaxImagesSize)
        {
            Utils::LogWarning({s_sImagesTooLarge, GetPacketExtractorId()});
            m_bImagesIntact = false;
            // An earlier record of one entry being too large is kept; otherwise the total is
            // recorded with an empty name.
            m_Oversize = m_Oversize.value_or(Oversize_t{QString(), qwTotalSize, s_qwMaxImagesSize});
            return;
        }
        m_Images.insert(sTarget, image);
    }
}

bool Packet::ValidateFile(const QString& sFileId) const
{
    const NestedItems_t path = FilePath(sFileId);
    // An id with no entry is dropped without a log; an entry lacking a type, name or info is
    // logged.
    if (!m_pAttributes->Contains(path))
    {
        return false;
    }
    if (!m_pAttributes->Contains(path, Item::File::sType) || !m_pAttributes->Contains(path, Item::File::sName) ||
        !m_pAttributes->Contains(path, Item::File::sInfo))
    {
        Utils::LogWarning({s_sInvalidFile, sFileId});
        return false;
    }
    return true;
}

void Packet::UpdateFirmwareVersionAttribute()
{
    QStringList parts;
    // Parts are joined in the order major, minor, revision, build, with a missing part as 0; for
    // example, major 2, minor 1, revision 5 and no build give the parts 2, 1, 5 and 0 joined by
    // the version separator.
    for (const QString& sPart :
         {Item::Version::sMajor, Item::Version::sMinor, Item::Version::sRevision, Item::Version::sBuild})
    {
        const QVariant value = m_pAttributes->GetSubItemValue(Item::sVersion, sPart);
        parts.append(value.isValid() ? value.toString() : QStringLiteral("0"));
    }
    m_pAttributes->SetValue(Item::sVersion, parts.join(VRN::Attributes::sVersionSeparator));
}

void Packet::LoadMap(const NestedItems_t& path, const QVariant& value)
{
    // A scalar at the top level cannot be stored and is logged; a scalar list element becomes a
    // property named after its list key, on a path that carries its 1-based index.
    if (value.typeId() != QMetaType::QVariantMap)
    {
        if (path.isEmpty())
        {
            Utils::LogWarning({s_sInvalidJsonStructure, GetId()});
            return;
        }
        m_pAttributes->AddProperty(path, path.last().first, AttributeItem::Variant, value);
        return;
    }
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
    {
        const QString& sKey = it.key();
        const QVariant& child = it.value();
        // A list is registered as a map list only at the top level; nested lists still load
        // element by element, for example the first files element under (files, 1).
        if (child.typeId() == QMetaType::QVariantList)
        {
            if (path.isEmpty())
            {
                m_pAttributes->AddMapList(sKey);
            }
            const QVariantList elements = child.toList();
            for (int i = 0; i < elements.size(); ++i)
            {
                NestedItems_t elementPath = path;
                elementPath.append({sKey, QString::number(i + 1)});
                LoadMap(elementPath, elements.at(i));
            }
        }
        else if (child.typeId() == QMetaType::QVariantMap)
        {
            // A nested map is stored one level deep: its keys become sub-items that hold their
            // values as they are, even when those values are maps or lists.
            m_pAttributes->AddProperty(path, sKey, AttributeItem::Variant);
            const QVariantMap subItems = child.toMap();
            for (auto sub = subItems.cbegin(); sub != subItems.cend(); ++sub)
            {
                m_pAttributes->AddSubItem(path, sKey, sub.key(), AttributeItem::Variant, sub.value());
            }
        }
        else
        {
            m_pAttributes->AddProperty(path, sKey, AttributeItem::Variant, child);
        }
    }
}

} // namespace VRN
