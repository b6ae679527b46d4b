import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Controls
import Themes
import "texts.js" as Texts

// Writes or changes the note of one highlight: the caller fills in the
// highlight's colour, its quote (text, or the picture of an area), the note
// and the local id, then activates the loader. "Update" hands the edited
// note back through `noteUpdateRequested`; nothing is stored here. However
// the dialog closes, the loader turns inactive, drops it and clears its
// inputs (the id stays).
//
// No `pragma ComponentBehavior: Bound` here: the loader is the file's root,
// so it creates the dialog in its user's context, and a bound component
// refuses to be made anywhere but in the file's own.
Loader {
    id: noteCreationEditLoader

    property color highlightColor
    property string quoteText: ""
    property url quoteImageUrl: ""
    property real quoteImageWidth: 0
    property real quoteImageHeight: 0
    property string note: ""
    property string localId: ""

    signal noteUpdateRequested(string localId, string note)

    active: false

    onLoaded: item.open()

    onActiveChanged: {
        if (active)
            return
        highlightColor = Qt.rgba(1, 1, 1, 1)
        quoteText = ""
        quoteImageUrl = ""
        quoteImageWidth = 0
        quoteImageHeight = 0
        note = ""
    }

    Binding { target: noteCreationEditLoader.item; when: noteCreationEditLoader.item !== null; property: "highlightColor"; value: noteCreationEditLoader.highlightColor }
    Binding { target: noteCreationEditLoader.item; when: noteCreationEditLoader.item !== null; property: "quoteText"; value: noteCreationEditLoader.quoteText }
    Binding { target: noteCreationEditLoader.item; when: noteCreationEditLoader.item !== null; property: "quoteImageUrl"; value: noteCreationEditLoader.quoteImageUrl }
    Binding { target: noteCreationEditLoader.item; when: noteCreationEditLoader.item !== null; property: "quoteImageWidth"; value: noteCreationEditLoader.quoteImageWidth }
    Binding { target: noteCreationEditLoader.item; when: noteCreationEditLoader.item !== null; property: "quoteImageHeight"; value: noteCreationEditLoader.quoteImageHeight }
    Binding { target: noteCreationEditLoader.item; when: noteCreationEditLoader.item !== null; property: "note"; value: noteCreationEditLoader.note }

    Connections {
        target: noteCreationEditLoader.item
        function onClosed() { noteCreationEditLoader.active = false }
    }

    sourceComponent: Modal {
        id: root

        property color highlightColor
        property string quoteText
        property url quoteImageUrl
        property real quoteImageWidth
        property real quoteImageHeight
        property string note

        size: "wide"

        onOpened: {
            noteTextField.forceActiveFocus()
            noteTextField.cursorPosition = noteTextField.length
        }

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.xl
            text: qsTr("Update Note")
            textStyle: Theme.typography.title
            color: root.ThemeScope.color.text
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
        }

        RowLayout {
            id: quoteRow
            Layout.fillWidth: true
            spacing: Theme.spacing.m

            Rectangle {
                id: quoteBar
                objectName: "noteQuoteBar"
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: Theme.size.highlightBar
                Layout.preferredHeight: quoteImage.visible ? quoteImage.Layout.preferredHeight : quotedText.height
                radius: Theme.size.highlightBar / 2
                color: root.highlightColor
            }

            Image {
                id: quoteImage
                objectName: "noteQuoteImage"
                readonly property size natural: root.quoteImageWidth > 0 && root.quoteImageHeight > 0
                                                ? Qt.size(root.quoteImageWidth, root.quoteImageHeight)
                                                : Qt.size(implicitWidth, implicitHeight)
                readonly property real fit: Math.min(1,
                                                     (root.availableWidth - Theme.size.highlightBar - quoteRow.spacing) / natural.width,
                                                     (root.parent ? root.parent.height / 3 : 0) / natural.height)
                Layout.alignment: Qt.AlignTop
                Layout.preferredWidth: natural.width * fit
                Layout.preferredHeight: natural.height * fit
                visible: root.quoteImageUrl.toString() !== ""
                source: root.quoteImageUrl
                fillMode: Image.PreserveAspectFit
                smooth: true
                Accessible.role: Accessible.Graphic
                Accessible.name: qsTr("Highlighted image")
            }

            Label {
                id: quotedText
                objectName: "noteQuoteText"
                Layout.alignment: Qt.AlignTop
                Layout.fillWidth: true
                visible: !quoteImage.visible
                // One paragraph, however the book's source broke its lines.
                text: Texts.flowing(root.quoteText)
                textFormat: Text.PlainText
                textStyle: Theme.typography.highlightQuote
                color: root.ThemeScope.color.text
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
        }

        ScrollView {
            objectName: "noteScroll"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.l
            Layout.preferredHeight: Theme.size.noteRows * Theme.typography.fieldMultiline.lineHeight
                                    + noteTextField.topPadding + noteTextField.bottomPadding

            TextArea {
                id: noteTextField
                objectName: "noteTextField"
                placeholderText: qsTr("Type your note\u2026")
                text: root.note
                textFormat: TextEdit.PlainText
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Note")
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs

            Button {
                id: updateButton
                objectName: "noteUpdateButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("Update")
                enabled: noteTextField.text !== root.note
                onClicked: {
                    noteCreationEditLoader.noteUpdateRequested(noteCreationEditLoader.localId, noteTextField.text)
                    root.close()
                }
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outline"
                text: qsTr("Cancel")
                onClicked: root.close()
            }
        }
    }
}
