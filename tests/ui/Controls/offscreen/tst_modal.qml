import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import QtQuick.Controls
import QtTest
import Controls
import PaperloomTest
import Themes

TestCase {
    id: testCase
    name: "Modal"
    width: 800
    height: 600
    visible: true
    when: windowShown

    // A window of any size with a frame declared deep inside it, holding
    // content of a given height.
    Component {
        id: windowComponent
        Window {
            property alias modal: modal
            property alias filler: filler
            visible: true
            Item {
                anchors.fill: parent
                Item {
                    x: 7; y: 9; width: 10; height: 10
                    Modal {
                        id: modal
                        Rectangle {
                            id: filler
                            objectName: "filler"
                            Layout.fillWidth: true
                            Layout.preferredHeight: 400
                        }
                    }
                }
            }
        }
    }

    Component {
        id: parentlessComponent
        Modal {
            Item { Layout.preferredHeight: 400 }
        }
    }

    // A frame in the test's own window, with something that holds the focus
    // before it opens.
    Component {
        id: focusComponent
        Item {
            property alias field: field
            property alias modal: modal
            property alias page: page
            anchors.fill: parent
            TextField { id: field; focus: true }
            // What a button of the frame may open: a page of its own that
            // takes the keyboard.
            TextField { id: page; objectName: "page"; y: 100 }
            Modal {
                id: modal
                TextField { objectName: "inner"; Layout.fillWidth: true }
            }
        }
    }

    function closeButtonOf(modal) {
        return findChild(modal.contentItem.parent, "modalCloseButton")
    }

    function test_geometry_data() {
        return [
            { tag: "999 wide, normal", w: 999, h: 700, size: "normal", width: 480, x: 260, height: 456, y: 50, clip: false },
            { tag: "400 wide, normal", w: 400, h: 700, size: "normal", width: 352, x: 24, height: 456, y: 50, clip: false },
            { tag: "400 wide, wide", w: 400, h: 700, size: "wide", width: 352, x: 24, height: 456, y: 50, clip: false },
            { tag: "400 wide, narrow", w: 400, h: 700, size: "narrow", width: 328, x: 36, height: 456, y: 50, clip: false },
            { tag: "wide", w: 999, h: 700, size: "wide", width: 600, x: 200, height: 456, y: 50, clip: false },
            { tag: "narrow", w: 999, h: 700, size: "narrow", width: 328, x: 336, height: 456, y: 50, clip: false },
            { tag: "empty size", w: 999, h: 700, size: "", width: 480, x: 260, height: 456, y: 50, clip: false },
            { tag: "other size", w: 999, h: 700, size: "Wide", width: 480, x: 260, height: 456, y: 50, clip: false },
            { tag: "540 high: centred", w: 999, h: 540, size: "normal", width: 480, x: 260, height: 456, y: 42, clip: false },
            { tag: "500 high: capped", w: 999, h: 500, size: "normal", width: 480, x: 260, height: 452, y: 24, clip: true },
        ]
    }

    function test_geometry(data) {
        const window = createTemporaryObject(windowComponent, testCase, { width: data.w, height: data.h })
        const modal = window.modal
        modal.size = data.size
        verify(modal.parent !== null)
        compare(modal.parent.width, data.w)
        modal.open()
        tryCompare(modal, "opened", true)
        compare(modal.width, data.width)
        compare(modal.x, data.x)
        compare(modal.implicitHeight, 456)
        compare(modal.height, data.height)
        compare(modal.y, data.y)
        const flickable = modal.contentItem
        compare(flickable.x, 32)
        compare(flickable.y, 24)
        compare(flickable.width, data.width - 64)
        compare(flickable.height, data.height - 56)
        compare(flickable.contentWidth, flickable.width)
        compare(flickable.contentHeight, 400)
        compare(flickable.clip, data.clip)
        compare(window.filler.width, flickable.width)
        // The cross: 32 to 48 px left of the right edge, 24 to 40 px down.
        const close = closeButtonOf(modal)
        verify(close)
        compare(close.width, 32)
        compare(close.x, data.width - 56)
        compare(close.y, 16)
        // The bar lies in the right padding, beside the content.
        const bar = flickable.ScrollBar.vertical
        compare(bar.parent, flickable.parent)
        compare(bar.x, flickable.x + flickable.width + 8)
        compare(bar.y, flickable.y)
        compare(bar.height, flickable.height)
        modal.close()
        tryCompare(modal, "visible", false)
    }

    function test_cappedContentScrollsUnderTheCross() {
        const window = createTemporaryObject(windowComponent, testCase, { width: 999, height: 500 })
        const modal = window.modal
        modal.open()
        tryCompare(modal, "opened", true)
        const flickable = modal.contentItem
        compare(flickable.height, 396)
        verify(flickable.clip)
        compare(flickable.boundsBehavior, Flickable.StopAtBounds)
        // It scrolls by the 4 px it is short, no further.
        flickable.flick(0, -4000)
        tryCompare(flickable, "moving", false)
        compare(flickable.contentY, 4)
        compare(flickable.atYEnd, true)
        const close = closeButtonOf(modal)
        compare(close.y, 16)
        compare(close.mapToItem(modal.contentItem.parent, 0, 0).y, 16)
    }

    function test_followsTheWindowWhileOpen() {
        const window = createTemporaryObject(windowComponent, testCase, { width: 999, height: 700 })
        const modal = window.modal
        modal.open()
        tryCompare(modal, "opened", true)
        window.width = 400
        tryCompare(modal, "width", 352)
        compare(modal.x, 24)
        window.height = 500
        tryCompare(modal, "height", 452)
        compare(modal.y, 24)
        verify(modal.contentItem.clip)
        window.height = 700
        window.width = 999
        tryCompare(modal, "height", 456)
        tryCompare(modal, "width", 480)
        compare(modal.y, 50)
        compare(modal.x, 260)
        verify(!modal.contentItem.clip)
    }

    function test_withoutParent() {
        const modal = createTemporaryObject(parentlessComponent, null)
        verify(modal)
        compare(modal.parent, null)
        compare(modal.x, 0)
        compare(modal.y, 0)
        compare(modal.width, 480)
        compare(modal.height, 456)
        modal.size = "narrow"
        compare(modal.width, 328)
    }

    function test_frameProperties() {
        const window = createTemporaryObject(windowComponent, testCase, { width: 999, height: 700 })
        const modal = window.modal
        compare(modal.modal, true)
        compare(modal.focus, true)
        compare(modal.closePolicy, Popup.CloseOnEscape | Popup.CloseOnPressOutside)
        compare(modal.topPadding, 24)
        compare(modal.bottomPadding, 32)
        compare(modal.leftPadding, 32)
        compare(modal.rightPadding, 32)
        compare(modal.background.radius, 6)
        verify(Qt.colorEqual(modal.background.color, Theme.color.surface))
        compare(modal.ThemeScope.popover, true)
        const close = closeButtonOf(modal)
        compare(close.text, "Close")
        compare(close.Accessible.name, "Close")
        compare(close.flat, true)
        compare(close.z, 1)
        modal.closeButtonVisible = false
        compare(close.visible, false)
    }

    // The frame takes the reader's popover colours when opened from inside a
    // part of the interface with a dark reading theme.
    Colors { id: darkReading; dark: true; surface: "#111111"; text: "#dfe0e6"; popoverColor: Theme.darkColor }
    Component {
        id: readerComponent
        Item {
            property alias modal: modal
            anchors.fill: parent
            ThemeScope.color: darkReading
            Item {
                Modal { id: modal; Item { Layout.preferredHeight: 40 } }
            }
        }
    }

    function test_followsTheScopeItWasDeclaredIn() {
        const page = createTemporaryObject(readerComponent, testCase)
        const modal = page.modal
        verify(modal.parent !== null)
        modal.open()
        tryCompare(modal, "opened", true)
        verify(modal.ThemeScope.color === Theme.darkColor)
        verify(Qt.colorEqual(modal.background.color, Theme.darkColor.surface))
        modal.close()
        tryCompare(modal, "visible", false)
    }

    function openWithFocus() {
        const page = createTemporaryObject(focusComponent, testCase)
        page.field.forceActiveFocus()
        verify(page.field.activeFocus)
        page.modal.open()
        tryCompare(page.modal, "opened", true)
        verify(!page.field.activeFocus)
        return page
    }

    function test_closing_data() {
        return [
            { tag: "escape", how: "escape" },
            { tag: "backdrop", how: "backdrop" },
            { tag: "close button", how: "button" },
        ]
    }

    function test_closing(data) {
        const page = openWithFocus()
        const modal = page.modal
        const closed = createTemporaryObject(signalSpyComponent, testCase, { target: modal, signalName: "closed" })
        if (data.how === "escape") {
            keyClick(Qt.Key_Escape)
        } else if (data.how === "backdrop") {
            // Outside the frame, over the field: the press closes the frame
            // and reaches nothing under it.
            mouseClick(testCase, 5, 595)
        } else {
            mouseClick(closeButtonOf(modal))
        }
        tryCompare(modal, "visible", false)
        compare(closed.count, 1)
        // The focus goes back to the field that had it.
        tryVerify(() => page.field.activeFocus)
    }

    // A page that a button of the frame opened took the keyboard before the
    // frame closed: it keeps it, the keyboard does not go back under it.
    function test_closingLeavesTheKeyboardWithWhatTookIt() {
        const page = openWithFocus()
        const modal = page.modal
        page.page.forceActiveFocus()
        verify(page.page.activeFocus)
        modal.close()
        tryCompare(modal, "visible", false)
        wait(50)
        verify(page.page.activeFocus)
        verify(!page.field.activeFocus)

        // Opened again and closed with the keyboard still inside, it goes
        // back to what had it before: the page.
        modal.open()
        tryCompare(modal, "opened", true)
        verify(!page.page.activeFocus)
        keyClick(Qt.Key_Escape)
        tryCompare(modal, "visible", false)
        tryVerify(() => page.page.activeFocus)
    }

    // A button that opens the frame, and one inside it.
    Component {
        id: openerComponent
        Item {
            property alias opener: opener
            property alias inner: inner
            property alias modal: modal
            anchors.fill: parent
            Button { id: opener; text: "Add Books"; onClicked: modal.open() }
            Modal {
                id: modal
                Button { id: inner; text: "Select Files" }
            }
        }
    }

    // The same in an application window of its own, as the program's main
    // window is: it gives the keyboard back to its content itself as a
    // popup closes.
    Component {
        id: openerWindowComponent
        ApplicationWindow {
            property alias opener: opener
            property alias inner: inner
            property alias modal: modal
            width: 800
            height: 600
            visible: true
            Button { id: opener; text: "Add Books"; onClicked: modal.open() }
            Modal {
                id: modal
                Button { id: inner; text: "Select Files" }
            }
        }
    }

    // However it opens, the frame gives the keyboard to its first control,
    // which a screen reader is told of at once, inside the named frame; no
    // ring is drawn until the keys move. A control the dialog focuses
    // itself keeps the keyboard.
    function test_openingGivesTheFirstControlTheKeyboard_data() {
        return [ { tag: "by keys", keys: true }, { tag: "by a click", keys: false } ]
    }
    function test_openingGivesTheFirstControlTheKeyboard(data) {
        const page = createTemporaryObject(openerComponent, testCase)
        AccessibleProbe.recordFocusEvents(true)
        try {
            if (data.keys) {
                page.opener.forceActiveFocus(Qt.TabFocusReason)
                keyClick(Qt.Key_Space)
            } else {
                mouseClick(page.opener)
            }
            tryCompare(page.modal, "opened", true)
            tryVerify(() => page.inner.activeFocus, 2000)
            verify(!page.inner.visualFocus)
            const heard = AccessibleProbe.focusEvents().map(e => e.name)
            compare(heard[heard.length - 1], "Select Files", JSON.stringify(heard))
        } finally {
            AccessibleProbe.recordFocusEvents(false)
        }
        keyClick(Qt.Key_Tab)
        verify(page.modal.contentItem.parent.Window.activeFocusItem !== page.inner)
        keyClick(Qt.Key_Backtab)
        verify(page.inner.visualFocus, "the keys move with a ring")
    }

    Component {
        id: ownFocusComponent
        Item {
            property alias modal: modal
            property alias second: second
            anchors.fill: parent
            Modal {
                id: modal
                Button { text: "First" }
                TextField { id: second; objectName: "second"; focus: true }
            }
        }
    }
    function test_openingKeepsTheDialogsOwnFocus() {
        const page = createTemporaryObject(ownFocusComponent, testCase)
        page.modal.open()
        tryCompare(page.modal, "opened", true)
        wait(50)
        verify(page.second.activeFocus)
    }

    // The keyboard goes back as it came: to a button reached from the
    // keyboard with its focus ring, whatever closed the frame (the books
    // chosen in it added, Escape); also when the frame was worked by keys
    // after a click opened it. After a click and no keys, no ring.
    function test_keyboardGoesBackAsItCame_data() {
        const rows = [
            { tag: "reached by Tab, closed as its work is done", opened: "keys", inside: false, how: "code", ring: true },
            { tag: "reached by Tab, closed by Escape", opened: "keys", inside: false, how: "escape", ring: true },
            { tag: "reached by Shift+Tab, worked by keys, closed as its work is done", opened: "backtab", inside: true,
              how: "code", ring: true },
            { tag: "clicked, worked by keys, closed as its work is done", opened: "click", inside: true, how: "code",
              ring: true },
            { tag: "clicked, closed by its button", opened: "click", inside: false, how: "button", ring: false },
            { tag: "clicked, closed by Escape", opened: "click", inside: false, how: "escape", ring: false }
        ]
        return rows.concat(rows.map(r => Object.assign({}, r, { tag: r.tag + ", in an application window",
                                                                    window: true })))
    }
    function test_keyboardGoesBackAsItCame(data) {
        const page = createTemporaryObject(data.window ? openerWindowComponent : openerComponent, testCase)
        if (data.window) {
            page.requestActivate()
            // Its content has the keyboard once the window is active.
            tryVerify(() => page.active && page.activeFocusItem !== null)
        }
        const modal = page.modal
        if (data.opened === "click") {
            mouseClick(page.opener)
        } else {
            page.opener.forceActiveFocus(data.opened === "backtab" ? Qt.BacktabFocusReason : Qt.TabFocusReason)
            verify(page.opener.visualFocus)
            keyClick(Qt.Key_Space)
        }
        tryCompare(modal, "opened", true)
        if (data.inside) {
            // The frame gives its first control the keyboard as it opens:
            // the keys move on and back to it.
            tryVerify(() => page.inner.activeFocus)
            keyClick(Qt.Key_Tab)
            keyClick(Qt.Key_Backtab)
            verify(page.inner.visualFocus)
        }
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "button")
            mouseClick(closeButtonOf(modal))
        else
            modal.close()
        tryCompare(modal, "visible", false)
        tryVerify(() => page.opener.activeFocus)
        compare(page.opener.visualFocus, data.ring)
    }

    function test_closePolicyOfTheCaller() {
        const page = openWithFocus()
        const modal = page.modal
        modal.closePolicy = Popup.NoAutoClose
        keyClick(Qt.Key_Escape)
        mouseClick(testCase, 5, 595)
        wait(50)
        compare(modal.opened, true)
        modal.close()
        tryCompare(modal, "visible", false)
    }

    function test_hiddenCloseButtonKeepsTheOtherWays() {
        const page = openWithFocus()
        const modal = page.modal
        modal.closeButtonVisible = false
        keyClick(Qt.Key_Escape)
        tryCompare(modal, "visible", false)
        modal.open()
        tryCompare(modal, "opened", true)
        mouseClick(testCase, 5, 595)
        tryCompare(modal, "visible", false)
    }

    function test_fades() {
        const window = createTemporaryObject(windowComponent, testCase, { width: 999, height: 700 })
        const modal = window.modal
        modal.open()
        // Fading in: open only once the fade has run.
        compare(modal.opened, false)
        tryCompare(modal, "opened", true)
        compare(modal.opacity, 1.0)
        // The window's overlay made the backdrop over the whole window.
        const overlay = modal.parent
        let backdrop = null
        for (let i = 0; i < overlay.children.length; ++i) {
            const c = overlay.children[i]
            if (c.color !== undefined && Qt.colorEqual(c.color, Theme.color.overlay))
                backdrop = c
        }
        verify(backdrop)
        compare(backdrop.width, 999)
        compare(backdrop.height, 700)
    }

    Component { id: signalSpyComponent; SignalSpy {} }
}
