#pragma once

#include "devices/zarn/ZarnUsbConnector.h"
#include "firmware/PacketController.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/zarn/UsbGatewayEmulator.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace VRN::Test
{

// The link to an emulated gateway as the USB scanner reports it: description, serial number,
// 115200 baud and no COM port yet.
QSharedPointer<Zarn::UsbConnector> MakeGatewayConnector(const UsbGatewayEmulator& emulator);

// Writes one gateway package per main image (keyed by version, "1.11.1" say) into the folder,
// lets the controller read them and answers their ids by version; empty when one was not taken.
QMap<QString, QString> LoadGatewayPackages(const PacketController::Ptr_t& pController, const QString& sFolder,
                                           const QMap<QString, QByteArray>& imagesByVersion);

} // namespace VRN::Test
