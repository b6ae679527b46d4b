import QtQuick
import QtQuick.Layouts
import QtTest
import Controls
import PaperloomTest
import Themes

TestCase {
    id: testCase
    name: "ExpandableText"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component {
        id: textComponent
        ExpandableText { width: 300 }
    }

    // The same markup through a plain rich-text item: proves that the
    // recording provider sees what rich text would load.
    Component {
        id: rawComponent
        Text { textFormat: Text.RichText }
    }

    Component {
        id: styleComponent
        TextStyle { family: "Montserrat"; size: 12; weight: Font.Normal; lineHeight: 18 }
    }

    SignalSpy { id: linkSpy; signalName: "linkActivated" }

    function makeText(props) {
        const item = createTemporaryObject(textComponent, testCase, props || {})
        verify(item)
        linkSpy.clear()
        linkSpy.target = item
        return item
    }

    function lines(n) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push("line " + i)
        return list.join("<br>")
    }

    function label(item) { return findChild(item, "expandableLabel") }
    function toggle(item) { return findChild(item, "expandToggle") }
    function fade(item) { return findChild(item, "expandFade") }

    function test_styleBlock() {
        const item = makeText({ text: "<p>x</p>" })
        compare(label(item).styleSheet,
                "div, p, li { line-height: 18px } p { margin-top: 10px; margin-bottom: 10px }")
        verify(label(item).text.startsWith("<style>div, p, li { line-height: 18px }"))
    }

    // Line heights that make the text exactly 90 px and exactly 91 px tall
    // (the rich-text engine takes a line height as a minimum, so no line is
    // shorter than the font).
    function test_boundary_data() {
        return [
            { tag: "one line of 90 px: fits", lineHeight: 90, lines: 1, height: 90, collapsible: false },
            { tag: "one line of 91 px: collapses", lineHeight: 91, lines: 1, height: 91, collapsible: true },
            { tag: "five lines of 18 px: fits", lineHeight: 18, lines: 5, height: 90, collapsible: false },
            { tag: "six lines of 15 px: fits", lineHeight: 15, lines: 6, height: 90, collapsible: false },
            { tag: "one line more: collapses", lineHeight: 18, lines: 6, height: 108, collapsible: true },
            { tag: "empty", lineHeight: 18, lines: 0, height: -1, collapsible: false },
        ]
    }

    function test_boundary(data) {
        const style = createTemporaryObject(styleComponent, testCase, { lineHeight: data.lineHeight })
        const item = makeText({ textStyle: style, text: lines(data.lines) })
        if (data.height >= 0)
            compare(label(item).implicitHeight, data.height)
        compare(item.collapsible, data.collapsible)
        compare(fade(item).visible, data.collapsible)
        compare(toggle(item).visible, data.collapsible)
        const boxHeight = data.collapsible ? 90 : label(item).implicitHeight
        compare(label(item).parent.implicitHeight, boxHeight)
        // The layout settles on its next polish.
        if (data.collapsible) {
            compare(toggle(item).text, "Show more")
            tryCompare(item, "implicitHeight", 90 + 8 + toggle(item).implicitHeight)
        } else {
            tryCompare(item, "implicitHeight", Math.max(0, label(item).implicitHeight))
        }
    }

    function test_toggle() {
        const item = makeText({ text: lines(10) })
        verify(item.collapsible)
        mouseClick(toggle(item))
        verify(item.expanded)
        compare(toggle(item).text, "Show less")
        verify(!fade(item).visible)
        compare(label(item).parent.implicitHeight, label(item).implicitHeight)
        compare(linkSpy.count, 0)
        mouseClick(toggle(item))
        verify(!item.expanded)
        compare(label(item).parent.implicitHeight, 90)
    }

    function test_widthDecides() {
        const item = makeText({ text: "word ".repeat(60) })
        item.width = 2000
        verify(!item.collapsible)
        verify(!toggle(item).visible)
        item.width = 120
        verify(item.collapsible)
        verify(toggle(item).visible)
    }

    function test_expandedWhileFitting() {
        const item = makeText({ text: lines(2), expanded: true })
        verify(!toggle(item).visible)
        item.text = lines(10)
        verify(toggle(item).visible)
        compare(toggle(item).text, "Show less")
        compare(label(item).parent.implicitHeight, label(item).implicitHeight)
    }

    function test_fadeTakesTheBackground() {
        const item = makeText({ text: lines(10), backgroundColor: "#336699" })
        const stops = fade(item).gradient.stops
        compare(stops[1].color, Qt.color("#336699"))
        compare(stops[0].color.a, 0)
    }

    function test_linkIsReported() {
        const item = makeText({ text: "<a href=\"https://example.org/book\">" + "link ".repeat(20) + "</a>" })
        mouseClick(label(item), 10, 5)
        compare(linkSpy.count, 1)
        compare(linkSpy.signalArguments[0][0], "https://example.org/book")
        verify(!item.expanded)
    }

    function test_hostileDescription_data() {
        return [
            { tag: "img", html: "<p>Cover<img src=\"image://recording/description\"></p>" },
            { tag: "img in a link", html: "<a href=\"https://e.org\"><img src=\"image://recording/linked\"></a>" },
            { tag: "css background", html: "<p style=\"background-image:url(image://recording/css)\">x</p>" },
            { tag: "style block", html: "<style>p{background-image:url(image://recording/block)}</style><p>x</p>" },
        ]
    }

    function test_hostileDescription(data) {
        ImageRequests.clear()
        const raw = createTemporaryObject(rawComponent, testCase, { text: data.html })
        raw.forceLayout?.()
        const rawCount = () => ImageRequests.count
        // Whether or not raw rich text asks for this one, the description must not.
        wait(50)
        const before = rawCount()
        ImageRequests.clear()
        const item = makeText({ text: data.html })
        verify(!label(item).text.includes("img"))
        verify(!label(item).text.includes("recording"))
        wait(100)
        compare(ImageRequests.count, 0, "description loaded " + JSON.stringify(ImageRequests.requests()))
        if (data.tag === "img")
            verify(before > 0, "the plain rich-text item does load the image")
    }

    function test_unsafeLinkIsText() {
        const item = makeText({ text: "<a href=\"file:///etc/passwd\">passwd</a> <a href=\"javascript:x()\">js</a>" })
        verify(!label(item).text.includes("href"))
    }
}
