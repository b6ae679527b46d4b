import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Menu"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component {
        id: menuComponent
        Menu {
            MenuItem { text: "Copy" }
            MenuItem { text: "Paste" }
            MenuItem { text: "Delete" }
            MenuItem { text: "Select All" }
            MenuItem { text: "Properties" }
        }
    }

    Component {
        id: hiddenComponent
        Menu {
            property alias shortItem: shortItem
            property alias longItem: longItem
            MenuItem { id: shortItem; text: "A" }
            MenuItem { id: longItem; text: "A much longer entry that is hidden"; visible: false }
        }
    }

    Component {
        id: longMenuComponent
        Menu {
            Repeater {
                model: 40
                MenuItem { required property int index; text: "Entry " + index }
            }
        }
    }

    Component { id: emptyComponent; Menu {} }

    Component {
        id: veryLongMenuComponent
        Menu {
            Repeater {
                model: 200
                MenuItem { required property int index; text: "Entry " + index }
            }
        }
    }

    function fade(menu, name) {
        const list = menu.contentItem
        for (let i = 0; i < list.children.length; ++i) {
            if (list.children[i].objectName === name)
                return list.children[i]
        }
        return null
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

    function openAndSettle(menu) {
        menu.open()
        tryCompare(menu, "opened", true)
    }

    function test_paddingAndSizeOfAFittingMenu() {
        const menu = createTemporaryObject(menuComponent, testCase)
        compare(menu.leftPadding, 24)
        compare(menu.rightPadding, 24)
        compare(menu.topPadding, 16)
        compare(menu.bottomPadding, 16)
        compare(menu.overlap, 1)
        // Closed: the list is in no window yet and the menu does not scroll.
        compare(menu._scrolls, false)
        compare(menu.implicitHeight, 5 * 36 + 32)
        openAndSettle(menu)
        compare(menu._scrolls, false)
        compare(menu.height, 5 * 36 + 32)
        const first = menu.itemAt(0)
        compare(first.mapToItem(menu.background, 0, 0).y, 16)
        compare(first.mapToItem(menu.background, 0, 0).x, 24)
        verify(!menu.contentItem.interactive)
        verify(!menu.contentItem.clip)
        verify(!fade(menu, "menuTopFade").visible)
        verify(!fade(menu, "menuBottomFade").visible)
    }

    // Items + 32 fits exactly; one pixel less scrolls.
    function test_fitScrollBoundary_data() {
        return [
            { tag: "exact", extra: 32, scrolls: false },
            { tag: "one pixel short", extra: 31, scrolls: true },
        ]
    }

    function test_fitScrollBoundary(data) {
        const menu = createTemporaryObject(menuComponent, testCase)
        openAndSettle(menu)
        menu.height = 5 * 36 + data.extra
        compare(menu._scrolls, data.scrolls)
        const list = menu.contentItem
        compare(menu.topPadding, data.scrolls ? 0 : 16)
        compare(menu.bottomPadding, data.scrolls ? 0 : 16)
        compare(list.topMargin, data.scrolls ? 16 : 0)
        compare(list.bottomMargin, data.scrolls ? 16 : 0)
        compare(list.interactive, data.scrolls)
        compare(list.clip, data.scrolls)
        compare(fade(menu, "menuTopFade").visible, data.scrolls)
        compare(fade(menu, "menuBottomFade").visible, data.scrolls)
        // Either way the items need their height plus 32.
        compare(menu.implicitHeight, 5 * 36 + 32)
        if (data.scrolls) {
            // Back at its start, the top margin included.
            compare(list.contentY, list.originY - 16)
            compare(menu.itemAt(0).mapToItem(menu.background, 0, 0).y, 16)
        }
    }

    function test_tallMenuScrollsInsideTheWindow() {
        const menu = createTemporaryObject(longMenuComponent, testCase)
        openAndSettle(menu)
        verify(menu.height <= testCase.height)
        compare(menu._scrolls, true)
        const list = menu.contentItem
        compare(list.height, menu.height)
        compare(list.contentY, list.originY - 16)
        const top = fade(menu, "menuTopFade")
        compare(top.y, 0)
        compare(top.height, 24)
        compare(top.width, list.width)
        const bottom = fade(menu, "menuBottomFade")
        compare(bottom.y, list.height - 24)
        verify(Qt.colorEqual(top.gradient.stops[0].color, Theme.color.surface))
        verify(Qt.colorEqual(top.gradient.stops[1].color, Qt.alpha(Theme.color.surface, 0)))
    }

    // A menu centred on its current item keeps it centred when it turns out
    // to scroll.
    function test_centredCurrentItemStaysCentred() {
        const menu = createTemporaryObject(longMenuComponent, testCase, { height: 300 })
        menu.currentIndex = 20
        menu.open()
        const list = menu.contentItem
        list.positionViewAtIndex(20, ListView.Center)
        tryCompare(menu, "opened", true)
        compare(menu._scrolls, true)
        const item = menu.itemAt(20)
        tryVerify(() => Math.abs(item.y + item.height / 2 - list.contentY - list.height / 2) <= 1)
    }

    function test_widthFollowsWidestItemHiddenIncluded() {
        const menu = createTemporaryObject(hiddenComponent, testCase)
        verify(menu.longItem.implicitWidth > menu.shortItem.implicitWidth)
        compare(menu.implicitWidth, menu.longItem.implicitWidth + 48)
        openAndSettle(menu)
        compare(menu.width, menu.longItem.implicitWidth + 48)
        const before = menu.implicitWidth
        menu.longItem.text = "X"
        verify(menu.implicitWidth < before)
        compare(menu.implicitWidth, Math.max(menu.longItem.implicitWidth, menu.shortItem.implicitWidth) + 48)
    }

    function test_emptyMenu() {
        const menu = createTemporaryObject(emptyComponent, testCase)
        compare(menu.implicitWidth, 48)
        compare(menu.implicitHeight, 32)
    }

    function test_panelAndOverlays() {
        const menu = createTemporaryObject(menuComponent, testCase, { modal: true })
        compare(menu.background.radius, 6)
        verify(Qt.colorEqual(menu.background.color, Theme.color.surface))
        openAndSettle(menu)
        verify(Qt.colorEqual(dimmer(menu).color, Theme.color.overlay))
        menu.close()
        tryCompare(menu, "visible", false)
        const modeless = createTemporaryObject(menuComponent, testCase, { dim: true })
        openAndSettle(modeless)
        verify(Qt.colorEqual(dimmer(modeless).color, "transparent"))
    }

    function test_closesWhenAnItemIsTriggered() {
        const menu = createTemporaryObject(menuComponent, testCase)
        openAndSettle(menu)
        mouseClick(menu.itemAt(1))
        tryCompare(menu, "visible", false)
    }

    // A list far taller than the window, capped and then moved about:
    // deciding to scroll never feeds back into itself.
    function test_veryLongMenuSettles() {
        failOnWarning(/Binding loop/)
        const menu = createTemporaryObject(veryLongMenuComponent, testCase)
        menu.height = 320
        openAndSettle(menu)
        compare(menu._scrolls, true)
        compare(menu.height, 320)
        compare(menu.topPadding, 0)
        compare(menu.contentItem.topMargin, 16)
        menu.contentItem.positionViewAtIndex(120, ListView.Center)
        menu.height = 200 * 36 + 32
        compare(menu._scrolls, false)
        compare(menu.topPadding, 16)
        menu.height = 320
        compare(menu._scrolls, true)
    }
}
