#pragma once

#include "platform/quickflux/QFActionCreator.h"

#include <QStringList>
#include <QVariant>

namespace VRN
{

// The application's actions ("AppActions" in QML): each signal is an action of that name whose
// message holds the signal's arguments under its parameter names. Every action is raised either
// by emitting the signal or by calling it from QML.
class AppActionCreator : public QFActionCreator
{
    Q_OBJECT

public:
    static AppActionCreator& GetInstance();

    ~AppActionCreator() override;

Q_SIGNALS:
    void SetStoreConfigRequest(QString szStoreId, QString szItem, QVariant value);
    void CheckForAppUpdate();
    void StartAppUpdate();
    void NotifyAppUpdateAvailable();
    void StartUpload(QString storeId, QString manifestUuid, QStringList devicesList);
    void StartApplication();
    void CloseApplication();
    void ImportFirwarePackets(QString storeId, QStringList fileUrlStrings);
    void DeleteFirmwarePacket(QString storeId, QString manifestUuid, QString version);
    void ExportLogs();

private:
    AppActionCreator();
};

} // namespace VRN
