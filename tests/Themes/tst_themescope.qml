import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtTest
import Themes

TestCase {
    id: testCase
    name: "ThemeScope"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Colors { id: readerSet; dark: true; text: "#dfe0e6"; popoverColor: Theme.darkColor }
    Colors { id: otherSet; dark: false; popoverColor: Theme.lightColor }
    Component { id: setComponent; Colors { dark: false } }
    Component { id: spyComponent; SignalSpy { signalName: "colorChanged" } }

    Component {
        id: treeComponent
        Item {
            id: page
            property alias child: child
            property alias grandChild: grandChild
            property alias sibling: sibling
            property alias overlayPopup: overlayPopup
            property alias itemPopup: itemPopup
            property alias dialog: dialog
            property alias dialogButton: dialogButton
            property alias menu: menu
            property alias popupContent: popupContent
            property var order: []
            ThemeScope.onColorChanged: order.push("page")
            Item {
                id: child
                ThemeScope.onColorChanged: page.order.push("child")
                Item {
                    id: grandChild
                    ThemeScope.onColorChanged: page.order.push("grandChild")
                }
                // The style's popups are popovers; these start as plain
                // scopes, and the tests turn popover on where they need it.
                Popup {
                    id: overlayPopup
                    ThemeScope.popover: false
                    parent: Overlay.overlay
                    Item { id: popupContent }
                }
            }
            Item { id: sibling }
            T.Popup { id: itemPopup }
            Dialog {
                id: dialog
                ThemeScope.popover: false
                parent: Overlay.overlay
                Button {
                    id: dialogButton
                    Menu { id: menu; ThemeScope.popover: false }
                }
            }
        }
    }

    function makeTree() {
        return createTemporaryObject(treeComponent, testCase)
    }

    function spyOn(object) {
        return createTemporaryObject(spyComponent, testCase, { target: object.ThemeScope })
    }

    function test_readsApplicationSetWithoutSignals() {
        const tree = makeTree()
        const spy = spyOn(tree.grandChild)
        verify(tree.grandChild.ThemeScope.color === Theme.color)
        Theme.appearance = "dark"
        verify(tree.grandChild.ThemeScope.color === Theme.color)
        verify(Qt.colorEqual(tree.grandChild.ThemeScope.color.text, "#ffffff"))
        Theme.appearance = "light"
        compare(spy.count, 0)
    }

    function test_explicitSetReachesDescendantsDepthFirst() {
        const tree = makeTree()
        // Touch the scopes so they exist (scopes are made on first use).
        verify(tree.child.ThemeScope.color === Theme.color)
        verify(tree.grandChild.ThemeScope.color === Theme.color)
        verify(tree.sibling.ThemeScope.color === Theme.color)
        tree.order = []
        tree.ThemeScope.color = readerSet
        verify(tree.child.ThemeScope.color === readerSet)
        verify(tree.grandChild.ThemeScope.color === readerSet)
        verify(tree.sibling.ThemeScope.color === readerSet)
        // Scopes below are updated before the scope above announces.
        compare(tree.order.indexOf("grandChild") < tree.order.indexOf("child"), true)
        compare(tree.order[tree.order.length - 1], "page")
    }

    function test_ownSetStopsTheChange() {
        const tree = makeTree()
        verify(tree.grandChild.ThemeScope.color === Theme.color)
        tree.child.ThemeScope.color = otherSet
        tree.ThemeScope.color = readerSet
        verify(tree.child.ThemeScope.color === otherSet)
        verify(tree.grandChild.ThemeScope.color === otherSet)
        verify(tree.sibling.ThemeScope.color === readerSet)
    }

    function test_sameSetWrittenStillExplicitUntilReset() {
        const tree = makeTree()
        tree.ThemeScope.color = readerSet
        compare(tree.child.ThemeScope.color, readerSet)
        const spy = spyOn(tree.child)
        tree.child.ThemeScope.color = readerSet
        compare(spy.count, 0)
        tree.ThemeScope.color = otherSet
        verify(tree.child.ThemeScope.color === readerSet)
        tree.child.ThemeScope.color = undefined
        verify(tree.child.ThemeScope.color === otherSet)
        compare(spy.count, 1)
    }

    function test_resetReturnsToInheriting() {
        const tree = makeTree()
        tree.ThemeScope.color = readerSet
        tree.child.ThemeScope.color = otherSet
        verify(tree.grandChild.ThemeScope.color === otherSet)
        tree.child.ThemeScope.color = undefined
        verify(tree.child.ThemeScope.color === readerSet)
        verify(tree.grandChild.ThemeScope.color === readerSet)
        // Resetting an inheriting scope does nothing.
        const spy = spyOn(tree.child)
        tree.child.ThemeScope.color = undefined
        compare(spy.count, 0)
    }

    function test_explicitNullReadsApplicationSet() {
        const tree = makeTree()
        tree.ThemeScope.color = readerSet
        verify(tree.grandChild.ThemeScope.color === readerSet)
        tree.child.ThemeScope.color = null
        verify(tree.child.ThemeScope.color === Theme.color)
        verify(tree.grandChild.ThemeScope.color === Theme.color)
    }

    function test_destroyedSetFallsBackSilently() {
        const tree = makeTree()
        const set = setComponent.createObject(null)
        tree.ThemeScope.color = set
        verify(tree.child.ThemeScope.color === set)
        const spy = spyOn(tree.child)
        set.destroy()
        wait(0)
        verify(tree.child.ThemeScope.color === Theme.color)
        verify(tree.ThemeScope.color === Theme.color)
        compare(spy.count, 0)
    }

    function test_reparentedItemInheritsNewParent() {
        const tree = makeTree()
        tree.child.ThemeScope.color = otherSet
        tree.ThemeScope.color = readerSet
        verify(tree.sibling.ThemeScope.color === readerSet)
        tree.sibling.parent = tree.child
        verify(tree.sibling.ThemeScope.color === otherSet)
    }

    function test_overlayPopupFollowsDeclaringItem() {
        const tree = makeTree()
        tree.ThemeScope.color = readerSet
        const popup = tree.overlayPopup
        verify(popup.ThemeScope.color === readerSet)
        popup.ThemeScope.popover = true
        verify(popup.ThemeScope.color === Theme.darkColor)
        // Items inside the popup take the popup's set.
        verify(tree.popupContent.ThemeScope.color === Theme.darkColor)
        // The followed scope's changes reach the popup.
        tree.child.ThemeScope.color = otherSet
        verify(popup.ThemeScope.color === Theme.lightColor)
        verify(tree.popupContent.ThemeScope.color === Theme.lightColor)
    }

    function test_popoverWithoutSourceSetReadsApplicationSet() {
        const tree = makeTree()
        const popup = tree.overlayPopup
        popup.ThemeScope.popover = true
        verify(popup.ThemeScope.color === Theme.color)
    }

    function test_popupFollowsItsVisualParent() {
        const tree = makeTree()
        tree.child.ThemeScope.color = otherSet
        tree.sibling.ThemeScope.color = readerSet
        const popup = tree.itemPopup
        verify(popup.ThemeScope.color === Theme.color)
        popup.parent = tree.child
        verify(popup.ThemeScope.color === otherSet)
        popup.parent = tree.sibling
        verify(popup.ThemeScope.color === readerSet)
        // The old connection is gone: a change there no longer arrives.
        const spy = spyOn(popup)
        tree.child.ThemeScope.color = readerSet
        compare(spy.count, 0)
        tree.sibling.ThemeScope.color = otherSet
        compare(spy.count, 1)
        verify(popup.ThemeScope.color === otherSet)
    }

    function test_popupFollowsAgainWhenOpened() {
        const tree = makeTree()
        const popup = tree.itemPopup
        verify(popup.ThemeScope.color === Theme.color)
        // The page's scope did not exist when the popup chose whom to follow.
        tree.ThemeScope.color = readerSet
        popup.open()
        verify(popup.ThemeScope.color === readerSet)
        popup.close()
    }

    function test_menuInsideDialogFollowsDialog() {
        const tree = makeTree()
        tree.ThemeScope.color = readerSet
        const menu = tree.menu
        menu.parent = tree.dialogButton
        verify(menu.ThemeScope.color === readerSet)
        tree.dialog.ThemeScope.color = otherSet
        verify(tree.dialogButton.ThemeScope.color === otherSet)
        verify(menu.ThemeScope.color === otherSet)
        menu.ThemeScope.popover = true
        verify(menu.ThemeScope.color === Theme.lightColor)
        tree.dialog.ThemeScope.color = undefined
        verify(menu.ThemeScope.color === Theme.darkColor)
    }

    function test_dialogFollowsDeclaringItem() {
        const tree = makeTree()
        tree.ThemeScope.color = readerSet
        verify(tree.dialog.ThemeScope.color === readerSet)
        tree.dialog.open()
        verify(tree.dialog.ThemeScope.color === readerSet)
        tree.ThemeScope.color = otherSet
        verify(tree.dialog.ThemeScope.color === otherSet)
        verify(tree.dialogButton.ThemeScope.color === otherSet)
        tree.dialog.close()
    }

    function test_destroyedFollowedScope() {
        const tree = makeTree()
        tree.ThemeScope.color = Theme.darkColor
        tree.child.ThemeScope.color = otherSet
        const popup = tree.itemPopup
        popup.parent = tree.sibling
        tree.sibling.ThemeScope.color = readerSet
        verify(popup.ThemeScope.color === readerSet)
        // The popup loses its visual parent and follows the item it was
        // declared in.
        tree.sibling.destroy()
        wait(0)
        verify(popup.ThemeScope.color === Theme.darkColor)
        popup.parent = tree.child
        verify(popup.ThemeScope.color === otherSet)
    }

    function test_notCreatable() {
        let error = ""
        try {
            Qt.createQmlObject("import Themes; ThemeScope {}", testCase)
        } catch (e) {
            error = e.qmlErrors.map(x => x.message).join("\n")
        }
        verify(error.indexOf("ThemeScope is only available as an attached property") >= 0, error)
    }
}
