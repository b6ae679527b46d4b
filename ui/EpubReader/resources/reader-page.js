// The reader page's own script: the chapter frames it holds, their sizes
// and places, scrolling and page turns, and the bridge to the program.
//
// It is not in root.html: the engine injects it into the reader page as a
// user script of the reader's own script world (ReaderPageScripts), where
// the web channel is too, so that no script of a page of the book can see or
// call any of it. Every document of the book is shown in a frame sandboxed
// without scripts (chapterFrameSandbox, set before this script).


// Chapter frames know their parent for the reader page by this mark, which
// only the reader's own world sees.
window.paperloomReaderPage = true;

// Positions in the page are the program's to restore, not the engine's.
if ('scrollRestoration' in history)
    history.scrollRestoration = 'manual';

var qtBridge = null;
var pagesRightToLeft = false;
var skipUpdatingReadingPosition = false;
var fixedSpreadRows = null;
// Scrolled: one document at a time (nothing loaded before or after it, the
// page ending where the document ends), and whether the book's pages go
// right to left (a chapter wider than the window is then read from its
// right end).
var scrollsPerDocument = false;
var scrolledRightToLeft = false;
var scrolled = false;

// Page slides (a reflowable book in pages).
var pageSlideDuration = 300;
var pageSlide = null;
var pendingPages = 0;
var pagesSliding = false;
// The clock slides are timed by; tests put a controlled one in its place.
var pageSlideClock = { now: function () { return performance.now(); } };

function contentDiv() {
    return document.getElementById('content');
}

function frameNumber(name) {
    return parseInt(String(name).replace('chapter-frame-', ''), 10);
}

function holderOf(frame) {
    return document.getElementById(frame.id + '-holder') || frame.parentNode;
}

// Frames gain and lose the current class only here, so that their holder's
// hidden-area class follows.
function setFrameCurrent(frame, current) {
    frame.classList.toggle('paginated-fixed-layout-current', current);
    var holder = holderOf(frame);
    if (holder && holder.classList)
        holder.classList.toggle('plm-hidden-holder', !current);
}

function removeLoadingAnimation(frameName) {
    var animation = document.getElementById(frameName + '-loading-animation');
    if (animation && animation.parentNode)
        animation.parentNode.removeChild(animation);
}

function markReadySoon(frame) {
    setTimeout(function () {
        frame.classList.add('chapter-ready');
        removeLoadingAnimation(frame.id);
    }, 0);
}

function allFrames() {
    var content = contentDiv();
    return content ? Array.prototype.slice.call(content.getElementsByTagName('iframe')) : [];
}

function reportScroll(skip) {
    if (!qtBridge)
        return;
    var position = scrollPosition();
    qtBridge.rootHtmlUpdateScroll(position.scrollX, position.scrollY, skip);
}

function readingScrollLeft() {
    var content = contentDiv();
    if (!content)
        return 0;
    return pagesRightToLeft ? -content.scrollLeft : content.scrollLeft;
}

function setReadingScrollLeft(x) {
    var content = contentDiv();
    if (!content)
        return;
    content.scrollLeft = pagesRightToLeft ? -x : x;
}

function scrollPosition() {
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return { scrollX: window.scrollX, scrollY: window.scrollY };
    }
    if (content.classList.contains('paginated-reflowable-layout'))
        return { scrollX: readingScrollLeft(), scrollY: 0 };
    return { scrollX: window.scrollX, scrollY: window.scrollY };
}

function startsBeforeView(rect) {
    if (pagesRightToLeft)
        return rect.right >= window.innerWidth;
    return rect.x <= 0;
}

// --- Start-up and end -----------------------------------------------------

window.addEventListener('load', function () {
    new QWebChannel(qt.webChannelTransport, function (channel) {
        var bridge = channel.objects.jsBridge;
        if (!bridge) {
            console.log('Failed to initialize content backend');
            return;
        }
        qtBridge = bridge;
        window.qtBridge = bridge;
        qtBridge.rootHtmlReady();
        if (!contentDiv())
            console.log('Content div not found');
    });
});

window.addEventListener('beforeunload', function () {
    if (qtBridge)
        qtBridge.rootHtmlUnloaded();
});

window.addEventListener('scroll', function () {
    noteViewSeen(false);
    if (qtBridge) {
        var skip = skipUpdatingReadingPosition || document.getElementsByClassName('sk-three-bounce').length > 0;
        qtBridge.rootHtmlUpdateScroll(window.scrollX, window.scrollY, skip);
    }
    // After the report: the scroll it makes is the page's own.
    keepChapterInViewAcross();
});

// The window as the reader last had it before them, scrolled: its scroll and
// size, taken at each scroll and each layout, never at a change of the
// window's size alone. A new size reaches the page before the view asks for
// the text first in view or after it, as the processes run: while the page
// is not laid out for that size yet, that text is the one in the window the
// reader saw (for text read across from its right end, the window's right
// edge moved with its width).
var viewSeen = null;
function noteViewSeen(always) {
    if (!always && viewSeen && (viewSeen.width !== window.innerWidth || viewSeen.height !== window.innerHeight))
        return;
    viewSeen = { x: window.scrollX, y: window.scrollY, width: window.innerWidth, height: window.innerHeight };
}

// The window the reader saw, where the page's window has another size since
// and the page scrolls as a whole (pages keep their reading edge put
// themselves); else null, the window as it is.
function viewReaderSaw() {
    if (!scrolled || !viewSeen)
        return null;
    if (viewSeen.width === window.innerWidth && viewSeen.height === window.innerHeight)
        return null;
    return viewSeen;
}

