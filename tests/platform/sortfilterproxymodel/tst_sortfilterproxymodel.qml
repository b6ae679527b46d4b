import QtQuick
import QtTest
import SortFilterProxyModel

TestCase {
    name: "SortFilterProxyModelQml"

    ListModel {
        id: colours
        ListElement { color: "red"; timestamp: 3; chapterIndex: 0 }
        ListElement { color: "green"; timestamp: 1; chapterIndex: 1 }
        ListElement { color: "blue"; timestamp: 2; chapterIndex: 1 }
    }

    // The highlights of one page.
    SortFilterProxyModel {
        id: page
        sourceModel: colours
        dynamicSortFilter: true
        filterRoleName: "chapterIndex"
        filterValue: 1
    }

    // The newest colours first, at most two, only while there are more than two.
    SortFilterProxyModel {
        id: recent
        sourceModel: colours
        delayed: true
        filters: IndexFilter {
            id: firstTwo
            minimumIndex: 0
            maximumIndex: 1
            enabled: colours.count > 2
        }
        sorters: RoleSorter { roleName: "timestamp"; sortOrder: Qt.DescendingOrder }
    }

    property int threshold: 1
    SortFilterProxyModel {
        id: byExpression
        sourceModel: colours
        filters: ExpressionFilter { expression: model.timestamp > threshold && index !== 2 }
    }

    // Words ordered by an expression over two rows; `reversed` is read
    // outside the rows, so changing it orders the rows again.
    ListModel {
        id: words
        ListElement { word: "pear" }
        ListElement { word: "fig" }
        ListElement { word: "banana" }
        ListElement { word: "kiwi" }
    }
    property bool reversed: false
    SortFilterProxyModel {
        id: byLength
        sourceModel: words
        function shorter(a, b) { return reversed ? String(a).length > String(b).length : String(a).length < String(b).length }
        sorters: ExpressionSorter { expression: byLength.shorter(modelLeft.word, modelRight.word) }
    }
    SortFilterProxyModel {
        id: byLengthDown
        sourceModel: words
        sorters: ExpressionSorter {
            sortOrder: Qt.DescendingOrder
            expression: modelLeft.word.length < modelRight.word.length
        }
    }
    SortFilterProxyModel {
        id: broken
        sorters: ExpressionSorter { expression: modelLeft.nothing.length < 1 }
    }

    function wordsOf(proxy) {
        const out = []
        for (let i = 0; i < proxy.count; ++i)
            out.push(proxy.get(i, "word"))
        return out
    }

    function test_expressionSorter() {
        // "pear" and "kiwi" are equal: they keep the source's order.
        compare(wordsOf(byLength), ["fig", "pear", "kiwi", "banana"])
        compare(wordsOf(byLengthDown), ["banana", "pear", "kiwi", "fig"])
        reversed = true
        tryCompare(byLength, "count", 4)
        compare(wordsOf(byLength), ["banana", "pear", "kiwi", "fig"])
        reversed = false
        compare(wordsOf(byLength), ["fig", "pear", "kiwi", "banana"])
        words.append({ word: "plum" })
        compare(wordsOf(byLength), ["fig", "pear", "kiwi", "plum", "banana"])
        words.remove(4)
    }

    function test_brokenExpressionSorterKeepsOrder() {
        ignoreWarning(new RegExp("Cannot read property"))
        broken.sourceModel = words
        compare(wordsOf(broken), ["pear", "fig", "banana", "kiwi"])
        broken.sourceModel = null
    }

    function test_roleFilter() {
        compare(page.count, 2)
        compare(page.get(0, "color"), "green")
        compare(page.get(1).color, "blue")
        page.filterValue = 0
        compare(page.count, 1)
        colours.setProperty(1, "chapterIndex", 0)
        compare(page.count, 2)
        colours.setProperty(1, "chapterIndex", 1)
        page.filterValue = 1
    }

    function test_indexFilterAndSorter() {
        tryCompare(recent, "count", 2)
        // The window takes source rows 0 and 1 and sorts what it keeps.
        compare(recent.get(0, "color"), "red")
        compare(recent.get(1, "color"), "green")
        colours.remove(2)
        verify(!firstTwo.enabled)
        tryCompare(recent, "count", 2)
        colours.append({ color: "blue", timestamp: 2, chapterIndex: 1 })
        tryCompare(recent, "count", 2)
    }

    function test_expressionFilter() {
        // Rows with a timestamp above the threshold, except source row 2.
        compare(byExpression.count, 1)
        compare(byExpression.get(0, "color"), "red")
        threshold = 0  // re-tested when something it reads changes
        compare(byExpression.count, 2)
        threshold = 1
        compare(byExpression.count, 1)
    }
}
