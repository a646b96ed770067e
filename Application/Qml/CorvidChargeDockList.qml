import QtQuick
import "."

DeviceList {
    store: CorvidChargeDockStore // qmllint disable unqualified
    gettingStartedDevice: "a VRN WD-Corvid charge dock"
}
