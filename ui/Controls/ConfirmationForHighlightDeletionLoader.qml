import QtQuick
import QtQuick.Templates as T
import Controls

// Asks the user to confirm that one highlight is to be deleted, and reports
// its local id; the user of the loader does the deleting. The dialog exists
// only while it is shown: it is made on `openForId` and dropped once it has
// closed, whichever way.
Loader {
    id: loader

    signal highlightDeleteRequested(int localId)

    active: false

    function openForId(localId) {
        if (!(localId > -1))
            return
        // The dialog does not name the highlight: while it is open for one,
        // it keeps standing for that one, and a second request is ignored.
        if (active && item && item.localIdToDelete > -1 && (item.visible || item.opened))
            return
        active = true
        if (item)
            item.openForId(localId)
    }

    sourceComponent: ConfirmationDialog {
        id: dialog

        property int localIdToDelete: -1

        function openForId(localId) {
            localIdToDelete = localId
            open()
        }

        parent: T.Overlay.overlay
        x: parent ? Math.floor((parent.width - width) / 2 + 0.5) : 0
        y: parent ? Math.floor((parent.height - height) / 2 + 0.5) : 0
        implicitWidth: 480
        implicitHeight: 214
        title: qsTr("Delete Highlight")
        mainText: qsTr("Are you sure you want to delete the highlight?")

        onAccepted: {
            if (localIdToDelete > -1)
                loader.highlightDeleteRequested(localIdToDelete)
            localIdToDelete = -1
            close()
        }
        onClosed: {
            localIdToDelete = -1
            loader.active = false
        }
    }
}
