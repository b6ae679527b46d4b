// --- Page turns and slides (a reflowable book in pages) --------------------

function slidingContent() {
    var content = contentDiv();
    return content && content.classList.contains('paginated-reflowable-layout') ? content : null;
}

// The width of a page as the chapters in the window are laid out: the
// window's, but for the while between the window taking another size and
// the view laying the chapters out again for it. A turn that ends then (the
// window resized while the pages slide, a window manager's sizes coming
// during a turn) still comes to rest at the start of a page as laid out,
// not a few pixels short of it, where the edge of the page before would be
// taken for the place read.
function pageWidth() {
    var width = window.innerWidth;
    var laid = laidOutPageWidth();
    return laid > 0 && Math.abs(laid - width) > 1.5 ? laid : width;
}

// The page width the chapter first in the window was laid out for, or 0.
function laidOutPageWidth() {
    var content = slidingContent();
    if (!content)
        return 0;
    for (var holder = content.firstElementChild; holder; holder = holder.nextElementSibling) {
        var rect = holder.getBoundingClientRect();
        if (rect.right <= 0 || rect.left >= window.innerWidth)
            continue;
        try {
            var win = holder.chapterFrame ? holder.chapterFrame.contentWindow : null;
            var common = win && win.Paperloom ? win.Paperloom.Common : null;
            var text = common ? common.getProperty('--PLM__pageWidth') : '';
            var width = /px$/.test(text) ? parseFloat(text) : NaN;
            return width > 0 ? width : 0;
        } catch (e) {
            return 0;
        }
    }
    return 0;
}

function maxReadingScroll() {
    var content = slidingContent();
    return content ? Math.max(content.scrollWidth - content.clientWidth, 0) : 0;
}

function lastPageScroll() {
    var width = pageWidth();
    return Math.floor((maxReadingScroll() + 1) / width) * width;
}

function setPagesSliding(sliding) {
    if (sliding === pagesSliding)
        return;
    pagesSliding = sliding;
    if (qtBridge)
        qtBridge.rootHtmlPagesSliding(sliding);
}

function followPageSlide() {
    if (!pageSlide)
        return;
    var moved = readingScrollLeft() - pageSlide.written;
    if (Math.abs(moved) > 1) {
        pageSlide.page += moved;
        pageSlide.from += moved;
        pageSlide.easeFrom += moved;
        if (pageSlide.target !== null)
            pageSlide.target += moved;
        pageSlide.written += moved;
    }
}

function putPageSlide(position) {
    setReadingScrollLeft(position);
    pageSlide.written = readingScrollLeft();
}

function cancelFrame() {
    if (pageSlide && pageSlide.frame) {
        cancelAnimationFrame(pageSlide.frame);
        pageSlide.frame = 0;
    }
}

function startPageSlide() {
    var width = pageWidth();
    if (pageSlide) {
        followPageSlide();
        cancelFrame();
        if (pageSlide.target !== null)
            pageSlide.page = pageSlide.target;
    } else {
        var position = readingScrollLeft();
        pageSlide = { page: Math.round(position / width) * width, target: null, from: position, written: position,
                      easeFrom: position, easeStart: 0, duration: 0, frame: 0 };
    }
    pageSlide.target = null;
    pageSlide.frame = 0;
    pageSlide.from = pageSlide.written;
    setPagesSliding(true);
}

function beginPageDrag() {
    if (slidingContent())
        startPageSlide();
}

function dragPage(dx) {
    if (!slidingContent() || !pageSlide || pageSlide.target !== null)
        return;
    followPageSlide();
    var width = pageWidth();
    var position = pagesRightToLeft ? pageSlide.from + dx : pageSlide.from - dx;
    putPageSlide(Math.min(Math.max(position, pageSlide.page - width, 0), pageSlide.page + width, maxReadingScroll()));
}

// Where the pages are going: the slide's target, the page a drag started
// from, or, at rest, where they stand.
function slideAim() {
    return pageSlide ? (pageSlide.target !== null ? pageSlide.target : pageSlide.page) : readingScrollLeft();
}

