import QtQuick
import PaperloomDesktop
import Network
import Controls
import Core
import Pages

// The tags of a highlight of the book being read, edited in the tags dialog:
// the names it offers a page at a time come from the user's highlights, and
// tags confirmed that differ from the highlight's go to the store.
//
// In:  libraryHighlights, online.
// Out: edit(localBookId, localHighlightId, tags) opens the dialog.
HighlightTagsDialog {
    id: tagsDialog
    objectName: "highlightTagsDialog"

    required property LibraryHighlights libraryHighlights
    property bool online: false

    property var target: null

    function edit(localBookId, localHighlightId, tags) {
        tagsDialog.target = { localBookId: localBookId, localHighlightId: localHighlightId }
        tagsDialog.tags = tags ? Array.from(tags) : []
        tagOptions.reset()
        tagsDialog.open()
    }

    function _sortedForm(tags) {
        return JSON.stringify(Array.from(tags || []).map(String).sort())
    }

    readonly property HighlightTagOptions options: HighlightTagOptions {
        id: tagOptions
        libraryHighlights: tagsDialog.libraryHighlights
        online: tagsDialog.online
        onNamesFound: (kind, name, page, names, total) => {
            if (kind === "highlightTags")
                tagsDialog.addTags(name, page, names, total)
        }
    }

    onTagsRequested: (name, page) => tagOptions.request("highlightTags", name, page)
    onConfirmed: tags => {
        if (target && tagsDialog._sortedForm(tags) !== tagsDialog._sortedForm(tagsDialog.tags))
            DataStore.updateHighlightEntry(target.localBookId, target.localHighlightId, Utils.UpdatePending,
                                           { "tags": Array.from(tags) })
    }
}
