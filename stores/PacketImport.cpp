#include "stores/PacketImport.h"

#include "core/NativeFile.h"
#include "core/RegularFile.h"
#include "core/Utils.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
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

// A size as the user reads it, and to the byte, so a size just above a limit does not read like it.
QString SizeText(uint64_t qwBytes)
{
    return QStringLiteral("%1 (%2 bytes)")
        .arg(QLocale::c().formattedDataSize(static_cast<qint64>(qwBytes)), QString::number(qwBytes));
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
    const QString sTarget = QStringLiteral("%1/%2").arg(m_sFolder, QFileInfo(sSource).fileName());
    // A package chosen from the folder itself is already in place.
    if (IsSameFile(sSource, sTarget))
    {
        ExamineInPlace(sTarget, outcome);
        return outcome;
    }
    CopyIn(sSource, sTarget, outcome);
    return outcome;
}

void PacketImport::ExamineInPlace(const QString& sTarget, Outcome_t& outcome) const
{
    const PacketController::FileCheck_t check = m_pPacketController->CheckPacketFile(sTarget);
    if (Utils::GetAboutToQuitFlag())
    {
        return;
    }
    outcome.sRefusal = Refuse(check);
    outcome.pPacket = check.pPacket;
}

void PacketImport::CopyIn(const QString& sSource, const QString& sTarget, Outcome_t& outcome) const
{
    QFile source(sSource);
    const QString sOpenFailure = RegularFile::OpenForReading(source);
    if (!sOpenFailure.isEmpty())
    {
        RefuseCopy(sSource, sTarget, sOpenFailure, outcome);
        return;
    }
    // The folder may have been removed while the program runs (a user tidying up, a synced
    // folder): it is made again, and the folder scan goes on from there.
    QDir().mkpath(m_sFolder);
    ImportCopies& copies = m_pPacketController->GetImportCopies();
    QFile copy(copies.Hold(m_sFolder));
    const auto release = qScopeGuard([&copies, &copy] { copies.Release(copy.fileName()); });
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    {
        RefuseCopy(sSource, sTarget, copy.errorString(), outcome);
        return;
    }
    // Whatever does not end renamed into place goes: a refused file, a failed copy, a quit.
    auto removeCopy = qScopeGuard([&copy] { copy.remove(); });
    const QString sCopyFailure = CopyInto(source, copy, sTarget);
    if (Utils::GetAboutToQuitFlag())
    {
        return;
    }
    if (!sCopyFailure.isEmpty())
    {
        RefuseCopy(sSource, sTarget, sCopyFailure, outcome);
        return;
    }
    if (TakeCopy(copy.fileName(), sSource, sTarget, outcome))
    {
        removeCopy.dismiss();
    }
}

bool PacketImport::TakeCopy(const QString& sCopy, const QString& sSource, const QString& sTarget,
                            Outcome_t& outcome) const
{
    // The copy is what is examined and what is listed: what the source holds meanwhile does not
    // matter any more.
    const PacketController::FileCheck_t check = m_pPacketController->CheckPacketFile(sCopy);
    if (Utils::GetAboutToQuitFlag())
    {
        return false;
    }
    outcome.sRefusal = Refuse(check);
    if (!outcome.sRefusal.isEmpty())
    {
        return false;
    }
    const QString sRenameFailure = NativeFile::RenameOver(sCopy, sTarget);
    if (!sRenameFailure.isEmpty())
    {
        RefuseCopy(sSource, sTarget, sRenameFailure, outcome);
        return false;
    }
    m_pPacketController->MoveCheckedPacket(check, sTarget);
    outcome.pPacket = check.pPacket;
    outcome.bCopied = true;
    return true;
}

QString PacketImport::CopyInto(QFile& source, QFile& copy, const QString& sTarget)
{
    while (!source.atEnd())
    {
        if (Utils::GetAboutToQuitFlag())
        {
            return {};
        }
        const QByteArray chunk = source.read(s_qwCopyChunk);
        if (chunk.isEmpty() || !WriteAll(copy, chunk))
        {
            return chunk.isEmpty() ? source.errorString() : copy.errorString();
        }
    }
    // Flushed first: a failed flush inside close() would go unnoticed.
    if (!copy.flush())
    {
        return copy.errorString();
    }
    SetApartFrom(copy, sTarget);
    // On the storage device before it replaces anything: a power cut after the rename must not
    // leave the name holding a file the device never received, with the earlier package gone.
    const QString sSyncFailure = NativeFile::SyncToStorage(copy);
    if (!sSyncFailure.isEmpty())
    {
        return sSyncFailure;
    }
    copy.close();
    return copy.error() == QFileDevice::NoError ? QString() : copy.errorString();
}

void PacketImport::SetApartFrom(QFile& copy, const QString& sTarget)
{
    // A package file is known by its path and modification time: a file replaced within one
    // tick of the clock would still pass for the one it replaced.
    const QDateTime replaced = QFileInfo(sTarget).lastModified();
    if (replaced.isValid() && copy.fileTime(QFileDevice::FileModificationTime) == replaced)
    {
        copy.setFileTime(replaced.addMSecs(1), QFileDevice::FileModificationTime);
    }
}

void PacketImport::RefuseCopy(const QString& sSource, const QString& sTarget, const QString& sFailure,
                              Outcome_t& outcome) const
{
    // Not a regular file: nothing a package could be read from.
    if (sFailure == RegularFile::s_sNotRegularMsg)
    {
        outcome.sRefusal = Refusal::sNotAPackage;
        return;
    }
    qWarning() << s_szCopyFailed << sSource << s_szCopyTo << sTarget;
    outcome.sRefusal = Refusal::sNotCopied.arg(sFailure);
}

QString PacketImport::Refuse(const PacketController::FileCheck_t& check)
{
    switch (check.result)
    {
    case PacketController::FileCheck_e::Valid:
        return {};
    case PacketController::FileCheck_e::OtherFamily:
        return Refusal::sOtherFamily.arg(check.sFamily, check.sOwnFamily);
    case PacketController::FileCheck_e::Invalid:
        return Refusal::sInvalid;
    case PacketController::FileCheck_e::TooLarge:
        return RefuseSize(check.oversize);
    case PacketController::FileCheck_e::NotAPackage:
        break;
    }
    return Refusal::sNotAPackage;
}

QString PacketImport::RefuseSize(const Packet::Oversize_t& oversize)
{
    if (oversize.sImage.isEmpty())
    {
        return Refusal::sImagesTooLarge.arg(SizeText(oversize.qwLimit));
    }
    return Refusal::sImageTooLarge.arg(oversize.sImage, SizeText(oversize.qwSize), SizeText(oversize.qwLimit));
}

bool PacketImport::IsSameFile(const QString& sSource, const QString& sTarget)
{
    const QFileInfo target(sTarget);
    return target.exists() && target.canonicalFilePath() == QFileInfo(sSource).canonicalFilePath();
}

} // namespace VRN
