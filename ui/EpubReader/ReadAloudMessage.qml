import QtQuick
import Controls
import Themes

// The message that the voice or the narration failed, with the error's
// text as the engine or the book gave it (plain text). It takes the
// keyboard as the reader's other messages do, so Escape closes it.
//
// Interface: `show(title, text)`; `text`, the message shown.
BookMessage {
    id: message

    property alias text: errorText.text

    function show(title, text) {
        message.title = title
        message.text = text
        message.open()
    }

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
