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

    // The notice's lines that have their alert, in order. A text that
    // keeps the lines told and adds some makes alerts for the new ones only.
    ListModel {
        id: noticeLines
    }
    function _tellLines() {
        const lines = control.notice && control.text !== "" ? control.text.split("\n") : []
        let kept = 0
        while (kept < noticeLines.count && kept < lines.length && noticeLines.get(kept).line === lines[kept])
            ++kept
        _dropLines(kept)
        for (let i = kept; i < lines.length; ++i)
            noticeLines.append({ line: lines[i] })
    }
    // Lets go of the alerts from `from` on. Each is hidden for good before
    // it goes: the repeater takes an item out of the tip as it lets go of
    // it, and an item without a parent counts as shown, so an alert taken
    // out as it stood would come into view once more (after the tip had
    // hidden it) and be said again as it went.
    function _dropLines(from) {
        for (let i = from; i < noticeLines.count; ++i) {
            const alert = noticeAlerts.itemAt(i)
            if (alert)
                alert.visible = false
        }
        if (from < noticeLines.count)
            noticeLines.remove(from, noticeLines.count - from)
    }
    onTextChanged: {
        if (visible)
            _tellLines()
    }
    onAboutToShow: _tellLines()
    onClosed: _dropLines(0)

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
        // reader with all it holds. One alert a line of the notice, each
        // told as an alert coming into view: with the tip as it shows, or
        // alone as its line joins the tip already showing, so that no line
        // is told twice.
        Repeater {
            id: noticeAlerts
            model: noticeLines

            Item {
                required property string line

                objectName: "noticeAlert"
                anchors.fill: parent
                // Shown once made: the change of view is what a screen
                // reader is told of.
                visible: false
                Component.onCompleted: visible = true
                Accessible.role: Accessible.AlertMessage
                Accessible.name: line
            }
        }
    }
}
