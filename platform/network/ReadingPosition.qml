import QtQml
import Network

// The reading position of a book on the service. Answers carry the book
// entry they were asked for.
ApiObject {
    signal readingPositionReceived(var bookEntry, int userId, var data)
    signal readingPositionFailed(var bookEntry, int userId)
    signal positionUploadedSuccessfully(var bookEntry, var data)
    signal positionUploadFailed(var bookEntry, string code, string message)

    function requestReadingPosition(bookEntry) {
        const user = userId
        const remoteId = bookEntry ? Number(bookEntry.remote_id) : 0
        if (!(remoteId > 0)) {
            Qt.callLater(readingPositionFailed, bookEntry, user)
            return
        }
        call("GET", ["books", remoteId, "reading-position"], undefined, undefined, function (r) {
            if (r.ok && r.body && typeof r.body === "object" && !Array.isArray(r.body))
                readingPositionReceived(bookEntry, user, r.body)
            else
                readingPositionFailed(bookEntry, user)
        })
    }

    function uploadReadingPosition(bookEntry, data) {
        const remoteId = bookEntry ? Number(bookEntry.remote_id) : 0
        if (!(remoteId > 0)) {
            Qt.callLater(positionUploadFailed, bookEntry, "", "")
            return
        }
        call("PUT", ["books", remoteId, "reading-position"], undefined, data, function (r) {
            if (r.ok && r.body && typeof r.body === "object" && !Array.isArray(r.body))
                positionUploadedSuccessfully(bookEntry, r.body)
            else
                positionUploadFailed(bookEntry, r.code, r.message)
        })
    }
}
