import QtQuick
import QtQuick.Controls
import Themes

// A message that says what went wrong: drawn in the red that reads on the
// ground it lies on (4.5:1), and told to a screen reader as an alert the
// moment it shows or changes. A label takes the role of plain text as soon
// as a screen reader comes, whatever it declared, so the alert is an item
// of its own over the label, named by its text; the label itself is left
// out of the tree, so the words are heard once.
Label {
    id: root

    visible: text !== ""
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    color: ThemeScope.color.textDanger
    Accessible.ignored: true

    Item {
        objectName: "errorAlert"
        anchors.fill: parent
        visible: root.text !== ""
        Accessible.role: Accessible.AlertMessage
        Accessible.name: root.text
    }
}
