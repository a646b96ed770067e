/*
 * Keeps one family's packages keyed by package id, and every extractor it has taken up keyed by
 * extractor id. A found extractor is recorded at once and its package is built and initialised on
 * the controller's pool. A valid package is moved to the controller's thread and comes back
 * through the queued PacketInitialized signal, whose slot lists it. Imports go another way:
 * CheckPacketFile examines on the calling thread, MoveCheckedPacket repoints the package, and
 * AddCheckedPacket lists it. Listing, refresh checks and quitting drop packages whose files no
 * longer match what was read.
 */
#include "firmware/PacketController.h"

#include "core/SharedChild.h"
#include "core/Utils.h"
#include "firmware/PacketExtractorAttributes.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace VRN
{

namespace
{
using Lock_t = std::scoped_lock<std::recursive_mutex>;
} // namespace

PacketController::PacketController()
    : m_pPackets(QSharedPointer<PacketMap_t>::create()),
      m_pPacketExtractors(QSharedPointer<PacketExtractorMap_t>::create())
{
    // Registered under both spellings so that queued signals and slots can carry the pointers
    // whichever name their signatures use.
    qRegisterMetaType<Packet::Ptr_t>("Packet::Ptr_t");
    qRegisterMetaType<Packet::Ptr_t>("VRN::Packet::Ptr_t");
    qRegisterMetaType<PacketExtractor::Ptr_t>("PacketExtractor::Ptr_t");
    qRegisterMetaType<PacketExtractor::Ptr_t>("VRN::PacketExtractor::Ptr_t");
    // Queued, so the slot runs on the controller's thread even though InitializePacket emits from
    // a pool thread.
    connect(this, &PacketController::PacketInitialized, this, &PacketController::OnPacketInitialized,
            Qt::QueuedConnection);
    // With no application object there is no aboutToQuit to follow, and PrepareToQuit is never
    // wired.
    if (QCoreApplication::instance() != nullptr)
    {
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &PacketController::PrepareToQuit);
    }
}

PacketController::~PacketController()
{
    WaitForPacketTasks();
}

void PacketController::WaitForPacketTasks()
{
    // Tasks not yet started are dropped first, so waitForDone only waits for the ones already
    // running.
    m_ThreadPool.clear();
    m_ThreadPool.waitForDone();
}

QString PacketController::GetVersion(const QString& sPacketId) const
{
    const Lock_t lock(m_MapMutex);
    const Packet::Ptr_t pPacket = FindPacket(sPacketId);
    return pPacket.isNull() ? QString() : pPacket->GetVersion();
}

QByteArray PacketController::GetApplicationBinary(const QString& sPacketId, const QString& sTarget) const
{
    const Lock_t lock(m_MapMutex);
    const Packet::Ptr_t pPacket = FindPacket(sPacketId);
    return pPacket.isNull() ? QByteArray() : pPacket->GetApplicationBinary(sTarget);
}

QString PacketController::GetApplicationVersion(const QString& sPacketId, const QString& sTarget) const
{
    const Lock_t lock(m_MapMutex);
    const Packet::Ptr_t pPacket = FindPacket(sPacketId);
    return pPacket.isNull() ? QString() : pPacket->GetApplicationVersion(sTarget);
}

Packet::Binaries_t PacketController::GetApplicationBinaries(const QString& sPacketId) const
{
    const Lock_t lock(m_MapMutex);
    const Packet::Ptr_t pPacket = FindPacket(sPacketId);
    return pPacket.isNull() ? Packet::Binaries_t() : pPacket->GetApplicationBinaries();
}

QString PacketController::GetPacketUrl(const QString& sPacketId) const
{
    const Lock_t lock(m_MapMutex);
    const Packet::Ptr_t pPacket = FindPacket(sPacketId);
    if (pPacket.isNull() || !pPacket->IsConnected())
    {
        return {};
    }
    return pPacket->GetPacketExtractorValue(PacketExtractorAttributes::Item::sUrl).toString();
}

