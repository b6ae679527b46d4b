import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtTest
import Controls
import Themes

// What frames the settings sheet: rows, icon buttons, the text-size
// row, the toggle and the section that opens and closes.
TestCase {
    id: testCase
    name: "SettingsFrame"
    width: 400
    height: 600
    visible: true
    when: windowShown

    Component { id: spyComponent; SignalSpy {} }

    // A tab stop before the tested item, so that Tab reaches it.
    Component {
        id: hostComponent
        ColumnLayout {
            property alias start: start
            width: 248
            spacing: 0
            Rectangle { id: start; objectName: "start"; implicitWidth: 10; implicitHeight: 10; activeFocusOnTab: true }
        }
    }

    Component {
        id: rowsComponent
        ColumnLayout {
            property alias zoom: zoom
            property alias middle: middle
            property alias last: last
            width: 248
            spacing: 0
            SettingsZoomRow { id: zoom }
            SettingsRow {
                id: middle
                Item { Layout.fillWidth: true }
                SettingsIconButton { objectName: "dense"; iconName: "text-dense"; text: "Decrease line spacing" }
                Item { Layout.fillWidth: true }
                SettingsIconButton { objectName: "sparse"; iconName: "text-sparse"; text: "Increase line spacing" }
                Item { Layout.fillWidth: true }
            }
            SettingsRow {
                id: last
                Rectangle { objectName: "filler"; Layout.fillWidth: true; implicitHeight: 20 }
            }
        }
    }

    Component {
        id: sectionComponent
        SettingsSection {
            id: section
            property int value: 0
            property int made: 0
            sectionTitle: "Things"
            width: 248
            Rectangle {
                objectName: "made"
                property int shown: section.value
                implicitHeight: 40
                Component.onCompleted: section.made++
            }
        }
    }

    // A sheet's scrolling view with a section low in it.
    Component {
        id: scrolledSectionComponent
        Flickable {
            id: view
            property alias section: lowSection
            property int contentSize: 300
            width: 248
            height: 200
            contentWidth: width
            contentHeight: sheetColumn.implicitHeight
            ColumnLayout {
                id: sheetColumn
                width: view.width
                spacing: 0
                Rectangle { Layout.fillWidth: true; implicitHeight: 180 }
                SettingsSection {
                    id: lowSection
                    sectionTitle: "Low"
                    Rectangle { objectName: "lowContent"; implicitHeight: view.contentSize }
                }
            }
        }
    }

    // Opened near the bottom, the section is scrolled into view; taller
    // than the view, its header stays in sight.
    function test_sectionOpenedLowScrollsIntoView_data() {
        return [
            { tag: "fits", contentSize: 60 },
            { tag: "taller than the view", contentSize: 400 }
        ]
    }

    function test_sectionOpenedLowScrollsIntoView(data) {
        const view = createTemporaryObject(scrolledSectionComponent, testCase, { contentSize: data.contentSize })
        waitForRendering(view)
        compare(view.contentY, 0)
        const section = view.section
        mouseClick(findChild(section, "sectionHeader"))
        verify(findChild(section, "lowContent"))
        if (section.height <= view.height)
            tryCompare(view, "contentY", section.y + section.height - view.height)
        else
            tryCompare(view, "contentY", section.y)
        // Closing scrolls nothing.
        const y = view.contentY
        mouseClick(findChild(section, "sectionHeader"), 5, 5)
        wait(50)
        verify(view.contentY <= y)
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function lines(row) {
        let top = null, bottom = null
        for (let i = 0; i < row.children.length; ++i) {
            const c = row.children[i]
            if (c.objectName === "topLine") top = c
            if (c.objectName === "bottomLine") bottom = c
        }
        return { top: top, bottom: bottom }
    }

    function test_rowsDrawOneLineBetweenNeighbours() {
        const column = createTemporaryObject(rowsComponent, testCase)
        waitForRendering(column)
        // The text-size row starts the run: a line over it and under it.
        compare(lines(column.zoom).top.visible, true)
        compare(lines(column.middle).top.visible, false)
        compare(lines(column.last).top.visible, false)
        compare(lines(column.middle).bottom.visible, true)
        // Rows fill the column; their height is their content's plus 32.
        compare(column.middle.width, 248)
        compare(column.last.height, 20 + 32)
        compare(column.zoom.height, 24 + 32)
        compare(lines(column.last).bottom.y, column.last.height - 1)
        // Hidden, a row takes its lines with it.
        const before = column.implicitHeight
        column.middle.visible = false
        tryCompare(column, "implicitHeight", before - column.middle.implicitHeight)
        tryCompare(column.last, "y", column.zoom.height)
    }

    function test_spacersShareTheFreeWidth() {
        const column = createTemporaryObject(rowsComponent, testCase)
        waitForRendering(column)
        const dense = findChild(column.middle, "dense")
        const sparse = findChild(column.middle, "sparse")
        // Each button counts 24 in the row; its 32 px box reaches 4 beyond.
        compare(dense.width, 32)
        const gap1 = dense.x + 4
        const gap2 = sparse.x + 4 - (dense.x + 4 + 24)
        const gap3 = 248 - (sparse.x + 4 + 24)
        fuzzyCompare(gap1, gap2, 1)
        fuzzyCompare(gap2, gap3, 1)
        const zoomOut = findChild(column.zoom, "zoomOut")
        const zoomIn = findChild(column.zoom, "zoomIn")
        fuzzyCompare(zoomOut.x, zoomIn.x - zoomOut.x - 32, 1)
        fuzzyCompare(zoomOut.x, 248 - zoomIn.x - 32, 1)
    }

    function test_zoomLettersReportEachClick() {
        const column = createTemporaryObject(rowsComponent, testCase)
        waitForRendering(column)
        const outSpy = spy(column.zoom, "zoomOut")
        const inSpy = spy(column.zoom, "zoomIn")
        const zoomOut = findChild(column.zoom, "zoomOut")
        const zoomIn = findChild(column.zoom, "zoomIn")
        for (let i = 0; i < 10; ++i)
            mouseClick(zoomIn)
        mouseClick(zoomOut)
        compare(inSpy.count, 10)
        compare(outSpy.count, 1)
        compare(zoomIn.Accessible.name, "Increase font size")
        compare(zoomOut.Accessible.name, "Decrease font size")
        compare(zoomIn.contentItem.text, "A")
        compare(zoomIn.contentItem.font.pixelSize, 28)
        compare(zoomOut.contentItem.font.pixelSize, 18)
        // A click leaves the keyboard focus where it was.
        verify(!zoomIn.activeFocus)
    }

    function test_iconButtonLook() {
        const column = createTemporaryObject(rowsComponent, testCase)
        waitForRendering(column)
        const dense = findChild(column.middle, "dense")
        const icon = findChild(dense, "icon")
        compare(icon.color, Theme.color.text)
        compare(String(icon.source), "qrc:/qt/qml/PaperloomStyle/resources/icons/text-dense.svg")
        mouseMove(dense, 16, 16)
        tryCompare(dense, "hovered", true)
        compare(icon.color, Theme.color.accent)
        // The tool tip shows after its delay while hovered, not after a press.
        tryCompare(dense.ToolTip, "visible", true, 2000)
        mousePress(dense, 16, 16)
        tryCompare(dense.ToolTip, "visible", false, 1000)
        compare(icon.transform[0].y, 1)
        mouseRelease(dense, 16, 16)
        compare(icon.transform[0].y, 0)
        mouseMove(dense, 18, 18)
        wait(600)
        compare(dense.ToolTip.visible, false)
        mouseMove(column, 240, 200)
        tryCompare(dense, "hovered", false)
        compare(icon.color, Theme.color.text)
        mouseMove(dense, 16, 16)
        tryCompare(dense, "hovered", true)
        tryCompare(dense.ToolTip, "visible", true, 2000)
        mouseMove(column, 240, 200)
        // Options: checkable for accessibility, chosen stays accented.
        compare(dense.Accessible.checkable, false)
        dense.option = true
        dense.chosen = true
        compare(dense.Accessible.checkable, true)
        compare(dense.Accessible.checked, true)
        tryCompare(dense, "hovered", false)
        compare(icon.color, Theme.color.accent)
    }

    function test_toggleReportsTheUsersTurnsOnly() {
        const host = createTemporaryObject(hostComponent, testCase)
        const toggle = Qt.createQmlObject('import Controls; SettingsToggle { text: "Override" }', host)
        waitForRendering(host)
        const toggled = spy(toggle, "toggled")
        toggle.checked = true
        compare(toggled.count, 0)
        const sw = findChild(toggle, "settingsToggleSwitch")
        compare(sw.Accessible.name, "Override")
        compare(sw.Accessible.role, Accessible.CheckBox)
        mouseClick(sw)
        compare(toggled.count, 1)
        compare(toggled.signalArguments[0][0], false)
        compare(toggle.checked, false)
        // The label does not toggle.
        mouseClick(findChild(toggle, "settingsToggleLabel"))
        compare(toggled.count, 1)
        // A long name wraps; the switch stays at the row's end.
        toggle.text = "A very long name of a setting that cannot possibly fit on one line of the sheet"
        waitForRendering(host)
        verify(findChild(toggle, "settingsToggleLabel").lineCount > 1)
        compare(sw.x + sw.width, toggle.width)
    }

    function test_focusByTabNotByClick_data() {
        return [
            { tag: "icon button", source: 'import Controls; SettingsIconButton { iconName: "plus"; text: "More" }' },
            { tag: "zoom letter", source: 'import Controls; SettingsZoomRow {}', child: "zoomOut" },
            { tag: "section header", source: 'import Controls; SettingsSection { sectionTitle: "S" }', child: "sectionHeader" },
        ]
    }

    function test_focusByTabNotByClick(data) {
        const host = createTemporaryObject(hostComponent, testCase)
        const made = Qt.createQmlObject(data.source, host)
        waitForRendering(host)
        const target = data.child ? findChild(made, data.child) : made
        mouseClick(target)
        verify(!target.activeFocus, "a click gave the focus")
        host.start.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(target.activeFocus, "Tab did not reach it")
        verify(target.visualFocus)
    }

    function test_sectionMakesContentOnlyWhileOpen() {
        const section = createTemporaryObject(sectionComponent, testCase)
        waitForRendering(section)
        compare(findChild(section, "made"), null)
        compare(section.made, 0)
        // Closed: the header (16 + 17 + 14) and the line.
        compare(section.height, 48)
        const header = findChild(section, "sectionHeader")
        const icon = findChild(section, "sectionIcon")
        compare(String(icon.source), "qrc:/qt/qml/PaperloomStyle/resources/icons/section-closed.svg")
        compare(icon.color, Theme.color.accent)
        section.value = 3
        mouseClick(header)
        compare(section.expanded, true)
        const first = findChild(section, "made")
        verify(first)
        compare(first.shown, 3)
        tryCompare(section, "height", 48 + 16 + 40 + 16)
        compare(String(icon.source), "qrc:/qt/qml/PaperloomStyle/resources/icons/section-open.svg")
        compare(icon.height, 1)
        compare(icon.color, Theme.color.text)
        mouseClick(header)
        compare(section.expanded, false)
        compare(section.made, 1)
        // Gone once the loader's deferred delete has run.
        tryVerify(() => findChild(section, "made") === null)
        tryCompare(section, "height", 48)
        // Opening again makes it afresh, with the value bound at that moment.
        section.value = 7
        mouseClick(header)
        const second = findChild(section, "made")
        verify(second)
        compare(section.made, 2)
        compare(second.shown, 7)
        compare(header.Accessible.name, "Things")
        compare(header.Accessible.role, Accessible.Button)
    }

    function test_sectionTitleElidesBeforeTheIcon() {
        const section = createTemporaryObject(sectionComponent, testCase, {
            sectionTitle: "A title far too long for the width of a reader's settings sheet to hold" })
        waitForRendering(section)
        const title = findChild(section, "sectionTitle")
        const icon = findChild(section, "sectionIcon")
        verify(title.truncated)
        verify(title.x + title.width <= icon.x - 8 + 0.5)
        // The plus stands on the title's baseline at the right edge.
        compare(icon.x + icon.width, section.width)
        fuzzyCompare(icon.y + icon.height, title.y + title.baselineOffset, 0.5)
    }

    function test_sectionStartsOpenWhenAsked() {
        const section = createTemporaryObject(sectionComponent, testCase, { expanded: true })
        verify(findChild(section, "made"))
        mouseClick(findChild(section, "sectionHeader"))
        compare(section.expanded, false)
    }

    function test_sectionKeyboardToggles() {
        const host = createTemporaryObject(hostComponent, testCase)
        const section = Qt.createQmlObject('import Controls; SettingsSection { sectionTitle: "S" }', host)
        waitForRendering(host)
        host.start.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        const header = findChild(section, "sectionHeader")
        verify(header.activeFocus)
        verify(findChild(section, "sectionFocusRing").visible)
        keyClick(Qt.Key_Space)
        compare(section.expanded, true)
    }

    function test_firstAtRunTimeMovesNothing() {
        const column = createTemporaryObject(rowsComponent, testCase)
        waitForRendering(column)
        const filler = findChild(column.last, "filler")
        const height = column.last.height
        const y = filler.y
        column.last.first = true
        compare(lines(column.last).top.visible, true)
        compare(column.last.height, height)
        compare(filler.y, y)
        // Content that grows grows the row by as much.
        filler.implicitHeight = 50
        tryCompare(column.last, "height", 50 + 32)
    }

    function test_hiddenOpenSectionKeepsItsContent() {
        const host = createTemporaryObject(hostComponent, testCase)
        const section = sectionComponent.createObject(host, { expanded: true })
        waitForRendering(host)
        const before = host.implicitHeight
        section.visible = false
        tryCompare(host, "implicitHeight", before - section.implicitHeight)
        verify(findChild(section, "made"), "the content went with the section")
        section.expanded = false
        tryVerify(() => findChild(section, "made") === null)
        section.destroy()
    }

    function test_sectionWithoutContent() {
        const section = createTemporaryObject(sectionComponent, testCase)
        section.content = null
        mouseClick(findChild(section, "sectionHeader"))
        compare(section.expanded, true)
        tryCompare(section, "height", 48 + 32)
    }
}
