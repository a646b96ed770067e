#pragma once

#include "core/LockToken.h"
#include "firmware/ImportCopies.h"
#include "firmware/Packet.h"
#include "firmware/PacketAttributes.h"
#include "firmware/PacketExtractor.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <cstdint>
#include <memory>
#include <mutex>

namespace VRN
{

// One device family's firmware library. New package files are examined on the controller's own
// thread pool; valid packages are kept by package id and answer the family store (listing,
// import, delete) and the family's devices (version, image version and image bytes of a target).
//
// Both maps are guarded by one recursive mutex that every query holds for its whole run;
// PacketAdded and PacketRemoved are emitted after it has been released.
class PacketController : public QObject
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<PacketController>;
    using PacketMap_t = QMap<QString, Packet::Ptr_t>;
    using PacketExtractorMap_t = QMap<QString, PacketExtractor::Ptr_t>;
    using MapLock_t = LockToken_t;

    // How a package file fares with this family.
    enum class FileCheck_e
    {
        Valid,
        // No readable archive with a manifest that names a family.
        NotAPackage,
        OtherFamily,
        // This family's, but incomplete or damaged.
        Invalid,
        // This family's, with an image larger than a package may hold.
        TooLarge,
    };

    struct FileCheck_t
    {
        FileCheck_e result = FileCheck_e::NotAPackage;
        // The family the manifest names, and this controller's family.
        QString sFamily;
        QString sOwnFamily;
        // The package read from a valid file, already handed to the controller's thread.
        Packet::Ptr_t pPacket;
        // TooLarge: what was too large, and the limit.
        Packet::Oversize_t oversize;
        // The file's modification time as its examination began: with its path, what the package
        // stands for.
        QDateTime modified;
    };

    static inline const QString s_sAbortingCreation = QStringLiteral("Aborting the creation of new packet");
    static inline const QString s_sAbortingInitialization = QStringLiteral("Aborting the initialization of new packet");
    static inline const QString s_sFailedToInitialize = QStringLiteral("Failed to initialize packet");
    static inline const QString s_sInvalidInitialization = QStringLiteral("Invalid packet initialization signal");
    static inline const QString s_sAlreadyExists = QStringLiteral("Packet already exist");
    static inline const QString s_sPacketAdded = QStringLiteral("New packet added");
    static inline const QString s_sPacketRemoved = QStringLiteral("Known packet removed");
    static inline const QString s_sReplacedBeforeListing = QStringLiteral("Packet file replaced before listing");
    static inline const QString s_sUnknownPacket =
        QStringLiteral("Returning default attributes map for unknown packet id");

    PacketController();
    ~PacketController() override;

    virtual void SetDirectory(const QDir& directory) = 0;
    // Changes the folder-scan period (5000 ms by default); also the hook through which tests
    // shorten it.
    virtual void SetScannerPeriod(uint32_t dwPeriod) = 0;
    virtual void StartScanner() = 0;
    virtual void StopScanner() = 0;
    // Drops the packages whose files are gone or rewritten, then scans the folder at once.
    virtual void Refresh() = 0;

    // Examines a package file as the folder's own files are examined, but on the calling thread
    // and without listing it: whether it may be imported. The package stands for the file as it
    // was when its examination began. Safe to call from any thread.
    FileCheck_t CheckPacketFile(const QString& sPath) const;
    // The package that CheckPacketFile read now stands for its file renamed to sPath in the
    // controller's folder: the path changes, the modification time stays. Before the package is
    // handed on; safe to call from any thread.
    void MoveCheckedPacket(const FileCheck_t& check, const QString& sPath) const;
    // Lists a package that CheckPacketFile read without examining its file again: the folder's
    // scans know the file as examined. False, and nothing listed, when the file has been replaced
    // or removed since it was examined, or quitting has begun. A package whose id is listed
    // already stays as it was (true). On the controller's thread.
    bool AddCheckedPacket(const Packet::Ptr_t& pPacket);
    // The temporary copies that imports write into the controller's folder. Safe to use from any
    // thread.
    ImportCopies& GetImportCopies();

