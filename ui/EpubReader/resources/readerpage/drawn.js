// --- What of a chapter is drawn ---------------------------------------------

// The way a chapter is read against the part shown (in the chapter's own
// client coordinates): pages across, leftward for a book read right to
// left and for vertical text from the right, or the chapter scrolled down.
function readingAxisOf(doc, part) {
    var win = doc.defaultView;
    var common = win && win.Paperloom && win.Paperloom.Common;
    var down = common ? common.isVerticalScroll() : false;
    var backward = !down && (common ? common.isRTL() : false);
    return {
        down: down,
        backward: backward,
        start: down ? part.y : part.x,
        end: down ? part.y + part.height : part.x + part.width
    };
}

// For a node's boxes: whether any lies before the part, in it, or after it.
// A node that draws nothing (white space, what is not laid out) has none.
function placeOfRects(rects, axis) {
    var place = { before: false, within: false, after: false };
    for (var i = 0; i < rects.length; ++i) {
        var r = rects[i];
        if (r.width === 0 && r.height === 0)
            continue;
        var from = axis.down ? r.top : r.left;
        var to = axis.down ? r.bottom : r.right;
        // Half a pixel either way: a box that touches an edge of the page
        // belongs to the page it fills.
        var early = to <= axis.start + 0.5;
        var late = from >= axis.end - 0.5;
        if (axis.backward) {
            var swap = early;
            early = late;
            late = swap;
        }
        if (early)
            place.before = true;
        else if (late)
            place.after = true;
        else
            place.within = true;
    }
    place.none = !place.before && !place.within && !place.after;
    place.onlyBefore = place.before && !place.within && !place.after;
    place.onlyAfter = place.after && !place.within && !place.before;
    return place;
}

function isText(node) {
    return node.nodeType === Node.TEXT_NODE || node.nodeType === Node.CDATA_SECTION_NODE;
}

function placeOfNode(node, search) {
    var known = search.places.get(node);
    if (known)
        return known;
    var rects = [];
    if (isText(node)) {
        if (/\S/.test(node.data)) {
            search.range.selectNodeContents(node);
            rects = search.range.getClientRects();
        }
    } else if (node.nodeType === Node.ELEMENT_NODE) {
        rects = node.getClientRects();
    }
    var place = placeOfRects(rects, search.axis);
    search.places.set(node, place);
    return place;
}

function placeOfCharacter(text, at, search) {
    search.range.setStart(text, at);
    search.range.setEnd(text, at + 1);
    return placeOfRects(search.range.getClientRects(), search.axis);
}

// The first of `count` items (children, characters) in the chapter's order
// that does not lie wholly before the part, found by halving: what lies
// before the part comes first. An item that draws nothing is passed over
// for the next one that does. Answers `count` when there is none.
function firstNotBefore(count, placeAt) {
    var low = 0;
    var high = count;
    var found = count;
    while (low < high) {
        var middle = (low + high) >> 1;
        var at = middle;
        var place = null;
        for (; at < high; ++at) {
            place = placeAt(at);
            if (!place.none)
                break;
        }
        if (at === high) {
            high = middle;
        } else if (place.onlyBefore) {
            low = at + 1;
        } else {
            found = at;
            high = middle;
        }
    }
    return found;
}

// The same from the other end: one past the last item that does not lie
// wholly after the part (0 when there is none).
function pastLastNotAfter(count, placeAt) {
    var fromTheEnd = firstNotBefore(count, function (i) {
        var place = placeAt(count - 1 - i);
        return { none: place.none, onlyBefore: place.onlyAfter };
    });
    return count - fromTheEnd;
}

function boundaryInText(text, search, first) {
    var length = text.length;
    var placeAt = function (i) { return placeOfCharacter(text, i, search); };
    var offset = first ? firstNotBefore(length, placeAt) : pastLastNotAfter(length, placeAt);
    // Never between the two halves of a character beyond the basic plane.
    if (offset > 0 && offset < length) {
        var code = text.data.charCodeAt(offset);
        if (code >= 0xdc00 && code <= 0xdfff)
            offset += first ? -1 : 1;
    }
    return offset;
}

// Where what is drawn begins (`first`) or ends below `container`: down to
// the child that runs across the part's edge and into its text where the
// edge cuts it; elsewhere between two children.
function drawnBoundary(container, search, first, depth) {
    var children = container.childNodes;
    var count = children.length;
    var placeAt = function (i) { return placeOfNode(children[i], search); };
    var index = first ? firstNotBefore(count, placeAt) : pastLastNotAfter(count, placeAt) - 1;
    if (first ? index >= count : index < 0)
        return { node: container, offset: first ? count : 0 };
    var child = children[index];
    var place = placeOfNode(child, search);
    var crosses = first ? place.before : place.after;
    if (crosses && depth < 200) {
        if (isText(child))
            return { node: child, offset: boundaryInText(child, search, first) };
        if (child.nodeType === Node.ELEMENT_NODE && child.firstChild)
            return drawnBoundary(child, search, first, depth + 1);
    }
    return { node: container, offset: first ? index : index + 1 };
}

