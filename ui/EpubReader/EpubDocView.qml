import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtWebEngine
import QtWebChannel
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import EpubReader

import "DocViewMath.js" as M

// The reader of EPUB books: a web view holding the reader page, in which a
// few chapters at a time live in frames of their own, with the controller
// that runs every script there, the book's data, the panels over the book,
// its page-turn arrows and keys, the reader's styles and the highlight menu.
// The reader host talks to it only through its properties, commands and
// signals.
FocusScope {
    id: root

    objectName: "epubReader"
    Accessible.role: Accessible.Document
    Accessible.name: qsTr("EPUB Document")

    // ---- Incoming -------------------------------------------------------------
    required property string source
    required property int remoteId
    required property int localId
    required property string title
    required property string languageCode
    required property int index
    required property var highlightsModel
    required property ListModel highlightColorsModel
    required property var remoteVoicesModel
    required property var filteredVoicesModel
    required property bool hasTtsCapability
    required property ReaderPanels panels
    property real bottomInset: 0
    property bool fullScreen: false

    // ---- Outgoing -------------------------------------------------------------
    readonly property bool isMediaPlaying: epubController.isMediaPlaying
    readonly property string listening: epubController.narrating ? "media_overlay" : "tts"
    readonly property bool isTtsSynthInProgress: epubController.ttsController.synthInProgress
    readonly property bool hasMedia: ready && epubController.narrates && epubController.narration.narratedOnPage
    readonly property bool hasNarration: ready && epubDataModel.hasMediaOverlays
    // Audio source and direction are kept per book by its local id: every
    // book added from this computer shares the remote id -1.
    readonly property string audioSource: {
        const chosen = DataStore.settings.audioSources[String(localId)]
        return typeof chosen === "string" && chosen !== "" ? chosen : "narration"
    }
    readonly property string readingDirection: {
        const chosen = DataStore.settings.readingDirections[String(localId)]
        return chosen === "rtl" || chosen === "ltr" ? chosen : ""
    }
    readonly property bool speaks: epubController.speaks
    readonly property bool turnPagesAutomatically: {
        const value = readerSettings ? readerSettings["auto_turn_pages"] : undefined
        if (value === true || value === false)
            return value
        return !!defaultReaderSettings["auto_turn_pages"]
    }
    readonly property string pageAnimation: {
        const value = readerSettings ? readerSettings["page_animation"] : undefined
        if (typeof value === "string" && value !== "")
            return value
        return SystemAnimations.enabled ? "slide" : "none"
    }
    // How long (ms) after the view is put back from a new layout a further
    // change still belongs to the same run, and so goes back to the text in
    // view before the run. 0: the run lasts until the reader moves (a turn,
    // a scroll, a jump), so that a larger text and the smaller one again, or
    // a window made smaller and larger, come back to the page read however
    // long the reader paused between them.
    property int layoutRunInterval: 0
    // A book that failed to load is never ready, whatever its page did.
    readonly property bool ready: jsBridge.htmlPageInitialized && d.statisticsKnown && !d.failed
    readonly property bool navigationInProgress: d.pendingChapterIndex !== -1
                                                 || (!epubController.isFixedLayout && d.notReadyChapters)
    readonly property bool isVerticalScrollingEnabled: epubController.isVerticalScrollingEnabled
    readonly property int currentPage: epubController.readingPosition.currentPage
    readonly property int pageCount: epubController.isFixedLayout && d.modelReady ? d.chaptersCount : 1000
    readonly property int currentScreenInChapter: epubController.isFixedLayout
                                                  ? -1 : epubController.readingPosition.currentScreenInChapter
    readonly property int screensInChapter: epubController.isFixedLayout
                                            ? -1 : epubController.readingPosition.screensInChapter
    readonly property bool hasPopupActive: false
    readonly property bool backEnabled: history.canGoBack
    readonly property bool forwardEnabled: history.canGoForward
    readonly property bool isFixedLayout: epubController.isFixedLayout
    readonly property bool isRtl: epubController.isRtl
    readonly property var readerSettings: epubController.isFixedLayout ? DataStore.settings.epubFixedLayoutSettings
                                                                       : DataStore.settings.epubReflowableSettings
    readonly property string colorScheme: readerSettings && typeof readerSettings["color_scheme"] === "string"
                                          ? readerSettings["color_scheme"] : ""
    readonly property var readingTheme: Theme.readingTheme(colorScheme, epubController.isFixedLayout || !readerSettings
                                                                        || !readerSettings["custom_colors"]
                                                                        ? ({}) : readerSettings["custom_colors"])
    readonly property var defaultReaderSettings: epubController.isFixedLayout
                                                 ? DataStore.settings.defaultEpubFixedLayoutSettings
                                                 : DataStore.settings.defaultEpubReflowableSettings
    readonly property var combinedReaderSettings: Object.assign({}, defaultReaderSettings, readerSettings)
    readonly property var textSettings: Object.assign({}, DataStore.settings.defaultEpubReflowableSettings,
                                                      DataStore.settings.epubReflowableSettings)
    readonly property string textCssPropsKey: styles.textCssKey
    readonly property string pageLabel: epubController.readingPosition.pageLabel
    readonly property bool keysToBook: !panels.bookCovered && !contentsPanel.activeFocus && !searchPanel.activeFocus
                                       && !highlightsPanel.activeFocus

    // Zoom.
    readonly property int minZoomPercent: M.minZoomPercent
    readonly property int maxZoomPercent: M.maxZoomPercent
    readonly property int zoomStepPercent: M.zoomStepPercent
    property alias currentZoomPercent: sizing.zoomPercent
    property alias fixedZoomMode: sizing.fixedZoomMode

    signal highlightColorsRequested()
    signal updateReadingPosition(var data)
    signal highlightCreated(var highlightData)
    signal highlightUpdateRequested(int localId, var highlightNewPatch)
    signal highlightDeleteRequested(int localHighlightId)
    signal highlightTagsEditRequested(int localHighlightId)
    signal voiceNeeded()
    // The person closed the message that the book cannot be opened: the
    // view has nothing to show, and its host may leave it.
    signal failureDismissed()

    // The book's file could not be read at all (no package, no chapters):
    // the view says so instead of waiting for pages that never come.
    readonly property bool failed: d.failed
    readonly property alias bookErrorDialog: bookErrorDialog

    // Another file for the same book (a download in place of the local
    // copy): read afresh and shown at the same place.
    onSourceChanged: {
        const file = String(Utils.toLocalFile(source))
        if (d.completed && file !== d.openedFile) {
            d.openedFile = file
            const place = d.place()
            epubDataModel.restart()
            recovery.reopen(place)
        }
    }
    Component.onCompleted: {
        d.openedFile = String(Utils.toLocalFile(source))
        d.completed = true
    }
    // A page brought back, or a file read afresh, goes back to its place
    // once both the page and the book are there.
    onReadyChanged: {
        if (ready && recovery.recovering)
            recovery.recovered()
    }

    onCurrentZoomPercentChanged: DataStore.settings.updateEpubZoomSetting(currentZoomPercent / 100,
                                                                          epubController.isFixedLayout)
    onFixedZoomModeChanged: {
        if (!epubController.isFixedLayout)
            return
        DataStore.settings.updateEpubFixedLayoutZoomMode(fixedZoomMode)
        sizing.updateZoomWidthHeightForChapters(false)
    }

    // ---- Commands -------------------------------------------------------------

    function jumpToPosition(valueFromSlider) {
        epubController.readingPosition.currentSliderPosition = valueFromSlider
        goToPosition(valueFromSlider)
    }
    function goToPosition(progressFromSlider) {
        if (pageCount === 0)
            console.error("pageCount is 0, cannot go to position")
        let target
        try {
            target = epubController.readingPosition.calculatePositionInBookForProgressValue(progressFromSlider - 1,
                                                                                           pageCount)
        } catch (e) {
            console.error("goToPosition:", e)
            return
        }
        console.log("goToPosition:", progressFromSlider, JSON.stringify(target))
        d.jump(target.chapterIndex, target.pagePositionInBook, "", -1, "")
    }
    function applyReadingPosition(readingPosFromStorage) {
        epubController.readingPosition.applyReadingPosition(readingPosFromStorage)
    }
    function closeView() {
        console.log("epub closeView called")
        epubController.readingPosition.publishPending()
        d.closing = true
        epubController.jobQueueEnabled = false
        MediaStore.releasePlayer(epubController.playerId)
    }
    function closePopup() { textHighlightMenuLoader.closePopup() }
    function bookmarkHere() {
        const position = epubController.readingPosition
        return M.bookmarkHere(position.chapterIndex, position.pagePositionInBook, d.chaptersCount,
                              epubController.isFixedLayout, pageLabel, position.cfi)
    }
    function bookmarkInView(bookmark) {
        const chapter = M.bookmarkChapter(bookmark)
        const position = epubController.readingPosition
        if (epubController.isFixedLayout) {
            if (epubController.isVerticalScrollingEnabled)
                return chapter === position.chapterIndex
            const spreadIndex = fixedSpreads.spreadIndexOf(position.chapterIndex)
            if (spreadIndex === -1)
                return chapter === position.chapterIndex
            return fixedSpreads.pagesOf(spreadIndex).indexOf(chapter) !== -1
        }
        if (chapter !== position.chapterIndex || !(position.screensInChapter > 0))
            return false
        const at = M.bookmarkShare(bookmark, d.bookmarkPlace(bookmark), d.chaptersCount)
        return M.shareOnScreen(at, position.screensInChapter, position.currentScreenInChapter)
    }
    function goToBookmark(bookmark) {
        const target = M.bookmarkTarget(bookmark, d.chaptersCount, epubController.isFixedLayout)
        if (target === null)
            return
        d.jump(target.chapterIndex, target.positionInBook, "", -1, target.cfi)
    }
    function settling() { return navigationInProgress }
    function goToHighlight(highlight) {
        const target = M.highlightTarget(highlight, d.chaptersCount, epubController.isFixedLayout)
        if (target === null)
            return
        d.jump(target.chapterIndex, -1, "", target.startOffset, target.cfi)
    }
    function zoomIn() { sizing.zoomBy(true) }
    function zoomOut() { sizing.zoomBy(false) }
    // The text (or a fixed page) at 100 %, as the zoom buttons reach it.
    function resetScale() { sizing.resetScale() }
    function startPlayingMedia() { readAloud.play() }
    function pausePlayingMedia() { readAloud.pause() }
    function setAudioSource(audioSource) { DataStore.settings.setAudioSource(localId, audioSource) }
    function setReadingDirection(direction) { DataStore.settings.setReadingDirection(localId, direction) }
    function setTurnPagesAutomatically(turnPagesAutomatically) {
        DataStore.settings.updateEpubTurnPagesAutomatically(turnPagesAutomatically, epubController.isFixedLayout)
    }
    function voiceActive() { return readAloud.voiceActive() }
    function startPreviousMedia() { readAloud.previous() }
    function startNextMedia() { readAloud.next() }
    function back() { d.goTo(history.back(d.place())) }
    function forward() { d.goTo(history.forward(d.place())) }
    function openSearch() {
        panels.open("search")
        searchLoader.active = true
        if (searchLoader.item)
            searchLoader.item.focusField()
    }
    function searchFor(text) {
        const query = M.searchText(text)
        if (query === "")
            return
        panels.open("search")
        searchLoader.active = true
        if (searchLoader.item)
            searchLoader.item.searchFor(query)
    }

    // ---- Private state ---------------------------------------------------------

    QtObject {
        id: d

        property bool completed: false
        property string openedFile: ""
        readonly property bool statisticsKnown: epubDataModel.statisticsKnown
        readonly property bool modelReady: epubDataModel.modelReady
        // The book could not be read, or its page could not be brought back.
        readonly property bool failed: epubDataModel.failed || recovery.failed
        // The failure is the refusal of a book past the reader's bounds.
        readonly property bool tooLarge: epubDataModel.tooLarge
        property bool closing: false
        readonly property int chaptersCount: epubDataModel.chapterCount
        readonly property bool notReadyChapters: {
            const entries = epubController.loadedChaptersMetaInfo
            for (let i = 0; i < entries.length; ++i)
                if (!entries[i].ready)
                    return true
            return false
        }
        readonly property bool slidesPages: epubController.isInPaginatedMode && root.pageAnimation !== "none"

        // The pending position.
        property int pendingChapterIndex: -1
        property real pendingPositionInBook: 0
        property string pendingCfi: ""
        property string pendingFragmentId: ""
        property int pendingStartOffset: -1
        // A jump asked for while chapters load waits here and runs once they are in.
        property var queuedLoad: null
        property bool hasPendingLoadOrUnloadChapters: false
        property int retryAttempts: 0

        // Fixed layout.
        readonly property var declaredPageSizes: epubDataModel.declaredSizes
        readonly property var itemLayouts: epubDataModel.spineLayouts
        readonly property bool asksForScrolling: epubDataModel.scrolledByBook
        // The pages of a fixed-layout book whose text flows (page index ->
        // true): a part the book marks as reflowable, or a page with no size
        // of its own.
        property var flowingPages: ({})
        // Where the text of each page that flows stands, page index ->
        // { page, pages } (its screens, from 0), and the page that flows to
        // show at its last screen once it is laid out (come to by turning
        // back).
        property var flowingPlaces: ({})
        property int flowingArriveAtEnd: -1
        property var fixedPageSizes: ({})
        property var fixedShownPages: []
        property string shownSpreadRows: "null"
        readonly property bool fixedSpreadRowsActive: epubController.isFixedLayout
                                                      && epubController.isVerticalScrollingEnabled
                                                      && fixedSpreads.useSpreads
        property int fixedSlideOrigin: 0
        property bool fixedSlideWaiting: false
        property int fixedViewPage: -1
        property int fixedFramesToDrawn: 0

        // Bookmarks.
        property var bookmarkPlaces: ({})
        property int bookmarkPlacesLayout: 0
        property var bookmarkPlacesAsked: ({})

        readonly property real viewSize: epubController.isReflowableLayoutPaginatedMode
                                         ? epubController.zoomAdjustedWidth : epubController.zoomAdjustedHeight
        readonly property real topBottomLoadingMargin: M.loadingMargin(viewSize)

        function bool(value) { return value ? "true" : "false" }

        // -- scrolling reports
        function updateScrollingPositionAndCalculateReadingPosition(x, y, skip) {
            if (x === epubController.scrollPositionX && y === epubController.scrollPositionY
                    && epubController.scrollPositionY !== 0) {
                console.log("Scroll position did not change, skipping")
                return
            }
            epubController.scrollPositionX = x
            epubController.scrollPositionY = y
            if (!skip)
                sizing.dropHeldPlace()
            const position = epubController.readingPosition
            const loading = epubController.hasNotReadyChapters()
            if (pendingChapterIndex === -1 && !loading && !skip) {
                position.calculateAndUpdateReadingPosition(x, y)
                epubController.allowTtsSkipToNewReadingPosition = true
            } else {
                console.log("scroll report while pending:", pendingChapterIndex, "loading:", loading)
                if (!skip)
                    retryReadingPosition()
                if (position.pagePositionInBook < 0)
                    position.calculatePagePositionInBook(x, y)
            }
            updateScreensInChapter()
            const entries = epubController.onscreenChaptersMetaInfo(epubController.loadedChaptersMetaInfo)
            const paged = epubController.isReflowableLayoutPaginatedMode
            const own = entries.find(e => e.index === position.chapterIndex)
            if (!own || !((paged ? own.width : own.height) > 0)) {
                console.log("chapter meta info not ready yet. skipping updating reading position")
                return
            }
            if (epubController.isFixedLayoutPaginatedMode)
                return
            if (!loading)
                loadOrUnloadChapters()
        }
        function updateScreensInChapter() {
            if (epubController.isFixedLayout)
                return
            const paged = epubController.isReflowableLayoutPaginatedMode
            const p = paged ? epubController.scrollPositionX : epubController.scrollPositionY
            const entries = epubController.onscreenChaptersMetaInfo(epubController.loadedChaptersMetaInfo)
            let start = 0
            for (let i = 0; i < entries.length; ++i) {
                const size = paged ? entries[i].width : entries[i].height
                if (p + 1 < start + size) {
                    epubController.readingPosition.updateScreensInChapter(p - start, size)
                    return
                }
                start += size
            }
        }

        // -- chapter loading
        function loadChapterIndex(index, whereToLoad, isOffscreen) {
            if (whereToLoad < EpubCppController.TypeOfChapterLoading.Top || whereToLoad > EpubCppController.TypeOfChapterLoading.Paginated) {
                console.log("loadChapterIndex: invalid whereToLoad: " + whereToLoad)
                return
            }
            if (index < 0 || index >= chaptersCount)
                return
            const path = epubDataModel.chapterPathForSpineIndex(index)
            if (!path) {
                console.log("Could not find chapter path for index: " + index)
                return
            }
            const url = webView.baseUrl + "/" + path.split("/").map(encodeURIComponent).join("/")
            const name = epubController.frameNameFromIndex(index)
            const entries = epubController.loadedChaptersMetaInfo
            let entry = entries.find(e => e.index === index)
            if (entry) {
                console.log("Chapter already loaded or loading: " + index)
            } else {
                entry = { index: index }
                entries.push(entry)
            }
            entry.height = webView.height
            entry.width = webView.width
            entry.name = name
            entry.ready = false
            entry.isVerticalScrollingEnabled = epubController.isVerticalScrollingEnabled
            entry.isRtl = epubController.isRtl
            entry.isOffscreen = !!isOffscreen
            entry.visibleRange = { startOffset: -1, endOffset: -1 }
            entries.sort((a, b) => a.index - b.index)
            applySpreadRowHeights()
            epubController.triggerLoadedChaptersMetaInfoRefresh()
            const fn = whereToLoad === EpubCppController.TypeOfChapterLoading.Top ? "loadChapterIndexAtTopAndReturnHeight"
                     : whereToLoad === EpubCppController.TypeOfChapterLoading.Bottom ? "loadChapterIndexAtBottomAndReturnHeight"
                     : "loadChapterInPaginatedModeAndReturnHeight"
            const options = { frameName: name, chapterUrl: url, isFixedLayout: epubController.isFixedLayout,
                              isOffscreen: !!isOffscreen }
            loadWatchdog.restart()
            epubController.scrollingInProgress = true
            epubController.postJsJob("", fn + "(" + JSON.stringify(options) + ");", function (answer) {
                epubController.scrollingInProgress = false
                if (!(answer > 0) || epubController.indexForFrameName(name) !== index) {
                    console.warn("Could not load chapter: " + url, answer, index, epubController.indexForFrameName(name))
                    chapterFailed(name, index)
                    return
                }
                if (epubController.isFixedLayoutPaginatedMode)
                    showFixedSpread()
            })
        }
        // A chapter that could not be loaded leaves nothing waiting for it.
        function chapterFailed(name, index) {
            const entries = epubController.loadedChaptersMetaInfo
            const at = entries.findIndex(e => e.name === name)
            if (at !== -1)
                entries.splice(at, 1)
            epubController.triggerLoadedChaptersMetaInfoRefresh()
            if (pendingChapterIndex === index) {
                console.warn("The chapter of the pending position failed to load, position dropped:", index)
                clearPending()
            }
            runQueuedLoad()
        }
        function loadChapterIndexAtTop(index) { loadChapterIndex(index, EpubCppController.TypeOfChapterLoading.Top, false) }
        function loadChapterIndexAtBottom(index) { loadChapterIndex(index, EpubCppController.TypeOfChapterLoading.Bottom, false) }
        function isLoaded(index) {
            return epubController.loadedChaptersMetaInfo.some(e => e.index === index)
        }
        function loadChapterIndexInPaginatedMode(index, positionInBook, cfi) {
            console.log("loadChapterIndexInPaginatedMode:", index, positionInBook, cfi)
            if (epubController.isFixedLayout) {
                const spreadIndex = fixedSpreads.spreadIndexOf(index)
                fixedShownPages = spreadIndex === -1 ? [index] : fixedSpreads.pagesOf(spreadIndex)
                for (let i = 0; i < fixedShownPages.length; ++i)
                    if (!isLoaded(fixedShownPages[i]))
                        loadChapterIndex(fixedShownPages[i], EpubCppController.TypeOfChapterLoading.Paginated, false)
                showFixedSpread()
                const around = fixedPagesAround(index)
                for (let j = 0; j < around.length; ++j) {
                    const page = around[j]
                    if (page >= 0 && page < chaptersCount && !isLoaded(page))
                        loadChapterIndex(page, EpubCppController.TypeOfChapterLoading.Paginated, true)
                }
                return
            }
            if (isLoaded(index))
                loadChapterIndexFromHiddenAreaIntoView(index)
            else if (index !== -1)
                loadChapterIndex(index, EpubCppController.TypeOfChapterLoading.Paginated, false)
        }
        // A chapter loaded already is shown by the page; where a place in it
        // was asked for, it is gone to now, as the chapter's own load would.
        function loadChapterIndexFromHiddenAreaIntoView(index) {
            const name = epubController.frameNameFromIndex(index)
            epubController.scrollingInProgress = true
            epubController.postJsJob("", "bringChapterFromHiddenAreaIntoView(" + JSON.stringify({ frameName: name })
                                     + ");", function (answer) {
                epubController.scrollingInProgress = false
                if (!answer || !answer.success || (answer.visibleIframes || []).indexOf(name) === -1) {
                    console.log("Failed to bring chapter into view:", name)
                    if (pendingChapterIndex === index)
                        clearPending()
                    calculateReadingPositionNow()
                    runQueuedLoad()
                    return
                }
                // Only fixed-layout pages are set aside out of sight; the
                // reflowable chapters stay laid out beside each other.
                const entries = epubController.loadedChaptersMetaInfo
                if (epubController.isFixedLayout) {
                    for (let i = 0; i < entries.length; ++i) {
                        if ((answer.offscreenIframes || []).indexOf(entries[i].name) !== -1)
                            entries[i].isOffscreen = true
                        if ((answer.visibleIframes || []).indexOf(entries[i].name) !== -1)
                            entries[i].isOffscreen = false
                    }
                    epubController.triggerLoadedChaptersMetaInfoRefresh()
                }
                const entry = entries.find(e => e.index === index)
                if (pendingChapterIndex === index && entry && entry.ready) {
                    const pending = { positionInBook: pendingPositionInBook, cfi: pendingCfi,
                                      fragmentId: pendingFragmentId, startOffset: pendingStartOffset }
                    clearPending()
                    applyPendingPosition(index, pending)
                    return
                }
                calculateReadingPositionNow()
                runQueuedLoad()
            })
        }
        function calculateReadingPositionNow() {
            epubController.readingPosition.calculateAndUpdateReadingPosition(epubController.scrollPositionX,
                                                                             epubController.scrollPositionY)
        }
        function loadOrUnloadChapters() {
            if (epubController.isFixedLayoutPaginatedMode)
                return
            if (epubController.scrollingInProgress) {
                hasPendingLoadOrUnloadChapters = true
                return
            }
            hasPendingLoadOrUnloadChapters = false
            const paged = epubController.isReflowableLayoutPaginatedMode
            const p = paged ? epubController.scrollPositionX : epubController.scrollPositionY
            const entries = epubController.onscreenChaptersMetaInfo(epubController.loadedChaptersMetaInfo)
            const step = M.loadingStep(entries, p, viewSize, topBottomLoadingMargin, chaptersCount, paged)
            if (step.action === "wait") {
                console.log("chapter is not yet ready. Waiting for chapter to fully load: " + step.name)
            } else if (step.action === "remove") {
                epubController.removeChaptersByName([step.name])
            } else if (step.action === "below") {
                if (paged)
                    loadChapterIndexInPaginatedMode(step.index, 0, "")
                else
                    loadChapterIndexAtBottom(step.index)
            } else if (step.action === "above") {
                if (paged)
                    loadChapterIndexInPaginatedMode(step.index, 0, "")
                else
                    loadChapterIndexAtTop(step.index)
            }
        }
        function clearPending() {
            pendingChapterIndex = -1
            pendingPositionInBook = 0
            pendingCfi = ""
            pendingFragmentId = ""
            pendingStartOffset = -1
        }
        function setPending(index, positionInBook, cfi, fragmentId, startOffset) {
            sizing.dropHeldPlace()
            pendingPositionInBook = positionInBook
            pendingCfi = cfi || ""
            pendingFragmentId = fragmentId || ""
            pendingStartOffset = startOffset === undefined ? -1 : startOffset
            pendingChapterIndex = index
        }
        // A request made while chapters load is kept (the latest one) and run
        // once they are in, so the loaded set never has a gap.
        function runQueuedLoad() {
            if (queuedLoad === null || pendingChapterIndex !== -1 || epubController.hasNotReadyChapters())
                return
            const next = queuedLoad
            queuedLoad = null
            Qt.callLater(function () {
                if (next.viaController)
                    epubController.ensureChapterVisible(next.index, next.positionInBook, next.cfi, next.fragmentId,
                                                        next.startOffset)
                else
                    unloadAllChaptersAndLoadNeeded(next.index, next.positionInBook, next.cfi, next.fragmentId,
                                                   next.startOffset)
            })
        }
        function unloadAllChaptersAndLoadNeeded(index, positionInBook, cfi, fragmentId, startOffset) {
            if (cfi === undefined) cfi = ""
            if (fragmentId === undefined) fragmentId = ""
            if (startOffset === undefined) startOffset = -1
            if (!(index >= 0 && index < chaptersCount)) {
                console.log("unloadAllChaptersAndLoadNeeded: invalid chapterIndexToLoad: " + index)
                return
            }
            if (pendingChapterIndex !== -1 || epubController.hasNotReadyChapters()) {
                console.log("unloadAllChaptersAndLoadNeeded: chapters loading, request kept for later:", index)
                queuedLoad = { index: index, positionInBook: positionInBook, cfi: cfi, fragmentId: fragmentId,
                               startOffset: startOffset }
                return
            }
            if (epubController.isFixedLayout)
                sendFixedSpreadRows()
            const entries = epubController.loadedChaptersMetaInfo
            if (epubController.isVerticalScrollingEnabled) {
                const rows = epubController.spreadRowPages
                if (rows && rows[index] !== undefined && rows[index] !== null && rows[index] !== index) {
                    index = rows[index]
                    positionInBook = -1
                    cfi = ""
                    fragmentId = ""
                    startOffset = -1
                }
                if (entries.length > 0)
                    epubController.removeChaptersByName(entries.map(e => e.name))
                setPending(index, positionInBook, cfi, fragmentId, startOffset)
                loadChapterIndexAtBottom(index)
                return
            }
            const keep = epubController.isFixedLayout ? fixedPagesAround(index) : [index - 1, index, index + 1]
            const remove = entries.filter(e => e.isVerticalScrollingEnabled
                                               || (!epubController.isFixedLayout && e.isRtl !== epubController.isRtl)
                                               || keep.indexOf(e.index) === -1).map(e => e.name)
            if (remove.length > 0)
                epubController.removeChaptersByName(remove)
            if (!epubController.isFixedLayout)
                setPending(index, positionInBook, cfi, fragmentId, startOffset)
            loadChapterIndexInPaginatedMode(index, positionInBook, cfi)
        }
        // The chapters loaded again in another layout (scrolling or pages,
        // another direction), with the text first in view before on the
        // page shown after; without it, the place read.
        function reloadKeepingTextInView() {
            const position = epubController.readingPosition
            const index = Math.max(0, position.chapterIndex)
            const held = sizing.heldPlace
            if (held !== null) {
                sizing.dropHeldPlace()
                unloadAllChaptersAndLoadNeeded(held.index, held.index === position.chapterIndex
                                               ? position.pagePositionInBook : -1, "", "", held.offset)
                return
            }
            const placeRead = function () {
                unloadAllChaptersAndLoadNeeded(index, position.pagePositionInBook,
                                               position.chapterIndex === index ? position.cfi : "", "", -1)
            }
            sizing.dropHeldPlace()
            if (!jsBridge.htmlPageInitialized || epubController.isFixedLayout
                    || epubController.loadedChaptersMetaInfo.length === 0) {
                placeRead()
                return
            }
            // Nothing is loaded or unloaded until the text is taken.
            epubController.scrollingInProgress = true
            epubController.postJsJob("", "firstTextInView();", function (answer) {
                epubController.scrollingInProgress = false
                const at = answer ? epubController.indexForFrameName(answer.frameName) : -1
                if (at >= 0 && typeof answer.offset === "number" && answer.offset >= 0)
                    unloadAllChaptersAndLoadNeeded(at, at === position.chapterIndex ? position.pagePositionInBook : -1,
                                                   "", "", answer.offset)
                else
                    placeRead()
            })
        }
        // A chapter reports its document: it is measured, its frame sized and
        // its entry made ready.
        function measureChapter(obj) {
            const name = String(obj.name)
            const script = epubController.isFixedLayout ? "Paperloom.Fixed.getPageSize();"
                                                        : "Paperloom.Common.getContentSize();"
            epubController.postJsJob(name, script, function (result) {
                console.log("size of", name, JSON.stringify(result))
                let size = result
                const index = epubController.indexForFrameName(name)
                if (epubController.isFixedLayout
                        && M.flowsInPage(result, itemLayouts[index], declaredPageSizes[index])) {
                    // Text that flows in a book of pages: a page of the
                    // reading area's own size, at the zoom of one.
                    noteFlowingPage(index)
                    size = { width: webView.width, height: webView.height }
                } else if (!size || !(Number(size.height) > 0) || !isFinite(Number(size.height))) {
                    // A page that says no size of its own takes the one
                    // its book declares for it; a chapter that reports
                    // none takes the view's, so nothing waits on it for
                    // ever.
                    const declared = epubController.isFixedLayout ? declaredPageSizes[index] : undefined
                    if (!declared)
                        console.error("Missing sizes for fixed layout chapter!!!, " + name + " "
                                      + JSON.stringify(result))
                    size = declared ? { width: declared.width, height: declared.height }
                                    : { width: epubController.zoomAdjustedWidth,
                                        height: epubController.zoomAdjustedHeight }
                }
                let width = size.width === undefined || size.width === null ? epubController.zoomAdjustedWidth
                                                                            : Number(size.width)
                if (!isFinite(width) || width <= 0)
                    width = epubController.zoomAdjustedWidth
                const zw = epubController.zoomAdjustedWidth
                if (epubController.isReflowableLayoutPaginatedMode && width !== 0 && zw > 0)
                    width = Math.ceil(width / zw) * zw
                const measured = { width: width, height: Number(size.height) }
                epubController.scrollingInProgress = true
                const chapterIndex = epubController.indexForFrameName(name)
                const readingIndex = epubController.readingPosition.chapterIndex
                const options = {
                    frameName: name,
                    width: width,
                    height: epubController.isReflowableLayoutPaginatedMode ? webView.zoomAdjustedHeight
                                                                           : Number(size.height),
                    isReflowableLayoutPaginatedMode: epubController.isReflowableLayoutPaginatedMode,
                    isBeforeInPaginatedMode: epubController.isReflowableLayoutPaginatedMode
                                             && chapterIndex < readingIndex,
                    isLoadingAtTop: epubController.isVerticalScrollingEnabled && readingIndex > chapterIndex
                }
                if (epubController.isFixedLayout)
                    noteFixedPageSize(chapterIndex, measured)
                epubController.postJsJob("", "setSizeForFrame(" + JSON.stringify(options) + ");", function () {
                    epubController.setNavigationLabels(name, chapterIndex)
                    epubController.scrollingInProgress = false
                    updateChaptersMetaInfo(obj, measured)
                    if (epubController.isFixedLayoutPaginatedMode)
                        showFixedSpread()
                    if (flowingPages[chapterIndex] === true)
                        flowPage(chapterIndex, name)
                    epubController.setupHighlightsForChapter(chapterIndex, name, chaptersCount)
                    epubController.narration.placeChapter(chapterIndex, name)
                })
            })
        }
        function updateChaptersMetaInfo(report, size) {
            const index = epubController.indexForFrameName(report.name)
            if (index < 0) {
                console.log("didLoadDocument: could not find index for frame name: " + report.name)
                clearPending()
                runQueuedLoad()
                return
            }
            let height = size.height
            if (height === undefined || height === null) {
                console.log("contentSize.height is undefined or null, cannot update chapters meta info")
                return
            }
            height = Number(height)
            if (isNaN(height)) {
                console.log("contentSize.height is not a number, cannot update chapters meta info")
                height = 0
            }
            const entries = epubController.loadedChaptersMetaInfo
            let entry = entries.find(e => e.index === index)
            if (!entry) {
                console.log("chapter meta cache should already be present. Appending now:", index)
                entry = { index: index, isOffscreen: false, isRtl: epubController.isRtl }
                entries.push(entry)
                entries.sort((a, b) => a.index - b.index)
            }
            entry.height = height
            entry.width = Number(size.width)
            entry.name = report.name
            entry.ready = true
            entry.isVerticalScrollingEnabled = epubController.isVerticalScrollingEnabled
            entry.visibleRange = { startOffset: -1, endOffset: -1 }
            applySpreadRowHeights()
            epubController.triggerLoadedChaptersMetaInfoRefresh()
            pageHolder.readyForDisplay = true
            if (pendingChapterIndex === index) {
                const pending = { positionInBook: pendingPositionInBook, cfi: pendingCfi,
                                  fragmentId: pendingFragmentId, startOffset: pendingStartOffset }
                clearPending()
                applyPendingPosition(index, pending)
                return
            }
            if (epubController.isVerticalScrollingEnabled)
                loadOrUnloadChapters()
            runQueuedLoad()
            turnWaiting()
        }
        function applyPendingPosition(index, pending) {
            const paged = epubController.isReflowableLayoutPaginatedMode
            const entries = epubController.onscreenChaptersMetaInfo(epubController.loadedChaptersMetaInfo)
            let cx = 0
            let cy = 0
            let own = null
            for (let i = 0; i < entries.length; ++i) {
                if (entries[i].index === index) {
                    own = entries[i]
                    break
                }
                if (!entries[i].ready)
                    console.log("chapter before the one gone to is not ready:", entries[i].index)
                cx += entries[i].width
                cy += entries[i].height
            }
            if (own === null) {
                console.log("Could not find chapter with index: " + index)
                runQueuedLoad()
                return
            }
            const name = own.name
            const go = function (r, atPageStart) {
                const target = M.shareTarget(cx, cy, M.finiteShare(r), own.width, own.height,
                                             epubController.zoomAdjustedWidth, paged, atPageStart)
                if (paged && Math.abs(target.x - epubController.scrollPositionX) <= 1) {
                    console.log("The page to go to is shown already, no need to navigate")
                    calculateReadingPositionNow()
                    runQueuedLoad()
                    return
                }
                if (paged || target.y !== epubController.scrollPositionY) {
                    epubController.scrollingInProgress = true
                    epubController.postJsJob("", "scrollOrTurnPage(" + target.x + ", " + target.y + ", "
                                             + bool(paged) + ");", function () {
                        epubController.scrollingInProgress = false
                        calculateReadingPositionNow()
                        runQueuedLoad()
                    })
                    return
                }
                calculateReadingPositionNow()
                loadOrUnloadChapters()
                runQueuedLoad()
            }
            const byPosition = function () {
                if (pending.positionInBook < 0)
                    go(0, true)
                else
                    go(epubController.readingPosition.calculateRatioInChapterFromPositionInBook(
                           index, pending.positionInBook, chaptersCount), true)
            }
            if (pending.cfi !== "") {
                epubController.postJsJob(name, "Paperloom.CFI.getPositionForCFI(" + JSON.stringify(pending.cfi) + ");",
                                         function (answer) {
                    if (typeof answer === "number" && isFinite(answer))
                        go(answer, false)
                    else
                        byPosition()
                })
            } else if (pending.fragmentId !== "") {
                epubController.postJsJob("", "findPositionOfFragmentId(" + JSON.stringify(name) + ", "
                                         + JSON.stringify(pending.fragmentId) + ");", answer => go(answer, false))
            } else if (pending.startOffset !== -1) {
                epubController.postJsJob("", "findPositionOfOffset(" + JSON.stringify(name) + ", "
                                         + JSON.stringify(String(pending.startOffset)) + ");",
                                         answer => go(answer, false))
            } else {
                byPosition()
            }
        }
        function retryReadingPosition() {
            retryAttempts = 0
            retryTimer.restart()
        }

        // -- fixed layout
        // A page let go is laid out anew when it comes back.
        function forgetUnloadedFlowingPlaces() {
            const kept = {}
            for (const key of Object.keys(flowingPlaces))
                if (isLoaded(Number(key)))
                    kept[key] = flowingPlaces[key]
            flowingPlaces = kept
        }
        function setFlowingPlace(index, place) {
            const copy = Object.assign({}, flowingPlaces)
            if (place && Number(place.pages) > 0)
                copy[index] = { page: Number(place.page) || 0, pages: Number(place.pages) }
            else
                delete copy[index]
            flowingPlaces = copy
        }
        // Lays the text of a page that flows out in screens of its frame.
        function flowPage(index, name) {
            epubController.postJsJob(name, "Paperloom.Fixed.flow();", function (place) {
                if (index === flowingArriveAtEnd) {
                    flowingArriveAtEnd = -1
                    showFlowingScreen(index, -1)
                    return
                }
                setFlowingPlace(index, place)
            })
        }
        function showFlowingScreen(index, screen) {
            epubController.postJsJob(epubController.frameNameFromIndex(index),
                                     "Paperloom.Fixed.showWithin(" + Number(screen) + ");",
                                     place => setFlowingPlace(index, place))
        }
        // Whether a turn by `step` stays within the page read: text that
        // flows, with a screen that way.
        function canTurnWithin(step) {
            if (!epubController.isFixedLayoutPaginatedMode || fixedSlide.sliding)
                return false
            const place = flowingPlaces[epubController.readingPosition.chapterIndex]
            return !!place && place.page + step >= 0 && place.page + step < place.pages
        }
        function turnWithin(step) {
            const index = epubController.readingPosition.chapterIndex
            const place = flowingPlaces[index]
            // Taken at once, so that a key held down turns screen by screen.
            setFlowingPlace(index, { page: place.page + step, pages: place.pages })
            epubController.postJsJob(epubController.frameNameFromIndex(index),
                                     "Paperloom.Fixed.turnWithin(" + Number(step) + ");",
                                     answer => { if (answer) setFlowingPlace(index, answer) })
        }
        // Text that flows is come to at its start going on, at its end going
        // back.
        function arriveAtFlowingPage(page, step) {
            if (flowingPages[page] !== true)
                return
            if (flowingPlaces[page])
                showFlowingScreen(page, step < 0 ? -1 : 0)
            else if (step < 0)
                flowingArriveAtEnd = page
        }
        function noteFlowingPage(index) {
            if (flowingPages[index] === true)
                return
            const copy = Object.assign({}, flowingPages)
            copy[index] = true
            flowingPages = copy
        }
        // Pages whose text flows are as large as the reading area: after it
        // changes size, so do they.
        function resizeFlowingPages() {
            const entries = epubController.loadedChaptersMetaInfo
            const width = webView.width
            const height = webView.height
            if (!(width > 0 && height > 0))
                return
            let sizes = null
            for (let i = 0; i < entries.length; ++i) {
                const entry = entries[i]
                if (flowingPages[entry.index] !== true || !entry.ready
                        || (entry.width === width && entry.height === height))
                    continue
                entry.width = width
                entry.height = height
                sizes = sizes || Object.assign({}, fixedPageSizes)
                sizes[entry.index] = { width: width, height: height }
                const options = { frameName: entry.name, width: width, height: height,
                                  isReflowableLayoutPaginatedMode: false, isBeforeInPaginatedMode: false,
                                  isLoadingAtTop: false }
                const index = entry.index
                const name = entry.name
                epubController.postJsJob("", "setSizeForFrame(" + JSON.stringify(options) + ");",
                                         () => flowPage(index, name))
            }
            if (sizes) {
                fixedPageSizes = sizes
                epubController.triggerLoadedChaptersMetaInfoRefresh()
            }
        }
        function noteFixedPageSize(chapterIndex, size) {
            const width = Number(size.width)
            const height = Number(size.height)
            if (!(width > 0 && height > 0))
                return
            const first = Object.keys(fixedPageSizes).length === 0
            const copy = Object.assign({}, fixedPageSizes)
            copy[chapterIndex] = { width: width, height: height }
            fixedPageSizes = copy
            if (root.fixedZoomMode !== Settings.Off
                    && (first || chapterIndex === epubController.readingPosition.chapterIndex)) {
                sizing.relayoutNow()
            }
        }
        function fixedPagesAround(index) {
            const spreadIndex = fixedSpreads.spreadIndexOf(index)
            if (spreadIndex === -1)
                return [index - 1, index, index + 1]
            let pages = []
            for (let s = spreadIndex - 1; s <= spreadIndex + 1; ++s)
                if (s >= 0 && s < fixedSpreads.spreads.length)
                    pages = pages.concat(fixedSpreads.pagesOf(s))
            return pages
        }
        function showFixedSpread() {
            if (!epubController.isFixedLayoutPaginatedMode || fixedShownPages.length === 0)
                return
            const first = fixedShownPages[0]
            const spreadIndex = fixedSpreads.spreadIndexOf(first)
            const spread = spreadIndex === -1 ? { center: first } : fixedSpreads.spreads[spreadIndex]
            const nameOf = page => page === undefined || page === null || page < 0
                                   ? null : epubController.frameNameFromIndex(page)
            const frames = { left: nameOf(spread.left), right: nameOf(spread.right), center: nameOf(spread.center) }
            epubController.postJsJob("", "showFixedSpread(" + JSON.stringify(frames) + ");", function (answer) {
                const shown = answer || {}
                const entries = epubController.loadedChaptersMetaInfo
                for (let i = 0; i < entries.length; ++i)
                    entries[i].isOffscreen = shown[entries[i].name] !== false
                epubController.triggerLoadedChaptersMetaInfoRefresh()
                updateFixedReadingPosition()
                fixedSpreadShown()
            })
        }
        function spreadRowPages() {
            const rows = {}
            for (let s = 0; s < fixedSpreads.spreads.length; ++s) {
                const pages = fixedSpreads.pagesOf(s)
                for (let i = 0; i < pages.length; ++i)
                    rows[pages[i]] = pages[0]
            }
            return rows
        }
        function sendFixedSpreadRows() {
            const placements = fixedSpreadRowsActive ? fixedSpreads.placements() : null
            shownSpreadRows = JSON.stringify(placements)
            let rows = null
            if (placements) {
                rows = {}
                for (const page in placements)
                    rows[epubController.frameNameFromIndex(Number(page))] = placements[page]
            }
            epubController.postJsJob("", "setFixedSpreadRows(" + JSON.stringify(rows) + ");")
        }
        function applySpreadRowHeights() {
            if (!fixedSpreadRowsActive)
                return
            const entries = epubController.loadedChaptersMetaInfo
            for (let s = 0; s < fixedSpreads.spreads.length; ++s) {
                const pages = fixedSpreads.pagesOf(s)
                if (pages.length < 2)
                    continue
                const loaded = entries.filter(e => pages.indexOf(e.index) !== -1)
                if (loaded.length === 0)
                    continue
                let tallest = 0
                for (let i = 0; i < loaded.length; ++i) {
                    const size = fixedPageSizes[loaded[i].index]
                    tallest = Math.max(tallest, size ? size.height : 0)
                }
                loaded.sort((a, b) => a.index - b.index)
                if (tallest > 0)
                    loaded[0].height = tallest
                for (let j = 1; j < loaded.length; ++j)
                    loaded[j].height = 0
            }
        }
        function refreshFixedSpread() {
            if (!epubController.isFixedLayout || !root.ready || epubController.loadedChaptersMetaInfo.length === 0)
                return
            const position = epubController.readingPosition
            if (epubController.isFixedLayoutPaginatedMode) {
                // The spread shown (or coming, after a jump) holds the page to
                // keep: the reading position follows a jump only once its
                // pages are in, and going by it meanwhile would undo the jump.
                let page = Math.max(0, position.chapterIndex)
                if (fixedShownPages.length > 0 && fixedShownPages.indexOf(page) === -1)
                    page = fixedShownPages[0]
                const spreadIndex = fixedSpreads.spreadIndexOf(page)
                const pages = spreadIndex === -1 ? [page] : fixedSpreads.pagesOf(spreadIndex)
                if (JSON.stringify(pages) !== JSON.stringify(fixedShownPages))
                    unloadAllChaptersAndLoadNeeded(page, -1, "", "", -1)
                else
                    sizing.updateZoomWidthHeightForChapters(false)
            } else if (shownSpreadRows !== JSON.stringify(fixedSpreadRowsActive ? fixedSpreads.placements() : null)) {
                unloadAllChaptersAndLoadNeeded(Math.max(0, position.chapterIndex), -1, "", "", -1)
            }
        }
        function updateFixedReadingPosition() {
            if (!fixedSlide.provisional)
                calculateReadingPositionNow()
        }
        function fixedSpreadShown() {
            if (!fixedSlideWaiting)
                return
            const entries = epubController.loadedChaptersMetaInfo
            for (let i = 0; i < fixedShownPages.length; ++i) {
                const entry = entries.find(e => e.index === fixedShownPages[i])
                if (!entry || !entry.ready)
                    return
            }
            fixedSlideWaiting = false
            epubController.postJsJob("", "afterNextPaint();")
        }
        function fixedStepTowards(side) { return (side === "left") !== epubController.isRtl ? -1 : 1 }
        function fixedOrigin() {
            return fixedSlide.sliding ? fixedSlideOrigin : Math.max(0, epubController.readingPosition.chapterIndex)
        }
        function showFixedNeighbor(side) {
            const origin = fixedOrigin()
            const page = side === "" ? origin : fixedSpreads.neighbor(origin, fixedStepTowards(side))
            if (page === -1) {
                fixedSlide.shown()
                return
            }
            if (side !== "")
                arriveAtFlowingPage(page, fixedStepTowards(side))
            fixedViewPage = page
            fixedSlideWaiting = true
            unloadAllChaptersAndLoadNeeded(page, page / Math.max(1, chaptersCount), "", "", -1)
        }
        readonly property bool fixedSpreadWide: {
            if (!epubController.isFixedLayout)
                return false
            const entry = epubController.loadedChaptersMetaInfo.find(
                e => e.index === epubController.readingPosition.chapterIndex)
            return !!entry && entry.ready && entry.width > epubController.zoomAdjustedWidth + 3
        }

        // -- turning
        function pageButtonOn(side) {
            return (side === "left") !== epubController.isRtl ? prevChapterButton : nextChapterButton
        }
        function fixedAtEdge(side) {
            const entry = epubController.loadedChaptersMetaInfo.find(
                e => e.index === epubController.readingPosition.chapterIndex)
            if (!entry)
                return true
            const x = epubController.scrollPositionX
            if (side === "left")
                return x <= 3
            return x + epubController.zoomAdjustedWidth >= entry.width - 3
        }
        function turnPageTowards(side) {
            const button = pageButtonOn(side)
            if (epubController.isFixedLayout) {
                if (!button.enabled || (fixedSpreadWide && !fixedAtEdge(side))) {
                    epubController.scrollStep(side === "left" ? -epubController.scrollStepX : epubController.scrollStepX)
                    return
                }
            }
            if (button.enabled)
                button.clicked()
        }
        function turn(step) {
            if (epubController.isFixedLayout) {
                if (canTurnWithin(step)) {
                    turnWithin(step)
                    return
                }
                const origin = fixedSlide.sliding && fixedViewPage !== -1 ? fixedViewPage
                                                                          : Math.max(0, epubController.readingPosition.chapterIndex)
                const page = fixedSpreads.neighbor(origin, step)
                if (page === -1) {
                    if (step > 0)
                        console.log("No spread after the page:", origin)
                    return
                }
                arriveAtFlowingPage(page, step)
                if (slidesPages) {
                    fixedSlide.slide((step < 0) !== epubController.isRtl ? "left" : "right")
                    return
                }
                unloadAllChaptersAndLoadNeeded(page, page / Math.max(1, chaptersCount), "", "", -1)
                return
            }
            const w = epubController.zoomAdjustedWidth
            const x = epubController.scrollPositionX
            // A turn past the pages loaded waits for the chapter that way,
            // loading it first where it is not asked for yet.
            const chapter = epubController.readingPosition.chapterIndex
            const beyond = step > 0 ? x + w >= epubController.totalWidthOfLoadedOnScreenChapters - 1
                                    : x < 1
            const neighbour = chapter + (step > 0 ? 1 : -1)
            if (beyond && neighbour >= 0 && neighbour < chaptersCount
                    && !(isLoaded(neighbour) && epubController.loadedChaptersMetaInfo.find(
                             e => e.index === neighbour).ready)) {
                turnAfterLoad = step
                if (!isLoaded(neighbour))
                    loadChapterIndexInPaginatedMode(neighbour, 0, "")
                return
            }
            if (slidesPages) {
                epubController.slidePages(step)
                return
            }
            epubController.calculateAndScrollToNewViewPageInReflowablePaginatedMode(Math.max(0, x + step * w))
        }
        property int turnAfterLoad: 0
        function turnWaiting() {
            if (turnAfterLoad === 0 || epubController.hasNotReadyChapters())
                return
            const step = turnAfterLoad
            turnAfterLoad = 0
            Qt.callLater(turn, step)
        }
        function canSwipe(side) {
            if (!epubController.isInPaginatedMode || !pageButtonOn(side).enabled)
                return false
            if (epubController.isFixedLayout && fixedSpreadWide)
                return fixedAtEdge(side)
            return true
        }
        function scrollBy(dy) {
            epubController.scrollingInProgress = true
            const x = epubController.scrollPositionX
            const y = epubController.scrollPositionY + dy
            epubController.postJsJob("", "scroll(" + x + ", " + y + ");", function () {
                epubController.scrollingInProgress = false
                console.log("scrolled with shortcut, newScrollPositionY: " + (epubController.scrollPositionY + dy))
            })
        }

        // -- links and places
        function place() {
            const position = epubController.readingPosition
            if (position.chapterIndex < 0 || position.pagePositionInBook < 0)
                return null
            return { chapterIndex: position.chapterIndex, positionInBook: position.pagePositionInBook,
                     cfi: position.cfi }
        }
        function goTo(target) {
            if (target === null || target === undefined)
                return
            show(target.chapterIndex, target.positionInBook, target.cfi || "", "", -1)
        }
        function jump(chapterIndex, positionInBook, fragmentId, startOffset, cfi) {
            history.leave(place())
            show(chapterIndex, positionInBook, cfi || "", fragmentId || "", startOffset === undefined ? -1 : startOffset)
        }
        // A place asked for while chapters load is kept and gone to once
        // they are in, rather than lost.
        function show(chapterIndex, positionInBook, cfi, fragmentId, startOffset) {
            if (pendingChapterIndex !== -1 || epubController.hasNotReadyChapters()) {
                queuedLoad = { index: chapterIndex, positionInBook: positionInBook, cfi: cfi, fragmentId: fragmentId,
                               startOffset: startOffset, viaController: true }
                return
            }
            epubController.ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        function followLink(url, external) {
            if (external) {
                const address = M.webAddressOf(url, "paperloom")
                if (address === "") {
                    console.warn("followLink: not a web link, left alone")
                    return
                }
                // Only just after a click or key in the view, on this link:
                // the page alone cannot send the user anywhere.
                userActions.openPressedLink(address, url)
                return
            }
            const parts = M.bookLinkParts(url, webView.baseUrl)
            if (parts === null) {
                console.warn("followLink: not a link in the book:", url)
                return
            }
            let chapter = epubDataModel.spineIndexForChapterPath(M.decoded(parts.path))
            if (chapter === -1)
                chapter = epubDataModel.spineIndexForChapterPath(parts.path)
            if (chapter === -1) {
                console.warn("followLink: no chapter at", url)
                return
            }
            jump(chapter, -1, M.decoded(parts.fragment), -1, "")
        }
        function bookmarkPlace(bookmark) {
            const cfi = bookmark && typeof bookmark["cfi"] === "string" ? bookmark["cfi"] : ""
            if (cfi === "")
                return -1
            const known = bookmarkPlaces[cfi]
            if (bookmarkPlacesAsked[cfi] !== bookmarkPlacesLayout) {
                bookmarkPlacesAsked[cfi] = bookmarkPlacesLayout
                const layout = bookmarkPlacesLayout
                const name = epubController.readingPosition.chapterName
                if (name !== "") {
                    epubController.postJsJob(name, "Paperloom.CFI.getPositionForCFI(" + JSON.stringify(cfi) + ");",
                                             function (answer) {
                        if (typeof answer !== "number" || !isFinite(answer))
                            return
                        const copy = Object.assign({}, d.bookmarkPlaces)
                        copy[cfi] = { at: answer, layout: layout }
                        d.bookmarkPlaces = copy
                    })
                }
            }
            return known ? known.at : -1
        }

        // The main frame holds the reader page alone, and every other frame
        // a document of this book: another book, the computer's files or the
        // web never load.
        function navigationAllowed(target, isMainFrame) {
            if (isMainFrame)
                return target === String(webView.url)
            if (target === "about:blank" || target === "about:srcdoc")
                return true
            // A document of the book's own, in the spine or in a frame of a
            // chapter: every one is served with the same script policy.
            return M.bookLinkParts(target, webView.baseUrl) !== null && M.navigationAllowed(target, webView.baseUrl)
        }
    }

    // ---- Book data ------------------------------------------------------------

    BookData {
        id: epubDataModel
        source: Utils.toLocalFile(root.source)
        bookLanguage: root.languageCode
        localId: root.localId
        toc: bookToc
        onDescribed: {
            epubController.isFixedLayout = isFixedLayout()
            styles.applyReaderSettings()
        }
        onChapterRead: (index, chapterData) => {
            epubController.setSmilEntriesForChapterIndex(index, chapterData.smilEntries)
            epubController.ttsController.setParagraphsForChapter(index, chapterData.paragraphData)
        }
    }

    // Not named like the panels' own tocModel property: a panel made by a
    // Loader would find its own property first and bind to itself.
    TableOfContentsModel {
        id: bookToc
    }

    EpubSearch {
        id: bookSearch
        book: epubDataModel
        onQueryChanged: epubController.setSearchHighlight(null)
    }

    FixedSpreads {
        id: fixedSpreads
        objectName: "fixedSpreads"
        // Pages without a side of their own pair from the first one on, and
        // landscape pages pair too: the book places its pages where it
        // wants them otherwise.
        coverAlone: false
        landscapeAlone: false
        pagePolicies: epubDataModel.pageSpreadPolicies
        policy: epubDataModel.bookSpreadPolicy
        hints: M.spreadHints(epubDataModel.pageSides, d.itemLayouts, d.flowingPages)
        sizes: Object.assign({}, d.declaredPageSizes, d.fixedPageSizes)
        twoColumns: epubController.twoColumns
        direction: epubController.isRtl ? "rtl" : "ltr"
        viewportWidth: webView.width
        viewportHeight: webView.height
        onSpreadsChanged: Qt.callLater(d.refreshFixedSpread)
    }

    ReadingHistory {
        id: history
    }

    // ---- Controller -------------------------------------------------------------

    EpubController {
        id: epubController
        objectName: "epubController"

        readonly property real scrollStepX: Theme.arrowScrollStep
        readonly property real scrollStepY: Theme.arrowScrollStep

        epubDataModel: epubDataModel
        tocModel: bookToc
        highlightsModel: root.highlightsModel
        remoteVoicesModel: root.remoteVoicesModel
        hasTtsCapability: root.hasTtsCapability
        languageCode: root.languageCode
        mainWebView: webView
        jobQueueEnabled: root.ready
        textScale: root.currentZoomPercent / 100
        slidesPages: d.slidesPages
        isRtl: root.readingDirection !== "" ? root.readingDirection === "rtl" : epubDataModel.direction === "rtl"
        spreadRowPages: d.fixedSpreadRowsActive ? d.spreadRowPages() : null
        pageCount: root.pageCount
        epubReady: root.ready
        turnPagesAutomatically: root.turnPagesAutomatically
        audioSource: root.audioSource
        ttsController.localBookId: root.localId

        onChaptersRemoved: {
            d.applySpreadRowHeights()
            d.forgetUnloadedFlowingPlaces()
        }
        onLoadedChaptersMetaInfoChanged: {
            d.updateScreensInChapter()
            d.bookmarkPlacesLayout += 1
        }
        onIsTwoColumnsChanged: Qt.callLater(sizing.updateZoomWidthHeightForChapters, false)
        onIsVerticalScrollingEnabledChanged: {
            if (root.ready)
                d.reloadKeepingTextInView()
            // Stored for the kind of books; a book that asks to be scrolled
            // keeps its own (the settings sheet's choice above).
            if (!d.asksForScrolling)
                DataStore.settings.updateScrollingModeEpub(isVerticalScrollingEnabled, isFixedLayout)
        }
        onIsRtlChanged: {
            if (!isFixedLayout && loadedChaptersMetaInfo.length > 0)
                d.reloadKeepingTextInView()
        }
        onUnloadAllChaptersAndLoadNeededRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            d.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onReadingTurnRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            const shown = d.fixedViewPage !== -1 ? d.fixedViewPage : readingPosition.chapterIndex
            const step = fixedSpreads.spreadIndexOf(chapterIndex) - fixedSpreads.spreadIndexOf(shown)
            if (d.slidesPages && isFixedLayout && (step === 1 || step === -1)) {
                fixedSlide.slide((step < 0) !== isRtl ? "left" : "right")
                return
            }
            d.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onUpdateReadingPosition: data => root.updateReadingPosition(data)
        onWaitingForBookReadyFinished: {
            console.log("Reading position waiting timer triggered, loading 0th chapter")
            if (root.ready) {
                const onscreen = onscreenChaptersMetaInfo(loadedChaptersMetaInfo)
                if (onscreen.length === 0) {
                    console.log("waiting for reading position finished, no chapters loaded, loading 0th chapter")
                    if (isFixedLayoutPaginatedMode || isReflowableLayoutPaginatedMode)
                        d.unloadAllChaptersAndLoadNeeded(0, -1, "", "", -1)
                    else
                        d.loadChapterIndexAtBottom(0)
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
        onVoiceNeeded: root.voiceNeeded()
        onTtsErrorOccurred: errorMessage => {
            console.error("TTS error occurred: " + errorMessage)
            errorDialog.title = qsTr("Text-to-Speech Error")
            errorDialog.text = errorMessage
            errorDialog.open()
        }
        onNarrationFailed: message => {
            console.warn("Narration can't be played")
            errorDialog.title = qsTr("Narration")
            errorDialog.text = message
            errorDialog.open()
        }
        onScrollingInProgressChanged: {
            if (!scrollingInProgress && d.hasPendingLoadOrUnloadChapters)
                d.loadOrUnloadChapters()
        }
        onScrollPositionXChanged: textHighlightMenuLoader.repositionHighlightMenu()
        onScrollPositionYChanged: textHighlightMenuLoader.repositionHighlightMenu()
        onChapterIndexChanged: {
            if (isFixedLayout && root.fixedZoomMode !== Settings.Off)
                sizing.updateZoomWidthHeightForChapters(false)
        }

        Connections {
            target: epubController.readingPosition
            function onReadingPositionDeferred() { d.retryReadingPosition() }
            function onChapterIndexChanged() { recovery.readerMoved(root.ready) }
        }
    }

    // The one way the reader page calls back into the view.
    ReaderBridge {
        id: jsBridge
        chapterProperties: function () { return styles.chapterStartProperties() }
        onPageUnloaded: {
            epubController.loadedChaptersMetaInfo = []
            epubController.triggerLoadedChaptersMetaInfoRefresh()
        }
        onScrolled: (x, y, skip) => d.updateScrollingPositionAndCalculateReadingPosition(x, y, skip)
        onPainted: d.fixedFramesToDrawn = 2
        onDocumentLoaded: report => d.measureChapter(report)
        onTextSettingsApplied: sizing.updateZoomWidthHeightForChapters(true)
        onTextSelected: selection => textHighlightMenuLoader.showForSelection(selection)
        onHighlightSelected: report => textHighlightMenuLoader.showForHighlight(report)
        onSelectionCleared: textHighlightMenuLoader.closePopupIfNotPicker()
        onLinkClicked: (url, external) => d.followLink(url, external)
    }

    PageRecovery {
        id: recovery
        webView: webView
        readingPosition: epubController.readingPosition
        bookFailed: epubDataModel.failed
        onPageDropped: {
            jsBridge.pageLost()
            d.clearPending()
            d.queuedLoad = null
            epubController.scrollingInProgress = false
            epubController.loadedChaptersMetaInfo = []
            epubController.triggerLoadedChaptersMetaInfoRefresh()
        }
        onRestoreRequested: (chapterIndex, positionInBook, cfi) => {
            styles.applyColors()
            d.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, "", -1)
        }
    }

    ReadAloud {
        id: readAloud
        controller: epubController
        book: epubDataModel
    }

    ChapterSizing {
        id: sizing
        controller: epubController
        webView: webView
        fixedSpreads: fixedSpreads
        fixedPageSizes: d.fixedPageSizes
        scrolledByBook: epubDataModel.scrolledByBook
        pageUp: jsBridge.htmlPageInitialized
        chaptersCount: epubDataModel.chapterCount
        navigationPending: d.pendingChapterIndex !== -1
        layoutRunInterval: root.layoutRunInterval
        onRelayoutStarting: textHighlightMenuLoader.closePopup()
        onFlowingPagesToResize: d.resizeFlowingPages()
    }

    ReaderStyles {
        id: styles
        controller: epubController
        localId: root.localId
        pageUp: jsBridge.htmlPageInitialized
        scrolledByBook: epubDataModel.scrolledByBook
        readingTheme: root.readingTheme
        textSettings: root.textSettings
        defaultReaderSettings: root.defaultReaderSettings
        zoomPercent: root.currentZoomPercent
        onZoomRead: (percent, fixedMode) => {
            root.currentZoomPercent = percent
            if (fixedMode !== -1)
                root.fixedZoomMode = fixedMode
        }
        onTextToFlow: sizing.holdPlaceInView()
        onLayoutWanted: sizing.updateZoomWidthHeightForChapters(true)
    }

    // A chapter that never reports itself loaded (its document failed in
    // the page) is let go after a while, so nothing waits on it for ever.
    Timer {
        id: loadWatchdog
        interval: 20000
        repeat: false
        onTriggered: {
            const stuck = epubController.loadedChaptersMetaInfo.filter(e => !e.ready)
            for (let i = 0; i < stuck.length; ++i) {
                console.warn("Chapter never reported itself loaded, let go:", stuck[i].name)
                d.chapterFailed(stuck[i].name, stuck[i].index)
            }
        }
    }

    Timer {
        id: retryTimer
        interval: 200
        repeat: false
        onTriggered: {
            const position = epubController.readingPosition
            const can = !epubController.hasNotReadyChapters() && d.pendingChapterIndex === -1
                        && !epubController.scrollingInProgress
                        && position.calculateReadingPosition(epubController.scrollPositionX,
                                                             epubController.scrollPositionY).chapterIndex !== -1
            if (can) {
                d.calculateReadingPositionNow()
                return
            }
            d.retryAttempts += 1
            if (d.retryAttempts < 50)
                restart()
        }
    }

    Timer {
        id: garbageTimer
        interval: 30000
        repeat: true
        running: true
        onTriggered: webView.runJavaScript("typeof paperloomCollectGarbage === 'function' && paperloomCollectGarbage()",
                                           ReaderScripts.world)
    }

    // Counts window frames once the page reports the spread painted.
    Connections {
        target: root.Window.window
        enabled: d.fixedFramesToDrawn > 0
        function onFrameSwapped() {
            d.fixedFramesToDrawn -= 1
            if (d.fixedFramesToDrawn <= 0) {
                d.fixedFramesToDrawn = 0
                fixedSlide.shown()
            }
        }
    }

    // ---- Page ----------------------------------------------------------------

    Item {
        id: pageHolder
        objectName: "pageHolder"

        property bool readyForDisplay: false
        onReadyForDisplayChanged: console.log("onReadyForDisplayChanged: " + readyForDisplay)

        anchors.fill: parent
        anchors.margins: 2
        anchors.leftMargin: 2 + root.panels.insetLeft
        anchors.rightMargin: 2 + root.panels.insetRight
        anchors.bottomMargin: 2 + root.bottomInset

        WebEngineView {
            id: webView
            objectName: "webView"

            readonly property string baseUrl: "paperloom://reader/" + root.localId
            readonly property alias zoomAdjustedHeight: epubController.zoomAdjustedHeight
            readonly property alias zoomAdjustedWidth: epubController.zoomAdjustedWidth

            anchors.fill: parent
            // Not a Tab stop, nor the engine's own input item inside it: the
            // reader's keys reach the book from the view around it, and a
            // click still gives the page the focus.
            activeFocusOnTab: false
            onChildrenChanged: {
                for (let i = 0; i < children.length; ++i)
                    children[i].activeFocusOnTab = false
            }
            Accessible.role: Accessible.Document
            Accessible.name: root.title !== "" ? root.title : qsTr("Book page")
            backgroundColor: root.readingTheme.paper
            enabled: !root.panels.bookCovered
            // The reader's scripts and the bridge live in a script world of
            // their own, which no script of a book's page can see or call.
            webChannel: channel
            webChannelWorld: ReaderScripts.world
            // The reader's scripts are in place before the page loads.
            Component.onCompleted: {
                ReaderScripts.installOnView(webView)
                url = baseUrl + "/qt/qml/EpubReader/resources/root.html"
            }

            // The page reaches nothing outside the book: no files, no web, no
            // plugins, no windows of its own.
            settings.pluginsEnabled: false
            settings.pdfViewerEnabled: false
            settings.fullScreenSupportEnabled: true
            settings.localContentCanAccessRemoteUrls: false
            // No file: URL loads from a page of the book. The book scheme is
            // not a local one (BookSchemeHandler::registerScheme), so this
            // does not keep the chapter frames from the reader page.
            settings.localContentCanAccessFileUrls: false
            settings.javascriptCanOpenWindows: false
            settings.spatialNavigationEnabled: epubController.isFixedLayout || epubController.isVerticalScrollingEnabled
            settings.showScrollBars: epubController.isFixedLayout || epubController.isVerticalScrollingEnabled

            onWidthChanged: {
                console.log("web engine view. Width changed to", width)
                sizing.updateZoomWidthHeightForChapters(false)
            }
            onHeightChanged: {
                console.log("web engine view Height changed to: " + height)
                sizing.updateZoomWidthHeightForChapters(false)
            }
            onZoomFactorChanged: sizing.followPageZoom()
            onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => {
                const line = "webengine: " + message + "  level: " + level + "  line: " + lineNumber
                             + "  sourceID: " + sourceID
                if (level === WebEngineView.InfoMessageLevel)
                    console.debug(line)
                else if (level === WebEngineView.WarningMessageLevel)
                    console.warn(line)
                else
                    console.error(line)
            }
            onLoadingChanged: loadingInfo => {
                if (loadingInfo.status === WebEngineView.LoadStartedStatus)
                    console.log("Loading status: " + loadingInfo.status + "  url: " + url)
            }
            onNavigationRequested: request => {
                const target = String(request.url)
                if (d.navigationAllowed(target, request.isMainFrame))
                    return
                request.reject()
                if (M.handedToSystem(target))
                    userActions.openPressedLink(target, target)
                else
                    console.warn("navigation refused:", target.substring(0, 200))
            }
            onNewWindowRequested: request => console.warn("new window refused")
            onContextMenuRequested: request => {
                request.accepted = true
                console.log("context menu request ignored")
            }
            onRenderProcessTerminated: (terminationStatus, exitCode) => recovery.pageGone(terminationStatus, exitCode,
                                                                                          d.place())
            onFeaturePermissionRequested: (securityOrigin, feature) => grantFeaturePermission(securityOrigin, feature,
                                                                                              false)

            // Records clicks and keys that reach the view, natively: what
            // the page asks for beyond itself needs one.
            UserActionGate {
                id: userActions
                view: webView
            }

            WebChannel {
                id: channel
                registeredObjects: [jsBridge.page]
            }

            Loader {
                anchors.centerIn: parent
                active: !pageHolder.readyForDisplay && !d.failed
                sourceComponent: LoadingAnimation {
                    objectName: "readyForDisplayLoadingAnimation"
                }
            }
        }

        // Over pages (not a scrolled book, nor a fixed-layout one that may be
        // zoomed past the window) the wheel turns the page: a notch of a
        // mouse wheel, or a touchpad's swipe that adds up to one, turns one
        // page. Presses pass through; Ctrl with the wheel stays the page's
        // own zoom.
        MouseArea {
            objectName: "pageWheelArea"
            property real pending: 0
            anchors.fill: webView
            enabled: epubController.isInPaginatedMode && !epubController.isFixedLayout
                     && !epubController.isVerticalScrollingEnabled && !root.panels.bookCovered
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                if (wheel.modifiers & Qt.ControlModifier) {
                    wheel.accepted = false
                    return
                }
                // Up, or towards the left of a left-to-right book: back.
                const delta = Math.abs(wheel.angleDelta.x) <= Math.abs(wheel.angleDelta.y) ? wheel.angleDelta.y
                            : root.isRtl ? -wheel.angleDelta.x : wheel.angleDelta.x
                // A change of direction starts over.
                if (delta * pending < 0)
                    pending = 0
                pending += delta
                if (Math.abs(pending) < 120)
                    return
                const button = pending < 0 ? nextChapterButton : prevChapterButton
                pending = 0
                if (button.enabled)
                    button.clicked()
            }
        }

        // Pages in motion take no clicks or wheel.
        MouseArea {
            anchors.fill: webView
            enabled: jsBridge.pagesSliding
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        PageSwipe {
            objectName: "pageSwipe"
            anchors.fill: webView
            enabled: epubController.isInPaginatedMode && !root.panels.bookCovered
            // Screens of text that flows turn at once, without the spread
            // following the finger.
            following: d.slidesPages && !d.canTurnWithin(-1) && !d.canTurnWithin(1)
            canSwipe: function (side) { return d.canSwipe(side) }
            onDragStarted: {
                if (epubController.isFixedLayout)
                    fixedSlide.beginDrag()
                else if (d.slidesPages)
                    epubController.beginPageDrag()
            }
            onDragged: dx => {
                if (epubController.isFixedLayout)
                    fixedSlide.drag(dx)
                else if (d.slidesPages)
                    epubController.dragPages(dx)
            }
            onDragCancelled: {
                if (epubController.isFixedLayout)
                    fixedSlide.release("")
                else if (d.slidesPages)
                    epubController.slidePages(0)
            }
            onSwiped: side => {
                if (epubController.isFixedLayout && fixedSlide.dragging) {
                    fixedSlide.release(side)
                    return
                }
                const button = d.pageButtonOn(side)
                if (button.enabled)
                    button.clicked()
            }
        }
    }

    PageSlide {
        id: fixedSlide
        objectName: "fixedSlide"
        view: webView
        x: pageHolder.x
        y: pageHolder.y
        width: webView.width
        height: webView.height
        paper: root.readingTheme.paper
        canTurn: function (side) {
            const origin = d.fixedOrigin()
            return fixedSpreads.neighbor(origin, d.fixedStepTowards(side)) !== -1
        }
        onStarted: d.fixedSlideOrigin = d.fixedViewPage !== -1 ? d.fixedViewPage
                                                              : Math.max(0, epubController.readingPosition.chapterIndex)
        onShowRequested: side => d.showFixedNeighbor(side)
        onFinished: {
            d.fixedSlideWaiting = false
            d.fixedViewPage = -1
        }
        onProvisionalChanged: if (!provisional) d.updateFixedReadingPosition()
    }

    // ---- Page-turn arrows --------------------------------------------------------

    readonly property real leftNavX: Theme.toolBarLeftMargin + root.panels.insetLeft
    function rightNavX(width) {
        return root.width - width - Theme.toolBarLeftMargin - root.panels.insetRight
    }

    DetailsActionButton {
        id: prevChapterButton
        objectName: "prevChapterButton"
        visible: epubController.isInPaginatedMode
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !root.panels.bookCovered
        enabled: visible && !root.navigationInProgress && !epubController.isVerticalScrollingEnabled
                 && (epubController.isFixedLayout
                     ? fixedSpreads.neighbor(Math.max(0, epubController.readingPosition.chapterIndex), -1) !== -1
                       || d.canTurnWithin(-1)
                     : (epubController.readingPosition.chapterIndex > 0
                        || !epubController.readingPosition.isFirstPageOfFirstChapter))
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
        icon.color: enabled && hovered ? Theme.primary : Theme.secondary
        opacity: root.fullScreen && !hovered ? 0 : 1
        x: root.isRtl ? root.rightNavX(width) : root.leftNavX
        rotation: root.isRtl ? 0 : 180
        width: 16
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomInset
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Previous Chapter")
        onClicked: d.turn(-1)

        Shortcut {
            sequences: [StandardKey.MoveToPreviousPage, StandardKey.MoveToPreviousLine, "Shift+Space"]
            enabled: root.keysToBook && prevChapterButton.enabled
            onActivated: prevChapterButton.clicked()
        }
    }

    DetailsActionButton {
        id: nextChapterButton
        objectName: "nextChapterButton"
        visible: epubController.isInPaginatedMode
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !root.panels.bookCovered
        enabled: visible && !root.navigationInProgress && !epubController.isVerticalScrollingEnabled
                 && (epubController.isFixedLayout
                     ? fixedSpreads.neighbor(Math.max(0, epubController.readingPosition.chapterIndex), 1) !== -1
                       || d.canTurnWithin(1)
                     : (epubController.readingPosition.chapterIndex < d.chaptersCount - 1
                        || !epubController.readingPosition.isLastPageOfLastChapter))
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
        icon.color: enabled && hovered ? Theme.primary : Theme.secondary
        opacity: root.fullScreen && !hovered ? 0 : 1
        x: root.isRtl ? root.leftNavX : root.rightNavX(width)
        rotation: root.isRtl ? 180 : 0
        width: 16
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomInset
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Next Chapter")
        onClicked: d.turn(1)

        Shortcut {
            sequences: [StandardKey.MoveToNextPage, StandardKey.MoveToNextLine]
            enabled: root.keysToBook && nextChapterButton.enabled
            onActivated: nextChapterButton.clicked()
        }
        Shortcut {
            sequences: ["Space"]
            enabled: root.keysToBook && nextChapterButton.enabled && root.activeFocus
            onActivated: nextChapterButton.clicked()
        }
    }

    // ---- Keys ------------------------------------------------------------------

    Shortcut {
        id: prevPageShortcut
        sequences: [StandardKey.MoveToPreviousPage]
        enabled: root.keysToBook && !prevChapterButton.enabled
        onActivated: d.scrollBy(-webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: prevPageShortcutBySpace
        sequences: ["Shift+Space"]
        enabled: prevPageShortcut.enabled && root.activeFocus
        onActivated: d.scrollBy(-webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: prevLineShortcut
        sequences: [StandardKey.MoveToPreviousLine]
        enabled: prevPageShortcut.enabled
        onActivated: d.scrollBy(-epubController.scrollStepY)
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousChar]
        enabled: root.keysToBook && (epubController.isFixedLayout || d.pageButtonOn("left").enabled)
        onActivated: d.turnPageTowards("left")
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextChar]
        enabled: root.keysToBook && (epubController.isFixedLayout || d.pageButtonOn("right").enabled)
        onActivated: d.turnPageTowards("right")
    }
    Shortcut {
        id: nextPageShortcut
        sequences: [StandardKey.MoveToNextPage]
        enabled: root.keysToBook && !nextChapterButton.enabled
        onActivated: d.scrollBy(webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: nextPageShortcutBySpace
        sequences: ["Space"]
        enabled: nextPageShortcut.enabled && root.activeFocus
        onActivated: d.scrollBy(webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: nextLineShortcut
        sequences: [StandardKey.MoveToNextLine]
        enabled: nextPageShortcut.enabled
        onActivated: d.scrollBy(epubController.scrollStepY)
    }

    // ---- Panels ----------------------------------------------------------------

    ReaderPanel {
        id: contentsPanel
        objectName: "contentsPanel"
        panels: root.panels
        panel: "contents"

        Loader {
            id: tocLoader
            anchors.fill: parent
            active: contentsPanel.shown
            sourceComponent: TableOfContentsPanel {
                tocModel: bookToc
                docked: contentsPanel.docked
                localBookId: root.localId
                chipRoom: contentsPanel.docked || !root.panels.canDock ? 0 : Theme.spacing.l
            }
            onLoaded: showCurrentEntry()
            function showCurrentEntry() {
                if (!item)
                    return
                const position = epubController.readingPosition
                item.showEntry(bookToc.indexForChapterFragment(position.chapterIndex, position.fragmentId))
            }
            Connections {
                target: epubController.readingPosition
                enabled: tocLoader.status === Loader.Ready
                function onChapterIndexChanged() { tocLoader.showCurrentEntry() }
                function onFragmentIdChanged() { tocLoader.showCurrentEntry() }
            }
            Connections {
                target: tocLoader.item
                function onGoToLocation(pageIndex, locationOnPage, href) {
                    const found = epubDataModel.getChapterIndexAndFragmentFromHref(href)
                    console.log("About to go to page: " + pageIndex, locationOnPage, found.chapterIndex,
                                found.fragmentId)
                    if (found.chapterIndex >= 0 && found.chapterIndex < d.chaptersCount)
                        d.jump(found.chapterIndex, -1, found.fragmentId, -1, "")
                    root.panels.dismiss()
                }
                function onBookmarkChosen(bookmark) {
                    root.goToBookmark(bookmark)
                    root.panels.dismiss()
                }
            }
        }
    }

    ReaderPanel {
        id: highlightsPanel
        objectName: "highlightsPanel"
        panels: root.panels
        panel: "highlights"

        Loader {
            id: highlightListOverlayLoader
            anchors.fill: parent
            active: highlightsPanel.shown
            asynchronous: true
            sourceComponent: HighlightsPanel {
                tocModel: bookToc
                highlightsModel: root.highlightsModel
                docked: highlightsPanel.docked
                chipRoom: highlightsPanel.docked || !root.panels.canDock ? 0
                                                                           : Theme.size.toolButton + Theme.spacing.m
            }
            Connections {
                target: highlightListOverlayLoader.item
                function onGoToLocation(pageIndex, localId, posX, invertedY, startOffset) {
                    console.log("onGoToLocation: pageIndex: " + pageIndex, localId, posX, invertedY, startOffset)
                    if (pageIndex >= 0 && pageIndex < d.chaptersCount)
                        d.jump(pageIndex, -1, "", startOffset, "")
                    root.panels.dismiss()
                }
                function onNoteUpdateRequested(localHighlightId, noteText) {
                    root.highlightUpdateRequested(localHighlightId, { "note": noteText })
                }
                function onHighlightDeleteRequested(localHighlightId) { root.highlightDeleteRequested(localHighlightId) }
                function onTagsEditRequested(localHighlightId) { root.highlightTagsEditRequested(localHighlightId) }
            }
        }
    }

    ReaderPanel {
        id: searchPanel
        objectName: "searchPanel"
        panels: root.panels
        panel: "search"

        Loader {
            id: searchLoader
            anchors.fill: parent
            focus: true
            active: false
            sourceComponent: SearchPanel {
                focus: true
                search: bookSearch
                titleOf: result => bookToc.pageLabelForFragmentId(result.chapterIndex, "")
                onResultChosen: result => {
                    epubController.setSearchHighlight(result)
                    d.jump(result.chapterIndex, -1, "", result.startOffset, "")
                    root.panels.dismiss()
                }
            }
        }
        onShownChanged: if (shown) searchLoader.active = true
    }

    // ---- Settings sheet ---------------------------------------------------------

    // Shows the stored settings of the book's kind and the view's own state;
    // the view follows a stored choice through its settings bindings above.
    EpubSettingsLoader {
        id: settingsLoader
        panels: root.panels
        localId: root.localId
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: root.panels.top
        anchors.bottom: parent.bottom
        navigationInProgress: root.navigationInProgress
        isVerticalScrollingEnabled: epubController.isVerticalScrollingEnabled
        twoColumns: epubController.twoColumns
        isFixedLayout: root.isFixedLayout
        zoomMode: root.fixedZoomMode
        colorScheme: root.colorScheme
        readingTheme: root.readingTheme
        readingDirection: root.readingDirection
        pageAnimation: root.pageAnimation
        textSettings: root.textSettings
        combinedReaderSettings: root.combinedReaderSettings
        defaultReaderSettings: root.defaultReaderSettings
        onZoomInRequested: root.zoomIn()
        onZoomOutRequested: root.zoomOut()
        onPresetRequested: key => styles.applyPreset(key)
        onZoomModeChosen: mode => root.fixedZoomMode = mode
        onVerticalScrollingChosen: enabled => {
            // A book that asks for a way of its own keeps the reader's
            // choice for it, apart from the setting of its kind of books.
            if (d.asksForScrolling)
                DataStore.settings.setScrollingMode(root.localId, enabled ? "scrolled" : "paged")
            epubController.isVerticalScrollingEnabled = enabled
        }
        onTwoColumnsChosen: columns => {
            if (epubController.twoColumns !== columns)
                epubController.twoColumns = columns
        }
    }

    // ---- Highlight menu, note, deletion and errors ------------------------------

    HighlightMenu {
        id: textHighlightMenuLoader
        controller: epubController
        book: epubDataModel
        webView: webView
        highlightsModel: root.highlightsModel
        parent: pageHolder
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        highlightColorsModel: root.highlightColorsModel

        onHighlightColorsRequested: root.highlightColorsRequested()
        onHighlightCreated: record => root.highlightCreated(record)
        onHighlightUpdateRequested: (localId, record) => root.highlightUpdateRequested(localId, record)
        onHighlightTagsEditRequested: localId => root.highlightTagsEditRequested(localId)
        onSearchForRequested: text => root.searchFor(text)
        onNoteEditRequested: (color, quoteText, note, localId) => {
            noteCreationEditLoader.highlightColor = color
            noteCreationEditLoader.quoteText = quoteText
            noteCreationEditLoader.note = note
            noteCreationEditLoader.localId = String(localId)
            noteCreationEditLoader.active = true
        }
        onDeleteConfirmationRequested: localId => confirmDeleteDialogLoader.openForId(localId)
    }

    ConfirmationForHighlightDeletionLoader {
        id: confirmDeleteDialogLoader
        onHighlightDeleteRequested: localId => root.highlightDeleteRequested(localId)
    }

    NoteCreateEditPopup {
        id: noteCreationEditLoader
        anchors.centerIn: parent
        onNoteUpdateRequested: (localId, noteText) => root.highlightUpdateRequested(parseInt(localId), { "note": noteText })
    }

    // Takes the keyboard as the reader's other messages do, so Escape closes it.
    BookMessage {
        id: errorDialog
        objectName: "ttsErrorDialog"
        property alias text: errorText.text
        title: qsTr("Text-to-Speech Error")
        Column {
            anchors.fill: parent
            TextEdit {
                id: errorText
                width: parent.width
                readOnly: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: ThemeScope.color.text
                font.pixelSize: Theme.mediumFontSize
                font.weight: Font.DemiBold
                font.family: Theme.baseFontFamily
            }
        }
    }

    BookMessage {
        id: bookErrorDialog
        objectName: "epubErrorDialog"
        readonly property bool failed: d.failed
        width: Math.min(parent ? parent.width - 2 * Theme.spacing.l : 480, 480)
        title: qsTr("Error")

        onFailedChanged: failed ? open() : close()
        onClosed: {
            if (failed && !d.closing)
                root.failureDismissed()
        }

        Column {
            anchors.fill: parent
            Label {
                objectName: "epubErrorText"
                width: parent.width
                text: d.tooLarge ? qsTr("“%1” can't be opened. This book is too large to open.").arg(root.title)
                                 : qsTr("“%1” can't be opened: its file is damaged or isn't an EPUB book.").arg(root.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }
}
