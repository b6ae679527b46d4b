import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// The frame of a reader's settings: a panel against the reader's right edge
// in the reading theme's paper, its left corners rounded, a soft shadow under
// it, scrolling what it holds. Whoever places it gives it its size and place,
// opens it and takes it away on `closed`. Modeless: presses outside reach what
// lies there; Escape alone closes it.
Popup {
    id: root

    default property alias content: column.data

    // The reading theme's colours as they are where the sheet is placed, not
    // the popover colours; popups opened from the sheet still take those.
    ThemeScope.popover: false

    // What a screen reader calls the sheet, as a dialog.
    property string title: qsTr("Reading settings")

    closeButtonVisible: false
    closePolicy: T.Popup.CloseOnEscape

    // The popup's own item stands for the sheet in the accessibility tree
    // (a popup takes no attached Accessible of its own): the name goes
    // there.
    Component.onCompleted: {
        const item = root.contentItem ? root.contentItem.parent : null
        if (item)
            item.Accessible.name = Qt.binding(() => root.title)
    }
    padding: Theme.spacing.l

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; duration: Theme.duration.fast }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; duration: Theme.duration.fast }
    }

    background: Item {
        id: sheetBackground
        objectName: "sheetBackground"

        RectangularShadow {
            anchors.fill: parent
            offset: Qt.vector2d(0, Theme.size.panelShadowOffset)
            blur: Theme.size.panelShadowBlur
            radius: Theme.radius.dock
            color: root.ThemeScope.color.panelShadow
        }

        // Only the left corners are round: a rectangle wider by its radius,
        // its right corners clipped away beyond the window's edge.
        Item {
            objectName: "sheetFace"
            anchors.fill: parent
            clip: true

            Rectangle {
                objectName: "sheetFill"
                x: 0
                y: 0
                width: parent.width + radius
                height: parent.height
                radius: Theme.radius.dock
                color: root.ThemeScope.color.surface
            }
        }

        // In the right padding over the sheet's whole height, never over the
        // content. Parented here rather than to whatever `background` holds
        // while the sheet is being made.
        ScrollBar {
            id: scrollBar
            objectName: "sheetScrollBar"
            orientation: Qt.Vertical
            x: sheetBackground.width - width
            y: 0
            height: sheetBackground.height
        }
    }

    contentItem: Flickable {
        id: view
        objectName: "sheetView"
        contentHeight: column.implicitHeight
        contentWidth: width
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: scrollBar

        ColumnLayout {
            id: column
            width: view.width
            spacing: 0
        }
    }
}
