import QtQuick
import Themes

// Keeps what has the keyboard inside a view of books in sight: a control of
// the page top, a book, the add tile or a button under the books, reached by
// Tab while the view is scrolled away from it, scrolls the view as little
// as it takes to show it whole (with the room of its focus ring), the page
// top's controls up to the view's top.
QtObject {
    id: keeper

    required property Flickable view
    // What the view brings into sight by itself.
    property var leaves: item => false

    readonly property Connections _window: Connections {
        target: keeper.view ? keeper.view.Window.window : null
        function onActiveFocusItemChanged() { keeper.keepInSight() }
    }

    function keepInSight() {
        // A view on its way out hears the window still.
        if (!keeper.view || !keeper.view.contentItem)
            return
        const window = keeper.view.Window.window
        const item = window ? window.activeFocusItem : null
        if (!item || item === keeper.view || !keeper.view.visible || keeper.leaves(item))
            return
        const content = keeper.view.contentItem
        let inside = false
        for (let it = item.parent; it; it = it.parent) {
            if (it === content) {
                inside = true
                break
            }
        }
        if (!inside)
            return
        const place = item.mapToItem(content, 0, 0, item.width, item.height)
        keeper.intoSight(place.y - Theme.size.focusRing, place.y + place.height + Theme.size.focusRing)
    }

    // Scrolls as little as it takes for the stretch of content from `top`
    // to `bottom` to show whole; the top wins where both cannot.
    function intoSight(top, bottom) {
        const view = keeper.view
        const first = view.originY - view.topMargin
        const last = Math.max(first, view.originY + view.contentHeight + view.bottomMargin - view.height)
        let y = view.contentY
        if (bottom > y + view.height)
            y = bottom - view.height
        if (top < y)
            y = top
        y = Math.max(first, Math.min(last, y))
        if (y !== view.contentY)
            view.contentY = y
    }
}
