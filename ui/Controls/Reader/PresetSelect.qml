import QtQuick
import PaperloomDesktop

// Which of the account's reader presets the settings of the kind of book
// being read are: "Default Settings", a preset by name, or "Not Saved
// Settings" while they differ from the preset they name (or from the
// defaults). The last option asks for the dialog that saves presets. The
// select applies nothing: its user does, and the result comes back through
// `settings`.
SettingsPicker {
    id: root

    property var settings: ({})
    property var defaults: ({})
    readonly property var presets: DataStore.settings.readerPresets
    readonly property var currentPreset: {
        const wanted = root.settings && root.settings.preset !== undefined && root.settings.preset !== null
                       ? root.settings.preset : ""
        const list = root.presets || []
        for (let i = 0; i < list.length; ++i) {
            if (DataStore.settings.readerPresetKey(list[i]) === wanted)
                return list[i]
        }
        return null
    }
    readonly property bool modified: DataStore.settings.readerPresetModified(root.currentPreset || {},
                                                                             root.settings || {},
                                                                             root.defaults || {})
    readonly property string _unsaved: "__unsaved"
    readonly property string _organize: "__organize"

    signal presetChosen(string key)
    signal organizeRequested()

    objectName: "presetSelect"
    Accessible.name: qsTr("Preset: %1").arg(root.text)

    options: {
        const result = [{ text: qsTr("Default Settings"), value: "" }]
        if (root.modified)
            result.push({ text: qsTr("Not Saved Settings"), value: root._unsaved, enabled: false })
        const list = root.presets || []
        for (let i = 0; i < list.length; ++i)
            result.push({ text: String(list[i].name ?? ""), value: DataStore.settings.readerPresetKey(list[i]) })
        result.push({ text: qsTr("Organize Presets\u2026"), value: root._organize })
        return result
    }
    currentValue: root.modified ? root._unsaved
                : root.currentPreset ? DataStore.settings.readerPresetKey(root.currentPreset)
                : ""

    onChosen: value => {
        if (value === root._organize)
            root.organizeRequested()
        else
            root.presetChosen(String(value))
    }

    Component.onCompleted: DataStore.settings.refreshReaderPresets()
}
