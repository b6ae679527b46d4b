import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtTest
import Controls
import EpubReader
import PaperloomDesktop
import PaperloomTest
import Themes

// The reader's settings sheet on a paper of one's own, as drawn: every mark a
// person reads or works in it (each text, each icon of a control, each
// switch's pill and handle, on and off) stands out from what it lies on, as
// the page's text does on that paper. The marks are found by walking the
// sheet itself, every section opened, so that a control added to the sheet
// later is measured too. The sheet lies in the reader's own colour set made
// from the reading theme, as in the reader.
TestCase {
    id: testCase
    name: "SettingsOnPaper"
    width: 600
    height: 1800
    visible: true
    when: windowShown

    Component {
        id: hostComponent
        Item {
            id: host
            property var readingTheme: Theme.readingTheme("white", {})
            property alias sheet: sheet
            width: testCase.width
            height: testCase.height
            ThemeScope.color: ReadingColors { readingTheme: host.readingTheme }

            Rectangle {
                anchors.fill: parent
                color: host.ThemeScope.color.background
            }

            EpubReaderSettingsPopup {
                id: sheet
                x: 300
                width: 248
                height: host.height
                readingTheme: host.readingTheme
            }
        }
    }

    // Very light, mid-grey, dark and saturated papers, and greys either side
    // of where the inks turn from darker to lighter.
    readonly property var papers: ["#fdfdfd", "#f4f8ff", "#808080", "#7a7a7a", "#767676", "#707070",
                                   "#1a1a2e", "#2c7aff", "#3d7ef5", "#e0115f", "#00a86b", "#ffd700"]

    function initTestCase() {
        tryVerify(() => DataStore.ready, 10000)
    }

    function init() {
        DataStore.settings.epubReflowableSettings = {}
        DataStore.settings.epubFixedLayoutSettings = {}
    }

    function isIn(item, kind, top) {
        for (let at = item; at && at !== top; at = at.parent) {
            if (at instanceof kind)
                return true
        }
        return false
    }

    function within(item, top) {
        for (let at = item; at; at = at.parent) {
            if (at === top)
                return true
        }
        return false
    }

    // Every mark of the sheet's column that is shown: each text, each icon
    // drawn by a control, each switch's pill with its handle. What is shown
    // of a switch is its indicator alone; a picture that no control draws (the
    // margins' page, in its own colours) is an illustration.
    function marks(sheet) {
        const found = []
        const column = sheet.contentItem.contentItem
        const walk = item => {
            if (!item.visible || item.opacity === 0)
                return
            if (item instanceof T.Switch) {
                found.push({ item: item.indicator, kind: "mark", name: "switch " + (item.Accessible.name || item.text)
                                                                        + (item.checked ? " on" : " off") })
                return
            }
            if (item instanceof Text && item.text !== "" && item.width > 0)
                found.push({ item: item, kind: "text", name: "text \u201c" + item.text + "\u201d" })
            else if (item instanceof Image && String(item.source) !== "" && isIn(item, T.AbstractButton, column))
                found.push({ item: item, kind: "mark", name: "icon " + item.objectName + " " + item.source })
            const kids = item.children
            for (let i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(column)
        return found
    }

    // An undrawn box round a mark a few pixels wider each way: a mark that
    // fills its own box (the one-pixel minus of an open section) is measured
    // against what lies round it.
    Component {
        id: probeComponent
        Item {
            required property Item mark
            readonly property int margin: 3
            x: -margin
            y: -margin
            width: mark.width + 2 * margin
            height: mark.height + 2 * margin
        }
    }

    // The mark brought into the sheet's view, drawn there, then measured.
    function measured(sheet, mark) {
        const view = sheet.contentItem
        const at = mark.item.mapToItem(view.contentItem, 0, 0)
        if (at.y < view.contentY || at.y + mark.item.height > view.contentY + view.height) {
            view.contentY = Math.max(0, Math.min(at.y - 40, view.contentHeight - view.height))
            waitForRendering(view)
        }
        if (mark.kind === "text")
            return DrawnContrast.measure(mark.item)
        const probe = probeComponent.createObject(mark.item, { mark: mark.item })
        const drawn = DrawnContrast.measure(probe)
        probe.destroy()
        return drawn
    }

    // The colour a mark is drawn in.
    function inkOf(mark) {
        const item = mark.item
        return item.border && item.border.width > 0 ? item.border.color : item.color
    }

    // Where its strokes are drawn most fully, a control's mark stands out by
    // 3:1 (the least for what is not text) and a text by 4.5:1 from what it
    // lies on, a pill's name on its fill too. Thin marks are
    // drawn on whole pixels, so that even a one-pixel stroke in black or
    // white on a mid grey or a saturated paper shows its whole colour.
    function check(sheet, mark, paper, failures) {
        const drawn = measured(sheet, mark)
        verify(drawn.pixels > 0, mark.name + " is grabbed")
        const ink = Qt.darker(inkOf(mark), 1.0)
        const wanted = mark.kind === "text" ? 4.5 : 3
        // Read to two places, as a ratio is told.
        const ok = drawn.ink > 0 && Math.round(drawn.darkest * 100) / 100 >= wanted
        if (!ok) {
            failures.push(mark.name + " in " + ink + " on " + paper + ": " + (drawn.ink > 0
                          ? "darkest " + drawn.darkest.toFixed(2) + ", median " + drawn.median.toFixed(2)
                            + " over " + drawn.ink + " ink pixels on " + drawn.ground
                          : "no ink stands out from " + drawn.ground))
            console.warn("does not stand out: " + failures[failures.length - 1])
        }
    }

    function openedSheet(paper) {
        const host = createTemporaryObject(hostComponent, testCase,
                                           { readingTheme: Theme.readingTheme("white", { paper: paper }) })
        verify(host)
        host.sheet.open()
        tryCompare(host.sheet, "opened", true)
        waitForRendering(host.sheet.contentItem)
        return host.sheet
    }

    function sections(sheet) {
        const found = []
        const walk = item => {
            if (item instanceof SettingsSection && item.visible)
                found.push(item)
            const kids = item.children
            for (let i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(sheet.contentItem.contentItem)
        return found
    }

    function test_marksOnOwnPaper_data() {
        return papers.map(paper => ({ tag: paper, paper: paper }))
    }

    function test_marksOnOwnPaper(data) {
        const sheet = openedSheet(data.paper)
        const failures = []
        const closed = marks(sheet)
        const sectionList = sections(sheet)
        verify(sectionList.length >= 5, "the sheet's sections: " + sectionList.length)
        // The sections closed: their plus marks.
        for (const mark of closed)
            check(sheet, mark, data.paper, failures)
        // Every section open, the paragraph spacing's own steps shown.
        for (const section of sectionList)
            section.expanded = true
        const spacing = findChild(sheet.contentItem, "paragraphSpacingSection")
        spacing.overridden = true
        waitForRendering(sheet.contentItem)
        const open = marks(sheet)
        verify(open.length > closed.length, "opening the sections shows more: " + closed.length + " → " + open.length)
        for (const mark of open)
            check(sheet, mark, data.paper, failures)
        // Both states of every kind of switch were measured.
        const switches = open.filter(mark => mark.name.startsWith("switch "))
        verify(switches.some(mark => mark.name.endsWith(" on")), "a switch on")
        verify(switches.some(mark => mark.name.endsWith(" off")), "a switch off")
        verify(failures.length === 0, failures.length + " of " + (closed.length + open.length)
               + " marks do not stand out:\n" + failures.join("\n"))
    }
}
