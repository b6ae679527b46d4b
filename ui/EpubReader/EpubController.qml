import QtQuick
import PaperloomDesktop
import EpubReader
import Themes

import "ReadingMath.js" as ReadingMath

// Controls one open EPUB book in the reader page: the record of loaded
// chapters, bringing places into view, page movement, highlights and the
// search mark, narration and the read-aloud voice following the page.
// Every request reaches the page as a script job of the native queue, built
// by scriptCall from a function name and JSON arguments.
//
// This file is where the controller's parts are put together: its
// interface (what it is given, what it keeps, its signals and functions),
// the reading position, the helpers the parts share and what each part is
// handed. Each concern is a part of its own in epubcontroller/, with the
// state it owns and a short interface at its top; the functions below
// forward to the part that carries them out, and a part's signals become
// the controller's own:
// - LoadedChapters: the record of loaded chapters, places brought into
//   view, turns, slides and drags of pages, chapters let go;
// - ChapterHighlights: highlights in the chapters and the search mark;
// - NarrationPlayers: the narration's and the voice's players as the media
//   store tells of them, the clip marked, reading stopped, the narrated
//   chapters the voice hands over;
// - PageNarration (`narration`): the book's narration following the page;
// - ReadAloudVoice: the read-aloud voice in the page.
EpubCppController {
    id: root

    required property var epubDataModel
    required property var tocModel
    required property var highlightsModel
    required property var remoteVoicesModel
    required property string languageCode
    // Whether the book may be read aloud at all: without it no voice reads.
    property bool hasTtsCapability: true

    // Layout.
    property bool isFixedLayout: false
    property bool isRtl: false
    readonly property bool isInPaginatedMode: !isVerticalScrollingEnabled
    readonly property bool isFixedLayoutPaginatedMode: isFixedLayout && !isVerticalScrollingEnabled
    readonly property bool isReflowableLayoutPaginatedMode: !isFixedLayout && !isVerticalScrollingEnabled
    property var twoColumns: null
    property real textScale: 1
    readonly property int minTwoColumnWidth: ReadingMath.minTwoColumnWidth
    readonly property bool isTwoColumns: ReadingMath.isTwoColumns(isFixedLayout, twoColumns, zoomAdjustedWidth,
                                                                  textScale)
    readonly property real textColumnWidth: ReadingMath.textColumnWidth(zoomAdjustedWidth,
                                                                        isReflowableLayoutPaginatedMode,
                                                                        isTwoColumns)
    readonly property real zoomAdjustedWidth: d.zoomAdjusted(mainWebView ? mainWebView.width : 0)
    readonly property real zoomAdjustedHeight: d.zoomAdjusted(mainWebView ? mainWebView.height : 0)
    property var spreadRowPages: null
    property bool slidesPages: false
    property bool turnPagesAutomatically: false
    property bool scrollingInProgress: false
    // A slide of the pages was asked for and the page has not taken it yet.
    readonly property bool slideAsked: chapters.slidesAsked > 0
    property var loadedChaptersMetaInfo: []
    readonly property real totalWidthOfLoadedOnScreenChapters: d.sumOnScreen(loadedChaptersMetaInfo, "width")
    readonly property real totalHeightOfLoadedOnScreenChapters: d.sumOnScreen(loadedChaptersMetaInfo, "height")
    property alias pageCount: position.pageCount
    property alias epubReady: position.epubReady
    property alias chapterIndex: position.chapterIndex
    readonly property EpubReadingPosition readingPosition: position

    // Highlights.
    readonly property int tempHighlightId: -1
    property var searchHighlight: null

    // Narration and read-aloud.
    property string audioSource: "narration"
    // A book's narration plays only where its sound is in the book; one
    // that has nothing to play is read as a book without narration, by the
    // voice, whatever its audio source says.
    readonly property bool narrationPlayable: !!epubDataModel && !!epubDataModel.hasMediaOverlays
                                              && epubDataModel.narrationPlayable !== false
    readonly property bool narrates: narrationPlayable && audioSource !== "tts"
    readonly property bool speaks: !narrationPlayable || audioSource !== "narration"
    property var playerId: MediaStore.invalidPlayerId
    property bool isMediaPlaying: false
    property bool narrating: false
    // The book's narration is what plays: the book's playback class is on
    // the chapters meanwhile.
    readonly property bool narrationPlays: isMediaPlaying && narrating
    onNarrationPlaysChanged: narrationPlayers.markPlayback()
    property bool allowTtsSkipToNewReadingPosition: true
    // A place is being gone to (its chapter loading, or the page being
    // asked where it is and scrolled there): what the page shows meanwhile
    // is on the way, and narration does not follow it.
    property bool goingToPlace: false
    property int ttsChapterIndex: -1
    property bool ttsChapterInView: false
    readonly property var ttsHighlightStyle: ({ backgroundColor: Theme.ttsHighlightColorForCss })
    property var currentlyHighlightedMedia: ({ fragmentId: "", chapterIndex: -1 })

    signal unloadAllChaptersAndLoadNeededRequested(int chapterIndex, real positionInBook, string cfi,
                                                   string fragmentId, int startOffset)
    signal readingTurnRequested(int chapterIndex, real positionInBook, string cfi, string fragmentId,
                                int startOffset)
    signal chaptersRemoved()
    signal updateReadingPosition(var data)
    signal waitingForBookReadyFinished()
    signal voiceNeeded()
    signal ttsErrorOccurred(string errorMessage)
    // The book's narration could not be played (its sound file missing from
    // the book, or unreadable): a message for the reader.
    signal narrationFailed(string message)

    EpubReadingPosition {
        id: position
        epubDataModel: root.epubDataModel
        tocModel: root.tocModel
        epubController: root
        isFixedLayout: root.isFixedLayout
        isReflowableLayoutPaginatedMode: root.isReflowableLayoutPaginatedMode
        isFixedLayoutPaginatedMode: root.isFixedLayoutPaginatedMode
        zoomAdjustedWidth: root.zoomAdjustedWidth
        onscreenChaptersMetaInfo: root.onscreenChaptersMetaInfo(root.loadedChaptersMetaInfo)
        isFirstPageOfFirstChapter: root.isInPaginatedMode && chapterIndex === 0
                                   && root.scrollPositionX < root.zoomAdjustedWidth
        isLastPageOfLastChapter: root.isInPaginatedMode && root.epubDataModel
                                 && chapterIndex === root.epubDataModel.chaptersCount() - 1
                                 && root.totalWidthOfLoadedOnScreenChapters - root.scrollPositionX
                                    - root.zoomAdjustedWidth < 1
        onUpdateReadingPosition: data => root.updateReadingPosition(data)
        onWaitingForBookReadyFinished: root.waitingForBookReadyFinished()
        onEnsureChapterVisibleRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            root.ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onChapterIndexChanged: {
            if (chapterIndex < 0) {
                console.error("chapterIndex out of bounds:", chapterIndex)
                console.trace()
            }
            if (root.narrates)
                root.narration.pageChangeTimer.restart()
        }
    }

    onScrollPositionXChanged: narration.pageChangeTimer.restart()
    onScrollPositionYChanged: narration.pageChangeTimer.restart()
    onAudioSourceChanged: stopReading()
    onPlayMediaErrorOccurred: isMediaPlaying = false
    onNarrationEndReached: lastEntry => narration.ended(lastEntry)
    onUpdateReadingPosition: {
        if (ttsController.isPlaying() && allowTtsSkipToNewReadingPosition) {
            allowTtsSkipToNewReadingPosition = false
            skipTtsToNewReadingPositionIfOutOfView()
        }
    }

    Component.onCompleted: {
        if (epubDataModel && epubDataModel.ready && epubDataModel.hasMediaOverlays && d.isInvalid(playerId))
            playerId = MediaStore.createPlayerId()
    }

    // The helpers the parts share.
    property QtObject d: QtObject {
        function zoomAdjusted(size) {
            const zoom = root.mainWebView && root.mainWebView.zoomFactor ? root.mainWebView.zoomFactor : 0
            return root.isFixedLayout && zoom ? size / zoom : size
        }
        function sumOnScreen(entries, field) {
            let total = 0
            const onscreen = root.onscreenChaptersMetaInfo(entries)
            for (let i = 0; i < onscreen.length; ++i)
                total += onscreen[i][field] ? onscreen[i][field] : 0
            return total
        }
        function isInvalid(id) {
            return !id || id.playerId === undefined || id.playerId < 0
        }
        function sameId(a, b) {
            return !!a && !!b && a.playerId !== undefined && a.playerId === b.playerId
        }
        function call(name, args) {
            return root.scriptCall(name, args === undefined ? [] : args)
        }
        function number(value) {
            const n = Number(value)
            return typeof value === "number" && isFinite(n) ? n : 0
        }
        function entryFor(index) {
            const entries = root.loadedChaptersMetaInfo
            for (let i = 0; i < entries.length; ++i)
                if (entries[i].index === index)
                    return entries[i]
            return null
        }
        function chaptersCount() {
            const count = root.epubDataModel ? root.epubDataModel.chaptersCount() : 0
            return count ? count : 1
        }
        // JSON text from the page's callers, checked before it goes anywhere.
        function parsedJson(text, what) {
            try {
                return { ok: true, value: JSON.parse(text) }
            } catch (e) {
                console.warn(what + ": refusing text that is not valid JSON:", String(text).substring(0, 80))
                return { ok: false, value: null }
            }
        }
    }

    onNarratesChanged: narrationPlayers.updateNarratedChapters()
    onSpeaksChanged: narrationPlayers.updateNarratedChapters()

    // ---- The parts -------------------------------------------------------------

    LoadedChapters {
        id: chapters
        controller: root
        helpers: root.d
        onUnloadAllChaptersAndLoadNeededRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            root.unloadAllChaptersAndLoadNeededRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onReadingTurnRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            root.readingTurnRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onChaptersRemoved: root.chaptersRemoved()
    }

    ChapterHighlights {
        id: highlights
        controller: root
        helpers: root.d
    }

    NarrationPlayers {
        id: narrationPlayers
        controller: root
        helpers: root.d
        onNarrationFailed: message => root.narrationFailed(message)
    }

    readonly property QtObject narration: PageNarration {
        id: narration
        controller: root
        helpers: root.d
        players: narrationPlayers
    }

    ReadAloudVoice {
        id: speech
        controller: root
        helpers: root.d
        narration: root.narration
        onVoiceNeeded: root.voiceNeeded()
        onTtsErrorOccurred: errorMessage => root.ttsErrorOccurred(errorMessage)
    }

    // ---- Loaded chapters and places in view -------------------------------------

    function onscreenChaptersMetaInfo(entries) {
        return chapters.onscreenChaptersMetaInfo(entries)
    }

    function hasNotReadyChapters() {
        return chapters.hasNotReadyChapters()
    }

    function triggerLoadedChaptersMetaInfoRefresh() {
        chapters.triggerLoadedChaptersMetaInfoRefresh()
    }

    function ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset, followsReading) {
        chapters.ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset, followsReading)
    }

    function ensureChapterVisibleInFixedLayoutPaginatedMode(chapterIndex, positionInBook, cfi, fragmentId,
                                                            startOffset, followsReading) {
        chapters.ensureChapterVisibleInFixedLayoutPaginatedMode(chapterIndex, positionInBook, cfi, fragmentId,
                                                                startOffset, followsReading)
    }

    function ensureChapterVisibleInVerticalScrollingAndReflowablePaginatedMode(chapterIndex, positionInBook, cfi,
                                                                               fragmentId, startOffset,
                                                                               followsReading) {
        chapters.ensureChapterVisibleInVerticalScrollingAndReflowablePaginatedMode(chapterIndex, positionInBook, cfi,
                                                                                   fragmentId, startOffset,
                                                                                   followsReading)
    }

    function calculateAndScrollToPositionInChapter(chapterX, chapterY, chapterIndex, followsReading) {
        chapters.calculateAndScrollToPositionInChapter(chapterX, chapterY, chapterIndex, followsReading)
    }

    function calculateAndScrollToNewViewPageInReflowablePaginatedMode(newScrollX) {
        chapters.calculateAndScrollToNewViewPageInReflowablePaginatedMode(newScrollX)
    }

    // The slides asked of a page that went went with it.
    function forgetSlidesAsked() {
        chapters.slidesAsked = 0
    }
    function slidePages(pages) {
        chapters.slidePages(pages)
    }

    function beginPageDrag() {
        chapters.beginPageDrag()
    }

    function dragPages(dx) {
        chapters.dragPages(dx)
    }

    function scrollStep(stepX) {
        chapters.scrollStep(stepX)
    }

    function removeChaptersByName(frameNames) {
        chapters.removeChaptersByName(frameNames)
    }

    function takeAnsweredScroll(answer) {
        return chapters.takeAnsweredScroll(answer)
    }

    function takesPageScroll(stamp, page) {
        return chapters.takesPageScroll(stamp, page)
    }

    function takesAnswer(answer) {
        return chapters.takesAnswer(answer)
    }

    function pageCameUp(page) {
        chapters.pageCameUp(page)
    }

    function pageLeft() {
        chapters.pageLeft()
    }

    function setNavigationLabels(frameName, chapterIndex) {
        chapters.setNavigationLabels(frameName, chapterIndex)
    }

    // ---- Highlights and the search mark -----------------------------------------

    function setupHighlightsForChapter(chapterIndex, chapterName, chaptersCount) {
        highlights.setupHighlightsForChapter(chapterIndex, chapterName, chaptersCount)
    }

    function setHighlightsForChapter(chapterName, highlightsDataStr) {
        highlights.setHighlightsForChapter(chapterName, highlightsDataStr)
    }

    function setHighlightStyle(frameName, id, styleStr) {
        highlights.setHighlightStyle(frameName, id, styleStr)
    }

    function highlightStylesQueueLength() {
        return highlights.highlightStylesQueueLength()
    }

    function addHighlight(frameName, id, rangeOffsets, styleStr) {
        highlights.addHighlight(frameName, id, rangeOffsets, styleStr)
    }

    function drawKeptHighlight(localHighlightId, metadata, added) {
        highlights.drawKeptHighlight(localHighlightId, metadata, added)
    }

    function setSearchHighlight(result) {
        highlights.setSearchHighlight(result)
    }

    function postSearchHighlight(chapterIndex, frameName) {
        highlights.postSearchHighlight(chapterIndex, frameName)
    }

    // ---- Narration --------------------------------------------------------------

    function narratedChapter(chapterIndex) {
        return narrationPlayers.narratedChapter(chapterIndex)
    }

    function ownsPlayer(id) {
        return narrationPlayers.ownsPlayer(id)
    }

    function readingAloud() {
        return narrationPlayers.readingAloud()
    }

    function voiceHasOwnPlayer() {
        return narrationPlayers.voiceHasOwnPlayer()
    }

    function speaking() {
        return narrationPlayers.speaking()
    }

    function stopReading() {
        narrationPlayers.stopReading()
    }

    // ---- The read-aloud voice ---------------------------------------------------

    function startPlayingFromOffset(chapterIndex, offset) {
        speech.startPlayingFromOffset(chapterIndex, offset)
    }

    function askParagraphsForChapter(chapterIndex) {
        speech.askParagraphsForChapter(chapterIndex)
    }

    function startTtsFromReadingPosition() {
        speech.startTtsFromReadingPosition()
    }

    function ttsSentenceInView(bounds) {
        return speech.ttsSentenceInView(bounds)
    }

    function unPauseTts() {
        speech.unPauseTts()
    }

    function skipTtsToNewReadingPositionIfOutOfView() {
        speech.skipTtsToNewReadingPositionIfOutOfView()
    }

    function restartTtsOnPage() {
        speech.restartTtsOnPage()
    }

    function readInView(chapters) {
        speech.readInView(chapters)
    }

    function keepTtsInView(chapterIndex) {
        speech.keepTtsInView(chapterIndex)
    }
}
