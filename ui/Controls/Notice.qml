import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.impl
import PaperloomStyle
import Themes

// An informational card of a page: a muted info icon beside muted text on
// the surface colour, with a soft shadow. The text is shown as plain text:
// it is the library's own (its disclaimer), not ours.
Item {
    id: root

    property alias text: description.text

    implicitWidth: row.implicitWidth + 2 * Theme.spacing.m
    implicitHeight: row.implicitHeight + 2 * Theme.spacing.m

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    RectangularShadow {
        anchors.fill: parent
        offset.x: 0
        offset.y: Theme.spacing.xxs
        blur: Theme.size.noticeShadowBlur
        radius: Theme.radius.popover
        color: root.ThemeScope.color.noticeShadow
    }

    Rectangle {
        objectName: "noticeSurface"
        anchors.fill: parent
        radius: Theme.radius.popover
        color: root.ThemeScope.color.surface
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: Theme.spacing.m
        spacing: Theme.spacing.m

        ColorImage {
            objectName: "noticeIcon"
            Layout.alignment: Qt.AlignTop
            Layout.margins: Theme.spacing.xxs
            Layout.preferredWidth: Theme.size.icon
            Layout.preferredHeight: Theme.size.icon
            sourceSize.width: Theme.size.icon
            sourceSize.height: Theme.size.icon
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/notice-info.svg"
            color: root.ThemeScope.color.textMuted
        }

        Label {
            id: description
            objectName: "noticeText"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            textStyle: Theme.typography.body
            color: root.ThemeScope.color.textMuted
            wrapMode: Text.Wrap
        }
    }
}
