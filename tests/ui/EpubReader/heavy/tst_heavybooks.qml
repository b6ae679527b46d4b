import QtQuick
import QtTest
import QtWebEngine
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import PaperloomTest

// Books of a few kilobytes that make the web engine take gigabytes or keep
// a processor busy, in the real document view: pictures that declare
// 20,000 by 20,000 pixels (in the chapter, in an SVG drawing, as a style's
// background), ten million SVG instances, chapters of style sheets each just
// under what one chapter may have, turned through, and a blur that never
// stops drawing. Each row runs in a process of its own while this one
// samples the memory of that process and of the engine's processes below
// it: the peak stays under a gigabyte, the chapter at fault shows the
// reader's notice that it is too large to show, and another chapter of the
// same book still reads, in the same view.
//
// Beside them, which chapter is blamed: a chapter that loads within the
// bound alone is readable, whatever the page held beside it when the watch
// ended it (a chapter that keeps drawing, ten million SVG instances loading
// beside a light chapter).
//
// The same rows run with the served budget taken out (layersOut.budget):
// the watch over the web processes holds alone. With the watch taken out
// (layersOut.watch), the rows of pictures, which the budget counts by the
// pixels they declare, show the budget holding alone.
TestCase {
    id: testCase
    name: "HeavyBooks"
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
    // A line for each run apart, told again once every test has run: a
    // suite's log keeps the end of a long test's output, where the middle,
    // which says what a failed row saw, may be cut.
    property var runsApart: []
    function runApart(name, row) {
        const run = testTools.runApartWatched(name, row, 180000, 2560)
        const told = /FAIL!|Loc:|plain book beside|books closed/
        const seen = run.output.split("\n").filter(line => told.test(line)).map(line => line.substring(0, 240))
        runsApart.push(name + ": " + JSON.stringify({ finished: run.finished, code: run.exitCode,
                                                       peak: Math.round(run.peakMb), own: Math.round(run.ownPeakMb),
                                                       ms: run.ms })
                       + (seen.length > 0 ? "\n    " + seen.slice(0, 3).join("\n    ") : ""))
        return run
    }
    function cleanupTestCase() {
        if (testTools.apart() === "" && runsApart.length > 0)
            console.log("runs apart, in order:\n" + runsApart.join("\n"))
    }
    // The page held from settling (scrolling, as the view takes it) but for
    // a moment every 2 s.
    Timer {
        id: flipper
        interval: 50
        repeat: true
        property var controller: null
        property real releasedAt: 0
        onTriggered: {
            const now = Date.now()
            const release = now - releasedAt >= 2000
            if (release)
                releasedAt = now
            controller.scrollingInProgress = !release
        }
    }
    // What a page's renderer may take whatever the page does: what a chapter
    // may take to load (12 s), and a second beside for the samples around
    // the end and what the renderer took before the watch began.
    readonly property int flipsBoundMs: 13000
    // The stretch over which the watch bounds it: twice that, what a
    // page takes that keeps half a processor busy.
    readonly property int busySpanMs: 24000
    readonly property string notice: "This chapter is too large to show."
    readonly property string plainText: "The rest of the book."

    // ---- The books -------------------------------------------------------------

    function xhtml(head, body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
               + "<head><title>t</title>" + head + "</head><body>" + body + "</body></html>"
    }
    // A book of the chapters given (file -> content) in the spine order
    // given, with `extra` entries (path -> content) beside them.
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
        for (const path in extra) {
            const type = path.endsWith(".png") ? "image/png" : path.endsWith(".css") ? "text/css" : "image/svg+xml"
            manifest += "<item id=\"x" + Object.keys(entries).length + "\" href=\"" + path + "\" media-type=\""
                        + type + "\"/>"
            entries["OEBPS/" + path] = extra[path]
        }
        entries["META-INF/container.xml"] =
            "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
            + "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
            + "</rootfiles></container>"
        entries["OEBPS/content.opf"] =
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
            + "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Heavy</dc:title>"
            + "<dc:language>en</dc:language></metadata><manifest>" + manifest + "</manifest><spine>" + itemrefs
            + "</spine></package>"
        return testTools.writeLargeBook(name, entries)
    }
    readonly property var plainChapter: ({ file: "plain.xhtml", content: xhtml("", "<p id=\"text\">" + plainText + "</p>") })
    // Ten groups of ten of the one before: 10^levels instances of a square.
    function svgInstances(levels) {
        let defs = "<g id=\"g0\"><rect width=\"1\" height=\"1\"/></g>"
        for (let i = 1; i <= levels; ++i) {
            defs += "<g id=\"g" + i + "\">"
            for (let j = 0; j < 10; ++j)
                defs += "<use href=\"#g" + (i - 1) + "\"/>"
            defs += "</g>"
        }
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><defs>" + defs
               + "</defs><use href=\"#g" + levels + "\"/></svg>"
    }

    // Boxes as large as the page, each drawn over a filter of what lies
    // behind it or blended into it: the engine's display compositor makes a
    // layer of the page's size for each, in this program's own process where
    // OpenGL is drawn by the processor, while the renderer stays small.
    function layeredBoxes(kind, count) {
        const effect = kind === "backdrop" ? "backdrop-filter: brightness(0.99)"
                                           : "background: rgba(200, 0, 0, 0.02); mix-blend-mode: multiply"
        const style = "<style>.b { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; "
                      + "will-change: transform; " + effect + " }</style>"
        let boxes = ""
        for (let i = 0; i < count; ++i)
            boxes += "<div class=\"b\"></div>"
        return { file: "heavy.xhtml", content: xhtml(style, "<p>Layers.</p>" + boxes) }
    }
    // A box of stacked shadows as large as the page, their blur animated
    // (a filter is no longer served: the shadows are drawn again at every
    // frame instead).
    function blurChapter() {
        const shadows = function (scale) {
            let list = []
            for (let i = 1; i <= 24; ++i)
                list.push("0 0 " + (i * 8 * scale) + "px " + (i * 2) + "px rgba(" + (i * 10) + ", 0, 0, 0.5)")
            return list.join(", ")
        }
        const style = "<style>@keyframes pulse { from { box-shadow: " + shadows(1) + " } to { box-shadow: "
                      + shadows(3) + " } }"
                      + " #blur { width: 90vw; height: 80vh; margin: 5vh auto; background: #36c;"
                      + " animation: pulse 0.5s infinite alternate }</style>"
        return { file: "heavy.xhtml", content: xhtml(style, "<p>A blur.</p><div id=\"blur\"></div>") }
    }

    // Page-sized pictures of one drawing whose blur SVG's own animation
    // moves: a picture's timeline is out of any script's reach, so the
    // engine draws every blur again at every frame.
    function drawingPicturesChapter(count) {
        let pictures = ""
        for (let i = 0; i < count; ++i)
            pictures += "<img class=\"d\" src=\"d.svg\" alt=\"\"/>"
        const style = "<style>img.d { position: absolute; top: 0; left: 0; width: 95vw; height: 95vh }</style>"
        return { file: "heavy.xhtml", content: xhtml(style, "<p>Drawings.</p>" + pictures) }
    }
    readonly property string animatedDrawing:
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"900\" height=\"600\" viewBox=\"0 0 900 600\">"
        + "<defs><filter id=\"f\"><feGaussianBlur stdDeviation=\"6\"/></filter></defs><g filter=\"url(#f)\">"
        + "<rect width=\"800\" height=\"500\" fill=\"#69c\"><animateTransform attributeName=\"transform\" "
        + "type=\"translate\" from=\"0 0\" to=\"40 20\" dur=\"1s\" repeatCount=\"indefinite\"/></rect></g></svg>"

    // Each heavy book: its chapters, the chapter at fault, and how the
    // reader comes to it (opened there, or turned to chapter after chapter).
    function heavyBook(row) {
        if (row === "backdrop" || row === "blend")
            return { chapter: 1, book: writeBook(row + ".epub", [plainChapter, layeredBoxes(row, 600)], {}) }
        if (row === "blur")
            return { chapter: 1, book: writeBook("blur.epub", [plainChapter, blurChapter()], {}) }
        if (row === "drawing-pictures")
            return { chapter: 1, flips: true, book: writeBook("drawing-pictures.epub",
                     [plainChapter, drawingPicturesChapter(300)], { "d.svg": animatedDrawing }) }
        const png = testTools.bilevelPng(20000, 20000)
        if (row === "pictures") {
            let pictures = ""
            const extra = {}
            for (let i = 0; i < 4; ++i) {
                pictures += "<p><img src=\"p" + i + ".png\" alt=\"\"/></p>"
                extra["p" + i + ".png"] = png
            }
            return { chapter: 1, book: writeBook("pictures.epub", [plainChapter,
                     { file: "heavy.xhtml", content: xhtml("", "<p>Four pictures.</p>" + pictures) }], extra) }
        }
        if (row === "instances")
            return { chapter: 1, book: writeBook("instances.epub", [plainChapter,
                     { file: "heavy.xhtml", content: xhtml("", "<p>Instances.</p>" + svgInstances(7)) }], {}) }
        if (row === "svg-image")
            return { chapter: 1, book: writeBook("svg-image.epub", [plainChapter,
                     { file: "heavy.xhtml", content: xhtml("", "<p>A drawing.</p><svg xmlns=\"http://www.w3.org/2000/svg\" "
                                                              + "width=\"400\" height=\"400\"><image href=\"p.png\" "
                                                              + "width=\"400\" height=\"400\"/></svg>") }],
                     { "p.png": png }) }
        if (row === "background")
            return { chapter: 1, book: writeBook("background.epub", [plainChapter,
                     { file: "heavy.xhtml", content: xhtml("", "<p>A background.</p><div style=\"width: 400px; "
                                                              + "height: 400px; background: url(p.png); "
                                                              + "background-size: cover\"></div>") }],
                     { "p.png": png }) }
        if (row === "styles") {
            // After a plain one, each chapter with a style sheet of its
            // own, just under what one chapter may have.
            const rule = "p { color: rgb(1, 2, 3); margin: 1px; }\n"
            const count = Math.floor((16 * 1024 * 1024 - 4096) / rule.length)
            const spine = [plainChapter]
            const extra = {}
            for (let i = 1; i < 12; ++i) {
                spine.push({ file: "c" + i + ".xhtml",
                             content: xhtml("<link rel=\"stylesheet\" type=\"text/css\" href=\"s" + i + ".css\"/>",
                                            "<p id=\"text\">Chapter " + i + ". " + plainText + "</p>") })
                extra["s" + i + ".css"] = { head: "/* sheet " + i + " */\n", unit: rule, count: count, tail: "" }
            }
            return { chapter: 0, turned: true, book: writeBook("styles.epub", spine, extra) }
        }
        return {}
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

    function open(book, chapter) {
        const props = {
            source: book, remoteId: -1, localId: 700, title: "heavy", languageCode: "en", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
            height: testCase.height
        }
        view = createTemporaryObject(viewComponent, testCase, props)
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
    // What the page answers, or undefined when it gives no answer within
    // a while: a page ended and loaded again drops what it was asked.
    function runInPage(js) {
        let done = false
        let answer
        child("webView").runJavaScript(js, ReaderScripts.world, function (result) { answer = result; done = true })
        for (let waited = 0; !done && waited < 10000; waited += 50)
            wait(50)
        return answer
    }
    // The text a chapter shows, once its frame is there and ready.
    function chapterText(index) {
        if (!settled() || !controller().loadedChaptersMetaInfo.some(e => e.index === index && e.ready))
            return ""
        const text = runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                               + "try{return f&&f.contentDocument&&f.contentDocument.body"
                               + "?f.contentDocument.body.innerText.trim():''}catch(e){return ''}})()")
        return text === undefined ? "" : String(text)
    }
    // Waits until the chapter shows a text that `accept` takes, and gives
    // that text. The text once seen is kept: tryVerify asks once more after
    // it held, and by then the page may be busy with the next chapter.
    function waitForText(index, accept, timeout, message) {
        let text = ""
        tryVerify(() => accept(text) || accept(text = chapterText(index)), timeout, message)
        return text
    }
    // Goes to the chapter once the page rests (no layout waiting for the
    // chapters to load either), as a reader does from the contents.
    function goTo(index) {
        const layout = child("layoutTimer")
        let rests = false
        tryVerify(() => rests || (rests = settled() && !layout.running), 60000,
                  "the page rests before going to chapter " + index)
        controller().ensureChapterVisible(index, -1, "", "", -1)
        let went = false
        tryVerify(() => went || (went = controller().readingPosition.chapterIndex === index && settled()), 60000,
                  "went to chapter " + index)
    }

    // ---- The rows --------------------------------------------------------------

    function test_heavy_chapter_data() {
        const rows = [
            { tag: "four pictures declaring 20,000 by 20,000 pixels", row: "pictures", counted: true },
            { tag: "ten million SVG instances", row: "instances", counted: false },
            { tag: "the picture in an SVG image", row: "svg-image", counted: true },
            { tag: "the picture as a style's background", row: "background", counted: true },
            { tag: "chapters of style sheets just under the bound, turned through", row: "styles", counted: false },
            { tag: "an animated blur with stacked shadows", row: "blur", counted: false },
            // Its page held from settling, but for a moment every 2 s (as a
            // page moved or laid out again now and then): no change of the
            // page's state starts the count of what it takes again.
            { tag: "pictures of a drawing animated under a blur, the page settled for a moment every 2 s",
              row: "drawing-pictures", counted: false, flips: true },
            // Counted by the chapter before it is shown, and refused then:
            // once drawn, the compositor of this engine holds their layers
            // (gigabytes in this program's own process) until it has ended
            // the frame it draws them in, tens of seconds, however the page
            // is ended. Neither the watch nor the budget has a part in it.
            { tag: "page-sized boxes over a filter of what lies behind them", row: "backdrop", counted: false,
              layered: true },
            { tag: "page-sized boxes blended into what lies behind them", row: "blend", counted: false, layered: true },
        ]
        // With the book's surface styles left out, the boxes are plain
        // boxes and their chapter reads: the count before it is drawn holds
        // alone once that layer is out.
        if (layersOut.surfaces)
            return rows.filter(row => row.layered)
        return layersOut.watch ? rows.filter(row => row.counted) : rows.filter(row => !row.layered)
    }
    function test_heavy_chapter(data) {
        const made = heavyBook(data.row)
        verify(made.book !== "", "book written")
        // Past 2.5 GB the run is ended: it has failed, and the machine is
        // not taken to the gigabytes these books once cost.
        const run = runApart("HeavyBooks::test_z_heavy_apart", JSON.stringify(made))
        const said = function (key) {
            const found = new RegExp("heavy " + key + ": (.*)$", "m").exec(run.output)
            return found ? found[1] : ""
        }
        console.log("peak of the program and its web processes:", Math.round(run.peakMb), "MB, of the program alone:",
                    Math.round(run.ownPeakMb), "MB, in", run.ms, "ms;", "ended by the watch for", said("ended"))
        if (run.exitCode !== 0)
            console.log("the run apart said:\n" + run.output)
        const failures = run.output.split("\n").filter(line => /FAIL!|Loc:|renderwatch|too large|alone|reported itself|scripts/.test(line))
        verify(run.finished && run.exitCode === 0,
               "the run apart: " + JSON.stringify({ finished: run.finished, code: run.exitCode, peak: run.peakMb })
               + "\n" + failures.join("\n") + "\n" + run.output.substring(run.output.length - 2000))
        verify(run.peakMb < 1024, "peak " + Math.round(run.peakMb) + " MB")
        // The program's own process too: where OpenGL is drawn by the
        // processor the engine's compositor holds its layers there.
        verify(run.ownPeakMb < 768, "the program's own peak " + Math.round(run.ownPeakMb) + " MB")
        if (data.flips) {
            // No more than what a chapter may take to load over any
            // stretch of the watch's, and a sample's worth beside: without
            // the stretch no change starts again it went on far past it,
            // or was never ended. Where it keeps half a processor busy or
            // more, as on a quiet machine, it is ended once it has taken
            // that; on processors busy with other work it may be left
            // less, ended later or never, and the bound holds all the same.
            const busy = /heavy renderer: (\d+) ms busy in (\d+) ms, (\d+) ms at most in any \d+ ms, (ended for (\w*)|not ended)/
                         .exec(run.output)
            verify(busy, "the renderer's time told")
            console.log("the renderer " + (busy[5] !== undefined ? "ended by the watch for " + busy[5] : "not ended")
                        + " after " + busy[1] + " ms of processor time, " + busy[2]
                        + " ms after the chapters were ready, at most " + busy[3] + " ms of it in any "
                        + busySpanMs + " ms")
            verify(Number(busy[3]) <= flipsBoundMs, "the renderer took " + busy[3] + " ms of processor time in "
                                                     + busySpanMs + " ms")
            if (busy[5] === undefined)
                return
            compare(busy[5], "busy", "ended as a page that keeps drawing")
        }
        compare(said("shown"), notice)
        verify(said("other").indexOf(plainText) !== -1, "another chapter reads: " + said("other") + "\n"
                                                          + failures.join("\n"))
        if (data.layered) {
            verify(/refused for the layers it would draw/.test(run.output), "the chapter's layers were not counted")
            compare(said("ended"), "", "nothing was drawn that the watch had to end")
            return
        }
        // Without the served budget, it was the watch that held; without
        // the watch, the budget.
        if (layersOut.budget)
            verify(said("ended") !== "", "the watch did not end the renderer")
        if (layersOut.watch)
            verify(/refused for what it pulls in/.test(run.output), "the budget did not refuse the chapter")
    }

    // Run apart by the test above, one book at a time; skipped in the run of
    // every test.
    function test_z_heavy_apart() {
        if (testTools.apart() !== "HeavyBooks::test_z_heavy_apart")
            skip("runs in a process of its own")
        const made = JSON.parse(testTools.apartRow())
        open(made.book, made.chapter)
        const processWatch = findChild(view, "renderProcessWatch")
        let ended = ""
        if (processWatch)
            processWatch.ended.connect(function (pid, reason) { ended = reason })
        let at = made.chapter
        const shownAtAll = text => text !== ""
        if (made.flips) {
            // Once the chapters are ready, the page flips to settled for a
            // moment every 2 s until its renderer is gone; what the
            // renderer took is read from the kernel as it goes.
            const pid = child("webView").renderProcessPid
            let busy = 0
            const samples = []
            const gone = function () {
                const now = testTools.processBusyMs(pid)
                if (now > 0) {
                    busy = now
                    samples.push({ at: Date.now(), busy: now })
                }
                return now <= 0
            }
            // Every chapter of the book loaded, so that holding the page
            // holds no chapter from loading.
            const allReady = () => controller().loadedChaptersMetaInfo.filter(e => e.ready).length
                                   === epubDataModelCount()
            tryVerify(() => gone() || allReady(), 60000, "the chapters ready")
            const readyAt = Date.now()
            flipper.controller = controller()
            flipper.start()
            for (let waited = 0; !gone() && waited < 120000; waited += 50)
                wait(50)
            flipper.stop()
            controller().scrollingInProgress = false
            // The most it took over any stretch of the watch's.
            let most = 0
            for (let first = 0, last = 0; last < samples.length; ++last) {
                while (samples[last].at - samples[first].at > busySpanMs)
                    ++first
                most = Math.max(most, samples[last].busy - samples[first].busy)
            }
            const over = testTools.processBusyMs(pid) <= 0
            console.log("heavy renderer: " + Math.round(busy) + " ms busy in " + (Date.now() - readyAt) + " ms, "
                        + Math.round(most) + " ms at most in any " + busySpanMs + " ms, "
                        + (over ? "ended for " + ended : "not ended"))
            // Left less than the watch's share of the processors all along:
            // nothing was ended, nothing is refused.
            if (!over)
                return
        }
        if (made.turned) {
            // Chapter after chapter, as a reader turns through the book,
            // until one is shown as too large.
            let text = waitForText(at, shownAtAll, 60000, "the first chapter shown")
            while (text !== notice && at + 1 < epubDataModelCount()) {
                goTo(at + 1)
                at = at + 1
                text = waitForText(at, shownAtAll, 60000, "chapter " + at + " shown")
            }
        }
        const shown = waitForText(at, text => text === notice, 90000, "the notice shown in place of chapter " + at)
        console.log("heavy ended: " + ended)
        console.log("heavy shown: " + shown)
        // Another chapter of the book, in the same view (the plain one).
        const other = 0
        goTo(other)
        console.log("heavy other: " + waitForText(other, shownAtAll, 60000, "chapter " + other + " shown"))
    }
    function epubDataModelCount() { return controller().epubDataModel.chaptersCount() }

    // ---- Boxes over or blended into what lies behind them ----------------------

    // Such books one after another in the same program, as a reader tries
    // them: each chapter of boxes is the notice, the plain chapter beside
    // it reads, and the program's own memory stays where it was, the last
    // book closed as after the first (once drawn, what the compositor took
    // for them stayed until the program ended).
    function test_layered_books_in_turn() {
        if (!layersOut.surfaces)
            skip("runs with the book's surface styles served (their rows below read with them left out)")
        const books = []
        for (let i = 0; i < 4; ++i) {
            const kind = i % 2 === 0 ? "backdrop" : "blend"
            books.push(writeBook(kind + "-" + i + ".epub", [plainChapter, layeredBoxes(kind, 1000)], {}))
        }
        const run = runApart("HeavyBooks::test_z_layered_apart", JSON.stringify(books))
        const lines = run.output.split("\n").filter(line => /layered book|refused for the layers|FAIL!|Loc:/.test(line))
        console.log("peak of the program and its web processes:", Math.round(run.peakMb), "MB, of the program alone:",
                    Math.round(run.ownPeakMb), "MB, in", run.ms, "ms\n" + lines.join("\n"))
        verify(run.finished && run.exitCode === 0,
               "the run apart: " + JSON.stringify({ finished: run.finished, code: run.exitCode, peak: run.peakMb })
               + "\n" + lines.join("\n") + "\n" + run.output.substring(run.output.length - 2000))
        verify(run.peakMb < 1024, "peak " + Math.round(run.peakMb) + " MB")
        verify(run.ownPeakMb < 768, "the program's own peak " + Math.round(run.ownPeakMb) + " MB")
        const closed = /layered books closed: first (\d+) MB, last (\d+) MB/.exec(run.output)
        verify(closed, "the program's memory after the books were closed")
        verify(Number(closed[2]) - Number(closed[1]) < 128, closed[0])
    }
    // Run apart by the test above; skipped in the run of every test.
    function test_z_layered_apart() {
        if (testTools.apart() !== "HeavyBooks::test_z_layered_apart")
            skip("runs in a process of its own")
        const books = JSON.parse(testTools.apartRow())
        let first = -1
        for (let i = 0; i < books.length; ++i) {
            open(books[i], 1)
            waitForText(1, text => text === notice, 60000, "the notice shown in place of book " + i + "'s boxes")
            goTo(0)
            const other = waitForText(0, text => text !== "", 60000, "book " + i + "'s plain chapter shown")
            verify(other.indexOf(plainText) !== -1, "book " + i + "'s plain chapter reads: " + other)
            console.log("layered book " + i + ": the notice, then the plain chapter")
            view.destroy()
            view = null
            wait(2000)
            if (first < 0)
                first = testTools.ownResidentMb()
        }
        console.log("layered books closed: first " + Math.round(first) + " MB, last "
                    + Math.round(testTools.ownResidentMb()) + " MB")
    }

    // ---- Surfaces made where no element shows them ---------------------------

    // Page-sized boxes that the engine's compositor would draw into surfaces
    // of their own, each made where a count over the chapter's elements
    // never sees it: by a pseudo-element, under will-change, in a
    // declarative shadow root, or given its filter (or its size) by an
    // animation once the chapter is shown. With the book's styles served
    // without what makes such surfaces, each chapter reads as plain boxes,
    // the program's own process stays small, and what it held is back 5 s
    // after the book is closed.
    readonly property string boxesText: "Boxes."
    function surfaceChapter(row, count) {
        const box = "position: absolute; top: 0; left: 0; width: 95vw; height: 95vh; "
        const filter = "backdrop-filter: brightness(0.99)"
        let style = ""
        let boxes = ""
        let type = "application/xhtml+xml"
        let file = "boxes.xhtml"
        for (let i = 0; i < count; ++i)
            boxes += "<p class=\"b\"></p>"
        if (row === "before" || row === "after") {
            style = ".b::" + row + " { content: ''; " + box + filter + " }"
        } else if (row === "will-change") {
            style = ".b { " + box + "will-change: filter; filter: brightness(0.99) }"
        } else if (row === "delayed") {
            style = "@keyframes late { 0%, 99% { backdrop-filter: none } 100% { " + filter + " } }"
                    + " .b { " + box + "animation: late 1.5s forwards }"
        } else if (row === "growing") {
            style = "@keyframes grow { to { width: 95vw; height: 95vh } }"
                    + " .b { position: absolute; top: 0; left: 0; width: 1px; height: 1px; " + filter
                    + "; animation: grow 0.5s 1.5s forwards }"
        } else if (row === "shadow") {
            // Declarative shadow roots are HTML's, not XHTML's.
            type = "text/html"
            file = "boxes.html"
            boxes = ""
            for (let i = 0; i < count; ++i)
                boxes += "<div><template shadowroot=\"open\"><style>.b { " + box + filter
                         + " }</style><p class=\"b\"></p></template></div>"
            return { file: file, type: type, content: "<!DOCTYPE html><html><head><title>t</title></head><body><p>"
                                                       + boxesText + "</p>" + boxes + "</body></html>" }
        }
        return { file: file, type: type, content: xhtml("<style>" + style + "</style>", "<p>" + boxesText + "</p>" + boxes) }
    }
    function test_surface_books_data() {
        return [
            { tag: "boxes of ::before over a filter", row: "before" },
            { tag: "boxes of ::after over a filter", row: "after" },
            { tag: "boxes filtered under will-change", row: "will-change" },
            { tag: "boxes over a filter in declarative shadow roots", row: "shadow" },
            { tag: "boxes given their filter by an animation after the chapter shows", row: "delayed" },
            { tag: "boxes over a filter grown from 1 by 1 pixel by an animation", row: "growing" },
        ]
    }
    function test_surface_books(data) {
        if (layersOut.watch || layersOut.budget || layersOut.surfaces)
            skip("runs with every layer in")
        const book = writeBook(data.row + ".epub", [plainChapter, surfaceChapter(data.row, 1000)], {})
        verify(book !== "", "book written")
        // Past 2.5 GB the run is ended: these books once took it to 2.9.
        const run = runApart("HeavyBooks::test_z_surface_apart", JSON.stringify({ book: book }))
        const lines = run.output.split("\n").filter(line => /surface book|renderwatch|FAIL!|Loc:/.test(line))
        console.log("peak of the program and its web processes:", Math.round(run.peakMb), "MB, of the program alone:",
                    Math.round(run.ownPeakMb), "MB, in", run.ms, "ms\n" + lines.join("\n"))
        verify(run.finished && run.exitCode === 0,
               "the run apart: " + JSON.stringify({ finished: run.finished, code: run.exitCode, peak: run.peakMb })
               + "\n" + lines.join("\n") + "\n" + run.output.substring(run.output.length - 2000))
        // Under the book's bound (448 MiB, the renderer and what this
        // program takes on together), the program's own process included.
        verify(run.ownPeakMb < 768, "the program's own peak " + Math.round(run.ownPeakMb) + " MB")
        verify(run.peakMb < 1024, "peak " + Math.round(run.peakMb) + " MB")
        const closed = /surface book: before (\d+) MB, shown (\d+) MB, closed (\d+) MB/.exec(run.output)
        verify(closed, "the program's memory around the book")
        verify(Number(closed[2]) - Number(closed[1]) < 448, closed[0])
        verify(Number(closed[3]) - Number(closed[1]) < 128, closed[0])
        verify(!/past its bound/.test(run.output), "the watch had to end the page")
    }
    // Run apart by the test above; skipped in the run of every test.
    function test_z_surface_apart() {
        if (testTools.apart() !== "HeavyBooks::test_z_surface_apart")
            skip("runs in a process of its own")
        const made = JSON.parse(testTools.apartRow())
        // The program with a book open and closed, as before this one.
        open(made.book, 0)
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the plain chapter shown")
        view.destroy()
        view = null
        wait(2000)
        const before = testTools.ownResidentMb()
        open(made.book, 1)
        const text = waitForText(1, text => text !== "", 60000, "the chapter of boxes shown")
        verify(text.indexOf(boxesText) !== -1, "the chapter of boxes reads: " + text)
        // The animations have run their 1.5 s, and the boxes been drawn.
        wait(3000)
        verify(waitForText(1, text => text !== "", 60000, "still shown").indexOf(boxesText) !== -1,
               "the chapter of boxes still reads")
        const shown = testTools.ownResidentMb()
        view.destroy()
        view = null
        wait(5000)
        console.log("surface book: before " + Math.round(before) + " MB, shown " + Math.round(shown) + " MB, closed "
                    + Math.round(testTools.ownResidentMb()) + " MB")
    }

    // ---- A plain book beside, and after, one the watch ends ---------------------

    // What this program takes on is charged to the page that made it take
    // it on: a plain book resting beside one whose boxes the compositor
    // draws into gigabytes (their styles served as they are) is not ended,
    // and its chapter reads on; a plain book opened right after that one
    // was ended and closed inherits neither its memory nor the compositor's
    // time, and reads; and what the compositor held for the closed book is
    // given back.
    function test_plain_books_beside_and_after() {
        if (!layersOut.surfaces)
            skip("needs a book that makes this program grow: its surface styles served as they are")
        const books = {
            plain: writeBook("plain-beside.epub", [plainChapter], {}),
            heavy: writeBook("boxes-beside.epub", [surfaceChapter("before", 300)], {}),
            next: writeBook("plain-after.epub", [{ file: "next.xhtml", content: xhtml("", "<p>" + closingText + "</p>") }],
                            {})
        }
        const run = runApart("HeavyBooks::test_z_plain_apart", JSON.stringify(books))
        const lines = run.output.split("\n").filter(line => /plain book|past its bound|FAIL!|Loc:/.test(line))
        console.log("peak of the program and its web processes:", Math.round(run.peakMb), "MB, of the program alone:",
                    Math.round(run.ownPeakMb), "MB, in", run.ms, "ms\n" + lines.join("\n"))
        verify(run.finished && run.exitCode === 0,
               "the run apart: " + JSON.stringify({ finished: run.finished, code: run.exitCode, peak: run.peakMb })
               + "\n" + lines.join("\n") + "\n" + run.output.substring(run.output.length - 2000))
    }
    Component {
        id: bookViewComponent
        EpubDocView {}
    }
    // A view of its own for `book`, beside the test's own, and its watch's ends.
    function openBeside(book, localId) {
        const other = createTemporaryObject(bookViewComponent, testCase, {
            source: book, remoteId: -1, localId: localId, title: "beside", languageCode: "en", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
            height: testCase.height
        })
        verify(other)
        other.applyReadingPosition({ "chapter_index": 0, "page_position_in_book": -1, "percentage": 0,
                                     "updated_at": new Date().toISOString() })
        const watch = findChild(other, "renderProcessWatch")
        verify(watch, "the other view's watch")
        const ends = []
        watch.ended.connect(function (pid, reason) { ends.push(reason) })
        return { view: other, ends: ends }
    }
    // Run apart by the test above; skipped in the run of every test.
    function test_z_plain_apart() {
        if (testTools.apart() !== "HeavyBooks::test_z_plain_apart")
            skip("runs in a process of its own")
        const books = JSON.parse(testTools.apartRow())
        open(books.plain, 0)
        const plainEnds = []
        const plainWatch = child("renderProcessWatch")
        plainWatch.ended.connect(function (pid, reason) { plainEnds.push(reason) })
        // What the plain page is counted as holding, its renderer and its
        // share of this program's growth, at most while the other is read.
        let plainMostMb = 0
        plainWatch.sampled.connect(function () {
            plainMostMb = Math.max(plainMostMb, plainWatch.residentBytes / 1048576)
        })
        waitForText(0, text => text.indexOf(plainText) !== -1, 60000, "the plain book shown")
        // The plain book rests, past the while after it was shown.
        wait(4000) // past the watch's close look after a change (3 s)
        const before = testTools.ownResidentMb()
        const heavy = openBeside(books.heavy, 702)
        tryVerify(() => heavy.ends.length > 0, 90000, "the watch ended the book of boxes beside the plain one")
        console.log("plain book beside: the book of boxes ended for " + heavy.ends.join(", ")
                    + "; the plain page counted at most " + Math.round(plainMostMb) + " MB")
        wait(3000)
        compare(plainEnds.join(", "), "", "the plain book beside was ended")
        // Its own renderer and little more: near the bound, a busier
        // machine would end it.
        verify(plainMostMb < 256, "the plain page was counted " + Math.round(plainMostMb) + " MB")
        verify(!controller().epubDataModel.shownAsTooLarge(0), "the plain book's chapter is refused")
        verify(waitForText(0, text => text !== "", 60000, "the plain book still shown").indexOf(plainText) !== -1,
               "the plain book reads on")
        const ended = testTools.ownResidentMb()
        // Closed, and a plain book opened at once.
        heavy.view.destroy()
        const next = openBeside(books.next, 703)
        const nextModel = () => findChild(next.view, "epubController").epubDataModel
        tryVerify(() => next.view.ready, 30000, "the next book ready")
        wait(5000)
        compare(next.ends.join(", "), "", "the plain book opened after was ended")
        verify(!nextModel().shownAsTooLarge(0), "the plain book opened after is refused")
        compare(plainEnds.join(", "), "", "the plain book beside was ended")
        console.log("plain book after: read, not ended")
        const closedFiveSeconds = testTools.ownResidentMb()
        // What the compositor drew for the boxes (over 700 MB of it, a
        // bitmap of the page's size for each box) is held until it ends the
        // frame it was drawing when the book closed: one frame of these
        // boxes keeps it busy for about 20 s of a processor, and nothing
        // the program or another page does, drawn or loaded, ends that frame
        // sooner (the next book's chapter waits for it too). Then it is all
        // given back: nothing of the closed book is kept.
        const closedAt = Date.now()
        tryVerify(() => testTools.ownResidentMb() - before < 128, 150000,
                  "the memory of the closed book given back: before " + Math.round(before) + " MB, now "
                  + Math.round(testTools.ownResidentMb()) + " MB")
        console.log("plain book memory: before " + Math.round(before) + " MB, the book beside ended "
                    + Math.round(ended) + " MB, closed 5 s " + Math.round(closedFiveSeconds) + " MB, given back "
                    + Math.round((Date.now() - closedAt) / 1000 + 5) + " s after closing: "
                    + Math.round(testTools.ownResidentMb()) + " MB")
    }

    // A chapter that blends a few boxes into the page, as picture books do,
    // reads as usual.
    function test_few_layered_boxes_read() {
        const boxes = "<style>.b { width: 90vw; height: 40vh; mix-blend-mode: multiply; background: #fc8 }"
                      + " .f { width: 90vw; height: 40vh; backdrop-filter: blur(2px) }</style>"
        const book = writeBook("few-layers.epub", [plainChapter, { file: "few.xhtml", content: xhtml(boxes,
                               "<p id=\"text\">A few boxes.</p><div class=\"b\"></div><div class=\"f\"></div>"
                               + "<div class=\"b\"></div><div class=\"f\"></div>") }], {})
        testTools.startRecording()
        const from = testTools.logCount()
        open(book, 1)
        const shown = waitForText(1, text => text !== "", 30000, "the chapter of a few boxes shown")
        compare(shown, "A few boxes.")
        verify(!testTools.logHas("refused for the layers", from), "refused for its layers")
    }

    // ---- Which chapter is blamed -----------------------------------------------

    // A chapter of text over several pages, as a book's opening chapter is.
    function longChapter(file, words) {
        let paragraphs = ""
        for (let i = 0; i < 60; ++i)
            paragraphs += "<p>" + words + " Paragraph " + i + " of the opening chapter, long enough to run on"
                          + " over the width of the page and down it, as the text of a novel does.</p>"
        return { file: file, content: xhtml("", "<h1>" + words + "</h1>" + paragraphs) }
    }
    // A box of text as large as the page whose width never stops changing:
    // each frame lays its lines out and draws them again for as long as the
    // chapter is held, shown or beside the one shown. Laying out 3,000 lines
    // takes longer than a frame lasts, so the page keeps a processor busy
    // whatever the machine, and the watch ends it for that if its memory
    // has not climbed past the book's bound first: how far the renderer's
    // memory climbs before the engine collects what each frame left
    // depends on the machine (400 lines took a processor a fifth of the
    // time, and climbed past the bound within seconds on one machine and
    // never on another).
    function busyChapter() {
        let lines = ""
        for (let i = 0; i < 3000; ++i)
            lines += "<p>Line " + i + " of a box that is laid out again at every frame.</p>"
        const style = "<style>@keyframes breathe { from { width: 60vw } to { width: 90vw } }"
                      + " #box { height: 80vh; overflow: hidden; animation: breathe 0.4s infinite alternate }</style>"
        return { file: "busy.xhtml", content: xhtml(style, "<div id=\"box\">" + lines + "</div>") }
    }
    readonly property string openingText: "The opening chapter."
    readonly property string closingText: "The closing chapter."
    function blameBook(row) {
        const closing = { file: "closing.xhtml", content: xhtml("", "<p id=\"text\">" + closingText + "</p>") }
        if (row === "busy-page")
            return { book: writeBook("busy-page.epub", [busyChapter(), plainChapter, closing], {}) }
        if (row === "heavy-second")
            return { book: writeBook("heavy-second.epub", [longChapter("opening.xhtml", openingText),
                     { file: "heavy.xhtml", content: xhtml("", "<p>Instances.</p>" + svgInstances(7)) }, closing], {}) }
        return {}
    }
    // A chapter is refused only for what it caused: one that loads within
    // the book's bound alone is shown, whatever the page held beside it
    // when the watch ended it. Each row in a process of its own, as above.
    function test_blame_data() {
        return [
            // The reader goes on to the plain chapter while the drawing one
            // beside it fills the renderer and keeps it busy.
            { tag: "a page that keeps drawing beside a plain chapter loading", row: "busy-page" },
            // The heavy chapter loads beside the first as the reader nears
            // the first's end.
            { tag: "a book whose second chapter is heavy, read from the first", row: "heavy-second" },
        ]
    }
    function test_blame(data) {
        // The watch decides what is blamed, and the served budget counts
        // nothing of these books: they run once, with every layer in.
        if (layersOut.watch || layersOut.budget)
            skip("runs with every layer in")
        const made = blameBook(data.row)
        verify(made.book !== "", "book written")
        made.row = data.row
        const run = runApart("HeavyBooks::test_z_blame_apart", JSON.stringify(made))
        const lines = run.output.split("\n")
        console.log("peak of the program and its web processes:", Math.round(run.peakMb), "MB, in", run.ms, "ms;\n"
                    + lines.filter(line => /blame |past its bound|too large to show|alone/.test(line)).join("\n"))
        verify(run.finished && run.exitCode === 0,
               "the run apart: " + JSON.stringify({ finished: run.finished, code: run.exitCode, peak: run.peakMb })
               + "\n" + lines.filter(line => /FAIL!|Loc:|renderwatch|too large|blame /.test(line)).join("\n")
               + "\n" + run.output.substring(run.output.length - 3000))
        verify(run.peakMb < 1536, "peak " + Math.round(run.peakMb) + " MB")
    }
    // Run apart by the test above; skipped in the run of every test.
    function test_z_blame_apart() {
        if (testTools.apart() !== "HeavyBooks::test_z_blame_apart")
            skip("runs in a process of its own")
        const made = JSON.parse(testTools.apartRow())
        open(made.book, 0)
        blamed.started = Date.now()
        blamed.ends = 0
        child("renderProcessWatch").ended.connect(function (pid, reason) {
            ++blamed.ends
            blamed.told("ended: " + reason)
        })
        if (made.row === "busy-page")
            readBesideDrawingPage()
        else
            readFromTheFirst()
        blamed.told("done, refused: " + blamed.refused())
    }
    QtObject {
        id: blamed
        property int ends: 0
        property real started: 0
        function told(what) { console.log("blame " + what + " at " + (Date.now() - started) + " ms") }
        function book() { return testCase.controller().epubDataModel }
        function refused() { return Object.keys(book().tooLargeChapters).join(",") }
    }
    readonly property var shownAtAll: text => text !== ""
    // The reader goes on from the drawing chapter to the plain one as soon
    // as the first shows, and reads it while the first, beside it, goes on
    // drawing.
    function readBesideDrawingPage() {
        waitForText(0, shownAtAll, 60000, "the drawing chapter shown")
        goTo(1)
        waitForText(1, shownAtAll, 60000, "the plain chapter shown")
        // Ended for what the drawing chapter takes; the plain one shows
        // again, with the rest of the book around it.
        tryVerify(() => blamed.ends > 0, 60000, "the watch ended the drawing page")
        tryVerify(() => settled() && controller().loadedChaptersMetaInfo.length > 1, 60000,
                  "the chapters around the plain one loaded again")
        const text = waitForText(1, shownAtAll, 60000, "the plain chapter shown on")
        verify(text.indexOf(plainText) !== -1, "the plain chapter reads: " + text)
        verify(!blamed.book().shownAsTooLarge(1), "the plain chapter is not refused: " + blamed.refused())
    }
    // Read from the first chapter page after page, up to the heavy one that
    // loads beside it as the reader nears its end: the first shows its text
    // on every page, the heavy one shows the notice, the third its text,
    // and the first reads again.
    function readFromTheFirst() {
        let text = waitForText(0, shownAtAll, 60000, "the first chapter shown")
        const next = child("nextChapterButton")
        for (let turns = 0; turns < 40 && controller().readingPosition.chapterIndex === 0; ++turns) {
            verify(text.indexOf(openingText) !== -1, "the first chapter reads on page "
                   + view.currentScreenInChapter + ": " + text.substring(0, 200))
            const before = view.currentScreenInChapter
            const turned = () => controller().readingPosition.chapterIndex !== 0
                                 || view.currentScreenInChapter !== before
            tryVerify(() => next.enabled && settled(), 60000, "the page turns on")
            mouseClick(next)
            // A press the view took no notice of is pressed again: what is
            // told here is what the page shows once it turned.
            for (let waited = 0; !turned() && waited < 5000; waited += 100)
                wait(100)
            if (!turned() && controller().readingPosition.chapterIndex === 0 && settled())
                mouseClick(next)
            tryVerify(turned, 60000, "turned on from page " + before)
            if (controller().readingPosition.chapterIndex === 0)
                text = waitForText(0, shownAtAll, 60000, "the first chapter shown on")
        }
        compare(controller().readingPosition.chapterIndex, 1, "turned on to the heavy chapter")
        compare(waitForText(1, t => t === notice, 90000, "the notice in place of the heavy chapter"), notice)
        blamed.told("the notice shown")
        goTo(2)
        verify(waitForText(2, shownAtAll, 60000, "the third chapter shown").indexOf(closingText) !== -1,
               "the third chapter reads")
        blamed.told("the third chapter shown")
        goTo(0)
        text = waitForText(0, shownAtAll, 60000, "the first chapter shown again")
        verify(text.indexOf(openingText) !== -1, "the first chapter reads again: " + text.substring(0, 200))
        verify(!blamed.book().shownAsTooLarge(0), "the first chapter is not refused: " + blamed.refused())
    }
}
