#pragma once

#include <QObject>
#include <QString>

namespace VRN
{

// The names of the application's actions, for the stores (the static members) and for the
// views ("ActionTypes"). Writing a property replaces the name for every user of it.
class AppActionTypes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString SetStoreConfigRequest MEMBER SetStoreConfigRequest)
    Q_PROPERTY(QString CheckForAppUpdate MEMBER CheckForAppUpdate)
    Q_PROPERTY(QString StartAppUpdate MEMBER StartAppUpdate)
    Q_PROPERTY(QString NotifyAppUpdateAvailable MEMBER NotifyAppUpdateAvailable)
    Q_PROPERTY(QString StartUpload MEMBER StartUpload)
    Q_PROPERTY(QString ImportFirwarePackets MEMBER ImportFirwarePackets)
    Q_PROPERTY(QString DeleteFirmwarePacket MEMBER DeleteFirmwarePacket)
    Q_PROPERTY(QString StartApplication MEMBER StartApplication)
    Q_PROPERTY(QString CloseApplication MEMBER CloseApplication)
    Q_PROPERTY(QString ExportLogs MEMBER ExportLogs)

public:
    explicit AppActionTypes(QObject* pParent = nullptr);
    ~AppActionTypes() override;

    static QString SetStoreConfigRequest;
    static QString CheckForAppUpdate;
    static QString StartAppUpdate;
    static QString NotifyAppUpdateAvailable;
    static QString StartUpload;
    // Spelled so: the views, the middlewares and the stores all use this name.
    static QString ImportFirwarePackets;
    static QString DeleteFirmwarePacket;
    static QString StartApplication;
    static QString CloseApplication;
    static QString ExportLogs;
};

} // namespace VRN
