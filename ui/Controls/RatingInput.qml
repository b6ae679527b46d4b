import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// Takes a rating out of five in half stars: the left half of a star gives a
// half, its right half the whole star; the stars preview what a click would
// give while the pointer is over them. The arrow keys step by halves and
// never clear; only the link does.
T.Control {
    id: root

    property real rating: 0
    readonly property real shownRating: hover.hovered ? valueAt(hover.point.position.x) : rating

    // The rating that a click at `x` (from the first star's left edge) gives;
    // points left or right of the stars count as the first or last star.
    function valueAt(x) {
        const size = Theme.size.ratingInputStar
        const index = Math.max(Math.min(Math.floor(x / size), 4), 0)
        return x - index * size < size / 2 ? index + 0.5 : index + 1
    }

    function _formatted(value) {
        return Number.isInteger(value) ? String(value) : Number(value).toFixed(1)
    }

    implicitWidth: contentItem.implicitWidth
    implicitHeight: Math.max(Theme.size.control, contentItem.implicitHeight)
    padding: 0
    focusPolicy: Qt.TabFocus
    background: null

    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Rating")
    Accessible.description: rating > 0 ? qsTr("Rated %1 out of %2").arg(_formatted(rating)).arg(5)
                                       : qsTr("Not rated")

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Right:
        case Qt.Key_Up:
            root.rating = Math.min(5, root.rating + 0.5)
            event.accepted = true
            break
        case Qt.Key_Left:
        case Qt.Key_Down:
            root.rating = Math.max(0.5, root.rating - 0.5)
            event.accepted = true
            break
        }
    }

    contentItem: RowLayout {
        spacing: 0

        Row {
            id: stars
            objectName: "ratingStars"
            Layout.alignment: Qt.AlignVCenter
            spacing: 0

            function starFill(rating, index) {
                if (rating >= index + 1)
                    return 1
                if (rating >= index + 0.5)
                    return 0.5
                return 0
            }

            Repeater {
                model: 5
                delegate: RatingStar {
                    id: star
                    required property int index
                    size: Theme.size.ratingInputStar
                    fill: stars.starFill(root.shownRating, index)

                    Rectangle {
                        objectName: "focusRing"
                        anchors.fill: parent
                        anchors.margins: -Theme.size.focusRing
                        radius: Theme.size.ratingInputRadius + Theme.size.focusRing
                        color: "transparent"
                        border.width: Theme.size.focusRing
                        border.color: root.ThemeScope.color.focusRing
                        visible: root.visualFocus
                                 && star.index === Math.max(0, Math.ceil(root.rating) - 1)
                    }
                }
            }

            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: eventPoint => {
                    root.rating = root.valueAt(eventPoint.position.x)
                    root.forceActiveFocus(Qt.MouseFocusReason)
                }
            }
        }

        Button {
            objectName: "ratingClearButton"
            variant: "link"
            text: qsTr("Clear rating")
            Layout.leftMargin: Theme.spacing.xs
            Layout.alignment: Qt.AlignVCenter
            enabled: root.rating > 0
            opacity: enabled ? 1 : 0
            onClicked: {
                root.rating = 0
                root.forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
