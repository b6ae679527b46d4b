import QtQuick
import QtTest
import Controls
import Themes

// The reader panel frame's effects on the X server: a docked panel's shadow
// beside its surface and an active tool button's glow beneath it.
TestCase {
    id: testCase
    name: "ReaderPanelsPixels"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Rectangle {
        id: backdrop
        width: 600
        height: 400
        color: "#ffffff"
    }

    Component {
        id: panelComponent
        Item {
            property alias panels: state
            anchors.fill: parent
            ReaderPanels {
                id: state
                viewportWidth: 1000
            }
            ReaderPanel {
                panels: state
                panel: "contents"
            }
        }
    }

    Component {
        id: buttonComponent
        ReaderToolButton {
            x: 100
            y: 100
            text: "Close search"
        }
    }

    function init() {
        if (GraphicsInfo.api === GraphicsInfo.Software)
            skip("effects need a GPU scene graph")
    }

    function sum(c) {
        return c.r + c.g + c.b
    }

    function test_dockedPanelShadow() {
        const host = createTemporaryObject(panelComponent, backdrop)
        host.panels.restore({ layout: "docked" })
        host.panels.open("contents")
        verify(host.panels.dockedShown)
        // 250 wide: the shadow falls just beyond the inner side.
        let image = null
        tryVerify(() => {
            image = grabImage(backdrop)
            return sum(image.pixel(253, 200)) < sum(image.pixel(500, 200)) - 0.01
        }, 3000, "a shadow beside the docked panel")
        compare(sum(image.pixel(500, 200)), 3)
        compare(sum(image.pixel(100, 200)), 3, "the surface itself is white")
    }

    function test_activeButtonGlow() {
        const button = createTemporaryObject(buttonComponent, backdrop)
        let image = grabImage(backdrop)
        const below = () => image.pixel(116, 100 + 32 + 4)
        compare(sum(below()), 3, "no glow at rest")
        button.active = true
        tryVerify(() => {
            image = grabImage(backdrop)
            const c = below()
            return c.b > c.r + 0.05
        }, 3000, "a blue glow below the active button")
        // The face itself is filled with the accent.
        const face = image.pixel(116, 116)
        verify(face.b > 0.9 && face.r < 0.4, "accent face: " + face)
    }
}
