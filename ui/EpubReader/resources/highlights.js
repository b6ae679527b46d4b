// Highlights drawn as rectangles in a layer of the reader's own over the
// text (the book's markup is never changed), and the reader's selection.
Paperloom.Highlights = (function () {
    const styleKeys = ['backgroundColor', 'textDecorationStyle', 'textDecorationColor', 'textDecorationLine'];
    let entries = [];
    let layer = null;

    function ensureLayer() {
        if (layer && layer.parentNode)
            return layer;
        layer = document.createElement('span');
        layer.className = 'plm-highlights-layer';
        Paperloom.Surfaces.markOwnElement(layer);
        document.body.appendChild(layer);
        return layer;
    }

    function isText(node) {
        return node && (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE);
    }

    // The client rectangles of a range, one per line fragment of each text
    // node it meets that holds more than white space.
    function rectsOfRange(range) {
        let container = range.commonAncestorContainer;
        if (container === range.startContainer && isText(container))
            container = container.parentNode;
        const rects = [];
        const walker = document.createTreeWalker(container, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            if (!Paperloom.RangeOffsetUtils.rangeIntersectsNode(range, node))
                continue;
            if (!/\S/.test(node.data))
                continue;
            const part = document.createRange();
            part.selectNodeContents(node);
            if (node === range.startContainer)
                part.setStart(node, range.startOffset);
            if (node === range.endContainer)
                part.setEnd(node, range.endOffset);
            // A node the range only touches at a boundary has nothing to draw.
            if (part.collapsed)
                continue;
            for (const rect of Array.from(part.getClientRects()))
                rects.push(rect);
        }
        return rects;
    }

    function applyStyle(element, style) {
        if (!style)
            return;
        for (const key of styleKeys) {
            if (style[key] !== undefined && style[key] !== null)
                element.style[key] = style[key];
        }
    }

    function highlight(id, range, className, style, onClick) {
        let rects = null;
        if (range && typeof range.startOffset === 'number') {
            if (range.startOffset !== range.endOffset) {
                const domRange = Paperloom.RangeOffsetUtils.createRangeByOffsets(range.startOffset, range.endOffset);
                if (!domRange)
                    Paperloom.Common.reportError('Invalid range ' + range.startOffset + '-' + range.endOffset);
                else
                    rects = rectsOfRange(domRange);
            }
        }
        if ((!rects || rects.length === 0) && range && typeof range.cfi === 'string' && range.cfi !== '') {
            const cfi = Paperloom.CFI.getCFI(range.cfi);
            const domRange = cfi.toRange();
            if (domRange) {
                if (domRange.collapsed) {
                    const rect = cfi.toRect();
                    rects = rect ? [rect] : null;
                } else {
                    rects = rectsOfRange(domRange);
                }
            }
        }
        if (!rects)
            return undefined;
        const holder = ensureLayer();
        const scaleText = Paperloom.Common.getProperty('--PLM__scale');
        const scale = scaleText === '' ? 1 : (parseFloat(scaleText) || 1);
        const origin = document.documentElement.getBoundingClientRect();
        const wrappers = [];
        for (const rect of rects) {
            const element = document.createElement('span');
            element.className = 'plm-highlight-rect ' + className;
            Paperloom.Surfaces.markOwnElement(element);
            element.style.top = ((rect.top - origin.top) / scale) + 'px';
            element.style.left = ((rect.left - origin.left) / scale) + 'px';
            element.style.width = (rect.width / scale) + 'px';
            element.style.height = (rect.height / scale) + 'px';
            applyStyle(element, style);
            holder.appendChild(element);
            if (onClick)
                element.addEventListener('click', onClick);
            wrappers.push(element);
        }
        return { id: id, wrappers: wrappers };
    }

    function unhighlight(entry) {
        if (!entry)
            return;
        for (const element of entry.wrappers) {
            const parent = element.parentNode;
            if (!parent)
                continue;
            while (element.firstChild)
                parent.insertBefore(element.firstChild, element);
            parent.removeChild(element);
        }
        if (layer)
            layer.normalize();
    }

    function indexOfId(id) {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].id === id)
                return i;
        }
        return -1;
    }

    function removeHighlight(id) {
        const i = indexOfId(id);
        if (i < 0)
            return;
        unhighlight(entries[i]);
        entries.splice(i, 1);
    }

    function removeAllHighlights() {
        for (const entry of entries)
            unhighlight(entry);
        entries = [];
    }

    function drawUserHighlight(id, range, style) {
        const entry = highlight(id, range, 'plm-highlight', style, function (event) {
            const bridge = window.qtBridge;
            if (bridge && typeof bridge.didSelectHighlight === 'function')
                bridge.didSelectHighlight({ id: id, x: event.clientX, y: event.clientY, frameName: window.name });
        });
        if (entry)
            entries.push(entry);
        return entry;
    }

    function setHighlights(list) {
        removeAllHighlights();
        for (const item of list || [])
            drawUserHighlight(item.id, item.range, item.style);
    }

    function clearSelection() {
        const selection = window.getSelection();
        if (selection)
            selection.removeAllRanges();
        const bridge = window.qtBridge;
        if (bridge && typeof bridge.didClearSelection === 'function')
            bridge.didClearSelection();
    }

    function addHighlight(id, range, style) {
        if (id !== undefined && id !== null)
            removeHighlight(id);
        const entry = drawUserHighlight(id, range, style);
        clearSelection();
        return entry;
    }

    function addHighlightTts(id, range, style) {
        if (id !== undefined && id !== null)
            removeHighlight(id);
        const entry = drawUserHighlight(id, range, style);
        if (entry) {
            for (const element of entry.wrappers)
                element.classList.add('tts-highlight');
        }
        clearSelection();
    }

    function setHighlightStyle(id, style) {
        const i = indexOfId(id);
        if (i < 0)
            return;
        for (const element of entries[i].wrappers)
            applyStyle(element, style);
    }

    function hasSelection() {
        return document.documentElement.classList.contains('plm-has-text-selection');
    }

    function selectionMessage() {
        const selection = window.getSelection();
        if (!selection || selection.rangeCount === 0)
            return null;
        const range = selection.getRangeAt(0);
        if (range.collapsed)
            return null;
        const offsets = Paperloom.RangeOffsetUtils.findOffsetsByRange(range);
        if (offsets.startOffset === offsets.endOffset)
            return null;
        const holder = document.createElement('div');
        holder.appendChild(range.cloneContents());
        const rect = range.getBoundingClientRect();
        const message = {
            text: range.toString(), html: holder.innerHTML,
            x: rect.left, y: rect.top, width: rect.width, height: rect.height,
            startOffset: offsets.startOffset, endOffset: offsets.endOffset, frameName: window.name
        };
        const narrated = Paperloom.Audio ? Paperloom.Audio.getAudioElementIdContainingNode(range.startContainer)
                                         : undefined;
        if (narrated !== undefined && narrated !== null)
            message.mediaOverlay = narrated;
        return message;
    }

    // Selection is refused by emptying it: a user-select style would also
    // stop the caret lookup at a point from finding text.
    function refuseSelection() {
        if (!Paperloom.Common.isTextSelectionDisabled())
            return false;
        const selection = window.getSelection();
        if (selection && selection.rangeCount > 0 && !selection.getRangeAt(0).collapsed) {
            selection.removeAllRanges();
            return true;
        }
        return false;
    }

    document.addEventListener('selectionchange', function () {
        if (refuseSelection())
            return;
        const root = document.documentElement;
        if (selectionMessage())
            root.classList.add('plm-has-text-selection');
        else
            root.classList.remove('plm-has-text-selection');
    });

    // A selection made by dragging ends where the pointer let go, often in
    // the middle of a word: it is made to hold the words it cuts whole, as
    // the page then shows it and as it is highlighted and quoted. The
    // direction of the drag is kept.
    function snapSelectionToWords() {
        const selection = window.getSelection();
        if (!selection || selection.rangeCount === 0)
            return;
        const range = selection.getRangeAt(0);
        const snapped = Paperloom.RangeOffsetUtils.snapRangeToWords(range);
        if (!snapped)
            return;
        // Not collapsed: an anchor at the range's end is a drag backwards.
        const backwards = selection.anchorNode === range.endContainer && selection.anchorOffset === range.endOffset;
        if (backwards)
            selection.setBaseAndExtent(snapped.endContainer, snapped.endOffset,
                                       snapped.startContainer, snapped.startOffset);
        else
            selection.setBaseAndExtent(snapped.startContainer, snapped.startOffset,
                                       snapped.endContainer, snapped.endOffset);
    }

    document.addEventListener('pointerup', function () {
        if (refuseSelection())
            return;
        snapSelectionToWords();
        const bridge = window.qtBridge;
        if (bridge && typeof bridge.didFinishSelectText === 'function')
            bridge.didFinishSelectText(selectionMessage());
    });

    function withLayerHidden(block) {
        if (layer)
            layer.style.display = 'none';
        try {
            return block();
        } finally {
            if (layer)
                layer.style.display = '';
        }
    }

    function addHighlightByRect(id, rect, style) {
        const offsets = withLayerHidden(function () {
            return Paperloom.RangeOffsetUtils.findOffsetsByRect(rect, true);
        });
        if (offsets.startOffset === undefined)
            return undefined;
        return addHighlight(id, offsets, style);
    }

    function getTextAndHTMLByOffsets(offsets) {
        if (!offsets || offsets.startOffset === offsets.endOffset)
            return undefined;
        const range = Paperloom.RangeOffsetUtils.createRangeByOffsets(offsets.startOffset, offsets.endOffset);
        if (!range)
            return undefined;
        const holder = document.createElement('div');
        holder.appendChild(range.cloneContents());
        return { text: range.toString(), html: holder.innerHTML };
    }

    function getTextRangeByRect(rect) {
        const offsets = withLayerHidden(function () {
            return Paperloom.RangeOffsetUtils.findOffsetsByRect(rect, true);
        });
        const found = getTextAndHTMLByOffsets(offsets);
        if (!found)
            return undefined;
        return { startOffset: offsets.startOffset, endOffset: offsets.endOffset, text: found.text, html: found.html };
    }

    return {
        setHighlights: setHighlights,
        addHighlight: addHighlight,
        addHighlightTts: addHighlightTts,
        setHighlightStyle: setHighlightStyle,
        removeHighlight: removeHighlight,
        removeAllHighlights: removeAllHighlights,
        highlight: highlight,
        unhighlight: unhighlight,
        clearSelection: clearSelection,
        hasSelection: hasSelection,
        addHighlightByRect: addHighlightByRect,
        getTextRangeByRect: getTextRangeByRect,
        getTextAndHTMLByOffsets: getTextAndHTMLByOffsets
    };
})();
