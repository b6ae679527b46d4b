import QtQuick
import Controls

// Holds a book view's highlight menu, which exists only while shown: each
// opening makes a fresh menu and pops it up at `positionInWindow`, fitted
// inside the loader's parent item; once it has closed it is dropped on the
// next pass of the event loop, after every handler of `closed()` has read
// it. The view sets the point, wires itself to `item` and calls
// `openMenu()` or `openForExistingHighlight()`.
Loader {
    id: loader

    property point positionInWindow: Qt.point(0, 0)
    property real highlightedRowTopInViewY: 0
    property color initColor: "transparent"
    property bool playButtonVisible: true
    property bool playButtonEnabled: true
    property bool textActionsVisible: true
    property bool areaHighlightVisible: false
    property bool areaMode: false
    required property ListModel highlightColorsModel

    // Emitted by the owning view itself, where the selection's place is known.
    signal requestMenuForNewHighlight()
    signal highlightColorsRequested()

    active: false
    asynchronous: false

    function openMenu() {
        highlightColorsRequested()
        active = true
    }

    function openForExistingHighlight() {
        if (active)
            active = false
        const once = function () {
            loader.loaded.disconnect(once)
            if (loader.item)
                loader.item.setHighlightEditingMode()
        }
        loader.loaded.connect(once)
        openMenu()
    }

    // Fits the point inside the parent item, in place, and answers it.
    function correctPositionOnTableView() {
        const menu = item
        const host = parent
        const w = menu ? menu.implicitWidth : 0
        const h = menu ? menu.implicitHeight : 0
        // Each step is written into the property as it is made: views read
        // the property afterwards rather than the answer.
        const setX = x => positionInWindow = Qt.point(x, positionInWindow.y)
        const setY = y => positionInWindow = Qt.point(positionInWindow.x, y)
        if (menu && host) {
            if (positionInWindow.x + w > host.width)
                setX(host.width - w)
            if (positionInWindow.y + h > host.height)
                setY(highlightedRowTopInViewY - h)
            if (positionInWindow.y + h > host.height)
                setY(host.height - h)
        }
        setX(Math.max(0, positionInWindow.x))
        setY(Math.max(0, positionInWindow.y))
        return positionInWindow
    }

    function setInitColor(color) {
        initColor = color
    }

    sourceComponent: TextHighlightMenu {
        colorsModel: loader.highlightColorsModel
        initColor: loader.initColor
        playButtonVisible: loader.playButtonVisible
        playButtonEnabled: loader.playButtonEnabled
        areaHighlightVisible: loader.areaHighlightVisible
        areaMode: loader.areaMode
        textActionsVisible: loader.textActionsVisible
    }

    onLoaded: item.popup(loader.parent, loader.correctPositionOnTableView())

    Connections {
        target: loader.item
        ignoreUnknownSignals: true

        function onClosed() {
            // The views read the menu in their own handlers of closed(), so
            // it goes on the next pass; and only if it is still the menu that
            // closed, and has not been opened again meanwhile.
            const menu = loader.item
            Qt.callLater(function () {
                if (loader.active && loader.item === menu && menu && !menu.opened && !menu.visible)
                    loader.active = false
            })
        }

        function onColorPickerTriggered() {
            const p = loader.correctPositionOnTableView()
            loader.item.x = p.x
            loader.item.y = p.y
        }
    }
}
