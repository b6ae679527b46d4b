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
    readonly property bool navigationInProgress: pendingPlace.pendingChapterIndex !== -1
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
    readonly property string textCssPropsKey: readerStyles.textCssKey
    readonly property string pageLabel: epubController.readingPosition.pageLabel
    readonly property bool keysToBook: !panels.bookCovered && !contentsPanel.activeFocus && !searchPanel.activeFocus
                                       && !highlightsPanel.activeFocus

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
        bookPlaces.jump(target.chapterIndex, target.pagePositionInBook, "", -1, "")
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
        const at = M.bookmarkShare(bookmark, bookPlaces.bookmarkPlace(bookmark), d.chaptersCount)
        return M.shareOnScreen(at, position.screensInChapter, position.currentScreenInChapter)
    }
    function goToBookmark(bookmark) {
        const target = M.bookmarkTarget(bookmark, d.chaptersCount, epubController.isFixedLayout)
        if (target === null)
            return
        bookPlaces.jump(target.chapterIndex, target.positionInBook, "", -1, target.cfi)
    }
    function settling() { return navigationInProgress }
    function goToHighlight(highlight) {
        const target = M.highlightTarget(highlight, d.chaptersCount, epubController.isFixedLayout)
        if (target === null)
            return
        bookPlaces.jump(target.chapterIndex, -1, "", target.startOffset, target.cfi)
    }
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
        readonly property bool failed: epubDataModel.failed || pageRecovery.failed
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
        onChapterRead: (index, chapterData) => {
            epubController.setSmilEntriesForChapterIndex(index, chapterData.smilEntries)
            // The page comes without its text; while the book is read
            // aloud, the voice has the text of every page shown.
            const tts = epubController.ttsController
            if (tts.isPausedOrPlaying() || tts.synthInProgress)
                epubController.askParagraphsForChapter(index)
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
        viewportWidth: webView.width
        viewportHeight: webView.height
        onSpreadsChanged: Qt.callLater(fixedLayout.refreshFixedSpread)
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
        spreadRowPages: fixedLayout.fixedSpreadRowsActive ? fixedLayout.spreadRowPages() : null
        pageCount: root.pageCount
        epubReady: root.ready
        turnPagesAutomatically: root.turnPagesAutomatically
        audioSource: root.audioSource
        ttsController.localBookId: root.localId

        onChaptersRemoved: {
            fixedLayout.applySpreadRowHeights()
            fixedLayout.forgetUnloadedFlowingPlaces()
        }
        onLoadedChaptersMetaInfoChanged: {
            chapterLoading.updateScreensInChapter()
            bookPlaces.layoutChanged()
        }
        onIsTwoColumnsChanged: Qt.callLater(chapterSizing.updateZoomWidthHeightForChapters, false)
        onIsVerticalScrollingEnabledChanged: {
            if (root.ready)
                chapterLoading.reloadKeepingTextInView()
            // Stored for the kind of books; a book that asks to be scrolled
            // keeps its own (the settings sheet's choice above).
            if (!epubDataModel.scrolledByBook)
                DataStore.settings.updateScrollingModeEpub(isVerticalScrollingEnabled, isFixedLayout)
        }
        onIsRtlChanged: {
            if (!isFixedLayout && loadedChaptersMetaInfo.length > 0)
                chapterLoading.reloadKeepingTextInView()
        }
        onUnloadAllChaptersAndLoadNeededRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            chapterLoading.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onReadingTurnRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            const shown = fixedLayout.fixedViewPage !== -1 ? fixedLayout.fixedViewPage : readingPosition.chapterIndex
            const step = fixedSpreads.spreadIndexOf(chapterIndex) - fixedSpreads.spreadIndexOf(shown)
            if (d.slidesPages && isFixedLayout && (step === 1 || step === -1)) {
                fixedSlide.slide((step < 0) !== isRtl ? "left" : "right")
                return
            }
            chapterLoading.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onUpdateReadingPosition: data => root.updateReadingPosition(data)
        onWaitingForBookReadyFinished: {
            console.log("Reading position waiting timer triggered, loading 0th chapter")
            if (root.ready) {
                const onscreen = onscreenChaptersMetaInfo(loadedChaptersMetaInfo)
                if (onscreen.length === 0) {
                    console.log("waiting for reading position finished, no chapters loaded, loading 0th chapter")
                    if (isFixedLayoutPaginatedMode || isReflowableLayoutPaginatedMode)
                        chapterLoading.unloadAllChaptersAndLoadNeeded(0, -1, "", "", -1)
                    else
                        chapterLoading.loadChapterIndexAtBottom(0)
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
            if (!scrollingInProgress && chapterLoading.hasPendingLoadOrUnloadChapters)
                chapterLoading.loadOrUnloadChapters()
        }
        onScrollPositionXChanged: textHighlightMenuLoader.repositionHighlightMenu()
        onScrollPositionYChanged: textHighlightMenuLoader.repositionHighlightMenu()
        onChapterIndexChanged: {
            if (isFixedLayout && root.fixedZoomMode !== Settings.Off)
                chapterSizing.updateZoomWidthHeightForChapters(false)
        }

        Connections {
            target: epubController.readingPosition
            function onReadingPositionDeferred() { pendingPlace.retryReadingPosition() }
            function onChapterIndexChanged() { pageRecovery.readerMoved(root.ready) }
        }
    }

    // The one way the reader page calls back into the view.
    ReaderBridge {
        id: jsBridge
        chapterProperties: function () { return readerStyles.chapterStartProperties() }
        onPageUnloaded: {
            epubController.loadedChaptersMetaInfo = []
            epubController.triggerLoadedChaptersMetaInfoRefresh()
        }
        onScrolled: (x, y, skip) => chapterLoading.updateScrollingPositionAndCalculateReadingPosition(x, y, skip)
        onPainted: fixedLayout.pagePainted()
        onDocumentLoaded: report => chapterLoading.measureChapter(report)
        onTextSettingsApplied: chapterSizing.updateZoomWidthHeightForChapters(true)
        onTextSelected: selection => textHighlightMenuLoader.showForSelection(selection)
        onHighlightSelected: report => textHighlightMenuLoader.showForHighlight(report)
        onSelectionCleared: textHighlightMenuLoader.closePopupIfNotPicker()
        onLinkClicked: (url, external) => bookPlaces.followLink(url, external)
    }

    PageRecovery {
        id: pageRecovery
        webView: webView
        readingPosition: epubController.readingPosition
        bookFailed: epubDataModel.failed
        onPageDropped: {
            jsBridge.pageLost()
            pendingPlace.forget()
            epubController.scrollingInProgress = false
            epubController.loadedChaptersMetaInfo = []
            epubController.triggerLoadedChaptersMetaInfoRefresh()
        }
        onRestoreRequested: (chapterIndex, positionInBook, cfi) => {
            readerStyles.applyColors()
            chapterLoading.unloadAllChaptersAndLoadNeeded(chapterIndex, positionInBook, cfi, "", -1)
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
        webView: webView
        fixedSpreads: fixedSpreads
        fixedPageSizes: fixedLayout.fixedPageSizes
        scrolledByBook: epubDataModel.scrolledByBook
        pageUp: jsBridge.htmlPageInitialized
        chaptersCount: epubDataModel.chapterCount
        navigationPending: pendingPlace.pendingChapterIndex !== -1
        layoutRunInterval: root.layoutRunInterval
        onRelayoutStarting: textHighlightMenuLoader.closePopup()
        onFlowingPagesToResize: fixedLayout.resizeFlowingPages()
    }

    ChapterLoading {
        id: chapterLoading
        controller: epubController
        book: epubDataModel
        webView: webView
        pending: pendingPlace
        sizing: chapterSizing
        fixed: fixedLayout
        turner: pageTurner
        chaptersCount: d.chaptersCount
        pageUp: jsBridge.htmlPageInitialized
        itemLayouts: epubDataModel.spineLayouts
        declaredPageSizes: epubDataModel.declaredSizes
        onChapterDisplayed: pageHolder.readyForDisplay = true
    }

    PendingPlace {
        id: pendingPlace
        controller: epubController
        loading: chapterLoading
        chaptersCount: d.chaptersCount
        onPlaceAsked: chapterSizing.dropHeldPlace()
    }

    FixedLayout {
        id: fixedLayout
        controller: epubController
        webView: webView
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
        controller: epubController
        fixedSpreads: fixedSpreads
        fixedSlide: fixedSlide
        previousButton: prevChapterButton
        nextButton: nextChapterButton
        loading: chapterLoading
        fixed: fixedLayout
        chaptersCount: d.chaptersCount
        slidesPages: d.slidesPages
    }

    BookPlaces {
        id: bookPlaces
        controller: epubController
        book: epubDataModel
        webView: webView
        history: history
        pending: pendingPlace
        userActions: userActions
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

    Timer {
        id: garbageTimer
        interval: 30000
        repeat: true
        running: true
        onTriggered: webView.runJavaScript("typeof paperloomCollectGarbage === 'function' && paperloomCollectGarbage()",
                                           ReaderScripts.world)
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
            // Made with the first reader's view: the book scheme is served on it.
            profile: EpubStore.readerProfile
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
                chapterSizing.updateZoomWidthHeightForChapters(false)
            }
            onHeightChanged: {
                console.log("web engine view Height changed to: " + height)
                chapterSizing.updateZoomWidthHeightForChapters(false)
            }
            onZoomFactorChanged: chapterSizing.followPageZoom()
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
                if (bookPlaces.navigationAllowed(target, request.isMainFrame))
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
            onRenderProcessTerminated: (terminationStatus, exitCode) => pageRecovery.pageGone(terminationStatus, exitCode,
                                                                                          bookPlaces.place())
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
            following: d.slidesPages && !fixedLayout.canTurnWithin(-1) && !fixedLayout.canTurnWithin(1)
            canSwipe: function (side) { return pageTurner.canSwipe(side) }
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
                const button = pageTurner.pageButtonOn(side)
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
        canTurn: function (side) { return fixedLayout.canSlide(side) }
        onStarted: fixedLayout.slideStarted()
        onShowRequested: side => fixedLayout.showFixedNeighbor(side)
        onFinished: fixedLayout.slideFinished()
        onProvisionalChanged: if (!provisional) fixedLayout.updateFixedReadingPosition()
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
                       || fixedLayout.canTurnWithin(-1)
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
        onClicked: pageTurner.turn(-1)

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
                       || fixedLayout.canTurnWithin(1)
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
        onClicked: pageTurner.turn(1)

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
        onActivated: pageTurner.scrollBy(-webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: prevPageShortcutBySpace
        sequences: ["Shift+Space"]
        enabled: prevPageShortcut.enabled && root.activeFocus
        onActivated: pageTurner.scrollBy(-webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: prevLineShortcut
        sequences: [StandardKey.MoveToPreviousLine]
        enabled: prevPageShortcut.enabled
        onActivated: pageTurner.scrollBy(-epubController.scrollStepY)
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousChar]
        enabled: root.keysToBook && (epubController.isFixedLayout || pageTurner.pageButtonOn("left").enabled)
        onActivated: pageTurner.turnPageTowards("left")
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextChar]
        enabled: root.keysToBook && (epubController.isFixedLayout || pageTurner.pageButtonOn("right").enabled)
        onActivated: pageTurner.turnPageTowards("right")
    }
    Shortcut {
        id: nextPageShortcut
        sequences: [StandardKey.MoveToNextPage]
        enabled: root.keysToBook && !nextChapterButton.enabled
        onActivated: pageTurner.scrollBy(webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: nextPageShortcutBySpace
        sequences: ["Space"]
        enabled: nextPageShortcut.enabled && root.activeFocus
        onActivated: pageTurner.scrollBy(webView.zoomAdjustedHeight)
    }
    Shortcut {
        id: nextLineShortcut
        sequences: [StandardKey.MoveToNextLine]
        enabled: nextPageShortcut.enabled
        onActivated: pageTurner.scrollBy(epubController.scrollStepY)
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
                        bookPlaces.jump(found.chapterIndex, -1, found.fragmentId, -1, "")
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
                        bookPlaces.jump(pageIndex, -1, "", startOffset, "")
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
                    bookPlaces.jump(result.chapterIndex, -1, "", result.startOffset, "")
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
