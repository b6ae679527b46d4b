import QtQuick
import Themes

// A read-only rating out of five, in half stars.
Row {
    id: root

    property real rating: 0
    property int starSize: Theme.size.ratingStar

    // 1 when the rating covers the whole star, 0.5 when it reaches its
    // middle, else 0; a rating that is not a number fills nothing.
    function starFill(rating, index) {
        if (rating >= index + 1)
            return 1
        if (rating >= index + 0.5)
            return 0.5
        return 0
    }

    // Always with a full stop, whatever the locale: "4", "4.5".
    function formatted(rating) {
        return Number.isInteger(rating) ? String(rating) : Number(rating).toFixed(1)
    }

    spacing: Theme.spacing.xxs

    Accessible.role: Accessible.Graphic
    Accessible.name: rating > 0 ? qsTr("Rated %1 out of %2").arg(formatted(rating)).arg(5)
                                : qsTr("Not rated")

    Repeater {
        model: 5
        delegate: RatingStar {
            required property int index
            size: root.starSize
            fill: root.starFill(root.rating, index)
        }
    }
}