PacketAttributes::Ptr_t PacketController::GetAttributes(const QString& sPacketId) const
{
    const Lock_t lock(m_MapMutex);
    const Packet::Ptr_t pPacket = FindPacket(sPacketId);
    if (pPacket.isNull())
    {
        Utils::LogDebug({s_sUnknownPacket, PacketExtractor::PacketIdText(sPacketId)});
        return {};
    }
    return pPacket->GetAttributes();
}

QVariantMap PacketController::GetAttributesMap(const QString& sPacketId) const
{
    const PacketAttributes::Ptr_t pAttributes = GetAttributes(sPacketId);
    // Goes through GetAttributes, so an unknown id is logged there and yields an empty map.
    return pAttributes.isNull() ? QVariantMap() : pAttributes->GetMap();
}

bool PacketController::IsPacketKnown(const QString& sPacketId) const
{
    const Lock_t lock(m_MapMutex);
    return m_pPackets->contains(sPacketId);
}

bool PacketController::IsPacketExtractorKnown(const PacketExtractor::Ptr_t& pPacketExtractor) const
{
    const Lock_t lock(m_MapMutex);
    // A null extractor counts as unknown; known means its id is in the extractor map.
    return !pPacketExtractor.isNull() && m_pPacketExtractors->contains(pPacketExtractor->GetId());
}

PacketController::MapLock_t PacketController::GetPacketMapLock() const
{
    // The token holds the same recursive mutex: while a caller keeps it, queries and listing on
    // other threads wait, but calls on the holder's own thread still enter.
    return TakeLockToken(m_MapMutex);
}

PacketController::FileCheck_t PacketController::CheckPacketFile(const QString& sPath) const
{
    const QFileInfo file(sPath);
    FileCheck_t check;
    // Taken before the archive is read, so a rewrite during the examination leaves the package
    // tied to the earlier time.
    check.modified = file.lastModified();
    const Packet::Ptr_t pPacket = NewPacket(CreateFileExtractor(file.absoluteFilePath(), check.modified));
    // The controller's own family comes from the package class and does not depend on Init
    // succeeding.
    check.sOwnFamily = pPacket->GetFamily();
    const bool bValid = pPacket->Init();
    const PacketAttributes::Ptr_t pAttributes = pPacket->GetAttributes();
    // Only a string value counts: a missing or non-string family leaves sFamily empty and leads to
    // NotAPackage.
    const QVariant family = pAttributes->Contains(PacketAttributes::Item::sFamily)
                                ? pAttributes->GetValue(PacketAttributes::Item::sFamily)
                                : QVariant();
    if (family.typeId() == QMetaType::QString)
    {
        check.sFamily = family.toString();
    }
    // The order decides the result: a manifest naming another family is OtherFamily even when its
    // images are also too large, and TooLarge is reported only for this family's packages.
    if (bValid)
    {
        check.result = FileCheck_e::Valid;
        // Made on the calling thread; both are moved so they live on the controller's thread,
        // where ListPacket parents the package to the controller.
        pPacket->moveToThread(thread());
        pPacket->GetPacketExtractor()->moveToThread(thread());
        check.pPacket = pPacket;
    }
    else if (check.sFamily.isEmpty())
    {
        check.result = FileCheck_e::NotAPackage;
    }
    else if (check.sFamily != check.sOwnFamily)
    {
        check.result = FileCheck_e::OtherFamily;
    }
    else if (const std::optional<Packet::Oversize_t> oversize = pPacket->GetOversize())
    {
        check.result = FileCheck_e::TooLarge;
        check.oversize = *oversize;
    }
    else
    {
        check.result = FileCheck_e::Invalid;
    }
    return check;
}

void PacketController::MoveCheckedPacket(const FileCheck_t& check, const QString& sPath) const
{
    // Same modification time, new path: a rename keeps the file's time, so the new extractor
    // matches the renamed file.
    const PacketExtractor::Ptr_t pPacketExtractor =
        CreateFileExtractor(QFileInfo(sPath).absoluteFilePath(), check.modified);
    pPacketExtractor->moveToThread(thread());
    check.pPacket->SetPacketExtractor(pPacketExtractor);
}

