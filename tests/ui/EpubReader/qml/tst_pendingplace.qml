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
        // Whether the place read can be worked out at the scroll.
        property bool reckonable: true
        function calculateReadingPosition(x, y) {
            return { chapterIndex: reckonable ? 0 : -1 }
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
        // A chapter still coming in.
        property bool loading: false
        function hasNotReadyChapters() { return loading }
        function postJsJob(frame, script, callback) {
            jobs = jobs.concat([{ script: script, callback: callback }])
        }
    }
    QtObject {
        id: fakeLoading
        // The page's answers to its scrolls, as handed over.
        property var scrollsTaken: []
        function loadOrUnloadChapters() {}
        function takePageScroll(answer) { scrollsTaken = scrollsTaken.concat([answer]) }
    }
    Component {
        id: pendingComponent
        PendingPlace { controller: fakeController; loading: fakeLoading; chaptersCount: 2 }
    }

    function init() {
        fakePosition.reckonedAt = []
        fakeController.jobs = []
        fakeLoading.scrollsTaken = []
        fakeController.scrollPositionX = 0
        fakeController.scrollPositionY = 0
        fakeController.loading = false
        fakePosition.reckonable = true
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
        // The answer counts as the page's own report of that scroll.
        compare(fakeLoading.scrollsTaken, [data.answer])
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

    // The place read tried again after the page scrolled while a chapter was
    // still coming in: a long chapter beside it may take longer than the ten
    // seconds of tries on a busy machine. Once the tries run out, the place
    // is owed and worked out as soon as the chapters are in, once.
    function test_place_owed_after_the_tries_until_the_chapters_are_in() {
        const pending = createTemporaryObject(pendingComponent, testCase)
        const timer = pending.retryTimer
        // Fires the timer by hand: whether it was started again.
        const fire = () => {
            timer.stop()
            timer.triggered()
            return timer.running
        }
        fakeController.loading = true
        pending.retryReadingPosition()
        for (let i = 0; i < 49; ++i)
            verify(fire(), "try " + i)
        verify(!fire(), "left after fifty tries")
        compare(fakePosition.reckonedAt.length, 0)
        // Another chapter in, one still coming: still owed.
        pending.settleOwedPlace()
        compare(fakePosition.reckonedAt.length, 0)
        fakeController.loading = false
        fakeController.scrollPositionX = 2000
        pending.settleOwedPlace()
        compare(fakePosition.reckonedAt, [[2000, 0]])
        pending.settleOwedPlace()
        compare(fakePosition.reckonedAt.length, 1, "worked out once")

        // Tries that ran out with the chapters in owe nothing.
        fakePosition.reckonable = false
        pending.retryReadingPosition()
        for (let i = 0; i < 49; ++i)
            verify(fire(), "try " + i)
        verify(!fire())
        fakePosition.reckonable = true
        pending.settleOwedPlace()
        compare(fakePosition.reckonedAt.length, 1)

        // A place worked out meanwhile pays what was owed.
        fakeController.loading = true
        pending.retryReadingPosition()
        for (let i = 0; i < 50; ++i)
            fire()
        fakeController.loading = false
        pending.calculateReadingPositionNow()
        compare(fakePosition.reckonedAt.length, 2)
        pending.settleOwedPlace()
        compare(fakePosition.reckonedAt.length, 2)
    }
}
