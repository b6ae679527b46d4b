import QtQuick
import QtQuick.Controls
import PaperloomStyle
import Controls
import Core
import Themes

// The reader's header: Back, search and the table of contents, the book's
// title, the highlights, the settings and full screen; and the page's keys
// (Back, Find, full screen, the zoom, the bookmark, Esc out of full screen).
// Folded in full screen, it opens over the book while the side panels or
// the settings are shown.
//
// In:  bookView, panels, bookTitle, fullScreen, bookmarkAvailable (the
//      footer's ribbon can be used), colors (the page's).
// Out: backRequested() (nothing covers the book: the page is left),
//      fullScreenRequested(fullScreen), bookmarkRequested().
ReaderBar {
    id: header
    objectName: "readerHeader"

    property BookViewLoader bookView: null
    property ReaderPanels panels: null
    property string bookTitle: ""
    property bool fullScreen: false
    property bool bookmarkAvailable: false
    property QtObject colors: null

    signal backRequested()
    signal fullScreenRequested(bool fullScreen)
    signal bookmarkRequested()

    implicitHeight: Theme.size.header
    folded: header.fullScreen
    held: header.panels.shownLeft !== "" || header.panels.shownRight !== "" || header.panels.settingsOpen

    ReaderToolButton {
        id: backButton
        objectName: "backButton"
        x: Theme.size.backButtonX
        y: Theme.spacing.m
        flat: true
        iconMirrored: true
        text: qsTr("Back")
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
        onClicked: {
            if (header.panels.bookCovered || header.bookView.hasPopupActive) {
                header.panels.closeAll()
                header.bookView.closePopup()
            } else {
                header.backRequested()
            }
        }
    }

    ReaderToolButton {
        id: searchButton
        objectName: "searchButton"
        visible: header.bookView.hasText
        x: backButton.x + backButton.width + Theme.size.backButtonGap
        y: Theme.spacing.m
        active: header.panels.shownLeft === "search"
        text: active ? qsTr("Close search") : qsTr("Open search")
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/search.svg"
        onClicked: header.panels.toggle("search")
    }

    ReaderToolButton {
        id: tocButton
        objectName: "tocButton"
        x: searchButton.visible ? searchButton.x + searchButton.width + Theme.spacing.l
                                : backButton.x + backButton.width + Theme.size.backButtonGap
        y: Theme.spacing.m
        active: header.panels.shownLeft === "contents"
        text: active ? qsTr("Close table of contents") : qsTr("Open table of contents")
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/toc.svg"
        onClicked: header.panels.toggle("contents")
    }

    Label {
        id: titleLabel
        objectName: "bookTitle"
        readonly property real reach: Math.max(tocButton.x + tocButton.width,
                                               header.width - rightGroup.x) + Theme.spacing.s
        x: reach
        y: Theme.spacing.m
        width: Math.max(0, header.width - 2 * reach)
        height: Theme.size.toolButton
        text: header.bookTitle
        textFormat: Text.PlainText
        textStyle: Theme.typography.readerTitle
        color: header.colors.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight

        HoverHandler { id: titleHover }
        ToolTip.visible: titleHover.hovered && titleLabel.truncated
        ToolTip.delay: Theme.duration.slow
        ToolTip.text: header.bookTitle
    }

    Row {
        id: rightGroup
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacing.l
        y: Theme.spacing.m
        spacing: Theme.spacing.l

        ReaderToolButton {
            objectName: "highlightsButton"
            active: header.panels.shownRight === "highlights"
            text: active ? qsTr("Close highlights") : qsTr("Open highlights")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/highlights.svg"
            onClicked: header.panels.toggle("highlights")
        }
        ReaderToolButton {
            objectName: "settingsButton"
            active: header.panels.settingsOpen
            text: active ? qsTr("Close settings") : qsTr("Open settings")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/reader-settings.svg"
            onClicked: header.panels.toggle("settings")
        }
        ReaderToolButton {
            objectName: "fullScreenButton"
            active: header.fullScreen
            text: active ? qsTr("Exit fullscreen") : qsTr("Enter fullscreen")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/fullscreen.svg"
            onClicked: header.fullScreenRequested(!header.fullScreen)
        }
    }

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: backButton.animateClick()
    }
    Shortcut {
        sequences: [StandardKey.Find]
        enabled: header.bookView.hasText
        onActivated: header.bookView.openSearch()
    }
    Shortcut {
        objectName: "fullScreenShortcut"
        // F11 beside the desktop's own keys, once: where those
        // hold F11 already, twice made it ambiguous.
        sequences: Utils.keySequences(StandardKey.FullScreen, ["F11"])
        onActivated: header.fullScreenRequested(!header.fullScreen)
    }
    // The text size (EPUB) or the zoom (PDF, comic), as the
    // settings' own buttons change it; Ctrl+0 goes back to 100 %.
    // Ctrl+= is Ctrl+plus without the Shift that plus needs.
    Shortcut {
        objectName: "zoomInShortcut"
        sequences: [StandardKey.ZoomIn, "Ctrl+="]
        enabled: header.bookView.ready
        onActivated: header.bookView.zoomIn()
    }
    Shortcut {
        objectName: "zoomOutShortcut"
        sequences: [StandardKey.ZoomOut]
        enabled: header.bookView.ready
        onActivated: header.bookView.zoomOut()
    }
    Shortcut {
        objectName: "zoomResetShortcut"
        sequences: ["Ctrl+0"]
        enabled: header.bookView.ready
        onActivated: header.bookView.resetScale()
    }
    Shortcut {
        objectName: "bookmarkShortcut"
        sequences: ["Ctrl+D"]
        enabled: header.bookmarkAvailable
        onActivated: header.bookmarkRequested()
    }
    Shortcut {
        objectName: "escapeFullScreen"
        sequence: "Esc"
        enabled: header.fullScreen && header.bookView.keysToBook && !header.bookView.hasPopupActive
        onActivated: header.fullScreenRequested(false)
    }
}
