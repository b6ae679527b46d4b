// --- Scrolled books: across and by keys ---------------------------------------

// The holder of the chapter at a height of the page (the window's top
// when it is at the page's own top), or null.
function holderAt(pageY) {
    var content = contentDiv();
    if (!content)
        return null;
    for (var child = content.firstElementChild; child; child = child.nextElementSibling) {
        if (!child.chapterFrame)
            continue;
        var rect = child.getBoundingClientRect();
        var top = rect.top + window.scrollY;
        if (pageY >= top - 1 && pageY < top + rect.height - 1)
            return child;
    }
    return null;
}

// A chapter wider than the window (a picture scroll, text set vertically)
// runs right to left when its document does, or else when the book's pages
// do.
function runsRightToLeft(holder) {
    try {
        var doc = holder.chapterFrame.contentDocument;
        var element = doc && (doc.body || doc.documentElement);
        if (element) {
            var style = holder.chapterFrame.contentWindow.getComputedStyle(element);
            if (style.writingMode === 'vertical-rl' || style.direction === 'rtl')
                return true;
            if (style.writingMode === 'vertical-lr')
                return false;
        }
    } catch (e) {
        // Not reachable: the book's order then.
    }
    return scrolledRightToLeft;
}

// Across a chapter wider than the window: the page's scroll offsets that
// show its two ends, the one it is read from first.
function acrossOf(holder) {
    if (!holder)
        return null;
    var rect = holder.getBoundingClientRect();
    if (rect.width <= window.innerWidth + 1)
        return null;
    var left = rect.left + window.scrollX;
    var right = left + rect.width - window.innerWidth;
    var rtl = runsRightToLeft(holder);
    return { left: left, right: right, start: rtl ? right : left, rtl: rtl };
}

// Where across the page a chapter is shown from: the end that a chapter
// wider than the window is read from, else the chapter itself, which a
// chapter that runs across (a picture scroll) above or below it leaves off
// to the side of a page as wide as it is.
function startXOf(holder) {
    if (!holder)
        return 0;
    var across = acrossOf(holder);
    if (across)
        return across.start;
    var rect = holder.getBoundingClientRect();
    return Math.max(0, rect.left + window.scrollX + (rect.width - window.innerWidth) / 2);
}

// Where across the page is shown with its top at `pageY`.
function acrossStartX(pageY) {
    return startXOf(holderAt(pageY));
}

// Whether a chapter is a page of fixed layout in a flowing book: it is
// fitted within the window, and shown whole.
function isFittedPage(holder) {
    try {
        var fixed = holder.chapterFrame.contentWindow.Paperloom.Fixed;
        return !!fixed && fixed.ownLayout() === 'pre-paginated';
    } catch (e) {
        return false;
    }
}

// Where a scroll from `fromY` towards `toY` (going on for `step` 1, back for
// -1) stops so that no page of fixed layout is cut at the window's edges:
// one coming into the window is shown whole, and one shown whole is
// scrolled past at once.
function wholePagesAt(fromY, toY, step) {
    var content = contentDiv();
    if (!content)
        return toY;
    var h = window.innerHeight;
    for (var child = content.firstElementChild; child; child = child.nextElementSibling) {
        if (!child.chapterFrame || !isFittedPage(child))
            continue;
        var rect = child.getBoundingClientRect();
        var top = rect.top + window.scrollY;
        var bottom = top + rect.height;
        if (rect.height > h + 1 || !(bottom > toY + 1 && top < toY + h - 1))
            continue;
        if (top >= toY - 1 && bottom <= toY + h + 1)
            continue;
        // Nothing between the window and where it goes is left unseen.
        if (step > 0) {
            if (top <= fromY + 1)
                return Math.max(toY, bottom);
            if (toY >= top)
                return top;
            return top - h > fromY + 0.5 ? top - h : top;
        }
        if (bottom >= fromY + h - 1)
            return Math.min(toY, top - h);
        if (toY + h <= bottom)
            return bottom - h;
        return bottom < fromY - 0.5 ? bottom : bottom - h;
    }
    return toY;
}

// Scrolled down or up (by a wheel as by a key) from a chapter that runs
// across to one no wider than the window, the window goes across to it.
function keepChapterInViewAcross() {
    if (!scrolled || document.documentElement.scrollWidth <= window.innerWidth + 1)
        return;
    var holder = holderAt(window.scrollY + window.innerHeight / 2);
    if (!holder || acrossOf(holder))
        return;
    var rect = holder.getBoundingClientRect();
    if (rect.left >= -1 && rect.right <= window.innerWidth + 1)
        return;
    scrollWithoutUpdatingReadingPosition(startXOf(holder), window.scrollY);
}

