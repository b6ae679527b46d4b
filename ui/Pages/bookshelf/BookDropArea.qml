import QtQuick
import PaperloomStyle as Style
import Themes
import "../bookshelfviews.js" as Views

// Book files dropped from the desktop on the shelf area are added to the
// library. While a drag is over it, the area says whether what is dragged
// looks like books.
DropArea {
    id: dropArea
    objectName: "bookDropArea"

    property bool _books: false

    signal filesDropped(var urls)

    onEntered: drag => {
        if (!drag.hasUrls) {
            drag.accepted = false
            return
        }
        _books = Views.hasBookFile(drag.urls)
        drag.accepted = true
    }
    onDropped: drop => {
        if (!drop.hasUrls)
            return
        dropArea.filesDropped(drop.urls)
        drop.acceptProposedAction()
    }

    Rectangle {
        objectName: "dropOverlay"

        anchors.fill: parent
        anchors.margins: Theme.spacing.l
        visible: dropArea.containsDrag
        radius: Theme.radius.section
        // The tint alone lets the shelf show through, and the hint would be
        // read over the books' titles: it lies on the section's surface.
        color: ThemeScope.color.surface

        Rectangle {
            objectName: "dropTint"
            anchors.fill: parent
            radius: parent.radius
            color: ThemeScope.color.accentSoft
            border.width: Theme.size.border
            border.color: ThemeScope.color.accentBorder
        }

        Style.Label {
            objectName: "dropText"
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacing.l
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textStyle: Theme.typography.subheading
            color: ThemeScope.color.accent
            text: Views.dropText(dropArea._books)
        }
    }
}
