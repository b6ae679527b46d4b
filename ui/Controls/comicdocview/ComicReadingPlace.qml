import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../comicview.js" as Comic

// The place read: the page shown (the first of its spread), going to a page
// with or without a mark in the history, Back and Forward, bookmarks and
// highlights as places, the reading position applied as it arrives and
// kept a moment after each move.
//
// Interface:
// - `page` (in and out): the page index shown, the first of its spread;
// - `goToPage(target, save)`, `jump(target)` (a move Back returns from),
//   `back()`, `forward()`, `canGoBack`, `canGoForward` (out);
// - `bookmarkHere()`, `bookmarkInView(bookmark)`, `goToBookmark(bookmark)`,
//   `jumpToPosition(page)`, `goToHighlight(highlight)`,
//   `applyReadingPosition(position)`, `bookOpened()`;
// - `keepSoon()`: the place is kept a moment from now; `flush()`: kept now;
// - `placeShown()`: the views are to show `page`;
// - `updateReadingPosition(data)`: the place to keep.
Item {
    id: place

    required property ComicBook book
    required property FixedSpreads spreads

    property int page: 0
    property date positionUpdatedAt: new Date(0)
    // Whether positionUpdatedAt is the time of this view's own save.
    property bool positionSavedHere: false
    property var pendingPosition: null

    readonly property bool canGoBack: history.canGoBack
    readonly property bool canGoForward: history.canGoForward

    signal placeShown()
    signal updateReadingPosition(var data)

    ReadingHistory {
        id: history
    }

    PositionSaveTimer {
        id: saveTimer
        objectName: "saveTimer"
        onTriggered: place.savePosition()
    }

    function keepSoon() { saveTimer.restart() }
    function flush() { saveTimer.flush() }

    function savePosition() {
        positionUpdatedAt = Comic.wholeSecond(new Date())
        positionSavedHere = true
        updateReadingPosition(Comic.positionRecord(page, book.pageCount, positionUpdatedAt))
    }

    function goToPage(target, save) {
        if (!book.ready || target < 0 || target >= book.pageCount)
            return
        const spreadIndex = spreads.spreadIndexOf(target)
        page = spreadIndex === -1 ? target : spreads.primaryPage(spreadIndex)
        placeShown()
        if (save === undefined || save)
            saveTimer.restart()
    }
    function jump(target) {
        if (!book.ready || target < 0 || target >= book.pageCount)
            return
        history.leave(page)
        goToPage(target)
    }
    function back() {
        const to = history.back(page)
        goToPage(to === null || to === undefined ? -1 : to)
    }
    function forward() {
        const to = history.forward(page)
        goToPage(to === null || to === undefined ? -1 : to)
    }

    // A comic's pages have no chapters to name a bookmark by: it is named
    // by its page, so that the bookmarks of one book tell apart.
    function bookmarkHere() {
        return Comic.bookmarkPlace(qsTr("Page %1").arg(page + 1), page, book.pageCount)
    }
    function bookmarkInView(bookmark) {
        const marked = Comic.bookmarkPage(bookmark)
        const spreadIndex = spreads.spreadIndexOf(page)
        if (spreadIndex === -1)
            return marked === page
        return spreads.pagesOf(spreadIndex).indexOf(marked) !== -1
    }
    function goToBookmark(bookmark) { jump(Comic.bookmarkPage(bookmark)) }
    function jumpToPosition(shown) { jump(shown - 1) }
    function goToHighlight(highlight) {
        const chapter = highlight ? highlight["chapter_index"] : undefined
        jump(typeof chapter === "number" ? chapter : 0)
    }
    function applyReadingPosition(position) {
        const date = Comic.positionDate(position)
        if (date === null || date.getTime() < positionUpdatedAt.getTime())
            return
        // Positions are kept to the whole second, so two saves of one second
        // (a page turned and the book closed at once) arrive with one time,
        // the later one last: it is the place kept. What this view saved
        // itself in that second is newer than anything told of it.
        if (date.getTime() === positionUpdatedAt.getTime()
                && (positionSavedHere || Number(position["chapter_index"]) === page))
            return
        if (!book.ready) {
            // Of several that come early, the newest is the one to go to.
            pendingPosition = Comic.newerPosition(pendingPosition, position)
            return
        }
        positionUpdatedAt = date
        positionSavedHere = false
        goToPage(Comic.clampPage(Number(position["chapter_index"]), book.pageCount), false)
    }

    // The archive has been read: the position that came before it is gone
    // to, or the views show the first page.
    function bookOpened() {
        const position = pendingPosition
        pendingPosition = null
        Qt.callLater(function () {
            // The view may be gone by then (a book closed at once).
            if (!place)
                return
            if (position !== null)
                place.applyReadingPosition(position)
            else
                place.placeShown()
        })
    }
}
