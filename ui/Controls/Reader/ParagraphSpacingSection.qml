import QtQuick
import QtQuick.Layouts
import Controls
import Themes

// The space between paragraphs: the book's own, or, with Override on, less
// or more of the reader's own. It only signals; the owner sets `overridden`
// and takes the steps.
SettingsSection {
    id: root

    property bool overridden: false

    signal overrideToggled(bool overridden)
    signal decreased()
    signal increased()

    sectionTitle: qsTr("Paragraph Spacing")

    content: ColumnLayout {
        spacing: 0

        SettingsToggle {
            objectName: "paragraphSpacingOverride"
            text: qsTr("Override")
            checked: root.overridden
            onToggled: checked => root.overrideToggled(checked)
        }

        Item {
            objectName: "paragraphSpacingSteps"
            visible: root.overridden
            Layout.fillWidth: true
            implicitHeight: row.implicitHeight + 2 * Theme.spacing.m

            RowLayout {
                id: row
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0

                Item { Layout.fillWidth: true }
                SettingsIconButton {
                    objectName: "paragraphSpacingDecrease"
                    iconName: "text-dense"
                    text: qsTr("Decrease paragraph spacing")
                    onClicked: root.decreased()
                }
                Item { Layout.fillWidth: true }
                SettingsIconButton {
                    objectName: "paragraphSpacingIncrease"
                    iconName: "text-sparse"
                    text: qsTr("Increase paragraph spacing")
                    onClicked: root.increased()
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