bool PacketController::AddCheckedPacket(const Packet::Ptr_t& pPacket)
{
    const PacketExtractor::Ptr_t pPacketExtractor = pPacket->GetPacketExtractor();
    if (Utils::GetAboutToQuitFlag())
    {
        Utils::LogDebug({s_sAbortingCreation, pPacketExtractor->GetId()});
        return false;
    }
    {
        const Lock_t lock(m_MapMutex);
        // Recorded first, so the scanner's OnPacketExtractorFound sees this extractor as known and
        // does not examine the file again.
        m_pPacketExtractors->insert(pPacketExtractor->GetId(), pPacketExtractor);
    }
    // If the file changed since it was checked, ListPacket removes the extractor again and returns
    // false.
    return ListPacket(pPacket);
}

ImportCopies& PacketController::GetImportCopies()
{
    return m_ImportCopies;
}

Packet::Ptr_t PacketController::FindPacket(const QString& sPacketId) const
{
    // The caller holds the map mutex; an unknown id gives a null pointer.
    return m_pPackets->value(sPacketId);
}

void PacketController::OnPacketExtractorFound(PacketExtractor::Ptr_t pPacketExtractor)
{
    // A known extractor is not examined again while its id stays in the extractor map.
    if (pPacketExtractor.isNull() || IsPacketExtractorKnown(pPacketExtractor))
    {
        return;
    }
    AddNewPacket(pPacketExtractor);
}

void PacketController::AddNewPacket(const PacketExtractor::Ptr_t& pPacketExtractor)
{
    if (Utils::GetAboutToQuitFlag())
    {
        Utils::LogDebug({s_sAbortingCreation, pPacketExtractor->GetId()});
        return;
    }
    const Lock_t lock(m_MapMutex);
    // Inserted before the task starts, so a repeated report during the examination is ignored; a
    // package that fails Init leaves its extractor here, so the unchanged file is not retried.
    m_pPacketExtractors->insert(pPacketExtractor->GetId(), pPacketExtractor);
    // The future is not kept: the result comes back as PacketInitialized.
    [[maybe_unused]] const auto future =
        QtConcurrent::run(&m_ThreadPool, &PacketController::CreatePacket, this, pPacketExtractor);
}

void PacketController::InitializePacket(const Packet::Ptr_t& pPacket)
{
    if (Utils::GetAboutToQuitFlag())
    {
        // During quitting the package is dropped without being listed.
        Utils::LogDebug({s_sAbortingInitialization, PacketExtractor::PacketIdText(pPacket->GetId())});
        return;
    }
    if (!pPacket->Init())
    {
        Utils::LogWarning({s_sFailedToInitialize, pPacket->GetPacketExtractorId()});
        return;
    }
    // Moved before the emission, so the queued slot receives a package that already belongs to the
    // controller's thread.
    pPacket->moveToThread(thread());
    emit PacketInitialized(pPacket);
}

void PacketController::OnPacketInitialized(Packet::Ptr_t pPacket)
{
    ListPacket(pPacket);
}

bool PacketController::ListPacket(const Packet::Ptr_t& pPacket)
{
    if (pPacket.isNull())
    {
        Utils::LogDebug({s_sInvalidInitialization});
        return false;
    }
    // The file was read on the pool or by an import: it may have been deleted or replaced since,
    // and a package is listed only while its file still holds what was read.
    if (!pPacket->IsConnected())
    {
        const QString sExtractorId = pPacket->GetPacketExtractorId();
        Utils::LogDebug({s_sReplacedBeforeListing, sExtractorId});
        const Lock_t lock(m_MapMutex);
        // The extractor is forgotten so that a later scan examines the file again.
        m_pPacketExtractors->remove(sExtractorId);
        return false;
    }
    // The package read from an older version of the same file goes first, so no listed package
    // stands for a file that now holds another one.
    RemoveStalePacketsFrom(pPacket->GetPacketExtractorValue(PacketExtractorAttributes::Item::sUrl).toString());
    const QString sPacketId = pPacket->GetId();
    {
        const Lock_t lock(m_MapMutex);
        // The mutex is recursive, so IsPacketKnown can lock it again here; a duplicate id keeps
        // the listed package, and the new one is dropped while its extractor stays recorded.
        if (IsPacketKnown(sPacketId))
        {
            Utils::LogDebug({s_sAlreadyExists, PacketExtractor::PacketIdText(sPacketId)});
            return true;
        }
        AttachSharedChild(pPacket, this);
        m_pPackets->insert(sPacketId, pPacket);
    }
    emit PacketAdded(sPacketId);
    Utils::LogDebug({s_sPacketAdded, PacketExtractor::PacketIdText(sPacketId)});
    return true;
}

