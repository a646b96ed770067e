#pragma once

#include "firmware/Packet.h"
#include "firmware/PacketController.h"

#include <QFile>
#include <QString>

namespace VRN
{

// The work of importing one package file into a family's firmware folder: the file is copied
// into a temporary file in the folder, that copy is examined as the folder's own files are, and
// only a valid package of the family is renamed into place, under the file's own name. So the
// source (a slow stick, a share) is read once, and the package listed is the one in the file
// that lies in the folder, whatever the source does meanwhile. It touches no store and no model,
// so it runs off the window's thread; the package it read goes back to the package controller,
// which lists it without reading the file again. Once the program begins to quit, an import
// stops within a chunk and leaves nothing behind.
class PacketImport
{
public:
    // Why a file of an import was not taken, as the user reads it.
    struct Refusal
    {
        static inline const QString sFileName = QStringLiteral("fileName");
        static inline const QString sReason = QStringLiteral("reason");

        static inline const QString sNotLocal = QStringLiteral("It is not a file on this computer.");
        static inline const QString sMissing = QStringLiteral("The file does not exist.");
        static inline const QString sNotAPackage = QStringLiteral("It is not a firmware package.");
        // The family the package is for, then the family of this page.
        static inline const QString sOtherFamily =
            QStringLiteral("It is a firmware package for %1, not for %2.");
        static inline const QString sInvalid = QStringLiteral("The firmware package is incomplete or damaged.");
        // The image's name, its size, then the limit for one image.
        static inline const QString sImageTooLarge =
            QStringLiteral("The firmware image \"%1\" is %2, larger than the limit of %3 for one image.");
        // The limit for the images of one package together.
        static inline const QString sImagesTooLarge =
            QStringLiteral("The firmware images together are larger than the limit of %1 for one package.");
        static inline const QString sNotCopied = QStringLiteral("It could not be copied into the firmware folder: %1");
    };

    // How one file of an import ended. Neither a refusal nor a package: stopped by quitting.
    struct Outcome_t
    {
        // The file as the user named it: its local path, or the text given when it is none.
        QString sFileName;
        // Empty when the file was taken.
        QString sRefusal;
        // A taken file: its package, which stands for the file now in the firmware folder.
        Packet::Ptr_t pPacket;
        // Whether the firmware folder changed (a file chosen from the folder itself stays as it is).
        bool bCopied = false;
    };

    PacketImport(const PacketController::Ptr_t& pPacketController, const QString& sFolder);

    Outcome_t Import(const QString& sUrl) const;

private:
    void ExamineInPlace(const QString& sTarget, Outcome_t& outcome) const;
    void CopyIn(const QString& sSource, const QString& sTarget, Outcome_t& outcome) const;
    // Examines the copy and, when it is a valid package of the family, renames it into place;
    // false when the copy was not taken.
    bool TakeCopy(const QString& sCopy, const QString& sSource, const QString& sTarget, Outcome_t& outcome) const;
    // Copies the open source into the open copy chunk by chunk, puts the copy on the storage
    // device and closes it. Empty on success; otherwise why not. Stops at the next chunk once
    // quitting has begun.
    static QString CopyInto(QFile& source, QFile& copy, const QString& sTarget);
    // Makes sure the copy's modification time differs from the file it is to replace.
    static void SetApartFrom(QFile& copy, const QString& sTarget);
    void RefuseCopy(const QString& sSource, const QString& sTarget, const QString& sFailure,
                    Outcome_t& outcome) const;
    static QString Refuse(const PacketController::FileCheck_t& check);
    static QString RefuseSize(const Packet::Oversize_t& oversize);
    static bool IsSameFile(const QString& sSource, const QString& sTarget);

    PacketController::Ptr_t m_pPacketController;
    QString m_sFolder;
};

} // namespace VRN
