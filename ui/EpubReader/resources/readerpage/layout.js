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
