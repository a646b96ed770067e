#pragma once

#include "stores/FamilyStore.h"
#include "tests/support/MessageCapture.h"

#include <QQmlEngine>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace VRN::Test
{

// The device scanners' period in store tests.
constexpr unsigned int s_dwStoreTestScanPeriod = 50;

// An engine through which the views' actions reach the stores, as the program's own: the action
// types registered, the action creator's signals too. Null when the signals could not be registered.
std::unique_ptr<QQmlEngine> ActionEngine();

// What the views do with a store and what the application store gives it: bound to the action
// creator, scanning for devices often, its firmware folder set. The package folder is rescanned
// only when the store asks for it, so every package row a test sees comes from the store's work.
void PrepareFamilyStore(FamilyStore& store, const QString& sFolder);

// The URL text the file dialog hands the views for a local file.
QString FileUrl(const QString& sPath);
// The "value" of an item of a row.
QVariant RowValue(const QVariantMap& row, const QString& sItem);
// Writes a valid package of the family text ("LM60 Transmitter", "Recorder") into the folder.
QString WritePackage(const QString& sFolder, const QString& sName, const QString& sFamily, int nSeed);
// Every entry of the folder, hidden ones too, by name.
QStringList FilesIn(const QString& sFolder);
QStringList WarningsOf(const MessageCapture& capture);
// Counts the package files the store's package controller looks at: one per file per scan.
std::unique_ptr<QSignalSpy> WatchFolderScans(const FamilyStore& store);

} // namespace VRN::Test
