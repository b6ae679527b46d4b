import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// The highlights of one page, over its image: the page's highlights from
// the highlights model, their rectangles asked of the document service once
// the page's text rectangles are there (an area highlight is its own
// rectangle), each drawn blended with the page, and a click on one opens
// the highlight menu for it: its colour, note, tags, copy, search and
// deletion.
//
// Interface: the handles below; what the menu decides goes out through the
// table's signals and the row's `noteEditRequested`.
Item {
    id: highlights

    // The row holding the page (PdfPageHolder), the page's sheet of paper
    // (PdfPageSheet) and its image (PdfSheetImage).
    required property Item holder
    required property Item sheet
    required property Item image

    SortFilterProxyModel {
        id: pageHighlights
        sourceModel: highlights.sheet.tableView ? highlights.sheet.tableView.highlightsModel : null
        dynamicSortFilter: true
        filterRoleName: "chapterIndex"
        filterValue: highlights.sheet.pageIndex
    }

    Repeater {
        id: highlightsRepeater
        model: highlights.sheet.pageIndex >= 0 ? pageHighlights : null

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
                const h = highlights.sheet.tableView ? highlights.sheet.tableView.pagePointSize(highlights.sheet.pageIndex).height : 0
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
                if (pageIndex !== highlights.sheet.pageIndex)
                    return
                highlights.sheet.textSelectionModel.pageTextRectsReady.disconnect(requestHighlights)
                if (startX === endX && startY === endY) {
                    console.log("Zero-length highlight, localId: " + localId + corners())
                    return
                }
                const h = highlights.sheet.tableView.pagePointSize(pageIndex).height
                PdfStore.requestHighlightSelection(highlights.sheet.tableView.source, pageIndex, localId,
                                                   Qt.point(startX, h - startY), Qt.point(endX, h - endY),
                                                   selectionData.bounds)
            }

            Component.onCompleted: {
                if (isAreaHighlight || !highlights.sheet.textSelectionModel)
                    return
                if (highlights.sheet.textSelectionModel.areRectsReadyForPage(highlights.sheet.pageIndex))
                    requestHighlights(highlights.sheet.pageIndex, highlights.sheet.textSelectionModel.pageRectsForPage(highlights.sheet.pageIndex))
                else
                    highlights.sheet.textSelectionModel.pageTextRectsReady.connect(requestHighlights)
            }
            Component.onDestruction: {
                if (highlights.sheet.textSelectionModel)
                    highlights.sheet.textSelectionModel.pageTextRectsReady.disconnect(requestHighlights)
            }

            Connections {
                target: PdfStore
                function onTextSelectionHighlightReady(url, pageIndex, highlightId, start, end, selection) {
                    if (!highlights.holder.alive || pageIndex !== highlights.sheet.pageIndex
                            || highlightId !== highlightEntryRectsDelegate.localId
                            || !Utils.areUrlsEqual(url, highlights.sheet.tableView.source))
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
                delegate: PdfBlendedOverlay {
                    id: highlightRect
                    required property var modelData
                    x: modelData.selX * highlights.sheet.effectiveScale
                    y: modelData.selY * highlights.sheet.effectiveScale
                    width: modelData.selWidth * highlights.sheet.effectiveScale
                    height: modelData.selHeight * highlights.sheet.effectiveScale
                    opacity: 0.5
                    overlayColor: highlightEntryRectsDelegate.color
                    screen: highlights.sheet.dark ? 1 : 0
                    sourceImage: highlights.image

                    onDelegateDestroyed: {
                        if (highlights.sheet.openMenu && highlights.sheet.openMenu.source === highlightRect) {
                            const menu = highlights.sheet.openMenu.menu
                            highlights.sheet.openMenu = null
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
                        const loader = highlights.sheet.tableView.textHighlightMenuLoader
                        highlights.sheet.placeMenuAt(highlightRect, "right")
                        loader.textActionsVisible = !entry.isAreaHighlight
                        loader.openForExistingHighlight()
                        loader.setInitColor(entry.color)
                        const menu = loader.item
                        if (!menu) {
                            console.warn("Could not find the popup!")
                            return
                        }
                        const follower = highlights.sheet.followScrolling(highlightRect, "right", menu)
                        highlights.sheet.openMenu = { source: highlightRect, menu: menu }
                        let changed = false
                        menu.selectedColorChanged.connect(function () {
                            const c = menu.selectedColor !== undefined ? Utils.hexColor(menu.selectedColor) : ""
                            if (c === "")
                                return
                            changed = c !== Utils.hexColor(entry.color)
                            entry.color = c
                        })
                        menu.noteUpdateRequested.connect(function () {
                            highlights.holder.noteEditRequested({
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
                        menu.tagsEditRequested.connect(() => highlights.sheet.tableView.highlightTagsEditRequested(entry.localId))
                        menu.copyTriggered.connect(() => Utils.copyToClipboard(entry.quoteText))
                        menu.searchRequested.connect(() => highlights.sheet.tableView.searchRequested(entry.quoteText))
                        menu.deleteRequested.connect(
                            () => highlights.sheet.tableView.confirmDeleteDialogLoader.openForId(entry.localId))
                        menu.closed.connect(function () {
                            highlights.sheet.stopFollowing(follower)
                            if (highlights.sheet.openMenu && highlights.sheet.openMenu.menu === menu)
                                highlights.sheet.openMenu = null
                            if (changed && menu.selectedColor !== undefined)
                                highlights.sheet.tableView.highlightUpdateRequested(
                                    entry.localId, { "color": Utils.hexColor(menu.selectedColor) })
                        })
                    }
                }
            }
        }
    }
}