// Whether nothing the chapter draws lies on the outer side of a boundary of
// what is drawn (`first`: before it, else after it): no word of the text it
// cuts, and no node beside it or beside anything that holds it, up to the
// chapter's root.
function drawsNothingPast(root, boundary, search, first) {
    var node = boundary.node;
    var offset = boundary.offset;
    for (;;) {
        if (isText(node)) {
            if (/\S/.test(first ? node.data.slice(0, offset) : node.data.slice(offset)))
                return false;
        } else {
            var children = node.childNodes;
            for (var i = first ? 0 : offset; i < (first ? offset : children.length); ++i) {
                if (!placeOfNode(children[i], search).none)
                    return false;
            }
        }
        if (node === root || !node.parentNode)
            return true;
        var index = Array.prototype.indexOf.call(node.parentNode.childNodes, node);
        offset = first ? index : index + 1;
        node = node.parentNode;
    }
}

// The chapter's nodes that lie in a range, in their order.
function nodesOfRange(doc, range) {
    var ancestor = range.commonAncestorContainer;
    return doc.createTreeWalker(ancestor.nodeType === Node.ELEMENT_NODE ? ancestor : ancestor.parentNode,
                                NodeFilter.SHOW_ALL, {
        acceptNode: function (node) {
            return range.intersectsNode(node) ? NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT;
        }
    });
}

// What of the chapter is drawn in the part shown: from its first drawn
// character to its last (`range`, empty when nothing is drawn there), and
// whether that is all the chapter draws (`whole`): nothing it draws lies
// outside the range, and nothing read in the range lies wholly elsewhere,
// as where the chapter's boxes are all laid over its first page, their
// edges (which read nothing) running on to the next. `search` keeps where
// the nodes looked at lie, for the copy of the range to be cut by.
function drawnPart(doc, part) {
    var root = doc.body || doc.documentElement;
    var search = { axis: readingAxisOf(doc, part), range: doc.createRange(), places: new Map() };
    var start = drawnBoundary(root, search, true, 0);
    var end = drawnBoundary(root, search, false, 0);
    var range = doc.createRange();
    range.setStart(start.node, start.offset);
    var probe = doc.createRange();
    probe.setStart(end.node, end.offset);
    var drawn = range.compareBoundaryPoints(Range.START_TO_START, probe) < 0;
    if (drawn)
        range.setEnd(end.node, end.offset);
    var whole = drawn && drawsNothingPast(root, start, search, true) && drawsNothingPast(root, end, search, false);
    if (whole) {
        var nodes = nodesOfRange(doc, range);
        for (var node = nodes.nextNode(); whole && node; node = nodes.nextNode())
            whole = readElsewhere(node, search) !== true;
    }
    return { range: range, whole: whole, search: search };
}

// Elements read for what they are, not only for the text they hold.
var READ_FOR_ITSELF = /^(img|svg|picture|video|audio|canvas|input|select|textarea|button|meter|progress|math)$/i;

function readsForItself(element) {
    return READ_FOR_ITSELF.test(element.localName) || element.hasAttribute('role')
        || element.hasAttribute('aria-label') || element.hasAttribute('aria-labelledby');
}

// Whether what a node is read for lies wholly on other pages: a text's
// words, or an element read for itself. Null for a node read for neither
// (white space, the text of a drawing or a formula, which goes with it, an
// element that only holds others).
function readElsewhere(node, search) {
    if (isText(node)) {
        var holder = node.parentElement;
        if (!/\S/.test(node.data) || (holder && holder.closest('svg, math')))
            return null;
    } else if (node.nodeType !== Node.ELEMENT_NODE || !readsForItself(node)) {
        return null;
    }
    var place = placeOfNode(node, search);
    return !place.none && !place.within;
}

// Takes out of `copy`, the contents of the range drawn (`drawn`, as
// `drawnPart` found it) cloned, what the part shown does
// not draw of them: text that lies wholly on other pages, elements read for
// themselves that do, and what is left holding nothing to read once they are
// gone. Boxes laid over one another are in the range whole when their edges
// run on to the page, though every word in them is drawn on the page before.
// A chapter laid out in its order draws all that lies between its first and
// last drawn characters, and keeps it all. The copy is left whole where its
// nodes do not pair with the chapter's one for one.
function keepOnlyDrawn(doc, drawn, copy) {
    var range = drawn.range;
    if (range.commonAncestorContainer.nodeType !== Node.ELEMENT_NODE)
        return;
    var chapter = nodesOfRange(doc, range);
    var copied = doc.createTreeWalker(copy, NodeFilter.SHOW_ALL);
    var pairs = [];
    var original = chapter.nextNode();
    var clone = copied.nextNode();
    for (; original && clone; original = chapter.nextNode(), clone = copied.nextNode()) {
        if (original.nodeType !== clone.nodeType || original.nodeName !== clone.nodeName)
            return;
        pairs.push({ original: original, clone: clone });
    }
    if (original || clone)
        return;
    var search = drawn.search;
    // Children come after their parent: from the last, each node is judged
    // once all it holds has been, and tells its parent what it left.
    var reads = new Set();
    var emptied = new Set();
    for (var i = pairs.length - 1; i >= 0; --i) {
        var node = pairs[i].original;
        var kept = pairs[i].clone;
        var parent = kept.parentNode;
        var outcome = null;
        // What holds text drawn here stays, wherever its own box lies.
        var away = node.nodeType === Node.ELEMENT_NODE && reads.has(kept) ? false : readElsewhere(node, search);
        if (away !== null)
            outcome = away ? 'gone' : 'reads';
        else if (node.nodeType === Node.ELEMENT_NODE && emptied.has(kept))
            outcome = 'gone';
        if (outcome === 'gone') {
            kept.remove();
            if (parent)
                emptied.add(parent);
        } else if (outcome === 'reads' && parent) {
            reads.add(parent);
        }
    }
}
