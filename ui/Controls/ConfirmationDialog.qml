import QtQuick
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// Asks before something that cannot be undone (or, relabelled, shows a
// message to acknowledge): a title, a rich-text message and two buttons.
// Only the accept button emits `accepted`; the caller does the work.
//
// The message is rich text, so every name put into it must go through
// `escaped()` first: a shelf called "<img src=…>" would otherwise fetch a
// picture, or pass for markup of our own.
Dialog {
    id: root

    property alias mainText: textEdit.text
    property alias acceptButtonText: acceptButton.text
    property alias rejectButtonText: rejectButton.text

    // The text of `text` with the characters that rich text reads as markup
    // written as entities, ready to go into `mainText`.
    function escaped(text) {
        return String(text ?? "").replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                                 .replace(/"/g, "&quot;").replace(/'/g, "&#39;")
    }

    title: qsTr("Delete Book")
    parent: T.Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    modal: false
    implicitWidth: textEdit.implicitWidth

    // Heard as it opens: named by its title, the question as its
    // description, on its safe answer (Cancel), which takes the keys.
    // (The text read for a dependency on it: getText alone has none.)
    description: (textEdit.text, announcing.plain(textEdit.getText(0, textEdit.length)))
    initialFocusItem: rejectButton

    contentItem: TextEdit {
        id: textEdit
        objectName: "confirmationText"
        readOnly: true
        selectByMouse: false
        activeFocusOnPress: false
        textFormat: TextEdit.RichText
        wrapMode: Text.Wrap
        font.family: Theme.baseFont.family
        font.pixelSize: Theme.baseFontSize
        color: root.ThemeScope.color.text
        text: qsTr("Are you sure you want to delete the book \"%1\"? <br><br>This action cannot be undone.")
                  .arg(root.escaped(root.title))

        // Named by what it says, not by its markup, on one line.
        Accessible.role: Accessible.StaticText
        Accessible.name: root.description
    }

    // The two buttons share the box's inner width. Given outright: the box
    // sizes its buttons only when it lays them out, and a button relabelled
    // afterwards ("OK") would shrink back to its own width.
    footer: DialogButtonBox {
        id: buttonBox
        readonly property real buttonWidth: (availableWidth - spacing) / 2

        Button {
            id: acceptButton
            objectName: "acceptButton"
            text: qsTr("Delete")
            width: buttonBox.buttonWidth
            T.DialogButtonBox.buttonRole: T.DialogButtonBox.AcceptRole
            Accessible.name: text
        }
        Button {
            id: rejectButton
            objectName: "rejectButton"
            text: qsTr("Cancel")
            width: buttonBox.buttonWidth
            isOutline: true
            T.DialogButtonBox.buttonRole: T.DialogButtonBox.RejectRole
            Accessible.name: text
        }
    }
}
