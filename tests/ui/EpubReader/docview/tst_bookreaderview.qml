import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import SortFilterProxyModel
import PaperloomTest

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

    function open(file, localId) {
        if (corpusDir === "")
            skip("No sample books here")
        books.clear()
        books.append({ localId: localId, remoteId: -1, title: file, path: corpusDir + "/" + file,
                       contentType: "application/epub+zip", expires_at: "", language: "", languageCode: "",
                       bookEntry: { local_id: localId, remote_id: -1, title: file } })
        const reader = createTemporaryObject(readerComponent, testCase)
        verify(reader)
        const page = findChild(reader, "bookReaderPage_0")
        verify(page)
        tryVerify(() => page.bookView.item !== null, 10000)
        // Without a stored position the view starts at the beginning.
        page.bookView.applyReadingPosition({ "chapter_index": 0, "page_position_in_book": 0, "percentage": 0,
                                             "updated_at": new Date().toISOString() })
        tryVerify(() => page.bookView.ready, 30000, "reader ready")
        return { reader: reader, page: page }
    }

    function shown(item) {
        return item.visible && item.width > 0 && item.height > 0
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
}
