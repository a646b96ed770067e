/*
 * Creates the LM60 transmitter family store under its store id and update-failure message, and
 * starts it with the transmitter's firmware packet controller and serial controller types.
 */
#include "stores/Lm60TransmitterStore.h"

#include "devices/serial/Lm60TransmitterController.h"
#include "firmware/Lm60TransmitterFwPacketController.h"

namespace VRN
{

Lm60TransmitterStore::Lm60TransmitterStore(QObject* pParent)
    : FamilyStore(s_szThisStoreId, s_szSetUiModelValueFailMsg, pParent)
{
    Start<Lm60TransmitterFwPacketController, Lm60::TransmitterController>();
}

Lm60TransmitterStore::~Lm60TransmitterStore() = default;

} // namespace VRN
