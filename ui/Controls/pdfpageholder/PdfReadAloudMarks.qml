import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// The marks of reading aloud on one page: the sentence being read and its
// word, following the controller (a word for this page, a new sentence,
// another page being read); while pages turn by themselves the mark is kept
// on screen. The sentence is also worked out again on a new page, whose
// first sentence may start where the last one did.
//
// Interface: the handles below.
Item {
    id: marks

    // The row holding the page (PdfPageHolder), the page's sheet of paper
    // (PdfPageSheet) and its image (PdfSheetImage).
    required property Item holder
    required property Item sheet
    required property Item image

    // Keeps the first rectangle of a read-aloud mark on screen, once
    // the current event is done and unless the reader scrolls.
    function ensureTtsHighlightVisible(rects, scale) {
        if (!rects || rects.length === 0)
            return
        const first = rects[0]
        const table = marks.sheet.tableView
        if (!table)
            return
        table.later(function () {
            try {
                if (!marks.holder.alive || !marks.sheet.tableView || !marks.sheet.tableView.contentItem)
                    return
            } catch (e) {
                return
            }
            const view = marks.sheet.tableView
            if (view.moving || view.flicking)
                return
            const a = marks.sheet.mapToItem(view.contentItem, first.x * scale, first.y * scale)
            const b = marks.sheet.mapToItem(view.contentItem, first.x * scale, (first.y + first.height) * scale)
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

    PdfTtsHighlight {
        id: pageRectsForSentenceHighlight
        objectName: "sentenceHighlight"
        pageIndex: marks.image.pageIndex
        effectiveScale: marks.image.effectiveScale
        ttsController: marks.holder.ttsController
        textSelectionModel: marks.holder.textSelectionModel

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
            if (marks.sheet.tableView && marks.sheet.tableView.turnPagesAutomatically)
                marks.ensureTtsHighlightVisible(rects, effectiveScale)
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
                    live = marks.holder.alive && self.pageIndex !== undefined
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
        pageIndex: marks.image.pageIndex
        effectiveScale: marks.image.effectiveScale
        ttsController: marks.holder.ttsController
        textSelectionModel: marks.holder.textSelectionModel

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
            if (marks.sheet.tableView && marks.sheet.tableView.turnPagesAutomatically)
                marks.ensureTtsHighlightVisible(rects, effectiveScale)
        }

    }

    // The marks follow the controller: a word for this page, a new
    // sentence, another page being read. The sentence is also worked
    // out again on a new page, whose first sentence may start where
    // the last one did.
    Connections {
        target: marks.holder.ttsController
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
}
