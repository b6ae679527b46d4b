import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import EpubReader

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
    ListModel {
        id: colors
        ListElement { color: "#ffd54f"; name: "yellow" }
    }

    property int nextLocalId: 900
    property var view: null

    function init() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none" }, false)
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none" }, true)
    }
    function cleanup() { view = null }

    function child(name) {
        const found = findChild(view, name)
        verify(found, "no " + name)
        return found
    }
    function controller() { return child("epubController") }
    function position() { return controller().readingPosition }
    function settle() {
        tryVerify(() => !view.navigationInProgress && !controller().scrollingInProgress
                        && !controller().hasNotReadyChapters(), 30000, "view settled")
        wait(300)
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
                        + (item.fallback ? " fallback=\"" + item.fallback + "\"" : "") + "/>"
            if (item.spine !== false) {
                refs += "<itemref idref=\"" + item.id + "\""
                        + (item.properties ? " properties=\"" + item.properties + "\"" : "") + "/>"
                nav += "<li><a href=\"" + item.href + "\">" + item.id + "</a></li>"
            }
            if (item.content !== undefined)
                entries["OPS/" + item.href] = item.content
        }
        manifest += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        entries["OPS/nav.xhtml"] = xhtml("<nav xmlns:epub=\"http://www.idpf.org/2007/ops\" epub:type=\"toc\"><ol>"
                                         + nav + "</ol></nav>")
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

    function open(path, chapter) {
        sharedPanels.settingsOpen = false
        sharedPanels.left = ""
        sharedPanels.right = ""
        const props = {
            source: path, remoteId: -1, localId: nextLocalId++, title: "book", languageCode: "en", index: 0,
            highlightsModel: createTemporaryObject(highlightsComponent, testCase, { lists: {} }),
            highlightColorsModel: colors, remoteVoicesModel: createTemporaryObject(voicesComponent, testCase),
            filteredVoicesModel: null, hasTtsCapability: true, panels: sharedPanels, width: testCase.width,
            height: testCase.height
        }
        view = createTemporaryObject(viewComponent, testCase, props)
        verify(view)
        view.forceActiveFocus()
        view.applyReadingPosition({ "chapter_index": chapter || 0, "page_position_in_book": 0, "percentage": 0,
                                    "updated_at": new Date().toISOString() })
        tryVerify(() => view.ready, 20000, "view ready")
        tryVerify(() => child("pageHolder").readyForDisplay, 30000, "first chapter measured")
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
        compare(seen, [0, 1, 2, 3, 4, 5, 6])
    }

    // ---- Per-page layout ------------------------------------------------------

    function test_b_flowing_part_of_a_book_of_pages() {
        const path = writeBook("flowing-in-fixed", [
            { id: "p1", href: "p1.xhtml", type: "application/xhtml+xml", content: fixedPage("One", 600, 800) },
            { id: "p2", href: "p2.xhtml", type: "application/xhtml+xml", content: xhtml(longText()),
              properties: "rendition:layout-reflowable" },
            { id: "p3", href: "p3.xhtml", type: "application/xhtml+xml", content: fixedPage("Three", 600, 800) },
        ], "<meta property=\"rendition:layout\">pre-paginated</meta><meta property=\"rendition:spread\">none</meta>")
        open(path)
        verify(view.isFixedLayout)
        compare(turnThrough(), [0, 1, 2])
        controller().ensureChapterVisible(1, -1, "", "", -1)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        // Its text is all reachable: it scrolls within the page, not cut off.
        compare(runInChapter(1, "getComputedStyle(document.body).overflowY"), "auto")
        compare(runInChapter(1, "document.body.scrollTop = 100000; String(document.body.scrollTop > 0)"), "true")
        compare(runInChapter(1, "var r=document.body.lastElementChild.getBoundingClientRect();"
                                + "String(r.bottom <= innerHeight + 1 && r.right <= innerWidth + 1)"), "true")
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

    // ---- Spreads --------------------------------------------------------------

    function test_d_spreads_follow_the_book_data() {
        return [
            // Landscape pages pair where the book asks for spreads always.
            { tag: "both, landscape pages", spread: "both", w: 800, h: 500, paired: true },
            { tag: "landscape, landscape pages", spread: "landscape", w: 800, h: 500, paired: true },
            // Left to the reader, a landscape page stands alone.
            { tag: "auto, landscape pages", spread: "auto", w: 800, h: 500, paired: false },
            { tag: "none", spread: "none", w: 500, h: 800, paired: false },
            { tag: "auto, portrait pages", spread: "auto", w: 500, h: 800, paired: true },
            // A page of its own policy: alone in a book of spreads.
            { tag: "page says none", spread: "both", w: 500, h: 800, paired: false, own: "rendition:spread-none" },
        ]
    }
    function test_d_spreads_follow_the_book(data) {
        const items = []
        for (let i = 0; i < 5; ++i)
            items.push({ id: "p" + i, href: "p" + i + ".xhtml", type: "application/xhtml+xml",
                         content: fixedPage("Page " + i, data.w, data.h),
                         properties: data.own && (i === 1 || i === 2) ? data.own : undefined })
        open(writeBook("spreads-" + data.tag.replace(/[ ,]+/g, "-"), items,
                       "<meta property=\"rendition:layout\">pre-paginated</meta><meta property=\"rendition:spread\">"
                       + data.spread + "</meta>"))
        const spreads = child("fixedSpreads")
        tryVerify(() => Object.keys(spreads.sizes).length >= 1, 10000)
        keyClick(Qt.Key_Right)
        tryCompare(position(), "chapterIndex", 1, 20000)
        settle()
        const pages = spreads.pagesOf(spreads.spreadIndexOf(1))
        compare(pages.length === 2, data.paired, JSON.stringify(spreads.spreads))
        compare(controller().onscreenChaptersMetaInfo(controller().loadedChaptersMetaInfo).length,
                data.paired ? 2 : 1)
    }

    // ---- Viewports ------------------------------------------------------------

    function viewportPage(content, text) {
        return xhtml("<div style=\"width:400px;height:500px;background:#3c3\">" + text + "</div>",
                     "<meta name=\"viewport\" content=\"" + content + "\"/>")
    }

    function test_e_viewports_read_leniently() {
        const contents = ["width=400, height=500, user-scalable", "width=400mm, height=500mm",
                          "width=400, height=500, width=900, height=100", "width=device-width, height=device-height",
                          "width=400; height=500", "nothing here"]
        const items = []
        for (let i = 0; i < contents.length; ++i)
            items.push({ id: "v" + i, href: "v" + i + ".xhtml", type: "application/xhtml+xml",
                         content: viewportPage(contents[i], "Page " + i) })
        open(writeBook("viewports", items, "<meta property=\"rendition:layout\">pre-paginated</meta>"
                       + "<meta property=\"rendition:spread\">none</meta>"
                       + "<meta property=\"rendition:viewport\">width=410, height=510</meta>"))
        // Every page turns: a bad viewport holds nothing up.
        compare(turnThrough(), [0, 1, 2, 3, 4, 5])
        const sizes = child("fixedSpreads").sizes
        compare([sizes[0].width, sizes[0].height], [400, 500])
        // Unreadable units: the package's size.
        compare([sizes[1].width, sizes[1].height], [410, 510])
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
        ]
        // A picture at the container's root, outside the package's folder.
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
