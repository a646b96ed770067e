/*
 * Helpers for gateway tests. One builds the USB connector that an emulated gateway is reported
 * with. The other writes firmware package archives into a folder, waits for a PacketController to
 * announce each of them, and maps each file's base name back to its packet id.
 */
#include "tests/zarn/GatewayTestKit.h"

#include "firmware/ZarnGatewayFwPacket.h"
#include "tests/firmware/FpkFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

namespace VRN::Test
{

namespace
{

constexpr uint32_t s_dwDefaultBaudRate = 115200;
constexpr int s_nNoComPort = -1;

} // namespace

QSharedPointer<Zarn::UsbConnector> MakeGatewayConnector(const UsbGatewayEmulator& emulator)
{
    using Item = VRN::UsbConnector::Attributes::Item;
    const auto pConnector = QSharedPointer<Zarn::UsbConnector>::create(emulator.ConnectorId());
    pConnector->SetValues({{Item::sDescription, emulator.Identity().sDescription},
                           {Item::sSerialNumber, emulator.Identity().sUsbSerial},
                           {Item::sBaudRate, s_dwDefaultBaudRate},
                           {Item::sPort, s_nNoComPort}});
    return pConnector;
}

QMap<QString, QString> LoadGatewayPackages(const PacketController::Ptr_t& pController, const QString& sFolder,
                                           const QMap<QString, QByteArray>& imagesByVersion)
{
    const QString& sFamily = ZarnGatewayFwPacket::Attributes::Item::Family::sZarnGateway;
    const QString& sMain = ZarnGatewayFwPacket::Attributes::Item::File::Info::Target::sMain;
    for (auto it = imagesByVersion.cbegin(); it != imagesByVersion.cend(); ++it)
    {
        // One image per package: target main, file name main.hex, with the map key as both the
        // image version and the package version.
        const QList<FpkFixture::Image_t> images{{sMain, QStringLiteral("main.hex"), it.value(), it.key()}};
        const QByteArray archive = FpkFixture::BuildArchive(
            FpkFixture::PackageEntries(FpkFixture::Manifest(sFamily, images, it.key()), images));
        // Each package is written as "<version>.fpk", for instance "1.11.1.fpk". A failed write
        // makes the result empty.
        if (!FpkFixture::WriteFile(QDir(sFolder).filePath(it.key() + QStringLiteral(".fpk")), archive))
        {
            return {};
        }
    }
    // The spy is attached before Refresh, so no PacketAdded emitted during the refresh is missed.
    QSignalSpy added(pController.data(), &PacketController::PacketAdded);
    pController->SetDirectory(QDir(sFolder));
    pController->Refresh();
    // Waits, with qWaitFor's default timeout, for exactly one signal per image; otherwise the
    // result is empty.
    if (!QTest::qWaitFor([&] { return added.count() == imagesByVersion.size(); }))
    {
        return {};
    }
    QMap<QString, QString> ids;
    for (const QList<QVariant>& arguments : added)
    {
        const QString sId = arguments.at(0).toString();
        // completeBaseName strips only the last suffix: "1.11.1.fpk" gives "1.11.1", so the key is
        // the version again.
        ids.insert(QFileInfo(pController->GetPacketUrl(sId)).completeBaseName(), sId);
    }
    return ids;
}

} // namespace VRN::Test
