import QtQuick
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// A round sample of a pair of reading colours: "Aa" in `ink` on a disc of
// `paper`. A split swatch shows a second pair over its top-left half, cut
// along the diagonal from the top-right to the bottom-left corner. It only
// reports clicks: the owner says whether it is the chosen one. Its text is
// never drawn; it names the swatch for screen readers.
T.AbstractButton {
    id: root

    property color paper
    property color ink
    property bool link: false
    property bool selected: false
    property bool bordered: false
    property bool split: false
    property color secondPaper
    property color secondInk

    implicitWidth: Theme.size.colorSwatch
    implicitHeight: Theme.size.colorSwatch
    padding: 0
    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    // A screen reader hears which one is chosen from the button's own
    // check (Qt Quick puts the button's state over whatever its Accessible
    // says as a screen reader comes). A click says it was chosen; whether it
    // is stays the owner's, and the check follows `selected` again.
    checkable: true
    checked: selected
    onToggled: checked = Qt.binding(() => root.selected)

    Accessible.role: Accessible.Button
    Accessible.name: text

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    background: Item {
        // Outside the control, under the disc: only a band around it shows.
        Rectangle {
            anchors.fill: parent
            anchors.margins: -Theme.size.focusRing
            radius: width / 2
            color: root.ThemeScope.color.focusRing
            visible: root.visualFocus
        }

        // The chosen one wears a ring of the accent a little way out, plain
        // to see on every paper (the disc's own edge is a hairline).
        Rectangle {
            objectName: "chosenRing"
            anchors.fill: parent
            anchors.margins: -3
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: root.ThemeScope.color.accent
            visible: root.selected && !root.visualFocus
        }

        Rectangle {
            objectName: "swatch"
            anchors.fill: parent
            radius: width / 2
            color: root.paper
            border.width: Theme.size.border
            border.color: root.selected ? root.ThemeScope.color.accent
                        : root.bordered ? root.ThemeScope.color.border
                        : "transparent"
        }
    }

    contentItem: Item {
        id: face

        Label {
            objectName: "sample"
            anchors.centerIn: parent
            text: "Aa"
            textStyle: Theme.typography.settingOption
            color: root.ink
            font.underline: root.link
        }

        // The top-left half: a strip turned 45° whose long side lies on the
        // diagonal clips an upright copy of the face. The second paper is a
        // disc inset by the border inside that clip, so the cut is the clip's
        // straight edge and the border ring stays whole.
        Item {
            objectName: "secondHalf"
            visible: root.split
            clip: true
            transformOrigin: Item.TopLeft
            rotation: 45
            x: face.width / 2
            y: -face.width / 2
            width: face.width / Math.SQRT2
            height: face.width * Math.SQRT2

            Item {
                x: 0
                y: face.width / Math.SQRT2
                width: face.width
                height: face.height
                transformOrigin: Item.TopLeft
                rotation: -45

                Rectangle {
                    objectName: "secondPaper"
                    visible: root.split
                    x: Theme.size.border
                    y: Theme.size.border
                    width: parent.width - 2 * Theme.size.border
                    height: parent.height - 2 * Theme.size.border
                    radius: width / 2
                    color: root.secondPaper
                    antialiasing: true
                }

                Label {
                    objectName: "secondSample"
                    anchors.centerIn: parent
                    text: "Aa"
                    textStyle: Theme.typography.settingOption
                    color: root.secondInk
                }
            }
        }
    }
}
