import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import Themes
import PaperloomTest
import "../../../../../ui/Controls/Reader/searchsnippet.js" as Snippet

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

    // What a screen reader is told of a result is its words: the bold
    // markup dropped and the escaped characters as they are shown.
    function test_snippetWords_data() {
        return [
            { tag: "quote", snippet: "Me sabbee plenty&quot;—<b>grunted Queequeg</b>, puffing",
              words: "Me sabbee plenty\"—grunted Queequeg, puffing" },
            { tag: "markup characters", snippet: "a &lt;tag&gt; &amp; <b>b</b>", words: "a <tag> & b" },
            { tag: "spelled-out reference stays as shown", snippet: "<b>x</b> &amp;lt;p&amp;gt;", words: "x &lt;p&gt;" },
            { tag: "numeric", snippet: "it&#39;s <b>&#x201C;so&#x201D;</b>", words: "it's \u201Cso\u201D" },
            { tag: "apostrophe and space", snippet: "a&apos;b&nbsp;c", words: "a'b\u00a0c" },
            { tag: "unknown reference kept", snippet: "&bogus; &#0; &#xD800; &", words: "&bogus; &#0; &#xD800; &" },
            { tag: "plain", snippet: "nothing to do", words: "nothing to do" }
        ]
    }
    function test_snippetWords(data) {
        compare(Snippet.plainText(data.snippet), data.words)
        compare(Snippet.accessibleName("", data.snippet), data.words)
        compare(Snippet.accessibleName("Chapter 3", data.snippet), "Chapter 3: " + data.words)
    }

    Component {
        id: mobyComponent
        Item {
            property alias panel: panel
            property alias search: bookSearch
            property alias book: book
            anchors.fill: parent
            EpubDataModel {
                id: book
                source: Qt.resolvedUrl("../../../../data/samples/epub/moby-dick.epub")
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

    // A result whose words hold a quotation mark, as the book gives it:
    // the row's name, as Qt's accessibility reports it, holds the mark.
    function test_rowNameIsPlainText() {
        const host = createTemporaryObject(mobyComponent, testCase)
        tryVerify(() => host.book.ready, 20000)
        const results = findChild(host.panel, "searchResults")
        host.panel.searchFor("grunted Queequeg")
        tryVerify(() => host.search.complete, 20000)
        compare(host.search.count, 1)
        tryVerify(() => results.itemAtIndex(0) !== null)
        const row = results.itemAtIndex(0)
        verify(row.snippet.indexOf("&quot;") !== -1, "the snippet is escaped: " + row.snippet)
        const name = AccessibleProbe.of(row).name
        verify(name.indexOf("plenty\"—grunted Queequeg") !== -1, name)
        verify(name.indexOf("&") === -1 && name.indexOf("<") === -1, name)
        // And so are the labels inside it, which a screen reader reaches
        // walking the row.
        const label = AccessibleProbe.of(findChild(row, "searchResultText")).name
        verify(label.indexOf("plenty\"—grunted Queequeg") !== -1, label)
        verify(label.indexOf("&") === -1 && label.indexOf("<") === -1, label)
        // The match still shows in bold.
        const text = findChild(row, "searchResultText")
        compare(text.textFormat, Text.StyledText)
        verify(text.text.indexOf("<b>grunted Queequeg</b>") !== -1, text.text)
    }

    Component {
        id: wastelandComponent
        Item {
            property alias panel: panel
            property alias search: bookSearch
            property alias book: book
            anchors.fill: parent
            EpubDataModel {
                id: book
                source: Qt.resolvedUrl("../../../../data/samples/epub/wasteland-otf-obf.epub")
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

    // Lines the book parts by a line break, with no space between the words
    // in its markup: a phrase over the break is found, and the row's name,
    // as Qt's accessibility reports it, reads the words apart.
    function test_rowNameReadsLinesApart_data() {
        return [
            { tag: "a phrase over the break", phrase: "meis vidi", words: "ego ipse oculis meis vidi in ampulla" },
            { tag: "the last word of a line", phrase: "flammis", words: "et noctem flammis funalia vincunt." }
        ]
    }
    function test_rowNameReadsLinesApart(data) {
        const host = createTemporaryObject(wastelandComponent, testCase)
        tryVerify(() => host.book.ready, 20000)
        const results = findChild(host.panel, "searchResults")
        host.panel.searchFor(data.phrase)
        tryVerify(() => host.search.complete, 20000)
        compare(host.search.count, 1)
        tryVerify(() => results.itemAtIndex(0) !== null)
        const name = AccessibleProbe.of(results.itemAtIndex(0)).name
        verify(name.indexOf(data.words) !== -1, name)
    }

    // A search is said once with what it found in the whole book, as an
    // alert a screen reader is told of, and its total is drawn over the
    // list: also when the list has shown only its first batch, the rest of
    // the book counted behind it; the batches loaded after it say nothing.
    function test_searchSaysWhatItFound_data() {
        return [
            { tag: "none", query: "zqxwv", said: "No results" },
            { tag: "one", query: "grunted Queequeg", said: "1 result" },
            { tag: "some", query: "doubloon", said: "28 results" },
            { tag: "more than a batch", query: "whale", said: "%L1 results", more: true }
        ]
    }
    function test_searchSaysWhatItFound(data) {
        const host = createTemporaryObject(mobyComponent, testCase)
        tryVerify(() => host.book.ready, 20000)
        const results = findChild(host.panel, "searchResults")
        const drawn = findChild(host.panel, "searchTotal")
        verify(drawn)
        AccessibleProbe.recordFocusEvents(true)
        try {
            const alerts = () => AccessibleProbe.showings().filter(e => e.shown && e.role === Accessible.AlertMessage)
            host.panel.searchFor(data.query)
            tryVerify(() => host.search.total >= 0, 20000, "the whole book is counted")
            tryVerify(() => !host.search.searching, 20000)
            compare(host.search.complete, !data.more)
            const said = data.more ? data.said.arg(host.search.total) : data.said
            if (data.more)
                verify(host.search.total > host.search.count, host.search.total + " " + host.search.count)
            tryVerify(() => alerts().length > 0, 3000)
            compare(JSON.stringify(alerts().map(e => e.name)), JSON.stringify([said]))
            // Drawn over the list where something was found; "Not Found"
            // says it otherwise.
            compare(drawn.visible, data.query !== "zqxwv")
            if (drawn.visible) {
                compare(drawn.text, said)
                verify(drawn.height > 0)
                const bottom = drawn.mapToItem(host.panel, 0, drawn.height).y
                verify(results.y >= bottom, "the list starts under the total: " + results.y + " " + bottom)
            }
            if (data.more) {
                const total = host.search.total
                results.forceLayout()
                for (let i = 0; i < 100 && !host.search.complete; ++i) {
                    const count = host.search.count
                    results.positionViewAtEnd()
                    tryVerify(() => host.search.count > count || host.search.complete, 20000, "the next batch loads")
                    tryVerify(() => !host.search.searching, 20000)
                    results.forceLayout()
                }
                verify(host.search.complete)
                compare(host.search.count, total, "the total is what the list holds at its end")
                compare(host.search.total, total)
                wait(100)
                compare(alerts().length, 1, "said once: " + JSON.stringify(alerts()))
            }
            // Searched again, it is said again, once.
            host.panel.searchFor(data.query)
            tryVerify(() => alerts().length === 2, 20000)
            compare(alerts()[1].name, said)
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
    }

    // The panel over a book, with a stop after it in the Tab chain.
    Component {
        id: chainComponent
        Item {
            property alias panel: panel
            property alias search: bookSearch
            property alias book: book
            property alias after: after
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
                width: parent.width
                height: parent.height - 20
                search: bookSearch
            }
            Rectangle {
                id: after
                y: parent.height - 10
                width: 10
                height: 10
                activeFocusOnTab: true
            }
        }
    }

    // The results are one Tab stop: Tab from the field goes to a row, the
    // next Tab leaves the list; the arrows move between rows, each then
    // focused with its ring, and Return goes to the one focused.
    function test_resultsOneTabStop() {
        const host = createTemporaryObject(chainComponent, testCase)
        tryVerify(() => host.book.ready, 10000)
        const results = findChild(host.panel, "searchResults")
        host.panel.searchFor("the")
        tryVerify(() => host.search.complete || host.search.count > 20, 10000)
        tryVerify(() => results.itemAtIndex(2) !== null)
        results.forceLayout()
        const chosen = []
        host.panel.resultChosen.connect(result => chosen.push(result))
        host.panel.focusField()
        keyClick(Qt.Key_Tab)
        const first = results.itemAtIndex(0)
        verify(first.activeFocus, "Tab goes to the first row")
        verify(AccessibleProbe.of(first).focused)
        verify(findChild(first, "searchResultFocusRing").visible)
        // Each row reached is told of, and nothing between: not the list.
        AccessibleProbe.recordFocusEvents(true)
        try {
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Down)
            const heard = AccessibleProbe.focusEvents()
            compare(heard.map(e => e.role), [Accessible.Button, Accessible.Button], JSON.stringify(heard))
            compare(heard[1].name, AccessibleProbe.of(results.itemAtIndex(2)).name)
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
        const third = results.itemAtIndex(2)
        verify(third.activeFocus, "the arrows move inside the list")
        verify(AccessibleProbe.of(third).focused)
        verify(!AccessibleProbe.of(first).focused)
        verify(findChild(third, "searchResultFocusRing").visible)
        verify(!findChild(first, "searchResultFocusRing").visible)
        keyClick(Qt.Key_Up)
        verify(results.itemAtIndex(1).activeFocus)
        keyClick(Qt.Key_Return)
        compare(chosen.length, 1)
        compare(chosen[0].startOffset, results.itemAtIndex(1).startOffset)
        keyClick(Qt.Key_Tab)
        verify(host.after.activeFocus, "one Tab leaves the results")
        keyClick(Qt.Key_Backtab)
        verify(results.itemAtIndex(1).activeFocus, "Shift+Tab comes back to the row left")
        keyClick(Qt.Key_Backtab)
        verify(findChild(host.panel, "searchField").activeFocus, "and once more to the field")
        // A click shows no ring and takes no focus.
        mouseClick(results.itemAtIndex(3))
        compare(chosen.length, 2)
        verify(!results.itemAtIndex(3).activeFocus)
        verify(!findChild(results.itemAtIndex(3), "searchResultFocusRing").visible)
    }

    // Scrolled down, the keys come into the list on a row in view.
    function test_keysComeInOnARowInView() {
        const host = createTemporaryObject(chainComponent, testCase)
        tryVerify(() => host.book.ready, 10000)
        const results = findChild(host.panel, "searchResults")
        host.panel.searchFor("the")
        tryVerify(() => host.search.count > 40, 10000)
        results.forceLayout()
        results.positionViewAtIndex(30, ListView.Beginning)
        results.forceLayout()
        host.panel.focusField()
        keyClick(Qt.Key_Tab)
        const focused = results.currentItem
        verify(focused.activeFocus)
        const top = focused.mapToItem(results, 0, 0).y
        verify(top >= 0 && top < results.height, "the focused row is in view: " + top)
        compare(results.currentIndex, results.indexAt(results.leftMargin + 1, results.contentY + 1))
    }
}
