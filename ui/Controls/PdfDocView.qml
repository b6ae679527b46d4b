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
import "pdfdocview.js" as Doc

// The reader of a PDF book: opens the document through the document service,
// lays its pages out in the one page table (a page or two a row, scrolled or
// turned a row at a time), keeps the history of moves and the reading
// position, zooms, turns pages by keys, arrows, slides and swipes, shows the
// contents, highlights and search panels, makes area highlights, has the
// pages read aloud and keeps the PDF reading settings. It stores nothing
// itself: highlights, positions and settings leave it as signals and writes
// through the settings object.
//
// This file is where the view's parts are put together: its interface (what
// the host gives, what it reads, commands, signals), the page table, the
// page navigator, the document's models and what each part is handed. Each
// concern is a part of its own in pdfdocview/, with the state it owns and a
// short interface at its top; a part reaches another only through the
// handles and signals wired here:
// - PdfDocumentLoading: the document asked for and let go, the service's
//   answers, the rows made of its pages, the busy mark and the message that
//   it cannot be opened;
// - PdfReadingPlace: going to places, Back and Forward, bookmarks and
//   highlights as places, the reading position applied and kept;
// - PdfViewZoom: zoom steps and the scale held, its place kept and stored;
// - PdfViewKeys: the keys that scroll, Home and End;
// - PdfPageArrows: the arrows at the pages' edges and the keys that press
//   them;
// - PdfPageTurns: turns, slides and swipes in pages;
// - PdfAreaHighlight: the page's menu and area highlights;
// - PdfSidePanels: the contents, highlights and search panels;
// - PdfViewSettings: the settings sheet and the stored layout;
// - PdfReadAloud: playing, pausing and the player's state.
FocusScope {
    id: root

    objectName: "pdfDocView"
    focus: true
    Accessible.role: Accessible.Document
    Accessible.name: qsTr("PDF Document")

    required property url source
    required property int remoteId
    required property int localId
    required property string title
    required property string languageCode
    required property var highlightsModel
    required property ListModel highlightColorsModel
    required property var remoteVoicesModel
    required property var filteredVoicesModel
    required property bool hasTtsCapability
    required property ReaderPanels panels

    property real bottomInset: 0
    property bool fullScreen: false

    readonly property bool ready: d._status === PdfStore.Ready
    readonly property int pageCount: tableView.pageCount
    property alias hasPopupActive: d.hasPopupActive
    readonly property bool navigationInProgress: false
    readonly property int currentScreenInChapter: 0
    readonly property int screensInChapter: 0
    property bool hasMedia: false
    property alias currentPage: pageNavigator.currentPage
    property string pageLabel: ""
    property alias backEnabled: pageNavigator.backAvailable
    property alias forwardEnabled: pageNavigator.forwardAvailable
    property alias renderScale: tableView.renderScale
    readonly property real minScale: Doc.minScale(width, height, d._maxPageWidth, d._maxPageHeight)
    readonly property real maxScale: 8
    property alias pageRotation: tableView.pageRotation
    readonly property bool keysToBook: !panels.bookCovered && !sidePanels.focused
    readonly property bool isMediaPlaying: d.isMediaPlaying
    readonly property string listening: "tts"
    readonly property bool isTtsSynthInProgress: tableView.ttsController.synthInProgress

    // The PDF settings that follow the stored object for the view's life.
    readonly property string colorScheme: Doc.colorSchemeOf(DataStore.settings.pdfSettings)
    readonly property var readingTheme: Theme.readingTheme(colorScheme, {})
    readonly property bool turnPagesAutomatically: Doc.autoTurnOf(DataStore.settings.pdfSettings,
                                                                  DataStore.settings.defaultPdfSettings)
    readonly property string pageAnimation: Doc.pageAnimationOf(DataStore.settings.pdfSettings,
                                                                 SystemAnimations.enabled)

    // What the view is made of, for whoever drives it from outside in tests
    // and for the host's own bindings.
    readonly property alias tableView: tableView
    readonly property alias pageNavigator: pageNavigator
    readonly property alias tocModel: tocModel
    readonly property alias textSelectionModel: textSelectionModel
    readonly property alias bookSearch: bookSearch
    readonly property alias pageDebounceTimer: pageDebounceTimer
    readonly property alias settingsLoader: settingsLoader
    readonly property alias errorDialog: documentLoading.errorDialog
    readonly property alias areaHighlight: areaHighlight
    readonly property QtObject privateState: d

    signal highlightColorsRequested()
    signal updateReadingPosition(var data)
    signal highlightCreated(var highlightData)
    signal highlightUpdateRequested(int localId, var highlightNewPatch)
    signal highlightDeleteRequested(int localHighlightId)
    signal highlightTagsEditRequested(int localHighlightId)
    signal voiceNeeded()
    // The person closed the message that the document cannot be opened:
    // the view has nothing to show, and its host may leave it.
    signal failureDismissed()

    LoggingCategory {
        id: lcMPV
        name: "pdf.multipageview"
    }

    QtObject {
        id: d

        property alias _status: documentLoading.status
        property bool hasPopupActive: tableView.textHighlightMenuLoader.active
        property alias _maxPageWidth: documentLoading.maxPageWidth
        property alias _maxPageHeight: documentLoading.maxPageHeight
        property alias _firstPagePointSize: documentLoading.firstPagePointSize
        readonly property PdfPagesModel singlePageModel: documentLoading.singlePageModel
        readonly property PdfPagesModel twoPageModel: documentLoading.twoPageModel
        readonly property alias rowsRevision: documentLoading.rowsRevision
        property alias twoColumns: settingsLoader.twoColumns
        readonly property int minTwoPageWidth: 800
        readonly property bool slidesPages: !tableView.verticalScrollingEnabled && root.pageAnimation !== "none"
        property alias isMediaPlaying: readAloud.playing
        property alias readingPositionTimestamp: readingPlace.readingPositionTimestamp
        readonly property int pageDimTolerance: 40

        property bool completed: false
        // Set once the host closes the view (or the view goes without being
        // closed): nothing of it stays on the window's overlay, and it
        // starts nothing, while the page goes.
        property bool closing: false
        readonly property alias busy: documentLoading.busy
        readonly property alias openError: documentLoading.openError

        function canSwipe(side) {
            return pageTurns.canSwipe(side)
        }

        function turnTowards(side) {
            pageTurns.turnTowards(side)
        }
    }

    // --- Interface -----------------------------------------------------------

    // The place turned to is kept now; from here on the view starts nothing
    // (no wait to keep a place, no document asked for, no answer of the
    // document service taken in, no work of the page table left for later)
    // while its page goes.
    function closeView() {
        console.log(lcMPV, "About to close pdf doc view")
        pageDebounceTimer.flush()
        d.closing = true
        MediaStore.releasePlayer(tableView.playerId)
    }

    function closePopup() {
        tableView.textHighlightMenuLoader.active = false
    }

    function goToLocation(page, location, zoom, recorded) {
        readingPlace.goToLocation(page, location, zoom, recorded)
    }

    function jumpToPosition(valueFromSlider) {
        readingPlace.jumpToPosition(valueFromSlider)
    }

    function goToPosition(progress) {
        readingPlace.goToPosition(progress)
    }

    function applyReadingPosition(page) {
        readingPlace.applyReadingPosition(page)
    }

    function bookmarkHere() {
        return readingPlace.bookmarkHere(root.pageLabel)
    }

    function bookmarkInView(bookmark) {
        return readingPlace.bookmarkInView(bookmark)
    }

    function goToBookmark(bookmark) {
        readingPlace.goToBookmark(bookmark)
    }

    function goToHighlight(highlight) {
        readingPlace.goToHighlight(highlight)
    }

    function goToHighlightAt(pageIndex, startX, invertedY) {
        readingPlace.goToHighlightAt(pageIndex, startX, invertedY)
    }

    function back() {
        readingPlace.back()
    }

    function forward() {
        readingPlace.forward()
    }

    function zoomIn() {
        viewZoom.zoomIn()
    }

    function zoomOut() {
        viewZoom.zoomOut()
    }

    function resetScale() {
        viewZoom.reset()
    }

    function openSearch() {
        sidePanels.openSearch()
    }

    function searchFor(text) {
        const query = Doc.searchText(text)
        if (query === "")
            return
        sidePanels.searchFor(query)
    }

    function chapterTitleAt(page, location) {
        const path = tocModel.chapterPath(page, location)
        return path.length > 0 ? path[path.length - 1] : ""
    }

    function startPlayingMedia() {
        readAloud.start()
    }

    function pausePlayingMedia() {
        readAloud.pause()
    }

    function startPreviousMedia() {
        readAloud.previous()
    }

    function startNextMedia() {
        readAloud.next()
    }

    function setTurnPagesAutomatically(turnPagesAutomatically) {
        DataStore.settings.updatePdfSettingsWithEntries({ "auto_turn_pages": turnPagesAutomatically })
    }

    // --- Document ------------------------------------------------------------

    onSourceChanged: {
        if (d.completed && !d.closing)
            documentLoading.request()
    }

    Component.onCompleted: {
        settingsLoader.restore()
        d.completed = true
        documentLoading.request()
    }

    Component.onDestruction: {
        // Before the document goes, while its pages are still counted.
        pageDebounceTimer.flush()
        d.closing = true
        documentLoading.release()
    }

    TableOfContentsModel {
        id: tocModel
    }

    PdfTextSelectionModel {
        id: textSelectionModel
        onRequestRectsForPlainTextOffsets: (pageIndex, plainTextOffsets, pageData) => {
            PdfStore.requestRectsForPlainTextOffsets(root.source, pageIndex, plainTextOffsets, pageData)
        }
    }

    PdfDocumentLoading {
        id: documentLoading
        anchors.fill: parent
        view: root
        source: root.source
        title: root.title
        tableView: tableView
        pageNavigator: pageNavigator
        tocModel: tocModel
        textSelectionModel: textSelectionModel
        closing: d.closing
        onOpened: readingPlace.opened()
        onFailed: readingPlace.failed()
        onFailureDismissed: root.failureDismissed()
    }

    // --- Navigation ----------------------------------------------------------

    PdfPageNavigator {
        id: pageNavigator

        property bool jumping: false
        property int previousPage: 0

        function calculateCurrentChapterPath(location) {
            const path = tocModel.chapterPath(currentPage, location)
            if (path.length > 0)
                root.pageLabel = path[path.length - 1]
        }

        onJumped: current => readingPlace.show(current)
        onCurrentLocationChanged: location => calculateCurrentChapterPath(location)
        onCurrentPageChanged: {
            console.log(lcMPV, "pageNavigator: currentPage changed to ", currentPage,
                        "    currentLocation: ", currentLocation)
            // Also when the place is the same on the new page: the label
            // belongs to the page as much as to the place.
            if (currentLocation.x === -1 || currentLocation.y === -1)
                calculateCurrentChapterPath(Qt.point(0, 0))
            else
                calculateCurrentChapterPath(currentLocation)
        }
    }

    PositionSaveTimer {
        id: pageDebounceTimer
        closed: d.closing
        onTriggered: {
            console.log(lcMPV, "Page change timer expired, ready to send page changes")
            const record = readingPlace.record()
            if (record)
                root.updateReadingPosition(record)
        }
    }

    PdfReadingPlace {
        id: readingPlace
        tableView: tableView
        pageNavigator: pageNavigator
        textSelectionModel: textSelectionModel
        saveTimer: pageDebounceTimer
        status: d._status
    }

    // --- The page table ------------------------------------------------------

    PdfViewKeys {
        id: viewKeys
        tableView: tableView
        pageNavigator: pageNavigator
        saveTimer: pageDebounceTimer
        previousArrowEnabled: pageArrows.previous.enabled
        nextArrowEnabled: pageArrows.next.enabled
        keysToBook: root.keysToBook
        viewFocused: root.activeFocus
        pageDimTolerance: d.pageDimTolerance
    }

    PdfTableView {
        id: tableView
        objectName: "pdfTableView"

        anchors.fill: parent
        anchors.leftMargin: 2 + root.panels.insetLeft
        anchors.rightMargin: root.panels.insetRight
        anchors.bottomMargin: root.bottomInset
        enabled: !root.panels.bookCovered && !d.closing
        closing: d.closing

        isTwoColumns: d.twoColumns === true || d.twoColumns === false ? d.twoColumns
                                                                      : width >= d.minTwoPageWidth
        holdsPosition: pageTurns.provisional
        slidesReadingTurns: d.slidesPages
        // Item.focusPolicy arrives after Qt 6.4: Tab reaches the table through
        // activeFocusOnTab, and the table takes the focus itself on a press.
        focus: true
        activeFocusOnTab: true
        keyNavigationEnabled: false
        // The table's own accessible object has no name: while it holds the
        // keyboard a screen reader is told of the book by its title.
        Accessible.role: Accessible.Document
        Accessible.name: root.title !== "" ? root.title : qsTr("PDF Document")
        readingTheme: root.readingTheme
        turnPagesAutomatically: root.turnPagesAutomatically
        remoteId: root.remoteId
        localId: root.localId
        source: root.source
        languageCode: root.languageCode
        minScale: root.minScale
        maxScale: root.maxScale
        docStatus: d._status
        maxPageWidth: d._maxPageWidth
        maxPageHeight: d._maxPageHeight
        textSelectionModel: root.textSelectionModel
        pdfPageNavigator: pageNavigator
        highlightsModel: root.highlightsModel
        tocModel: root.tocModel
        remoteVoicesModel: root.remoteVoicesModel
        hasTtsCapability: root.hasTtsCapability
        filteredVoicesModel: root.filteredVoicesModel
        pagesModel: isTwoColumns ? d.twoPageModel : d.singlePageModel
        highlightColorsModel: root.highlightColorsModel
        rotationNorm: Doc.rotationNorm(root.pageRotation)
        firstPagePointSize: d._status === PdfStore.Ready ? d._firstPagePointSize : Qt.size(1, 1)

        onReadingPositionUpdateRequested: pageDebounceTimer.restart()
        onGoToLocationRequested: (page, location, zoom, recorded) => {
            tableView.later(() => root.goToLocation(page, location, zoom, recorded))
        }
        onHighlightCreatedRequested: highlightData => root.highlightCreated(highlightData)
        onHighlightUpdateRequested: (localId, highlightNewPatch) => root.highlightUpdateRequested(localId, highlightNewPatch)
        onHighlightDeleteRequested: localId => root.highlightDeleteRequested(localId)
        onHighlightTagsEditRequested: localId => root.highlightTagsEditRequested(localId)
        onSearchRequested: text => root.searchFor(text)
        onVoiceNeeded: {
            d.isMediaPlaying = false
            root.voiceNeeded()
        }
        onReadingTurnRequested: row => pageTurns.slide(row > tableView.paginatedRow() ? "right" : "left")
        onVerticalScrollingEnabledChanged: DataStore.settings.updateScrollingModePdf(verticalScrollingEnabled)
        onIsOddSpreadChanged: {
            DataStore.settings.updatePdfSettingsWithEntries({ "spreads": isOddSpread ? "odd" : "even" })
            documentLoading.repopulateTwoPageModel()
            resetView()
        }
        onZoomModeChanged: DataStore.settings.updatePdfZoomMode(zoomMode)
        onRenderScaleChanged: viewZoom.scaleChanged()
        onAreaHighlightRequested: (pageIndex, page, area) => areaHighlight.start(pageIndex, page, area)
        onPageMenuRequested: (pageIndex, page, position) => areaHighlight.openPageMenu(pageIndex, page, position)

        Connections {
            target: tableView.textHighlightMenuLoader
            function onHighlightColorsRequested() {
                root.highlightColorsRequested()
            }
        }
    }

    PdfViewZoom {
        id: viewZoom
        tableView: tableView
        pageNavigator: pageNavigator
        minScale: root.minScale
        maxScale: root.maxScale
    }

    // --- Slides and swipes ---------------------------------------------------

    PdfPageTurns {
        id: pageTurns
        anchors.fill: parent
        tableView: tableView
        saveTimer: pageDebounceTimer
        panels: root.panels
        slidesPages: d.slidesPages
        paper: root.ThemeScope.color.surface
    }

    // --- Area highlights -----------------------------------------------------

    PdfAreaHighlight {
        id: areaHighlight
        objectName: "areaHighlight"
        anchors.fill: parent
        tableView: tableView
        tocModel: tocModel
        source: root.source
        highlightColorsModel: root.highlightColorsModel
        onHighlightCreated: record => root.highlightCreated(record)
        onHighlightColorsRequested: root.highlightColorsRequested()
    }

    // --- Arrows --------------------------------------------------------------

    PdfPageArrows {
        id: pageArrows
        anchors.fill: parent
        tableView: tableView
        panels: root.panels
        bottomInset: root.bottomInset
        fullScreen: root.fullScreen
        keysToBook: root.keysToBook
        viewFocused: root.activeFocus
        rowsRevision: d.rowsRevision
        pageDimTolerance: d.pageDimTolerance
        onTurnRequested: side => pageTurns.turnTowards(side)
    }

    // --- Panels --------------------------------------------------------------

    PdfSearch {
        id: bookSearch
        source: root.source
        onQueryChanged: tableView.searchResult = null
    }

    PdfSidePanels {
        id: sidePanels
        anchors.fill: parent
        panels: root.panels
        tableView: tableView
        pageNavigator: pageNavigator
        tocModel: tocModel
        highlightsModel: root.highlightsModel
        search: bookSearch
        localId: root.localId
        chapterTitleAt: (page, location) => root.chapterTitleAt(page, location)
        onLocationChosen: (pageIndex, location) => {
            root.goToLocation(pageIndex, location, -1)
            pageDebounceTimer.restart()
        }
        onBookmarkChosen: bookmark => {
            root.goToBookmark(bookmark)
            pageDebounceTimer.restart()
        }
        onHighlightChosen: (pageIndex, startX, invertedY) => {
            root.goToHighlightAt(pageIndex, startX, invertedY)
            pageDebounceTimer.restart()
        }
        onResultChosen: result => {
            tableView.searchResult = result
            root.goToLocation(result.chapterIndex, Doc.resultCorner(result.rects), -1, false)
            pageDebounceTimer.restart()
        }
        onHighlightUpdateRequested: (localHighlightId, patch) => root.highlightUpdateRequested(localHighlightId, patch)
        onHighlightDeleteRequested: localHighlightId => root.highlightDeleteRequested(localHighlightId)
        onHighlightTagsEditRequested: localHighlightId => root.highlightTagsEditRequested(localHighlightId)
    }

    // --- Settings sheet ------------------------------------------------------

    PdfViewSettings {
        id: settingsLoader
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: root.panels.top
        anchors.bottom: parent.bottom
        tableView: tableView
        panels: root.panels
        colorScheme: root.colorScheme
        pageAnimation: root.pageAnimation
        onZoomInRequested: root.zoomIn()
        onZoomOutRequested: root.zoomOut()
    }

    // --- Read-aloud ----------------------------------------------------------

    PdfReadAloud {
        id: readAloud
        tableView: tableView
        textSelectionModel: textSelectionModel
        source: root.source
    }
}
