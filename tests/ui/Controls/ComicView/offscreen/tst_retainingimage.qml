import QtQuick
import QtTest
import Controls

// The old picture stays on show until the new one is ready.
Item {
    id: host
    width: 200
    height: 200

    Component {
        id: imageComponent
        RetainingImage {
            width: 100
            height: 100
        }
    }

    TestCase {
        name: "RetainingImage"
        when: windowShown

        function test_keepsOldPictureWhileLoading() {
            const image = createTemporaryObject(imageComponent, host,
                                                { source: "image://recording/first", sourceSize: Qt.size(50, 50) })
            tryCompare(image, "status", Image.Ready, 5000)
            const before = image.shown
            verify(before)
            verify(before.visible)
            compare(String(before.source), "image://recording/first")

            // Answered 500 ms late: the first picture stays meanwhile.
            image.source = "image://recording/slow/second"
            tryCompare(image, "status", Image.Loading, 1000)
            compare(image.shown, before)
            verify(before.visible)
            compare(String(before.source), "image://recording/first")
            verify(!image.latest.visible)

            tryCompare(image, "status", Image.Ready, 5000)
            verify(image.shown !== before)
            compare(String(image.shown.source), "image://recording/slow/second")
            verify(image.shown.visible)
            verify(!before.visible)
            compare(String(before.source), "")
        }

        function test_newSizeAsksOnceAndKeepsPicture() {
            const image = createTemporaryObject(imageComponent, host,
                                                { source: "image://recording/slow/page", sourceSize: Qt.size(40, 40) })
            tryCompare(image, "status", Image.Ready, 5000)
            const before = image.shown
            image.sourceSize = Qt.size(80, 80)
            image.sourceSize = Qt.size(90, 90)
            tryCompare(image, "status", Image.Loading, 1000)
            compare(image.latest.sourceSize, Qt.size(90, 90))
            compare(image.shown, before)
            tryCompare(image, "status", Image.Ready, 5000)
            compare(image.shown.sourceSize, Qt.size(90, 90))
        }

        function test_emptySourceClearsAtOnce() {
            const image = createTemporaryObject(imageComponent, host,
                                                { source: "image://recording/gone", sourceSize: Qt.size(20, 20) })
            tryCompare(image, "status", Image.Ready, 5000)
            image.source = ""
            compare(image.shown, null)
            compare(image.status, Image.Null)
        }
    }
}
