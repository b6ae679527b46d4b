import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import "viewwaits.js" as Waits
import PaperloomTest

// What a screen reader reads of an open book, read from Qt's accessibility
// tree walked down from the view's window while an assistive technology is
// there: the text of the page shown, its heading, link and picture by their
// names, under a web document that has the view's place and the book's
// name; nothing of a chapter beside the one shown nor of the chapter's other
// pages; and the same after each page turn. The lines a page carries over
// from the page before are read as on it, and those it carries on to the
// next are not; a page that draws the whole of its chapter is read as the
// chapter itself, with no copy; a chapter of many thousands of elements
// turns as fast, the program's main thread free.
TestCase {
    id: testCase
    name: "PageAccessibility"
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

    property int nextLocalId: 1700
    property string longParagraphsFile: ""
    property string bigChapterFile: ""
    property var view: null
    property string bookFile: ""

    readonly property string beforeText: "Words of the chapter before the lighthouse."
    readonly property string heading: "Premier chapitre"
    readonly property string linkName: "Aller plus loin"
    readonly property string pictureName: "Un phare au crépuscule"
    readonly property int paragraphs: 150

    function init() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none", "two_columns": null }, false)
    }
    function cleanup() {
        AccessibleProbe.setActive(false)
        view = null
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false }, false)
    }

    function child(name) {
        const found = findChild(view, name)
        verify(found, "no " + name)
        return found
    }
    function controller() { return child("epubController") }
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

    // ---- The book --------------------------------------------------------------

    function paragraph(i) {
        return "Texte de la page, ligne " + i + " : la mer monte et la lumière tourne."
    }
    function xhtml(body, language) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\""
               + language + "\" xml:lang=\"" + language + "\"><head><title>t</title></head><body>" + body
               + "</body></html>"
    }
    // A short chapter, then a long one in French of many pages that opens
    // with a heading, a link and a picture, then a short one.
    function makeBook() {
        if (bookFile !== "")
            return bookFile
        let longChapter = "<h1>" + heading + "</h1><p>Au début, <a href=\"c2.xhtml\">" + linkName + "</a>.</p>"
                   + "<p><img src=\"lighthouse.png\" alt=\"" + pictureName + "\" style=\"width:48px;height:48px\"/></p>"
        for (let i = 0; i < paragraphs; ++i)
            longChapter += "<p>" + paragraph(i) + "</p>"
        const chapters = [xhtml("<p>" + beforeText + "</p>", "en"), xhtml(longChapter, "fr"),
                          xhtml("<p>Words of the chapter after.</p>", "en")]
        const entries = {}
        entries["META-INF/container.xml"] = "<?xml version=\"1.0\"?><container version=\"1.0\" "
            + "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            + "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"
        let manifest = "<item id=\"lighthouse\" href=\"lighthouse.png\" media-type=\"image/png\"/>"
        let refs = ""
        let nav = ""
        for (let i = 0; i < chapters.length; ++i) {
            manifest += "<item id=\"c" + i + "\" href=\"c" + i + ".xhtml\" media-type=\"application/xhtml+xml\"/>"
            refs += "<itemref idref=\"c" + i + "\"/>"
            nav += "<li><a href=\"c" + i + ".xhtml\">c" + i + "</a></li>"
            entries["OPS/c" + i + ".xhtml"] = chapters[i]
        }
        entries["OPS/lighthouse.png"] = testTools.picture(16, 16, "orange", "PNG")
        manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        entries["OPS/nav.xhtml"] = xhtml("<nav xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"toc\"><ol>"
                                         + nav + "</ol></nav>", "en")
        entries["OPS/package.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            + "version=\"3.0\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            + "<dc:identifier id=\"uid\">urn:uuid:page-accessibility</dc:identifier><dc:title>Le phare</dc:title>"
            + "<dc:language>fr</dc:language></metadata><manifest>" + manifest + "</manifest><spine>" + refs
            + "</spine></package>"
        bookFile = testTools.writeBook("page-accessibility.epub", entries)
        return bookFile
    }

    // The entries of a book of these chapters (XHTML bodies) in that
    // language.
    function bookEntries(bodies, language, identifier) {
        const entries = {}
        entries["META-INF/container.xml"] = "<?xml version=\"1.0\"?><container version=\"1.0\" "
            + "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            + "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"
        let manifest = ""
        let refs = ""
        for (let i = 0; i < bodies.length; ++i) {
            manifest += "<item id=\"c" + i + "\" href=\"c" + i + ".xhtml\" media-type=\"application/xhtml+xml\"/>"
            refs += "<itemref idref=\"c" + i + "\"/>"
            entries["OPS/c" + i + ".xhtml"] = xhtml(bodies[i], language)
        }
        entries["OPS/package.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            + "version=\"3.0\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            + "<dc:identifier id=\"uid\">urn:uuid:" + identifier + "</dc:identifier><dc:title>" + identifier
            + "</dc:title><dc:language>" + language + "</dc:language></metadata><manifest>" + manifest
            + "</manifest><spine>" + refs + "</spine></package>"
        return entries
    }
    // A word of paragraph `i`, the `k`-th of its many: each paragraph runs
    // over more than a page's column, so that pages begin inside one, and
    // each word tells where it stands.
    function longWord(i, k) { return "P" + i + "w" + k }
    function makeLongParagraphs() {
        if (longParagraphsFile !== "")
            return longParagraphsFile
        let body = "<div class=\"wrapper\"><section>"
        for (let i = 0; i < 12; ++i) {
            const words = []
            for (let k = 0; k < 260; ++k)
                words.push(longWord(i, k))
            body += "<p>" + words.join(" ") + "</p>"
        }
        body += "</section></div>"
        longParagraphsFile = testTools.writeBook("long-paragraphs.epub",
                                                 bookEntries(["<p>" + beforeText + "</p>", body], "en",
                                                             "long-paragraphs"))
        return longParagraphsFile
    }
    // A chapter of 40,000 small elements, a hundred to a paragraph, each
    // with a word of its own.
    readonly property int bigChapterParagraphs: 400
    function bigWord(i, k) { return "b" + i + "x" + k }
    function makeBigChapter() {
        if (bigChapterFile !== "")
            return bigChapterFile
        const paragraphs = []
        for (let i = 0; i < bigChapterParagraphs; ++i) {
            const spans = []
            for (let k = 0; k < 100; ++k)
                spans.push("<span>" + bigWord(i, k) + "</span>")
            paragraphs.push("<p>" + spans.join(" ") + "</p>")
        }
        bigChapterFile = testTools.writeBook("big-chapter.epub",
                                             bookEntries(["<p>" + beforeText + "</p>", paragraphs.join("")], "en",
                                                         "big-chapter"))
        return bigChapterFile
    }

    function open(path, title, chapter) {
        sharedPanels.settingsOpen = false
        sharedPanels.left = ""
        sharedPanels.right = ""
        const props = {
            source: path, remoteId: -1, localId: nextLocalId++, title: title, languageCode: "fr", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
            height: testCase.height
        }
        view = createTemporaryObject(viewComponent, testCase, props)
        verify(view)
        view.forceActiveFocus()
        view.applyReadingPosition({ "chapter_index": chapter, "page_position_in_book": 0, "percentage": 0,
                                    "updated_at": new Date().toISOString() })
        tryVerify(() => view.ready, 60000, "view ready")
        tryVerify(() => child("pageHolder").readyForDisplay, 30000, "first chapter measured")
        settle()
    }
    function chapterLoaded(index) {
        return controller().loadedChaptersMetaInfo.some(e => e.index === index && e.ready)
    }
    // Turns a page on or back by its arrow, once it can turn.
    function turn(buttonName) {
        const button = child(buttonName)
        tryVerify(() => button.enabled, 30000, buttonName + " can turn")
        const before = { chapter: controller().readingPosition.chapterIndex, x: controller().scrollPositionX }
        mouseClick(button)
        tryVerify(() => controller().readingPosition.chapterIndex !== before.chapter
                        || Math.abs(controller().scrollPositionX - before.x) > 1, 20000, "turned")
        settle()
    }
    function turnOn() { turn("nextChapterButton") }
    function turnBack() { turn("prevChapterButton") }

    // The text at a point of the view, as the page lays it out: the text of
    // the one text node there, its white space as a screen reader has it.
    function textAt(x, y) {
        return runInPage("(function(x,y){var f=document.elementFromPoint(x,y);"
                         + "if(!f||f.localName!=='iframe')return '';var r=f.getBoundingClientRect();"
                         + "var c=f.contentDocument.caretRangeFromPoint(x-r.left,y-r.top);"
                         + "var t=c&&c.startContainer;if(!t||t.nodeType!==3)return '';"
                         + "return t.data.replace(/\\s+/g,' ').trim();})(" + x + "," + y + ")")
    }
    // The first text shown in the first column, from its top.
    function firstTextShown() {
        const web = child("webView")
        for (let y = 20; y < web.height / 2; y += 8) {
            const text = textAt(web.width / 6, y)
            if (text !== "")
                return text
        }
        return ""
    }

    // The words a column of the view (of two) draws from the middle of its
    // first line on, or up to the end of its last, as the page lays them
    // out: from there to the end of that text node, or from the node's start
    // to there, in whole words.
    function wordsAtEdge(column, top) {
        const web = child("webView")
        // Against the column's own edge: where its lines begin or end.
        const x = top ? web.width * (column + 0.5) / 2 : web.width * (column + 1) / 2 - 10
        for (let step = 0; step < web.height / 2; step += 6) {
            const y = top ? 20 + step : web.height - 20 - step
            const words = runInPage("(function(x,y,top){var f=document.elementFromPoint(x,y);"
                                    + "if(!f||f.localName!=='iframe')return '';var r=f.getBoundingClientRect();"
                                    + "var c=f.contentDocument.caretRangeFromPoint(x-r.left,y-r.top);"
                                    + "var t=c&&c.startContainer;if(!t||t.nodeType!==3)return '';"
                                    + "var o=c.startOffset,d=t.data;"
                                    + "if(top){while(o>0&&!/\\s/.test(d.charAt(o-1)))--o;}"
                                    + "else{while(o<d.length&&!/\\s/.test(d.charAt(o)))++o;}"
                                    + "var s=top?d.substring(o):d.substring(0,o);"
                                    + "return s.replace(/\\s+/g,' ').trim();})(" + x + "," + y + "," + top + ")")
            if (words !== "")
                return words.split(" ")
        }
        return []
    }

    // ---- The accessibility tree --------------------------------------------------

    function tree() {
        return AccessibleProbe.windowTree(testCase)
    }
    function same(a, b) {
        return a.replace(/\s+/g, " ").trim().toLowerCase() === b.replace(/\s+/g, " ").trim().toLowerCase()
    }
    // What the page holds, apart from the documents that hold it (a
    // chapter's document is named after its title).
    function contentNodes(nodes) {
        return nodes.filter(n => n.role !== Accessible.WebDocument)
    }
    // Whether a screen reader reads the text as on the page shown: there,
    // on the screen, and in sight.
    function readable(nodes, name, role) {
        return contentNodes(nodes).some(n => same(n.name, name) && (role === undefined || n.role === role)
                                             && !n.invisible && !n.offscreen)
    }
    function describe(nodes, name) {
        const found = contentNodes(nodes).filter(n => n.name.toLowerCase().indexOf(name.toLowerCase()) >= 0)
        return JSON.stringify(found.slice(0, 4).map(n => ({ name: n.name.substring(0, 60), role: n.role,
                                                             offscreen: n.offscreen, invisible: n.invisible,
                                                             rect: n.rect })))
               + " of " + nodes.length + " nodes"
    }
    // Waits for the tree to hold what `holds` asks (the engine hands its
    // changes over a moment later), and says what it held instead.
    function verifyTree(holds, what) {
        let nodes = tree()
        for (let waited = 0; !holds(nodes) && waited < 20000; waited += 100) {
            wait(100)
            nodes = tree()
        }
        verify(holds(nodes), what(nodes))
    }
    function verifyReadable(name, role) {
        verify(name !== "", "a text to look for")
        verifyTree(nodes => readable(nodes, name, role),
                   nodes => "read on the page shown: " + name + " " + describe(nodes, name))
    }
    // Whether a node and all that holds it, up to the web document of its
    // chapter, are read as shown: a screen reader reads nothing under what
    // is not shown.
    function shownWithItsHolders(nodes, at) {
        const byId = {}
        for (const n of nodes)
            byId[n.id] = n
        for (let n = nodes[at]; n; n = byId[n.parent]) {
            if (n.invisible || n.offscreen)
                return false
            if (n.role === Accessible.WebDocument)
                return true
        }
        return true
    }
    // Whether a text shown, with all that holds it, holds these words in
    // their order.
    function readsWords(nodes, words) {
        const wanted = words.join(" ")
        for (let i = 0; i < nodes.length; ++i) {
            const n = nodes[i]
            if (n.role === Accessible.WebDocument || n.name.replace(/\s+/g, " ").indexOf(wanted) < 0)
                continue
            if (shownWithItsHolders(nodes, i))
                return true
        }
        return false
    }
    // Whether a word is read as shown anywhere.
    function readsWord(nodes, word) {
        const pattern = new RegExp("(^|\\s)" + word + "(\\s|$)")
        return contentNodes(nodes).some(n => pattern.test(n.name) && !n.invisible && !n.offscreen)
    }
    function verifyNotRead(name) {
        verify(name !== "", "a text to look for")
        verifyTree(nodes => contentNodes(nodes).every(n => !same(n.name, name) || n.invisible),
                   nodes => "not read: " + name + " " + describe(nodes, name))
    }
    function near(a, b) {
        return Math.abs(a.x - b.x) <= 1 && Math.abs(a.y - b.y) <= 1 && Math.abs(a.width - b.width) <= 1
               && Math.abs(a.height - b.height) <= 1
    }
    // The web view as a screen reader walks to the page: its own object
    // where the view is drawn and named after the book, holding the page's
    // web document (which names it its parent), as large as the view and
    // named after the book too.
    // (The engine puts the document at the top left of the window whatever
    // the view's place in it: docs/accessibility.md.)
    function verifyPageDocument(title) {
        const drawn = AccessibleProbe.drawnRect(child("webView"))
        const own = AccessibleProbe.of(child("webView"))
        verify(own.name === title && near(own.rect, drawn),
               "the web view's object where it is drawn, " + JSON.stringify(drawn) + ", named " + title + ": "
               + JSON.stringify({ name: own.name, rect: own.rect }))
        const pageDocument = nodes => nodes.findIndex(n => n.role === Accessible.WebDocument && n.name === title
                                                           && !n.offscreen
                                                           && Math.abs(n.rect.width - drawn.width) <= 1
                                                           && Math.abs(n.rect.height - drawn.height) <= 1)
        // What holds the document in the tree: the last object before it
        // one level up.
        const holder = (nodes, at) => {
            for (let i = at - 1; i >= 0; --i) {
                if (nodes[i].depth === nodes[at].depth - 1)
                    return nodes[i]
            }
            return null
        }
        const placed = nodes => {
            const at = pageDocument(nodes)
            const view = at >= 0 ? holder(nodes, at) : null
            return view !== null && view.name === title && near(view.rect, drawn) && nodes[at].parent === view.id
        }
        verifyTree(placed,
                   nodes => "the page's document as large as " + JSON.stringify(drawn) + ", named " + title
                            + ", in the view's object: "
                            + JSON.stringify(nodes.filter((n, i) => n.role === Accessible.WebDocument
                                                          || (i + 1 < nodes.length
                                                              && nodes[i + 1].role === Accessible.WebDocument))
                                             .map(n => ({ name: n.name, role: n.role, rect: n.rect, id: n.id,
                                                          parent: n.parent }))))
    }

    // ---- Tests ---------------------------------------------------------------------

    // A screen reader comes once the book is open, and reads page by page:
    // the short chapter, the long one's first page with its heading, link
    // and picture, back, and on to the long one's second page. The chapter
    // beside the one shown, loaded but not shown, is never read.
    function test_a_reads_the_page_shown() {
        open(makeBook(), "Le phare", 0)
        AccessibleProbe.setActive(true)
        verifyReadable(beforeText, Accessible.StaticText)
        verifyPageDocument("Le phare")

        turnOn()
        compare(controller().readingPosition.chapterIndex, 1)
        verifyReadable(heading, Accessible.StaticText)
        verifyReadable(linkName, Accessible.Link)
        verifyReadable(pictureName, Accessible.Graphic)
        verifyReadable(paragraph(0), Accessible.StaticText)
        verify(chapterLoaded(0), "the short chapter is still loaded")
        verifyNotRead(beforeText)
        // The chapter's later pages are not read as if they were on this one.
        verifyNotRead(paragraph(paragraphs - 1))

        turnBack()
        compare(controller().readingPosition.chapterIndex, 0)
        verifyReadable(beforeText, Accessible.StaticText)
        verify(chapterLoaded(1), "the long chapter is still loaded")
        verifyNotRead(heading)
        verifyNotRead(linkName)
        verifyNotRead(pictureName)
        verifyNotRead(paragraph(0))

        turnOn()
        turnOn()
        compare(controller().readingPosition.chapterIndex, 1)
        const shown = firstTextShown()
        verify(shown !== "" && shown !== heading, "text on the second page: " + shown)
        verifyReadable(shown, Accessible.StaticText)
        verifyNotRead(heading)
        verifyNotRead(linkName)
        verifyNotRead(pictureName)
        verifyNotRead(paragraph(0))
        verifyNotRead(beforeText)
    }

    // A screen reader that was there before the book opened: the page is
    // named and its page read from the start, and the real books read page
    // by page, into their next chapter, and spread by spread.
    function test_b_reads_from_the_start_data() {
        return [
            { tag: "moby-dick", file: "moby-dick.epub", chapter: 3, first: "ORIGINAL TRANSCRIBER’S NOTES:",
              next: "ETYMOLOGY." },
            { tag: "wasteland", file: "wasteland-otf-obf.epub", chapter: 0, first: "The Waste Land", next: "" },
            { tag: "page-blanche", file: "page-blanche.epub", chapter: 0, first: "cover", next: "page 1",
              pictures: true },
        ]
    }
    function test_b_reads_from_the_start(data) {
        // Accessibility comes and goes for the whole program: a view made
        // before this one knows of the engine and the reader's observer.
        open(makeBook(), "Le phare", 0)
        AccessibleProbe.setActive(true)
        verifyReadable(beforeText, Accessible.StaticText)
        view.destroy()
        view = null
        tryVerify(() => contentNodes(AccessibleProbe.windowTree(testCase)).every(n => !same(n.name, beforeText)),
                  10000, "the first view gone")

        open(sampleEpubDir + "/" + data.file, data.tag, data.chapter)
        verifyPageDocument(data.tag)
        verifyReadable(data.first, data.pictures ? Accessible.Graphic : Accessible.StaticText)
        let first = ""
        if (!data.pictures) {
            first = firstTextShown()
            verifyReadable(first, Accessible.StaticText)
        }
        if (data.next !== "")
            verifyNotRead(data.next)

        turnOn()
        if (data.next !== "")
            verifyReadable(data.next, data.pictures ? Accessible.Graphic : Accessible.StaticText)
        if (!data.pictures) {
            const shown = firstTextShown()
            verify(shown !== "" && shown !== first, "another text shown after the turn: " + shown)
            verifyReadable(shown, Accessible.StaticText)
            verifyNotRead(first)
        }
        verifyNotRead(data.first)
    }

    // Scrolled, what has scrolled away is not read, nor what is still to
    // come below the view.
    function test_c_reads_what_is_scrolled_into_view() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": true }, false)
        open(makeBook(), "Le phare", 1)
        AccessibleProbe.setActive(true)
        verify(controller().isVerticalScrollingEnabled)
        verifyReadable(heading, Accessible.StaticText)
        verifyReadable(linkName, Accessible.Link)
        verifyNotRead(paragraph(paragraphs - 1))

        const y = controller().scrollPositionY
        keyClick(Qt.Key_PageDown)
        tryVerify(() => controller().scrollPositionY > y + 100, 20000, "scrolled down")
        keyClick(Qt.Key_PageDown)
        settle()
        const shown = firstTextShown()
        verify(shown !== "" && shown !== heading, "text further down: " + shown)
        verifyReadable(shown, Accessible.StaticText)
        verifyNotRead(heading)
        verifyNotRead(linkName)
        verifyNotRead(paragraph(paragraphs - 1))
    }

    // The style of boxes (class "b") laid over a chapter's first page, half
    // a page wider than the page, and of what `more` adds. Their width is
    // in pixels: a width of the viewport's would be the frame's, which the
    // chapter's own width sets, and the chapter would measure one page or
    // two as the view happened to be laid out before or after it loaded.
    function laidOverBoxesStyle(more) {
        return "<style>.b { position: absolute; top: 0; left: 0; width: " + Math.round(testCase.width * 1.5)
               + "px; height: 95vh; opacity: 0.99 }" + more + "</style>"
    }

    // A chapter whose boxes are all laid over its first page, each half a
    // page wider than the page, their words on the first: the page draws
    // all the chapter reads, and is read as the chapter itself, with no copy
    // of it laid over (the copy held every box again, for the engine and the
    // screen reader to keep twice), though the boxes run on to the next
    // page, and so does a block of the chapter's own, taller than the page,
    // whose words are all on the first: the next page draws no word. The
    // page after, of a chapter that runs on, is read from a copy as before.
    function test_f_reads_a_page_that_draws_the_whole_chapter() {
        const boxWord = i => "Boite" + i
        let boxes = ""
        for (let i = 0; i < 40; ++i)
            boxes += "<div class=\"b\"><p>" + boxWord(i) + " au-dessus des autres.</p></div>"
        const style = laidOverBoxesStyle("")
        let after = ""
        for (let i = 0; i < paragraphs; ++i)
            after += "<p>" + paragraph(i) + "</p>"
        const file = testTools.writeBook("laid-over-boxes.epub",
                                         bookEntries([style + "<p>" + beforeText + "</p>" + boxes
                                                      + "<div style=\"height: 250vh\"><p>" + boxWord(40)
                                                      + " sous les autres.</p></div>", after], "fr",
                                                     "laid-over-boxes"))
        open(file, "laid-over-boxes", 0)
        AccessibleProbe.setActive(true)
        const copied = index => runInPage("(function(){var f=document.getElementById('chapter-frame-" + index
                                          + "');var d=f&&f.contentDocument;if(!d||!d.body)return 'no document';"
                                          + "return !!d.querySelector('.plm-page-text') + ' '"
                                          + "+ (d.body.getAttribute('aria-hidden')==='true')})()")
        verifyReadable(beforeText, Accessible.StaticText)
        verifyReadable(boxWord(0) + " au-dessus des autres.", Accessible.StaticText)
        verifyReadable(boxWord(39) + " au-dessus des autres.", Accessible.StaticText)
        verifyReadable(boxWord(40) + " sous les autres.", Accessible.StaticText)
        compare(copied(0), "false false")
        turnOn()
        compare(controller().readingPosition.chapterIndex, 0, "the boxes run on to a second page")
        verifyNotRead(boxWord(0) + " au-dessus des autres.")
        verifyNotRead(boxWord(40) + " sous les autres.")
        turnOn()
        compare(controller().readingPosition.chapterIndex, 1)
        verifyReadable(paragraph(0), Accessible.StaticText)
        verifyNotRead(paragraph(paragraphs - 1))
        verifyNotRead(beforeText)
        compare(copied(1), "true true")
    }

    // Boxes laid over one another, half a page wider than a page, their
    // words drawn on the first page and their edges on the next, a few with
    // words drawn there too: each page reads none of the other's words, and
    // the next page's copy holds only the boxes it draws words of, the first
    // time it is shown and again after turning back to it.
    function test_g_reads_only_what_overlapping_boxes_draw_on_the_page() {
        const leftWords = i => "Boite " + i + " à gauche."
        const rightWords = i => "Boite " + i + " à droite."
        let boxes = ""
        for (let i = 0; i < 30; ++i) {
            boxes += "<div class=\"b\"><p>" + leftWords(i) + "</p>"
                     + (i % 10 === 3 ? "<p class=\"r\">" + rightWords(i) + "</p>" : "") + "</div>"
        }
        const style = laidOverBoxesStyle(" .r { text-align: right }")
        const file = testTools.writeBook("laid-over-words.epub",
                                         bookEntries([style + "<p>" + beforeText + "</p>" + boxes,
                                                      "<p>" + paragraph(0) + "</p>"], "fr", "laid-over-words"))
        open(file, "laid-over-words", 0)
        AccessibleProbe.setActive(true)
        verifyReadable(leftWords(0), Accessible.StaticText)
        verifyReadable(leftWords(29), Accessible.StaticText)
        verifyNotRead(rightWords(3))
        const copied = () => runInPage("(function(){var f=document.getElementById('chapter-frame-0');"
                                       + "var d=f&&f.contentDocument;var t=d&&d.querySelector('.plm-page-text');"
                                       + "if(!t)return 'no copy';var b=t.querySelectorAll('.b');var w=[];"
                                       + "for(var i=0;i<b.length;++i)w.push(b[i].textContent.trim());"
                                       + "return w.join(' | ')})()")
        for (let time = 1; time <= 2; ++time) {
            turnOn()
            compare(controller().readingPosition.chapterIndex, 0, "a second page of the boxes, time " + time)
            for (let i = 0; i < 30; i += 7)
                verifyNotRead(leftWords(i))
            verifyNotRead(beforeText)
            compare(copied(), [3, 13, 23].map(rightWords).join(" | "), "the boxes copied, time " + time)
            turnBack()
            verifyReadable(leftWords(0), Accessible.StaticText)
            verifyNotRead(rightWords(13))
        }
    }

    // A page that begins inside a paragraph, in a chapter held by a wrapper:
    // the lines it carries over are read as on the page (and all that holds
    // them too), not the lines of the page before; and a page whose last
    // paragraph goes on does not read the lines of the next page as its own.
    function test_d_reads_the_lines_a_page_carries_over() {
        open(makeLongParagraphs(), "long-paragraphs", 1)
        AccessibleProbe.setActive(true)
        // A page that ends inside a paragraph that goes on.
        let lastDrawn = []
        let ends = null
        for (let turns = 0; turns < 4 && !(ends && Number(ends[2]) < 259); ++turns) {
            turnOn()
            lastDrawn = wordsAtEdge(1, false)
            ends = lastDrawn.length > 0 ? lastDrawn[lastDrawn.length - 1].match(/^P(\d+)w(\d+)$/) : null
        }
        verify(ends && Number(ends[2]) < 259, "a paragraph goes on past the page: " + lastDrawn.join(" "))
        const nextWord = longWord(Number(ends[1]), Number(ends[2]) + 1)
        verifyTree(nodes => readsWords(nodes, lastDrawn.slice(-3)),
                   nodes => "the page's last lines are read: " + lastDrawn.slice(-3).join(" ") + " "
                            + describe(nodes, lastDrawn[lastDrawn.length - 1]))
        verifyTree(nodes => !readsWord(nodes, nextWord),
                   nodes => "the next page's first word is not read on this one: " + nextWord + " "
                            + describe(nodes, nextWord))

        turnOn()
        // The page turned to begins where the one before stopped, inside
        // the paragraph.
        const paragraph = Number(ends[1])
        const first = Number(ends[2]) + 1
        const carried = [longWord(paragraph, first), longWord(paragraph, first + 1), longWord(paragraph, first + 2)]
        verify(wordsAtEdge(0, true)[0] !== longWord(paragraph, 0), "the page does not begin the paragraph")
        verifyTree(nodes => readsWords(nodes, carried),
                   nodes => "the lines carried over are read as shown, with what holds them: " + carried.join(" ")
                            + " " + describe(nodes, carried[0]))
        const before = lastDrawn[lastDrawn.length - 1]
        verifyTree(nodes => !readsWord(nodes, before),
                   nodes => "the last word of the page before is not read: " + before + " " + describe(nodes, before))
        verifyNotRead(beforeText)
    }

    // Whether a run apart ended well; if not, its lines up to its first
    // failure (or its last lines) go to the log, which keeps them whole.
    function endedWell(run, what) {
        if (run.finished && run.exitCode === 0)
            return true
        const lines = run.output.split("\n")
        let end = lines.findIndex(l => /^(FAIL!|QFATAL)/.test(l))
        end = end < 0 ? lines.length : end + 2
        console.log(what + ": the run apart ended " + JSON.stringify({ finished: run.finished, code: run.exitCode })
                    + ":\n" + lines.slice(Math.max(0, end - 40), end).join("\n"))
        return false
    }

    // The chapter of 40,000 elements, read with a screen reader: turns and
    // what they show to the screen reader, and how long the program's main
    // thread is held the while, measured in a process of its own.
    // Timed, so run by a test of its own that CTest runs alone
    // (tst_epubdocview_timed): beside the rest of the suite on two busy
    // processors a turn took 2.5 s.
    function test_e_a_big_chapter_turns_as_fast() {
        if (!testTools.runsAlone())
            skip("timed: runs alone, as tst_epubdocview_timed")
        makeBigChapter()
        const run = testTools.runApartWatched("PageAccessibility::test_z_big_chapter_apart", "read", 240000, 4096)
        const turns = []
        const held = []
        const pattern = /big chapter: turn (\d+) ms, main thread held (\d+) ms/g
        let found
        while ((found = pattern.exec(run.output)) !== null) {
            turns.push(Number(found[1]))
            held.push(Number(found[2]))
        }
        verify(endedWell(run, "read") && turns.length === 3, "the run apart turned three times: " + turns.length)
        console.log("turns " + JSON.stringify(turns) + " ms, the main thread held " + JSON.stringify(held) + " ms")
        // Without the reader's care a turn took seconds and held the main
        // thread for as long; with it the thread is held for under 100 ms of
        // a turn of about 0.7 s. What the thread is held for is the fault
        // looked for; the whole turn, which on two busy processors took 2 s,
        // is only kept from hanging.
        for (let i = 0; i < turns.length; ++i) {
            verify(turns[i] < 10000, "turn " + i + " read in " + turns[i] + " ms")
            verify(held[i] < 1000, "turn " + i + " held the main thread " + held[i] + " ms")
        }
        // What reading takes in this program beside the renderer (the
        // engine builds and keeps the chapters' accessibility trees here):
        // the same turns with no screen reader, the program's own peaks
        // compared. The renderer's watch leaves the first 256 MiB of the
        // program's growth uncounted while a screen reader reads; what this
        // chapter takes must lie well inside that.
        const unread = testTools.runApartWatched("PageAccessibility::test_z_big_chapter_apart", "unread", 240000,
                                                 4096)
        verify(endedWell(unread, "unread"), "the run apart without a screen reader ended well")
        const counted = run => {
            const found = /big chapter: counted (\d+) MB/.exec(run.output)
            return found ? Number(found[1]) : -1
        }
        const readingMb = run.ownPeakMb - unread.ownPeakMb
        console.log("the program's own peak read by a screen reader " + Math.round(run.ownPeakMb) + " MB, without one "
                    + Math.round(unread.ownPeakMb) + " MB; with its renderers " + Math.round(run.peakMb) + " and "
                    + Math.round(unread.peakMb) + " MB; counted by the watch " + counted(run) + " and "
                    + counted(unread) + " MB")
        // About 350 MB here (the engine's tree of the chapter, kept in this
        // program), the watch's count near 530 MB of the 640 allowed while
        // a screen reader reads: the chapter reads, with a margin.
        verify(readingMb < 512, "reading took " + Math.round(readingMb) + " MB of the program's own")
        verify(counted(run) > 0 && counted(run) < 600, "counted by the watch while read: " + counted(run) + " MB")
    }

    // Run apart by the test above; skipped in the run of every test.
    function test_z_big_chapter_apart() {
        if (testTools.apart() !== "PageAccessibility::test_z_big_chapter_apart")
            skip("runs in a process of its own")
        // Turned with no screen reader at all, for what reading costs.
        const read = testTools.apartRow() !== "unread"
        open(makeBigChapter(), "big-chapter", 1)
        AccessibleProbe.setActive(read)
        // What the renderer's watch counts against the book's bound.
        const watch = findChild(view, "renderProcessWatch")
        let counted = 0
        watch.sampled.connect(() => { counted = Math.max(counted, watch.residentBytes) })
        const opening = wordsAtEdge(0, true)
        verify(opening.length > 0, "words on the chapter's first page")
        if (read)
            verifyTree(nodes => readsWord(nodes, opening[0]), nodes => "read: " + opening[0])
        settle()
        // Watched from a thread of its own: a QML timer runs on the
        // animation clock and does not see a held thread.
        testTools.watchMainThread(true)
        for (let i = 0; i < 3; ++i) {
            const button = child("nextChapterButton")
            tryVerify(() => button.enabled, 30000, "can turn")
            const x = controller().scrollPositionX
            testTools.mainThreadHeldMs()
            const started = Date.now()
            mouseClick(button)
            tryVerify(() => Math.abs(controller().scrollPositionX - x) > 1, 20000, "turned")
            const shown = wordsAtEdge(0, true)
            verify(shown.length > 0, "words on the page turned to")
            if (read)
                verifyTree(nodes => readsWord(nodes, shown[0]), nodes => "read: " + shown[0])
            console.log("big chapter: turn " + (Date.now() - started) + " ms, main thread held "
                        + testTools.mainThreadHeldMs() + " ms")
            settle()
        }
        testTools.watchMainThread(false)
        console.log("big chapter: counted " + Math.round(counted / 1048576) + " MB")
    }
}
