import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import ComicViewTest
import EpubReader
import PaperloomTest

// The comic view over the real ComicBook and comic page provider, the real
// spreads and swipe, and the real settings of DataStore.
Item {
    id: host
    width: 800
    height: 600

TestCase {
    id: testCase
    name: "ComicDocView"
    when: windowShown

    ReaderPanels {
        id: testPanels
    }

    Component {
        id: viewComponent
        ComicDocView {
            remoteId: -1
            localId: 1
            highlightsModel: null
        }
    }

    // The reader host's sheet, as the host hands it in.
    Component {
        id: sheetComponent
        EpubReaderSettingsPopup {}
    }

    SignalSpy {
        id: positionSpy
        signalName: "updateReadingPosition"
    }

    function initTestCase() {
        tryVerify(() => DataStore.ready, 10000)
        // Touching the object installs the comic provider on this engine.
        verify(ComicFiles !== null)
    }

    function init() {
        DataStore.settings.comicSettings = { "page_animation": "none" }
        positionSpy.clear()
    }

    function openView(source, w, h, extra) {
        testPanels.settingsOpen = false
        testPanels.viewportWidth = w
        const props = Object.assign({ source: source, panels: testPanels, width: w, height: h }, extra || {})
        const view = createTemporaryObject(viewComponent, host, props)
        verify(view)
        positionSpy.target = view
        return view
    }

    function openReady(source, w, h, extra) {
        const view = openView(source, w, h, extra)
        tryVerify(() => view.ready, 10000)
        wait(50)
        return view
    }

    function pages(count, width, height) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({ width: width || 600, height: height || 900 })
        return list
    }

    // The view's private object, found by what it offers.
    function privateOf(view) {
        for (let i = 0; i < view.data.length; ++i)
            if (view.data[i].pinchStarted !== undefined)
                return view.data[i]
        fail("no private object")
    }

    function pagedView(view) { return findChild(view, "pagedView") }

    function shownPages(view) {
        const item = pagedView(view).currentItem
        verify(item)
        const result = []
        for (const name of ["firstPage", "secondPage"]) {
            const image = findChild(item, name)
            if (image && image.visible)
                result.push(image.page)
        }
        return result
    }

    function imagesOf(item) {
        const result = []
        for (const name of ["firstPage", "secondPage"]) {
            const image = findChild(item, name)
            if (image && image.visible)
                result.push(image)
        }
        return result
    }

    function test_corpusComics_data() {
        return [
            { tag: "cbz", file: "comic/Captain_Science__001.cbz" },
            { tag: "cbr", file: "comic/Captain_Science__001-cix-cbi.cbr" },
        ]
    }
    function test_corpusComics(data) {
        const view = openReady(ComicFiles.testData(data.file), 800, 600)
        compare(view.pageCount, 5)
        compare(view.currentPage, 1)
        compare(shownPages(view), [0])
        keyClick(Qt.Key_Right)
        tryCompare(view, "currentPage", 2)
        tryVerify(() => shownPages(view).length === 2)
        compare(shownPages(view), [1, 2])
        for (const image of imagesOf(pagedView(view).currentItem))
            tryCompare(image, "status", Image.Ready, 10000)
        // A portrait area has one page per spread.
        view.width = 500
        view.height = 800
        tryVerify(() => JSON.stringify(shownPages(view)) === "[1]")
        compare(view.currentPage, 2)
        for (const image of imagesOf(pagedView(view).currentItem))
            tryCompare(image, "status", Image.Ready, 10000)
    }

    function test_unreadableComic() {
        const view = openView(ComicFiles.testData("comic/Captain_Science__001-cix.cbt"), 800, 600)
        const label = findChild(view, "comicError")
        tryVerify(() => label.visible, 10000)
        compare(label.text, "This comic can't be opened.")
        verify(!view.ready)
        view.jumpToPosition(2)
        compare(view.currentPage, 1)
        compare(findChild(view, "nextPageButton").visible, false)
    }

    function test_brokenPage() {
        const url = ComicFiles.write([{ width: 600, height: 900 }, { broken: true }])
        const view = openReady(url, 500, 800)
        view.jumpToPosition(2)
        tryCompare(view, "currentPage", 2)
        const image = findChild(pagedView(view).currentItem, "firstPage")
        tryCompare(image, "status", Image.Error, 10000)
        const message = findChild(image, "") // the label is the image's only Label child
        let shown = null
        for (let i = 0; i < image.children.length; ++i)
            if (image.children[i].text !== undefined)
                shown = image.children[i]
        verify(shown)
        verify(shown.visible)
        compare(shown.text, "This page can't be shown.")
    }

    function test_decodeSize() {
        // A large page fitted into 400 x 300: zoom 0.1, decoded at 1/8.
        const url = ComicFiles.write(pages(2, 2000, 3000))
        const view = openReady(url, 300, 400)
        const image = findChild(pagedView(view).currentItem, "firstPage")
        fuzzyCompare(image.pageZoom, 400 / 3000, 1e-9)
        compare(image.decodeScale, 0.125 * 2) // 0.133 is past the first eighth
        compare(image.width, Math.round(2000 * 400 / 3000))
        compare(image.decodeSize, Qt.size(500, 750))
        compare(image.sourceSize, Qt.size(500, 750))
        tryCompare(image, "status", Image.Ready, 10000)
    }

    function test_positionSavedOnceAfterQuickTurns() {
        const view = openReady(ComicFiles.write(pages(6)), 500, 800)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(view.currentPage, 4)
        compare(positionSpy.count, 0)
        tryCompare(positionSpy, "count", 1, 3000)
        wait(1200)
        compare(positionSpy.count, 1)
        const record = positionSpy.signalArguments[0][0]
        compare(record["chapter_index"], 3)
        fuzzyCompare(record["percentage"], 50, 1e-9)
        verify(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000Z$/.test(record["updated_at"]))
    }

    function test_closeViewFlushes() {
        const view = openReady(ComicFiles.write(pages(4)), 500, 800)
        view.closeView()
        compare(positionSpy.count, 0)
        keyClick(Qt.Key_Right)
        view.closeView()
        compare(positionSpy.count, 1)
        compare(positionSpy.signalArguments[0][0]["chapter_index"], 1)
        wait(1200)
        compare(positionSpy.count, 1)
    }

    // A page turned just before the book is closed, or before its view goes
    // with the window unclosed, is where the book opens again.
    function test_turnedPageKeptOnClose_data() {
        return [{ tag: "closed", close: true }, { tag: "view gone unclosed", close: false }]
    }
    function test_turnedPageKeptOnClose(data) {
        const url = ComicFiles.write(pages(5))
        const view = openReady(url, 500, 800)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(view.currentPage, 3)
        compare(positionSpy.count, 0)
        if (data.close)
            view.closeView()
        view.destroy()
        wait(0)
        compare(positionSpy.count, 1)
        const kept = positionSpy.signalArguments[0][0]
        compare(kept["chapter_index"], 2)

        const reopened = openReady(url, 500, 800)
        compare(reopened.currentPage, 1)
        reopened.applyReadingPosition(kept)
        compare(reopened.currentPage, 3)
    }

    function test_positionsApplied() {
        const view = openReady(ComicFiles.write(pages(10)), 500, 800)
        view.applyReadingPosition({ "chapter_index": 250, "updated_at": "2026-01-01T10:00:00.000Z" })
        compare(view.currentPage, 10)
        // Earlier than the one on screen: ignored.
        view.applyReadingPosition({ "chapter_index": 3, "updated_at": "2026-01-01T09:59:59.000Z" })
        compare(view.currentPage, 10)
        // Of the same second, told after it: a later save of that second.
        view.applyReadingPosition({ "chapter_index": 3, "updated_at": "2026-01-01T10:00:00.000Z" })
        compare(view.currentPage, 4)
        view.applyReadingPosition({ "chapter_index": -3, "updated_at": "2026-01-01T10:00:01.000Z" })
        compare(view.currentPage, 1)
        view.applyReadingPosition({ "updated_at": "2026-01-01T11:00:00.000Z" })
        compare(view.currentPage, 1)
        wait(1200)
        compare(positionSpy.count, 0)
    }

    // A position of the second this view saved its own in (the echo of an
    // earlier turn of that second) leaves the page where the reader is.
    function test_ownSaveOutweighsItsSecond() {
        const view = openReady(ComicFiles.write(pages(6)), 500, 800)
        keyClick(Qt.Key_Right)
        keyClick(Qt.Key_Right)
        compare(view.currentPage, 3)
        tryCompare(positionSpy, "count", 1, 5000)
        const saved = positionSpy.signalArguments[0][0]
        compare(saved["chapter_index"], 2)
        view.applyReadingPosition({ "chapter_index": 1, "updated_at": saved["updated_at"] })
        compare(view.currentPage, 3)
    }

    function test_earlyPositionsNewestWins_data() {
        return [
            { tag: "newer last", first: ["2026-01-01T10:00:00.000Z", 2], second: ["2026-01-02T10:00:00.000Z", 5] },
            { tag: "newer first", first: ["2026-01-02T10:00:00.000Z", 5], second: ["2026-01-01T10:00:00.000Z", 2] },
            { tag: "one second, later told last", first: ["2026-01-02T10:00:00.000Z", 2], second: ["2026-01-02T10:00:00.000Z", 5] },
        ]
    }
    function test_earlyPositionsNewestWins(data) {
        const view = openView(ComicFiles.write(pages(8)), 500, 800)
        verify(!view.ready)
        view.applyReadingPosition({ "chapter_index": data.first[1], "updated_at": data.first[0] })
        view.applyReadingPosition({ "chapter_index": data.second[1], "updated_at": data.second[0] })
        tryVerify(() => view.ready, 10000)
        tryCompare(view, "currentPage", 6)
        tryCompare(findChild(view, "pagedView"), "currentIndex", 5)
    }

    function test_directionPerLocalBook() {
        DataStore.settings.setReadingDirection(101, "rtl")
        DataStore.settings.setReadingDirection(102, "ltr")
        const url = ComicFiles.write(pages(3), true)
        const first = openReady(url, 500, 800, { localId: 101 })
        const second = openReady(url, 500, 800, { localId: 102 })
        const third = openReady(url, 500, 800, { localId: 103 })
        compare(first.isRtl, true)
        compare(second.isRtl, false)
        // No choice: the book's own (manga) direction.
        compare(third.isRtl, true)
        DataStore.settings.setReadingDirection(101, "")
        DataStore.settings.setReadingDirection(102, "")
    }

    function test_keysFollowDirection_data() {
        return [
            { tag: "ltr", rtl: false, on: Qt.Key_Right, back: Qt.Key_Left },
            { tag: "rtl", rtl: true, on: Qt.Key_Left, back: Qt.Key_Right },
        ]
    }
    function test_keysFollowDirection(data) {
        const view = openReady(ComicFiles.write(pages(4), data.rtl), 500, 800)
        compare(view.isRtl, data.rtl)
        keyClick(data.back)
        compare(view.currentPage, 1)
        keyClick(data.on)
        compare(view.currentPage, 2)
        keyClick(Qt.Key_PageDown)
        compare(view.currentPage, 3)
        keyClick(Qt.Key_Space)
        compare(view.currentPage, 4)
        keyClick(Qt.Key_Space)
        compare(view.currentPage, 4)
        keyClick(data.back)
        compare(view.currentPage, 3)
        keyClick(Qt.Key_Home)
        compare(view.currentPage, 1)
        keyClick(Qt.Key_End)
        compare(view.currentPage, 4)
        keyClick(Qt.Key_Up)
        compare(view.currentPage, 3)
        keyClick(Qt.Key_Down)
        compare(view.currentPage, 4)
        verify(!view.backEnabled)
    }

    function test_keysOffWhileCovered() {
        const view = openReady(ComicFiles.write(pages(4)), 500, 800)
        view.panels.settingsOpen = true
        keyClick(Qt.Key_Right)
        compare(view.currentPage, 1)
        view.panels.settingsOpen = false
        keyClick(Qt.Key_Right)
        compare(view.currentPage, 2)
    }

    function test_buttons_data() {
        return [
            { tag: "ltr", rtl: false },
            { tag: "rtl", rtl: true },
        ]
    }
    function test_buttons(data) {
        const view = openReady(ComicFiles.write(pages(3), data.rtl), 500, 800)
        const prev = findChild(view, "prevPageButton")
        const next = findChild(view, "nextPageButton")
        verify(prev.visible && next.visible)
        verify(!prev.enabled)
        verify(next.enabled)
        compare(next.x, data.rtl ? 16 : 500 - 16 - 16)
        compare(prev.x, data.rtl ? 500 - 16 - 16 : 16)
        mouseClick(next)
        compare(view.currentPage, 2)
        verify(prev.enabled)
        mouseClick(next)
        compare(view.currentPage, 3)
        verify(!next.enabled)
        mouseClick(prev)
        compare(view.currentPage, 2)
    }

    // Where a screen reader is told the arrows are is where they are drawn,
    // in a comic read either way; each still points its own way.
    function test_arrowsReportedWhereDrawn_data() {
        return [
            { tag: "ltr", rtl: false },
            { tag: "rtl", rtl: true },
        ]
    }
    function test_arrowsReportedWhereDrawn(data) {
        const view = openReady(ComicFiles.write(pages(3), data.rtl), 500, 600)
        keyClick(data.rtl ? Qt.Key_Left : Qt.Key_Right)
        compare(view.currentPage, 2)
        const windowBox = AccessibleProbe.drawnRect(testCase.Window.window.contentItem)
        for (const name of ["prevPageButton", "nextPageButton"]) {
            const arrow = findChild(view, name)
            verify(arrow.visible && arrow.enabled && arrow.width > 0 && arrow.height > 0, name)
            const reported = AccessibleProbe.of(arrow)
            compare(reported.name, name === "prevPageButton" ? "Previous Page" : "Next Page")
            const drawn = AccessibleProbe.drawnRect(arrow)
            compare(reported.rect, drawn, name + " reported at " + JSON.stringify(reported.rect)
                                          + ", drawn at " + JSON.stringify(drawn))
            verify(drawn.y >= windowBox.y && drawn.y + drawn.height <= windowBox.y + windowBox.height,
                   name + " inside the window")
            compare(arrow.rotation, 0)
        }
        // The back arrow points away from the comic's start.
        compare(findChild(view, "prevPageButton").contentItem.rotation, data.rtl ? 0 : 180)
        compare(findChild(view, "nextPageButton").contentItem.rotation, data.rtl ? 180 : 0)
    }

    // Where the keyboard is after a place chosen in a panel or a panel put
    // away: on the comic, not in a panel, seen and of a size, told to a
    // screen reader by a name and a place; the keys turn its pages.
    function verifyKeysOnThePage(view, what) {
        const focused = testCase.Window.window.activeFocusItem
        verify(focused, what + ": nothing has the keyboard")
        verify(view.activeFocus, what + ": the keyboard left the comic for " + focused)
        for (let item = focused; item && item !== view; item = item.parent)
            verify(item.objectName !== "contentsPanel" && item.objectName !== "highlightsPanel",
                   what + ": the keyboard is in a panel, on " + focused + " " + focused.objectName)
        verify(focused.visible && focused.width > 0 && focused.height > 0,
               what + ": on an item unseen or of no size: " + focused + " " + focused.objectName)
        const reported = AccessibleProbe.of(focused)
        verify(reported.name !== undefined && reported.name !== ""
               && reported.rect.width > 0 && reported.rect.height > 0,
               what + ": reported as " + JSON.stringify(reported))
        verify(view.keysToBook, what + ": the keys go to the comic")
    }

    // A place chosen in the contents (by the keyboard), the bookmarks or the
    // highlights, or a panel put away with Escape: the keys are back on the
    // comic, beside a docked panel too, and turn its pages.
    function test_keysBackOnThePage_data() {
        return [
            { tag: "contents over the book", panel: "contents", layout: "expanded" },
            { tag: "contents docked", panel: "contents", layout: "docked" },
            { tag: "contents closed by Escape", panel: "contents", layout: "expanded", escape: true },
            { tag: "a bookmark", panel: "contents", layout: "expanded", bookmark: true },
            { tag: "a bookmark, docked", panel: "contents", layout: "docked", bookmark: true },
            { tag: "a highlight", panel: "highlights", layout: "expanded" },
            { tag: "a highlight, docked", panel: "highlights", layout: "docked" },
            { tag: "highlights closed by Escape", panel: "highlights", layout: "expanded", escape: true },
        ]
    }
    function test_keysBackOnThePage(data) {
        const list = pages(6)
        for (let i = 1; i < list.length; ++i)
            list[i].bookmark = "Part " + i
        testPanels.preference = data.layout
        DataStore.settings.comicSettings = { "page_animation": "none", "two_columns": false }
        const view = openReady(ComicFiles.write(list), 800, 600)
        compare(testPanels.docked, data.layout === "docked")
        view.jumpToPosition(3)
        const start = view.currentPage
        verify(start > 1, "inside the comic")
        let chosen = null
        if (data.panel === "contents") {
            testPanels.open("contents")
            tryVerify(() => findChild(view, "tocTree") !== null && findChild(view, "tocTree").visible, 10000)
            const tree = findChild(view, "tocTree")
            findChild(view, "contentsTab").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(tree.activeFocus, "on the contents")
            keyClick(Qt.Key_Down)
            if (data.bookmark) {
                let panel = tree
                while (panel && panel.bookmarkChosen === undefined)
                    panel = panel.parent
                chosen = () => panel.bookmarkChosen({ chapter_index: 4 })
            }
        } else {
            testPanels.open("highlights")
            tryVerify(() => findChild(view, "highlightsList") !== null, 10000)
            let panel = findChild(view, "highlightsList")
            while (panel && panel.goToLocation === undefined)
                panel = panel.parent
            panel.forceActiveFocus()
            verify(findChild(view, "highlightsPanel").activeFocus, "on the highlights")
            chosen = () => panel.goToLocation(4, 7, 0, 0, 0)
        }
        if (data.escape) {
            keyClick(Qt.Key_Escape)
            tryVerify(() => !testPanels.isShown(data.panel), 5000, "the panel went away")
        } else {
            if (chosen)
                chosen()
            else
                keyClick(Qt.Key_Return)
            tryVerify(() => view.currentPage !== start, 5000, "went there")
            tryVerify(() => testPanels.isShown(data.panel) === (data.layout === "docked"), 5000,
                      "the panel stays only where it is docked")
        }
        wait(50)
        verifyKeysOnThePage(view, data.tag)
        const before = view.currentPage
        keyClick(Qt.Key_Right)
        tryVerify(() => view.currentPage !== before, 5000, "the key turned the page")
        testPanels.closeAll()
        testPanels.preference = "expanded"
    }

    // A highlight chosen in its panel the moment the panel is in the window,
    // while the rest of it is still being made: the comic goes there.
    // Docked, and over the book, where the panel is put away once a
    // highlight is chosen: still being made, it goes after its handler.
    function test_highlightChosenAsThePanelComes_data() {
        return [ { tag: "docked", layout: "docked" }, { tag: "over the book", layout: "expanded" } ]
    }

    function test_highlightChosenAsThePanelComes(data) {
        testPanels.preference = data.layout
        DataStore.settings.comicSettings = { "page_animation": "none", "two_columns": false }
        const view = openReady(ComicFiles.write(pages(6)), 800, 600)
        view.jumpToPosition(2)
        compare(view.currentPage, 2)
        const loader = findChild(view, "highlightsLoader")
        verify(loader)
        let chosenWhile = -1
        const choose = () => {
            if (chosenWhile !== -1 || loader.children.length === 0)
                return
            chosenWhile = loader.status
            loader.children[0].goToLocation(4, 7, 0, 0, 0)
        }
        loader.childrenChanged.connect(choose)
        testPanels.open("highlights")
        tryVerify(() => chosenWhile !== -1, 10000, "the panel came")
        loader.childrenChanged.disconnect(choose)
        compare(chosenWhile, Loader.Loading)
        tryCompare(view, "currentPage", 5, 5000)
        if (data.layout === "docked")
            tryCompare(loader, "status", Loader.Ready, 10000)
        else
            tryVerify(() => !testPanels.isShown("highlights") && loader.status === Loader.Null, 5000, "put away")
        testPanels.closeAll()
        testPanels.preference = "expanded"
    }

    function test_jumpHistory() {
        const view = openReady(ComicFiles.write(pages(6)), 500, 800)
        view.jumpToPosition(5)
        compare(view.currentPage, 5)
        verify(view.backEnabled)
        view.back()
        compare(view.currentPage, 1)
        verify(view.forwardEnabled)
        view.forward()
        compare(view.currentPage, 5)
        view.jumpToPosition(60)
        compare(view.currentPage, 5)
        view.goToBookmark({ page: 2 })
        compare(view.currentPage, 2)
        verify(view.bookmarkInView({ "chapter_index": 1 }))
        verify(!view.bookmarkInView({ page: 3 }))
        compare(view.bookmarkHere(), { "title": "Page 2", "chapter_index": 1, "page_position_in_chapter": 0,
                                       "page_position_in_book": 1 / 6, "page": 2 })
    }

    function test_zoomButtons() {
        DataStore.settings.comicSettings = { "page_animation": "none", "scale_mode": "page_fit" }
        const view = openReady(ComicFiles.write(pages(3)), 500, 800)
        view.zoomIn()
        compare(DataStore.settings.comicSettings["scale_mode"], "off")
        fuzzyCompare(DataStore.settings.comicSettings["scale"], 1.1, 1e-9)
        const image = findChild(pagedView(view).currentItem, "firstPage")
        fuzzyCompare(image.pageZoom, Math.min(500 / 600, 800 / 900) * 1.1, 1e-9)
        view.zoomOut()
        view.zoomOut()
        fuzzyCompare(DataStore.settings.comicSettings["scale"], 0.9, 1e-9)
    }

    function test_wheelZoom() {
        DataStore.settings.comicSettings = { "page_animation": "none", "scale_mode": "off", "scale": 1 }
        const view = openReady(ComicFiles.write(pages(3)), 500, 800)
        mouseWheel(view, 250, 400, 0, 360, Qt.NoButton, Qt.ControlModifier)
        tryVerify(() => Math.abs(DataStore.settings.comicSettings["scale"] - 1.3) < 1e-9)
        compare(view.currentPage, 1)
    }

    function test_wheelTurns() {
        const view = openReady(ComicFiles.write(pages(3)), 500, 800)
        mouseWheel(view, 250, 400, 0, -120)
        compare(view.currentPage, 2)
        // The cooldown drops the next notch.
        mouseWheel(view, 250, 400, 0, -120)
        compare(view.currentPage, 2)
        wait(350)
        mouseWheel(view, 250, 400, 0, 120)
        compare(view.currentPage, 1)
    }

    function test_doubleClickZoom() {
        DataStore.settings.comicSettings = { "page_animation": "none", "scale_mode": "page_fit" }
        const view = openReady(ComicFiles.write(pages(3)), 500, 800)
        const d = privateOf(view)
        d.toggleZoom(250, 400)
        compare(DataStore.settings.comicSettings["scale_mode"], "off")
        fuzzyCompare(DataStore.settings.comicSettings["scale"], 3, 1e-9)
        d.toggleZoom(250, 400)
        compare(DataStore.settings.comicSettings["scale_mode"], "page_fit")
        // In Off at 80 %, in to 240 % and back to 80 %.
        DataStore.settings.comicSettings = { "page_animation": "none", "scale_mode": "off", "scale": 0.8 }
        d.toggleZoom(250, 400)
        fuzzyCompare(DataStore.settings.comicSettings["scale"], 2.4, 1e-9)
        d.toggleZoom(250, 400)
        fuzzyCompare(DataStore.settings.comicSettings["scale"], 0.8, 1e-9)
        compare(DataStore.settings.comicSettings["scale_mode"], "off")
    }

    function test_pinch() {
        DataStore.settings.comicSettings = { "page_animation": "none", "scale_mode": "off", "scale": 2 }
        const view = openReady(ComicFiles.write(pages(3)), 500, 800)
        const d = privateOf(view)
        d.pinchStarted(Qt.point(250, 400))
        const spread = pagedView(view).currentItem.content
        compare(spread.transform.length, 1)
        d.pinchScaled(10)
        compare(spread.transform[0].xScale, 2)
        d.pinchFinished()
        compare(spread.transform.length, 0)
        fuzzyCompare(DataStore.settings.comicSettings["scale"], 4, 1e-9)
        d.pinchStarted(Qt.point(250, 400))
        d.pinchScaled(1.005)
        d.pinchFinished()
        fuzzyCompare(DataStore.settings.comicSettings["scale"], 4, 1e-9)
    }

    function test_slide() {
        DataStore.settings.comicSettings = { "page_animation": "slide" }
        const view = openReady(ComicFiles.write(pages(3)), 500, 800)
        const list = pagedView(view)
        keyClick(Qt.Key_Right)
        // The reading page is the new one from the start of the slide.
        compare(view.currentPage, 2)
        verify(list.contentX < 500)
        tryCompare(list, "contentX", 500, 2000)
        tryCompare(list, "currentIndex", 1)
    }

    function test_scrolled() {
        DataStore.settings.comicSettings = { "page_animation": "none", "scrolling_view": true }
        const view = openReady(ComicFiles.write(pages(5)), 500, 800)
        const scrolled = findChild(view, "scrolledView")
        verify(scrolled.visible)
        verify(!findChild(view, "nextPageButton").visible)
        keyClick(Qt.Key_PageDown)
        compare(view.currentPage, 2)
        tryVerify(() => scrolled.contentY > 0)
        const rowTop = scrolled.contentY
        keyClick(Qt.Key_Down)
        fuzzyCompare(scrolled.contentY, rowTop + 80, 1)
        // At the bottom the fourth spread's row is at the top.
        scrolled.contentY = scrolled.contentHeight - scrolled.height
        tryCompare(view, "currentPage", 4)
        tryCompare(positionSpy, "count", 1, 3000)
        compare(positionSpy.signalArguments[0][0]["chapter_index"], 3)
    }

    function test_panelsOpenWithoutStoring() {
        const view = openReady(ComicFiles.write(pages(6)), 500, 800)
        const before = JSON.stringify(DataStore.settings.comicSettings)
        const contents = findChild(view, "contentsPanel")
        const highlights = findChild(view, "highlightsPanel")
        testPanels.open("contents")
        tryVerify(() => contents.shown)
        testPanels.open("highlights")
        tryVerify(() => highlights.shown)
        wait(200)
        compare(JSON.stringify(DataStore.settings.comicSettings), before)
        compare(positionSpy.count, 0)
        testPanels.closeAll()
    }

    // The panels, made by loaders, are handed the view's contents model,
    // not a property of their own of the same name.
    function test_panelsGetTheContentsModel() {
        const view = openReady(ComicFiles.write(pages(4)), 500, 800)
        testPanels.open("contents")
        tryVerify(() => findChild(view, "tocTree") !== null)
        const tree = findChild(view, "tocTree")
        verify(tree.model !== null && tree.model !== undefined)
        verify(typeof tree.model.indexForChapterFragment === "function")
        testPanels.open("highlights")
        tryVerify(() => findChild(view, "highlightsList") !== null)
        let panel = findChild(view, "highlightsList")
        while (panel && panel.tocModel === undefined)
            panel = panel.parent
        verify(panel)
        verify(panel.tocModel !== null && panel.tocModel !== undefined)
        verify(typeof panel.tocModel.indexForChapterFragment === "function")
        testPanels.closeAll()
    }

    function test_keysOffWhileContentsFocused() {
        const view = openReady(ComicFiles.write(pages(4)), 500, 800)
        const contents = findChild(view, "contentsPanel")
        testPanels.open("contents")
        tryVerify(() => contents.shown)
        contents.forceActiveFocus()
        verify(!view.keysToBook)
        testPanels.closeAll()
        // The focus moving elsewhere gives the keys back.
        host.forceActiveFocus()
        tryVerify(() => view.keysToBook)
    }

    function test_settingsSheetHook() {
        const view = openReady(ComicFiles.write(pages(3)), 500, 800, { fixedLayoutSettingsSheet: sheetComponent })
        const loader = findChild(view, "settingsLoader")
        verify(!loader.active)
        testPanels.settingsOpen = true
        tryVerify(() => loader.item !== null)
        tryCompare(loader.item, "opened", true)
        compare(loader.item.width, 248)
        compare(loader.item.height, loader.height)
        testPanels.settingsOpen = false
        tryVerify(() => loader.item === null)
    }

    function openSheet(view) {
        const loader = findChild(view, "settingsLoader")
        testPanels.settingsOpen = true
        tryVerify(() => loader.item !== null)
        tryCompare(loader.item, "opened", true)
        waitForRendering(loader.item.contentItem)
        return loader.item
    }

    function sheetChild(sheet, name) {
        const found = findChild(sheet.contentItem, name)
        verify(found, name)
        return found
    }

    function openSection(sheet, name) {
        const section = sheetChild(sheet, name)
        const view = sheet.contentItem
        const header = findChild(section, "sectionHeader")
        view.contentY = Math.max(0, Math.min(header.mapToItem(view.contentItem, 0, 0).y - 40,
                                             view.contentHeight - view.height))
        waitForRendering(view)
        mouseClick(header)
        verify(section.expanded)
        waitForRendering(section)
        return section
    }

    function clickIn(sheet, item) {
        const view = sheet.contentItem
        view.contentY = Math.max(0, Math.min(item.mapToItem(view.contentItem, 0, 0).y - 40,
                                             view.contentHeight - view.height))
        waitForRendering(view)
        mouseClick(item)
    }

    // Opening the sheet shows the comic's settings as they are (presets
    // left out, a fixed-layout book's rows) and stores nothing.
    function test_settingsSheetBindsAndStoresNothing_data() {
        return [
            { tag: "defaults", settings: { "page_animation": "none" }, direction: "" },
            { tag: "two pages, even, scrolled, width fill, sepia, rtl",
              settings: { "page_animation": "slide", "two_columns": true, "spreads": "even", "scrolling_view": true,
                          "scale_mode": "fill_width", "color_scheme": "sepia" }, direction: "rtl" },
            { tag: "one page, odd, none chosen direction ltr",
              settings: { "page_animation": "none", "two_columns": false, "spreads": "odd" }, direction: "ltr" },
        ]
    }
    function test_settingsSheetBindsAndStoresNothing(data) {
        DataStore.settings.comicSettings = data.settings
        DataStore.settings.setReadingDirection(1, data.direction)
        const view = openReady(ComicFiles.write(pages(6)), 900, 600, { fixedLayoutSettingsSheet: sheetComponent })
        const before = JSON.stringify(DataStore.settings.comicSettings)
        const directionsBefore = JSON.stringify(DataStore.settings.readingDirections)
        const d = privateOf(view)
        const sheet = openSheet(view)
        compare(sheet.isFixedLayout, true)
        compare(sheet.showsPresets, false)
        compare(findChild(sheet.contentItem, "presetSelect"), null)
        compare(sheet.isVerticalScrollingEnabled, d.scrolling)
        compare(sheet.twoColumns, d.twoColumns)
        compare(sheet.isOddSpread, d.oddSpreads)
        compare(sheet.zoomMode, d.zoomMode)
        compare(sheet.colorScheme, view.colorScheme)
        compare(sheet.readingDirection, data.direction)
        compare(sheet.pageAnimation, view.pageAnimation)
        verify(sheetChild(sheet, "scaleSection").visible)
        verify(!sheetChild(sheet, "fontPicker").visible)
        wait(200)
        compare(JSON.stringify(DataStore.settings.comicSettings), before)
        compare(JSON.stringify(DataStore.settings.readingDirections), directionsBefore)
        testPanels.settingsOpen = false
        DataStore.settings.setReadingDirection(1, "")
    }

    function test_settingsSheetStoresChoices() {
        DataStore.settings.comicSettings = { "page_animation": "slide", "two_columns": false, "spreads": "odd" }
        const view = openReady(ComicFiles.write(pages(6)), 900, 600, { fixedLayoutSettingsSheet: sheetComponent })
        const sheet = openSheet(view)
        const d = privateOf(view)

        clickIn(sheet, findChild(sheetChild(sheet, "colorSchemes"), "colorScheme_night"))
        compare(DataStore.settings.comicSettings["color_scheme"], "night")
        tryCompare(sheet, "colorScheme", "night")

        const animation = openSection(sheet, "pageAnimationSection")
        clickIn(sheet, findChild(animation, "option0"))
        compare(DataStore.settings.comicSettings["page_animation"], "none")

        const scale = openSection(sheet, "scaleSection")
        clickIn(sheet, findChild(scale, "option1"))
        compare(DataStore.settings.comicSettings["scale_mode"], "fill_width")
        compare(d.zoomMode, Settings.Fill_Width)

        const two = findChild(sheetChild(sheet, "columnsOption"), "twoColumnButton")
        clickIn(sheet, two)
        compare(DataStore.settings.comicSettings["two_columns"], true)
        clickIn(sheet, two)
        compare(DataStore.settings.comicSettings["two_columns"], null)
        compare(d.twoColumns, null)

        tryVerify(() => sheetChild(sheet, "spreadsSection").visible)
        const spreadsSection = openSection(sheet, "spreadsSection")
        clickIn(sheet, findChild(spreadsSection, "evenSpreads"))
        compare(DataStore.settings.comicSettings["spreads"], "even")
        compare(sheet.isOddSpread, false)

        clickIn(sheet, findChild(sheetChild(sheet, "verticalScrolling"), "settingsToggleSwitch"))
        compare(DataStore.settings.comicSettings["scrolling_view"], true)
        compare(d.scrolling, true)
        testPanels.settingsOpen = false
    }

    // Two comics added from this computer (remote id -1 both) keep their own
    // direction, chosen in the sheet: it is stored by the local id.
    function test_settingsSheetDirectionByLocalId() {
        DataStore.settings.setReadingDirection(1, "")
        DataStore.settings.setReadingDirection(2, "")
        const first = openReady(ComicFiles.write(pages(4)), 900, 600,
                                { fixedLayoutSettingsSheet: sheetComponent, localId: 1 })
        let sheet = openSheet(first)
        clickIn(sheet, findChild(openSection(sheet, "directionSection"), "option2"))
        compare(DataStore.settings.readingDirection(1), "rtl")
        compare(DataStore.settings.readingDirection(-1), "")
        tryVerify(() => first.isRtl)
        testPanels.settingsOpen = false
        first.destroy()

        const second = openReady(ComicFiles.write(pages(4)), 900, 600,
                                 { fixedLayoutSettingsSheet: sheetComponent, localId: 2 })
        sheet = openSheet(second)
        compare(sheet.readingDirection, "")
        clickIn(sheet, findChild(openSection(sheet, "directionSection"), "option1"))
        compare(DataStore.settings.readingDirection(2), "ltr")
        compare(DataStore.settings.readingDirection(1), "rtl")
        // Auto gives the comic its own direction back.
        clickIn(sheet, findChild(findChild(sheet.contentItem, "directionSection"), "option0"))
        compare(DataStore.settings.readingDirection(2), "")
        testPanels.settingsOpen = false
        DataStore.settings.setReadingDirection(1, "")
    }

    function test_settingsSheetClosingClosesSettings() {
        const view = openReady(ComicFiles.write(pages(3)), 900, 600, { fixedLayoutSettingsSheet: sheetComponent })
        const sheet = openSheet(view)
        sheet.close()
        tryCompare(testPanels, "settingsOpen", false)
        tryVerify(() => findChild(view, "settingsLoader").item === null)
    }
}
}
