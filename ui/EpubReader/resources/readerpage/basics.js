// The reader page's own script: the chapter frames it holds, their sizes
// and places, scrolling and page turns, and the bridge to the program.
//
// It is not in root.html: the engine injects it into the reader page as a
// user script of the reader's own script world (ReaderPageScripts), where
// the web channel is too, so that no script of a page of the book can see or
// call any of it. Every document of the book is shown in a frame sandboxed
// without scripts (chapterFrameSandbox, set before this script).

// What every part of the page uses: its first settings, the content
// element, chapter frames and their holders, the scroll as the reader has it.

// Chapter frames know their parent for the reader page by this mark, which
// only the reader's own world sees.
window.paperloomReaderPage = true;

// Positions in the page are the program's to restore, not the engine's.
if ('scrollRestoration' in history)
    history.scrollRestoration = 'manual';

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

// Tells the view the page stands at (x, y), numbered as its latest word on it.
function sendScroll(x, y, skip) {
    if (qtBridge)
        qtBridge.rootHtmlUpdateScroll(x, y, skip, ++scrollStamp, scrollPage);
}

function reportScroll(skip) {
    if (!qtBridge)
        return;
    var position = scrollPosition();
    sendScroll(position.scrollX, position.scrollY, skip);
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

// Where the page stands now, with the width of its window, as an answer to
// the view: the view counts from it rather than from a scroll event, which
// comes only with a frame the page draws, and not at all where the page was
// put where it already stood.
function scrollAnswer() {
    var position = scrollPosition();
    position.width = window.innerWidth;
    position.stamp = ++scrollStamp;
    position.page = scrollPage;
    return position;
}

function startsBeforeView(rect) {
    if (pagesRightToLeft)
        return rect.right >= window.innerWidth;
    return rect.x <= 0;
}
