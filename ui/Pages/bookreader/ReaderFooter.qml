import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import PaperloomDesktop
import PaperloomStyle
import Controls
import Themes

// The reader's footer: the read-aloud controls (Play, the playback options,
// the previous and next media), the pagination (the progress slider, Back
// and Forward through the book's history, the page's label, the pages left
// in the chapter, the progress) and the bookmark ribbon. Folded in full
// screen, it opens over the book while the slider or the playback options
// are in use.
//
// In:  bookView, panels, fullScreen, debouncedIsMediaPlaying, bookmarks (the
//      book's), localId, colors (the page's).
// Out: progressText, bookmarkAvailable; showProgress(progress),
//      toggleBookmark(); voiceRequested() (the playback options asked for
//      the voice picker).
ReaderBar {
    id: footer
    objectName: "readerFooter"

    property BookViewLoader bookView: null
    property ReaderPanels panels: null
    property bool fullScreen: false
    property bool debouncedIsMediaPlaying: false
    property var bookmarks: []
    property int localId: -1
    property QtObject colors: null

    property string progressText: ""
    readonly property bool bookmarkAvailable: bookmarkButton.visible && bookmarkButton.enabled

    signal voiceRequested()

    function showProgress(progress) {
        if (slider.value !== progress)
            slider.value = progress
        footer.progressText = footer.bookView.useRelativeProgress
                ? (100 * progress / (footer.bookView.pageCount || 1)).toFixed(1) + "%"
                : qsTr("%1 of %2").arg(progress).arg(footer.bookView.pageCount)
    }

    function toggleBookmark() { bookmarkButton.clicked() }

    implicitHeight: Theme.size.readerFooter
    visible: footer.bookView.ready && (!footer.panels.bookCovered || footer.panels.floatingShown)
    folded: footer.fullScreen
    held: slider.pressed || optionsLoader.active

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing.l
        anchors.rightMargin: Theme.spacing.l
        anchors.topMargin: Theme.spacing.m
        anchors.bottomMargin: parent.height - Theme.spacing.m - Theme.size.playButton
        spacing: Theme.spacing.m

        // Read-aloud controls; a comic has nothing to read aloud.
        Pane {
            objectName: "readAloudControls"
            visible: footer.bookView.hasText
            padding: 0
            background: null
            Layout.alignment: Qt.AlignTop

            Row {
                spacing: Theme.spacing.xs

                AbstractButton {
                    id: playButton
                    objectName: "playButton"
                    width: Theme.size.playButton
                    height: Theme.size.playButton
                    padding: 0
                    enabled: footer.debouncedIsMediaPlaying || footer.bookView.hasMedia || footer.bookView.speaks
                    // Said as what a press does, and as on while it plays:
                    // a screen reader says "Pause, pressed" while the book
                    // reads itself, "Play" while it does not. The state is
                    // the button's own check (Qt Quick puts it over what an
                    // Accessible says as a screen reader comes); a press
                    // asks to play or pause, and the check follows the
                    // playing again.
                    checkable: true
                    checked: footer.debouncedIsMediaPlaying
                    onToggled: checked = Qt.binding(() => footer.debouncedIsMediaPlaying)
                    Accessible.role: Accessible.Button
                    Accessible.name: footer.debouncedIsMediaPlaying ? qsTr("Pause") : qsTr("Play")
                    // A narration that cannot play says why, here
                    // where the voice plays instead.
                    Accessible.description: footer.bookView.narrationNote
                    property bool toolTipDismissed: false
                    hoverEnabled: true
                    ToolTip.text: footer.bookView.narrationNote
                    ToolTip.delay: Theme.duration.slow
                    ToolTip.visible: hovered && !toolTipDismissed && footer.bookView.narrationNote !== ""
                    onPressed: toolTipDismissed = true
                    onHoveredChanged: if (!hovered) toolTipDismissed = false
                    onClicked: {
                        if (footer.debouncedIsMediaPlaying)
                            footer.bookView.pausePlayingMedia()
                        else
                            footer.bookView.startPlayingMedia()
                    }

                    background: Item {
                        RectangularShadow {
                            anchors.fill: parent
                            visible: playButton.enabled
                            offset.y: Theme.size.glowOffset
                            blur: Theme.size.glowBlur
                            radius: height / 2
                            color: footer.colors.accentGlow
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: playButton.enabled ? footer.colors.accent
                                                      : footer.colors.disabledFill
                        }
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -Theme.size.focusRing
                            visible: playButton.visualFocus
                            radius: height / 2
                            color: "transparent"
                            border.width: Theme.size.focusRing
                            border.color: footer.colors.focusRing
                        }
                    }
                    contentItem: Item {
                        ColorImage {
                            objectName: "playIcon"
                            anchors.centerIn: parent
                            width: Theme.size.playIcon
                            height: Theme.size.playIcon
                            sourceSize: Qt.size(Theme.size.playIcon, Theme.size.playIcon)
                            source: footer.debouncedIsMediaPlaying
                                    ? "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-pause.svg"
                                    : "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-play.svg"
                            color: footer.colors.textOnAccent
                        }
                        CircularProgressIndicator {
                            anchors.centerIn: parent
                            width: playButton.width * 0.75
                            height: width
                            visible: footer.bookView.isTtsSynthInProgress && !footer.bookView.isMediaPlaying
                            busyIndicator: true
                            showStopButton: false
                            progressColor: footer.colors.surface
                        }
                    }
                }

                MediaButton {
                    id: optionsButton
                    objectName: "playbackOptionsButton"
                    Accessible.name: qsTr("Playback options")
                    iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/playback-control-options.svg"
                    onClicked: optionsLoader.active = true

                    Loader {
                        id: optionsLoader
                        active: false
                        sourceComponent: PlaybackOptionsMenu {
                            turnPagesAutomatically: footer.bookView.turnPagesAutomatically
                            playbackSpeed: DataStore.settings.ttsSpeed
                            hasNarration: footer.bookView.hasNarration
                            audioSource: footer.bookView.audioSource
                            onClosed: optionsLoader.active = false
                            onSelectVoiceTriggered: footer.voiceRequested()
                            onTurnPagesAutomaticallyToggled: {
                                footer.bookView.setTurnPagesAutomatically(!footer.bookView.turnPagesAutomatically)
                            }
                            onPlaybackSpeedChangeRequested: speed => DataStore.settings.ttsSpeed = speed
                            onAudioSourceSelected: source => footer.bookView.setAudioSource(source)
                            onStartNextMedia: footer.bookView.startNextMedia()
                            onStartPreviousMedia: footer.bookView.startPreviousMedia()
                        }
                        onLoaded: item.open()
                    }
                }
                MediaButton {
                    objectName: "previousMediaButton"
                    visible: footer.debouncedIsMediaPlaying
                    Accessible.name: qsTr("Play previous media")
                    iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-backward-solid.svg"
                    onClicked: footer.bookView.startPreviousMedia()
                }
                MediaButton {
                    objectName: "nextMediaButton"
                    visible: footer.debouncedIsMediaPlaying
                    Accessible.name: qsTr("Play next media")
                    iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-forward-solid.svg"
                    onClicked: footer.bookView.startNextMedia()
                }
            }
        }

        // Pagination.
        Column {
            objectName: "pagination"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: Theme.size.paginationTop
            spacing: Theme.size.paginationLabelGap
            clip: false

            DelayedSlider {
                id: slider
                objectName: "progressSlider"
                // Heard by what it tells, not by what kind of slider it is.
                Accessible.name: qsTr("Reading progress")
                width: parent.width
                snapMode: Slider.SnapAlways
                stepSize: 1
                useRelativeProgress: footer.bookView.useRelativeProgress
                from: footer.bookView.useRelativeProgress ? 0 : 1
                to: footer.bookView.pageCount
                enabled: !footer.bookView.navigationInProgress
                LayoutMirroring.enabled: footer.bookView.isRtl
                LayoutMirroring.childrenInherit: true
                onFinalValueChanged: value => footer.bookView.jumpToPosition(value)
            }

            RowLayout {
                width: parent.width
                spacing: Theme.size.paginationGap

                Label {
                    objectName: "historyBack"
                    visible: footer.bookView.backEnabled
                    text: qsTr("Back")
                    textStyle: Theme.typography.paginationAction
                    color: backHover.hovered ? footer.colors.accent : footer.colors.text
                    HoverHandler { id: backHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: footer.bookView.back() }
                }
                Label {
                    objectName: "historyForward"
                    visible: footer.bookView.forwardEnabled
                    text: qsTr("Forward")
                    textStyle: Theme.typography.paginationAction
                    color: forwardHover.hovered ? footer.colors.accent : footer.colors.text
                    HoverHandler { id: forwardHover; cursorShape: Qt.PointingHandCursor }
                    TapHandler { onTapped: footer.bookView.forward() }
                }
                Label {
                    objectName: "pageLabel"
                    text: footer.bookView.pageLabel
                    textFormat: Text.PlainText
                    textStyle: Theme.typography.pagination
                    color: footer.colors.text
                }
                Item { Layout.fillWidth: true }
                Label {
                    objectName: "pagesLeft"
                    readonly property int screensLeft: footer.bookView.screensInChapter
                                                       - footer.bookView.currentScreenInChapter - 1
                    visible: footer.bookView.screensInChapter > 0
                    text: screensLeft <= 0 ? qsTr("Last page")
                          : screensLeft === 1 ? qsTr("1 page left")
                          : qsTr("%1 pages left").arg(screensLeft)
                    textStyle: Theme.typography.pagination
                    color: footer.colors.text
                }
                Label {
                    objectName: "progressLabel"
                    text: footer.progressText
                    textStyle: Theme.typography.pagination
                    color: footer.colors.text
                }
            }
        }

        // The bookmark ribbon.
        BookmarkRibbon {
            id: bookmarkButton
            bookView: footer.bookView
            bookmarks: footer.bookmarks
            localId: footer.localId
            colors: footer.colors
            Layout.alignment: Qt.AlignTop
            Layout.leftMargin: -Theme.spacing.xxs
            Layout.rightMargin: -Theme.spacing.xxs
            onBookmarkToggled: added => bookmarkSaid.sayOnceKept(added ? qsTr("Bookmark added") : qsTr("Bookmark removed"))
        }
    }

    // A bookmark made or taken away is said once the library has kept it:
    // the ribbon's new name is heard only on the ribbon, and Ctrl+D leaves
    // the keys on the book. A change the library refused is not said as
    // done: the window says the refusal, and that is all that is heard. An
    // alert drawn nowhere, told as it comes into view; on the bar itself,
    // which stays while its content folds away.
    Announcement {
        id: bookmarkSaid
        objectName: "bookmarkSaid"

        // What to say once the library has kept the bookmarks' change.
        property string _onceKept: ""

        function sayOnceKept(text) {
            _onceKept = text
        }

        Connections {
            target: DataStore
            ignoreUnknownSignals: true
            function onChangeKept(what) {
                if (what !== "bookmark" || bookmarkSaid._onceKept === "")
                    return
                const text = bookmarkSaid._onceKept
                bookmarkSaid._onceKept = ""
                bookmarkSaid.say(text)
            }
            function onChangeNotKept(what) {
                if (what === "bookmark")
                    bookmarkSaid._onceKept = ""
            }
        }

        parent: footer
    }
}
