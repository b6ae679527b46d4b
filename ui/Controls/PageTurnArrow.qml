import QtQuick
import Themes

// A page-turn arrow at the book's edge, for every reader. In full screen
// it is drawn only while the pointer is on it or the keys came to it (its
// ring round the arrow): a Tab stop is never one that cannot be seen. An
// arrow that holds the keys only as its view's focus (a PDF's next arrow)
// stays hidden.
DetailsActionButton {
    property bool fullScreen: false

    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
    icon.color: enabled && hovered ? Theme.primary : Theme.secondary
    opacity: fullScreen && !hovered && !visualFocus ? 0 : 1
    width: 16
}
