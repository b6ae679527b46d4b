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
    readonly property bool keysToBook: !panels.bookCovered && !contentsPanel.activeFocus
                                       && !searchPanel.activeFocus && !highlightsPanel.activeFocus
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
    readonly property alias errorDialog: errorDialog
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

        property int _status: PdfStore.Null
        property bool hasPopupActive: tableView.textHighlightMenuLoader.active
        property real _maxPageWidth: 0
        property real _maxPageHeight: 0
        property size _firstPagePointSize: Qt.size(0, 0)
        readonly property PdfPagesModel singlePageModel: PdfPagesModel {}
        readonly property PdfPagesModel twoPageModel: PdfPagesModel {}
        // Bumped whenever the row lists are rebuilt, so that bindings over
        // the rows (the arrows) are evaluated again.
        property int rowsRevision: 0
        property var twoColumns: false
        readonly property int minTwoPageWidth: 800
        readonly property bool slidesPages: !tableView.verticalScrollingEnabled && root.pageAnimation !== "none"
        property int slideOrigin: 0
        property bool awaitingDrawn: false
        property bool isMediaPlaying: false
        property date readingPositionTimestamp: new Date(0)
        readonly property int pageDimTolerance: 40

        // The document asked for last, let go before another is asked for.
        property url requestedSource: ""
        property bool completed: false
        // A reading position applied while the document opens: the newest
        // one waits for the document.
        property var pendingPosition: null
        // Set once the host closes the view: nothing of it stays on the
        // window's overlay while the page goes.
        property bool closing: false
        readonly property bool busy: !closing && (_status === PdfStore.Null || _status === PdfStore.Loading)
        // Why the document could not be opened: the PDF library's code, 0
        // while none came.
        property int openError: 0

        function repopulateTwoPageModel() {
            twoPageModel.setData(Doc.twoPageRows(tableView.pageCount, tableView.isOddSpread))
            rowsRevision++
        }

        function requestDocument() {
            releaseDocument()
            _status = PdfStore.Null
            openError = 0
            requestedSource = root.source
            // Held open by another view: opened afresh, so that this view
            // hears it (every view of the URL takes the new answers).
            if (Doc.retainDocument(requestedSource) > 0)
                PdfStore.closeDocument(requestedSource)
            PdfStore.requestDocument(root.localId, root.remoteId, root.source)
        }

        function releaseDocument() {
            if (requestedSource.toString() === "")
                return
            if (Doc.releaseDocument(requestedSource))
                PdfStore.closeDocument(requestedSource)
            requestedSource = ""
        }

        function bookmarkPage(bookmark) {
            return Doc.bookmarkPage(bookmark)
        }

        // After a place chosen in a panel: the panel gives way to the book
        // and the page table takes the keyboard, also beside a docked
        // panel, so that the keys turn the pages again.
        function backToBook() {
            root.panels.dismiss()
            tableView.forceActiveFocus()
        }
        // A panel hidden with the keyboard inside would keep it there, out
        // of sight, and the keys from the book.
        function releaseKeysOf(panel) {
            if (!panel.shown && panel.activeFocus)
                tableView.forceActiveFocus()
        }

        function checkDrawn() {
            if (awaitingDrawn && tableView.pagesDrawn()) {
                awaitingDrawn = false
                pageSlide.shown()
            }
        }

        function _rowTowards(side) {
            const base = pageSlide.sliding ? slideOrigin : tableView.paginatedRow()
            return side === "right" ? base + 1 : base - 1
        }

        function canTurn(side) {
            const row = _rowTowards(side)
            return row >= 0 && row < tableView.paginatedRowCount()
        }

        function canSwipe(side) {
            const row = _rowTowards(side)
            if (row < 0 || row >= tableView.paginatedRowCount())
                return false
            if (tableView.pageHolderWidth <= tableView.width + 1)
                return true
            // While the pages slide the table shows the neighbouring row from
            // its left edge: the edge of the row the swipe began on is no
            // longer there to read, so the turn is let through.
            if (pageSlide.sliding)
                return true
            if (side === "left")
                return tableView.contentX <= 1
            return tableView.contentX + tableView.width >= tableView.pageHolderWidth - 1
        }

        // A turn by key, arrow or swipe is the reader's: the place it
        // comes to is kept once the turn has settled.
        function turnTowards(side) {
            if (slidesPages)
                pageSlide.slide(side)
            else if (side === "right")
                tableView.switchToNextPageIfPossible()
            else
                tableView.switchToPreviousPageIfPossible()
            pageDebounceTimer.restart()
        }

        // Left and Right: across the pages while more of them lies that
        // way. In the scrolled layout, with nothing left to scroll there,
        // they turn to the row before or after the one at the top, as the
        // EPUB and comic readers turn their pages; in pages, the arrows'
        // own keys turn (below).
        function stepOrTurnAcross(step) {
            if (!tableView.verticalScrollingEnabled
                    || !Doc.atSideEdge(step, tableView.contentX, tableView.width, tableView.contentWidth,
                                       pageDimTolerance)) {
                tableView.stepBy(step, 0)
                return
            }
            const rows = tableView.isTwoColumns ? Doc.twoPageRows(tableView.pageCount, tableView.isOddSpread)
                                                : Doc.singlePageRows(tableView.pageCount)
            const page = Doc.pageOfRowFrom(rows, pageNavigator.currentPage, step)
            if (page < 0)
                return
            // Not a jump: Back does not return from it, as from no turn.
            pageNavigator.update(page, Qt.point(0, 0), tableView.renderScale)
            pageNavigator.previousPage = page
            tableView.showRowFromTop(tableView.getCellYOfPageIndex(page))
            pageDebounceTimer.restart()
        }

        // Home and End: the first or the last page, shown from its top at
        // once, also where turns slide. Like a turn it is no jump: Back does
        // not return from it, as in the comic reader; the place is kept.
        function showEndPage(last) {
            const count = tableView.pageCount
            if (count <= 0)
                return
            const page = last ? count - 1 : 0
            const row = tableView.getCellYOfPageIndex(page)
            if (tableView.verticalScrollingEnabled) {
                pageNavigator.update(page, Qt.point(0, 0), tableView.renderScale)
                pageNavigator.previousPage = page
                tableView.showRowFromTop(row)
            } else {
                tableView.showPaginatedRow(row)
            }
            pageDebounceTimer.restart()
        }

        function applyPosition(position) {
            root.goToLocation(position.chapter_index, Qt.point(-1, -1), tableView.renderScale, false)
        }
    }

    // --- Interface -----------------------------------------------------------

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
        if (tableView.rows === 0) {
            tableView.pendingRow = page
            tableView.pendingLocation = location
            tableView.pendingZoom = zoom
            tableView.pendingRecorded = recorded !== false
            return
        }
        if (zoom > 0) {
            pageNavigator.jumping = true
            if (Math.abs(tableView.renderScale - zoom) > Number.EPSILON) {
                tableView.renderScale = zoom
                tableView.resetZoomMode()
            }
            pageNavigator.jumping = false
        }
        if (recorded === false) {
            pageNavigator.update(page, location, zoom)
            pageNavigator.show({ "page": page, "location": location, "zoom": zoom, "rectangles": [] })
            return
        }
        pageNavigator.jump(page, location, zoom)
    }

    function jumpToPosition(valueFromSlider) {
        const page = valueFromSlider - 1
        if (page !== pageNavigator.currentPage)
            goToPosition(page)
    }

    function goToPosition(progress) {
        if (progress >= 0 && progress < tableView.pageCount) {
            if (progress === pageNavigator.currentPage)
                return
            goToLocation(progress, Qt.point(-1, -1), 0)
            pageDebounceTimer.restart()
            return
        }
        console.error(lcMPV, "Invalid progress value: ", progress, " for page count: ", tableView.pageCount)
    }

    function applyReadingPosition(page) {
        if (!page)
            return
        if (typeof page.chapter_index === "number" && page.chapter_index !== 0
                && page.chapter_index === pageNavigator.currentPage)
            return
        if (d._status === PdfStore.Ready) {
            const time = Doc.positionTime(page)
            if (time !== null && d.readingPositionTimestamp.getTime() < time.getTime())
                d.applyPosition(page)
            return
        }
        // Asked for and not open yet: the newest position waits for the
        // document, whichever order they come in.
        if (d._status === PdfStore.Loading || d._status === PdfStore.Null)
            d.pendingPosition = Doc.newerPosition(d.pendingPosition, page)
    }

    function bookmarkHere() {
        return Doc.bookmarkPlace(root.pageLabel, pageNavigator.currentPage, tableView.pageCount)
    }

    function bookmarkInView(bookmark) {
        const p = d.bookmarkPage(bookmark)
        if (p < 0 || p >= tableView.pageCount)
            return false
        if (tableView.isTwoColumns)
            return tableView.getCellYOfPageIndex(p) === tableView.getCellYOfPageIndex(pageNavigator.currentPage)
        return p === pageNavigator.currentPage
    }

    function goToBookmark(bookmark) {
        const p = d.bookmarkPage(bookmark)
        if (p >= 0 && p < tableView.pageCount)
            goToLocation(p, Qt.point(-1, -1), 0)
    }

    function goToHighlight(highlight) {
        if (!highlight)
            return
        const p = typeof highlight.chapter_index === "number" ? highlight.chapter_index : 0
        if (p < 0 || p >= tableView.pageCount)
            return
        if (typeof highlight.start_x !== "number" || typeof highlight.start_y !== "number") {
            goToLocation(p, Qt.point(-1, -1), 0)
            return
        }
        goToHighlightAt(p, highlight.start_x, highlight.start_y)
    }

    function goToHighlightAt(pageIndex, startX, invertedY) {
        const startY = tableView.pagePointSize(pageIndex).height - invertedY
        const known = textSelectionModel.pageRectsForPage(pageIndex)
        if (known && known.bounds && known.bounds.length > 0) {
            goToLocation(pageIndex, textSelectionModel.topLeftOfTextSelection(pageIndex, Qt.point(startX, startY)), -1)
            return
        }
        const handler = function (readyPage, selectionData) {
            if (readyPage !== pageIndex)
                return
            textSelectionModel.pageTextRectsReady.disconnect(handler)
            root.goToLocation(pageIndex, textSelectionModel.topLeftOfTextSelection(pageIndex, Qt.point(startX, startY)), -1)
        }
        textSelectionModel.pageTextRectsReady.connect(handler)
        goToLocation(pageIndex, Qt.point(startX, startY), -1)
    }

    // Back and Forward, like a search hit or an entry chosen in a panel,
    // take the reader to a place to read on from: it is kept as the reading
    // position once the move has settled, as a turn's is, so that the book
    // opens there next time.
    function back() {
        pageNavigator.back()
        pageDebounceTimer.restart()
    }

    function forward() {
        pageNavigator.forward()
        pageDebounceTimer.restart()
    }

    function zoomIn() {
        d_zoom.to(Doc.zoomStep(d_zoom.shownScale(), 1))
    }

    function zoomOut() {
        d_zoom.to(Doc.zoomStep(d_zoom.shownScale(), -1))
    }

    function resetScale() {
        d_zoom.to(1)
    }

    function openSearch() {
        panels.open("search")
        searchLoader.active = true
        if (searchLoader.item)
            searchLoader.item.focusField()
    }

    function searchFor(text) {
        const query = Doc.searchText(text)
        if (query === "")
            return
        panels.open("search")
        searchLoader.active = true
        if (searchLoader.item)
            searchLoader.item.searchFor(query)
    }

    function chapterTitleAt(page, location) {
        const path = tocModel.chapterPath(page, location)
        return path.length > 0 ? path[path.length - 1] : ""
    }

    function startPlayingMedia() {
        d.isMediaPlaying = true
        if (MediaStore.isPaused(tableView.playerId)) {
            tableView.ttsController.unPauseTts()
            return
        }
        console.log(lcMPV, "startPlayingMedia: tts controller player id is the same as the current player id")
        tableView.ttsController.startTtsFromReadingPosition()
    }

    function pausePlayingMedia() {
        d.isMediaPlaying = false
        tableView.ttsController.cancelPendingStart()
        MediaStore.pause(tableView.playerId)
    }

    function startPreviousMedia() {
        tableView.ttsController.playPreviousSentence()
    }

    function startNextMedia() {
        tableView.ttsController.playNextSentence()
    }

    function setTurnPagesAutomatically(turnPagesAutomatically) {
        DataStore.settings.updatePdfSettingsWithEntries({ "auto_turn_pages": turnPagesAutomatically })
    }

    QtObject {
        id: d_zoom
        // The scale a step starts from is the one the page is shown at. In a
        // fitted mode that is the fitted scale, not the free scale kept for
        // Off, which may lie far below it: stepping from that one, "larger"
        // would shrink the page.
        function shownScale() {
            if (tableView.zoomMode === Settings.Off)
                return tableView.renderScale
            const page = Math.max(0, Math.min(pageNavigator.currentPage, tableView.pageCount - 1))
            const scale = tableView.effectiveRenderScalesForPages([page])[0]
            return scale > 0 && isFinite(scale) ? scale : tableView.renderScale
        }
        function to(scale) {
            const p = Qt.point(tableView.contentX, tableView.contentY)
            tableView.updateMousePositionInCellAndPdfPage(p)
            tableView.scaleContentsAroundPoint(p, scale)
        }
    }

    // --- Document ------------------------------------------------------------

    onSourceChanged: {
        if (d.completed)
            d.requestDocument()
    }

    Component.onCompleted: {
        // The PDF layout, once: the stored object over the defaults. Each
        // step that changes the table writes the value back through its
        // change handler.
        const combined = DataStore.settings.combinedPdfSettings()
        tableView.isOddSpread = Doc.restoredSpreadsOdd(combined)
        d.twoColumns = Doc.restoredTwoColumns(combined)
        tableView.renderScale = typeof combined["scale"] === "number" ? combined["scale"] : 1
        tableView.verticalScrollingEnabled = combined["scrolling_view"] !== false
        tableView.zoomMode = DataStore.settings.scaleModeFromString(Doc.restoredScaleMode(combined))
        d.completed = true
        d.requestDocument()
    }

    Component.onDestruction: {
        // Before the document goes, while its pages are still counted.
        pageDebounceTimer.flush()
        d.closing = true
        d.releaseDocument()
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

    Connections {
        target: PdfStore

        function onDocumentLoading(url, status) {
            if (!Utils.areUrlsEqual(url, root.source))
                return
            d._status = status
        }

        function onDocumentReady(url, data, status) {
            if (!Utils.areUrlsEqual(url, root.source))
                return
            // A failed open carries no pages and a load code in place of a
            // status: it is an error, whatever the code.
            if (!data || data.pageCount === undefined) {
                d._status = PdfStore.Error
                d.pendingPosition = null
                return
            }
            d._status = status >= PdfStore.Null && status <= PdfStore.Error ? status : PdfStore.Error
            tableView.pageCount = data.pageCount
            d._firstPagePointSize = data.firstPagePointSize
            d._maxPageHeight = data.maxPageHeight
            d._maxPageWidth = data.maxPageWidth
            tableView.pageSizes = data.pageSizes
            if (status === PdfStore.Ready)
                PdfStore.requestTableOfContents(root.source)
            d.singlePageModel.clearData()
            d.singlePageModel.setData(Doc.singlePageRows(data.pageCount))
            d.repopulateTwoPageModel()
            if (d.pendingPosition !== null) {
                const position = d.pendingPosition
                d.pendingPosition = null
                d.applyPosition(position)
            }
        }

        function onError(url, status) {
            if (!Utils.areUrlsEqual(url, root.source))
                return
            console.log(lcMPV, "doc error code: ", status, "    url: ", url)
            // While it opens, the code says why it could not be opened.
            if (d._status !== PdfStore.Ready)
                d.openError = status
            if (status === PdfStore.Error) {
                d._status = PdfStore.Error
                d.singlePageModel.clearData()
                d.twoPageModel.clearData()
                d.rowsRevision++
            }
        }

        function onPageRectsReady(url, pageIndex, customSelectionData) {
            if (Utils.areUrlsEqual(url, root.source))
                textSelectionModel.setPageRectsForPage(pageIndex, customSelectionData)
        }

        function onPageSentencesDataReady(url, pageIndex, sentencesSelectionData) {
            if (!Utils.areUrlsEqual(url, root.source))
                return
            textSelectionModel.setPageSentencesForPage(pageIndex, sentencesSelectionData)
            tableView.ttsController.setParagraphsForChapter(pageIndex, sentencesSelectionData.paragraphData)
        }

        function onTableOfContentsReady(url, toc) {
            if (!Utils.areUrlsEqual(url, root.source))
                return
            tocModel.setData(toc)
            let location = pageNavigator.currentLocation
            if (location.x === -1 || location.y === -1)
                location = Qt.point(0, 0)
            pageNavigator.calculateCurrentChapterPath(location)
        }

        function onTextSelectionRectsReady(url, pageIndex, start, end, textSelection) {
            if (!Utils.areUrlsEqual(url, root.source))
                return
            textSelectionModel.setTextSelection(pageIndex, textSelection)
            if (tableView.waitingHighlightMenu && textSelectionModel.hasAnyTextSelection())
                tableView.textHighlightMenuLoader.requestMenuForNewHighlight()
        }

        function onRectsForPlainTextOffsetsReady(url, pageIndex, rectsMap) {
            if (Utils.areUrlsEqual(url, root.source))
                textSelectionModel.setRectsForPlainTextOffsets(pageIndex, rectsMap)
        }
    }

    Loader {
        id: loadingPopupLoader
        objectName: "loadingPopupLoader"
        // The popup lies on the window's overlay, outside the view: it is
        // there only while the view itself shows.
        active: d.busy && root.visible
        sourceComponent: Popup {
            objectName: "pdfLoadingPopup"
            parent: Overlay.overlay
            x: 0
            y: 0
            width: root.width
            height: root.height
            modal: false
            closeButtonVisible: false
            closePolicy: Popup.NoAutoClose
            visible: d.busy

            LoadingAnimation {
                objectName: "pdfLoadingAnimation"
                anchors.centerIn: parent
            }
        }
    }

    BookMessage {
        id: errorDialog
        objectName: "pdfErrorDialog"
        readonly property bool failed: d._status === PdfStore.Error
        // As wide as the other readers' messages, the words wrapped in it.
        width: Math.min(parent ? parent.width - 2 * Theme.spacing.l : 480, 480)
        title: qsTr("Error")

        onFailedChanged: failed ? open() : close()
        onClosed: {
            if (failed && !d.closing)
                root.failureDismissed()
        }
        Component.onCompleted: {
            if (failed)
                open()
        }

        ColumnLayout {
            anchors.fill: parent
            Label {
                objectName: "pdfErrorText"
                Layout.fillWidth: true
                // What is wrong, in words: the PDF library's codes mean
                // nothing to the reader, and a title alone reads like one.
                text: Doc.isLockedError(d.openError)
                      ? qsTr("“%1” can't be opened: it is locked with a password.").arg(root.title)
                      : qsTr("“%1” can't be opened: its file is damaged or isn't a PDF.").arg(root.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }

    // --- Navigation ----------------------------------------------------------

    PdfPageNavigator {
        id: pageNavigator

        property bool jumping: false
        property int previousPage: 0

        function show(current) {
            jumping = true
            if (current.zoom > 0 && Math.abs(tableView.renderScale - current.zoom) > Number.EPSILON) {
                tableView.renderScale = current.zoom
                tableView.resetZoomMode()
            }
            const s = tableView.renderScale
            const m = tableView.jumpLocationMargin
            const row = tableView.getCellYOfPageIndex(current.page)
            if (tableView.verticalScrollingEnabled) {
                const cell = Qt.point(0, row)
                const location = current.location
                if (location.y < 0) {
                    const previous = tableView.itemAtCell(Qt.point(0, tableView.getCellYOfPageIndex(previousPage)))
                    const yOffset = previous ? tableView.contentY - previous.y : 0
                    tableView.forceViewAtCellAndOffset(cell, Qt.point(0, yOffset))
                } else if (current.rectangles && current.rectangles.length > 0) {
                    const r = current.rectangles[0]
                    tableView.forceViewAtCellAndOffset(cell, Qt.point(0, 0),
                                                       Qt.rect(r.x * s - m.x, r.y * s - m.y,
                                                               r.width * s + 2 * m.x, r.height * s + 2 * m.y))
                } else {
                    tableView.forceViewAtCellAndOffset(cell, Qt.point(location.x * s - m.x, location.y * s - m.y))
                }
            } else {
                tableView.switchToPageAtCellYInPaginatedMode(row)
            }
            jumping = false
            previousPage = current.page
        }

        function calculateCurrentChapterPath(location) {
            const path = tocModel.chapterPath(currentPage, location)
            if (path.length > 0)
                root.pageLabel = path[path.length - 1]
        }

        onJumped: current => show(current)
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
        onTriggered: {
            console.log(lcMPV, "Page change timer expired, ready to send page changes")
            if (tableView.pageCount <= 0)
                return
            const now = new Date()
            d.readingPositionTimestamp = now
            root.updateReadingPosition(Doc.readingPositionRecord(pageNavigator.currentPage, tableView.pageCount, now))
        }
    }

    // --- The page table ------------------------------------------------------

    // The sixteen keys: eight of the view that scroll, and four in each arrow
    // that turn through it; each pair's conditions exclude each other. Home
    // and End (with or without Ctrl) go to the first and the last page.
    Shortcut {
        id: prevPageShortcut
        sequences: [StandardKey.MoveToPreviousPage]
        enabled: root.keysToBook && !prevIdxButton.enabled
        onActivated: tableView.jumpBackByHeight()
    }
    Shortcut {
        id: prevPageShortcutBySpace
        sequences: ["Shift+Space"]
        enabled: root.keysToBook && !prevIdxButton.enabled && root.activeFocus
        onActivated: tableView.jumpBackByHeight()
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousLine]
        enabled: prevPageShortcut.enabled
        onActivated: tableView.stepBy(0, -1)
    }
    Shortcut {
        id: scrollLeftShortcut
        sequences: [StandardKey.MoveToPreviousChar]
        enabled: prevPageShortcut.enabled
        onActivated: d.stepOrTurnAcross(-1)
    }
    Shortcut {
        id: nextPageShortcut
        sequences: [StandardKey.MoveToNextPage]
        enabled: root.keysToBook && !nextIdxButton.enabled
        onActivated: tableView.jumpForwardByHeight()
    }
    Shortcut {
        id: nextPageShortcutBySpace
        sequences: ["Space"]
        enabled: root.keysToBook && !nextIdxButton.enabled && root.activeFocus
        onActivated: tableView.jumpForwardByHeight()
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextLine]
        enabled: nextPageShortcut.enabled
        onActivated: tableView.stepBy(0, 1)
    }
    Shortcut {
        id: scrollRightShortcut
        sequences: [StandardKey.MoveToNextChar]
        enabled: nextPageShortcut.enabled
        onActivated: d.stepOrTurnAcross(1)
    }

    Shortcut {
        objectName: "firstPageShortcut"
        sequences: ["Home", StandardKey.MoveToStartOfDocument]
        enabled: root.keysToBook
        onActivated: d.showEndPage(false)
    }
    Shortcut {
        objectName: "lastPageShortcut"
        sequences: ["End", StandardKey.MoveToEndOfDocument]
        enabled: root.keysToBook
        onActivated: d.showEndPage(true)
    }

    PdfTableView {
        id: tableView
        objectName: "pdfTableView"

        anchors.fill: parent
        anchors.leftMargin: 2 + root.panels.insetLeft
        anchors.rightMargin: root.panels.insetRight
        anchors.bottomMargin: root.bottomInset
        enabled: !root.panels.bookCovered

        isTwoColumns: d.twoColumns === true || d.twoColumns === false ? d.twoColumns
                                                                      : width >= d.minTwoPageWidth
        holdsPosition: pageSlide.provisional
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
            Qt.callLater(root.goToLocation, page, location, zoom, recorded)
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
        onReadingTurnRequested: row => pageSlide.slide(row > tableView.paginatedRow() ? "right" : "left")
        onVerticalScrollingEnabledChanged: DataStore.settings.updateScrollingModePdf(verticalScrollingEnabled)
        onIsOddSpreadChanged: {
            DataStore.settings.updatePdfSettingsWithEntries({ "spreads": isOddSpread ? "odd" : "even" })
            d.repopulateTwoPageModel()
            resetView()
        }
        onZoomModeChanged: DataStore.settings.updatePdfZoomMode(zoomMode)
        onRenderScaleChanged: d_scale.changed()
        onAreaHighlightRequested: (pageIndex, page, area) => areaHighlight.start(pageIndex, page, area)
        onPageMenuRequested: (pageIndex, page, position) => {
            pageMenu.pageIndex = pageIndex
            pageMenu.page = page
            pageMenu.position = position
            pageMenu.popup()
        }

        Connections {
            target: tableView.textHighlightMenuLoader
            function onHighlightColorsRequested() {
                root.highlightColorsRequested()
            }
        }
    }

    // On every change of the scale: held within its bounds, the reading
    // place kept, and the scale stored.
    QtObject {
        id: d_scale
        function changed() {
            const s = tableView.renderScale
            const held = Doc.clampScale(s, root.minScale, root.maxScale)
            if (held !== s) {
                tableView.renderScale = held
                return
            }
            if (pageNavigator.jumping)
                return
            const x = tableView.contentX
            const y = tableView.contentY
            const holder = tableView.itemAtCell(tableView.cellAtPosition(Qt.point(x, y)))
            if (holder) {
                const m = tableView.jumpLocationMargin
                const place = Qt.point((x - holder.x + m.x) / s, (y - holder.y + m.y) / s)
                pageNavigator.update(tableView.getPageIndexAtCoordinate(x, y), place, s)
            }
            if (Doc.scaleNeedsWrite(DataStore.settings.pdfSettings["scale"], s))
                DataStore.settings.updatePdfSettingsWithEntries({ "scale": s })
        }
    }

    // --- Slides and swipes ---------------------------------------------------

    PageSlide {
        id: pageSlide
        objectName: "pageSlide"
        x: tableView.x
        y: tableView.y
        width: tableView.width
        height: tableView.height
        view: tableView
        paper: root.ThemeScope.color.surface
        canTurn: side => d.canTurn(side)
        onStarted: d.slideOrigin = tableView.paginatedRow()
        onShowRequested: side => {
            d.awaitingDrawn = true
            const k = side === "right" ? 1 : side === "left" ? -1 : 0
            tableView.showPaginatedRow(d.slideOrigin + k)
            d.checkDrawn()
            // Slid by a turn or a swipe: the new place is kept.
            pageDebounceTimer.restart()
        }
    }

    Connections {
        target: tableView
        enabled: d.awaitingDrawn
        function onPageImagesChanged() { d.checkDrawn() }
        function onLayoutChanged() { d.checkDrawn() }
    }

    PageSwipe {
        id: pageSwipe
        objectName: "pageSwipe"
        x: tableView.x
        y: tableView.y
        width: tableView.width
        height: tableView.height
        enabled: !tableView.verticalScrollingEnabled && !root.panels.bookCovered
        following: d.slidesPages
        canSwipe: side => d.canSwipe(side)
        onDragStarted: pageSlide.beginDrag()
        onDragged: dx => pageSlide.drag(dx)
        onDragCancelled: pageSlide.release("")
        onSwiped: side => {
            if (pageSlide.dragging)
                pageSlide.release(side)
            else
                d.turnTowards(side)
        }
    }

    // --- Area highlights -----------------------------------------------------

    Menu {
        id: pageMenu
        objectName: "pdfPageMenu"
        property int pageIndex: -1
        property Item page: null
        property point position: Qt.point(0, 0)

        MenuItem {
            objectName: "areaHighlightPageMenuItem"
            text: qsTr("Area highlight")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/area-highlight.svg"
            onTriggered: areaHighlight.start(pageMenu.pageIndex, pageMenu.page,
                                             Doc.menuArea(pageMenu.position, areaHighlight.defaultSize))
        }
    }

    AreaSelect {
        id: areaSelect
        objectName: "areaSelect"
        x: tableView.x
        y: tableView.y
        width: tableView.width
        height: tableView.height
        visible: false
        onCancelled: areaHighlight.stop()
        onPressedAway: {
            const picked = areaMenuLoader.item ? areaMenuLoader.item.selectedColor : undefined
            if (picked !== undefined && picked !== null && !Qt.colorEqual(picked, "transparent"))
                areaHighlight.finish(picked)
            else
                areaHighlight.stop()
        }
        onAreaChanged: areaHighlight.placeMenu()

        TextHighlightMenuLoader {
            id: areaMenuLoader
            objectName: "areaMenuLoader"
            areaMode: true
            playButtonVisible: false
            highlightColorsModel: root.highlightColorsModel
            onHighlightColorsRequested: root.highlightColorsRequested()
            onLoaded: {
                const menu = item
                menu.colorChosen.connect(color => areaHighlight.finish(color))
                menu.selectedColorChanged.connect(() => {
                    if (menu.selectedColor !== undefined && menu.selectedColor !== null)
                        areaSelect.color = menu.selectedColor
                })
                menu.closed.connect(() => areaHighlight.stop())
            }
        }
    }

    QtObject {
        id: areaHighlight
        objectName: "areaHighlight"

        readonly property size defaultSize: Qt.size(200, 150)
        property int pageIndex: -1
        property Item page: null
        property var highlight: null
        property int tileId: 0
        readonly property Connections tiles: Connections {
            target: PdfStore
            function onTileRendered(url, pageIndex, tileId, image) {
                if (tileId !== areaHighlight.tileId || areaHighlight.highlight === null)
                    return
                const record = areaHighlight.highlight
                areaHighlight.highlight = null
                record["quote_image_url"] = DataStore.keepHighlightImage(image)
                if (record["quote_image_url"] !== "")
                    root.highlightCreated(record)
            }
        }

        function start(pageIndex, page, area) {
            areaHighlight.pageIndex = pageIndex
            areaHighlight.page = page
            const bounds = page.mapToItem(areaSelect, Qt.rect(0, 0, page.width, page.height))
            const corner = page.mapToItem(areaSelect, area.x, area.y)
            areaSelect.bounds = bounds
            areaSelect.area = Doc.fitArea(bounds, corner, area.width, area.height)
            areaSelect.color = "transparent"
            areaSelect.visible = true
            areaSelect.forceActiveFocus()
            areaMenuLoader.openMenu()
        }

        function placeMenu() {
            const area = areaSelect.area
            areaMenuLoader.positionInWindow = Qt.point(area.x + area.width / 2, area.y + area.height)
            areaMenuLoader.highlightedRowTopInViewY = area.y
            if (areaMenuLoader.item) {
                const place = areaMenuLoader.correctPositionOnTableView()
                areaMenuLoader.item.x = place.x
                areaMenuLoader.item.y = place.y
            }
        }

        function stop() {
            areaSelect.visible = false
            if (areaMenuLoader.item && areaMenuLoader.item.opened)
                areaMenuLoader.item.close()
            areaHighlight.pageIndex = -1
            areaHighlight.page = null
            tableView.forceActiveFocus()
        }

        function finish(color) {
            const page = areaHighlight.page
            if (!page)
                return
            const a = areaSelect.mapToItem(page, areaSelect.area)
            const s = page.effectiveScale
            const pageHeight = tableView.pagePointSize(areaHighlight.pageIndex).height
            areaHighlight.highlight = Doc.areaRecord(areaHighlight.pageIndex, a, s, pageHeight, Utils.hexColor(color),
                                                     tocModel.chapterPath(areaHighlight.pageIndex,
                                                                          Qt.point(a.x / s, a.y / s)),
                                                     tableView.pageCount, new Date())
            const r = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
            areaHighlight.tileId = areaHighlight.tileId - 1
            const tile = Doc.areaTile(page.width, page.height, a, r)
            PdfStore.requestTile(root.source, areaHighlight.pageIndex, tile.pageSize, tile.tileRect, areaHighlight.tileId)
            stop()
        }
    }

    // --- Arrows --------------------------------------------------------------

    DetailsActionButton {
        id: prevIdxButton
        objectName: "prevIdxButton"
        visible: !tableView.verticalScrollingEnabled
        // In pages the arrows count rows: a row with no row before it has
        // nowhere to turn to.
        enabled: visible && d.rowsRevision >= 0 && tableView.paginatedRow() > 0
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: enabled && !root.panels.bookCovered
        focus: enabled
        anchors.left: parent.left
        anchors.leftMargin: Theme.toolBarLeftMargin + root.panels.insetLeft
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomInset
        width: 16
        height: 16
        // Only the arrow turns to point left: a turned button would be
        // reported to assistive technology from its turned corner, below
        // the window.
        contentItem.rotation: 180
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
        icon.color: enabled && hovered ? Theme.primary : Theme.secondary
        opacity: root.fullScreen && !hovered ? 0 : 1
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Previous Chapter")
        onClicked: d.turnTowards("left")

        Shortcut {
            sequences: [StandardKey.MoveToPreviousPage]
            enabled: root.keysToBook && prevIdxButton.enabled
            onActivated: prevIdxButton.clicked()
        }
        Shortcut {
            sequences: ["Shift+Space"]
            enabled: root.keysToBook && prevIdxButton.enabled && root.activeFocus
            onActivated: prevIdxButton.clicked()
        }
        Shortcut {
            sequences: [StandardKey.MoveToPreviousLine]
            enabled: root.keysToBook && prevIdxButton.enabled
            onActivated: {
                if (tableView.contentY - d.pageDimTolerance <= 0)
                    prevIdxButton.clicked()
                else
                    tableView.stepBy(0, -1)
            }
        }
        Shortcut {
            sequences: [StandardKey.MoveToPreviousChar]
            enabled: root.keysToBook && prevIdxButton.enabled
            onActivated: {
                if (tableView.contentX - d.pageDimTolerance <= 0)
                    prevIdxButton.clicked()
                else
                    tableView.stepBy(-1, 0)
            }
        }
    }

    DetailsActionButton {
        id: nextIdxButton
        objectName: "nextIdxButton"
        visible: !tableView.verticalScrollingEnabled
        enabled: visible && d.rowsRevision >= 0
                 && tableView.paginatedRow() < tableView.paginatedRowCount() - 1
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: enabled && !root.panels.bookCovered
        focus: enabled
        anchors.right: parent.right
        anchors.rightMargin: Theme.toolBarLeftMargin + root.panels.insetRight
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomInset
        width: 16
        height: 16
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
        icon.color: enabled && hovered ? Theme.primary : Theme.secondary
        opacity: root.fullScreen && !hovered ? 0 : 1
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Next Chapter")
        onClicked: d.turnTowards("right")

        Shortcut {
            sequences: [StandardKey.MoveToNextPage]
            enabled: root.keysToBook && nextIdxButton.enabled
            onActivated: nextIdxButton.clicked()
        }
        Shortcut {
            sequences: ["Space"]
            enabled: root.keysToBook && nextIdxButton.enabled && root.activeFocus
            onActivated: nextIdxButton.clicked()
        }
        Shortcut {
            sequences: [StandardKey.MoveToNextLine]
            enabled: root.keysToBook && nextIdxButton.enabled
            onActivated: {
                if (tableView.contentY + tableView.height + d.pageDimTolerance >= tableView.contentHeight)
                    nextIdxButton.clicked()
                else
                    tableView.stepBy(0, 1)
            }
        }
        Shortcut {
            sequences: [StandardKey.MoveToNextChar]
            enabled: root.keysToBook && nextIdxButton.enabled
            onActivated: {
                if (tableView.contentX + tableView.width + d.pageDimTolerance >= tableView.contentWidth)
                    nextIdxButton.clicked()
                else
                    tableView.stepBy(1, 0)
            }
        }
    }

    // --- Panels --------------------------------------------------------------

    PdfSearch {
        id: bookSearch
        source: root.source
        onQueryChanged: tableView.searchResult = null
    }

    ReaderPanel {
        id: contentsPanel
        objectName: "contentsPanel"
        panels: root.panels
        panel: "contents"
        onShownChanged: d.releaseKeysOf(contentsPanel)

        Loader {
            id: tocLoader
            objectName: "tocLoader"
            anchors.fill: parent
            active: contentsPanel.shown
            asynchronous: false
            focus: false
            sourceComponent: TableOfContentsPanel {
                tocModel: root.tocModel
                docked: contentsPanel.docked
                chipRoom: contentsPanel.docked || !root.panels.canDock ? 0 : Theme.spacing.l
                localBookId: root.localId
            }
            onLoaded: showCurrentEntry()

            function showCurrentEntry() {
                if (item)
                    item.findTocEntry(pageNavigator.currentPage, pageNavigator.currentLocation)
            }

            Connections {
                target: pageNavigator
                enabled: tocLoader.status === Loader.Ready
                function onCurrentPageChanged() { tocLoader.showCurrentEntry() }
                function onCurrentLocationChanged() { tocLoader.showCurrentEntry() }
            }
            Connections {
                target: tocLoader.item
                function onGoToLocation(pageIndex, locationOnPage, href) {
                    console.debug(lcMPV, "About to go to page: ", pageIndex, "    location: ", locationOnPage)
                    root.goToLocation(pageIndex, locationOnPage, -1)
                    d.backToBook()
                    pageDebounceTimer.restart()
                }
                function onBookmarkChosen(bookmark) {
                    root.goToBookmark(bookmark)
                    d.backToBook()
                    pageDebounceTimer.restart()
                }
            }
        }
    }

    ReaderPanel {
        id: highlightsPanel
        objectName: "highlightsPanel"
        panels: root.panels
        panel: "highlights"
        onShownChanged: d.releaseKeysOf(highlightsPanel)

        Loader {
            id: highlightListOverlayLoader
            objectName: "highlightListOverlayLoader"
            anchors.fill: parent
            active: highlightsPanel.shown
            asynchronous: true
            focus: false
            sourceComponent: HighlightsPanel {
                tocModel: root.tocModel
                highlightsModel: root.highlightsModel
                docked: highlightsPanel.docked
                chipRoom: highlightsPanel.docked || !root.panels.canDock ? 0 : Theme.size.toolButton + Theme.spacing.m
            }

            Connections {
                target: highlightListOverlayLoader.item
                function onGoToLocation(pageIndex, localHighlightId, startX, invertedY, startOffset) {
                    d.backToBook()
                    if (localHighlightId > 0) {
                        root.goToHighlightAt(pageIndex, startX, invertedY)
                        pageDebounceTimer.restart()
                    }
                }
                function onNoteUpdateRequested(localHighlightId, noteText) {
                    root.highlightUpdateRequested(localHighlightId, { "note": noteText })
                }
                function onHighlightDeleteRequested(localHighlightId) {
                    root.highlightDeleteRequested(localHighlightId)
                }
                function onTagsEditRequested(localHighlightId) {
                    root.highlightTagsEditRequested(localHighlightId)
                }
            }
        }
    }

    ReaderPanel {
        id: searchPanel
        objectName: "searchPanel"
        panels: root.panels
        panel: "search"

        onShownChanged: {
            if (shown)
                searchLoader.active = true
            d.releaseKeysOf(searchPanel)
        }

        Loader {
            id: searchLoader
            objectName: "searchLoader"
            anchors.fill: parent
            active: false
            asynchronous: false
            focus: true
            sourceComponent: SearchPanel {
                focus: true
                search: bookSearch
                titleOf: result => {
                    const corner = Doc.resultCorner(result.rects)
                    return root.chapterTitleAt(result.chapterIndex, corner)
                }
            }

            Connections {
                target: searchLoader.item
                function onResultChosen(result) {
                    tableView.searchResult = result
                    root.goToLocation(result.chapterIndex, Doc.resultCorner(result.rects), -1, false)
                    d.backToBook()
                    pageDebounceTimer.restart()
                }
            }
        }
    }

    // --- Settings sheet ------------------------------------------------------

    Loader {
        id: settingsLoader
        objectName: "settingsLoader"
        active: root.panels.settingsOpen
        asynchronous: false
        width: Theme.size.settingsSheet
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: root.panels.top
        anchors.bottom: parent.bottom
        sourceComponent: PdfSettingsPopup {}
        onLoaded: {
            item.width = width
            item.height = height
            item.open()
        }

        Binding { target: settingsLoader.item; property: "width"; value: settingsLoader.width; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "height"; value: settingsLoader.height; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "isOddSpread"; value: tableView.isOddSpread; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "twoColumns"; value: d.twoColumns; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "showsTwoPages"; value: tableView.isTwoColumns; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "verticalScrollingEnabled"; value: tableView.verticalScrollingEnabled; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "zoomMode"; value: tableView.zoomMode; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "colorScheme"; value: root.colorScheme; when: settingsLoader.item !== null }
        Binding { target: settingsLoader.item; property: "pageAnimation"; value: root.pageAnimation; when: settingsLoader.item !== null }

        Connections {
            target: settingsLoader.item
            function onClosed() { root.panels.close("settings") }
            function onZoomIn() { root.zoomIn() }
            function onZoomOut() { root.zoomOut() }
            function onColorSchemeChosen(name) { DataStore.settings.updatePdfColorScheme(name) }
            function onPageAnimationChosen(animation) {
                DataStore.settings.updatePdfSettingsWithEntries({ "page_animation": animation })
            }
            function onIsOddSpreadChanged() {
                tableView.isOddSpread = settingsLoader.item.isOddSpread
            }
            function onTwoColumnsChanged() {
                const value = settingsLoader.item.twoColumns
                if (value === d.twoColumns)
                    return
                d.twoColumns = value
                DataStore.settings.updatePdfSettingsWithEntries({ "two_columns": d.twoColumns })
            }
            function onVerticalScrollingEnabledChanged() {
                tableView.verticalScrollingEnabled = settingsLoader.item.verticalScrollingEnabled
            }
            function onZoomModeChanged() {
                tableView.zoomMode = settingsLoader.item.zoomMode
            }
        }
    }

    // --- Read-aloud ----------------------------------------------------------

    Connections {
        target: tableView.ttsController
        function onWordOffsetsChunkReady(pageIndex, wordOffsets) {
            const missing = textSelectionModel.missingWordOffsetsForPage(pageIndex, wordOffsets)
            const pageData = textSelectionModel.pageDataForPage(pageIndex)
            PdfStore.requestRectsForPlainTextOffsets(root.source, pageIndex, missing, pageData)
        }
        function onPlayerIdChanged() {
            // The store's invalid id is -1.
            if (tableView.ttsController.playerId.playerId === -1)
                d.isMediaPlaying = false
        }
    }

    Connections {
        target: MediaStore
        function onPlayerPaused(playerId) {
            if (playerId.playerId !== tableView.playerId.playerId)
                return
            console.log(lcMPV, "player paused: ", playerId.playerId)
            d.isMediaPlaying = false
        }
        function onPlayerPlaying(playerId, smilEntry) {
            if (playerId.playerId !== tableView.playerId.playerId)
                return
            console.log(lcMPV, "player playing: ", playerId.playerId)
            d.isMediaPlaying = true
        }
        function onPlayerStopped(playerId) {
            if (playerId.playerId !== tableView.playerId.playerId)
                return
            stopConfirmation.createObject(root, { "stoppedId": playerId.playerId })
        }
        function onPlayerErrorOccurred(playerId) {
            if (playerId.playerId !== tableView.playerId.playerId)
                return
            console.error(lcMPV, "player error: ", playerId.playerId)
            d.isMediaPlaying = false
        }
    }

    // A stop counts only when it lasts: the controller stops its player each
    // time it starts another stretch of speech. Each stop gets a timer of its
    // own, owned by the view, so one still pending when the view goes goes
    // with it.
    Component {
        id: stopConfirmation
        Timer {
            property int stoppedId: -1
            interval: 100
            repeat: false
            running: true
            onTriggered: {
                if (stoppedId === tableView.playerId.playerId && MediaStore.isStopped(tableView.playerId)) {
                    console.log(lcMPV, "player stopped confirmed: ", stoppedId)
                    d.isMediaPlaying = false
                }
                destroy()
            }
        }
    }
}
