import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Label"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component { id: labelComponent; Label { text: "Paperloom" } }
    Component { id: styleComponent; TextStyle {} }
    Component { id: metricsComponent; FontMetrics {} }

    function makeStyle(family, size, lineHeight, weight) {
        return createTemporaryObject(styleComponent, testCase,
                                     { family: family, size: size, lineHeight: lineHeight, weight: weight })
    }

    // The label's own font metrics, measured independently of the label.
    function fontHeight(label) {
        const metrics = createTemporaryObject(metricsComponent, testCase)
        metrics.font = label.font
        return metrics.height
    }

    function test_defaultLook() {
        const label = createTemporaryObject(labelComponent, testCase)
        compare(label.font.pixelSize, 14)
        compare(label.textStyle, null)
        compare(label.lineHeightMode, Text.ProportionalHeight)
        compare(label.lineHeight, 1)
        compare(label.bottomPadding, 0)
        compare(label.transform[0].y, 0)
        compare(label.textFormat, Text.PlainText)
        compare(label.renderTypeQuality, Text.HighRenderTypeQuality)
        compare(String(label.color), String(Theme.secondary))
        label.enabled = false
        // Compared as text: Qt.lighter answers in another colour model.
        compare(String(label.color), String(Qt.lighter(Theme.secondary, 1.5)))
    }

    function test_markupIsShownAsText() {
        const label = createTemporaryObject(labelComponent, testCase, { text: "<b>bold</b>" })
        compare(label.textFormat, Text.PlainText)
        // Plain text is as wide as the tags shown literally.
        const plain = createTemporaryObject(labelComponent, testCase, { text: "bold" })
        verify(label.contentWidth > plain.contentWidth * 2)
    }

    // family, size, line height, weight: the corrections come from the
    // label's own font height.
    function test_lineHeights_data() {
        return [
            { tag: "Montserrat 14/17", family: "Montserrat", size: 14, lineHeight: 17, weight: Font.Normal },
            { tag: "Montserrat 14/17 Medium", family: "Montserrat", size: 14, lineHeight: 17, weight: Font.Medium },
            { tag: "Montserrat 14/21", family: "Montserrat", size: 14, lineHeight: 21, weight: Font.Normal },
            { tag: "Montserrat 14/24", family: "Montserrat", size: 14, lineHeight: 24, weight: Font.Normal },
            { tag: "Montserrat 12/15", family: "Montserrat", size: 12, lineHeight: 15, weight: Font.Medium },
            { tag: "Quicksand 14/17 DemiBold", family: "Quicksand", size: 14, lineHeight: 17, weight: Font.DemiBold },
            { tag: "Quicksand 24/34", family: "Quicksand", size: 24, lineHeight: 34, weight: Font.DemiBold },
            { tag: "Quicksand 18/22", family: "Quicksand", size: 18, lineHeight: 22, weight: Font.DemiBold },
            { tag: "line shorter than font", family: "Quicksand", size: 24, lineHeight: 12, weight: Font.Normal },
        ]
    }

    function test_lineHeights(data) {
        const label = createTemporaryObject(labelComponent, testCase)
        label.textStyle = makeStyle(data.family, data.size, data.lineHeight, data.weight)
        compare(label.font.family, data.family)
        compare(label.font.pixelSize, data.size)
        compare(label.font.weight, data.weight)
        compare(label.lineHeightMode, Text.FixedHeight)
        compare(label.lineHeight, data.lineHeight)

        const h = fontHeight(label)
        verify(h > 0)
        const padding = Math.min(0, data.lineHeight - Math.ceil(h))
        const shift = Math.max(0, Math.floor((data.lineHeight - h) / 2))
        compare(label.bottomPadding, padding)
        compare(label.transform[0].y, shift)
        verify(label.bottomPadding <= 0)
        verify(label.transform[0].y >= 0)

        // n lines measure n line heights wherever the rounded-up font height
        // is at least the line height.
        if (Math.ceil(h) >= data.lineHeight) {
            compare(label.implicitHeight, data.lineHeight)
            label.text = "one\ntwo\nthree"
            compare(label.implicitHeight, 3 * data.lineHeight)
        }
    }

    function test_themeStyles_data() {
        return [ { tag: "body" }, { tag: "button" }, { tag: "label" }, { tag: "pageTitle" }, { tag: "highlightQuote" } ]
    }

    function test_themeStyles(data) {
        const style = Theme.typography[data.tag]
        const label = createTemporaryObject(labelComponent, testCase, { textStyle: style })
        compare(label.font.family, style.family)
        compare(label.font.pixelSize, style.size)
        compare(label.font.weight, style.weight)
        compare(label.lineHeight, style.lineHeight)
        compare(label.bottomPadding, Math.min(0, style.lineHeight - Math.ceil(fontHeight(label))))
    }

    Component {
        id: callerLabel
        Label {
            property int callerSize: 20
            text: "Paperloom"
            font.pixelSize: callerSize
            font.family: "Liberation Serif"
            font.weight: Font.Bold
            lineHeightMode: Text.ProportionalHeight
            lineHeight: 1.5
        }
    }

    function test_styleSetAndCleared() {
        const label = createTemporaryObject(callerLabel, testCase)
        const style = makeStyle("Montserrat", 14, 17, Font.Medium)
        label.textStyle = style
        compare(label.font.pixelSize, 14)
        compare(label.font.family, "Montserrat")
        compare(label.font.weight, Font.Medium)
        compare(label.lineHeightMode, Text.FixedHeight)
        compare(label.lineHeight, 17)
        // The caller's binding is held off while the style is set...
        label.callerSize = 22
        compare(label.font.pixelSize, 14)

        label.textStyle = null
        compare(label.font.pixelSize, 22)
        compare(label.font.family, "Liberation Serif")
        compare(label.font.weight, Font.Bold)
        compare(label.lineHeightMode, Text.ProportionalHeight)
        compare(label.lineHeight, 1.5)
        compare(label.bottomPadding, 0)
        compare(label.transform[0].y, 0)
        // ...and is live again once it is cleared.
        label.callerSize = 24
        compare(label.font.pixelSize, 24)
    }

    function test_defaultsReturnAfterClearing() {
        const label = createTemporaryObject(labelComponent, testCase)
        const family = label.font.family
        const weight = label.font.weight
        label.textStyle = Theme.typography.heading
        compare(label.font.pixelSize, 22)
        label.textStyle = null
        compare(label.font.pixelSize, 14)
        compare(label.font.family, family)
        compare(label.font.weight, weight)
        compare(label.lineHeightMode, Text.ProportionalHeight)
        compare(label.lineHeight, 1)
    }

    function test_styleChangeReplacesWeight() {
        const label = createTemporaryObject(labelComponent, testCase)
        label.textStyle = Theme.typography.caption
        compare(label.font.weight, Font.Medium)
        label.textStyle = Theme.typography.button
        compare(label.font.family, "Quicksand")
        compare(label.font.weight, Font.DemiBold)
        compare(label.font.pixelSize, 14)
    }

    function test_accessibleNameFollowsText() {
        const label = createTemporaryObject(labelComponent, testCase)
        compare(label.Accessible.role, Accessible.StaticText)
        compare(label.Accessible.name, "Paperloom")
        label.text = ""
        compare(label.Accessible.name, "")
        label.text = "Shelves"
        compare(label.Accessible.name, "Shelves")
    }
    // A label that renders markup is read by the words it shows: no tags,
    // character references as their characters, pictures left out; plain
    // text is read as it is, markup-looking characters and all.
    function test_accessibleNameIsTheWordsShown_data() {
        return [
            { tag: "styled", format: Text.StyledText, text: "plenty&quot;—<b>grunted Queequeg</b>, puffing",
              name: "plenty\"—grunted Queequeg, puffing" },
            { tag: "styled references", format: Text.StyledText, text: "a &lt;tag&gt; &amp; <i>b</i>",
              name: "a <tag> & b" },
            { tag: "rich", format: Text.RichText, text: "<p>One <b>two</b><img src=\"image://recording/x\"></p>",
              name: "One two" },
            { tag: "automatic markup", format: Text.AutoText, text: "<b>Bold</b> &amp; more", name: "Bold & more" },
            { tag: "automatic plain", format: Text.AutoText, text: "a < b & c", name: "a < b & c" },
            { tag: "plain", format: Text.PlainText, text: "<b>x</b> &quot;", name: "<b>x</b> &quot;" }
        ]
    }
    function test_accessibleNameIsTheWordsShown(data) {
        const label = createTemporaryObject(labelComponent, testCase, { textFormat: data.format, text: data.text })
        compare(label.Accessible.name, data.name)
    }
}
