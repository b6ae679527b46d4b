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
    // Where the program draws in software (softwareDrawing, set before
    // this script), the dots move in steps.
    if (softwareDrawing)
        animation.classList.add('plm-stepped');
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
    frame.addEventListener('load', function () { checkChapterScripts(frame); });
    frame.src = chapterUrl;
    holder.appendChild(frame);
    holder.chapterFrame = frame;
    holder.classList.add('plm-hidden-holder');

    placeInSpreadRow(holder);
    return holder;
}

// A renderer started again after the last one ended may load the first
// chapter document it is given without the reader's scripts in it (they
// reach the new process after that frame began): such a chapter never tells
// it is loaded. Once its document is in, the view is told, to ask for it
// again. A frame showing nothing of ours (the engine's error page, out of
// reach) is left alone.
function checkChapterScripts(frame) {
    var win = null;
    var address = '';
    try {
        win = frame.contentWindow;
        address = win ? String(win.location.href) : '';
    } catch (e) {
        return;
    }
    if (!win || address === '' || address === 'about:blank' || win.Paperloom)
        return;
    console.log('Chapter loaded without the reader\'s scripts: ' + frame.id);
    if (qtBridge && typeof qtBridge.rootHtmlChapterWithoutScripts === 'function')
        qtBridge.rootHtmlChapterWithoutScripts(frame.id);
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

// Which document a chapter's frame holds: its time origin, its own to each
// document loaded in it (-1 for none).
function frameDocumentOrigin(frameName) {
    var frame = document.getElementById(frameName);
    try {
        return frame && frame.contentWindow ? frame.contentWindow.performance.timeOrigin : -1;
    } catch (e) {
        return -1;
    }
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
            sendScroll(readingScrollLeft(), window.scrollY, true);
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
    // The view records the chapter's new size with the scroll it was kept with.
    return scrollAnswer();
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
            sendScroll(readingScrollLeft(), window.scrollY, true);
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
        // A turn asked for before the view was put back (the pages are
        // sliding to it, or it waits for the pages beyond) goes on from
        // the place put back: the place was taken before the turn, and
        // putting the view there must not undo it.
        var turning = pendingPages;
        if (pageSlide && pageSlide.target !== null)
            turning += Math.round((pageSlide.target - pageSlide.page) / pageWidth());
        cancelPageSlide();
        if (!contentDiv()) {
            console.log('Content div not found');
            return;
        }
        setReadingScrollLeft(Number(newScrollXorY));
        console.log(restingPlace());
        reportScroll(true);
        var answer = scrollAnswer();
        if (turning !== 0) {
            console.log('A turn of ' + turning + ' asked for before the view was put back goes on from there');
            slidePage(turning);
        }
        return answer;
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
        return scrollAnswer();
    }
    scrollWithoutUpdatingReadingPosition(acrossStartX(y), y);
    noteViewSeen(true);
    return scrollAnswer();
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
    // Scrolled, in a chapter read across: how far the window is from the
    // end it is read from, kept as a share of the run. Laying the frames out
    // makes them as wide as the window for a moment, and the page's scroll,
    // counted from the left, is cut back to what that leaves: without this
    // the window would stay where that cut put it (at the end of a run read
    // from its right), whatever size the layout settles on.
    var keptAcross = null;
    if (!paginated) {
        var inView = holderAt(window.scrollY);
        var before = acrossOf(inView);
        if (before) {
            var run = before.right - before.left;
            var fromStart = before.rtl ? before.right - window.scrollX : window.scrollX - before.left;
            keptAcross = { holder: inView, share: run > 0 && fromStart > 0.5 ? Math.min(1, fromStart / run) : 0 };
        }
    }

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
        else if (common.isVerticalWritingMode()) {
            // A run across measures no narrower than its frame: measured in
            // a frame of the window's width, a picture scroll made lower
            // (and so narrower) by a lower window ends where its last
            // picture does, with no blank run past it. Its lines (its
            // pictures, as tall as the page) are as tall as the frame: in
            // one of the window's height, a scroll first measured while the
            // view was lower (the reader's area not yet at its size as the
            // book opened) takes the window's height once it has it, instead
            // of keeping the strip it was measured in.
            frame.style.width = screenWidth + 'px';
            if (screenHeight > 0)
                frame.style.height = screenHeight + 'px';
        }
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
    if (keptAcross) {
        var after = acrossOf(keptAcross.holder);
        if (after) {
            var along = keptAcross.share * (after.right - after.left);
            scrollWithoutUpdatingReadingPosition(after.rtl ? after.right - along : after.left + along, window.scrollY);
        }
    }
    noteViewSeen(true);
    // The window's size as the page has it now: the view's new size reaches
    // the page a while after the view lays the chapters out for it.
    result.windowWidth = window.innerWidth;
    result.windowHeight = window.innerHeight;
    return result;
}
