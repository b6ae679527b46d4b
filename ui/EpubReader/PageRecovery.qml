import QtQuick
import QtWebEngine

// Bringing the book back after its page died, or after its file changed:
// the page is loaded again and, once it and the book are up, the place read
// is shown again. A page that dies again before the reader has moved on is
// not brought back a second time: the book is marked as one that can't be
// shown.
//
// Interface: `pageGone(status, exitCode, place)`, `reopen(place)` (the
// place read is handed in by the view), `recovered()` once the view is
// ready again while `recovering`, `readerMoved(ready)` when the reading
// position's chapter changes. `pageDropped()` asks the view to forget what
// the old page had; `restoreRequested(index, positionInBook, cfi)` to show
// the place again.
QtObject {
    id: recovery

    required property var webView
    required property var readingPosition
    // The book itself could not be read: a page gone then is left alone.
    property bool bookFailed: false

    property bool recovering: false
    // The page ended again after it was brought back.
    property bool failed: false
    property var recoverPlace: null
    // Ends of the page since the reader last moved to another chapter
    // than the one it was brought back at.
    property int pageLosses: 0
    property int recoveredChapter: -1

    signal pageDropped()
    signal restoreRequested(int chapterIndex, real positionInBook, string cfi)

    function pageGone(status, exitCode, place) {
        const kinds = ["(normal exit)", "(abnormal exit)", "(crashed)", "(killed)"]
        console.log("Render process exited with code " + exitCode + " " + (kinds[status] || ""))
        if (status === WebEngineView.NormalTerminationStatus || failed || bookFailed)
            return
        const kept = recovering ? recoverPlace : place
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
    function recovered() {
        recovering = false
        const target = recoverPlace
        recoverPlace = null
        const index = target ? target.chapterIndex : Math.max(0, readingPosition.chapterIndex)
        const position = target ? target.positionInBook : -1
        const cfi = target ? (target.cfi || "") : ""
        recoveredChapter = index
        Qt.callLater(function () { recovery.restoreRequested(index, position, cfi) })
    }
    function reopen(place) {
        console.log("The book's file changed, reading it again")
        const kept = recovering ? recoverPlace : place
        failed = false
        pageLosses = 0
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
