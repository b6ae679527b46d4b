import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtTest
import PaperloomDesktop
import PaperloomTest
import Controls
import Themes

// The preset select and the organiser over the real settings object, with the
// account's presets given as the service would.
TestCase {
    id: testCase
    name: "Presets"
    width: 800
    height: 700
    visible: true
    when: windowShown

    readonly property int userId: 42
    readonly property var defaults: DataStore.settings.defaultEpubReflowableSettings
    property string markupName: ""

    LoopbackServer { id: server }

    Component { id: spyComponent; SignalSpy {} }

    Component {
        id: selectComponent
        ColumnLayout {
            property alias select: select
            x: 20
            y: 20
            width: 248
            PresetSelect { id: select }
        }
    }

    Component {
        id: organizeComponent
        Item {
            property alias dialog: dialog
            anchors.fill: parent
            OrganizePresets { id: dialog }
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function withDefaults(extra) {
        const result = JSON.parse(JSON.stringify(defaults))
        for (const key in extra)
            result[key] = extra[key]
        return result
    }

    function init() {
        markupName = "<b>x</b><img src=\"http://127.0.0.1:" + server.port + "/p.png\">"
        DataStore.settings.userId = userId
        DataStore.settings.setReaderPresets(userId, [
            { name: "Evening", id: 11, line_height: 1.8 },
            { name: "Evening", id: 13, line_height: 1.5 },
            { name: "Morning", id: 12, scale: 1.25 },
            { name: markupName, id: 14 },
        ])
        compare(DataStore.settings.readerPresets.length, 4)
    }

    function cleanup() {
        DataStore.settings.setReaderPresets(userId, [])
    }

    function makeSelect(settings) {
        const host = createTemporaryObject(selectComponent, testCase)
        host.select.defaults = defaults
        host.select.settings = settings
        waitForRendering(host)
        return host.select
    }

    function optionTexts(select) {
        return select.options.map(o => o.text)
    }

    function openList(picker) {
        mouseClick(picker)
        tryCompare(picker.list, "opened", true)
    }

    // Row i of the open list, scrolled into view: the list scrolls past
    // Theme.size.settingsPickerListHeight.
    function row(picker, i) {
        picker.list.contentItem.positionViewAtIndex(i, ListView.Contain)
        return findChild(picker.list.contentItem, "pickerOption" + i)
    }

    function test_pillStates_data() {
        return [
            { tag: "defaults", settings: {}, current: "", text: "Default Settings", unsaved: false },
            { tag: "one field changed", settings: { line_height: 1.6 }, current: "__unsaved", text: "Not Saved Settings", unsaved: true },
            { tag: "matching preset", settings: { preset: "11", line_height: 1.8 }, current: "11", text: "Evening", unsaved: false },
            { tag: "preset changed", settings: { preset: "11", line_height: 1.2 }, current: "__unsaved", text: "Not Saved Settings", unsaved: true },
            { tag: "lost preset like the defaults", settings: { preset: "99" }, current: "", text: "Default Settings", unsaved: false },
            { tag: "lost preset changed", settings: { preset: "99", scale: 2 }, current: "__unsaved", text: "Not Saved Settings", unsaved: true },
            { tag: "a hair's difference", settings: { preset: "12", scale: 1.2500000001 }, current: "12", text: "Morning", unsaved: false },
            { tag: "second of a name", settings: { preset: "13", line_height: 1.5 }, current: "13", text: "Evening", unsaved: false },
        ]
    }

    function test_pillStates(data) {
        const select = makeSelect(withDefaults(data.settings))
        compare(select.modified, data.unsaved)
        compare(select.currentValue, data.current)
        compare(select.text, data.text)
        compare(select.Accessible.name, "Preset: " + data.text)
        const texts = optionTexts(select)
        compare(texts[0], "Default Settings")
        compare(texts[texts.length - 1], "Organize Presets\u2026")
        compare(texts.indexOf("Not Saved Settings") === 1, data.unsaved)
        compare(texts.length, 4 + 2 + (data.unsaved ? 1 : 0))
        // Both presets called Evening, each with its own key.
        const keys = select.options.map(o => o.value)
        verify(keys.indexOf("11") !== -1 && keys.indexOf("13") !== -1)
    }

    function test_emptySettingsCompareNothing() {
        const host = createTemporaryObject(selectComponent, testCase)
        compare(host.select.modified, false)
        compare(host.select.currentValue, "")
    }

    function test_unsavedIsNotChoosable() {
        const select = makeSelect(withDefaults({ line_height: 1.6 }))
        const chosen = spy(select, "presetChosen")
        openList(select)
        const unsaved = row(select, 1)
        compare(unsaved.text, "Not Saved Settings")
        compare(unsaved.enabled, false)
        compare(unsaved.chosen, true)
        mouseClick(unsaved)
        compare(chosen.count, 0)
        mouseClick(row(select, 0))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "")
    }

    function test_choosingAPresetAndOrganize() {
        const select = makeSelect(withDefaults({ preset: "11", line_height: 1.8 }))
        const chosen = spy(select, "presetChosen")
        const organize = spy(select, "organizeRequested")
        openList(select)
        const morning = select.options.findIndex(o => o.text === "Morning")
        mouseClick(row(select, morning))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "12")
        // Nothing applied: still Evening.
        compare(select.text, "Evening")
        openList(select)
        mouseClick(row(select, select.options.length - 1))
        compare(organize.count, 1)
        compare(chosen.count, 1)
        compare(select.text, "Evening")
    }

    function test_presetsFollowTheSettings() {
        const select = makeSelect(withDefaults({ preset: "12", scale: 1.25 }))
        compare(select.text, "Morning")
        DataStore.settings.setReaderPresets(userId, [{ name: "Evening", id: 11, line_height: 1.8 }])
        // Morning is gone: compared with the defaults, which differ in scale.
        compare(select.text, "Not Saved Settings")
        compare(optionTexts(select), ["Default Settings", "Not Saved Settings", "Evening", "Organize Presets\u2026"])
    }

    function test_asksForPresetsWhenMade() {
        const refresh = spy(DataStore.settings, "readerPresetsRefreshRequested")
        makeSelect(withDefaults({}))
        compare(refresh.count, 1)
        compare(refresh.signalArguments[0][0], userId)
        // The settings outlive the spy: let go of them.
        refresh.target = null
    }

    function makeDialog() {
        const host = createTemporaryObject(organizeComponent, testCase)
        const dialog = host.dialog
        dialog.open()
        tryCompare(dialog, "opened", true)
        return dialog
    }

    function presetRow(dialog, key) {
        const list = findChild(dialog.contentItem, "presetList")
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const r = list.contentItem.children[i]
            if (r.key === key)
                return r
        }
        return null
    }

    function test_savingATrimmedName() {
        const dialog = makeDialog()
        const saved = spy(dialog, "saved")
        const field = findChild(dialog.contentItem, "presetName")
        const save = findChild(dialog.contentItem, "savePreset")
        verify(field.activeFocus)
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Space)
        compare(field.text, "   ")
        compare(save.enabled, false)
        keyClick(Qt.Key_Return)
        compare(saved.count, 0)
        compare(dialog.opened, true)
        field.text = "  Night reading \t"
        compare(save.enabled, true)
        keyClick(Qt.Key_Return)
        compare(saved.count, 1)
        compare(saved.signalArguments[0][0], "Night reading")
        compare(saved.signalArguments[0][1], "")
        tryCompare(dialog, "visible", false)
        // Opened again: empty and nothing checked.
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(field.text, "")
        compare(dialog.selectedKey, "")
    }

    function test_savingIntoACheckedPreset() {
        const dialog = makeDialog()
        const saved = spy(dialog, "saved")
        const evening = presetRow(dialog, "11")
        const morning = presetRow(dialog, "12")
        mouseClick(findChild(evening, "presetCheck"))
        compare(dialog.selectedKey, "11")
        mouseClick(findChild(morning, "presetCheck"))
        compare(dialog.selectedKey, "12")
        compare(findChild(evening, "presetCheck").checked, false)
        // The name toggles too.
        mouseClick(findChild(morning, "presetLabel"))
        compare(dialog.selectedKey, "")
        mouseClick(findChild(morning, "presetLabel"))
        compare(dialog.selectedKey, "12")
        mouseClick(findChild(dialog.contentItem, "savePreset"))
        compare(saved.count, 1)
        compare(saved.signalArguments[0][0], "")
        compare(saved.signalArguments[0][1], "12")
    }

    // The question the organiser asks before a delete, while it shows.
    function confirmation(dialog) {
        const found = findChild(dialog, "deletePresetConfirmation")
        verify(found, "the organiser has no confirmation")
        return found.visible ? found : null
    }

    function test_deleteAsksFirst_data() {
        return [
            { tag: "accepted", answer: "accept", deleted: true },
            { tag: "cancelled", answer: "cancel", deleted: false },
            { tag: "escaped", answer: "escape", deleted: false },
        ]
    }

    function test_deleteAsksFirst(data) {
        const dialog = makeDialog()
        const deleted = spy(dialog, "deleted")
        const saved = spy(dialog, "saved")
        const morning = presetRow(dialog, "12")
        mouseClick(findChild(morning, "presetCheck"))
        mouseClick(findChild(morning, "deletePreset"))
        compare(deleted.count, 0)
        let popupItem = null
        tryVerify(() => (popupItem = confirmation(dialog)) !== null, 2000, "no confirmation")
        tryCompare(popupItem, "opened", true)
        const text = popupItem.contentItem
        verify(text.getText(0, text.length).indexOf("\"Morning\"") !== -1)
        if (data.answer === "accept")
            mouseClick(findChild(popupItem.footer, "acceptButton"))
        else if (data.answer === "cancel")
            mouseClick(findChild(popupItem.footer, "rejectButton"))
        else
            keyClick(Qt.Key_Escape)
        tryVerify(() => confirmation(dialog) === null, 2000, "the confirmation stayed")
        // Only the question closed.
        compare(dialog.opened, true)
        compare(deleted.count, data.deleted ? 1 : 0)
        if (data.deleted)
            compare(deleted.signalArguments[0][0], "12")
        compare(dialog.selectedKey, data.deleted ? "" : "12")
        compare(saved.count, 0)
    }

    function test_deletingAnUncheckedPresetKeepsTheCheck() {
        const dialog = makeDialog()
        const deleted = spy(dialog, "deleted")
        mouseClick(findChild(presetRow(dialog, "11"), "presetCheck"))
        mouseClick(findChild(presetRow(dialog, "12"), "deletePreset"))
        let popupItem = null
        tryVerify(() => (popupItem = confirmation(dialog)) !== null, 2000)
        tryCompare(popupItem, "opened", true)
        mouseClick(findChild(popupItem.footer, "acceptButton"))
        compare(deleted.count, 1)
        compare(dialog.selectedKey, "11")
    }

    function test_markupNamesShowLiterally() {
        const select = makeSelect(withDefaults({ preset: "14" }))
        compare(select.text, markupName)
        const pillText = findChild(select, "pickerText")
        compare(pillText.textFormat, Text.PlainText)
        compare(pillText.text, markupName)
        openList(select)
        const index = select.options.findIndex(o => o.value === "14")
        compare(row(select, index).contentItem.textFormat, Text.PlainText)
        compare(row(select, index).contentItem.text, markupName)
        mouseClick(testCase, 790, 690)
        tryCompare(select.list, "visible", false)

        const dialog = makeDialog()
        const markupRow = presetRow(dialog, "14")
        compare(findChild(markupRow, "presetLabel").textFormat, Text.PlainText)
        compare(findChild(markupRow, "presetLabel").text, markupName)
        compare(findChild(markupRow, "presetCheck").Accessible.name, markupName)
        mouseClick(findChild(markupRow, "deletePreset"))
        let popupItem = null
        tryVerify(() => (popupItem = confirmation(dialog)) !== null, 2000)
        tryCompare(popupItem, "opened", true)
        compare(popupItem.header.text, "Delete Preset")
        const text = popupItem.contentItem
        verify(text.getText(0, text.length).indexOf(markupName) !== -1, text.getText(0, text.length))
        wait(200)
        compare(server.requestCount, 0)
        keyClick(Qt.Key_Escape)
        tryVerify(() => confirmation(dialog) === null, 2000)
    }

    function test_emptyListStillSavesByName() {
        DataStore.settings.setReaderPresets(userId, [])
        const dialog = makeDialog()
        const list = findChild(dialog.contentItem, "presetList")
        compare(list.count, 0)
        compare(list.height, Theme.size.optionList)
        verify(findChild(dialog.contentItem, "presetListHeader") || list.headerItem)
        const saved = spy(dialog, "saved")
        findChild(dialog.contentItem, "presetName").text = "Fresh"
        mouseClick(findChild(dialog.contentItem, "savePreset"))
        compare(saved.count, 1)
    }

    function test_deletingTheCheckedPresetDisablesSave() {
        const dialog = makeDialog()
        const save = findChild(dialog.contentItem, "savePreset")
        compare(save.enabled, false)
        mouseClick(findChild(presetRow(dialog, "11"), "presetCheck"))
        compare(save.enabled, true)
        mouseClick(findChild(presetRow(dialog, "11"), "deletePreset"))
        let popupItem = null
        tryVerify(() => (popupItem = confirmation(dialog)) !== null, 2000)
        tryCompare(popupItem, "opened", true)
        // Still checked while the question is open.
        compare(dialog.selectedKey, "11")
        mouseClick(findChild(popupItem.footer, "acceptButton"))
        compare(dialog.selectedKey, "")
        compare(save.enabled, false)
    }

    function test_manyPresetsScrollInTheirOwnHeight() {
        const many = []
        for (let i = 0; i < 20; ++i)
            many.push({ name: "Preset " + (i < 10 ? "0" : "") + i, id: 100 + i })
        DataStore.settings.setReaderPresets(userId, many)
        const dialog = makeDialog()
        const list = findChild(dialog.contentItem, "presetList")
        compare(list.height, Theme.size.optionList)
        verify(list.contentHeight > list.height)
        const bar = list.ScrollBar.vertical
        compare(bar.parent, dialog.background)
        compare(bar.x, dialog.background.width - bar.width)
        // In the right padding, beside the list, not over its rows.
        verify(bar.x >= dialog.leftPadding + list.width)
        compare(bar.height, list.height)
        compare(bar.y, dialog.topPadding + list.y)
        compare(list.boundsBehavior, Flickable.StopAtBounds)
    }

    function test_cancelAndCloseEmitNothing_data() {
        return [{ tag: "cancel", way: "cancel" }, { tag: "close button", way: "close" }, { tag: "escape", way: "escape" }]
    }

    function test_cancelAndCloseEmitNothing(data) {
        const dialog = makeDialog()
        const saved = spy(dialog, "saved")
        const deleted = spy(dialog, "deleted")
        findChild(dialog.contentItem, "presetName").text = "Kept back"
        mouseClick(findChild(presetRow(dialog, "11"), "presetCheck"))
        if (data.way === "cancel") {
            const save = findChild(dialog.contentItem, "savePreset")
            const cancel = save.parent.children[1]
            compare(cancel.text, "Cancel")
            compare(cancel.variant, "outline")
            mouseClick(cancel)
        } else if (data.way === "close") {
            mouseClick(findChild(dialog, "modalCloseButton"))
        } else {
            keyClick(Qt.Key_Escape)
        }
        tryCompare(dialog, "visible", false)
        compare(saved.count, 0)
        compare(deleted.count, 0)
        // Opened again: nothing typed, nothing checked.
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog.contentItem, "presetName").text, "")
        compare(dialog.selectedKey, "")
        compare(findChild(presetRow(dialog, "11"), "presetCheck").checked, false)
    }
}
