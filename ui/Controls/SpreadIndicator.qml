import QtQuick
import QtQuick.Controls
import PaperloomStyle
import Themes

// One pairing of two pages side by side as a check box whose whole face is a
// picture of the two pages with their numbers: 1 and 2 (`isOdd`) or 2 and 3.
// The frame is the accent while checked, muted otherwise, lighter still while
// disabled. No box, no tick, no label, no focus ring.
CheckBox {
    id: root

    property bool isOdd: false

    implicitWidth: 32
    implicitHeight: 24
    width: implicitWidth
    height: implicitHeight
    font.family: Theme.baseFontFamily
    font.pixelSize: Theme.baseFontSize
    font.bold: false
    padding: 0
    spacing: 0
    topInset: 0
    bottomInset: 0
    leftInset: 0
    rightInset: 0
    text: ""

    readonly property color _frameColor: !enabled ? Qt.lighter(Theme.secondary, 1.5)
                                       : checkState === Qt.Checked ? Theme.primary
                                       : Theme.secondary

    indicator: Loader {
        objectName: "spreadPicture"
        active: true
        sourceComponent: root.isOdd ? oddPicture : evenPicture
    }
    contentItem: null

    Component {
        id: oddPicture
        OddSpreadsPath { frameColor: root._frameColor }
    }
    Component {
        id: evenPicture
        EvenSpreadsPath { frameColor: root._frameColor }
    }
}
