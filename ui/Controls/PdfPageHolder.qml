import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// One row of the PDF page table: a page, or the two pages of a spread with
// their seam at the row's middle. Each page is a sheet of paper holding the
// page's image, its reading filter and its sharp tiles, and over them the
// page's highlights, the text selection, the read-aloud marks and the search
// mark. The holder is the only link between these items and the document
// service: it relays their requests and hands back the answers that are
// theirs. The table reuses holders; pooling cancels what a row still waits
// for, reuse asks every page afresh.
Rectangle {
    id: pageHolder

    // Typed as the native base: the table component uses this one as its
    // delegate, and the two cannot name each other.
    required property PdfTableViewCpp tableView
    required property var indexFilter
    required property Item selectionBand
    required property var ttsController
    required property var textSelectionModel
    required property var pageIndices
    required property int index

    // Set between the table's pooling and reuse; a row changed in place
    // while pooled is taken up by the reuse.
    property bool inPool: false
    property bool alive: true
    readonly property var _indices: pageIndices ? pageIndices : []

    signal pooled()
    signal reused()
    signal noteEditRequested(var options)

    color: tableView && tableView.debug ? "beige" : ThemeScope.color.surface

    Component.onDestruction: alive = false

    onPageIndicesChanged: {
        if (tableView)
            tableView.pageImagesChanged()
    }

    // The page at a point of the holder; -1 on no page of a spread.
    function getPageIndexAtPosition(pointInDelegateCoord) {
        if (!tableView || !tableView.isTwoColumns)
            return _indices.length > 0 ? _indices[0] : -1
        for (let slot = 0; slot < 2; ++slot) {
            const paper = pageRepeater.itemAt(slot)
            if (paper && paper.containsPointOrOnLeftRighMargins(pointInDelegateCoord))
                return paper.pageIndex
        }
        return -1
    }

    function pageImageFor(pageIndex) {
        if (pageIndex < 0)
            return null
        for (let slot = 0; slot < 2; ++slot) {
            const paper = pageRepeater.itemAt(slot)
            if (paper && paper.pageIndex === pageIndex)
                return paper.pageImage
        }
        return null
    }

    function paperFor(pageIndex) {
        for (let slot = 0; slot < 2; ++slot) {
            const paper = pageRepeater.itemAt(slot)
            if (paper && paper.pageIndex === pageIndex)
                return paper
        }
        return null
    }

    function visibleTextOffsetsForPageIndex(targetPageIndex) {
        const paper = targetPageIndex >= 0 ? paperFor(targetPageIndex) : null
        return paper ? paper.visibleTextOffsets() : null
    }

    // The place of each slot in the row: fillers share what the pages leave,
    // and in a spread of two the spacers put the seam at the middle.
    readonly property real _leftWidth: slotWidth(0)
    readonly property real _rightWidth: slotWidth(1)
    readonly property bool _spread: tableView !== null && tableView.isTwoColumns && _indices.length > 0
                                    && _indices[0] >= 0 && _indices[_indices.length - 1] >= 0
    readonly property real _leadingSpacer: _spread ? Math.max(_rightWidth - _leftWidth, 0) : 0
    readonly property real _trailingSpacer: _spread ? Math.max(_leftWidth - _rightWidth, 0) : 0
    readonly property real _filler: Math.max(0, (width - _leadingSpacer - _leftWidth - _rightWidth
                                                 - _trailingSpacer) / 2)

    function slotWidth(slot) {
        const paper = pageRepeater.count > slot ? pageRepeater.itemAt(slot) : null
        return paper && paper.visible ? paper.width : 0
    }

    function slotX(slot) {
        return _filler + _leadingSpacer + (slot === 1 ? _leftWidth : 0)
    }

    Text {
        visible: pageHolder.tableView !== null && pageHolder.tableView.debug
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        rotation: -90
        z: 20
        textFormat: Text.PlainText
        text: pageHolder.width.toFixed(1) + "x" + pageHolder.height.toFixed(1) + "\n"
              + pageHolder._indices.join(",")
    }

    // A recolouring of the page under a rectangle: the page with everything
    // drawn on it, multiplied by the colour on a light theme and screened on
    // a dark one. A shader alone draws nothing under the software scene
    // graph, so there it is a plain rectangle of the colour.
    component BlendedOverlay: Item {
        id: overlay

        property color overlayColor: "transparent"
        property real screen: 0
        property Item sourceImage: null
        readonly property bool software: GraphicsInfo.api === GraphicsInfo.Software

        signal delegateDestroyed()

        Component.onDestruction: delegateDestroyed()

        ShaderEffectSource {
            id: sampled
            visible: false
            sourceItem: overlay.software ? null : overlay.sourceImage
            sourceRect: Qt.rect(overlay.x, overlay.y, overlay.width, overlay.height)
            live: true
            hideSource: false
        }

        ShaderEffect {
            anchors.fill: parent
            visible: !overlay.software
            property var source: sampled
            property color overlayColor: overlay.overlayColor
            property real screen: overlay.screen
            fragmentShader: "resources/shaders/blend.frag.qsb"
        }

        Rectangle {
            anchors.fill: parent
            visible: overlay.software
            color: overlay.overlayColor
        }
    }

    Repeater {
        id: pageRepeater
        model: 2

        delegate: Rectangle {
            id: paper

            required property int index
            property alias pageIndex: pdfPageImage.pageIndex
            readonly property alias pageImage: pdfPageImage
            readonly property var tableView: pageHolder.tableView
            readonly property var textSelectionModel: pageHolder.textSelectionModel
            readonly property var selectionBand: pageHolder.selectionBand
            readonly property real effectiveScale: pdfPageImage.effectiveScale
            readonly property real invertedScale: pdfPageImage.invertedEffectiveScale
            readonly property bool dark: tableView && tableView.readingTheme ? !!tableView.readingTheme.dark : false
            // The open menu opened from a rectangle of this page, if any.
            property var openMenu: null

            x: pageHolder.slotX(index)
            y: 0
            width: pdfPageImage.width
            height: pdfPageImage.height
            visible: pageIndex >= 0
            rotation: tableView ? tableView.pageRotation : 0
            color: ThemeScope.color.surface

            function rowPage() {
                const list = pageHolder._indices
                return list.length > index ? list[index] : -1
            }

            // Another page is set at once: the image drops the picture of
            // the one it showed and asks for the new one, and everything
            // that follows the page is worked out once. The same page again
            // passes through -1, so that the image drops its picture and
            // asks anew.
            function followRow() {
                const page = rowPage()
                if (page !== pdfPageImage.pageIndex) {
                    pdfPageImage.pageIndex = page
                    return
                }
                pdfPageImage.pageIndex = -1
                pdfPageImage.pageIndex = page
            }

            Component.onCompleted: pdfPageImage.pageIndex = rowPage()

            Connections {
                target: pageHolder
                function onPageIndicesChanged() {
                    if (!pageHolder.inPool && paper.rowPage() !== paper.pageIndex)
                        paper.followRow()
                }
                function onPooled() {
                    pdfPageImage.sendCancelRequest()
                    pdfPageImage.pooled = true
                    rectsOnceStill.stop()
                }
                function onReused() {
                    pdfPageImage.pooled = false
                    paper.followRow()
                }
            }

            function containsPointOrOnLeftRighMargins(pointInDelegateCoord) {
                const p = pageHolder.mapToItem(pdfPageImage, pointInDelegateCoord.x, pointInDelegateCoord.y)
                if (p.y < 0 || p.y > pdfPageImage.height)
                    return false
                if (p.x < 0 && index !== 0)
                    return false
                if (p.x > pdfPageImage.width && index !== 1)
                    return false
                return true
            }

            // The first and the last sentence of the page at least partly on
            // screen, as plain-text offsets; -1 off the current page.
            function visibleTextOffsets() {
                const none = { "startOffsetInPlainText": -1, "endOffsetInPlainText": -1 }
                if (!tableView || pageIndex !== tableView.currentPage)
                    return none
                const content = tableView.contentItem
                let topLeft = content.mapToItem(pdfPageImage, tableView.contentX, tableView.contentY)
                let bottomRight = content.mapToItem(pdfPageImage, tableView.contentX + tableView.width,
                                                    tableView.contentY + tableView.height)
                const s = pdfPageImage.effectiveScale
                if (s > 0) {
                    topLeft = Qt.point(topLeft.x / s, topLeft.y / s)
                    bottomRight = Qt.point(bottomRight.x / s, bottomRight.y / s)
                }
                const first = textSelectionModel.firstVisibleTextSelectionForPage(pageIndex, topLeft)
                const last = textSelectionModel.lastVisibleTextSelectionForPage(pageIndex, bottomRight)
                const firstIndex = first.valid ? first.startIndex : 0
                const lastIndex = last.valid ? last.startIndex : 0
                return {
                    "startOffsetInPlainText": textSelectionModel.plainTextOffsetForPdfiumOffset(pageIndex, firstIndex),
                    "endOffsetInPlainText": textSelectionModel.plainTextOffsetForPdfiumOffset(pageIndex, lastIndex)
                }
            }

            // Keeps the first rectangle of a read-aloud mark on screen, once
            // the current event is done and unless the reader scrolls.
            function ensureTtsHighlightVisible(rects, scale) {
                if (!rects || rects.length === 0)
                    return
                const first = rects[0]
                Qt.callLater(function () {
                    try {
                        if (!pageHolder.alive || !paper.tableView || !paper.tableView.contentItem)
                            return
                    } catch (e) {
                        return
                    }
                    const view = paper.tableView
                    if (view.moving || view.flicking)
                        return
                    const a = paper.mapToItem(view.contentItem, first.x * scale, first.y * scale)
                    const b = paper.mapToItem(view.contentItem, first.x * scale, (first.y + first.height) * scale)
                    const top = Math.min(a.y, b.y)
                    const bottom = Math.max(a.y, b.y)
                    const bandTop = view.contentY
                    const bandBottom = view.contentY + view.height
                    if (top >= bandTop && bottom <= bandBottom)
                        return
                    const margin = 50
                    if (top < bandTop)
                        view.contentY = Math.max(view.originY, top - margin)
                    else if (bottom > bandBottom)
                        view.contentY = bottom - view.height + margin
                })
            }

            function itemRectInView(item, r, corner) {
                const a = item.mapToItem(tableView, r.x + r.width / 2, r.y + r.height)
                const c = corner === "right" ? item.mapToItem(tableView, r.x + r.width, r.y)
                                             : item.mapToItem(tableView, r.x, r.y)
                return { anchor: a, top: c.y }
            }

            function placeMenuAt(item, corner) {
                const loader = tableView.textHighlightMenuLoader
                const place = itemRectInView(item, Qt.rect(0, 0, item.width, item.height), corner)
                loader.positionInWindow = place.anchor
                loader.highlightedRowTopInViewY = place.top
            }

            // While the menu is open it follows its rectangle as the view
            // scrolls; the follower ends when the menu or the rectangle goes.
            function followScrolling(item, corner, menu) {
                const view = tableView
                const follower = function () {
                    const loader = view.textHighlightMenuLoader
                    let gone = false
                    try {
                        gone = !item || !item.visible && item.width === 0 && item.height === 0
                    } catch (e) {
                        gone = true
                    }
                    if (gone || !loader || loader.item !== menu || !menu.visible) {
                        view.contentYChanged.disconnect(follower)
                        view.contentXChanged.disconnect(follower)
                        return
                    }
                    paper.placeMenuAt(item, corner)
                    const p = loader.correctPositionOnTableView()
                    menu.x = p.x
                    menu.y = p.y
                }
                view.contentYChanged.connect(follower)
                view.contentXChanged.connect(follower)
                return follower
            }

            function stopFollowing(follower) {
                tableView.contentYChanged.disconnect(follower)
                tableView.contentXChanged.disconnect(follower)
            }

            function isoNow() {
                const now = new Date()
                now.setMilliseconds(0)
                return now.toISOString()
            }

            // --- The page image, its filter and tiles ----------------------

            AsyncPdfPageImage {
                id: pdfPageImage

                readonly property size pagePointSize: pageIndex >= 0 && pageHolder.tableView
                                                      ? pageHolder.tableView.pagePointSize(pageIndex) : Qt.size(0, 0)
                readonly property real effectiveScale: {
                    const view = pageHolder.tableView
                    if (!view)
                        return 0
                    // Besides what the scale function reads itself.
                    pageHolder.indexFilter ? pageHolder.indexFilter.minimumIndex : 0
                    view.zoomMode
                    const row = pageHolder.index
                    const scales = row >= 0 && row < view.rows
                                   ? view.effectiveRenderScalesForRow(row)
                                   : view.effectiveRenderScalesForPages(pageHolder._indices)
                    const value = scales ? scales[paper.index] : 0
                    return isFinite(value) ? value : 0
                }
                readonly property real invertedEffectiveScale: effectiveScale === 0 || !isFinite(effectiveScale)
                                                               ? 1 : 1 / effectiveScale

                function sane(v) { return isFinite(v) && v > 0 ? v : 0 }

                // Cancels this image's own outstanding request.
                function sendCancelRequest() {
                    const stamp = timestamp()
                    if (stamp > 0) {
                        PdfStore.cancelPageRequest(pageHolder.tableView.source, pageIndex, stamp)
                    } else if (pageHolder.tableView.docStatus !== PdfStore.Ready) {
                        console.warn("Request timestamp is 0 for page: " + pageIndex)
                    }
                }

                x: 0
                y: 0
                width: sane(pagePointSize.width * effectiveScale)
                height: sane(pagePointSize.height * effectiveScale)
                source: pageHolder.tableView ? pageHolder.tableView.source : ""
                retainWhileLoading: true
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                storeError: false
                paperColor: pageHolder.tableView ? pageHolder.tableView.pagePaper : "transparent"

                onRequestPage: function (pageNumber, imageSize, timestamp) {
                    if (pageNumber <= -1)
                        return
                    const view = pageHolder.tableView
                    // A page drawn ahead is shown in the frame that brings
                    // it on screen; another is asked for.
                    if (PdfStore.hasCachedPage(view.source, pageNumber, imageSize, paperColor))
                        renderPage(pageNumber, imageSize, PdfStore.cachedPage(view.source, pageNumber, imageSize, paperColor),
                                   timestamp)
                    else
                        PdfStore.requestPage(view.source, pageNumber, imageSize, timestamp, false, paperColor)
                    const tts = pageHolder.ttsController
                    if (!tts || tts.hasParagraphDataForChapter(pageNumber))
                        return
                    // A page's sentences cost the service a text call each:
                    // while nothing is read aloud the page brings only its
                    // text rectangles (highlights and selection use them),
                    // and read-aloud asks for the sentences of the pages it
                    // reads.
                    if (tts.isPlaying())
                        PdfStore.requestPageData(view.source, view.languageCode, pageNumber, true)
                    else if (!pageHolder.textSelectionModel || !pageHolder.textSelectionModel.areRectsReadyForPage(pageNumber))
                        rectsOnceStill.restart()
                }
                onCancelRequestPage: function (timestamp) {
                    if (pageIndex > -1)
                        PdfStore.cancelPageRequest(pageHolder.tableView.source, pageIndex, timestamp)
                }

                // The page's text rectangles are asked for once the view has
                // stood still a moment with the page on it: loading a page's
                // text costs the service about as much as drawing the page,
                // and the next page's image would wait behind the text of
                // the pages a scroll passes.
                Timer {
                    id: rectsOnceStill
                    interval: 100
                    onTriggered: {
                        const view = pageHolder.tableView
                        const page = pdfPageImage.pageIndex
                        if (!view || page < 0 || pdfPageImage.pooled)
                            return
                        if (Date.now() - view.lastMoveTime < interval) {
                            restart()
                            return
                        }
                        const model = pageHolder.textSelectionModel
                        if (!model || !model.areRectsReadyForPage(page))
                            PdfStore.requestPageRects(view.source, page)
                    }
                }
                onStatusChanged: {
                    if (pageHolder.tableView)
                        pageHolder.tableView.pageImagesChanged()
                }
                onPageIndexChanged: storeError = false
                onWidthChanged: {
                    const view = pageHolder.tableView
                    if (!view || !view.isColumnLoaded(0))
                        return
                    if (width > view.columnWidth(0) || width > view.width)
                        Qt.callLater(view.updateLayoutInternal)
                }
                Component.onDestruction: {
                    try {
                        sendCancelRequest()
                    } catch (e) {
                    }
                }

                Connections {
                    target: PdfStore
                    function onPageRendered(url, renderedPage, size, img, timestamp) {
                        if (renderedPage === pdfPageImage.pageIndex
                                && Utils.areUrlsEqual(url, pageHolder.tableView.source))
                            pdfPageImage.renderPage(renderedPage, size, img, timestamp)
                    }
                    function onTileRendered(url, renderedPage, tileId, image) {
                        pageTiles.setTile(tileId, image)
                    }
                    function onError(url, status) {
                        if (pdfPageImage.pageIndex >= 0 && Utils.areUrlsEqual(url, pageHolder.tableView.source))
                            pdfPageImage.storeError = true
                    }
                }

                Connections {
                    target: pageHolder.tableView
                    enabled: paper.pageIndex >= 0
                    function onRenderScaleChanged() {
                        const view = pageHolder.tableView
                        if (view.zoomMode !== 0 || paper.pageIndex < 0)
                            return
                        pdfPageImage.sourceSize.width = pdfPageImage.pagePointSize.width * view.renderScale
                                                        * Screen.devicePixelRatio
                        pdfPageImage.sourceSize.height = 0
                        paper.resetPinchTransform()
                    }
                }

                ShaderEffect {
                    id: filterLayer
                    readonly property var filter: pageHolder.tableView ? pageHolder.tableView.pageFilter : null
                    function value(key, fallback) {
                        return filter && filter[key] !== undefined ? filter[key] : fallback
                    }
                    anchors.fill: parent
                    visible: filter !== null && filter !== undefined
                    property var source: pdfPageImage
                    property real sepia: value("sepia", 0)
                    property real invert: value("invert", 0)
                    property real contrast: value("contrast", 1)
                    property real brightness: value("brightness", 1)
                    fragmentShader: "resources/shaders/readingfilter.frag.qsb"
                }

                PdfPageTiles {
                    id: pageTiles
                    anchors.fill: parent
                    pageIndex: pdfPageImage.pageIndex
                    pooled: pdfPageImage.pooled
                    viewport: pageHolder.tableView
                    // A page scrolled past, or under a view still moving,
                    // asks for no tiles: the service draws a band of them at
                    // once, and the next page's image would wait for it.
                    settleTime: 100
                    held: pageHolder.tableView !== null && pageHolder.tableView.screenDrawn === false
                    paperColor: paper.color
                    filter: pageHolder.tableView && pageHolder.tableView.pageFilter ? pageHolder.tableView.pageFilter : ({})
                    onTileRequested: function (tileId, pageSize, rect) {
                        PdfStore.requestTile(pageHolder.tableView.source, pageTiles.pageIndex, pageSize, rect, tileId)
                    }
                    onTilesCancelled: function (tileIds) {
                        PdfStore.cancelTiles(pageHolder.tableView.source, tileIds)
                    }
                    Component.onDestruction: clear()
                }
            }

            // The paper's edge, over the tiles, which would hide it. On an
            // opaque page it is the edge's colour laid on the paper, which
            // is what shows under it: the software renderer fills an
            // opaque edge as a plain rectangle, where a translucent one is
            // blended a row at a time, split over threads, four times a
            // page in every frame.
            Rectangle {
                objectName: "paperEdge"
                anchors.fill: pdfPageImage
                color: "transparent"
                border.width: 1
                border.color: pageHolder.tableView && pageHolder.tableView.pagePaper.a === 1
                              ? Qt.tint(pageHolder.tableView.pagePaper, Theme.borderAccentColor)
                              : Theme.borderAccentColor
            }

            // --- Highlights ------------------------------------------------

            SortFilterProxyModel {
                id: pageHighlights
                sourceModel: paper.tableView ? paper.tableView.highlightsModel : null
                dynamicSortFilter: true
                filterRoleName: "chapterIndex"
                filterValue: paper.pageIndex
            }

            Repeater {
                id: highlightsRepeater
                model: paper.pageIndex >= 0 ? pageHighlights : null

                delegate: Item {
                    id: highlightEntryRectsDelegate

                    required property int localId
                    required property real startX
                    required property real startY
                    required property real endX
                    required property real endY
                    required property color color
                    required property bool isAreaHighlight
                    required property url areaImageUrl
                    required property real areaImageWidth
                    required property real areaImageHeight
                    required property int chapterIndex
                    required property string quoteText
                    required property var note

                    property var pdfBounds: []
                    readonly property var areaBounds: {
                        const h = paper.tableView ? paper.tableView.pagePointSize(paper.pageIndex).height : 0
                        return [{
                            selX: Math.min(startX, endX),
                            selY: h - Math.max(startY, endY),
                            selWidth: Math.abs(endX - startX),
                            selHeight: Math.abs(endY - startY)
                        }]
                    }
                    readonly property var boundsListModel: pdfBounds.map(r => ({
                        selX: r.x, selY: r.y, selWidth: r.width, selHeight: r.height
                    }))

                    function corners() {
                        return " startX: " + startX + "   startY:" + startY + " endX:" + endX + "   endY:" + endY
                    }

                    function requestHighlights(pageIndex, selectionData) {
                        if (pageIndex !== paper.pageIndex)
                            return
                        paper.textSelectionModel.pageTextRectsReady.disconnect(requestHighlights)
                        if (startX === endX && startY === endY) {
                            console.log("Zero-length highlight, localId: " + localId + corners())
                            return
                        }
                        const h = paper.tableView.pagePointSize(pageIndex).height
                        PdfStore.requestHighlightSelection(paper.tableView.source, pageIndex, localId,
                                                           Qt.point(startX, h - startY), Qt.point(endX, h - endY),
                                                           selectionData.bounds)
                    }

                    Component.onCompleted: {
                        if (isAreaHighlight || !paper.textSelectionModel)
                            return
                        if (paper.textSelectionModel.areRectsReadyForPage(paper.pageIndex))
                            requestHighlights(paper.pageIndex, paper.textSelectionModel.pageRectsForPage(paper.pageIndex))
                        else
                            paper.textSelectionModel.pageTextRectsReady.connect(requestHighlights)
                    }
                    Component.onDestruction: {
                        if (paper.textSelectionModel)
                            paper.textSelectionModel.pageTextRectsReady.disconnect(requestHighlights)
                    }

                    Connections {
                        target: PdfStore
                        function onTextSelectionHighlightReady(url, pageIndex, highlightId, start, end, selection) {
                            if (!pageHolder.alive || pageIndex !== paper.pageIndex
                                    || highlightId !== highlightEntryRectsDelegate.localId
                                    || !Utils.areUrlsEqual(url, paper.tableView.source))
                                return
                            if (selection.bounds.length > 0)
                                highlightEntryRectsDelegate.pdfBounds = selection.bounds
                            else
                                console.warn("no selection bounds localId: " + highlightEntryRectsDelegate.localId
                                             + highlightEntryRectsDelegate.corners())
                        }
                    }

                    Repeater {
                        model: highlightEntryRectsDelegate.isAreaHighlight ? highlightEntryRectsDelegate.areaBounds
                                                                           : highlightEntryRectsDelegate.boundsListModel
                        delegate: BlendedOverlay {
                            id: highlightRect
                            required property var modelData
                            x: modelData.selX * paper.effectiveScale
                            y: modelData.selY * paper.effectiveScale
                            width: modelData.selWidth * paper.effectiveScale
                            height: modelData.selHeight * paper.effectiveScale
                            opacity: 0.5
                            overlayColor: highlightEntryRectsDelegate.color
                            screen: paper.dark ? 1 : 0
                            sourceImage: pdfPageImage

                            onDelegateDestroyed: {
                                if (paper.openMenu && paper.openMenu.source === highlightRect) {
                                    const menu = paper.openMenu.menu
                                    paper.openMenu = null
                                    if (menu)
                                        menu.close()
                                }
                            }

                            MouseArea {
                                anchors.fill: parent
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: highlightRect.openHighlightMenu()
                            }

                            function openHighlightMenu() {
                                const entry = highlightEntryRectsDelegate
                                const loader = paper.tableView.textHighlightMenuLoader
                                paper.placeMenuAt(highlightRect, "right")
                                loader.textActionsVisible = !entry.isAreaHighlight
                                loader.openForExistingHighlight()
                                loader.setInitColor(entry.color)
                                const menu = loader.item
                                if (!menu) {
                                    console.warn("Could not find the popup!")
                                    return
                                }
                                const follower = paper.followScrolling(highlightRect, "right", menu)
                                paper.openMenu = { source: highlightRect, menu: menu }
                                let changed = false
                                menu.selectedColorChanged.connect(function () {
                                    const c = menu.selectedColor !== undefined ? Utils.hexColor(menu.selectedColor) : ""
                                    if (c === "")
                                        return
                                    changed = c !== Utils.hexColor(entry.color)
                                    entry.color = c
                                })
                                menu.noteUpdateRequested.connect(function () {
                                    pageHolder.noteEditRequested({
                                        highlightColor: entry.color,
                                        quoteText: entry.quoteText,
                                        quoteImageUrl: entry.areaImageUrl,
                                        quoteImageWidth: entry.areaImageWidth,
                                        quoteImageHeight: entry.areaImageHeight,
                                        note: entry.note ? entry.note : "",
                                        localId: entry.localId,
                                        active: true
                                    })
                                })
                                menu.tagsEditRequested.connect(() => paper.tableView.highlightTagsEditRequested(entry.localId))
                                menu.copyTriggered.connect(() => Utils.copyToClipboard(entry.quoteText))
                                menu.searchRequested.connect(() => paper.tableView.searchRequested(entry.quoteText))
                                menu.deleteRequested.connect(
                                    () => paper.tableView.confirmDeleteDialogLoader.openForId(entry.localId))
                                menu.closed.connect(function () {
                                    paper.stopFollowing(follower)
                                    if (paper.openMenu && paper.openMenu.menu === menu)
                                        paper.openMenu = null
                                    if (changed && menu.selectedColor !== undefined)
                                        paper.tableView.highlightUpdateRequested(
                                            entry.localId, { "color": Utils.hexColor(menu.selectedColor) })
                                })
                            }
                        }
                    }
                }
            }

            // --- The text selection ----------------------------------------

            Repeater {
                id: selectionRects

                property color highlightColor: Theme.textSelectionColor

                model: {
                    const model = paper.textSelectionModel
                    if (!model || paper.pageIndex < 0 || model.pageWithTextSelection !== paper.pageIndex)
                        return []
                    return model.textSelectionBounds(paper.pageIndex)
                }

                delegate: BlendedOverlay {
                    id: selectionDelegate
                    required property var modelData
                    required property int index
                    function n(v) { return isFinite(v) ? v : 0 }
                    x: n(modelData.x * paper.effectiveScale)
                    y: n(modelData.y * paper.effectiveScale)
                    width: n(modelData.width * paper.effectiveScale)
                    height: n(modelData.height * paper.effectiveScale)
                    opacity: 0.5
                    overlayColor: selectionRects.highlightColor
                    screen: paper.dark ? 1 : 0
                    sourceImage: pdfPageImage

                    Component.onCompleted: selectionRects.highlightColor = Theme.textSelectionColor

                    onDelegateDestroyed: {
                        if (paper.openMenu && paper.openMenu.source === selectionDelegate) {
                            const menu = paper.openMenu.menu
                            paper.openMenu = null
                            if (menu)
                                menu.close()
                        }
                    }

                    Connections {
                        target: paper.tableView ? paper.tableView.textHighlightMenuLoader : null
                        ignoreUnknownSignals: true
                        function onRequestMenuForNewHighlight() {
                            if (selectionDelegate.index === selectionRects.count - 1)
                                selectionDelegate.openNewHighlightMenu()
                        }
                    }

                    function openNewHighlightMenu() {
                        const view = paper.tableView
                        const model = paper.textSelectionModel
                        const pageIndex = paper.pageIndex
                        const loader = view.textHighlightMenuLoader
                        paper.placeMenuAt(selectionDelegate, "left")
                        const text = model.userSelectedText()
                        const rects = model.textSelectionBounds(pageIndex)
                        if (!rects || rects.length === 0) {
                            console.warn("No text selection on page: " + pageIndex)
                            return
                        }
                        const first = rects[0]
                        const last = rects[rects.length - 1]
                        const h = pdfPageImage.pagePointSize.height
                        const opened = paper.isoNow()
                        let record = {
                            "quote_text": text,
                            "chapter_index": pageIndex,
                            "start_x": first.x,
                            "start_y": h - first.y,
                            "end_x": last.x + last.width,
                            "end_y": h - last.y,
                            "note": "",
                            "tags": [],
                            "chapter_path": view.tocModel ? view.tocModel.chapterPath(pageIndex, Qt.point(first.x, first.y)) : [],
                            "position_percentage": view.pageCount > 0 ? 100 * pageIndex / view.pageCount : 0,
                            "added_at": opened,
                            "updated_at": opened
                        }
                        loader.textActionsVisible = true
                        loader.openMenu()
                        const menu = loader.item
                        if (!menu) {
                            console.warn("Could not find the loaded highlight popup!")
                            return
                        }
                        const follower = paper.followScrolling(selectionDelegate, "left", menu)
                        paper.openMenu = { source: selectionDelegate, menu: menu }
                        menu.selectedColorChanged.connect(function () {
                            if (menu.selectedColor !== undefined)
                                selectionRects.highlightColor = menu.selectedColor
                        })
                        menu.copyTriggered.connect(() => Utils.copyToClipboard(text))
                        menu.searchRequested.connect(() => view.searchRequested(text))
                        menu.playFromHereRequested.connect(function () {
                            const offset = model.plainTextOffsetForPdfiumOffset(pageIndex, model.textSelection().startIndex)
                            if (view.ttsController)
                                view.ttsController.startPlayingFromOffset(pageIndex, offset)
                        })
                        menu.areaHighlightRequested.connect(function () {
                            let left = Infinity, top = Infinity, right = -Infinity, bottom = -Infinity
                            for (const r of rects) {
                                left = Math.min(left, r.x)
                                top = Math.min(top, r.y)
                                right = Math.max(right, r.x + r.width)
                                bottom = Math.max(bottom, r.y + r.height)
                            }
                            const s = pdfPageImage.effectiveScale
                            record = null
                            view.areaHighlightRequested(pageIndex, pdfPageImage,
                                                        Qt.rect(left * s, top * s, (right - left) * s, (bottom - top) * s))
                            menu.close()
                            model.clearSelection()
                        })
                        menu.closed.connect(function () {
                            paper.stopFollowing(follower)
                            if (paper.openMenu && paper.openMenu.menu === menu)
                                paper.openMenu = null
                            if (record && menu.selectedColor !== undefined) {
                                record["color"] = Utils.hexColor(menu.selectedColor)
                                view.highlightCreatedRequested(record)
                                model.clearSelection()
                            }
                        })
                    }
                }
            }

            // --- Read-aloud marks ------------------------------------------

            PdfTtsHighlight {
                id: pageRectsForSentenceHighlight
                objectName: "sentenceHighlight"
                pageIndex: pdfPageImage.pageIndex
                effectiveScale: pdfPageImage.effectiveScale
                ttsController: pageHolder.ttsController
                textSelectionModel: pageHolder.textSelectionModel

                property var waiting: null

                function fill() {
                    const tts = ttsController
                    if (!tts || tts.chapterIndex !== pageIndex) {
                        clearRects()
                        return
                    }
                    if (tts.sentenceStartOffset < 0) {
                        clearRects()
                        return
                    }
                    rects = textSelectionModel.sentenceRectsForOffset(pageIndex, tts.sentenceStartOffset)
                    if (paper.tableView && paper.tableView.turnPagesAutomatically)
                        paper.ensureTtsHighlightVisible(rects, effectiveScale)
                }

                function setupRects() {
                    if (pageIndex < 0 || !textSelectionModel) {
                        clearRects()
                        return
                    }
                    if (textSelectionModel.areSentencesReadyForPage(pageIndex)) {
                        fill()
                        return
                    }
                    if (waiting)
                        return
                    const model = textSelectionModel
                    const self = pageRectsForSentenceHighlight
                    const handler = function (readyPage) {
                        let live = false
                        try {
                            live = pageHolder.alive && self.pageIndex !== undefined
                        } catch (e) {
                            live = false
                        }
                        if (!live) {
                            model.pageSentencesDataReady.disconnect(handler)
                            return
                        }
                        if (readyPage !== self.pageIndex)
                            return
                        model.pageSentencesDataReady.disconnect(handler)
                        self.waiting = null
                        self.fill()
                    }
                    waiting = handler
                    model.pageSentencesDataReady.connect(handler)
                }

                Component.onDestruction: {
                    if (waiting && textSelectionModel)
                        textSelectionModel.pageSentencesDataReady.disconnect(waiting)
                }

            }

            PdfTtsHighlight {
                id: wordRectsForTtsHighlight
                objectName: "wordHighlight"
                pageIndex: pdfPageImage.pageIndex
                effectiveScale: pdfPageImage.effectiveScale
                ttsController: pageHolder.ttsController
                textSelectionModel: pageHolder.textSelectionModel

                function setupRects() {
                    const tts = ttsController
                    if (pageIndex < 0 || !tts || !textSelectionModel) {
                        clearRects()
                        return
                    }
                    if (tts.chapterIndex !== pageIndex || tts.wordStartOffset < 0 || tts.wordEndOffset < 0) {
                        clearRects()
                        return
                    }
                    rects = textSelectionModel.wordRectsForOffset(pageIndex, tts.wordStartOffset, tts.wordEndOffset)
                    if (paper.tableView && paper.tableView.turnPagesAutomatically)
                        paper.ensureTtsHighlightVisible(rects, effectiveScale)
                }

            }

            // The marks follow the controller: a word for this page, a new
            // sentence, another page being read. The sentence is also worked
            // out again on a new page, whose first sentence may start where
            // the last one did.
            Connections {
                target: pageHolder.ttsController
                ignoreUnknownSignals: true
                function onSentenceStartOffsetChanged() {
                    pageRectsForSentenceHighlight.setupRects()
                }
                function onChapterIndexChanged() {
                    pageRectsForSentenceHighlight.setupRects()
                }
                function onWordHighlightRequested(chapterIndex, startOffset, endOffset) {
                    if (chapterIndex === wordRectsForTtsHighlight.pageIndex)
                        wordRectsForTtsHighlight.setupRects()
                }
            }

            // --- The search mark -------------------------------------------

            Repeater {
                id: searchMark
                model: {
                    const result = paper.tableView ? paper.tableView.searchResult : null
                    if (!result || paper.pageIndex < 0 || result.chapterIndex !== paper.pageIndex || !result.rects)
                        return []
                    return result.rects
                }
                delegate: Rectangle {
                    required property var modelData
                    x: modelData.x * paper.effectiveScale
                    y: modelData.y * paper.effectiveScale
                    width: modelData.width * paper.effectiveScale
                    height: modelData.height * paper.effectiveScale
                    color: paper.ThemeScope.color.selection
                }
            }

            // --- Text selection input --------------------------------------

            Connections {
                target: paper.tableView
                ignoreUnknownSignals: true

                function onMousePositionUpdated(positionInCell, rowIndex) {
                    const view = paper.tableView
                    if (pageHolder.index !== rowIndex || view.itemAtCell(Qt.point(0, rowIndex)) !== pageHolder)
                        return
                    if (paper.pageIndex < 0 || !paper.textSelectionModel)
                        return
                    const p = pageHolder.mapToItem(pdfPageImage, positionInCell.x, positionInCell.y)
                    if (p.x < 0 || p.y < 0 || p.x > pdfPageImage.width || p.y > pdfPageImage.height)
                        return
                    const s = paper.invertedScale
                    view.isCursorOverText = paper.textSelectionModel.isInsideTextSelection(paper.pageIndex,
                                                                                            Qt.point(p.x * s, p.y * s))
                }

                function onSelectionBoundsUpdated(pageIndex, startPoint, endPoint) {
                    const view = paper.tableView
                    const band = paper.selectionBand
                    if (paper.pageIndex < 0 || pageIndex !== paper.pageIndex || pageIndex !== band.endPageIdx)
                        return
                    if (view.docStatus !== PdfStore.Ready) {
                        console.warn("Pdf Document not ready: " + view.docStatus)
                        return
                    }
                    if (pageIndex < 0 || pageIndex >= view.pageCount) {
                        console.warn("Invalid page index: " + pageIndex)
                        return
                    }
                    const s = paper.invertedScale
                    const a = view.contentItem.mapToItem(pdfPageImage, startPoint.x, startPoint.y)
                    const b = view.contentItem.mapToItem(pdfPageImage, endPoint.x, endPoint.y)
                    let start = Qt.point(a.x * s, a.y * s)
                    let end = Qt.point(b.x * s, b.y * s)
                    if (!band.startTaken) {
                        band.startPointInPageCoord = start
                        band.startTaken = true
                    }
                    band.endPointInPageCoord = end
                    const whole = paper.textSelectionModel.pageRectsForPage(pageIndex)
                    let bounds = []
                    if (whole.valid) {
                        const r = whole.boundingRect
                        const clamp = p => Qt.point(Math.min(Math.max(p.x, r.left), r.right),
                                                    Math.min(Math.max(p.y, r.top), r.bottom))
                        start = clamp(start)
                        end = clamp(end)
                        bounds = whole.bounds
                    }
                    PdfStore.requestTextSelection(view.source, pageIndex, start, end, bounds)
                }

                function pointOnPage(positionInContentItem) {
                    const p = paper.tableView.contentItem.mapToItem(pdfPageImage, positionInContentItem.x,
                                                                    positionInContentItem.y)
                    return Qt.point(p.x * paper.invertedScale, p.y * paper.invertedScale)
                }

                function wordOrRowAllowed(pageIndex) {
                    const view = paper.tableView
                    if (paper.pageIndex < 0 || pageIndex !== paper.pageIndex || view.docStatus !== PdfStore.Ready)
                        return false
                    if (pageIndex < 0 || pageIndex >= view.pageCount) {
                        console.warn("Invalid page index: " + pageIndex)
                        return false
                    }
                    return true
                }

                function onWordSelectionInitiated(pageIndex, positionInContentItem) {
                    if (!wordOrRowAllowed(pageIndex))
                        return
                    PdfStore.requestWordSelection(paper.tableView.source, pageIndex, pointOnPage(positionInContentItem),
                                                  paper.textSelectionModel.pageRectsForPage(pageIndex).bounds)
                }

                function onRowSelectionInitiated(pageIndex, positionInContentItem) {
                    if (!wordOrRowAllowed(pageIndex))
                        return
                    PdfStore.requestRowSelection(paper.tableView.source, pageIndex, pointOnPage(positionInContentItem),
                                                 paper.textSelectionModel.pageRectsForPage(pageIndex).bounds)
                }

                function onZoomingCompletedChanged() {
                    const view = paper.tableView
                    const band = paper.selectionBand
                    if (!view.zoomingCompleted || paper.pageIndex < 0 || paper.pageIndex !== band.startPageIdx)
                        return
                    const e = paper.effectiveScale
                    const sp = band.startPointInPageCoord
                    const ep = band.endPointInPageCoord
                    band.startPointInContentItem = pdfPageImage.mapToItem(view.contentItem, sp.x * e, sp.y * e)
                    band.endPointInContentItem = pdfPageImage.mapToItem(view.contentItem, ep.x * e, ep.y * e)
                }
            }

            // --- Pinch zoom ------------------------------------------------

            transform: [
                Scale {
                    id: pinchScale
                    xScale: 1
                    yScale: 1
                },
                Translate {
                    id: pinchShift
                }
            ]

            PinchHandler {
                id: pinch
                target: null
                minimumScale: paper.tableView && pdfPageImage.effectiveScale > 0
                              ? paper.tableView.minScale / pdfPageImage.effectiveScale : 0.1
                maximumScale: paper.tableView && pdfPageImage.effectiveScale > 0
                              ? Math.max(1, paper.tableView.maxScale / pdfPageImage.effectiveScale) : 10
                minimumRotation: paper.tableView ? paper.tableView.pageRotation : 0
                maximumRotation: paper.tableView ? paper.tableView.pageRotation : 0
                grabPermissions: PointerHandler.CanTakeOverFromAnything

                property point startCentroid: Qt.point(0, 0)
                property point startScene: Qt.point(0, 0)

                onActiveChanged: {
                    if (active) {
                        paper.z = 10
                        startCentroid = centroid.position
                        startScene = centroid.scenePosition
                        pinchScale.origin.x = startCentroid.x
                        pinchScale.origin.y = startCentroid.y
                    } else {
                        paper.pinchEnded(centroid.position, pinchScale.xScale)
                    }
                }
                onUpdated: {
                    if (!active)
                        return
                    pinchScale.xScale = activeScale
                    pinchScale.yScale = activeScale
                    // The fingers' shift, in the paper's own (turned) frame.
                    const a = paper.mapFromItem(null, startScene.x, startScene.y)
                    const b = paper.mapFromItem(null, centroid.scenePosition.x, centroid.scenePosition.y)
                    pinchShift.x += (b.x - a.x) * pinchScale.xScale
                    pinchShift.y += (b.y - a.y) * pinchScale.yScale
                    startScene = centroid.scenePosition
                }
            }

            LoggingCategory {
                id: pinchLog
                name: "pdf.multipageview"
            }

            function resetPinchTransform() {
                pinchScale.xScale = 1
                pinchScale.yScale = 1
                pinchShift.x = 0
                pinchShift.y = 0
                paper.scale = 1
            }

            // Folds a finished pinch into the table's render scale and puts
            // the point under the fingers back under them. `q` is the centroid
            // in the page's own coordinates.
            function pinchEnded(q, pinchFactor) {
                paper.z = 0
                const view = paper.tableView
                const eff = pdfPageImage.effectiveScale
                const inPage = Qt.point(q.x / eff, q.y / eff)
                const f = pdfPageImage.mapToItem(view, q.x, q.y)
                const sourceWidth = pdfPageImage.sourceSize.width
                const ratio = sourceWidth > 0 ? sourceWidth * pinchFactor / sourceWidth : NaN
                console.debug(pinchLog, "pinch ended on page", paper.pageIndex, "with scale", pinchFactor.toFixed(3),
                              "ratio", isFinite(ratio) ? ratio.toFixed(3) : ratio, "centroid", q, inPage,
                              "wrt flickable", f, "page at", pageHolder.x.toFixed(2), pageHolder.y.toFixed(2),
                              "contentX/Y were", view.contentX.toFixed(2), view.contentY.toFixed(2))
                if (!(ratio > 1.1 || ratio < 0.9))
                    return
                const p = Qt.point(inPage.x * eff * ratio, inPage.y * eff * ratio)
                resetPinchTransform()
                view.renderScale = view.renderScale * ratio
                view.resetZoomMode()
                view.forceLayout()
                // The page's place in its row counts too: the right page of a
                // spread, a page centred in a wider row.
                const box = paper.mapToItem(pageHolder, Qt.rect(0, 0, paper.width, paper.height))
                const hx = pageHolder.x + box.x
                const hy = pageHolder.y + box.y
                const w = pdfPageImage.width
                const h = pdfPageImage.height
                switch (view.rotationNorm) {
                case 90:
                    view.contentX = hx + view.originX + h - p.y - f.x
                    view.contentY = hy + view.originY + p.x - f.y
                    break
                case 180:
                    view.contentX = hx + view.originX + w - p.x - f.x
                    view.contentY = hy + view.originY + h - p.y - f.y
                    break
                case 270:
                    view.contentX = hx + view.originX + p.y - f.x
                    view.contentY = hy + view.originY + w - p.x - f.y
                    break
                default:
                    view.contentX = hx + view.originX + p.x - f.x
                    view.contentY = hy + view.originY + p.y - f.y
                    break
                }
                console.debug(pinchLog, "contentX/Y adjusted to", view.contentX.toFixed(2), view.contentY.toFixed(2),
                              pageHolder.y.toFixed(2))
                view.returnToBounds()
            }
        }
    }
}
