import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import "viewwaits.js" as Waits

// The text read stays in sight when the page is laid out again: a chapter of
// many extracts, read from its middle, through narrower and wider windows,
// a burst of resizes as going to full screen does, and the switch between
// scrolling and pages. After each, the first text that was on screen is on
// the page shown.
TestCase {
    id: testCase
    name: "RelayoutPlace"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    ReaderPanels { id: sharedPanels }
    Component { id: highlightsComponent; FakeHighlightsModel {} }
    Component { id: voicesComponent; QtObject { function voices() { return [] } } }
    Component { id: viewComponent; EpubDocView {} }
    ListModel {
        id: colors
        ListElement { color: "#ffd54f"; name: "yellow" }
    }

    property int nextLocalId: 1300
    property var view: null
    property string bookFile: ""

    function init() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none", "two_columns": null }, false)
    }
    function cleanup() {
        view = null
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false }, false)
    }

    function child(name) {
        const found = findChild(view, name)
        verify(found, "no " + name)
        return found
    }
    function controller() { return child("epubController") }
    function position() { return controller().readingPosition }
    // Nothing moving and no new layout waiting to be made, however slowly
    // the page answers.
    function settle() {
        Waits.settle(testCase, view, controller(), () => !child("layoutTimer").running)
    }
    function runInPage(script) {
        let done = false
        let answer
        child("webView").runJavaScript(script, ReaderScripts.world, function (result) { answer = result; done = true })
        tryVerify(() => done, 10000, "page answered")
        return answer
    }

    // ---- The book ------------------------------------------------------------

    function xhtml(body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
               + "<head><title>t</title></head><body>" + body + "</body></html>"
    }
    // Extracts of uneven length, as a chapter of quotations is: some a line,
    // some a long paragraph, each with a source line under it.
    function extracts() {
        const words = ["whale", "sea", "ship", "harpoon", "voyage", "captain", "ocean", "deep", "mast", "sail",
                       "island", "storm", "shore", "wave", "oil", "bone"]
        let text = "<h1>Extracts</h1>"
        for (let i = 0; i < 90; ++i) {
            let quote = "Extract " + i + ":"
            const length = 8 + (i * 37) % 90
            for (let w = 0; w < length; ++w)
                quote += " " + words[(i * 7 + w * 3) % words.length]
            text += "<p id=\"q" + i + "\">" + quote + ".</p><p class=\"src\">Source " + i + "</p>"
        }
        return xhtml(text)
    }
    function makeBook() {
        if (bookFile !== "")
            return bookFile
        const entries = {}
        entries["META-INF/container.xml"] = "<?xml version=\"1.0\"?><container version=\"1.0\" "
            + "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            + "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"
        const chapters = [xhtml("<h1>Title</h1><p>A short page before.</p>"), extracts(),
                          xhtml("<h1>Next</h1><p>A short page after.</p>")]
        let manifest = ""
        let refs = ""
        let nav = ""
        for (let i = 0; i < chapters.length; ++i) {
            manifest += "<item id=\"c" + i + "\" href=\"c" + i + ".xhtml\" media-type=\"application/xhtml+xml\"/>"
            refs += "<itemref idref=\"c" + i + "\"/>"
            nav += "<li><a href=\"c" + i + ".xhtml\">c" + i + "</a></li>"
            entries["OPS/c" + i + ".xhtml"] = chapters[i]
        }
        manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        entries["OPS/nav.xhtml"] = xhtml("<nav xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"toc\"><ol>"
                                         + nav + "</ol></nav>")
        entries["OPS/package.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            + "version=\"3.0\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            + "<dc:identifier id=\"uid\">urn:uuid:relayout-extracts</dc:identifier><dc:title>Extracts</dc:title>"
            + "<dc:language>en</dc:language></metadata><manifest>" + manifest + "</manifest><spine>" + refs
            + "</spine></package>"
        bookFile = testTools.writeBook("relayout-extracts.epub", entries)
        return bookFile
    }

    function open(width, height, scrolled, startAt) {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": !!scrolled }, false)
        sharedPanels.settingsOpen = false
        sharedPanels.left = ""
        sharedPanels.right = ""
        const props = {
            source: makeBook(), remoteId: -1, localId: nextLocalId++, title: "Extracts", languageCode: "en",
            index: 0, highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: width, height: height
        }
        view = createTemporaryObject(viewComponent, testCase, props)
        verify(view)
        view.forceActiveFocus()
        view.applyReadingPosition(startAt || { "chapter_index": 1, "page_position_in_book": 0, "percentage": 0,
                                                "updated_at": new Date().toISOString() })
        tryVerify(() => view.ready, 20000, "view ready")
        tryVerify(() => child("pageHolder").readyForDisplay, 30000, "chapter measured")
        settle()
        compare(position().chapterIndex, 1)
    }

    // ---- Text on screen --------------------------------------------------------

    // Script parts run in the reader page over the extracts' frame: `rectOf`
    // gives a character's rectangle in the page's own coordinates, `shown`
    // whether its middle lies in the view (a line's glyphs may reach a little
    // above the top of a page).
    readonly property string pageHelpers:
        "var f=document.getElementById('chapter-frame-1');"
        + "if(!f||!f.contentDocument||!f.contentDocument.body)return null;"
        + "var d=f.contentDocument,fr=f.getBoundingClientRect();"
        + "function nodes(){var w=d.createTreeWalker(d.body,NodeFilter.SHOW_TEXT),a=[],n;"
        + "while((n=w.nextNode()))a.push(n);return a;}"
        + "function rectOf(n,i){var r=d.createRange();r.setStart(n,i);r.setEnd(n,i+1);"
        + "var b=r.getClientRects()[0];if(!b)return null;"
        + "return {x:fr.left+(b.left+b.right)/2,y:fr.top+(b.top+b.bottom)/2};}"
        + "function shown(b){return !!b&&b.x>=0&&b.x<window.innerWidth&&b.y>=0&&b.y<window.innerHeight;}"

    // The first character of the chapter on screen: its offset in the
    // chapter's text and the text from there on.
    function firstShownText() {
        return runInPage("(function(){" + pageHelpers
                         + "var all=nodes(),count=0;"
                         + "for(var k=0;k<all.length;++k){var n=all[k];"
                         + "for(var i=0;i<n.data.length;++i){if(/\\S/.test(n.data[i])&&shown(rectOf(n,i)))"
                         + "return {offset:count+i,text:n.data.substr(i,40)};}"
                         + "count+=n.data.length;}return null;})()")
    }
    // Whether the character at that offset of the chapter's text is on screen.
    function textShown(offset) {
        return runInPage("(function(){" + pageHelpers
                         + "var all=nodes(),count=0;"
                         + "for(var k=0;k<all.length;++k){var n=all[k];"
                         + "if(" + offset + "<count+n.data.length)return shown(rectOf(n," + offset + "-count));"
                         + "count+=n.data.length;}return false;})()")
    }

    // Into the middle of the chapter, as a reader gets there: page by page,
    // or scrolled down by the wheel.
    function goToMiddle(scrolled) {
        if (scrolled) {
            const web = child("webView")
            for (let steps = 0; steps < 12; ++steps)
                mouseWheel(web, web.width / 2, web.height / 2, 0, -360)
        } else {
            for (let turns = 0; turns < 6; ++turns) {
                const before = view.currentScreenInChapter
                keyClick(Qt.Key_Right)
                tryVerify(() => view.currentScreenInChapter !== before, 20000, "turned on")
                settle()
            }
        }
        settle()
        compare(position().chapterIndex, 1)
        const first = firstShownText()
        verify(first && first.offset > 200, "read into the chapter: " + JSON.stringify(first))
        return first
    }

    // After a new layout the text first on screen before it is on screen,
    // and is then the text first on screen for the next change.
    function keptAfter(first, what) {
        settle()
        compare(position().chapterIndex, 1, what)
        const now = firstShownText()
        verify(textShown(first.offset), what + ": \"" + first.text + "\" (" + first.offset + ") is on screen; "
               + "shown from " + JSON.stringify(now))
        return now
    }

    function resizeTo(size, pause) {
        view.width = size[0]
        view.height = size[1]
        if (pause)
            wait(pause)
    }

    // ---- Cases ----------------------------------------------------------------

    function test_a_resize_data() {
        return [
            { tag: "pages", scrolled: false },
            { tag: "scrolled", scrolled: true },
        ]
    }
    // Narrower, wider, lower and higher, the reader reading each page shown
    // for a while: each time the text first on screen stays on screen.
    function test_a_resize(data) {
        open(900, 600, data.scrolled)
        // Each change a run of its own, as the reader's pause makes it.
        view.layoutRunInterval = 1
        let first = goToMiddle(data.scrolled)
        const sizes = [[640, 600], [900, 600], [900, 430], [900, 600]]
        for (let i = 0; i < sizes.length; ++i) {
            resizeTo(sizes[i])
            first = keptAfter(first, sizes[i][0] + "x" + sizes[i][1])
        }
    }

    function test_b_full_screen_burst_data() {
        return [
            { tag: "pages", scrolled: false },
            { tag: "scrolled", scrolled: true },
        ]
    }
    // A window going to full screen and back is resized many times in a row,
    // some steps within the view's wait for the last one, some after it: the
    // text first on screen before stays on screen throughout, and back at the
    // first size the view shows what it showed there.
    function test_b_full_screen_burst(data) {
        open(640, 460, data.scrolled)
        // One run however slowly the page answers.
        view.layoutRunInterval = 600000
        const start = goToMiddle(data.scrolled)
        const steps = [[700, 480], [760, 520], [840, 560], [900, 600], [960, 650], [1000, 700]]
        for (let i = 0; i < steps.length; ++i)
            resizeTo(steps[i], i % 2 === 0 ? 20 : 150)
        keptAfter(start, "full screen")
        for (let j = steps.length - 2; j >= 0; --j)
            resizeTo(steps[j], j % 2 === 0 ? 20 : 150)
        resizeTo([640, 460])
        const back = keptAfter(start, "back from full screen")
        compare(back.offset, start.offset, "the same text first on screen at the same size")
    }

    // A change and its undo with a long pause between them, as a reader
    // looks at the larger page for a while before going back: the page
    // read comes back, not the one before it.
    function test_b_round_trip_after_a_pause() {
        open(900, 600, false)
        const start = goToMiddle(false)
        resizeTo([640, 600])
        keptAfter(start, "narrower")
        wait(4000)
        resizeTo([900, 600])
        const back = keptAfter(start, "back after a pause")
        compare(back.offset, start.offset, "the page read comes back")
    }

    function test_c_scrolling_and_pages_data() {
        return [
            { tag: "scrolled to pages", scrolled: true },
            { tag: "pages to scrolled", scrolled: false },
        ]
    }
    // From scrolling to pages and back, or the other way round, twice.
    function test_c_scrolling_and_pages(data) {
        open(900, 600, data.scrolled)
        let first = goToMiddle(data.scrolled)
        for (let round = 0; round < 2; ++round) {
            controller().isVerticalScrollingEnabled = !data.scrolled
            wait(300)
            first = keptAfter(first, "round " + round + (data.scrolled ? ", in pages" : ", scrolled"))
            controller().isVerticalScrollingEnabled = data.scrolled
            wait(300)
            first = keptAfter(first, "round " + round + (data.scrolled ? ", scrolled again" : ", in pages again"))
        }
    }

    // A chapter put back before the one read while a place in the one read
    // is still being looked up in the page (as the chapters round the page
    // shown are loaded after a change of layout): the place is gone to
    // where its chapter stands once found, not a chapter's width before.
    function test_c_place_found_after_a_chapter_comes_before_it() {
        open(900, 600, false)
        const first = goToMiddle(false)
        // On two pages, so that going to the place read moves the page.
        for (let turns = 0; turns < 2; ++turns) {
            const before = view.currentScreenInChapter
            keyClick(Qt.Key_Right)
            tryVerify(() => view.currentScreenInChapter !== before, 20000, "turned on")
            settle()
        }
        verify(!textShown(first.offset), "the place read is off screen")
        const loading = child("chapterLoading")
        verify(loading.isLoaded(0), "the chapter before is loaded")
        // In one go, as the view does: the chapter before taken out, the
        // place asked for, and the chapter before loaded again.
        controller().removeChaptersByName([controller().frameNameFromIndex(0)])
        child("pendingPlace").applyPendingPosition(1, { positionInBook: -1, cfi: "", fragmentId: "",
                                                        startOffset: first.offset })
        loading.loadChapterIndexInPaginatedMode(0, 0, "")
        settle()
        verify(loading.isLoaded(0), "the chapter before is back")
        compare(position().chapterIndex, 1)
        verify(textShown(first.offset), "\"" + first.text + "\" (" + first.offset + ") is on screen; shown from "
               + JSON.stringify(firstShownText()))
    }

    // A page turned and the book closed at once, as a reader turns on and
    // closes (or closes the window): the place turned to is kept as the book
    // closes, and the book
    // opened again with it, in a window of the same size, a larger or a
    // smaller one, shows the text that was first on screen, not the page
    // before it.
    function test_d_reopen_at_another_size_data() {
        return [
            { tag: "same size", from: [900, 600], to: [900, 600] },
            { tag: "larger", from: [900, 600], to: [1375, 790] },
            { tag: "much larger", from: [1375, 790], to: [1900, 1040] },
            { tag: "smaller", from: [1375, 790], to: [900, 600] },
            { tag: "one column to two", from: [640, 600], to: [1375, 790] },
            // The window closed with the book open: the view goes without
            // being closed first.
            { tag: "window closed, larger", from: [900, 600], to: [1375, 790], windowClosed: true },
        ]
    }
    function test_d_reopen_at_another_size(data) {
        open(data.from[0], data.from[1], false)
        const kept = []
        view.updateReadingPosition.connect(record => kept.push(record))
        goToMiddle(false)
        const keeping = position().debounceTimer
        tryVerify(() => !keeping.running && kept.length > 0, 5000, "the place read is kept")
        const keptBefore = kept.length
        const pageBefore = firstShownText()

        keyClick(Qt.Key_Right)
        tryVerify(() => keeping.running, 20000, "the place turned to is known")
        const first = firstShownText()
        verify(first && first.offset > pageBefore.offset, "turned on: " + JSON.stringify(first))
        if (!data.windowClosed)
            view.closeView()
        view.destroy()
        view = null
        wait(200)
        // Kept as the book closes; once more when the page measured the
        // turn only after that (then with its CFI): each time the page
        // turned to, never the one before.
        verify(kept.length > keptBefore, "the place turned to is kept as the book closes")
        verify(kept[keptBefore].page_position_in_book > kept[keptBefore - 1].page_position_in_book,
               "kept after the page before it: " + JSON.stringify(kept.slice(keptBefore - 1)))
        for (let k = keptBefore; k < kept.length; ++k) {
            compare(kept[k].chapter_index, 1)
            compare(kept[k].page_position_in_book, kept[keptBefore].page_position_in_book,
                    "the page turned to: " + JSON.stringify(kept[k]))
        }
        const record = kept[kept.length - 1]

        open(data.to[0], data.to[1], false, record)
        settle()
        const now = firstShownText()
        verify(textShown(first.offset), "\"" + first.text + "\" (" + first.offset + ") is on screen at "
               + data.to[0] + "x" + data.to[1] + "; shown from " + JSON.stringify(now))
        if (data.from[0] === data.to[0] && data.from[1] === data.to[1])
            compare(now.offset, first.offset, "the same page at the same size")
    }

    function test_e_resized_while_the_pages_slide_data() {
        return [
            { tag: "on, narrower", key: Qt.Key_Right, back: Qt.Key_Left, to: [640, 600] },
            { tag: "back, narrower", key: Qt.Key_Left, back: Qt.Key_Right, to: [640, 600] },
            { tag: "on, lower", key: Qt.Key_Right, back: Qt.Key_Left, to: [900, 430] },
        ]
    }
    // A page turned and the window resized while the pages still slide to
    // it, as a window manager's sizes come just after a key on a busy
    // machine, where the slide's frames come slowly: the page shown once the
    // chapters are laid out again holds the text first on the page turned
    // to, not on the page the turn left, and so does the first size again.
    function test_e_resized_while_the_pages_slide(data) {
        DataStore.settings.updateEpubSettingsWithEntries({ "page_animation": "slide" }, false)
        open(900, 600, false)
        goToMiddle(false)
        // The page the turn shows, found by turning there and back.
        keyClick(data.key)
        settle()
        const turned = firstShownText()
        keyClick(data.back)
        settle()
        verify(firstShownText().offset !== turned.offset, "back where the turn began")
        // Slides that take two seconds (for the rest of this page's life:
        // no turn follows): the view's wait for the last size of a run
        // (100 ms) is over long before the pages come to rest.
        runInPage("pageSlideDuration = 2000; true")
        keyClick(data.key)
        tryVerify(() => child("jsBridge").pagesSliding, 5000, "the pages slide")
        resizeTo(data.to, 400)
        verify(child("jsBridge").pagesSliding, "resized while the pages slide")
        keptAfter(turned, "resized while sliding to " + data.to[0] + "x" + data.to[1])
        resizeTo([900, 600])
        keptAfter(turned, "back at the first size")
    }
}
