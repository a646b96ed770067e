import QtQuick
import QtQuick.Controls.Basic as Basic

Basic.TextField {
    placeholderTextColor: Style.colors.placeHolderTextColor
}
