#pragma once

#include "firmware/Packet.h"
#include "firmware/PacketController.h"

#include <QString>

namespace VRN
{

// The work of importing one package file into a family's firmware folder: the file is examined as
// the folder's own files are, and only a valid package of the family is copied in, under its own
// name. It touches no store and no model, so it runs off the window's thread; the package it read
// goes back to the package controller, which lists it without reading the copy again.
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
        static inline const QString sNotCopied = QStringLiteral("It could not be copied into the firmware folder: %1");
    };

    // How one file of an import ended.
    struct Outcome_t
    {
        // The file as the user named it: its local path, or the text given when it is none.
        QString sFileName;
        // Empty when the file was taken.
        QString sRefusal;
        // A taken file: its package, and the file in the firmware folder it now stands for.
        Packet::Ptr_t pPacket;
        QString sTarget;
        // Whether the firmware folder changed (a file chosen from the folder itself stays as it is).
        bool bCopied = false;
    };

    PacketImport(const PacketController::Ptr_t& pPacketController, const QString& sFolder);

    Outcome_t Import(const QString& sUrl) const;

private:
    QString Refuse(const PacketController::FileCheck_t& check) const;
    // Copies the file over the target through a temporary file in the target's folder, so a
    // failed copy leaves the target as it was; the folder is made first when it has gone. Empty on
    // success; otherwise why not.
    QString CopyOver(const QString& sSource, const QString& sTarget) const;
    static bool IsSameFile(const QString& sSource, const QString& sTarget);

    PacketController::Ptr_t m_pPacketController;
    QString m_sFolder;
};

} // namespace VRN