void PacketController::RemoveStalePacketsFrom(const QString& sUrl)
{
    PacketMap_t packets;
    {
        const Lock_t lock(m_MapMutex);
        // Copied under the lock and iterated without it, because RemovePacket locks on its own and
        // emits PacketRemoved.
        packets = *m_pPackets;
    }
    for (const Packet::Ptr_t& pListed : packets)
    {
        const bool bSameFile = pListed->GetPacketExtractorValue(PacketExtractorAttributes::Item::sUrl).toString() == sUrl;
        // The package being listed is not yet in the map, so only older entries on the same file
        // are checked. For example, if a.zip is rewritten, the old a.zip entry is no longer
        // connected and is removed before the new one goes in.
        if (bSameFile && !pListed->IsConnected())
        {
            RemovePacket(pListed->GetId());
        }
    }
}

void PacketController::OnCheckingPacketsExist()
{
    CheckPacketsExist();
}

void PacketController::CheckPacketsExist()
{
    PacketMap_t packets;
    {
        const Lock_t lock(m_MapMutex);
        // A copy, for the same reason as in RemoveStalePacketsFrom: RemovePacket locks and emits
        // for each entry.
        packets = *m_pPackets;
    }
    for (auto it = packets.cbegin(); it != packets.cend(); ++it)
    {
        if (!it.value()->IsConnected())
        {
            RemovePacket(it.key());
        }
    }
}

void PacketController::RemovePacket(const QString& sPacketId)
{
    {
        const Lock_t lock(m_MapMutex);
        const Packet::Ptr_t pPacket = FindPacket(sPacketId);
        if (pPacket.isNull())
        {
            return;
        }
        // A second copy of the same manifest, refused earlier as a duplicate, counts as new again
        // and takes the removed package's place at the next scan.
        const QStringList extractorIds = m_pPacketExtractors->keys();
        for (const QString& sExtractorId : extractorIds)
        {
            const PacketExtractor::Ptr_t pExtractor = m_pPacketExtractors->value(sExtractorId);
            // Extractors of vanished files are pruned as well, not only those that read this
            // package.
            if (!pExtractor->IsConnected() || pExtractor->GetPacketId() == sPacketId)
            {
                m_pPacketExtractors->remove(sExtractorId);
            }
        }
        // All its signal connections are cut, and without a parent the controller no longer
        // deletes it; holders of its shared pointer keep it alive.
        pPacket->disconnect();
        pPacket->setParent(nullptr);
        m_pPackets->remove(sPacketId);
    }
    // Emitted after the lock is released, so slots may query the controller.
    emit PacketRemoved(sPacketId);
    Utils::LogDebug({s_sPacketRemoved, PacketExtractor::PacketIdText(sPacketId)});
}

void PacketController::PrepareToQuit()
{
    // Set first, so running pool tasks and any new additions abort instead of listing packages
    // while the controller empties its map.
    Utils::SetAboutToQuitFlag();
    StopScanner();
    QStringList ids;
    {
        const Lock_t lock(m_MapMutex);
        // Ids are copied under the lock; each removal then locks again and emits PacketRemoved.
        ids = m_pPackets->keys();
    }
    for (const QString& sPacketId : ids)
    {
        RemovePacket(sPacketId);
    }
}

} // namespace VRN
