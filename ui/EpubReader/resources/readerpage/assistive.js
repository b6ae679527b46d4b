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

var assistiveWatcher = null;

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
