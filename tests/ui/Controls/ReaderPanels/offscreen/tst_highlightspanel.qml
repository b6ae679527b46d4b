import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import PaperloomTest
import Controls
import PaperloomDesktop
import Themes
import ReaderPanelsTest
import PaperloomTest
import Core

// The highlights panel over a real highlights model and table of contents:
// its column, sorting and tag filtering through the proxy, the entry's
// actions (note, Copy, Edit Tags, Delete) and what it hands to its host.
TestCase {
    id: testCase
    name: "HighlightsPanel"
    width: 1200
    height: 900
    visible: true
    when: windowShown

    readonly property double now: Date.now()
    readonly property double day: 24 * 3600 * 1000
    readonly property string markup: "<b>x</b><img src=\"image://recording/highlight\">"

    // Book order by Progress ascending: 2, 4, 3, 1 (chapter, then offset,
    // then the greater y, then the smaller x); the stored percentages run
    // against it. By date the newest is 4, then 2, 3, 1.
    function rows() {
        return [
            { localId: 1, addedAt: now - 3 * day, metadata: {
                chapter_index: 2, start_offset: 10, start_y: 100, start_x: 5, position_percentage: 0.05,
                quote_text: "Alpha", color: "#ff0000", tags: ["b", "c"], chapter_path: ["Part One", "Chapter 2"] } },
            { localId: 2, addedAt: now - day, metadata: {
                chapter_index: 1, start_offset: 50, start_y: 0, start_x: 0, position_percentage: 0.9,
                quote_text: "Beta", color: "#00ff00", tags: ["c"], note: "A note" } },
            { localId: 3, addedAt: now - 2 * day, metadata: {
                chapter_index: 2, start_offset: 10, start_y: 300, start_x: 50, position_percentage: 0.5,
                quote_text: "Gamma", color: "#0000ff" } },
            { localId: 4, addedAt: now, metadata: {
                chapter_index: 2, start_offset: 10, start_y: 300, start_x: 20, position_percentage: 0.1,
                quote_text: "", color: "#ffff00", tags: ["Work"] } }
        ]
    }

    Component {
        id: hostComponent
        Item {
            property alias panel: panel
            property alias highlights: highlights
            property alias toc: toc
            anchors.fill: parent
            TableOfContentsModel {
                id: toc
            }
            BookHighlightsModel {
                id: highlights
                localBookId: 1
            }
            HighlightsPanel {
                id: panel
                anchors.fill: parent
                tocModel: toc
                highlightsModel: highlights
            }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    // The panel as the reader shows it: in the colours of a reading theme,
    // on its paper.
    Component {
        id: paperHostComponent
        Rectangle {
            id: paperHost
            property var readingTheme: Theme.readingTheme("white", {})
            property alias panel: panel
            property alias highlights: highlights
            anchors.fill: parent
            ThemeScope.color: Colors {
                dark: paperHost.readingTheme.dark
                text: paperHost.readingTheme.text
                link: paperHost.readingTheme.link
                surface: paperHost.readingTheme.paper
                background: paperHost.readingTheme.paper
            }
            color: ThemeScope.color.surface
            TableOfContentsModel {
                id: toc
            }
            BookHighlightsModel {
                id: highlights
                localBookId: 1
            }
            HighlightsPanel {
                id: panel
                anchors.fill: parent
                tocModel: toc
                highlightsModel: highlights
            }
        }
    }

    // As the reader's side panel makes it: by an asynchronous loader once
    // the panel is shown, in a frame that need not be laid out yet.
    Component {
        id: loadedHostComponent
        Item {
            id: loadedHost
            property alias loader: loader
            property alias highlights: highlights
            property bool docked: false
            TableOfContentsModel {
                id: toc
            }
            BookHighlightsModel {
                id: highlights
                localBookId: 1
            }
            Loader {
                id: loader
                anchors.fill: parent
                active: false
                asynchronous: true
                sourceComponent: HighlightsPanel {
                    tocModel: toc
                    highlightsModel: highlights
                    docked: loadedHost.docked
                }
            }
        }
    }

    function cleanup() {
        Incubation.restore()
        LogRecorder.clear()
    }

    function make(list) {
        const host = createTemporaryObject(hostComponent, testCase)
        verify(host)
        TocTrees.fill(host.toc, [
            { title: "Opening", href: "ch0.xhtml" },
            { title: "First chapter", href: "ch1.xhtml" },
            { title: "Second chapter", href: "ch2.xhtml" }
        ])
        for (let chapter = 0; chapter < 3; ++chapter)
            host.toc.calculateNavigationLabelsForChapterPath(chapter, "ch" + chapter + ".xhtml")
        HighlightRows.fill(host.highlights, list === undefined ? rows() : list)
        // The proxy sorts and filters on the next turn of the event loop.
        wait(50)
        return host
    }

    function listOf(host) {
        return findChild(host.panel, "highlightsList")
    }

    function order(host) {
        const model = listOf(host).model
        const ids = []
        for (let i = 0; i < model.count; ++i)
            ids.push(model.get(i).localId)
        return ids
    }

    function entryFor(host, localId) {
        const list = listOf(host)
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            const item = list.itemAtIndex(i)
            if (item && item.localId === localId)
                return item
        }
        return null
    }

    function test_column_data() {
        return [
            { tag: "wide, covering", docked: false, width: 1200,
              column: Theme.size.highlightList + 2 * Theme.spacing.l },
            { tag: "docked", docked: true, width: 400, column: 400 },
            { tag: "narrow, covering", docked: false, width: 500, column: 500 }
        ]
    }
    function test_column(data) {
        const host = make()
        host.anchors.fill = undefined
        host.width = data.width
        host.height = 800
        host.panel.docked = data.docked
        const list = listOf(host)
        compare(list.width, data.column)
        compare(list.x, Math.floor((data.width - data.column) / 2 + 0.5))
        tryVerify(() => list.count === 4)
        const entry = entryFor(host, 1)
        compare(entry.width, data.column - 2 * Theme.spacing.l)
        // The entries begin 32 px under the header row (the list reaches a
        // ring's width above them, for the ring round the first).
        list.positionViewAtBeginning()
        compare(list.itemAtIndex(0).mapToItem(host.panel, 0, 0).y,
                Theme.spacing.xs + Theme.size.toolButton + Theme.spacing.xl)
    }

    function test_chipRoomNarrowsHeader() {
        const host = make()
        const sort = findChild(host.panel, "highlightsSort")
        const right = () => sort.mapToItem(host.panel, sort.width, 0).x
        compare(right(), host.panel.width - Theme.spacing.l)
        const listX = listOf(host).x
        host.panel.chipRoom = 48
        compare(right(), host.panel.width - Theme.spacing.l - 48)
        compare(listOf(host).x, listX)
    }

    function test_sortChoices() {
        const host = make()
        const panel = host.panel
        tryVerify(() => JSON.stringify(order(host)) === JSON.stringify([2, 4, 3, 1]), 2000, JSON.stringify(order(host)))
        const steps = [
            { choose: "addedAt", role: "addedAt", order: Qt.DescendingOrder, arrow: "\u2193", ids: [4, 2, 3, 1] },
            { choose: "addedAt", role: "addedAt", order: Qt.AscendingOrder, arrow: "\u2191", ids: [1, 3, 2, 4] },
            { choose: "positionPercentage", role: "positionPercentage", order: Qt.AscendingOrder, arrow: "\u2191",
              ids: [2, 4, 3, 1] },
            { choose: "positionPercentage", role: "positionPercentage", order: Qt.DescendingOrder, arrow: "\u2193",
              ids: [1, 3, 4, 2] }
        ]
        const sort = findChild(panel, "highlightsSort")
        for (const step of steps) {
            mouseClick(sort)
            const menu = sort.menu
            tryCompare(menu, "opened", true)
            const item = findChild(menu.contentItem, "option:" + step.choose)
            verify(item, step.choose)
            mouseClick(item)
            tryCompare(menu, "visible", false)
            compare(panel.sortRole, step.role)
            compare(panel.sortOrder, step.order)
            compare(sort.marker, "\u00a0" + step.arrow)
            tryVerify(() => JSON.stringify(order(host)) === JSON.stringify(step.ids), 2000,
                      step.choose + ": " + JSON.stringify(order(host)))
        }
    }

    function test_filterByTags_data() {
        return [
            { tag: "none chosen", filter: [], ids: [2, 4, 3, 1] },
            { tag: "a or b", filter: ["a", "b"], ids: [1] },
            { tag: "c", filter: ["c"], ids: [2, 1] },
            { tag: "case counts", filter: ["work"], ids: [] },
            { tag: "Work", filter: ["Work"], ids: [4] }
        ]
    }
    function test_filterByTags(data) {
        const host = make()
        host.panel.tagFilter = data.filter
        tryVerify(() => JSON.stringify(order(host)) === JSON.stringify(data.ids), 2000, JSON.stringify(order(host)))
        tryCompare(findChild(host.panel, "highlightsEmpty"), "visible", data.ids.length === 0)
    }

    function test_delayedProxyRefiltersOnce() {
        const host = make()
        tryVerify(() => order(host).length === 4)
        // A burst of choices: nothing changes until the burst is over.
        host.panel.tagFilter = ["a"]
        host.panel.tagFilter = ["c"]
        host.panel.sortRole = "addedAt"
        host.panel.sortOrder = Qt.DescendingOrder
        compare(JSON.stringify(order(host)), JSON.stringify([2, 4, 3, 1]))
        tryVerify(() => JSON.stringify(order(host)) === JSON.stringify([2, 1]), 2000, JSON.stringify(order(host)))
    }

    function test_tagClickChoosesThatTagAlone() {
        const host = make()
        host.panel.tagFilter = ["a", "b"]
        tryVerify(() => order(host).length === 1)
        const entry = entryFor(host, 1)
        const tag = findChild(entry, "highlightTag:c")
        verify(tag)
        compare(tag.textColor, Theme.tagColor("c"))
        mouseClick(tag)
        compare(host.panel.tagFilter, ["c"])
        tryVerify(() => JSON.stringify(order(host)) === JSON.stringify([2, 1]))
        const filter = findChild(host.panel, "highlightsTagsFilter")
        compare(filter.text, "Tags: c")
    }

    function test_tagFilterShownWhileTagsOrChoice() {
        const host = make([
            { localId: 7, addedAt: now, metadata: { chapter_index: 0, quote_text: "Plain" } }
        ])
        const filter = findChild(host.panel, "highlightsTagsFilter")
        verify(!filter.visible)
        host.panel.tagFilter = ["gone"]
        verify(filter.visible)
        tryVerify(() => order(host).length === 0)
        tryVerify(() => findChild(host.panel, "highlightsEmpty").visible)
        host.panel.tagFilter = []
        verify(!filter.visible)
        HighlightRows.add(host.highlights, { localId: 8, addedAt: now, metadata: { tags: ["fresh"] } })
        verify(filter.visible)
        compare(filter.tags, ["fresh"])
        // The choice made in the filter's popover reaches the panel.
        mouseClick(filter)
        const popover = filter.popover
        tryCompare(popover, "opened", true)
        filter.panel.toggle("fresh")
        compare(host.panel.tagFilter, ["fresh"])
        tryVerify(() => JSON.stringify(order(host)) === JSON.stringify([8]))
        popover.close()
    }

    function test_chapterLabels() {
        const host = make([
            { localId: 1, addedAt: now, metadata: { chapter_index: 2, chapter_path: ["Part One", "Chapter 2"], quote_text: "q" } },
            { localId: 2, addedAt: now, metadata: { chapter_index: 1, quote_text: "q", start_offset: 1 } },
            { localId: 3, addedAt: now, metadata: { chapter_index: 9, quote_text: "q", start_offset: 2 } }
        ])
        tryVerify(() => listOf(host).count === 3)
        compare(findChild(entryFor(host, 1), "highlightChapter").text, "Chapter 2")
        compare(findChild(entryFor(host, 2), "highlightChapter").text, "First chapter")
        const none = findChild(entryFor(host, 3), "highlightChapter")
        compare(none.text, "")
        verify(none.width > 0)
    }

    function test_goesOnlyFromChapterQuoteAndPicture() {
        const host = make([
            { localId: 5, addedAt: now, metadata: { chapter_index: 3, start_offset: 12, start_x: 7.5, start_y: 640.25,
                quote_text: "Tap me", note: "A note", tags: ["t"], color: "#ff0000" } },
            { localId: 6, addedAt: now - day, metadata: { chapter_index: 4, start_x: 1, start_y: 2,
                quote_image_url: "image://recording/area", quote_image_width: 300, quote_image_height: 150 } }
        ])
        const spy = createTemporaryObject(spyComponent, testCase, { target: host.panel, signalName: "goToLocation" })
        tryVerify(() => listOf(host).count === 2)
        const entry = entryFor(host, 5)
        mouseClick(findChild(entry, "highlightChapter"), 3, 3)
        compare(spy.count, 1)
        compare(Array.from(spy.signalArguments[0]), [3, 5, 7.5, 640.25, 12])
        mouseClick(findChild(entry, "highlightQuote"), 3, 3)
        compare(spy.count, 2)
        mouseClick(findChild(entry, "highlightTime"), 3, 3)
        mouseClick(findChild(entry, "highlightBar"))
        compare(spy.count, 2)
        const area = entryFor(host, 6)
        verify(!findChild(area, "highlightQuote").visible)
        const picture = findChild(area, "highlightPicture")
        verify(picture)
        compare(picture.width, 300)
        compare(picture.height, 150)
        compare(findChild(area, "highlightBar").height, 150)
        mouseClick(picture, 10, 10)
        compare(spy.count, 3)
        compare(Array.from(spy.signalArguments[2]), [4, 6, 1, 2, -1])
    }

    // The focused go button of an entry, and the entry it is in.
    function entryOf(item) {
        let entry = item
        while (entry && entry.objectName !== "highlight")
            entry = entry.parent
        return entry
    }

    // Tab reaches every highlight, in the list's order, each scrolled into
    // sight as it takes the keyboard, and read by its chapter and quote.
    function test_tabReachesEveryHighlight() {
        const host = make()
        host.anchors.fill = undefined
        host.width = 600
        host.height = 320
        const list = listOf(host)
        tryVerify(() => list.count === 4)
        findChild(host.panel, "highlightsSort").forceActiveFocus(Qt.TabFocusReason)
        const reached = []
        const names = {}
        for (let i = 0; i < 40 && reached.length < 4; ++i) {
            keyClick(Qt.Key_Tab)
            const item = host.Window.activeFocusItem
            if (!item || item.objectName !== "highlightGo")
                continue
            const entry = entryOf(item)
            const place = item.mapToItem(list, 0, 0)
            verify(place.y >= 0 && place.y + item.height <= list.height,
                   "highlight " + entry.localId + " in sight: " + place.y + " of " + list.height)
            verify(item.visualFocus)
            verify(findChild(entry, "highlightGoFocusRing").visible)
            if (reached.indexOf(entry.localId) < 0) {
                reached.push(entry.localId)
                names[entry.localId] = item.Accessible.name
            }
        }
        compare(reached, [2, 4, 3, 1])
        // With the colour, as a person names it, and the note.
        compare(names[1], "Chapter 2: Alpha, Red")
        compare(names[2], "First chapter: Beta, note: A note, Green")
        // No quote: the chapter alone.
        compare(names[4], "Second chapter, Yellow")
    }

    // A quote and a note as they came from the page, broken over lines and
    // indented, are read as one line each, the colour after them.
    function test_entryNameFoldsTheQuotesBlanks_data() {
        return [
            { tag: "lines and tabs", quote: "  Two\n\n  lines\tand   tabs ", note: "", color: "#fed000",
              name: "First chapter: Two lines and tabs, Yellow" },
            { tag: "a note over lines", quote: "Once", note: "Said\r\n   twice\n", color: "#79cf76",
              name: "First chapter: Once, note: Said twice, Green" },
            { tag: "blanks alone", quote: " \n\t ", note: " ", color: "#ff4954", name: "First chapter, Red" }
        ]
    }
    function test_entryNameFoldsTheQuotesBlanks(data) {
        const host = make([{ localId: 5, addedAt: now, metadata: {
            chapter_index: 1, start_offset: 0, quote_text: data.quote, note: data.note, color: data.color } }])
        tryVerify(() => listOf(host).count === 1)
        tryVerify(() => entryFor(host, 5) !== null)
        compare(findChild(entryFor(host, 5), "highlightGo").Accessible.name, data.name)
    }

    // A list longer than the panel: Tab goes down through every highlight
    // in order and Back-Tab back up through them, the list making entries
    // as they scroll into sight (those above again on the way back).
    function test_tabBothWaysThroughALongList() {
        const list = []
        for (let i = 0; i < 16; ++i)
            list.push({ localId: 100 + i, addedAt: now - i * day, metadata: {
                chapter_index: i, start_offset: 0, quote_text: "Quote " + i, tags: i % 3 === 0 ? ["t" + i] : [] } })
        const host = make(list)
        host.anchors.fill = undefined
        host.width = 600
        host.height = 300
        const view = listOf(host)
        tryVerify(() => view.count === 16)
        const walk = (key, from, expected) => {
            from.forceActiveFocus(Qt.TabFocusReason)
            const reached = []
            for (let i = 0; i < 120 && reached.length < expected.length; ++i) {
                keyClick(key)
                const item = host.Window.activeFocusItem
                if (!item || item.objectName !== "highlightGo")
                    continue
                const place = item.mapToItem(view, 0, 0)
                verify(place.y >= 0 && place.y + item.height <= view.height,
                       entryOf(item).localId + " in sight: " + place.y)
                const id = entryOf(item).localId
                if (reached.indexOf(id) < 0)
                    reached.push(id)
            }
            compare(reached, expected)
        }
        const down = list.map(h => h.localId)
        walk(Qt.Key_Tab, findChild(host.panel, "highlightsSort"), down)
        // From the last entry's menu button, up again.
        const last = host.Window.activeFocusItem
        walk(Qt.Key_Backtab, last, down.slice(0, 15).reverse())
    }

    // Up and Down go from anywhere in an entry (its Tab stop, a tag, an
    // action button) to the Tab stop of the entry before or after it, as
    // Tab gives the keys, so that a screen reader hears each highlight by
    // its chapter and quote; the ends stay put; a long list scrolls to the
    // entry reached.
    function test_upAndDownGoFromEntryToEntry() {
        const list = []
        for (let i = 0; i < 16; ++i)
            list.push({ localId: 100 + i, addedAt: now - i * day, metadata: {
                chapter_index: i, start_offset: 0, quote_text: "Quote " + i, tags: i === 1 ? ["t"] : [] } })
        const host = make(list)
        host.anchors.fill = undefined
        host.width = 600
        host.height = 300
        const view = listOf(host)
        tryVerify(() => view.count === 16)
        const keyed = () => {
            const item = host.Window.activeFocusItem
            verify(item && item.objectName === "highlightGo", item ? item.objectName : "nothing")
            verify(item.visualFocus)
            const place = item.mapToItem(view, 0, 0)
            verify(place.y >= 0 && place.y + item.height <= view.height, "in sight: " + place.y)
            return entryOf(item).localId
        }
        findChild(entryFor(host, 100), "highlightGo").forceActiveFocus(Qt.TabFocusReason)
        AccessibleProbe.recordFocusEvents(true)
        try {
            keyClick(Qt.Key_Up)
            compare(keyed(), 100)
            keyClick(Qt.Key_Down)
            compare(keyed(), 101)
            // A screen reader hears the highlight reached, by its quote.
            const heard = AccessibleProbe.focusEvents().map(e => e.name)
            compare(heard.length, 1, JSON.stringify(heard))
            verify(heard[0].indexOf("Quote 1") >= 0, heard[0])
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
        // From the entry's tag and from its menu button.
        keyClick(Qt.Key_Tab)
        compare(host.Window.activeFocusItem.objectName, "highlightTag:t")
        keyClick(Qt.Key_Down)
        compare(keyed(), 102)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        compare(host.Window.activeFocusItem.objectName, "highlightMenuButton")
        keyClick(Qt.Key_Up)
        compare(keyed(), 101)
        for (let i = 0; i < 20; ++i)
            keyClick(Qt.Key_Down)
        compare(keyed(), 115)
    }

    function test_keyGoesToTheHighlight_data() {
        return [
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Enter", key: Qt.Key_Enter },
            { tag: "Space", key: Qt.Key_Space }
        ]
    }
    function test_keyGoesToTheHighlight(data) {
        const host = make()
        const spy = createTemporaryObject(spyComponent, testCase, { target: host.panel, signalName: "goToLocation" })
        tryVerify(() => listOf(host).count === 4)
        const go = findChild(entryFor(host, 3), "highlightGo")
        verify(go)
        go.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(spy.count, 1)
        compare(Array.from(spy.signalArguments[0]), [2, 3, 50, 300, 10])
    }

    function test_pictureFitsTheRoom() {
        const host = make([
            { localId: 6, addedAt: now, metadata: { chapter_index: 0,
                quote_image_url: "image://recording/area", quote_image_width: 300, quote_image_height: 150 } }
        ])
        host.anchors.fill = undefined
        host.height = 800
        const list = listOf(host)
        // Room beside the bar: the entry less the actions and spacings.
        const spare = Theme.size.highlightBar + 2 * Theme.spacing.m + Theme.size.icon
        host.width = 200 + spare + 2 * Theme.spacing.l
        host.panel.docked = true
        tryVerify(() => list.count === 1)
        const picture = findChild(entryFor(host, 6), "highlightPicture")
        tryCompare(picture, "width", 200)
        compare(picture.height, 100)
        compare(findChild(entryFor(host, 6), "highlightBar").height, 100)
    }

    function test_textsArePlain() {
        const host = make([
            { localId: 9, addedAt: now, metadata: { chapter_index: 0, chapter_path: [markup], quote_text: markup,
                note: markup, tags: [markup] } }
        ])
        tryVerify(() => listOf(host).count === 1)
        const entry = entryFor(host, 9)
        for (const name of ["highlightChapter", "highlightQuote", "highlightNoteText"]) {
            const label = findChild(entry, name)
            compare(label.text, markup, name)
            compare(label.textFormat, Text.PlainText, name)
        }
        const tag = findChild(entry, "highlightTag:" + markup)
        verify(tag)
        compare(tag.text, markup)
        const filter = findChild(host.panel, "highlightsTagsFilter")
        host.panel.tagFilter = [markup]
        compare(filter.text, "Tags: " + markup)
        compare(findChild(filter, "tagsFilterCaption").textFormat, Text.PlainText)
    }

    function test_noteUpdates() {
        const host = make()
        const spy = createTemporaryObject(spyComponent, testCase, { target: host.panel, signalName: "noteUpdateRequested" })
        tryVerify(() => listOf(host).count === 4)
        const entry = entryFor(host, 2)
        compare(findChild(entry, "highlightNoteText").text, "A note")
        mouseClick(findChild(entry, "highlightNoteButton"))
        let dialog = null
        tryVerify(() => (dialog = findChild(testCase.Overlay.overlay, "noteTextField")) !== null)
        compare(dialog.text, "A note")
        dialog.text = ""
        const update = findChild(testCase.Overlay.overlay, "noteUpdateButton")
        mouseClick(update)
        compare(spy.count, 1)
        compare(Array.from(spy.signalArguments[0]), [2, ""])
        compare(typeof spy.signalArguments[0][0], "number")
        // The entry shows what the model says, once it says it.
        const changed = rows()[1]
        changed.metadata.note = "Rewritten"
        HighlightRows.update(host.highlights, changed)
        tryCompare(findChild(entryFor(host, 2), "highlightNoteText"), "text", "Rewritten")
        // A highlight without a note: no note row; its button still opens
        // the dialog, empty.
        const plain = entryFor(host, 3)
        verify(!findChild(plain, "highlightNote").visible)
        tryVerify(() => findChild(testCase.Overlay.overlay, "noteTextField") === null)
        mouseClick(findChild(plain, "highlightNoteButton"))
        tryVerify(() => (dialog = findChild(testCase.Overlay.overlay, "noteTextField")) !== null)
        compare(dialog.text, "")
        keyClick(Qt.Key_Escape)
        tryVerify(() => findChild(testCase.Overlay.overlay, "noteTextField") === null)
        compare(spy.count, 1)
    }

    function openMenu(entry) {
        const button = findChild(entry, "highlightMenuButton")
        mouseClick(button)
        const loader = findChild(entry, "highlightMenuLoader")
        tryVerify(() => loader.item !== null && loader.item.opened)
        return loader.item
    }

    function test_copyAndTagsFromMenu() {
        const host = make()
        HighlightRows.setClipboardText("before")
        const tagsSpy = createTemporaryObject(spyComponent, testCase, { target: host.panel, signalName: "tagsEditRequested" })
        tryVerify(() => listOf(host).count === 4)
        const entry = entryFor(host, 1)
        const loader = findChild(entry, "highlightMenuLoader")
        verify(!loader.active)
        let menu = openMenu(entry)
        const copy = findChild(menu.contentItem, "highlightCopy")
        verify(copy.enabled)
        mouseClick(copy)
        compare(HighlightRows.clipboardText(), "Alpha")
        tryCompare(loader, "active", false)
        menu = openMenu(entry)
        mouseClick(findChild(menu.contentItem, "highlightEditTags"))
        compare(tagsSpy.count, 1)
        compare(tagsSpy.signalArguments[0][0], 1)
        tryCompare(loader, "active", false)
        // A second click of the button closes the menu it opened.
        menu = openMenu(entry)
        mouseClick(findChild(entry, "highlightMenuButton"))
        tryCompare(loader, "active", false)
        // No quote: Copy cannot be chosen.
        const empty = entryFor(host, 4)
        menu = openMenu(empty)
        verify(!findChild(menu.contentItem, "highlightCopy").enabled)
        keyClick(Qt.Key_Escape)
        tryCompare(findChild(empty, "highlightMenuLoader"), "active", false)
        compare(HighlightRows.clipboardText(), "Alpha")
    }

    function test_deletionConfirmed_data() {
        return [
            { tag: "cancelled", button: "rejectButton", emitted: 0 },
            { tag: "accepted", button: "acceptButton", emitted: 1 }
        ]
    }
    function test_deletionConfirmed(data) {
        const host = make()
        const spy = createTemporaryObject(spyComponent, testCase, { target: host.panel, signalName: "highlightDeleteRequested" })
        tryVerify(() => listOf(host).count === 4)
        const menu = openMenu(entryFor(host, 3))
        mouseClick(findChild(menu.contentItem, "highlightDelete"))
        let button = null
        tryVerify(() => (button = findChild(testCase.Overlay.overlay, data.button)) !== null && button.visible)
        compare(spy.count, 0)
        mouseClick(button)
        compare(spy.count, data.emitted)
        if (data.emitted)
            compare(spy.signalArguments[0][0], 3)
        tryVerify(() => findChild(testCase.Overlay.overlay, data.button) === null)
        compare(spy.count, data.emitted)
        // The panel deletes nothing itself.
        compare(listOf(host).count, 4)
        HighlightRows.remove(host.highlights, 3)
        tryVerify(() => JSON.stringify(order(host)) === JSON.stringify([2, 4, 1]))
    }

    function test_withoutModel() {
        const host = make()
        host.panel.highlightsModel = null
        tryVerify(() => listOf(host).count === 0)
        const empty = findChild(host.panel, "highlightsEmpty")
        verify(empty.visible)
        compare(empty.text, "No highlights found.")
        compare(empty.x, listOf(host).x + Theme.spacing.l)
        compare(empty.y, listOf(host).y)
        verify(!findChild(host.panel, "highlightsTagsFilter").visible)
    }

    // Tags and the two action buttons take the keyboard focus; a focused
    // tag chooses itself on Return, a focused button turns the accent colour.
    function test_keyboard() {
        const host = make()
        tryVerify(() => listOf(host).count === 4)
        const entry = entryFor(host, 1)
        const tag = findChild(entry, "highlightTag:b")
        tag.forceActiveFocus(Qt.TabFocusReason)
        verify(tag.activeFocus)
        keyClick(Qt.Key_Return)
        compare(host.panel.tagFilter, ["b"])
        const current = entryFor(host, 1)
        const note = findChild(current, "highlightNoteButton")
        compare(note.icon.color, current.ThemeScope.color.text)
        note.forceActiveFocus(Qt.TabFocusReason)
        verify(note.visualFocus)
        compare(note.icon.color, current.ThemeScope.color.accent)
        compare(note.Accessible.name, "Edit your note")
        keyClick(Qt.Key_Tab)
        const menuButton = findChild(current, "highlightMenuButton")
        verify(menuButton.activeFocus)
        compare(menuButton.Accessible.name, "Menu")
        compare(menuButton.icon.color, current.ThemeScope.color.accent)
        keyClick(Qt.Key_Space)
        const loader = findChild(current, "highlightMenuLoader")
        tryVerify(() => loader.item !== null && loader.item.opened)
        keyClick(Qt.Key_Escape)
        tryCompare(loader, "active", false)
    }

    function test_timeAndItsTooltip() {
        const host = make()
        tryVerify(() => listOf(host).count === 4)
        const entry = entryFor(host, 4)
        const time = findChild(entry, "highlightTime")
        compare(time.text, Utils.timeAgoUserFriendly(entry.addedAt))
        compare(time.ToolTip.text, Utils.localizedDateTime(entry.addedAt))
        compare(time.ToolTip.delay, Theme.duration.slow)
        verify(!time.ToolTip.visible)
        mouseMove(time, 2, 2)
        tryVerify(() => time.ToolTip.visible)
    }

    // A line of the Arabic book read right to left, highlighted with a
    // note, in the panel opened after a restart: made asynchronously, a
    // step a frame as on a busy machine, at the window's width or before
    // the window is laid out, then given its size. It is laid out in one
    // go (a polish loop there once froze the window with the panel empty)
    // and drawn as always: the bar beside the quote, the note's icon
    // centred under the bar, the buttons on the right.
    function test_arabicQuoteWithNote_data() {
        const word = "خليّة"
        const line = "مكوّنة سوى من خليّة واحدة وتُدعَى «وحيدة الخليّة». معظم الكائنات الحيّة الأخرى، سواء"
        const paragraph = "سواء كانت نبتة أو حيوانًا أو كائنًا بشريًّا، تتألّف كلّ الموادّ الحيّة على كوكبنا الأرض "
                          + "من خلايا، باستثناء الفيروسات (سنعود إليها لاحقًا). الكائنات الأكثر بساطة، كالبكتيريا "
                          + "مثلًا، ليست " + line + " كانت تنتمي إلى عالم الحيوانات أو النباتات، هي نتيجة اندماج "
                          + "عدد كبير من الخلايا بطريقة معقّدة وشديدة الدقّة."
        return [
            { tag: "line, made covering the window", quote: line, made: 1371, width: 1371, docked: false },
            { tag: "line, made before the window is laid out", quote: line, made: 0, width: 1371, docked: false },
            { tag: "line, made before the window is laid out, docked", quote: line, made: 0, width: 400, docked: true },
            { tag: "line, made docked", quote: line, made: 400, width: 400, docked: true },
            { tag: "word, made covering the window", quote: word, made: 1371, width: 1371, docked: false },
            { tag: "word, made before the window is laid out", quote: word, made: 0, width: 1371, docked: false },
            { tag: "paragraph, made before the window is laid out", quote: paragraph, made: 0, width: 1371, docked: false },
            { tag: "paragraph, made covering, then narrow", quote: paragraph, made: 1371, width: 300, docked: false }
        ]
    }
    function test_arabicQuoteWithNote(data) {
        const loop = "polish\\(\\) loop|called polish\\(\\) inside updatePolish\\(\\)"
        failOnWarning(new RegExp(loop))
        LogRecorder.holdBackRepeatsOf(loop, 20000)
        const note = "Cells, first of all"
        const host = createTemporaryObject(loadedHostComponent, testCase,
                                           { width: data.made, height: data.made > 0 ? 700 : 0, docked: data.docked })
        HighlightRows.fill(host.highlights, [
            { localId: 1, addedAt: now - 5 * 60 * 1000, metadata: {
                chapter_index: 2, start_offset: 120, quote_text: data.quote, note: note, color: "#5fd068",
                chapter_path: ["Commencer la lecture"] } }
        ])
        Incubation.oneStepAFrame(testCase.Window.window)
        host.loader.active = true
        tryCompare(host.loader, "status", Loader.Ready, 60000)
        const list = findChild(host.loader.item, "highlightsList")
        tryVerify(() => list.count === 1 && list.itemAtIndex(0) !== null, 10000)
        Incubation.restore()
        wait(50)
        host.width = data.width
        host.height = 700
        const entry = list.itemAtIndex(0)
        const quote = findChild(entry, "highlightQuote")
        const noteText = findChild(entry, "highlightNoteText")
        tryVerify(() => entry.height > 0 && quote.height > 0 && noteText.height > 0, 2000)
        wait(100)

        const column = data.docked ? data.width : Math.min(data.width, Theme.size.highlightList + 2 * Theme.spacing.l)
        compare(entry.width, column - 2 * Theme.spacing.l, "entry.width")
        verify(quote.visible)
        compare(quote.text, data.quote, "quote.text")
        verify(noteText.visible)
        compare(noteText.text, note, "noteText.text")
        // Where each is laid out (a label's own transform only draws its
        // glyphs centred in their lines).
        const place = item => item.parent.mapToItem(entry, item.x, item.y, item.width, item.height)
        const bar = place(findChild(entry, "highlightBar"))
        const icon = place(findChild(entry, "highlightNoteIcon"))
        const quotePlace = place(quote)
        const notePlace = place(noteText)
        const buttons = place(findChild(entry, "highlightNoteButton"))
        // The bar beside the quote, as tall as it, the quote at least a line.
        compare(bar.x, 0, "bar.x")
        compare(bar.y, quotePlace.y, "bar.y")
        compare(bar.height, quotePlace.height, "bar.height")
        verify(quotePlace.height >= Theme.typography.highlightQuote.lineHeight, quotePlace.height)
        compare(quotePlace.x, Theme.size.highlightBar + Theme.spacing.m, "quotePlace.x")
        // The note under it, its icon centred under the bar.
        compare(icon.x + icon.width / 2, bar.x + bar.width / 2, "icon.x + icon.width / 2")
        compare(icon.y, quotePlace.y + quotePlace.height + Theme.spacing.s, "icon.y")
        verify(notePlace.y >= icon.y, notePlace.y)
        compare(notePlace.x, icon.x + icon.width + Theme.spacing.xs, "notePlace.x")
        // The buttons at the right, the quote and the note up to them.
        compare(buttons.x + buttons.width, entry.width, "buttons.x + buttons.width")
        compare(quotePlace.x + quotePlace.width, buttons.x - Theme.spacing.m, "quotePlace.x + quotePlace.width")
        fuzzyCompare(notePlace.x + notePlace.width, buttons.x - Theme.spacing.m, 1, "notePlace.x + notePlace.width")
        verify(entry.height >= notePlace.y + notePlace.height)
        // Settled: a while later nothing has moved.
        const height = entry.height
        wait(100)
        compare(entry.height, height, "entry.height")
        compare(place(quote), quotePlace, "place(quote)")
        compare(LogRecorder.heldBack(), 0, "polish loop warnings held back")
    }

    // A note is read: its text, as drawn in its thin strokes on the paper
    // of every reading theme, stands out by 4.5:1 over half of its ink.
    function test_noteReadsOnEveryPaper_data() {
        return Theme.readingThemes.map(t => ({ tag: t.name, scheme: t.name }))
    }
    function test_noteReadsOnEveryPaper(data) {
        const theme = Theme.readingTheme(data.scheme, {})
        const host = createTemporaryObject(paperHostComponent, testCase, { readingTheme: theme })
        HighlightRows.fill(host.highlights, [
            { localId: 1, addedAt: now, metadata: { chapter_index: 0, quote_text: "The sea was calm.",
                note: "Remember this for the essay on whales", color: "#5fd068" } }
        ])
        const list = findChild(host.panel, "highlightsList")
        tryVerify(() => list.count === 1 && list.itemAtIndex(0) !== null, 5000)
        const note = findChild(list.itemAtIndex(0), "highlightNoteText")
        tryVerify(() => note.visible && note.width > 0 && note.height > 0)
        waitForRendering(host)
        const drawn = DrawnContrast.measure(note)
        const paper = Qt.darker(theme.paper, 1.0)
        verify(drawn.ink > 100, "the note draws its text: " + JSON.stringify(drawn))
        verify(DrawnContrast.ratio(drawn.ground, paper) < 1.05, "the note lies on the paper " + paper + ": " + drawn.ground)
        verify(drawn.median >= 4.5, "the note as drawn on " + paper + " in " + note.color + ": median "
               + drawn.median.toFixed(2) + ", darkest " + drawn.darkest.toFixed(2) + " over " + drawn.ink + " ink pixels")
    }

    // A quote chosen across lines of the book's source comes with the
    // source's line breaks and indentation: it is drawn as one paragraph,
    // one line where one line holds it, wrapped where the room ends and
    // never broken or pushed right where the source broke its line. Copy
    // still gives the quote as it came.
    function test_quoteFlowsAsOneParagraph() {
        const source = "Call me Ishmael. Some years ago\u2014never mind how long\n        precisely\u2014having"
                       + " little\r\n\t\tor no money"
        const longer = source + ", I thought I would sail about a little and see the watery part of the world. "
                     + "It is a way I have\n      of driving off the spleen and regulating the circulation."
        const host = make([
            { localId: 1, addedAt: now, metadata: { chapter_index: 0, start_offset: 0, quote_text: source, color: "#ff0000" } },
            { localId: 2, addedAt: now, metadata: { chapter_index: 0, start_offset: 1, quote_text: longer, color: "#ff0000" } }
        ])
        const shortQuote = findChild(entryFor(host, 1), "highlightQuote")
        const longQuote = findChild(entryFor(host, 2), "highlightQuote")
        compare(shortQuote.text, "Call me Ishmael. Some years ago\u2014never mind how long precisely\u2014having little or no "
                + "money")
        compare(shortQuote.lineCount, 1)
        verify(longQuote.lineCount >= 2, longQuote.lineCount)
        // Wrapped by the room alone.
        verify(longQuote.text.indexOf("\n") < 0 && longQuote.text.indexOf("  ") < 0, longQuote.text)
        const lineHeight = Theme.typography.highlightQuote.lineHeight
        compare(longQuote.height, longQuote.lineCount * lineHeight)
        // Copy gives the quote as the book gave it.
        HighlightRows.setClipboardText("before")
        const menu = openMenu(entryFor(host, 1))
        mouseClick(findChild(menu.contentItem, "highlightCopy"))
        compare(HighlightRows.clipboardText(), source)
    }
}
