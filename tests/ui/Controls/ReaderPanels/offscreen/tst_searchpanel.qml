import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import Themes

// The search panel over a real search without a book: the form, the keys
// that search, and "Not Found" once a search has completed empty.
TestCase {
    id: testCase
    name: "SearchPanel"
    width: 400
    height: 600
    visible: true
    when: windowShown

    Component {
        id: panelComponent
        Item {
            property alias panel: panel
            property alias search: bookSearch
            anchors.fill: parent
            EpubSearch {
                id: bookSearch
            }
            SearchPanel {
                id: panel
                anchors.fill: parent
                search: bookSearch
                focus: true
            }
        }
    }

    function make() {
        const host = createTemporaryObject(panelComponent, testCase)
        verify(host)
        return host
    }

    function test_beforeAnySearch() {
        const host = make()
        const results = findChild(host.panel, "searchResults")
        verify(!results.visible)
        verify(!findChild(host.panel, "searchNotFound").visible)
        const field = findChild(host.panel, "searchField")
        compare(field.height, Theme.size.controlSmall)
        compare(field.mapToItem(host.panel, 0, 0).x, Theme.spacing.l)
        compare(results.y, Theme.spacing.l + Theme.size.controlSmall + Theme.size.searchFormBottom + Theme.size.border)
    }

    function test_keysSearch_data() {
        return [
            { tag: "return", key: Qt.Key_Return },
            { tag: "enter", key: Qt.Key_Enter }
        ]
    }
    function test_keysSearch(data) {
        const host = make()
        host.panel.focusField()
        for (const key of [Qt.Key_W, Qt.Key_O, Qt.Key_R, Qt.Key_D, Qt.Key_Space])
            keyClick(key)
        keyClick(data.key)
        compare(host.search.query, "word ")
        const notFound = findChild(host.panel, "searchNotFound")
        tryVerify(() => host.search.complete)
        verify(findChild(host.panel, "searchResults").visible)
        verify(notFound.visible)
        compare(notFound.x, Theme.spacing.l)
        compare(notFound.y, Theme.size.searchResultPadding)
        compare(notFound.text, "Not Found")
    }

    function test_notFoundOnlyWhenComplete() {
        const host = make()
        const notFound = findChild(host.panel, "searchNotFound")
        host.panel.searchFor("   ")
        compare(host.search.query, "")
        verify(!findChild(host.panel, "searchResults").visible)
        verify(!notFound.visible)
        compare(findChild(host.panel, "searchField").text, "   ")
        host.panel.searchFor("anything")
        if (!host.search.complete)
            verify(!notFound.visible)
        tryVerify(() => host.search.complete)
        verify(notFound.visible)
        compare(host.search.count, 0)
    }

    function test_focusFieldSelectsAll() {
        const host = make()
        host.panel.searchFor("old query")
        host.panel.focusField()
        const field = findChild(host.panel, "searchField")
        verify(field.activeFocus)
        compare(field.selectedText, "old query")
        keyClick(Qt.Key_N)
        compare(field.text, "n")
        compare(host.search.query, "old query")
    }

    Component {
        id: secondPanelComponent
        SearchPanel {
            anchors.fill: parent
        }
    }

    // A panel made while the search holds a query shows that query.
    function test_fieldTakesQuery() {
        const host = make()
        host.search.search("kept")
        const second = createTemporaryObject(secondPanelComponent, testCase, { search: host.search })
        verify(second)
        compare(findChild(second, "searchField").text, "kept")
    }

    Component {
        id: bookComponent
        Item {
            property alias panel: panel
            property alias search: bookSearch
            property alias book: book
            anchors.fill: parent
            EpubDataModel {
                id: book
                source: Qt.resolvedUrl("../../../../data/zip/childrens-literature.epub")
            }
            EpubSearch {
                id: bookSearch
                book: book
            }
            SearchPanel {
                id: panel
                anchors.fill: parent
                search: bookSearch
                titleOf: result => "<b>x</b><img src=\"image://recording/title\">"
            }
        }
    }

    // Tab from the field goes to the first result, whose ring is whole
    // inside the list, which clips; the rows stay where they were.
    function test_firstResultRingInsideTheList() {
        const host = createTemporaryObject(bookComponent, testCase)
        tryVerify(() => host.book.ready, 10000)
        const results = findChild(host.panel, "searchResults")
        host.panel.searchFor("the")
        tryVerify(() => host.search.complete, 10000)
        tryVerify(() => findChild(results, "searchResult") !== null)
        results.forceLayout()
        host.panel.focusField()
        keyClick(Qt.Key_Tab)
        const row = results.itemAtIndex(0)
        verify(row.visualFocus)
        compare(row.mapToItem(results, 0, 0).y, 0)
        const ring = findChild(row, "searchResultFocusRing")
        verify(ring.visible)
        const box = ring.mapToItem(results, 0, 0, ring.width, ring.height)
        verify(box.y >= 0, "top " + box.y)
        verify(box.x >= 0, "left " + box.x)
        verify(box.x + box.width <= results.width, "right " + (box.x + box.width) + " of " + results.width)
        // Round the row as far as the list leaves room for it.
        compare(box.x, results.leftMargin - Theme.size.focusRing)
        compare(box.width, row.width + 2 * Theme.size.focusRing)
        compare(box.height, row.height)
    }

    // Rows over a real book: the caller's title stays literal text, the
    // snippet's bold markup renders, and Not Found stays away.
    function test_rowsOverABook() {
        const host = createTemporaryObject(bookComponent, testCase)
        tryVerify(() => host.book.ready, 10000)
        const results = findChild(host.panel, "searchResults")
        host.panel.searchFor("the")
        tryVerify(() => host.search.complete, 10000)
        verify(host.search.count > 0)
        verify(!findChild(host.panel, "searchNotFound").visible)
        tryVerify(() => findChild(results, "searchResult") !== null)
        const row = findChild(results, "searchResult")
        const title = findChild(row, "searchResultTitle")
        compare(title.text, "<b>x</b><img src=\"image://recording/title\">")
        compare(title.textFormat, Text.PlainText)
        const text = findChild(row, "searchResultText")
        compare(text.textFormat, Text.StyledText)
        verify(text.text.indexOf("<b>") >= 0)
        verify(row.Accessible.name.startsWith("<b>x</b><img src=\"image://recording/title\">: "))
        const rest = row.Accessible.name.slice(title.text.length + 2)
        verify(rest.length > 0)
        verify(rest.indexOf("<") < 0, "no markup in the row's name: " + rest)
        const chosen = []
        host.panel.resultChosen.connect(result => chosen.push(result))
        mouseClick(row)
        compare(chosen.length, 1)
        compare(chosen[0].chapterIndex, row.chapterIndex)
        compare(chosen[0].startOffset, row.startOffset)
        verify(chosen[0].snippet.length > 0)
    }
}
