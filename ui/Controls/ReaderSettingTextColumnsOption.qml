import QtQuick
import QtQuick.Layouts
import Themes

// One column of text or two (one page or two side by side), or, where that
// may be left open (`canBeUnset`), neither (null). It keeps the choice in
// `twoColumns` and tells of it only through that property's change.
RowLayout {
    id: root

    property var twoColumns: false
    property bool canBeUnset: false

    function choose(value) {
        const next = root.canBeUnset && root.twoColumns === value ? null : value
        // A var property tells of every write: only a change is news.
        if (next !== root.twoColumns)
            root.twoColumns = next
    }

    Item { Layout.fillWidth: true }
    DetailsActionButton {
        id: oneColumn
        readonly property bool chosen: root.twoColumns === false
        objectName: "oneColumnButton"
        actionIconName: "text-regular"
        icon.width: Theme.size.settingIcon
        icon.height: Theme.size.settingIcon
        icon.color: chosen || hovered ? ThemeScope.color.accent : ThemeScope.color.text
        Layout.preferredWidth: Theme.size.settingIcon
        Layout.preferredHeight: Theme.size.settingIcon
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Single Column View")
        Accessible.checkable: true
        Accessible.checked: chosen
        onClicked: root.choose(false)
    }
    Item { Layout.fillWidth: true }
    DetailsActionButton {
        id: twoColumn
        readonly property bool chosen: root.twoColumns === true
        objectName: "twoColumnButton"
        actionIconName: "text-two-columns"
        icon.width: Theme.size.settingIcon
        icon.height: Theme.size.settingIcon
        icon.color: chosen || hovered ? ThemeScope.color.accent : ThemeScope.color.text
        Layout.preferredWidth: Theme.size.settingIcon
        Layout.preferredHeight: Theme.size.settingIcon
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Two Columns View")
        Accessible.checkable: true
        Accessible.checked: chosen
        onClicked: root.choose(true)
    }
    Item { Layout.fillWidth: true }
}
