import QtQuick
import QtQuick.Layouts
import QtTest
import Controls
import Themes

// A settings sheet as a reader shows it, in a light and a dark reading
// theme: its left corners round, its right ones square against the window's
// edge, its paper the theme's. The pictures stay under "screenshots/" in the
// test's working folder for a look by eye.
TestCase {
    id: testCase
    name: "SheetPixels"
    width: 500
    height: 760
    visible: true
    when: windowShown

    Colors { id: sepiaReading; dark: false; surface: "#fbf5df"; background: "#fbf5df"; text: "#684432"; popoverColor: Theme.lightColor }
    Colors { id: nightReading; dark: true; surface: "#111111"; background: "#111111"; text: "#dfe0e6"; popoverColor: Theme.darkColor }

    Rectangle {
        id: backdrop
        width: 500
        height: 760
        color: "#00ff00"
    }

    Component {
        id: readerComponent
        Item {
            property QtObject reading: null
            ThemeScope.color: reading
            property alias sheet: sheet
            anchors.fill: parent

            Item {
                id: place
                x: parent.width - Theme.size.settingsSheet
                y: 20
                width: Theme.size.settingsSheet
                height: parent.height - 40

                SettingsSheet {
                    id: sheet
                    width: place.width
                    height: place.height

                    SettingsZoomRow {}
                    SettingsRow {
                        ReaderSettingTextColumnsOption { Layout.fillWidth: true; canBeUnset: true; twoColumns: true }
                    }
                    ColorSchemeSelect { Layout.topMargin: Theme.spacing.l; currentValue: "sepia" }
                    SettingsToggle { Layout.topMargin: Theme.spacing.l; text: "Publisher styles"; checked: true }
                    PageAnimationSection { Layout.topMargin: Theme.spacing.l; expanded: true }
                    TextAlignmentSection { expanded: true; alignment: "justify" }
                    MarginSection { expanded: true }
                    ParagraphSpacingSection { expanded: true; overridden: true }
                    CustomColorsSection {}
                    SpreadsSection {}
                }
            }
        }
    }

    function init() {
        if (GraphicsInfo.api === GraphicsInfo.Software)
            skip("pictures are checked on the X server")
    }

    function near(c, r, g, b) {
        const d = 0.08
        return Math.abs(c.r - r) < d && Math.abs(c.g - g) < d && Math.abs(c.b - b) < d
    }

    function test_sheet_data() {
        return [
            { tag: "sepia", reading: sepiaReading, paper: [0xfb / 255, 0xf5 / 255, 0xdf / 255] },
            { tag: "night", reading: nightReading, paper: [0x11 / 255, 0x11 / 255, 0x11 / 255] },
        ]
    }

    function test_sheet(data) {
        const reader = createTemporaryObject(readerComponent, backdrop, { reading: data.reading })
        reader.sheet.open()
        tryCompare(reader.sheet, "opened", true)
        waitForRendering(reader)
        wait(100)
        const image = grabImage(backdrop)
        image.save("screenshots/settings-sheet-" + data.tag + ".png")
        const left = 500 - Theme.size.settingsSheet, top = 20, bottom = 740
        const p = data.paper
        // The left corners are round: their very corner is not the paper.
        verify(!near(image.pixel(left, top), p[0], p[1], p[2]), "top left corner " + image.pixel(left, top))
        verify(!near(image.pixel(left, bottom - 1), p[0], p[1], p[2]), "bottom left corner")
        // The right ones are square, and the left edge is paper away from them.
        verify(near(image.pixel(499, top), p[0], p[1], p[2]), "top right corner " + image.pixel(499, top))
        verify(near(image.pixel(499, bottom - 1), p[0], p[1], p[2]), "bottom right corner")
        verify(near(image.pixel(left, 380), p[0], p[1], p[2]), "left edge " + image.pixel(left, 380))
        verify(near(image.pixel(left + 12, top + 12), p[0], p[1], p[2]), "inside the corner")
    }
}