// The scroll event of a scroll comes with the next frame, after any timer of
// no delay has run: the flag is held until the frame's animation callbacks,
// which run after its scroll events, so the page's own scroll is reported as
// one and never taken for the reader's.
var ownScrollsInFlight = 0;
function scrollWithoutUpdatingReadingPosition(x, y) {
    skipUpdatingReadingPosition = true;
    ++ownScrollsInFlight;
    window.scrollTo(x, y);
    requestAnimationFrame(function () {
        ownScrollsInFlight = Math.max(0, ownScrollsInFlight - 1);
        skipUpdatingReadingPosition = ownScrollsInFlight > 0;
    });
}

function keepingScrollAbove(change) {
    var position = scrollPosition();
    var before = document.documentElement.scrollHeight;
    change();
    var after = document.documentElement.scrollHeight;
    scrollWithoutUpdatingReadingPosition(position.scrollX, position.scrollY + (after - before));
}

// --- Chapter holders ------------------------------------------------------

function createChapter(frameName, chapterUrl) {
    if (document.getElementById(frameName)) {
        console.log('Chapter already loaded:', frameName);
        return null;
    }
    var height = window.innerHeight + 'px';
    var width = window.innerWidth + 'px';

    var holder = document.createElement('div');
    holder.className = 'chapter-holder';
    holder.id = frameName + '-holder';
    holder.style.height = height;
    holder.style.width = width;

    var animation = document.createElement('div');
    animation.className = 'sk-three-bounce';
    animation.id = frameName + '-loading-animation';
    ['sk-child sk-bounce1', 'sk-child sk-bounce2', 'sk-child sk-bounce3'].forEach(function (className) {
        var dot = document.createElement('div');
        dot.className = className;
        animation.appendChild(dot);
    });
    holder.appendChild(animation);

    var frame = document.createElement('iframe');
    frame.id = frameName;
    frame.name = frameName;
    frame.setAttribute('scrolling', 'no');
    // No script of the book runs in the chapter or in any frame it opens
    // (they inherit the sandbox); the reader still reaches its document.
    if (chapterFrameSandbox !== null)
        frame.setAttribute('sandbox', chapterFrameSandbox);
    frame.style.height = height;
    frame.style.width = width;
    frame.style.visibility = 'hidden';
    frame.src = chapterUrl;
    holder.appendChild(frame);
    holder.chapterFrame = frame;
    holder.classList.add('plm-hidden-holder');

    placeInSpreadRow(holder);
    return holder;
}

function bodyScrollHeightOf(frame) {
    try {
        var doc = frame.contentDocument;
        return doc && doc.body ? doc.body.scrollHeight : 0;
    } catch (e) {
        return 0;
    }
}

function loadChapterIndexAtBottomAndReturnHeight(options) {
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return null;
    }
    var holder = createChapter(options.frameName, options.chapterUrl);
    if (!holder)
        return -1;
    var y = window.scrollY;
    content.appendChild(holder);
    scrollWithoutUpdatingReadingPosition(window.scrollX, y);
    return bodyScrollHeightOf(holder.chapterFrame);
}

function loadChapterIndexAtTopAndReturnHeight(options) {
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return -1;
    }
    var position = scrollPosition();
    var holder = createChapter(options.frameName, options.chapterUrl);
    if (!holder)
        return -1;
    if (fixedSpreadRows) {
        keepingScrollAbove(function () { content.insertBefore(holder, content.firstChild); });
        return holder.getBoundingClientRect().height || window.innerHeight;
    }
    content.insertBefore(holder, content.firstChild);
    var height = holder.getBoundingClientRect().height || parseFloat(holder.style.height) || window.innerHeight;
    scrollWithoutUpdatingReadingPosition(position.scrollX, position.scrollY + height);
    return height;
}

function loadChapterInPaginatedModeAndReturnHeight(options) {
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return -1;
    }
    var holder = createChapter(options.frameName, options.chapterUrl);
    if (!holder)
        return -1;
    var number = frameNumber(options.frameName);
    var before = null;
    for (var child = content.firstElementChild; child; child = child.nextElementSibling) {
        var childNumber = parseInt(child.id.replace('chapter-frame-', '').replace('-holder', ''), 10);
        if (childNumber > number) {
            before = child;
            break;
        }
    }
    if (before) {
        var scrollBefore = readingScrollLeft();
        content.insertBefore(holder, before);
        setReadingScrollLeft(scrollBefore + window.innerWidth);
        reportScroll(true);
    } else {
        content.appendChild(holder);
    }
    var frame = holder.chapterFrame;
    if (options.isFixedLayout) {
        frame.classList.add('paginated-fixed-layout');
        setFrameCurrent(frame, !options.isOffscreen);
    } else {
        resumePageSlide();
    }
    return bodyScrollHeightOf(frame);
}

function bringChapterFromHiddenAreaIntoView(options) {
    var result = { success: false, offscreenIframes: [], visibleIframes: [] };
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return result;
    }
    console.log('Bringing chapter into view: ' + options.frameName);
    allFrames().forEach(function (frame) {
        console.log('Checking iframe: ' + frame.id);
        if (frame.id === options.frameName) {
            setFrameCurrent(frame, true);
            markReadySoon(frame);
            result.visibleIframes.push(frame.id);
        } else if (!frame.classList.contains('paginated-fixed-layout')) {
            // Reflowable chapters are laid out side by side and none is set
            // aside: the others stay where they are.
            result.visibleIframes.push(frame.id);
        } else {
            setFrameCurrent(frame, false);
            frame.classList.remove('chapter-ready');
            result.offscreenIframes.push(frame.id);
        }
    });
    result.success = true;
    return result;
}

