import QtQuick
import PaperloomDesktop
import Network
import Controls
import Core

// Where the book being read opens and where it is: the reading position
// asked of the service, or of the local store when the service holds no
// such book, fails or is slow to answer, applied to the book's view as it
// comes, and stored as the view reports it; and the highlight the book was
// opened at, gone to once the view is ready and settled (a position that
// comes after it no longer moves the view).
//
// In:  localId, remoteId, bookEntry, bookTitle, positionApi (the service's
//      reading positions), positionModel, startHighlight, bookView.
// Out: atHighlight, requestedOfflineReadingPosition; start() asks for the
//      position as the page opens, store(data), askLocalStore(),
//      goToStartHighlight(), viewReadyChanged().
QtObject {
    id: keeper

    property int localId: -1
    property int remoteId: -1
    property var bookEntry: null
    property string bookTitle: ""
    property ReadingPosition positionApi: null
    property ReadingPositionModel positionModel: null
    property var startHighlight: null
    property BookViewLoader bookView: null

    property bool atHighlight: false
    property bool requestedOfflineReadingPosition: false

    function askLocalStore() {
        keeper.requestedOfflineReadingPosition = true
        DataStore.requestReadingPositionForBook(keeper.localId, keeper.positionApi.userId)
    }

    function isThisBook(entry) {
        const id = entry && entry["local_id"] !== undefined ? Number(entry["local_id"]) : -1
        return id === keeper.localId
    }

    function goToStartHighlight() {
        if (!keeper.startHighlight || keeper.atHighlight || !keeper.bookView.ready)
            return
        if (keeper.bookView.settling()) {
            startHighlightRetry.restart()
            return
        }
        keeper.atHighlight = true
        keeper.bookView.goToHighlight(keeper.startHighlight)
    }

    function start() {
        // A book the service does not hold has no position there to
        // wait for: the local store is asked at once, so that the
        // book opens at its place without a pause.
        if (keeper.remoteId !== -1) {
            retrievalTimer.start()
            keeper.positionApi.requestReadingPosition(keeper.bookEntry)
        } else {
            keeper.askLocalStore()
        }
    }

    function store(data) {
        console.info("updating reading position for " + keeper.localId + " " + JSON.stringify(data))
        DataStore.storeReadingPosition(keeper.localId, Utils.UpdatePending, data)
    }

    function viewReadyChanged() {
        if (keeper.startHighlight && !keeper.atHighlight)
            Qt.callLater(keeper.goToStartHighlight)
    }

    readonly property Timer _retrieval: Timer {
        id: retrievalTimer
        interval: 2000
        onTriggered: if (!keeper.requestedOfflineReadingPosition) keeper.askLocalStore()
    }

    readonly property Timer _startHighlightRetry: Timer {
        id: startHighlightRetry
        interval: 200
        onTriggered: keeper.goToStartHighlight()
    }

    readonly property Connections _service: Connections {
        target: keeper.positionApi
        function onReadingPositionReceived(bookEntry, userId, data) {
            // Only an answer for this book and for the user it was
            // asked for: the user may have changed since.
            if (keeper.isThisBook(bookEntry) && userId === keeper.positionApi.userId
                    && retrievalTimer.running)
                keeper.positionModel.updateReadingPositionFromNetwork(keeper.localId, data)
        }
        function onReadingPositionFailed(bookEntry, userId) {
            if (!keeper.isThisBook(bookEntry) || userId !== keeper.positionApi.userId)
                return
            console.warn("Failed to retrieve from the server reading position for book: " + keeper.bookTitle)
            keeper.askLocalStore()
        }
    }

    readonly property Connections _positions: Connections {
        target: keeper.positionModel
        function onReadingPositionReady(localBookId, position) {
            if (localBookId === keeper.localId && !keeper.atHighlight)
                keeper.bookView.applyReadingPosition(position)
        }
    }
}
