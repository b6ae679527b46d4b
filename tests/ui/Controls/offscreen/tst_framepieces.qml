import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtTest
import Controls
import Themes

// The notice card, the divider and the accent panel.
TestCase {
    id: testCase
    name: "FramePieces"
    width: 800
    height: 800
    visible: true
    when: windowShown

    Component { id: noticeComponent; Notice { x: 24; y: 24 } }
    Component { id: dividerComponent; Divider { width: 400 } }
    Component { id: panelComponent; AccentRectangle {} }

    function test_notice() {
        const notice = createTemporaryObject(noticeComponent, testCase, { width: 400 })
        const text = findChild(notice, "noticeText")
        const icon = findChild(notice, "noticeIcon")
        // Empty: still the card with its icon, 56 px tall.
        compare(notice.height, 56)
        compare(icon.mapToItem(notice, 0, 0).x, 20)
        compare(icon.mapToItem(notice, 0, 0).y, 20)
        compare(icon.width, 16)
        compare(text.width, 400 - 72)
        notice.text = "One line"
        compare(notice.height, 56)
        notice.text = "A disclaimer long enough to wrap over several lines of this notice card, which is not very wide at all."
        verify(text.lineCount > 2)
        tryCompare(notice, "height", 32 + 21 * text.lineCount)
        compare(icon.mapToItem(notice, 0, 0).y, 20)
        compare(notice.Accessible.role, Accessible.StaticText)
        compare(notice.Accessible.name, notice.text)
        // A disclaimer is the library's text: markup is shown, not read.
        notice.text = "<b>Terms</b> &amp; <img src=\"http://127.0.0.1:9/x.png\">"
        compare(text.textFormat, Text.PlainText)
        // Shown as the characters it is made of, far wider than "Terms & ".
        verify(text.implicitWidth > 300, text.implicitWidth)
        Theme.appearance = "dark"
        verify(Qt.colorEqual(findChild(notice, "noticeSurface").color, "#242425"))
        verify(Qt.colorEqual(text.color, Theme.color.textMuted))
        Theme.appearance = "light"
    }

    function test_noticeImplicitWidthKeepsOneLine() {
        const notice = createTemporaryObject(noticeComponent, testCase, { text: "A fairly long single line of text" })
        const text = findChild(notice, "noticeText")
        compare(text.lineCount, 1)
        compare(notice.width, notice.implicitWidth)
        fuzzyCompare(notice.implicitWidth, 16 + 24 + 16 + text.implicitWidth + 16, 1)
    }

    function test_divider_data() {
        return [
            { tag: "no text", text: "", label: false },
            { tag: "Or", text: "Or", label: true },
            { tag: "spaces", text: "   ", label: true },
        ]
    }

    function test_divider(data) {
        const divider = createTemporaryObject(dividerComponent, testCase, { y: 100, text: data.text })
        const left = findChild(divider, "leftLine")
        const right = findChild(divider, "rightLine")
        const label = divider.children[1]
        compare(divider.implicitHeight, 1)
        compare(left.height, 1)
        compare(label.visible, data.label)
        compare(right.visible, data.label)
        if (data.label) {
            const w = label.implicitWidth
            compare(divider.implicitWidth, w + 32)
            compare(label.x, (400 - w) / 2)
            compare(left.width, (400 - w) / 2 - 16)
            compare(right.x, (400 + w) / 2 + 16)
            compare(right.width, left.width)
        } else {
            compare(divider.implicitWidth, 0)
            compare(left.width, 400)
        }
        // Back to empty, and hidden with a text.
        divider.text = ""
        compare(divider.implicitWidth, 0)
        compare(left.width, 400)
        divider.text = "Or"
        divider.visible = false
        compare(divider.implicitWidth, 0)
        compare(left.width, 400)
        divider.visible = true
        compare(divider.implicitWidth, label.implicitWidth + 32)
        // Taller: lines stay 1 px, all in the middle.
        divider.height = 21
        compare(left.y, 10)
        compare(left.height, 1)
        compare(label.y, (21 - label.height) / 2)
    }

    function test_accentPanel() {
        const panel = createTemporaryObject(panelComponent, testCase)
        compare(panel.width, 656)
        compare(panel.height, 726)
        const fill = findChild(panel, "accentFill")
        compare(fill.radius, 60)
        verify(Qt.colorEqual(fill.color, Theme.color.tint))
        verify(fill.color.a < 0.2)
        // Only the top-left corner lies inside the clip.
        verify(fill.parent.clip)
        compare(fill.x, 0)
        compare(fill.y, 0)
        compare(fill.width, 656 + 60)
        compare(fill.height, 726 + 60)
        panel.width = 300
        panel.height = 200
        compare(fill.width, 360)
        compare(fill.height, 260)
    }

    function test_accentPanelPixels() {
        const panel = createTemporaryObject(panelComponent, testCase, { width: 200, height: 200 })
        waitForRendering(panel)
        const image = grabImage(panel)
        // The top-left corner is cut, the other three are square.
        const corner = image.pixel(2, 2)
        const topRight = image.pixel(198, 1)
        const bottomLeft = image.pixel(1, 198)
        const bottomRight = image.pixel(198, 198)
        const middle = image.pixel(100, 100)
        verify(Qt.colorEqual(topRight, middle), "top right " + topRight + " " + middle)
        verify(Qt.colorEqual(bottomLeft, middle), "bottom left")
        verify(Qt.colorEqual(bottomRight, middle), "bottom right")
        verify(!Qt.colorEqual(corner, middle), "top left " + corner)
    }
}
