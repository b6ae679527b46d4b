import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// What the table opens over its pages for a highlight: the highlight menu
// (for a new selection or a highlight there), the question whether a
// highlight is deleted, and the note of a highlight; the page holders reach
// them through the table. What they decide leaves through the table's
// signals.
//
// Interface:
// - `menuLoader`, `deleteLoader`, `noteEditor` (out);
// - `editNote(options)`: the note popup for a highlight (its colour, quote,
//   picture, note and id, and whether it opens).
Item {
    id: menus

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view
    required property var highlightColorsModel

    readonly property TextHighlightMenuLoader menuLoader: highlightMenuLoader
    readonly property ConfirmationForHighlightDeletionLoader deleteLoader: confirmDeleteLoader
    readonly property NoteCreateEditPopup noteEditor: noteLoader

    function editNote(options) {
        noteLoader.highlightColor = options.highlightColor
        noteLoader.quoteText = options.quoteText
        noteLoader.quoteImageUrl = options.quoteImageUrl
        noteLoader.quoteImageWidth = options.quoteImageWidth
        noteLoader.quoteImageHeight = options.quoteImageHeight
        noteLoader.note = options.note
        noteLoader.localId = String(options.localId)
        noteLoader.active = options.active
    }

    TextHighlightMenuLoader {
        id: highlightMenuLoader
        parent: menus.view
        areaHighlightVisible: true
        highlightColorsModel: menus.highlightColorsModel
    }

    ConfirmationForHighlightDeletionLoader {
        id: confirmDeleteLoader
        parent: menus.view
        active: false
        onHighlightDeleteRequested: function (localId) {
            menus.view.highlightDeleteRequested(localId)
        }
    }

    NoteCreateEditPopup {
        id: noteLoader
        parent: menus.view
        x: (menus.view.width - width) / 2
        y: (menus.view.height - height) / 2
        onNoteUpdateRequested: function (localId, note) {
            menus.view.highlightUpdateRequested(parseInt(localId), { "note": note })
        }
    }
}
