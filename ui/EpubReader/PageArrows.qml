import QtQuick
import Controls
import PaperloomStyle
import Themes

// The page-turn arrows at the edges of the book, beside the panels, and the
// keys that press them: back on the left and on on the right of a
// left-to-right book, the other way round in a right-to-left one. Hidden
// in full screen until the pointer or the keyboard is on them.
//
// Interface:
// - `previous`, `next`: the arrows (out), for the keys, wheel and swipes;
//   each one's `keysTurn` says a page lies that way (its keys turn to it,
//   held while a navigation is under way, when the arrow is disabled);
// - `press(button, step)`: a key's turn by an arrow;
// - the rest are handed in below, one line each.
Item {
    id: arrows

    // The book's controller.
    required property var controller
    // The fixed-layout spreads, and whether a fixed page turns within.
    required property var spreads
    required property var fixed
    // Turns the page (PageTurner).
    required property var turner
    // The panels beside the book: their insets, and whether they cover it.
    required property var panels
    property int chaptersCount: 0
    // Going to a place is under way: no turns meanwhile.
    property bool navigationInProgress: false
    property bool fullScreen: false
    property bool isRtl: false
    property real bottomInset: 0
    // The keys go to the book, and the view has the keyboard.
    property bool keysToBook: false
    property bool viewFocused: false
    // The page is being brought back: the keys that turn are heard, and the
    // turns held until it is.
    property bool holding: false

    readonly property alias previous: prevChapterButton
    readonly property alias next: nextChapterButton

    // A key that turns: the button's turn, or, while a navigation is under
    // way, the turn held until it is over (a press is never lost).
    // While the page is brought back, the turn is held by the turner
    // itself until the page is at its place again.
    function press(button, step) {
        if (button.enabled || arrows.holding)
            button.clicked()
        else
            turner.hold(step)
    }

    readonly property real leftNavX: Theme.toolBarLeftMargin + panels.insetLeft
    function rightNavX(width) {
        return arrows.width - width - Theme.toolBarLeftMargin - panels.insetRight
    }

    PageTurnArrow {
        id: prevChapterButton
        objectName: "prevChapterButton"
        visible: arrows.controller.isInPaginatedMode
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !arrows.panels.bookCovered
        // A page lies back there: its keys turn to it, at once or, while a
        // navigation is under way, once it is over.
        readonly property bool keysTurn: visible && !arrows.controller.isVerticalScrollingEnabled
                 && (arrows.controller.isFixedLayout
                     ? arrows.spreads.neighbor(Math.max(0, arrows.controller.readingPosition.chapterIndex), -1) !== -1
                       || arrows.fixed.canTurnWithin(-1)
                     : (arrows.controller.readingPosition.chapterIndex > 0
                        || !arrows.controller.readingPosition.isFirstPageOfFirstChapter))
        enabled: keysTurn && !arrows.navigationInProgress
        fullScreen: arrows.fullScreen
        x: arrows.isRtl ? arrows.rightNavX(width) : arrows.leftNavX
        // Only the arrow turns: a turned button would be reported to
        // assistive technology from its turned corner, below the window.
        contentItem.rotation: arrows.isRtl ? 0 : 180
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: arrows.bottomInset
        Accessible.name: qsTr("Previous Chapter")
        onClicked: arrows.turner.turn(-1)

        Shortcut {
            sequences: [StandardKey.MoveToPreviousPage, StandardKey.MoveToPreviousLine, "Shift+Space"]
            enabled: arrows.keysToBook && (prevChapterButton.keysTurn || arrows.holding)
            onActivated: arrows.press(prevChapterButton, -1)
        }
    }

    PageTurnArrow {
        id: nextChapterButton
        objectName: "nextChapterButton"
        visible: arrows.controller.isInPaginatedMode
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !arrows.panels.bookCovered
        readonly property bool keysTurn: visible && !arrows.controller.isVerticalScrollingEnabled
                 && (arrows.controller.isFixedLayout
                     ? arrows.spreads.neighbor(Math.max(0, arrows.controller.readingPosition.chapterIndex), 1) !== -1
                       || arrows.fixed.canTurnWithin(1)
                     : (arrows.controller.readingPosition.chapterIndex < arrows.chaptersCount - 1
                        || !arrows.controller.readingPosition.isLastPageOfLastChapter))
        enabled: keysTurn && !arrows.navigationInProgress
        fullScreen: arrows.fullScreen
        x: arrows.isRtl ? arrows.leftNavX : arrows.rightNavX(width)
        contentItem.rotation: arrows.isRtl ? 180 : 0
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: arrows.bottomInset
        Accessible.name: qsTr("Next Chapter")
        onClicked: arrows.turner.turn(1)

        Shortcut {
            sequences: [StandardKey.MoveToNextPage, StandardKey.MoveToNextLine]
            enabled: arrows.keysToBook && (nextChapterButton.keysTurn || arrows.holding)
            onActivated: arrows.press(nextChapterButton, 1)
        }
        Shortcut {
            sequences: ["Space"]
            enabled: arrows.keysToBook && (nextChapterButton.keysTurn || arrows.holding) && arrows.viewFocused
            onActivated: arrows.press(nextChapterButton, 1)
        }
    }
}
