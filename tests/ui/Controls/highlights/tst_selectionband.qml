import QtQuick
import QtTest
import Controls

TestCase {
    name: "SelectionBand"

    Component { id: bandComponent; SelectionBand {} }

    function test_fresh() {
        const band = createTemporaryObject(bandComponent, this)
        compare(band.startPageIdx, -1)
        compare(band.endPageIdx, -1)
        compare(band.startTaken, false)
        compare(band.startPointInContentItem, Qt.point(0, 0))
        compare(band.endPointInPageCoord, Qt.point(0, 0))
        compare(band.width, 0)
        compare(band.height, 0)
        verify(!band.visible)
    }

    // A page holder takes the start once per selection, even at a page's
    // origin, which a point alone could not tell from "not taken".
    function test_startAtPageOrigin() {
        const band = createTemporaryObject(bandComponent, this)
        function update(start, end) {
            if (!band.startTaken) {
                band.startPointInPageCoord = start
                band.startTaken = true
            }
            band.endPointInPageCoord = end
        }
        update(Qt.point(0, 0), Qt.point(5, 5))
        update(Qt.point(9, 9), Qt.point(20, 30))
        compare(band.startPointInPageCoord, Qt.point(0, 0))
        compare(band.endPointInPageCoord, Qt.point(20, 30))
    }
}