function setSizeForFrame(options) {
    var holder = document.getElementById(options.frameName + '-holder');
    var frame = holder ? holder.chapterFrame : null;
    if (!holder || !frame) {
        console.log('Frame not found:', options.frameName);
        return;
    }
    var isLoadingAtTop = !!options.isLoadingAtTop;
    var position = scrollPosition();
    var holderRect = holder.getBoundingClientRect();
    var previousWidth = parseFloat(holder.style.width) || 0;

    var resize = function () {
        holder.style.height = options.height + 'px';
        frame.style.height = options.height + 'px';
        if (options.width !== undefined && options.width !== null) {
            holder.style.width = options.width + 'px';
            frame.style.width = options.width + 'px';
        }
    };
    if (fixedSpreadRows && isLoadingAtTop)
        keepingScrollAbove(resize);
    else
        resize();

    try {
        var win = frame.contentWindow;
        if (win && win.Paperloom && win.Paperloom.Common && win.Paperloom.Common.refreshContentSize)
            win.Paperloom.Common.refreshContentSize();
    } catch (e) {
        console.log('Could not measure ' + options.frameName + ': ' + e);
    }

    if (options.isReflowableLayoutPaginatedMode) {
        if (!contentDiv()) {
            console.log('Content div not found');
        } else {
            var x = position.scrollX;
            if (options.isBeforeInPaginatedMode) {
                var grown = (Number(options.width) || 0) - previousWidth;
                console.log('Chapter before the page read grew by ' + grown);
                x += grown;
            }
            setReadingScrollLeft(x);
            if (qtBridge)
                qtBridge.rootHtmlUpdateScroll(readingScrollLeft(), window.scrollY, true);
            resumePageSlide();
        }
    } else if (fixedSpreadRows) {
        if (!isLoadingAtTop)
            scrollWithoutUpdatingReadingPosition(position.scrollX, position.scrollY);
    } else if (isLoadingAtTop) {
        scrollWithoutUpdatingReadingPosition(position.scrollX,
                                             position.scrollY + (Number(options.height) - holderRect.height));
    } else {
        scrollWithoutUpdatingReadingPosition(position.scrollX, position.scrollY);
    }

    setTimeout(function () {
        frame.style.visibility = 'visible';
        frame.classList.add('chapter-ready');
        removeLoadingAnimation(options.frameName);
    }, 0);
}

function removeFrame(frameName, isReflowableLayoutPaginatedMode) {
    var element = document.getElementById(frameName + '-holder') || document.getElementById(frameName);
    if (!element) {
        console.log('Frame not found:', frameName);
        return;
    }
    var position = scrollPosition();
    var rect = element.getBoundingClientRect();
    var heightBefore = document.documentElement.scrollHeight;
    element.parentNode.removeChild(element);

    if (isReflowableLayoutPaginatedMode) {
        if (startsBeforeView(rect)) {
            if (!contentDiv()) {
                console.log('Content div not found');
                return;
            }
            console.log('Removed a chapter before the page read: ' + frameName);
            setReadingScrollLeft(position.scrollX - rect.width);
            if (qtBridge)
                qtBridge.rootHtmlUpdateScroll(readingScrollLeft(), window.scrollY, true);
        }
    } else if (fixedSpreadRows) {
        if (rect.y <= 0) {
            var fall = heightBefore - document.documentElement.scrollHeight;
            scrollWithoutUpdatingReadingPosition(position.scrollX, position.scrollY - fall);
        }
    } else if (rect.y <= 0) {
        scrollWithoutUpdatingReadingPosition(position.scrollX, position.scrollY - rect.height);
    }
}

// `shareAcross`: scrolled, where across a chapter read across (from the
// end it is read from) the place is, or -1; `inset`, how far into the window
// from that end the place is shown (0 at the window's edge).
function restoreScrollPositionForReflowable(chapterName, newScrollXorY, isReflowableLayoutPaginatedMode, shareAcross,
                                            inset) {
    console.log('Restoring scroll position for ' + chapterName + ' to newScrollPos: ' + newScrollXorY);
    var frame = document.getElementById(chapterName);
    if (!frame) {
        console.log('Frame not found:', chapterName);
        return;
    }
    if (isReflowableLayoutPaginatedMode) {
        cancelPageSlide();
        if (!contentDiv()) {
            console.log('Content div not found');
            return;
        }
        setReadingScrollLeft(Number(newScrollXorY));
        reportScroll(true);
        return;
    }
    frame.scrollIntoView({ behavior: 'instant' });
    var y = Number(newScrollXorY);
    var holder = holderOf(frame);
    var across = shareAcross >= 0 ? acrossOf(holder) : null;
    if (across) {
        // The place at the window's edge the run is read from.
        var rect = holder.getBoundingClientRect();
        var left = rect.left + window.scrollX;
        var along = Math.min(1, Number(shareAcross)) * rect.width;
        var into = Number(inset) || 0;
        var x = across.rtl ? left + rect.width - along - window.innerWidth + into : left + along - into;
        scrollWithoutUpdatingReadingPosition(Math.max(across.left, Math.min(across.right, x)), y);
        noteViewSeen(true);
        return;
    }
    scrollWithoutUpdatingReadingPosition(acrossStartX(y), y);
    noteViewSeen(true);
}

