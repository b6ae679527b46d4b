// Read-aloud highlights, the text of the part of a chapter in view, and the
// narrated elements found by place.
Paperloom.Audio = (function () {
    const sentenceId = 'speechPositionHighlightId';
    const wordId = 'wordSpeechPositionHighlightId';
    let activeClass = '-epub-media-overlay-active';
    let audioElementIds = [];

    function highlightSpeechPosition(range, style) {
        Paperloom.Highlights.addHighlightTts(sentenceId, range, style);
    }

    function highlightWordSpeechPosition(range, style) {
        Paperloom.Highlights.addHighlightTts(wordId, range, style);
    }

    // The rectangle comes in the chapter's client coordinates (the part of
    // the frame in view, as the main frame measures it), which is what the
    // word search compares, in either direction.
    function findStartEndOffset(screenRect) {
        const body = document.body;
        if (!body || !screenRect)
            return undefined;
        const horizontal = !Paperloom.Common.isVerticalScroll();
        const rtl = Paperloom.Common.isRTL();
        const start = horizontal ? screenRect.x : screenRect.y;
        const end = horizontal ? screenRect.x + screenRect.width : screenRect.y + screenRect.height;
        const useCache = Paperloom.Common.isStaticLayout();
        const first = FuturePress.EPUB.findStart(body, start, end, horizontal, rtl, useCache);
        const last = FuturePress.EPUB.findEnd(body, start, end, horizontal, rtl, useCache);
        if (!first || !last)
            return undefined;
        return { startOffset: Paperloom.RangeOffsetUtils.findOffsetsByRange(first).startOffset,
                 endOffset: Paperloom.RangeOffsetUtils.findOffsetsByRange(last).endOffset };
    }

    function getAudioElementIdContainingNode(node) {
        for (let current = node; current; current = current.parentNode) {
            if (current.nodeType === Node.ELEMENT_NODE) {
                const id = current.getAttribute('id');
                if (id !== null && audioElementIds.indexOf(id) >= 0)
                    return id;
            }
        }
        return undefined;
    }

    function unhighlightActiveAudio() {
        for (const element of Array.from(document.getElementsByClassName(activeClass)))
            element.classList.remove(activeClass);
        Paperloom.Highlights.removeHighlight(sentenceId);
    }

    function highlightActiveAudio(elementId) {
        for (const element of Array.from(document.getElementsByClassName(activeClass)))
            element.classList.remove(activeClass);
        const element = document.getElementById(elementId);
        if (element)
            element.classList.add(activeClass);
    }

    function getClosestAudioElement(elementId, rect) {
        if (audioElementIds.indexOf(elementId) >= 0 && Paperloom.MediaOverlay.originIn(elementId, rect))
            return elementId;
        return undefined;
    }

    function intersects(id, rect) {
        const element = document.getElementById(id);
        if (!element)
            return false;
        const r = Paperloom.Common.getRectForElement(element);
        return r.x <= rect.x + rect.width && r.x + r.width >= rect.x && r.y <= rect.y + rect.height
            && r.y + r.height >= rect.y;
    }

    function getAudioDetails(rect, offset) {
        if (audioElementIds.length === 0) {
            const inView = findStartEndOffset(rect);
            if (!inView)
                return undefined;
            let start = inView.startOffset;
            const end = inView.endOffset;
            if (offset !== undefined && offset !== null && offset > inView.startOffset && offset < end) {
                start = Paperloom.RangeOffsetUtils.createRangeByOffsets(offset, offset) ? offset : inView.startOffset;
            }
            if (start === end)
                return undefined;
            const range = Paperloom.RangeOffsetUtils.createRangeByOffsets(start, end);
            if (!range || !/\S/.test(range.toString()))
                return undefined;
            return { currentOffset: start, text: document.body.textContent };
        }
        let remembered;
        for (const id of audioElementIds) {
            if (!document.getElementById(id))
                continue;
            if (Paperloom.MediaOverlay.originIn(id, rect))
                return { mediaOverlay: id };
            if (intersects(id, rect)) {
                remembered = id;
            } else if (remembered !== undefined) {
                return { mediaOverlay: remembered };
            }
        }
        return remembered !== undefined ? { mediaOverlay: remembered } : undefined;
    }

    return {
        highlightSpeechPosition: highlightSpeechPosition,
        highlightWordSpeechPosition: highlightWordSpeechPosition,
        findStartEndOffset: findStartEndOffset,
        getAudioElementIdContainingNode: getAudioElementIdContainingNode,
        setAudioElementIds: function (ids) { audioElementIds = (ids || []).slice(); },
        setMediaActiveClass: function (className) { activeClass = className; },
        highlightActiveAudio: highlightActiveAudio,
        unhighlightActiveAudio: unhighlightActiveAudio,
        getClosestAudioElement: getClosestAudioElement,
        getAudioDetails: getAudioDetails
    };
})();
