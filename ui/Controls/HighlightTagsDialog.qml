import QtQuick
import QtQuick.Layouts
import PaperloomStyle
import Controls
import Themes

// Edits the tags of one highlight: the tags of the user's highlights a page
// at a time with a search over them, the highlight's own tags checked and
// first, a tag named by the search added when none has that name. Confirm
// hands the checked tags back; the opener answers the requests for names
// and saves the result.
Modal {
    id: root

    // The highlight's tags, set before opening; never written back.
    property var tags: []

    signal tagsRequested(string name, int page)
    signal confirmed(var tags)

    function addTags(name, page, names, total) {
        tagsPanel.addPage(name, page, names, total)
    }

    objectName: "highlightTagsDialog"
    size: "narrow"

    onAboutToShow: {
        tagsPanel.selected = Array.isArray(tags) ? tags.slice()
                           : (tags && tags.length !== undefined ? Array.from(tags) : [])
        tagsPanel.clearSearch()
        tagsPanel.reset()
    }

    Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        Layout.bottomMargin: Theme.spacing.xl
        text: qsTr("Update Tags")
        textStyle: Theme.typography.title
        color: root.ThemeScope.color.text
        wrapMode: Text.Wrap
        Accessible.role: Accessible.Heading
    }

    RemoteOptionsPanel {
        id: tagsPanel
        objectName: "highlightTagsPanel"
        Layout.fillWidth: true
        modal: root
        yInModal: tagsPanel.y
        addable: true
        searchName: qsTr("Search tags")
        // The longest tag name that the service takes.
        maxLength: 191

        onNamesRequested: (name, page) => root.tagsRequested(name, page)
        onAdded: text => {
            tagsPanel.selected = tagsPanel.selected.concat([text])
            tagsPanel.clearSearch()
            tagsPanel.reset()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Button {
            objectName: "confirmTags"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Confirm")
            onClicked: {
                root.confirmed(tagsPanel.selected.slice())
                root.close()
            }
        }
        Button {
            objectName: "cancelTags"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }
}
