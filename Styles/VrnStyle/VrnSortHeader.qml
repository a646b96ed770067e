import QtQuick
import QtQuick.Layouts
import VrnShared

// A column header that sorts its list: each click moves its sorters from off to ascending, to
// descending and off again. Headers switched on earlier decide first; the number beside the
// triangles tells the order.
MouseArea {
    id: sortHeader

    property int sortOrder: Qt.AscendingOrder
    property bool sortEnabled: true
    required property VrnSortFilterProxyModel proxyModel
    required property VrnSortOrderTracker sortOrderTracker
    // The header's sorter objects; set by the header types built on this one.
    property var sorters: []
    property alias header: headerText
    readonly property bool isActive: Utils.isValueValid(proxyModel) && Utils.isValueValid(sorters)
                                     && proxyModel.includesSorters(sorters)
    readonly property int indexOfSorters: isActive ? sortOrderTracker.indexOfSorters(sorters) + 1 : -1

    implicitWidth: headerText.implicitWidth + (sortEnabled ? upTriangle.implicitWidth : 0)
    enabled: proxyModel.canSort
    cursorShape: proxyModel.canSort ? Qt.ArrowCursor : Qt.WaitCursor

    onClicked: {
        if (!sortEnabled || !proxyModel.canSort)
            return
        if (!isActive) {
            sortOrder = Qt.AscendingOrder
            proxyModel.addSorters(sorters)
            sortOrderTracker.addSorters(sorters)
        } else if (sortOrder === Qt.AscendingOrder) {
            proxyModel.externalSortStart()
            sortOrder = Qt.DescendingOrder
            proxyModel.externalSortEnd()
        } else {
            proxyModel.removeSorters(sorters)
            sortOrderTracker.removeSorters(sorters)
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: sortHeader.sortEnabled ? Style.smallMargin : 0

        Item {
            objectName: "sortIndicator"
            Layout.fillHeight: true
            Layout.preferredWidth: upTriangle.implicitWidth
            visible: sortHeader.sortEnabled

            Text {
                objectName: "sortNumber"
                anchors.bottom: parent.verticalCenter
                bottomPadding: 4
                leftPadding: -5
                text: sortHeader.indexOfSorters === -1 ? "" : sortHeader.indexOfSorters
                font.family: Style.headingFont
                font.pixelSize: 12
                color: Style.colors.highlightColor
            }

            Text {
                id: upTriangle
                objectName: "upTriangle"
                anchors.bottom: parent.verticalCenter
                bottomPadding: 0.5
                text: Style.icons.triangleUp
                font.family: Style.vrnIconFont
                font.pixelSize: 8
                color: sortHeader.isActive && sortHeader.sortOrder === Qt.AscendingOrder
                       ? Style.colors.highlightColor : Style.colors.brandColor
            }

            Text {
                objectName: "downTriangle"
                anchors.top: parent.verticalCenter
                topPadding: 0.5
                text: Style.icons.triangleDown
                font.family: Style.vrnIconFont
                font.pixelSize: 8
                color: sortHeader.isActive && sortHeader.sortOrder === Qt.DescendingOrder
                       ? Style.colors.highlightColor : Style.colors.brandColor
            }
        }

        Text {
            id: headerText
            objectName: "headerText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            verticalAlignment: Text.AlignVCenter
            color: Style.colors.textColor
            font.family: Style.headingFont
            font.pixelSize: 20
            font.bold: false
        }
    }
}
