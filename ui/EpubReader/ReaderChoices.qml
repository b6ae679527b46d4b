import QtQuick
import Controls

// What the reader asks of the person about a highlight: its note, written
// or changed, and whether it is to be deleted. Nothing is stored here: the
// answers go to the view as signals.
//
// Interface:
// - `editNote(color, quoteText, note, localId)`: the note dialog for a highlight;
// - `confirmDeletion(localId)`: asks whether the highlight goes;
// - `noteUpdateRequested(localId, note)`, `deleteRequested(localId)`: the answers.
Item {
    id: choices

    signal noteUpdateRequested(int localId, string note)
    signal deleteRequested(int localId)

    function editNote(color, quoteText, note, localId) {
        noteCreationEditLoader.highlightColor = color
        noteCreationEditLoader.quoteText = quoteText
        noteCreationEditLoader.note = note
        noteCreationEditLoader.localId = String(localId)
        noteCreationEditLoader.active = true
    }
    function confirmDeletion(localId) { confirmDeleteDialogLoader.openForId(localId) }

    ConfirmationForHighlightDeletionLoader {
        id: confirmDeleteDialogLoader
        onHighlightDeleteRequested: localId => choices.deleteRequested(localId)
    }

    NoteCreateEditPopup {
        id: noteCreationEditLoader
        anchors.centerIn: parent
        onNoteUpdateRequested: (localId, noteText) => choices.noteUpdateRequested(parseInt(localId), noteText)
    }
}
