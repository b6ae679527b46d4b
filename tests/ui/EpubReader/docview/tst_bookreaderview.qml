import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import SortFilterProxyModel
import PaperloomTest
import EpubReader
import ReaderEngine

// The reader page around the real EPUB view: a sample book opened in it
// shows its header, footer, progress slider and bookmark ribbon, and a
// right-to-left book's slider fills from the right.
TestCase {
    id: testCase
    name: "BookReaderView"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    // Nothing answers here: the service fails and the local store is asked.
    RestService {
        id: rest
        url: "http://127.0.0.1:9"
        timeout: 500
        ReadingPosition { id: positions }
        Highlights { id: serviceHighlights }
        LibraryHighlights { id: serviceLibraryHighlights }
        RemoteTtsCredentials { id: credentials }
        RemoteVoices { id: voices }
    }
    HighlightsSync { id: syncQueue; highlights: serviceHighlights }
    ListModel { id: colors }
    ListModel { id: books }
    SortFilterProxyModel { id: oneBook; sourceModel: books }
    ReadingPositionModel { id: readingPositions }

    Component {
        id: readerComponent
        BookReader {
            width: testCase.width
            height: testCase.height
            bookModelByLocalId: oneBook
            highlightsRestApi: serviceHighlights
            highlightsSync: syncQueue
            readerPositionRestApi: positions
            remoteVoicesApi: voices
            remoteTtsCredentialsApi: credentials
            highlightColorsModel: colors
            libraryHighlights: serviceLibraryHighlights
            readingPositionModel: readingPositions
        }
    }

    // `file`: a sample book's name, or the path of a book made here.
    function open(file, localId, chapter) {
        books.clear()
        books.append({ localId: localId, remoteId: -1, title: file,
                       path: file.startsWith("/") ? file : sampleEpubDir + "/" + file,
                       contentType: "application/epub+zip", expires_at: "", language: "", languageCode: "",
                       bookEntry: { local_id: localId, remote_id: -1, title: file } })
        const reader = createTemporaryObject(readerComponent, testCase)
        verify(reader)
        const page = findChild(reader, "bookReaderPage_0")
        verify(page)
        tryVerify(() => page.bookView.item !== null, 10000)
        // Without a stored position the view starts at the beginning.
        page.bookView.applyReadingPosition({ "chapter_index": chapter || 0, "page_position_in_book": 0, "percentage": 0,
                                             "updated_at": new Date().toISOString() })
        tryVerify(() => page.bookView.ready, 30000, "reader ready")
        return { reader: reader, page: page }
    }

    function shown(item) {
        return item.visible && item.width > 0 && item.height > 0
    }

    // A book just opened has the keyboard on its page: a visible item of
    // a size, which a screen reader is told of by a name and a place.
    function test_a_keys_on_the_page_when_opened() {
        const opened = open("moby-dick.epub", 805)
        const view = opened.page.bookView.item
        const focused = opened.reader.Window.window.activeFocusItem
        verify(findChild(view, "pageHolder").activeFocus, "the keyboard is on " + focused)
        verify(focused.visible && focused.width > 0 && focused.height > 0, "unseen or of no size: " + focused)
        const reported = AccessibleProbe.of(focused)
        verify(reported.name !== "" && reported.rect.width > 0 && reported.rect.height > 0, JSON.stringify(reported))
        verify(view.keysToBook)
    }

    function test_a_bars_slider_and_ribbon() {
        const opened = open("moby-dick.epub", 801)
        const reader = opened.reader
        verify(shown(findChild(reader, "readerHeader")))
        tryVerify(() => shown(findChild(reader, "readerFooter")), 5000, "footer")
        verify(shown(findChild(reader, "progressSlider")))
        verify(shown(findChild(reader, "bookmarkButton")))
        compare(findChild(reader, "bookTitle").text, "moby-dick.epub")
        compare(findChild(reader, "progressSlider").from, 0)
        verify(!findChild(reader, "progressSlider").LayoutMirroring.enabled)

    }

    // A book whose narration's sound is missing from it, and no voice to
    // read it: Play asks for a voice, saying why.
    function test_b_play_without_sound_or_voice_asks_for_a_voice() {
        const opened = open("moby-dick-mo.epub", 806)
        const view = opened.page.bookView.item
        tryVerify(() => view.narrationNote !== "", 10000, "the narration cannot play")
        const loader = findChild(opened.reader, "voicesPopupLoader")
        verify(!loader.active)
        view.startPlayingMedia()
        tryVerify(() => loader.item && loader.item.opened, 10000, "Select Voice")
        const reason = findChild(loader.item, "voicesReason")
        verify(reason && reason.visible && reason.text.indexOf("narration") !== -1
               && reason.text.indexOf("sound is missing") !== -1, reason ? reason.text : "no reason shown")
        loader.item.close()
        tryVerify(() => !loader.active, 5000)
    }

    function runInChapter(webView, index, script) {
        let done = false
        let answer
        webView.runJavaScript("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                              + "if(!f||!f.contentWindow)return 'no frame';return f.contentWindow.eval("
                              + JSON.stringify(script) + ");})()", ReaderScripts.world,
                              function (result) { answer = result; done = true })
        tryVerify(() => done, 10000, "page answered")
        return answer
    }

    // Brings an item of the sheet's column into view and clicks it once the
    // sheet can take the click: open and enabled (the view disables it while
    // it goes to a place, which on a busy machine outlasts many frames), the
    // column at rest, and the item inside the column's view at the place it
    // held when last looked at (the column still grows while the sheet's
    // parts load).
    function clickInSheet(sheet, item) {
        const column = sheet.contentItem
        let last = ""
        tryVerify(() => {
            if (!sheet.opened || !item.visible || !item.enabled || column.moving) {
                last = ""
                return false
            }
            const at = item.mapToItem(column.contentItem, 0, 0)
            const wanted = Math.max(0, Math.min(at.y - 40, column.contentHeight - column.height))
            if (Math.abs(column.contentY - wanted) > 0.5) {
                column.contentY = wanted
                last = ""
                return false
            }
            const shownAt = item.mapToItem(column, 0, 0)
            const place = [shownAt.x, shownAt.y, item.width, item.height, column.contentHeight].join(",")
            const settled = place === last
            last = place
            return settled && shownAt.y >= 0 && shownAt.y + item.height <= column.height + 0.5
        }, 20000, "the sheet ready to take a click on " + item.objectName)
        mouseClick(item)
    }

    // A font, sepia and a line-spacing step chosen with the sheet's own
    // controls, opened from the reader's header, are stored and reach the
    // chapter's computed style, the font through its own face.
    function test_c_sheet_choices_reach_the_chapter() {
        DataStore.settings.epubReflowableSettings = { "scrolling_view": false, "scale": 1, "page_animation": "none" }
        // A chapter of running text.
        const opened = open("moby-dick.epub", 803, 5)
        const reader = opened.reader
        const view = opened.page.bookView.item
        const webView = findChild(view, "webView")
        verify(webView)
        const chapter = findChild(view, "epubController").readingPosition.chapterIndex
        tryVerify(() => findChild(view, "pageHolder").readyForDisplay, 30000, "chapter measured")
        const styleScript = "(function(){if(!document.body)return 'not yet';var s=getComputedStyle(document.body);"
                            + "var p=document.querySelector('p');if(!p)return 'not yet';var q=getComputedStyle(p);"
                            + "return JSON.stringify({color:s.color,family:q.fontFamily,lineHeight:q.lineHeight,"
                            + "fontSize:q.fontSize});})()"
        tryVerify(() => String(runInChapter(webView, chapter, styleScript)).startsWith("{"), 20000, "chapter text")
        const before = JSON.parse(runInChapter(webView, chapter, styleScript))
        verify(before.family.indexOf("Lora") === -1, before.family)

        const settingsButton = findChild(reader, "settingsButton")
        verify(shown(settingsButton))
        mouseClick(settingsButton)
        const settingsLoader = findChild(view, "settingsLoader")
        tryVerify(() => settingsLoader.item !== null && settingsLoader.item.opened, 10000, "sheet open")
        const sheet = settingsLoader.item
        waitForRendering(sheet.contentItem)

        // The font, from the picker's list.
        const picker = findChild(sheet, "fontPicker")
        verify(picker)
        clickInSheet(sheet, picker)
        tryVerify(() => picker.list.opened, 10000, "font list")
        const index = picker.options.findIndex(option => option.value === "Lora")
        verify(index > 0)
        picker.list.contentItem.positionViewAtIndex(index, ListView.Contain)
        waitForRendering(picker.list.contentItem)
        const lora = findChild(picker.list.contentItem, "pickerOption" + index)
        verify(lora)
        mouseClick(lora)
        tryCompare(DataStore.settings.epubReflowableSettings, "font_family", "Lora")

        // Sepia.
        const sepia = findChild(findChild(sheet, "colorSchemes"), "colorScheme_sepia")
        verify(sepia)
        clickInSheet(sheet, sepia)
        tryVerify(() => DataStore.settings.epubReflowableSettings["color_scheme"] === "sepia", 3000, "sepia stored")

        // One step more line spacing.
        const storedBefore = DataStore.settings.epubReflowableSettings["line_height"]
        clickInSheet(sheet, findChild(sheet, "lineHeightIncrease"))
        tryVerify(() => DataStore.settings.epubReflowableSettings["line_height"] !== storedBefore, 3000,
                  "line height stored")
        const lineHeight = Number(DataStore.settings.epubReflowableSettings["line_height"])
        verify(lineHeight > (storedBefore === undefined || storedBefore === null ? 1.2 : Number(storedBefore)))

        // The chapter as drawn.
        tryVerify(() => {
            const answer = String(runInChapter(webView, chapter, styleScript))
            if (!answer.startsWith("{"))
                return false
            const now = JSON.parse(answer)
            return now.color === "rgb(104, 68, 50)" && now.family.indexOf("Lora") !== -1
                && Math.abs(parseFloat(now.lineHeight) - lineHeight * parseFloat(now.fontSize)) < 1
        }, 15000, "the chapter's computed style")
        // The face that draws it is the reader's own file, loaded.
        tryVerify(() => runInChapter(webView, chapter,
                                     "Array.from(document.fonts).some(function(f){return f.family.replace(/[\"']/g,'')"
                                     + "==='Lora'&&f.status==='loaded';})") === true, 15000, "Lora loaded")
        DataStore.settings.epubReflowableSettings = { "scrolling_view": false, "scale": 1, "page_animation": "none" }
    }

    // A book of forty chapters of plain paragraphs (2 MB packed): the four
    // around the place read of half a MiB each, the rest of 16 MiB each,
    // within the bound of a chapter's markup. Counting every chapter takes many seconds, but the page
    // read shows as soon as its own chapter is in, and the footer's progress
    // is worked out again once the book is counted. Opened at its second
    // chapter: each chapter weighing the same, that is 2.5 % of the book, by
    // their characters 0.1 %.
    function test_d_first_page_before_the_whole_book_is_counted() {
        const chapters = 40
        const paragraph = "<p>A paragraph of a long chapter of plain text, nothing in it but words that run on "
                          + "from one line of the page to the next.</p>\n"
        const entries = {
            "META-INF/container.xml": "<?xml version=\"1.0\"?><container version=\"1.0\" "
                + "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
                + "full-path=\"OPS/package.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>"
        }
        let manifest = "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
        let spine = ""
        let nav = ""
        for (let i = 0; i < chapters; ++i) {
            manifest += "<item id=\"c" + i + "\" href=\"c" + i + ".xhtml\" media-type=\"application/xhtml+xml\"/>"
            spine += "<itemref idref=\"c" + i + "\"/>"
            nav += "<li><a href=\"c" + i + ".xhtml\">Chapter " + i + "</a></li>"
            const mebibytes = i < 4 ? 0.5 : 16
            entries["OPS/c" + i + ".xhtml"] = {
                head: "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                      + "<head><title>Part</title></head><body>\n",
                unit: paragraph, count: Math.floor(mebibytes * 1048576 / paragraph.length),
                tail: "</body></html>"
            }
        }
        entries["OPS/nav.xhtml"] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
            + "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>Contents</title></head><body>"
            + "<nav epub:type=\"toc\"><ol>" + nav + "</ol></nav></body></html>"
        entries["OPS/package.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
            + "version=\"3.0\" unique-identifier=\"uid\"><metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
            + "<dc:identifier id=\"uid\">urn:uuid:forty-chapters</dc:identifier><dc:title>Forty chapters</dc:title>"
            + "<dc:language>en</dc:language></metadata><manifest>" + manifest + "</manifest><spine>" + spine
            + "</spine></package>"
        const book = testTools.writeLargeBook("forty-chapters.epub", entries)
        verify(book !== "")

        const started = Date.now()
        const opened = open(book, 807, 1)
        const view = opened.page.bookView.item
        tryVerify(() => findChild(view, "pageHolder").readyForDisplay, 30000, "the first page")
        const shownAfter = Date.now() - started
        console.log("the first page of the book of forty chapters shown after", shownAfter, "ms")
        // About a second on a quiet machine (the book's count takes over ten),
        // some seconds on a busy one.
        verify(!view.statisticsKnown, "the whole book was counted before its first page showed")
        // Timed alone on the machine (tst_epubdocview_timed).
        if (testTools.runsAlone())
            verify(shownAfter < 8000, "the first page took " + shownAfter + " ms")
        compare(findChild(view, "epubController").readingPosition.chapterIndex, 1)

        // The footer's progress, once the book is counted: its first chapter
        // holds half a MiB of the book's 578.
        const label = findChild(opened.reader, "progressLabel")
        const before = label.text
        tryVerify(() => view.statisticsKnown, 90000, "the book counted")
        tryCompare(label, "text", "0.1%", 10000)
        verify(before !== label.text, "the progress before the book was counted: " + before)
    }

    function test_b_right_to_left_slider() {
        const opened = open("regime-anticancer-arabic.epub", 802)
        tryVerify(() => opened.page.bookView.isRtl, 10000, "right to left")
        const slider = findChild(opened.reader, "progressSlider")
        verify(slider.LayoutMirroring.enabled)
        // The handle of a slider at its start stands at its right end.
        slider.value = slider.from
        waitForRendering(slider)
        verify(slider.handle.x > slider.width / 2)
    }

    // The shelf moves the book to the front of the list it was opened from
    // and fetches the list again while the book is read: the page keeps its
    // view, which neither opens the book again nor has work of a view thrown
    // away run into its parts.
    function test_e_view_kept_while_the_list_changes() {
        failOnWarning(/TypeError|ReferenceError/)
        const opened = open("moby-dick.epub", 807)
        const view = opened.page.bookView.item
        const created = createTemporaryObject(spyComponent, testCase,
                                              { target: opened.page.bookView, signalName: "itemChanged" })
        const first = Object.assign({}, books.get(0))
        books.insert(0, Object.assign({}, first, { localId: 808, title: "Another" }))
        books.move(1, 0, 1)
        const rows = [Object.assign({}, books.get(0)), Object.assign({}, books.get(1))]
        books.clear()
        for (const row of rows.reverse())
            books.append(row)
        // The page's own next turns, and the view's.
        wait(500)
        compare(findChild(opened.reader, "bookReaderPage_0"), opened.page)
        compare(opened.page.bookView.item, view)
        compare(created.count, 0)
        verify(opened.page.bookView.ready)
    }
    Component { id: spyComponent; SignalSpy {} }
}
