import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

// The reader's header folding to its strip and opening over the book.
TestCase {
    id: testCase
    name: "ReaderBar"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: barComponent
        ReaderBar {
            property alias button: button
            x: 0
            y: 0
            width: 600
            implicitHeight: 64
            Button {
                id: button
                x: 100
                y: 10
                width: 80
                height: 40
                text: "Back"
            }
        }
    }

    // A folded bar between two other Tab stops, as the reader's header
    // lies between the book and the footer in full screen.
    Component {
        id: chainComponent
        Item {
            property alias before: before
            property alias bar: bar
            property alias back: back
            property alias last: last
            property alias after: after
            anchors.fill: parent
            Button { id: before; x: 10; y: 300; text: "Before"; focusPolicy: Qt.StrongFocus }
            ReaderBar {
                id: bar
                width: 600
                implicitHeight: 64
                folded: true
                Button { id: back; x: 100; y: 10; width: 80; height: 40; text: "Back" }
                Button { id: last; x: 300; y: 10; width: 80; height: 40; text: "Exit fullscreen" }
            }
            Button { id: after; x: 300; y: 300; text: "After"; focusPolicy: Qt.StrongFocus }
        }
    }

    // What has the keyboard is drawn: visible, not see-through, inside the
    // window and its bar open where it lies in one.
    function drawn(item) {
        if (!item.visible || item.width <= 0 || item.height <= 0)
            return false
        for (let at = item; at; at = at.parent) {
            if (at.opacity <= 0)
                return false
        }
        const corner = item.mapToItem(testCase, 0, 0)
        return corner.x >= 0 && corner.y >= 0 && corner.x + item.width <= testCase.width
            && corner.y + item.height <= testCase.height
    }

    SignalSpy {
        id: clickSpy
        signalName: "clicked"
    }

    function make(props) {
        mouseMove(testCase, 590, 390)
        const bar = createTemporaryObject(barComponent, testCase, props || {})
        verify(bar)
        clickSpy.clear()
        clickSpy.target = bar.button
        return bar
    }

    function test_unfoldedIsOpen_data() {
        return [
            { tag: "nothing", held: false, tapped: false },
            { tag: "held", held: true, tapped: false },
            { tag: "tapped", held: false, tapped: true }
        ]
    }
    function test_unfoldedIsOpen(data) {
        const bar = make({ held: data.held, tappedOpen: data.tapped })
        verify(bar.open)
        compare(bar.height, 64)
        verify(bar.contentItem.visible)
    }

    function test_foldedStrip() {
        const bar = make({ folded: true })
        verify(!bar.open)
        compare(bar.height, Theme.size.readerStrip)
        verify(!bar.contentItem.visible)
        verify(bar.background.visible)
        mouseClick(testCase, 140, 8)
        compare(clickSpy.count, 0)
        bar.implicitHeight = 80
        compare(bar.height, Theme.size.readerStrip)
        bar.held = true
        compare(bar.height, 80)
    }

    function test_heldStaysOpen() {
        const bar = make({ folded: true, held: true })
        verify(bar.open)
        compare(bar.height, 64)
        mouseMove(testCase, 50, 8)
        mouseMove(testCase, 50, 300)
        verify(bar.open)
        bar.held = false
        verify(!bar.open)
    }

    // Entering the strip opens the bar; its buttons keep it open; leaving
    // folds it at once, a click notwithstanding.
    function test_hoverOpens() {
        const bar = make({ folded: true })
        mouseMove(testCase, 300, 8)
        tryVerify(() => bar.open)
        compare(bar.height, 64)
        mouseMove(testCase, 140, 30)
        verify(bar.open)
        mouseClick(testCase, 140, 30)
        compare(clickSpy.count, 1)
        verify(!bar.tappedOpen)
        mouseMove(testCase, 300, 60)
        verify(bar.open)
        mouseMove(testCase, 300, 200)
        tryVerify(() => !bar.open)
        compare(bar.height, Theme.size.readerStrip)
    }

    function test_touchTap() {
        const bar = make({ folded: true })
        let seq = touchEvent(testCase)
        seq.press(0, testCase, 300, 8).commit()
        seq.release(0, testCase, 300, 8).commit()
        tryVerify(() => bar.tappedOpen)
        verify(bar.open)
        compare(bar.height, 64)
        // Leaving fullscreen and entering it again brings the strip back.
        bar.folded = false
        verify(!bar.tappedOpen)
        bar.folded = true
        verify(!bar.open)
    }

    function test_touchTapUnfolded() {
        const bar = make({ folded: false })
        const seq = touchEvent(testCase)
        seq.press(0, testCase, 300, 30).commit()
        seq.release(0, testCase, 300, 30).commit()
        wait(50)
        verify(!bar.tappedOpen)
    }

    // Folded, the bar's controls are hidden, yet Tab reaches them: the
    // strip hands the keyboard to its first control (its last by
    // Shift+Tab), the bar opens with it drawn, and folds once Tab leaves.
    function test_foldedBarTakesTab() {
        mouseMove(testCase, 590, 390)
        const chain = createTemporaryObject(chainComponent, testCase)
        verify(chain)
        const bar = chain.bar
        verify(!bar.open)
        verify(!chain.back.visible)
        chain.before.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Tab)
        verify(chain.back.activeFocus, "Tab from before the bar reaches its first control")
        verify(bar.open)
        compare(bar.height, 64)
        verify(drawn(chain.back))
        verify(chain.back.visualFocus, "its ring shows")
        keyClick(Qt.Key_Tab)
        verify(chain.last.activeFocus)
        verify(drawn(chain.last))
        keyClick(Qt.Key_Tab)
        verify(chain.after.activeFocus, "Tab leaves the bar")
        verify(!bar.open)
        compare(bar.height, Theme.size.readerStrip)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(chain.last.activeFocus, "Shift+Tab comes back to the bar's last control")
        verify(bar.open)
        verify(drawn(chain.last))
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(chain.before.activeFocus)
        verify(!bar.open)
    }

    // A round of Tab through a folded bar never stops on what is not drawn.
    function test_noHiddenTabStop() {
        mouseMove(testCase, 590, 390)
        const chain = createTemporaryObject(chainComponent, testCase)
        verify(chain)
        chain.before.forceActiveFocus(Qt.TabFocusReason)
        const reached = []
        for (let i = 0; i < 8; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.activeFocusItem
            verify(focused)
            verify(drawn(focused), "Tab stop " + i + ": " + focused + " is drawn")
            reached.push(focused)
        }
        verify(reached.indexOf(chain.last) >= 0)
        verify(reached.indexOf(chain.bar) < 0, "the bar hands the keyboard on at once")
    }

    Component {
        id: arrowComponent
        PageTurnArrow {
            x: 20
            y: 20
            height: 200
            fullScreen: true
            Accessible.name: "Next Chapter"
        }
    }

    // In full screen a page-turn arrow is hidden until the pointer or the
    // keyboard is on it.
    function test_pageArrowShownWithTheKeyboard() {
        mouseMove(testCase, 590, 390)
        const arrow = createTemporaryObject(arrowComponent, testCase)
        verify(arrow)
        compare(arrow.opacity, 0)
        arrow.forceActiveFocus(Qt.TabFocusReason)
        verify(arrow.visualFocus)
        compare(arrow.opacity, 1)
        verify(drawn(arrow))
        arrow.focus = false
        compare(arrow.opacity, 0)
        arrow.fullScreen = false
        compare(arrow.opacity, 1)
    }
}
