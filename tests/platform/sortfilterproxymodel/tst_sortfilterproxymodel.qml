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
