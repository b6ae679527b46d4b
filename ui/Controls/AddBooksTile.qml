import QtQuick
import QtQuick.Templates as T
import QtQuick.Controls.impl
import PaperloomStyle as Style
import Themes

// The tile after the last book of a list, in the place of the next cover:
// a tinted panel with a blue plus and a label naming what the page shows. It
// only emits clicked(); the page opens its own dialog. As tall as a cover of
// the same width, so it lines up with the covers beside it.
T.AbstractButton {
    id: control

    property string contentType

    implicitHeight: Math.round(width * Theme.size.coverAspect)

    text: contentType === "article" ? qsTr("Add Articles")
        : contentType === "book" ? qsTr("Add Books")
        : qsTr("Add Content")

    Accessible.role: Accessible.Button
    Accessible.name: text

    background: Rectangle {
        radius: Theme.radius.cover
        color: control.ThemeScope.color.fieldFill
        border.color: control.ThemeScope.color.focusRing
        border.width: control.visualFocus ? Theme.size.focusRing : 0
    }

    contentItem: Item {
        Column {
            anchors.centerIn: parent
            spacing: Theme.spacing.m

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Theme.size.controlSmall
                height: Theme.size.controlSmall
                radius: width / 2
                color: control.ThemeScope.color.accent

                ColorImage {
                    anchors.centerIn: parent
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
                    sourceSize.width: Theme.size.icon
                    sourceSize.height: Theme.size.icon
                    color: control.ThemeScope.color.textOnAccent
                }
            }

            Style.Label {
                anchors.horizontalCenter: parent.horizontalCenter
                textStyle: Theme.typography.textAction
                color: control.ThemeScope.color.accentReadable
                text: control.text
                wrapMode: Text.NoWrap
                elide: Text.ElideNone
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
