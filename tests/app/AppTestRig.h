#pragma once

#include "tests/support/VirtualUsbRoot.h"
#include "tests/support/serial/SerialDeviceEmulator.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"

#include <QMap>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace VRN
{
class FamilyStore;
}

namespace VRN::Test
{

// What the page tests do to the world around the application: plug and unplug virtual LM60s,
// Recorders and ZARN gateways, make them misbehave, and put package files where a user keeps them or straight into
// a family's firmware folder ("QmlRig" in the tests' QML).
class AppTestRig : public QObject
{
    Q_OBJECT

public:
    // Packages are written to sDownloads, or to a temporary folder of the rig's own.
    explicit AppTestRig(VirtualUsbRoot& root, const QString& sDownloads = QString(), QObject* pParent = nullptr);
    ~AppTestRig() override;

    Q_INVOKABLE bool plugLm60(const QString& sUsbSerial, const QString& sSerialNumber, const QString& sName,
                              const QString& sVersion);
    Q_INVOKABLE bool plugRecorder(const QString& sUsbSerial, const QString& sSerialNumber, const QString& sVersion);
    // A gateway (firmware 1.10.4) that takes the images of the family's packages and comes back
    // from an update with the firmware version given as four dotted numbers.
    Q_INVOKABLE bool plugGateway(const QString& sUsbSerial, int nSerialNumber, const QString& sVersionAfterUpdate);
    Q_INVOKABLE void unplug(const QString& sUsbSerial);
    Q_INVOKABLE void unplugAll();
    // The device answers every request that late, so its updates take a while.
    Q_INVOKABLE void slowDown(const QString& sUsbSerial, int nMilliseconds);
    // The device stops answering in the middle of its next update, which then runs until the
    // device's inactivity time-out.
    Q_INVOKABLE void stallUpdates(const QString& sUsbSerial);
    // The device leaves the bus in the middle of its next update: an LM60 or a Recorder after its
    // n-th image-data request, a gateway at its n-th firmware line.
    Q_INVOKABLE void unplugDuringUpdate(const QString& sUsbSerial, int nStep);
    // Ends the stalled update of the store's device now, as a lost link ends it.
    Q_INVOKABLE bool giveUpStalledUpdate(QObject* pStore, const QString& sDeviceId);
    // The device refuses the images of its next update, so the update fails with its reason.
    Q_INVOKABLE void refuseImages(const QString& sUsbSerial);

    // A valid package of the family ("LM60 Transmitter", "Recorder", "ZARN Gateway") with the version, written
    // where a user keeps downloads; its URL text as the file dialog gives it.
    Q_INVOKABLE QString writePackage(const QString& sFamily, const QString& sVersion, const QString& sFileName);
    // The same with an extra image of that many megabytes that does not compress, so its import
    // takes a while.
    Q_INVOKABLE QString writeLargePackage(const QString& sFamily, const QString& sVersion, const QString& sFileName,
                                          int nMegabytes);
    // The same, written into the folder under the name; false when it cannot be written.
    static bool WritePackageTo(const QString& sFolder, const QString& sFamily, const QString& sVersion,
                               const QString& sFileName);
    // The same, put straight into the store's firmware folder and read at once.
    Q_INVOKABLE bool addPackage(QObject* pStore, const QString& sFamily, const QString& sVersion);
    // The same, written into the store's firmware folder under the name but not read: the store
    // finds it at its next scan of the folder.
    Q_INVOKABLE bool writePackageToStore(QObject* pStore, const QString& sFamily, const QString& sVersion,
                                         const QString& sFileName);
    // A device row as a family store lists it, with the device id and the update messages as the
    // device attributes hold them (a list of texts under "value").
    Q_INVOKABLE QVariantMap deviceRow(const QString& sDeviceId, const QStringList& updateMessages) const;
    // Removes every package of the store's folder and waits until its list is empty.
    Q_INVOKABLE bool removePackages(QObject* pStore);
    // The names of the entries of a ZIP archive; empty when it cannot be read as one.
    Q_INVOKABLE QStringList zipEntries(const QString& sFileUrl) const;
    Q_INVOKABLE bool fileExists(const QString& sFileUrl) const;
    Q_INVOKABLE QString fileUrl(const QString& sFileName) const;
    // A folder where a user keeps downloads, with its missing parents; its URL text, empty when
    // it cannot be made.
    Q_INVOKABLE QString makeFolder(const QString& sPath) const;
    // Renames a file where a user keeps downloads, as a file manager does.
    Q_INVOKABLE bool renameFile(const QString& sFrom, const QString& sTo) const;

private:
    SerialDeviceEmulator* Emulator(const QString& sUsbSerial) const;

    VirtualUsbRoot& m_Root;
    QTemporaryDir m_TemporaryDownloads;
    QString m_sDownloads;
    QMap<QString, std::shared_ptr<SerialDeviceEmulator>> m_Emulators;
    QMap<QString, std::shared_ptr<UsbGatewayEmulator>> m_Gateways;
    // The family text of each plugged device, by USB serial number.
    QMap<QString, QString> m_Families;
    int m_nPackages = 0;
};

} // namespace VRN::Test
