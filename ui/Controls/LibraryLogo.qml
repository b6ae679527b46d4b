import QtQuick
import QtQuick.Window
import QtQuick.Controls.impl
import Themes

// A lending library's logo fitted in a square, or two grey books on the
// placeholder colour while there is none, while it loads and when it fails.
Rectangle {
    id: root

    property string source

    implicitWidth: Theme.size.libraryLogo
    implicitHeight: Theme.size.libraryLogo
    color: ThemeScope.color.logoPlaceholder
    Accessible.ignored: true

    Image {
        id: picture
        objectName: "libraryLogoPicture"
        anchors.fill: parent
        // Asked for only once laid out: a 0×0 source size means the full
        // size, which would decode a large logo whole. Bound to the source
        // size rather than to the item's, so the request never goes out
        // before the size it is to be decoded at; and set a moment after
        // it, since the size's own reload, made in the same turn, asked for
        // the picture a second time while the first was on its way.
        Binding on source {
            value: picture.sourceSize.width > 0 && picture.sourceSize.height > 0 ? root.source : ""
            delayed: true
        }
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        smooth: true
        mipmap: true
        sourceSize: Qt.size(Math.ceil(width * Screen.devicePixelRatio),
                            Math.ceil(height * Screen.devicePixelRatio))
    }

    ColorImage {
        objectName: "libraryLogoIcon"
        anchors.centerIn: parent
        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/two-books.svg"
        color: root.ThemeScope.color.logoPlaceholderIcon
        readonly property int side: Math.trunc(Math.min(Theme.size.libraryLogoIcon, root.width / 2))
        sourceSize: Qt.size(side, side)
        visible: picture.status !== Image.Ready
    }
}
