import QtQuick
import QtQuick.Templates as T
import Themes

// A thin pill on no track, shown while the view moves or the bar is in use,
// held 400 ms once idle and then faded out over 200 ms.
T.ScrollBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)

    padding: Theme.size.scrollBarInset
    visible: policy !== T.ScrollBar.AlwaysOff
    // About as long as the bar is thick; a bar not yet laid out (no length)
    // asks for no minimum rather than an infinite one.
    minimumSize: orientation === Qt.Horizontal ? (width > 0 ? height / width : 0)
                                               : (height > 0 ? width / height : 0)

    contentItem: Rectangle {
        implicitWidth: control.interactive ? Theme.size.scrollBar : Theme.size.scrollBarInset
        implicitHeight: control.interactive ? Theme.size.scrollBar : Theme.size.scrollBarInset
        radius: Theme.radius.pill
        color: Qt.alpha(ThemeScope.color.textMuted, control.pressed ? 0.6 : 0.4)
        opacity: 0.0
    }

    states: State {
        name: "active"
        when: control.policy === T.ScrollBar.AlwaysOn || (control.active && control.size < 1.0)
        PropertyChanges { target: control.contentItem; opacity: 1.0 }
    }

    transitions: Transition {
        from: "active"
        SequentialAnimation {
            PauseAnimation { duration: Theme.duration.slow }
            NumberAnimation { target: control.contentItem; property: "opacity"; to: 0.0; duration: Theme.duration.normal }
        }
    }
}
