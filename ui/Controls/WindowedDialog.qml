import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import PaperloomStyle as Style

// A small window of its own (not a popup inside another window) asking the
// user to update, with one button. Its creator shows it, reacts to accepted()
// and hides or destroys it: the window neither closes nor hides itself.
// Its width follows the text, so the text keeps its own line breaks.
Window {
    id: root

    property alias text: label.text
    property alias okText: okButton.text
    property alias okEnabled: okButton.enabled
    readonly property int windowMargins: 24

    signal accepted()

    // A dialog with a title bar and none of the usual title-bar buttons.
    flags: Qt.Dialog | Qt.CustomizeWindowHint | Qt.WindowTitleHint
    modality: Qt.NonModal
    width: Math.floor(lineWidth.implicitWidth + 2 * windowMargins)
    minimumHeight: 150
    // No height of its own: the minimum is where it starts, since not every
    // platform grows a window to its minimum when it is shown.
    Component.onCompleted: {
        if (height < minimumHeight)
            height = minimumHeight
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.windowMargins
        spacing: 8

        Style.Label {
            id: label
            Layout.fillWidth: true
            // Rounded up: a fraction short and the widest line would wrap.
            Layout.minimumWidth: Math.ceil(lineWidth.implicitWidth)
            wrapMode: TextEdit.Wrap
            textFormat: Text.PlainText
            text: qsTr("A new version of the application is available and is required to continue.\nPlease update to the latest version.")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Style.Button {
            id: okButton
            text: qsTr("Ok")
            onClicked: {
                console.debug("Update recommended dialog accepted")
                root.accepted()
            }
        }
    }

    // The width of the text's widest line. A wrapping text reports the width
    // of all its lines put end to end as its implicit width, so the lines are
    // measured by an unwrapped twin that is never shown.
    Style.Label {
        id: lineWidth
        visible: false
        text: label.text
        font: label.font
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
    }
}
