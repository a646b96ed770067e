#pragma once

// Makes the QML module "QSyncable" 1.0 importable. It registers no type: the keyed list models
// reach QML as objects of the stores, and nothing may shadow Qt's own ListModel in files that
// import both. Call before any engine loads QML that imports it; later calls do nothing.
void registerQSyncableQmlTypes();
