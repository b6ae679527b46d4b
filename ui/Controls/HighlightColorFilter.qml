import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// The colour filter of the highlights page: "Color" and a dot of the chosen
// colour (a colour wheel while none is chosen); a click opens the colours
// as swatches, five to a row, and "Clear" once one is chosen. The caller
// holds the filter: it binds `currentColor` and updates it from `chosen`.
T.AbstractButton {
    id: root

    // "#rrggbb" strings, in the order shown.
    property var colors: []
    // One of `colors`, or "" for no filter. Compared as text, exactly.
    property string currentColor: ""

    signal chosen(string color)

    text: qsTr("Color")
    implicitWidth: implicitContentWidth
    implicitHeight: Theme.size.controlSmall
    padding: 0
    focusPolicy: Qt.TabFocus

    Accessible.role: Accessible.ComboBox
    Accessible.name: currentColor !== "" ? qsTr("Color: %1").arg(currentColor) : text

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    onClicked: colorMenu.open()

    contentItem: RowLayout {
        spacing: Theme.spacing.xs

        Label {
            objectName: "highlightColorLabel"
            Layout.alignment: Qt.AlignVCenter
            textStyle: Theme.typography.colorFilter
            color: root.ThemeScope.color.text
            text: root.text
            font.underline: root.visualFocus
        }

        Item {
            implicitWidth: Theme.size.highlightColorCell
            implicitHeight: Theme.size.highlightColorCell
            Layout.alignment: Qt.AlignVCenter

            Rectangle {
                objectName: "highlightColorDot"
                anchors.centerIn: parent
                width: Theme.size.highlightColorDot
                height: width
                radius: width / 2
                color: root.currentColor !== "" ? root.currentColor : "transparent"
                visible: root.currentColor !== ""
            }

            Image {
                objectName: "highlightColorWheel"
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/colorwheel.png"
                sourceSize.width: Theme.size.highlightColorDot
                sourceSize.height: Theme.size.highlightColorDot
                visible: root.currentColor === ""
            }
        }
    }

    Menu {
        id: colorMenu
        objectName: "highlightColorMenu"
        y: root.height

        Grid {
            columns: 5
            spacing: Theme.spacing.xxs

            Repeater {
                model: root.colors

                T.AbstractButton {
                    id: colorButton
                    required property string modelData

                    objectName: "highlightColor:" + modelData
                    implicitWidth: Theme.size.highlightColorCell
                    implicitHeight: Theme.size.highlightColorCell
                    focusPolicy: Qt.TabFocus
                    text: modelData

                    Accessible.role: Accessible.RadioButton
                    Accessible.checked: modelData === root.currentColor
                    Accessible.name: text

                    contentItem: Item {
                        Rectangle {
                            objectName: "highlightColorSwatch"
                            anchors.centerIn: parent
                            width: Theme.size.highlightColorDot
                            height: width
                            radius: width / 2
                            color: colorButton.modelData
                            border.width: colorButton.modelData === root.currentColor || colorButton.visualFocus ? 2 : 0
                            border.color: root.ThemeScope.color.text
                        }
                    }

                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                    ToolTip.visible: hovered
                    ToolTip.text: modelData
                    ToolTip.delay: Theme.duration.slow

                    onClicked: {
                        colorMenu.close()
                        root.chosen(colorButton.modelData)
                    }
                }
            }
        }

        MenuItem {
            objectName: "highlightColorClear"
            text: qsTr("Clear")
            color: root.ThemeScope.color.accent
            visible: root.currentColor !== ""
            height: root.currentColor !== "" ? implicitHeight : 0
            onTriggered: root.chosen("")
        }
    }
}
