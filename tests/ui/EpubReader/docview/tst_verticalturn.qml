import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import EpubReader
import ReaderEngine
import "viewwaits.js" as Waits

// A vertical book as such books are made: a cover, a contents page outside
// the reading order (linear="no"), then long chapters of Japanese set
// vertically with a reading over a word every twenty characters or so.
// The turn from the contents page's last page into the first chapter comes
// at once: the chapter is in and measured while the contents page is read,
// alone and with four such books open at once.
TestCase {
    id: testCase
    name: "VerticalTurn"
    width: 1375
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

    property int nextLocalId: 700
    property var view: null

    function init() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none", "two_columns": false }, false)
    }
    function cleanup() {
        view = null
    }

    function child(name, of) {
        const found = findChild(of || view, name)
        verify(found, "no " + name)
        return found
    }
    function controllerOf(v) { return child("epubController", v) }

    function xhtml(body, head, htmlAttributes) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\""
               + (htmlAttributes || "") + "><head><title>t</title>" + (head || "") + "</head><body>" + body
               + "</body></html>"
    }
    function writeBook(name, items) {
        const entries = {}
        entries["META-INF/container.xml"] = "<?xml version=\"1.0\"?><container version=\"1.0\" "
            + "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
            + "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"
        let manifest = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        let refs = ""
        let nav = ""
        for (const item of items) {
            manifest += "<item id=\"" + item.id + "\" href=\"" + item.href + "\" media-type=\"application/xhtml+xml\"/>"
            refs += "<itemref idref=\"" + item.id + "\"" + (item.linear ? " linear=\"" + item.linear + "\"" : "") + "/>"
            nav += "<li><a href=\"" + item.href + "\">" + item.id + "</a></li>"
            entries["OPS/" + item.href] = item.content
        }
        entries["OPS/nav.xhtml"] = xhtml("<nav xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"toc\"><ol>"
                                         + nav + "</ol></nav>")
        entries["OPS/package.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            + "version=\"3.0\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            + "<dc:identifier id=\"uid\">urn:uuid:" + name + "</dc:identifier><dc:title>" + name + "</dc:title>"
            + "<dc:language>ja</dc:language></metadata><manifest>" + manifest + "</manifest>"
            + "<spine page-progression-direction=\"rtl\">" + refs + "</spine></package>"
        return testTools.writeBook(name + ".epub", entries)
    }

    // Some 8,000 characters in paragraphs of a few to a few hundred, a
    // reading (ruby) over a word every twenty characters or so: some 400
    // in the chapter, as in the vertical books read.
    function rubyChapter(seed) {
        const words = [["山路", "やまみち"], ["智", "ち"], ["情", "じょう"], ["棹", "さお"], ["窮屈", "きゅうくつ"],
                       ["住", "す"], ["越", "こ"], ["詩", "し"], ["画", "え"], ["束", "つか"], ["命", "いのち"]]
        const plain = "を登りながら、こう考えた。に働けば角が立つ。にさせば流される。意地を通せばだ。"
                      + "とかくに人の世はみにくい。みにくさが高じると、安い所へ引きしたくなる。"
        let text = "<h1>一</h1>"
        let chars = 0
        let ruby = 0
        let k = seed || 0
        while (chars < 8000) {
            const length = [12, 30, 60, 24, 120, 45, 300, 18][k % 8]
            let p = ""
            let n = 0
            while (n < length) {
                const word = words[(k * 7 + n) % words.length]
                p += "<ruby>" + word[0] + "<rt>" + word[1] + "</rt></ruby>"
                // Kana and punctuation between words of many different
                // characters, as a real chapter has some 1,500 of them.
                let run = plain.substr((k * 13 + n) % 40, 8)
                for (let c = 0; c < 8; ++c)
                    run += String.fromCharCode(0x4e00 + ((chars + n + c) * 37) % 8000)
                p += run
                n += word[0].length + run.length
                ++ruby
            }
            text += "<p>" + p + "</p>\n"
            chars += n
            ++k
        }
        return { body: text, ruby: ruby, chars: chars }
    }
    function verticalBook(name) {
        const head = "<style>html { writing-mode: vertical-rl; -epub-writing-mode: vertical-rl; }"
                     + " body { margin: 0; } ol { list-style: none; } rt { font-size: 50%; }</style>"
        let contents = "<h1>目次</h1><ol>"
        for (let i = 0; i < 13; ++i)
            contents += "<li><a href=\"c" + (i % 3) + ".xhtml\">第" + (i + 1) + "章</a></li>"
        contents += "</ol>"
        const items = [
            { id: "cover", href: "cover.xhtml", content: xhtml("<p>表紙</p>", head, " xml:lang=\"ja\"") },
            { id: "toc", href: "toc.xhtml", linear: "no", content: xhtml(contents, head, " xml:lang=\"ja\"") },
        ]
        for (let i = 0; i < 3; ++i)
            items.push({ id: "c" + i, href: "c" + i + ".xhtml",
                         content: xhtml(rubyChapter(i).body, head, " xml:lang=\"ja\"") })
        return writeBook(name, items)
    }

    function makeView(path, chapter) {
        const v = viewComponent.createObject(testCase, {
            source: path, remoteId: -1, localId: nextLocalId++, title: "book", languageCode: "ja", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
            height: testCase.height })
        verify(v)
        v.applyReadingPosition({ "chapter_index": chapter, "page_position_in_book": 0, "percentage": 0,
                                 "updated_at": new Date().toISOString() })
        return v
    }

    function runIn(v, index, script) {
        let done = false
        let answer
        child("webView", v).runJavaScript("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                                          + "if(!f||!f.contentWindow)return 'no frame';return f.contentWindow.eval("
                                          + JSON.stringify(script) + ");})()", ReaderScripts.world,
                                          function (result) { answer = result; done = true })
        tryVerify(() => done, 30000, "page answered")
        return answer
    }
    function entryOf(v, index) {
        return controllerOf(v).loadedChaptersMetaInfo.find(e => e.index === index)
    }

    // Opened at the contents page, as these books open after their cover,
    // then turned into the first chapter by the arrow, once in each view:
    // alone, and four views at once. The chapter is in and measured while
    // the contents page is shown, its lines kept whole within its pages by
    // moves made for its paragraphs (never for the readings over its
    // words, which stand in their lines), a handful a page and not made
    // again once it is measured; the press turns into it without waiting
    // for it. The times are printed (the speed itself is a benchmark's).
    function test_a_turn_into_the_chapter_after_the_contents_data() {
        return [
            { tag: "alone", views: 1 },
            { tag: "four at once", views: 4 },
        ]
    }
    function test_a_turn_into_the_chapter_after_the_contents(data) {
        const made = rubyChapter(0)
        verify(made.chars >= 8000 && made.ruby >= 400, JSON.stringify({ chars: made.chars, ruby: made.ruby }))
        const path = verticalBook("vertical-ruby-" + data.views)
        const views = []
        const opened = Date.now()
        for (let k = 0; k < data.views; ++k)
            views.push(makeView(path, 1))
        const times = []
        for (const v of views) {
            tryVerify(() => v.ready, 60000, "view ready")
            tryVerify(() => child("pageHolder", v).readyForDisplay, 60000, "the contents page shown")
        }
        const shown = Date.now()
        // A reader reads the contents page meanwhile: the chapter after it
        // is asked for and comes in, in every view, however busy the
        // machine (the times are printed: when it was asked for, when in).
        const asked = views.map(() => -1)
        const came = views.map(() => -1)
        tryVerify(() => {
            views.forEach((v, k) => {
                const e = entryOf(v, 2)
                if (e && asked[k] < 0)
                    asked[k] = Date.now() - shown
                if (e && e.ready && came[k] < 0)
                    came[k] = Date.now() - shown
            })
            return came.every(t => t >= 0)
        }, 60000, "the chapter after the contents in")
        for (let k = 0; k < views.length; ++k) {
            Waits.settle(testCase, views[k], controllerOf(views[k]))
            times.push({ asked: asked[k], ready: came[k] })
        }
        for (let k = 0; k < views.length; ++k) {
            const v = views[k]
            const c = controllerOf(v)
            compare(c.readingPosition.chapterIndex, 1)
            const entry = entryOf(v, 2)
            const pages = Math.round(entry.width / c.zoomAdjustedWidth)
            verify(pages >= 4, "a long chapter: " + JSON.stringify(entry))
            // Moves for paragraphs only, a few a page.
            compare(runIn(v, 2, "String(document.querySelectorAll('ruby [data-plm-page-start], ruby [data-plm-page-lines]').length)"),
                    "0", "moves made inside a ruby")
            const written = Number(runIn(v, 2, "String(Paperloom.Vertical.rulesWritten())"))
            verify(written <= 3 * pages, "the chapter laid out again " + written + " times for " + pages + " pages")
            // Every line whole within a page: none across the edge between two.
            const across = runIn(v, 2, "var w=" + c.zoomAdjustedWidth + ";var o=document.documentElement"
                + ".getBoundingClientRect().right;var out=[];var t=document.createTreeWalker(document.body,"
                + "NodeFilter.SHOW_TEXT);for(var n=t.nextNode();n;n=t.nextNode()){if(!/\\S/.test(n.data))continue;"
                + "var r=document.createRange();r.selectNodeContents(n);Array.from(r.getClientRects()).forEach("
                + "function(c){var a=o-c.right+0.5,b=o-c.left-0.5;if(c.width>0&&Math.floor(a/w)!==Math.floor(b/w))"
                + "out.push(n.data.slice(0,4)+'@'+Math.round(a))})}out.join(' ')")
            compare(across, "", "lines across the edge between two pages")
            times[k].written = written
            times[k].pages = pages
        }
        // The press in each view, then the turn waited for in each. Alone
        // by the arrow key; four views in one window share its keys, and
        // each is turned as its left arrow key turns it.
        const pressed = []
        for (const v of views) {
            if (views.length === 1) {
                v.forceActiveFocus()
                keyClick(Qt.Key_Left)
            } else {
                child("pageTurner", v).turnPageTowards("left")
            }
            pressed.push(Date.now())
        }
        for (let k = 0; k < views.length; ++k) {
            const v = views[k]
            const c = controllerOf(v)
            // No turn held back for a chapter still loading.
            compare(child("pageTurner", v).turnAfterLoad, 0, "the turn waited for the chapter")
            tryVerify(() => c.readingPosition.chapterIndex === 2 && !c.scrollingInProgress
                            && v.currentScreenInChapter === 0, 30000, "turned into the chapter")
            times[k].turned = Date.now() - pressed[k]
            // Not laid out again for the turn.
            compare(Number(runIn(v, 2, "String(Paperloom.Vertical.rulesWritten())")), times[k].written,
                    "the chapter laid out again at the turn")
        }
        console.log("vertical chapter after the contents (" + data.tag + "): opened to contents shown "
                    + (shown - opened) + " ms; per view " + JSON.stringify(times))
        for (const v of views)
            v.destroy()
        wait(100)
    }
}
