import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Popup"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            property alias field: field
            property alias first: first
            property alias second: second
            property int escapes: 0
            anchors.fill: parent
            Item {
                id: field
                width: 100
                height: 30
                focus: true
                Keys.onEscapePressed: parent.escapes += 1
            }
            Popup { id: first; width: 200; height: 100 }
            Popup { id: second; x: 250; width: 200; height: 100 }
        }
    }

    Component { id: popupComponent; Popup { width: 200; height: 120 } }
    Component { id: bareComponent; Popup {} }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    // The dim item the overlay made from the popup's Overlay component.
    function dimmer(popup) {
        const overlay = testCase.Overlay.overlay
        for (let i = 0; i < overlay.children.length; ++i) {
            const child = overlay.children[i]
            if (child !== popup.background.parent && child.color !== undefined && child.visible)
                return child
        }
        return null
    }

    function openAndSettle(popup) {
        popup.open()
        tryCompare(popup, "opened", true)
    }

    // Escape with the popups closed must not be swallowed by their shortcuts.
    function test_escapeWithClosedPopupsReachesFocusedItem() {
        const scene = createTemporaryObject(sceneComponent, testCase)
        scene.field.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(scene.escapes, 1)
        verify(!scene.first.visible)
        verify(!scene.second.visible)
    }

    function test_escapeClosesTheOneOpenPopup() {
        const scene = createTemporaryObject(sceneComponent, testCase)
        openAndSettle(scene.second)
        scene.field.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(scene.second, "visible", false)
        verify(!scene.first.visible)
        compare(scene.escapes, 0)
        // Closed again, Escape goes back to the focused item.
        keyClick(Qt.Key_Escape)
        compare(scene.escapes, 1)
    }

    function test_escapeLeavesNoAutoClosePopupOpen() {
        const scene = createTemporaryObject(sceneComponent, testCase)
        scene.first.closePolicy = Popup.NoAutoClose
        openAndSettle(scene.first)
        scene.field.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        wait(50)
        verify(scene.first.visible)
        compare(scene.escapes, 1)
    }

    function test_closeButton() {
        const popup = createTemporaryObject(popupComponent, testCase)
        const button = popup.closeButton
        verify(button.visible === true || !popup.visible)
        compare(button.background, null)
        compare(button.width, 50)
        compare(button.height, 16)
        compare(button.icon.source, "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg")
        compare(button.Accessible.name, "Close")
        openAndSettle(popup)
        verify(button.visible)
        // 32..48 px left of the right edge, 10..26 px below the top.
        const pos = button.mapToItem(popup.background, 0, 0)
        compare(popup.background.width - (pos.x + button.width), 15)
        compare(pos.y, 10)
        popup.closeButtonVisible = false
        verify(!button.visible)
        popup.closeButtonVisible = true
        mouseClick(button)
        tryCompare(popup, "visible", false)
    }

    function test_lookAndSize() {
        const bare = createTemporaryObject(bareComponent, testCase)
        compare(bare.implicitWidth, 0)
        compare(bare.implicitHeight, 0)
        compare(bare.padding, 0)
        compare(bare.background.radius, 10)
        same(bare.background.color, Theme.color.surface, "surface")
    }

    function test_modalDimFades() {
        const popup = createTemporaryObject(popupComponent, testCase, { modal: true })
        openAndSettle(popup)
        const dim = dimmer(popup)
        same(dim.color, Theme.modalDim, "dim")
        compare(dim.opacity, 1)
        popup.close()
        // The dim fades rather than vanishing: right after the close it is
        // still there and it goes only by steps. Read as the fade runs, not
        // after a fixed wait, which a loaded machine can overshoot.
        verify(dim.opacity > 0, "the dim vanished at once")
        tryVerify(() => dim.opacity < 1)
        tryCompare(popup, "visible", false)
    }
}
