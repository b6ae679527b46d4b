import QtQuick
import Themes

// Chooses a rectangle of a PDF page for an area highlight: everything but
// the area is dimmed, the area is dragged by its inside and resized by its
// corners, never leaving `bounds` (the page), and tinted with the colour
// picked for it. Escape cancels; a press no handle takes is reported, so
// that the view can conclude. The component only edits `area`.
Item {
    id: root

    property rect bounds
    property rect area
    property color color: "transparent"

    signal cancelled()
    signal pressedAway()

    focus: true

    // The area that dragging `handle` ("inner" or a corner's name) by
    // (dx, dy) makes of `start`, kept inside the bounds; an edge stops the
    // theme's icon size short of the opposite one.
    function moved(start, handle, dx, dy) {
        const minSize = Theme.size.icon
        let left = start.x
        let top = start.y
        let right = start.x + start.width
        let bottom = start.y + start.height
        if (handle === "inner") {
            const x = Math.max(bounds.x, Math.min(left + dx, bounds.x + bounds.width - start.width))
            const y = Math.max(bounds.y, Math.min(top + dy, bounds.y + bounds.height - start.height))
            return Qt.rect(x, y, start.width, start.height)
        }
        if (handle.endsWith("Left"))
            left = Math.max(bounds.x, Math.min(left + dx, right - minSize))
        else
            right = Math.min(bounds.x + bounds.width, Math.max(right + dx, left + minSize))
        if (handle.startsWith("top"))
            top = Math.max(bounds.y, Math.min(top + dy, bottom - minSize))
        else
            bottom = Math.min(bounds.y + bounds.height, Math.max(bottom + dy, top + minSize))
        return Qt.rect(left, top, right - left, bottom - top)
    }

    Keys.onEscapePressed: event => {
        event.accepted = true
        root.cancelled()
    }

    QtObject {
        id: d
        readonly property int cornerSide: 7
        readonly property int cornerRoom: 4
        property rect startArea
    }

    component Handle: MouseArea {
        property Item space
        property point pressedAt
        signal began()
        signal dragged(real dx, real dy)

        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            pressedAt = mapToItem(space, mouse.x, mouse.y)
            began()
        }
        onPositionChanged: mouse => {
            if (!pressed)
                return
            const at = mapToItem(space, mouse.x, mouse.y)
            dragged(at.x - pressedAt.x, at.y - pressedAt.y)
        }
    }

    // Every press the handles leave, and every wheel turn, stops here: the
    // page beneath must neither take them nor scroll meanwhile.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => {
            mouse.accepted = true
            root.pressedAway()
        }
        onWheel: wheel => wheel.accepted = true
    }

    Rectangle {
        color: root.ThemeScope.color.overlay
        x: 0
        y: 0
        width: root.width
        height: Math.max(0, root.area.y)
    }
    Rectangle {
        color: root.ThemeScope.color.overlay
        x: 0
        y: root.area.y + root.area.height
        width: root.width
        height: Math.max(0, root.height - y)
    }
    Rectangle {
        color: root.ThemeScope.color.overlay
        x: 0
        y: root.area.y
        width: Math.max(0, root.area.x)
        height: root.area.height
    }
    Rectangle {
        color: root.ThemeScope.color.overlay
        x: root.area.x + root.area.width
        y: root.area.y
        width: Math.max(0, root.width - x)
        height: root.area.height
    }

    Item {
        id: box
        objectName: "areaSelectBox"
        x: root.area.x
        y: root.area.y
        width: root.area.width
        height: root.area.height

        Rectangle {
            objectName: "areaSelectTint"
            anchors.fill: parent
            color: root.color
            opacity: 0.5
            visible: root.color.a > 0
        }

        Handle {
            objectName: "areaSelect_inner"
            anchors.fill: parent
            space: root
            cursorShape: Qt.SizeAllCursor
            onBegan: d.startArea = root.area
            onDragged: (dx, dy) => root.area = root.moved(d.startArea, "inner", dx, dy)
        }

        Repeater {
            model: ["topLeft", "topRight", "bottomLeft", "bottomRight"]

            Handle {
                id: corner
                required property string modelData
                readonly property real side: d.cornerSide + 2 * d.cornerRoom

                objectName: "areaSelect_" + modelData
                space: root
                width: side
                height: side
                x: (modelData.endsWith("Left") ? 0 : box.width) - side / 2
                y: (modelData.startsWith("top") ? 0 : box.height) - side / 2
                cursorShape: modelData === "topLeft" || modelData === "bottomRight"
                             ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor
                onBegan: d.startArea = root.area
                onDragged: (dx, dy) => root.area = root.moved(d.startArea, corner.modelData, dx, dy)

                Rectangle {
                    anchors.centerIn: parent
                    width: d.cornerSide
                    height: d.cornerSide
                    color: root.ThemeScope.color.accent
                }
            }
        }
    }
}
