import QtQuick
import QtQuick.Controls
import Controls
import Themes

// The message that the book cannot be opened: up while the book has
// failed, naming the book and why (too large, its pages stopped loading, or
// not a readable book).
//
// Interface:
// - `bookTitle`: the book named in the message;
// - `failed`, `tooLarge`: the book could not be read, and was refused for its size;
// - `stalled`: a part of the book the reader waited for never loaded, even
//   asked for again;
// - `closing`: the view is closing, so the message going away is not the person's;
// - `failureDismissed()`: the person closed the message.
BookMessage {
    id: message

    property string bookTitle: ""
    property bool failed: false
    property bool tooLarge: false
    property bool stalled: false
    property bool closing: false

    signal failureDismissed()

    width: Math.min(parent ? parent.width - 2 * Theme.spacing.l : 480, 480)
    title: qsTr("Error")
    // What went wrong is what the box is about: a screen reader says it with
    // the title.
    description: errorText.text

    onFailedChanged: failed ? open() : close()
    onClosed: {
        if (failed && !closing)
            message.failureDismissed()
    }

    Column {
        anchors.fill: parent
        Label {
            id: errorText
            objectName: "epubErrorText"
            width: parent.width
            color: message.ThemeScope.color.textMutedReadable
            text: message.tooLarge
                  ? qsTr("“%1” can't be opened. This book is too large to open.").arg(message.bookTitle)
                  : message.stalled
                  ? qsTr("“%1” can't be shown: its pages stopped loading. Close it and open it again.")
                    .arg(message.bookTitle)
                  : qsTr("“%1” can't be opened: its file is damaged or isn't an EPUB book.").arg(message.bookTitle)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
    }
}
