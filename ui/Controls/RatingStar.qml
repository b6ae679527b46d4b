import QtQuick
import QtQuick.Controls.impl
import PaperloomStyle
import Themes

// One star of a rating: a grey star with a yellow copy over it, clipped to
// the left `fill` share, so half stars need no second drawing.
Item {
    id: star

    property int size: Theme.size.ratingStar
    property real fill: 0

    implicitWidth: size
    implicitHeight: size

    ColorImage {
        objectName: "starBase"
        anchors.fill: parent
        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/star-solid.svg"
        sourceSize.width: star.size
        sourceSize.height: star.size
        color: star.ThemeScope.color.ratingStar
    }

    Item {
        objectName: "starFillClip"
        x: 0
        y: 0
        width: star.size * star.fill
        height: star.size
        clip: true
        visible: star.fill > 0

        ColorImage {
            objectName: "starFill"
            width: star.size
            height: star.size
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/star-solid.svg"
            sourceSize.width: star.size
            sourceSize.height: star.size
            color: star.ThemeScope.color.ratingStarFill
        }
    }
}
