import QtQuick
import QtQuick.Templates as T
import Themes

// A plain popup: a surface in the popover colours of the item it opens from,
// a close cross in its top-right corner, a grow-and-fade entrance and exit,
// and a fading dim behind it while it is modal or dims. Its size, content,
// paddings and place are the instance's.
T.Popup {
    id: control

    property bool closeButtonVisible: true
    property alias closeButton: closeButton
    // What a screen reader names the popup by (empty: the control that
    // opened it) and what it says of it besides.
    property string title: ""
    property string description: ""
    // The control that takes the keys as the popup opens; null: its first.
    property Item initialFocusItem: null

    // Heard as it opens, keys handed back as it closes (PopupAnnouncing).
    readonly property PopupAnnouncing announcing: PopupAnnouncing {
        popup: control
        title: control.title
        description: control.description
        passOver: [closeButton]
        entry: () => control.initialFocusItem
    }

    ThemeScope.popover: true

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
            visible: control.closeButtonVisible
            anchors.top: parent.top
            anchors.topMargin: 10
            anchors.right: parent.right
            anchors.rightMargin: 15
            background: null
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg"
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Close")
            onClicked: control.close()
        }
    }

    T.Overlay.modal: Rectangle {
        color: Theme.modalDim
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    T.Overlay.modeless: Rectangle {
        color: Theme.modalDim
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }

    // Escape closes the popup from anywhere in its window, but only while
    // it is shown and its close policy allows it: a window shortcut that
    // every popup kept enabled would make Escape ambiguous as soon as a
    // window holds two popups, and then it would reach nothing at all.
    Shortcut {
        sequences: ["Esc"]
        enabled: popupState.shown && (control.closePolicy & T.Popup.CloseOnEscape)
        onActivated: control.close()
    }

    QtObject {
        id: popupState
        property bool shown: false
    }

    onAboutToShow: popupState.shown = true
    onAboutToHide: popupState.shown = false
}
