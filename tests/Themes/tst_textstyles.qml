import QtQuick
import QtTest
import Themes

TestCase {
    name: "TextStyles"

    Component {
        id: styleComponent
        TextStyle {}
    }
    Component {
        id: incompleteComponent
        TextStyle { family: "Quicksand"; size: 14; lineHeight: 17 }
    }

    // The fifty-two styles of the interface, in their order.
    readonly property var styles: [
        { tag: "pageTitle", family: "Quicksand", size: 24, lineHeight: 34, weight: 600 },
        { tag: "title", family: "Quicksand", size: 24, lineHeight: 30, weight: 600 },
        { tag: "heading", family: "Quicksand", size: 22, lineHeight: 28, weight: 600 },
        { tag: "subheading", family: "Quicksand", size: 18, lineHeight: 23, weight: 600 },
        { tag: "strongLabel", family: "Quicksand", size: 16, lineHeight: 20, weight: 500 },
        { tag: "button", family: "Quicksand", size: 14, lineHeight: 17, weight: 600 },
        { tag: "buttonTiny", family: "Quicksand", size: 12, lineHeight: 15, weight: 600 },
        { tag: "nav", family: "Quicksand", size: 18, lineHeight: 32, weight: 600 },
        { tag: "tab", family: "Quicksand", size: 14, lineHeight: 17, weight: 600 },
        { tag: "subnav", family: "Quicksand", size: 14, lineHeight: 18, weight: 600 },
        { tag: "navPillCount", family: "Quicksand", size: 12, lineHeight: 15, weight: 600 },
        { tag: "heroTitle", family: "Quicksand", size: 18, lineHeight: 22, weight: 600 },
        { tag: "optionTitle", family: "Quicksand", size: 18, lineHeight: 23, weight: 600 },
        { tag: "shelfTitle", family: "Quicksand", size: 16, lineHeight: 20, weight: 500 },
        { tag: "textAction", family: "Quicksand", size: 14, lineHeight: 24, weight: 500 },
        { tag: "body", family: "Montserrat", size: 14, lineHeight: 21, weight: 400 },
        { tag: "optionDescription", family: "Montserrat", size: 14, lineHeight: 22, weight: 400 },
        { tag: "bodyLarge", family: "Montserrat", size: 16, lineHeight: 24, weight: 400 },
        { tag: "value", family: "Montserrat", size: 14, lineHeight: 17, weight: 400 },
        { tag: "menuItem", family: "Montserrat", size: 14, lineHeight: 20, weight: 400 },
        { tag: "bookTitle", family: "Montserrat", size: 14, lineHeight: 17, weight: 500 },
        { tag: "bookAuthor", family: "Montserrat", size: 12, lineHeight: 15, weight: 400 },
        { tag: "caption", family: "Montserrat", size: 12, lineHeight: 15, weight: 500 },
        { tag: "count", family: "Montserrat", size: 14, lineHeight: 17, weight: 500 },
        { tag: "filterLabel", family: "Montserrat", size: 14, lineHeight: 24, weight: 500 },
        { tag: "tag", family: "Montserrat", size: 12, lineHeight: 24, weight: 500 },
        { tag: "summary", family: "Montserrat", size: 12, lineHeight: 18, weight: 400 },
        { tag: "link", family: "Montserrat", size: 14, lineHeight: 21, weight: 500 },
        { tag: "field", family: "Montserrat", size: 14, lineHeight: 17, weight: 400 },
        { tag: "fieldSmall", family: "Montserrat", size: 12, lineHeight: 15, weight: 400 },
        { tag: "fieldMultiline", family: "Montserrat", size: 14, lineHeight: 20, weight: 400 },
        { tag: "label", family: "Montserrat", size: 12, lineHeight: 18, weight: 500 },
        { tag: "small", family: "Montserrat", size: 12, lineHeight: 16, weight: 400 },
        { tag: "modalText", family: "Montserrat", size: 14, lineHeight: 24, weight: 400 },
        { tag: "voiceName", family: "Montserrat", size: 16, lineHeight: 27, weight: 600 },
        { tag: "voiceModel", family: "Montserrat", size: 14, lineHeight: 24, weight: 600 },
        { tag: "readerTitle", family: "Quicksand", size: 18, lineHeight: 22, weight: 600 },
        { tag: "panelTab", family: "Quicksand", size: 24, lineHeight: 30, weight: 600 },
        { tag: "panelTabDocked", family: "Quicksand", size: 18, lineHeight: 24, weight: 600 },
        { tag: "tocItem", family: "Quicksand", size: 16, lineHeight: 27, weight: 400 },
        { tag: "tocChapter", family: "Quicksand", size: 16, lineHeight: 27, weight: 600 },
        { tag: "highlightQuote", family: "Times New Roman", size: 16, lineHeight: 24, weight: 400 },
        { tag: "highlightNote", family: "Montserrat", size: 14, lineHeight: 18, weight: 500 },
        { tag: "reviewText", family: "Montserrat", size: 16, lineHeight: 29, weight: 400 },
        { tag: "colorFilter", family: "Montserrat", size: 14, lineHeight: 17, weight: 600 },
        { tag: "pagination", family: "Quicksand", size: 12, lineHeight: 15, weight: 400 },
        { tag: "sliderValue", family: "Montserrat", size: 12, lineHeight: 15, weight: 400 },
        { tag: "paginationAction", family: "Quicksand", size: 12, lineHeight: 15, weight: 600 },
        { tag: "settingLabel", family: "Quicksand", size: 14, lineHeight: 17, weight: 500 },
        { tag: "settingOption", family: "Quicksand", size: 12, lineHeight: 15, weight: 500 },
        { tag: "searchChapter", family: "Quicksand", size: 12, lineHeight: 15, weight: 500 },
        { tag: "searchResult", family: "Montserrat", size: 14, lineHeight: 17, weight: 400 }
    ]

    function test_count() {
        let count = 0
        for (const key in Theme.typography) {
            const value = Theme.typography[key]
            if (value && typeof value === "object" && value.lineHeight !== undefined)
                ++count
        }
        compare(count, 52)
        compare(styles.length, 52)
    }

    function test_families() {
        compare(Theme.typography.headingFamily, "Quicksand")
        compare(Theme.typography.bodyFamily, "Montserrat")
    }

    function test_style_data() {
        return styles
    }

    function test_style(data) {
        const style = Theme.typography[data.tag]
        verify(style, data.tag)
        compare(style.family, data.family)
        compare(style.size, data.size)
        compare(style.lineHeight, data.lineHeight)
        compare(style.weight, data.weight)
        const variable = data.family === "Montserrat"
        compare(style.variableWeight, variable)
        compare(style.fontWeight, variable ? 400 : data.weight)
        compare(JSON.stringify(style.variableAxes), variable ? JSON.stringify({ wght: data.weight }) : "{}")
    }

    function test_derivedFollowFamily_data() {
        return [
            { tag: "Montserrat DemiBold", family: "Montserrat", weight: Font.DemiBold, variable: true, fontWeight: 400, axes: { wght: 600 } },
            { tag: "Quicksand Medium", family: "Quicksand", weight: Font.Medium, variable: false, fontWeight: 500, axes: {} },
            { tag: "lower-case montserrat", family: "montserrat", weight: Font.Medium, variable: false, fontWeight: 500, axes: {} },
        ]
    }

    function test_derivedFollowFamily(data) {
        const style = createTemporaryObject(styleComponent, this,
                                            { family: data.family, size: 14, lineHeight: 17, weight: data.weight })
        compare(style.variableWeight, data.variable)
        compare(style.fontWeight, data.fontWeight)
        compare(JSON.stringify(style.variableAxes), JSON.stringify(data.axes))
    }

    function test_familyChangeClearsAxes() {
        const style = createTemporaryObject(styleComponent, this,
                                            { family: "Montserrat", size: 14, lineHeight: 17, weight: Font.DemiBold })
        compare(style.fontWeight, 400)
        style.family = "Quicksand"
        compare(style.fontWeight, 600)
        compare(JSON.stringify(style.variableAxes), "{}")
    }

    function test_requiredProperties() {
        ignoreWarning(/Required property .* was not initialized/)
        compare(incompleteComponent.createObject(null), null)
    }

    // The shipped static weights resolve for both families.
    function test_shippedWeights_data() {
        return [
            { tag: "Montserrat 400", family: "Montserrat", weight: 400 },
            { tag: "Montserrat 500", family: "Montserrat", weight: 500 },
            { tag: "Montserrat 600", family: "Montserrat", weight: 600 },
            { tag: "Quicksand 400", family: "Quicksand", weight: 400 },
            { tag: "Quicksand 500", family: "Quicksand", weight: 500 },
            { tag: "Quicksand 700", family: "Quicksand", weight: 700 },
        ]
    }


    function test_shippedWeights(data) {
        verify(Qt.fontFamilies().indexOf(data.family) >= 0, data.family + " not registered")
        const probe = createTemporaryQmlObject("import QtQuick; Text { text: 'Paperloom'; font.family: '"
                                               + data.family + "'; font.weight: " + data.weight + " }", this)
        compare(probe.fontInfo.family, data.family)
        compare(probe.fontInfo.weight, data.weight)
    }
}
