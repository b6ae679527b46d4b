import QtQuick
import QtTest
import EpubReader

// A page whose renderer the watch ended is no crash: the chapter at fault,
// loaded again alone first when the page held others beside it, becomes the
// notice if it goes past the bound alone, the page is loaded again at the
// chapter the reader was going to, one that rests within the bound alone is
// not blamed again, and a page ended again once every chapter it held is a
// notice already makes the book give up instead of looping.
TestCase {
    id: testCase
    name: "PageRecovery"

    QtObject {
        id: fakeWebView
        property int reloads: 0
        function reload() { ++reloads }
    }
    QtObject {
        id: fakePosition
        property int chapterIndex: 0
    }
    QtObject {
        id: fakeWatch
        property var end: ({})
        property bool settled: true
        property real busyMs: 0
        property real waitingMs: 0
        property real residentBytes: 0
        property bool compositorCounted: true
        readonly property int busySharePercent: 50
        function takeEnd() {
            const told = end
            end = ({})
            return told
        }
    }
    QtObject {
        id: fakeBook
        property var tooLarge: ({})
        // What each chapter's page pulled in (spine index -> bytes).
        property var weights: ({})
        function servedWeight(index) { return weights[index] || 0 }
        function shownAsTooLarge(index) { return tooLarge[index] === true }
        function showAsTooLarge(index) {
            const marked = Object.assign({}, tooLarge)
            marked[index] = true
            tooLarge = marked
        }
    }
    Component {
        id: recoveryComponent
        PageRecovery {
            webView: fakeWebView
            readingPosition: fakePosition
            watch: fakeWatch
            book: fakeBook
        }
    }

    readonly property int killed: 3
    readonly property int crashed: 2

    function recoveryFor(row) {
        fakeWebView.reloads = 0
        fakeWatch.settled = true
        fakeWatch.busyMs = 0
        fakeWatch.waitingMs = 0
        fakeWatch.residentBytes = 0
        fakeWatch.compositorCounted = true
        fakePosition.chapterIndex = row.read
        fakeBook.tooLarge = {}
        fakeBook.weights = row.weights || {}
        for (const index of row.notices || [])
            fakeBook.tooLarge[index] = true
        const recovery = createTemporaryObject(recoveryComponent, testCase, {
            chapters: row.chapters.map(index => ({ index: index, ready: (row.loading || []).indexOf(index) === -1 })),
            pendingChapter: row.pending === undefined ? -1 : row.pending
        })
        verify(recovery)
        return recovery
    }
    function noticesOf() {
        return Object.keys(fakeBook.tooLarge).filter(k => fakeBook.tooLarge[k]).map(Number).sort()
    }

    function test_endedByTheWatch_data() {
        return [
            { tag: "never ready: the chapter gone to, among those loading", reason: "loading", read: 0,
              pending: 1, chapters: [0, 1, 2], loading: [1, 2], atFault: [1], back: 1 },
            { tag: "never ready: those loading beside the one read", reason: "loading", read: 0,
              chapters: [0, 1], loading: [1], atFault: [1], back: 0 },
            { tag: "memory: the chapter loading beside, after a second of its work", reason: "memory",
              loadingMs: 2500, read: 0, chapters: [0, 1], loading: [1], atFault: [1], back: 0 },
            { tag: "memory: the one read, when the one beside had barely begun", reason: "memory",
              loadingMs: 200, read: 0, chapters: [0, 1], loading: [1], atFault: [0], back: 0 },
            { tag: "memory: the chapter loading beside that pulled in far the most, early in its work",
              reason: "memory", loadingMs: 300, read: 0, chapters: [0, 1], loading: [1],
              weights: { 0: 2000, 1: 16 * 1024 * 1024 }, atFault: [1], back: 0, direct: true },
            { tag: "memory: the one read when it pulled in far the most, late in the other's work",
              reason: "memory", loadingMs: 2500, read: 0, chapters: [0, 1], loading: [1],
              weights: { 0: 60 * 1024 * 1024, 1: 3000 }, atFault: [0], back: 0, direct: true },
            { tag: "busy when settled: the one read", reason: "busy", read: 1, chapters: [0, 1, 2],
              atFault: [1], back: 1 },
            { tag: "a notice is never at fault again: the others", reason: "busy", read: 1, chapters: [0, 1, 2],
              notices: [1], atFault: [0, 2], back: 1 },
        ]
    }
    function held(indices) {
        return indices.map(index => ({ index: index, ready: true }))
    }
    function endBy(recovery, reason, loadingMs, read) {
        fakeWatch.end = { reason: reason, loadingMs: loadingMs === undefined ? -1 : loadingMs }
        recovery.pageGone(killed, 9, { chapterIndex: read, positionInBook: 0.25, cfi: "" })
    }
    // Each chapter at fault is loaded alone first, the others not beside
    // it; ended again alone, it is refused, and the next is tried or the
    // reader goes back where it was going. One that pulled in far the most
    // itself is refused at once.
    function test_endedByTheWatch(data) {
        const recovery = recoveryFor(data)
        let dropped = 0
        recovery.pageDropped.connect(() => ++dropped)
        endBy(recovery, data.reason, data.loadingMs, data.read)
        if (data.direct) {
            compare(noticesOf(), data.atFault)
            compare(recovery.trialChapter, -1)
            compare(fakeWebView.reloads, 1)
            compare(recovery.recoverPlace.chapterIndex, data.back)
            return
        }
        compare(noticesOf(), (data.notices || []).slice().sort(), "nothing refused before it is tried alone")
        compare(recovery.trials, data.atFault)
        compare(recovery.trialChapter, data.atFault[0])
        compare(dropped, 1)
        compare(fakeWebView.reloads, 1)
        verify(!recovery.failed)
        verify(recovery.recovering)
        compare(recovery.recoverPlace.chapterIndex, data.atFault[0])
        // The place read is kept when the chapter tried is the one read.
        compare(recovery.recoverPlace.positionInBook,
                data.atFault[0] === data.read && data.pending === undefined ? 0.25 : -1)
        for (let i = 0; i < data.atFault.length; ++i) {
            recovery.recovered()
            compare(recovery.trialChapter, data.atFault[i])
            recovery.chapters = held([data.atFault[i]])
            endBy(recovery, data.reason, data.loadingMs, data.atFault[i])
            verify(fakeBook.shownAsTooLarge(data.atFault[i]), "refused alone: " + data.atFault[i])
            compare(fakeWebView.reloads, i + 2)
            compare(recovery.recoverPlace.chapterIndex, i + 1 < data.atFault.length ? data.atFault[i + 1] : data.back)
        }
        compare(recovery.trialChapter, -1)
        compare(noticesOf(), data.atFault.concat(data.notices || []).filter((v, i, a) => a.indexOf(v) === i).sort())
        // No crash was counted: a crash afterwards is still brought back.
        compare(recovery.pageLosses, 0)
    }

    // A chapter that rests within the bound alone is readable: the reader
    // goes back with the rest of the book around, and the page ended again
    // blames the chapter beside it, tried alone in turn and refused once it
    // goes past the bound alone.
    function test_readableAlone_data() {
        return [
            { tag: "the light chapter read, a heavy one loading beside it", reason: "memory", loadingMs: 200,
              read: 0, chapters: [0, 1], loading: [1], tried: 0, then: [0, 1], thenLoading: [1], blamed: 1,
              back: { chapterIndex: 0, here: true } },
            { tag: "a plain chapter read beside one that keeps drawing", reason: "busy", read: 1,
              chapters: [0, 1], tried: 1, then: [0, 1], thenLoading: [], blamed: 0,
              back: { chapterIndex: 1, here: true } },
            { tag: "a plain chapter loading beside the one that keeps drawing", reason: "loading", read: 0,
              chapters: [0, 1], loading: [1], tried: 1, then: [0, 1], thenLoading: [], blamed: 0,
              back: { chapterIndex: 0, positionInBook: 0.25 } },
        ]
    }
    function test_readableAlone(data) {
        const recovery = recoveryFor(data)
        recovery.trialRestMs = 300
        let done = []
        recovery.trialsDone.connect(place => done.push(place))
        endBy(recovery, data.reason, data.loadingMs, data.read)
        compare(recovery.trialChapter, data.tried)
        recovery.recovered()
        // Shown alone, settled, a processor mostly idle.
        recovery.chapters = held([data.tried])
        tryVerify(() => done.length === 1, 5000, "judged readable")
        compare(recovery.trialChapter, -1)
        compare(noticesOf(), [])
        verify(recovery.clearedChapters[data.tried] === true)
        compare(done[0].chapterIndex, data.back.chapterIndex)
        compare(!!done[0].here, !!data.back.here)
        if (data.back.positionInBook !== undefined)
            compare(done[0].positionInBook, data.back.positionInBook)
        // The rest of the book around it again, and the page ended again.
        recovery.chapters = data.then.map(index => ({ index: index, ready: data.thenLoading.indexOf(index) === -1 }))
        endBy(recovery, data.reason, data.loadingMs, data.read)
        compare(noticesOf(), [], "refused before it was tried alone")
        compare(recovery.trialChapter, data.blamed)
        recovery.recovered()
        recovery.chapters = held([data.blamed])
        endBy(recovery, data.reason, data.loadingMs, data.blamed)
        compare(noticesOf(), [data.blamed])
        compare(recovery.trialChapter, -1)
        compare(recovery.recoverPlace.chapterIndex, data.read)
        verify(recovery.clearedChapters[data.tried] === true, "the one that rested alone stays readable")
    }

    // Both chapters rested alone, and together they went past the bound
    // again: the one read is refused at once, nothing loops.
    function test_bothReadableAlone() {
        const recovery = recoveryFor({ read: 1, chapters: [0, 1] })
        recovery.clearedChapters = { 0: true, 1: true }
        endBy(recovery, "memory", -1, 1)
        compare(noticesOf(), [1])
        compare(recovery.trialChapter, -1)
        compare(fakeWebView.reloads, 1)
    }

    // Alone, a chapter that keeps a processor busy past the watch's share,
    // or wants to and is kept waiting for processors busy with other work,
    // or whose renderer's memory keeps climbing while it takes less (a
    // page drawing on processors busy with other work), is not judged
    // readable: the watch decides. One whose memory settles after a rise
    // is, and so is one that waits now and then for the little it draws.
    function test_notRestingAloneIsNotJudged_data() {
        return [
            { tag: "a processor kept busy", busyShare: 0.9, bytesPerSecond: 0, judged: false },
            { tag: "40 % of a processor taken, as much again kept waiting for one", busyShare: 0.4,
              waitShare: 0.4, bytesPerSecond: 0, judged: false },
            { tag: "a tenth of a processor taken, a tenth kept waiting", busyShare: 0.1, waitShare: 0.1,
              bytesPerSecond: 0, judged: true },
            { tag: "memory climbing 12 MB a second, a processor a third busy", busyShare: 0.3,
              bytesPerSecond: 12e6, judged: false },
            { tag: "memory risen as it was first drawn, then still", busyShare: 0.05, bytesPerSecond: 0,
              risen: 40e6, judged: true },
        ]
    }
    function test_notRestingAloneIsNotJudged(data) {
        const recovery = recoveryFor({ read: 1, chapters: [0, 1] })
        recovery.trialRestMs = 300
        // As the watch's bound, in the window of the shorter rest.
        recovery.trialGrowthBytes = 16e6 / 10
        let done = 0
        recovery.trialsDone.connect(() => ++done)
        endBy(recovery, "memory", -1, 1)
        recovery.recovered()
        recovery.chapters = held([1])
        const started = Date.now()
        fakeWatch.residentBytes = 100e6
        for (let waited = 0; waited < 1500; waited += 50) {
            const elapsed = Date.now() - started
            fakeWatch.busyMs = elapsed * data.busyShare
            fakeWatch.waitingMs = elapsed * (data.waitShare || 0)
            fakeWatch.residentBytes = 100e6 + elapsed / 1000 * data.bytesPerSecond
                                      + (data.risen && elapsed > 200 ? data.risen : 0)
            wait(50)
        }
        compare(done, data.judged ? 1 : 0)
        compare(recovery.trialChapter, data.judged ? -1 : 1)
        if (data.judged)
            return
        endBy(recovery, "memory", -1, 1)
        compare(noticesOf(), [1])
    }

    // For a while after a page was ended the watch leaves out what the
    // compositor draws (it finishes the page that went): a chapter drawn
    // there, tried alone then, is not judged at rest until it counts again.
    function test_notJudgedWhileTheCompositorIsLeftOut() {
        const recovery = recoveryFor({ read: 1, chapters: [0, 1] })
        recovery.trialRestMs = 300
        let done = 0
        recovery.trialsDone.connect(() => ++done)
        endBy(recovery, "busy", -1, 1)
        recovery.recovered()
        fakeWatch.compositorCounted = false
        recovery.chapters = held([1])
        wait(1200)
        compare(done, 0, "judged at rest while the compositor was left out")
        fakeWatch.compositorCounted = true
        tryVerify(() => done === 1, 5000, "judged once it counts")
    }

    // A chapter alone when the page ended is refused at once.
    function test_aloneAlready() {
        const recovery = recoveryFor({ read: 0, chapters: [0], loading: [0] })
        endBy(recovery, "loading", 7000, 0)
        compare(noticesOf(), [0])
        compare(recovery.trialChapter, -1)
        compare(fakeWebView.reloads, 1)
    }

    // The reader goes elsewhere while a chapter is tried alone: nothing is
    // judged, and the book loads around the reader as before.
    function test_readerLeavesTheTrial() {
        const recovery = recoveryFor({ read: 0, chapters: [0, 1], loading: [1] })
        let done = []
        recovery.trialsDone.connect(place => done.push(place))
        endBy(recovery, "loading", 7000, 0)
        compare(recovery.trialChapter, 1)
        recovery.recovered()
        recovery.chapters = held([3])
        tryVerify(() => done.length === 1, 5000)
        compare(done[0], null)
        compare(recovery.trialChapter, -1)
        compare(noticesOf(), [])
        verify(recovery.clearedChapters[1] !== true)
    }

    // A chapter tried alone that never reports itself loaded is let go by
    // the page; ended then, the renderer was still at that chapter, which
    // is refused (the book was given up as unshowable).
    function test_letGoWhileTriedAlone() {
        const recovery = recoveryFor({ read: 0, chapters: [0, 1], loading: [1] })
        endBy(recovery, "loading", 7000, 0)
        compare(recovery.trialChapter, 1)
        recovery.recovered()
        recovery.chapters = []
        endBy(recovery, "busy", -1, 0)
        verify(!recovery.failed, "the book is not given up")
        compare(noticesOf(), [1])
        compare(recovery.trialChapter, -1)
        compare(recovery.recoverPlace.chapterIndex, 0)
    }

    function test_nothingLeftToRefuse() {
        const recovery = recoveryFor({ read: 1, chapters: [0, 1, 2], notices: [0, 1, 2] })
        fakeWatch.end = { reason: "busy", loadingMs: -1 }
        recovery.pageGone(killed, 9, { chapterIndex: 1, positionInBook: 0.5, cfi: "" })
        verify(recovery.failed, "the book gives up")
        compare(fakeWebView.reloads, 0)
        // Nor is the page brought back when it ends once more.
        recovery.pageGone(crashed, 11, { chapterIndex: 1, positionInBook: 0.5, cfi: "" })
        compare(fakeWebView.reloads, 0)
    }

    function test_aCrashIsNoEndByTheWatch() {
        const recovery = recoveryFor({ read: 0, chapters: [0, 1] })
        recovery.pageGone(crashed, 11, { chapterIndex: 0, positionInBook: 0.1, cfi: "" })
        compare(noticesOf(), [])
        compare(recovery.pageLosses, 1)
        compare(fakeWebView.reloads, 1)
    }
}