// Where the pages came to rest and which chapters stand in the window
// there, with where their holders lie and whether one is still hidden or
// loading: one line a turn, so that a page seen empty can be told from the
// log.
function restingPlace() {
    var content = slidingContent();
    if (!content)
        return '';
    var standing = [];
    for (var holder = content.firstElementChild; holder; holder = holder.nextElementSibling) {
        var rect = holder.getBoundingClientRect();
        if (rect.right <= 0 || rect.left >= window.innerWidth)
            continue;
        var frame = holder.chapterFrame;
        var told = String(holder.id).replace('-holder', '') + ' ' + Math.round(rect.left) + '..' + Math.round(rect.right);
        if (frame && frame.style.visibility === 'hidden')
            told += ' hidden';
        if (frame && document.getElementById(frame.id + '-loading-animation'))
            told += ' loading';
        standing.push(told);
    }
    return 'Pages at rest at ' + readingScrollLeft() + ' of ' + content.scrollWidth + ': ' + standing.join(', ');
}

function finishPageSlide() {
    var width = pageWidth();
    var final = Math.min(Math.round(slideAim() / width) * width, lastPageScroll());
    cancelFrame();
    pageSlide = null;
    setReadingScrollLeft(final);
    console.log(restingPlace());
    reportScroll(false);
    setPagesSliding(false);
    resumePageSlide();
}

function easePageSlide() {
    if (!slidingContent() || !pageSlide) {
        pageSlide = null;
        setPagesSliding(false);
        return;
    }
    pageSlide.frame = 0;
    followPageSlide();
    var progress = Math.min(Math.max((pageSlideClock.now() - pageSlide.easeStart) / pageSlide.duration, 0), 1);
    if (progress >= 1) {
        finishPageSlide();
        return;
    }
    var eased = 1 - Math.pow(1 - progress, 3);
    putPageSlide(pageSlide.easeFrom + (pageSlide.target - pageSlide.easeFrom) * eased);
    pageSlide.frame = requestAnimationFrame(easePageSlide);
}

function slidePage(pages) {
    if (!slidingContent())
        return;
    if (pageSlide && pageSlide.target !== null) {
        followPageSlide();
        finishPageSlide();
    }
    startPageSlide();
    var width = pageWidth();
    var asked = pageSlide.page + pages * width;
    pageSlide.target = Math.min(Math.max(asked, 0), lastPageScroll());
    pendingPages = Math.round((asked - pageSlide.target) / width);
    pageSlide.easeFrom = pageSlide.written;
    var share = Math.abs(pageSlide.target - pageSlide.easeFrom) / width;
    if (share < 0.01) {
        finishPageSlide();
        return;
    }
    pageSlide.duration = pageSlideDuration * Math.min(Math.max(share, 0.4), 1);
    pageSlide.easeStart = pageSlideClock.now();
    pageSlide.frame = requestAnimationFrame(easePageSlide);
}

// Slides to the page that starts at `x` (as the view reckons the page's
// scroll), from where the pages stand or are sliding to now: a slide that
// follows what is read goes to the page that holds it. A slide by a page
// from where the view last heard the pages were would go a page too far
// when they had already set off there.
function slidePageTo(x) {
    if (!slidingContent())
        return;
    followPageSlide();
    var width = pageWidth();
    var aim = Math.round(slideAim() / width) * width;
    var target = Math.min(Math.max(Math.round(Number(x) / width) * width, 0), lastPageScroll());
    var pages = Math.round((target - aim) / width);
    if (pages !== 0)
        slidePage(pages);
}

function resumePageSlide() {
    if (pendingPages === 0 || pageSlide)
        return;
    if (!slidingContent()) {
        pendingPages = 0;
        return;
    }
    var width = pageWidth();
    var position = readingScrollLeft();
    var reachable = pendingPages > 0 ? lastPageScroll() > position + width / 2 : position > width / 2;
    if (!reachable)
        return;
    var pages = pendingPages;
    pendingPages = 0;
    slidePage(pages);
}

function cancelPageSlide() {
    pendingPages = 0;
    cancelFrame();
    pageSlide = null;
    setPagesSliding(false);
}

function scrollToAnotherPage(newScrollX, isReflowableLayoutPaginatedMode, shouldSkipReadingPositionUpdate) {
    cancelPageSlide();
    var width = pageWidth();
    setReadingScrollLeft(Math.round(Number(newScrollX) / width) * width);
    reportScroll(!!shouldSkipReadingPositionUpdate);
}

// Answers where the page is scrolled to, and how wide its window was for
// it (the view's new size reaches the page a while after the view has it):
// its report of the scroll comes only with the next frame, after the answer.
function scrollOrTurnPage(newScrollX, newScrollY, isReflowableLayoutPaginatedMode) {
    if (isReflowableLayoutPaginatedMode)
        scrollToAnotherPage(newScrollX, true, true);
    else
        scrollWithoutUpdatingReadingPosition(acrossStartX(newScrollY), newScrollY);
    return scrollAnswer();
}
