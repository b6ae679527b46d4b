import QtQuick
import QtTest
import EpubReader

// Going to a place by scrolling the page: the page's report of the scroll
// comes with its next frame, after its answer to the scroll, so the place
// read is reckoned where the answer says the page is (the end of a
// document gone back to, say), not where the page was before.
TestCase {
    id: testCase
    name: "PendingPlace"

    QtObject {
        id: fakePosition
        // The scroll positions the place read was reckoned at.
        property var reckonedAt: []
        function calculateAndUpdateReadingPosition(x, y) {
            reckonedAt = reckonedAt.concat([[x, y]])
        }
        function calculateRatioInChapterFromPositionInBook(index, positionInBook, count) {
            return positionInBook * count - index
        }
    }
    QtObject {
        id: fakeController
        property real scrollPositionX: 0
        property real scrollPositionY: 0
        property bool scrollingInProgress: false
        readonly property bool isReflowableLayoutPaginatedMode: false
        readonly property real zoomAdjustedWidth: 1000
        readonly property var readingPosition: fakePosition
        readonly property var loadedChaptersMetaInfo: [
            { index: 0, name: "chapter-frame-0", width: 1000, height: 3000, ready: true }
        ]
        property var jobs: []
        function onscreenChaptersMetaInfo(entries) { return entries }
        function hasNotReadyChapters() { return false }
        function postJsJob(frame, script, callback) {
            jobs = jobs.concat([{ script: script, callback: callback }])
        }
    }
    QtObject {
        id: fakeLoading
        function loadOrUnloadChapters() {}
    }
    Component {
        id: pendingComponent
        PendingPlace { controller: fakeController; loading: fakeLoading; chaptersCount: 2 }
    }

    function init() {
        fakePosition.reckonedAt = []
        fakeController.jobs = []
        fakeController.scrollPositionX = 0
        fakeController.scrollPositionY = 0
    }

    function test_place_reckoned_where_the_page_scrolled_to_data() {
        return [
            // The page stops short of the place asked for: its end is
            // the window's last screen.
            { tag: "the page's answer", answer: { scrollX: 0, scrollY: 2304 }, expected: [0, 2304] },
            { tag: "no answer: the page's last report", answer: undefined, expected: [0, 0] },
        ]
    }
    function test_place_reckoned_where_the_page_scrolled_to(data) {
        const pending = createTemporaryObject(pendingComponent, testCase)
        // Near the end of the first of two documents.
        pending.applyPendingPosition(0, { positionInBook: 0.4999995, cfi: "", fragmentId: "", startOffset: -1 })
        compare(fakeController.jobs.length, 1)
        verify(fakeController.jobs[0].script.indexOf("scrollOrTurnPage(0, 2999.997") === 0, fakeController.jobs[0].script)
        verify(fakeController.scrollingInProgress)
        compare(fakePosition.reckonedAt, [])
        // The page answers before it reports the scroll.
        fakeController.jobs[0].callback(data.answer)
        verify(!fakeController.scrollingInProgress)
        compare(fakePosition.reckonedAt, [data.expected])
    }

    // A place in a document (a CFI) is looked up in the page before the
    // scroll to it: all the while, up to the page's answer to the scroll,
    // the place is being gone to, so a turn made meanwhile (a key held while
    // the page came back) waits rather than being undone by that scroll.
    function test_place_being_gone_to_until_the_page_is_there_data() {
        return [
            { tag: "found in the page", found: 0.75 },
            { tag: "not found: by the position in the book", found: undefined },
        ]
    }
    function test_place_being_gone_to_until_the_page_is_there(data) {
        const pending = createTemporaryObject(pendingComponent, testCase)
        verify(!pending.placing)
        pending.applyPendingPosition(0, { positionInBook: 0.25, cfi: "epubcfi(/6/2!/4/2/1:0)", fragmentId: "",
                                          startOffset: -1 })
        compare(fakeController.jobs.length, 1)
        verify(fakeController.jobs[0].script.indexOf("Paperloom.CFI.getPositionForCFI") === 0)
        verify(pending.placing, "being gone to while the page looks the place up")
        fakeController.jobs[0].callback(data.found)
        compare(fakeController.jobs.length, 2)
        verify(fakeController.jobs[1].script.indexOf("scrollOrTurnPage(") === 0, fakeController.jobs[1].script)
        verify(pending.placing, "being gone to while the page scrolls there")
        fakeController.jobs[1].callback({ scrollX: 0, scrollY: 1500 })
        verify(!pending.placing)
        // A page that went meanwhile takes what was asked of it along.
        pending.applyPendingPosition(0, { positionInBook: 0.25, cfi: "epubcfi(/6/2!/4/2/1:0)", fragmentId: "",
                                          startOffset: -1 })
        verify(pending.placing)
        pending.forget()
        verify(!pending.placing)
    }
}
