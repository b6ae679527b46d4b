import QtQuick
import QtQuick.Controls
import QtTest
import PaperloomTest

// What every QML test relies on from the shared host.
TestCase {
    id: testCase
    name: "TestHost"
    width: 200
    height: 200
    visible: true
    when: windowShown

    function test_localePinned() {
        compare(Qt.locale().name, "en_US")
        compare("%L1".arg(5000), "5,000")
    }

    function test_bundledFonts() {
        const families = Qt.fontFamilies()
        verify(families.indexOf("Montserrat") >= 0)
        verify(families.indexOf("Quicksand") >= 0)
    }

    Component { id: buttonComponent; Button { text: "Paperloom" } }

    function test_styleAndFallback() {
        // The style's own button is 40 high.
        const button = createTemporaryObject(buttonComponent, testCase)
        compare(button.implicitHeight, 40)
        // Types the style does not define come from Basic.
        for (const type of ["ItemDelegate", "ScrollIndicator", "MenuSeparator"]) {
            const item = createTemporaryQmlObject("import QtQuick.Controls; " + type + " {}", testCase)
            verify(item, type)
        }
    }

    Component {
        id: imageComponent
        Image { source: "image://recording/red/cover"; sourceSize.width: 20; asynchronous: false }
    }

    function test_recordingImageProvider() {
        ImageRequests.clear()
        const image = createTemporaryObject(imageComponent, testCase)
        tryCompare(image, "status", Image.Ready)
        const requests = ImageRequests.requests()
        compare(requests.length, 1)
        compare(requests[0].id, "red/cover")
        compare(requests[0].width, 20)
        // A side of 0 is unconstrained.
        compare(requests[0].height, 0)
        compare(image.implicitWidth, 20)
        ImageRequests.clear()
        compare(ImageRequests.count, 0)
    }
}
