import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// The text selected on one page, drawn blended with the page in the
// selection colour (the colour chosen in the menu while it is open), and the
// highlight menu for a new highlight of it: the highlight made when a colour
// is chosen and the menu closes, copy, search, reading aloud from it, or an
// area highlight of the lines it covers.
//
// Interface: the handles below; what the menu decides goes out through the
// table's signals.
Item {
    id: selection

    // The row holding the page (PdfPageHolder), the page's sheet of paper
    // (PdfPageSheet) and its image (PdfSheetImage).
    required property Item holder
    required property Item sheet
    required property Item image

    Repeater {
        id: selectionRects

        property color highlightColor: Theme.textSelectionColor

        model: {
            const model = selection.sheet.textSelectionModel
            if (!model || selection.sheet.pageIndex < 0 || model.pageWithTextSelection !== selection.sheet.pageIndex)
                return []
            return model.textSelectionBounds(selection.sheet.pageIndex)
        }

        delegate: PdfBlendedOverlay {
            id: selectionDelegate
            required property var modelData
            required property int index
            function n(v) { return isFinite(v) ? v : 0 }
            x: n(modelData.x * selection.sheet.effectiveScale)
            y: n(modelData.y * selection.sheet.effectiveScale)
            width: n(modelData.width * selection.sheet.effectiveScale)
            height: n(modelData.height * selection.sheet.effectiveScale)
            opacity: 0.5
            overlayColor: selectionRects.highlightColor
            screen: selection.sheet.dark ? 1 : 0
            sourceImage: selection.image

            Component.onCompleted: selectionRects.highlightColor = Theme.textSelectionColor

            onDelegateDestroyed: {
                if (selection.sheet.openMenu && selection.sheet.openMenu.source === selectionDelegate) {
                    const menu = selection.sheet.openMenu.menu
                    selection.sheet.openMenu = null
                    if (menu)
                        menu.close()
                }
            }

            Connections {
                target: selection.sheet.tableView ? selection.sheet.tableView.textHighlightMenuLoader : null
                ignoreUnknownSignals: true
                function onRequestMenuForNewHighlight() {
                    if (selectionDelegate.index === selectionRects.count - 1)
                        selectionDelegate.openNewHighlightMenu()
                }
            }

            function openNewHighlightMenu() {
                const view = selection.sheet.tableView
                const model = selection.sheet.textSelectionModel
                const pageIndex = selection.sheet.pageIndex
                const loader = view.textHighlightMenuLoader
                selection.sheet.placeMenuAt(selectionDelegate, "left")
                const text = model.userSelectedText()
                const rects = model.textSelectionBounds(pageIndex)
                if (!rects || rects.length === 0) {
                    console.warn("No text selection on page: " + pageIndex)
                    return
                }
                const first = rects[0]
                const last = rects[rects.length - 1]
                const h = selection.image.pagePointSize.height
                const opened = selection.sheet.isoNow()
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
                const follower = selection.sheet.followScrolling(selectionDelegate, "left", menu)
                selection.sheet.openMenu = { source: selectionDelegate, menu: menu }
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
                    const s = selection.image.effectiveScale
                    record = null
                    view.areaHighlightRequested(pageIndex, selection.image,
                                                Qt.rect(left * s, top * s, (right - left) * s, (bottom - top) * s))
                    menu.close()
                    model.clearSelection()
                })
                menu.closed.connect(function () {
                    selection.sheet.stopFollowing(follower)
                    if (selection.sheet.openMenu && selection.sheet.openMenu.menu === menu)
                        selection.sheet.openMenu = null
                    if (record && menu.selectedColor !== undefined) {
                        record["color"] = Utils.hexColor(menu.selectedColor)
                        view.highlightCreatedRequested(record)
                        model.clearSelection()
                    }
                })
            }
        }
    }
}
