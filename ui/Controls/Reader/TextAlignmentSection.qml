import QtQuick
import QtQuick.Layouts
import Controls
import Themes

// How a reflowable book's text is aligned: left, centred, right, justified,
// or the book's own (the empty text). Choosing the chosen alignment hands it
// back to the book. A click reports; the owner writes `alignment` back.
SettingsSection {
    id: root

    property string alignment: ""

    signal alignmentSelected(string alignment)

    // One alignment as an icon option: a click on the chosen one asks for
    // none.
    component Option: SettingsIconButton {
        id: option

        required property string value
        property string current: ""

        signal selected(string alignment)

        objectName: "alignment_" + value
        tallIcon: true
        option: true
        chosen: current === value
        onClicked: option.selected(option.chosen ? "" : option.value)
    }

    sectionTitle: qsTr("Alignment")

    content: Item {
        implicitHeight: row.implicitHeight + 2 * Theme.spacing.m

        RowLayout {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Accessible.role: Accessible.Grouping
            Accessible.name: qsTr("Text alignment")

            Item { Layout.fillWidth: true }
            Option {
                value: "left"
                iconName: "align-left-regular"
                text: qsTr("Align left")
                current: root.alignment
                onSelected: alignment => root.alignmentSelected(alignment)
            }
            Item { Layout.fillWidth: true }
            Option {
                value: "center"
                iconName: "align-center-regular"
                text: qsTr("Align center")
                current: root.alignment
                onSelected: alignment => root.alignmentSelected(alignment)
            }
            Item { Layout.fillWidth: true }
            Option {
                value: "right"
                iconName: "align-right-regular"
                text: qsTr("Align right")
                current: root.alignment
                onSelected: alignment => root.alignmentSelected(alignment)
            }
            Item { Layout.fillWidth: true }
            Option {
                value: "justify"
                iconName: "align-justify-regular"
                text: qsTr("Justify")
                current: root.alignment
                onSelected: alignment => root.alignmentSelected(alignment)
            }
            Item { Layout.fillWidth: true }
        }
    }
}
