import QtQuick
import QtQuick.Templates as T
import Themes

// A small box in the popover colours with one line of label text (wrapped
// when the window is too narrow), centred 8 px below the item it explains,
// fading in and out. Also the shared tip behind the attached ToolTip.
T.ToolTip {
    id: control

    // A notice of the window (shown by show(), not under an item pointed
    // at) is told to a screen reader as it comes: its text is an alert.
    property bool notice: false

    ThemeScope.popover: true

    // The notice's text is its alert's: the tip itself (the popup's own
    // item in the accessibility tree) does not say it a second time.
    Component.onCompleted: {
        const item = control.contentItem ? control.contentItem.parent : null
        if (item && control.notice)
            item.Accessible.name = ""
    }

    x: parent ? Math.round((parent.width - implicitWidth) / 2) : 0
    y: parent ? parent.height + Theme.spacing.xs : 0

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    margins: Theme.spacing.xs
    padding: Theme.size.tooltipPadding

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0.0; to: 1.0; easing.type: Easing.OutQuad; duration: Theme.duration.fast }
    }

    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1.0; to: 0.0; easing.type: Easing.InQuad; duration: Theme.duration.fast }
    }

    contentItem: Label {
        text: control.text
        textStyle: Theme.typography.label
        color: control.ThemeScope.color.text
        wrapMode: Text.Wrap
        // A label takes back the role of static text as a screen reader
        // comes, whatever it was given: a notice's alert is an item of its
        // own, which holds its role, and the label is not read beside it.
        Accessible.ignored: control.notice
    }

    background: Rectangle {
        radius: Theme.radius.popover
        color: control.ThemeScope.color.surface

        RectangularShadow {
            anchors.fill: parent
            z: -1
            blur: 10
            radius: parent.radius
            color: control.ThemeScope.color.shadow
        }

        // Not inside the label: an ignored item is hidden from a screen
        // reader with all it holds. Coming into view with the tip, it is
        // told as an alert that shows.
        Item {
            objectName: "noticeAlert"
            anchors.fill: parent
            visible: control.notice
            Accessible.role: Accessible.AlertMessage
            Accessible.name: control.text
        }
    }
}
