import QtQuick
import QtTest
import "../../../../ui/Controls/bookdetails.js" as Details

// The details popup's head-row rules without a window: the button shown
// and its text over download, loan and borrowing state, the loan-ended text
// and the upload status row.
TestCase {
    name: "BookDetailsLogic"

    function init() {
        failOnWarning(/.?/)
    }

    function state(change) {
        return Object.assign({ expired: false, isDownloaded: false, loanSource: {}, remoteId: 5, upload: {},
                               uploading: false, uploadProgress: -1, downloading: false, progressBytes: -1,
                               downloadSize: 0 }, change)
    }

    function test_button_data() {
        const library = { type: "library", book_id: 42 }
        return [
            { tag: "downloaded", s: { isDownloaded: true }, button: "read",
              ended: "This book is no longer available." },
            { tag: "not downloaded", s: {}, button: "download", ended: "This book is no longer available." },
            { tag: "expired, no loan", s: { expired: true, isDownloaded: true }, button: "",
              ended: "This book is no longer available." },
            { tag: "expired, other type", s: { expired: true, loanSource: { type: "store", book_id: 3 } }, button: "",
              ended: "This book is no longer available." },
            { tag: "expired, library", s: { expired: true, loanSource: library }, button: "openInLibrary",
              ended: "Your loan has ended. Open the book in its library to borrow it again." },
            { tag: "expired, borrow empty map", s: { expired: true, loanSource: Object.assign({ borrow: {} }, library) },
              button: "borrow", text: "Borrow", ended: "Your loan has ended. Borrow the book again to read it." },
            { tag: "expired, borrow titled", s: { expired: true, loanSource: Object.assign({ borrow: { title: "Borrow for 14 days" } }, library) },
              button: "borrow", text: "Borrow for 14 days", ended: "Your loan has ended. Borrow the book again to read it." },
            { tag: "expired, borrow false", s: { expired: true, loanSource: Object.assign({ borrow: false }, library) },
              button: "openInLibrary", ended: "Your loan has ended. Open the book in its library to borrow it again." },
            { tag: "expired, borrow empty text", s: { expired: true, loanSource: Object.assign({ borrow: "" }, library) },
              button: "openInLibrary", ended: "Your loan has ended. Open the book in its library to borrow it again." },
            { tag: "expired, book id 0", s: { expired: true, loanSource: { type: "library", book_id: 0, borrow: {} } },
              button: "", ended: "Your loan has ended." },
            { tag: "expired, book id missing", s: { expired: true, loanSource: { type: "library" } },
              button: "", ended: "Your loan has ended." },
            { tag: "loan null", s: { expired: true, loanSource: null }, button: "",
              ended: "This book is no longer available." },
            { tag: "not expired, library loan", s: { loanSource: Object.assign({ borrow: {} }, library) }, button: "download",
              ended: "Your loan has ended." },
        ]
    }
    function test_button(data) {
        const s = state(data.s)
        compare(Details.shownButton(s), data.button)
        compare(Details.loanEndedText(s), data.ended)
        if (data.text !== undefined)
            compare(Details.borrowText(s.loanSource), data.text)
    }

    function test_download_data() {
        return [
            { tag: "size 0", s: { downloadSize: 0 }, text: "Download", progress: 0, cancels: false },
            { tag: "size unknown", s: { downloadSize: -1 }, text: "Download", progress: 1, cancels: false },
            { tag: "size known", s: { downloadSize: 1258291 }, text: "Download (1.2 MB)", progress: -1 / 1258291, cancels: false },
            { tag: "half way", s: { downloadSize: 1024, progressBytes: 512 }, text: "Downloading", progress: 0.5, cancels: true },
            { tag: "asked for", s: { downloadSize: 1024, downloading: true }, text: "Downloading", progress: -1 / 1024, cancels: true },
            { tag: "downloaded", s: { downloadSize: 1024, isDownloaded: true }, text: "Download (1.0 kB)", progress: -1 / 1024, cancels: true },
        ]
    }
    function test_download(data) {
        const s = state(data.s)
        const format = size => Qt.locale("en_US").formattedDataSize(size, 1, Locale.DataSizeTraditionalFormat)
        compare(Details.downloadText(s, format), data.text)
        fuzzyCompare(Details.downloadProgress(s.progressBytes, s.downloadSize), data.progress, 1e-9)
        compare(Details.downloadCancels(s), data.cancels)
    }

    function test_upload_data() {
        return [
            { tag: "no upload", s: { remoteId: -1 }, shown: false },
            { tag: "uploaded book", s: { remoteId: 7, upload: { status: "failed" } }, shown: false },
            { tag: "waiting", s: { remoteId: -1, upload: { status: "waiting" } }, shown: true, failed: false,
              text: "Waiting to upload to your library", action: "cancel", actionText: "Cancel" },
            { tag: "uploading 0.456", s: { remoteId: -1, upload: { status: "failed" }, uploading: true, uploadProgress: 0.456 },
              shown: true, failed: false, text: "Uploading to your library: 46%", action: "cancel", actionText: "Cancel" },
            { tag: "uploading, nothing sent", s: { remoteId: -1, upload: { status: "waiting" }, uploading: true },
              shown: true, failed: false, text: "Uploading to your library", action: "cancel", actionText: "Cancel" },
            { tag: "failed, never reached", s: { remoteId: -1, upload: { status: "failed", error: { code: "", message: "x" } } },
              shown: true, failed: true, text: "Not uploaded: Paperloom couldn't be reached.", action: "retry", actionText: "Try Again" },
            { tag: "failed with code", s: { remoteId: -1, upload: { status: "failed", error: { code: "too_big", message: "The file is too large." } } },
              shown: true, failed: true, text: "Not uploaded: The file is too large.", action: "retry", actionText: "Try Again" },
            { tag: "canceled", s: { remoteId: -1, upload: { status: "canceled" } }, shown: true, failed: false,
              text: "Not uploaded: the upload was canceled.", action: "retry", actionText: "Upload" },
        ]
    }
    function test_upload(data) {
        const s = state(data.s)
        const d = Details.derived(s)
        compare(d.notUploaded, data.shown)
        if (!data.shown)
            return
        compare(d.uploadFailed, data.failed)
        compare(Details.uploadStatusText(s), data.text)
        const action = Details.uploadAction(s)
        compare(action.kind, data.action)
        compare(action.text, data.actionText)
    }

    function test_host_data() {
        return [
            { tag: "web", url: "https://www.example.org/a/b?c=1", want: "www.example.org" },
            { tag: "port", url: "http://example.org:8080/x", want: "example.org" },
            { tag: "mailto", url: "mailto:someone@example.org", want: "mailto:someone@example.org" },
            { tag: "no scheme", url: "example.org/page", want: "example.org/page" },
            { tag: "empty", url: "", want: "" },
        ]
    }
    function test_host(data) {
        compare(Details.host(data.url), data.want)
    }

    function test_hasDescription_data() {
        return [
            { tag: "empty", summary: "", want: false },
            { tag: "undefined", summary: undefined, want: false },
            { tag: "markup and blanks only", summary: "<p> </p>\n<br/>", want: false },
            { tag: "several tags removed", summary: "<div><p>\t</p></div>", want: false },
            { tag: "entity stays", summary: "<p>&nbsp;</p>", want: true },
            { tag: "lone <", summary: "<p> a < </p>", want: true },
            { tag: "unclosed tag", summary: "<p", want: true },
            { tag: "text", summary: "<p>A book.</p>", want: true },
        ]
    }
    function test_hasDescription(data) {
        compare(Details.hasDescription(data.summary), data.want)
    }

    function test_seriesTagText_data() {
        return [
            { tag: "number", series: { title: "Saga", index: 2 }, want: "Saga #2" },
            { tag: "empty index", series: { title: "Saga", index: "" }, want: "Saga" },
            { tag: "null index", series: { title: "Saga", index: null }, want: "Saga" },
            { tag: "no index", series: { title: "Saga" }, want: "Saga" },
            { tag: "zero", series: { title: "Saga", index: 0 }, want: "Saga #0" },
            { tag: "text 03", series: { title: "Saga", index: "03" }, want: "Saga #3" },
            { tag: "text 2.50", series: { title: "Saga", index: "2.50" }, want: "Saga #2.5" },
            { tag: "placeholder in title", series: { title: "%2 Saga", index: 1 }, want: "%2 Saga #1" },
        ]
    }
    function test_seriesTagText(data) {
        compare(Details.seriesTagText(data.series), data.want)
    }
}
