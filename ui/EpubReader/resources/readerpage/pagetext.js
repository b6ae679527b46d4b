// --- The page text -----------------------------------------------------------

// Whether the chapter lies wholly in the part shown: nothing of it on other
// pages or scrolled away, in its frame or in its own document.
function wholeInView(frame, doc, part) {
    var scroller = doc.scrollingElement || doc.documentElement;
    return part.x <= 0.5 && part.y <= 0.5 && part.width >= frame.clientWidth - 1
        && part.height >= frame.clientHeight - 1 && scroller.scrollWidth <= scroller.clientWidth + 1
        && scroller.scrollHeight <= scroller.clientHeight + 1;
}

function pageTextOf(doc) {
    var root = doc.documentElement;
    for (var child = root ? root.lastElementChild : null; child; child = child.previousElementSibling) {
        if (child.classList && child.classList.contains(PAGE_TEXT_CLASS))
            return child;
    }
    return null;
}

function removePageText(doc) {
    var text = pageTextOf(doc);
    if (text)
        text.remove();
}

function setImportant(element, properties) {
    for (var key in properties)
        element.style.setProperty(key, properties[key], 'important');
}

// The copy of the range drawn for the page text: what the part shown draws of it
// and nothing that acts: no ids (they are the chapter's), no frames or
// objects (they would load a document again), no sound that starts by
// itself, none of the reader's own marks.
function drawnCopy(doc, drawn) {
    var copy = drawn.range.cloneContents();
    keepOnlyDrawn(doc, drawn, copy);
    var dropped = copy.querySelectorAll('iframe, frame, object, embed, script, [class*="plm-"]');
    for (var i = 0; i < dropped.length; ++i)
        dropped[i].remove();
    var named = copy.querySelectorAll('[id]');
    for (var j = 0; j < named.length; ++j)
        named[j].removeAttribute('id');
    var media = copy.querySelectorAll('audio, video');
    for (var k = 0; k < media.length; ++k) {
        media[k].removeAttribute('autoplay');
        media[k].setAttribute('preload', 'none');
    }
    return copy;
}

// How much the root is scaled: its drawn size over its laid-out one. The
// laid-out size is in whole pixels, and a root drawn within a pixel of it is
// not scaled (a column half a pixel wide is): counted as scaled, the copy
// would run past the chapter's last page.
function scaleOf(drawn, laidOut) {
    return laidOut > 0 && drawn > 0 && Math.abs(drawn - laidOut) >= 1 ? drawn / laidOut : 1;
}

// Lays the page text over the part shown: in the chapter's own document
// (its styles, its address for links and pictures), beside its body so that
// the body's mark does not hide it, in the root's own coordinates (the
// root may be scaled, the document scrolled). It draws nothing and takes
// no pointer; what it holds is made to fit the part, since the engine tells
// of what overflows a clipping box as out of view.
function placePageText(doc, part, drawn) {
    var range = drawn.range;
    var root = doc.documentElement;
    var key = [part.x, part.y, part.width, part.height].map(Math.round).join(',');
    var current = pageTextOf(doc);
    var shown = current && current.paperloomShows;
    if (shown && shown.key === key && shown.range.compareBoundaryPoints(Range.START_TO_START, range) === 0
        && shown.range.compareBoundaryPoints(Range.END_TO_END, range) === 0)
        return;
    var box = root.getBoundingClientRect();
    var scaleX = scaleOf(box.width, root.offsetWidth);
    var scaleY = scaleOf(box.height, root.offsetHeight);
    var width = part.width / scaleX;
    var height = part.height / scaleY;
    // The box is kept from page to page, what it holds made anew.
    var outer = current || doc.createElementNS(XHTML_NAMESPACE, 'div');
    outer.className = PAGE_TEXT_CLASS;
    while (outer.firstChild)
        outer.removeChild(outer.firstChild);
    setImportant(outer, {
        'position': 'absolute',
        'left': (part.x - box.left) / scaleX + 'px',
        'top': (part.y - box.top) / scaleY + 'px',
        'width': width + 'px',
        'height': height + 'px',
        'margin': '0',
        'padding': '0',
        'border': '0',
        'overflow': 'hidden',
        'opacity': '0',
        'pointer-events': 'none',
        'user-select': 'none',
        '-webkit-user-select': 'none',
        'columns': 'auto',
        'transform': 'none'
    });
    var inner = doc.createElementNS(XHTML_NAMESPACE, 'div');
    setImportant(inner, { 'margin': '0', 'padding': '0', 'width': width + 'px' });
    inner.appendChild(drawnCopy(doc, drawn));
    outer.appendChild(inner);
    if (!current)
        root.appendChild(outer);
    var across = Math.max(inner.scrollWidth, inner.offsetWidth);
    var down = Math.max(inner.scrollHeight, inner.offsetHeight);
    var fit = Math.min(1, width / Math.max(1, across), height / Math.max(1, down));
    if (fit < 1) {
        // A little under, for what rounding adds.
        fit *= 0.9;
        setImportant(inner, { 'zoom': String(fit), 'width': width / fit + 'px' });
    }
    outer.paperloomShows = { key: key, range: range.cloneRange() };
}

function setAssistiveMarks(frame, doc, hidden) {
    var wanted = new Set(hidden);
    var kept = [];
    (assistiveMarks.get(frame) || []).forEach(function (mark) {
        // A chapter loaded anew: its old document is gone with its marks.
        if (mark.element.ownerDocument !== doc)
            return;
        if (wanted.has(mark.element)) {
            wanted.delete(mark.element);
            kept.push(mark);
        } else {
            if (mark.before === null)
                mark.element.removeAttribute('aria-hidden');
            else
                mark.element.setAttribute('aria-hidden', mark.before);
            mark.element.removeAttribute('data-plm-unshown');
        }
    });
    wanted.forEach(function (element) {
        const before = element.getAttribute('aria-hidden');
        kept.push({ element: element, before: before });
        element.setAttribute('aria-hidden', 'true');
        // Hidden here only because it is off the page, not by the book: the
        // page's own scripts (its first words) still read it.
        if (before !== 'true')
            element.setAttribute('data-plm-unshown', '');
    });
    if (kept.length > 0)
        assistiveMarks.set(frame, kept);
    else
        assistiveMarks.delete(frame);
}

function markShownForAssistiveTechnology() {
    assistiveMarksTimer = 0;
    var frames = allFrames();
    assistiveMarks.forEach(function (marks, frame) {
        if (frames.indexOf(frame) < 0)
            assistiveMarks.delete(frame);
    });
    frames.forEach(function (frame) {
        var doc = frameDocument(frame);
        if (!doc || !doc.documentElement)
            return;
        var hidden = [];
        var part = assistiveTechnology ? visiblePartOf(frame) : null;
        if (!assistiveTechnology || (part && wholeInView(frame, doc, part))) {
            removePageText(doc);
        } else if (!part || !doc.body) {
            // A chapter without a body (a picture in SVG) is shown or hidden
            // whole.
            removePageText(doc);
            if (!part)
                hidden.push(doc.body || doc.documentElement);
        } else {
            var drawn = drawnPart(doc, part);
            if (drawn.whole) {
                // A page that draws all the chapter draws is read as the
                // chapter itself: a copy would hold it all again, for the
                // engine and the screen reader to lay out and keep twice.
                removePageText(doc);
            } else {
                hidden.push(doc.body);
                placePageText(doc, part, drawn);
            }
        }
        setAssistiveMarks(frame, doc, hidden);
    });
}
