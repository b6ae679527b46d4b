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
// pages; and the same after each page turn.
TestCase {
    id: testCase
    name: "ZzProbe"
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
    property var view: null
    property string bookFile: ""

    readonly property string beforeText: "Words of the chapter before the lighthouse."
    readonly property string heading: "Premier chapitre"
    readonly property string linkName: "Aller plus loin"
    readonly property string pictureName: "Un phare au crépuscule"
    readonly property int paragraphs: 30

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
        let parts = []
        for (let i = 0; i < testCase.spanCount; ++i) parts.push("<span>w" + (i % 10) + "</span> ")
        let longChapter = ""
        for (let k = 0; k < parts.length; k += 100) longChapter += "<p>" + parts.slice(k, k + 100).join("") + "</p>"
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
        bookFile = testTools.writeBook("zz-probe-spans40kd.epub", entries)
        return bookFile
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
        tryVerify(() => view.ready, 60000, "view ready"); console.log("ready at " + Date.now())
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
        const c0 = Date.now()
        mouseClick(button)
        tryVerify(() => controller().readingPosition.chapterIndex !== before.chapter
                        || Math.abs(controller().scrollPositionX - before.x) > 1, 20000, "turned")
        const c1 = Date.now()
        settle()
        console.log("   click->turned " + (c1 - c0) + " turned->settled " + (Date.now() - c1))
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

    property int spanCount: 40000
    property int maxGap: 0
    property double lastTick: 0
    Timer {
        id: ticker; interval: 20; repeat: true
        onTriggered: { const now = Date.now(); if (testCase.lastTick > 0) testCase.maxGap = Math.max(testCase.maxGap, now - testCase.lastTick); testCase.lastTick = now }
    }
    function test_probe() {
        const o0 = Date.now(); console.log("open at " + o0)
        AccessibleProbe.setActive(true)
        open(makeBook(), "Le phare", 1)
        console.log("open took " + (Date.now() - o0))
        const a0 = Date.now()
        wait(3000)
        console.log("AT on, waited; tree size " + tree().length)
        for (let i = 0; i < 4; ++i) {
            testCase.maxGap = 0; testCase.lastTick = 0; ticker.start()
            const t0 = Date.now()
            turnOn()
            const t1 = Date.now()
            wait(2000)
            ticker.stop()
            console.log("turn " + i + " took " + (t1 - t0) + " ms, max main-thread gap " + testCase.maxGap + " ms")
        }
    }
}
