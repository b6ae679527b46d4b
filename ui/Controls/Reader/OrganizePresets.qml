import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import PaperloomDesktop
import Controls
import Themes

// Saves the reader's current settings as a preset of the account, new by
// name or into a checked preset, and deletes presets. It reports and never
// stores: `saved` and `deleted` go to whoever opened it.
//
// A delete asks first: a preset that the service knows is gone for the
// account once deleted, with no undo.
Modal {
    id: root

    property var presets: DataStore.settings.readerPresets
    property string selectedKey: ""

    signal saved(string name, string selectedKey)
    signal deleted(string key)

    function save() {
        if (!saveButton.enabled)
            return
        root.saved(nameField.text.trim(), root.selectedKey)
        root.close()
    }

    // Asks whether the preset of `key` named `name` may go.
    function _askDelete(key, name) {
        confirmation.key = key
        confirmation.presetName = name
        confirmation.open()
    }

    size: "narrow"
    objectName: "organizePresets"

    onAboutToShow: {
        nameField.clear()
        root.selectedKey = ""
        nameField.forceActiveFocus()
    }
    onClosed: confirmation.close()

    Label {
        objectName: "organizePresetsTitle"
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacing.l
        textStyle: Theme.typography.title
        color: root.ThemeScope.color.text
        text: qsTr("Organize Presets")
    }

    TextField {
        id: nameField
        objectName: "presetName"
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacing.l
        size: "small"
        placeholderText: qsTr("Enter a name for a new preset")
        selectByMouse: true
        onAccepted: root.save()
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.size.border
        color: root.ThemeScope.color.border
    }

    ListView {
        id: list
        objectName: "presetList"
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.size.optionList
        topMargin: Theme.spacing.s
        bottomMargin: Theme.spacing.s
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.presets

        header: Label {
            objectName: "presetListHeader"
            width: ListView.view ? ListView.view.width : 0
            rightPadding: Theme.spacing.l
            bottomPadding: Theme.spacing.s
            textStyle: Theme.typography.label
            color: root.ThemeScope.color.textMuted
            wrapMode: Text.WordWrap
            text: qsTr("Or select a preset to save your current settings to:")
        }

        // In the dialog's right padding, never over the rows' delete buttons;
        // it follows the list when the dialog's own content scrolls.
        ScrollBar.vertical: ScrollBar {
            parent: root.background
            x: parent ? parent.width - width : 0
            y: root.topPadding - (root.contentItem ? root.contentItem.contentY : 0) + list.y
            height: list.height
            visible: root.visible
        }

        delegate: RowLayout {
            id: item

            required property var modelData
            readonly property string key: DataStore.settings.readerPresetKey(modelData)
            readonly property string presetName: String(modelData.name ?? "")

            objectName: "preset_" + presetName
            width: ListView.view ? ListView.view.width : 0
            height: Theme.typography.value.lineHeight + Theme.spacing.l
            spacing: Theme.spacing.s

            CheckBox {
                objectName: "presetCheck"
                Layout.alignment: Qt.AlignVCenter
                checked: root.selectedKey === item.key
                Accessible.name: item.presetName
                onClicked: root.selectedKey = checked ? item.key : ""
            }

            Label {
                objectName: "presetLabel"
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                textStyle: Theme.typography.value
                color: root.ThemeScope.color.text
                elide: Text.ElideRight
                text: item.presetName

                TapHandler {
                    onTapped: root.selectedKey = root.selectedKey === item.key ? "" : item.key
                }
            }

            T.AbstractButton {
                id: deleteButton
                objectName: "deletePreset"
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: Theme.size.icon
                implicitHeight: Theme.size.icon
                focusPolicy: Qt.TabFocus
                hoverEnabled: true
                text: qsTr("Delete preset")

                Accessible.role: Accessible.Button
                Accessible.name: text

                ToolTip.visible: hovered
                ToolTip.text: text
                ToolTip.delay: Theme.duration.slow

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                contentItem: ColorImage {
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-trash-alt-solid.svg"
                    sourceSize: Qt.size(Theme.size.icon, Theme.size.icon)
                    fillMode: Image.PreserveAspectFit
                    color: deleteButton.hovered || deleteButton.visualFocus
                           ? root.ThemeScope.color.accent : root.ThemeScope.color.textMuted
                }

                onClicked: root._askDelete(item.key, item.presetName)
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: Theme.size.border
        color: root.ThemeScope.color.border
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Button {
            id: saveButton
            objectName: "savePreset"
            Layout.fillWidth: true
            text: qsTr("Save")
            enabled: nameField.text.trim() !== "" || root.selectedKey !== ""
            onClicked: root.save()
        }

        Button {
            Layout.fillWidth: true
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }

    ConfirmationDialog {
        id: confirmation
        objectName: "deletePresetConfirmation"

        property string key: ""
        property string presetName: ""
        // Where the keyboard focus was when it opened; it goes back there.
        property Item _focusBefore: null

        // Over the organiser and taking the keyboard, so that Escape closes
        // this question alone.
        modal: true
        focus: true
        title: qsTr("Delete Preset")
        acceptButtonText: qsTr("Delete")
        mainText: qsTr("Are you sure you want to delete the preset \"%1\"? <br><br>This action cannot be undone.")
                      .arg(confirmation.escaped(confirmation.presetName))

        onAboutToShow: {
            const window = root.parent ? root.parent.Window.window : null
            _focusBefore = window ? window.activeFocusItem : null
        }
        onAccepted: {
            const key = confirmation.key
            if (root.selectedKey === key)
                root.selectedKey = ""
            root.deleted(key)
        }
        onClosed: {
            const item = _focusBefore
            _focusBefore = null
            if (item && item.visible && item.enabled && item.Window.window && root.opened)
                item.forceActiveFocus(Qt.PopupFocusReason)
        }
    }
}
