import QtQuick
import QtWebEngine

// Bringing the book back after its page died, or after its file changed:
// the page is loaded again and, once it and the book are up, the place read
// is shown again. A page that dies again before the reader has moved on is
// not brought back a second time: the book is marked as one that can't be
// shown. A page the watch over its renderer ended (past the book's bound)
// is no crash: the chapter at fault becomes the notice that it is too large
// to show, and the page is loaded again with the rest of the book; only
// when every chapter it held is such a notice already does the book give
// up, so nothing loops. What the watch counts is the whole page's, whichever
// chapter drew it: a chapter it would blame while the page held others
// beside it is first loaded again alone, and refused only if it goes past
// the bound alone; one that rests within it alone (not busy, its memory
// not growing) is readable, and is not blamed again for what the page
// holds beside it, while the one blamed beside it is tried alone in turn.
//
// Interface: `watch` (the page's RenderProcessWatch), `book` (BookData:
// the chapters shown as too large), `chapters` (the controller's loaded
// chapters), `pendingChapter` (the one being gone to); `pageGone(status, exitCode, place)`, `reopen(place)` (the
// place read is handed in by the view), `recovered()` once the view is
// ready again while `recovering`, `readerMoved(ready)` when the reading
// position's chapter changes. `pageDropped()` asks the view to forget what
// the old page had; `restoreRequested(index, positionInBook, cfi)` to show
// the place again. `trialChapter` is the chapter loaded alone (-1 for none):
// no other is loaded beside it meanwhile; `trialsDone(place)` once the
// chapters tried alone are judged, with the place to go back to (null when
// the reader went elsewhere meanwhile).
QtObject {
    id: recovery

    required property var webView
    required property var readingPosition
    // The book itself could not be read: a page gone then is left alone.
    property bool bookFailed: false
    property var watch: null
    property var book: null
    property var chapters: []
    // The chapter being gone to (-1 for none).
    property int pendingChapter: -1

    property bool recovering: false
    // The page ended again after it was brought back.
    property bool failed: false
    property var recoverPlace: null
    // Ends of the page since the reader last moved to another chapter
    // than the one it was brought back at.
    property int pageLosses: 0
    property int recoveredChapter: -1

    // Chapters that rested within the book's bound loaded alone (spine index
    // -> true), until the file is read afresh.
    property var clearedChapters: ({})
    // The chapters still to be loaded alone, one at a time, the first the
    // one loaded now, and where the reader was when the page was ended.
    property var trials: []
    property var trialBack: null
    readonly property int trialChapter: trials.length > 0 ? trials[0] : -1

    signal pageDropped()
    signal restoreRequested(int chapterIndex, real positionInBook, string cfi)
    signal trialsDone(var place)

    function pageGone(status, exitCode, place) {
        const kinds = ["(normal exit)", "(abnormal exit)", "(crashed)", "(killed)"]
        console.log("Render process exited with code " + exitCode + " " + (kinds[status] || ""))
        if (status === WebEngineView.NormalTerminationStatus || failed || bookFailed)
            return
        const kept = recovering ? recoverPlace : place
        const ended = watch ? watch.takeEnd() : ({})
        if (ended.reason) {
            endedByWatch(ended, kept)
            return
        }
        // Nothing runs in the page until the new one says it is there:
        // scripts queued meanwhile wait instead of going nowhere.
        pageDropped()
        // The page is brought back once. Gone again before the reader
        // has moved on, something in the book ends it every time: the
        // book says it cannot be shown, and its reading position stays
        // where it was.
        if (++pageLosses > 1) {
            console.warn("The page ended again after it was brought back; the book can't be shown")
            recovering = false
            recoverPlace = null
            failed = true
            return
        }
        // Bring the book back where it was once the page is up again.
        recovering = true
        recoverPlace = kept
        webView.reload()
    }
    // The chapters at fault for what the renderer took, never one that is
    // a notice already. For a chapter that never got ready: those loading
    // (the one gone to, if it is among them). For memory: of the one read
    // and those loading beside it, the one that pulled in far the most;
    // failing that, those loading when they had kept the renderer busy a
    // while (a document that takes hundreds of megabytes takes processor
    // time to build), else the one gone to or read (its pictures are
    // decoded as it is first drawn, as the next chapter begins to load
    // beside it). For a page settled and busy: the one read. Failing those,
    // those loading, else every other one the page held.
    // A chapter that rested within the bound alone is left out, unless the
    // page held nothing else.
    function chaptersAtFault(ended) {
        const shown = chapters.filter(e => !book.shownAsTooLarge(e.index))
        const uncleared = shown.filter(e => clearedChapters[e.index] !== true)
        const fresh = uncleared.length > 0 ? uncleared : shown
        const loading = fresh.filter(e => !e.ready).map(e => e.index)
        const read = pendingChapter >= 0 ? pendingChapter : readingPosition.chapterIndex
        const readFresh = read >= 0 && !book.shownAsTooLarge(read)
                          && (clearedChapters[read] !== true || uncleared.length === 0)
                          && (read === pendingChapter || fresh.some(e => e.index === read))
        const readLoading = loading.indexOf(read) !== -1
        if (ended.reason === "loading" && loading.length > 0)
            return readLoading ? [read] : loading
        if (ended.reason === "memory" && loading.length > 0 && !readLoading) {
            // The one that pulled in the most, when they pulled in apart
            // (a chapter of large style sheets loading beside a plain one);
            // else the one loading when it had kept the renderer busy.
            const heaviest = loading.reduce((a, b) => weight(b) > weight(a) ? b : a)
            const readWeight = readFresh ? weight(read) : 0
            if (weight(heaviest) > 2 * readWeight + servedApart)
                return [heaviest]
            if (readFresh && readWeight > 2 * weight(heaviest) + servedApart)
                return [read]
            if (ended.loadingMs >= buildingMs)
                return loading
        }
        if (readFresh)
            return [read]
        if (loading.length > 0)
            return loading
        return fresh.map(e => e.index)
    }
    // What the chapter's page pulled in, as the book scheme counted it.
    function weight(index) {
        return book.servedWeight ? Number(book.servedWeight(index)) || 0 : 0
    }
    // The processor time a chapter loading took before the renderer was
    // ended for memory, past which that chapter is taken to be what filled
    // it (the sample books' chapters load within a third of a second).
    readonly property int buildingMs: 1000
    // How much more one chapter must have pulled in than another to be taken
    // for what filled the renderer: more than twice as much, and this
    // besides (the sample books' chapters pull in up to a few megabytes).
    readonly property real servedApart: 8 * 1024 * 1024
    function endedByWatch(ended, kept) {
        const reason = ended.reason
        // Nothing else is loaded beside a chapter tried alone (but the other
        // page of its spread, in a book of fixed pages). One that never
        // reported itself loaded alone is let go by the page, which then
        // holds nothing: the renderer is still at it, and ended for it.
        if (trialChapter >= 0 && (chapters.length === 0 || chapters.some(e => e.index === trialChapter))
                && (pendingChapter < 0 || pendingChapter === trialChapter)) {
            // Alone, it went past the bound: it is what the page took.
            const index = trialChapter
            pageDropped()
            refuse(index, reason)
            nextTrial()
            return
        }
        // Not alone (the reader went on meanwhile): judged as any page.
        trials = []
        trialBack = null
        const atFault = chaptersAtFault(ended)
        // What else the page held, chapters that rested alone included:
        // a few seconds at rest alone clear a chapter of being blamed first,
        // not of having filled the page (a page whose memory climbs a few
        // megabytes a second rests as long as the processors are busy with
        // other work), so the one blamed beside it is tried alone too.
        const others = chapters.filter(e => atFault.indexOf(e.index) === -1 && !book.shownAsTooLarge(e.index))
        pageDropped()
        if (atFault.length === 0) {
            console.warn("The page was ended for what it took (" + reason + ") with nothing left to refuse;"
                         + " the book can't be shown")
            recovering = false
            recoverPlace = null
            failed = true
            return
        }
        // The page held more than the chapter at fault: what it took may
        // be another's (a page that keeps drawing, a heavy chapter loading
        // beside a light one), so each is loaded alone before it is refused.
        // Not so a chapter that pulled in much itself (style sheets of many
        // megabytes), nor chapters at fault that all rested alone already:
        // together they are more than the book may take.
        const light = atFault.every(index => weight(index) <= servedApart)
        if ((atFault.length > 1 || others.length > 0) && light
                && atFault.some(index => clearedChapters[index] !== true)) {
            console.warn("The page was ended for what it took (" + reason + "); loading alone first:",
                         JSON.stringify(atFault))
            trialBack = { pendingChapter: pendingChapter, kept: kept }
            trials = atFault
            loadTrial()
            return
        }
        for (let i = 0; i < atFault.length; ++i)
            refuse(atFault[i], reason)
        goBack(pendingChapter, kept)
    }
    function refuse(index, reason) {
        console.warn("Chapter too large to show, the page was ended for what it took (" + reason + "):", index)
        book.showAsTooLarge(index)
    }
    // Back where the reader was going, or was: the notice in its place,
    // at its start (a place read in what the chapter held is no place in
    // the notice).
    function goBack(pending, kept) {
        const back = pending >= 0 ? pending : kept ? kept.chapterIndex : -1
        recovering = true
        recoverPlace = back >= 0 && (pending >= 0 || book.shownAsTooLarge(back))
                       ? { chapterIndex: back, positionInBook: -1, cfi: "" } : kept
        webView.reload()
    }
    // The page loaded again with the chapter on trial alone: at the place
    // read when it is the one the reader was at.
    function loadTrial() {
        const index = trialChapter
        const kept = trialBack.kept
        const at = trialBack.pendingChapter < 0 && kept && kept.chapterIndex === index
        trialRest.reset()
        recovering = true
        recoverPlace = at ? kept : { chapterIndex: index, positionInBook: -1, cfi: "" }
        webView.reload()
    }
    function nextTrial() {
        trials = trials.slice(1)
        if (trialChapter >= 0) {
            pageDropped()
            loadTrial()
            return
        }
        const back = trialBack
        trialBack = null
        goBack(back.pendingChapter, back.kept)
    }
    // The chapter on trial rested within the bound alone: it is readable,
    // and the next one is tried, or the reader goes back with the rest of
    // the book around.
    function trialPassed() {
        const index = trialChapter
        console.log("Chapter within the book's bound alone, readable:", index)
        const cleared = Object.assign({}, clearedChapters)
        cleared[index] = true
        clearedChapters = cleared
        if (trials.length > 1) {
            nextTrial()
            return
        }
        const back = trialBack
        trials = []
        trialBack = null
        const pending = back.pendingChapter
        const kept = back.kept
        if (pending >= 0 && pending !== index)
            trialsDone({ chapterIndex: pending, positionInBook: -1, cfi: "" })
        else if (pending < 0 && kept && kept.chapterIndex !== index)
            trialsDone(book.shownAsTooLarge(kept.chapterIndex)
                       ? { chapterIndex: kept.chapterIndex, positionInBook: -1, cfi: "" } : kept)
        else
            trialsDone({ chapterIndex: index, positionInBook: -1, cfi: "", here: true })
    }
    // A chapter on trial passes once it is shown, the page settled, for a
    // while without keeping a processor busy (the watch's own share, of
    // what its renderer took and was kept waiting for) and without its
    // renderer's memory growing more than trialGrowthBytes; past the bound
    // alone, the watch ends it first. A page that keeps drawing on
    // processors busy with other work takes less than that share of one
    // (a drawing animated as pictures got 40 % of one, and passed as at
    // rest on what it took alone), and its memory climbs all the same (a
    // blur animated over stacked shadows: 12 MB a second on two busy
    // processors, past the bound in 24 s).
    property int trialRestMs: 3000
    property real trialGrowthBytes: 16 * 1024 * 1024
    property Timer trialRest: Timer {
        property real since: -1
        property real busyAtStart: 0
        property real residentAtStart: 0
        interval: 250
        repeat: true
        running: recovery.trialChapter >= 0
        onTriggered: {
            if (recovery.recovering || !recovery.watch)
                return
            const index = recovery.trialChapter
            const held = recovery.chapters
            if ((recovery.pendingChapter >= 0 && recovery.pendingChapter !== index)
                    || (held.length > 0 && held.every(e => e.ready) && !held.some(e => e.index === index))) {
                // The reader went elsewhere meanwhile: nothing is judged.
                console.log("The reader left the chapter loaded alone:", index)
                recovery.trials = []
                recovery.trialBack = null
                recovery.trialsDone(null)
                return
            }
            const shown = held.some(e => e.index === index && e.ready) && held.every(e => e.ready)
            // Nor while the watch leaves out what the compositor draws (for
            // a while after a page was ended): drawn there, a chapter that
            // keeps a processor busy would look at rest.
            if (!shown || !recovery.watch.settled || !recovery.watch.compositorCounted) {
                since = -1
                return
            }
            const now = Date.now()
            const watch = recovery.watch
            const wanted = watch.busyMs + watch.waitingMs
            if (since < 0 || now - since >= recovery.trialRestMs
                    && ((wanted - busyAtStart) * 100 >= watch.busySharePercent * (now - since)
                        || watch.residentBytes - residentAtStart > recovery.trialGrowthBytes)) {
                since = now
                busyAtStart = wanted
                residentAtStart = watch.residentBytes
                return
            }
            if (now - since >= recovery.trialRestMs)
                recovery.trialPassed()
        }
        function reset() { since = -1 }
    }
    // The place is asked for on the next turn by a timer of the view's own,
    // not Qt.callLater: a view on its way out asks for nothing.
    property Timer restoreLater: Timer {
        property var place: null
        interval: 0
        onTriggered: recovery.restoreRequested(place.index, place.position, place.cfi)
    }
    function recovered() {
        recovering = false
        const target = recoverPlace
        recoverPlace = null
        const index = target ? target.chapterIndex : Math.max(0, readingPosition.chapterIndex)
        const position = target ? target.positionInBook : -1
        const cfi = target ? (target.cfi || "") : ""
        recoveredChapter = index
        recovery.restoreLater.place = { index: index, position: position, cfi: cfi }
        recovery.restoreLater.restart()
    }
    function reopen(place) {
        console.log("The book's file changed, reading it again")
        const kept = recovering ? recoverPlace : place
        failed = false
        pageLosses = 0
        clearedChapters = {}
        trials = []
        trialBack = null
        pageDropped()
        recovering = true
        recoverPlace = kept
        webView.reload()
    }
    function readerMoved(ready) {
        if (pageLosses > 0 && !recovering && ready && readingPosition.chapterIndex !== recoveredChapter)
            pageLosses = 0
    }
}
