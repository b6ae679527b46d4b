import QtQuick
import QtTest
import Controls
import Themes

// The details popup's head row in a window: the one button shown with its
// text and the focus, the loan-ended text, the removal of an expired copy
// and a double click on Read.
TestCase {
    id: testCase
    name: "BookSearchDetailsPopup"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    Component { id: popupComponent; BookSearchDetailsPopup {} }

    readonly property string past: "2020-01-01T00:00:00Z"
    readonly property string future: "2999-01-01T00:00:00Z"

    function init() {
        failOnWarning(/.?/)
    }

    function make(props) {
        const popup = createTemporaryObject(popupComponent, testCase, Object.assign({ title: "A Book" }, props))
        verify(popup)
        return popup
    }
    function openAndWait(popup) {
        popup.open()
        tryVerify(() => popup.opened)
    }
    function shownButtons(popup) {
        return ["readButton", "downloadButton", "borrowAgainButton", "openInLibraryButton"]
            .filter(name => findChild(popup.contentItem, name).visible)
    }

    function test_states_data() {
        const library = { type: "library", book_id: 42 }
        return [
            { tag: "downloaded", props: { isDownloaded: true }, button: "readButton", text: "Read", ended: "", removed: 0 },
            { tag: "not downloaded", props: {}, button: "downloadButton", text: "Download", ended: "", removed: 0 },
            { tag: "downloading", props: { downloading: true }, button: "downloadButton", text: "Downloading", ended: "", removed: 0 },
            { tag: "garbage date", props: { isDownloaded: true, expires_at: "soon" }, button: "readButton", text: "Read", ended: "", removed: 0 },
            { tag: "future date", props: { isDownloaded: true, expires_at: future }, button: "readButton", text: "Read", ended: "", removed: 0 },
            { tag: "expired, downloaded, no loan", props: { isDownloaded: true, expires_at: past }, button: "", ended: "This book is no longer available.", removed: 1 },
            { tag: "expired, not downloaded", props: { expires_at: past, loanSource: library }, button: "openInLibraryButton",
              text: "Open in Library", ended: "Your loan has ended. Open the book in its library to borrow it again.", removed: 0 },
            { tag: "expired, borrowable", props: { expires_at: past, loanSource: Object.assign({ borrow: { title: "Borrow Again" } }, library) },
              button: "borrowAgainButton", text: "Borrow Again", ended: "Your loan has ended. Borrow the book again to read it.", removed: 0 },
            { tag: "expired, borrowing", props: { expires_at: past, borrowing: true, loanSource: Object.assign({ borrow: {} }, library) },
              button: "borrowAgainButton", text: "Borrow", ended: "Your loan has ended. Borrow the book again to read it.", removed: 0, disabled: true },
        ]
    }
    function test_states(data) {
        const popup = make(data.props)
        const removed = signalSpy.createObject(testCase, { target: popup, signalName: "cancelOrRemoveFromDevice" })
        openAndWait(popup)
        compare(shownButtons(popup), data.button === "" ? [] : [data.button])
        if (data.button !== "") {
            const button = findChild(popup.contentItem, data.button)
            compare(button.text, data.text)
            compare(button.enabled, !data.disabled)
            // A disabled button (a loan asked for) can't hold the focus.
            if (!data.disabled)
                tryVerify(() => button.activeFocus)
        }
        const ended = findChild(popup.contentItem, "loanEnded")
        compare(ended.visible, data.ended !== "")
        if (data.ended !== "")
            compare(ended.text, data.ended)
        compare(removed.count, data.removed)
        removed.destroy()
    }

    function test_category_data() {
        return [
            { tag: "missing", categories: undefined, text: "" },
            { tag: "empty", categories: [], text: "" },
            { tag: "first without name", categories: [{ id: 1 }, { name: "Second" }], text: "" },
            { tag: "first", categories: [{ name: "Fantasy" }, { name: "Second" }], text: "Fantasy" },
            { tag: "long", categories: [{ name: "A very long category ".repeat(20) }], text: "A very long category ".repeat(20) },
        ]
    }
    function test_category(data) {
        const popup = make({ categories: data.categories })
        openAndWait(popup)
        const tag = findChild(popup.contentItem, "detailsCategory")
        compare(tag.text, data.text)
        compare(tag.visible, data.text !== "")
        compare(tag.parent.height, Theme.typography.tag.lineHeight)
        verify(tag.width <= tag.parent.width)
    }

    function test_authors() {
        const popup = make({ authorName: "" })
        openAndWait(popup)
        verify(!findChild(popup.contentItem, "detailsAuthors").visible)
        popup.authorName = "Ann Lee, Bob"
        verify(findChild(popup.contentItem, "detailsAuthors").visible)
    }

    function test_liveChanges() {
        const popup = make({ expires_at: future })
        const removed = signalSpy.createObject(testCase, { target: popup, signalName: "cancelOrRemoveFromDevice" })
        openAndWait(popup)
        // A finished download swaps Download for Read and the focus follows.
        popup.isDownloaded = true
        compare(shownButtons(popup), ["readButton"])
        tryVerify(() => findChild(popup.contentItem, "readButton").activeFocus)
        compare(removed.count, 0)
        // The loan's end moved into the past: the copy goes, once.
        popup.expires_at = past
        compare(shownButtons(popup), [])
        compare(removed.count, 1)
        popup.title = "Other"
        compare(removed.count, 1)
        removed.destroy()
    }

    function test_readOnce() {
        const popup = make({ isDownloaded: true })
        const reads = signalSpy.createObject(testCase, { target: popup, signalName: "startReading" })
        openAndWait(popup)
        const read = findChild(popup.contentItem, "readButton")
        mouseDoubleClickSequence(read)
        compare(reads.count, 1)
        tryVerify(() => !popup.visible)
        reads.destroy()
    }

    function test_upload_data() {
        return [
            { tag: "uploaded book", props: { remoteId: 7, upload: { status: "failed" } }, shown: false },
            { tag: "nothing to upload", props: { remoteId: -1 }, shown: false },
            { tag: "waiting", props: { remoteId: -1, upload: { status: "waiting" } }, shown: true,
              text: "Waiting to upload to your library", button: "cancelUploadButton", signal: "cancelUpload" },
            { tag: "uploading", props: { remoteId: -1, upload: { status: "failed" }, uploading: true, uploadProgress: 0.456 }, shown: true,
              text: "Uploading to your library: 46%", button: "cancelUploadButton", signal: "cancelUpload" },
            { tag: "failed", props: { remoteId: -1, upload: { status: "failed", error: { code: "x", message: "<b>Too big</b>" } } }, shown: true,
              text: "Not uploaded: <b>Too big</b>", button: "retryUploadButton", signal: "retryUpload" },
            { tag: "canceled", props: { remoteId: -1, upload: { status: "canceled" } }, shown: true,
              text: "Not uploaded: the upload was canceled.", button: "retryUploadButton", signal: "retryUpload" },
        ]
    }
    function test_upload(data) {
        const popup = make(data.props)
        openAndWait(popup)
        const row = findChild(popup.contentItem, "uploadStatus")
        compare(row.visible, data.shown)
        if (!data.shown)
            return
        const label = findChild(row, "uploadStatusText")
        compare(label.text, data.text)
        compare(label.textFormat, Text.PlainText)
        const other = data.button === "retryUploadButton" ? "cancelUploadButton" : "retryUploadButton"
        verify(!findChild(row, other).visible)
        const spy = signalSpy.createObject(testCase, { target: popup, signalName: data.signal })
        mouseClick(findChild(row, data.button))
        compare(spy.count, 1)
        verify(popup.visible)
        spy.destroy()
    }

    function test_downloadClick_data() {
        return [
            { tag: "idle", props: { downloadSize: 1024 }, signal: "downloadBook" },
            { tag: "under way", props: { downloadSize: 1024, progressBytes: 512 }, signal: "cancelOrRemoveFromDevice" },
            { tag: "asked for", props: { downloading: true }, signal: "cancelOrRemoveFromDevice" },
        ]
    }
    function test_downloadClick(data) {
        const popup = make(data.props)
        const spy = signalSpy.createObject(testCase, { target: popup, signalName: data.signal })
        openAndWait(popup)
        mouseClick(findChild(popup.contentItem, "downloadButton"))
        compare(spy.count, 1)
        verify(popup.visible)
        spy.destroy()
    }

    Component { id: signalSpy; SignalSpy {} }
}
