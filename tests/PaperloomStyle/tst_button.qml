import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Button"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component { id: buttonComponent; Button { text: "Save" } }
    Component { id: spyComponent; SignalSpy {} }

    readonly property var c: Theme.color

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const found = findByName(children[i], name)
            if (found)
                return found
        }
        return null
    }

    function textItem(button) {
        const layout = button.contentItem.children[0]
        const loader = layout.children[2]
        return loader.item
    }

    function ring(button) {
        return button.background.children[0]
    }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    // variant × enabled: text, fill, border; the ring is the focus-ring colour
    // whatever the variant.
    function test_colours_data() {
        const c = Theme.color
        const t = "transparent"
        const rows = [
            ["primary", c.textOnAccent, c.accentFill, t, c.textOnAccent, c.disabled, t],
            ["secondary", c.accentReadable, c.accentSoft, t, c.textOnAccent, c.disabled, t],
            ["outline", c.accentReadable, t, c.accentReadable, c.disabled, t, c.disabled],
            ["danger", c.textOnAccent, c.danger, t, c.textOnAccent, c.disabled, t],
            ["success", c.textOnAccent, c.success, t, c.textOnAccent, c.disabled, t],
            ["link", c.accentReadable, t, t, c.textMuted, t, t],
            ["bogus-table", c.accent, c.accentSoft, t, c.textOnAccent, c.disabled, t],
        ]
        return rows.map(r => ({ tag: r[0], variant: r[0], text: r[1], fill: r[2], border: r[3],
                                disabledText: r[4], disabledFill: r[5], disabledBorder: r[6] }))
    }

    function test_colours(data) {
        if (data.variant.startsWith("bogus"))
            ignoreWarning(new RegExp("Button: unknown variant " + data.variant))
        const button = createTemporaryObject(buttonComponent, testCase, { variant: data.variant })
        same(button.textColor, data.text, "text")
        same(textItem(button).color, data.text, "drawn text")
        same(button.background.color, data.fill, "fill")
        same(button.background.border.color, data.border, "border")
        compare(button.background.border.width, 1)
        same(ring(button).border.color, c.focusRing, "ring")
        button.enabled = false
        same(button.textColor, data.disabledText, "disabled text")
        same(button.background.color, data.disabledFill, "disabled fill")
        same(button.background.border.color, data.disabledBorder, "disabled border")
    }

    function test_defaultVariant() {
        const button = createTemporaryObject(buttonComponent, testCase)
        compare(button.variant, "primary")
        button.isOutline = true
        compare(button.variant, "outline")
        const explicit = createTemporaryObject(buttonComponent, testCase, { isOutline: true, variant: "primary" })
        compare(explicit.variant, "primary")
    }

    function test_callerLookWins() {
        const button = createTemporaryObject(buttonComponent, testCase,
                                             { backgroundColor: "#123456", textColor: "#654321", radius: 10 })
        button.enabled = false
        same(button.background.color, "#123456", "fill")
        same(button.textColor, "#654321", "text")
        compare(ring(button).radius, 14)
    }

    function test_sizes_data() {
        return [
            { tag: "normal", size: "normal", variant: "primary", height: 40, pixelSize: 14, padding: 17 },
            { tag: "small", size: "small", variant: "primary", height: 32, pixelSize: 14, padding: 17 },
            { tag: "tiny", size: "tiny", variant: "primary", height: 24, pixelSize: 12, padding: 17 },
            { tag: "unknown size", size: "huge", variant: "primary", height: 40, pixelSize: 14, padding: 17 },
            { tag: "tiny link", size: "tiny", variant: "link", height: -1, pixelSize: 14, padding: 0 },
        ]
    }

    function test_sizes(data) {
        const button = createTemporaryObject(buttonComponent, testCase, { size: data.size, variant: data.variant })
        compare(button.font.pixelSize, data.pixelSize)
        compare(button.leftPadding, data.padding)
        compare(button.rightPadding, data.padding)
        compare(button.topPadding, 0)
        compare(button.bottomPadding, 0)
        if (data.height > 0) {
            compare(button.implicitHeight, data.height)
            compare(button.implicitWidth, Math.max(button.implicitContentWidth + 34, data.height))
            compare(button.font.family, "Quicksand")
            compare(button.font.weight, Font.DemiBold)
        } else {
            // A link is exactly as large as its content.
            compare(button.implicitHeight, button.implicitContentHeight)
            compare(button.implicitWidth, button.implicitContentWidth)
            compare(button.font.family, "Montserrat")
            compare(button.font.weight, Font.Medium)
            compare(button.background.radius, 4)
        }
    }

    function test_iconOnlyIsAsWideAsHighAtLeast() {
        const icon = "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
        const button = createTemporaryObject(buttonComponent, testCase, { text: "", "icon.source": icon })
        compare(button.implicitWidth, 50)
        compare(button.implicitHeight, 40)
        button.leftPadding = 12
        button.rightPadding = 12
        compare(button.implicitWidth, 40)
        const noBackground = createTemporaryObject(buttonComponent, testCase,
                                                   { text: "", "icon.source": icon, background: null })
        compare(noBackground.implicitWidth, 50)
        compare(noBackground.implicitHeight, 16)
    }

    // The icon's image: prefixed URLs as given, anything else a name looked
    // for beside the style.
    function test_iconRule_data() {
        const named = name => Qt.resolvedUrl("qrc:/qt/assets/img/icons/" + name + ".svg")
        const svg = "data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>"
        // expected null: the source as the button holds it, unchanged.
        return [
            { tag: "qrc", source: "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg", name: "custom-icon", expected: null },
            { tag: "file", source: "file:///nonexistent/icon.svg", name: "custom-icon", expected: null, missing: true },
            { tag: "https", source: "https://127.0.0.1:9/icon.svg", name: "custom-icon", expected: null },
            { tag: "data", source: svg, name: "custom-icon", expected: null },
            { tag: "name", source: "plus", name: "plus-icon", expected: named("plus"), missing: true },
            { tag: "other scheme counts as a name", source: "image://recording/red", name: "image://recording/red-icon",
              expected: named("image://recording/red"), missing: true },
        ]
    }

    function test_iconRule(data) {
        // Nothing ships at the named-icon location; the image just stays empty.
        if (data.missing)
            ignoreWarning(/Cannot open/)
        const button = createTemporaryObject(buttonComponent, testCase)
        button.icon.source = data.source
        const image = findByName(button.contentItem, data.name)
        verify(image, "no image named " + data.name)
        const expected = data.expected === null ? button.icon.source : data.expected
        compare(image.source.toString(), expected.toString())
        compare(image.sourceSize, Qt.size(16, 16))
        compare(image.fillMode, Image.PreserveAspectFit)
    }

    function test_iconFollowsSource() {
        ignoreWarning(/Cannot open.*plus.svg/)
        ignoreWarning(/Cannot open.*minus.svg/)
        const button = createTemporaryObject(buttonComponent, testCase)
        const textWidth = Math.ceil(textItem(button).implicitWidth)
        button.icon.source = "plus"
        verify(findByName(button.contentItem, "plus-icon"))
        button.icon.source = "minus"
        verify(findByName(button.contentItem, "minus-icon"))
        tryCompare(button, "implicitContentWidth", 16 + 8 + textWidth)
        button.icon.source = ""
        verify(!findByName(button.contentItem, "minus-icon"))
        tryCompare(button, "implicitContentWidth", textWidth)
    }

    function test_iconOpacityAndRoom() {
        const icon = "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
        const button = createTemporaryObject(buttonComponent, testCase, { "icon.source": icon })
        const image = findByName(button.contentItem, "custom-icon")
        compare(image.opacity, 1)
        const textOnlyWidth = Math.ceil(textItem(button).implicitWidth)
        tryCompare(button, "implicitContentWidth", 16 + 8 + textOnlyWidth)
        button.display = AbstractButton.TextOnly
        compare(image.opacity, 0)
        // The invisible icon keeps its room and the spacing.
        wait(0)
        compare(button.implicitContentWidth, 16 + 8 + textOnlyWidth)
        button.display = AbstractButton.IconOnly
        compare(image.opacity, 1)
        compare(textItem(button), null)
        tryCompare(button, "implicitContentWidth", 16)
        compare(button.Accessible.name, "Save")
    }

    function test_iconNameAloneGivesNoIcon() {
        const button = createTemporaryObject(buttonComponent, testCase, { "icon.name": "plus" })
        compare(button.contentItem.children[0].children[1].active, false)
        tryCompare(button, "implicitContentWidth", Math.ceil(textItem(button).implicitWidth))
    }

    function test_loading() {
        const icon = "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
        const button = createTemporaryObject(buttonComponent, testCase, { "icon.source": icon })
        const spy = createTemporaryObject(spyComponent, testCase, { target: button, signalName: "clicked" })
        tryVerify(() => button.implicitContentWidth > 16 + 8)
        const normalWidth = button.implicitWidth
        button.loading = true
        const animation = findByName(button.contentItem, "buttonLoadingAnimation")
        verify(animation)
        same(animation.color, button.textColor, "animation colour")
        verify(!findByName(button.contentItem, "custom-icon"))
        compare(textItem(button), null)
        tryCompare(button, "implicitContentWidth", 72)
        compare(button.implicitContentHeight, 12)
        compare(button.implicitWidth, 72 + 34)
        // Loading neither disables the button nor blocks its clicks.
        verify(button.enabled)
        mouseClick(button)
        compare(spy.count, 1)
        button.loading = false
        tryCompare(button, "implicitWidth", normalWidth)
        verify(findByName(button.contentItem, "custom-icon"))
    }

    Component { id: ringComponent; Rectangle { objectName: "ring"; implicitWidth: 16; implicitHeight: 16 } }

    function test_ownLoadingItem() {
        const button = createTemporaryObject(buttonComponent, testCase)
        button.loadingAnimationWidth = 16
        button.loadingAnimationHeight = 16
        button.loadingComponent.sourceComponent = ringComponent
        button.loadingComponent.active = true
        verify(findByName(button.contentItem, "ring"))
        // Shown left of the text, which stays.
        verify(textItem(button))
        tryCompare(button, "implicitContentWidth", 16 + 8 + Math.ceil(textItem(button).implicitWidth))
    }

    function test_pressShiftsByOnePixel() {
        const button = createTemporaryObject(buttonComponent, testCase)
        mousePress(button)
        compare(button.background.transform[0].y, 1)
        compare(button.contentItem.transform[0].y, 1)
        mouseRelease(button)
        compare(button.background.transform[0].y, 0)
        compare(button.contentItem.transform[0].y, 0)
    }

    Component {
        id: pairComponent
        Row {
            property alias first: first
            property alias second: second
            spacing: 20
            Button { id: first; text: "First" }
            Button { id: second; text: "Second" }
        }
    }

    function test_focusRing() {
        const pair = createTemporaryObject(pairComponent, testCase, { x: 20, y: 20 })
        pair.first.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(pair.second.activeFocus)
        verify(pair.second.visualFocus)
        verify(ring(pair.second).visible)
        compare(ring(pair.second).anchors.margins, -4)
        compare(ring(pair.second).z, -1)

        // A click focuses without showing the ring.
        mouseClick(pair.first)
        verify(pair.first.activeFocus)
        verify(!ring(pair.first).visible)
        verify(!ring(pair.second).visible)

        pair.second.backgroundOutlineVisible = false
        keyClick(Qt.Key_Tab)
        verify(pair.second.visualFocus)
        verify(!ring(pair.second).visible)
    }

    function test_unknownVariantWarnedOncePerValue() {
        ignoreWarning(/Button: unknown variant bogus-once$/)
        failOnWarning(/Button: unknown variant bogus-once/)
        for (let i = 0; i < 3; ++i)
            createTemporaryObject(buttonComponent, testCase, { variant: "bogus-once" })
        // Another value is another warning; an empty one too.
        ignoreWarning(/Button: unknown variant bogus-other$/)
        createTemporaryObject(buttonComponent, testCase, { variant: "bogus-other" })
        // A valid variant changed later is not checked again.
        failOnWarning(/Button: unknown variant bogus-later/)
        const button = createTemporaryObject(buttonComponent, testCase)
        button.variant = "bogus-later"
        same(button.background.color, Theme.color.accentSoft, "fallback fill")
    }

    function test_accessibility() {
        const button = createTemporaryObject(buttonComponent, testCase)
        compare(button.Accessible.role, Accessible.Button)
        compare(button.Accessible.name, "Save")
        compare(textItem(button).textFormat, Text.PlainText)
    }

    // Any object with the roles can stand in a scope; this one's accent
    // differs from the application's.
    QtObject {
        id: greenSet
        property color accent: "#00ff00"
        property color accentSoft: "#2000ff00"
        property color textOnAccent: "#000000"
        property color textMuted: "#888888"
        property color disabled: "#444444"
        property color danger: "#ff0000"
        property color success: "#00ff00"
        property color link: "#00ff00"
    }
    Component {
        id: scopedComponent
        Item {
            property alias button: inner
            ThemeScope.color: greenSet
            Button { id: inner; text: "Go" }
        }
    }

    function test_takesScopeColours() {
        const scoped = createTemporaryObject(scopedComponent, testCase)
        same(scoped.button.background.color, "#00ff00", "fill")
        same(scoped.button.textColor, "#000000", "text")
        scoped.button.variant = "outline"
        same(scoped.button.background.border.color, "#00ff00", "border")
        scoped.button.enabled = false
        same(scoped.button.textColor, "#444444", "disabled text")
    }
}