function numberOf(text) {
    var value = parseFloat(text);
    return isNaN(value) ? null : value;
}

function tightWidthOf(doc, win) {
    var body = doc.body;
    if (!body)
        return 0;
    var range = doc.createRange();
    range.selectNodeContents(body);
    var width = range.getBoundingClientRect().width;
    var style = win.getComputedStyle(body);
    ['paddingLeft', 'paddingRight', 'marginLeft', 'marginRight', 'borderLeftWidth', 'borderRightWidth']
        .forEach(function (key) { width += numberOf(style[key]) || 0; });
    return width;
}

function updateZoomAndHeightForFrames(options) {
    var frameNames = options.frameNames || [];
    var zoomFactor = options.zoomFactor === undefined ? 1 : options.zoomFactor;
    var screenWidth = options.screenWidth || 0;
    var screenHeight = options.screenHeight || 0;
    var textColumnWidth = options.textColumnWidth === undefined ? screenWidth : options.textColumnWidth;
    var paginated = !!options.isReflowableLayoutPaginatedMode;
    console.assert(!options.isFixedLayout, 'updateZoomAndHeightForFrames should not be called for fixed layout');
    var result = { totalHeight: 0, updatedFramesHeights: [] };
    if (options.isFixedLayout)
        return result;

    frameNames.forEach(function (name) {
        var frame = document.getElementById(name);
        if (!frame) {
            console.log('Frame not found:', name);
            return;
        }
        var win = frame.contentWindow;
        var common = win && win.Paperloom && win.Paperloom.Common;
        if (!common) {
            console.log('No chapter scripts in frame:', name);
            return;
        }
        var holder = holderOf(frame);
        var narrow = false;
        if (paginated) {
            var scale = numberOf(common.getProperty('--PLM__scale'));
            var width = numberOf(common.getProperty('--PLM__screenWidth'));
            var page = numberOf(common.getProperty('--PLM__pageWidth'));
            narrow = scale !== zoomFactor || width === null || width !== textColumnWidth || page !== screenWidth
                     || !!options.textChanged;
        }
        common.setProperties({ '--PLM__scale': zoomFactor, '--PLM__screenWidth': textColumnWidth + 'px',
                               '--PLM__pageWidth': screenWidth + 'px', '--PLM__screenHeight': screenHeight + 'px' });
        if (narrow && screenWidth > 0) {
            // Text as wide as a whole page measures a hair over it in
            // fractions of a pixel: that is no second page.
            var tight = tightWidthOf(frame.contentDocument, win);
            frame.style.width = (Math.max(1, Math.ceil(tight / screenWidth - 0.01)) * screenWidth) + 'px';
        }
        if (paginated)
            frame.style.height = screenHeight + 'px';
        else if (common.isVerticalWritingMode())
            // A run across measures no narrower than its frame: measured in
            // a frame of the window's width, a picture scroll made lower
            // (and so narrower) by a lower window ends where its last
            // picture does, with no blank run past it.
            frame.style.width = screenWidth + 'px';
        var size = common.getContentSize();
        var reportedWidth;
        var across = false;
        if (paginated) {
            var finalWidth = screenWidth > 0 ? Math.ceil(size.width / screenWidth) * screenWidth : size.width;
            frame.style.width = finalWidth + 'px';
            holder.style.width = finalWidth + 'px';
            holder.style.height = screenHeight + 'px';
            reportedWidth = finalWidth;
        } else {
            // Text set vertically runs across, as wide as it is; the rest
            // is as wide as the screen.
            across = common.isVerticalWritingMode() && size.width > screenWidth;
            var frameWidth = across ? size.width : screenWidth;
            frame.style.height = size.height + 'px';
            holder.style.height = size.height + 'px';
            frame.style.width = frameWidth + 'px';
            holder.style.width = frameWidth + 'px';
            reportedWidth = size.width;
        }
        // Scrolled, whether the chapter runs across, wider than the window,
        // and which way it reads.
        result.updatedFramesHeights.push({ name: name, height: size.height, width: reportedWidth, across: across,
                                           rightToLeft: runsRightToLeft(holder) });
        result.totalHeight += size.height;
    });
    noteViewSeen(true);
    return result;
}

// --- Places in chapters ---------------------------------------------------

function findPositionOfFragmentId(frameName, fragmentId) {
    var frame = document.getElementById(frameName);
    if (!frame) {
        console.log('Frame not found:', frameName);
        return undefined;
    }
    var doc = frame.contentDocument;
    if (!doc) {
        console.log('No document in iframe:', frameName);
        return undefined;
    }
    var element = doc.getElementById(fragmentId);
    if (!element) {
        console.log('Fragment element not found:', fragmentId);
        return {};
    }
    var utils = frame.contentWindow.Paperloom.RangeOffsetUtils;
    return utils.getPositionForOffset(utils.getElementOffset(element));
}

function findPositionOfOffset(frameName, offset) {
    var frame = document.getElementById(frameName);
    if (!frame) {
        console.log('Frame not found:', frameName);
        return undefined;
    }
    if (!frame.contentWindow) {
        console.log('No contentWindow in iframe:', frameName);
        return undefined;
    }
    return frame.contentWindow.Paperloom.RangeOffsetUtils.getPositionForOffset(offset);
}

