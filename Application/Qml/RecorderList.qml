import QtQuick
import "."

DeviceList {
    store: RecorderStore // qmllint disable unqualified
    gettingStartedDevice: "a VRN Recorder"
}
