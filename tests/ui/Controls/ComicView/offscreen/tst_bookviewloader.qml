import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Core
import PaperloomDesktop
import ComicViewTest
import EpubReader
import "../../../../../ui/Controls/bookviewchoice.js" as Choice

// The book view loader: the view chosen for real files and recorded types,
// what it holds and does without a view, and, with the real comic view, the
// mirrored state, the progress it derives and the signals it sends on.
Item {
    id: host
    width: 900
    height: 600

TestCase {
    id: testCase
    name: "BookViewLoader"
    when: windowShown

    ReaderPanels { id: testPanels }

    Component { id: spyComponent; SignalSpy {} }
    Component { id: sheetComponent; EpubReaderSettingsPopup {} }

    // A shelf's field that holds the keyboard, and the book's details over
    // it.
    Component {
        id: shelfComponent
        Item {
            property alias field: field
            property alias details: details
            anchors.fill: parent
            TextInput { id: field; width: 200; height: 30; text: "shelf" }
            Modal {
                id: details
                Button { text: "Read"; focus: true }
            }
        }
    }

    Component {
        id: loaderComponent
        BookViewLoader {
            width: 900
            height: 600
            title: "A Book"
            languageCode: "en"
            remoteId: -1
            localId: 7
            index: 0
            highlightColorsModel: null
            highlightModel: null
            remoteVoicesModel: null
            filteredVoicesModel: null
            hasTtsCapability: false
            panels: testPanels
        }
    }

    function testFile(relative) { return ComicFiles.testData(relative).toString().replace("file://", "") }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function initTestCase() {
        tryVerify(() => DataStore.ready, 10000)
        verify(ComicFiles !== null)
    }

    function init() {
        DataStore.settings.comicSettings = { "page_animation": "none" }
    }

    // Real files, and files whose name or recorded type disagrees with what
    // they hold.
    function test_choice_data() {
        const misnamed = ComicFiles.write([{ width: 20, height: 30 }], false, "epub").toString().replace("file://", "")
        const cbz = testFile("comic/Captain_Science__001.cbz")
        const cbr = testFile("comic/Captain_Science__001-cix-cbi.cbr")
        const pdf = testFile("pdf/basicapi.pdf")
        const notPdf = testFile("pdf/not-a-pdf.pdf")
        const book = testFile("zip/regime-anticancer-arabic.epub")
        return [
            { tag: "cbz", path: cbz, type: "", kind: "comic" },
            { tag: "cbz recorded as epub", path: cbz, type: "application/epub+zip", kind: "comic" },
            { tag: "cbz recorded as zip", path: cbz, type: "application/zip", kind: "comic" },
            { tag: "zip comic named .epub", path: misnamed, type: "application/epub+zip", kind: "comic" },
            { tag: "cbr", path: cbr, type: "application/vnd.rar", kind: "comic" },
            { tag: "cbr recorded as epub", path: cbr, type: "application/epub+zip", kind: "comic" },
            { tag: "cbt is no view's", path: testFile("comic/Captain_Science__001-cix.cbt"), type: "", kind: "" },
            { tag: "pdf", path: pdf, type: "application/pdf", kind: "pdf" },
            { tag: "pdf by content recorded as epub", path: pdf, type: "application/epub+zip", kind: "pdf" },
            { tag: "pdf by content, no type", path: pdf, type: "", kind: "pdf" },
            { tag: "recorded pdf that is no pdf", path: notPdf, type: "application/pdf", kind: "pdf" },
            { tag: "epub", path: book, type: "application/epub+zip", kind: "epub" },
            { tag: "epub by content", path: book, type: "", kind: "epub" },
            { tag: "epub recorded as an archive", path: book, type: "application/x-cbz", kind: "epub" },
            { tag: "epub recorded as pdf", path: book, type: "application/pdf", kind: "pdf" },
            { tag: "missing recorded as epub", path: "/nonexistent/book.epub", type: "application/epub+zip", kind: "epub" },
            { tag: "missing without a type", path: "/nonexistent/book.cbz", type: "", kind: "" },
            { tag: "nothing", path: "", type: "", kind: "" },
        ]
    }
    function test_choice(data) {
        compare(Choice.viewFor(Utils, data.path, data.type), data.kind)
    }

    function test_progressAndTitle_data() {
        return [
            { tag: "pdf first page", kind: "pdf", page: 0, progress: 1 },
            { tag: "pdf index 4", kind: "pdf", page: 4, progress: 5 },
            { tag: "comic", kind: "comic", page: 3, progress: 3 },
            { tag: "epub", kind: "epub", page: 250, progress: 250 },
        ]
    }
    function test_progressAndTitle(data) {
        compare(Choice.progressOf(data.kind, data.page), data.progress)
    }

    function test_withTitle() {
        compare(Choice.withTitle(null, "Book"), null)
        compare(Choice.withTitle({ page: 1 }, "Book"), { page: 1, title: "Book" })
        compare(Choice.withTitle({ page: 1, title: "" }, "Book"), { page: 1, title: "Book" })
        compare(Choice.withTitle({ page: 1, title: "Chapter" }, "Book"), { page: 1, title: "Chapter" })
    }

    function checkFallbacks(loader) {
        compare(loader.item, null)
        compare(loader.ready, false)
        compare(loader.pageCount, 0)
        compare(loader.listening, "tts")
        compare(loader.readingTheme.paper, "#ffffff")
        compare(loader.readingTheme.text, "#191d44")
        compare(loader.readingTheme.dark, false)
        compare(loader.hasText, true)
        compare(loader.speaks, true)
        compare(loader.keysToBook, false)
        compare(loader.isRtl, false)
        compare(loader.hasNarration, false)
        compare(loader.turnPagesAutomatically, false)
        compare(loader.useRelativeProgress, false)
        compare(loader.audioSource, "narration")
        compare(loader.bookmarkHere(), null)
        compare(loader.bookmarkInView({ page: 1 }), false)
        compare(loader.settling(), false)
        // Every other call does nothing, and says nothing.
        loader.jumpToPosition(3)
        loader.applyReadingPosition({ chapter_index: 1 })
        loader.closeView()
        loader.zoomIn()
        loader.back()
        loader.goToBookmark({ page: 1 })
        loader.setAudioSource("tts")
        loader.startPlayingMedia()
    }

    function test_noView_data() {
        return [
            { tag: "unknown file", path: testFile("comic/Captain_Science__001-cix.cbt"), type: "", kind: "" },
            // A file gone is said so in place of any view.
            { tag: "missing file", path: "/nonexistent/book.cbz", type: "", kind: "missing" },
            { tag: "missing pdf", path: "/nonexistent/book.pdf", type: "application/pdf", kind: "missing" },
        ]
    }
    function test_noView(data) {
        if (data.kind === "missing")
            ignoreWarning(/The book's file is missing/)
        const loader = createTemporaryObject(loaderComponent, host, { path: data.path, contentType: data.type })
        compare(loader.viewKind, data.kind)
        compare(loader.missingFileDialog.opened || loader.missingFileDialog.visible, data.kind === "missing")
        checkFallbacks(loader)
    }

    function test_comicThroughTheLoader() {
        const loader = createTemporaryObject(loaderComponent, host,
                                             { path: testFile("comic/Captain_Science__001.cbz"), contentType: "" })
        const progress = spy(loader, "updateBookProgress")
        compare(loader.viewKind, "comic")
        verify(loader.item)
        compare(loader.item.objectName, "comicReader")
        tryCompare(loader, "ready", true, 10000)
        compare(loader.pageCount, 5)
        compare(loader.hasText, false)
        compare(loader.speaks, false)
        compare(loader.listening, "")
        // The count once known comes with the current page again, the
        // loader's count already the new one.
        tryVerify(() => progress.count > 0)
        compare(progress.signalArguments[progress.count - 1][0], 1)

        // A comic's bookmark is named by its page, not by the book: the
        // bookmarks of one comic tell apart in the list.
        const bookmark = loader.bookmarkHere()
        compare(bookmark.title, "Page 1")
        compare(bookmark.page, 1)
        compare(loader.bookmarkInView(bookmark), true)

        const before = progress.count
        loader.jumpToPosition(4)
        tryVerify(() => progress.count > before)
        verify(loader.item.currentPage > 1)
        compare(progress.signalArguments[progress.count - 1][0], loader.item.currentPage)
        const later = loader.bookmarkHere()
        compare(later.title, "Page " + loader.item.currentPage)
        compare(later.page, loader.item.currentPage)
        compare(loader.backEnabled, true)

        const deleted = spy(loader, "highlightDeleteRequested")
        loader.item.highlightDeleteRequested(12)
        compare(deleted.count, 1)
        compare(deleted.signalArguments[0][0], 12)
        const updated = spy(loader, "highlightUpdateRequested")
        loader.item.highlightUpdateRequested(4, { note: "n" })
        compare(updated.signalArguments[0][0], 4)
        compare(updated.signalArguments[0][1], { note: "n" })

        // Another file of no view's takes the comic away: the defaults return.
        loader.path = testFile("comic/Captain_Science__001-cix.cbt")
        compare(loader.viewKind, "")
        checkFallbacks(loader)
        compare(loader.backEnabled, false)
    }

    function test_sameKindKeepsTheView() {
        const loader = createTemporaryObject(loaderComponent, host,
                                             { path: testFile("comic/Captain_Science__001.cbz"), contentType: "" })
        const view = loader.item
        verify(view)
        loader.contentType = "application/zip"
        compare(loader.item, view)
    }

    // Without the PDF or the EPUB view in the program, such a book gets no
    // view and the loader keeps its defaults.
    function test_absentViewsFailSoftly_data() {
        return [
            { tag: "pdf", path: testFile("pdf/basicapi.pdf"), type: "application/pdf", kind: "pdf",
              url: "qrc:/qt/qml/Controls/NoSuchPdfView.qml" },
            { tag: "epub", path: testFile("zip/regime-anticancer-arabic.epub"), type: "application/epub+zip", kind: "epub",
              url: "qrc:/qt/qml/EpubReader/NoSuchEpubView.qml" },
        ]
    }
    function test_absentViewsFailSoftly(data) {
        const props = { path: data.path, contentType: data.type }
        props[data.kind === "pdf" ? "pdfViewUrl" : "epubViewUrl"] = data.url
        const loader = createTemporaryObject(loaderComponent, host, props)
        compare(loader.viewKind, data.kind)
        checkFallbacks(loader)
    }

    // As in the program: the book's details (a modal frame) hold the keyboard
    // over a shelf whose field had it; "Read" makes the comic view and closes
    // the frame. The view holds the keyboard from then on, and the turning
    // keys reach it even while the frame still fades out.
    function test_comicHoldsTheKeyboardOnceMade() {
        const shelf = createTemporaryObject(shelfComponent, host)
        shelf.field.forceActiveFocus()
        shelf.details.open()
        tryCompare(shelf.details, "opened", true)
        verify(!shelf.field.activeFocus)

        const loader = createTemporaryObject(loaderComponent, host,
                                             { path: testFile("comic/Captain_Science__001.cbz"), contentType: "" })
        verify(loader.item)
        verify(loader.item.activeFocus)
        tryCompare(loader, "ready", true, 10000)
        compare(loader.item.currentPage, 1)

        // Pressed at once, while the frame fades: no click first.
        shelf.details.close()
        verify(shelf.details.visible)
        keyClick(Qt.Key_Right)
        tryCompare(loader.item, "currentPage", 2)

        tryCompare(shelf.details, "visible", false)
        wait(50)
        verify(loader.item.activeFocus)
        verify(!shelf.field.activeFocus)
        keyClick(Qt.Key_Right)
        tryVerify(() => loader.item.currentPage > 2)
        keyClick(Qt.Key_Left)
        tryCompare(loader.item, "currentPage", 2)
    }

    // The reader page's sheet reaches the comic view through the loader.
    function test_comicSettingsSheetThroughTheLoader() {
        const loader = createTemporaryObject(loaderComponent, host, {
            path: testFile("comic/Captain_Science__001.cbz"), contentType: "",
            fixedLayoutSettingsSheet: sheetComponent })
        tryCompare(loader, "ready", true, 10000)
        const before = JSON.stringify(DataStore.settings.comicSettings)
        testPanels.settingsOpen = true
        const settingsLoader = findChild(loader.item, "settingsLoader")
        tryVerify(() => settingsLoader.item !== null)
        compare(settingsLoader.item.objectName, "epubReaderSettingsPopup")
        compare(settingsLoader.item.showsPresets, false)
        compare(settingsLoader.item.isFixedLayout, true)
        wait(100)
        compare(JSON.stringify(DataStore.settings.comicSettings), before)
        testPanels.settingsOpen = false
    }
}
}