// --- Properties and layout ------------------------------------------------

function chapterCommons() {
    var found = [];
    Array.prototype.slice.call(document.getElementsByTagName('iframe')).forEach(function (frame) {
        try {
            var win = frame.contentWindow;
            if (win && win.Paperloom && win.Paperloom.Common)
                found.push(win);
        } catch (e) {
            // A frame of another origin: not a chapter.
        }
    });
    return found;
}

function setPropertiesForFrames(options) {
    var cssProps = (options && options.cssProps) || {};
    chapterCommons().forEach(function (win) { win.Paperloom.Common.setProperties(cssProps); });
}

function setTextPropertiesForFrames(options) {
    var cssProps = (options && options.cssProps) || {};
    var ready = [];
    chapterCommons().forEach(function (win) {
        win.Paperloom.Common.setProperties(cssProps);
        ready.push(win.document.fonts.ready);
    });
    Promise.all(ready).then(function () {
        if (qtBridge)
            qtBridge.didApplyTextSettings({});
    }, function () {
        if (qtBridge)
            qtBridge.didApplyTextSettings({});
    });
}

function setVerticalScrollingEnabled(options) {
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return;
    }
    scrolled = !!options.isVerticalScrollingEnabled;
    scrollsPerDocument = scrolled && !!options.scrollsPerDocument;
    scrolledRightToLeft = !!options.isRtl;
    if (options.isVerticalScrollingEnabled) {
        content.classList.remove('no-bottom-padding', 'paginated-common', 'paginated-fixed-layout');
        content.classList.toggle('bottom-padding', !scrollsPerDocument);
        content.classList.toggle('no-bottom-padding', scrollsPerDocument);
    } else {
        content.classList.remove('bottom-padding');
        content.classList.add('no-bottom-padding', 'paginated-common');
        content.classList.toggle('paginated-fixed-layout', !!options.isFixedLayout);
    }
    content.classList.toggle('paginated-reflowable-layout', !!options.isReflowableLayoutPaginatedMode);
    pagesRightToLeft = !!options.isReflowableLayoutPaginatedMode && !!options.isRtl;
    content.classList.toggle('pages-rtl', pagesRightToLeft);
}

// --- Chapters in view -----------------------------------------------------

// The first text in view, in reading order: the frame it is in and its
// offset in that chapter's text, or null. Taken before the chapters are laid
// out again, so that the page shown afterwards is the one holding it.
function firstTextInView() {
    var frames = allFrames();
    var seen = viewReaderSaw();
    for (var i = 0; i < frames.length; ++i) {
        var frame = frames[i];
        var part = visiblePartOf(frame, seen);
        if (!part)
            continue;
        try {
            var win = frame.contentWindow;
            if (!win || !win.Paperloom || !win.Paperloom.RangeOffsetUtils)
                continue;
            var utils = win.Paperloom.RangeOffsetUtils;
            var offset = utils.firstOffsetInView(part);
            if (offset >= 0)
                return { frameName: frame.id, offset: offset, inset: insetAcross(frame, part, utils, offset) };
        } catch (e) {
            console.log('No text in view in frame: ' + frame.id);
        }
    }
    return null;
}

// In a chapter read across, how far into the window's part of it the
// character at `offset` stands from the edge the chapter is read from (the
// right one, right to left); 0 in any other chapter. Put back as far in, text
// laid out as before is where it was, not moved by up to a line either way.
function insetAcross(frame, part, utils, offset) {
    var holder = holderOf(frame);
    if (!scrolled || !acrossOf(holder))
        return 0;
    var range = utils.createRangeByOffsets(offset, offset + 1);
    var box = range ? range.getBoundingClientRect() : null;
    if (!box || (!box.width && !box.height))
        return 0;
    return runsRightToLeft(holder) ? part.x + part.width - box.right : box.left - part.x;
}

// The part of a frame in the window, in the frame's own coordinates; with
// `view` ({ x, y, width, height } in the page's coordinates), in that window
// instead of the one there is.
function visiblePartOf(frame, view) {
    var client = frame.getBoundingClientRect();
    var rect = client;
    var width = window.innerWidth;
    var height = window.innerHeight;
    if (view) {
        var dx = window.scrollX - view.x;
        var dy = window.scrollY - view.y;
        rect = { left: client.left + dx, right: client.right + dx, top: client.top + dy, bottom: client.bottom + dy };
        width = view.width;
        height = view.height;
    }
    var left = Math.max(rect.left, 0);
    var right = Math.min(rect.right, width);
    var top = Math.max(rect.top, 0);
    var bottom = Math.min(rect.bottom, height);
    if (right - left < 1 || bottom - top < 1)
        return null;
    return { x: left - rect.left, y: top - rect.top, width: right - left, height: bottom - top };
}

function textInView(frame, part) {
    var win = frame.contentWindow;
    return win.Paperloom.Audio.findStartEndOffset(part);
}

function checkChaptersBounds() {
    var content = contentDiv();
    if (!content) {
        console.log('Content div not found');
        return undefined;
    }
    var found = [];
    allFrames().forEach(function (frame) {
        var part = visiblePartOf(frame);
        if (!part)
            return;
        var offsets = null;
        try {
            offsets = textInView(frame, part);
        } catch (e) {
            offsets = null;
        }
        if (offsets)
            found.push({ frameName: frame.id, startOffset: offsets.startOffset, endOffset: offsets.endOffset });
        else
            console.log('No start or end offset found for frame:', frame.id);
    });
    return found;
}

