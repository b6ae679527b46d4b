pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// The choice of the application's look: light, dark or automatic, each shown
// as a picture of the application in that look with its name. The one equal
// to `currentValue` is marked; a click only reports its value (`chosen`).
// Side by side the names stand under the pictures; `stacked` puts the
// options one under another, each name beside its picture.
Item {
    id: root

    property string currentValue
    property bool stacked: false

    readonly property var options: [
        { value: "light", text: qsTr("Light Mode") },
        { value: "dark", text: qsTr("Dark Mode") },
        { value: "auto", text: qsTr("Auto Mode") }
    ]
    readonly property int pictureMargin: Theme.size.appearanceRing
    // Side by side the three frames and the gaps fill the width; stacked a
    // frame, the indent and a name as wide as the picture do.
    readonly property real pictureWidth: stacked
            ? (width - 2 * pictureMargin - Theme.size.appearanceNameIndent) / 2
            : (width - (options.length - 1) * grid.columnSpacing) / options.length - 2 * pictureMargin
    readonly property int pictureHeight: Math.round(pictureWidth * Theme.size.appearancePictureHeight
                                                    / Theme.size.appearancePicture)

    signal chosen(string value)

    implicitHeight: grid.implicitHeight

    Accessible.role: Accessible.Grouping
    Accessible.name: qsTr("Appearance")

    Grid {
        id: grid

        columns: root.stacked ? 1 : root.options.length
        columnSpacing: Theme.spacing.m
        rowSpacing: Theme.spacing.m

        Repeater {
            model: root.options

            delegate: T.AbstractButton {
                id: option

                required property var modelData

                objectName: "option_" + modelData.value
                text: modelData.text
                checked: modelData.value === root.currentValue
                focusPolicy: Qt.TabFocus
                padding: 0
                width: root.stacked ? root.width : frame.width
                implicitHeight: implicitContentHeight

                Accessible.role: Accessible.RadioButton
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked

                onClicked: root.chosen(modelData.value)

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                contentItem: Item {
                    implicitHeight: root.stacked ? frame.height : name.y + name.height

                    Item {
                        id: frame
                        width: root.pictureWidth + 2 * root.pictureMargin
                        height: root.pictureHeight + 2 * root.pictureMargin

                        RoundedImage {
                            id: picture
                            objectName: "picture"
                            x: root.pictureMargin
                            y: root.pictureMargin
                            width: root.pictureWidth
                            height: root.pictureHeight
                            radius: Theme.radius.picture
                            source: "qrc:/qt/qml/Controls/resources/images/appearance-" + option.modelData.value + ".png"
                        }

                        Rectangle {
                            objectName: "outline"
                            // The marked ring reaches 1 px past the picture's
                            // edge; the plain line lies on its empty outer band.
                            readonly property int lineWidth: option.checked ? Theme.size.appearanceRing : Theme.size.border
                            anchors.fill: picture
                            anchors.margins: Theme.size.border - lineWidth
                            radius: Theme.radius.picture - anchors.margins
                            color: "transparent"
                            border.width: lineWidth
                            border.color: option.checked ? option.ThemeScope.color.accent : option.ThemeScope.color.border
                        }

                        Rectangle {
                            objectName: "chosenDot"
                            x: picture.x + Theme.size.appearanceDotInset
                            y: picture.y + Theme.size.appearanceDotInset
                            width: Theme.size.appearanceDot
                            height: Theme.size.appearanceDot
                            radius: Theme.size.appearanceDot / 2
                            color: option.ThemeScope.color.accent
                            border.width: Theme.size.border
                            border.color: option.ThemeScope.color.textOnAccent
                            visible: option.checked
                        }

                        Rectangle {
                            anchors.fill: picture
                            anchors.margins: -Theme.size.focusRing
                            radius: Theme.radius.picture + Theme.size.focusRing
                            color: "transparent"
                            border.width: Theme.size.focusRing
                            border.color: option.ThemeScope.color.focusRing
                            visible: option.visualFocus
                        }
                    }

                    Label {
                        id: name
                        objectName: "name"
                        x: root.stacked ? frame.width + Theme.size.appearanceNameIndent : 0
                        y: root.stacked ? Math.round((frame.height - height) / 2)
                                        : frame.height + Theme.size.appearanceNameGap
                        width: root.stacked ? root.pictureWidth : frame.width
                        text: option.text
                        textStyle: Theme.typography.body
                        color: option.checked ? option.ThemeScope.color.accent : option.ThemeScope.color.textMuted
                        horizontalAlignment: root.stacked ? Text.AlignLeft : Text.AlignHCenter
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
