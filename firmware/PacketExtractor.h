#pragma once

#include "core/AttributeItem.h"
#include "firmware/PacketExtractorAttributes.h"

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>

namespace VRN
{

// Reader of one package source. It is fully set up before it is offered to a package controller
// and changes nothing afterwards except the cached package id, so pool threads and the
// controller's thread may use it one after another.
class PacketExtractor : public QObject
{
    Q_OBJECT

public:
    using Ptr_t = QSharedPointer<PacketExtractor>;

    // How a read of one entry ended. Missing: the source or the entry is not there. Refused: the
    // entry is there but may not be trusted (short, failing its checksum). TooLarge: the entry
    // declares more bytes than the reader takes of such an entry. A package with a refused or too
    // large entry is refused as a whole.
    enum class ReadResult_e
    {
        Ok,
        Missing,
        Refused,
        TooLarge
    };

    // What an entry read TooLarge declares, and the most the reader takes of it.
    struct EntrySize_t
    {
        uint64_t qwSize = 0;
        uint64_t qwLimit = 0;
    };

    explicit PacketExtractor(const PacketExtractorAttributes::Ptr_t& pAttributes);
    ~PacketExtractor() override;

    QString GetId() const;
    QVariant GetValue(const QString& sName) const;
    PacketExtractorAttributes::Ptr_t GetAttributes() const;
    void SetValues(const AttributeItem::ItemViewList_t& views) const;

    // The package id: the MD4 digest of the manifest bytes, its 16 raw bytes decoded as UTF-8.
    // An unreadable manifest counts as zero bytes. Computed once per extractor: the extractor
    // stands for one version of one file.
    QString GetPacketId();
    static QString PacketIdFromManifest(const QByteArray& manifest);
    // A package id as log lines write it: the hexadecimal form of its UTF-8 bytes. The id itself
    // is raw digest bytes, unreadable and partly unprintable.
    static QString PacketIdText(const QString& sPacketId);

    // Reads one whole entry; the bytes are empty unless the result is Ok. An entry too large
    // leaves its declared size and the limit in size.
    virtual ReadResult_e ReadFile(const QString& sName, QByteArray& bytes, EntrySize_t& size) = 0;
    bool GetFile(const QString& sName, QByteArray& bytes);
    virtual bool GetManifest(QByteArray& bytes) = 0;
    virtual bool IsConnected() = 0;

Q_SIGNALS:
    void IncomingData();
    void Disconnected();

private:
    const PacketExtractorAttributes::Ptr_t m_pAttributes;
    QMutex m_PacketIdMutex;
    std::optional<QString> m_sPacketId;
};

} // namespace VRN

Q_DECLARE_METATYPE(VRN::PacketExtractor::Ptr_t)