// The chapter the keys and the wheel scroll: the one at the middle of the
// window, unless one read across stands above it with at least half of it
// in view (a picture scroll lower than the window).
function scrolledHolderAt(y) {
    var middle = holderAt(y + window.innerHeight / 2) || holderAt(y);
    var top = holderAt(y + 1);
    if (top && top !== middle && acrossOf(top)) {
        var rect = top.getBoundingClientRect();
        var from = rect.top + window.scrollY;
        if (Math.min(from + rect.height, y + window.innerHeight) - Math.max(from, y) >= rect.height / 2)
            return top;
    }
    return middle;
}

// A key's scroll of a scrolled book: `step` on (1) or back (-1); `across`
// and `down` say by how much ("screen", "line" for `line` pixels, "none").
// Within a chapter wider than the window it goes across it, the way it
// reads, and down only past its end. Down, one document at a time stops at
// the document's ends. Answers { moved }, and { end } when it could not
// move.
function scrollByKey(options) {
    var step = options.step < 0 ? -1 : 1;
    var line = Number(options.line) || 40;
    var x = window.scrollX;
    var y = window.scrollY;
    var holder = scrolledHolderAt(y);
    var across = options.across === 'none' ? null : acrossOf(holder);
    if (across) {
        var distance = options.across === 'line' ? line : window.innerWidth;
        var towards = across.rtl ? -step : step;
        var nextX = Math.max(across.left, Math.min(across.right, x + towards * distance));
        if (Math.abs(nextX - x) > 0.5) {
            window.scrollTo(nextX, y);
            return { moved: true };
        }
    }
    var height = options.down === 'line' ? line : window.innerHeight;
    var maxY = Math.max(0, document.documentElement.scrollHeight - window.innerHeight);
    var nextY = Math.max(0, Math.min(maxY, wholePagesAt(y, y + step * height, step)));
    if (Math.abs(nextY - y) <= 0.5)
        return { moved: false, end: true };
    var nextHolder = scrolledHolderAt(nextY);
    if (nextHolder !== holder) {
        var nextAcross = acrossOf(nextHolder);
        // Into a chapter read across: at its start, or at its end coming
        // back to it.
        x = nextAcross ? (step > 0 ? nextAcross.start : (nextAcross.rtl ? nextAcross.left : nextAcross.right))
                       : startXOf(nextHolder);
    }
    window.scrollTo(x, nextY);
    return { moved: true };
}

// The wheel over a scrolled book, `delta` pixels on (above 0) or back:
// across a chapter read across the way it reads, then on past its end to
// what follows it; down (or up) the others, as the arrow keys scroll.
function scrollByWheel(options) {
    var delta = Number(options.delta) || 0;
    var step = delta < 0 ? -1 : 1;
    var distance = Math.abs(delta);
    if (!(distance > 0))
        return { moved: false };
    var y = window.scrollY;
    var holder = scrolledHolderAt(y);
    var across = acrossOf(holder);
    if (across) {
        var x = window.scrollX;
        var nextX = Math.max(across.left, Math.min(across.right, x + (across.rtl ? -step : step) * distance));
        if (Math.abs(nextX - x) > 0.5) {
            window.scrollTo(nextX, y);
            return { moved: true };
        }
        // At the end of the run: what follows it, from its start.
        var rect = holder.getBoundingClientRect();
        var after = rect.bottom + y;
        if (step > 0 && after > y + 1 && after < y + window.innerHeight - 1) {
            var maxY = Math.max(0, document.documentElement.scrollHeight - window.innerHeight);
            if (Math.min(maxY, after) > y + 0.5) {
                window.scrollTo(startXOf(holderAt(after + 1)), Math.min(maxY, after));
                return { moved: true };
            }
        }
        // A screen on or back, to the next run whole, as the keys go.
        return scrollByKey({ step: step, across: 'none', down: 'screen' });
    }
    return scrollByKey({ step: step, across: 'none', down: 'line', line: distance });
}

// Scrolled, whether the window stands at the start of the chapter read
// across that is in view (a picture scroll opened at its start), as of the
// page's last scroll. The window's new size reaches the page on its own
// time, after the chapters were laid out for it: the page's scroll counts
// from the left, so a run read from its right end would be left short of
// its start by the change. At its start before the change, it is at its
// start after it, whatever order the layouts and the size came in.
var atRunStart = false;
function noteRunStart() {
    var across = scrolled ? acrossOf(holderAt(window.scrollY)) : null;
    atRunStart = !!across && Math.abs(window.scrollX - across.start) < 1;
}
function keepRunStart() {
    if (!scrolled || !atRunStart)
        return;
    var across = acrossOf(holderAt(window.scrollY));
    if (across && Math.abs(window.scrollX - across.start) >= 1) {
        scrollWithoutUpdatingReadingPosition(across.start, window.scrollY);
        // The view counts its screens from the scroll it is told.
        reportScroll(true);
    }
}
window.addEventListener('scroll', noteRunStart, { passive: true });
window.addEventListener('resize', keepRunStart);
