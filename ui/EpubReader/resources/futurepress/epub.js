// Finding the word where a stretch of the laid-out chapter begins or ends,
// along the reading axis, in client coordinates.
const FuturePress = {};

FuturePress.EPUB = (function () {
    let layoutVersion = 0;
    let lastBodyRect = null;

    function checkLayout(root) {
        const body = root.ownerDocument.body || root;
        const rect = body.getBoundingClientRect();
        if (!lastBodyRect || rect.top !== lastBodyRect.top || rect.left !== lastBodyRect.left
            || rect.width !== lastBodyRect.width || rect.height !== lastBodyRect.height) {
            if (lastBodyRect)
                ++layoutVersion;
            lastBodyRect = { top: rect.top, left: rect.left, width: rect.width, height: rect.height };
        }
    }

    function nodeRect(node, useCache) {
        if (useCache && node.__plmBounds && node.__plmBounds.version === layoutVersion)
            return node.__plmBounds.rect;
        const range = node.ownerDocument.createRange();
        range.selectNodeContents(node);
        const r = range.getBoundingClientRect();
        const rect = { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
        node.__plmBounds = { version: layoutVersion, rect: rect };
        return rect;
    }

    function textNodes(root) {
        const doc = root.ownerDocument || root;
        const walker = doc.createTreeWalker(root, NodeFilter.SHOW_TEXT | NodeFilter.SHOW_CDATA_SECTION, {
            acceptNode: function (node) {
                return /\S/.test(node.data) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_SKIP;
            }
        });
        return walker;
    }

    // The words of a node: ranges over the stretches between spaces of its
    // trimmed text, or one range over all of it.
    function words(node) {
        const doc = node.ownerDocument;
        const whole = function () {
            const range = doc.createRange();
            range.selectNodeContents(node);
            return [range];
        };
        if (node.nodeType !== Node.TEXT_NODE && node.nodeType !== Node.CDATA_SECTION_NODE)
            return whole();
        const data = node.data;
        const lead = data.search(/\S/);
        if (lead < 0)
            return whole();
        const trimmed = data.trim();
        if (trimmed.indexOf(' ') < 0)
            return whole();
        const result = [];
        let at = lead;
        for (const word of trimmed.split(' ')) {
            const range = doc.createRange();
            range.setStart(node, at);
            range.setEnd(node, at + word.length);
            result.push(range);
            at += word.length + 1;
        }
        return result;
    }

    function findStart(root, start, end, isHorizontal, isRTL, useCachedNodeBounds) {
        checkLayout(root);
        const walker = textNodes(root);
        let chosen = null;
        let last = null;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            last = node;
            const r = nodeRect(node, useCachedNodeBounds);
            let passes;
            if (isHorizontal && !isRTL)
                passes = (r.left >= start && r.left <= end) || r.right > start;
            else if (isHorizontal)
                passes = (r.right <= end && r.right >= start) || r.left < end;
            else
                passes = (r.top >= start && r.top <= end) || r.bottom > start;
            if (passes) {
                chosen = node;
                break;
            }
        }
        const node = chosen || last || root;
        const candidates = words(node);
        for (const word of candidates) {
            const r = word.getBoundingClientRect();
            if (isHorizontal && !isRTL ? r.left >= start : isHorizontal ? r.right <= end : r.top >= start)
                return word;
        }
        return candidates[0];
    }

    function findEnd(root, start, end, isHorizontal, isRTL, useCachedNodeBounds) {
        checkLayout(root);
        const walker = textNodes(root);
        let chosen = null;
        let previous = null;
        let last = null;
        for (let node = walker.nextNode(); node; node = walker.nextNode()) {
            last = node;
            const b = nodeRect(node, useCachedNodeBounds);
            const r = { left: Math.round(b.left), right: Math.round(b.right), top: Math.round(b.top),
                        bottom: Math.round(b.bottom) };
            if (isHorizontal && !isRTL) {
                if (r.left > end && previous) { chosen = previous; break; }
                if (r.right > end) { chosen = node; break; }
            } else if (isHorizontal) {
                if (r.right < start && previous) { chosen = previous; break; }
                if (r.left < start) { chosen = node; break; }
            } else {
                if (r.top > end && previous) { chosen = previous; break; }
                if (r.bottom > end) { chosen = node; break; }
            }
            previous = node;
        }
        const node = chosen || last || root;
        const candidates = words(node);
        let before = null;
        for (const word of candidates) {
            const r = word.getBoundingClientRect();
            if (isHorizontal && !isRTL) {
                if (r.left > end && before) return before;
                if (r.right > end) return word;
            } else if (isHorizontal) {
                if (r.right < start && before) return before;
                if (r.left < start) return word;
            } else {
                if (r.top > end && before) return before;
                if (r.bottom > end) return word;
            }
            before = word;
        }
        return candidates[candidates.length - 1];
    }

    return { findStart: findStart, findEnd: findEnd };
})();
