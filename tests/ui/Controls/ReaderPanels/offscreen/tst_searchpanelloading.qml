import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import Themes
import ReaderPanelsTest

// The search panel loading its results a batch at a time over a real book of
// many short chapters, one match each: more only while the end of the list is
// in view, the list is shown, no batch is being gathered and the book has not
// been searched to its end; "Not Found" only once it has, without a match.
TestCase {
    id: testCase
    name: "SearchPanelLoading"
    width: 400
    height: 600
    visible: true
    when: windowShown

    readonly property int chapters: 330
    property url bookUrl

    Component {
        id: hostComponent
        Item {
            property alias panel: panel
            property alias search: bookSearch
            property alias book: book
            width: testCase.width
            height: testCase.height
            EpubDataModel {
                id: book
                source: testCase.bookUrl
            }
            EpubSearch {
                id: bookSearch
                book: book
            }
            SearchPanel {
                id: panel
                anchors.fill: parent
                search: bookSearch
            }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function initTestCase() {
        bookUrl = TestBooks.manyChapters(chapters, "a needle in a short chapter")
    }

    function make() {
        const host = createTemporaryObject(hostComponent, testCase)
        verify(host)
        tryVerify(() => host.book.ready, 10000)
        return host
    }

    function resultsOf(host) {
        return findChild(host.panel, "searchResults")
    }

    // Waits until no batch is being gathered, then a little longer, and
    // answers whether the rows stayed as they were.
    function settled(host) {
        tryVerify(() => !host.search.searching, 10000)
        const count = host.search.count
        wait(300)
        return !host.search.searching && host.search.count === count
    }

    function test_loadsOnlyWithTheEndInView() {
        const host = make()
        const results = resultsOf(host)
        const batches = createTemporaryObject(spyComponent, testCase, { target: host.search, signalName: "searchingChanged" })
        host.panel.searchFor("needle")
        verify(host.search.searching)
        const footer = results.footerItem
        compare(footer.height, Theme.size.loadingDot + 2 * Theme.spacing.xxl)
        verify(settled(host))
        compare(footer.height, Theme.spacing.xs)
        // One batch of at least a hundred rows, more than the list shows: the
        // end is out of view and nothing more is asked for.
        const first = host.search.count
        verify(first >= 100 && first < chapters, "first batch: " + first)
        verify(!host.search.complete)
        verify(!results.atYEnd)
        compare(batches.count, 2)

        // Scrolled to the end: the next batch, then nothing until the end is
        // in view again (the new rows pushed it away).
        results.positionViewAtEnd()
        tryVerify(() => host.search.count > first, 10000)
        verify(settled(host))
        const second = host.search.count
        verify(!results.atYEnd)
        compare(batches.count, 4)

        // Up and down again: one more batch each time the end comes into view.
        results.positionViewAtBeginning()
        verify(settled(host))
        compare(host.search.count, second)
        while (!host.search.complete) {
            const before = host.search.count
            results.positionViewAtEnd()
            tryVerify(() => host.search.count > before || host.search.complete, 10000)
            verify(settled(host))
        }
        compare(host.search.count, chapters)
        // Complete: at the end nothing more is gathered.
        const after = batches.count
        results.positionViewAtBeginning()
        results.positionViewAtEnd()
        verify(settled(host))
        compare(batches.count, after)
        verify(!findChild(host.panel, "searchNotFound").visible)
    }

    function test_tallerPanelLoadsMore() {
        const host = make()
        const results = resultsOf(host)
        host.panel.searchFor("needle")
        verify(settled(host))
        const first = host.search.count
        // Growing while the end stays out of view gathers nothing.
        host.height = testCase.height + 100
        verify(settled(host))
        compare(host.search.count, first)
        // The end 200 px below the view: 400 px more bring it in.
        results.contentY = results.originY + results.contentHeight - results.height - 200
        verify(!results.atYEnd)
        verify(settled(host))
        compare(host.search.count, first)
        host.height += 400
        tryVerify(() => host.search.count > first, 10000)
    }

    function test_hiddenListLoadsNothing() {
        const host = make()
        const results = resultsOf(host)
        host.panel.visible = false
        host.panel.searchFor("needle")
        // The rows of one batch fill far more than the list: shown or not,
        // only the first batch is gathered; hidden, not even at the end.
        verify(settled(host))
        const first = host.search.count
        verify(first >= 100 && first < chapters, "first batch: " + first)
        host.height = testCase.height - 100
        verify(settled(host))
        compare(host.search.count, first)
        host.panel.visible = true
        verify(settled(host))
        compare(host.search.count, first)
        results.positionViewAtEnd()
        tryVerify(() => host.search.count > first, 10000)
    }

    function test_notFoundOnlyOnceComplete() {
        const host = make()
        const notFound = findChild(host.panel, "searchNotFound")
        const seen = []
        const record = () => seen.push({ visible: notFound.visible, complete: host.search.complete,
                                         count: host.search.count })
        host.search.searchingChanged.connect(record)
        host.search.countChanged.connect(record)
        host.search.completeChanged.connect(record)
        host.panel.searchFor("haystack")
        verify(!notFound.visible)
        // An empty list keeps its end in view: batch after batch until the
        // whole book has been searched.
        tryVerify(() => host.search.complete, 20000)
        verify(notFound.visible)
        compare(host.search.count, 0)
        compare(resultsOf(host).footerItem.height, Theme.spacing.xs)
        for (const state of seen) {
            if (state.visible)
                verify(state.complete && state.count === 0)
        }
        // A new search hides it at once.
        host.panel.searchFor("needle")
        verify(!notFound.visible)
        verify(settled(host))
        verify(!notFound.visible)
        verify(host.search.count > 0)
    }
}
