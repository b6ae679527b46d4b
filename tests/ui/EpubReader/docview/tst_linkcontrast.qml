import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import Themes
import "viewwaits.js" as Waits
import PaperloomTest

// A book's links as they are drawn on every paper: a chapter with a link in
// the real document view, the link's text read in the view's pixels against
// the paper around it. The link reaches 4.5:1 on each of the five papers,
// drawn in the accent where the accent reaches it and in the accent's
// nearest shade where it does not; a link colour of one's own is drawn as
// chosen, even where it is harder to read.
TestCase {
    id: testCase
    name: "LinkContrast"
    width: 900
    height: 600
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

    property int nextLocalId: 2600
    property var bookFiles: ({})
    property var view: null

    function init() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none", "two_columns": null }, false)
    }
    function cleanup() {
        view = null
        DataStore.settings.updateEpubSettingsWithEntries({ "color_scheme": "white", "custom_colors": {} }, false)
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

    // A chapter of prose with a link in it, as books write them: the link
    // in the body's size and weight, in the middle of a sentence; `style`,
    // the book's own style sheet.
    function makeBook(style) {
        if (bookFiles[style] !== undefined)
            return bookFiles[style]
        const xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            + "lang=\"en\" xml:lang=\"en\"><head><title>t</title><style>" + style + "</style></head><body><h1>Notes</h1>"
            + "<p>The harbour's tide tables are kept by the <a id=\"link\" href=\"https://example.org/tides\">"
            + "harbour master's office on the quay</a>, where anyone may read them.</p>"
            + "<p>Below the tables, the heights above chart datum for each day of the month.</p></body></html>"
        const entries = {}
        entries["META-INF/container.xml"] = "<?xml version=\"1.0\"?><container version=\"1.0\" "
            + "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            + "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"
        entries["OPS/c0.xhtml"] = xhtml
        entries["OPS/package.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            + "version=\"3.0\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            + "<dc:identifier id=\"uid\">urn:uuid:link-contrast</dc:identifier><dc:title>Links</dc:title>"
            + "<dc:language>en</dc:language></metadata><manifest><item id=\"c0\" href=\"c0.xhtml\" "
            + "media-type=\"application/xhtml+xml\"/></manifest><spine><itemref idref=\"c0\"/></spine></package>"
        bookFiles[style] = testTools.writeBook("link-contrast-" + Object.keys(bookFiles).length + ".epub", entries)
        return bookFiles[style]
    }

    function open(style) {
        sharedPanels.settingsOpen = false
        sharedPanels.left = ""
        sharedPanels.right = ""
        const props = {
            source: makeBook(style || ""), remoteId: -1, localId: nextLocalId++, title: "Links", languageCode: "en", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
            height: testCase.height
        }
        view = createTemporaryObject(viewComponent, testCase, props)
        verify(view)
        view.forceActiveFocus()
        view.applyReadingPosition({ "chapter_index": 0, "page_position_in_book": 0, "percentage": 0,
                                    "updated_at": new Date().toISOString() })
        tryVerify(() => view.ready, 60000, "view ready")
        tryVerify(() => child("pageHolder").readyForDisplay, 30000, "first chapter measured")
        settle()
    }

    // The boxes of the link's lines of text in the view.
    function linkBoxes() {
        const boxes = JSON.parse(runInPage("(function(){var f=document.getElementById('chapter-frame-0');"
                                           + "var e=f.contentDocument.getElementById('link');"
                                           + "var a=f.getBoundingClientRect();var out=[];"
                                           + "Array.from(e.getClientRects()).forEach(function(r){"
                                           + "out.push({x:a.left+r.left,y:a.top+r.top,w:r.width,h:r.height})});"
                                           + "return JSON.stringify(out)})()"))
        verify(boxes.length > 0, "the link is laid out")
        return boxes
    }

    function linear(v) {
        return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
    }
    function luminance(c) {
        return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b)
    }
    function contrast(a, b) {
        const la = luminance(a)
        const lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    function key(c) {
        return Math.round(c.r * 255) + "," + Math.round(c.g * 255) + "," + Math.round(c.b * 255)
    }

    // What the link's boxes show in the view's pixels: the ground (the
    // colour most of them show), the link's colour (the colour most of its
    // ink shows: the glyphs' inner pixels, where no edge blends it with the
    // ground) and its ratio against the ground, and the share of the ink
    // that reaches that ratio.
    function drawnLink() {
        const image = grabImage(child("webView"))
        const counts = {}
        const colours = {}
        let pixels = 0
        for (const box of linkBoxes()) {
            for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.h); ++y) {
                for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.w); ++x) {
                    const c = image.pixel(x, y)
                    const k = key(c)
                    counts[k] = (counts[k] || 0) + 1
                    colours[k] = c
                    ++pixels
                }
            }
        }
        const keys = Object.keys(counts).sort((a, b) => counts[b] - counts[a])
        const ground = colours[keys[0]]
        let inkKey = ""
        let ink = 0
        for (const k of keys) {
            if (contrast(colours[k], ground) >= 1.25) {
                if (inkKey === "")
                    inkKey = k
                ink += counts[k]
            }
        }
        verify(inkKey !== "", "the link's text is drawn")
        const link = colours[inkKey]
        const ratio = contrast(link, ground)
        let reaching = 0
        for (const k of keys) {
            if (contrast(colours[k], ground) >= 1.25 && contrast(colours[k], ground) >= ratio - 0.01)
                reaching += counts[k]
        }
        return { ground: ground, link: link, ratio: ratio, ink: ink, pixels: pixels, share: reaching / ink }
    }

    function test_link_drawn_readably_on_every_paper_data() {
        return [
            { tag: "white", scheme: "white", custom: {}, shade: true },
            { tag: "sepia", scheme: "sepia", custom: {}, shade: true },
            { tag: "night", scheme: "night", custom: {}, shade: false },
            { tag: "dark grey", scheme: "darkGrey", custom: {}, shade: true },
            { tag: "light grey", scheme: "lightGrey", custom: {}, shade: true },
            // A paper of one's own takes the shade that reads on it.
            { tag: "a mid grey paper of one's own", scheme: "white", custom: { paper: "#808080" }, shade: true },
            // A book that colours its links itself, for its own paper: on
            // the papers that take the book's colours away its links take
            // the reader's.
            { tag: "night, a book's own link colour", scheme: "night", custom: {}, shade: false,
              style: "p a#link:link { color: #1a0dab !important }" },
            { tag: "light grey, a book's own link colour", scheme: "lightGrey", custom: {}, shade: true,
              style: "#link { color: #c0c8ff }" },
            // A link colour of one's own is drawn as chosen.
            { tag: "light grey, the accent chosen as the link's colour", scheme: "lightGrey",
              custom: { link: "#2c7aff" }, own: true },
        ]
    }

    function test_link_drawn_readably_on_every_paper(data) {
        DataStore.settings.updateEpubSettingsWithEntries({ "color_scheme": data.scheme, "custom_colors": data.custom },
                                                         false)
        open(data.style)
        const theme = view.readingTheme
        const accent = Qt.color(Theme.color.accent)
        // Drawn once the chapter took the reader's colours.
        tryVerify(() => {
            const d = drawnLink()
            return contrast(d.ground, Qt.color(theme.paper)) < 1.02 && contrast(d.link, Qt.color(theme.link)) < 1.05
        }, 10000, "the link drawn in " + theme.link + " on " + theme.paper + ": " + JSON.stringify(drawnLink()))
        const drawn = drawnLink()
        // The ground is the paper, the link's text its colour, most of the
        // ink that colour (not a thin edge of it).
        verify(contrast(drawn.ground, Qt.color(theme.paper)) < 1.02, JSON.stringify(drawn))
        verify(drawn.ink > 200 && drawn.share > 0.2, JSON.stringify(drawn))
        if (data.own) {
            compare(theme.link, "#2c7aff")
            verify(contrast(drawn.link, accent) < 1.05, JSON.stringify(drawn))
            verify(drawn.ratio < 4.5, "the colour chosen is drawn even where it reads less: " + drawn.ratio)
            return
        }
        verify(drawn.ratio >= 4.5, "the link reaches " + drawn.ratio.toFixed(2) + ":1 on " + theme.paper
                                   + " in " + key(drawn.link))
        if (data.shade) {
            // Not the accent, which does not reach 4.5:1 here, but its shade.
            verify(contrast(accent, Qt.color(theme.paper)) < 4.5)
            verify(theme.link !== "#2c7aff", theme.link)
            verify(Math.abs(Qt.color(theme.link).hslHue - accent.hslHue) * 360 < 1.5, theme.link)
        } else {
            compare(theme.link, "#2c7aff")
            verify(contrast(drawn.link, accent) < 1.05, JSON.stringify(drawn))
        }
    }
}
