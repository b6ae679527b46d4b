import QtQuick
import QtQuick.Controls

// A bare 16 px icon, chosen by name among the style's icons, for the small
// actions beside highlights, reviews and settings.
Button {
    property string actionIconName: ""

    background: null
    width: 16
    height: 16
    leftPadding: 0
    rightPadding: 0
    icon.width: 16
    icon.height: 16
    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/%1.svg".arg(actionIconName)

    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Details action button")
}
