/*
 * Builds the Recorder family store with its id and model-update failure message, then hands Start
 * its firmware packet and serial controller types.
 */
#include "stores/RecorderStore.h"

#include "devices/serial/RecorderController.h"
#include "firmware/RecorderFwPacketController.h"

namespace VRN
{

RecorderStore::RecorderStore(QObject* pParent) : FamilyStore(s_szThisStoreId, s_szSetUiModelValueFailMsg, pParent)
{
    Start<RecorderFwPacketController, Recorder::RecorderController>();
}

RecorderStore::~RecorderStore() = default;

} // namespace VRN
