import QtQuick
import QtQuick.Controls
import QtTest
import Themes

// Popups opened from a part of the interface with a dark reading theme take
// the application's dark set, not the reading theme's paper, while the
// application itself is light; and the light set under a light reading
// theme while the application is dark.
TestCase {
    id: testCase
    name: "PopoverColours"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Colors { id: darkReading; dark: true; surface: "#111111"; text: "#dfe0e6"; popoverColor: Theme.darkColor }
    Colors { id: lightReading; dark: false; surface: "#fbf5df"; text: "#684432"; popoverColor: Theme.lightColor }

    Component {
        id: pageComponent
        Item {
            // Set as the page is made, before the popups inside it, as the
            // reader page does.
            property QtObject reading: null
            ThemeScope.color: reading
            property alias popup: popup
            property alias menu: menu
            property alias dialog: dialog
            property alias combo: combo
            property alias tipAnchor: tipAnchor
            anchors.fill: parent
            Popup { id: popup; width: 100; height: 100 }
            Menu { id: menu; MenuItem { text: "Copy" } }
            Dialog { id: dialog; title: "Title" }
            ComboBox { id: combo; model: ["a", "b"] }
            Item { id: tipAnchor; y: 100; width: 40; height: 20; ToolTip.text: "tip" }
        }
    }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    function test_popoverSets_data() {
        return [
            { tag: "dark reading, light app", reading: darkReading, appearance: "light", set: Theme.darkColor },
            { tag: "light reading, dark app", reading: lightReading, appearance: "dark", set: Theme.lightColor },
        ]
    }

    function test_popoverSets(data) {
        Theme.appearance = data.appearance
        const page = createTemporaryObject(pageComponent, testCase, { reading: data.reading })
        verify(page.ThemeScope.color === data.reading)
        const surface = data.set.surface
        same(page.popup.background.color, surface, "popup")
        same(page.menu.background.color, surface, "menu")
        same(page.menu.itemAt(0).contentItem.color, data.set.text, "menu item")
        same(page.dialog.background.color, surface, "dialog")
        same(page.dialog.header.color, data.set.text, "dialog title")
        verify(page.combo.popup.ThemeScope.color === data.set, "combo box list")
        page.tipAnchor.ToolTip.visible = true
        const tip = page.tipAnchor.ToolTip.toolTip
        tryCompare(tip, "opened", true)
        same(tip.background.color, surface, "tool tip")
        same(tip.contentItem.color, data.set.text, "tool tip text")
        page.tipAnchor.ToolTip.visible = false
        // Opened, the popup still shows the popover set.
        page.popup.open()
        tryCompare(page.popup, "opened", true)
        same(page.popup.background.color, surface, "open popup")
        page.popup.close()
        Theme.appearance = "light"
    }

    function cleanup() {
        Theme.appearance = "light"
    }
}
