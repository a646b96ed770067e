/*
 * Gives each application action its name string. The names live in class-wide static members,
 * which stores compare dispatched types against and which an AppActionTypes object exposes to
 * views as properties. Every name but one equals its member's name. SetStoreConfigRequest takes
 * Store's own request name, so the store-side and view-side spellings of that action agree.
 */
#include "stores/AppActionTypes.h"

#include "stores/Store.h"

namespace VRN
{

QString AppActionTypes::SetStoreConfigRequest = Store::ActionTypes::sSetStoreConfigRequest;
QString AppActionTypes::CheckForAppUpdate = QStringLiteral("CheckForAppUpdate");
QString AppActionTypes::StartAppUpdate = QStringLiteral("StartAppUpdate");
QString AppActionTypes::NotifyAppUpdateAvailable = QStringLiteral("NotifyAppUpdateAvailable");
QString AppActionTypes::StartUpload = QStringLiteral("StartUpload");
QString AppActionTypes::ImportFirwarePackets = QStringLiteral("ImportFirwarePackets");
QString AppActionTypes::DeleteFirmwarePacket = QStringLiteral("DeleteFirmwarePacket");
QString AppActionTypes::StartApplication = QStringLiteral("StartApplication");
QString AppActionTypes::CloseApplication = QStringLiteral("CloseApplication");
QString AppActionTypes::ExportLogs = QStringLiteral("ExportLogs");

AppActionTypes::AppActionTypes(QObject* pParent)
    : QObject(pParent)
{
}

AppActionTypes::~AppActionTypes() = default;

} // namespace VRN
