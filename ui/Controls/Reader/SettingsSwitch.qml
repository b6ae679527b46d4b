import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import Themes

// A choice among a few values, side by side in one thin rounded outline, the
// chosen option's text in the accent colour. It keeps no choice of its own:
// the option whose value strictly equals `value` is the chosen one, and a
// click reports through `selected`. The options share the width equally
// whatever their texts.
Rectangle {
    id: root

    property string label: ""
    property var options: []
    property var value

    signal selected(var value)

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    radius: Theme.radius.popover
    color: "transparent"
    border.width: Theme.size.border
    border.color: ThemeScope.color.border

    Accessible.role: Accessible.Grouping
    Accessible.name: label

    RowLayout {
        id: row
        anchors.fill: parent
        spacing: 0

        Repeater {
            id: repeater
            model: root.options

            delegate: T.AbstractButton {
                id: option

                required property var modelData
                required property int index

                objectName: "option" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitWidth: 1
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                topPadding: Theme.spacing.xs
                bottomPadding: Theme.spacing.xs
                leftPadding: 0
                rightPadding: 0
                checkable: false
                text: modelData && modelData.text !== undefined ? String(modelData.text) : ""
                checked: (modelData ? modelData.value : undefined) === root.value
                focusPolicy: Qt.TabFocus
                hoverEnabled: true

                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.checkable: true
                Accessible.checked: checked

                onClicked: root.selected(modelData ? modelData.value : undefined)

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                contentItem: Label {
                    text: option.text
                    textStyle: Theme.typography.settingOption
                    color: option.checked ? option.ThemeScope.color.accent : option.ThemeScope.color.text
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                }

                background: Item {
                    Rectangle {
                        objectName: "separator"
                        visible: option.index < repeater.count - 1
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: Theme.size.border
                        height: Theme.typography.settingOption.lineHeight
                        color: option.ThemeScope.color.border
                    }
                    Rectangle {
                        objectName: "optionFocusRing"
                        anchors.fill: parent
                        radius: Theme.radius.popover
                        color: "transparent"
                        border.width: Theme.size.focusRing
                        border.color: option.ThemeScope.color.focusRing
                        visible: option.visualFocus
                    }
                }
            }
        }
    }
}
