import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// The frame of one reader side panel: gives its content the shape that the
// reader's ReaderPanels decide (docked beside the book, expanded over it, or
// floating over it in its dock's shape), keeps pointer input on the panel
// from reaching the book, and carries the dock's resize edge and the chip
// that moves the panel between its shapes. A drag moves only the panel; the
// dock's width, and with it the book's layout, changes once, on release.
FocusScope {
    id: root

    required property ReaderPanels panels
    required property string panel
    property real headerCenterY: Theme.spacing.xs + Theme.size.toolButton / 2
    default property alias content: contentArea.data

    readonly property string side: panels.sideOf(panel)
    readonly property bool shown: panels.isShown(panel)
    readonly property bool docked: panels.docked
    readonly property bool floating: !docked && panels.floats(panel)
    readonly property bool edged: docked || floating
    readonly property real panelWidth: d.dragWidth >= 0 ? d.dragWidth
                                                         : (side === "left" ? panels.leftWidth : panels.rightWidth)
    readonly property alias contentArea: contentArea

    readonly property real _parentWidth: parent ? parent.width : 0
    readonly property real _parentHeight: parent ? parent.height : 0

    visible: shown
    x: docked && side !== "left" ? _parentWidth - (panelWidth + panels.gap) : 0
    y: panels.top
    width: docked ? panelWidth + panels.gap : _parentWidth
    height: _parentHeight - panels.top

    Accessible.role: Accessible.Pane
    // Named for what it holds: the panel takes the keys as it opens over
    // the book, and a screen reader says where they went.
    Accessible.name: panel === "contents" ? qsTr("Contents")
                   : panel === "highlights" ? qsTr("Highlights")
                   : panel === "search" ? qsTr("Search")
                   : ""

    onShownChanged: {
        d.noteOpener()
        d.handBack()
        d.takeFocusIfCovering()
    }
    onDockedChanged: d.takeFocusIfCovering()
    Component.onCompleted: {
        d.noteOpener()
        d.takeFocusIfCovering()
    }

    // Escape puts the panel away and gives the keys back to the control
    // they were on as it opened (the header's button it was opened by), as
    // the settings sheet does; the readers' own hand-over to the book then
    // finds the keys placed already. Opened otherwise (Ctrl+F from the
    // page, a click), or with that control gone, the reader's hand-over
    // decides.
    Keys.onEscapePressed: event => {
        d.escaping = true
        panels.close(panel)
        d.escaping = false
        event.accepted = true
    }

    QtObject {
        id: d

        property real dragWidth: -1
        property real dragStartX: 0
        property real dragStartWidth: 0
        readonly property real panelX: !root.edged ? 0
                                       : root.docked ? (root.side === "left" ? 0 : root.panels.gap)
                                       : (root.side === "left" ? 0 : root.width - root.panelWidth)

        // What held the keys as the panel was shown, outside it, where they
        // had come by keys (a control wearing its ring, as the header's
        // buttons do once Tab reaches them).
        property Item opener: null
        property bool escaping: false

        function holds(item) {
            for (let at = item; at; at = at.parent) {
                if (at === root)
                    return true
            }
            return false
        }
        function noteOpener() {
            if (!root.shown)
                return
            const window = root.Window.window
            const focused = window ? window.activeFocusItem : null
            d.opener = focused && !d.holds(focused) && focused.parent !== null && focused.visualFocus === true
                       ? focused : null
        }
        function handBack() {
            const opener = d.opener
            if (root.shown)
                return
            d.opener = null
            if (d.escaping && opener && opener.visible && opener.enabled && !d.holds(opener))
                opener.forceActiveFocus(Qt.TabFocusReason)
        }

        // An expanded or floating panel takes the keyboard from the book;
        // a docked one leaves focus where the reader puts it.
        function takeFocusIfCovering() {
            if (root.shown && !root.docked)
                root.forceActiveFocus()
        }
        function clamp(width) {
            const limited = Math.min(Math.max(root.panels.minWidth, width), root.panels.maxDragWidth(root.side))
            return Math.floor(limited + 0.5)
        }
        // Away from the panel's own side is wider, whichever side it is on.
        function widthAt(x) {
            const delta = root.side === "left" ? x - dragStartX : dragStartX - x
            return clamp(dragStartWidth + delta)
        }
    }

    // Beside a floating panel: the book and the footer under it neither
    // take presses nor light up, and a click puts every panel away.
    MouseArea {
        objectName: "panelDismissArea"
        visible: root.floating
        x: root.side === "left" ? root.panelWidth : 0
        width: root.width - root.panelWidth
        height: root.height
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: root.panels.closeAll()
    }

    RectangularShadow {
        objectName: "panelShadow"
        visible: root.edged
        x: d.panelX
        width: panelBackground.width
        height: root.height
        offset: Qt.vector2d(0, Theme.size.panelShadowOffset)
        blur: Theme.size.panelShadowBlur
        radius: Theme.radius.dock
        color: root.ThemeScope.color.panelShadow
    }

    // Only the inner corners are round: a fill wider by its radius, its
    // outer corners clipped away (this Qt has no per-corner radii).
    Item {
        id: panelBackground
        objectName: "panelBackground"
        x: d.panelX
        width: root.edged ? root.panelWidth : root.width
        height: root.height
        clip: root.edged

        Rectangle {
            objectName: "panelFill"
            x: root.edged && root.side !== "left" ? 0 : -radius
            width: parent.width + radius
            height: parent.height
            radius: root.edged ? Theme.radius.dock : 0
            color: root.ThemeScope.color.surface
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }

        Item {
            id: contentArea
            objectName: "panelContentArea"
            anchors.fill: parent
        }
    }

    Item {
        id: edge
        objectName: "panelEdge"
        visible: root.docked || (root.floating && root.panels.canDock)
        x: root.side === "left" ? root.panelWidth : d.panelX - width
        width: Theme.size.dockEdge
        height: root.height
        // Hidden, it drops out of the Tab chain by itself.
        activeFocusOnTab: true

        Accessible.role: Accessible.Separator
        Accessible.name: qsTr("Resize panel")

        Rectangle {
            anchors.fill: parent
            visible: edge.activeFocus
            color: root.ThemeScope.color.focusRing
        }

        Keys.onPressed: event => {
            const base = root.side === "left" ? root.panels.leftWidth : root.panels.rightWidth
            const growKey = root.side === "left" ? Qt.Key_Right : Qt.Key_Left
            const shrinkKey = root.side === "left" ? Qt.Key_Left : Qt.Key_Right
            let next
            if (event.key === growKey)
                next = base + Theme.spacing.m
            else if (event.key === shrinkKey)
                next = base - Theme.spacing.m
            else if (event.key === Qt.Key_Home)
                next = root.panels.minWidth
            else if (event.key === Qt.Key_End)
                next = root.panels.maxDragWidth(root.side)
            else
                return
            root.panels.setWidth(root.side, d.clamp(next))
            event.accepted = true
        }

        MouseArea {
            objectName: "panelEdgeArea"
            anchors.fill: parent
            cursorShape: Qt.SplitHCursor

            function parentX(mouseX) {
                return root.parent ? mapToItem(root.parent, mouseX, 0).x : mouseX
            }
            onPressed: mouse => {
                d.dragStartX = parentX(mouse.x)
                d.dragStartWidth = root.panelWidth
                d.dragWidth = d.dragStartWidth
            }
            onPositionChanged: mouse => {
                if (pressed)
                    d.dragWidth = d.widthAt(parentX(mouse.x))
            }
            onReleased: mouse => {
                const width = d.widthAt(parentX(mouse.x))
                d.dragWidth = -1
                if (width !== d.dragStartWidth)
                    root.panels.setWidth(root.side, width)
            }
            onCanceled: d.dragWidth = -1
            onDoubleClicked: root.panels.setFraction(root.side, root.panels.defaultFraction)
        }
    }

    T.AbstractButton {
        id: chip
        objectName: "panelModeToggle"

        property bool _toolTipDismissed: false
        readonly property real sideLength: root.edged ? Theme.size.dockChip : Theme.size.toolButton
        readonly property bool floats: root.panels.floats(root.panel)

        z: 1
        visible: root.docked || root.panels.canDock
        width: sideLength
        height: sideLength
        x: !root.edged ? root.width - Theme.spacing.l - sideLength
           : root.side === "left" ? root.panelWidth - Theme.spacing.m
           : d.panelX + Theme.spacing.m - sideLength
        y: root.edged ? Theme.spacing.xs : Math.floor(root.headerCenterY - sideLength / 2 + 0.5)
        padding: 0
        hoverEnabled: true
        focusPolicy: Qt.TabFocus
        text: root.docked ? (floats ? qsTr("Show panel over the book") : qsTr("Expand panel"))
                          : qsTr("Dock panel beside the book")
        readonly property url iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/"
                                          + (root.docked ? (floats ? "panel-overlay.svg" : "panel-expand.svg")
                                                         : (floats ? "panel-beside.svg" : "panel-dock.svg"))

        Accessible.role: Accessible.Button
        Accessible.name: text

        ToolTip.text: text
        ToolTip.delay: Theme.duration.slow
        ToolTip.visible: hovered && !_toolTipDismissed

        onPressed: _toolTipDismissed = true
        onHoveredChanged: {
            if (!hovered)
                _toolTipDismissed = false
        }
        onClicked: root.panels.setLayout(root.docked ? "expanded" : "docked", root.side)

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        background: Item {
            RectangularShadow {
                anchors.fill: parent
                visible: root.edged
                offset: Qt.vector2d(0, Theme.size.panelShadowOffset)
                blur: Theme.size.panelShadowBlur
                radius: Theme.radius.tool
                color: root.ThemeScope.color.panelShadow
            }
            Rectangle {
                objectName: "panelModeToggleFace"
                anchors.fill: parent
                radius: Theme.radius.tool
                color: root.ThemeScope.color.surface
                border.color: root.ThemeScope.color.border
                border.width: root.edged ? 0 : Theme.size.border
            }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -Theme.size.focusRing
                visible: chip.visualFocus
                radius: Theme.radius.tool + Theme.size.focusRing
                color: "transparent"
                border.width: Theme.size.focusRing
                border.color: root.ThemeScope.color.focusRing
            }
        }

        contentItem: Item {
            ColorImage {
                objectName: "panelModeToggleIcon"
                readonly property int side: root.edged ? Theme.size.dockChipIcon : Theme.size.icon
                anchors.centerIn: parent
                width: side
                height: side
                sourceSize: Qt.size(side, side)
                source: chip.iconSource
                color: chip.hovered || chip.visualFocus ? root.ThemeScope.color.accent : root.ThemeScope.color.text
            }
        }
    }
}