function chaptersInView(withText) {
    var found = [];
    allFrames().forEach(function (frame) {
        var part = visiblePartOf(frame);
        if (!part)
            return;
        var entry = { frameName: frame.id, startOffset: -1, endOffset: -1 };
        if (withText) {
            try {
                var offsets = textInView(frame, part);
                if (offsets) {
                    entry.startOffset = offsets.startOffset;
                    entry.endOffset = offsets.endOffset;
                }
            } catch (e) {
                console.log('No text offsets in view for frame:', frame.id);
            }
        }
        found.push(entry);
    });
    return found;
}

// --- Fixed-layout spreads -------------------------------------------------

function showFixedSpread(spread) {
    var content = contentDiv();
    if (!content)
        return {};
    spread = spread || {};
    var shown = [spread.left, spread.right, spread.center].filter(function (name) { return !!name; });
    var lonePage = !spread.center && !(spread.left && spread.right);
    var answer = {};
    allFrames().forEach(function (frame) {
        var holder = holderOf(frame);
        if (shown.indexOf(frame.id) >= 0) {
            setFrameCurrent(frame, true);
            holder.style.order = frame.id === spread.right ? '2' : '1';
            holder.style.marginLeft = '';
            holder.style.marginRight = '';
            if (lonePage) {
                var room = holder.style.width || (holder.getBoundingClientRect().width + 'px');
                if (frame.id === spread.right)
                    holder.style.marginLeft = room;
                else if (frame.id === spread.left)
                    holder.style.marginRight = room;
            }
            markReadySoon(frame);
            answer[frame.id] = false;
        } else {
            setFrameCurrent(frame, false);
            frame.classList.remove('chapter-ready');
            holder.style.order = '';
            holder.style.marginLeft = '';
            holder.style.marginRight = '';
            answer[frame.id] = true;
        }
    });
    return answer;
}

function placeInSpreadRow(holder) {
    if (!holder || !holder.style)
        return;
    var name = holder.id.replace(/-holder$/, '');
    var place = fixedSpreadRows ? fixedSpreadRows[name] : null;
    if (!place) {
        holder.style.gridRow = '';
        holder.style.gridColumn = '';
        holder.style.justifySelf = '';
        return;
    }
    holder.style.gridRow = String(place.row + 1);
    if (place.column === 'center') {
        holder.style.gridColumn = '1 / span 2';
        holder.style.justifySelf = 'center';
    } else if (place.column === 'right') {
        holder.style.gridColumn = '2';
        holder.style.justifySelf = 'start';
    } else {
        holder.style.gridColumn = '1';
        holder.style.justifySelf = 'end';
    }
}

function setFixedSpreadRows(rows) {
    fixedSpreadRows = rows || null;
    var content = contentDiv();
    if (!content)
        return;
    content.classList.toggle('fixed-spread-rows', !!fixedSpreadRows);
    Array.prototype.slice.call(content.children).forEach(placeInSpreadRow);
}

function afterNextPaint() {
    var waits = [];
    allFrames().forEach(function (frame) {
        if (!frame.classList.contains('paginated-fixed-layout-current'))
            return;
        var doc = null;
        try {
            doc = frame.contentDocument;
        } catch (e) {
            doc = null;
        }
        if (!doc)
            return;
        Array.prototype.slice.call(doc.querySelectorAll('img, image')).forEach(function (picture) {
            if (typeof picture.decode === 'function')
                waits.push(picture.decode().catch(function () {}));
        });
        if (doc.fonts)
            waits.push(doc.fonts.ready.catch(function () {}));
    });
    Promise.all(waits).then(function () {
        requestAnimationFrame(function () {
            requestAnimationFrame(function () {
                if (qtBridge)
                    qtBridge.rootHtmlPainted();
            });
        });
    });
}

// --- Page turns and slides (a reflowable book in pages) --------------------

function slidingContent() {
    var content = contentDiv();
    return content && content.classList.contains('paginated-reflowable-layout') ? content : null;
}

