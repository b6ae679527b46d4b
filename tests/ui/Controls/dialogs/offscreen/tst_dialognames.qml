import QtQuick
import QtTest
import Controls
import PaperloomTest
import SortFilterProxyModel
import PaperloomDesktop
import Tts

// What a screen reader announces as a dialog opens: each dialog of the
// module is a dialog named by its title, read through the accessibility
// interfaces as the platform hands them on (not the QML properties).
TestCase {
    id: testCase
    name: "DialogNames"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    RemoteTtsVoicesModel { id: voices }
    SortFilterProxyModel { id: remoteProxy; sourceModel: voices }
    SortFilterProxyModel {
        id: localProxy
        Component.onCompleted: sourceModel = LocalTtsModelsController.metaDataModel
    }

    Component { id: addBooks; AddBooksDialog {} }
    Component { id: bookDetails; BookSearchDetailsPopup { title: "Moby-Dick; or, The Whale"; remoteId: 3 } }
    Component { id: newShelf; NewShelfDialog {} }
    Component { id: editBook; EditBookDialog {} }
    Component { id: note; NoteCreateEditPopup { quoteText: "Call me Ishmael." } }
    Component {
        id: voicePicker
        TtsVoicesPopup {
            filteredRemoteVoicesModel: remoteProxy
            filteredLocalVoicesMetadataModel: localProxy
            langCode: "en"
        }
    }
    Component { id: filters; FilterDialog {} }
    Component { id: tags; HighlightTagsDialog {} }
    Component { id: review; ReviewDialog {} }
    Component { id: update; UpdateDialog { version: "2.0.0"; currentVersion: "1.5.46" } }
    Component { id: files; FilePicker { title: "Choose a Book" } }
    Component { id: confirmation; ConfirmationDialog { title: "Delete Highlight" } }

    function test_dialogsAreNamedByTheirTitles_data() {
        return [
            { tag: "add books", component: addBooks, name: "Add Books" },
            { tag: "book details", component: bookDetails, name: "Moby-Dick; or, The Whale" },
            { tag: "create shelf", component: newShelf, name: "Create Shelf" },
            { tag: "update book", component: editBook, name: "Update Book" },
            { tag: "note", component: note, loader: true, name: "Update Note" },
            { tag: "voice picker", component: voicePicker, name: "Select Voice" },
            { tag: "filters", component: filters, name: "Filter by" },
            { tag: "tags", component: tags, name: "Update Tags" },
            { tag: "review", component: review, loader: true, name: "Leave a Review" },
            { tag: "update", component: update, name: "Update available" },
            { tag: "file picker", component: files, name: "Choose a Book" },
            { tag: "confirmation", component: confirmation, name: "Delete Highlight" },
        ]
    }

    function test_dialogsAreNamedByTheirTitles(data) {
        const made = createTemporaryObject(data.component, testCase)
        verify(made)
        let dialog = made
        if (data.loader) {
            made.active = true
            tryVerify(() => made.item !== null, 3000)
            dialog = made.item
        } else {
            dialog.open()
        }
        tryVerify(() => dialog.opened, 3000, "opened")
        const told = AccessibleProbe.of(dialog)
        compare(told.role, Accessible.Dialog)
        compare(told.name, data.name)
        dialog.close()
        tryVerify(() => !dialog.visible, 3000)
    }

    // A title that changes with what the dialog shows is announced as it
    // reads now.
    function test_nameFollowsTheTitle() {
        const dialog = createTemporaryObject(update, testCase)
        dialog.open()
        tryVerify(() => dialog.opened, 3000)
        compare(AccessibleProbe.of(dialog).name, "Update available")
        dialog.stage = "downloading"
        compare(AccessibleProbe.of(dialog).name, "Downloading the update")
        dialog.close()
    }
}
