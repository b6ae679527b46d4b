import QtQuick

import "DocViewMath.js" as M

// Links, places and history: the place read (for the reading history and
// for bookmarks), going to a place with the place left kept in the
// history, the links the page reports clicked, where a bookmark stands in
// the chapter read, and which documents the page may load at all.
//
// Interface: `place()`, `goTo(target)`, `jump(chapterIndex, positionInBook,
// fragmentId, startOffset, cfi)`, `followLink(url, external)`,
// `bookmarkPlace(bookmark)`, `layoutChanged()` (places of bookmarks are
// measured again), `navigationAllowed(target, isMainFrame)`; for the
// view's commands `goToProgress(progress, pageCount)`,
// `bookmarkHere(pageLabel)`, `bookmarkInView(bookmark)`,
// `goToBookmark(bookmark)`, `goToHighlight(highlight)`.
QtObject {
    id: places

    required property var controller
    required property var book
    required property var webView
    required property var history
    // The place being gone to, which goes to a place once chapters are in.
    required property var pending
    // Opens a link in the system's browser (or mail program, or dialler),
    // only just after a click or a key in the view on that link, and once
    // the reader agreed.
    required property var userActions
    // The spreads of a fixed-layout book: which pages a bookmark shows with.
    property var fixedSpreads: null
    property int chaptersCount: 0

    // Bookmarks: their share of the chapter read, by CFI, measured in the
    // layout of the given generation.
    property var bookmarkPlaces: ({})
    property int bookmarkPlacesLayout: 0
    property var bookmarkPlacesAsked: ({})

    function layoutChanged() { bookmarkPlacesLayout += 1 }

    function place() {
        const position = controller.readingPosition
        if (position.chapterIndex < 0 || position.pagePositionInBook < 0)
            return null
        return { chapterIndex: position.chapterIndex, positionInBook: position.pagePositionInBook,
                 cfi: position.cfi }
    }
    function goTo(target) {
        if (target === null || target === undefined)
            return
        show(target.chapterIndex, target.positionInBook, target.cfi || "", "", -1)
    }
    function jump(chapterIndex, positionInBook, fragmentId, startOffset, cfi) {
        history.leave(place())
        show(chapterIndex, positionInBook, cfi || "", fragmentId || "", startOffset === undefined ? -1 : startOffset)
    }
    function show(chapterIndex, positionInBook, cfi, fragmentId, startOffset) {
        pending.show(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
    }
    function goToProgress(progressFromSlider, pageCount) {
        if (pageCount === 0)
            console.error("pageCount is 0, cannot go to position")
        let target
        try {
            target = controller.readingPosition.calculatePositionInBookForProgressValue(progressFromSlider - 1,
                                                                                       pageCount)
        } catch (e) {
            console.error("goToPosition:", e)
            return
        }
        console.log("goToPosition:", progressFromSlider, JSON.stringify(target))
        jump(target.chapterIndex, target.pagePositionInBook, "", -1, "")
    }
    function bookmarkHere(pageLabel) {
        const position = controller.readingPosition
        return M.bookmarkHere(position.chapterIndex, position.pagePositionInBook, chaptersCount,
                              controller.isFixedLayout, pageLabel, position.cfi, position.firstWords)
    }
    function bookmarkInView(bookmark) {
        const chapter = M.bookmarkChapter(bookmark)
        const position = controller.readingPosition
        if (controller.isFixedLayout) {
            if (controller.isVerticalScrollingEnabled)
                return chapter === position.chapterIndex
            const spreadIndex = fixedSpreads.spreadIndexOf(position.chapterIndex)
            if (spreadIndex === -1)
                return chapter === position.chapterIndex
            return fixedSpreads.pagesOf(spreadIndex).indexOf(chapter) !== -1
        }
        if (chapter !== position.chapterIndex || !(position.screensInChapter > 0))
            return false
        const at = M.bookmarkShare(bookmark, bookmarkPlace(bookmark), chaptersCount)
        return M.shareOnScreen(at, position.screensInChapter, position.currentScreenInChapter)
    }
    function goToBookmark(bookmark) {
        const target = M.bookmarkTarget(bookmark, chaptersCount, controller.isFixedLayout)
        if (target === null)
            return
        jump(target.chapterIndex, target.positionInBook, "", -1, target.cfi)
    }
    function goToHighlight(highlight) {
        const target = M.highlightTarget(highlight, chaptersCount, controller.isFixedLayout)
        if (target === null)
            return
        jump(target.chapterIndex, -1, "", target.startOffset, target.cfi)
    }
    function followLink(url, external) {
        if (external) {
            // A mail address or a telephone number goes as it is, to what
            // the system opens such links with; anything else only as an
            // address on the web.
            const address = M.handedToSystem(url) ? String(url) : M.webAddressOf(url, "paperloom")
            if (address === "") {
                console.warn("followLink: not a web link, left alone")
                return
            }
            // Only just after a click or key in the view, on this link, and
            // with the reader's yes: the page alone cannot send the user
            // anywhere.
            userActions.openPressedLink(address, url)
            return
        }
        const parts = M.bookLinkParts(url, webView.baseUrl)
        if (parts === null) {
            console.warn("followLink: not a link in the book:", url)
            return
        }
        let chapter = book.spineIndexForChapterPath(M.decoded(parts.path))
        if (chapter === -1)
            chapter = book.spineIndexForChapterPath(parts.path)
        if (chapter === -1) {
            console.warn("followLink: no chapter at", url)
            return
        }
        jump(chapter, -1, M.decoded(parts.fragment), -1, "")
    }
    function bookmarkPlace(bookmark) {
        const cfi = bookmark && typeof bookmark["cfi"] === "string" ? bookmark["cfi"] : ""
        if (cfi === "")
            return -1
        const known = bookmarkPlaces[cfi]
        if (bookmarkPlacesAsked[cfi] !== bookmarkPlacesLayout) {
            bookmarkPlacesAsked[cfi] = bookmarkPlacesLayout
            const layout = bookmarkPlacesLayout
            const name = controller.readingPosition.chapterName
            if (name !== "") {
                controller.postJsJob(name, "Paperloom.CFI.getPositionForCFI(" + JSON.stringify(cfi) + ");",
                                     function (answer) {
                    if (typeof answer !== "number" || !isFinite(answer))
                        return
                    const copy = Object.assign({}, places.bookmarkPlaces)
                    copy[cfi] = { at: answer, layout: layout }
                    places.bookmarkPlaces = copy
                })
            }
        }
        return known ? known.at : -1
    }

    // The main frame holds the reader page alone, and every other frame
    // a document of this book: another book, the computer's files or the
    // web never load.
    function navigationAllowed(target, isMainFrame) {
        if (isMainFrame)
            return target === String(webView.url)
        if (target === "about:blank" || target === "about:srcdoc")
            return true
        // A document of the book's own, in the spine or in a frame of a
        // chapter: every one is served with the same script policy.
        return M.bookLinkParts(target, webView.baseUrl) !== null && M.navigationAllowed(target, webView.baseUrl)
    }
}
