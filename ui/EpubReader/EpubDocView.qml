import QtQuick
import QtQuick.Controls
import QtQuick.Window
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
// signals. Each concern lives in a part of its own; this file is where they
// are put together: the interface, and what each part is handed.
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
    // Only a narration that can play offers its audio source; one whose
    // sound is missing from the book says so, and the voice reads instead.
    readonly property bool hasNarration: ready && epubController.narrationPlayable
    readonly property string narrationNote: ready && epubDataModel.hasMediaOverlays && !epubController.narrationPlayable
                                            ? qsTr("This book’s narration can’t be played: its sound is missing from the book. A voice reads it instead.")
                                            : ""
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
    // A book that narrates itself turns its pages as it is read, in fixed
    // layout too (whose pages otherwise stay where the reader turns them),
    // unless the reader chose otherwise: its narration runs on through its
    // pages and spreads rather than stopping at the edge of the first.
    readonly property bool turnPagesAutomatically: {
        const value = readerSettings ? readerSettings["auto_turn_pages"] : undefined
        if (value === true || value === false)
            return value
        return !!defaultReaderSettings["auto_turn_pages"] || epubController.narrationPlayable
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
    // The book's figures are not waited for (they read every chapter, and
    // fill in the progress when they come), but by a book of fixed layout,
    // whose pages are placed by the sizes they declare.
    readonly property bool ready: jsBridge.htmlPageInitialized && d.bookKnown
                                  && (d.statisticsKnown || !epubController.isFixedLayout) && !d.failed
    // The book's figures are in: the progress counts each chapter by its
    // characters (until then each counts the same).
    readonly property bool statisticsKnown: d.statisticsKnown
    readonly property bool navigationInProgress: pendingPlace.goingToPlace
                                                 || (!epubController.isFixedLayout && d.notReadyChapters)
    readonly property bool isVerticalScrollingEnabled: epubController.isVerticalScrollingEnabled
    readonly property int currentPage: epubController.readingPosition.currentPage
    readonly property int pageCount: epubController.isFixedLayout && d.modelReady ? d.chaptersCount : 1000
    // Pages of fixed layout have no screens, but for a scrolled one read
    // across (a picture scroll).
    readonly property int currentScreenInChapter: epubController.isFixedLayout
                                                  && !epubController.isVerticalScrollingEnabled
                                                  ? -1 : epubController.readingPosition.currentScreenInChapter
    readonly property int screensInChapter: epubController.isFixedLayout && !epubController.isVerticalScrollingEnabled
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
    readonly property string textCssPropsKey: readerStyles.textCssKey
    readonly property string pageLabel: epubController.readingPosition.pageLabel
    readonly property bool keysToBook: !panels.bookCovered && !sidePanels.holdsKeys

    // Zoom.
    readonly property int minZoomPercent: M.minZoomPercent
    readonly property int maxZoomPercent: M.maxZoomPercent
    readonly property int zoomStepPercent: M.zoomStepPercent
    property alias currentZoomPercent: chapterSizing.zoomPercent
    property alias fixedZoomMode: chapterSizing.fixedZoomMode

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
            const place = bookPlaces.place()
            epubDataModel.restart()
            pageRecovery.reopen(place)
        }
    }
    Component.onCompleted: {
        d.openedFile = String(Utils.toLocalFile(source))
        d.completed = true
    }
    // A page brought back, or a file read afresh, goes back to its place
    // once both the page and the book are there.
    onReadyChanged: {
        if (ready && pageRecovery.recovering)
            pageRecovery.recovered()
    }

    onCurrentZoomPercentChanged: DataStore.settings.updateEpubZoomSetting(currentZoomPercent / 100,
                                                                          epubController.isFixedLayout)
    onFixedZoomModeChanged: {
        if (!epubController.isFixedLayout)
            return
        DataStore.settings.updateEpubFixedLayoutZoomMode(fixedZoomMode)
        chapterSizing.updateZoomWidthHeightForChapters(false)
    }

    // ---- Commands -------------------------------------------------------------

    function jumpToPosition(valueFromSlider) {
        epubController.readingPosition.currentSliderPosition = valueFromSlider
        goToPosition(valueFromSlider)
    }
    function goToPosition(progressFromSlider) { bookPlaces.goToProgress(progressFromSlider, pageCount) }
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
    function bookmarkHere() { return bookPlaces.bookmarkHere(pageLabel) }
    function bookmarkInView(bookmark) { return bookPlaces.bookmarkInView(bookmark) }
    function goToBookmark(bookmark) { bookPlaces.goToBookmark(bookmark) }
    // Settling: a place being gone to, or the chapters being laid out
    // again and the view put back in them.
    function settling() { return navigationInProgress || chapterSizing.layingOut }
    function goToHighlight(highlight) { bookPlaces.goToHighlight(highlight) }
    function zoomIn() { chapterSizing.zoomBy(true) }
    function zoomOut() { chapterSizing.zoomBy(false) }
    // The text (or a fixed page) at 100 %, as the zoom buttons reach it.
    function resetScale() { chapterSizing.resetScale() }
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
    function back() { bookPlaces.goTo(history.back(bookPlaces.place())) }
    function forward() { bookPlaces.goTo(history.forward(bookPlaces.place())) }
    function openSearch() { sidePanels.openSearch() }
    function searchFor(text) {
        const query = M.searchText(text)
        if (query !== "")
            sidePanels.searchFor(query)
    }

    // ---- Private state ---------------------------------------------------------

    QtObject {
        id: d

        property bool completed: false
        property string openedFile: ""
        readonly property bool statisticsKnown: epubDataModel.statisticsKnown
        readonly property bool bookKnown: epubDataModel.bookKnown
        readonly property bool modelReady: epubDataModel.modelReady
        // The book could not be read, or its page could not be brought back.
        readonly property bool failed: epubDataModel.failed || pageRecovery.failed || chapterLoading.gaveUp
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
    }

    // ---- Book data ------------------------------------------------------------

    BookData {
        id: epubDataModel
        objectName: "bookData"
        // Read-aloud asks for a chapter's text when it reads there.
        pagesWithParagraphs: false
        source: Utils.toLocalFile(root.source)
        bookLanguage: root.languageCode
        localId: root.localId
        toc: bookToc
        onDescribed: {
            epubController.isFixedLayout = isFixedLayout()
            readerStyles.applyReaderSettings()
        }
        // Figures that come after the first page: the place read is counted
        // again with them.
        onStatisticsKnownChanged: {
            if (statisticsKnown && root.ready)
                chapterLoading.recountPlace()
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
        hints: M.spreadHints(epubDataModel.pageSides, epubDataModel.spineLayouts, fixedLayout.flowingPages)
        sizes: Object.assign({}, epubDataModel.declaredSizes, fixedLayout.fixedPageSizes)
        twoColumns: epubController.twoColumns
        direction: epubController.isRtl ? "rtl" : "ltr"
        viewportWidth: pageHolder.webView.width
        viewportHeight: pageHolder.webView.height
        onSpreadsChanged: fixedSpreadRefresh.restart()
    }
    // On the next turn, once the spreads' bindings settle; a timer of the
    // view's own rather than Qt.callLater, so a view that goes refreshes
    // nothing.
    Timer {
        id: fixedSpreadRefresh
        interval: 0
        onTriggered: fixedLayout.refreshFixedSpread()
    }

    ReadingHistory {
        id: history
    }

    // ---- Controller -------------------------------------------------------------

    // Its wiring to the parts is in ReaderController.qml; what it is given
    // and what reaches the view's own signals is here.
    ReaderController {
        id: epubController
        objectName: "epubController"

        epubDataModel: epubDataModel
        tocModel: bookToc
        highlightsModel: root.highlightsModel
        remoteVoicesModel: root.remoteVoicesModel
        hasTtsCapability: root.hasTtsCapability
        languageCode: root.languageCode
        mainWebView: pageHolder.webView
        jobQueueEnabled: root.ready
        goingToPlace: pendingPlace.goingToPlace
        textScale: root.currentZoomPercent / 100
        slidesPages: d.slidesPages
        isRtl: root.readingDirection !== "" ? root.readingDirection === "rtl" : epubDataModel.direction === "rtl"
        spreadRowPages: fixedLayout.fixedSpreadRowsActive ? fixedLayout.spreadRowPages() : null
        pageCount: root.pageCount
        epubReady: root.ready
        turnPagesAutomatically: root.turnPagesAutomatically
        audioSource: root.audioSource
        ttsController.localBookId: root.localId

        loading: chapterLoading
        sizing: chapterSizing
        fixed: fixedLayout
        pending: pendingPlace
        recovery: pageRecovery
        readAloud: readAloud
        menu: textHighlightMenuLoader
        spreads: fixedSpreads
        slide: fixedSlide
        places: bookPlaces
        viewReady: root.ready
        fixedZoomMode: root.fixedZoomMode
        scrollsPerDocument: isVerticalScrollingEnabled && epubDataModel.scrolledPerDocument

        onUpdateReadingPosition: data => root.updateReadingPosition(data)
        onVoiceNeeded: root.voiceNeeded()
        onFailureToShow: (title, text) => errorDialog.show(title, text)
    }

    // The one way the reader page calls back into the view.
    ReaderBridge {
        id: jsBridge
        chapterProperties: function () { return readerStyles.chapterStartProperties() }
        onPageUnloaded: {
            epubController.pageLeft()
            epubController.loadedChaptersMetaInfo = []
            epubController.triggerLoadedChaptersMetaInfoRefresh()
        }
        onPageReady: page => epubController.pageCameUp(page)
        onScrolled: (x, y, skip, stamp, page) => {
            pageHolder.processWatch.pageMoved()
            if (epubController.takesPageScroll(stamp, page))
                chapterLoading.updateScrollingPositionAndCalculateReadingPosition(x, y, skip)
        }
        onPainted: fixedLayout.pagePainted()
        onDocumentLoaded: report => chapterLoading.measureChapter(report)
        onChapterWithoutScripts: name => chapterLoading.loadWithoutScriptsAgain(name)
        onTextSettingsApplied: chapterSizing.updateZoomWidthHeightForChapters(true)
        onTextSelected: selection => textHighlightMenuLoader.showForSelection(selection)
        onHighlightSelected: report => textHighlightMenuLoader.showForHighlight(report)
        onSelectionCleared: textHighlightMenuLoader.closePopupIfNotPicker()
        onLinkClicked: (url, external) => bookPlaces.followLink(url, external)
    }

    PageRecovery {
        id: pageRecovery
        webView: pageHolder.webView
        readingPosition: epubController.readingPosition
        bookFailed: epubDataModel.failed
        watch: pageHolder.processWatch
        book: epubDataModel
        chapters: epubController.loadedChaptersMetaInfo
        pendingChapter: pendingPlace.pendingChapterIndex
        onPageDropped: {
            jsBridge.pageLost()
            epubController.dropQueuedJobs()
            epubController.forgetSlidesAsked()
            chapterLoading.pageLost()
            pendingPlace.forget()
            chapterSizing.pageLost()
            epubController.scrollingInProgress = false
            epubController.loadedChaptersMetaInfo = []
            epubController.triggerLoadedChaptersMetaInfoRefresh()
        }
        onRestoreRequested: (chapterIndex, positionInBook, cfi) => {
            // What was asked of the page while it was gone went with it:
            // a chapter still waiting for its report would hold the place
            // read back until the loading watchdog gave up on it.
            chapterLoading.forgetLoads()
            epubController.loadedChaptersMetaInfo = epubController.loadedChaptersMetaInfo.filter(e => e.ready)
            epubController.triggerLoadedChaptersMetaInfoRefresh()
            readerStyles.applyColors()
            chapterLoading.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, "", -1)
        }
        // The chapters loaded alone are judged: the rest of the book comes
        // back around the place read.
        onTrialsDone: place => {
            if (!place || place.here)
                chapterLoading.loadOrUnloadChapters()
            else
                chapterLoading.unloadAllChaptersAndLoadNeeded(place.chapterIndex, place.positionInBook, place.cfi,
                                                              "", -1)
        }
    }

    ReadAloud {
        id: readAloud
        controller: epubController
        book: epubDataModel
    }

    ChapterSizing {
        id: chapterSizing
        controller: epubController
        webView: pageHolder.webView
        fixedSpreads: fixedSpreads
        fixedPageSizes: fixedLayout.fixedPageSizes
        scrolledByBook: epubDataModel.scrolledByBook
        pageUp: jsBridge.htmlPageInitialized
        chaptersCount: epubDataModel.chapterCount
        navigationPending: pendingPlace.pendingChapterIndex !== -1
        placeOwed: pendingPlace.retryTimer.running
        // While the pages slide the text first in view is on neither page:
        // a layout begun then would hold it and put the view back at the
        // page before the turn (a window resized just after a key, on a
        // busy machine, where the slide's frames come slowly).
        turning: pageTurner.turnUnderWay || epubController.slideAsked || epubController.scrollingInProgress
                 || jsBridge.pagesSliding
        layoutRunInterval: root.layoutRunInterval
        onRelayoutStarting: textHighlightMenuLoader.closePopup()
        onPageScrollAnswered: answer => chapterLoading.takePageScroll(answer)
        onFlowingPagesToResize: fixedLayout.resizeFlowingPages()
    }

    ChapterLoading {
        id: chapterLoading
        objectName: "chapterLoading"
        controller: epubController
        book: epubDataModel
        webView: pageHolder.webView
        pending: pendingPlace
        sizing: chapterSizing
        fixed: fixedLayout
        turner: pageTurner
        chaptersCount: d.chaptersCount
        pageUp: jsBridge.htmlPageInitialized
        itemLayouts: epubDataModel.spineLayouts
        declaredPageSizes: epubDataModel.declaredSizes
        onChapterDisplayed: pageHolder.readyForDisplay = true
        heldAlone: pageRecovery.trialChapter
    }

    PendingPlace {
        id: pendingPlace
        objectName: "pendingPlace"
        controller: epubController
        loading: chapterLoading
        chaptersCount: d.chaptersCount
        onPlaceAsked: chapterSizing.dropHeldPlace()
    }

    FixedLayout {
        id: fixedLayout
        controller: epubController
        webView: pageHolder.webView
        fixedSpreads: fixedSpreads
        fixedSlide: fixedSlide
        window: root.Window.window
        loading: chapterLoading
        pending: pendingPlace
        sizing: chapterSizing
        chaptersCount: d.chaptersCount
        ready: root.ready
        fixedZoomMode: root.fixedZoomMode
    }

    PageTurner {
        id: pageTurner
        objectName: "pageTurner"
        controller: epubController
        fixedSpreads: fixedSpreads
        fixedSlide: fixedSlide
        previousButton: pageArrows.previous
        nextButton: pageArrows.next
        loading: chapterLoading
        fixed: fixedLayout
        chaptersCount: d.chaptersCount
        slidesPages: d.slidesPages
        holding: pageRecovery.recovering
        viewReady: root.ready
        navigationInProgress: root.navigationInProgress
        layoutOwed: chapterSizing.layoutOwed
        puttingBack: chapterSizing.puttingBack
    }

    BookPlaces {
        id: bookPlaces
        controller: epubController
        book: epubDataModel
        webView: pageHolder.webView
        history: history
        pending: pendingPlace
        userActions: pageHolder.userActions
        fixedSpreads: fixedSpreads
        chaptersCount: d.chaptersCount
    }

    ReaderStyles {
        id: readerStyles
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
        onTextToFlow: chapterSizing.holdPlaceInView()
        onLayoutWanted: chapterSizing.updateZoomWidthHeightForChapters(true)
    }

    PageAccessibility {
        controller: epubController
        pageUp: jsBridge.htmlPageInitialized
        title: root.title
        language: root.languageCode
    }

    // ---- Page ----------------------------------------------------------------

    // Holds the keyboard within the view: the keys turn its pages.
    BookPage {
        id: pageHolder
        focus: true
        anchors.fill: parent
        anchors.margins: 2
        anchors.leftMargin: 2 + root.panels.insetLeft
        anchors.rightMargin: 2 + root.panels.insetRight
        anchors.bottomMargin: 2 + root.bottomInset
        controller: epubController
        bridge: jsBridge
        places: bookPlaces
        recovery: pageRecovery
        sizing: chapterSizing
        turner: pageTurner
        fixed: fixedLayout
        slide: fixedSlide
        previousButton: pageArrows.previous
        nextButton: pageArrows.next
        localId: root.localId
        title: root.title
        paper: root.readingTheme.paper
        covered: root.panels.bookCovered
        failed: d.failed
        slidesPages: d.slidesPages
    }

    PageSlide {
        id: fixedSlide
        objectName: "fixedSlide"
        view: pageHolder.webView
        x: pageHolder.x
        y: pageHolder.y
        width: pageHolder.webView.width
        height: pageHolder.webView.height
        paper: root.readingTheme.paper
        canTurn: function (side) { return fixedLayout.canSlide(side) }
        onStarted: fixedLayout.slideStarted()
        onShowRequested: side => fixedLayout.showFixedNeighbor(side)
        onFinished: fixedLayout.slideFinished()
        onProvisionalChanged: if (!provisional) fixedLayout.updateFixedReadingPosition()
    }

    // ---- Page-turn arrows --------------------------------------------------------

    PageArrows {
        id: pageArrows
        anchors.fill: parent
        controller: epubController
        spreads: fixedSpreads
        fixed: fixedLayout
        turner: pageTurner
        panels: root.panels
        chaptersCount: d.chaptersCount
        navigationInProgress: root.navigationInProgress
        fullScreen: root.fullScreen
        isRtl: root.isRtl
        bottomInset: root.bottomInset
        keysToBook: root.keysToBook
        viewFocused: root.activeFocus
        holding: pageRecovery.recovering
    }

    // ---- Keys ------------------------------------------------------------------

    ReaderKeys {
        controller: epubController
        turner: pageTurner
        previousButton: pageArrows.previous
        nextButton: pageArrows.next
        screenHeight: pageHolder.webView.zoomAdjustedHeight
        keysToBook: root.keysToBook
        viewFocused: root.activeFocus
    }

    // ---- Panels ----------------------------------------------------------------

    ReaderSidePanels {
        id: sidePanels
        anchors.fill: parent
        controller: epubController
        book: epubDataModel
        toc: bookToc
        search: bookSearch
        highlightsModel: root.highlightsModel
        panels: root.panels
        localId: root.localId
        chaptersCount: d.chaptersCount
        onJumpRequested: (chapterIndex, positionInBook, fragmentId, startOffset, cfi) => {
            bookPlaces.jump(chapterIndex, positionInBook, fragmentId, startOffset, cfi)
        }
        onBookmarkChosen: bookmark => root.goToBookmark(bookmark)
        onHighlightUpdateRequested: (localId, patch) => root.highlightUpdateRequested(localId, patch)
        onHighlightDeleteRequested: localId => root.highlightDeleteRequested(localId)
        onHighlightTagsEditRequested: localId => root.highlightTagsEditRequested(localId)
        onKeysToPage: pageHolder.forceActiveFocus()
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
        onPresetRequested: key => readerStyles.applyPreset(key)
        onZoomModeChosen: mode => root.fixedZoomMode = mode
        onVerticalScrollingChosen: enabled => {
            // A book that asks for a way of its own keeps the reader's
            // choice for it, apart from the setting of its kind of books.
            if (epubDataModel.scrolledByBook)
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
        webView: pageHolder.webView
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
        onNoteEditRequested: (color, quoteText, note, localId) => choices.editNote(color, quoteText, note, localId)
        onDeleteConfirmationRequested: localId => choices.confirmDeletion(localId)
    }

    ReaderChoices {
        id: choices
        anchors.fill: parent
        onNoteUpdateRequested: (localId, note) => root.highlightUpdateRequested(localId, { "note": note })
        onDeleteRequested: localId => root.highlightDeleteRequested(localId)
    }

    // An address the book gives opens only once the reader agrees.
    LinkConsent {
        id: linkConsent
        gate: pageHolder.userActions
    }

    ReadAloudMessage {
        id: errorDialog
        objectName: "ttsErrorDialog"
    }

    BookErrorMessage {
        id: bookErrorDialog
        objectName: "epubErrorDialog"
        bookTitle: root.title
        failed: d.failed
        tooLarge: d.tooLarge
        stalled: chapterLoading.gaveUp
        closing: d.closing
        onFailureDismissed: root.failureDismissed()
    }
}
