import QtQuick
import "."

DeviceList {
    store: Lm60TransmitterStore // qmllint disable unqualified
    gettingStartedDevice: "a ZP-LM60 Transmitter"
}
