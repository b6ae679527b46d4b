import QtQuick
import QtQuick.Layouts
import PaperloomStyle as Style
import Themes

// What a list or grid shows when it has nothing to show: a large faint icon
// from the program's icon font, centred lines of text under it and a row of
// actions declared inside it. Every action is made the same fixed width.
// Users place it and decide when it shows.
Item {
    id: root

    // The "two-books" glyph of the icon font.
    property string iconGlyph: "\uF13D"
    property var lines: []
    default property alias actions: actionsRow.data

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    // Users place this item where they like, often right under a list's
    // header. The layout inside never moves with it: on this Qt a layout
    // re-arranges on every change of its position, and one moved while its
    // lines are being destroyed reads the destroyed ones.
    ColumnLayout {
        id: column
        width: root.width
        spacing: 0

        Style.Label {
            objectName: "emptyStateIcon"

            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing.l
            Layout.bottomMargin: Theme.spacing.l - Theme.spacing.m
            font.family: "plm-icons"
            font.pixelSize: Theme.size.emptyStateIcon
            color: root.ThemeScope.color.textFaint
            text: root.iconGlyph
            // A picture that says nothing the lines don't.
            Accessible.ignored: true
        }

        Repeater {
            model: root.lines

            Style.Label {
                required property string modelData

                objectName: "emptyStateLine"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.m
                textStyle: Theme.typography.bodyLarge
                color: root.ThemeScope.color.textFaint
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: modelData
            }
        }

        Row {
            id: actionsRow
            objectName: "emptyStateActions"

            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            spacing: Theme.spacing.m
            // Shown while it has actions, even hidden ones.
            visible: children.length > 0

            // Assigned, not bound: it replaces whatever width an action had. An
            // action's own width binding is set up after it joins the row, so the
            // widths are given again once the control, or a later action, is
            // complete.
            function _widen() {
                for (let i = 0; i < children.length; ++i)
                    children[i].width = Theme.size.emptyStateAction
            }
            onChildrenChanged: {
                _widen()
                Qt.callLater(_widen)
            }
            Component.onCompleted: _widen()
        }
    }
}
