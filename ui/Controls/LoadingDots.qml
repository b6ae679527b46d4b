import QtQuick
import Themes

// Three dots that grow and shrink one after another while something loads.
Item {
    id: root

    property color color: ThemeScope.color.text
    property real phase: 0

    implicitWidth: Theme.size.loadingDots
    implicitHeight: Theme.size.loadingDot

    // The scale of a dot at a point of its beat: grows over the first 40 %,
    // shrinks over the next 40 %, rests at 0 for the last 20 %.
    function scaleAt(phase: real): real {
        const t = phase - Math.floor(phase)
        const ease = x => x * x * (3 - 2 * x)
        if (t < 0.4)
            return ease(t / 0.4)
        if (t < 0.8)
            return 1 - ease((t - 0.4) / 0.4)
        return 0
    }

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: Theme.duration.bounce
        loops: Animation.Infinite
        running: root.visible
    }

    Row {
        anchors.centerIn: parent
        spacing: Theme.spacing.xxs

        Repeater {
            // Each dot's lead in seconds, left to right.
            model: [0.32, 0.16, 0]

            Rectangle {
                required property real modelData
                width: Theme.size.loadingDot
                height: width
                radius: width / 2
                color: root.color
                scale: root.scaleAt(root.phase + modelData * 1000 / Theme.duration.bounce)
            }
        }
    }
}
