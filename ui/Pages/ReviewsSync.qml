import QtQml
import PaperloomDesktop
import Network

// Two jobs side by side with the reviews service object: it takes the
// service's reviews of the books on this computer into the local database (at
// most 100 books a search, one search after another), and it sends the
// reviews written, changed or deleted here, one at a time, the one changed
// first first. A failure ends its job until the next call.
QtObject {
    id: root

    required property LibraryReviews libraryReviews

    // Remote ids of the books waiting to be asked about, in order.
    property var _waiting: []
    // The remote ids being asked about; null while no search is out.
    property var _asking: null
    // Falls from -1: the reviews page's searches, on the same object and
    // store, count up from 1.
    property real _requestId: 0
    // The review being sent, as the database listed it, and the user it is
    // sent as.
    property var _sending: null
    property int _sendingUser: 0
    // The key of the last review the service answered.
    property string _answered: ""
    readonly property int _perRequest: 100
    property var _readyHandler: null

    property LoggingCategory _log: LoggingCategory {
        name: "paperloom.sync.reviews"
    }

    function syncBooks(remoteIds) {
        const ids = Array.from(remoteIds || [])
        for (let i = 0; i < ids.length; ++i) {
            const id = Number(ids[i])
            if (!(id > 0) || _waiting.indexOf(id) >= 0 || (_asking !== null && _asking.indexOf(id) >= 0))
                continue
            _waiting.push(id)
        }
        _askNext()
    }

    function sendPending() {
        if (_sending !== null)
            return
        if (DataStore.ready) {
            DataStore.requestReviewsToSend(DataStore.settings.userId)
            return
        }
        if (_readyHandler)
            return
        _readyHandler = function () {
            if (!DataStore.ready)
                return
            DataStore.readyChanged.disconnect(root._readyHandler)
            root._readyHandler = null
            DataStore.requestReviewsToSend(DataStore.settings.userId)
        }
        DataStore.readyChanged.connect(_readyHandler)
    }

    function _askNext() {
        if (_asking !== null || _waiting.length === 0)
            return
        _asking = _waiting.slice(0, _perRequest)
        _waiting = _waiting.slice(_perRequest)
        _requestId -= 1
        libraryReviews.searchBooks(_requestId, DataStore.settings.userId, _asking)
    }

    function _key(review) {
        return String(review.local_book_id) + ":" + String(review.timestamp) + ":" + String(review.removed === true)
    }

    function _send(review) {
        _sending = review
        _sendingUser = DataStore.settings.userId
        if (review.removed)
            libraryReviews.remove(_sendingUser, review.id)
        else
            libraryReviews.save(_sendingUser, review.book_id, {
                text: review.text === undefined ? null : review.text,
                rating: review.rating === undefined ? null : review.rating
            })
    }

    function _sent() {
        _answered = _key(_sending)
        _sending = null
        sendPending()
    }

    function _stop(warning) {
        console.warn(_log, warning)
        _sending = null
    }

    // The answer is the review being sent's, for the user it was sent as.
    function _isSaving(userId, bookId) {
        return _sending !== null && !_sending.removed && userId === _sendingUser && bookId === _sending.book_id
    }

    function _isRemoving(userId, id) {
        return _sending !== null && _sending.removed === true && userId === _sendingUser && id === _sending.id
    }

    Component.onDestruction: {
        if (_readyHandler)
            DataStore.readyChanged.disconnect(_readyHandler)
    }

    readonly property Connections _user: Connections {
        target: DataStore.settings

        // The previous user's books are not asked about as the new one's.
        function onUserIdChanged() {
            root._waiting = []
        }
    }

    readonly property Connections _database: Connections {
        target: DataStore

        function onReviewsToSendReady(userId, reviews) {
            if (root._sending !== null || userId !== DataStore.settings.userId || reviews.length === 0)
                return
            const review = reviews[0]
            if (root._key(review) === root._answered)
                return
            root._send(review)
        }
    }

    readonly property Connections _service: Connections {
        target: root.libraryReviews

        function onBooksReviewsFound(requestId, userId, bookIds, reviews) {
            if (requestId !== root._requestId || root._asking === null)
                return
            root._asking = null
            if (userId === DataStore.settings.userId)
                DataStore.storeBooksReviews(userId, bookIds, reviews, requestId)
            root._askNext()
        }

        function onBooksReviewsFailed(requestId, userId) {
            if (requestId !== root._requestId || root._asking === null)
                return
            console.warn(root._log, "Syncing reviews failed; trying again with the books' next sync")
            root._asking = null
            root._waiting = []
        }

        function onSaved(userId, bookId, review, fields) {
            if (!root._isSaving(userId, bookId))
                return
            DataStore.storeSentReview(root._sending.local_book_id, root._sending.timestamp, review)
            root._sent()
        }

        function onNotSaved(userId, bookId, fields, refused) {
            if (!root._isSaving(userId, bookId))
                return
            if (!refused) {
                root._stop("Sending a review failed; trying again as the app syncs")
                return
            }
            DataStore.forgetSentReview(root._sending.local_book_id, root._sending.timestamp)
            root._sent()
        }

        function onRemoved(userId, id) {
            if (!root._isRemoving(userId, id))
                return
            DataStore.forgetSentReview(root._sending.local_book_id, root._sending.timestamp)
            root._sent()
        }

        function onNotRemoved(userId, id, code, message) {
            if (!root._isRemoving(userId, id))
                return
            if (code === "") {
                root._stop("Deleting a review failed; trying again as the app syncs")
                return
            }
            // Refused: the deletion made here is forgotten like a refused
            // save, and the sending goes on with the next review.
            DataStore.forgetSentReview(root._sending.local_book_id, root._sending.timestamp)
            root._sent()
        }
    }
}
