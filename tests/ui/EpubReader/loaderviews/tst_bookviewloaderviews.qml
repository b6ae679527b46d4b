import QtQuick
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
}
