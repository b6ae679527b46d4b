import QtQuick
import QtTest
import QtWebEngine
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import "viewwaits.js" as Waits
import PaperloomTest

TestCase {
    id: testCase
    name: "EpubDocView"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    ReaderPanels { id: sharedPanels }
    Component { id: highlightsComponent; FakeHighlightsModel {} }
    Component { id: voicesComponent; QtObject { function voices() { return [] } } }
    Component { id: spyComponent; SignalSpy {} }
    Component { id: viewComponent; EpubDocView {} }
    ListModel {
        id: colors
        ListElement { color: "#ffd54f"; name: "yellow" }
        ListElement { color: "#81c784"; name: "green" }
    }

    property int nextLocalId: 500
    property var view: null
    property var panels: null

    function init() {
        OpenedUrls.clear()
        sharedPanels.viewportWidth = 0
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none" }, false)
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none" }, true)
    }

    function cleanup() {
        view = null
    }

    function child(name) {
        const found = findChild(view, name)
        verify(found, "no " + name)
        return found
    }
    function controller() { return child("epubController") }
    function bridge() { return child("jsBridge") }
    function position() { return controller().readingPosition }
    // Presses a page arrow once it can turn: it waits while a place is
    // being gone to.
    function clickArrow(name) {
        tryVerify(() => child(name).enabled, 30000, name + " can turn: " + arrowState(name))
        mouseClick(child(name))
    }
    // A click on the next-page arrow, and the wait until the place read is
    // on and the view quiet. A turn into a chapter still loading beside
    // waits for it, and the place read follows the page's report of its
    // scroll, which comes with a frame after the scroll is done.
    function clickOn() {
        const before = { chapter: position().chapterIndex, screen: view.currentScreenInChapter }
        clickArrow("nextChapterButton")
        tryVerify(() => position().chapterIndex !== before.chapter || view.currentScreenInChapter !== before.screen,
                  30000, "turned on from " + JSON.stringify(before))
        settle()
    }
    function arrowState(name) {
        const b = child(name), c = controller(), p = c.readingPosition
        return JSON.stringify({ visible: b.visible, enabled: b.enabled, nav: view.navigationInProgress,
                                vertical: c.isVerticalScrollingEnabled, paged: c.isInPaginatedMode,
                                chapter: p.chapterIndex, count: c.epubDataModel ? c.epubDataModel.chapterCount : -2,
                                first: p.isFirstPageOfFirstChapter, last: p.isLastPageOfLastChapter })
    }

    function bookPath(file) {
        return file.indexOf("/") === -1 ? sampleEpubDir + "/" + file : file
    }

    // Opens a book in a fresh view at its start and waits for its first page.
    function open(file, extra) {
        sharedPanels.settingsOpen = false
        sharedPanels.left = ""
        sharedPanels.right = ""
        panels = sharedPanels
        const localId = extra && extra.localId !== undefined ? extra.localId : nextLocalId++
        const props = {
            source: bookPath(file), remoteId: -1, localId: localId, title: file, languageCode: "en", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase,
                                                   { lists: extra && extra.highlights ? extra.highlights : {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: panels, width: testCase.width, height: testCase.height
        }
        view = createTemporaryObject(viewComponent, testCase, props)
        verify(view)
        view.forceActiveFocus()
        view.applyReadingPosition({ "chapter_index": extra && extra.chapter !== undefined ? extra.chapter : 0,
                                    "page_position_in_book": extra && extra.at !== undefined ? extra.at : 0,
                                    "percentage": 0, "updated_at": new Date().toISOString() })
        // A page started just after another page's process was killed
        // may take the engine a while under load.
        tryVerify(() => view.ready, 60000, "view ready")
        tryVerify(() => child("pageHolder").readyForDisplay, 30000, "first chapter measured")
        settle()
        return view
    }

    function settle() {
        Waits.settle(testCase, view, controller())
    }

    // Share of the view's pixels that are the paper colour, and whether any
    // pixel is far from it (text or pictures drawn on the paper).
    function paperAndInk(paper) {
        const image = grabImage(child("webView"))
        const p = Qt.color(paper)
        let paperCount = 0
        let ink = 0
        let total = 0
        for (let y = 5; y < image.height - 5; y += 7) {
            for (let x = 5; x < image.width - 5; x += 7) {
                const c = image.pixel(x, y)
                const d = Math.abs(c.r - p.r) + Math.abs(c.g - p.g) + Math.abs(c.b - p.b)
                if (d < 0.03)
                    ++paperCount
                else if (d > 0.9)
                    ++ink
                ++total
            }
        }
        return { paper: paperCount / total, ink: ink }
    }

    function runInPage(script) {
        let done = false
        let answer
        child("webView").runJavaScript(script, ReaderScripts.world, function (result) { answer = result; done = true })
        tryVerify(() => done, 10000, "page answered")
        return answer
    }
    function runInChapter(index, script) {
        return runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                         + "if(!f||!f.contentWindow)return 'no frame';return f.contentWindow.eval("
                         + JSON.stringify(script) + ");})()")
    }

    // A real click, from the window system, on the view's middle.
    function userClick() {
        const web = child("webView")
        mouseClick(web, web.width / 2, web.height / 2)
    }
    // The reader is asked whether `address` opens, and says yes.
    function agreeToOpen(address) {
        const question = child("linkConsent")
        tryVerify(() => question.opened, 5000, "the reader was asked about " + address)
        compare(child("linkConsentAddress").text, address)
        compare(OpenedUrls.list.indexOf(address), -1, "opened before the reader's answer")
        const button = child("linkConsentOpen")
        tryVerify(() => button.enabled, 5000, "Open takes a click")
        mouseClick(button)
        tryVerify(() => !question.visible, 5000, "the question went")
    }
    // A real click on an element of a chapter.
    function clickInChapter(index, id) {
        const at = runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                             + "var e=f.contentDocument.getElementById('" + id + "');"
                             + "var a=f.getBoundingClientRect(),b=e.getBoundingClientRect();"
                             + "return [a.left+b.left+Math.min(b.width/2,10),a.top+b.top+b.height/2]})()")
        verify(at && at.length === 2, "no " + id + " in the chapter")
        mouseClick(child("webView"), at[0], at[1])
    }

    // ---- Each sample book: its first page, turned both ways ------------------

    function test_a_opens_and_turns_data() {
        return [
            { tag: "moby-dick", file: "moby-dick.epub" },
            { tag: "childrens-literature", file: "childrens-literature.epub" },
            { tag: "page-blanche", file: "page-blanche.epub" },
            { tag: "regime-anticancer-arabic", file: "regime-anticancer-arabic.epub" },
            { tag: "georgia-cfi", file: "georgia-cfi.epub" },
            // Its front matter paints a background of its own, which the
            // white scheme leaves to the book.
            { tag: "wasteland-otf-obf", file: "wasteland-otf-obf.epub", ownBackground: true },
            { tag: "internallinks", file: "internallinks.epub" },
            { tag: "moby-dick-mo", file: "moby-dick-mo.epub" },
        ]
    }
    function test_a_opens_and_turns(data) {
        open(data.file)
        compare(position().chapterIndex, 0)
        const look = paperAndInk(view.readingTheme.paper)
        verify(look.ink > 0, "something drawn on the page")
        if (!data.ownBackground)
            verify(look.paper > 0.2, "the paper colour shows: " + look.paper)

        const fixed = view.isFixedLayout
        const next = child("nextChapterButton")
        const prev = child("prevChapterButton")
        verify(!prev.enabled, "nothing before the first page")
        // Every book here has more than one page.
        tryVerify(() => next.enabled, 30000, "the book turns on: " + arrowState("nextChapterButton"))
        const rightIsOn = !view.isRtl
        const before = { chapter: position().chapterIndex, x: controller().scrollPositionX }
        const moved = () => position().chapterIndex !== before.chapter
                            || Math.abs(controller().scrollPositionX - before.x) > 1
        // On by the key on the "on" side.
        keyClick(rightIsOn ? Qt.Key_Right : Qt.Key_Left)
        tryVerify(moved, 20000, "turned on by key")
        settle()
        verify(prev.enabled)
        // Back by the other key.
        keyClick(rightIsOn ? Qt.Key_Left : Qt.Key_Right)
        tryVerify(() => !moved(), 20000, "turned back by key")
        settle()
        // On and back by the buttons.
        mouseClick(next)
        tryVerify(moved, 20000, "turned on by button")
        settle()
        mouseClick(prev)
        tryVerify(() => !moved(), 20000, "turned back by button")
        settle()
        // By the page keys, which the buttons take in pages.
        keyClick(Qt.Key_PageDown)
        tryVerify(moved, 20000, "turned on by Page Down")
        settle()
        keyClick(Qt.Key_PageUp)
        tryVerify(() => !moved(), 20000, "turned back by Page Up")
        if (fixed)
            compare(position().chapterIndex, 0)
    }

    // ---- Layout changes come back to the same page -------------------------

    function test_b_same_page_after_changes() {
        open("childrens-literature.epub")
        // Each change and its way back are one run of changes, however
        // slowly the page answers: back at the first layout the first page
        // comes back.
        view.layoutRunInterval = 600000
        clickOn()
        clickOn()
        const chapter = position().chapterIndex
        const positionInBook = position().pagePositionInBook
        verify(positionInBook > 0)
        const screen = view.currentScreenInChapter

        // Zoom in and back out.
        view.zoomIn()
        compare(view.currentZoomPercent, 110)
        wait(200)
        settle()
        view.zoomOut()
        compare(view.currentZoomPercent, 100)
        wait(200)
        settle()
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)

        // Resize and back.
        view.width = 800
        wait(300)
        settle()
        view.width = testCase.width
        wait(300)
        settle()
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)

        // Scrolling and back to pages.
        controller().isVerticalScrollingEnabled = true
        settle()
        compare(position().chapterIndex, chapter)
        controller().isVerticalScrollingEnabled = false
        settle()
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)
    }

    // Scrolled, a chapter put above the one read moves the page down by its
    // height as it comes, so that the text read stays where it was. Where the
    // page's reports of its scroll come late (as on a busy machine), the view
    // still counts the place from that moved scroll, never from the one
    // before it with the new chapter's height.
    function test_b_scrolled_place_holds_as_a_chapter_comes_above_it() {
        open("childrens-literature.epub")
        clickOn()
        clickOn()
        const chapter = position().chapterIndex
        const screen = view.currentScreenInChapter
        verify(chapter > 0)
        lateScrollReports()
        controller().isVerticalScrollingEnabled = true
        settle()
        compare(position().chapterIndex, chapter)
        verify(controller().loadedChaptersMetaInfo.some(e => e.index < chapter && e.ready),
               "a chapter above the one read came")
        // The reports held back come meanwhile, each older than what the
        // view took last: none puts the view back.
        viewFollowsPage(2500)
        settle()
        compare(position().chapterIndex, chapter)
        // And back to pages, where the chapters before come to its left.
        controller().isVerticalScrollingEnabled = false
        settle()
        compare(position().chapterIndex, chapter)
        viewFollowsPage(2500)
        settle()
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)
    }

    // The novel's second chapter read to a screen reader at its last page,
    // in a reading area 1371 pixels wide (two columns of a page, half a pixel
    // wider than a whole number each), and laid out anew there: the chapter
    // keeps its pages, and the turn on from there shows the next chapter's
    // first page. The copy of the page the screen reader is given ran a hair
    // past the chapter's end; the new layout took it for a page more, and the
    // turn went to that page and showed it empty.
    function test_b_last_page_kept_over_a_new_layout_while_a_screen_reader_reads() {
        DataStore.settings.updateEpubSettingsWithEntries({ "page_animation": "slide" }, false)
        open("moby-dick.epub", { chapter: 7, at: 7.5 / 144 })
        view.width = 1375
        view.height = 648
        settle()
        compare(child("webView").width, 1371)
        AccessibleProbe.setActive(true)
        try {
            tryVerify(() => runInChapter(7, "!!document.querySelector('.plm-page-text')") === true, 10000,
                      "the page is copied for the screen reader")
            compare(position().chapterIndex, 7)
            const pages = view.screensInChapter
            verify(pages > 1, "the chapter's pages: " + pages)
            compare(view.currentScreenInChapter, pages - 1, "at the chapter's last page")
            // Laid out anew, as the window's size coming while the chapters
            // load has them.
            child("layoutTimer").restart()
            wait(300)
            settle()
            compare(position().chapterIndex, 7)
            compare(view.screensInChapter, pages, "the chapter's pages after the new layout")
            compare(view.currentScreenInChapter, pages - 1)
            clickOn()
            compare(position().chapterIndex, 8)
            compare(view.currentScreenInChapter, 0)
            const drawn = paperAndInk(view.readingTheme.paper)
            verify(drawn.ink > 200, "the next chapter's first page is drawn: " + JSON.stringify(drawn))
        } finally {
            AccessibleProbe.setActive(false)
        }
    }

    // For `ms`, at each look, the view's scroll is where the page stands.
    function viewFollowsPage(ms) {
        for (let t = 0; t < ms; t += 100) {
            const page = runInPage("(function(){var p=scrollPosition();return [p.scrollX,p.scrollY]})()")
            compare([controller().scrollPositionX, controller().scrollPositionY], page,
                    "the view's scroll after " + t + " ms")
            wait(100)
        }
    }

    // Scrolled, a chapter let go far above the one read moves the page up by
    // its height. With the page's reports of its scroll late, the view takes
    // the scroll the page answered with as it let the chapter go.
    function test_b_scrolled_view_follows_the_page_as_a_chapter_above_goes() {
        open("moby-dick.epub", { chapter: 8 })
        controller().isVerticalScrollingEnabled = true
        settle()
        const loaded = () => controller().loadedChaptersMetaInfo.map(e => e.index)
        // Reads on down until the first chapter loaded is let go.
        const readOnUntilTheFirstGoes = () => {
            const first = loaded()[0]
            for (let step = 0; step < 60 && loaded()[0] === first; ++step) {
                const y = controller().scrollPositionY
                runInPage("window.scrollBy(0,1200);0")
                tryVerify(() => controller().scrollPositionY !== y, 10000, "the scroll reported")
                settle()
            }
            verify(loaded()[0] !== first, "a chapter above let go: " + JSON.stringify(loaded()))
        }
        readOnUntilTheFirstGoes()
        lateScrollReports()
        readOnUntilTheFirstGoes()
        const chapter = position().chapterIndex
        viewFollowsPage(2500)
        settle()
        compare(position().chapterIndex, chapter)
    }
    // The page's reports of its scroll come two seconds late.
    function lateScrollReports() {
        compare(runInPage("(function(){var report=qtBridge.rootHtmlUpdateScroll;"
                          + "qtBridge.rootHtmlUpdateScroll=function(){var b=this,a=arguments;"
                          + "setTimeout(function(){report.apply(b,a)},2000)};return 'late'})()"), "late")
    }

    // Every script job posted so far has answered, and so has any its answer
    // posted in turn (the reading position's place is worked out by one).
    function drained() {
        for (let round = 0; round < 3; ++round) {
            let answered = false
            controller().postJsJob("", "0;", function () { answered = true })
            tryVerify(() => answered, 20000, "the page's jobs answered")
        }
        settle()
    }
    // Makes a change that lays the chapters out again and waits until the
    // view is put back after it, however long the page takes (a text
    // setting reaches the view only once the chapters' fonts are in).
    function laidOutAfter(change) {
        testTools.startRecording()
        const from = testTools.logCount()
        change()
        tryVerify(() => testTools.logHas("Restoring scroll position for", from), 30000, "the view put back")
        drained()
    }

    // The page shown after a new layout is the one holding the first text of
    // the page read before, wherever that text now falls in its chapter.
    function shownScreenHolds(chapter, cfi) {
        const share = runInChapter(chapter, "Paperloom.CFI.getPositionForCFI(" + JSON.stringify(cfi) + ")")
        verify(typeof share === "number" && share >= 0 && share <= 1, "the place is found: " + share)
        compare(position().chapterIndex, chapter)
        const screens = view.screensInChapter
        verify(screens > 0)
        return Math.min(screens - 1, Math.floor(share * screens + 0.001))
    }

    function test_b_place_deep_in_a_chapter_kept_over_text_changes_data() {
        return [
            { tag: "larger text", change: () => view.zoomIn(), back: () => view.zoomOut() },
            { tag: "wider line spacing",
              change: () => DataStore.settings.updateEpubSettingsWithEntries({ "line_height": 1.8 }, false),
              back: () => DataStore.settings.updateEpubSettingsWithEntries({ "line_height": 1.2 }, false) },
        ]
    }
    function test_b_place_deep_in_a_chapter_kept_over_text_changes(data) {
        open("moby-dick.epub")
        view.layoutRunInterval = 600000
        // On page by page until well inside a chapter of several pages.
        for (let turns = 0; turns < 60 && view.currentScreenInChapter < 3; ++turns)
            clickOn()
        verify(view.currentScreenInChapter >= 3, "a page deep in a chapter")
        drained()
        const chapter = position().chapterIndex
        const screen = view.currentScreenInChapter
        const cfi = position().cfi
        verify(cfi !== "")
        verify(placeShown(chapter, cfi), "the place is shown: " + placeX(chapter, cfi))

        laidOutAfter(data.change)
        const expected = shownScreenHolds(chapter, cfi)
        verify(expected > 0, "the place is not on the chapter's first page")
        compare(view.currentScreenInChapter, expected)
        // The place itself is kept, not taken again from the page shown.
        compare(position().cfi, cfi)

        laidOutAfter(data.back)
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)
        DataStore.settings.updateEpubSettingsWithEntries({ "line_height": 1.2 }, false)
    }

    // The search mark of the hit gone to, where it lies across the view:
    // its left edge in the page's own coordinates, or null without a mark.
    function searchMarkX(chapter) {
        return runInPage("(function(){var f=document.getElementById('chapter-frame-" + chapter + "');"
                         + "if(!f||!f.contentDocument)return null;"
                         + "var m=f.contentDocument.querySelector('.plm-search-term');if(!m)return null;"
                         + "return f.getBoundingClientRect().left+m.getBoundingClientRect().left;})()")
    }
    function searchMarkShown(chapter) {
        const x = searchMarkX(chapter)
        return typeof x === "number" && x >= 0 && x < child("webView").width
    }
    // Where the text at a place lies across the view, or null.
    function placeX(chapter, cfi) {
        return runInPage("(function(){var f=document.getElementById('chapter-frame-" + chapter + "');"
                         + "if(!f||!f.contentWindow)return null;"
                         + "var r=f.contentWindow.Paperloom.CFI.getCFI(" + JSON.stringify(cfi) + ").toRange();"
                         + "if(!r)return null;var b=r.getClientRects()[0]||r.getBoundingClientRect();"
                         + "return f.getBoundingClientRect().left+b.left;})()")
    }
    function placeShown(chapter, cfi) {
        const x = placeX(chapter, cfi)
        return typeof x === "number" && x >= 0 && x < child("webView").width
    }

    // A place reached by a jump into another chapter, as a search hit is
    // gone to, with chapters loaded on both sides of it: after a new layout
    // the page shown is the one holding it, and the hit stays in sight.
    function test_b_searched_place_kept_over_text_changes_data() {
        return [
            { tag: "larger text", change: () => view.zoomIn(), back: () => view.zoomOut() },
            { tag: "much larger text", change: () => { view.zoomIn(); view.zoomIn(); view.zoomIn() },
              back: () => { view.zoomOut(); view.zoomOut(); view.zoomOut() } },
            { tag: "wider line spacing",
              change: () => DataStore.settings.updateEpubSettingsWithEntries({ "line_height": 1.8 }, false),
              back: () => DataStore.settings.updateEpubSettingsWithEntries({ "line_height": 1.2 }, false) },
        ]
    }
    function test_b_searched_place_kept_over_text_changes(data) {
        open("moby-dick.epub")
        view.layoutRunInterval = 600000
        // A later chapter first ("The Spouter-Inn"), as through the contents.
        view.goToHighlight({ "chapter_index": 8 })
        tryCompare(position(), "chapterIndex", 8, 30000)
        settle()
        // The word's only hit lies in the chapter before ("The Carpet-Bag").
        view.searchFor("Euroclydon")
        let hit = null
        tryVerify(() => (hit = findChild(view, "searchResult")) !== null, 30000, "a hit listed")
        const chapter = hit.chapterIndex
        compare(chapter, 7)
        mouseClick(hit)
        tryCompare(position(), "chapterIndex", chapter, 30000)
        settle()
        tryVerify(() => searchMarkShown(chapter), 10000, "the hit shown: " + searchMarkX(chapter))
        // The place read is worked out from the page the jump showed by a
        // job of its own, which may still be on its way.
        drained()
        compare(position().chapterIndex, chapter)
        const screen = view.currentScreenInChapter
        verify(screen > 0, "the hit is not on the chapter's first page")
        const cfi = position().cfi
        verify(cfi !== "")

        laidOutAfter(data.change)
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, shownScreenHolds(chapter, cfi))
        compare(position().cfi, cfi)
        verify(placeShown(chapter, cfi), "the place is shown: " + placeX(chapter, cfi))

        laidOutAfter(data.back)
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)
        verify(searchMarkShown(chapter), "the hit is shown again: " + searchMarkX(chapter))
        DataStore.settings.updateEpubSettingsWithEntries({ "line_height": 1.2 }, false)
    }

    // ---- Zoom bounds and the stored scale ---------------------------------------

    function test_c_zoom_bounds_and_stored_scale() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scale": 2.3 }, false)
        open("childrens-literature.epub")
        compare(view.currentZoomPercent, 230)
        for (let i = 0; i < 30; ++i)
            view.zoomOut()
        compare(view.currentZoomPercent, 50)
        view.zoomIn()
        compare(view.currentZoomPercent, 60)
        for (let j = 0; j < 60; ++j)
            view.zoomIn()
        compare(view.currentZoomPercent, 400)
        settle()
    }

    // ---- Direction and audio source by the book's local id ---------------------

    function test_d_direction_and_audio_by_local_id() {
        const localId = 777
        DataStore.settings.setReadingDirection(localId, "rtl")
        DataStore.settings.setAudioSource(localId, "tts")
        DataStore.settings.setReadingDirection(-1, "ltr")
        open("childrens-literature.epub", { localId: localId })
        compare(view.readingDirection, "rtl")
        verify(view.isRtl)
        compare(view.audioSource, "tts")
        // The buttons change sides.
        verify(child("prevChapterButton").x > child("nextChapterButton").x)
        view.setReadingDirection("ltr")
        compare(DataStore.settings.readingDirections[String(localId)], "ltr")
        tryVerify(() => !view.isRtl)
        view.setAudioSource("mixed")
        compare(DataStore.settings.audioSources[String(localId)], "mixed")
        compare(view.audioSource, "mixed")
        settle()
    }

    // ---- Right to left ---------------------------------------------------------

    function test_e_right_to_left_book() {
        open("regime-anticancer-arabic.epub")
        verify(view.isRtl)
        const next = child("nextChapterButton")
        verify(next.x < child("prevChapterButton").x, "on is on the left")
        const before = controller().scrollPositionX
        if (!next.enabled)
            skip("one page only")
        keyClick(Qt.Key_Left)
        tryVerify(() => controller().scrollPositionX > before || position().chapterIndex > 0, 20000)
    }

    // Where a screen reader is told the page arrows are is where they are
    // drawn, in a book read either way; each still points its own way.
    function test_e_arrows_reported_where_drawn_data() {
        return [
            { tag: "left to right", file: "moby-dick.epub", rtl: false },
            { tag: "right to left", file: "regime-anticancer-arabic.epub", rtl: true }
        ]
    }
    function test_e_arrows_reported_where_drawn(data) {
        open(data.file)
        compare(view.isRtl, data.rtl)
        for (const name of ["prevChapterButton", "nextChapterButton"]) {
            const arrow = child(name)
            verify(arrow.visible && arrow.width > 0 && arrow.height > 0, name)
            const reported = AccessibleProbe.of(arrow)
            compare(reported.name, name === "prevChapterButton" ? "Previous Chapter" : "Next Chapter")
            const drawn = AccessibleProbe.drawnRect(arrow)
            compare(reported.rect, drawn, name + " reported at " + JSON.stringify(reported.rect)
                                          + ", drawn at " + JSON.stringify(drawn))
            const windowBox = AccessibleProbe.drawnRect(testCase.Window.window.contentItem)
            verify(drawn.y >= windowBox.y && drawn.y + drawn.height <= windowBox.y + windowBox.height,
                   name + " inside the window")
        }
        // The back arrow points away from the book's start: left in a
        // book read left to right.
        const back = child("prevChapterButton").contentItem.rotation
        const on = child("nextChapterButton").contentItem.rotation
        compare(back, data.rtl ? 0 : 180)
        compare(on, data.rtl ? 180 : 0)
        compare(child("prevChapterButton").rotation, 0)
        compare(child("nextChapterButton").rotation, 0)
    }

    // ---- Fitted spreads ------------------------------------------------------

    function test_f_fixed_layout_fitted() {
        open("page-blanche.epub")
        verify(view.isFixedLayout)
        compare(view.pageCount, controller().epubDataModel.chaptersCount())
        const webView = child("webView")
        tryVerify(() => webView.zoomFactor > 0.25 && webView.zoomFactor <= 5)
        const first = webView.zoomFactor
        // In a window wider than tall the pages pair into spreads: the
        // cover alone, then two pages side by side, both on screen.
        keyClick(Qt.Key_Right)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        tryVerify(() => controller().onscreenChaptersMetaInfo(controller().loadedChaptersMetaInfo).length === 2,
                  10000, "a spread of two pages shown")
        verify(view.bookmarkInView({ "chapter_index": 1 }))
        verify(view.bookmarkInView({ "chapter_index": 2 }))
        verify(!view.bookmarkInView({ "chapter_index": 3 }))
        const look = paperAndInk(view.readingTheme.paper)
        verify(look.ink > 0)
        // A+ takes the fitted zoom over first.
        const shown = webView.zoomFactor
        view.zoomIn()
        compare(view.fixedZoomMode, 0)
        compare(view.currentZoomPercent,
                Math.max(50, Math.min(400, 10 * Math.floor((Math.round(shown * 100) + 10) / 10))))
        settle()
    }

    // Pages fitted under 50 %: the small A goes below the fit, and the big
    // A comes back above it.
    function test_f_fixed_layout_small_a_below_the_fit() {
        open("page-blanche.epub")
        const webView = child("webView")
        // Fitted, whatever the book was left at.
        view.fixedZoomMode = Settings.Page_Fit
        tryVerify(() => webView.zoomFactor > 0.25 && webView.zoomFactor <= 5)
        settle()
        // A view short enough for a fit of about 42 % (the fit follows the
        // height while the height limits it).
        for (let i = 0; i < 4 && Math.abs(webView.zoomFactor - 0.42) >= 0.03; ++i) {
            const before = webView.zoomFactor
            view.height = Math.round(view.height * 0.42 / before)
            tryVerify(() => webView.zoomFactor !== before, 5000, "fitted again")
            settle()
        }
        verify(Math.abs(webView.zoomFactor - 0.42) < 0.03, "fitted under 50 %: " + webView.zoomFactor)
        settle()
        const fit = Math.round(webView.zoomFactor * 100)
        view.zoomOut()
        compare(view.fixedZoomMode, 0)
        compare(view.currentZoomPercent, 10 * Math.floor((fit - 10) / 10))
        tryVerify(() => webView.zoomFactor < fit / 100 - 0.005, 10000, "smaller than the fit")
        view.zoomIn()
        view.zoomIn()
        verify(view.currentZoomPercent > fit)
        tryVerify(() => webView.zoomFactor > fit / 100, 10000, "back over the fit")
        settle()
    }

    // ---- Links and Back ------------------------------------------------------

    function test_g_links_and_back() {
        open("internallinks.epub")
        const b = bridge()
        const chapters = controller().epubDataModel.chaptersCount()
        verify(chapters > 1)
        const target = controller().epubDataModel.chapterPathForSpineIndex(chapters - 1)
        b.didClickLink({ url: child("webView").baseUrl + "/" + target, external: false })
        tryCompare(position(), "chapterIndex", chapters - 1, 20000)
        settle()
        verify(view.backEnabled)
        view.back()
        tryCompare(position(), "chapterIndex", 0, 20000)
        settle()
        verify(view.forwardEnabled)
        view.forward()
        tryCompare(position(), "chapterIndex", chapters - 1, 20000)
        settle()
    }

    function test_h_link_schemes() {
        open("childrens-literature.epub")
        const b = bridge()
        b.didClickLink({ url: "javascript:alert(1)", external: true })
        b.didClickLink({ url: "file:///etc/passwd", external: true })
        b.didClickLink({ url: "data:text/html,hi", external: true })
        b.didClickLink({ url: "paperloom://reader/1/x", external: false })
        compare(OpenedUrls.list, [])
        // A web link goes out only just after a person's click in the view,
        // on that link: a click elsewhere lets nothing out.
        b.didClickLink({ url: "https://example.org/unclicked", external: true })
        compare(OpenedUrls.list, [])
        userClick()
        b.didClickLink({ url: "https://example.org/a", external: true })
        wait(300)
        compare(OpenedUrls.list, [])
        // Clicks on links of the chapter: a protocol-relative one goes as https.
        runInChapter(0, "[['out-page','//example.org/page',10],['out-a','https://example.org/a',60]].forEach(function(l){"
                        + "var a=document.createElement('a');a.id=l[0];a.href=l[1];a.textContent='out';"
                        + "a.style.cssText='position:fixed;left:10px;top:'+l[2]+'px;z-index:100;color:black;"
                        + "background:white;font-size:20px';document.body.appendChild(a)}); 'ok'")
        clickInChapter(0, "out-page")
        agreeToOpen("https://example.org/page")
        tryCompare(OpenedUrls, "list", ["https://example.org/page"], 5000)
        clickInChapter(0, "out-a")
        agreeToOpen("https://example.org/a")
        tryCompare(OpenedUrls, "list", ["https://example.org/page", "https://example.org/a"], 5000)
    }

    // ---- The hostile book ------------------------------------------------------

    function test_i_hostile_book_runs_nothing() {
        open(testDataDir + "/epub/hostile.epub")
        wait(1000)
        compare(runInPage("String(window.hostileRan)"), "undefined")
        compare(OpenedUrls.list, [])
        // Clicks on the links: nothing runs, nothing opens outside, and the
        // in-book link moves the book.
        const ids = ["js", "file", "own", "handler", "fileimg"]
        for (let i = 0; i < ids.length; ++i)
            runInChapter(0, "var e=document.getElementById('" + ids[i] + "'); if (e) e.click(); 'ok'")
        wait(1000)
        compare(runInPage("String(window.hostileRan)"), "undefined")
        compare(OpenedUrls.list, [])
        // The picture from the computer's files was not read.
        compare(runInChapter(0, "String(document.getElementById('fileimg').naturalWidth)"), "0")
        // The frame of its own ran nothing either.
        compare(runInChapter(0, "(function(){var f=document.getElementById('innerframe');"
                                + "try{return String(f.contentWindow.hostileRan)}catch(e){return 'blocked'}})()")
                === "1", false)
        // A protocol-relative link goes to the browser as https, nowhere else.
        clickInChapter(0, "pr")
        agreeToOpen("https://hostile.example/relative")
        tryCompare(OpenedUrls, "list", ["https://hostile.example/relative"], 5000)
        compare(runInPage("String(window.hostileRan)"), "undefined")
        // The link in the book goes to the second chapter.
        runInChapter(0, "document.getElementById('inbook').click(); 'ok'")
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
    }

    // ---- Nothing waits for ever ------------------------------------------------

    function test_j_jump_while_loading_runs_later() {
        open("moby-dick.epub")
        const count = controller().epubDataModel.chaptersCount()
        const messages = createTemporaryObject(spyComponent, testCase, { target: child("webView"),
                                                                        signalName: "javaScriptConsoleMessage" })
        // The second jump comes while the first one's chapter loads.
        view.goToHighlight({ "chapter_index": 5 })
        view.goToHighlight({ "chapter_index": 9 })
        tryCompare(position(), "chapterIndex", 9, 30000)
        settle()
        verify(count > 9)
        // Nothing asked of the chapter let go on the way failed in the page.
        for (const args of messages.signalArguments)
            verify(String(args[1]).indexOf("Uncaught") !== 0,
                   "the page failed: " + args[1] + " at " + args[3] + ":" + args[2])
    }

    function test_k_missing_fragment_goes_to_the_chapter_start() {
        open("moby-dick.epub")
        controller().ensureChapterVisible(4, -1, "", "no-such-fragment", -1)
        tryCompare(position(), "chapterIndex", 4, 30000)
        // The position can name the chapter before its pages are measured
        // and the chapters beside it are in: the jump is over once the
        // chapters around it are loaded and the page shown is the first.
        tryVerify(() => controller().loadedChaptersMetaInfo.some(e => e.index === 4 && e.ready)
                        && !controller().hasNotReadyChapters(), 30000, "the chapter loaded")
        tryVerify(() => view.currentScreenInChapter === 0, 20000, "on the chapter's first page")
        settle()
        compare(position().chapterIndex, 4)
        compare(view.currentScreenInChapter, 0)
    }

    function test_l_render_process_killed_comes_back() {
        open("childrens-literature.epub")
        clickOn()
        clickOn()
        const chapter = position().chapterIndex
        const screen = view.currentScreenInChapter
        const pid = child("webView").renderProcessPid
        verify(pid > 0)
        verify(testTools.kill(pid))
        tryVerify(() => child("webView").renderProcessPid !== pid && child("webView").renderProcessPid > 0, 20000)
        tryVerify(() => controller().loadedChaptersMetaInfo.length > 0, 30000)
        settle()
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)
        const look = paperAndInk(view.readingTheme.paper)
        verify(look.ink > 0)
    }

    // Brought back with the book's last chapter shown as the notice that it
    // is too large, the page stands where the place read is once the notice
    // is in: no scroll is made, and the page's report of its scroll came
    // while it loaded. The chapter before it is loaded beside it all the
    // same, so that the book reads on from the notice, the second time the
    // page is lost as the first.
    function test_l_page_brought_back_at_a_notice_loads_the_chapter_beside() {
        open("moby-dick.epub")
        const book = controller().epubDataModel
        const last = book.chapterCount - 1
        const backAt = chapter => view.ready && loadedIndexes().indexOf(chapter) !== -1
                                  && !controller().hasNotReadyChapters()
        for (let time = 0; time < 2; ++time) {
            controller().unloadAllChaptersAndLoadNeededRequested(last, -1, "", "", -1)
            tryCompare(position(), "chapterIndex", last, 30000)
            settle()
            book.showAsTooLarge(last)
            const webView = child("webView")
            const pid = webView.renderProcessPid
            verify(testTools.kill(pid))
            tryVerify(() => webView.renderProcessPid !== pid && webView.renderProcessPid > 0, 20000)
            tryVerify(() => backAt(last), 30000, "the last chapter back: " + loadedIndexes())
            tryVerify(() => loadedIndexes().indexOf(last - 1) !== -1, 15000,
                      "the chapter before the notice loaded, time " + (time + 1) + ": " + loadedIndexes())
            settle()
            compare(position().chapterIndex, last)
            compare(view.currentScreenInChapter, 0)
            verify(String(runInChapter(last, "document.body.textContent")).indexOf("too large") !== -1,
                   "the notice shown")
            // Read elsewhere before the page is lost again.
            controller().unloadAllChaptersAndLoadNeededRequested(0, -1, "", "", -1)
            tryCompare(position(), "chapterIndex", 0, 30000)
            settle()
        }
    }

    // The page is back within seconds after its renderer ends, at the place
    // read, and a key pressed while it comes back turns once it is: the
    // chapter loaded into the new page reports itself as any other, with
    // nothing left waiting for the reader's watchdog.
    function test_l_render_process_killed_back_within_seconds_data() {
        return [{ tag: "at a chapter's first page", turns: 0, key: Qt.Key_Right, step: 1 },
                { tag: "pages into a chapter", turns: 2, key: Qt.Key_Right, step: 1 },
                { tag: "pages into a chapter, turned back", turns: 3, key: Qt.Key_Left, step: -1 }]
    }
    function test_l_render_process_killed_back_within_seconds(data) {
        open("childrens-literature.epub")
        // To the long chapter, past the cover and the contents.
        clickOn()
        clickOn()
        compare(position().chapterIndex, 2)
        const next = child("nextChapterButton")
        for (let i = 0; i < data.turns; ++i) {
            keyClick(Qt.Key_Right)
            tryVerify(() => next.enabled, 20000, "turned")
            settle()
        }
        const chapter = position().chapterIndex
        const screen = view.currentScreenInChapter
        const webView = child("webView")
        const pid = webView.renderProcessPid
        verify(testTools.kill(pid))
        const clock = new Date()
        tryVerify(() => !view.ready, 5000, "not ready while the page is gone")
        // Pressed while the page is gone: heard once it is back.
        keyClick(data.key)
        const back = () => view.ready && child("pageHolder").readyForDisplay && !view.navigationInProgress
                           && !controller().hasNotReadyChapters() && position().chapterIndex === chapter
                           && view.currentScreenInChapter === screen + data.step
        let came = false
        tryVerify(() => came || (came = back()), 20000,
                  "back at screen " + (screen + data.step) + " of chapter " + chapter + ": "
                  + JSON.stringify({ ready: view.ready, failed: view.failed, chapter: position().chapterIndex,
                                     screen: view.currentScreenInChapter, nav: view.navigationInProgress }))
        const took = new Date() - clock
        console.log("the page was back, the key turned, in", took, "ms")
        // Timed alone on the machine (tst_epubdocview_timed): beside other
        // tests on two processors the new renderer alone takes seconds to
        // start.
        if (testTools.runsAlone())
            verify(took < 6000, "the page came back in " + took + " ms")
        settle()
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen + data.step)
        verify(paperAndInk(view.readingTheme.paper).ink > 0, "the page drawn")
    }

    // A renderer just started may load the reader page without the
    // reader's scripts (as the engine did now and then right after one
    // ended, also when loaded again): the page never comes up by itself.
    // Handed its scripts once more and loaded again, the book is back where
    // it was.
    function test_l_render_process_killed_page_without_scripts() {
        open("childrens-literature.epub")
        clickOn()
        const chapter = position().chapterIndex
        const screen = view.currentScreenInChapter
        const webView = child("webView")
        const pid = webView.renderProcessPid
        let loads = 0
        const watch = createTemporaryObject(loadWatchComponent, testCase, { target: webView })
        watch.loaded.connect(function () { ++loads })
        webView.userScripts.clear()
        verify(testTools.kill(pid))
        tryVerify(() => !view.ready, 5000, "not ready while the page is gone")
        tryVerify(() => loads >= 2, 20000, "the page without the scripts loaded again")
        tryVerify(() => view.ready && !controller().hasNotReadyChapters(), 20000, "the page came back")
        settle()
        verify(!view.failed)
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, screen)
        verify(paperAndInk(view.readingTheme.paper).ink > 0, "the page drawn")
    }
    Component {
        id: loadWatchComponent
        Connections {
            signal loaded()
            function onLoadingChanged(info) {
                if (info.status === WebEngineView.LoadSucceededStatus)
                    loaded()
            }
        }
    }

    // While the page comes back the view is not ready: a script queued then
    // waits for the new page instead of running into none. When the page
    // ends again before the reader moved on, the book says it can't be
    // shown instead of reloading for ever, and keeps its reading position.
    function test_l_render_process_killed_twice_stops() {
        open("childrens-literature.epub")
        clickOn()
        const chapter = position().chapterIndex
        const at = position().pagePositionInBook
        const saved = createTemporaryObject(spyComponent, testCase, { target: view,
                                                                      signalName: "updateReadingPosition" })
        const webView = child("webView")
        const pid = webView.renderProcessPid
        verify(testTools.kill(pid))
        tryVerify(() => !view.ready, 5000, "not ready while the page is gone")
        let answeredWithPage = null
        controller().postJsJob("", "1 + 1", function (result) { answeredWithPage = bridge().htmlPageInitialized })
        tryVerify(() => webView.renderProcessPid !== pid && webView.renderProcessPid > 0, 20000)
        tryVerify(() => view.ready, 20000, "the page came back")
        tryVerify(() => answeredWithPage !== null, 10000, "the queued script ran")
        verify(answeredWithPage, "the queued script waited for the page")
        settle()
        compare(position().chapterIndex, chapter)

        // Gone again, at the same chapter: no third page.
        const second = webView.renderProcessPid
        verify(testTools.kill(second))
        tryVerify(() => view.failed, 10000, "the book gives up")
        tryVerify(() => view.bookErrorDialog.opened, 5000)
        verify(!view.ready)
        wait(1000)
        verify(webView.renderProcessPid === 0 || webView.renderProcessPid === second, "no page started again")
        compare(position().chapterIndex, chapter)
        compare(position().pagePositionInBook, at)
        for (let i = 0; i < saved.count; ++i)
            compare(saved.signalArguments[i][0]["chapter_index"], chapter)
        view.bookErrorDialog.close()
    }

    // After the page's process is killed, the chapter loaded into the new
    // page never reports itself loaded (its report lost, as under load).
    // The reader does not wait for ever: the chapter is loaded again after
    // a while, and the book comes back where it was; when that load never
    // reports either, the book says it can't be shown.
    function test_l_render_process_killed_report_lost_data() {
        return [{ tag: "comes on the second load", secondLoadReports: true },
                { tag: "never comes", secondLoadReports: false }]
    }
    function test_l_render_process_killed_report_lost(data) {
        open("childrens-literature.epub")
        clickOn()
        const chapter = position().chapterIndex
        const screen = view.currentScreenInChapter
        const loading = child("chapterLoading")
        loading.loadTimeout = 3000
        const webView = child("webView")
        const pid = webView.renderProcessPid
        verify(testTools.kill(pid))
        tryVerify(() => !view.ready, 5000, "not ready while the page is gone")
        // Waits for the new page and runs there before anything else: the
        // chapters its frames load report to a bridge that drops the report.
        controller().postJsJob("", "window.paperloomTestBridge = window.qtBridge;"
                                   + "window.qtBridge = Object.create(window.qtBridge);"
                                   + "window.qtBridge.didLoadDocument = function () {}; true", function () {})
        tryVerify(() => webView.renderProcessPid !== pid && webView.renderProcessPid > 0, 20000)
        tryVerify(() => view.ready, 20000, "the page came back")
        tryVerify(() => controller().loadedChaptersMetaInfo.some(e => e.index === chapter && !e.ready), 10000,
                  "the chapter asked for")
        if (data.secondLoadReports) {
            controller().postJsJob("", "window.qtBridge = window.paperloomTestBridge; true", function () {})
            tryVerify(() => controller().loadedChaptersMetaInfo.some(e => e.index === chapter && e.ready), 20000,
                      "the chapter loaded again reports itself")
            settle()
            verify(!view.failed)
            compare(position().chapterIndex, chapter)
            compare(view.currentScreenInChapter, screen)
            return
        }
        tryVerify(() => view.failed, 20000, "the book gives up")
        tryVerify(() => view.bookErrorDialog.opened, 5000)
        const text = findChild(view.bookErrorDialog.contentItem, "epubErrorText")
        compare(text.text, "“childrens-literature.epub” can't be shown: its pages stopped loading. "
                           + "Close it and open it again.")
        compare(position().chapterIndex, chapter)
        view.bookErrorDialog.close()
    }

    // The read-aloud error takes the keyboard from the book, so Escape
    // closes it, as the reader's other messages do.
    function test_l_speech_error_takes_the_keyboard() {
        open("childrens-literature.epub")
        view.forceActiveFocus()
        controller().ttsErrorOccurred("The voice broke")
        let dialog = null
        for (let i = 0; i < view.resources.length; ++i) {
            if (view.resources[i] && view.resources[i].title === "Text-to-Speech Error")
                dialog = view.resources[i]
        }
        verify(dialog)
        tryVerify(() => dialog.opened, 2000)
        tryVerify(() => dialog.activeFocus, 2000, "the message holds the keyboard")
        // What the reader does as its parts come up: the keyboard to the book.
        view.forceActiveFocus()
        tryVerify(() => dialog.activeFocus, 2000, "the message takes the keyboard back")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !dialog.visible, 2000)
    }

    // ---- The highlight menu ------------------------------------------------------

    function test_m_selection_text_stays_out_of_the_log() {
        open("childrens-literature.epub")
        testTools.startRecording()
        const from = testTools.logCount()
        bridge().didFinishSelectText({ text: "UNLOGGEDSECRET words", html: "<b>x</b>", x: 10, y: 20, width: 50,
                                       height: 12, startOffset: 0, endOffset: 20, frameName: "chapter-frame-0" })
        const loader = child("textHighlightMenuLoader")
        tryVerify(() => loader.item !== null && loader.item.opened, 5000)
        verify(!testTools.logHas("UNLOGGEDSECRET", from))
        verify(testTools.logHas("chapter-frame-0", from))
        compare(loader.textSelection.startOffset, 0)
        loader.closePopup()
    }

    function test_n_second_menu_request_wires_its_own_menu() {
        open("childrens-literature.epub")
        const created = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "highlightCreated" })
        const loader = child("textHighlightMenuLoader")
        bridge().didFinishSelectText({ text: "first", x: 10, y: 20, width: 50, height: 12, startOffset: 5,
                                       endOffset: 10, frameName: "chapter-frame-0" })
        tryVerify(() => loader.item !== null && loader.item.opened, 5000)
        bridge().didFinishSelectText({ text: "second", x: 10, y: 40, width: 50, height: 12, startOffset: 30,
                                       endOffset: 36, frameName: "chapter-frame-0" })
        tryVerify(() => loader.item !== null && loader.item.opened, 5000)
        compare(loader.textSelection.quoteText, "second")
        loader.item.selectedColor = Qt.color("#81c784")
        loader.item.close()
        tryCompare(created, "count", 1, 5000)
        const record = created.signalArguments[0][0]
        compare(record["quote_text"], "second")
        compare(record["start_offset"], 30)
        compare(record["color"], "#81c784")
        verify(record["position_percentage"] >= 0 && record["position_percentage"] <= 100)
        wait(300)
        compare(created.count, 1)
    }

    function test_q_highlight_redrawn_after_relayout() {
        const highlight = "[{\"id\":5,\"range\":{\"startOffset\":200,\"endOffset\":260},"
                          + "\"style\":{\"backgroundColor\":\"#ffd54f\"}}]"
        open("childrens-literature.epub", { highlights: { 2: highlight } })
        view.goToHighlight({ "chapter_index": 2, "start_offset": 200 })
        tryCompare(position(), "chapterIndex", 2, 20000)
        settle()
        const count = "String(document.querySelectorAll('.plm-highlight').length)"
        tryVerify(() => Number(runInChapter(2, count)) > 0, 10000, "the highlight drawn")
        const top = "String(document.querySelector('.plm-highlight').getBoundingClientRect().top)"
        const before = Number(runInChapter(2, top))
        view.zoomIn()
        view.zoomIn()
        wait(300)
        settle()
        tryVerify(() => Number(runInChapter(2, count)) > 0, 10000, "the highlight drawn again")
        verify(Number(runInChapter(2, top)) !== before, "drawn where the larger text put it")
        view.zoomOut()
        view.zoomOut()
        settle()
    }

    function test_r_page_without_size_does_not_hold_the_view() {
        const from = testTools.logCount()
        open(testDataDir + "/epub/nosize.epub")
        verify(view.isFixedLayout)
        compare(position().chapterIndex, 0)
        verify(!view.navigationInProgress)
        // The page that could not be measured took the view's size.
        const entry = controller().loadedChaptersMetaInfo.find(e => e.index === 0)
        verify(entry && entry.ready)
        // And the book still turns on.
        keyClick(Qt.Key_Right)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        keyClick(Qt.Key_Left)
        tryCompare(position(), "chapterIndex", 0, 20000)
    }

    // A jump to a spread whose pages were never shown: as their sizes come
    // in the spreads are worked out again, while the reading position still
    // names the spread left. The jump holds; the view does not go back.
    function test_r_fixed_layout_jump_holds_while_its_pages_come_in() {
        open("page-blanche.epub")
        verify(view.isFixedLayout)
        compare(position().chapterIndex, 0)
        view.goToBookmark({ "chapter_index": 6 })
        // The spreads worked out again at once (as a page's size arriving
        // does), before the jump's pages are in.
        controller().twoColumns = false
        controller().twoColumns = null
        tryVerify(() => position().chapterIndex === 5 || position().chapterIndex === 6, 20000,
                  "the jump's spread is reached")
        settle()
        wait(1500)
        verify(position().chapterIndex === 5 || position().chapterIndex === 6,
               "still on the jump's spread, not " + position().chapterIndex)
        verify(view.bookmarkInView({ "chapter_index": 6 }))
    }

    Item { id: elsewhere; width: 10; height: 10 }

    function test_s_space_turns_only_with_the_focus_in_the_view() {
        open("childrens-literature.epub")
        clickOn()
        const x = controller().scrollPositionX
        elsewhere.forceActiveFocus()
        verify(!view.activeFocus)
        keyClick(Qt.Key_Space)
        wait(500)
        compare(controller().scrollPositionX, x)
        // Shift+Space turns back whenever the keys go to the book.
        tryVerify(() => child("prevChapterButton").enabled, 30000, "the book can turn back")
        keyClick(Qt.Key_Space, Qt.ShiftModifier)
        tryVerify(() => controller().scrollPositionX < x, 10000, "Shift+Space turned back")
        settle()
        view.forceActiveFocus()
        const back = controller().scrollPositionX
        tryVerify(() => child("nextChapterButton").enabled, 30000, "the book can turn on")
        keyClick(Qt.Key_Space)
        tryVerify(() => controller().scrollPositionX > back, 10000, "Space turned on")
        settle()
    }

    // ---- Narration through the player's signals ------------------------------

    function test_t_narration_clip_marked_in_the_page() {
        open("moby-dick-mo.epub")
        const c = controller()
        verify(c.epubDataModel.hasMediaOverlays)
        compare(view.listening, "tts")
        const narrated = c.epubDataModel.mediaOverlayChapters
        verify(narrated.length > 0)
        const chapter = Number(narrated[0])
        view.goToHighlight({ "chapter_index": chapter })
        tryCompare(position(), "chapterIndex", chapter, 20000)
        settle()
        tryVerify(() => c.smilFragmentIds(chapter).length > 0, 10000, "the chapter's clips handed to the controller")
        // The player says it plays the chapter's first clip.
        MediaStore.playerPlaying(c.playerId, c.smilEntryAtOffset(chapter, 0))
        tryVerify(() => c.currentlyHighlightedMedia.chapterIndex === chapter, 10000, "the clip marked")
        compare(view.listening, "media_overlay")
        MediaStore.playerStopped(c.playerId)
    }

    // The sample's narration has no sound (its sound file was left out of
    // the book): no narration is offered, the view says why, and Play has
    // the voice read the book instead of asking the narration to play, also
    // on a narrated chapter.
    function test_t_narration_without_its_sound_reads_with_the_voice() {
        open("moby-dick-mo.epub")
        const c = controller()
        verify(c.epubDataModel.hasMediaOverlays)
        verify(!c.epubDataModel.narrationPlayable)
        verify(!view.hasNarration)
        verify(!c.narrates)
        verify(view.speaks)
        verify(view.narrationNote.indexOf("narration can’t be played") !== -1, view.narrationNote)
        const chapter = Number(c.epubDataModel.mediaOverlayChapters[0])
        view.goToHighlight({ "chapter_index": chapter })
        tryCompare(position(), "chapterIndex", chapter, 20000)
        settle()
        const needed = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "voiceNeeded" })
        const failed = createTemporaryObject(spyComponent, testCase, { target: c, signalName: "narrationFailed" })
        view.startPlayingMedia()
        tryCompare(needed, "count", 1, 10000)
        compare(failed.count, 0)
        compare(view.listening, "tts")
        // Even with the narration chosen as the book's audio source.
        compare(view.audioSource, "narration")
    }

    // ---- Keys ------------------------------------------------------------------

    function test_o_keys_scroll_while_scrolling() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": true }, false)
        open("moby-dick.epub")
        verify(view.isVerticalScrollingEnabled)
        verify(!child("nextChapterButton").enabled)
        const y = controller().scrollPositionY
        keyClick(Qt.Key_Down)
        tryVerify(() => controller().scrollPositionY >= y + 39, 10000, "a line down")
        const y2 = controller().scrollPositionY
        keyClick(Qt.Key_PageDown)
        tryVerify(() => controller().scrollPositionY > y2 + 100, 10000, "a screen down")
        // Panels over the book take the keys away.
        panels.settingsOpen = true
        verify(!view.keysToBook)
        const y3 = controller().scrollPositionY
        keyClick(Qt.Key_PageDown)
        wait(500)
        compare(controller().scrollPositionY, y3)
        panels.settingsOpen = false
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false }, false)
    }

    function test_p_search_text() {
        open("childrens-literature.epub")
        view.searchFor(" \t\n ")
        verify(!panels.isShown("search"))
        view.searchFor("the\t\tcat\nsat")
        verify(panels.isShown("search"))
        const panel = child("searchPanel")
        verify(panel)
    }

    // ---- The settings sheet hosted by the view --------------------------------

    // A scheme and a line-spacing step chosen in the sheet are stored and
    // reach the chapter's computed style; the sheet goes with the settings.
    function test_v_settings_sheet_choices_reach_the_chapter() {
        DataStore.settings.epubReflowableSettings = { "scrolling_view": false, "scale": 1, "page_animation": "none" }
        open("moby-dick.epub")
        const loader = child("settingsLoader")
        compare(loader.item, null)
        panels.settingsOpen = true
        const sheet = loader.item
        verify(sheet)
        tryCompare(sheet, "opened", true)
        verify(sheet.enabled)
        compare(sheet.isFixedLayout, false)
        const chapter = position().chapterIndex
        const styleOf = "(function(){var s=getComputedStyle(document.body);return s.color+'|'+s.lineHeight;})()"
        const before = runInChapter(chapter, styleOf).split("|")

        sheet.colorSchemeChosen("sepia")
        compare(DataStore.settings.epubReflowableSettings["color_scheme"], "sepia")
        compare(view.readingTheme.name, "sepia")
        compare(sheet.colorScheme, "sepia")
        tryVerify(() => runInChapter(chapter, styleOf).split("|")[0] === "rgb(104, 68, 50)", 10000, "sepia text")

        sheet.stepLineHeight(1)
        const stored = DataStore.settings.epubReflowableSettings["line_height"]
        verify(stored !== undefined && stored !== null)
        tryVerify(() => runInChapter(chapter, styleOf).split("|")[1] !== before[1], 10000, "line height applied")

        // Closing the settings unloads the sheet; Escape does the same.
        panels.settingsOpen = false
        compare(loader.item, null)
        panels.settingsOpen = true
        verify(loader.item && loader.item !== sheet)
        tryCompare(loader.item, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(panels, "settingsOpen", false)
        tryCompare(loader, "item", null)
        DataStore.settings.epubReflowableSettings = { "scrolling_view": false, "scale": 1, "page_animation": "none" }
    }

    // ---- Going to chapters already loaded beside the page read ----------------

    // Where the first text of a chapter lies across the view, or null.
    function firstTextX(chapter) {
        return runInPage("(function(){var f=document.getElementById('chapter-frame-" + chapter + "');"
                         + "if(!f||!f.contentDocument||!f.contentDocument.body)return null;"
                         + "var d=f.contentDocument;var w=d.createTreeWalker(d.body,NodeFilter.SHOW_TEXT);var n;"
                         + "while((n=w.nextNode())&&!n.nodeValue.trim());if(!n)return null;"
                         + "var r=d.createRange();r.selectNodeContents(n);"
                         + "var b=r.getClientRects()[0]||r.getBoundingClientRect();"
                         + "return f.getBoundingClientRect().left+b.left;})()")
    }
    function firstTextShown(chapter) {
        const x = firstTextX(chapter)
        return typeof x === "number" && x >= 0 && x < child("webView").width
    }
    function loadedIndexes() {
        return controller().loadedChaptersMetaInfo.map(e => e.index)
    }
    // The chapters loaded lie side by side in the pages, none of them
    // taken for hidden, and the one read is among them.
    function verifyLoadedChaptersSane(chapter) {
        const entries = controller().loadedChaptersMetaInfo
        verify(entries.some(e => e.index === chapter), "the chapter read is loaded: " + loadedIndexes())
        const onscreen = controller().onscreenChaptersMetaInfo(entries)
        compare(onscreen.length, entries.length)
        for (let i = 0; i < entries.length; ++i) {
            verify(entries[i].isOffscreen !== true, "chapter " + entries[i].index + " taken for hidden")
            verify(entries[i].ready, "chapter " + entries[i].index + " ready")
            verify(entries[i].width > 0, "chapter " + entries[i].index + " has a width")
            verify(!entries[i].isVerticalScrollingEnabled, "chapter " + entries[i].index + " laid out in pages")
            if (i > 0)
                compare(entries[i].index, entries[i - 1].index + 1)
        }
    }
    // Turning a page on and back from a chapter's first page comes back to it.
    function verifyTurnsOnAndBack(chapter) {
        const x = controller().scrollPositionX
        clickArrow("nextChapterButton")
        tryVerify(() => Math.abs(controller().scrollPositionX - x) > 1, 20000, "turned on")
        settle()
        verify(!firstTextShown(chapter) || position().chapterIndex !== chapter
               || view.currentScreenInChapter > 0, "another page shown")
        clickArrow("prevChapterButton")
        tryCompare(position(), "chapterIndex", chapter, 20000)
        tryVerify(() => view.currentScreenInChapter === 0, 20000, "back on the chapter's first page")
        settle()
        verify(firstTextShown(chapter), "the chapter's first text shown again: " + firstTextX(chapter))
    }
    // The contents entry for a chapter's start, clicked as a person does.
    function clickContentsEntry(chapter) {
        panels.open("contents")
        tryVerify(() => findChild(view, "tocTree") !== null, 10000, "contents shown")
        const model = controller().epubDataModel
        let found = null
        const look = function (item) {
            if (found || !item)
                return
            if (item.objectName === "tocEntry" && item.model && item.visible) {
                const at = model.getChapterIndexAndFragmentFromHref(item.model.href || "")
                if (at.chapterIndex === chapter && !at.fragmentId)
                    found = item
            }
            for (let i = 0; i < item.children.length; ++i)
                look(item.children[i])
        }
        tryVerify(() => { look(findChild(view, "tocTree")); return found !== null }, 10000,
                  "a contents entry for chapter " + chapter)
        wait(200)
        mouseClick(findChild(found, "tocTitle"))
    }

    // On page by page to the last page of a chapter, where the next one
    // is loaded beside it.
    function toLastPageOf(chapter) {
        const there = () => loadedIndexes().indexOf(chapter + 1) !== -1 && position().chapterIndex === chapter
                            && view.currentScreenInChapter === view.screensInChapter - 1
        for (let turns = 0; turns < 40 && !there(); ++turns)
            clickOn()
        verify(there(), "on the last page of chapter " + chapter + ", the next loaded: " + loadedIndexes())
        verify(!firstTextShown(chapter + 1), "the next chapter is not shown yet")
    }
    function verifyShownAtStart(chapter) {
        compare(position().chapterIndex, chapter)
        compare(view.currentScreenInChapter, 0)
        verify(firstTextShown(chapter), "the chapter's first text is shown: " + firstTextX(chapter))
        verifyLoadedChaptersSane(chapter)
        verifyTurnsOnAndBack(chapter)
    }

    function test_w_contents_jump_to_a_loaded_neighbour() {
        open("moby-dick.epub")
        view.goToHighlight({ "chapter_index": 8 })
        tryCompare(position(), "chapterIndex", 8, 30000)
        settle()
        toLastPageOf(8)

        clickContentsEntry(9)
        tryCompare(position(), "chapterIndex", 9, 30000)
        settle()
        verifyShownAtStart(9)

        // And back into the chapter left, still loaded beside it.
        verify(loadedIndexes().indexOf(8) !== -1, "the chapter before is still loaded: " + loadedIndexes())
        clickContentsEntry(8)
        tryCompare(position(), "chapterIndex", 8, 30000)
        settle()
        verifyShownAtStart(8)
        panels.closeAll()
    }

    // A request to show a chapter that is loaded already, as the controller
    // makes when it finds no chapter to scroll to: the chapter read, from a
    // page inside it, and the next one loaded beside it.
    function test_w_show_request_for_a_loaded_chapter() {
        open("moby-dick.epub")
        view.goToHighlight({ "chapter_index": 8 })
        tryCompare(position(), "chapterIndex", 8, 30000)
        settle()
        toLastPageOf(8)
        verify(view.currentScreenInChapter > 0)
        controller().unloadAllChaptersAndLoadNeededRequested(8, -1, "", "", -1)
        tryVerify(() => view.currentScreenInChapter === 0, 30000, "back at the chapter's start")
        settle()
        verifyShownAtStart(8)

        toLastPageOf(8)
        controller().unloadAllChaptersAndLoadNeededRequested(9, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 9, 30000)
        settle()
        verifyShownAtStart(9)
    }

    // A highlight chosen in the panel while it is still being made (drawn
    // and taking clicks before its loader is done) is gone to.
    function test_w_highlight_chosen_as_its_panel_comes() {
        open("moby-dick.epub")
        compare(position().chapterIndex, 0)
        const loader = child("highlightsLoader")
        let chosenWhile = -1
        const choose = () => {
            if (chosenWhile !== -1 || loader.children.length === 0)
                return
            chosenWhile = loader.status
            loader.children[0].goToLocation(9, 7, 0, 0, 0)
        }
        loader.childrenChanged.connect(choose)
        panels.open("highlights")
        tryVerify(() => chosenWhile !== -1, 10000, "the panel came")
        loader.childrenChanged.disconnect(choose)
        compare(chosenWhile, Loader.Loading)
        tryCompare(position(), "chapterIndex", 9, 30000)
        tryVerify(() => !panels.isShown("highlights"), 5000, "the panel gave way to the book")
        tryCompare(loader, "status", Loader.Null, 10000)
        panels.closeAll()
    }

    // ---- The keyboard and the wheel ----------------------------------------

    // A notch of the mouse wheel over the page turns it, down on and up back;
    // touchpad steps turn a page once they add up to a notch.
    function test_x_wheel_turns_pages() {
        open("moby-dick.epub", { chapter: 8 })
        const web = child("webView")
        const before = { chapter: position().chapterIndex, screen: view.currentScreenInChapter }
        const moved = () => position().chapterIndex !== before.chapter
                            || view.currentScreenInChapter !== before.screen
        mouseWheel(web, web.width / 2, web.height / 2, 0, -120)
        tryVerify(moved, 20000, "turned on by the wheel")
        settle()
        mouseWheel(web, web.width / 2, web.height / 2, 0, 120)
        tryVerify(() => !moved(), 20000, "turned back by the wheel")
        settle()
        for (let i = 0; i < 3; ++i)
            mouseWheel(web, web.width / 2, web.height / 2, 0, -30)
        wait(500)
        verify(!moved(), "less than a notch turns nothing")
        mouseWheel(web, web.width / 2, web.height / 2, 0, -30)
        tryVerify(moved, 20000, "the fourth step makes a notch")
        settle()
    }

    // What Tab reaches in the view: items with a size and a name; the
    // page arrows not while an expanded panel covers them, and the contents'
    // entries after the panel's tabs.
    function test_y_tab_stops() {
        open("moby-dick.epub")
        tryVerify(() => child("nextChapterButton").enabled, 30000, "the book can turn: " + arrowState("nextChapterButton"))
        const inView = item => {
            for (let p = item; p; p = p.parent) {
                if (p === view)
                    return true
            }
            return false
        }
        const stops = () => {
            const found = []
            let item = view
            for (let i = 0; i < 60; ++i) {
                item = item.nextItemInFocusChain(true)
                if (!item || found.indexOf(item) !== -1)
                    break
                if (inView(item))
                    found.push(item)
            }
            return found
        }
        for (const stop of stops()) {
            verify(stop.width > 0 && stop.height > 0, "a stop of no size: " + stop)
            verify(String(stop.Accessible.name) !== "", "a stop without a name: " + stop)
        }
        const web = child("webView")
        verify(stops().indexOf(web) === -1, "the page is not a Tab stop")
        verify(stops().indexOf(child("nextChapterButton")) !== -1, "the arrows are while the book shows")

        panels.preference = "expanded"
        panels.open("contents")
        tryVerify(() => findChild(view, "tocTree") !== null && findChild(view, "tocTree").visible, 10000)
        const covered = stops()
        verify(covered.indexOf(child("nextChapterButton")) === -1, "the arrows are hidden behind the panel")
        verify(covered.indexOf(child("prevChapterButton")) === -1)
        const tree = findChild(view, "tocTree")
        const tabs = [findChild(view, "contentsTab"), findChild(view, "bookmarksTab")]
        verify(covered.indexOf(tree) > covered.indexOf(tabs[1]) && covered.indexOf(tabs[1]) > covered.indexOf(tabs[0]),
               "the tabs, then the entries")
        // By the keyboard alone to a chapter.
        tabs[0].forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        verify(tree.activeFocus)
        const start = position().chapterIndex
        for (let i = 0; i < 6; ++i)
            keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Return)
        tryVerify(() => position().chapterIndex > start, 30000, "Return opened the chapter")
        tryVerify(() => !panels.isShown("contents"), 10000, "the panel went away")
        settle()
    }

    // Where the keyboard is: a visible item with a size, which a screen
    // reader is told of by a name and a place on the screen.
    function verifyKeysOnThePage(what) {
        const focused = testCase.Window.window.activeFocusItem
        verify(focused, what + ": nothing has the keyboard")
        verify(child("pageHolder").activeFocus, what + ": the keyboard is on " + focused + " " + focused.objectName)
        verify(focused.visible && focused.width > 0 && focused.height > 0,
               what + ": on an item unseen or of no size: " + focused)
        const reported = AccessibleProbe.of(focused)
        verify(reported.name !== "" && reported.rect.width > 0 && reported.rect.height > 0,
               what + ": reported as " + JSON.stringify(reported))
        verify(view.keysToBook, what + ": the keys go to the book")
    }

    // A place chosen by keyboard in the contents or the search, or a panel
    // put away with Escape: the keys are back on the page, beside a docked
    // panel too, and turn its pages.
    function test_y_keys_back_on_the_page_data() {
        return [
            { tag: "contents over the book", panel: "contents", layout: "expanded" },
            { tag: "contents docked", panel: "contents", layout: "docked" },
            { tag: "contents closed by Escape", panel: "contents", layout: "expanded", escape: true },
            { tag: "search over the book", panel: "search", layout: "expanded" },
            { tag: "search docked", panel: "search", layout: "docked" },
            { tag: "search closed by Escape", panel: "search", layout: "docked", escape: true }
        ]
    }
    function test_y_keys_back_on_the_page(data) {
        open("moby-dick.epub")
        sharedPanels.viewportWidth = testCase.width
        panels.preference = data.layout
        const start = position().chapterIndex
        if (data.panel === "contents") {
            panels.open("contents")
            tryVerify(() => findChild(view, "tocTree") !== null && findChild(view, "tocTree").visible, 10000)
            const tree = findChild(view, "tocTree")
            findChild(view, "contentsTab").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Tab)
            verify(tree.activeFocus)
            for (let i = 0; i < 6; ++i)
                keyClick(Qt.Key_Down)
        } else {
            view.searchFor("whale")
            view.openSearch()
            const results = findChild(child("searchPanel"), "searchResults")
            tryVerify(() => results.itemAtIndex(1) !== null, 20000, "results")
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Down)
            verify(results.itemAtIndex(1).activeFocus, "on a result")
        }
        compare(panels.docked, data.layout === "docked")
        if (data.escape) {
            keyClick(Qt.Key_Escape)
            tryVerify(() => !panels.isShown(data.panel), 5000, "the panel went away")
        } else {
            keyClick(Qt.Key_Return)
            tryVerify(() => position().chapterIndex !== start, 30000, "Return went there")
            compare(panels.isShown(data.panel), data.layout === "docked")
        }
        settle()
        verifyKeysOnThePage(data.tag)
        const before = { chapter: position().chapterIndex, screen: view.currentScreenInChapter }
        keyClick(Qt.Key_PageDown)
        tryVerify(() => position().chapterIndex !== before.chapter || view.currentScreenInChapter !== before.screen,
                  20000, "the key turned the page")
        settle()
        panels.closeAll()
    }
}
