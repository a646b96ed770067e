/*
 * Builds the Corvid charge dock store: its constructor creates the dock package controller and a
 * dock device controller built on it, and hands both to the family store to connect and start.
 */
#include "stores/CorvidChargeDockStore.h"

#include "devices/zarn/CorvidChargeDockController.h"
#include "firmware/CorvidChargeDockFwPacketController.h"

namespace VRN
{

CorvidChargeDockStore::CorvidChargeDockStore(QObject* pParent)
    : FamilyStore(s_szThisStoreId, s_szSetUiModelValueFailMsg, pParent)
{
    Start<CorvidChargeDockFwPacketController, Zarn::CorvidChargeDockController>();
}

CorvidChargeDockStore::~CorvidChargeDockStore() = default;

bool CorvidChargeDockStore::LogsIgnoredNestedAttributes() const
{
    return false;
}

} // namespace VRN
