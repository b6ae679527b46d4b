import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import Themes

// One library of the service in the list of libraries: who it is for, how
// many books it has, its logo and its name. A click, Return or Enter
// activates it; what opens is the placing page's business.
T.AbstractButton {
    id: root

    property string name
    property string type: "public"
    property int bookCount: 0
    property string logoUrl

    readonly property string _countText: bookCount === 1 ? qsTr("1 book")
        : qsTr("%1 books").arg(Number(bookCount).toLocaleString(Qt.locale(), "f", 0))

    implicitWidth: Theme.size.libraryCard
    implicitHeight: Theme.size.libraryCardHeight
    padding: Theme.spacing.m
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    text: name

    Accessible.role: Accessible.Button
    Accessible.name: name
    Accessible.description: bookCount > 0 ? access.label + ", " + _countText : access.label

    // A held key repeats: one press, one activation.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            event.accepted = true
            if (!event.isAutoRepeat)
                root.clicked()
        }
    }

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    background: Rectangle {
        radius: Theme.radius.section
        color: root.ThemeScope.color.surface
        border.width: root.visualFocus ? Theme.size.focusRing : 0
        border.color: root.ThemeScope.color.focusRing
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacing.xs
            LibraryAccess {
                id: access
                objectName: "libraryAccess"
                type: root.type
            }
            Item { Layout.fillWidth: true }
            Label {
                objectName: "libraryBookCount"
                visible: root.bookCount > 0
                textStyle: Theme.typography.caption
                color: root.ThemeScope.color.textMuted
                text: root._countText
            }
        }
        LibraryLogo {
            objectName: "libraryLogo"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: Theme.spacing.xxs
            Layout.bottomMargin: Theme.spacing.xs
            source: root.logoUrl
            opacity: root.hovered ? 0.8 : 1
        }
        Label {
            objectName: "libraryName"
            Layout.fillWidth: true
            textStyle: Theme.typography.subheading
            color: root.hovered ? root.ThemeScope.color.accent : root.ThemeScope.color.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: root.name
        }
        Item { Layout.fillHeight: true }
    }
}
