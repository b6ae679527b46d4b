pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Themes
import PaperloomStyle

// One voice in the voice picker's lists: its name over its language in a
// rounded card, and a round preview button. The card only shows; its holder
// decides whether the voice is selected, selectable, hovered and previewing,
// and answers previewRequested. From the request until the sample sounds
// the play icon pulses and the button ignores presses.
Item {
    id: root

    property string name
    property string locale
    property bool selected: false
    property bool selectable: true
    property bool hovered: false
    property bool keyboardFocused: false
    property bool previewing: false

    signal previewRequested()

    implicitHeight: 2 * (Theme.size.voiceCardBorder + Theme.spacing.s) + Theme.typography.voiceName.lineHeight
                    + Theme.size.voiceNameGap + Theme.typography.modalText.lineHeight

    Accessible.role: Accessible.RadioButton
    Accessible.name: locale !== "" ? name + ", " + locale : name
    Accessible.checked: selected

    RectangularShadow {
        anchors.fill: parent
        offset.x: 0
        offset.y: Theme.size.cardShadowOffset
        radius: card.radius
        blur: Theme.size.cardShadowBlur
        spread: 0
        color: root.ThemeScope.color.cardShadow
    }

    Rectangle {
        objectName: "cardFocusRing"
        anchors.fill: parent
        anchors.margins: -Theme.size.focusRing
        radius: card.radius + Theme.size.focusRing
        color: root.ThemeScope.color.focusRing
        border.width: 0
        visible: root.keyboardFocused
    }

    Rectangle {
        id: card
        objectName: "card"
        anchors.fill: parent
        radius: Theme.radius.card
        color: root.ThemeScope.color.surface
        border.width: Theme.size.voiceCardBorder
        border.color: root.selected || root.keyboardFocused ? root.ThemeScope.color.accent
                    : root.hovered && root.selectable ? root.ThemeScope.color.cardHover
                    : "transparent"

        Behavior on border.color {
            ColorAnimation { duration: Theme.duration.card }
        }
    }

    HoverHandler {
        objectName: "cardHoverHandler"
        cursorShape: root.selectable ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.size.voiceCardBorder + Theme.spacing.m
        anchors.rightMargin: Theme.size.voiceCardBorder + Theme.spacing.m
        spacing: Theme.spacing.s

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.size.voiceNameGap

            Label {
                objectName: "voiceName"
                Layout.fillWidth: true
                text: root.name
                textFormat: Text.PlainText
                textStyle: Theme.typography.voiceName
                color: root.ThemeScope.color.text
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            Label {
                objectName: "voiceLocale"
                Layout.fillWidth: true
                text: root.locale
                textFormat: Text.PlainText
                textStyle: Theme.typography.modalText
                color: root.ThemeScope.color.textMuted
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }

        T.AbstractButton {
            id: preview
            objectName: "previewButton"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: Theme.size.previewButton
            implicitHeight: Theme.size.previewButton
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            text: qsTr("Preview voice")
            opacity: hovered && !root.previewing ? 0.7 : 1

            Accessible.role: Accessible.Button
            Accessible.name: text

            onClicked: {
                if (!root.previewing)
                    root.previewRequested()
            }

            contentItem: Item {
                ColorImage {
                    id: previewIcon
                    objectName: "previewIcon"
                    anchors.centerIn: parent
                    width: Theme.size.previewIcon
                    height: Theme.size.previewIcon
                    sourceSize.width: Theme.size.previewIcon
                    sourceSize.height: Theme.size.previewIcon
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-play.svg"
                    color: root.ThemeScope.color.accent

                    // Runs while a preview is pending; a cycle that has begun
                    // ends at full opacity.
                    SequentialAnimation on opacity {
                        running: root.previewing
                        loops: Animation.Infinite
                        alwaysRunToEnd: true
                        NumberAnimation {
                            to: 0.3
                            duration: Math.floor(Theme.duration.pulse / 2)
                            easing.type: Easing.InOutQuad
                        }
                        NumberAnimation {
                            to: 1
                            duration: Math.floor(Theme.duration.pulse / 2)
                            easing.type: Easing.InOutQuad
                        }
                    }
                }
            }

            background: Item {
                Rectangle {
                    objectName: "previewFocusRing"
                    anchors.fill: parent
                    anchors.margins: -Theme.size.focusRing
                    radius: width / 2
                    color: "transparent"
                    border.width: Theme.size.focusRing
                    border.color: root.ThemeScope.color.focusRing
                    visible: preview.visualFocus
                }
            }

            HoverHandler {
                objectName: "previewHoverHandler"
                cursorShape: root.previewing ? Qt.BusyCursor : Qt.PointingHandCursor
            }
        }
    }
}
