import QtQuick

// The reader's keys that scroll rather than turn: Page Up and Down, Space
// and Shift+Space, and the line keys scroll the book where the page-turn
// arrows cannot turn (a scrolled book, no page that way), and the side keys turn towards
// their side of the screen (in a scrolled book, they scroll it). The
// arrows carry the keys that press them. A scrolled book scrolls across a
// chapter wider than the window, and one read a document at a time goes on
// to the next document at the end of one.
//
// Interface: all handed in below, one line each; it has no state.
Item {
    id: keys

    // The book's controller: its layout and its key scroll step.
    required property var controller
    // Turns and scrolls (PageTurner).
    required property var turner
    // The page-turn arrows: back and on.
    required property var previousButton
    required property var nextButton
    // The height of a screen of the page, at the zoom.
    property real screenHeight: 0
    // The keys go to the book, and the view has the keyboard.
    property bool keysToBook: false
    property bool viewFocused: false

    Shortcut {
        id: prevPageShortcut
        sequences: [StandardKey.MoveToPreviousPage]
        enabled: keys.keysToBook && !keys.previousButton.keysTurn && !keys.turner.holding
        onActivated: keys.scrollScreen(-1)
    }
    Shortcut {
        id: prevPageShortcutBySpace
        sequences: ["Shift+Space"]
        enabled: prevPageShortcut.enabled && keys.viewFocused
        onActivated: keys.scrollScreen(-1)
    }
    Shortcut {
        id: prevLineShortcut
        sequences: [StandardKey.MoveToPreviousLine]
        enabled: prevPageShortcut.enabled
        onActivated: keys.scrollLine(-1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousChar]
        enabled: keys.keysToBook && (keys.controller.isFixedLayout || keys.controller.isVerticalScrollingEnabled
                                     || keys.turner.pageButtonOn("left").keysTurn || keys.turner.holding)
        onActivated: keys.turner.turnPageTowards("left")
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextChar]
        enabled: keys.keysToBook && (keys.controller.isFixedLayout || keys.controller.isVerticalScrollingEnabled
                                     || keys.turner.pageButtonOn("right").keysTurn || keys.turner.holding)
        onActivated: keys.turner.turnPageTowards("right")
    }
    Shortcut {
        id: nextPageShortcut
        sequences: [StandardKey.MoveToNextPage]
        enabled: keys.keysToBook && !keys.nextButton.keysTurn && !keys.turner.holding
        onActivated: keys.scrollScreen(1)
    }
    Shortcut {
        id: nextPageShortcutBySpace
        sequences: ["Space"]
        enabled: nextPageShortcut.enabled && keys.viewFocused
        onActivated: keys.scrollScreen(1)
    }
    Shortcut {
        id: nextLineShortcut
        sequences: [StandardKey.MoveToNextLine]
        enabled: nextPageShortcut.enabled
        onActivated: keys.scrollLine(1)
    }

    // A screen on (1) or back (-1), or the arrow step down or up.
    function scrollScreen(step) {
        if (controller.isVerticalScrollingEnabled)
            turner.scrollReading(step, "screen", "screen")
        else
            turner.scrollBy(step * screenHeight)
    }
    function scrollLine(step) {
        if (controller.isVerticalScrollingEnabled)
            turner.scrollReading(step, "none", "line")
        else
            turner.scrollBy(step * controller.scrollStepY)
    }
}
