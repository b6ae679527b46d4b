import QtQuick
import QtQuick.Controls
import QtTest
import Qt.labs.folderlistmodel
import Controls
import PaperloomTest

// Every kind of popup the program has (each popup kind of the style, and
// the frames and boxes built on them),
// opened by the keys from a button as a person does: a screen reader hears
// it at once, by a focus event on a control inside it (not its close cross;
// a confirmation's safe answer; a menu's first item; a list's chosen
// option), inside the popup named by its title, or by the button that
// opened it, with no line separators, and a question as its description;
// Escape closes it and the keys are back on the button, told as such. A
// kind added to the style without the style's announcing fails here.
TestCase {
    id: testCase
    name: "PopupsHeard"
    width: 800
    height: 600
    visible: true
    when: windowShown

    // The popup kinds of the style: the types it makes itself (its own
    // files, not those it takes from its fallback) that are popups. Tool
    // tips are not among them: they never take the keys, and are told by
    // what they say.
    FolderListModel {
        id: styleFiles
        folder: "qrc:/qt/qml/PaperloomStyle/"
        nameFilters: ["*.qml"]
        showDirs: false
    }

    function initTestCase() {
        tryCompare(styleFiles, "status", FolderListModel.Ready)
        verify(styleFiles.count > 10, "the style's files are listed")
    }

    function styleKinds() {
        const kinds = []
        for (let i = 0; i < styleFiles.count; ++i) {
            const type = String(styleFiles.get(i, "fileBaseName"))
            let made = null
            try {
                made = Qt.createQmlObject(`import PaperloomStyle as Style\nStyle.${type} {}`, testCase)
            } catch (error) {
                continue
            }
            if (!made)
                continue
            const popup = made.closePolicy !== undefined && made.opened !== undefined
            const toolTip = made.timeout !== undefined && made.delay !== undefined
            made.destroy()
            if (popup && !toolTip)
                kinds.push(type)
        }
        verify(kinds.length >= 3, JSON.stringify(kinds))
        return kinds
    }

    function scene(popup, opener) {
        return `import QtQuick
import QtQuick.Controls
import PaperloomStyle as Style
import Controls
Item {
    property alias opener: opener
    property Item popupOpener: opener
    property var popup: popup
    anchors.fill: parent
    ${opener ?? 'Button { id: opener; x: 20; y: 20; text: "Opener"; onClicked: popup.open() }'}
    ${popup}
}`
    }

    function test_heardAsItOpensByKeys_data() {
        const rows = []
        for (const kind of styleKinds()) {
            const menu = kind === "Menu"
            const inside = menu ? `Style.MenuItem { text: "Inside" }` : `Button { text: "Inside" }`
            // Unnamed, the popup is named by its opener; with a title, by it.
            rows.push({ tag: `style ${kind}`, popupSource:
                        `Style.${kind} { id: popup; x: 20; y: 80; width: 300; height: 200; focus: true\n${inside} }`,
                        name: "Opener", focused: "Inside", description: "" })
            rows.push({ tag: `style ${kind}, titled`, popupSource:
                        `Style.${kind} { id: popup; x: 20; y: 80; width: 300; height: 200; focus: true; title: "Choices\u2028of\nthe box"\n${inside} }`,
                        name: "Choices of the box", focused: "Inside", description: "" })
        }
        rows.push({ tag: "modal frame", popupSource: `Modal { id: popup\nButton { text: "Inside" } }`,
                    name: "Opener", focused: "Inside", description: "" })
        rows.push({ tag: "confirmation",
                    popupSource: `ConfirmationDialog { id: popup; title: "Delete Book"
                                  mainText: "Delete the book?<br><br>This action cannot be undone." }`,
                    name: "Delete Book", focused: "Cancel",
                    description: "Delete the book? This action cannot be undone." })
        rows.push({ tag: "settings list",
                    opener: `SettingsPicker { id: opener; x: 20; y: 20; width: 200
                             options: [{ text: "Default", value: "" }, { text: "Lora", value: "Lora" },
                                       { text: "Volkhov", value: "Volkhov" }]
                             currentValue: "Lora"; Accessible.name: "Font: " + text }`,
                    popupSource: `Item { id: popup }`, list: true,
                    name: "Font: Lora", focused: "Lora", description: "" })
        // The chosen option cannot be chosen again ("Not Saved Settings"):
        // the keys go to the next that can.
        rows.push({ tag: "settings list on an option that cannot be chosen",
                    opener: `SettingsPicker { id: opener; x: 20; y: 20; width: 200
                             options: [{ text: "Default Settings", value: "" },
                                       { text: "Not Saved Settings", value: "unsaved", enabled: false },
                                       { text: "Evening", value: "evening" }]
                             currentValue: "unsaved"; Accessible.name: "Preset: " + text }`,
                    popupSource: `Item { id: popup }`, list: true,
                    name: "Preset: Not Saved Settings", focused: "Evening", description: "" })
        return rows
    }

    function init() {
        AccessibleProbe.recordFocusEvents(true)
    }

    function cleanup() {
        AccessibleProbe.recordFocusEvents(false)
    }

    function heard(from) {
        return AccessibleProbe.focusEvents().slice(from)
    }

    function isInside(item, frame) {
        for (let at = item; at; at = at.parent) {
            if (at === frame)
                return true
        }
        return false
    }

    function test_heardAsItOpensByKeys(data) {
        const made = createTemporaryQmlObject(scene(data.popupSource, data.opener), testCase)
        verify(made)
        const popup = data.list ? made.opener.list : made.popup
        const frame = popup.contentItem ? popup.contentItem.parent : popup.background.parent
        made.opener.forceActiveFocus(Qt.TabFocusReason)
        const before = AccessibleProbe.focusEvents().length
        keyClick(Qt.Key_Space)
        tryCompare(popup, "opened", true)
        // A focus event inside, on the control that has the keys, named.
        const window = made.opener.Window.window
        tryVerify(() => window.activeFocusItem && window.activeFocusItem !== frame
                        && isInside(window.activeFocusItem, frame), 3000, "the keys are inside the popup")
        const keys = window.activeFocusItem
        tryVerify(() => heard(before).some(e => e.name === data.focused), 3000,
                  JSON.stringify(heard(before)))
        const told = heard(before).filter(e => e.name === data.focused)
        verify(told.length > 0)
        compare(AccessibleProbe.of(keys).name, data.focused)
        // The popup is named, on one line, and describes what it asks.
        const said = AccessibleProbe.of(popup)
        compare(said.name, data.name)
        compare(said.description, data.description)
        for (const text of [said.name, said.description, AccessibleProbe.of(keys).name])
            verify(!/[\u2028\u2029\n]/.test(text), JSON.stringify(text))
        // Escape closes it and the keys are back on the opener, told.
        const open = AccessibleProbe.focusEvents().length
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        tryVerify(() => made.opener.activeFocus, 3000, "the keys are back on the opener")
        tryVerify(() => heard(open).some(e => e.name === AccessibleProbe.of(made.opener).name), 3000,
                  JSON.stringify(heard(open)))
    }

    // Opened by the keys, the popup's keys are inside, on `focused`, heard.
    function opensByKeysHeard(made, popup, frame, focused, what) {
        const window = made.opener.Window.window
        const before = AccessibleProbe.focusEvents().length
        keyClick(Qt.Key_Space)
        tryCompare(popup, "opened", true)
        tryVerify(() => window.activeFocusItem && window.activeFocusItem !== frame
                        && isInside(window.activeFocusItem, frame)
                        && AccessibleProbe.of(window.activeFocusItem).name === focused, 3000,
                  `${what}: the keys are on "${focused}" inside, not on `
                  + (window.activeFocusItem ? AccessibleProbe.of(window.activeFocusItem).name
                                                + " " + window.activeFocusItem : "nothing"))
        tryVerify(() => heard(before).some(e => e.name === focused), 3000,
                  `${what}: ` + JSON.stringify(heard(before)))
    }

    function leaveOnAnother(made, frame, list) {
        const window = made.opener.Window.window
        const from = window.activeFocusItem
        if (list) {
            keyClick(Qt.Key_Up)
        } else {
            let next = from.nextItemInFocusChain(true)
            for (let steps = 0; next && next !== from && !isInside(next, frame) && steps < 50; ++steps)
                next = next.nextItemInFocusChain(true)
            if (next && next !== from && isInside(next, frame))
                next.forceActiveFocus(Qt.TabFocusReason)
        }
        verify(isInside(window.activeFocusItem, frame))
    }

    function escapeBack(made, popup, what) {
        const open = AccessibleProbe.focusEvents().length
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        tryVerify(() => made.opener.activeFocus, 3000, `${what}: the keys are back on the opener`)
        tryVerify(() => heard(open).some(e => e.name === AccessibleProbe.of(made.opener).name), 3000,
                  `${what}: ` + JSON.stringify(heard(open)))
    }

    // Every kind, opened by the keys three times in a row, then by a click,
    // then by the keys again: each opening by the keys is heard inside, on
    // the same control, whatever the openings before it were, and where the
    // keys were left inside when it last closed.
    function test_heardOnEveryOpening_data() {
        return test_heardAsItOpensByKeys_data()
    }

    function test_heardOnEveryOpening(data) {
        const made = createTemporaryQmlObject(scene(data.popupSource, data.opener), testCase)
        verify(made)
        const popup = data.list ? made.opener.list : made.popup
        const frame = popup.contentItem ? popup.contentItem.parent : popup.background.parent
        made.opener.forceActiveFocus(Qt.TabFocusReason)
        for (let round = 1; round <= 3; ++round) {
            opensByKeysHeard(made, popup, frame, data.focused, `opening ${round} by the keys`)
            // Left on another control inside, where there is one.
            if (round === 2)
                leaveOnAnother(made, frame, data.list)
            escapeBack(made, popup, `opening ${round}`)
        }
        mouseClick(made.opener)
        tryCompare(popup, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        made.opener.forceActiveFocus(Qt.TabFocusReason)
        for (let round = 1; round <= 2; ++round) {
            opensByKeysHeard(made, popup, frame, data.focused, `opening ${round} by the keys after a click`)
            escapeBack(made, popup, `opening ${round} after a click`)
        }
    }

    // A menu's item that shows a page giving its first control the keys:
    // the keys stay there as the menu closes, not back on the opener.
    function test_menuItemShowingAPageLeavesTheKeysThere() {
        const made = createTemporaryQmlObject(scene(`Style.Menu { id: popup; y: 60
                                                        Style.MenuItem { text: "Settings"
                                                                         onTriggered: page.show() } }
    Item { id: page; x: 20; y: 300; width: 200; height: 60; visible: false
           property alias field: field
           function show() { visible = true; field.forceActiveFocus(Qt.TabFocusReason) }
           Button { id: field; text: "Choose a picture" } }
    property alias page: page`), testCase)
        const frame = made.popup.contentItem.parent
        made.opener.forceActiveFocus(Qt.TabFocusReason)
        for (let round = 1; round <= 2; ++round) {
            made.page.visible = false
            made.opener.forceActiveFocus(Qt.TabFocusReason)
            opensByKeysHeard(made, made.popup, frame, "Settings", `opening ${round}`)
            const before = AccessibleProbe.focusEvents().length
            keyClick(Qt.Key_Return)
            tryCompare(made.popup, "visible", false)
            tryVerify(() => made.page.field.activeFocus, 3000, "the page's control has the keys")
            wait(50)
            verify(made.page.field.activeFocus, "and keeps them")
            const told = heard(before).map(e => e.name)
            compare(told[told.length - 1], "Choose a picture", JSON.stringify(told))
        }
    }

    // Opened by a click, a menu highlights nothing (its items take the keys
    // only once they move), also after it was opened by the keys before.
    function test_menuOpenedByAClickHighlightsNothing() {
        const made = createTemporaryQmlObject(scene(`Style.Menu { id: popup; y: 60
                                                        Style.MenuItem { text: "Inside" } }`), testCase)
        made.opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(made.popup, "opened", true)
        compare(made.popup.currentIndex, 0)
        keyClick(Qt.Key_Escape)
        tryCompare(made.popup, "visible", false)
        mouseClick(made.opener)
        tryCompare(made.popup, "opened", true)
        compare(made.popup.currentIndex, -1)
        keyClick(Qt.Key_Escape)
        tryCompare(made.popup, "visible", false)
    }

    // The font list: Down and Up move through the options, and the keys
    // come back on the pill, which names the font just chosen.
    function test_settingsListByArrows() {
        const made = createTemporaryQmlObject(scene(`Item { id: popup }`,
            `SettingsPicker { id: opener; x: 20; y: 20; width: 200
                              options: [{ text: "Default", value: "" }, { text: "Lora", value: "Lora" },
                                        { text: "Off", value: "off", enabled: false },
                                        { text: "Volkhov", value: "Volkhov" }]
                              currentValue: "Lora"; Accessible.name: "Font: " + text
                              onChosen: value => currentValue = value }`), testCase)
        const window = made.opener.Window.window
        made.opener.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryCompare(made.opener.list, "opened", true)
        tryVerify(() => window.activeFocusItem && window.activeFocusItem.text === "Lora")
        keyClick(Qt.Key_Down)
        compare(window.activeFocusItem.text, "Volkhov", "passing over what cannot be chosen")
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        compare(window.activeFocusItem.text, "Default")
        keyClick(Qt.Key_Up)
        compare(window.activeFocusItem.text, "Default")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        const before = AccessibleProbe.focusEvents().length
        keyClick(Qt.Key_Return)
        tryCompare(made.opener.list, "visible", false)
        compare(made.opener.currentValue, "Volkhov")
        tryVerify(() => made.opener.activeFocus)
        const told = heard(before).map(e => e.name)
        compare(told[told.length - 1], "Font: Volkhov", JSON.stringify(told))
    }
}