function pageWidth() {
    return window.innerWidth;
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

function finishPageSlide() {
    var width = pageWidth();
    var aim = pageSlide ? (pageSlide.target !== null ? pageSlide.target : pageSlide.page) : readingScrollLeft();
    var final = Math.min(Math.round(aim / width) * width, lastPageScroll());
    cancelFrame();
    pageSlide = null;
    setReadingScrollLeft(final);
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

// Answers where the page is scrolled to: its report of the scroll comes
// only with the next frame, after the answer.
function scrollOrTurnPage(newScrollX, newScrollY, isReflowableLayoutPaginatedMode) {
    if (isReflowableLayoutPaginatedMode)
        scrollToAnotherPage(newScrollX, true, true);
    else
        scrollWithoutUpdatingReadingPosition(acrossStartX(newScrollY), newScrollY);
    return scrollPosition();
}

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

// --- Links a person pressed -------------------------------------------------

// The link at an element: an <a> or <area> with an address, or an SVG link.
function linkAround(element) {
    for (var node = element; node; node = node.parentNode) {
        if (node.nodeType !== Node.ELEMENT_NODE)
            continue;
        if ((node.localName === 'a' || node.localName === 'area') && node.hasAttribute('href'))
            return node;
        if (node.localName === 'a' && node.hasAttributeNS('http://www.w3.org/1999/xlink', 'href'))
            return node;
    }
    return null;
}

function alphaOf(colour) {
    var match = /^rgba?\(([^)]*)\)$/.exec(String(colour).trim());
    if (!match)
        return 1;
    var parts = match[1].split(/[\s,\/]+/).filter(function (part) { return part !== ''; });
    return parts.length >= 4 ? parseFloat(parts[3]) : 1;
}

// The link's box in the reader page's coordinates: its frames' offsets added.
function boxInPage(element) {
    var rect = element.getBoundingClientRect();
    var box = { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
    for (var win = element.ownerDocument.defaultView; win && win !== window; win = win.parent) {
        var frame = win.frameElement;
        if (!frame)
            break;
        var outer = frame.getBoundingClientRect();
        // Clipped by the frame, then moved by its place.
        box.left = Math.max(box.left, 0) + outer.left + frame.clientLeft;
        box.top = Math.max(box.top, 0) + outer.top + frame.clientTop;
        box.right = Math.min(box.right, frame.clientWidth) + outer.left + frame.clientLeft;
        box.bottom = Math.min(box.bottom, frame.clientHeight) + outer.top + frame.clientTop;
    }
    return box;
}

// Whether a link is plainly there to see: not hidden, not transparent (by
// its opacity or that of what holds it, in its frame and the frames above,
// or by text, picture and background that all show nothing), and not laid
// over the page (more than a quarter of the view: a page in two columns
// shows half of it in each).
function linkPlainlyShown(link) {
    var win = link.ownerDocument.defaultView;
    if (!win)
        return false;
    var style = win.getComputedStyle(link);
    if (style.visibility !== 'visible' || style.display === 'none')
        return false;
    var opacity = 1;
    for (var node = link; node;) {
        var view = node.ownerDocument.defaultView;
        opacity *= parseFloat(view.getComputedStyle(node).opacity);
        node = node.parentElement || view.frameElement;
    }
    if (!(opacity >= 0.5))
        return false;
    var picture = !!link.querySelector('img, svg, image, picture, video, canvas');
    var text = (link.textContent || '').trim() !== '' && alphaOf(style.color) >= 0.5;
    var background = alphaOf(style.backgroundColor) >= 0.5 || style.backgroundImage !== 'none';
    if (!picture && !text && !background)
        return false;
    var box = boxInPage(link);
    var width = Math.max(0, Math.min(box.right, window.innerWidth) - Math.max(box.left, 0));
    var height = Math.max(0, Math.min(box.bottom, window.innerHeight) - Math.max(box.top, 0));
    return width * height <= 0.25 * window.innerWidth * window.innerHeight;
}

// Whether the link to `url` is what a person pressed at `point` (the page's
// coordinates, from the window system: the program asks this) or, without
// one, what had the focus when a key activated it, and is plainly shown.
// Looked up through the frames under the point, from the reader page down.
function pressedLinkIs(point, url) {
    var doc = document;
    var x = point ? Number(point.x) : 0;
    var y = point ? Number(point.y) : 0;
    var element = null;
    for (var depth = 0; depth < 8; ++depth) {
        element = point ? doc.elementFromPoint(x, y) : doc.activeElement;
        if (!element || (element.localName !== 'iframe' && element.localName !== 'frame'))
            break;
        var inner = null;
        try {
            inner = element.contentDocument;
        } catch (e) {
            inner = null;
        }
        if (!inner)
            return false;
        if (point) {
            var rect = element.getBoundingClientRect();
            x -= rect.left + element.clientLeft;
            y -= rect.top + element.clientTop;
        }
        doc = inner;
    }
    var link = linkAround(element);
    if (!link)
        return false;
    var href = link.getAttribute('href');
    if (href === null)
        href = link.getAttributeNS('http://www.w3.org/1999/xlink', 'href');
    var resolved;
    try {
        resolved = new URL(String(href).trim(), doc.baseURI).toString();
    } catch (e) {
        return false;
    }
    return resolved === url && linkPlainlyShown(link);
}

// --- What screen readers are told -------------------------------------------

// The page is named after the book and speaks its language. The engine takes
// the name from the root element's label, but hears of a new label only
// when something else of the root changes: the language is written anew
// after it, which is such a change.
function describeForAssistiveTechnology(options) {
    var root = document.documentElement;
    var title = options && options.title ? String(options.title) : '';
    var language = options && options.language ? String(options.language) : '';
    if (title)
        root.setAttribute('aria-label', title);
    else
        root.removeAttribute('aria-label');
    root.removeAttribute('lang');
    if (language)
        root.setAttribute('lang', language);
}

// While an assistive technology reads the program (the program says so),
// it is told what the reader draws, and nothing else. The engine places a
// box broken across pages where its first piece lies: a paragraph carried
// over from the page before is told of as lying there, out of view, and so
// is every section or wrapper of a chapter once its first page is turned, so
// that what it tells of the chapter's own boxes is wrong on every page after
// the first. So: a chapter wholly in view is read as it is. Of a chapter
// partly in view (its other pages, what is scrolled away), the engine gets a
// copy of what is drawn, cut where the view cuts it (the page text), laid
// over the part shown in a box of the reader's own that is never drawn,
// while the chapter's body is hidden from it; a chapter out of view is
// hidden whole. The marks go in the chapter's own document (aria-hidden on
// the frame or its holder does not reach the document inside); what a book
// marked itself is given back as it was.
//
// What is hidden is not handed to the program at all, so that what a turn
// costs the engine and the program follows the page, not the chapter:
// finding what is drawn is a search down the chapter's tree, halving each
// level's children, and the copy holds one page.
var assistiveTechnology = false;
// Per chapter frame: the elements hidden here, each with its own
// aria-hidden from before (null when it had none).
var assistiveMarks = new Map();
var assistiveMarksTimer = 0;
var assistiveWatcher = null;
var XHTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';
var PAGE_TEXT_CLASS = 'plm-page-text';

function showToAssistiveTechnology(on) {
    assistiveTechnology = !!on;
    watchForAssistiveMarks(assistiveTechnology);
    clearTimeout(assistiveMarksTimer);
    assistiveMarksTimer = 0;
    markShownForAssistiveTechnology();
}

// Marked again once a run of scrolls, slides and layout changes is over.
function scheduleAssistiveMarks() {
    if (!assistiveTechnology)
        return;
    clearTimeout(assistiveMarksTimer);
    assistiveMarksTimer = setTimeout(markShownForAssistiveTechnology, 100);
}

function frameDocument(frame) {
    try {
        return frame.contentDocument;
    } catch (e) {
        return null;
    }
}

// A chapter scrolls itself too (the screens of a fixed-layout page whose
// text flows); its document is watched for that once it is there.
function watchChapterFrame(frame) {
    if (!frame.paperloomWatched) {
        frame.paperloomWatched = true;
        frame.addEventListener('load', function () {
            watchChapterFrame(frame);
            scheduleAssistiveMarks();
        });
    }
    var doc = frameDocument(frame);
    if (doc && !doc.paperloomWatched) {
        doc.paperloomWatched = true;
        doc.addEventListener('scroll', scheduleAssistiveMarks, true);
    }
}

function watchForAssistiveMarks(on) {
    var content = contentDiv();
    if (on && !assistiveWatcher && content) {
        // Frames come and go, are sized, moved to and from the hidden area
        // and laid out anew: all of it shows in their classes and styles.
        assistiveWatcher = new MutationObserver(function () {
            allFrames().forEach(watchChapterFrame);
            scheduleAssistiveMarks();
        });
        assistiveWatcher.observe(content, { childList: true, subtree: true, attributes: true,
                                            attributeFilter: ['class', 'style'] });
        // Captured: the content element's own scrolls (pages turned) too.
        window.addEventListener('scroll', scheduleAssistiveMarks, true);
        window.addEventListener('resize', scheduleAssistiveMarks);
        allFrames().forEach(watchChapterFrame);
    } else if (!on && assistiveWatcher) {
        assistiveWatcher.disconnect();
        assistiveWatcher = null;
        window.removeEventListener('scroll', scheduleAssistiveMarks, true);
        window.removeEventListener('resize', scheduleAssistiveMarks);
    }
}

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

// What of the chapter is drawn in the part shown: from its first drawn
// character to its last; empty when nothing is drawn there.
function drawnRange(doc, part) {
    var root = doc.body || doc.documentElement;
    var search = { axis: readingAxisOf(doc, part), range: doc.createRange(), places: new Map() };
    var start = drawnBoundary(root, search, true, 0);
    var end = drawnBoundary(root, search, false, 0);
    var range = doc.createRange();
    range.setStart(start.node, start.offset);
    var probe = doc.createRange();
    probe.setStart(end.node, end.offset);
    if (range.compareBoundaryPoints(Range.START_TO_START, probe) < 0)
        range.setEnd(end.node, end.offset);
    return range;
}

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

// The copy of a range for the page text: what the reader draws of it and
// nothing that acts: no ids (they are the chapter's), no frames or objects
// (they would load a document again), no sound that starts by itself, none
// of the reader's own marks.
function drawnCopy(range) {
    var copy = range.cloneContents();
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

// Lays the page text over the part shown: in the chapter's own document
// (its styles, its address for links and pictures), beside its body so that
// the body's mark does not hide it, in the root's own coordinates (the
// root may be scaled, the document scrolled). It draws nothing and takes
// no pointer; what it holds is made to fit the part, since the engine tells
// of what overflows a clipping box as out of view.
function placePageText(doc, part, range) {
    var root = doc.documentElement;
    var key = [part.x, part.y, part.width, part.height].map(Math.round).join(',');
    var current = pageTextOf(doc);
    var shown = current && current.paperloomShows;
    if (shown && shown.key === key && shown.range.compareBoundaryPoints(Range.START_TO_START, range) === 0
        && shown.range.compareBoundaryPoints(Range.END_TO_END, range) === 0)
        return;
    var box = root.getBoundingClientRect();
    var scaleX = root.offsetWidth > 0 && box.width > 0 ? box.width / root.offsetWidth : 1;
    var scaleY = root.offsetHeight > 0 && box.height > 0 ? box.height / root.offsetHeight : 1;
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
    inner.appendChild(drawnCopy(range));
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
        } else if (mark.before === null) {
            mark.element.removeAttribute('aria-hidden');
        } else {
            mark.element.setAttribute('aria-hidden', mark.before);
        }
    });
    wanted.forEach(function (element) {
        kept.push({ element: element, before: element.getAttribute('aria-hidden') });
        element.setAttribute('aria-hidden', 'true');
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
            hidden.push(doc.body);
            placePageText(doc, part, drawnRange(doc, part));
        }
        setAssistiveMarks(frame, doc, hidden);
    });
}
