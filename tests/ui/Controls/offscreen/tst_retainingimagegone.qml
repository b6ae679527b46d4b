import QtQuick
import QtTest
import Controls
import PaperloomTest

// A grid of covers that is resized while it lets delegates go: the picture
// asked at the end of the turn is never asked for a delegate the view has
// already let go (such a request ended the program inside Qt's picture
// loader), and one taken into a window later asks for its picture then.
TestCase {
    id: testCase
    name: "RetainingImageGone"
    width: 400
    height: 400
    visible: true
    when: windowShown

    ListModel {
        id: books
    }

    GridView {
        id: grid
        width: 300
        height: 200
        cellWidth: 100
        cellHeight: 100
        model: books
        delegate: Item {
            id: cell
            required property int index
            width: grid.cellWidth
            height: grid.cellHeight
            RetainingImage {
                objectName: "cover" + cell.index
                anchors.fill: parent
                source: "image://recording/cover" + cell.index
                sourceSize: Qt.size(Math.round(width), Math.round(height))
            }
        }
    }

    Component {
        id: looseImage
        RetainingImage {
            width: 40
            height: 40
            source: "image://recording/loose"
            sourceSize: Qt.size(40, 40)
        }
    }

    function init() {
        books.clear()
        for (let i = 0; i < 12; ++i)
            books.append({ "n": i })
        grid.width = 300
        grid.cellWidth = 100
        grid.forceLayout()
        waitForRendering(grid)
    }

    function test_letGoDuringResize() {
        tryVerify(() => grid.itemAtIndex(0) !== null)
        ImageRequests.clear()
        // The cells shrink and grow in one turn each: every cover's size
        // changes, which defers its request, and the view lets the delegates
        // that no longer fit go before those requests run.
        for (let round = 0; round < 6; ++round) {
            grid.cellWidth = round % 2 === 0 ? 150 : 60
            grid.cellHeight = grid.cellWidth
            books.remove(0, 3)
            books.append([{ "n": 0 }, { "n": 1 }, { "n": 2 }])
            grid.forceLayout()
            wait(20)
        }
        books.clear()
        grid.forceLayout()
        wait(50)
        // Still running: no request reached the loader for a cover that is
        // gone.
        compare(grid.count, 0)
    }

    function test_asksOnceInWindow() {
        ImageRequests.clear()
        const image = looseImage.createObject(null)
        wait(50)
        compare(image.status, Image.Null)
        compare(ImageRequests.count, 0)
        image.parent = testCase
        tryCompare(image, "status", Image.Ready, 5000)
        compare(ImageRequests.count, 1)
        image.destroy()
    }
}
