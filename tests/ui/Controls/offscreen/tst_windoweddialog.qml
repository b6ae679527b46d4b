import QtQuick
import QtQuick.Window
import QtTest
import Controls

TestCase {
    id: testCase
    name: "WindowedDialog"
    when: windowShown

    Component {
        id: windowComponent
        WindowedDialog { visible: true }
    }

    SignalSpy { id: acceptedSpy; signalName: "accepted" }

    TextMetrics { id: metrics }

    // The advance of the text's widest line, in the label's font.
    function widestLine(label) {
        metrics.font = label.font
        let widest = 0
        for (const line of label.text.split("\n")) {
            metrics.text = line
            widest = Math.max(widest, metrics.advanceWidth)
        }
        return widest
    }

    function expectWidth(window, label) {
        const expected = widestLine(label) + 48
        verify(Math.abs(window.width - expected) <= 1, window.width + " for lines needing " + expected)
        compare(window.width, Math.floor(window.width))
    }

    function init() {
        failOnWarning(/.?/)
    }

    function makeWindow(props) {
        const window = createTemporaryObject(windowComponent, testCase, props || {})
        verify(window)
        acceptedSpy.clear()
        acceptedSpy.target = window
        tryCompare(window, "visible", true)
        verify(waitForItemPolished(window.contentItem.children[0]))
        return window
    }

    // No object names: the column holds the label, then the button.
    function labelOf(window) { return window.contentItem.children[0].children[0] }
    function buttonOf(window) { return window.contentItem.children[0].children[1] }

    function test_defaults() {
        const window = makeWindow()
        const label = labelOf(window)
        compare(window.text, "A new version of the application is available and is required to continue.\n"
                             + "Please update to the latest version.")
        compare(label.lineCount, 2)
        compare(window.okText, "Ok")
        compare(buttonOf(window).text, "Ok")
        verify(window.okEnabled)
        compare(window.windowMargins, 24)
        expectWidth(window, label)
        compare(window.minimumHeight, 150)
        verify(window.height >= 150)
        compare(window.modality, Qt.NonModal)
        verify(window.flags & Qt.Dialog)
        verify(window.flags & Qt.CustomizeWindowHint)
        verify(window.flags & Qt.WindowTitleHint)
        verify(!(window.flags & Qt.WindowCloseButtonHint))
        // The text is laid out at its own line lengths, 24 px in.
        compare(label.mapToItem(window.contentItem, 0, 0).x, 24)
        compare(label.mapToItem(window.contentItem, 0, 0).y, 24)
        verify(label.width >= widestLine(label) - 1, label.width + " for " + widestLine(label))
    }

    function test_widthFollowsTheText_data() {
        return [
            { tag: "longer", text: "A new version of the application is available and is required to continue, now." },
            { tag: "shorter", text: "Update?" },
            { tag: "two lines", text: "Short\nand a somewhat longer second line" },
        ]
    }

    function test_widthFollowsTheText(data) {
        const window = makeWindow()
        const before = window.width
        window.text = data.text
        verify(waitForItemPolished(window.contentItem.children[0]))
        const label = labelOf(window)
        expectWidth(window, label)
        if (data.tag === "longer")
            verify(window.width > before, window.width + " after " + before)
        if (data.tag === "shorter")
            verify(window.width < before)
        compare(label.lineCount, data.text.split("\n").length)
    }

    function test_clicks() {
        const window = makeWindow({ okText: "Update now" })
        const button = buttonOf(window)
        compare(button.text, "Update now")
        mouseClick(button)
        compare(acceptedSpy.count, 1)
        // The window stays: a second click emits again.
        verify(window.visible)
        mouseClick(button)
        compare(acceptedSpy.count, 2)
        window.okEnabled = false
        verify(!button.enabled)
        mouseClick(button)
        compare(acceptedSpy.count, 2)
    }
}
