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
        qtBridge.rootHtmlReady(scrollPage);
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
        sendScroll(window.scrollX, window.scrollY, skip);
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
