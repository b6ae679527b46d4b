import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomStyle
import Themes

// The page-turn arrows at the edges of the pages, beside the panels, shown
// in pages (not scrolled), and the keys that press them: each arrow has
// Page Up or Down, Shift+Space or Space, and the two arrow keys that turn
// once nothing is left to scroll that way. In pages the arrows count rows:
// a row with no row before (or after) it has nowhere to turn to. Hidden in
// full screen until the pointer is over them.
//
// Interface:
// - `previous`, `next`: the arrows (out), whose enabled state the view's
//   own keys follow;
// - `turnRequested(side)`: an arrow asks for a turn to "left" or "right".
Item {
    id: arrows

    required property PdfTableView tableView
    // The panels beside the pages: their insets, and whether they cover the
    // book.
    required property ReaderPanels panels
    property real bottomInset: 0
    property bool fullScreen: false
    // The keys go to the book, and the view has the keyboard.
    property bool keysToBook: false
    property bool viewFocused: false
    // Bumped whenever the rows are made again, so that the arrows ask anew.
    property int rowsRevision: 0
    // How near an edge counts as at it.
    property int pageDimTolerance: 40

    readonly property alias previous: prevIdxButton
    readonly property alias next: nextIdxButton

    signal turnRequested(string side)

    PageTurnArrow {
        id: prevIdxButton
        objectName: "prevIdxButton"
        visible: !arrows.tableView.verticalScrollingEnabled
        // In pages the arrows count rows: a row with no row before it has
        // nowhere to turn to.
        enabled: visible && arrows.rowsRevision >= 0 && arrows.tableView.paginatedRow() > 0
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: enabled && !arrows.panels.bookCovered
        focus: enabled
        anchors.left: parent.left
        anchors.leftMargin: Theme.toolBarLeftMargin + arrows.panels.insetLeft
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: arrows.bottomInset
        height: 16
        // Only the arrow turns to point left: a turned button would be
        // reported to assistive technology from its turned corner, below
        // the window.
        contentItem.rotation: 180
        fullScreen: arrows.fullScreen
        Accessible.name: qsTr("Previous Chapter")
        onClicked: arrows.turnRequested("left")

        Shortcut {
            sequences: [StandardKey.MoveToPreviousPage]
            enabled: arrows.keysToBook && prevIdxButton.enabled
            onActivated: prevIdxButton.clicked()
        }
        Shortcut {
            sequences: ["Shift+Space"]
            enabled: arrows.keysToBook && prevIdxButton.enabled && arrows.viewFocused
            onActivated: prevIdxButton.clicked()
        }
        Shortcut {
            sequences: [StandardKey.MoveToPreviousLine]
            enabled: arrows.keysToBook && prevIdxButton.enabled
            onActivated: {
                if (arrows.tableView.contentY - arrows.pageDimTolerance <= 0)
                    prevIdxButton.clicked()
                else
                    arrows.tableView.stepBy(0, -1)
            }
        }
        Shortcut {
            sequences: [StandardKey.MoveToPreviousChar]
            enabled: arrows.keysToBook && prevIdxButton.enabled
            onActivated: {
                if (arrows.tableView.contentX - arrows.pageDimTolerance <= 0)
                    prevIdxButton.clicked()
                else
                    arrows.tableView.stepBy(-1, 0)
            }
        }
    }

    PageTurnArrow {
        id: nextIdxButton
        objectName: "nextIdxButton"
        visible: !arrows.tableView.verticalScrollingEnabled
        enabled: visible && arrows.rowsRevision >= 0
                 && arrows.tableView.paginatedRow() < arrows.tableView.paginatedRowCount() - 1
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: enabled && !arrows.panels.bookCovered
        focus: enabled
        anchors.right: parent.right
        anchors.rightMargin: Theme.toolBarLeftMargin + arrows.panels.insetRight
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: arrows.bottomInset
        height: 16
        fullScreen: arrows.fullScreen
        Accessible.name: qsTr("Next Chapter")
        onClicked: arrows.turnRequested("right")

        Shortcut {
            sequences: [StandardKey.MoveToNextPage]
            enabled: arrows.keysToBook && nextIdxButton.enabled
            onActivated: nextIdxButton.clicked()
        }
        Shortcut {
            sequences: ["Space"]
            enabled: arrows.keysToBook && nextIdxButton.enabled && arrows.viewFocused
            onActivated: nextIdxButton.clicked()
        }
        Shortcut {
            sequences: [StandardKey.MoveToNextLine]
            enabled: arrows.keysToBook && nextIdxButton.enabled
            onActivated: {
                if (arrows.tableView.contentY + arrows.tableView.height + arrows.pageDimTolerance
                        >= arrows.tableView.contentHeight)
                    nextIdxButton.clicked()
                else
                    arrows.tableView.stepBy(0, 1)
            }
        }
        Shortcut {
            sequences: [StandardKey.MoveToNextChar]
            enabled: arrows.keysToBook && nextIdxButton.enabled
            onActivated: {
                if (arrows.tableView.contentX + arrows.tableView.width + arrows.pageDimTolerance
                        >= arrows.tableView.contentWidth)
                    nextIdxButton.clicked()
                else
                    arrows.tableView.stepBy(1, 0)
            }
        }
    }
}
