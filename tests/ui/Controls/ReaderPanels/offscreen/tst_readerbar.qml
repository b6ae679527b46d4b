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
}
