import QtQuick
import QtQuick.Window
import QtTest
import Controls
import PaperloomDesktop
import ComicViewTest

// A comic of large pages is asked of the provider at the drawn size in
// device pixels, to the next eighth: run at device pixel ratios 1 and 1.25.
Item {
    id: host
    width: 600
    height: 600

    ReaderPanels {
        id: testPanels
        viewportWidth: 300
    }

    Component {
        id: viewComponent
        ComicDocView {
            remoteId: -1
            localId: 1
            highlightsModel: null
            panels: testPanels
        }
    }

    TestCase {
        name: "ComicDecodeSize"
        when: windowShown

        function initTestCase() {
            tryVerify(() => DataStore.ready, 10000)
            verify(ComicFiles !== null)
            DataStore.settings.comicSettings = { "page_animation": "none", "scale_mode": "page_fit" }
        }

        function test_decodeSize() {
            const ratio = Screen.devicePixelRatio
            verify(ratio === 1 || ratio === 1.25, "ratio " + ratio)
            console.log("device pixel ratio", ratio)
            const view = createTemporaryObject(viewComponent, host, {
                source: ComicFiles.write([{ width: 2000, height: 3000 }, { width: 2000, height: 3000 }]),
                width: 300, height: 400 })
            tryVerify(() => view.ready, 10000)
            const list = findChild(view, "pagedView")
            tryVerify(() => list.currentItem !== null)
            const image = findChild(list.currentItem, "firstPage")
            // Fitted: zoom 400 / 3000; in device pixels 0.133 or 0.167, both
            // within the second eighth.
            compare(image.decodeScale, 0.25)
            compare(image.decodeSize, Qt.size(500, 750))
            const expected = ratio === 1 ? Qt.size(500, 750) : Qt.size(400, 600)
            compare(image.sourceSize, expected)
            // Qt scales the logical source size by the ratio itself.
            compare(Math.round(image.sourceSize.width * ratio), 500)
            compare(Math.round(image.sourceSize.height * ratio), 750)
            tryCompare(image, "status", Image.Ready, 10000)
            compare(image.width, 267)
            compare(image.height, 400)
        }
    }
}
