import QtQuick
import "."

DeviceList {
    store: ZarnGatewayStore // qmllint disable unqualified
    gettingStartedDevice: "a VRN LinkSentinel"
}
