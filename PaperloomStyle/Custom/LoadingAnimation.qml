pragma ComponentBehavior: Bound
import QtQuick
import Themes

// Three dots that grow and shrink one after another, each 300 ms behind its
// left neighbour, for as long as the item exists. Users create it through a
// Loader that is active only while they wait, so it has no start or stop.
Row {
    id: root

    property color color: Theme.primary

    spacing: 12

    Repeater {
        model: 3

        Rectangle {
            id: mainRect

            required property int index

            width: 12
            height: 12
            radius: 6
            color: root.color
            scale: 0
            transformOrigin: Item.Center

            Timer {
                interval: mainRect.index * 300
                running: true
                repeat: false
                onTriggered: animation.running = true
            }

            SequentialAnimation {
                id: animation
                running: false
                loops: Animation.Infinite
                // Up, down, then hold invisible: a 1300 ms cycle.
                NumberAnimation { target: mainRect; property: "scale"; to: 1; duration: 400 * 1.3 }
                NumberAnimation { target: mainRect; property: "scale"; to: 0; duration: 400 * 1.3 }
                NumberAnimation { target: mainRect; property: "scale"; to: 0; duration: 200 * 1.3 }
            }
        }
    }
}
