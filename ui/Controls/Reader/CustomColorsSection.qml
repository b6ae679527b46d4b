import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Controls
import Themes

// Colours of one's own for a reflowable book: text, links and paper. Each
// entry is a swatch of the colours as they are with its name under it; the
// swatch opens a colour picker under it, and every change made there is
// reported at once as "#rrggbb"; `pickerClosed` follows when the picker
// goes. The section stores nothing; its owner writes the colour and feeds it
// back through `theme`.
SettingsSection {
    id: root

    property var theme: Theme.readingTheme("white", {})

    signal colorChosen(string name, string value)
    signal pickerClosed(string name)

    sectionTitle: qsTr("Colors")

    content: Item {
        implicitHeight: row.implicitHeight

        RowLayout {
            id: row
            width: parent.width
            spacing: 0

            Repeater {
                model: [
                    { name: "text", label: qsTr("Text"), link: false, pickerName: qsTr("Text colour") },
                    { name: "link", label: qsTr("Link"), link: true, pickerName: qsTr("Link colour") },
                    { name: "paper", label: qsTr("Bg"), link: false, pickerName: qsTr("Background colour") }
                ]

                delegate: Item {
                    id: entry

                    required property var modelData
                    readonly property string name: modelData.name
                    property alias picker: colorPicker

                    objectName: "customColorEntry_" + name
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: column.implicitHeight

                    Column {
                        id: column
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: Theme.size.colorSwatchLabelGap

                        ColorSwatch {
                            id: swatch
                            objectName: "customColor_" + entry.name
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: entry.modelData.label
                            bordered: true
                            paper: root.theme.paper
                            ink: entry.name === "link" ? root.theme.link : root.theme.text
                            link: entry.modelData.link
                            onClicked: {
                                if (popup.opened)
                                    popup.close()
                                else
                                    popup.open()
                            }
                        }

                        Label {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: entry.modelData.label
                            textStyle: Theme.typography.caption
                            color: entry.ThemeScope.color.text
                        }
                    }

                    // The style's popup: heard as it opens, by the picker's
                    // first control inside the box named for the colour it
                    // picks, the keys back on the swatch as it closes.
                    Popup {
                        id: popup
                        objectName: "customColorPopup_" + entry.name

                        ThemeScope.popover: true
                        title: entry.modelData.pickerName
                        closeButtonVisible: false
                        enter: null
                        exit: null

                        x: Math.floor((entry.width - width) / 2 + 0.5)
                        y: column.height + Theme.spacing.xs
                        padding: Theme.spacing.l
                        implicitWidth: Theme.size.colorPicker + leftPadding + rightPadding
                        implicitHeight: colorPicker.implicitHeight + topPadding + bottomPadding
                        margins: Theme.spacing.xs
                        modal: false
                        dim: false
                        // The picker takes the keyboard while it is open, so
                        // that Escape closes it and not the sheet behind it.
                        focus: true
                        // A press on its own entry is the swatch's to decide:
                        // otherwise the press would close the picker and the
                        // click reopen it.
                        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

                        onAboutToShow: {
                            colorPicker.shown = String(root.theme[entry.name] ?? "")
                            colorPicker.color = colorPicker.shown
                        }
                        onClosed: root.pickerClosed(entry.name)

                        contentItem: ColorfulPicker {
                            id: colorPicker
                            objectName: "colorPicker_" + entry.name

                            property string shown: ""

                            onColorChanged: {
                                const value = colorPicker.color.toString()
                                if (popup.opened && value !== colorPicker.shown)
                                    root.colorChosen(entry.name, value)
                            }
                        }

                        background: Rectangle {
                            radius: Theme.radius.popover
                            color: popup.ThemeScope.color.surface

                            RectangularShadow {
                                anchors.fill: parent
                                z: -1
                                offset: Qt.vector2d(0, 6)
                                blur: 10
                                radius: Theme.radius.popover
                                color: popup.ThemeScope.color.shadow
                            }
                        }
                    }
                }
            }
        }
    }
}
