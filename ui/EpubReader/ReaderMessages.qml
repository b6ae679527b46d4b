import QtQuick
import QtQuick.Controls
import Controls
import Themes

// What the reader says to the person: that the voice or the narration
// failed, and that the book cannot be opened. Both take the keyboard as the
// reader's other messages do, so Escape closes them.
//
// Interface:
// - `showFailure(title, text)`: says that something failed;
// - `bookError`: the message that the book cannot be opened (out);
// - `failureDismissed()`: that message was closed by the person;
// - the rest are handed in below, one line each.
Item {
    id: messages

    // The book's title, named in the message.
    property string title: ""
    // The book could not be read (the message is up while this holds), and
    // whether it was refused for being too large.
    property bool failed: false
    property bool tooLarge: false
    // The view is closing: the message going away then is not the person's.
    property bool closing: false

    readonly property alias bookError: bookErrorDialog

    signal failureDismissed()

    function showFailure(title, text) {
        errorDialog.title = title
        errorDialog.text = text
        errorDialog.open()
    }

    BookMessage {
        id: errorDialog
        objectName: "ttsErrorDialog"
        property alias text: errorText.text
        title: qsTr("Text-to-Speech Error")
        Column {
            anchors.fill: parent
            TextEdit {
                id: errorText
                width: parent.width
                readOnly: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: ThemeScope.color.text
                font.pixelSize: Theme.mediumFontSize
                font.weight: Font.DemiBold
                font.family: Theme.baseFontFamily
            }
        }
    }

    BookMessage {
        id: bookErrorDialog
        objectName: "epubErrorDialog"
        readonly property bool failed: messages.failed
        width: Math.min(parent ? parent.width - 2 * Theme.spacing.l : 480, 480)
        title: qsTr("Error")

        onFailedChanged: failed ? open() : close()
        onClosed: {
            if (failed && !messages.closing)
                messages.failureDismissed()
        }

        Column {
            anchors.fill: parent
            Label {
                objectName: "epubErrorText"
                width: parent.width
                text: messages.tooLarge
                      ? qsTr("“%1” can't be opened. This book is too large to open.").arg(messages.title)
                      : qsTr("“%1” can't be opened: its file is damaged or isn't an EPUB book.").arg(messages.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }
}
