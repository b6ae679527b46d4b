.pragma library

// The head-row rules of the book details popup as plain functions: which of
// the four buttons shows, their texts, the loan-ended text and how an upload
// stands. They take the popup's values as one plain object, with `expired`
// already worked out (it needs the clock), so tables can check them without
// a window.

function _map(value) {
    return value !== undefined && value !== null && typeof value === "object" ? value : {}
}

function _nonEmptyText(value) {
    return typeof value === "string" && value.length > 0
}

// The loan and upload states that follow from the values.
// s: { expired, loanSource, remoteId, upload, uploading }
function derived(s) {
    const loan = _map(s.loanSource)
    const upload = _map(s.upload)
    const bookId = loan.book_id === undefined || loan.book_id === null ? 0 : loan.book_id
    const inLibrary = !!s.expired && loan.type === "library" && bookId > 0
    const borrow = loan.borrow
    const borrowable = inLibrary && borrow !== undefined && borrow !== null && borrow !== false
                       && borrow !== 0 && borrow !== ""
    const notUploaded = s.remoteId === -1 && _nonEmptyText(upload.status)
    const uploadFailed = notUploaded && upload.status === "failed" && !s.uploading
    const uploadCanceled = notUploaded && upload.status === "canceled" && !s.uploading
    return { inLibrary: inLibrary, borrowable: borrowable, notUploaded: notUploaded,
             uploadFailed: uploadFailed, uploadCanceled: uploadCanceled }
}

// The one button shown: "read", "download", "borrow", "openInLibrary" or ""
// (an expired book that no library lends again).
function shownButton(s) {
    if (!s.expired)
        return s.isDownloaded ? "read" : "download"
    const d = derived(s)
    if (d.borrowable)
        return "borrow"
    return d.inLibrary ? "openInLibrary" : ""
}

function borrowText(loanSource) {
    const borrow = _map(_map(loanSource).borrow)
    return _nonEmptyText(borrow.title) ? borrow.title : qsTranslate("BookSearchDetailsPopup", "Borrow")
}

function downloadActive(s) {
    return !!s.downloading || s.progressBytes > 0
}

// A click on Download cancels a download asked for or under way (or drops a
// downloaded copy), else starts one.
function downloadCancels(s) {
    return downloadActive(s) || !!s.isDownloaded
}

function downloadProgress(progressBytes, downloadSize) {
    return downloadSize !== 0 ? progressBytes / downloadSize : 0
}

// formatSize turns a byte count into the locale's text for it.
function downloadText(s, formatSize) {
    if (downloadActive(s))
        return qsTranslate("BookSearchDetailsPopup", "Downloading")
    if (s.downloadSize > 0)
        return qsTranslate("BookSearchDetailsPopup", "Download (%1)").arg(formatSize(s.downloadSize))
    return qsTranslate("BookSearchDetailsPopup", "Download")
}

function loanEndedText(s) {
    const d = derived(s)
    if (d.borrowable)
        return qsTranslate("BookSearchDetailsPopup", "Your loan has ended. Borrow the book again to read it.")
    if (d.inLibrary)
        return qsTranslate("BookSearchDetailsPopup", "Your loan has ended. Open the book in its library to borrow it again.")
    if (_map(s.loanSource).type === "library")
        return qsTranslate("BookSearchDetailsPopup", "Your loan has ended.")
    return qsTranslate("BookSearchDetailsPopup", "This book is no longer available.")
}

// s also holds uploadProgress (0 to 1, below 0 before any is sent).
function uploadStatusText(s) {
    const d = derived(s)
    if (s.uploading) {
        if (s.uploadProgress >= 0)
            return qsTranslate("BookSearchDetailsPopup", "Uploading to your library: %1%")
                   .arg(Math.round(s.uploadProgress * 100))
        return qsTranslate("BookSearchDetailsPopup", "Uploading to your library")
    }
    if (d.uploadCanceled)
        return qsTranslate("BookSearchDetailsPopup", "Not uploaded: the upload was canceled.")
    if (!d.uploadFailed)
        return qsTranslate("BookSearchDetailsPopup", "Waiting to upload to your library")
    const error = _map(_map(s.upload).error)
    if (_nonEmptyText(error.code))
        return qsTranslate("BookSearchDetailsPopup", "Not uploaded: %1").arg(error.message === undefined || error.message === null ? "" : String(error.message))
    return qsTranslate("BookSearchDetailsPopup", "Not uploaded: Paperloom couldn't be reached.")
}

// The upload row's link button: "retry" with its text, or "cancel".
function uploadAction(s) {
    const d = derived(s)
    if (d.uploadCanceled)
        return { kind: "retry", text: qsTranslate("BookSearchDetailsPopup", "Upload") }
    if (d.uploadFailed)
        return { kind: "retry", text: qsTranslate("BookSearchDetailsPopup", "Try Again") }
    return { kind: "cancel", text: qsTranslate("BookSearchDetailsPopup", "Cancel") }
}

// The host name of an address, as the Website field shows it; the address
// itself when it can't be parsed or names no host (mailto:), never "".
function host(url) {
    try {
        const name = new URL(url).hostname
        return name && name.length > 0 ? name : url
    } catch (e) {
        return url
    }
}

// Whether a description holds any text once its markup is taken out (every
// "<" up to the next ">"); character references stay and count as text.
function hasDescription(summary) {
    return String(summary === undefined || summary === null ? "" : summary).replace(/<[^>]*>/g, "").trim() !== ""
}

// A series tag: its title, and "#" and the index read as a number when it
// has one (03 shows as 3, 2.50 as 2.5).
function seriesTagText(series) {
    const s = _map(series)
    const title = s.title === undefined || s.title === null ? "" : String(s.title)
    if (s.index === undefined || s.index === null || s.index === "")
        return title
    // In one pass, so that a "%2" inside the title stays as typed.
    const number = String(Number(s.index))
    return qsTranslate("BookSearchDetailsPopup", "%1 #%2").replace(/%[12]/g, m => m === "%1" ? title : number)
}
