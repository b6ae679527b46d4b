import QtQuick
import QtQuick.Templates as T
import Themes

// A modal dialog: a face one shade lighter than the popover surface, edged
// one shade darker, over a faint shadow; a title in the caption font; a
// close cross on every dialog; the style's button box as its footer, shown
// only while it holds a button; a grow-and-fade entrance and exit.
T.Dialog {
    id: control

    ThemeScope.popover: true

    // What a screen reader says of the dialog beside its title (the
    // question it asks), as plain text.
    property string description: ""
    // The control that takes the keys as the dialog opens; null: its first.
    property Item initialFocusItem: null

    // Announced by its title as it opens, by the control that takes the
    // keys inside it; the keys go back as it closes (PopupAnnouncing).
    readonly property PopupAnnouncing announcing: PopupAnnouncing {
        popup: control
        title: control.title
        description: control.description
        passOver: [closeButton]
        entry: () => control.initialFocusItem
    }

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))

    padding: 32
    topPadding: 32
    modal: true

    enter: Transition {
        NumberAnimation { property: "scale"; from: 0.9; to: 1.0; easing.type: Easing.OutQuint; duration: 220 }
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutCubic; duration: 150 }
    }

    exit: Transition {
        NumberAnimation { property: "scale"; from: 1.0; to: 0.9; easing.type: Easing.OutQuint; duration: 220 }
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; easing.type: Easing.OutCubic; duration: 150 }
    }

    background: Rectangle {
        color: control.ThemeScope.color.surface
        radius: Theme.windowRadius

        Button {
            id: closeButton
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Close")
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 15
            background: null
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg"
            onClicked: control.close()
            // Above the face; a dialog without a header still has a number.
            z: (control.header ? control.header.z : 0) + 1
        }

        // The face covers the dialog's whole rectangle, insets included, as a
        // plain item: effects draw nothing where they cannot render, and the
        // dialog must still show. Its shadow lies beneath it.
        RectangularShadow {
            objectName: "dialogShadow"
            x: -control.leftInset
            y: -control.topInset
            z: -1
            width: face.width
            height: face.height
            offset.y: 6
            // Two per cent of the face's size on each side, as if it were
            // scaled by 1.04 about its centre.
            spread: 0.02 * Math.min(width, height)
            blur: 32
            radius: Theme.windowRadius
            color: Qt.rgba(0, 0, 0, 0.1)
        }

        Rectangle {
            id: face
            objectName: "dialogFace"
            x: -control.leftInset
            y: -control.topInset
            width: control.background.width + control.leftInset + control.rightInset
            height: control.background.height + control.topInset + control.bottomInset
            radius: Theme.windowRadius
            color: Qt.lighter(control.ThemeScope.color.surface, 1.15)
            border.color: Qt.darker(control.ThemeScope.color.surface, 1.12)
        }
    }

    header: T.Label {
        text: control.title
        // Titles may carry outside names (a book's title): never markup.
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font.pixelSize: Theme.captionFontSize
        font.weight: Font.DemiBold
        font.family: Theme.captionFontFamily
        color: control.ThemeScope.color.text
        elide: T.Label.ElideRight
        padding: 32
        bottomPadding: 0
    }

    footer: DialogButtonBox {
        visible: count > 0
    }

    T.Overlay.modal: Rectangle {
        color: Theme.modalDim
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    T.Overlay.modeless: Rectangle {
        color: Theme.modalDim
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
}
