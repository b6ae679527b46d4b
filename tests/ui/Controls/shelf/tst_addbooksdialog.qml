import QtQuick
import QtTest
import Controls
import Themes

// The add-books dialog: rows by status and progress, done rows that expire
// or are dismissed, and rows that ticks and progress update in place.
TestCase {
    id: testCase
    name: "AddBooksDialog"
    width: 900
    height: 900
    visible: true
    when: windowShown

    Component { id: dialogComponent; AddBooksDialog {} }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function openDialog(props) {
        const dialog = createTemporaryObject(dialogComponent, testCase, props || {})
        dialog.open()
        tryCompare(dialog, "opened", true)
        return dialog
    }
    function list(dialog) { return findChild(dialog.contentItem, "uploadList") }
    function row(dialog, title) {
        const l = list(dialog)
        const children = l.contentItem.children
        for (let i = 0; i < children.length; ++i) {
            if (children[i].objectName === "uploadRow:" + title)
                return children[i]
        }
        return null
    }
    function book(id, title, upload) {
        const b = { local_id: id, title: title }
        if (upload !== undefined)
            b.upload = upload
        return b
    }

    function test_emptyHidesTheList() {
        const dialog = openDialog()
        verify(!list(dialog).visible)
    }

    function test_rowStates_data() {
        return [
            // A book that waits says why, and can be tried again.
            { tag: "waiting, nothing under way", upload: { status: "waiting" }, uploading: -1, progress: -1,
              failed: false, percent: "", name: "A, waiting to upload: Nothing is uploading it now.", retry: true,
              why: "Nothing is uploading it now." },
            { tag: "waiting behind another", upload: { status: "waiting" }, reason: "queued", uploading: 2,
              progress: 0.5, failed: false, percent: "",
              name: "A, waiting to upload: It uploads once the books before it have.", retry: true,
              why: "It uploads once the books before it have." },
            { tag: "waiting for its shelf", upload: { status: "waiting" }, reason: "shelf", uploading: -1,
              progress: -1, failed: false, percent: "",
              name: "A, waiting to upload: It uploads once its shelf or series is in your library.", retry: true,
              why: "It uploads once its shelf or series is in your library." },
            { tag: "waiting offline", upload: { status: "waiting" }, reason: "offline", uploading: -1,
              progress: -1, failed: false, percent: "",
              name: "A, waiting to upload: It uploads once Paperloom can be reached.", retry: true,
              why: "It uploads once Paperloom can be reached." },
            { tag: "no upload record", upload: undefined, uploading: -1, progress: -1,
              failed: false, percent: "", name: "A", retry: false },
            { tag: "current, nothing sent", upload: { status: "waiting" }, uploading: 1, progress: -1,
              failed: false, percent: "", name: "A", retry: false },
            { tag: "current 0.125", upload: {}, uploading: 1, progress: 0.125,
              failed: false, percent: "13%", name: "A, 13% uploaded", retry: false },
            { tag: "current 0.995", upload: {}, uploading: 1, progress: 0.995,
              failed: false, percent: "100%", name: "A, 100% uploaded", retry: false },
            { tag: "current 0.004", upload: {}, uploading: 1, progress: 0.004,
              failed: false, percent: "0%", name: "A, 0% uploaded", retry: false },
            { tag: "current though failed", upload: { status: "failed" }, uploading: 1, progress: 0.5,
              failed: false, percent: "50%", name: "A, 50% uploaded", retry: false },
            { tag: "canceled", upload: { status: "canceled" }, uploading: -1, progress: -1,
              failed: true, percent: "", name: "A, not uploaded: The upload was canceled.", retry: true },
            { tag: "failed, no answer", upload: { status: "failed" }, uploading: 7, progress: 0.3,
              failed: true, percent: "", name: "A, not uploaded: Paperloom couldn't be reached.", retry: true },
            { tag: "failed, empty code", upload: { status: "failed", error: { code: "", message: "x" } },
              uploading: -1, progress: -1, failed: true, percent: "",
              name: "A, not uploaded: Paperloom couldn't be reached.", retry: true },
            { tag: "failed, service message", upload: { status: "failed", error: { code: "E1", message: "Too big" } },
              uploading: -1, progress: -1, failed: true, percent: "", name: "A, not uploaded: Too big", retry: true },
            { tag: "placeholder in the title", title: "A %2", upload: {}, uploading: 1, progress: 0.5,
              failed: false, percent: "50%", name: "A %2, 50% uploaded", retry: false },
            { tag: "placeholder in a failed title", title: "A %2",
              upload: { status: "failed", error: { code: "E1", message: "Too big" } },
              uploading: -1, progress: -1, failed: true, percent: "", name: "A %2, not uploaded: Too big", retry: true }
        ]
    }
    function test_rowStates(data) {
        const title = data.title ?? "A"
        const dialog = openDialog({ books: [book(1, title, data.upload)], uploading: data.uploading,
                                    progress: data.progress,
                                    waitReasons: data.reason !== undefined ? { "1": data.reason } : {} })
        const r = row(dialog, title)
        verify(r)
        compare(r.failed, data.failed)
        compare(findChild(r, "uploadPercent").text, data.percent)
        compare(r.Accessible.name, data.name)
        compare(findChild(r, "uploadErrorIcon").visible, data.failed)
        compare(findChild(r, "retryUploadButton").visible, data.retry)
        compare(findChild(r, "removeUploadButton").text, "Remove")
        compare(findChild(r, "uploadLine").visible, !data.failed && data.why === undefined)
        compare(findChild(r, "uploadWaitReason").visible, data.why !== undefined)
        compare(findChild(r, "uploadWaitReason").text, data.why ?? "")
    }

    // Try Again on a book that waits asks for its upload again.
    function test_retryOfAWaitingBook() {
        const dialog = openDialog({ books: [book(5, "W", { status: "waiting" })] })
        const retry = spy(dialog, "retryRequested")
        const r = row(dialog, "W")
        mouseClick(findChild(r, "retryUploadButton"))
        compare(retry.count, 1)
        compare(retry.signalArguments[0][0], 5)
    }

    function test_signals() {
        const dialog = openDialog({ books: [book(4, "F", { status: "failed" })] })
        const retry = spy(dialog, "retryRequested")
        const remove = spy(dialog, "removeRequested")
        const r = row(dialog, "F")
        mouseClick(findChild(r, "retryUploadButton"))
        compare(retry.count, 1)
        compare(retry.signalArguments[0][0], 4)
        mouseClick(findChild(r, "removeUploadButton"))
        compare(remove.count, 1)
        compare(remove.signalArguments[0][0], 4)
        verify(row(dialog, "F"))   // stays until the holder drops it
    }

    function test_doneRowsAndDismiss() {
        const dialog = openDialog({ books: [book(3, "Local title")] })
        const remove = spy(dialog, "removeRequested")
        dialog.uploaded({ id: 77, title: "Library title" }, 3)
        dialog.uploaded({ id: 77, title: "Again" }, 3)
        dialog.uploaded({ id: 78 }, 99)
        const l = list(dialog)
        compare(l.count, 4)   // done rows first, then the queued book
        compare(dialog._rows.get(0).key, "done:77")
        compare(dialog._rows.get(0).title, "Local title")
        compare(dialog._rows.get(2).title, "")
        compare(dialog._rows.get(3).key, "3")
        tryVerify(() => l.itemAtIndex(0) !== null && l.itemAtIndex(0).done)
        const done = l.itemAtIndex(0)
        compare(findChild(done, "uploadPercent").text, "100%")
        compare(findChild(done, "removeUploadButton").text, "Dismiss")
        verify(!findChild(done, "retryUploadButton").visible)
        mouseClick(findChild(done, "removeUploadButton"))
        compare(l.count, 2)   // both entries of that id went
        compare(remove.count, 0)
    }

    function test_expiry() {
        const dialog = openDialog()
        dialog.uploaded({ id: 1, title: "Old" }, -5)
        // An entry made 9.5 s ago goes at the first tick after 10 s.
        dialog._done = [{ id: 1, title: "Old", at: Date.now() - 9500 }, { id: 2, title: "New", at: Date.now() }]
        compare(list(dialog).count, 2)
        tryCompare(list(dialog), "count", 1, 2500)
        compare(dialog._rows.get(0).title, "New")
        dialog.close()
        tryCompare(dialog, "visible", false)
        dialog._done = [{ id: 2, title: "New", at: Date.now() - 9900 }]
        tryVerify(() => dialog._done.length === 0, 2500)   // expires while closed
    }

    function test_ticksAndProgressRecreateNothing() {
        const books = []
        for (let i = 0; i < 12; ++i)
            books.push(book(i, "B" + i, { status: "waiting" }))
        const dialog = openDialog({ books: books, uploading: 11, progress: 0 })
        const l = list(dialog)
        verify(l.interactive)   // twelve rows do not fit in five
        let made = 0
        const counter = () => { made++ }
        l.contentItem.childrenChanged.connect(counter)
        dialog.uploaded({ id: 500, title: "Done" }, 500)
        l.positionViewAtEnd()
        const y = l.contentY
        const last = row(dialog, "B11")
        verify(last)
        made = 0
        for (let p = 1; p <= 5; ++p)
            dialog.progress = p / 10
        wait(2200)   // two expiry ticks with nothing expired
        dialog.books = books.slice()   // the same books, a new list
        compare(made, 0)
        compare(row(dialog, "B11"), last)
        compare(l.contentY, y)
        compare(findChild(last, "uploadPercent").text, "50%")
        compare(dialog._done.length, 1)
    }

    function test_listGrowsUpToFiveRows() {
        const dialog = openDialog({ books: [book(1, "A"), book(2, "B")] })
        const l = list(dialog)
        tryVerify(() => l.contentHeight > 0)
        compare(l.height, l.contentHeight)
        verify(!l.interactive)
        const books = []
        for (let i = 0; i < 12; ++i)
            books.push(book(i, "B" + i))
        dialog.books = books
        tryCompare(l, "height", 5 * Theme.size.uploadRow + 4 * Theme.spacing.m)
        verify(l.interactive)
        waitForRendering(l)
        dialog.books = []
        tryVerify(() => !l.visible)
    }

    function test_cancelledFileDialogEmitsNothing() {
        const dialog = openDialog()
        const chosen = spy(dialog, "filesChosen")
        const fileDialog = dialog._fileDialog
        mouseClick(findChild(dialog.contentItem, "selectFilesButton"))
        tryCompare(fileDialog, "visible", true)
        fileDialog.reject()
        tryCompare(fileDialog, "visible", false)
        compare(chosen.count, 0)
    }

    function test_markupInTitleShownAsTyped() {
        const dialog = openDialog({ books: [book(1, "<i>Dune</i>")] })
        const r = row(dialog, "<i>Dune</i>")
        verify(r)
        const labels = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const c = item.children[i]
                if (c.text === "<i>Dune</i>")
                    labels.push(c)
                walk(c)
            }
        }
        walk(r)
        verify(labels.length > 0)
        compare(labels[0].textFormat, Text.PlainText)
    }
}
