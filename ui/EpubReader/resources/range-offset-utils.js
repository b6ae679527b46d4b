// Text offsets in a chapter: UTF-16 code units of the text of every text node
// under the body, in document order, exactly as a range over the body's
// contents reads as a string. Highlights, search results, narration and the
// part of a chapter in view are all placed by them.
Paperloom.RangeOffsetUtils = (function () {
    const blockElements = ['address', 'article', 'aside', 'body', 'blockquote', 'details', 'dialog', 'dd', 'div',
                           'dl', 'dt', 'fieldset', 'figcaption', 'figure', 'footer', 'form', 'h1', 'h2', 'h3', 'h4',
                           'h5', 'h6', 'header', 'hgroup', 'hr', 'li', 'main', 'nav', 'ol', 'p', 'pre', 'section',
                           'table', 'ul'];
    const pairs = [['\u201c', '\u201d'], ['"', '"'], ['\u201e', '\u201d'], ['\u00ab', '\u00bb'], ["'", "'"],
                   ['\u2018', '\u2019'], ['(', ')'], ['[', ']'], ['{', '}'], ['\u00bf', '?'], ['\u00a1', '!']];
    const terminals = '.!?';
    const openers = pairs.map(function (p) { return p[0]; }).join('');
    const closers = pairs.map(function (p) { return p[1]; }).join('');

    function isWordCharacter(c) {
        return /[\p{L}\p{N}]/u.test(c);
    }
    // Inside a word: a letter, a mark or a digit, or an apostrophe between
    // two of them ("don't", "l\u2019homme").
    function isInWord(text, i) {
        const c = text[i];
        if (c === undefined)
            return false;
        if (/[\p{L}\p{M}\p{N}]/u.test(c))
            return true;
        return (c === "'" || c === '\u2019') && i > 0 && /[\p{L}\p{M}\p{N}]/u.test(text[i - 1])
            && /[\p{L}\p{M}\p{N}]/u.test(text[i + 1] || '');
    }

    // Where a selection's start at `offset` into `text` goes when it is
    // snapped to whole words: back to the first character of the word it
    // cuts, or where it is when it cuts none.
    function wordStartAt(text, offset) {
        let start = offset;
        if (!isInWord(text, start))
            return start;
        while (start > 0 && isInWord(text, start - 1))
            --start;
        return start;
    }

    // Where a selection's end at `offset` goes: on past the rest of the word
    // it cuts, or where it is when it cuts none.
    function wordEndAt(text, offset) {
        let end = offset;
        if (end <= 0 || !isInWord(text, end - 1))
            return end;
        while (end < text.length && isInWord(text, end))
            ++end;
        return end;
    }

    // A copy of `range` whose ends, where they cut a word inside a text node,
    // lie on the word's edges; null when it needs no change. A word is taken
    // within its text node: the text of the next block follows a node with
    // no space between, and must not be read as the same word.
    function snapRangeToWords(range) {
        if (!range || range.collapsed)
            return null;
        const snapped = range.cloneRange();
        let changed = false;
        if (isText(range.startContainer)) {
            const start = wordStartAt(range.startContainer.data, range.startOffset);
            if (start !== range.startOffset) {
                snapped.setStart(range.startContainer, start);
                changed = true;
            }
        }
        if (isText(range.endContainer)) {
            const end = wordEndAt(range.endContainer.data, range.endOffset);
            if (end !== range.endOffset) {
                snapped.setEnd(range.endContainer, end);
                changed = true;
            }
        }
        return changed ? snapped : null;
    }

    function isOpener(c) { return openers.indexOf(c) >= 0; }
    function isCloserOrTerminal(c) { return closers.indexOf(c) >= 0 || terminals.indexOf(c) >= 0; }
    function isTerminal(c) { return terminals.indexOf(c) >= 0; }
    function isSpaceOrTerminal(c) { return /\s/.test(c) || isTerminal(c); }

    function isText(node) {
        return node && (node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE);
    }

    function isBlock(node) {
        return node && node.nodeType === Node.ELEMENT_NODE && blockElements.indexOf(node.localName.toLowerCase()) >= 0;
    }

    function toNumber(offset) {
        return typeof offset === 'number' ? offset : Number(offset);
    }

    // The boundary point for an offset inside the body's text: in the first
    // text node, in document order, that reaches past it (so an offset on the
    // border of two nodes lies at the start of the later one).
    function pointInText(offset) {
        const walker = document.createTreeWalker(document.body,
                                                 NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        let passed = 0;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const length = node.data.length;
            if (passed + length > offset)
                return { node: node, offset: offset - passed };
            passed += length;
        }
        return null;
    }

    // The boundary point for an offset, found by walking down from the body.
    // Offsets inside the text take the quicker walk over text nodes alone,
    // which finds the same point; the text's end and beyond take this one.
    function pointForOffset(offset, textLength) {
        if (offset < textLength)
            return pointInText(offset);
        let node = document.body;
        let left = offset;
        while (node) {
            if (node.nodeType === Node.COMMENT_NODE || node.nodeType === Node.PROCESSING_INSTRUCTION_NODE) {
                node = node.nextSibling;
                continue;
            }
            const length = (node.textContent || '').length;
            if (length === left && !node.nextSibling) {
                if (isText(node))
                    return { node: node, offset: left };
                return { node: node, offset: node.childNodes.length };
            }
            if (length <= left) {
                left -= length;
                node = node.nextSibling;
                continue;
            }
            if (node.hasChildNodes()) {
                node = node.firstChild;
                continue;
            }
            return { node: node, offset: left };
        }
        return null;
    }

    function createRangeByOffsets(startOffset, endOffset) {
        if (!document.body) {
            Paperloom.Common.reportError('Empty body', Paperloom.Common.EMPTY_BODY_ERROR_CODE);
            return null;
        }
        const start = toNumber(startOffset);
        const end = toNumber(endOffset);
        if (!(start >= 0) || !(end >= 0))
            return null;
        const length = document.body.textContent.length;
        const startPoint = pointForOffset(start, length);
        const endPoint = pointForOffset(end, length);
        if (!startPoint || !endPoint)
            return null;
        const range = document.createRange();
        range.setStart(startPoint.node, startPoint.offset);
        range.setEnd(endPoint.node, endPoint.offset);
        return range;
    }

    function offsetOfPoint(node, offset) {
        const body = document.body;
        if (!body)
            return 0;
        const counter = document.createRange();
        counter.setStart(body, 0);
        try {
            counter.setEnd(node, offset);
        } catch (e) {
            return 0;
        }
        return counter.toString().length;
    }

    function findOffsetsByRange(range) {
        return { startOffset: offsetOfPoint(range.startContainer, range.startOffset),
                 endOffset: offsetOfPoint(range.endContainer, range.endOffset) };
    }

    function getElementOffset(element) {
        return offsetOfPoint(element, 0);
    }

    function bodyTextLength() {
        return document.body ? document.body.textContent.length : 0;
    }

    // The first character at or before the offset, at most 100 back, that is
    // rendered; answers what `measure` makes of its range.
    function measureOffset(offset, measure) {
        const length = bodyTextLength();
        const asked = toNumber(offset);
        if (length === 0 || !(asked >= 0))
            return undefined;
        const from = Math.min(length - 1, Math.floor(asked));
        for (let i = from; i >= Math.max(from - 100, 0); --i) {
            const range = createRangeByOffsets(i, i + 1);
            if (!range) {
                Paperloom.Common.reportError('Unable to create range for offset ' + offset);
                return undefined;
            }
            const found = measure(range);
            if (found !== null && found !== undefined)
                return found;
        }
        return undefined;
    }

    function getPositionForOffset(offset) {
        const found = measureOffset(offset, Paperloom.Common.getPositionByRange);
        return found === undefined ? 0 : found;
    }

    function getPositionRangeForOffset(offset) {
        return measureOffset(offset, Paperloom.Common.getPositionRangeByRange);
    }

    function pointsOf(rect) {
        if (rect.startX !== undefined)
            return [rect.startX, rect.startY, rect.endX, rect.endY];
        return [rect.x, rect.y, rect.x + rect.width, rect.y + rect.height];
    }

    function caretOffset(x, y) {
        const caret = document.caretRangeFromPoint ? document.caretRangeFromPoint(x, y) : null;
        if (!caret)
            return null;
        return offsetOfPoint(caret.startContainer, caret.startOffset);
    }

    function offsetsByRect(rect) {
        const points = pointsOf(rect);
        const a = caretOffset(points[0], points[1]);
        const b = caretOffset(points[2], points[3]);
        if (a === null || b === null)
            return null;
        return { startOffset: Math.min(a, b), endOffset: Math.max(a, b) };
    }

    function findOffsetsByRect(rect, expandToWord) {
        const offsets = offsetsByRect(rect);
        if (!offsets)
            return {};
        if (expandToWord)
            return expandToBalancedOffsets(offsets) || offsets;
        return offsets;
    }

    function createRangeByRect(rect) {
        const offsets = offsetsByRect(rect);
        if (!offsets || offsets.startOffset === offsets.endOffset)
            return undefined;
        return createRangeByOffsets(offsets.startOffset, offsets.endOffset);
    }

    // Characters of the siblings before a text node (backwards) or after it
    // (forwards), through text and inline elements, up to a block element.
    function siblingText(node, forwards) {
        let text = '';
        let sibling = forwards ? node.nextSibling : node.previousSibling;
        while (sibling) {
            if (isText(sibling)) {
                text = forwards ? text + sibling.data : sibling.data + text;
            } else if (sibling.nodeType === Node.ELEMENT_NODE) {
                if (isBlock(sibling))
                    break;
                text = forwards ? text + sibling.textContent : sibling.textContent + text;
            }
            sibling = forwards ? sibling.nextSibling : sibling.previousSibling;
        }
        return text;
    }

    function startsBlock(node, offset) {
        if (offset !== 0)
            return false;
        if (isBlock(node))
            return true;
        if (!isText(node))
            return false;
        for (let sibling = node.previousSibling; sibling; sibling = sibling.previousSibling) {
            if ((sibling.textContent || '').length > 0)
                return false;
        }
        return isBlock(node.parentNode);
    }

    // The pair widened over characters of the leading and trailing sets.
    function widen(offsets, leading, trailing) {
        const range = createRangeByOffsets(offsets.startOffset, offsets.endOffset);
        if (!range)
            return null;
        let start = offsets.startOffset;
        let end = offsets.endOffset;
        if (isText(range.startContainer)) {
            const before = siblingText(range.startContainer, false)
                + range.startContainer.data.substring(0, range.startOffset);
            for (let i = before.length - 1; i >= 0 && leading(before[i]); --i)
                --start;
        }
        if (isText(range.endContainer) && !startsBlock(range.endContainer, range.endOffset)) {
            const after = range.endContainer.data.substring(range.endOffset) + siblingText(range.endContainer, true);
            for (let i = 0; i < after.length && trailing(after[i]); ++i)
                ++end;
        }
        return { startOffset: start, endOffset: end };
    }

    function textBetween(startOffset, endOffset) {
        const range = createRangeByOffsets(startOffset, endOffset);
        return range ? range.toString() : null;
    }

    // Balances quotes and brackets around the pair within the extent.
    function balance(pair, extent, text) {
        let start = pair.startOffset;
        let end = pair.endOffset;
        const at = function (offset) { return text[offset - extent.startOffset]; };

        function balanced(k, scanFrom, forwards) {
            const c = at(k);
            let matched = false;
            for (const p of pairs) {
                const opens = c === p[0];
                const closes = c === p[1];
                if (!opens && !closes)
                    continue;
                let count = opens ? 1 : -1;
                const limit = forwards ? extent.endOffset : extent.startOffset - 1;
                for (let j = scanFrom; forwards ? j < limit : j > limit; j += forwards ? 1 : -1) {
                    if (j === k)
                        continue;
                    const x = at(j);
                    if (x === p[0] && x === p[1])
                        count = 0;
                    else if (x === p[0])
                        ++count;
                    else if (x === p[1])
                        --count;
                    if (count === 0) {
                        start = Math.min(start, k, j);
                        end = Math.max(end, k + 1, j + 1);
                        matched = true;
                        break;
                    }
                }
                if (matched)
                    break;
            }
            return matched;
        }

        // Backwards over the characters before the pair.
        const firstFrom = start;
        for (let k = pair.startOffset - 1; k >= extent.startOffset; --k) {
            if (k >= start)
                continue;
            if (!balanced(k, firstFrom, true) && !isTerminal(at(k)))
                break;
        }
        // Forwards over the characters after the pair as it now stands.
        const lastFrom = end - 1;
        for (let k = end; k < extent.endOffset; ++k) {
            if (k < end)
                continue;
            if (!balanced(k, lastFrom, false) && !isTerminal(at(k)))
                break;
        }
        return { startOffset: start, endOffset: end };
    }

    function expandToBalancedOffsets(offsets) {
        const words = widen(offsets, isWordCharacter, isWordCharacter);
        if (!words)
            return { startOffset: offsets.startOffset, endOffset: offsets.endOffset };

        let pair = words;
        const extent = widen(words, isOpener, isCloserOrTerminal);
        const extentText = extent ? textBetween(extent.startOffset, extent.endOffset) : null;
        if (extent && extentText !== null)
            pair = balance(words, extent, extentText);

        const sentence = widen(pair, isSpaceOrTerminal, isTerminal);
        if (!sentence)
            return pair;
        const sentenceRange = createRangeByOffsets(sentence.startOffset, sentence.endOffset);
        if (!sentenceRange)
            return pair;
        const sentenceText = sentenceRange.toString();
        if ((sentenceRange.startOffset === 0 && isText(sentenceRange.startContainer))
            || (sentenceText.length > 0 && isTerminal(sentenceText[0]))) {
            return { startOffset: pair.startOffset, endOffset: Math.max(pair.endOffset, sentence.endOffset) };
        }
        const pairRange = createRangeByOffsets(pair.startOffset, pair.endOffset);
        if (pairRange && isText(pairRange.endContainer)) {
            const node = pairRange.endContainer;
            const from = sentenceRange.startContainer === node ? sentenceRange.startOffset : 0;
            const through = pairRange.endOffset - 1;
            const stretch = node.data.substring(from, Math.max(from, through));
            for (const c of stretch) {
                if (isTerminal(c))
                    return { startOffset: pair.startOffset, endOffset: Math.max(pair.endOffset, sentence.endOffset) };
            }
        }
        return pair;
    }

    // The offset of the first character of the chapter in a stretch of the
    // view (a rectangle in the chapter's own coordinates, as the audio's
    // search for the text in view takes it): the first one whose middle lies
    // in it along the reading axis. Measured in the layout as it is now, so
    // that no bounds kept from an earlier layout can lead it astray; -1 when
    // no text is there.
    function firstOffsetInView(rect) {
        const body = document.body;
        if (!body || !rect)
            return -1;
        const horizontal = !Paperloom.Common.isVerticalScroll();
        const rtl = horizontal && Paperloom.Common.isRTL();
        const start = horizontal ? rect.x : rect.y;
        const end = start + (horizontal ? rect.width : rect.height);
        const range = document.createRange();
        const inView = function (box) {
            if (!box || (!box.width && !box.height))
                return false;
            const middle = horizontal ? (box.left + box.right) / 2 : (box.top + box.bottom) / 2;
            return middle >= start && middle < end;
        };
        const walker = document.createTreeWalker(body, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION);
        let passed = 0;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            const data = node.data;
            range.selectNodeContents(node);
            const whole = range.getBoundingClientRect();
            const reaches = horizontal ? (rtl ? whole.left < end : whole.right > start) : whole.bottom > start;
            if (reaches && /\S/.test(data)) {
                for (let i = 0; i < data.length; ++i) {
                    if (!/\S/.test(data[i]))
                        continue;
                    range.setStart(node, i);
                    range.setEnd(node, i + 1);
                    if (inView(range.getClientRects()[0]))
                        return passed + i;
                }
            }
            passed += data.length;
        }
        return -1;
    }

    function rangeIntersectsNode(range, node) {
        if (typeof range.intersectsNode === 'function')
            return range.intersectsNode(node);
        const nodeRange = node.ownerDocument.createRange();
        try {
            nodeRange.selectNode(node);
        } catch (e) {
            nodeRange.selectNodeContents(node);
        }
        return range.compareBoundaryPoints(Range.END_TO_START, nodeRange) === -1
            && range.compareBoundaryPoints(Range.START_TO_END, nodeRange) === 1;
    }

    return {
        createRangeByOffsets: createRangeByOffsets,
        findOffsetsByRange: findOffsetsByRange,
        getElementOffset: getElementOffset,
        getPositionForOffset: getPositionForOffset,
        getPositionRangeForOffset: getPositionRangeForOffset,
        findOffsetsByRect: findOffsetsByRect,
        createRangeByRect: createRangeByRect,
        expandToBalancedOffsets: expandToBalancedOffsets,
        wordStartAt: wordStartAt,
        wordEndAt: wordEndAt,
        snapRangeToWords: snapRangeToWords,
        rangeIntersectsNode: rangeIntersectsNode,
        firstOffsetInView: firstOffsetInView
    };
})();
