import QtQuick
import Controls
import Core

import "DocViewMath.js" as M

// The highlight menu over the book: the selection or highlight the page
// reports, where the menu stands beside it, and what the menu's choices
// do. What reaches beyond the menu (a highlight made or changed, its note,
// tags or deletion, a search) goes to the view as a signal.
//
// Interface: `showForSelection(report)`, `showForHighlight(report)`,
// `closePopup()`, `closePopupIfNotPicker()`, `repositionHighlightMenu()`,
// and the signals below.
TextHighlightMenuLoader {
    id: textHighlightMenuLoader
    objectName: "textHighlightMenuLoader"

    required property var controller
    required property var book
    required property var webView
    required property var highlightsModel

    readonly property int menuMargin: 10
    readonly property bool selectionNarrated: textSelection.frameName !== "" && controller.narrates
                                              && controller.hasMediaOverlayForChapter(
                                                     controller.indexForFrameName(textSelection.frameName))
    property int requests: 0

    signal highlightCreated(var record)
    signal highlightUpdateRequested(int localId, var record)
    signal highlightTagsEditRequested(int localId)
    signal searchForRequested(string text)
    signal noteEditRequested(string color, string quoteText, string note, int localId)
    signal deleteConfirmationRequested(int localId)

    readonly property QtObject textSelection: QtObject {
        property string quoteText: ""
        property string quoteHtml: ""
        property var mediaOverlay: null
        property real x: -1
        property real y: -1
        property real width: -1
        property real height: -1
        property int startOffset: -1
        property int endOffset: -1
        property int remoteId: -1
        property int localId: -1
        property string color: ""
        property string note: ""
        property string frameName: ""

        function clear() {
            quoteText = ""
            quoteHtml = ""
            mediaOverlay = null
            x = -1
            y = -1
            width = -1
            height = -1
            startOffset = -1
            endOffset = -1
            remoteId = -1
            localId = -1
            color = ""
            note = ""
            frameName = ""
        }
    }

    asynchronous: true
    playButtonVisible: !controller.isFixedLayout && (selectionNarrated || controller.speaks)

    // What the page says is selected, or the highlight clicked in it: the
    // menu opens for it.
    function showForSelection(obj) {
        // The selected text itself stays out of the log.
        console.log("didFinishSelectText:", M.selectionLogText(obj))
        const selection = textSelection
        selection.clear()
        if (obj) {
            selection.quoteText = typeof obj.text === "string" ? obj.text : ""
            selection.quoteHtml = typeof obj.html === "string" ? obj.html : ""
            selection.mediaOverlay = obj.mediaOverlay === undefined ? null : obj.mediaOverlay
            selection.x = M.coordOf(obj.x)
            selection.y = M.coordOf(obj.y)
            selection.width = M.coordOf(obj.width)
            selection.height = M.coordOf(obj.height)
            selection.startOffset = M.offsetOf(obj.startOffset)
            selection.endOffset = M.offsetOf(obj.endOffset)
            selection.frameName = typeof obj.frameName === "string" ? obj.frameName : ""
        }
        selection.localId = -1
        requestMenuForNewHighlight()
    }
    function showForHighlight(obj) {
        console.log("didSelectHighlight: obj: " + JSON.stringify(obj))
        const id = obj ? obj.id : undefined
        if (typeof id !== "number" || !isFinite(id)) {
            console.log("didSelectHighlight: skipping non-interactable highlight: " + id)
            return
        }
        const h = highlightsModel ? highlightsModel.highlightEntryForLocalId(id) : null
        const entry = h || {}
        const selection = textSelection
        selection.clear()
        selection.quoteText = typeof entry["quote_text"] === "string" ? entry["quote_text"] : ""
        selection.quoteHtml = typeof entry["quote_html"] === "string" ? entry["quote_html"] : ""
        selection.mediaOverlay = entry["media_overlay"] === undefined ? null : entry["media_overlay"]
        selection.startOffset = M.offsetOf(entry["start_offset"])
        selection.endOffset = M.offsetOf(entry["end_offset"])
        selection.color = typeof entry["color"] === "string" ? entry["color"] : ""
        selection.remoteId = M.offsetOf(entry["id"])
        selection.localId = id
        selection.frameName = typeof obj.frameName === "string" ? obj.frameName : ""
        selection.x = M.coordOf(obj.x)
        selection.y = M.coordOf(obj.y)
        selection.width = -1
        selection.height = -1
        selection.note = typeof entry["note"] === "string" ? entry["note"] : ""
        requestMenuForNewHighlight()
    }
    function closePopup() {
        if (item)
            item.close()
        active = false
    }
    function closePopupIfNotPicker() {
        if (!active || !item)
            return
        if (item.isColorPickerOpen)
            return
        closePopup()
    }
    function calculateMenuPosition() {
        const selection = textSelection
        const mode = {
            paginatedReflowable: controller.isReflowableLayoutPaginatedMode,
            fixedPaginated: controller.isFixedLayoutPaginatedMode,
            rtl: controller.isRtl,
            isFixedLayout: controller.isFixedLayout
        }
        const p = M.menuPosition(controller.loadedChaptersMetaInfo, selection, mode,
                                 controller.scrollPositionX, controller.scrollPositionY, webView.width,
                                 webView.zoomFactor, menuMargin)
        if (!p.found)
            console.log("chapter not found in loadedChaptersMetaInfo")
        highlightedRowTopInViewY = p.rowTop
        positionInWindow = Qt.point(p.x, p.y)
    }
    function getHighlightPositionPercentage(highlight, weights) {
        return M.highlightPercentage(highlight.chapterIndex, highlight.startOffset, weights.chapterWeights,
                                     weights.numberOfChapters)
    }
    function repositionHighlightMenu() {
        if (!item)
            return
        calculateMenuPosition()
        const p = correctPositionOnTableView()
        item.x = p.x
        item.y = p.y
    }

    onRequestMenuForNewHighlight: {
        const selection = textSelection
        if (selection.quoteText === "" || selection.frameName === "") {
            console.log("textSelection.text is empty. frameName: " + selection.frameName)
            return
        }
        const chapterIndex = controller.indexForFrameName(selection.frameName)
        if (chapterIndex === -1) {
            console.error("requestMenuForNewHighlight: chapterIndex is -1. frameName: " + selection.frameName)
            return
        }
        // A menu still up from an earlier request goes first, so that this
        // opening wires only its own menu.
        if (active)
            closePopup()
        const stamp = M.stampOf(new Date())
        const existing = selection.localId >= 0
        const localId = existing ? selection.localId : controller.tempHighlightId
        const weights = book.characterCountsPerChapter()
        const record = {
            "chapter_index": chapterIndex,
            "chapter_path": "",
            "color": selection.color,
            "end_offset": selection.endOffset,
            "position_percentage": getHighlightPositionPercentage(
                { chapterIndex: chapterIndex, startOffset: selection.startOffset },
                { chapterWeights: weights, numberOfChapters: book.chaptersCount() }),
            "quote_html": selection.quoteHtml,
            "quote_prefix": "",
            "quote_suffix": "",
            "quote_text": selection.quoteText,
            "start_offset": selection.startOffset,
            "note": selection.note,
            "added_at": stamp,
            "updated_at": stamp
        }
        calculateMenuPosition()
        const frameName = selection.frameName
        const startOffset = selection.startOffset
        const endOffset = selection.endOffset
        const quoteText = selection.quoteText
        const narrated = selectionNarrated
        let drawn = existing
        let chosen = null
        const request = ++requests
        const onMenuLoaded = function () {
            const menu = textHighlightMenuLoader.item
            if (!menu) {
                console.warn("onMenuItemLoaded: textHighlightMenuLoader.item is null!")
                return
            }
            const styleOf = color => JSON.stringify({ backgroundColor: color })
            menu.selectedColorChanged.connect(function () {
                if (!menu.selectedColor || request !== textHighlightMenuLoader.requests)
                    return
                chosen = menu.selectedColor
                record["color"] = Utils.hexColor(chosen)
                if (drawn) {
                    controller.setHighlightStyle(frameName, localId, styleOf(record["color"]))
                } else {
                    controller.addHighlight(frameName, localId,
                                            { startOffset: startOffset, endOffset: endOffset, cfi: "" },
                                            styleOf(record["color"]))
                    drawn = true
                }
            })
            menu.noteUpdateRequested.connect(function () {
                if (!existing)
                    return
                textHighlightMenuLoader.noteEditRequested(record["color"], record["quote_text"],
                                                          record["note"] || "", localId)
            })
            menu.tagsEditRequested.connect(function () {
                if (existing)
                    textHighlightMenuLoader.highlightTagsEditRequested(localId)
            })
            menu.copyTriggered.connect(function () { Utils.copyToClipboard(quoteText) })
            menu.searchRequested.connect(function () { textHighlightMenuLoader.searchForRequested(quoteText) })
            menu.playFromHereRequested.connect(function () {
                const offset = Math.min(startOffset, endOffset)
                if (narrated) {
                    controller.narration.stopVoice()
                    controller.narration.playFrom(chapterIndex, offset)
                } else {
                    if (controller.narrates)
                        controller.narration.stopNarration()
                    controller.startPlayingFromOffset(chapterIndex, offset)
                }
            })
            menu.deleteRequested.connect(function () {
                if (existing)
                    textHighlightMenuLoader.deleteConfirmationRequested(localId)
            })
            menu.closed.connect(function () {
                if (chosen === null)
                    return
                record["color"] = Utils.hexColor(chosen)
                if (existing)
                    textHighlightMenuLoader.highlightUpdateRequested(localId, record)
                else
                    textHighlightMenuLoader.highlightCreated(record)
            })
        }
        const cleanUp = function () {
            if (textHighlightMenuLoader.active)
                return
            textHighlightMenuLoader.loaded.disconnect(onMenuLoaded)
            textHighlightMenuLoader.activeChanged.disconnect(cleanUp)
        }
        textHighlightMenuLoader.loaded.connect(onMenuLoaded)
        textHighlightMenuLoader.activeChanged.connect(cleanUp)
        if (existing) {
            openForExistingHighlight()
            setInitColor(record["color"])
        } else {
            openMenu()
        }
    }
}
