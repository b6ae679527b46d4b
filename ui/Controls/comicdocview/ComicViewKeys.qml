import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// The keys of the comic: the arrow keys left and right turn towards their
// side, Page Up and Down (Shift+Space and Space) a spread back and on, the
// arrow keys up and down scroll a tall spread and then turn, Home and End go
// to the first and the last spread. They act while the keys go to the book
// and the comic is read.
//
// Interface: `pressed(event)`, for the keys the view itself receives (while
// a dialog is still fading out the window's shortcuts wait; the turning keys
// pressed meanwhile reach the view and turn the page all the same).
Item {
    id: keys

    required property bool active
    required property FixedSpreads spreads
    required property ComicReadingPlace place
    required property ComicPageTurns turns
    required property bool scrolling
    required property ListView pagedView
    required property ListView scrolledView

    function pressed(event) {
        if (!active)
            return
        if (event.matches(StandardKey.MoveToNextChar))
            turns.turnTowards("right")
        else if (event.matches(StandardKey.MoveToPreviousChar))
            turns.turnTowards("left")
        else if (event.matches(StandardKey.MoveToNextPage))
            turns.turn(1)
        else if (event.matches(StandardKey.MoveToPreviousPage))
            turns.turn(-1)
        else
            return
        event.accepted = true
    }

    // ↑ and ↓: a tenth of the screen, or a turn at the spread's end.
    function step(direction) {
        const view = scrolling ? scrolledView : pagedView.currentItem
        if (!view)
            return
        const result = Comic.keyStep(direction, view.contentY, view.contentHeight, view.height, !scrolling)
        if (result.turn !== 0) {
            turns.turn(result.turn)
            return
        }
        view.contentY = result.contentY
    }

    Shortcut {
        sequences: [StandardKey.MoveToPreviousChar]
        enabled: keys.active
        onActivated: keys.turns.turnTowards("left")
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextChar]
        enabled: keys.active
        onActivated: keys.turns.turnTowards("right")
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousPage, "Shift+Space"]
        enabled: keys.active
        onActivated: keys.turns.turn(-1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextPage, "Space"]
        enabled: keys.active
        onActivated: keys.turns.turn(1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousLine]
        enabled: keys.active
        onActivated: keys.step(-1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextLine]
        enabled: keys.active
        onActivated: keys.step(1)
    }
    Shortcut {
        sequences: ["Home", StandardKey.MoveToStartOfDocument]
        enabled: keys.active
        onActivated: keys.place.goToPage(0)
    }
    Shortcut {
        sequences: ["End", StandardKey.MoveToEndOfDocument]
        enabled: keys.active
        onActivated: keys.place.goToPage(keys.spreads.primaryPage(keys.spreads.spreads.length - 1))
    }
}
