import QtQuick
import PaperloomStyle as Style
import Themes

// The outline "Download" button with the download's progress in a ring
// before its text while the progress lies strictly between 0 and 1. It holds
// no logic: users bind `progress` and decide what a click does. Unbound, it
// shows a nearly closed ring.
Style.Button {
    id: control

    property real progress: 0.99

    text: qsTr("Download")
    variant: "outline"
    loadingAnimationWidth: Theme.size.icon
    loadingAnimationHeight: Theme.size.icon
    // The ring stands where the style puts its loading animation, but the
    // button is not loading: the text stays beside it. NaN and values out
    // of range fail both tests and show no ring.
    loadingComponent.active: control.progress > 0 && control.progress < 1
    loadingComponent.sourceComponent: CircularProgressIndicator {
        objectName: "downloadProgressRing"
        width: control.loadingAnimationWidth
        height: control.loadingAnimationHeight
        progress: control.progress
    }

    Accessible.role: Accessible.Button
    Accessible.name: control.text
}
