import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Core
import PaperloomDesktop
import PaperloomPdfTest
import Tts

// The book view loader with the real PDF and EPUB views on the X server: a
// PDF and an EPUB file opened through it come up ready with their pages, the
// loader mirrors their state and hands on what it is given, and loading
// either view writes no warning to the log.
TestCase {
    id: testCase
    name: "BookViewLoaderViews"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    ReaderPanels { id: readerPanels; viewportWidth: testCase.width }
    BookHighlightsModel { id: highlights }
    RemoteTtsVoicesModel { id: voices }
    ListModel {
        id: colors
        ListElement { timestamp: 2; color: "#ffd700" }
        ListElement { timestamp: 1; color: "#ff0000" }
    }

    Component {
        id: loaderComponent
        BookViewLoader {
            width: testCase.width
            height: testCase.height
            title: "A Book"
            languageCode: "en"
            remoteId: -1
            index: 0
            highlightColorsModel: colors
            highlightModel: highlights
            remoteVoicesModel: voices
            filteredVoicesModel: null
            hasTtsCapability: true
            panels: readerPanels
        }
    }

    function initTestCase() {
        verify(PdfStoreStarter.start(PdfStore))
    }

    function init() {
        readerPanels.closeAll()
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none" }, false)
    }

    function open(path, contentType, localId) {
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: path, contentType: contentType, localId: localId })
        verify(loader)
        verify(loader.item, "a view")
        return loader
    }

    function test_views_data() {
        return [
            { tag: "pdf", path: testDataDir + "/pdf/basicapi.pdf", type: "application/pdf", kind: "pdf",
              viewName: "pdfDocView", localId: 911, pages: 3, relative: false },
            { tag: "epub", path: testDataDir + "/zip/regime-anticancer-arabic.epub", type: "application/epub+zip",
              kind: "epub", viewName: "", localId: 912, pages: 1000, relative: true },
        ]
    }
    function test_views(data) {
        // Any warning while the view is made, loads and settles fails the
        // test, but for the web engine's own note on types it registers.
        failOnWarning(/^(?!QWebEngine\w+ is neither a QObject)/)
        const loader = open(data.path, data.type, data.localId)
        compare(loader.viewKind, data.kind)
        if (data.viewName !== "")
            compare(loader.item.objectName, data.viewName)
        // The first position: the start of the book.
        loader.applyReadingPosition({ "chapter_index": 0, "page_position_in_book": 0, "percentage": 0,
                                      "updated_at": new Date().toISOString() })
        tryCompare(loader, "ready", true, 30000)
        compare(loader.pageCount, data.pages)
        compare(loader.useRelativeProgress, data.relative)
        compare(loader.hasText, true)

        // What the loader was given reaches the view, now and when it changes.
        compare(loader.item.localId, data.localId)
        compare(loader.item.title, "A Book")
        compare(loader.item.hasTtsCapability, true)
        loader.hasTtsCapability = false
        compare(loader.item.hasTtsCapability, false)
        loader.title = "Another"
        compare(loader.item.title, "Another")
        loader.bottomInset = 78
        compare(loader.item.bottomInset, 78)

        // A bookmark of the place in view, named after the book.
        let bookmark = null
        tryVerify(() => { bookmark = loader.bookmarkHere(); return bookmark !== null }, 10000, "bookmark")
        verify(loader.bookmarkInView(bookmark))
        verify(bookmark.title !== "")
        waitForRendering(loader)
        loader.closeView()
    }

    // The page number shows as soon as the book is open, wherever it opens,
    // without a move of the reader: each number the loader reports comes
    // with the book's page count already known.
    function test_pageNumberAtOpen_data() {
        return [
            { tag: "pdf, first page", path: testDataDir + "/pdf/basicapi.pdf", type: "application/pdf",
              localId: 951, page: 0, progress: 1, pages: 3 },
            { tag: "pdf, last page", path: testDataDir + "/pdf/basicapi.pdf", type: "application/pdf",
              localId: 952, page: 2, progress: 3, pages: 3 },
            { tag: "epub, start", path: testDataDir + "/zip/regime-anticancer-arabic.epub",
              type: "application/epub+zip", localId: 953, page: 0, progress: -1, pages: 1000 },
        ]
    }
    function test_pageNumberAtOpen(data) {
        const loader = open(data.path, data.type, data.localId)
        const reported = []
        loader.updateBookProgress.connect(progress => reported.push({ progress: progress, pages: loader.pageCount }))
        loader.applyReadingPosition({ "chapter_index": data.page, "page_position_in_book": data.page / data.pages,
                                      "percentage": 0, "updated_at": new Date().toISOString() })
        tryCompare(loader, "ready", true, 30000)
        tryVerify(() => reported.length > 0 && reported[reported.length - 1].pages === data.pages, 15000,
                  "a page number for the open book: " + JSON.stringify(reported))
        if (data.progress >= 0)
            tryVerify(() => reported[reported.length - 1].progress === data.progress, 5000,
                      "the page opened at: " + JSON.stringify(reported))
        loader.closeView()
    }

    // A book's file replaced by another of the same kind (a download in
    // place of the local copy, one PDF for another): the view stays and
    // shows the new file.
    function test_sameKindNewFile_data() {
        return [
            { tag: "pdf", first: testDataDir + "/pdf/basicapi.pdf", second: testDataDir + "/pdf/nested_outline.pdf",
              type: "application/pdf", localId: 941 },
            { tag: "epub", first: testDataDir + "/zip/regime-anticancer-arabic.epub",
              second: testDataDir + "/zip/childrens-literature.epub", type: "application/epub+zip", localId: 942 },
        ]
    }
    function test_sameKindNewFile(data) {
        const loader = open(data.first, data.type, data.localId)
        loader.applyReadingPosition({ "chapter_index": 0, "page_position_in_book": 0, "percentage": 0,
                                      "updated_at": new Date().toISOString() })
        tryCompare(loader, "ready", true, 30000)
        const view = loader.item
        if (data.tag === "pdf") {
            compare(loader.pageCount, 3)
            loader.path = data.second
            compare(loader.item, view, "the view is kept")
            compare(String(view.source), String(Utils.toLocalFile(data.second)))
            tryCompare(loader, "pageCount", 9, 30000)
            tryCompare(loader, "ready", true, 30000)
        } else {
            const model = findChild(view, "epubController").epubDataModel
            tryVerify(() => findChild(view, "pageHolder").readyForDisplay, 30000)
            loader.path = data.second
            compare(loader.item, view, "the view is kept")
            compare(view.source, data.second)
            compare(String(model.source), String(Utils.toLocalFile(data.second)))
            // Read afresh: not ready until the new book and its page are.
            compare(loader.ready, false)
            tryCompare(loader, "ready", true, 30000)
            verify(model.chaptersCount() > 0)
            tryVerify(() => findChild(view, "epubController").loadedChaptersMetaInfo.length > 0, 30000,
                      "the new book's chapter shown")
            // The book's row in the reader page follows too.
            loader.index = 4
            compare(view.index, 4)
        }
        waitForRendering(loader)
        loader.closeView()
    }

    Component { id: spyComponent; SignalSpy {} }

    function dismissedSpy(loader) {
        return createTemporaryObject(spyComponent, testCase, { target: loader, signalName: "unreadableDismissed" })
    }

    // A book whose file went away behind the program's back: no view is
    // made, the message names the book, and closing it tells the host.
    function test_missingFile_data() {
        return [
            { tag: "pdf", path: testDataDir + "/pdf/gone.pdf", type: "application/pdf" },
            { tag: "epub", path: testDataDir + "/epub/gone.epub", type: "application/epub+zip" },
            { tag: "comic", path: testDataDir + "/comic/gone.cbz", type: "application/vnd.comicbook+zip" },
        ]
    }
    function test_missingFile(data) {
        ignoreWarning(/The book's file is missing: 931/)
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: data.path, contentType: data.type, localId: 931,
                                               title: "A <b>Lost</b> Book" })
        const dismissed = dismissedSpy(loader)
        compare(loader.viewKind, "missing")
        compare(loader.item, null)
        tryVerify(() => loader.missingFileDialog.opened, 2000)
        const text = findChild(loader.missingFileDialog.contentItem, "missingFileText")
        compare(text.text, "“A <b>Lost</b> Book” can't be opened: its file is no longer on this computer. "
                + "It may have been moved or deleted.")
        compare(text.textFormat, Text.PlainText)
        compare(loader.ready, false)
        compare(dismissed.count, 0)
        loader.missingFileDialog.close()
        tryCompare(dismissed, "count", 1)
    }

    // The file coming back (a download done) puts the view in place of the
    // message, without telling the host to leave.
    function test_missingFileThenThere() {
        ignoreWarning(/The book's file is missing: 932/)
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: testDataDir + "/pdf/gone.pdf", contentType: "application/pdf",
                                               localId: 932 })
        const dismissed = dismissedSpy(loader)
        tryVerify(() => loader.missingFileDialog.opened, 2000)
        loader.path = testDataDir + "/pdf/basicapi.pdf"
        compare(loader.viewKind, "pdf")
        verify(loader.item)
        tryVerify(() => !loader.missingFileDialog.visible, 2000)
        tryCompare(loader, "ready", true, 30000)
        compare(dismissed.count, 0)
        loader.closeView()
    }

    // Files that are there but cannot be read: each view says so, and
    // closing its message tells the host, once.
    function test_unreadableFile_data() {
        return [
            { tag: "truncated pdf", path: testDataDir + "/pdf/truncated.pdf", type: "application/pdf",
              kind: "pdf", dialog: "pdfErrorDialog",
              text: "“A Book” can't be opened: its file is damaged or isn't a PDF." },
            { tag: "truncated epub", path: testDataDir + "/epub/truncated.epub", type: "application/epub+zip",
              kind: "epub", dialog: "epubErrorDialog",
              text: "“A Book” can't be opened: its file is damaged or isn't an EPUB book." },
            { tag: "epub too large to open", path: testDataDir + "/epub/too-large.epub",
              type: "application/epub+zip", kind: "epub", dialog: "epubErrorDialog",
              text: "“A Book” can't be opened. This book is too large to open." },
        ]
    }
    function test_unreadableFile(data) {
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: data.path, contentType: data.type, localId: 933 })
        const dismissed = dismissedSpy(loader)
        compare(loader.viewKind, data.kind)
        verify(loader.item)
        const dialog = findChild(loader.item, data.dialog)
        verify(dialog)
        tryVerify(() => dialog.opened, 15000, "the view's message")
        verify(!loader.missingFileDialog.visible)
        const label = findChild(dialog.contentItem, data.kind === "pdf" ? "pdfErrorText" : "epubErrorText")
        compare(label.text, data.text)
        compare(label.textFormat, Text.PlainText)
        compare(loader.ready, false)
        // No busy mark stays over the message.
        if (data.kind === "pdf")
            verify(!findChild(loader.item, "loadingPopupLoader").active)
        else
            verify(!findChild(loader.item, "readyForDisplayLoadingAnimation"))
        compare(dismissed.count, 0)
        dialog.close()
        tryCompare(dismissed, "count", 1)
        wait(100)
        compare(dismissed.count, 1)
        loader.closeView()
    }

    // Escape closes each message, also after the reader took the keyboard
    // while it was up (the page and its view take it as they come up), and
    // tells the host once, as the Close button does.
    function test_escapeClosesTheMessage_data() {
        return test_unreadableFile_data().concat([
            { tag: "missing file", path: testDataDir + "/pdf/gone.pdf", type: "application/pdf",
              kind: "missing", dialog: "missingFileDialog" },
        ])
    }
    function test_escapeClosesTheMessage(data) {
        if (data.kind === "missing")
            ignoreWarning(/The book's file is missing: 935/)
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: data.path, contentType: data.type, localId: 935 })
        const dismissed = dismissedSpy(loader)
        loader.forceActiveFocus()
        const dialog = data.kind === "missing" ? loader.missingFileDialog : findChild(loader.item, data.dialog)
        verify(dialog)
        tryVerify(() => dialog.opened, 15000, "the message")
        tryVerify(() => dialog.activeFocus, 2000, "the message holds the keyboard")
        // What the reader does when its view comes up: the keyboard to the
        // book.
        if (loader.item)
            loader.item.forceActiveFocus()
        else
            loader.forceActiveFocus()
        tryVerify(() => dialog.activeFocus, 2000, "the message takes the keyboard back")
        keyClick(Qt.Key_Escape)
        tryCompare(dismissed, "count", 1)
        tryVerify(() => !dialog.visible, 2000)
        wait(100)
        compare(dismissed.count, 1)
        loader.closeView()
    }

    // A popup opened over the message keeps the keyboard it took: Escape
    // closes that popup first, then the message.
    Component {
        id: overPopupComponent
        Popup {
            focus: true
            modal: true
            closePolicy: Popup.CloseOnEscape
            width: 100
            height: 100
        }
    }
    function test_popupOverTheMessageKeepsTheKeyboard() {
        ignoreWarning(/The book's file is missing: 936/)
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: testDataDir + "/epub/gone.epub",
                                               contentType: "application/epub+zip", localId: 936 })
        const dismissed = dismissedSpy(loader)
        const dialog = loader.missingFileDialog
        tryVerify(() => dialog.opened, 2000)
        const over = createTemporaryObject(overPopupComponent, testCase)
        over.open()
        tryVerify(() => over.opened, 2000)
        tryVerify(() => over.activeFocus, 2000)
        wait(100)
        verify(over.activeFocus)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !over.visible, 2000)
        compare(dismissed.count, 0)
        verify(dialog.opened)
        tryVerify(() => dialog.activeFocus, 2000)
        keyClick(Qt.Key_Escape)
        tryCompare(dismissed, "count", 1)
    }

    // Leaving the reader while the message is up (the view closed by its
    // host) is no second request to leave.
    function test_closingViewWithMessageUpTellsNothing() {
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: testDataDir + "/pdf/truncated.pdf",
                                               contentType: "application/pdf", localId: 934 })
        const dismissed = dismissedSpy(loader)
        const dialog = findChild(loader.item, "pdfErrorDialog")
        tryVerify(() => dialog.opened, 15000)
        loader.closeView()
        dialog.close()
        wait(100)
        compare(dismissed.count, 0)
    }
}
