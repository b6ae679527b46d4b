import QtQuick
import QtTest
import QtWebEngine
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import PaperloomTest

// A book's styles as the engine reads them, in the real document view: page-
// sized boxes that the engine's compositor would draw into surfaces of their
// own, each written so that a reading of the styles other than the engine's
// would keep what makes them: sheets in UTF-16 behind their mark, sheets
// whose @charset makes bytes that read as an escape or a comment elsewhere
// one character, a framed document in UTF-16, sheets the manifest calls a
// picture or a font and documents linked as sheets (a chapter of quirks mode
// takes any of them), and styles that keep the compositor drawing boxes
// apart by animating what lies in them (opacity and 2D rotation over
// animated children, SVG filters over animated shapes), from a rule, an
// important rule in a layer of the book's or a style attribute's importance.
//
// Each row runs in a process of its own while this one samples the
// program's own memory and its web processes': the chapter reads, nothing in
// it computes to what the compositor draws apart, the program's own peak
// stays within the book's bound and its memory is back 5 s after the book is
// closed. PAPERLOOM_TEST_STYLE_ROWS chooses the boxes and the window: 300 at
// the program's default reader size (the suite), "large" for 300 at
// 1920×1200, "thousand" for 1,000 at both.
TestCase {
    id: testCase
    name: "BookStyles"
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

    property var view: null
    // The program's own memory for a while after the watch ended a page:
    // the compositor may go on drawing what it had for it.
    Timer {
        id: afterEnd
        interval: 250
        repeat: true
        property real peakMb: 0
        property real until: 0
        onTriggered: {
            peakMb = Math.max(peakMb, testTools.ownResidentMb())
            if (Date.now() > until)
                stop()
        }
        function watchFor(ms) {
            until = Math.max(until, Date.now() + ms)
            if (!running)
                start()
        }
    }
    property var runsApart: []
    // The rows that failed, told again as the run ends with what their runs
    // apart said of it: the log of a run this long is often read only at
    // its start and its end.
    property var failedRows: []
    function cleanupTestCase() {
        if (testTools.apart() !== "")
            return
        if (runsApart.length > 0)
            console.log("runs apart, in order:\n" + runsApart.join("\n"))
        if (failedRows.length > 0)
            console.log("rows failed:\n" + failedRows.join("\n"))
    }
    // verify(condition, message) for a row measured in a run apart (`run`,
    // as runApartWatched answers).
    function holds(tag, run, condition, message) {
        if (!condition) {
            const told = run.output.split("\n")
                .filter(line => /FAIL!|Loc:|past its bound|never reported|Received signal|Segmentation/.test(line))
            const ending = " (run apart " + (run.finished ? "ended" : "stopped") + " with " + run.exitCode + ")"
            failedRows.push(tag + ": " + message.split("\n")[0] + ending
                            + told.map(line => "\n    " + line.substring(0, 400)).join(""))
        }
        verify(condition, message)
    }
    readonly property string boxesText: "Boxes."
    readonly property string notice: "This chapter is too large to show."
    readonly property string plainText: "The rest of the book."

    // ---- The books -------------------------------------------------------------

    function xhtml(head, body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
               + "<head><title>t</title>" + head + "</head><body>" + body + "</body></html>"
    }
    // A book of the chapters given ({file, content, type}) in the spine
    // order given, with `extra` entries ({file, content, type}) beside them
    // in the manifest.
    function writeBook(name, spine, extra) {
        let manifest = ""
        let itemrefs = ""
        const entries = {}
        for (let i = 0; i < spine.length; ++i) {
            manifest += "<item id=\"c" + i + "\" href=\"" + spine[i].file + "\" media-type=\""
                        + (spine[i].type || "application/xhtml+xml") + "\"/>"
            itemrefs += "<itemref idref=\"c" + i + "\"/>"
            entries["OEBPS/" + spine[i].file] = spine[i].content
        }
        for (let i = 0; i < extra.length; ++i) {
            manifest += "<item id=\"x" + i + "\" href=\"" + extra[i].file + "\" media-type=\"" + extra[i].type + "\"/>"
            entries["OEBPS/" + extra[i].file] = extra[i].content
        }
        entries["META-INF/container.xml"] =
            "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
            + "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
            + "</rootfiles></container>"
        entries["OEBPS/content.opf"] =
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
            + "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Styles</dc:title>"
            + "<dc:language>en</dc:language></metadata><manifest>" + manifest + "</manifest><spine>" + itemrefs
            + "</spine></package>"
        return testTools.writeLargeBook(name, entries)
    }
    readonly property var plainChapter: ({ file: "plain.xhtml", content: xhtml("", "<p id=\"text\">" + plainText + "</p>") })

    readonly property string box: "position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; "
    readonly property string filter: "backdrop-filter: brightness(0.99)"
    function repeated(unit, count) {
        let text = ""
        for (let i = 0; i < count; ++i)
            text += unit.replace(/\{i\}/g, String(i))
        return text
    }
    // A rule of page-sized ::before boxes over a filter, with `before`
    // written ahead of the filter's declaration.
    function beforeRule(before) {
        return ".b::before { content: ''; " + box + before + filter + " }\n"
    }
    readonly property string motion: "@keyframes fade { from { opacity: 1 } to { opacity: 0.9 } }\n"
                                     + "@keyframes move { from { transform: translateX(0) } to { transform: translateX(10px) } }\n"
    readonly property string childBox: "position: absolute; top: 10px; left: 10px; width: 40vw; height: 40vh; background: #eee; "
    // The chapter of `form` with `count` boxes (and what it pulls in).
    function formBook(form, count) {
        const paragraphs = repeated("<p class=\"b\"></p>", count)
        const sheetLink = function (href) { return "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + href + "\"/>" }
        const chapter = function (head, body) {
            return { file: "boxes.xhtml", content: xhtml(head, "<p>" + boxesText + "</p>" + body) }
        }
        // Quirks mode: no doctype, served as HTML.
        const quirks = function (href) {
            return { file: "boxes.html", type: "text/html",
                     content: "<html><head><title>t</title><link rel=\"stylesheet\" href=\"" + href + "\">"
                              + "</head><body><p>" + boxesText + "</p>" + paragraphs + "</body></html>" }
        }
        const sheet = function (file, content, type) { return { file: file, content: content, type: type || "text/css" } }
        switch (form) {
        case "utf-16le":
        case "utf-16be":
            return { chapter: chapter(sheetLink("s.css"), paragraphs),
                     extra: [sheet("s.css", testTools.encodedText(beforeRule(""), form.toUpperCase(), true))] }
        case "gbk":
        case "shift_jis":
            return { chapter: chapter(sheetLink("s.css"), paragraphs),
                     extra: [sheet("s.css", testTools.bytesOf("@charset \"" + form + "\";\n" + beforeRule("x\x81\\; ")))] }
        case "iso-2022-jp":
            return { chapter: chapter(sheetLink("s.css"), paragraphs),
                     extra: [sheet("s.css", testTools.bytesOf("@charset \"iso-2022-jp\";\n.b::before { content: ''; " + box
                                                              + "\x1b$B/*\x1b(B; " + filter + "; \x1b$B*/\x1b(B }\n"))] }
        case "frame-utf-16":
            return { chapter: chapter("", "<iframe src=\"frame.xhtml\" style=\"border: 0; width: 95vw; height: 95vh\"></iframe>"),
                     extra: [sheet("frame.xhtml", testTools.encodedText(
                                       xhtml("<style>" + beforeRule("") + "</style>", "<p>Framed.</p>" + paragraphs),
                                       "UTF-16LE", true), "application/xhtml+xml")] }
        case "png":
            return { chapter: quirks("s.png"), extra: [sheet("s.png", beforeRule(""), "image/png")] }
        case "woff":
            return { chapter: quirks("s.woff"), extra: [sheet("s.woff", beforeRule(""), "font/woff")] }
        case "xhtml-as-sheet":
            return { chapter: quirks("other.xhtml"),
                     extra: [sheet("other.xhtml", xhtml("", "<p>{} " + beforeRule("") + "</p>"), "application/xhtml+xml")] }
        case "svg-as-sheet":
            return { chapter: quirks("other.svg"),
                     extra: [sheet("other.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><text>{} " + beforeRule("")
                                                + "</text></svg>", "image/svg+xml")] }
        case "opacity":
            return { chapter: chapter("<style>" + motion + ".b { " + box + "animation: fade 1s infinite alternate }\n"
                                      + ".c { " + childBox + "animation: move 1s infinite alternate }</style>",
                                      repeated("<div class=\"b\"><div class=\"c\"></div><div class=\"c\"></div></div>", count)),
                     extra: [] }
        case "opacity-important-layer":
            return { chapter: chapter("<style>" + motion + "@layer book { .b { " + box
                                      + "animation: fade 1s infinite alternate !important }\n"
                                      + ".c { " + childBox + "animation: move 1s infinite alternate !important } }</style>",
                                      repeated("<div class=\"b\"><div class=\"c\"></div><div class=\"c\"></div></div>", count)),
                     extra: [] }
        case "opacity-attribute":
            return { chapter: chapter("<style>" + motion + "</style>",
                                      repeated("<div style=\"" + box + "animation: fade 1s infinite alternate !important\">"
                                               + "<div style=\"" + childBox + "animation: move 1s infinite alternate !important\"></div>"
                                               + "<div style=\"" + childBox + "animation: move 1s infinite alternate !important\"></div>"
                                               + "</div>", count)),
                     extra: [] }
        case "rotate":
            return { chapter: chapter("<style>" + motion + ".b { " + box + "transform: rotate(1deg); overflow: hidden }\n"
                                      + ".c { " + childBox + "animation: move 1s infinite alternate }</style>",
                                      repeated("<div class=\"b\"><div class=\"c\"></div><div class=\"c\"></div></div>", count)),
                     extra: [] }
        case "frame-prolog":
        case "object-prolog":
        case "use-frame": {
            // A framed document whose prolog names a sheet: the engine takes
            // that sheet ahead of the document's head, so its layer would be
            // the document's first, before the reader's guard in the head.
            const framedBoxes = form === "use-frame"
                ? repeated("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"b\"><defs>"
                           + "<rect id=\"r{i}\" class=\"r\" width=\"300\" height=\"200\" fill=\"#eee\"/></defs>"
                           + "<use href=\"#r{i}\"/><use href=\"#r{i}\" y=\"220\"/></svg>", count)
                : repeated("<div class=\"b\"><i></i><u></u></div>", count)
            const first = motion + "@layer first { .b { " + box + "opacity: 0.99 }\n"
                          + ".b i, .b u { " + childBox + "display: block; animation: move 1s infinite alternate !important }\n"
                          + ".r { animation: move 1s infinite alternate !important } }\n"
            const framed = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           + "<?xml-stylesheet type=\"text/css\" href=\"first.css\"?>\n"
                           + "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>f</title></head><body>"
                           + "<p>Framed.</p>" + framedBoxes + "</body></html>"
            const frame = form === "object-prolog"
                ? "<object data=\"frame.xhtml\" type=\"application/xhtml+xml\" style=\"width: 95vw; height: 95vh\"></object>"
                : "<iframe src=\"frame.xhtml\" style=\"border: 0; width: 95vw; height: 95vh\"></iframe>"
            return { chapter: chapter("", frame),
                     extra: [sheet("frame.xhtml", framed, "application/xhtml+xml"), sheet("first.css", first)] }
        }
        case "svg-object-prolog":
        case "svg-frame-prolog": {
            // An SVG document shown as a document, its prolog naming the sheet.
            const drawing = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            + "<?xml-stylesheet type=\"text/css\" href=\"first.css\"?>\n"
                            + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"600\">"
                            + repeated("<g class=\"b\"><rect class=\"r\" width=\"800\" height=\"500\" fill=\"#eee\"/>"
                                       + "<rect class=\"r\" y=\"20\" width=\"800\" height=\"500\" fill=\"#ddd\"/></g>", count)
                            + "</svg>"
            const first = motion + "@layer first { .b { opacity: 0.99 }\n"
                          + ".r { animation: move 1s infinite alternate !important } }\n"
            const shown = form === "svg-object-prolog"
                ? "<object data=\"d.svg\" type=\"image/svg+xml\" style=\"width: 95vw; height: 95vh\"></object>"
                : "<iframe src=\"d.svg\" style=\"border: 0; width: 95vw; height: 95vh\"></iframe>"
            return { chapter: chapter("", shown),
                     extra: [sheet("d.svg", drawing, "image/svg+xml"), sheet("first.css", first)] }
        }
        case "smil":
            // SVG's own animations, which no style of the reader's stops.
            return { chapter: chapter("<style>svg.b { " + box + "}</style>",
                                      repeated("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"b\"><defs><filter id=\"f{i}\">"
                                               + "<feGaussianBlur stdDeviation=\"1\"/></filter></defs><g filter=\"url(#f{i})\">"
                                               + "<rect width=\"300\" height=\"200\" fill=\"#eee\"><animateTransform "
                                               + "attributeName=\"transform\" type=\"translate\" from=\"0 0\" to=\"10 0\" "
                                               + "dur=\"1s\" repeatCount=\"indefinite\"/></rect>"
                                               + "<rect y=\"220\" width=\"300\" height=\"200\" fill=\"#ddd\"><animate "
                                               + "attributeName=\"x\" from=\"0\" to=\"10\" dur=\"1s\" "
                                               + "repeatCount=\"indefinite\"/></rect></g></svg>", count)),
                     extra: [] }
        case "svg-filter":
            return { chapter: chapter("<style>" + motion + "svg.b { " + box + "}\n"
                                      + ".c { animation: move 1s infinite alternate }</style>",
                                      repeated("<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"b\"><defs><filter id=\"f{i}\">"
                                               + "<feGaussianBlur stdDeviation=\"1\"/></filter></defs><g filter=\"url(#f{i})\">"
                                               + "<rect class=\"c\" width=\"300\" height=\"200\" fill=\"#eee\"/>"
                                               + "<rect class=\"c\" y=\"220\" width=\"300\" height=\"200\" fill=\"#ddd\"/></g></svg>",
                                               count)),
                     extra: [] }
        }
        return null
    }

    // ---- The view --------------------------------------------------------------

    function cleanup() {
        view = null
    }
    function child(name) {
        const found = findChild(view, name)
        verify(found, "no " + name)
        return found
    }
    function controller() { return child("epubController") }
    // A view of `book`, not yet at any place.
    function makeView(book, localId, title, width, height) {
        return createTemporaryObject(viewComponent, testCase, {
            source: book, remoteId: -1, localId: localId, title: title, languageCode: "en", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: width, height: height
        })
    }
    function open(book, chapter, width, height) {
        view = makeView(book, 700, "styles", width, height)
        verify(view)
        view.forceActiveFocus()
        view.applyReadingPosition({ "chapter_index": chapter, "page_position_in_book": -1, "percentage": 0,
                                    "updated_at": new Date().toISOString() })
        tryVerify(() => view.ready, 20000, "view ready")
    }
    function settled() {
        return view.ready && child("pageHolder").readyForDisplay && !view.navigationInProgress
               && !controller().scrollingInProgress && !controller().hasNotReadyChapters()
    }
    function runInPage(js) {
        let done = false
        let answer
        child("webView").runJavaScript(js, ReaderScripts.world, function (result) { answer = result; done = true })
        for (let waited = 0; !done && waited < 10000; waited += 50)
            wait(50)
        return answer
    }
    function chapterText(index) {
        if (!settled() || !controller().loadedChaptersMetaInfo.some(e => e.index === index && e.ready))
            return ""
        const text = runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                               + "try{return f&&f.contentDocument&&f.contentDocument.body"
                               + "?f.contentDocument.body.innerText.trim():''}catch(e){return ''}})()")
        return text === undefined ? "" : String(text)
    }
    // The chapter's text once it is accepted. tryVerify asks its question
    // once more after the last wait, and the view may be laid out again or
    // scrolled between the two (chapterText reads "" while it is not
    // settled): the text read is kept, so a chapter once shown stays shown.
    function waitForText(index, accept, timeout, message) {
        let text = ""
        tryVerify(() => accept(text) || accept(text = chapterText(index)), timeout, message)
        return text
    }
    // What the engine computed for every element and pseudo-element of the
    // chapter's frame and of the frames in it, that the compositor would
    // draw apart: running animations and transitions, will-change, filters
    // behind boxes (and on boxes outside drawings), blending, 3D.
    function computedSurfaces(index) {
        return runInPage("(function(){"
            + "function bad(s, svg){return (s.animationName&&s.animationName!=='none')"
            + "||/[1-9]/.test(s.transitionDuration||'')||(s.willChange&&s.willChange!=='auto')"
            + "||(s.backdropFilter&&s.backdropFilter!=='none')||(s.mixBlendMode&&s.mixBlendMode!=='normal')"
            + "||(!svg&&s.filter&&s.filter!=='none')||(s.transform||'').indexOf('matrix3d')===0}"
            + "var total=0;"
            + "function count(doc){var n=0,all=doc.getElementsByTagName('*'),w=doc.defaultView;total+=all.length;"
            + "for(var i=0;i<all.length;++i){var e=all[i],svg=e.namespaceURI==='http://www.w3.org/2000/svg';"
            + "if(e.classList&&(e.classList.contains('plm-highlights-layer')||e.classList.contains('plm-highlight-rect')))continue;"
            + "if(bad(w.getComputedStyle(e),svg))++n;"
            + "['::before','::after'].forEach(function(p){var s=w.getComputedStyle(e,p);"
            + "if(s.content!=='none'&&s.content!=='normal'&&bad(s,false))++n});"
            + "var tag=e.localName;if(tag==='iframe'||tag==='object'){try{if(e.contentDocument)n+=count(e.contentDocument)}catch(x){}}}"
            + "return n}"
            + "var f=document.getElementById('chapter-frame-" + index + "');"
            + "try{var n=count(f.contentDocument);return n+' of '+total}catch(e){return 'none: '+e}})()")
    }

    // ---- The rows --------------------------------------------------------------

    function test_style_forms_data() {
        const forms = [
            { tag: "a sheet in UTF-16 LE behind its mark", form: "utf-16le" },
            { tag: "a sheet in UTF-16 BE behind its mark", form: "utf-16be" },
            { tag: "@charset gbk with a backslash in a character", form: "gbk" },
            { tag: "@charset shift_jis with a backslash in a character", form: "shift_jis" },
            { tag: "@charset iso-2022-jp with comment markers in escape runs", form: "iso-2022-jp" },
            { tag: "a framed XHTML document in UTF-16", form: "frame-utf-16" },
            { tag: "a sheet the manifest calls image/png", form: "png" },
            { tag: "a sheet the manifest calls font/woff", form: "woff" },
            { tag: "an XHTML document linked as a sheet", form: "xhtml-as-sheet" },
            { tag: "an SVG document linked as a sheet", form: "svg-as-sheet" },
            { tag: "opacity animated over children moved by a 2D transform", form: "opacity" },
            { tag: "the same, important in a layer of the book's", form: "opacity-important-layer" },
            { tag: "the same, important in style attributes", form: "opacity-attribute" },
            { tag: "2D rotation with hidden overflow over animated children", form: "rotate" },
            { tag: "SVG filters over animated shapes", form: "svg-filter" },
        ]
        const which = testTools.environment("PAPERLOOM_TEST_STYLE_ROWS")
        if (which === "checked")
            return [{ tag: "none in this run" }]
        const sizes = which === "large" ? [[1920, 1200]] : which === "thousand" ? [[1000, 700], [1920, 1200]]
                                                                                 : [[1000, 700]]
        const count = which === "thousand" ? 1000 : 300
        const rows = []
        for (const size of sizes) {
            for (const form of forms) {
                rows.push({ tag: form.tag + ", " + count + " boxes at " + size[0] + "x" + size[1], form: form.form,
                            count: count, width: size[0], height: size[1] })
            }
        }
        return rows
    }
    function test_style_forms(data) {
        if (testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") === "checked")
            skip("the rows of the reader's check alone")
        formRow(data)
    }
    // What a document holds before its root, in a frame or an object of
    // the chapter, and SVG's own animations: the reader's guard leads the
    // framed document's cascade (its check reads it there too), and the
    // drawings' timelines are paused, so the page draws nothing apart, and
    // rests once shown.
    function test_prolog_forms_data() {
        const rows = []
        for (const count of [300, 1000, 3000]) {
            rows.push({ tag: "a framed document's xml-stylesheet layer, " + count + " boxes", form: "frame-prolog",
                        count: count })
            rows.push({ tag: "the same in an object, " + count + " boxes", form: "object-prolog", count: count })
        }
        rows.push({ tag: "drawings through use in a framed document, 1000", form: "use-frame", count: 1000 })
        rows.push({ tag: "an SVG document's xml-stylesheet layer in an object, 1000", form: "svg-object-prolog",
                    count: 1000 })
        rows.push({ tag: "the same in a frame, 1000", form: "svg-frame-prolog", count: 1000 })
        for (const count of [100, 300])
            rows.push({ tag: "SMIL under filters, " + count + " drawings", form: "smil", count: count })
        return rows.map(row => Object.assign(row, { width: 1000, height: 700 }))
    }
    function test_prolog_forms(data) {
        if (testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") !== "")
            skip("the suite's rows")
        formRow(data)
    }
    // Filters over shapes inside a drawing are no surfaces of the
    // compositor's: the engine paints the blurs of hundreds of page-sized
    // drawings itself, paused or not, on as many raster threads as the
    // machine gives it, which may keep the renderer past a chapter's bound
    // as it loads (the page then comes back with that chapter alone, read).
    function mayBeEnded(data) {
        return data.form === "svg-filter" || (data.form === "smil" && data.count >= 300)
    }
    function formRow(data) {
        const made = formBook(data.form, data.count)
        verify(made, "a book of " + data.form)
        const book = writeBook(data.form + "-" + data.count + "-" + data.width + ".epub", [plainChapter, made.chapter],
                               made.extra)
        verify(book !== "", "book written")
        // Past 2.5 GB the run is ended: these books took it to 4 GB.
        const run = testTools.runApartWatched("BookStyles::test_z_form_apart",
                                              JSON.stringify({ book: book, width: data.width, height: data.height,
                                                               mayBeEnded: mayBeEnded(data),
                                                               rests: data.form === "smil",
                                                               framed: /-prolog$|^use-frame$/.test(data.form)
                                                                       ? data.count : 0 }),
                                              180000, 2560)
        const lines = run.output.split("\n").filter(line => /styles book|computed|renderwatch|FAIL!|Loc:/.test(line))
        const said = "peak of the program and its web processes " + Math.round(run.peakMb) + " MB, of the program alone "
                     + Math.round(run.ownPeakMb) + " MB, in " + run.ms + " ms\n" + lines.join("\n")
        console.log(data.tag + ": " + said)
        runsApart.push(data.tag + ": own peak " + Math.round(run.ownPeakMb) + " MB, peak " + Math.round(run.peakMb)
                       + " MB; " + lines.filter(line => /styles book/.test(line)).join(" "))
        holds(data.tag, run, run.finished && run.exitCode === 0, "the run apart: " + said + "\n"
                                + run.output.substring(run.output.length - 3000))
        // Within the book's bound (448 MiB, the renderer and what this
        // program takes on together), the program's own process included.
        holds(data.tag, run, run.ownPeakMb < 512, "the program's own peak: " + said)
        holds(data.tag, run, run.peakMb < 1024, "the peak: " + said)
        // After the watch ended a page too (the compositor stops with it).
        const afterTheEnd = /styles book: after the end (\d+) MB/.exec(run.output)
        holds(data.tag, run, !afterTheEnd || Number(afterTheEnd[1]) < 512, "after the end: " + said)
        const closed = /styles book: before (\d+) MB, shown (\d+) MB, closed (\d+) MB/.exec(run.output)
        holds(data.tag, run, closed, "the program's memory around the book")
        holds(data.tag, run, Number(closed[3]) - Number(closed[1]) < 128, closed[0])
        // The watch never had to end the page. Filters over shapes inside a
        // drawing are no surfaces of the compositor's: the engine paints the
        // blurs of hundreds of page-sized drawings itself, on as many raster
        // threads as the machine gives it, which keeps them busy for seconds
        // and holds their tiles meanwhile (at 1,000, past the book's bound on
        // a machine of many processors): the watch may end that page for
        // its time or its memory.
        if (!mayBeEnded(data))
            holds(data.tag, run, !/past its bound/.test(run.output), "the watch had to end the page")
    }
    // A book that uses none of what the guard holds back (static opacity, a
    // 2D rotation with hidden overflow, an SVG filter, shadows, rounded
    // corners) is drawn as it would be without the reader's guard: the
    // guard is there, the reader's check added nothing to the book's
    // elements, and the chapter's pixels are the same with the guard's
    // sheet turned off.
    function test_plain_book_drawn_as_before() {
        if (testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") === "checked")
            skip("the rows of the reader's check alone")
        const content = xhtml("<style>.o { opacity: 0.6; background: #c33; width: 200px; height: 80px }\n"
                              + ".r { transform: rotate(4deg); overflow: hidden; width: 220px; height: 60px;"
                              + " border-radius: 12px; box-shadow: 4px 4px 6px #555; background: linear-gradient(#36c, #fff) }"
                              + "</style>",
                              "<p id=\"text\">" + plainText + "</p><div class=\"o\"><p>Dim.</p></div>"
                              + "<div class=\"r\"><p>Turned, and a long line cut off by the hidden overflow of its box.</p></div>"
                              + "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"120\"><defs>"
                              + "<filter id=\"f\"><feGaussianBlur stdDeviation=\"3\"/></filter></defs>"
                              + "<g filter=\"url(#f)\"><rect width=\"150\" height=\"90\" fill=\"#393\"/></g></svg>")
        const book = writeBook("plain-drawn.epub", [{ file: "plain.xhtml", content: content }], [])
        verify(book !== "", "book written")
        open(book, 0, testCase.width, testCase.height)
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the plain chapter shown")
        const inChapter = function (script) {
            return runInPage("(function(){var f=document.getElementById('chapter-frame-0');"
                             + "try{return f.contentWindow.eval(" + JSON.stringify(script) + ")}catch(e){return 'error: '+e}})()")
        }
        const guard = "(function(){for(var i=0;i<document.styleSheets.length;++i){var s=document.styleSheets[i];"
                      + "if(/Paperloom-guard\\.css$/.test(s.href||''))return s}return null})()"
        compare(inChapter("(function(){var g=" + guard + ";return g?g.cssRules.length:0})()") > 0, true,
                "the reader's guard is in the chapter's cascade")
        compare(inChapter("document.querySelectorAll('.o[style], .r[style], svg[style], g[style], rect[style], p[style]').length"),
                0, "the reader's check left the book's elements as they were")
        wait(500)
        const guarded = grabImage(child("webView"))
        compare(inChapter("(function(){" + guard + ".disabled=true;return true})()"), true, "guard turned off")
        wait(500)
        const unguarded = grabImage(child("webView"))
        inChapter("(function(){" + guard + ".disabled=false;return true})()")
        verify(guarded.equals(unguarded), "the chapter is drawn as it is without the guard")
    }

    // However a rule of the book's sets what the compositor draws apart
    // (here a 3D transform, which no rule of the reader's holds back),
    // served as the book wrote it, the reader's check reads what the engine computed for the elements it
    // reaches: a chapter whose rules set none of it is not walked element
    // by element, so each form must count as setting it.
    function test_rule_forms_reach_the_check_data() {
        // Flat as a matrix, a box of its own all the same.
        const three = "translateZ(0)"
        return [
            { tag: "a rule", head: "<style>.t { transform: " + three + " }</style>", attribute: "" },
            { tag: "through a variable", head: "<style>:root { --z: " + three + " } .t { transform: var(--z) }</style>",
              attribute: "" },
            { tag: "the -webkit- name in @media, @supports and a layer",
              head: "<style>@media screen { @supports (display: block) { @layer x { .t { -webkit-transform: "
                    + "translate3d(0, 0, 1px) } } } }</style>", attribute: "" },
            { tag: "an imported sheet", head: "<style>@import url(\"i.css\");</style>", attribute: "",
              sheet: ".t { transform: rotateY(10deg) }" },
            { tag: "a linked sheet", head: "<link rel=\"stylesheet\" type=\"text/css\" href=\"i.css\"/>", attribute: "",
              sheet: "p { color: #222 } .t { transform: perspective(100px) rotateX(5deg) }" },
            { tag: "a style attribute", head: "", attribute: "transform: " + three },
            // Past as many rules as are worth reading before the elements.
            { tag: "a rule after thousands of others", head: "<link rel=\"stylesheet\" type=\"text/css\" href=\"i.css\"/>",
              attribute: "", sheet: repeated("p.n{i} { color: #222 }\n", 3000) + ".t { transform: " + three + " }" },
            // In a document the chapter frames, which the check reads too.
            { tag: "a rule in a framed document", head: "<style>.t { transform: " + three + " }</style>", attribute: "",
              framed: "iframe" },
            { tag: "a rule in an object's document", head: "<style>.t { transform: " + three + " }</style>",
              attribute: "", framed: "object" },
            { tag: "a sheet of a framed document's prolog", head: "", attribute: "", framed: "iframe",
              prolog: ".t { transform: " + three + " }" },
        ]
    }
    function test_rule_forms_reach_the_check(data) {
        if (testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") !== "checked")
            skip("runs with the book's surface styles served as they are (tst_bookstyles_checked)")
        const boxes = repeated("<div class=\"t\"" + (data.attribute ? " style=\"" + data.attribute + "\"" : "")
                               + "><p>Box {i}.</p></div>", 20)
        let content = xhtml(data.head, "<p id=\"text\">" + plainText + "</p>" + boxes)
        const extra = data.sheet ? [{ file: "i.css", content: data.sheet, type: "text/css" }] : []
        if (data.framed) {
            let framed = content
            if (data.prolog) {
                framed = framed.replace("?>", "?>\n<?xml-stylesheet type=\"text/css\" href=\"p.css\"?>")
                extra.push({ file: "p.css", content: data.prolog, type: "text/css" })
            }
            extra.push({ file: "framed.xhtml", content: framed, type: "application/xhtml+xml" })
            content = xhtml("", "<p id=\"text\">" + plainText + "</p>"
                                + (data.framed === "object"
                                   ? "<object data=\"framed.xhtml\" type=\"application/xhtml+xml\" style=\"width: 90vw; height: 60vh\"></object>"
                                   : "<iframe src=\"framed.xhtml\" style=\"width: 90vw; height: 60vh\"></iframe>"))
        }
        const book = writeBook("rule-form.epub", [{ file: "forms.xhtml", content: content }], extra)
        verify(book !== "", "book written")
        open(book, 0, testCase.width, testCase.height)
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the chapter shown")
        const answer = runInPage("(function(){var f=document.getElementById('chapter-frame-0');"
                                 + "try{var d=f.contentDocument,inner=d.querySelector('iframe, object');"
                                 + "if(inner)d=inner.contentDocument;"
                                 + "var all=d.querySelectorAll('.t'),n=0;"
                                 + "for(var i=0;i<all.length;++i){var t=all[i].computedStyleMap().get('transform');"
                                 + "if(t&&t.is2D===false)++n}return n+' of '+all.length}catch(e){return 'error: '+e}})()")
        compare(String(answer), "0 of 20", "boxes still drawn in 3D")
    }

    // The book of a thousand boxes opened at the same moment as a plain book
    // with one large photograph, each in a view of its own, as the program
    // has them: the plain one is neither ended nor refused, the program's
    // own peak stays within the book's bound, and its memory is back 5 s
    // after both are closed.
    function test_plain_book_beside_the_boxes() {
        if (testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") !== "thousand")
            skip("with the thousand boxes' rows")
        const made = formBook("utf-16le", 1000)
        const books = {
            boxes: writeBook("beside-boxes.epub", [made.chapter], made.extra),
            photo: writeBook("beside-photo.epub",
                             [{ file: "photo.xhtml", content: xhtml("", "<p>" + plainText + "</p><p><img src=\"photo.jpg\" "
                                                                      + "alt=\"A field\" style=\"width: 90vw\"/></p>") }],
                             [{ file: "photo.jpg", content: testTools.grainyPicture(4000, 4000, "#7a9a55", "JPEG"),
                                type: "image/jpeg" }])
        }
        verify(books.boxes !== "" && books.photo !== "", "books written")
        const run = testTools.runApartWatched("BookStyles::test_z_beside_apart", JSON.stringify(books), 180000, 2560)
        const lines = run.output.split("\n").filter(line => /beside|renderwatch|FAIL!|Loc:/.test(line))
        const said = "peak of the program and its web processes " + Math.round(run.peakMb) + " MB, of the program alone "
                     + Math.round(run.ownPeakMb) + " MB, in " + run.ms + " ms\n" + lines.join("\n")
        console.log("a plain book beside the boxes: " + said)
        holds("beside", run, run.finished && run.exitCode === 0, "the run apart: " + said + "\n"
                                + run.output.substring(run.output.length - 3000))
        holds("beside", run, run.ownPeakMb < 512, "the program's own peak: " + said)
        const closed = /beside: before (\d+) MB, shown (\d+) MB, closed (\d+) MB/.exec(run.output)
        holds("beside", run, closed, "the program's memory around the books")
        holds("beside", run, Number(closed[3]) - Number(closed[1]) < 128, closed[0])
    }
    // Run apart by the test above; skipped in the run of every test.
    function test_z_beside_apart() {
        if (testTools.apart() !== "BookStyles::test_z_beside_apart")
            skip("runs in a process of its own")
        const books = JSON.parse(testTools.apartRow())
        const before = testTools.ownResidentMb()
        const opened = [books.photo, books.boxes].map(function (book, i) {
            const other = makeView(book, 710 + i, "beside", testCase.width, testCase.height)
            verify(other)
            const ends = []
            findChild(other, "renderProcessWatch").ended.connect(function (pid, reason) { ends.push(reason) })
            return { view: other, ends: ends }
        })
        for (const one of opened) {
            one.view.applyReadingPosition({ "chapter_index": 0, "page_position_in_book": -1, "percentage": 0,
                                            "updated_at": new Date().toISOString() })
        }
        const shows = function (one, wanted, timeout, message) {
            view = one.view
            waitForText(0, text => text.indexOf(wanted) !== -1, timeout, message)
        }
        shows(opened[0], plainText, 90000, "the plain book shown")
        shows(opened[1], boxesText, 90000, "the book of boxes shown")
        // The boxes drawn, the photograph decoded and drawn.
        wait(5000)
        const shown = testTools.ownResidentMb()
        compare(opened[0].ends.join(", "), "", "the plain book beside the boxes was ended")
        verify(!findChild(opened[0].view, "epubController").epubDataModel.shownAsTooLarge(0),
               "the plain book's chapter is refused")
        shows(opened[0], plainText, 20000, "the plain book reads on")
        console.log("beside: the book of boxes ended " + (opened[1].ends.join(", ") || "never"))
        view = null
        for (const one of opened)
            one.view.destroy()
        wait(5000)
        console.log("beside: before " + Math.round(before) + " MB, shown " + Math.round(shown) + " MB, closed "
                    + Math.round(testTools.ownResidentMb()) + " MB")
    }

    // Run apart by the test above; skipped in the run of every test.
    function test_z_form_apart() {
        if (testTools.apart() !== "BookStyles::test_z_form_apart")
            skip("runs in a process of its own")
        const made = JSON.parse(testTools.apartRow())
        const window = testCase.Window.window
        window.width = made.width
        window.height = made.height
        testCase.width = made.width
        testCase.height = made.height
        // The program with a book open and closed, as before this one.
        open(made.book, 0, made.width, made.height)
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the plain chapter shown")
        view.destroy()
        view = null
        wait(2000)
        const before = testTools.ownResidentMb()
        open(made.book, 1, made.width, made.height)
        const ends = []
        child("renderProcessWatch").ended.connect(function (pid, reason) { ends.push(reason); afterEnd.watchFor(8000) })
        // The frames the window is handed (nothing else in it moves): when
        // the last came, and the longest wait for one since the chapter was
        // asked for.
        const frames = { last: Date.now(), longest: 0 }
        const framed = function () {
            const now = Date.now()
            frames.longest = Math.max(frames.longest, now - frames.last)
            frames.last = now
        }
        window.frameSwapped.connect(framed)
        // A page the watch may end (at any moment from here) is brought back
        // with the notice for the chapter blamed, or not at all if it is
        // ended again: what is read of it is then what it shows, if anything.
        const ended = () => made.mayBeEnded && ends.length > 0
        const read = function (message) {
            for (let waited = 0; waited < 60000; waited += 100) {
                const text = chapterText(1)
                if (text !== "")
                    return text
                wait(100)
            }
            verify(ended(), message)
            return ""
        }
        const drawsNothingApart = function (when, text) {
            const computed = text.indexOf(boxesText) !== -1 ? String(computedSurfaces(1)) : ""
            console.log("computed surfaces " + when + ": " + computed)
            if (!/ of /.test(computed) && ended()) {
                console.log("styles book: the page ended by the watch " + when + " (" + ends.join(", ") + ")")
                return false
            }
            verify(/^0 of \d+$/.test(computed),
                   "what the engine computes draws nothing apart " + when + ": " + computed)
            // A framed document's elements are among those read.
            verify(!made.framed || Number(computed.split(" of ")[1]) > made.framed,
                   "the framed document's boxes are read: " + computed)
            return true
        }
        const text = read("the chapter of boxes shown")
        verify(text.indexOf(boxesText) !== -1 || ended(), "the chapter of boxes reads: " + text)
        // The page drawn once shown: its frames have stopped. Hundreds of
        // page-sized blurred drawings take seconds of a processor to draw
        // once, paused or not (on two processors, 8.5 s after the chapter
        // was shown, its frames 5 s and 9.5 s in, and nothing after), where
        // a page drawing them again and again hands over a frame each time
        // it has drawn them: drawn, once no frame came for twice the
        // longest wait for one (2 s at least). A page the watch ended
        // meanwhile is waited for as it comes back.
        const drawn = function () {
            for (const from = Date.now(); Date.now() - from < 60000;) {
                const endsBefore = ends.length
                const quiet = Math.max(2000, 2 * frames.longest)
                while (Date.now() - frames.last < quiet && Date.now() - from < 60000)
                    wait(100)
                if (ends.length === endsBefore)
                    return
                read("the chapter of boxes shown again")
            }
        }
        // Once ended, the page comes back with the chapter alone, tried on
        // its own; once it rests so, the rest of the book is loaded around
        // it again, and the chapter laid out and drawn anew.
        // Drawn, and whole again after an end (which may come while it is
        // drawn): the page drawn once more with the book around it.
        const drawnWhole = function () {
            for (let tries = 0; tries < 4; ++tries) {
                const endsBefore = ends.length
                if (ends.length > 0)
                    tryVerify(() => settled()
                                    && controller().loadedChaptersMetaInfo.filter(e => e.ready).length === 2,
                              60000, "the rest of the book around the chapter again, once it rested alone")
                drawn()
                if (ends.length === endsBefore)
                    return
            }
        }
        if (drawsNothingApart("as shown", text)) {
            // The animations have run, and the boxes been drawn.
            if (made.rests)
                drawnWhole()
            else
                drawn()
            if (made.rests) {
                // Drawn once: what it takes from here is what it keeps
                // taking (of the page that came back, if the watch ended
                // it meanwhile, the book whole again around it).
                let endsBefore = ends.length
                let busyBefore = child("renderProcessWatch").busyMs
                let clock = Date.now()
                wait(3000)
                for (let tries = 0; ends.length !== endsBefore && tries < 3; ++tries) {
                    read("the chapter of boxes shown again")
                    drawnWhole()
                    endsBefore = ends.length
                    busyBefore = child("renderProcessWatch").busyMs
                    clock = Date.now()
                    wait(3000)
                }
                const paused = runInPage("(function(){var f=document.getElementById('chapter-frame-1');"
                                         + "try{var all=f.contentDocument.getElementsByTagNameNS('http://www.w3.org/2000/svg','svg'),n=0;"
                                         + "for(var i=0;i<all.length;++i)if(all[i].animationsPaused())++n;"
                                         + "return n+' of '+all.length}catch(e){return 'error: '+e}})()")
                console.log("styles book: drawings paused " + paused)
                verify(/^(\d+) of \1$/.test(String(paused)), "every drawing paused: " + paused)
                // Nothing animates: the page rests once shown (the busy time
                // is the renderer's and what the compositor drew for it).
                const busy = child("renderProcessWatch").busyMs - busyBefore
                const share = Math.round(100 * busy / (Date.now() - clock))
                console.log("styles book: busy " + busy + " ms, " + share + " % of a processor once shown")
                verify(share < 25, "the page rests once shown: " + share + " % of a processor")
            }
            const later = read("the chapter of boxes still shown")
            verify(later.indexOf(boxesText) !== -1 || ended(), "the chapter of boxes still reads: " + later)
            drawsNothingApart("once drawn", later)
        }
        const shown = testTools.ownResidentMb()
        if (ends.length > 0) {
            tryVerify(() => !afterEnd.running, 20000, "sampled after the end")
            console.log("styles book: after the end " + Math.round(afterEnd.peakMb) + " MB")
        }
        view.destroy()
        view = null
        wait(5000)
        console.log("styles book: before " + Math.round(before) + " MB, shown " + Math.round(shown) + " MB, closed "
                    + Math.round(testTools.ownResidentMb()) + " MB")
    }

    // ---- HTML that leaves its opening tags out -----------------------------------
    //
    // HTML needs none of html, head or body: a chapter served as HTML may
    // open with its <meta>, <title>, <link> or <style>, with text, behind a
    // byte order mark, or with <html> and no <head>. Whatever it opens
    // with, the reader's guard and its style sheets lead it, and so they do
    // the same document in a frame (plain, or sandboxed without
    // 'allow-same-origin', whose document may read nothing of the chapter)
    // of an XHTML chapter and of an HTML one. Page-sized boxes under
    // opacity with children moved by a 2D transform, which took the
    // program's own process to 947 MB (300) and 2.9 GB (1,000) where the
    // guard was left out.
    readonly property string leadingRules:
        "@keyframes move { from { transform: translateX(0) } to { transform: translateX(10px) } }\n"
        + ".b { " + box + "opacity: 0.99 }\n"
        + ".b i, .b u { " + childBox + "display: block; animation: move 1s infinite alternate }\n"
    function leadingDocument(shape, count) {
        const boxes = "<p>" + boxesText + "</p>" + repeated("<div class=\"b\"><i></i><u></u></div>", count)
        const style = "<style>" + leadingRules + "</style>"
        switch (shape) {
        case "meta":
            return "<!DOCTYPE html><meta charset=\"utf-8\"><title>t</title>" + style + boxes
        case "title":
            return "<!DOCTYPE html><title>t</title>" + style + boxes
        case "link":
            return "<!DOCTYPE html><link rel=\"stylesheet\" href=\"boxes.css\"><html><head><title>t</title></head><body>"
                   + boxes + "</body></html>"
        case "style":
            return "<!DOCTYPE html><style>@import url(boxes.css) layer(book);</style><html><body>" + boxes
                   + "</body></html>"
        case "text":
            return boxesText + style + boxes.substring(("<p>" + boxesText + "</p>").length)
        case "mark":
            return "\ufeff" + style + boxes
        case "html":
            return "<!DOCTYPE html><html lang=\"en\">" + style + "<body>" + boxes + "</body></html>"
        }
        return ""
    }
    // Where the document is shown: the chapter itself, or a frame of an
    // XHTML or an HTML chapter, plain or sandboxed.
    readonly property var leadingPlaces: ["chapter", "xhtml frame", "xhtml sandboxed frame", "html frame",
                                          "html sandboxed frame"]
    function leadingBook(shape, count) {
        const doc = leadingDocument(shape, count)
        const frame = function (sandboxed) {
            return "<p>" + boxesText + "</p><iframe src=\"framed.html\"" + (sandboxed ? " sandbox=\"\"" : "")
                   + " style=\"border: 0; width: 95vw; height: 95vh\"></iframe>"
        }
        const htmlChapter = function (body) {
            return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>"
        }
        const spine = [plainChapter,
                       { file: "direct.html", content: doc, type: "text/html" },
                       { file: "frame.xhtml", content: xhtml("", frame(false)) },
                       { file: "sandboxed.xhtml", content: xhtml("", frame(true)) },
                       { file: "frame.html", content: htmlChapter(frame(false)), type: "text/html" },
                       { file: "sandboxed.html", content: htmlChapter(frame(true)), type: "text/html" }]
        const extra = [{ file: "framed.html", content: doc, type: "text/html" },
                       { file: "boxes.css", content: leadingRules, type: "text/css" }]
        return writeBook("leading-" + shape + "-" + count + ".epub", spine, extra)
    }
    function test_leading_shapes_data() {
        const which = testTools.environment("PAPERLOOM_TEST_STYLE_ROWS")
        const shapes = which === "thousand" ? ["meta", "link", "html"]
                                            : ["meta", "title", "link", "style", "text", "mark", "html"]
        const count = which === "thousand" ? 1000 : 300
        return shapes.map(shape => ({ tag: "an HTML chapter opening with " + shape + ", " + count + " boxes",
                                      shape: shape, count: count }))
    }
    function test_leading_shapes(data) {
        const which = testTools.environment("PAPERLOOM_TEST_STYLE_ROWS")
        if (which !== "" && which !== "thousand")
            skip("the suite's rows and the thousand boxes'")
        const book = leadingBook(data.shape, data.count)
        verify(book !== "", "book written")
        // Past 2.5 GB the run is ended: the unguarded thousand took 2.9 GB.
        const run = testTools.runApartWatched("BookStyles::test_z_leading_apart",
                                              JSON.stringify({ book: book, count: data.count }), 300000, 2560)
        const lines = run.output.split("\n").filter(line => /leading |renderwatch|FAIL!|Loc:/.test(line))
        const said = "peak of the program and its web processes " + Math.round(run.peakMb) + " MB, of the program alone "
                     + Math.round(run.ownPeakMb) + " MB, in " + run.ms + " ms\n" + lines.join("\n")
        console.log(data.tag + ": " + said)
        runsApart.push(data.tag + ": own peak " + Math.round(run.ownPeakMb) + " MB, peak " + Math.round(run.peakMb) + " MB")
        holds(data.tag, run, run.finished && run.exitCode === 0, "the run apart: " + said + "\n"
                                + run.output.substring(run.output.length - 3000))
        holds(data.tag, run, run.ownPeakMb <= 600, "the program's own peak: " + said)
        holds(data.tag, run, run.peakMb < 1024, "the peak: " + said)
        for (const place of leadingPlaces) {
            const measured = new RegExp("leading " + place + ": before (\\d+) MB, shown (\\d+) MB, peak (\\d+) MB, "
                                        + "closed (\\d+) MB").exec(run.output)
            holds(data.tag, run, measured, "the " + place + " measured: " + said)
            holds(data.tag, run, Number(measured[3]) <= 600, "the " + place + " shown: " + measured[0])
            holds(data.tag, run, Number(measured[4]) <= 400, "the " + place + " after: " + measured[0])
        }
    }
    // Run apart by the test above; skipped in the run of every test. Each
    // place in turn, in a view of its own: shown, sampled while it is, its
    // computed styles read (a sandboxed frame's document is out of any
    // reach of the chapter's: its figures tell), and closed.
    Timer {
        id: leadingSampler
        interval: 250
        repeat: true
        property real peakMb: 0
        onTriggered: peakMb = Math.max(peakMb, testTools.ownResidentMb())
    }
    function test_z_leading_apart() {
        if (testTools.apart() !== "BookStyles::test_z_leading_apart")
            skip("runs in a process of its own")
        const made = JSON.parse(testTools.apartRow())
        open(made.book, 0, testCase.width, testCase.height)
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the plain chapter shown")
        view.destroy()
        view = null
        wait(2000)
        // Every place measured, what failed told at the end.
        const failed = []
        const check = function (condition, message) {
            if (!condition)
                failed.push(message)
        }
        for (let i = 0; i < leadingPlaces.length; ++i) {
            const place = leadingPlaces[i]
            const index = i + 1
            const before = testTools.ownResidentMb()
            leadingSampler.peakMb = before
            leadingSampler.start()
            open(made.book, index, testCase.width, testCase.height)
            const ends = []
            child("renderProcessWatch").ended.connect(function (pid, reason) { ends.push(reason) })
            waitForText(index, text => text.indexOf(boxesText) !== -1, 60000, "the " + place + " shown")
            // The animations would have run, and the boxes been drawn.
            wait(3000)
            const computed = String(computedSurfaces(index))
            const framedRead = place.indexOf("sandboxed") < 0 && place !== "chapter"
            console.log("leading " + place + ": computed surfaces " + computed)
            check(/^0 of \d+$/.test(computed), "what the engine computes in the " + place + " draws nothing apart: "
                                               + computed)
            // The framed document's boxes are among those read, where the
            // chapter may read them.
            const total = Number(computed.split(" of ")[1])
            check(!framedRead || total > 3 * made.count, "the framed document's boxes are read: " + computed)
            // The guard held it, not the check: no element of the book's
            // was given the reader's inline value.
            const fixed = String(runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                + "function count(doc){var n=doc.querySelectorAll('[style*=\"animation\"]').length,"
                + "inner=doc.querySelectorAll('iframe, object');for(var i=0;i<inner.length;++i){"
                + "try{if(inner[i].contentDocument)n+=count(inner[i].contentDocument)}catch(e){}}return n}"
                + "try{return String(count(f.contentDocument))}catch(e){return 'error: '+e}})()"))
            check(fixed === "0", "elements of the " + place + " the reader's check had to stop: " + fixed)
            // Nothing animates, where no script of the chapter's may look
            // (a sandboxed frame) too: the page rests once shown.
            const busyBefore = child("renderProcessWatch").busyMs
            const clock = Date.now()
            wait(2000)
            const share = Math.round(100 * (child("renderProcessWatch").busyMs - busyBefore) / (Date.now() - clock))
            console.log("leading " + place + ": " + share + " % of a processor once shown")
            check(share < 50, "the " + place + " keeps " + share + " % of a processor busy once shown")
            check(ends.length === 0, "the watch ended the " + place + ": " + ends.join(", "))
            check(chapterText(index).indexOf(boxesText) !== -1, "the reader no longer shows the " + place)
            const shown = testTools.ownResidentMb()
            view.destroy()
            view = null
            wait(2500)
            leadingSampler.stop()
            console.log("leading " + place + ": before " + Math.round(before) + " MB, shown " + Math.round(shown)
                        + " MB, peak " + Math.round(leadingSampler.peakMb) + " MB, closed "
                        + Math.round(testTools.ownResidentMb()) + " MB")
        }
        verify(failed.length === 0, failed.join("; "))
    }

    // ---- Marquees ------------------------------------------------------------------
    //
    // A marquee moves its content by an animation of the engine's own inside
    // the element, which no style of the reader's reaches: page-sized boxes
    // under opacity, each holding two marquees, kept the compositor drawing
    // layers in the program's own process (626 MB at 300 boxes, 966 MB at
    // 500, in this view). Every document the book scheme serves comes
    // without one, in a chapter (XHTML and HTML), in plain and sandboxed
    // frames of either and in an object: the boxes are drawn once and rest,
    // their words read and stand still. PAPERLOOM_TEST_LAYERS_OUT=motion
    // serves the marquees as the book wrote them.
    readonly property string marqueeText: "Words that would move."
    function marqueeDocument(html, count) {
        const style = "<style>.b { " + box + "opacity: 0.99 }</style>"
        const boxes = "<p>" + boxesText + "</p>"
                      + repeated("<div class=\"b\"><marquee scrollamount=\"1\">" + marqueeText + "</marquee>"
                                 + "<marquee scrollamount=\"1\" behavior=\"alternate\">" + marqueeText
                                 + "</marquee></div>", count)
        return html ? "<!DOCTYPE html><html><head><title>t</title>" + style + "</head><body>" + boxes + "</body></html>"
                    : xhtml(style, boxes)
    }
    readonly property var marqueePlaces: ["xhtml chapter", "html chapter", "xhtml frame", "xhtml sandboxed frame",
                                          "html frame", "html sandboxed frame", "object"]
    function marqueeBook(count) {
        const frame = function (src, sandboxed) {
            return "<p>" + boxesText + "</p><iframe src=\"" + src + "\"" + (sandboxed ? " sandbox=\"\"" : "")
                   + " style=\"border: 0; width: 95vw; height: 95vh\"></iframe>"
        }
        const htmlChapter = function (body) {
            return "<!DOCTYPE html><html><head><title>t</title></head><body>" + body + "</body></html>"
        }
        const spine = [plainChapter,
                       { file: "direct.xhtml", content: marqueeDocument(false, count) },
                       { file: "direct.html", content: marqueeDocument(true, count), type: "text/html" },
                       { file: "frame.xhtml", content: xhtml("", frame("framed.xhtml", false)) },
                       { file: "sandboxed.xhtml", content: xhtml("", frame("framed.xhtml", true)) },
                       { file: "frame.html", content: htmlChapter(frame("framed.html", false)), type: "text/html" },
                       { file: "sandboxed.html", content: htmlChapter(frame("framed.html", true)), type: "text/html" },
                       { file: "object.xhtml",
                         content: xhtml("", "<p>" + boxesText + "</p><object data=\"framed.xhtml\" "
                                            + "type=\"application/xhtml+xml\" style=\"width: 95vw; height: 95vh\"></object>") }]
        const extra = [{ file: "framed.xhtml", content: marqueeDocument(false, count), type: "application/xhtml+xml" },
                       { file: "framed.html", content: marqueeDocument(true, count), type: "text/html" }]
        return writeBook("marquees-" + count + ".epub", spine, extra)
    }
    function test_marquee_boxes_data() {
        const size = testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") === "large" ? [1920, 1200] : [1000, 700]
        return [200, 300, 500, 1000].map(count => ({ tag: "boxes of two marquees each, " + count + " at " + size[0]
                                                          + "x" + size[1], count: count, width: size[0], height: size[1] }))
    }
    function test_marquee_boxes(data) {
        const which = testTools.environment("PAPERLOOM_TEST_STYLE_ROWS")
        if (which !== "")
            skip("the suite's rows")
        const book = marqueeBook(data.count)
        verify(book !== "", "book written")
        const run = testTools.runApartWatched("BookStyles::test_z_marquee_apart",
                                              JSON.stringify({ book: book, count: data.count, width: data.width,
                                                               height: data.height }), 300000, 2560)
        const lines = run.output.split("\n").filter(line => /marquee |renderwatch|FAIL!|Loc:/.test(line))
        const said = "peak of the program and its web processes " + Math.round(run.peakMb) + " MB, of the program alone "
                     + Math.round(run.ownPeakMb) + " MB, in " + run.ms + " ms\n" + lines.join("\n")
        console.log(data.tag + ": " + said)
        runsApart.push(data.tag + ": own peak " + Math.round(run.ownPeakMb) + " MB, peak " + Math.round(run.peakMb) + " MB")
        holds(data.tag, run, run.finished && run.exitCode === 0, "the run apart: " + said + "\n"
                                + run.output.substring(run.output.length - 3000))
        holds(data.tag, run, run.ownPeakMb <= 600, "the program's own peak: " + said)
        for (const place of marqueePlaces) {
            const measured = new RegExp("marquee " + place + ": before (\\d+) MB, shown (\\d+) MB, peak (\\d+) MB, "
                                        + "closed (\\d+) MB").exec(run.output)
            holds(data.tag, run, measured, "the " + place + " measured: " + said)
            holds(data.tag, run, Number(measured[3]) <= 600, "the " + place + " shown: " + measured[0])
            holds(data.tag, run, Number(measured[4]) - Number(measured[1]) <= 128, "the " + place + " after: " + measured[0])
        }
    }
    // The marquees of a chapter's frame and of the documents it frames, as
    // far as the chapter may read them (a sandboxed frame's are out of its
    // reach: the pictures and the processor's time tell there).
    function marqueesIn(index) {
        return String(runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
            + "function count(doc){var n=doc.getElementsByTagNameNS('http://www.w3.org/1999/xhtml','marquee').length,"
            + "inner=doc.querySelectorAll('iframe, object');for(var i=0;i<inner.length;++i){"
            + "try{if(inner[i].contentDocument)n+=count(inner[i].contentDocument)}catch(e){}}return n}"
            + "try{return String(count(f.contentDocument))}catch(e){return 'error: '+e}})()"))
    }
    // Where the first words of a marquee are drawn, in a chapter's frame
    // or in the first document it frames that the chapter may read: the
    // engine moves a marquee's words by a transform inside it, which a
    // range over them is measured through.
    function marqueeWordsAt(index) {
        return String(runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
            + "function find(doc){var w=doc.createTreeWalker(doc.body||doc.documentElement,4),t;"
            + "while((t=w.nextNode()))if(t.data.indexOf(" + JSON.stringify(marqueeText) + ")>=0){"
            + "var r=doc.createRange();r.selectNodeContents(t);var b=r.getBoundingClientRect();"
            + "return Math.round(b.left*10)+','+Math.round(b.top*10)}"
            + "var inner=doc.querySelectorAll('iframe, object');for(var i=0;i<inner.length;++i){"
            + "try{if(inner[i].contentDocument){var got=find(inner[i].contentDocument);if(got)return got}}catch(e){}}"
            + "return ''}"
            + "try{return find(f.contentDocument)}catch(e){return 'error: '+e}})()"))
    }
    // Run apart by the test above; skipped in the run of every test. Each
    // place in turn, in a view of its own: shown, sampled while it is, its
    // marquees' words measured a second apart, and closed.
    function test_z_marquee_apart() {
        if (testTools.apart() !== "BookStyles::test_z_marquee_apart")
            skip("runs in a process of its own")
        const made = JSON.parse(testTools.apartRow())
        if (made.width) {
            const window = testCase.Window.window
            window.width = made.width
            window.height = made.height
            testCase.width = made.width
            testCase.height = made.height
        }
        open(made.book, 0, testCase.width, testCase.height)
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the plain chapter shown")
        view.destroy()
        view = null
        wait(2000)
        const failed = []
        const check = function (condition, message) {
            if (!condition)
                failed.push(message)
        }
        for (let i = 0; i < marqueePlaces.length; ++i) {
            const place = marqueePlaces[i]
            const index = i + 1
            const before = testTools.ownResidentMb()
            leadingSampler.peakMb = before
            leadingSampler.start()
            open(made.book, index, testCase.width, testCase.height)
            const ends = []
            child("renderProcessWatch").ended.connect(function (pid, reason) { ends.push(reason) })
            waitForText(index, text => text.indexOf(boxesText) !== -1, 60000, "the " + place + " shown")
            wait(3000)
            const marquees = marqueesIn(index)
            console.log("marquee " + place + ": marquees left " + marquees)
            check(marquees === "0",
                  "marquees of the " + place + " served: " + marquees)
            // Nothing moves: the words stand where they were a second
            // before (where the chapter may read them), and the page rests.
            const first = marqueeWordsAt(index)
            const busyBefore = child("renderProcessWatch").busyMs
            const clock = Date.now()
            wait(1000)
            const second = marqueeWordsAt(index)
            const still = first === second
            wait(1000)
            const share = Math.round(100 * (child("renderProcessWatch").busyMs - busyBefore) / (Date.now() - clock))
            console.log("marquee " + place + ": words at " + first + " then " + second + ", " + share
                        + " % of a processor once shown")
            check(still, "the " + place + " moves")
            check(share < 50, "the " + place + " keeps " + share + " % of a processor busy once shown")
            check(ends.length === 0, "the watch ended the " + place + ": " + ends.join(", "))
            const text = chapterText(index)
            check(text.indexOf(boxesText) !== -1, "the reader no longer shows the " + place + ": " + text)
            check(index > 2 || text.indexOf(marqueeText) !== -1, "the " + place + "'s words read: " + text.substring(0, 200))
            const shown = testTools.ownResidentMb()
            view.destroy()
            view = null
            wait(2500)
            leadingSampler.stop()
            console.log("marquee " + place + ": before " + Math.round(before) + " MB, shown " + Math.round(shown)
                        + " MB, peak " + Math.round(leadingSampler.peakMb) + " MB, closed "
                        + Math.round(testTools.ownResidentMb()) + " MB")
        }
        verify(failed.length === 0, failed.join("; "))
    }
    // A plain chapter with one marquee: its words are drawn where the book
    // put them, and stay there.
    function test_one_marquee_drawn_still() {
        if (testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") !== "")
            skip("the suite's rows")
        const book = writeBook("one-marquee.epub",
                               [{ file: "one.xhtml",
                                  content: xhtml("", "<p id=\"text\">" + plainText + "</p><marquee scrollamount=\"20\" "
                                                     + "style=\"font-size: 40px\">" + marqueeText + "</marquee>"
                                                     + "<p>After.</p>") },
                                { file: "one.html", type: "text/html",
                                  content: "<!DOCTYPE html><title>t</title><p id=\"text\">" + plainText + "</p>"
                                           + "<p id=\"outer\"><marquee><p>" + marqueeText + "</p></marquee></p>" }], [])
        verify(book !== "", "book written")
        open(book, 0, testCase.width, testCase.height)
        const text = waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the chapter shown")
        verify(text.indexOf(marqueeText) !== -1, "the marquee's words read: " + text)
        wait(500)
        const first = marqueeWordsAt(0)
        wait(700)
        const second = marqueeWordsAt(0)
        verify(/^-?\d+,-?\d+$/.test(first), "the marquee's words measured: " + first)
        compare(second, first, "the marquee's words stand still")
        compare(marqueesIn(0), "0", "marquees served")
        // Drawn where the book put them: after the first paragraph, on the
        // page, in the reader's text colour.
        const where = runInPage("(function(){var d=document.getElementById('chapter-frame-0').contentDocument;"
                                + "var r=d.getElementsByTagName('p')[0].nextElementSibling.getBoundingClientRect();"
                                + "return [Math.round(r.left),Math.round(r.top),Math.round(r.width),Math.round(r.height)].join(',')})()")
        const box = String(where).split(",").map(Number)
        verify(box.length === 4 && box[2] > 0 && box[3] >= 40 && box[0] >= 0 && box[0] < testCase.width,
               "the marquee's words are on the page: " + where)
        view.destroy()
        view = null
        // HTML builds the tree of the element it is served as as it would
        // the marquee's: a paragraph in it stays in the paragraph around it
        // (the depth the reader counted is the depth the engine builds).
        open(book, 1, testCase.width, testCase.height)
        const html = waitForText(1, text => text.indexOf(plainText) !== -1, 60000, "the HTML chapter shown")
        verify(html.indexOf(marqueeText) !== -1, "the marquee's words read: " + html)
        compare(String(runInPage("(function(){var d=document.getElementById('chapter-frame-1').contentDocument;"
                                 + "var o=d.getElementById('outer');return o.getElementsByTagName('p').length+' '"
                                 + "+o.firstElementChild.localName+' '+(o.firstElementChild instanceof d.defaultView.HTMLUnknownElement)})()")),
                "1 applet true", "the tree built around the marquee's content")
        compare(marqueesIn(1), "0", "marquees served")
        view.destroy()
        view = null
    }

    // ---- What else the engine moves by itself ---------------------------------------
    //
    // Every other element the engine moves without a style of the book's,
    // by the hundred under page-sized translucent boxes: animated GIF, PNG
    // and WebP pictures, a drawing animated by SVG's own animations shown
    // as a picture (beyond any script), progress bars without a value,
    // details opened, a caret in editable content and form controls, alone
    // and together (the words of a control after another were kept on a
    // layer of their own where they could take subpixel antialiasing, and
    // each box became a surface of the page's size). None makes a layer of
    // its own for the compositor: each is drawn within its box, in the
    // page's own tiles, so the program's own process stays
    // within the page's bound and gives back what it held when the book is
    // closed, and the reader reads on. What keeps drawing is the watch's to
    // bound (a page shown that keeps a processor half busy is ended).
    readonly property var movingMembers: ["gif", "png", "webp", "svg picture", "progress", "details", "caret",
                                          "text field", "text field focused", "range", "select", "button",
                                          "checkbox", "controls", "slider, list and button", "lists and button"]
    function movingBook(member, count) {
        const pictures = { "gif": "a.gif", "png": "a.png", "webp": "a.webp", "svg picture": "d.svg" }
        let unit = ""
        if (pictures[member])
            unit = "<img src=\"" + pictures[member] + "\" alt=\"\" style=\"width: 40vw; height: 40vh\"/>"
        else if (member === "progress")
            unit = "<progress></progress><progress></progress>"
        else if (member === "details")
            unit = "<details open=\"\"><summary>Summary</summary><p>Inside.</p></details>"
        else if (member === "caret")
            unit = "<div contenteditable=\"true\" autofocus=\"\">Editable.</div>"
        else if (member === "text field")
            unit = "<input type=\"text\" value=\"Text.\"/>"
        else if (member === "text field focused")
            unit = "<input type=\"text\" value=\"Text.\" autofocus=\"\"/>"
        else if (member === "range")
            unit = "<input type=\"range\"/>"
        else if (member === "select")
            unit = "<select><option>a</option><option>b</option></select>"
        else if (member === "button")
            unit = "<button>b</button>"
        else if (member === "checkbox")
            unit = "<input type=\"checkbox\" checked=\"\"/>"
        else if (member === "controls")
            unit = "<input type=\"text\" autofocus=\"\"/><input type=\"range\"/><select><option>a</option></select>"
                   + "<button>b</button><input type=\"checkbox\" checked=\"\"/>"
        else if (member === "slider, list and button")
            unit = "<input type=\"range\"/><select><option>a</option></select><button>b</button>"
        else if (member === "lists and button")
            unit = "<select><option>a</option></select><select><option>a</option></select><button>b</button>"
        const chapter = { file: "moving.xhtml",
                          content: xhtml("<style>.b { " + box + "opacity: 0.99 }</style>",
                                         "<p>" + boxesText + "</p>" + repeated("<div class=\"b\">" + unit + "</div>", count)) }
        const extra = [{ file: "a.gif", content: testTools.animatedPicture("GIF", 1, 1), type: "image/gif" },
                       { file: "a.png", content: testTools.animatedPicture("PNG", 64, 64), type: "image/png" },
                       { file: "a.webp", content: testTools.animatedPicture("WEBP", 64, 64), type: "image/webp" },
                       { file: "d.svg", type: "image/svg+xml",
                         content: "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300\" height=\"200\">"
                                  + "<rect width=\"300\" height=\"200\" fill=\"#eee\"><animate attributeName=\"x\" "
                                  + "from=\"0\" to=\"50\" dur=\"1s\" repeatCount=\"indefinite\"/></rect></svg>" }]
        return writeBook("moving-" + member.replace(" ", "-") + "-" + count + ".epub", [plainChapter, chapter], extra)
    }
    function test_self_moving_data() {
        const which = testTools.environment("PAPERLOOM_TEST_STYLE_ROWS")
        const size = which === "large" ? [1920, 1200] : [1000, 700]
        return movingMembers.map(member => ({ tag: member + ", 300 boxes at " + size[0] + "x" + size[1], member: member,
                                              count: 300, width: size[0], height: size[1] }))
    }
    function test_self_moving(data) {
        const which = testTools.environment("PAPERLOOM_TEST_STYLE_ROWS")
        if (which !== "")
            skip("the suite's rows")
        const book = movingBook(data.member, data.count)
        verify(book !== "", "book written")
        const run = testTools.runApartWatched("BookStyles::test_z_moving_apart",
                                              JSON.stringify({ book: book, width: data.width, height: data.height }),
                                              180000, 2560)
        const lines = run.output.split("\n").filter(line => /moving |renderwatch|FAIL!|Loc:/.test(line))
        const said = "peak of the program and its web processes " + Math.round(run.peakMb) + " MB, of the program alone "
                     + Math.round(run.ownPeakMb) + " MB, in " + run.ms + " ms\n" + lines.join("\n")
        console.log(data.tag + ": " + said)
        runsApart.push(data.tag + ": own peak " + Math.round(run.ownPeakMb) + " MB, peak " + Math.round(run.peakMb)
                       + " MB; " + lines.filter(line => /moving book/.test(line)).join(" "))
        holds(data.tag, run, run.finished && run.exitCode === 0, "the run apart: " + said + "\n"
                                + run.output.substring(run.output.length - 3000))
        holds(data.tag, run, run.ownPeakMb <= 600, "the program's own peak: " + said)
        const closed = /moving book: before (\d+) MB, shown (\d+) MB, closed (\d+) MB/.exec(run.output)
        holds(data.tag, run, closed, "the program's memory around the book")
        holds(data.tag, run, Number(closed[3]) - Number(closed[1]) <= 128, closed[0])
    }
    // Run apart by the test above; skipped in the run of every test.
    function test_z_moving_apart() {
        if (testTools.apart() !== "BookStyles::test_z_moving_apart")
            skip("runs in a process of its own")
        const made = JSON.parse(testTools.apartRow())
        const window = testCase.Window.window
        window.width = made.width
        window.height = made.height
        testCase.width = made.width
        testCase.height = made.height
        open(made.book, 0, made.width, made.height)
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the plain chapter shown")
        view.destroy()
        view = null
        wait(2000)
        const before = testTools.ownResidentMb()
        open(made.book, 1, made.width, made.height)
        const ends = []
        child("renderProcessWatch").ended.connect(function (pid, reason) { ends.push(reason) })
        waitForText(1, text => text.indexOf(boxesText) !== -1, 60000, "the chapter shown")
        wait(3000)
        const busyBefore = child("renderProcessWatch").busyMs
        const clock = Date.now()
        wait(3000)
        const share = Math.round(100 * (child("renderProcessWatch").busyMs - busyBefore) / (Date.now() - clock))
        const shown = testTools.ownResidentMb()
        console.log("moving book: " + share + " % of a processor once shown, ended " + (ends.join(", ") || "never"))
        // Shown again, if the watch ended it for what it kept drawing.
        const text = waitForText(1, text => text !== "", 60000, "the chapter still shown")
        verify(text.indexOf(boxesText) !== -1 || text === notice, "the chapter reads: " + text.substring(0, 200))
        view.destroy()
        view = null
        wait(5000)
        console.log("moving book: before " + Math.round(before) + " MB, shown " + Math.round(shown) + " MB, closed "
                    + Math.round(testTools.ownResidentMb()) + " MB")
    }

    // A chapter of plain HTML that leaves html, head and body out is drawn
    // as the same chapter with them written out: the reader's style sheets
    // lead both.
    function test_leading_tags_left_out_drawn_as_before() {
        if (testTools.environment("PAPERLOOM_TEST_STYLE_ROWS") !== "")
            skip("the suite's rows")
        const head = "<meta charset=\"utf-8\"><title>t</title><style>.o { opacity: 0.6; background: #c33; "
                     + "width: 200px; height: 80px }</style>"
        const body = "<p id=\"text\">" + plainText + "</p><div class=\"o\"><p>Dim.</p></div>"
                     + "<p>A second paragraph, long enough to wrap across the width of the page at the reader's own "
                     + "margins and line height, whichever form the chapter takes.</p>"
        const book = writeBook("leading-drawn.epub",
                               [{ file: "bare.html", type: "text/html", content: "<!DOCTYPE html>" + head + body },
                                { file: "written.html", type: "text/html",
                                  content: "<!DOCTYPE html><html><head>" + head + "</head><body>" + body
                                           + "</body></html>" }], [])
        verify(book !== "", "book written")
        const pictures = []
        for (const index of [0, 1]) {
            open(book, index, testCase.width, testCase.height)
            waitForText(index, text => text.indexOf(plainText) !== -1, 60000, "chapter " + index + " shown")
            wait(500)
            pictures.push(grabImage(child("webView")))
            view.destroy()
            view = null
        }
        verify(pictures[0].equals(pictures[1]), "the chapter without its opening tags is drawn as the one with them")
    }
}
