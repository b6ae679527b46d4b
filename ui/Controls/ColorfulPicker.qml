import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs.quickimpl as DialogsImpl
import QtQuick.Layouts
import QtQuick.Templates as T
import SortFilterProxyModel
import Core
import Themes

// A colour chooser 200 wide: up to ten earlier colours, the saturation and
// brightness area over a hue bar, and the colour as six hex digits.
ColumnLayout {
    id: root

    property alias color: picker.color
    property var initColor
    property alias prevColors: recentColors.sourceModel

    // Gives the keyboard to the first control: the newest earlier colour,
    // or the colour square where there are none.
    function takeKeyboard(reason) {
        const first = swatches.count > 0 ? swatches.itemAt(0) : picker
        if (first)
            first.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }

    width: Theme.size.colorPicker
    spacing: 0
    anchors.margins: 0
    // Fixed rather than summed: with swatches the chooser is always 336 high,
    // however many rows they take. The layout writes its own sum into
    // implicitHeight whenever it lays out, so the value is put back.
    readonly property real _implicitHeight: swatchGrid.visible
                                            ? 336
                                            : pickerBox.implicitHeight + Theme.spacing.m + hexField.implicitHeight
    implicitHeight: _implicitHeight
    onImplicitHeightChanged: {
        if (implicitHeight !== _implicitHeight)
            implicitHeight = Qt.binding(() => root._implicitHeight)
    }

    SortFilterProxyModel {
        id: recentColors
        delayed: true
        filters: IndexFilter {
            minimumIndex: 0
            maximumIndex: 9
            enabled: (recentColors.sourceModel && recentColors.sourceModel.count > 10) ? true : false
        }
    }

    Grid {
        id: swatchGrid
        objectName: "swatchGrid"
        visible: swatches.count > 0
        columns: Math.max(1, Math.min(5, swatches.count))
        spacing: 20
        Layout.fillWidth: false
        Layout.fillHeight: false
        Layout.alignment: Qt.AlignCenter

        Repeater {
            id: swatches
            model: recentColors

            // Named as the highlight menu names its colours, reached by Tab
            // (and along the grid by the arrows), ringed while it has the
            // keyboard; Space or Return takes its colour.
            T.AbstractButton {
                id: swatch
                // The row's roles; "color" is the one shown.
                required property var model

                objectName: "recentColor:" + String(swatch.model.color)
                readonly property color color: swatch.model.color
                width: 24
                height: 24
                padding: 0
                focusPolicy: Qt.StrongFocus
                text: Utils.colorName(swatch.model.color)
                Accessible.role: Accessible.Button
                Accessible.name: text

                background: Rectangle {
                    radius: 11
                    color: swatch.model.color

                    Rectangle {
                        objectName: "focusRing"
                        anchors.centerIn: parent
                        width: parent.width + 2 * Theme.size.focusRing + 2
                        height: width
                        radius: width / 2
                        color: "transparent"
                        border.width: Theme.size.focusRing
                        border.color: swatch.ThemeScope.color.focusRing
                        visible: swatch.visualFocus
                    }
                }
                contentItem: null

                onClicked: picker.color = swatch.model.color
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onPressed: event => {
                    const forward = event.key === Qt.Key_Right || event.key === Qt.Key_Down
                    if (!forward && event.key !== Qt.Key_Left && event.key !== Qt.Key_Up)
                        return
                    const next = swatch.nextItemInFocusChain(forward)
                    if (next && next.parent === swatchGrid)
                        next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                    event.accepted = true
                }

                HoverHandler { cursorShape: Qt.PointingHandCursor }
            }
        }
    }

    Item {
        visible: swatchGrid.visible
        Layout.maximumHeight: 18
    }

    Item {
        id: pickerBox
        implicitWidth: 200
        implicitHeight: 200

        Rectangle {
            anchors.fill: parent

            SaturationBrightnessPicker {
                id: picker
                objectName: "colorPicker"
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                width: 200
                height: 176
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Saturation and brightness")
                // The initial colour rule; the first assignment to the colour
                // ends it.
                color: {
                    if (root.initColor && !Qt.colorEqual(root.initColor, "transparent"))
                        return root.initColor
                    if (recentColors.count > 0)
                        return recentColors.get(0, "color")
                    return Qt.hsva(0.33, 1, 1, 1)
                }
            }

            Slider {
                id: hueSlider
                objectName: "hueSlider"
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                implicitHeight: 24
                height: 24
                value: picker.hue
                onMoved: picker.hue = value

                Accessible.role: Accessible.Slider
                Accessible.name: qsTr("Hue slider")

                handle: ColorPickerHandle {
                    picker: hueSlider
                    implicitWidth: 28
                    innerRingRadius: 13
                    handleBorderColor: "white"
                    borderWidth: 2
                    x: hueSlider.leftPadding + (hueSlider.horizontal
                        ? hueSlider.visualPosition * (hueSlider.availableWidth - width)
                        : (hueSlider.availableWidth - width) / 2)
                    y: hueSlider.topPadding + (hueSlider.horizontal
                        ? (hueSlider.availableHeight - height) / 2
                        : hueSlider.visualPosition * (hueSlider.availableHeight - height))
                }

                // Square on top, 8 px corners at the bottom: the rounded
                // rectangle is taller by its radius and clipped at the top.
                background: Item {
                    implicitHeight: 24
                    clip: true
                    Rectangle {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.bottom: parent.bottom
                        height: parent.height + radius
                        radius: 8
                        gradient: DialogsImpl.HueGradient {
                            orientation: Gradient.Horizontal
                        }
                    }
                }
            }
        }
    }

    Item {
        Layout.minimumHeight: 16
        Layout.fillHeight: false
    }

    TextField {
        id: hexField
        objectName: "hexField"
        Layout.fillWidth: true
        text: picker.color.toString()
        placeholderText: picker.color.toString()
        font.pixelSize: Theme.mediumFontSize
        font.family: Theme.baseFontFamily
        font.weight: Font.Normal
        inputMask: "\\#HHHHHH"
        onEditingFinished: picker.color = text

        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Color field")
    }
}
