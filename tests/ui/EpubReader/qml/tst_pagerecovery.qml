import QtQuick
import QtTest
import EpubReader

// A page whose renderer the watch ended is no crash: the chapter at fault
// becomes the notice, the page is loaded again at the chapter the reader was
// going to, and a page ended again once every chapter it held is a notice
// already makes the book give up instead of looping.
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
              weights: { 0: 2000, 1: 16 * 1024 * 1024 }, atFault: [1], back: 0 },
            { tag: "memory: the one read when it pulled in far the most, late in the other's work",
              reason: "memory", loadingMs: 2500, read: 0, chapters: [0, 1], loading: [1],
              weights: { 0: 60 * 1024 * 1024, 1: 3000 }, atFault: [0], back: 0 },
            { tag: "busy when settled: the one read", reason: "busy", read: 1, chapters: [0, 1, 2],
              atFault: [1], back: 1 },
            { tag: "a notice is never at fault again: the others", reason: "busy", read: 1, chapters: [0, 1, 2],
              notices: [1], atFault: [0, 2], back: 1 },
        ]
    }
    function test_endedByTheWatch(data) {
        const recovery = recoveryFor(data)
        let dropped = 0
        recovery.pageDropped.connect(() => ++dropped)
        fakeWatch.end = { reason: data.reason, loadingMs: data.loadingMs === undefined ? -1 : data.loadingMs }
        recovery.pageGone(killed, 9, { chapterIndex: data.read, positionInBook: 0.25, cfi: "" })
        compare(noticesOf(), data.atFault.concat(data.notices || []).filter((v, i, a) => a.indexOf(v) === i).sort())
        compare(dropped, 1)
        compare(fakeWebView.reloads, 1)
        verify(!recovery.failed)
        verify(recovery.recovering)
        compare(recovery.recoverPlace.chapterIndex, data.back)
        // No crash was counted: a crash afterwards is still brought back.
        compare(recovery.pageLosses, 0)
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
