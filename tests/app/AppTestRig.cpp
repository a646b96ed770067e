/*
 * Gives the page tests a rig that plugs emulated LM60s, Recorders and gateways into a virtual USB
 * root, makes them misbehave, and writes firmware packages into a downloads folder or into a
 * family store's folder. Serial emulators and gateway emulators sit in two maps keyed by USB
 * serial number, held by shared_ptr, and unplug() and unplugAll() drop those references. Packages
 * are built in memory from the family's fixture images, a manifest and the version, then written
 * as files. A counter shared by addPackage() and writeLargePackage() keeps file names and random
 * seeds apart. Store methods take the store as a QObject and give up when it is not a FamilyStore.
 */
#include "tests/app/AppTestRig.h"

#include "core/DeviceAttributes.h"
#include "core/MapAttributeItem.h"
#include "devices/serial/Crc16Device.h"
#include "stores/FamilyStore.h"
#include "tests/firmware/FpkFixture.h"
#include "tests/support/RandomBytes.h"
#include "tests/support/serial/Lm60Emulator.h"
#include "tests/support/serial/RecorderEmulator.h"

#include <JlCompress.h>
#include <QDir>
#include <QFile>
#include <QUrl>
#include <QtTest>

namespace VRN::Test
{

namespace
{

// Upper bound, in milliseconds, on waiting for a store's package list to reach the expected row
// count.
constexpr int s_iWaitMs = 20000;
// Delay in milliseconds handed to each serial emulator for its reboot after an update.
constexpr int s_iRebootMs = 100;

// Every package of a family carries the same images, which every plugged device of the family
// expects; the packages differ in their version.
QList<FpkFixture::Image_t> Images(const QString& sFamily)
{
    return FpkFixture::FamilyImages(sFamily);
}

QByteArray Package(const QString& sFamily, const QString& sVersion)
{
    // One list feeds both the manifest and the archive entries, so the two describe the same
    // images.
    const QList<FpkFixture::Image_t> images = Images(sFamily);
    return FpkFixture::BuildArchive(FpkFixture::PackageEntries(FpkFixture::Manifest(sFamily, images, sVersion), images));
}

// The device checks each image it receives against these; with fCorrupt it expects other bytes
// than any package holds, so every update fails.
void ExpectPackageImages(SerialDeviceEmulator& emulator, const QString& sFamily, bool fCorrupt = false)
{
    QMap<QString, QByteArray> imagesByTarget;
    for (const FpkFixture::Image_t& image : Images(sFamily))
        imagesByTarget.insert(image.sTarget, fCorrupt ? QByteArray(image.data).replace('e', 'E') : image.data);
    emulator.ExpectImages(imagesByTarget);
}

// A device reboots after an update behind its USB bridge, on the same port, and answers again
// shortly after.
void Prepare(SerialDeviceEmulator& emulator, const QString& sFamily)
{
    ExpectPackageImages(emulator, sFamily);
    emulator.SetReboot(SerialDeviceEmulator::Reboot_e::KeepLink, s_iRebootMs);
}

const QString s_sLm60Family = QStringLiteral("LM60 Transmitter");
const QString s_sRecorderFamily = QStringLiteral("Recorder");
const QString s_sGatewayFamily = QStringLiteral("ZARN Gateway");

} // namespace

// m_TemporaryDownloads is declared before m_sDownloads, so it already exists when its path is
// taken here for an empty sDownloads; reordering the members would read a directory not yet
// constructed.
AppTestRig::AppTestRig(VirtualUsbRoot& root, const QString& sDownloads, QObject* pParent)
    : QObject(pParent), m_Root(root), m_sDownloads(sDownloads.isEmpty() ? m_TemporaryDownloads.path() : sDownloads)
{
}

AppTestRig::~AppTestRig() = default;

bool AppTestRig::plugLm60(const QString& sUsbSerial, const QString& sSerialNumber, const QString& sName,
                          const QString& sVersion)
{
    // QMap::insert replaces an emulator already held under the same USB serial number, dropping
    // the rig's reference to it.
    m_Emulators.insert(sUsbSerial, std::make_shared<Lm60Emulator>(
                                       m_Root, Lm60Emulator::Identity_t{sUsbSerial, sSerialNumber, sName, sVersion}));
    m_Families.insert(sUsbSerial, s_sLm60Family);
    // Prepare runs after the insert because it reaches the emulator through the map.
    Prepare(*Emulator(sUsbSerial), s_sLm60Family);
    // A null USB device is reported as a failed plug.
    return Emulator(sUsbSerial)->UsbDevice() != nullptr;
}

bool AppTestRig::plugRecorder(const QString& sUsbSerial, const QString& sSerialNumber, const QString& sVersion)
{
    m_Emulators.insert(sUsbSerial, std::make_shared<RecorderEmulator>(
                                       m_Root, RecorderEmulator::Identity_t{sUsbSerial, sSerialNumber, sVersion}));
    m_Families.insert(sUsbSerial, s_sRecorderFamily);
    Prepare(*Emulator(sUsbSerial), s_sRecorderFamily);
    return Emulator(sUsbSerial)->UsbDevice() != nullptr;
}

bool AppTestRig::plugGateway(const QString& sUsbSerial, int nSerialNumber, const QString& sVersionAfterUpdate)
{
    UsbGatewayEmulator::Identity_t identity;
    identity.sUsbSerial = sUsbSerial;
    identity.wSerialNumber = static_cast<quint16>(nSerialNumber);
    const auto pGateway = std::make_shared<UsbGatewayEmulator>(m_Root, identity);
    // The gateway expects only the first image of the gateway family's list, so that list must not
    // be empty.
    pGateway->ExpectImage(Images(s_sGatewayFamily).constFirst().data);
    // Only the first three dotted parts are read, and a missing part reads as 0; for "2.5.7" the
    // first value is 2 << 8 | 5 = 517 and the second is 7.
    const QStringList parts = sVersionAfterUpdate.split(QLatin1Char('.'));
    pGateway->SetVersionAfterUpdate(static_cast<quint16>(parts.value(0).toUInt() << 8 | parts.value(1).toUInt()),
                                    static_cast<quint8>(parts.value(2).toUInt()));
    // Gateways go into their own map and get no family entry, so Emulator() and refuseImages()
    // never reach a gateway.
    m_Gateways.insert(sUsbSerial, pGateway);
    return pGateway->UsbDevice() != nullptr;
}

void AppTestRig::unplug(const QString& sUsbSerial)
{
    // Both maps lose the serial number, whichever kind of device it named; an unknown serial
    // number changes nothing.
    m_Emulators.remove(sUsbSerial);
    m_Gateways.remove(sUsbSerial);
}

void AppTestRig::unplugAll()
{
    m_Emulators.clear();
    m_Gateways.clear();
}

void AppTestRig::slowDown(const QString& sUsbSerial, int nMilliseconds)
{
    if (SerialDeviceEmulator* pEmulator = Emulator(sUsbSerial))
        pEmulator->SetReplyDelay(nMilliseconds);
}

void AppTestRig::stallUpdates(const QString& sUsbSerial)
{
    if (SerialDeviceEmulator* pEmulator = Emulator(sUsbSerial))
        pEmulator->StopAfterDataRequests(1);
}

void AppTestRig::unplugDuringUpdate(const QString& sUsbSerial, int nStep)
{
    if (SerialDeviceEmulator* pEmulator = Emulator(sUsbSerial))
        pEmulator->UnplugAfterDataRequests(nStep);
    // A serial number is looked up in both maps; nStep counts image-data requests for a serial
    // emulator and firmware lines for a gateway.
    if (const std::shared_ptr<UsbGatewayEmulator> pGateway = m_Gateways.value(sUsbSerial))
        pGateway->UnplugAtLine(nStep);
}

bool AppTestRig::giveUpStalledUpdate(QObject* pStore, const QString& sDeviceId)
{
    auto* pFamily = qobject_cast<FamilyStore*>(pStore);
    if (pFamily == nullptr)
        return false;
    // dynamicCast yields null when the device is not a Crc16Device, and the method then returns
    // false.
    const auto pDevice = pFamily->GetDeviceController()->GetDevice(sDeviceId).dynamicCast<Crc16Device>();
    if (!pDevice)
        return false;
    // The session is told the link is gone, so it ends as after a real loss instead of waiting for
    // its inactivity time-out.
    pDevice->GetUpdateSession().OnLinkLost();
    return true;
}

void AppTestRig::refuseImages(const QString& sUsbSerial)
{
    if (SerialDeviceEmulator* pEmulator = Emulator(sUsbSerial))
        ExpectPackageImages(*pEmulator, m_Families.value(sUsbSerial), true);
}

QString AppTestRig::writePackage(const QString& sFamily, const QString& sVersion, const QString& sFileName)
{
    // An empty string tells the caller that the file could not be written.
    return WritePackageTo(m_sDownloads, sFamily, sVersion, sFileName) ? fileUrl(sFileName) : QString();
}

QString AppTestRig::writeLargePackage(const QString& sFamily, const QString& sVersion, const QString& sFileName,
                                     int nMegabytes)
{
    QList<FpkFixture::Image_t> images = Images(sFamily);
    images.append({QStringLiteral("extra"), QStringLiteral("extra.bin"),
                   RandomBytes(nMegabytes * 1024 * 1024, static_cast<quint32>(++m_nPackages)), QStringLiteral("1.0")});
    const QByteArray package =
        FpkFixture::BuildArchive(FpkFixture::PackageEntries(FpkFixture::Manifest(sFamily, images, sVersion), images));
    return FpkFixture::WriteFile(QDir(m_sDownloads).filePath(sFileName), package) ? fileUrl(sFileName) : QString();
}

bool AppTestRig::WritePackageTo(const QString& sFolder, const QString& sFamily, const QString& sVersion,
                                const QString& sFileName)
{
    return FpkFixture::WriteFile(QDir(sFolder).filePath(sFileName), Package(sFamily, sVersion));
}

bool AppTestRig::addPackage(QObject* pStore, const QString& sFamily, const QString& sVersion)
{
    auto* pFamily = qobject_cast<FamilyStore*>(pStore);
    if (pFamily == nullptr)
        return false;
    // The row count is taken before writing, so the wait below looks for exactly one new row.
    const int nRows = pFamily->GetFirmwarePacketModel()->count();
    // The counter keeps names unique within the rig, e.g. package-1.fpk when this is the rig's
    // first counted package.
    const QString sPath = pFamily->GetDirectory().filePath(QStringLiteral("package-%1.fpk").arg(++m_nPackages));
    if (!FpkFixture::WriteFile(sPath, Package(sFamily, sVersion)))
        return false;
    pFamily->GetPacketController()->Refresh();
    // Refresh makes the store rescan; qWaitFor processes events until the new row shows or 20000
    // ms pass, and its result is returned.
    return QTest::qWaitFor([&] { return pFamily->GetFirmwarePacketModel()->count() == nRows + 1; }, s_iWaitMs);
}

QVariantMap AppTestRig::deviceRow(const QString& sDeviceId, const QStringList& updateMessages) const
{
    const QString sValue = MapAttributeItem::Item::SubItem::sValue;
    // Each attribute id maps to a map whose value key holds the actual value, the nesting the
    // store's rows use.
    return {{MapAttributeItem::Item::sId, QVariantMap{{sValue, sDeviceId}}},
            {DeviceAttributes::Item::sIsUpdateable, QVariantMap{{sValue, true}}},
            {DeviceAttributes::Item::sUpdateMessages, QVariantMap{{sValue, updateMessages}}}};
}

bool AppTestRig::writePackageToStore(QObject* pStore, const QString& sFamily, const QString& sVersion,
                                     const QString& sFileName)
{
    auto* pFamily = qobject_cast<FamilyStore*>(pStore);
    return pFamily != nullptr && WritePackageTo(pFamily->GetDirectory().path(), sFamily, sVersion, sFileName);
}

bool AppTestRig::removePackages(QObject* pStore)
{
    auto* pFamily = qobject_cast<FamilyStore*>(pStore);
    if (pFamily == nullptr)
        return false;
    QDir folder = pFamily->GetDirectory();
    // Every file of the folder goes, whatever its suffix; subfolders stay.
    for (const QString& sFile : folder.entryList(QDir::Files))
        folder.remove(sFile);
    pFamily->GetPacketController()->Refresh();
    return QTest::qWaitFor([&] { return pFamily->GetFirmwarePacketModel()->count() == 0; }, s_iWaitMs);
}

QStringList AppTestRig::zipEntries(const QString& sFileUrl) const
{
    // Like fileExists(), this takes the URL text the file dialog gives and turns it into a local
    // path first.
    return JlCompress::getFileList(QUrl(sFileUrl).toLocalFile());
}

bool AppTestRig::fileExists(const QString& sFileUrl) const
{
    return QFile::exists(QUrl(sFileUrl).toLocalFile());
}

QString AppTestRig::fileUrl(const QString& sFileName) const
{
    // absoluteFilePath leaves an absolute name as it is, so a full path yields its own URL.
    return QUrl::fromLocalFile(QDir(m_sDownloads).absoluteFilePath(sFileName)).toString();
}

QString AppTestRig::makeFolder(const QString& sPath) const
{
    // mkpath also succeeds when the folder is already there.
    return QDir(m_sDownloads).mkpath(sPath) ? fileUrl(sPath) : QString();
}

bool AppTestRig::renameFile(const QString& sFrom, const QString& sTo) const
{
    const QDir downloads(m_sDownloads);
    return QFile::rename(downloads.absoluteFilePath(sFrom), downloads.absoluteFilePath(sTo));
}

SerialDeviceEmulator* AppTestRig::Emulator(const QString& sUsbSerial) const
{
    // value() gives an empty shared_ptr for an unknown serial number, so the result is then null.
    return m_Emulators.value(sUsbSerial).get();
}

} // namespace VRN::Test