    // Queries: each answers a copy, and an empty value for an unknown package id.
    QString GetVersion(const QString& sPacketId) const;
    QByteArray GetApplicationBinary(const QString& sPacketId, const QString& sTarget) const;
    QString GetApplicationVersion(const QString& sPacketId, const QString& sTarget) const;
    Packet::Binaries_t GetApplicationBinaries(const QString& sPacketId) const;
    // Empty also when the file was rewritten since the package was read from it, so the path of a
    // stale package never leads to another package's file.
    virtual QString GetPacketUrl(const QString& sPacketId) const;
    PacketAttributes::Ptr_t GetAttributes(const QString& sPacketId) const;
    QVariantMap GetAttributesMap(const QString& sPacketId) const;
    bool IsPacketKnown(const QString& sPacketId) const;
    bool IsPacketExtractorKnown(const PacketExtractor::Ptr_t& pPacketExtractor) const;
    MapLock_t GetPacketMapLock() const;

Q_SIGNALS:
    void PacketAdded(QString sPacketId);
    void PacketRemoved(QString sPacketId);
    void PacketInitialized(VRN::Packet::Ptr_t pPacket);

public Q_SLOTS:
    virtual void OnPacketInitialized(VRN::Packet::Ptr_t pPacket);
    virtual void OnPacketExtractorFound(VRN::PacketExtractor::Ptr_t pPacketExtractor);
    virtual void OnCheckingPacketsExist();
    // Runs on the controller's pool: builds the family's package and initialises it.
    virtual void CreatePacket(VRN::PacketExtractor::Ptr_t pPacketExtractor) = 0;

protected:
    // The extractor of the file at the absolute path as it was at that modification time, as the
    // controller's scanner would make it.
    virtual PacketExtractor::Ptr_t CreateFileExtractor(const QString& sAbsolutePath,
                                                       const QDateTime& modified) const = 0;
    // The family's package on the extractor, not yet examined.
    virtual Packet::Ptr_t NewPacket(const PacketExtractor::Ptr_t& pPacketExtractor) const = 0;

    // Runs on the pool: Init, then hands a valid package to the controller's thread.
    void InitializePacket(const Packet::Ptr_t& pPacket);
    void CheckPacketsExist();
    void RemovePacket(const QString& sPacketId);
    // The family controllers call this first in their destructors, so that no pool task reaches
    // a family's CreatePacket while the family part of the object is being destroyed.
    void WaitForPacketTasks();

    template <typename Packet_T>
    static Packet::Ptr_t NewFamilyPacket(const PacketExtractor::Ptr_t& pPacketExtractor)
    {
        return QSharedPointer<Packet_T>::create(pPacketExtractor->GetPacketId(), pPacketExtractor);
    }

    template <typename Packet_T>
    void CreateFamilyPacket(const PacketExtractor::Ptr_t& pPacketExtractor)
    {
        InitializePacket(NewFamilyPacket<Packet_T>(pPacketExtractor));
    }

private Q_SLOTS:
    void PrepareToQuit();

private:
    void AddNewPacket(const PacketExtractor::Ptr_t& pPacketExtractor);
    // Lists the package unless its file has changed since it was read; true when it is listed,
    // also as a copy of a package listed already.
    bool ListPacket(const Packet::Ptr_t& pPacket);
    void RemoveStalePacketsFrom(const QString& sUrl);
    Packet::Ptr_t FindPacket(const QString& sPacketId) const;

    mutable std::recursive_mutex m_MapMutex;
    QSharedPointer<PacketMap_t> m_pPackets;
    QSharedPointer<PacketExtractorMap_t> m_pPacketExtractors;
    ImportCopies m_ImportCopies;
    QThreadPool m_ThreadPool;
};

} // namespace VRN
