import QtQuick
import SortFilterProxyModel

// The book's row in the list it was opened from, copied as it comes and
// as its data changes. That list goes on living while the book is read:
// the shelf fetches a row again and moves the book just left to the
// front, and the filter makes of a move a remove and an insert, of a
// fetch a reset. The book below keeps its view through all of that; only
// a row that is still gone a turn later (the book deleted) ends it.
//
// In:  bookModel (the list filtered to the book).
// Out: values (the row's roles, with its title), open (a row came and is not
//      gone for good); gone() as the row goes for good, before open falls.
QtObject {
    id: bookRowState

    property SortFilterProxyModel bookModel: null

    property var values: ({})
    property bool open: false

    signal gone()

    readonly property Instantiator rows: Instantiator {
        id: bookRows
        model: bookRowState.bookModel

        delegate: QtObject {
            required property var model
            required property var bookEntry
            required property int localId
            required property int remoteId
            required property string path
            required property string contentType
            required property string expires_at
            required property string language
            required property string languageCode

            readonly property var values: ({
                model: model, bookEntry: bookEntry, localId: localId, remoteId: remoteId, path: path,
                contentType: contentType, expires_at: expires_at, language: language,
                languageCode: languageCode, title: model.title !== undefined ? String(model.title) : ""
            })
            onValuesChanged: bookRowState.values = values
            Component.onCompleted: {
                bookRowState.values = values
                bookRowState.open = true
            }
        }

        onObjectRemoved: bookRowGone.restart()
    }

    readonly property Timer _gone: Timer {
        id: bookRowGone
        interval: 0
        onTriggered: {
            if (bookRows.count > 0 || !bookRowState.open)
                return
            bookRowState.gone()
            bookRowState.open = false
        }
    }
}
