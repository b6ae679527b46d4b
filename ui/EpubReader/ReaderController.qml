import QtQuick
import Core
import PaperloomDesktop
import Themes
import EpubReader

// The book's controller as the view wires it: what its signals and changes
// ask of the view's parts (loading and letting go of chapters, a turn
// between fixed spreads that slides, the layout after a change of mode or
// direction, the first chapter when no reading position came, narration
// clips, the highlight menu following a scroll), and what a chapter read
// from the book gives it (its narration clips, its text for the voice). What it is given (the
// book, the page, the settings) the view binds as it does for any part.
//
// Interface, beyond the controller's own:
// - `loading`, `sizing`, `fixed`, `pending`, `recovery`, `readAloud`,
//   `menu`: the parts it hands work to (ChapterLoading, ChapterSizing,
//   FixedLayout, PendingPlace, PageRecovery, ReadAloud, HighlightMenu);
// - `spreads`, `slide`: the fixed-layout spreads and the slide between them;
// - `places`: where the reader is (BookPlaces);
// - `viewReady`: the view is ready (page and book);
// - `fixedZoomMode`: the zoom mode of fixed-layout pages;
// - `scrollsPerDocument`: scrolled one document at a time;
// - `failureToShow(title, text)`: a voice or narration failed, to be said.
EpubController {
    id: controller

    required property var loading
    required property var sizing
    required property var fixed
    required property var pending
    required property var recovery
    required property var readAloud
    required property var menu
    required property var spreads
    required property var slide
    required property var places
    // The page and the book are both up.
    property bool viewReady: false
    // The zoom mode of fixed-layout pages (Settings.Off and the fits).
    property int fixedZoomMode: Settings.Off
    // Scrolled one document of the spine at a time, as the book asks: none
    // is loaded before or after the one read, and the keys and swipes go
    // on to the next at its end.
    property bool scrollsPerDocument: false

    // How far a key's scroll goes, sideways and down.
    readonly property real scrollStepX: Theme.arrowScrollStep
    readonly property real scrollStepY: Theme.arrowScrollStep

    // A voice or narration failed: the view shows the message.
    signal failureToShow(string title, string text)

    onChaptersRemoved: {
        fixed.applySpreadRowHeights()
        fixed.forgetUnloadedFlowingPlaces()
        loading.tellChaptersHeld()
    }
    onLoadedChaptersMetaInfoChanged: {
        loading.updateScreensInChapter()
        places.layoutChanged()
    }
    // On the next turn, after the bindings the change sets off. A timer
    // rather than Qt.callLater: it goes with the view, so a view on its way
    // out lays nothing out.
    onIsTwoColumnsChanged: twoColumnsLayout.restart()
    property Timer twoColumnsLayout: Timer {
        interval: 0
        onTriggered: sizing.updateZoomWidthHeightForChapters(false)
    }
    onIsVerticalScrollingEnabledChanged: {
        if (viewReady)
            loading.reloadKeepingTextInView()
        // Stored for the kind of books; a book that asks to be scrolled
        // keeps its own (the settings sheet's choice above).
        if (!epubDataModel.scrolledByBook)
            DataStore.settings.updateScrollingModeEpub(isVerticalScrollingEnabled, isFixedLayout)
    }
    onIsRtlChanged: {
        if (!isFixedLayout && loadedChaptersMetaInfo.length > 0)
            loading.reloadKeepingTextInView()
    }
    onUnloadAllChaptersAndLoadNeededRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
        loading.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
    }
    onReadingTurnRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
        const shown = fixed.fixedViewPage !== -1 ? fixed.fixedViewPage : readingPosition.chapterIndex
        const step = spreads.spreadIndexOf(chapterIndex) - spreads.spreadIndexOf(shown)
        if (slidesPages && isFixedLayout && (step === 1 || step === -1)) {
            slide.slide((step < 0) !== isRtl ? "left" : "right")
            return
        }
        loading.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
    }
    onWaitingForBookReadyFinished: {
        console.log("Reading position waiting timer triggered, loading 0th chapter")
        if (viewReady) {
            const onscreen = onscreenChaptersMetaInfo(loadedChaptersMetaInfo)
            if (onscreen.length === 0) {
                console.log("waiting for reading position finished, no chapters loaded, loading 0th chapter")
                if (isFixedLayoutPaginatedMode || isReflowableLayoutPaginatedMode)
                    loading.unloadAllChaptersAndLoadNeeded(0, -1, "", "", -1)
                else
                    loading.loadChapterIndexAtBottom(0)
            } else {
                console.log("Chapters already loaded", onscreen.length)
            }
        } else {
            console.warn("No chapters available in epub, cannot load reading position")
            readingPosition.waitForReadingPosAgain()
        }
    }
    onMediaPlayWithParamsRequested: (smilEntry, resetPlayerToClipStart) => {
        readAloud.playClip(smilEntry, resetPlayerToClipStart)
    }
    onTtsErrorOccurred: errorMessage => {
        console.error("TTS error occurred: " + errorMessage)
        controller.failureToShow(qsTr("Text-to-Speech Error"), errorMessage)
    }
    onNarrationFailed: message => {
        console.warn("Narration can't be played")
        controller.failureToShow(qsTr("Narration"), message)
    }
    onScrollingInProgressChanged: {
        if (!scrollingInProgress && loading.hasPendingLoadOrUnloadChapters)
            loading.loadOrUnloadChapters()
    }
    onScrollPositionXChanged: menu.repositionHighlightMenu()
    onScrollPositionYChanged: menu.repositionHighlightMenu()
    onChapterIndexChanged: {
        if (isFixedLayout && fixedZoomMode !== Settings.Off)
            sizing.updateZoomWidthHeightForChapters(false)
    }

    Connections {
        target: controller.epubDataModel
        function onChapterRead(index, chapterData) {
            controller.setSmilEntriesForChapterIndex(index, chapterData.smilEntries)
            // The page comes without its text; while the book is read
            // aloud, the voice has the text of every page shown.
            const tts = controller.ttsController
            if (tts.isPausedOrPlaying() || tts.synthInProgress)
                controller.askParagraphsForChapter(index)
        }
        // What the chapter's page pulled in was refused; loaded again, its
        // frame shows the notice in its place, and lets go of what it held.
        function onChapterTooLarge(index) {
            console.warn("Chapter refused for what it pulls in, loaded again:", index)
            controller.loading.reloadRefused(index)
        }
    }
    Connections {
        target: controller.readingPosition
        function onReadingPositionDeferred() { controller.pending.retryReadingPosition() }
        function onChapterIndexChanged() { controller.recovery.readerMoved(controller.viewReady) }
    }
}
