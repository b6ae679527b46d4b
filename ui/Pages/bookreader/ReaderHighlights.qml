import QtQuick
import PaperloomDesktop
import Core
import Pages

// The highlights of the book being read: its model, filled from the store
// and kept as the store adds and updates them, the book synchronised with
// the service as it opens; and what the book view asks of them (made,
// changed, deleted) stored, pending for the service.
//
// In:  localId, remoteId, highlightsSync.
// Out: model; add(data), update(localHighlightId, changes),
//      remove(localHighlightId), tagsOf(localHighlightId).
QtObject {
    id: bookHighlights

    property int localId: -1
    property int remoteId: -1
    property HighlightsSync highlightsSync: null

    readonly property BookHighlightsModel model: BookHighlightsModel {
        id: highlightsModel
        onLocalBookIdChanged: {
            DataStore.requestHighlights(localBookId)
            bookHighlights.highlightsSync.syncBook(bookHighlights.remoteId)
        }
        Component.onCompleted: localBookId = bookHighlights.localId
    }

    function add(data) { DataStore.addNewHighlight(bookHighlights.localId, Utils.UpdatePending, data) }

    function update(localHighlightId, changes) {
        DataStore.updateHighlightEntry(bookHighlights.localId, localHighlightId, Utils.UpdatePending, changes)
    }

    function remove(localHighlightId) {
        DataStore.markHighlightEntryLocallyRemoved(bookHighlights.localId, localHighlightId, Utils.LocallyRemoved)
        highlightsModel.removeHighlightByLocalId(localHighlightId)
    }

    function tagsOf(localHighlightId) { return highlightsModel.highlightEntryForLocalId(localHighlightId).tags }

    readonly property Connections _store: Connections {
        target: DataStore
        function onHighlightsReady(localBookId, highlights) {
            if (localBookId === bookHighlights.localId)
                highlightsModel.setHighlights(highlights)
        }
        function onHighlightAddedSuccessfully(localBookId, highlight) {
            if (localBookId === bookHighlights.localId)
                highlightsModel.addHighlight(highlight)
        }
        function onHighlightUpdated(localBookId, highlight) {
            if (localBookId === bookHighlights.localId)
                highlightsModel.updateHighlightEntry(highlight)
        }
    }
}
