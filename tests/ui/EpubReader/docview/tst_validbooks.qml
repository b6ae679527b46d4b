import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import "viewwaits.js" as Waits

// Valid EPUB 3 books, each made here for one case, in the real document
// view: pictures and drawings in the spine, fallbacks, per-page layout and
// spreads, viewports, vertical text, direction, paths, media, fonts and
// EPUB's own CSS names. Each is opened, looked at, and turned through.
TestCase {
    id: testCase
    name: "ValidBooks"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    ReaderPanels { id: sharedPanels }
    Component { id: highlightsComponent; FakeHighlightsModel {} }
    Component { id: voicesComponent; QtObject { function voices() { return [] } } }
    Component { id: viewComponent; EpubDocView {} }
    Component { id: spyComponent; SignalSpy {} }
    ListModel {
        id: colors
        ListElement { color: "#ffd54f"; name: "yellow" }
    }

    property int nextLocalId: 900
    property var view: null
    // How long the book scheme's answer for a chapter is held back (a
    // function of the spine index answering milliseconds), for the view
    // opened next.
    property var answerDelay: null

    function init() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none" }, false)
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none" }, true)
    }
    function cleanup() {
        view = null
        spinning = false
        answerDelay = null
        // A row in a window of the program's size gives the next its own.
        testCase.width = 1000
        testCase.height = 700
    }

    function child(name) {
        const found = findChild(view, name)
        verify(found, "no " + name)
        return found
    }
    function controller() { return child("epubController") }
    function position() { return controller().readingPosition }
    function settle() {
        Waits.settle(testCase, view, controller())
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
    function entryOf(index) {
        return controller().loadedChaptersMetaInfo.find(e => e.index === index)
    }

    // ---- Books -------------------------------------------------------------

    function xhtml(body, head, htmlAttributes) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\""
               + (htmlAttributes || "") + "><head><title>t</title>" + (head || "") + "</head><body>" + body
               + "</body></html>"
    }
    // A book from a list of items: { id, href, type, content, properties,
    // fallback, spine (true unless false) }; `meta` goes into the package's
    // metadata, `spine` onto the spine element.
    function writeBook(name, items, meta, spine, language, extra) {
        const entries = Object.assign({}, extra || {})
        entries["META-INF/container.xml"] = "<?xml version=\"1.0\"?><container version=\"1.0\" "
            + "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            + "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"
        let manifest = ""
        let refs = ""
        let nav = ""
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            manifest += "<item id=\"" + item.id + "\" href=\"" + item.href + "\" media-type=\"" + item.type + "\""
                        + (item.fallback ? " fallback=\"" + item.fallback + "\"" : "")
                        + (item.manifestProperties ? " properties=\"" + item.manifestProperties + "\"" : "")
                        + (item.mediaOverlay ? " media-overlay=\"" + item.mediaOverlay + "\"" : "") + "/>"
            if (item.spine !== false) {
                refs += "<itemref idref=\"" + item.id + "\""
                        + (item.properties ? " properties=\"" + item.properties + "\"" : "")
                        + (item.linear ? " linear=\"" + item.linear + "\"" : "") + "/>"
                nav += "<li><a href=\"" + item.href + "\">" + item.id + "</a></li>"
            }
            if (item.content !== undefined)
                entries["OPS/" + item.href] = item.content
        }
        // The book's own navigation document where one of its items is it.
        if (!items.some(item => /(^| )nav( |$)/.test(item.manifestProperties || ""))) {
            manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
            entries["OPS/nav.xhtml"] = xhtml("<nav xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"toc\"><ol>"
                                             + nav + "</ol></nav>")
        }
        entries["OPS/package.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            + "version=\"3.0\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            + "<dc:identifier id=\"uid\">urn:uuid:" + name + "</dc:identifier><dc:title>" + name + "</dc:title>"
            + "<dc:language>" + (language || "en") + "</dc:language>" + (meta || "") + "</metadata><manifest>"
            + manifest + "</manifest><spine" + (spine || "") + ">" + refs + "</spine></package>"
        return testTools.writeBook(name + ".epub", entries)
    }
    function fixedPage(text, width, height) {
        return xhtml("<div style=\"width:" + width + "px;height:" + height + "px;background:#c33\">" + text + "</div>",
                     "<meta name=\"viewport\" content=\"width=" + width + ", height=" + height + "\"/>")
    }
    function longText() {
        let text = ""
        for (let i = 0; i < 200; ++i)
            text += "<p>Paragraph " + i + " of a part that flows in a book of pages.</p>"
        return text
    }

    // Waits until `done()` holds or `ms` have passed, so that the check
    // after it says what the view was then.
    function waitFor(done, ms) {
        const until = Date.now() + ms
        while (!done() && Date.now() < until)
            wait(50)
    }

    // `at`, where given, is the stored place's position in the book; with
    // `unsettled` the view is handed back as soon as its first chapter is
    // measured, with the chapters beside it still loading.
    function open(path, chapter, language, at, unsettled, overrides) {
        sharedPanels.settingsOpen = false
        sharedPanels.left = ""
        sharedPanels.right = ""
        const props = {
            source: path, remoteId: -1, localId: nextLocalId++, title: "book", languageCode: language || "en", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
            height: testCase.height
        }
        Object.assign(props, overrides || {})
        view = createTemporaryObject(viewComponent, testCase, props)
        verify(view)
        if (answerDelay)
            child("bookData").answerDelay = answerDelay
        view.forceActiveFocus()
        view.applyReadingPosition({ "chapter_index": chapter || 0, "page_position_in_book": at || 0,
                                    "percentage": 100 * (at || 0), "updated_at": new Date().toISOString() })
        tryVerify(() => view.ready, 20000, "view ready")
        tryVerify(() => child("pageHolder").readyForDisplay, 30000, "first chapter measured")
        if (!unsettled)
            settle()
        return view
    }

    // Turns on by the key until the last page, and answers the chapter
    // index of every page reached, in order.
    function turnThrough() {
        const count = controller().epubDataModel.chaptersCount()
        const seen = [position().chapterIndex]
        for (let turns = 0; turns < 3 * count && position().chapterIndex < count - 1; ++turns) {
            const before = { chapter: position().chapterIndex, x: controller().scrollPositionX }
            keyClick(view.isRtl ? Qt.Key_Left : Qt.Key_Right)
            tryVerify(() => position().chapterIndex !== before.chapter
                            || Math.abs(controller().scrollPositionX - before.x) > 1, 20000,
                      "turned on from " + before.chapter)
            settle()
            if (seen[seen.length - 1] !== position().chapterIndex)
                seen.push(position().chapterIndex)
        }
        return seen
    }

    // ---- Pictures and drawings in the spine, fallbacks ------------------------

    function pictureBookItems() {
        return [
            { id: "png", href: "img/a.png", type: "image/png", content: testTools.picture(300, 400, "#d22", "PNG") },
            { id: "svg", href: "img/b.svg", type: "image/svg+xml",
              content: "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 300 400\"><rect width=\"300\" "
                       + "height=\"400\" fill=\"#22d\"/><text x=\"20\" y=\"40\">Drawn</text></svg>" },
            { id: "json", href: "data/c.json", type: "application/json", fallback: "fb", content: "{}" },
            { id: "fb", href: "fallback.xhtml", type: "application/xhtml+xml", spine: false,
              content: fixedPage("Shown instead", 300, 400) },
            { id: "lone", href: "data/d.json", type: "application/json", content: "{}" },
            { id: "gone", href: "gone.xhtml", type: "application/xhtml+xml" },
            // A picture the archive lacks, whose fallback is there.
            { id: "lost", href: "img/lost.png", type: "image/png", fallback: "fb2" },
            { id: "fb2", href: "pages/lost.xhtml", type: "application/xhtml+xml", spine: false,
              content: fixedPage("Shown for the lost picture", 300, 400) },
            { id: "jpg", href: "img/e.jpg", type: "image/jpeg", content: testTools.picture(300, 400, "#2d2", "JPEG") },
            // The last page also shows the spine's first picture: as the
            // picture, not as the page the spine makes of it.
            { id: "end", href: "end.xhtml", type: "application/xhtml+xml",
              content: fixedPage("The end<img src=\"img/a.png\" width=\"30\"/>", 300, 400) },
        ]
    }

    function test_a_spine_pictures_and_fallbacks_data() {
        return [
            { tag: "fixed layout", meta: "<meta property=\"rendition:layout\">pre-paginated</meta>"
                                         + "<meta property=\"rendition:spread\">none</meta>" },
            { tag: "reflowable", meta: "" },
        ]
    }
    function test_a_spine_pictures_and_fallbacks(data) {
        const path = writeBook("pictures-" + data.tag.replace(" ", "-"), pictureBookItems(), data.meta)
        open(path)
        // Every page is reached in turn, none waiting for ever, and shows
        // what it holds.
        const picture = "var i=document.querySelector('img');String(i&&i.complete&&i.naturalWidth)"
        const cannot = "This part of the book can’t be shown."
        const look = [
            { script: picture, is: "300" },
            { script: "String(!!document.querySelector('body > svg rect'))", is: "true" },
            { script: "document.body.textContent.trim()", is: "Shown instead" },
            { script: "document.body.textContent.trim()", is: cannot },
            { script: "document.body.textContent.trim()", is: cannot },
            { script: "document.body.textContent.trim()", is: "Shown for the lost picture" },
            { script: picture, is: "300" },
            { script: "var i=document.querySelector('img');"
                      + "document.body.textContent.trim()+' '+String(i&&i.complete&&i.naturalWidth)", is: "The end 300" },
        ]
        const seen = []
        for (let turns = 0; turns < 20; ++turns) {
            const index = position().chapterIndex
            if (seen.indexOf(index) === -1) {
                seen.push(index)
                tryVerify(() => runInChapter(index, look[index].script) === look[index].is, 5000,
                          "page " + index + ": " + runInChapter(index, look[index].script))
            }
            if (index === look.length - 1)
                break
            const before = { chapter: index, x: controller().scrollPositionX }
            keyClick(Qt.Key_Right)
            tryVerify(() => position().chapterIndex !== before.chapter
                            || Math.abs(controller().scrollPositionX - before.x) > 1, 20000,
                      "turned on from " + before.chapter)
            settle()
        }
        compare(seen, [0, 1, 2, 3, 4, 5, 6, 7])
    }

    // A cover whose section and picture are as tall as the page: one page,
    // with no blank page after it before the title page.
    function test_a_full_height_cover_data() {
        return [
            { tag: "single page", twoColumns: false },
            { tag: "two pages", twoColumns: true },
        ]
    }
    function test_a_full_height_cover(data) {
        DataStore.settings.updateEpubSettingsWithEntries({ "two_columns": data.twoColumns }, false)
        const css = "section.cover { height: 100%; margin: 0; padding: 0; text-align: center; }"
                    + " section.cover img { height: 100%; }"
        open(writeBook("full-height-cover-" + data.tag.replace(" ", "-"), [
            { id: "cover", href: "cover.xhtml", type: "application/xhtml+xml",
              content: xhtml("<section class=\"cover\"><img id=\"cover\" src=\"img/cover.jpg\" alt=\"Cover\"/></section>",
                             "<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>") },
            { id: "css", href: "book.css", type: "text/css", content: css, spine: false },
            { id: "img", href: "img/cover.jpg", type: "image/jpeg", spine: false,
              content: testTools.picture(1000, 2100, "#36a", "JPEG") },
            { id: "title", href: "title.xhtml", type: "application/xhtml+xml",
              content: xhtml("<h1 id=\"title\">The Title Page</h1>") },
        ]))
        compare(controller().isTwoColumns, data.twoColumns)
        tryVerify(() => runInChapter(0, "String(document.getElementById('cover').complete)") === "true", 10000)
        // One page of the reading area: the picture whole within it, the
        // chapter in one column, one screen wide.
        compare(runInChapter(0, "String(document.body.getClientRects().length)"), "1",
                runInChapter(0, "JSON.stringify(Array.from(document.body.getClientRects()))"))
        const picture = JSON.parse(runInChapter(0, "JSON.stringify(document.getElementById('cover').getBoundingClientRect())"))
        verify(picture.height > 0.8 * child("webView").height && picture.bottom <= child("webView").height + 1,
               JSON.stringify(picture))
        compare(entryOf(0).width, controller().zoomAdjustedWidth)
        // Laid out again (the text's settings changed and back): still one
        // screen, with no blank page made of a fraction of a pixel.
        for (const lineHeight of [1.3, 1.2]) {
            DataStore.settings.updateEpubSettingsWithEntries({ "line_height": lineHeight }, false)
            tryVerify(() => runInChapter(0, "Paperloom.Common.getProperty('--PLM__lineHeight')") === String(lineHeight),
                      10000, "line height " + lineHeight)
            wait(300)
            settle()
        }
        compare(entryOf(0).width, controller().zoomAdjustedWidth)
        compare(runInChapter(0, "String(document.body.getClientRects().length)"), "1")
        // The next turn shows the title page.
        keyClick(Qt.Key_Right)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        compare(controller().scrollPositionX, controller().zoomAdjustedWidth)
    }

    // ---- Per-page layout ------------------------------------------------------

    // Text that flows in a book of pages: a part marked reflowable, or a
    // fallback page that says no size of its own. It stands alone, at the
    // zoom of one, and the reader turns through its screens of text before
    // the next page, back through them to the page before.
    function test_b_flowing_part_of_a_book_of_pages_data() {
        const pages = "<meta property=\"rendition:layout\">pre-paginated</meta>"
        return [
            { tag: "marked reflowable, single pages", how: "marked",
              meta: pages + "<meta property=\"rendition:spread\">none</meta>" },
            { tag: "marked reflowable, in spreads", how: "marked",
              meta: pages + "<meta property=\"rendition:spread\">auto</meta>" },
            { tag: "fallback without a size, in spreads", how: "fallback",
              meta: pages + "<meta property=\"rendition:spread\">both</meta>" },
        ]
    }
    function test_b_flowing_part_of_a_book_of_pages(data) {
        const flowing = xhtml(longText() + "<p id=\"last\">The last words of the part.</p>")
        const items = [
            { id: "p1", href: "p1.xhtml", type: "application/xhtml+xml", content: fixedPage("One", 600, 800) },
            data.how === "marked"
                ? { id: "p2", href: "p2.xhtml", type: "application/xhtml+xml", content: flowing,
                    properties: "rendition:layout-reflowable" }
                : { id: "p2", href: "p2.xhtml", type: "application/xhtml+xml", manifestProperties: "scripted",
                    fallback: "p2f", content: fixedPage("Needs its scripts", 600, 800) },
            { id: "p3", href: "p3.xhtml", type: "application/xhtml+xml", content: fixedPage("Three", 600, 800) },
            { id: "p4", href: "p4.xhtml", type: "application/xhtml+xml", content: fixedPage("Four", 600, 800) },
        ]
        if (data.how === "fallback")
            items.push({ id: "p2f", href: "p2f.xhtml", type: "application/xhtml+xml", spine: false, content: flowing })
        testTools.startRecording()
        const from = testTools.logCount()
        open(writeBook("flowing-" + data.tag.replace(/[ ,]+/g, "-"), items, data.meta))
        verify(view.isFixedLayout)
        const place = () => {
            const text = runInChapter(1, "JSON.stringify(Paperloom.Fixed.flowPlace())")
            return typeof text === "string" && text.charAt(0) === "{" ? text : "{}"
        }
        const spreads = child("fixedSpreads")
        // On to the part: from the first page (paired with nothing that flows).
        for (let k = 0; k < 3 && position().chapterIndex !== 1; ++k) {
            keyClick(Qt.Key_Right)
            tryVerify(() => position().chapterIndex >= 1, 20000, "turned on from the first page")
            settle()
        }
        compare(position().chapterIndex, 1)
        compare(spreads.pagesOf(spreads.spreadIndexOf(1)), [1], JSON.stringify(spreads.spreads))
        tryVerify(() => JSON.parse(place()).pages > 0, 10000, "laid out in screens: " + place())
        const first = JSON.parse(place())
        verify(first.pages >= 3, place())
        compare(first.page, 0)
        // Alone, at the zoom of one: its text at its own size, not shrunk
        // beside another page.
        compare(controller().onscreenChaptersMetaInfo(controller().loadedChaptersMetaInfo).length, 1)
        tryVerify(() => Math.abs(child("webView").zoomFactor - 1) < 0.01, 10000, "zoom " + child("webView").zoomFactor)
        verify(Number(runInChapter(1, "parseFloat(getComputedStyle(document.querySelector('p')).fontSize)")) >= 14)
        // Every screen in turn, each one on, then the next page.
        const screens = [first.page]
        for (let k = 1; k < first.pages; ++k) {
            keyClick(Qt.Key_Right)
            tryVerify(() => JSON.parse(place()).page === k, 10000, "screen " + k + ": " + place())
            screens.push(k)
            compare(position().chapterIndex, 1)
        }
        // The end of the part is in view on its last screen.
        compare(runInChapter(1, "var r=document.getElementById('last').getBoundingClientRect();"
                                + "String(r.width > 0 && r.left >= 0 && r.right <= innerWidth + 1 && r.top >= 0 "
                                + "&& r.bottom <= innerHeight + 1)"), "true",
                runInChapter(1, "JSON.stringify(document.getElementById('last').getBoundingClientRect())"))
        keyClick(Qt.Key_Right)
        tryVerify(() => position().chapterIndex > 1, 20000, "on past the part")
        settle()
        // Back: into the part at its last screen.
        keyClick(Qt.Key_Left)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        tryVerify(() => JSON.parse(place()).page === first.pages - 1, 10000, "back at the last screen: " + place())
        keyClick(Qt.Key_Left)
        tryVerify(() => JSON.parse(place()).page === first.pages - 2, 10000, "a screen back: " + place())
        // A narrower window: the part as large as the reading area again,
        // on the same screen, a whole screen in view.
        const screen = JSON.parse(place()).page
        view.width = testCase.width - 240
        tryVerify(() => entryOf(1).width === child("webView").width, 10000, "resized with the window")
        tryVerify(() => runInChapter(1, "String(innerWidth === " + child("webView").width + " && "
                                        + "Math.abs(document.body.scrollLeft) % innerWidth === 0)") === "true",
                  10000, runInChapter(1, "document.body.scrollLeft + ' ' + innerWidth"))
        compare(JSON.parse(place()).page, screen)
        view.width = testCase.width
        verify(!testTools.logHas("Empty fixed size page", from))
        verify(!testTools.logHas("Missing sizes for fixed layout chapter", from))
    }

    // A part that flows, placed by the book on the left of a spread: the
    // left page of that spread, beside the page the book puts on its right.
    function test_b_flowing_part_on_a_side_of_a_spread() {
        // Pages fitted to the reading area, as a fresh profile has them.
        DataStore.settings.updateEpubSettingsWithEntries({ "scale_mode": "Page_Fit" }, true)
        const flowing = xhtml("<h1 id=\"head\">A part that flows</h1>" + longText())
        open(writeBook("flowing-left", [
            { id: "p0", href: "p0.xhtml", type: "application/xhtml+xml", content: fixedPage("Zero", 600, 800) },
            { id: "p1", href: "p1.xhtml", type: "application/xhtml+xml", content: flowing,
              properties: "rendition:layout-reflowable page-spread-left" },
            { id: "p2", href: "p2.xhtml", type: "application/xhtml+xml", content: fixedPage("Two", 600, 800),
              properties: "page-spread-right" },
            { id: "p3", href: "p3.xhtml", type: "application/xhtml+xml", content: fixedPage("Three", 600, 800) },
        ], "<meta property=\"rendition:layout\">pre-paginated</meta><meta property=\"rendition:spread\">both</meta>"))
        const spreads = child("fixedSpreads")
        controller().ensureChapterVisible(1, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        compare(spreads.pagesOf(spreads.spreadIndexOf(1)), [1, 2], JSON.stringify(spreads.spreads))
        const rect = i => JSON.parse(runInPage("JSON.stringify(document.getElementById('chapter-frame-" + i
                                               + "').getBoundingClientRect())"))
        tryVerify(() => rect(1).width > 100 && rect(2).width > 100, 10000, "both pages shown")
        // In the reader page's own pixels, which the zoom scales.
        const middle = Number(runInPage("innerWidth")) / 2
        const left = rect(1)
        const right = rect(2)
        // The part fills the left half, the page the right one, as pages of
        // one size.
        verify(left.right <= middle + 1 && left.left >= -1, JSON.stringify(left))
        verify(right.left >= middle - 1, JSON.stringify(right))
        compare([Math.round(left.width), Math.round(left.height)], [Math.round(right.width), Math.round(right.height)])
        // Its text flows within its page.
        const head = JSON.parse(runInChapter(1, "JSON.stringify(document.getElementById('head').getBoundingClientRect())"))
        verify(head.width > 50 && head.right <= runInChapter(1, "innerWidth") + 1, JSON.stringify(head))
        wait(300)
        const image = grabImage(child("webView"))
        verify(redAt(image, 0.75, 0.5), "the right page drawn")
        verify(!redAt(image, 0.25, 0.5), "the part on the left")
    }

    // Items the book asks to be centred across the page
    // (rendition:align-x-center): a dedication in a flowing book, a part
    // that flows in a book of pages. Its lines stand in the middle of the
    // page.
    function test_b_centred_items_data() {
        return [
            { tag: "flowing book", meta: "", properties: "rendition:align-x-center" },
            { tag: "book of pages", meta: "<meta property=\"rendition:layout\">pre-paginated</meta>"
                                          + "<meta property=\"rendition:spread\">none</meta>",
              properties: "rendition:layout-reflowable rendition:align-x-center" },
            // Set vertically, right to left: centred across the page too.
            { tag: "vertical flowing book", meta: "", properties: "rendition:align-x-center", vertical: true },
        ]
    }
    function test_b_centred_items(data) {
        const fixed = data.meta !== ""
        const dedication = xhtml("<h2 id=\"to\">Dedication</h2><p id=\"line\">For the one who waits.</p>",
                                 data.vertical ? "<style>html { writing-mode: vertical-rl; }</style>" : "")
        open(writeBook("centred-" + data.tag.replace(/ /g, "-"), [
            { id: "c0", href: "c0.xhtml", type: "application/xhtml+xml",
              content: fixed ? fixedPage("Zero", 600, 800) : xhtml("<p>Before</p>") },
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml", content: dedication,
              properties: data.properties },
            { id: "c2", href: "c2.xhtml", type: "application/xhtml+xml",
              content: fixed ? fixedPage("Two", 600, 800) : xhtml("<p>After</p>") },
        ], data.meta))
        controller().ensureChapterVisible(1, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        // The middle of the page: of the frame for a part of a book of
        // pages, of the window for a flowing chapter (in two columns of
        // text or one).
        const page = fixed ? Number(runInChapter(1, "innerWidth")) : child("webView").width
        verify(page > 100, page)
        if (data.vertical) {
            // The two lines together in the middle of the chapter's first
            // page, its right end.
            const right = Number(runInChapter(1, "document.documentElement.getBoundingClientRect().right"))
            const text = JSON.parse(runInChapter(1, "var r=document.createRange();r.setStartBefore(document."
                                                    + "getElementById('to'));r.setEndAfter(document.getElementById("
                                                    + "'line'));JSON.stringify(r.getBoundingClientRect())"))
            const middle = (text.left + text.right) / 2
            verify(text.width > 20 && Math.abs(middle - (right - page / 2)) < 3,
                   "at " + middle + " of a page from " + right + " to " + (right - page) + ": " + JSON.stringify(text))
            return
        }
        for (const id of ["to", "line"]) {
            const text = JSON.parse(runInChapter(1, "var r=document.createRange();r.selectNodeContents("
                                                    + "document.getElementById('" + id + "'));"
                                                    + "JSON.stringify(r.getBoundingClientRect())"))
            const middle = (text.left + text.right) / 2
            verify(text.width > 20 && Math.abs(middle - page / 2) < 3, id + " at " + middle + " of " + page + ": "
                   + JSON.stringify(text))
        }
    }

    // A dedication centred across the page (rendition:align-x-center)
    // between two chapters that flow, in a book read right to left shown
    // two pages side by side: it stands alone in the middle of the window,
    // not in one of its columns; the chapter after it is in two columns
    // again.
    function test_b_centred_item_in_two_pages_data() {
        return [
            { tag: "right to left", spine: " page-progression-direction=\"rtl\"", language: "ar", dir: " dir=\"rtl\"" },
            { tag: "left to right", spine: "", language: "en", dir: "" },
        ]
    }
    function test_b_centred_item_in_two_pages(data) {
        DataStore.settings.updateEpubSettingsWithEntries({ "two_columns": true }, false)
        testCase.width = 1375
        testCase.height = 700
        const flowing = label => {
            let text = "<h1>" + label + "</h1>"
            for (let i = 0; i < 60; ++i)
                text += "<p>" + label + ", paragraph " + i + " of a chapter that flows over pages side by side.</p>"
            return xhtml(text, "", data.dir)
        }
        open(writeBook("centred-in-two-pages-" + data.tag.replace(/ /g, "-"), [
            { id: "c0", href: "c0.xhtml", type: "application/xhtml+xml", content: flowing("Before") },
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml", properties: "rendition:align-x-center",
              content: xhtml("<h2 id=\"to\">Dedication</h2><p id=\"line\">For the one who waits.</p>", "", data.dir) },
            { id: "c2", href: "c2.xhtml", type: "application/xhtml+xml", content: flowing("After") },
        ], "", data.spine, data.language), 0, data.language)
        compare(controller().isTwoColumns, true)
        const web = child("webView")
        // The middle of a chapter's element on the screen.
        const middleOf = (index, id) => {
            const frame = JSON.parse(runInPage("JSON.stringify(document.getElementById('chapter-frame-" + index
                                               + "').getBoundingClientRect())"))
            const r = JSON.parse(runInChapter(index, "var r=document.createRange();r.selectNodeContents(document."
                                                     + "getElementById('" + id + "'));JSON.stringify(r.getBoundingClientRect())"))
            return { middle: frame.left + (r.left + r.right) / 2, width: r.width }
        }
        controller().ensureChapterVisible(1, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        for (const id of ["to", "line"]) {
            const at = middleOf(1, id)
            verify(at.width > 20 && Math.abs(at.middle - web.width / 2) < 3,
                   id + " at " + at.middle + " of a window " + web.width + " wide")
        }
        // Alone: one screen, nothing of the chapters beside it in view.
        compare(view.screensInChapter, 1)
        // The next turn goes on to the chapter after it, in two columns.
        keyClick(data.spine !== "" ? Qt.Key_Left : Qt.Key_Right)
        tryCompare(position(), "chapterIndex", 2, 20000)
        settle()
        compare(parseFloat(runInChapter(2, "Paperloom.Common.getProperty('--PLM__screenWidth')")), web.width / 2)
        const lines = JSON.parse(runInPage("(function(){var f=document.getElementById('chapter-frame-2');"
                                           + "var left=f.getBoundingClientRect().left;var out=[];"
                                           + "f.contentDocument.querySelectorAll('p').forEach(function(p){"
                                           + "var r=p.getBoundingClientRect();if(r.right+left>0&&r.left+left<innerWidth)"
                                           + "out.push([r.left+left,r.right+left])});return JSON.stringify(out)})()"))
        verify(lines.some(r => r[1] <= web.width / 2 + 1) && lines.some(r => r[0] >= web.width / 2 - 1),
               "both columns: " + JSON.stringify(lines.slice(0, 4)))
    }

    function test_c_page_of_fixed_layout_in_a_flowing_book() {
        const path = writeBook("fixed-in-flowing", [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml", content: xhtml("<p>First chapter</p>") },
            { id: "c2", href: "c2.xhtml", type: "application/xhtml+xml", content: fixedPage("Page", 1200, 1600),
              properties: "rendition:layout-pre-paginated" },
            { id: "c3", href: "c3.xhtml", type: "application/xhtml+xml", content: xhtml("<p>Last chapter</p>") },
        ])
        open(path)
        verify(!view.isFixedLayout)
        compare(turnThrough(), [0, 1, 2])
        controller().ensureChapterVisible(1, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        // One screen, the page scaled down to fit it whole.
        compare(entryOf(1).width, controller().zoomAdjustedWidth)
        const fits = runInChapter(1, "var r=document.documentElement.getBoundingClientRect();"
                                     + "String(r.width > 100 && r.right <= parent.innerWidth + 1 && "
                                     + "r.bottom <= parent.innerHeight + 1)")
        compare(fits, "true", runInChapter(1, "var r=document.querySelector('div').getBoundingClientRect();"
                                            + "JSON.stringify([r.left,r.top,r.width,r.height,parent.innerWidth,"
                                            + "parent.innerHeight,innerWidth,innerHeight,"
                                            + "document.documentElement.style.cssText])"))
    }

    // Pages of fixed layout in a flowing book that asks to be scrolled
    // continuously: each fitted to the window, and scrolled to a screen at
    // a time (the keys) it is shown whole, never cut at the window's edges.
    function test_c_pages_of_fixed_layout_in_a_continuous_scroll() {
        let text = ""
        for (let i = 0; i < 40; ++i)
            text += "<p>Text that flows around pages of fixed layout, paragraph " + i + ".</p>"
        const page = n => xhtml("<div style=\"width:600px;height:800px;background:#c33;position:relative\">"
                                + "<p id=\"top\" style=\"margin:0\">Top of page " + n + "</p><p id=\"bottom\" "
                                + "style=\"position:absolute;bottom:0;margin:0\">Bottom of page " + n + "</p></div>",
                                "<meta name=\"viewport\" content=\"width=600, height=800\"/>")
        open(writeBook("fixed-in-a-scroll", [
            { id: "c0", href: "c0.xhtml", type: "application/xhtml+xml", content: xhtml(text) },
            { id: "f1", href: "f1.xhtml", type: "application/xhtml+xml", content: page(1),
              properties: "rendition:layout-pre-paginated" },
            { id: "f2", href: "f2.xhtml", type: "application/xhtml+xml", content: page(2),
              properties: "rendition:layout-pre-paginated" },
            { id: "c3", href: "c3.xhtml", type: "application/xhtml+xml", content: xhtml(text) },
        ], "<meta property=\"rendition:flow\">scrolled-continuous</meta>"))
        verify(view.isVerticalScrollingEnabled)
        // Where a page is against the window: "out", "whole" or "cut".
        const shown = index => runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                                         + "if(!f)return 'out';var r=f.getBoundingClientRect();"
                                         + "if(r.bottom<=1||r.top>=innerHeight-1)return 'out';"
                                         + "return r.top>=-1&&r.bottom<=innerHeight+1?'whole':'cut'})()")
        const seen = { 1: [], 2: [] }
        // A press once the chapters about the window are ready (a page of
        // fixed layout is held whole once it is fitted to the window), then
        // judged once the scroll is done and what it brought is ready.
        const ready = () => !controller().scrollingInProgress && !controller().hasNotReadyChapters()
        for (let k = 0; k < 60 && position().chapterIndex < 3; ++k) {
            tryVerify(ready, 10000, "ready for press " + k)
            keyClick(Qt.Key_PageDown)
            tryVerify(ready, 10000, "press " + k + " scrolled")
            for (const index of [1, 2]) {
                const now = shown(index)
                if (seen[index][seen[index].length - 1] !== now)
                    seen[index].push(now)
            }
        }
        tryCompare(position(), "chapterIndex", 3, 10000)
        // Each page shown whole once, on its own, and never cut.
        for (const index of [1, 2]) {
            verify(seen[index].indexOf("whole") !== -1 && seen[index].indexOf("cut") === -1,
                   "page " + index + ": " + JSON.stringify(seen[index]))
        }
    }

    // ---- Spreads --------------------------------------------------------------

    // Whether the page's colour (#c33) is drawn around a point of the view,
    // in a share of its width and height.
    function redAt(image, xShare, yShare) {
        const c = image.pixel(Math.round(image.width * xShare), Math.round(image.height * yShare))
        return c.r > 0.7 && c.g < 0.35 && c.b < 0.35
    }

    function test_d_spreads_follow_the_book_data() {
        const sides = ["", "page-spread-right", "page-spread-left", "page-spread-right", "page-spread-left"]
        return [
            // Landscape pages pair where the book asks for spreads always.
            { tag: "both, landscape pages", spread: "both", w: 800, h: 500, first: [0, 1], second: [2, 3] },
            { tag: "landscape, landscape pages", spread: "landscape", w: 800, h: 500, first: [0, 1], second: [2, 3] },
            // Left to the reader, landscape pages pair too in a landscape window.
            { tag: "auto, landscape pages", spread: "auto", w: 800, h: 500, first: [0, 1], second: [2, 3] },
            { tag: "unset, landscape pages", spread: "", w: 800, h: 500, first: [0, 1], second: [2, 3] },
            { tag: "none", spread: "none", w: 500, h: 800, first: [0], second: [1] },
            // Pages without a side of their own pair from the first one on.
            { tag: "auto, portrait pages", spread: "auto", w: 500, h: 800, first: [0, 1], second: [2, 3] },
            { tag: "unset, portrait pages", spread: "", w: 500, h: 800, first: [0, 1], second: [2, 3] },
            // A cover with no side, then pages placed right and left.
            { tag: "cover without a side", spread: "auto", w: 500, h: 800, sides: sides, first: [0, 1],
              second: [2, 3] },
            // A page of its own policy: alone in a book of spreads.
            { tag: "page says none", spread: "both", w: 500, h: 800, own: "rendition:spread-none", first: [0],
              second: [1] },
        ]
    }
    function test_d_spreads_follow_the_book(data) {
        const items = []
        for (let i = 0; i < 5; ++i) {
            const properties = [data.own && (i === 1 || i === 2) ? data.own : "", data.sides ? data.sides[i] : ""]
                               .filter(p => p !== "").join(" ")
            items.push({ id: "p" + i, href: "p" + i + ".xhtml", type: "application/xhtml+xml",
                         content: fixedPage("Page " + i, data.w, data.h), properties: properties || undefined })
        }
        const spreadMeta = data.spread === "" ? ""
                         : "<meta property=\"rendition:spread\">" + data.spread + "</meta>"
        open(writeBook("spreads-" + data.tag.replace(/[ ,]+/g, "-"), items,
                       "<meta property=\"rendition:layout\">pre-paginated</meta>" + spreadMeta))
        const spreads = child("fixedSpreads")
        tryVerify(() => Object.keys(spreads.sizes).length >= 1, 10000)
        compare(spreads.pagesOf(spreads.spreadIndexOf(0)), data.first, JSON.stringify(spreads.spreads))
        tryCompare(controller().onscreenChaptersMetaInfo(controller().loadedChaptersMetaInfo), "length",
                   data.first.length, 10000)
        // As drawn: a spread of two fills both halves of the window, a page
        // alone its middle only.
        wait(500)
        const image = grabImage(child("webView"))
        compare(redAt(image, 0.2, 0.5) && redAt(image, 0.8, 0.5), data.first.length === 2, "drawn in both halves")
        verify(redAt(image, 0.2, 0.5) || redAt(image, 0.5, 0.5) || redAt(image, 0.8, 0.5), "a page drawn")
        keyClick(Qt.Key_Right)
        tryCompare(position(), "chapterIndex", data.second[0], 20000)
        settle()
        compare(spreads.pagesOf(spreads.spreadIndexOf(data.second[0])), data.second, JSON.stringify(spreads.spreads))
        compare(controller().onscreenChaptersMetaInfo(controller().loadedChaptersMetaInfo).length,
                data.second.length)
    }

    // ---- Viewports ------------------------------------------------------------

    function viewportPage(content, text) {
        return xhtml("<div style=\"width:400px;height:500px;background:#3c3\">" + text + "</div>",
                     "<meta name=\"viewport\" content=\"" + content + "\"/>")
    }

    function test_e_viewports_read_leniently() {
        const contents = ["width=400, height=500, user-scalable", "width=400em, height=500em",
                          "width=400, height=500, width=900, height=100", "width=device-width, height=device-height",
                          "width=400; height=500", "nothing here", "width=400px, height=500mm"]
        const items = []
        for (let i = 0; i < contents.length; ++i)
            items.push({ id: "v" + i, href: "v" + i + ".xhtml", type: "application/xhtml+xml",
                         content: viewportPage(contents[i], "Page " + i) })
        open(writeBook("viewports", items, "<meta property=\"rendition:layout\">pre-paginated</meta>"
                       + "<meta property=\"rendition:spread\">none</meta>"
                       + "<meta property=\"rendition:viewport\">width=410, height=510</meta>"))
        testTools.startRecording()
        const from = testTools.logCount()
        // Every page turns: a bad viewport holds nothing up.
        compare(turnThrough(), [0, 1, 2, 3, 4, 5, 6])
        const sizes = child("fixedSpreads").sizes
        compare([sizes[0].width, sizes[0].height], [400, 500])
        // A viewport's numbers are pixels, whatever unit follows them.
        compare([sizes[1].width, sizes[1].height], [400, 500])
        compare([sizes[6].width, sizes[6].height], [400, 500])
        // No page went without a size, and the one in millimetres stands in
        // the middle as its neighbours do.
        verify(!testTools.logHas("Empty fixed size page", from))
        verify(!testTools.logHas("Missing sizes for fixed layout chapter", from))
        const middle = "var r=document.getElementById('chapter-frame-6').getBoundingClientRect();"
                       + "String(r.width > 100 && Math.abs(r.left + r.width / 2 - innerWidth / 2) < 2)"
        compare(runInPage(middle), "true", runInPage("JSON.stringify(document.getElementById('chapter-frame-6')"
                                                     + ".getBoundingClientRect())"))
        // The first width and height count.
        compare([sizes[2].width, sizes[2].height], [400, 500])
        verify(sizes[3].width > 100 && sizes[3].height > 100, JSON.stringify(sizes[3]))
        compare([sizes[4].width, sizes[4].height], [400, 500])
        compare([sizes[5].width, sizes[5].height], [410, 510])
        // The page of the reading area's size stays put as the book turns
        // back and forth over it.
        controller().ensureChapterVisible(3, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 3, 20000)
        settle()
        const x = runInPage("String(document.getElementById('chapter-frame-3').getBoundingClientRect().left)")
        keyClick(Qt.Key_Right)
        tryCompare(position(), "chapterIndex", 4, 20000)
        settle()
        keyClick(Qt.Key_Left)
        tryCompare(position(), "chapterIndex", 3, 20000)
        settle()
        compare(runInPage("String(document.getElementById('chapter-frame-3').getBoundingClientRect().left)"), x)
    }

    // Two pages of one size, one declared in pixels and one in millimetres:
    // the numbers are the page's pixels either way, so the spread shows two
    // pages alike.
    function test_e_viewport_units_are_pixels() {
        const page = (viewport, text) => xhtml("<div style=\"width:420px;height:600px;background:#c33\">" + text
                                               + "</div>", "<meta name=\"viewport\" content=\"" + viewport + "\"/>")
        open(writeBook("viewport-units", [
            { id: "p0", href: "p0.xhtml", type: "application/xhtml+xml", content: page("width=420, height=600", "One"),
              properties: "page-spread-left" },
            { id: "p1", href: "p1.xhtml", type: "application/xhtml+xml",
              content: page("width=420mm, height=600mm", "Two"), properties: "page-spread-right" },
        ], "<meta property=\"rendition:layout\">pre-paginated</meta><meta property=\"rendition:spread\">both</meta>"))
        const spreads = child("fixedSpreads")
        tryVerify(() => Object.keys(spreads.sizes).length === 2, 10000, JSON.stringify(spreads.sizes))
        compare(spreads.pagesOf(spreads.spreadIndexOf(0)), [0, 1], JSON.stringify(spreads.spreads))
        compare([spreads.sizes[1].width, spreads.sizes[1].height], [420, 600])
        const rect = i => JSON.parse(runInPage("JSON.stringify(document.getElementById('chapter-frame-" + i
                                               + "').getBoundingClientRect())"))
        tryVerify(() => rect(0).width > 100 && rect(1).width > 100, 10000, "both pages shown")
        const left = rect(0)
        const right = rect(1)
        compare([Math.round(right.width), Math.round(right.height), Math.round(right.top)],
                [Math.round(left.width), Math.round(left.height), Math.round(left.top)])
        // As drawn: the page's colour fills both halves alike.
        wait(300)
        const image = grabImage(child("webView"))
        verify(redAt(image, 0.35, 0.5) && redAt(image, 0.65, 0.5), "both pages drawn")
        verify(redAt(image, 0.35, 0.9) === redAt(image, 0.65, 0.9), "drawn alike near the bottom")
    }

    // ---- Vertical writing and EPUB's own CSS names --------------------------------

    function test_f_vertical_writing_kept_data() {
        return [
            { tag: "on the html element", head: "<style>html { writing-mode: vertical-rl; }</style>", attr: "" },
            { tag: "EPUB's name on the html element",
              head: "<style>html { -epub-writing-mode: vertical-rl; }</style>", attr: "" },
            { tag: "EPUB's name in a style attribute", head: "",
              attr: " style=\"-epub-writing-mode: vertical-rl\"" },
        ]
    }
    function test_f_vertical_writing_kept(data) {
        let text = ""
        for (let i = 0; i < 30; ++i)
            text += "<p>縦書きの文章です。" + i + "</p>"
        open(writeBook("vertical-" + data.tag.replace(/[ ']+/g, "-"), [
            { id: "v1", href: "v1.xhtml", type: "application/xhtml+xml", content: xhtml(text, data.head, data.attr) },
            { id: "v2", href: "v2.xhtml", type: "application/xhtml+xml", content: xhtml("<p>二</p>", data.head, data.attr) },
        ], "", "", "ja"))
        compare(runInChapter(0, "getComputedStyle(document.body).writingMode"), "vertical-rl")
        compare(runInChapter(0, "getComputedStyle(document.documentElement).writingMode"), "vertical-rl")
        compare(runInChapter(0, "Paperloom.Common.getProperty('--PLM__writingMode')"),
                "paperloom-writing-mode-vertical-rl")
    }

    // Japanese set vertically, read right to left, in two pages: the text
    // runs on from the right half into the left one and on to the next
    // screen, every line whole within its page and none below the page.
    function verticalText(paragraphs) {
        let text = "<h1>第一章</h1>"
        for (let i = 0; i < paragraphs; ++i)
            text += "<p>吾輩は猫である。名前はまだ無い。" + "どこで生れたかとんと見当がつかぬ。".repeat(1 + i % 4)
                    + "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。" + i + "</p>"
        return text + "<p id=\"last\">これで終わり。</p>"
    }
    // The lines of the chapter in view as the screen shows them: the
    // rectangles of its text, in the reader page's coordinates.
    function linesInView(index) {
        const frame = JSON.parse(runInPage("JSON.stringify(document.getElementById('chapter-frame-" + index
                                           + "').getBoundingClientRect())"))
        const rects = JSON.parse(runInChapter(index, "var out=[];var w=document.createTreeWalker(document.body,"
            + "NodeFilter.SHOW_TEXT);for(var n=w.nextNode();n;n=w.nextNode()){if(!/\\S/.test(n.data))continue;"
            + "var r=document.createRange();r.selectNodeContents(n);Array.from(r.getClientRects()).forEach("
            + "function(c){out.push([c.left,c.right,c.top,c.bottom])})}JSON.stringify(out)"))
        return rects.map(r => ({ left: r[0] + frame.left, right: r[1] + frame.left, top: r[2] + frame.top,
                                 bottom: r[3] + frame.top }))
    }
    function test_f_vertical_chapter_fills_the_spread() {
        DataStore.settings.updateEpubSettingsWithEntries({ "two_columns": true }, false)
        const head = "<style>html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; }</style>"
        open(writeBook("vertical-spread", [
            { id: "v1", href: "v1.xhtml", type: "application/xhtml+xml",
              content: xhtml(verticalText(60), head, " xml:lang=\"ja\" lang=\"ja\"") },
            { id: "v2", href: "v2.xhtml", type: "application/xhtml+xml", content: xhtml("<p>二</p>", head) },
        ], "", " page-progression-direction=\"rtl\"", "ja"), 0, "ja")
        verify(view.isRtl)
        compare(controller().isTwoColumns, true)
        const width = child("webView").width
        const height = child("webView").height
        const half = width / 2
        // Every line of the chapter stands within the page's height.
        const all = linesInView(0)
        verify(all.length > 60, all.length)
        const below = all.filter(r => r.bottom > height + 1)
        compare(below.length, 0, JSON.stringify(below.slice(0, 3)))
        const check = (screen) => {
            const shown = linesInView(0).filter(r => r.right > 0 && r.left < width)
            verify(shown.some(r => r.left >= half) && shown.some(r => r.right <= half),
                   "screen " + screen + " fills both halves")
            // No line crosses the edge of the screen or the middle.
            const cut = shown.filter(r => (r.left < -0.5 && r.right > 0.5) || (r.left < width - 0.5 && r.right > width + 0.5)
                                          || (r.left < half - 0.5 && r.right > half + 0.5))
            compare(cut.length, 0, "screen " + screen + ": " + JSON.stringify(cut.slice(0, 3)))
        }
        check(0)
        // As drawn: text in both halves.
        wait(300)
        const image = grabImage(child("webView"))
        const inked = (x0, x1) => {
            let n = 0
            for (let y = 20; y < image.height - 20; y += 6)
                for (let x = Math.round(x0); x < x1; x += 6) {
                    const c = image.pixel(x, y)
                    if (c.r + c.g + c.b < 1.5)
                        ++n
                }
            return n
        }
        verify(inked(image.width / 2 + 10, image.width - 40) > 50, "right half drawn")
        verify(inked(40, image.width / 2 - 10) > 50, "left half drawn")
        // On to the next screen of the same chapter: whole lines again, and
        // the text goes on where it left off.
        keyClick(Qt.Key_Left)
        tryVerify(() => controller().scrollPositionX >= width - 1, 20000, "turned a screen")
        settle()
        compare(position().chapterIndex, 0)
        check(1)
    }

    // Six short lines, then a paragraph of about a thousand characters
    // that the rest of the page cannot hold: its lines run on from the
    // first page to the next, none cut at the page's edge, the first page
    // filled to its end.
    function test_f_vertical_paragraph_runs_on_to_the_next_page() {
        let text = ""
        for (let i = 0; i < 6; ++i)
            text += "<p>短い行です。" + i + "</p>"
        text += "<p id=\"long\">" + "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で泣いていた。"
                .repeat(28) + "</p><p>終わり。</p>"
        DataStore.settings.updateEpubSettingsWithEntries({ "two_columns": false }, false)
        const head = "<style>html { writing-mode: vertical-rl; }</style>"
        open(writeBook("vertical-runs-on", [
            { id: "v1", href: "v1.xhtml", type: "application/xhtml+xml", content: xhtml(text, head, " xml:lang=\"ja\"") },
            { id: "v2", href: "v2.xhtml", type: "application/xhtml+xml", content: xhtml("<p>二</p>", head) },
        ], "", " page-progression-direction=\"rtl\"", "ja"), 0, "ja")
        compare(controller().isTwoColumns, false)
        const width = child("webView").width
        // The paragraph's lines on the screen, and every line's.
        const longLines = () => {
            const frame = JSON.parse(runInPage("JSON.stringify(document.getElementById('chapter-frame-0')"
                                               + ".getBoundingClientRect())"))
            return JSON.parse(runInChapter(0, "var r=document.createRange();r.selectNodeContents(document."
                                              + "getElementById('long'));JSON.stringify(Array.from(r.getClientRects())"
                                              + ".map(function(c){return [c.left,c.right]}))"))
                .map(r => ({ left: r[0] + frame.left, right: r[1] + frame.left }))
                .filter(r => r.right > 0 && r.left < width)
        }
        const check = screen => {
            const shown = linesInView(0).filter(r => r.right > 0 && r.left < width)
            const cut = shown.filter(r => (r.left < -0.5 && r.right > 0.5) || (r.left < width - 0.5 && r.right > width + 0.5))
            compare(cut.length, 0, "screen " + screen + ": " + JSON.stringify(cut.slice(0, 3)))
            const lines = longLines()
            verify(lines.length > 0, "the paragraph on screen " + screen)
            return { shown: shown, lines: lines }
        }
        const first = check(0)
        // Filled: after its last line, no more room than the page's margin
        // and a line.
        const pitch = first.shown[0].right - first.shown[1].right
        verify(pitch > 5, JSON.stringify(first.shown.slice(0, 2)))
        const end = Math.min.apply(null, first.shown.map(r => r.left))
        verify(end < 3 * pitch, "room left on the first page: " + end + ", a line " + pitch)
        keyClick(Qt.Key_Left)
        tryVerify(() => controller().scrollPositionX >= width - 1, 20000, "turned a screen")
        settle()
        compare(position().chapterIndex, 0)
        // The paragraph goes on at the top of the next page.
        const next = check(1)
        const start = Math.max.apply(null, next.lines.map(r => r.right))
        verify(start > width - 3 * pitch, "the paragraph goes on at " + start + " of " + width)
    }

    // A vertical book read right to left whose contents page is outside
    // the reading order (linear="no"), as such books have it: a cover, the
    // contents page of two screens, chapters. Turned on a press at a time
    // from the cover through the contents page into the chapters: every
    // press turns, none is lost at the end of a document.
    function test_f_vertical_book_turned_a_press_at_a_time_data() {
        return [
            { tag: "one page", twoColumns: false, animation: "none" },
            { tag: "two pages", twoColumns: true, animation: "none" },
            { tag: "two pages, sliding", twoColumns: true, animation: "slide" },
            { tag: "contents set across, two pages", twoColumns: true, animation: "none", across: true },
            { tag: "contents set across, one page, sliding", twoColumns: false, animation: "slide", across: true },
            { tag: "short contents, two pages, sliding", twoColumns: true, animation: "slide", entries: 14 },
            // The press made as soon as the page before turned, the chapter
            // after the contents page long (it comes in slowly): at the
            // contents page's last page the next chapter is not in yet.
            { tag: "pressed at once, a long chapter next", twoColumns: false, animation: "none", quick: true,
              heavy: true, entries: 120 },
            { tag: "pressed at once, a long chapter next, two pages, sliding", twoColumns: true, animation: "slide",
              quick: true, heavy: true, entries: 120 },
            // Opened from its stored place on the contents page's last
            // page, and pressed as soon as that page is shown.
            { tag: "opened at the contents page's end", twoColumns: false, animation: "none", stored: true,
              heavy: true },
            { tag: "opened at the contents page's end, two pages, sliding", twoColumns: true, animation: "slide",
              stored: true, heavy: true },
            // The chapter after comes in seconds after the press, with the
            // chapters still to be laid out again for the window the view
            // opened in: the layout and the turn held for the chapter come
            // at once, and neither may undo the other.
            { tag: "opened at the contents page's end, the chapter after held back, two pages, sliding",
              twoColumns: true, animation: "slide", stored: true, heavy: true, heldBack: 2000 },
            { tag: "opened at the contents page's end, the chapter after held back", twoColumns: false,
              animation: "none", stored: true, heavy: true, heldBack: 2000 },
            // The contents page gone to from the table of contents (its
            // start counts as the cover's page of the book, the cover
            // having a word), and read at once to its end.
            { tag: "contents page gone to from the table of contents", twoColumns: false, animation: "none",
              contents: true, quick: true, heavy: true },
            // As such books are made: the contents page is the book's
            // navigation document itself, a screen long; pressed at the
            // pace a person reads, without waiting for the page, while the
            // chapter after the contents page takes seconds to come.
            { tag: "the navigation document as the contents page, pressed as a person reads",
              twoColumns: false, animation: "none", navigation: true, heldBack: 6000,
              paced: [3000, 1500, 500, 4000, 2000, 1000] },
            { tag: "the navigation document as the contents page, pressed quickly, two pages, sliding",
              twoColumns: true, animation: "slide", navigation: true, heldBack: 5000,
              paced: [1500, 500, 700, 500, 2500, 1000] },
        ]
    }
    function test_f_vertical_book_turned_a_press_at_a_time(data) {
        DataStore.settings.updateEpubSettingsWithEntries({ "two_columns": data.twoColumns,
                                                           "page_animation": data.animation }, false)
        testCase.width = 1375
        testCase.height = 700
        const head = "<style>html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; }"
                     + " body { margin: 0; } ol { list-style: none; } li { margin: 0 0 0 1em; }</style>"
        let contents = "<h1>目次</h1><ol>"
        for (let i = 0; i < 6; ++i)
            for (let k = 0; k < (data.entries ? data.entries / 6 : 12); ++k)
                contents += "<li><a href=\"c" + i + ".xhtml\">第" + (i + 1) + "章　その" + (k + 1) + "の見出しです</a></li>"
        contents += "</ol>"
        if (data.navigation) {
            // The navigation document: the contents, and the book's
            // landmarks hidden.
            contents = "<nav epub:type=\"toc\" id=\"toc\"><h1>目次</h1><ol>"
            for (let i = 0; i < 3; ++i)
                contents += "<li><a href=\"c" + i + ".xhtml\">第" + (i + 1) + "章</a></li>"
            contents += "</ol></nav><nav epub:type=\"landmarks\" hidden=\"hidden\"><ol><li><a epub:type=\"bodymatter\" "
                        + "href=\"c0.xhtml\">本文</a></li></ol></nav>"
        }
        const items = [
            { id: "cover", href: "cover.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p>表紙</p>", head, " xml:lang=\"ja\"") },
            { id: "toc", href: "toc.xhtml", type: "application/xhtml+xml", linear: "no",
              manifestProperties: data.navigation ? "nav" : undefined,
              content: xhtml(contents, data.across ? "" : head, " xml:lang=\"ja\""
                             + (data.navigation ? " xmlns:epub=\"http://www.idpf.org/2007/ops\"" : "")) },
        ]
        for (let i = 0; i < 3; ++i)
            items.push({ id: "c" + i, href: "c" + i + ".xhtml", type: "application/xhtml+xml",
                         content: xhtml(verticalText(data.heavy && i === 0 ? 900 : data.navigation && i === 0 ? 120 : 12),
                                        head, " xml:lang=\"ja\"") })
        const path = writeBook("vertical-contents-" + data.tag.replace(/[ ,']+/g, "-"), items, "",
                               " page-progression-direction=\"rtl\"", "ja")
        if (data.paced) {
            turnedAtPace(path, data.paced, data.heldBack)
            return
        }
        // A press, and the wait until it turned (to another chapter, or
        // across): answers the place before it.
        const seen = []
        const press = () => {
            const before = { chapter: position().chapterIndex, x: controller().scrollPositionX,
                             at: view.currentScreenInChapter, of: view.screensInChapter }
            seen.push(before)
            keyClick(Qt.Key_Left)
            // Pressed at once, the chapter read may be counted a moment
            // after the page turned into it: the turn is the scroll. A
            // press into the long chapter waits for it to come in: some
            // nine seconds with two other programs busy on each of two
            // processors.
            tryVerify(() => (!data.quick && position().chapterIndex !== before.chapter)
                            || Math.abs(controller().scrollPositionX - before.x) > 1, 30000,
                      "press " + seen.length + " turned from " + JSON.stringify(before) + " after "
                      + JSON.stringify(seen))
            return before
        }
        if (data.stored) {
            // The chapter after is asked for only once the press is made.
            if (data.heldBack)
                answerDelay = index => index === 2 ? data.heldBack : 0
            // The contents page's last page, as the book was left there.
            open(path, 1, "ja", (1 + 0.999) / 5, true)
            // The long chapter after it is loaded beside it meanwhile, and
            // the view is going to the place until that is in: some nine
            // seconds with two other programs busy on each of two
            // processors.
            const atEnd = () => !view.navigationInProgress && view.screensInChapter > 1
                                && view.currentScreenInChapter === view.screensInChapter - 1
            waitFor(atEnd, 30000)
            verify(atEnd(), "at the contents page's end: screen " + view.currentScreenInChapter + " of "
                            + view.screensInChapter + ", going there: " + view.navigationInProgress)
            keyClick(Qt.Key_Left)
            // The chapter after may come in only now: the press turns once
            // it is there, and the page's sliding ends at its start (the
            // place read may be counted in the next chapter a moment before
            // the page got there).
            const atNext = () => position().chapterIndex === 2 && view.currentScreenInChapter === 0
                                 && !child("jsBridge").pagesSliding
            waitFor(atNext, 30000)
            const turner = child("pageTurner")
            verify(atNext(), "at the next chapter's start: chapter " + position().chapterIndex + ", screen "
                             + view.currentScreenInChapter + "; turns waiting: " + turner.turnAfterLoad
                             + ", laying out: " + turner.layingOut + ", scrolling: "
                             + controller().scrollingInProgress + ", sliding: " + child("jsBridge").pagesSliding
                             + ", chapters loading: " + controller().hasNotReadyChapters())
            settle()
            compare(position().chapterIndex, 2)
            compare(view.currentScreenInChapter, 0)
            return
        }
        open(path, 0, "ja")
        verify(view.isRtl)
        compare(controller().isTwoColumns, data.twoColumns)
        if (data.contents) {
            settle()
            controller().ensureChapterVisible(1, 1 / 5, "", "", -1)
            tryCompare(position(), "chapterIndex", 1, 10000)
            settle()
        }
        // A press at a time, until the second chapter: each one turns.
        // Pressed at once, the contents page is turned through as soon as
        // each of its pages is shown.
        // A long chapter next is turned into, not through.
        const last = data.heavy ? 2 : 3
        let of = -1
        // Pressed at once, the chapter read is counted a moment after the
        // page turned into it: the turn into the next chapter is where the
        // page reaches it.
        const reached = () => {
            const contents = entryOf(1)
            return data.quick && position().chapterIndex === 1 && contents && contents.ready
                   && controller().scrollPositionX >= entryOf(0).width + contents.width - 1
        }
        for (let k = 0; k < 60 && position().chapterIndex < last && !reached(); ++k) {
            const before = press()
            if (!data.quick || before.chapter !== 1 || position().chapterIndex !== 1) {
                settle()
                if (position().chapterIndex === 1 && of === -1)
                    of = view.screensInChapter
            }
        }
        // The place read follows the page's report of the last scroll, which
        // comes with a frame after it, and a long chapter's being in.
        tryVerify(() => position().chapterIndex === last, 30000, JSON.stringify(seen))
        settle()
        compare(position().chapterIndex, last, JSON.stringify(seen))
        // Each press turned a screen on, none twice (the chapters lie
        // side by side in the page).
        if (data.quick) {
            const w = controller().zoomAdjustedWidth
            for (let i = 1; i < seen.length; ++i)
                verify(Math.abs(seen[i].x - seen[i - 1].x - w) < 2, "press " + i + ": " + JSON.stringify(seen))
            verify(Math.abs(controller().scrollPositionX - seen[seen.length - 1].x - w) < 2, JSON.stringify(seen))
            compare(view.currentScreenInChapter, 0)
            return
        }
        // The contents page was read on every one of its screens, once.
        const screens = seen.filter(s => s.chapter === 1)
        verify(screens.length > 0 && screens.length === (of !== -1 ? of : screens[0].of), JSON.stringify(seen))
    }

    // Opens the book at its cover and presses on once after each of the
    // waits (ms), whatever the page is doing, the book scheme holding back
    // the chapter after the contents page `heldBack` ms each time it is
    // asked for: each press turns once, in order, none lost or merged.
    function turnedAtPace(path, waits, heldBack) {
        let pressed = false
        answerDelay = index => pressed && index === 2 ? heldBack : 0
        open(path, 0, "ja")
        verify(view.isRtl)
        // Every place the view showed, in order: chapter and screen.
        const shown = []
        const screens = {}
        // The chapter the page is scrolled to: the place read is counted a
        // moment after the page turned, and only then is a place noted.
        const chapterAtScroll = () => {
            const entries = controller().onscreenChaptersMetaInfo(controller().loadedChaptersMetaInfo)
            let start = 0
            for (let i = 0; i < entries.length; ++i) {
                if (!entries[i].ready)
                    return -1
                if (controller().scrollPositionX + 1 < start + entries[i].width)
                    return entries[i].index
                start += entries[i].width
            }
            return -1
        }
        // A place counts once it holds a moment (while a chapter is let go,
        // the chapters are counted without it a moment before the page
        // tells its scroll without it).
        let seenLast = null
        const note = () => {
            const at = { chapter: position().chapterIndex, screen: view.currentScreenInChapter }
            const candidate = seenLast
            seenLast = at
            if (at.screen < 0 || chapterAtScroll() !== at.chapter || controller().scrollingInProgress
                    || !candidate || candidate.chapter !== at.chapter || candidate.screen !== at.screen)
                return
            if (view.screensInChapter > 0)
                screens[at.chapter] = view.screensInChapter
            const last = shown[shown.length - 1]
            if (!last || last.chapter !== at.chapter || last.screen !== at.screen)
                shown.push(at)
        }
        note()
        note()
        verify(shown.length === 1 && shown[0].chapter === 0 && shown[0].screen === 0, JSON.stringify(shown))
        for (let k = 0; k < waits.length; ++k) {
            pressed = true
            keyClick(Qt.Key_Left)
            const until = Date.now() + waits[k]
            while (Date.now() < until) {
                wait(50)
                note()
            }
        }
        // The turns held for the chapter are made once it is in.
        const still = () => !view.navigationInProgress && !controller().hasNotReadyChapters()
                            && !controller().scrollingInProgress && child("pageTurner").turnAfterLoad === 0
                            && !child("jsBridge").pagesSliding
        waitFor(() => { note(); return still() }, 4 * heldBack + 20000)
        settle()
        note()
        note()
        // The screens in reading order from the cover, as many as presses.
        const order = place => {
            let n = place.screen
            for (let i = 0; i < place.chapter; ++i)
                n += screens[i] || 1
            return n
        }
        verify(screens[1] > 0, "the contents page was shown: " + JSON.stringify(shown))
        const reached = shown[shown.length - 1]
        compare(order(reached), waits.length, "turned " + waits.length + " times: " + JSON.stringify(shown)
                                              + " of " + JSON.stringify(screens))
        verify(reached.chapter === 2, JSON.stringify(shown))
        // Never back, never past where the presses lead.
        for (let i = 1; i < shown.length; ++i)
            verify(order(shown[i]) >= order(shown[i - 1]) && order(shown[i]) <= waits.length,
                   "in order: " + JSON.stringify(shown))
    }

    // The pictures of a vertical book's cover and of its author: the logo
    // as large as its box, the portrait (a name that is not ASCII) shown on
    // the page that follows the text before it.
    function test_f_vertical_book_pictures() {
        DataStore.settings.updateEpubSettingsWithEntries({ "two_columns": true }, false)
        const head = "<style>html { writing-mode: vertical-rl; } .logo { height: 4em; margin-top: 300px; }"
                     + " .logo img { height: 100%; }</style>"
        const cover = "<h1>草枕</h1><div class=\"logo\"><img id=\"logo\" src=\"images/logo.png\" alt=\"logo\"/></div>"
        const author = verticalText(30) + "<p><img id=\"portrait\" src=\"images/夏目漱石.jpg\" alt=\"夏目漱石\"/></p>"
        open(writeBook("vertical-pictures", [
            { id: "cover", href: "cover.xhtml", type: "application/xhtml+xml",
              content: xhtml(cover, head, " xml:lang=\"ja\"") },
            { id: "author", href: "author.xhtml", type: "application/xhtml+xml",
              content: xhtml(author, head, " xml:lang=\"ja\"") },
            { id: "logo", href: "images/logo.png", type: "image/png", spine: false,
              content: testTools.picture(600, 300, "#333", "PNG") },
            { id: "portrait", href: "images/夏目漱石.jpg", type: "image/jpeg", spine: false,
              content: testTools.picture(160, 220, "#a63", "JPEG") },
        ], "", " page-progression-direction=\"rtl\"", "ja"), 0, "ja")
        tryVerify(() => runInChapter(0, "String(document.getElementById('logo').complete)") === "true", 10000)
        const logo = JSON.parse(runInChapter(0, "JSON.stringify([document.getElementById('logo').getBoundingClientRect(),"
                                                + "document.querySelector('.logo').getBoundingClientRect(), innerHeight])"))
        verify(logo[0].height <= logo[1].height + 1 && logo[0].height > 10, JSON.stringify(logo))
        verify(logo[0].bottom <= logo[2] + 1, JSON.stringify(logo))
        controller().ensureChapterVisible(1, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        const portrait = "var i=document.getElementById('portrait');"
        tryVerify(() => runInChapter(1, portrait + "String(i.complete&&i.naturalWidth)") === "160", 10000,
                  runInChapter(1, portrait + "String(i.complete&&i.naturalWidth)"))
        // On a page: within the page's height, on one of the chapter's
        // screens.
        const rect = JSON.parse(runInChapter(1, portrait + "JSON.stringify([i.getBoundingClientRect(), innerHeight])"))
        verify(rect[0].height > 100 && rect[0].top >= 0 && rect[0].bottom <= rect[1] + 1, JSON.stringify(rect))
    }

    // A picture of a name beyond ASCII, written in another Unicode form in
    // the zip, in the manifest or in the chapter than in the others.
    function test_f_picture_names_in_any_unicode_form_data() {
        const nfc = "images/夏目漱石のポートレート.jpg".normalize("NFC")
        const nfd = nfc.normalize("NFD")
        return [
            { tag: "zip entry decomposed", entry: nfd, href: nfc, src: nfc },
            { tag: "manifest decomposed", entry: nfc, href: nfd, src: nfc },
            { tag: "chapter decomposed", entry: nfc, href: nfc, src: nfd },
            { tag: "manifest escaped, zip entry decomposed", entry: nfd,
              href: "images/" + encodeURIComponent(nfc.substring(7)), src: nfc },
        ]
    }
    function test_f_picture_names_in_any_unicode_form(data) {
        verify(data.entry !== data.src || data.href !== data.src)
        const extra = {}
        extra["OPS/" + data.entry] = testTools.picture(160, 220, "#a63", "JPEG")
        open(writeBook("unicode-names-" + data.tag.replace(/[ ,]+/g, "-"), [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p>夏目漱石</p><p><img id=\"portrait\" src=\"" + data.src + "\" alt=\"\"/></p>", "",
                             " xml:lang=\"ja\"") },
            { id: "portrait", href: data.href, type: "image/jpeg", spine: false },
        ], "", "", "ja", extra), 0, "ja")
        const portrait = "var i=document.getElementById('portrait');String(i.complete&&i.naturalWidth)"
        tryVerify(() => runInChapter(0, portrait) === "160", 10000, runInChapter(0, portrait))
    }

    function test_g_epub_css_names_reach_the_engine() {
        const css = "p.c { -epub-text-combine: horizontal; -epub-text-emphasis-style: filled sesame; "
                    + "-epub-word-break: break-all; -epub-line-break: anywhere; -epub-text-align-last: right; }"
        open(writeBook("cssnames", [
            { id: "s", href: "s.css", type: "text/css", content: css, spine: false },
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p class=\"c\">12</p><p style=\"-epub-text-orientation: upright\">x</p>",
                             "<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\"/>") },
        ]))
        const style = "var s=getComputedStyle(document.querySelector('p.c'));"
        compare(runInChapter(0, style + "s.webkitTextEmphasisStyle"), "sesame")
        compare(runInChapter(0, style + "s.wordBreak"), "break-all")
        compare(runInChapter(0, style + "s.lineBreak"), "anywhere")
        compare(runInChapter(0, style + "s.textAlignLast"), "right")
        compare(runInChapter(0, style + "s.textCombineUpright"), "all")
        compare(runInChapter(0, "getComputedStyle(document.querySelectorAll('p')[1]).textOrientation"), "upright")
        // The text the offsets count is the book's.
        compare(runInChapter(0, "document.body.textContent"), "12x")
    }

    // ---- Direction ------------------------------------------------------------

    function test_h_direction_from_language_data() {
        return [
            { tag: "arabic", language: "ar", rtl: true },
            { tag: "hebrew", language: "he", rtl: true },
            { tag: "english", language: "en", rtl: false },
        ]
    }
    function test_h_direction_from_language(data) {
        open(writeBook("direction-" + data.tag, [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml", content: xhtml("<p>نص</p>") },
            { id: "c2", href: "c2.xhtml", type: "application/xhtml+xml", content: xhtml("<p>نص</p>") },
        ], "", "", data.language))
        compare(view.isRtl, data.rtl)
        compare(turnThrough(), [0, 1])
    }

    // The direction of the text is its document's own, whatever the order of
    // the book's pages or its language.
    function test_h_text_keeps_its_documents_direction_data() {
        return [
            { tag: "in pages", scrolled: false },
            { tag: "scrolled", scrolled: true },
        ]
    }
    function test_h_text_keeps_its_documents_direction(data) {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": data.scrolled }, false)
        const text = "<p id=\"t\">The end of a sentence.</p>"
        open(writeBook("own-direction-" + data.tag.replace(" ", "-"), [
            { id: "plain", href: "plain.xhtml", type: "application/xhtml+xml", content: xhtml(text) },
            { id: "lang", href: "lang.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p id=\"t\">نص عربي.</p>", "", " lang=\"ar\" xml:lang=\"ar\"") },
            { id: "dir", href: "dir.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p id=\"t\">עברית.</p>", "", " dir=\"rtl\"") },
            { id: "ltr", href: "ltr.xhtml", type: "application/xhtml+xml",
              content: xhtml("<div><p id=\"t\">Said so.</p></div>", "", " dir=\"ltr\" lang=\"ar\"") },
            { id: "body", href: "body.xhtml", type: "application/xhtml+xml",
              content: "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                       + "<head><title>t</title></head><body dir=\"rtl\"><p id=\"t\">גוף.</p></body></html>" },
        ], "", " page-progression-direction=\"rtl\"", "ar"), 0, "ar")
        verify(view.isRtl)
        const expected = ["ltr", "rtl", "rtl", "ltr", "rtl"]
        const seen = []
        for (let i = 0; i < expected.length; ++i) {
            controller().ensureChapterVisible(i, -1, "", "", -1)
            tryCompare(position(), "chapterIndex", i, 20000)
            settle()
            seen.push(runInChapter(i, "var p=document.getElementById('t');getComputedStyle(p).direction+' '"
                                      + "+getComputedStyle(p).textAlign"))
        }
        compare(seen.map(t => t.split(" ")[0]), expected, JSON.stringify(seen))
        // The pages still run right to left.
        if (!data.scrolled)
            compare(runInChapter(0, "getComputedStyle(document.documentElement).direction"), "rtl")
    }

    // ---- Fallbacks the reader takes, files it does not serve ----------------------

    function test_l_fallbacks_for_scripts_and_foreign_documents() {
        testTools.startRecording()
        const from = testTools.logCount()
        open(writeBook("scripted-and-foreign", [
            { id: "s", href: "scripted.xhtml", type: "application/xhtml+xml", fallback: "plain",
              content: xhtml("<p id=\"t\">Needs its scripts</p>"), properties: undefined, manifestProperties: "scripted" },
            { id: "plain", href: "plain.xhtml", type: "application/xhtml+xml", spine: false,
              content: xhtml("<p id=\"t\">Read without scripts</p>") },
            { id: "x", href: "book.xml", type: "application/xml", fallback: "xhtml",
              content: "<?xml version=\"1.0\"?><book xmlns=\"urn:example:book\"><chapter><para>Run "
                       + "together</para><para>raw text</para></chapter></book>" },
            { id: "xhtml", href: "book.xhtml", type: "application/xhtml+xml", spine: false,
              content: xhtml("<p id=\"t\">The foreign part as a page</p>") },
        ]))
        compare(runInChapter(0, "document.getElementById('t').textContent"), "Read without scripts")
        controller().ensureChapterVisible(1, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        compare(runInChapter(1, "var t=document.getElementById('t');t?t.textContent:document.body.textContent"),
                "The foreign part as a page")
        verify(!testTools.logHas("Empty body", from))
    }

    function test_m_only_the_manifest_is_served() {
        const picture = testTools.picture(40, 30, "#d22", "PNG")
        open(writeBook("manifest-only", [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p><img id=\"listed\" src=\"img/listed.png\"/><img id=\"spaced\" "
                             + "src=\"img/with%20space.png\"/><img id=\"red\" src=\"img/red.png\"/></p>"
                             + "<p id=\"styled\">Styled?</p>",
                             "<link rel=\"stylesheet\" type=\"text/css\" href=\"extra.css\"/>") },
            { id: "p", href: "img/listed.png", type: "image/png", content: picture, spine: false },
            { id: "q", href: "img/with%20space.png", type: "image/png", spine: false },
        ], "", "", "en", { "OPS/img/red.png": picture, "OPS/img/with space.png": picture,
                           "OPS/extra.css": "#styled { color: rgb(0, 128, 0); }" }))
        const width = id => runInChapter(0, "var i=document.getElementById('" + id + "');String(i.complete&&i.naturalWidth)")
        tryVerify(() => width("listed") === "40", 10000, "the listed picture")
        tryVerify(() => width("spaced") === "40", 10000, "the listed picture of an escaped name")
        tryVerify(() => width("red") === "0", 10000, "the picture only in the archive: " + width("red"))
        verify(runInChapter(0, "getComputedStyle(document.getElementById('styled')).color") !== "rgb(0, 128, 0)")
    }

    // A manifest href names its entry as the page's address resolves it
    // against the package: from the container's root, never above it.
    function test_m_manifest_hrefs_resolved_as_addresses_data() {
        return [
            { tag: "from the root", href: "/media/imgs/monastery.jpg" },
            { tag: "climbing past the root", href: "../../../../media/imgs/monastery.jpg" },
        ]
    }
    function test_m_manifest_hrefs_resolved_as_addresses(data) {
        testTools.startRecording()
        const from = testTools.logCount()
        const picture = testTools.picture(40, 30, "#d22", "JPEG")
        open(writeBook("manifest-href-" + data.tag.replace(/ /g, "-"), [
            { id: "c1", href: "Text/c1.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p><img id=\"monastery\" src=\"../../media/imgs/monastery.jpg\"/></p>") },
            { id: "m", href: data.href, type: "image/jpeg", spine: false },
        ], "", "", "en", { "media/imgs/monastery.jpg": picture }))
        const width = () => runInChapter(0, "var i=document.getElementById('monastery');String(i.complete&&i.naturalWidth)")
        tryVerify(() => width() === "40", 10000, "the listed picture: " + width())
        verify(!testTools.logHas("Not in the book's manifest", from))
    }

    // ---- Books that ask to be scrolled ----------------------------------------------

    function stripPage(text, width, height, color) {
        return xhtml("<div style=\"width:" + width + "px;height:" + height + "px;background:" + color + "\">" + text
                     + "</div>", "<meta name=\"viewport\" content=\"width=" + width + ", height=" + height + "\"/>")
    }
    function test_n_books_that_ask_to_be_scrolled_data() {
        return [
            { tag: "vertical strips", fixed: true, flow: "scrolled-continuous", w: 850, h: 3699, spine: "" },
            { tag: "horizontal scroll", fixed: true, flow: "scrolled-continuous", w: 2400, h: 600,
              spine: " page-progression-direction=\"rtl\"" },
            { tag: "flowing, scrolled per document", fixed: false, flow: "scrolled-doc", spine: "" },
            { tag: "chosen in pages", fixed: true, flow: "scrolled-continuous", w: 850, h: 3699, spine: "",
              chosen: "paged" },
        ]
    }
    function test_n_books_that_ask_to_be_scrolled(data) {
        const items = []
        for (let i = 0; i < 3; ++i)
            items.push({ id: "s" + i, href: "s" + i + ".xhtml", type: "application/xhtml+xml",
                         content: data.fixed ? stripPage("Strip " + i, data.w, data.h, "#c33") : xhtml(longText()) })
        const meta = (data.fixed ? "<meta property=\"rendition:layout\">pre-paginated</meta>" : "")
                     + "<meta property=\"rendition:spread\">auto</meta>"
                     + "<meta property=\"rendition:flow\">" + data.flow + "</meta>"
        // Pages fitted to the reading area, as a fresh profile has them.
        DataStore.settings.updateEpubSettingsWithEntries({ "scale_mode": "Page_Fit" }, true)
        const path = writeBook("flow-" + data.tag.replace(/[ ,]+/g, "-"), items, meta, data.spine)
        const localId = nextLocalId
        if (data.chosen)
            DataStore.settings.setScrollingMode(localId, data.chosen)
        open(path)
        compare(view.isVerticalScrollingEnabled, data.chosen !== "paged")
        // The kind of books' own setting is left as it was.
        compare(DataStore.settings.combinedEpubFixedSettings()["scrolling_view"], false)
        compare(DataStore.settings.combinedEpubReflowableSettings()["scrolling_view"], false)
        if (data.chosen)
            return
        // Something is drawn: never a blank screen.
        wait(300)
        const image = grabImage(child("webView"))
        let drawn = 0
        for (let y = 10; y < image.height; y += 9)
            for (let x = 10; x < image.width; x += 9) {
                const c = image.pixel(x, y)
                if (data.fixed ? (c.r > 0.7 && c.g < 0.35) : (c.r + c.g + c.b < 1.2))
                    ++drawn
            }
        verify(drawn > 10, "drawn: " + drawn)
        if (!data.fixed)
            return
        // One page under another, none beside it, each as wide as the
        // reading area lets it be.
        compare(child("fixedSpreads").useSpreads, false)
        const web = child("webView")
        tryVerify(() => Math.abs(data.w * web.zoomFactor - web.width) < 0.01 * web.width, 10000,
                  "zoom " + web.zoomFactor)
        // Scrolling down reaches the next page.
        for (let k = 0; k < 60 && position().chapterIndex < 1; ++k) {
            keyClick(Qt.Key_PageDown)
            wait(100)
        }
        tryVerify(() => position().chapterIndex >= 1, 20000, "scrolled on to the next page")
    }

    // The share of a picture of the view, sampled on a grid, whose colour
    // is near `rgb` (0..255).
    function colourShare(image, rgb) {
        let n = 0
        let all = 0
        for (let y = 4; y < image.height; y += 8)
            for (let x = 4; x < image.width; x += 8) {
                const c = image.pixel(x, y)
                ++all
                if (Math.abs(c.r * 255 - rgb[0]) < 30 && Math.abs(c.g * 255 - rgb[1]) < 30
                        && Math.abs(c.b * 255 - rgb[2]) < 30)
                    ++n
            }
        return n / Math.max(1, all)
    }

    // The share of a column of the picture (at a share across it) that has
    // the colour.
    function colourShareIn(image, rgb, xShare) {
        const x = Math.min(image.width - 1, Math.round(image.width * xShare))
        let n = 0
        let all = 0
        for (let y = 4; y < image.height; y += 8) {
            const c = image.pixel(x, y)
            ++all
            if (Math.abs(c.r * 255 - rgb[0]) < 30 && Math.abs(c.g * 255 - rgb[1]) < 30
                    && Math.abs(c.b * 255 - rgb[2]) < 30)
                ++n
        }
        return n / Math.max(1, all)
    }

    function test_s_strips_take_the_column_data() {
        return [
            { tag: "the book asks to be scrolled", flow: "scrolled-continuous", chosen: false },
            { tag: "the reader scrolls", flow: "", chosen: true },
        ]
    }
    function test_s_strips_take_the_column(data) {
        const items = []
        const colours = ["#d22", "#22d", "#2a2"]
        for (let i = 0; i < 3; ++i) {
            // As wide as the column by the book's style sheet, the picture
            // itself narrower.
            items.push({ id: "s" + i, href: "s" + i + ".xhtml", type: "application/xhtml+xml",
                         content: xhtml("<div class=\"strip\"><img id=\"strip\" src=\"img/s" + i
                                        + ".png\" alt=\"\"/></div>",
                                        "<style>img { width: 100%; }</style>") })
            items.push({ id: "p" + i, href: "img/s" + i + ".png", type: "image/png", spine: false,
                         content: testTools.picture(350, 2500, colours[i], "PNG") })
        }
        const meta = data.flow ? "<meta property=\"rendition:flow\">" + data.flow + "</meta>" : ""
        if (data.chosen)
            DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": true }, false)
        open(writeBook("strips-" + data.tag.replace(/[ ,]+/g, "-"), items, meta))
        verify(view.isVerticalScrollingEnabled)
        tryVerify(() => runInChapter(0, "String(document.getElementById('strip').complete)") === "true", 10000)
        const rect = JSON.parse(runInChapter(0, "var r=document.getElementById('strip').getBoundingClientRect();"
                                                + "var b=document.body;var s=getComputedStyle(b);"
                                                + "JSON.stringify({w:r.width,h:r.height,column:b.clientWidth"
                                                + "-parseFloat(s.paddingLeft)-parseFloat(s.paddingRight)})"))
        wait(300)
        // As wide as the column, as tall as the picture is at that width.
        verify(Math.abs(rect.w - rect.column) < 2, JSON.stringify(rect))
        verify(Math.abs(rect.h - rect.w * 2500 / 350) < 3, JSON.stringify(rect))
        // Drawn across the column, not in a sliver of it.
        verify(colourShare(grabImage(child("webView")), [221, 34, 34]) > 0.6,
               "drawn: " + colourShare(grabImage(child("webView")), [221, 34, 34]))
        // The keys scroll it down, and on into the next strip.
        const y = controller().scrollPositionY
        keyClick(Qt.Key_PageDown)
        tryVerify(() => controller().scrollPositionY > y + 100, 10000, "scrolled")
        for (let k = 0; k < 60 && position().chapterIndex < 1; ++k) {
            keyClick(Qt.Key_PageDown)
            wait(50)
        }
        tryVerify(() => position().chapterIndex >= 1, 20000, "scrolled on to the next strip")
    }

    // A picture scroll: 22 pictures in one document set vertically from
    // the right, the first red, the last blue, in a book read right to left
    // that asks to be scrolled; the next document a page of vertical text.
    // Written as the last round's fixtures were (each picture in a block of
    // its own, the document as tall as the window) and as scroll books are
    // written: one block of JPEG pictures each as tall as it (drawn as
    // blocks, or inline), no heights on the document, scrolled a document
    // at a time or on, in a window as large as the program's.
    function test_t_picture_scroll_read_across_data() {
        const written = { format: "JPEG", picture: [1200, 1700], one: true, block: true, tall: false,
                          width: 1375, height: 700 }
        return [
            { tag: "flowing", fixed: false },
            { tag: "fixed layout", fixed: true },
            // A scroll less tall than the window, the next document below
            // it in view.
            { tag: "flowing, lower than the window", fixed: false, low: true },
            Object.assign({ tag: "as books write it, a document at a time", fixed: false, flow: "scrolled-doc" },
                          written),
            // Read across by the arrow alone, as pages are turned in every
            // other book: a screen a press, the footer's place rising.
            Object.assign({ tag: "as books write it, a document at a time, read by the arrow", fixed: false,
                            flow: "scrolled-doc" }, written, { format: "PJPEG", picture: [1000, 1500], arrow: true }),
            Object.assign({}, written, { tag: "as books write it, scrolled on, each picture a block", fixed: false,
                                         one: false, tall: true }),
            Object.assign({ tag: "as books write it, pictures inline", fixed: false, flow: "scrolled-doc" },
                          written, { block: false }),
            // The window made lower once the scroll is open (the reader's
            // footer, a window resized): the scroll, lower and narrower,
            // read to its end as before.
            Object.assign({ tag: "as books write it, the window made lower", fixed: false, flow: "scrolled-doc" },
                          written, { lowered: true }),
            // The document's language and direction, and the pictures kept
            // on one line.
            Object.assign({ tag: "as books write it, in Japanese, on one line", fixed: false, flow: "scrolled-doc" },
                          written, { language: true, nowrap: true }),
            // The window made narrower as the book opens (the reader's
            // panels and footer taking their room).
            Object.assign({ tag: "as books write it, the window made narrower as it opens", fixed: false,
                            flow: "scrolled-doc" }, written, { narrowed: true }),
            // Photographs of the size scroll books carry, drawn in passes,
            // with no sizes of their own in the document: each is as wide
            // as its picture makes it only once the picture is in.
            Object.assign({ tag: "as books write it, photographs drawn in passes", fixed: false, flow: "scrolled-doc" },
                          written, { format: "PJPEG", picture: [1000, 1500] }),
            // The reading area a strip as the book opens (the window
            // restored from a small size, the reader's parts taking their
            // room), its height given once the scroll is measured: the
            // pictures, as tall as the page, were measured as tall as the
            // strip.
            Object.assign({ tag: "as books write it, the view given its height as it opens", fixed: false,
                            flow: "scrolled-doc" }, written, { format: "PJPEG", picture: [1000, 1500], openedLow: 60 }),
        ]
    }
    // How far across a scroll is read, as the footer says it: the screen
    // and the screens of the chapter shown.
    function screensRead() {
        return { at: view.currentScreenInChapter, of: view.screensInChapter }
    }
    function test_t_picture_scroll_read_across(data) {
        const format = data.format || "PNG"
        const picture = data.picture || [483, 350]
        const jpeg = format === "JPEG" || format === "PJPEG"
        const suffix = jpeg ? ".jpg" : ".png"
        const written = data.format !== undefined
        let body = ""
        const items = []
        for (let i = 0; i < 22; ++i) {
            const img = "<img id=\"i" + i + "\" src=\"img/p" + i + suffix + "\" alt=\"\"/>"
            body += data.one ? img + "\n" : "<div>" + img + "</div>"
            items.push({ id: "p" + i, href: "img/p" + i + suffix, type: jpeg ? "image/jpeg" : "image/png",
                         spine: false,
                         content: (written ? testTools.grainyPicture : testTools.picture)(
                                      picture[0], picture[1], i === 0 ? "#d22" : i === 21 ? "#22d" : "#2a2", format) })
        }
        if (data.one)
            body = "<div class=\"scroll\">" + body + "</div>"
        const css = "html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; }"
                    + (!written || data.tall ? " html, body { height: 100%; }" : "")
                    + " body { margin: 0; } img { height: 100%; margin: 0; }"
                    + (data.block ? " img { display: block; }" : "")
                    + (data.low ? " html, body { height: auto; } img { height: 280px; }" : "")
                    + (data.nowrap ? " div.scroll { white-space: nowrap; }" : "")
        // Each picture as tall as the page by the book's style sheet.
        const head = "<style>" + css + "</style>"
                     + (data.fixed ? "<meta name=\"viewport\" content=\"width=21252, height=700\"/>" : "")
        items.unshift({ id: "scroll", href: "scroll.xhtml", type: "application/xhtml+xml",
                        content: xhtml(body, head, data.language ? " xml:lang=\"ja\" lang=\"ja\" dir=\"rtl\"" : "") })
        items.push({ id: "end", href: "end.xhtml", type: "application/xhtml+xml",
                     content: xhtml("<p>終わり</p>", "<style>html { writing-mode: vertical-rl; }</style>") })
        const perDocument = data.flow === "scrolled-doc"
        const meta = "<meta property=\"rendition:flow\">" + (data.flow || "scrolled-continuous") + "</meta>"
                     + (data.fixed ? "<meta property=\"rendition:layout\">pre-paginated</meta>" : "")
        DataStore.settings.updateEpubSettingsWithEntries({ "scale_mode": "Page_Fit" }, true)
        if (data.width) {
            testCase.width = data.width
            testCase.height = data.height
        }
        open(writeBook("picture-scroll-" + data.tag.replace(/[ ,]+/g, "-"), items, meta,
                       " page-progression-direction=\"rtl\"", "ja"), 0, "ja", 0, !!data.narrowed || !!data.openedLow,
             data.openedLow ? { height: data.openedLow } : {})
        verify(view.isVerticalScrollingEnabled)
        if (data.openedLow) {
            view.height = testCase.height
            tryVerify(() => child("webView").height > testCase.height - 10, 10000, "given its height")
            settle()
            wait(300)
            settle()
        }
        const red = [221, 34, 34]
        const blue = [34, 34, 221]
        const share = rgb => colourShare(grabImage(child("webView")), rgb)
        // How much of the window a picture as tall as it fills, and whether
        // the picture at a share across the window has the colour.
        const filled = Math.min(1, picture[0] / picture[1] * child("webView").height / child("webView").width)
        const colourAt = (rgb, xShare) => colourShareIn(grabImage(child("webView")), rgb, xShare) > 0.9
        // The first picture, at the height of the reading area, at the
        // window's right edge: not the end of the scroll nor a blank page.
        if (data.narrowed) {
            view.width = testCase.width - 40
            tryVerify(() => child("webView").width < testCase.width - 30, 10000, "narrowed")
            settle()
            wait(300)
            settle()
        }
        if (data.lowered) {
            tryVerify(() => share(red) > 0.6 * filled, 10000, "the first picture: " + share(red) + " of " + filled)
            view.height = testCase.height - 60
            tryVerify(() => child("webView").height < testCase.height - 50, 10000, "lowered")
            settle()
            wait(300)
            settle()
        }
        tryVerify(() => share(red) > (data.low ? 0.12 : 0.6 * filled) && (data.low || colourAt(red, 0.9)), 10000,
                  "the first picture: " + share(red) + " of " + filled)
        if (data.fixed)
            tryVerify(() => Math.abs(700 * child("webView").zoomFactor - child("webView").height) < 0.05 * 700, 10000,
                      "zoom " + child("webView").zoomFactor)
        // One run of pictures, each against the one before: nothing is set
        // apart into pages.
        const gaps = runInChapter(0, "var g=[];for(var k=0;k<21;++k){var a=document.getElementById('i'+k)"
                                     + ".getBoundingClientRect(),b=document.getElementById('i'+(k+1)).getBoundingClientRect();"
                                     + "if(Math.abs(a.left-b.right)>1)g.push(k+':'+(a.left-b.right));}g.join(' ')")
        compare(gaps, "")
        // The footer counts the screens across, from the first.
        tryVerify(() => screensRead().of > 5, 10000, JSON.stringify(screensRead()))
        compare(screensRead().at, 0)
        // Across by the arrow, the way it reads (left, here), a screen, as
        // it turns a page in every other book; and back.
        const x = controller().scrollPositionX
        const screen = controller().zoomAdjustedWidth
        keyClick(Qt.Key_Left)
        tryVerify(() => Math.abs(x - controller().scrollPositionX - screen) < 2, 10000,
                  "scrolled on a screen of " + screen + ": " + x + " to " + controller().scrollPositionX)
        compare(position().chapterIndex, 0)
        keyClick(Qt.Key_Right)
        // Back to the start, but for the page's rounding at its zoom.
        tryVerify(() => Math.abs(controller().scrollPositionX - x) < 2, 10000, "back: " + controller().scrollPositionX)
        // And by the wheel: down reads on across, up back.
        const web = child("webView")
        for (let k = 0; k < 3; ++k)
            mouseWheel(web, web.width / 2, 100, 0, -120)
        tryVerify(() => controller().scrollPositionX < x - 100, 10000, "wheeled on: " + controller().scrollPositionX)
        // Not down: three notches would have gone 300 pixels and more.
        verify(controller().scrollPositionY < 40, "scrolled down: " + controller().scrollPositionY)
        compare(position().chapterIndex, 0)
        for (let k = 0; k < 3; ++k)
            mouseWheel(web, web.width / 2, 100, 0, 120)
        // (a notch a little short of its pixels at the page's zoom)
        tryVerify(() => Math.abs(controller().scrollPositionX - x) < 6, 10000, "wheeled back: " + controller().scrollPositionX)
        // A screen at a time to the last picture, then on to the next document.
        const lastShown = () => share(blue) > (data.low ? 0.12 : 0.5 * filled) && (data.low || colourAt(blue, 0.1))
                                && controller().scrollPositionX < 1
        // Each press once the one before has scrolled, up to the scroll's
        // end; there the last picture is drawn (on a busy machine a while
        // after the scroll).
        // The place is judged once the page has told it: on a busy machine
        // the report comes a while after the scroll, and a press made on the
        // strength of the place before goes on past the scroll's end.
        const pageX = () => Number(runInPage("window.scrollX"))
        // By the arrow, the footer follows each press: a screen on, and
        // the place further into the book.
        const footer = () => ({ at: view.currentScreenInChapter, of: view.screensInChapter, page: view.currentPage,
                                percent: position().readingProgressInPercent })
        const presses = []
        for (let k = 0; k < 40 && !lastShown() && controller().scrollPositionX >= 1; ++k) {
            const before = pageX()
            const told = footer()
            keyClick(data.arrow ? Qt.Key_Left : Qt.Key_PageDown)
            tryVerify(() => position().chapterIndex !== 0 || Math.abs(pageX() - before) >= 1, 10000,
                      "the press scrolled from " + before)
            tryVerify(() => !controller().scrollingInProgress
                            && Math.abs(pageX() - controller().scrollPositionX) < 1, 10000,
                      "the scroll done and told: " + pageX() + " " + controller().scrollPositionX)
            if (!data.arrow)
                continue
            compare(position().chapterIndex, 0)
            tryVerify(() => footer().at === told.at + 1 && footer().page > told.page, 10000,
                      "press " + (k + 1) + ": " + JSON.stringify(told) + " to " + JSON.stringify(footer()))
            presses.push(footer())
        }
        if (data.arrow)
            verify(presses.length >= 5 && presses[presses.length - 1].at === presses[0].of - 1,
                   "read across to its end by the arrow: " + JSON.stringify(presses))
        tryVerify(lastShown, 15000, "the last picture: " + share(blue) + " at " + controller().scrollPositionX)
        compare(position().chapterIndex, 0)
        tryVerify(() => screensRead().at === screensRead().of - 1, 10000, JSON.stringify(screensRead()))
        for (let k = 0; k < 5 && position().chapterIndex < 1; ++k) {
            keyClick(Qt.Key_PageDown)
            wait(200)
        }
        tryCompare(position(), "chapterIndex", 1, 10000)
        // The next document in the window, not left off to the side of a
        // page the scroll makes wide, whichever way it was scrolled to.
        const endInView = "(function(){var f=document.getElementById('chapter-frame-1');var r=f.contentDocument"
                          + ".querySelector('p').getBoundingClientRect();var x=f.getBoundingClientRect().left+r.left;"
                          + "return String(x>=0&&x+r.width<=innerWidth)})()"
        tryVerify(() => runInPage(endInView) === "true", 10000, "the next document shown")
        // Back up to the end of the scroll, then down by the page's own
        // scroll (a wheel's) to the next document again.
        keyClick(Qt.Key_PageUp)
        tryCompare(position(), "chapterIndex", 0, 10000)
        tryVerify(() => share(blue) > (data.low ? 0.12 : 0.5 * filled), 10000, "the end of the scroll again: " + share(blue))
        if (perDocument)
            return
        runInPage("window.scrollBy(0, 2 * innerHeight)")
        tryCompare(position(), "chapterIndex", 1, 10000)
        tryVerify(() => runInPage(endInView) === "true", 10000, "the next document shown after a wheel's scroll")
    }

    // Threads that keep the processors this test runs on busy while it
    // runs: each spins a quarter of a second at a time, again and again
    // until `spinning` is false.
    property bool spinning: false
    Repeater {
        id: spinners
        model: 4
        delegate: Item {
            property alias worker: spinner
            WorkerScript {
                id: spinner
                source: "spinner.js"
                onMessage: if (testCase.spinning) sendMessage({ ms: 250 })
            }
        }
    }
    function spin(on) {
        spinning = on
        if (!on)
            return
        for (let i = 0; i < spinners.count; ++i) {
            const worker = spinners.itemAt(i).worker
            tryVerify(() => worker.ready, 10000, "spinner ready")
            worker.sendMessage({ ms: 250 })
        }
    }

    // The picture scroll as scroll books write it, opened for the first
    // time by four views at once, three times over, the machine busy with
    // all of them and with threads spinning on its processors, the views'
    // sizes changing as they open: every one shows the scroll's start, the
    // first of its screens, never its end.
    function test_t_picture_scroll_opens_at_its_start_however_busy() {
        const items = []
        let body = ""
        for (let i = 0; i < 22; ++i) {
            body += "<img src=\"img/p" + i + ".jpg\" alt=\"\"/>\n"
            items.push({ id: "p" + i, href: "img/p" + i + ".jpg", type: "image/jpeg", spine: false,
                         content: testTools.grainyPicture(1000, 1500, i === 0 ? "#d22" : i === 21 ? "#22d" : "#2a2",
                                                          "PJPEG") })
        }
        const head = "<style>html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; } body { margin: 0; }"
                     + " img { display: block; height: 100%; margin: 0; }</style>"
        items.unshift({ id: "scroll", href: "scroll.xhtml", type: "application/xhtml+xml",
                        content: xhtml("<div class=\"scroll\">" + body + "</div>", head) })
        items.push({ id: "end", href: "end.xhtml", type: "application/xhtml+xml",
                     content: xhtml("<p>終わり</p>", "<style>html { writing-mode: vertical-rl; }</style>") })
        const path = writeBook("picture-scroll-opened-at-once", items,
                               "<meta property=\"rendition:flow\">scrolled-doc</meta>",
                               " page-progression-direction=\"rtl\"", "ja")
        testCase.width = 1375
        testCase.height = 700
        DataStore.settings.updateEpubSettingsWithEntries({ "scale_mode": "Page_Fit" }, true)
        const opened = []
        spin(true)
        for (let round = 0; round < 3; ++round) {
            const views = []
            for (let k = 0; k < 4; ++k) {
                const v = viewComponent.createObject(testCase, {
                    source: path, remoteId: -1, localId: nextLocalId++, title: "book", languageCode: "ja", index: 0,
                    highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
                    highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
                    filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
                    height: testCase.height })
                verify(v)
                v.applyReadingPosition({ "chapter_index": 0, "page_position_in_book": 0, "percentage": 0,
                                         "updated_at": new Date().toISOString() })
                views.push(v)
                // The window still settling on its size as the book opens.
                if (k % 2 === round % 2)
                    v.width = testCase.width - 20 * (k + 1)
            }
            // The reader's parts take their room as the book opens, each
            // view at its own moment: a view lower, then narrower.
            for (let k = 0; k < views.length; ++k) {
                view = views[k]
                tryVerify(() => view.ready, 60000, "view ready")
                if (k % 2 === 1)
                    view.height = testCase.height - 60
                tryVerify(() => child("pageHolder").readyForDisplay, 60000, "first chapter measured")
                if (k % 2 === 0)
                    view.width = testCase.width - 40
            }
            for (let k = 0; k < views.length; ++k) {
                view = views[k]
                settle()
                verify(view.isVerticalScrollingEnabled)
                // Where the page is across, and where the scroll starts.
                const across = JSON.parse(runInPage("(function(){var h=holderAt(window.scrollY);var a=acrossOf(h);"
                                                    + "return JSON.stringify({x:window.scrollX,start:a?a.start:-1,"
                                                    + "end:a?a.left:-1,rtl:a?a.rtl:null,win:innerWidth+'x'+innerHeight,"
                                                    + "holder:h?Math.round(h.getBoundingClientRect().width):-1,y:window.scrollY,"
                                                    + "chapter:h?h.id:''})})()"))
                // The view counts the screens the way the page lays the run
                // out, whichever of the chapter's load and a layout after it
                // told it last.
                const entry = controller().loadedChaptersMetaInfo.find(e => e.index === 0)
                opened.push({ round: round, view: k, at: view.currentScreenInChapter, of: view.screensInChapter,
                              x: across.x, start: across.start, end: across.end, rtl: across.rtl,
                              counted: entry ? entry.readsRightToLeft : null, told: controller().scrollPositionX,
                              width: entry ? entry.width : null, win: across.win, holder: across.holder,
                              size: controller().zoomAdjustedWidth + "x" + controller().zoomAdjustedHeight,
                              owed: child("layoutTimer").running, y: across.y, toldY: controller().scrollPositionY,
                              chapter: across.chapter, height: entry ? entry.height : null })
            }
            for (let k = 0; k < views.length; ++k)
                views[k].destroy()
            view = null
            wait(100)
        }
        spin(false)
        const wrong = opened.filter(o => o.start < 0 || Math.abs(o.x - o.start) > 2 || o.at !== 0 || !(o.of > 5)
                                         || o.rtl !== o.counted)
        compare(wrong.length, 0, "opened elsewhere than at the start: " + JSON.stringify(wrong) + " of "
                                 + JSON.stringify(opened))
    }

    // Text set vertically, scrolled: one run across, read from its right
    // end; none of its paragraphs is set apart as on a page of its own.
    function test_t_vertical_text_scrolled_in_one_run() {
        let text = ""
        for (let i = 0; i < 80; ++i)
            text += "<p id=\"v" + i + "\">縦書きの文章です。縦書きの文章です。縦書きの文章です。" + i + "</p>"
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": true }, false)
        open(writeBook("vertical-scrolled", [
            { id: "v1", href: "v1.xhtml", type: "application/xhtml+xml",
              content: xhtml(text, "<style>html { writing-mode: vertical-rl; } p { margin: 0 0.5em; }</style>") },
            { id: "v2", href: "v2.xhtml", type: "application/xhtml+xml", content: xhtml("<p>二</p>") },
        ], "", "", "ja"))
        verify(view.isVerticalScrollingEnabled)
        verify(entryOf(0).width > 2 * child("webView").width, JSON.stringify(entryOf(0)))
        // Each paragraph as far from the one before as every other.
        const steps = JSON.parse(runInChapter(0, "var s=[];for(var k=0;k<79;++k)s.push(document.getElementById('v'+k)"
                                                 + ".getBoundingClientRect().left-document.getElementById('v'+(k+1))"
                                                 + ".getBoundingClientRect().left);JSON.stringify(s)"))
        verify(Math.max.apply(null, steps) - Math.min.apply(null, steps) < 2, JSON.stringify(steps))
        // Its start, on the right, is in view.
        compare(runInPage("(function(){var f=document.getElementById('chapter-frame-0');var r=f.contentDocument"
                          + ".getElementById('v0').getBoundingClientRect();var x=f.getBoundingClientRect().left+r.left;"
                          + "return String(x>=0&&x+r.width<=innerWidth)})()"), "true")
        // The footer counts the screens across it, from the first.
        tryVerify(() => view.screensInChapter > 2, 10000, "screens: " + view.screensInChapter)
        compare(view.currentScreenInChapter, 0)
        // The wheel reads it across, leftward, never down through its
        // columns; and back.
        const web = child("webView")
        const x = controller().scrollPositionX
        for (let k = 0; k < 4; ++k)
            mouseWheel(web, web.width / 2, web.height / 2, 0, -120)
        tryVerify(() => controller().scrollPositionX < x - 200, 10000, "wheeled on: " + controller().scrollPositionX)
        // Not down: four notches would have gone 400 pixels and more.
        verify(controller().scrollPositionY < 40, "scrolled down: " + controller().scrollPositionY)
        settle()
        // Laid out again (a narrower window): still there across (the text
        // first in view before, at the window's edge, a few lines either
        // way), at its top.
        const read = x - controller().scrollPositionX
        view.width = testCase.width - 60
        tryVerify(() => child("webView").width < testCase.width - 50, 10000)
        settle()
        wait(500)
        const across = entryOf(0).width - child("webView").width
        verify(Math.abs(across - controller().scrollPositionX - read) < 150 && controller().scrollPositionY < 40,
               "after the layout: " + controller().scrollPositionX + ", " + controller().scrollPositionY + " of "
               + across + ", read " + read)
        view.width = testCase.width
        settle()
        for (let k = 0; k < 4; ++k)
            mouseWheel(web, web.width / 2, web.height / 2, 0, 120)
        tryVerify(() => Math.abs(controller().scrollPositionX - x) < 6, 10000, "wheeled back: " + controller().scrollPositionX)
        verify(controller().scrollPositionY < 40, "scrolled down: " + controller().scrollPositionY)
    }

    // Text set vertically, scrolled, read into from its right end, then laid
    // out for a narrower window and for the wider one again: each time the
    // text first in view stays as far from the window's right edge as it
    // was, also where the page has its new width before the view asks what
    // was in view (the view's page scripts held behind a slow one).
    function test_t_vertical_text_scrolled_place_kept_over_a_layout_data() {
        return [
            { tag: "asked at once" },
            { tag: "asked after the page took its new width", slow: true },
        ]
    }
    function test_t_vertical_text_scrolled_place_kept_over_a_layout(data) {
        let text = ""
        for (let i = 0; i < 80; ++i)
            text += "<p id=\"v" + i + "\">縦書きの文章です。縦書きの文章です。縦書きの文章です。" + i + "</p>"
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": true }, false)
        open(writeBook("vertical-kept-" + data.tag.replace(/ /g, "-"), [
            { id: "v1", href: "v1.xhtml", type: "application/xhtml+xml",
              content: xhtml(text, "<style>html { writing-mode: vertical-rl; } p { margin: 0 0.5em; }</style>") },
            { id: "v2", href: "v2.xhtml", type: "application/xhtml+xml", content: xhtml("<p>二</p>") },
        ], "", "", "ja"))
        verify(view.isVerticalScrollingEnabled)
        const web = child("webView")
        // How far from its right end the chapter is read.
        const fromEnd = () => entryOf(0).width - web.width - controller().scrollPositionX
        for (let k = 0; k < 4; ++k)
            mouseWheel(web, web.width / 2, web.height / 2, 0, -120)
        tryVerify(() => fromEnd() > 300, 10000, "wheeled on: " + fromEnd())
        settle()
        const read = fromEnd()
        const margins = testCase.width - web.width
        const widths = [testCase.width - 60, testCase.width]
        for (let i = 0; i < widths.length; ++i) {
            if (data.slow)
                controller().postJsJob("", "(function(){var t=Date.now();while(Date.now()-t<500);return 0})()")
            view.width = widths[i]
            tryCompare(web, "width", widths[i] - margins, 10000)
            if (data.slow)
                tryVerify(() => runInPage("innerWidth") === web.width, 10000, "the page's width")
            settle()
            wait(300)
            settle()
            verify(Math.abs(fromEnd() - read) < 2, widths[i] + " wide: " + fromEnd() + " from the end, read " + read)
            verify(controller().scrollPositionY < 40, "scrolled down: " + controller().scrollPositionY)
        }
    }

    // Two documents and a short third, in a book that asks to be scrolled
    // one document at a time.
    function test_u_scrolled_one_document_at_a_time_data() {
        return [
            { tag: "Page Down", on: Qt.Key_PageDown, back: Qt.Key_PageUp },
            { tag: "Space", on: Qt.Key_Space, back: Qt.Key_Space, backModifiers: Qt.ShiftModifier },
            { tag: "arrows down", on: Qt.Key_Down, back: Qt.Key_Up },
            { tag: "arrows across", on: Qt.Key_Right, back: Qt.Key_Left },
            { tag: "the wheel", wheel: true },
        ]
    }
    function test_u_scrolled_one_document_at_a_time(data) {
        const text = (label, n) => {
            let t = "<h1 id=\"top\">" + label + "</h1>"
            for (let i = 0; i < n; ++i)
                t += "<p>" + label + ", paragraph " + i + " of a document read scrolled.</p>"
            return t + "<p id=\"bottom\">The end of " + label + ".</p>"
        }
        open(writeBook("scrolled-doc-" + data.tag.replace(/ /g, "-"), [
            { id: "d1", href: "d1.xhtml", type: "application/xhtml+xml", content: xhtml(text("First", 40)) },
            { id: "d2", href: "d2.xhtml", type: "application/xhtml+xml", content: xhtml(text("Second", 40)) },
        ], "<meta property=\"rendition:flow\">scrolled-doc</meta>"))
        verify(view.isVerticalScrollingEnabled)
        const loaded = () => controller().loadedChaptersMetaInfo.map(e => e.index)
        // Whether the element is wholly in the window.
        const inView = (index, id) => runInPage("(function(){var f=document.getElementById('chapter-frame-" + index
                                                + "');if(!f)return 'no frame';var e=f.contentDocument.getElementById('"
                                                + id + "');var t=f.getBoundingClientRect().top+e.getBoundingClientRect().top;"
                                                + "return String(t>=-1&&t+e.getBoundingClientRect().height<=innerHeight+1)})()")
        const web = child("webView")
        // A key, or a notch of the wheel, on or back.
        const press = on => {
            if (data.wheel)
                mouseWheel(web, web.width / 2, web.height / 2, 0, on ? -120 : 120)
            else if (on)
                keyClick(data.on)
            else
                keyClick(data.back, data.backModifiers || Qt.NoModifier)
        }
        // One document alone in the page, scrolled.
        compare(loaded(), [0])
        // The footer counts its screens down, from the first.
        tryVerify(() => view.screensInChapter > 2, 10000, "screens: " + view.screensInChapter)
        compare(view.currentScreenInChapter, 0)
        const y = controller().scrollPositionY
        press(true)
        tryVerify(() => controller().scrollPositionY > y + 10, 10000, "scrolled: " + controller().scrollPositionY)
        settle()
        compare(loaded(), [0])
        // Down to its end, and on to the next document, at its start: the
        // key that goes on is one pressed with the end in view.
        let endInView = false
        let label = null
        // The footer counts from the place the page last reported, which on
        // a busy machine comes a while after the scroll has ended: the page
        // and the footer are read together once the report is in.
        const reported = () => Math.abs(Number(runInPage("window.scrollY")) - controller().scrollPositionY) < 1
        for (let k = 0; k < 300 && position().chapterIndex === 0; ++k) {
            for (let tries = 0; tries < 100 && !reported(); ++tries)
                wait(100)
            verify(reported(), "the page's scroll reported: " + runInPage("window.scrollY") + " "
                   + controller().scrollPositionY)
            endInView = inView(0, "bottom") === "true"
            label = { at: view.currentScreenInChapter, of: view.screensInChapter }
            const before = Number(runInPage("window.scrollY"))
            press(true)
            // Read again only once this press has scrolled, or gone on to
            // the next document: a press read against the place before the
            // last one's scroll came would be judged where the page no
            // longer is, and one read while the next document comes in
            // against a page being emptied.
            tryVerify(() => position().chapterIndex !== 0
                            || (!view.navigationInProgress
                                && Math.abs(Number(runInPage("window.scrollY")) - before) >= 1), 20000,
                      "the press scrolled from " + before)
            tryVerify(() => !controller().scrollingInProgress, 10000)
        }
        tryCompare(position(), "chapterIndex", 1, 20000)
        verify(endInView, "turned before the end of the document")
        // Where it went on, the footer said it was on the last screen.
        compare(label.at, label.of - 1)
        settle()
        compare(loaded(), [1])
        compare(inView(1, "top"), "true")
        // Back: the document before, at its end.
        press(false)
        tryCompare(position(), "chapterIndex", 0, 20000)
        settle()
        compare(loaded(), [0])
        tryVerify(() => inView(0, "bottom") === "true", 10000, "at the end of the document before")
        // And the place read is there, at its end, not at its start.
        tryVerify(() => position().pagePositionInBook > 0.1, 10000, "the place read: " + position().pagePositionInBook)
    }

    // ---- Drawings with their style sheets, frames within the page --------------------

    function test_o_drawing_pages_use_their_fonts() {
        const css = "@font-face { font-family: 'Book Face'; font-style: italic; src: url('../fonts/face.otf'); }"
                    + ".it { font-family: 'Book Face'; font-style: italic; font-size: 30px; }"
        const drawing = "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/css\" href=\"../css/drawing.css\"?>\n"
                        + "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 600 400\">"
                        + "<text id=\"book\" class=\"it\" x=\"10\" y=\"50\">Drawn in the book's face</text>"
                        + "<text id=\"plain\" x=\"10\" y=\"150\" style=\"font: italic 30px serif\">"
                        + "Drawn in the book's face</text></svg>"
        open(writeBook("drawing-fonts", [
            { id: "d", href: "img/d.svg", type: "image/svg+xml", content: drawing },
            { id: "css", href: "css/drawing.css", type: "text/css", content: css, spine: false },
            { id: "f", href: "fonts/face.otf", type: "font/otf", spine: false,
              content: testTools.resource(":/qt/qml/EpubReader/resources/fonts/OpenDyslexic-Italic.otf") },
        ], "<meta property=\"rendition:layout\">pre-paginated</meta>"))
        const face = "Array.from(document.fonts).filter(function(f){return f.family.indexOf('Book Face')>=0})"
        tryVerify(() => runInChapter(0, face + ".map(function(f){return f.status}).join()") === "loaded", 10000,
                  runInChapter(0, face + ".map(function(f){return f.family+':'+f.status}).join()"))
        compare(runInChapter(0, "getComputedStyle(document.getElementById('book')).fontStyle"), "italic")
        // Laid out in the book's face: its words run wider than the same
        // words in the face that stands in for one missing.
        const lengths = runInChapter(0, "JSON.stringify([document.getElementById('book').getComputedTextLength(),"
                                        + "document.getElementById('plain').getComputedTextLength()])")
        const both = JSON.parse(lengths)
        verify(both[0] > 1.08 * both[1], lengths)
    }

    function test_p_frames_fit_the_column() {
        let text = ""
        for (let i = 0; i < 6; ++i)
            text += "<p>Text before the frame, line " + i + ".</p>"
        open(writeBook("frame-in-column", [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml",
              content: xhtml(text + "<iframe id=\"frame\" width=\"800\" height=\"800\" src=\"inner.xhtml\"></iframe>"
                             + "<p id=\"after\">Text after the frame.</p>" + longText()) },
            { id: "in", href: "inner.xhtml", type: "application/xhtml+xml", spine: false,
              content: xhtml("<p>Inside the frame</p>") },
        ]))
        const rects = JSON.parse(runInChapter(0, "JSON.stringify([document.getElementById('frame').getBoundingClientRect(),"
                                                 + "document.getElementById('after').getBoundingClientRect(),"
                                                 + "Paperloom.Common.getProperty('--PLM__screenWidth'),"
                                                 + "parent.innerWidth, parent.innerHeight])"))
        const frame = rects[0]
        const after = rects[1]
        const column = parseFloat(rects[2])
        // Within one column and one page, and nothing drawn over it.
        verify(frame.width <= column + 1, JSON.stringify(rects))
        verify(frame.height <= rects[4] + 1, JSON.stringify(rects))
        const page = Math.floor((frame.left + 1) / column)
        verify(frame.right <= (page + 1) * column + 1, JSON.stringify(rects))
        const overlaps = after.left < frame.right && frame.left < after.right && after.top < frame.bottom
                         && frame.top < after.bottom
        verify(!overlaps, JSON.stringify(rects))
    }

    // ---- Narration ---------------------------------------------------------------

    // A book narrated by a media overlay: its chapters' paragraphs p0..p5,
    // each a clip of the sound file `audio` (written into the book unless
    // `missing`), with the package's classes for the narration in `meta`.
    function narratedBook(name, meta, fixed, missing, css, otherSound) {
        let body = ""
        let pars = ""
        for (let i = 0; i < 6; ++i) {
            body += "<p id=\"p" + i + "\">Narrated paragraph " + i + " of the book, read aloud.</p>"
            pars += "<par><text src=\"../c1.xhtml#p" + i + "\"/><audio src=\"../audio/a.wav\" clipBegin=\""
                    + (i * 0.5) + "s\" clipEnd=\"" + (i * 0.5 + 0.5) + "s\"/></par>"
        }
        const head = (fixed ? "<meta name=\"viewport\" content=\"width=600, height=800\"/>" : "")
                     + "<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>"
        const smil = "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                     + pars + "</seq></body></smil>"
        const items = [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml", content: xhtml(body, head),
              mediaOverlay: "s1" },
            { id: "css", href: "book.css", type: "text/css", content: css || "p { margin: 0.6em 0; }", spine: false },
            { id: "s1", href: "smil/c1.smil", type: "application/smil+xml", content: smil, spine: false },
            { id: "a", href: "audio/a.wav", type: "audio/x-wav", spine: false,
              content: missing ? undefined : testTools.silence(3000) },
        ]
        if (otherSound)
            items.push({ id: "b", href: "audio/b.wav", type: "audio/x-wav", spine: false, content: testTools.silence(500) })
        const path = writeBook(name, items, (fixed ? "<meta property=\"rendition:layout\">pre-paginated</meta>" : "")
                               + (meta || ""))
        return path
    }
    function test_q_narrated_element_marked_data() {
        return [
            { tag: "flowing, the reader's mark", fixed: false, meta: "", color: [192, 215, 255] },
            { tag: "fixed layout, the reader's mark", fixed: true, meta: "", color: [192, 215, 255] },
            { tag: "the book's own class", fixed: false, color: [255, 204, 0],
              meta: "<meta property=\"media:active-class\">now-read</meta>"
                    + "<meta property=\"media:playback-active-class\">reading-aloud</meta>",
              css: ".now-read { background-color: rgb(255, 204, 0); } p { margin: 0.6em 0; }" },
        ]
    }
    function test_q_narrated_element_marked(data) {
        open(narratedBook("narrated-" + data.tag.replace(/[ ,']+/g, "-"), data.meta, data.fixed, false, data.css))
        verify(view.hasNarration)
        tryVerify(() => controller().hasMediaOverlayForChapter(0), 10000, "the chapter's clips")
        const clips = [controller().smilEntryAtOffset(0, -1)]
        const before = grabImage(child("webView"))
        const colourShare = (image, rgb) => {
            let n = 0
            for (let y = 2; y < image.height; y += 4)
                for (let x = 2; x < image.width; x += 4) {
                    const c = image.pixel(x, y)
                    if (Math.abs(c.r * 255 - rgb[0]) < 25 && Math.abs(c.g * 255 - rgb[1]) < 25
                            && Math.abs(c.b * 255 - rgb[2]) < 25)
                        ++n
                }
            return n
        }
        // The narration player reports a clip playing, as the media store
        // does (no sound is played here).
        MediaStore.playerPlaying(controller().playerId, clips[0])
        tryVerify(() => runInChapter(0, "document.getElementsByClassName('plm-media-overlay-active').length") === 1,
                  10000, "marked")
        wait(300)
        const marked = grabImage(child("webView"))
        verify(colourShare(before, data.color) === 0, "no mark before")
        verify(colourShare(marked, data.color) > 20, "the mark is drawn: " + colourShare(marked, data.color))
        if (data.meta !== "") {
            compare(runInChapter(0, "document.getElementsByClassName('now-read').length"), 1)
            compare(runInChapter(0, "String(document.documentElement.classList.contains('reading-aloud'))"), "true")
        }
        // Stopped: the mark goes.
        controller().stopReading()
        MediaStore.playerPaused(controller().playerId)
        tryVerify(() => runInChapter(0, "document.getElementsByClassName('plm-media-overlay-active').length") === 0,
                  10000, "unmarked")
    }

    // A clip whose sound file is missing, in a book that holds its other
    // sound: the narration plays, and the clip that cannot is told.
    function test_r_narration_without_its_sound_file() {
        open(narratedBook("narrated-missing", "", false, true, "", true))
        verify(view.hasNarration)
        tryVerify(() => view.hasMedia, 10000, "narration to play on the page")
        compare(view.narrationNote, "")
        const dialog = child("ttsErrorDialog")
        verify(!dialog.opened)
        view.startPlayingMedia()
        tryVerify(() => dialog.opened, 10000, "the reader is told")
        verify(dialog.text.indexOf("sound file") !== -1, dialog.text)
        verify(!view.isMediaPlaying)
        dialog.close()
    }

    // A fixed-layout book whose spread of two pages is narrated by one
    // overlay: Play marks at once each line heard, on the page it is on,
    // the left page's lines and then the right page's.
    function test_v_narration_of_a_spread_marked_on_its_pages() {
        const items = []
        let pars = ""
        for (let page = 0; page < 2; ++page) {
            let body = ""
            for (let i = 0; i < 2; ++i) {
                const id = "t" + page + "_" + i
                body += "<p id=\"" + id + "\" style=\"font-size: 40px\">Page " + page + ", line " + i + ".</p>"
                pars += "<par><text src=\"../p" + page + ".xhtml#" + id + "\"/><audio src=\"../audio/a.wav\" clipBegin=\""
                        + (page + i * 0.5) + "s\" clipEnd=\"" + (page + i * 0.5 + 0.5) + "s\"/></par>"
            }
            items.push({ id: "p" + page, href: "p" + page + ".xhtml", type: "application/xhtml+xml", mediaOverlay: "s",
                         content: xhtml(body, "<meta name=\"viewport\" content=\"width=600, height=800\"/>") })
        }
        items.push({ id: "s", href: "smil/spread.smil", type: "application/smil+xml", spine: false,
                     content: "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                              + pars + "</seq></body></smil>" })
        items.push({ id: "a", href: "audio/a.wav", type: "audio/x-wav", spine: false, content: testTools.silence(2500) })
        open(writeBook("narrated-spread", items, "<meta property=\"rendition:layout\">pre-paginated</meta>"
                                                 + "<meta property=\"rendition:spread\">both</meta>"))
        const spreads = child("fixedSpreads")
        compare(spreads.pagesOf(spreads.spreadIndexOf(0)), [0, 1])
        tryVerify(() => controller().hasMediaOverlayForChapter(1), 10000, "the clips")
        // Each page has the clips of its own lines.
        compare(controller().smilFragmentIds(0), ["t0_0", "t0_1"])
        compare(controller().smilFragmentIds(1), ["t1_0", "t1_1"])
        const marked = "(function(){var o=[];for(var i=0;i<2;++i){var d=document.getElementById('chapter-frame-'+i)"
                       + ".contentDocument;var m=d.getElementsByClassName('plm-media-overlay-active');"
                       + "o.push(m.length?m[0].id:'-')}return o.join(' ')})()"
        const seen = []
        const note = () => {
            const now = runInPage(marked)
            if (seen[seen.length - 1] !== now)
                seen.push(now)
        }
        view.startPlayingMedia()
        tryVerify(() => { note(); return seen.indexOf("t0_0 -") !== -1 }, 5000, "the first line at once: " + seen)
        tryVerify(() => { note(); return seen.indexOf("- t1_1") !== -1 }, 10000, "the right page's last line: " + seen)
        view.pausePlayingMedia()
        // Heard in order, each on its own page, nothing else marked.
        const order = ["t0_0 -", "t0_1 -", "- t1_0", "- t1_1"]
        verify(seen.every(s => s === "- -" || order.indexOf(s) !== -1), JSON.stringify(seen))
        const heard = seen.filter(s => s !== "- -")
        compare(heard.filter((s, i) => i === 0 || heard[i - 1] !== s), order)
    }

    // One overlay narrating four pages, a line each: in a book of spreads
    // of two pages, and in a flowing book of two documents, two lines each
    // on pages of their own. Play goes on from the first spread (document)
    // to the next, turning to it, and each line heard is marked where it
    // is, to the last; a fresh profile's settings. Also with the page
    // looked at for a turn of the reader's the moment each line ends, before
    // narration's own turn to the next line has been made (as when the
    // page is slow to answer): that turn is not taken for the reader's, and
    // narration does not go back to the line still shown.
    function test_v_narration_runs_on_across_spreads_and_documents_data() {
        return [
            { tag: "spreads", fixed: true },
            { tag: "flowing documents", fixed: false },
            { tag: "spreads, looked at as each line ends", fixed: true, looked: true },
            { tag: "flowing documents, looked at as each line ends", fixed: false, looked: true },
        ]
    }
    function test_v_narration_runs_on_across_spreads_and_documents(data) {
        const items = []
        let pars = ""
        const documents = data.fixed ? 4 : 2
        const lines = 4 / documents
        for (let d = 0; d < documents; ++d) {
            let body = ""
            for (let i = 0; i < lines; ++i) {
                const n = d * lines + i
                // A flowing document's second line on its second page.
                body += "<p id=\"t" + n + "\" style=\"font-size: 40px" + (!data.fixed && i > 0
                        ? "; break-before: column; -webkit-column-break-before: always" : "") + "\">Line " + n + ".</p>"
                pars += "<par><text src=\"../d" + d + ".xhtml#t" + n + "\"/><audio src=\"../audio/a.wav\" clipBegin=\""
                        + (n * 0.4) + "s\" clipEnd=\"" + (n * 0.4 + 0.4) + "s\"/></par>"
            }
            items.push({ id: "d" + d, href: "d" + d + ".xhtml", type: "application/xhtml+xml", mediaOverlay: "s",
                         content: xhtml(body, data.fixed ? "<meta name=\"viewport\" content=\"width=600, height=800\"/>"
                                                         : "") })
        }
        items.push({ id: "s", href: "smil/all.smil", type: "application/smil+xml", spine: false,
                     content: "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                              + pars + "</seq></body></smil>" })
        items.push({ id: "a", href: "audio/a.wav", type: "audio/x-wav", spine: false, content: testTools.silence(1800) })
        open(writeBook("narration-runs-on-" + data.tag.replace(/ /g, "-"), items,
                       data.fixed ? "<meta property=\"rendition:layout\">pre-paginated</meta>"
                                    + "<meta property=\"rendition:spread\">both</meta>" : ""))
        if (data.fixed) {
            compare(child("fixedSpreads").pagesOf(child("fixedSpreads").spreadIndexOf(0)), [0, 1])
            compare(child("fixedSpreads").pagesOf(child("fixedSpreads").spreadIndexOf(3)), [2, 3])
        }
        tryVerify(() => controller().hasMediaOverlayForChapter(0), 10000, "the clips")
        // The line marked now, in whichever document shows it.
        const marked = "(function(){var o='-';for(var i=0;i<" + documents + ";++i){var f=document.getElementById("
                       + "'chapter-frame-'+i);var d=f&&f.contentDocument;var m=d&&d.getElementsByClassName("
                       + "'plm-media-overlay-active');if(m&&m.length)o=m[0].id}return o})()"
        const seen = []
        const note = () => {
            const now = runInPage(marked)
            if (now !== "-" && seen[seen.length - 1] !== now)
                seen.push(now)
            return now
        }
        // The wait after a page change for the reader's turns, run out at
        // once: the narration's next line is then asked for and its page
        // not yet turned to. Each line is heard to its end once.
        const look = () => controller().narration.pageChangeTimer.triggered()
        const heard = []
        const hear = (id, entry) => { heard.push(entry.fragmentId) }
        MediaStore.playerClipEndReached.connect(hear)
        if (data.looked)
            MediaStore.playerClipEndReached.connect(look)
        try {
            view.startPlayingMedia()
            tryVerify(() => note() === "t0", 5000, "the first line: " + seen)
            tryVerify(() => { note(); return seen.indexOf("t3") !== -1 || seen.length > 6 }, 20000,
                      "on to the last line: " + seen + " at " + position().chapterIndex)
            // The page turned with it, to the spread (document) of the last line.
            const spreads = child("fixedSpreads")
            tryVerify(() => data.fixed ? spreads.spreadIndexOf(position().chapterIndex) === spreads.spreadIndexOf(3)
                                       : position().chapterIndex === documents - 1, 10000,
                      "turned to the last line's page: " + position().chapterIndex)
            compare(seen, ["t0", "t1", "t2", "t3"])
            // The book's narration ended there: nothing plays any more.
            tryVerify(() => !view.isMediaPlaying, 10000, "the end of the narration")
            compare(heard, ["t0", "t1", "t2", "t3"])
        } finally {
            MediaStore.playerClipEndReached.disconnect(hear)
            if (data.looked)
                MediaStore.playerClipEndReached.disconnect(look)
        }
    }

    // The reader turning on while narration plays: narration goes on from
    // the page turned to. Eight lines narrated six seconds each, each in a
    // column of its own; a turn on from the first line's page, and the
    // first line of the page turned to is heard next, the lines between
    // skipped (heard in turn, they would have turned the page back), and
    // again from there.
    function test_v_narration_follows_the_readers_turns() {
        let body = ""
        let pars = ""
        for (let n = 0; n < 8; ++n) {
            body += "<p id=\"t" + n + "\" style=\"font-size: 40px" + (n > 0
                    ? "; break-before: column; -webkit-column-break-before: always" : "") + "\">Line " + n + ".</p>"
            pars += "<par><text src=\"../d0.xhtml#t" + n + "\"/><audio src=\"../audio/a.wav\" clipBegin=\""
                    + (n * 6) + "s\" clipEnd=\"" + (n * 6 + 6) + "s\"/></par>"
        }
        open(writeBook("narration-follows-the-reader", [
            { id: "d0", href: "d0.xhtml", type: "application/xhtml+xml", mediaOverlay: "s", content: xhtml(body) },
            { id: "s", href: "smil/all.smil", type: "application/smil+xml", spine: false,
              content: "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                       + pars + "</seq></body></smil>" },
            { id: "a", href: "audio/a.wav", type: "audio/x-wav", spine: false, content: testTools.silence(48500) },
        ]))
        tryVerify(() => controller().hasMediaOverlayForChapter(0), 10000, "the clips")
        const lines = "(function(){var f=document.getElementById('chapter-frame-0');var d=f.contentDocument;"
        const marked = lines + "var m=d.getElementsByClassName('plm-media-overlay-active');return m.length?m[0].id:'-'})()"
        // The first line whose column begins in the window.
        const firstShown = lines + "for(var n=0;n<8;++n){var x=f.getBoundingClientRect().left+d.getElementById('t'+n).getBoundingClientRect().left;"
                           + "if(x>=0&&x<innerWidth)return 't'+n}return '-'})()"
        const seen = []
        const note = () => {
            const now = runInPage(marked)
            if (now !== "-" && seen[seen.length - 1] !== now)
                seen.push(now)
            return now
        }
        const width = controller().zoomAdjustedWidth
        const expected = ["t0"]
        view.startPlayingMedia()
        try {
            tryVerify(() => note() === "t0", 5000, "the first line: " + seen)
            for (let turn = 1; turn <= 2; ++turn) {
                keyClick(Qt.Key_Right)
                tryVerify(() => Math.abs(controller().scrollPositionX - turn * width) < 1, 10000, "turn " + turn)
                const first = runInPage(firstShown)
                verify(first !== "-" && expected.indexOf(first) === -1, first)
                expected.push(first)
                tryVerify(() => { note(); return seen.indexOf(first) !== -1 }, 5000, "followed to " + first)
                compare(seen, expected)
                // It stays on the page turned to.
                compare(Math.round(controller().scrollPositionX / width), turn)
            }
        } finally {
            view.pausePlayingMedia()
        }
    }

    // An overlay whose last clip runs to the end of its sound: one with no
    // clipEnd, and one whose clipEnd lies past the end of its audio file
    // (written in seconds past its two). The first clip is heard, then the
    // last, and once its sound has run out narration ends: Play is shown
    // again within a second or two, and nothing stays marked.
    function test_v_narration_ends_with_its_sound_data() {
        return [
            { tag: "last clip without clipEnd", lastClip: "clipBegin=\"1s\"" },
            { tag: "clipEnd past its audio", lastClip: "clipBegin=\"1s\" clipEnd=\"7.5s\"" },
        ]
    }
    function test_v_narration_ends_with_its_sound(data) {
        const body = "<p id=\"t0\" style=\"font-size: 40px\">The first line, heard for a second.</p>"
                     + "<p id=\"t1\" style=\"font-size: 40px\">The last line, heard to the end of its sound.</p>"
        const pars = "<par><text src=\"../c1.xhtml#t0\"/><audio src=\"../audio/a.wav\" clipBegin=\"0s\" "
                     + "clipEnd=\"1s\"/></par><par><text src=\"../c1.xhtml#t1\"/><audio src=\"../audio/a.wav\" "
                     + data.lastClip + "/></par>"
        open(writeBook("narration-ends-" + data.tag.replace(/ /g, "-"), [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml", content: xhtml(body), mediaOverlay: "s1" },
            { id: "s1", href: "smil/c1.smil", type: "application/smil+xml", spine: false,
              content: "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                       + pars + "</seq></body></smil>" },
            { id: "a", href: "audio/a.wav", type: "audio/x-wav", spine: false, content: testTools.silence(2000) },
        ]))
        verify(view.hasNarration)
        tryVerify(() => controller().hasMediaOverlayForChapter(0), 10000, "the clips")
        const marked = "(function(){var m=document.getElementsByClassName('plm-media-overlay-active');"
                       + "return m.length?m[0].id:'-'})()"
        const started = Date.now()
        view.startPlayingMedia()
        tryVerify(() => runInChapter(0, marked) === "t0", 5000, "the first line heard")
        tryVerify(() => runInChapter(0, marked) === "t1", 5000, "the last line heard")
        verify(view.isMediaPlaying)
        // The sound ends two seconds after Play (and some moments to load it).
        tryVerify(() => !view.isMediaPlaying, 8000, "Play shown again after the sound ended")
        const ended = Date.now() - started
        verify(ended < 4500, "narration ended " + ended + " ms after Play, its sound after 2000 ms")
        tryVerify(() => runInChapter(0, marked) === "-", 3000, "nothing marked")
        wait(1500)
        verify(!view.isMediaPlaying, "narration started again")
        compare(runInChapter(0, marked), "-")
    }

    // Narration started on a book's last chapter ends with that chapter's
    // last clip, whether the clip stops inside its sound or just as its
    // sound runs out (a book's last clip ending where its file ends): Play
    // is back within a second or two, and nothing stays marked.
    function test_v_narration_ends_on_the_last_chapter_data() {
        return [
            { tag: "last clip ends inside its sound", lastEnd: "1.5s" },
            { tag: "last clip ends with its sound", lastEnd: "2s" },
        ]
    }
    function test_v_narration_ends_on_the_last_chapter(data) {
        const items = []
        let pars = ""
        for (let d = 0; d < 2; ++d) {
            items.push({ id: "d" + d, href: "d" + d + ".xhtml", type: "application/xhtml+xml", mediaOverlay: "s",
                         content: xhtml("<p id=\"f" + d + "\" style=\"font-size: 40px\">The first line of " + d
                                        + ".</p><p id=\"l" + d + "\" style=\"font-size: 40px\">The last line of "
                                        + d + ".</p>") })
            pars += "<par><text src=\"../d" + d + ".xhtml#f" + d + "\"/><audio src=\"../audio/a.wav\" "
                    + "clipBegin=\"0s\" clipEnd=\"1s\"/></par><par><text src=\"../d" + d + ".xhtml#l" + d
                    + "\"/><audio src=\"../audio/a.wav\" clipBegin=\"1s\" clipEnd=\"" + data.lastEnd + "\"/></par>"
        }
        items.push({ id: "s", href: "smil/all.smil", type: "application/smil+xml", spine: false,
                     content: "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                              + pars + "</seq></body></smil>" })
        items.push({ id: "a", href: "audio/a.wav", type: "audio/x-wav", spine: false, content: testTools.silence(2000) })
        open(writeBook("narration-last-chapter-" + data.tag.replace(/ /g, "-"), items), 1)
        tryVerify(() => controller().hasMediaOverlayForChapter(1), 10000, "the clips")
        tryCompare(position(), "chapterIndex", 1)
        const marked = "(function(){var m=document.getElementsByClassName('plm-media-overlay-active');"
                       + "return m.length?m[0].id:'-'})()"
        view.startPlayingMedia()
        tryVerify(() => runInChapter(1, marked) === "f1", 5000, "the last chapter's first line heard")
        tryVerify(() => runInChapter(1, marked) === "l1", 5000, "its last line heard")
        verify(view.isMediaPlaying)
        tryVerify(() => !view.isMediaPlaying, 8000, "Play shown again at the end of the narration")
        tryVerify(() => runInChapter(1, marked) === "-", 3000, "nothing marked")
        wait(1500)
        verify(!view.isMediaPlaying, "narration started again")
        compare(runInChapter(1, marked), "-")
    }

    // The book's class for its narration playing, on the root while Play
    // plays: a book that greys its page on the root as it is read has it
    // greyed, the element heard kept in its own colour, flowing or not.
    function test_w_book_greys_its_page_while_narration_plays_data() {
        return [
            { tag: "flowing", fixed: false },
            { tag: "fixed layout", fixed: true },
        ]
    }
    function test_w_book_greys_its_page_while_narration_plays(data) {
        const meta = "<meta property=\"media:active-class\">now-read</meta>"
                     + "<meta property=\"media:playback-active-class\">reading-aloud</meta>"
        const css = "html.reading-aloud { color: rgb(150, 150, 150); background-color: rgb(240, 240, 200); }"
                    + " html.reading-aloud .now-read { color: rgb(0, 0, 0); } p { margin: 0.6em 0; }"
        open(narratedBook("narration-greys-" + data.tag.replace(/ /g, "-"), meta, data.fixed, false, css))
        tryVerify(() => controller().hasMediaOverlayForChapter(0), 10000, "the chapter's clips")
        const looks = "JSON.stringify([document.documentElement.classList.contains('reading-aloud'),"
                      + "getComputedStyle(document.getElementById('p3')).color,"
                      + "getComputedStyle(document.getElementById('p0')).color,"
                      + "getComputedStyle(document.documentElement).backgroundColor])"
        const before = JSON.parse(runInChapter(0, looks))
        verify(!before[0])
        verify(before[1] !== "rgb(150, 150, 150)", before[1])
        view.startPlayingMedia()
        tryVerify(() => JSON.parse(runInChapter(0, looks))[0], 10000, "playing: " + runInChapter(0, looks))
        // One look at the whole page while an element is heard: the
        // narration moves on by half a second a clip, and on a busy machine
        // it has moved on between two looks. The element heard is black,
        // every other one grey.
        const inks = "JSON.stringify([document.documentElement.classList.contains('reading-aloud'),"
                     + "Array.from(document.querySelectorAll('p[id]')).map(p => getComputedStyle(p).color),"
                     + "getComputedStyle(document.documentElement).backgroundColor])"
        let playing = null
        tryVerify(() => {
            const now = JSON.parse(runInChapter(0, inks))
            if (now[0] && now[1].indexOf("rgb(0, 0, 0)") !== -1)
                playing = now
            return playing !== null
        }, 10000, "an element heard: " + runInChapter(0, inks))
        compare(playing[1].filter(c => c === "rgb(0, 0, 0)").length, 1, JSON.stringify(playing))
        compare(playing[1].filter(c => c === "rgb(150, 150, 150)").length, playing[1].length - 1,
                JSON.stringify(playing))
        compare(playing[2], "rgb(240, 240, 200)")
        // Paused: the page as it was.
        view.pausePlayingMedia()
        tryVerify(() => !JSON.parse(runInChapter(0, looks))[0], 10000, "paused: " + runInChapter(0, looks))
        compare(JSON.parse(runInChapter(0, looks))[1], before[1])
        compare(JSON.parse(runInChapter(0, looks))[3], before[3])
    }

    // A narration of text alone, without sound (the reading system speaks
    // it): Play reads it with a voice where there is one, and asks for one
    // where there is none, never nothing.
    function test_x_narration_without_sound_read_by_a_voice_data() {
        return [
            { tag: "no voice", voice: false },
            { tag: "a voice", voice: true },
        ]
    }
    function test_x_narration_without_sound_read_by_a_voice(data) {
        let body = ""
        let pars = ""
        for (let i = 0; i < 4; ++i) {
            body += "<p id=\"t" + i + "\">Sentence " + i + " of a narration without sound.</p>"
            pars += "<par><text src=\"../c1.xhtml#t" + i + "\"/></par>"
        }
        const language = data.voice ? "eo" : "en"
        if (data.voice)
            DataStore.settings.setTtsVoiceIdentifierForLanguage("v1", language, "remote")
        open(writeBook("narration-text-only-" + data.tag.replace(/ /g, "-"), [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml", content: xhtml(body), mediaOverlay: "s1" },
            { id: "s1", href: "smil/c1.smil", type: "application/smil+xml", spine: false,
              content: "<?xml version=\"1.0\"?><smil xmlns=\"http://www.w3.org/ns/SMIL\" version=\"3.0\"><body><seq>"
                       + pars + "</seq></body></smil>" },
        ], "", "", language), 0, language)
        verify(view.hasNarration)
        tryVerify(() => controller().hasMediaOverlayForChapter(0), 10000, "the chapter's clips")
        const needed = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "voiceNeeded" })
        const failed = createTemporaryObject(spyComponent, testCase,
                                             { target: controller(), signalName: "playMediaErrorOccurred" })
        testTools.startRecording()
        const from = testTools.logCount()
        view.startPlayingMedia()
        if (data.voice) {
            // The voice reads the chapter from the first clip's element.
            tryVerify(() => testTools.logHas("Starting TTS playback. Chapter index: 0 Start offset: 0", from), 10000,
                      "the voice reads")
            verify(view.isMediaPlaying)
            compare(needed.count, 0)
        } else {
            // No voice can read it: the reader is asked for one.
            tryCompare(needed, "count", 1, 10000)
            verify(!view.isMediaPlaying)
        }
        compare(failed.count, 0)
        view.pausePlayingMedia()
        controller().stopReading()
    }

    // A book with none of its sound: nothing of the narration can play. No
    // narration is offered, the view says why, and Play has the voice read
    // the book; no clip is asked to play, so no failure is told.
    function test_r_narration_without_any_sound() {
        open(narratedBook("narrated-silent", "", false, true))
        verify(!view.hasNarration)
        verify(view.speaks)
        verify(view.narrationNote.indexOf("narration can’t be played") !== -1, view.narrationNote)
        wait(500)
        verify(!view.hasMedia)
        const dialog = child("ttsErrorDialog")
        const needed = createTemporaryObject(spyComponent, testCase, { target: view, signalName: "voiceNeeded" })
        view.startPlayingMedia()
        tryCompare(needed, "count", 1, 10000)
        wait(300)
        verify(!dialog.opened)
    }

    // ---- Paths inside the book, media ---------------------------------------------

    function test_i_paths_stay_in_the_book() {
        const png = testTools.picture(40, 30, "#d22", "PNG")
        const body = "<img id=\"climb\" src=\"../../../../img/a.png\"/><img id=\"root\" src=\"/img/a.png\"/>"
                     + "<a id=\"up\" href=\"../../../OPS/Text/c2.xhtml\">next</a>"
                     + "<audio id=\"sound\" controls=\"controls\" src=\"../media/a.wav\"/>"
                     + "<video id=\"film\" controls=\"controls\" width=\"320\" height=\"180\" src=\"../media/b.webm\"/>"
        const entries = [
            { id: "c1", href: "Text/c1.xhtml", type: "application/xhtml+xml", content: xhtml(body) },
            { id: "c2", href: "Text/c2.xhtml", type: "application/xhtml+xml", content: xhtml("<p>Two</p>") },
            // A media type with parameters, as packages may give one.
            { id: "a", href: "media/a.wav", type: "audio/wav; codecs=1", content: testTools.silence(500),
              spine: false },
            { id: "b", href: "media/b.webm", type: "video/webm", content: "webm", spine: false },
            // A picture at the container's root, outside the package's folder.
            { id: "p", href: "../img/a.png", type: "image/png", spine: false },
        ]
        open(writeBook("paths", entries, "", "", "en", { "img/a.png": png }))
        tryVerify(() => runInChapter(0, "String(document.getElementById('climb').naturalWidth)") === "40", 10000,
                  "the picture past the root")
        compare(runInChapter(0, "String(document.getElementById('root').naturalWidth)"), "40")
        // The players are drawn.
        tryVerify(() => runInChapter(0, "String(document.getElementById('sound').readyState)") !== "0"
                        || runInChapter(0, "String(!!document.getElementById('sound').error)") === "true", 10000)
        compare(runInChapter(0, "String(document.getElementById('sound').getBoundingClientRect().height > 0)"), "true",
                runInChapter(0, "var a=document.getElementById('sound');var r=a.getBoundingClientRect();"
                                + "JSON.stringify([r.width,r.height,getComputedStyle(a).display,"
                                + "getComputedStyle(a).maxHeight,a.error&&a.error.code,a.networkState,"
                                + "document.documentElement.outerHTML.length])"))
        compare(runInChapter(0, "String(document.getElementById('film').getBoundingClientRect().height > 0)"), "true")
        // A link that climbs past the book's root stays in the book.
        runInChapter(0, "document.getElementById('up').click(); 'ok'")
        tryCompare(position(), "chapterIndex", 1, 20000)
    }

    // ---- Documents of the book in frames of a chapter ----------------------------

    function test_k_documents_outside_the_spine_in_frames() {
        open(writeBook("frames", [
            { id: "c1", href: "c1.xhtml", type: "application/xhtml+xml",
              content: xhtml("<p>Chapter</p><iframe id=\"inner\" src=\"loose/inner.xhtml\"></iframe>"
                             + "<object id=\"held\" type=\"application/xhtml+xml\" data=\"loose/held.xhtml\"></object>") },
            { id: "in", href: "loose/inner.xhtml", type: "application/xhtml+xml", spine: false,
              content: xhtml("<p id=\"t\">In a frame</p>") },
            { id: "held", href: "loose/held.xhtml", type: "application/xhtml+xml", spine: false,
              content: xhtml("<p id=\"t\">In an object</p>") },
        ]))
        const inner = "(function(){var f=document.getElementById('%1');try{var d=f.contentDocument;"
                      + "var p=d&&d.getElementById('t');return p?p.textContent:'empty'}catch(e){return 'blocked'}})()"
        tryVerify(() => runInChapter(0, inner.arg("inner")) === "In a frame", 10000, runInChapter(0, inner.arg("inner")))
        tryVerify(() => runInChapter(0, inner.arg("held")) === "In an object", 10000, runInChapter(0, inner.arg("held")))
    }

    // ---- Obfuscated fonts -----------------------------------------------------

    function test_j_obfuscated_fonts_load() {
        open(testDataDir + "/epub/wasteland-otf-obf.epub")
        const chapter = position().chapterIndex
        tryVerify(() => runInChapter(chapter, "String(document.fonts.status)") === "loaded", 10000)
        const faces = "Array.from(document.fonts).filter(function(f){return /OldStandard/i.test(f.family)})"
        verify(Number(runInChapter(chapter, faces + ".length")) > 0)
        // Loading them all: none is refused.
        runInChapter(chapter, faces + ".forEach(function(f){f.load().catch(function(){})}); 'ok'")
        tryVerify(() => runInChapter(chapter, faces + ".every(function(f){return f.status==='loaded'})") === true,
                  10000, runInChapter(chapter, faces + ".map(function(f){return f.family+':'+f.status}).join(',')"))
    }
}
