import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import Themes

// One shelf as a row that opens and closes: a header with the shelf's name
// and count over a row of its books that two arrows page through. The page
// keeps which rows are open and flips `expanded` on `toggled()`.
Item {
    id: root

    property string title
    property int count: -1
    property bool expanded: false
    property bool collapsible: true
    property real inset: Theme.spacing.l
    property alias model: books.model
    property alias delegate: books.delegate
    property alias footer: books.footer
    readonly property alias view: books
    property bool hasMenu: false
    property bool viewAllShown: true
    property bool smart: false

    signal toggled()
    signal viewAllClicked()
    signal menuRequested(Item button)
    // The keyboard came into the row (its header or its books): the page
    // that holds the row brings it into view.
    signal keyboardEntered()
    // The keyboard is in the row, on its header or its books.
    readonly property bool keyboardInside: toggle.activeFocus || books.activeFocus

    // Gives the keyboard to the row's card of the book of that local id,
    // made current and brought into sight; answers whether the open row
    // holds that book.
    function focusBook(localId) {
        const model = books.model
        const row = expanded && model && typeof model.rowForLocalId === "function" ? model.rowForLocalId(localId) : -1
        if (row < 0)
            return false
        // Placed first: the books taking the keyboard start at the first
        // one in sight.
        books.positionViewAtIndex(row, ListView.Contain)
        books.currentIndex = row
        books.forceActiveFocus(Qt.OtherFocusReason)
        return true
    }

    // The keyboard into the open row's books, at the one it was on.
    function _keysToBooks() {
        if (!expanded || books.count <= 0)
            return false
        if (books.currentItem)
            books.currentItem.focus = true
        books.forceActiveFocus(Qt.TabFocusReason)
        return true
    }

    // Shift+Tab from what has the keyboard in the row's books: from what
    // follows the books (the add tile) to the current book, from a book out
    // of the list. Answers whether it moved the keyboard; a tile in the
    // list that takes Shift+Tab itself asks it.
    function backIntoBooks() {
        const window = books.Window.window
        return books.backFrom(window ? window.activeFocusItem : null)
    }

    function _within(item, holder) {
        for (let it = item; it; it = it.parent) {
            if (it === holder)
                return true
        }
        return false
    }

    implicitHeight: expanded ? Theme.size.shelfHeader + Theme.size.shelfBooks : Theme.size.shelfHeader
    Behavior on implicitHeight { NumberAnimation { duration: Theme.duration.fast; easing.type: Easing.Linear } }

    Accessible.role: Accessible.Grouping
    Accessible.name: title

    HoverHandler { id: rowHover }

    component ShelfNavButton: T.AbstractButton {
        id: nav
        property bool leading: false
        implicitWidth: Theme.size.shelfNav
        implicitHeight: Theme.size.controlTiny
        focusPolicy: Qt.NoFocus
        opacity: enabled ? 1 : 0.4
        Accessible.role: Accessible.Button
        Accessible.name: leading ? qsTr("Previous books") : qsTr("Next books")
        contentItem: ColorImage {
            source: nav.leading ? "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-left-regular.svg"
                                : "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-right-regular.svg"
            sourceSize.height: Theme.size.shelfNav
            fillMode: Image.Pad
            color: nav.enabled ? nav.ThemeScope.color.accentReadable : nav.ThemeScope.color.textMuted
        }
        HoverHandler {
            enabled: nav.enabled
            cursorShape: Qt.PointingHandCursor
        }
    }

    RowLayout {
        id: header
        width: root.width
        height: Theme.size.shelfHeader
        spacing: Theme.spacing.l

        T.AbstractButton {
            id: toggle
            objectName: "shelfToggle"
            Layout.fillWidth: true
            Layout.fillHeight: true
            enabled: root.collapsible
            text: root.title
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.Button
            Accessible.name: root.expanded ? qsTr("Close %1").arg(root.title) : qsTr("Open %1").arg(root.title)
            onClicked: root.toggled()
            onActiveFocusChanged: {
                if (activeFocus)
                    root.keyboardEntered()
            }
            Keys.onDownPressed: event => { event.accepted = root._keysToBooks() }
            Keys.onRightPressed: event => {
                event.accepted = viewAll.visible
                if (viewAll.visible)
                    viewAll.forceActiveFocus(Qt.TabFocusReason)
            }

            HoverHandler {
                enabled: root.collapsible
                cursorShape: Qt.PointingHandCursor
            }

            contentItem: RowLayout {
                spacing: Theme.spacing.m

                ColorImage {
                    objectName: "shelfTriangle"
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-triangle.svg"
                    sourceSize.height: Theme.size.shelfToggle
                    color: root.collapsible ? root.ThemeScope.color.accent : root.ThemeScope.color.textMuted
                    rotation: root.expanded ? 90 : 0
                    Behavior on rotation { NumberAnimation { duration: Theme.duration.fast; easing.type: Easing.Linear } }
                }
                Label {
                    id: titleLabel
                    objectName: "shelfTitle"
                    Layout.fillWidth: true
                    // Whole pixels: text measured in fractions would be
                    // elided when the layout rounds its width down.
                    Layout.maximumWidth: Math.ceil(implicitWidth)
                    text: root.title
                    textFormat: Text.PlainText
                    textStyle: Theme.typography.shelfTitle
                    color: root.ThemeScope.color.text
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    font.underline: toggle.visualFocus
                }
                ColorImage {
                    objectName: "smartShelfIcon"
                    visible: root.smart
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/sparkles-solid.svg"
                    sourceSize.height: Theme.size.smartShelfIcon
                    color: root.ThemeScope.color.textMuted
                    Accessible.role: Accessible.Graphic
                    Accessible.name: qsTr("Smart Shelf")
                }
                Label {
                    objectName: "shelfCount"
                    visible: root.count >= 0
                    text: String(root.count)
                    textStyle: Theme.typography.count
                    color: root.ThemeScope.color.textMuted
                }
                IconButton {
                    id: menuButton
                    objectName: "shelfMenuButton"
                    visible: root.hasMenu
                    flat: true
                    text: qsTr("More actions")
                    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-ellipsis.svg"
                    opacity: root.expanded || rowHover.hovered || visualFocus ? 1 : 0
                    onClicked: root.menuRequested(menuButton)
                }
                Item { Layout.fillWidth: true }
            }
        }

        Button {
            id: viewAll
            objectName: "viewAllButton"
            visible: root.viewAllShown
            variant: "secondary"
            size: "tiny"
            text: qsTr("View all")
            opacity: root.expanded || rowHover.hovered || visualFocus ? 1 : 0
            onClicked: root.viewAllClicked()
            // Down goes into the books under it, Left to the row's title.
            Keys.onDownPressed: event => { event.accepted = root._keysToBooks() }
            Keys.onLeftPressed: event => {
                event.accepted = toggle.enabled
                if (toggle.enabled)
                    toggle.forceActiveFocus(Qt.TabFocusReason)
            }
        }
        ShelfNavButton {
            leading: true
            visible: root.expanded
            enabled: !books.atStart
            onClicked: books.back()
            onDoubleClicked: books.toStart()
        }
        ShelfNavButton {
            visible: root.expanded
            enabled: !books.atEnd
            onClicked: books.forward()
            onDoubleClicked: books.toEnd()
        }
    }

    Item {
        objectName: "shelfBooksArea"
        x: -root.inset
        y: Theme.size.shelfHeader
        width: root.width + 2 * root.inset
        height: root.height - y
        visible: height > 0
        clip: true

        PagedListView {
            id: books
            objectName: "shelfBooks"
            y: Theme.spacing.xs
            width: parent.width
            height: Theme.size.shelfBooks - y
            leftMargin: root.inset
            rightMargin: root.inset
            spacing: Theme.spacing.l
            itemWidth: Theme.size.bookColumn
            Accessible.role: Accessible.List
            Accessible.name: root.title

            // The books take the keyboard by Tab once the row is open; the
            // arrows move along them, the current one kept in view, and
            // Return, Enter or Space opens it. Qt refuses to take the tab
            // stop from the item holding the keyboard (the shelves reloading
            // or the page going), so it is kept while the books have it.
            activeFocusOnTab: (root.expanded && count > 0) || activeFocus
            keyNavigationEnabled: true
            // The keyboard starts at the first book in sight when the current
            // one is out of it (books added later push it along) or unset.
            onActiveFocusChanged: {
                // Leaving, the list's focus goes back to its current book:
                // the list is one stop, and the next time Tab reaches it
                // the keys come to a book, not to the tile after the books
                // that Tab went on to last.
                if (!activeFocus && currentItem)
                    currentItem.focus = true
                if (!activeFocus || count <= 0)
                    return
                root.keyboardEntered()
                const item = currentItem
                if (!item || item.x < contentX || item.x + item.width > contentX + width) {
                    const index = indexAt(contentX + leftMargin + 1, 1)
                    currentIndex = index >= 0 ? index : 0
                }
                positionViewAtIndex(currentIndex, ListView.Contain)
            }
            onCurrentIndexChanged: {
                if (activeFocus)
                    positionViewAtIndex(currentIndex, ListView.Contain)
            }
            // Shift+Tab goes back as Tab came: from what follows the books
            // in the list (the add tile) to the current book, and from a
            // book out of the list. Left to Qt, it stopped at the list,
            // which holds the keys already, and went nowhere.
            Keys.onBacktabPressed: event => { event.accepted = root.backIntoBooks() }
            function backFrom(item) {
                if (item && item !== books && root._within(item, books) && count > 0
                        && !(books.currentItem && root._within(item, books.currentItem))) {
                    // None current yet: the first book in sight.
                    if (!books.currentItem) {
                        const index = indexAt(contentX + leftMargin + 1, 1)
                        currentIndex = index >= 0 ? index : 0
                    }
                    if (books.currentItem) {
                        books.currentItem.forceActiveFocus(Qt.BacktabFocusReason)
                        // The list holds the keys already, so its own
                        // taking of them does not run: the book is brought
                        // into sight here (the tile had scrolled the row to
                        // its end), with its ring, and its card stays made
                        // for its details to hand the keys back to.
                        positionViewAtIndex(currentIndex, ListView.Contain)
                        return true
                    }
                }
                const before = books.nextItemInFocusChain(false)
                if (before && before !== books && !root._within(before, books)) {
                    before.forceActiveFocus(Qt.BacktabFocusReason)
                    return true
                }
                return false
            }
            // Up leaves the books for the row's header.
            Keys.onUpPressed: event => {
                const to = viewAll.visible ? viewAll : toggle.enabled ? toggle : null
                event.accepted = to !== null
                if (to)
                    to.forceActiveFocus(Qt.BacktabFocusReason)
            }
            Keys.onPressed: event => {
                if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter && event.key !== Qt.Key_Space)
                    return
                if (books.currentItem && books.currentItem.openDetails)
                    books.currentItem.openDetails()
                event.accepted = true
            }
        }
    }
}
