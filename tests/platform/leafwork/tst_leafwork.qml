import QtQuick
import QtTest
import Leafwork

TestCase {
    name: "LeafworkQml"

    PdfPagesModel { id: pages }
    PdfPageNavigator { id: nav }

    SignalSpy { id: jumpedSpy; target: nav; signalName: "jumped" }

    Repeater {
        id: rows
        model: pages
        delegate: Item {
            required property var pageIndices
            property var shown: pageIndices
        }
    }

    function test_pagesModel() {
        pages.setData([[-1, 0], [1, 2], [3, -1]])
        compare(pages.rowCount(), 3)
        compare(rows.count, 3)
        const row = pages.data(pages.index(1, 0), PdfPagesModel.PageIndices)
        compare(row.length, 2)
        compare(row[0], 1)
        compare(rows.itemAt(0).shown[0], -1)
        pages.setData([[0], [1]])
        compare(rows.count, 2)
        compare(rows.itemAt(1).shown[0], 1)
        compare(rows.itemAt(1).shown[1], undefined)
        pages.clearData()
        compare(rows.count, 0)
    }

    function test_navigator() {
        compare(nav.currentPage, 0)
        compare(nav.backAvailable, false)
        nav.jump(4, Qt.point(10, 20), 1.5)
        compare(jumpedSpy.count, 1)
        const current = jumpedSpy.signalArguments[0][0]
        compare(current.page, 4)
        compare(current.location, Qt.point(10, 20))
        compare(current.zoom, 1.5)
        compare(current.rectangles.length, 0)
        compare(nav.backAvailable, true)
        nav.update(5, Qt.point(0, 0), 0)
        compare(nav.currentPage, 5)
        compare(jumpedSpy.count, 1)
        nav.back()
        compare(nav.currentPage, 0)
        compare(nav.forwardAvailable, true)
        nav.forward()
        compare(nav.currentPage, 5)
    }
}
