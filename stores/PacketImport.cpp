#include "stores/PacketImport.h"

#include "core/RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace VRN
{

namespace
{

constexpr const char s_szCopyFailed[] = "Failed to copy file ";
constexpr const char s_szCopyTo[] = " to ";
constexpr qint64 s_qwCopyChunk = 1 << 20;

// A short write is followed by another for the rest: only a write that takes nothing tells why
// (a full disk, a size limit) in the file's error text.
bool WriteAll(QIODevice& target, const QByteArray& bytes)
{
    qint64 nWritten = 0;
    while (nWritten < bytes.size())
    {
        const qint64 nPart = target.write(bytes.constData() + nWritten, bytes.size() - nWritten);
        if (nPart <= 0)
        {
            return false;
        }
        nWritten += nPart;
    }
    return true;
}

} // namespace

PacketImport::PacketImport(const PacketController::Ptr_t& pPacketController, const QString& sFolder)
    : m_pPacketController(pPacketController), m_sFolder(sFolder)
{
}

PacketImport::Outcome_t PacketImport::Import(const QString& sUrl) const
{
    Outcome_t outcome;
    const QUrl url(sUrl, QUrl::TolerantMode);
    if (!url.isLocalFile())
    {
        outcome.sFileName = sUrl;
        outcome.sRefusal = Refusal::sNotLocal;
        return outcome;
    }
    const QString sSource = url.toLocalFile();
    outcome.sFileName = sSource;
    if (!QFileInfo::exists(sSource))
    {
        outcome.sRefusal = Refusal::sMissing;
        return outcome;
    }
    // Examined before anything is copied: a file the family cannot list would lie in the folder
    // unseen, out of the user's reach.
    const PacketController::FileCheck_t check = m_pPacketController->CheckPacketFile(sSource);
    if (check.pPacket.isNull())
    {
        outcome.sRefusal = Refuse(check);
        return outcome;
    }
    const QString sTarget = QStringLiteral("%1/%2").arg(m_sFolder, QFileInfo(sSource).fileName());
    // A package chosen from the folder itself is already in place.
    if (!IsSameFile(sSource, sTarget))
    {
        const QString sCopyFailure = CopyOver(sSource, sTarget);
        if (!sCopyFailure.isEmpty())
        {
            qWarning() << s_szCopyFailed << sSource << s_szCopyTo << sTarget;
            outcome.sRefusal = Refusal::sNotCopied.arg(sCopyFailure);
            return outcome;
        }
        outcome.bCopied = true;
    }
    outcome.pPacket = check.pPacket;
    outcome.sTarget = sTarget;
    return outcome;
}

QString PacketImport::Refuse(const PacketController::FileCheck_t& check) const
{
    switch (check.result)
    {
    case PacketController::FileCheck_e::OtherFamily:
        return Refusal::sOtherFamily.arg(check.sFamily, check.sOwnFamily);
    case PacketController::FileCheck_e::Invalid:
        return Refusal::sInvalid;
    case PacketController::FileCheck_e::Valid:
    case PacketController::FileCheck_e::NotAPackage:
        break;
    }
    return Refusal::sNotAPackage;
}

bool PacketImport::IsSameFile(const QString& sSource, const QString& sTarget)
{
    const QFileInfo target(sTarget);
    return target.exists() && target.canonicalFilePath() == QFileInfo(sSource).canonicalFilePath();
}

QString PacketImport::CopyOver(const QString& sSource, const QString& sTarget) const
{
    QFile source(sSource);
    const QString sRefusal = RegularFile::OpenForReading(source);
    if (!sRefusal.isEmpty())
    {
        return sRefusal;
    }
    // The folder may have been removed while the program runs (a user tidying up, a synced
    // folder): it is made again, and the folder scan goes on from there.
    QDir().mkpath(m_sFolder);
    QSaveFile target(sTarget);
    if (!target.open(QIODevice::WriteOnly))
    {
        return target.errorString();
    }
    while (!source.atEnd())
    {
        const QByteArray chunk = source.read(s_qwCopyChunk);
        if (chunk.isEmpty() || !WriteAll(target, chunk))
        {
            const QString sFailure = chunk.isEmpty() ? source.errorString() : target.errorString();
            target.cancelWriting();
            return sFailure;
        }
    }
    // Flushed first: a failed flush inside commit() would go unnoticed in its error text.
    if (!target.flush() || !target.commit())
    {
        return target.errorString();
    }
    return {};
}

} // namespace VRN
