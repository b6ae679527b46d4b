import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQml.Models
import PaperloomStyle
import PaperloomDesktop
import Controls
import Themes

import "../texts.js" as Texts

// The reader's Contents and Bookmarks panel. Contents shows the book's table
// of contents as a tree and marks the entry under the reading position;
// Bookmarks lists the book's bookmarks from the bookmark store. The panel
// only shows and reports: going somewhere is the reader's business.
Item {
    id: root

    property alias tocModel: tocTreeView.model
    property bool docked: false
    // Room kept free at the end of the line under the tabs, for the side
    // panel's chip when it sits there.
    property real chipRoom: 0
    property int localBookId: -1
    // Reads the store's revision inside the expression, so that every change
    // of the store (and of the book) lists the bookmarks again.
    readonly property var bookmarks: DataStore.bookmarks.revision >= 0
                                     ? DataStore.bookmarks.bookmarks(localBookId) : []
    readonly property int gutter: docked ? Theme.spacing.l : Theme.size.panelGutter

    signal goToLocation(int pageIndex, point locationOnPage, string href)
    signal bookmarkChosen(var bookmark)

    // Marks the entry at a model index of tocModel as the reading position's,
    // opens it and the entries above it and centres it. Nothing changes while
    // the mark stays on the same entry, so a reader looking through the
    // contents is not scrolled back on every page turn.
    function showEntry(index) {
        // The newest place wins over a search still waiting to run.
        d.findPending = false
        d.mark(index)
    }

    // Marks the entry that a place in a page-based book lies under. The
    // reading position changes on every page, so the calls of one turn of the
    // event loop run a single search, for the newest place.
    function findTocEntry(pageIdxToFind, locationOnPageToFind) {
        d.findPage = pageIdxToFind
        d.findLocation = locationOnPageToFind
        d.findPending = true
        Qt.callLater(d.runFind)
    }

    QtObject {
        id: d

        property bool findPending: false
        property int findPage: 0
        property point findLocation: Qt.point(0, 0)

        readonly property ItemSelectionModel selection: tocTreeView.selectionModel

        // The entry of the place read: the selected one. The keys move only
        // the current entry, so that a reader looking through the contents
        // by keyboard still hears which chapter is the one being read.
        function marked() {
            return selection && selection.hasSelection ? selection.selectedIndexes[0] : null
        }

        function mark(index) {
            const model = root.tocModel
            if (!model || !selection)
                return
            const before = marked()
            const valid = !!index && index.valid
            const beforeValid = !!before && before.valid
            if (!valid && !beforeValid)
                return
            if (valid && beforeValid && index.internalId === before.internalId)
                return
            if (!valid) {
                selection.clear()
                return
            }
            selection.setCurrentIndex(index, ItemSelectionModel.SelectCurrent)
            tocTreeView.expandToIndex(index)
            tocTreeView.expand(tocTreeView.rowAtIndex(index))
            tocTreeView.forceLayout()
            tocTreeView.positionViewAtRow(tocTreeView.rowAtIndex(index), TableView.AlignVCenter)
        }

        // The row the navigation keys go to from the current one; -1 for
        // none, undefined for a key they leave to the tree view (Left and
        // Right close and open the entry). The tree view's own moves clear
        // the selection, and with it the mark of the place read.
        function rowForKey(key) {
            const keys = [Qt.Key_Up, Qt.Key_Down, Qt.Key_Home, Qt.Key_End, Qt.Key_PageUp, Qt.Key_PageDown]
            if (keys.indexOf(key) === -1)
                return undefined
            const rows = tocTreeView.rows
            if (rows === 0)
                return -1
            const current = tocTreeView.currentRow
            // Nothing current yet: the keys start at the first entry in view.
            if (current < 0)
                return Math.max(0, tocTreeView.topRow)
            const page = Math.max(1, tocTreeView.bottomRow - tocTreeView.topRow)
            switch (key) {
            case Qt.Key_Up:
                return Math.max(0, current - 1)
            case Qt.Key_Down:
                return Math.min(rows - 1, current + 1)
            case Qt.Key_Home:
                return 0
            case Qt.Key_End:
                return rows - 1
            case Qt.Key_PageUp:
                return Math.max(0, current - page)
            default:
                return Math.min(rows - 1, current + page)
            }
        }

        function runFind() {
            if (!findPending)
                return
            findPending = false
            const model = root.tocModel
            if (!model)
                return
            const y = findLocation.y < 0 ? 0 : findLocation.y
            if (findIn(model, null, findPage, y))
                return
            if (model.rowCount() > 0)
                mark(model.index(0, 0))
        }

        // The last child of parent at or before (page, y), searched into
        // while it lies strictly before the place.
        function findIn(model, parent, page, y) {
            const count = parent ? model.rowCount(parent) : model.rowCount()
            for (let row = count - 1; row >= 0; --row) {
                const child = parent ? model.index(row, 0, parent) : model.index(row, 0)
                const p = model.data(child, TableOfContentsModel.PageIndex)
                const at = model.data(child, TableOfContentsModel.Location)
                const childY = at ? at.y : 0
                if (!(p < page || (p === page && childY <= y)))
                    continue
                const before = p < page || childY < y
                if (before && model.hasChildren(child) && findIn(model, child, page, y))
                    return true
                mark(child)
                return true
            }
            return false
        }
    }

    component PanelTab: Tab {
        width: implicitWidth
        underlined: false
        textStyle: root.docked ? Theme.typography.panelTabDocked : Theme.typography.panelTab
        leftPadding: Theme.size.panelTabPadding
        rightPadding: Theme.size.panelTabPadding
        bottomPadding: Theme.size.panelTabBottom
    }

    // The line under the tabs; the current tab's cursor lies over it.
    Rectangle {
        objectName: "tabsLine"
        x: root.gutter
        y: tabBar.y + tabBar.height
        width: root.width - 2 * root.gutter - root.chipRoom
        height: Theme.size.border
        color: root.ThemeScope.color.border
    }

    Tabs {
        id: tabBar
        objectName: "tocTabs"
        x: root.gutter
        y: Theme.spacing.m
        width: implicitWidth
        spacing: root.docked ? Theme.spacing.l : Theme.size.panelTabGap

        PanelTab {
            objectName: "contentsTab"
            text: qsTr("Contents")
        }
        PanelTab {
            objectName: "bookmarksTab"
            text: qsTr("Bookmarks")
        }
    }

    StackLayout {
        id: pages
        anchors.top: tabBar.bottom
        anchors.topMargin: Theme.size.border + Theme.spacing.m
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        currentIndex: tabBar.currentIndex

        // The tree reaches a ring's width up into the gap under the tabs and
        // starts its entries that much lower, where they always were: the
        // tree clips, and the ring round its first entry keeps its top.
        Item {
            TreeView {
                id: tocTreeView
                objectName: "tocTree"

                // A screen reader hears an entry open or close, told on the
                // entry as it stands once the rows under it are laid out:
                // the view lays its rows out again as they come and go,
                // handing its items to other rows, and an item told of
                // before then would be read by the screen reader as the
                // entry it holds afterwards.
                onExpanded: row => Qt.callLater(tocTreeView.tellExpansion, row)
                onCollapsed: row => Qt.callLater(tocTreeView.tellExpansion, row)
                function tellExpansion(row) {
                    forceLayout()
                    const item = itemAtCell(Qt.point(0, row))
                    if (item)
                        item.AccessibleExpansion.tell()
                }

                // The room before a title for the triangle and the gap after it.
                readonly property real entryToggleWidth: Theme.size.shelfToggle + Theme.spacing.xs

                anchors.fill: parent
                anchors.topMargin: -Theme.size.focusRing
                leftMargin: root.gutter - entryToggleWidth
                rightMargin: root.gutter
                topMargin: Theme.size.focusRing
                bottomMargin: Theme.spacing.m
                clip: true
                alternatingRows: false
                // Only an entry's own tap and showEntry make a row current: the
                // current entry is the one last gone to, never a toggled one.
                pointerNavigationEnabled: false
                selectionBehavior: TableView.SelectRows
                selectionModel: ItemSelectionModel {
                    model: tocTreeView.model
                }
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.StopAtBounds
                // Reached by Tab after the tabs; the arrow keys move the current
                // entry (Left and Right close and open it) and Return goes there.
                activeFocusOnTab: true
                keyNavigationEnabled: true

                Accessible.role: Accessible.Tree
                Accessible.name: qsTr("Table of contents")

                ScrollBar.vertical: ScrollBar {}

                // Titles wrap to the width: their heights change with it.
                onWidthChanged: forceLayout()

                // The entry the keys moved to stays in sight.
                onCurrentRowChanged: {
                    if (activeFocus && currentRow >= 0)
                        positionViewAtRow(currentRow, TableView.Contain)
                }

                // The view keeps the keys and moves only its current entry,
                // which tells a screen reader nothing: the entry the keys
                // are on is announced as the focused one, when the keys
                // move to it and when the tree takes the keys (after the
                // tree's own announcement). An entry not made yet (scrolled
                // to) is announced as it comes.
                property bool announcePending: false
                property bool announceOnFocus: false
                function announceCurrent() {
                    announceOnFocus = false
                    const row = activeFocus && selectionModel ? rowAtIndex(selectionModel.currentIndex) : -1
                    const item = row >= 0 ? itemAtCell(Qt.point(0, row)) : null
                    announcePending = row >= 0 && !item
                    if (item)
                        AccessibleFocus.moveTo(item)
                }
                // Unless the keys moved first.
                function announceTakingTheKeys() {
                    if (announceOnFocus)
                        announceCurrent()
                }
                onActiveFocusChanged: {
                    announceOnFocus = activeFocus
                    if (activeFocus)
                        Qt.callLater(announceTakingTheKeys)
                    else
                        announcePending = false
                }
                Connections {
                    target: tocTreeView.selectionModel
                    function onCurrentChanged() {
                        tocTreeView.announceCurrent()
                    }
                }

                Keys.onPressed: event => {
                    const row = d.rowForKey(event.key)
                    if (row === undefined)
                        return
                    event.accepted = true
                    if (row >= 0 && row !== currentRow)
                        selectionModel.setCurrentIndex(modelIndex(Qt.point(0, row)), ItemSelectionModel.NoUpdate)
                }

                Keys.onReturnPressed: event => {
                    event.accepted = true
                    const index = modelIndex(Qt.point(0, currentRow))
                    if (!index.valid)
                        return
                    const model = tocTreeView.model
                    const href = model.data(index, TableOfContentsModel.HRef)
                    root.goToLocation(model.data(index, TableOfContentsModel.PageIndex),
                                      model.data(index, TableOfContentsModel.Location),
                                      href === undefined || href === null ? "" : href)
                }

                Label {
                    objectName: "tocEmpty"
                    parent: tocTreeView
                    x: root.gutter
                    y: tocTreeView.topMargin
                    visible: tocTreeView.rows === 0
                    text: qsTr("Table of contents not found.")
                    textStyle: Theme.typography.value
                    color: root.ThemeScope.color.text
                }

                delegate: Item {
                    id: entry
                    objectName: "tocEntry"

                    required property TreeView treeView
                    required property bool expanded
                    required property bool hasChildren
                    required property int depth
                    required property int row
                    required property bool current
                    required property bool selected
                    required property var model

                    readonly property bool highlighted: current || selected || hover.hovered
                    readonly property real indent: Math.min(4, Math.max(0, depth - 1)) * Theme.size.tocIndent
                    readonly property real textX: indent + tocTreeView.entryToggleWidth
                    readonly property real gapAbove: depth === 0 && row > 0 ? Theme.spacing.m : 0

                    implicitWidth: tocTreeView.width - tocTreeView.leftMargin - tocTreeView.rightMargin
                    implicitHeight: gapAbove + title.implicitHeight

                    // Selected: the entry of the place read. Focused: the
                    // entry the keys are on while the tree has them. Its
                    // name is what it shows: the title, and the page where
                    // one is shown.
                    Accessible.role: Accessible.TreeItem
                    Accessible.name: pageNumber.visible ? qsTr("%1, page %2").arg(title.text).arg(pageNumber.text)
                                                        : title.text
                    Accessible.selected: entry.selected
                    Accessible.focused: entry.current && tocTreeView.activeFocus
                    // An entry with entries under it says whether they show
                    // (the tree tells it again as they open and close).
                    AccessibleExpansion.expandable: entry.hasChildren
                    AccessibleExpansion.expanded: entry.expanded

                    ColorImage {
                        objectName: "tocToggle"
                        visible: entry.hasChildren
                        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-triangle.svg"
                        // Drawn as tall as the toggle, its width in proportion.
                        sourceSize.height: Theme.size.shelfToggle
                        color: entry.ThemeScope.color.accent
                        x: entry.indent
                        y: entry.gapAbove + (Theme.typography.tocItem.lineHeight - height) / 2
                        rotation: entry.expanded ? 90 : 0

                        Behavior on rotation {
                            NumberAnimation {
                                duration: Theme.duration.fast
                                easing.type: Easing.Linear
                            }
                        }
                    }

                    // Plain text: titles come from the book.
                    Label {
                        id: title
                        objectName: "tocTitle"
                        x: entry.textX
                        y: entry.gapAbove
                        width: entry.width - x - (pageNumber.visible ? pageNumber.width + Theme.spacing.s : 0)
                        text: entry.model.display ?? ""
                        wrapMode: Text.WordWrap
                        textStyle: entry.depth === 0 ? Theme.typography.tocChapter : Theme.typography.tocItem
                        color: entry.highlighted ? entry.ThemeScope.color.accent : entry.ThemeScope.color.text
                    }

                    Label {
                        id: pageNumber
                        objectName: "tocPageNumber"
                        readonly property int pageIndex: entry.model.pageindex ?? -1
                        visible: pageIndex >= 0
                        anchors.right: parent.right
                        y: entry.gapAbove
                        text: String(pageIndex + 1)
                        textStyle: Theme.typography.tocItem
                        color: title.color
                    }

                    // The entry that Return opens, while the tree has the keyboard.
                    Rectangle {
                        objectName: "tocFocusRing"
                        x: entry.textX - Theme.size.focusRing - Theme.spacing.xxs
                        y: entry.gapAbove - Theme.size.focusRing
                        width: entry.width - x + Theme.size.focusRing
                        height: entry.height - entry.gapAbove + 2 * Theme.size.focusRing
                        radius: Theme.radius.small + Theme.size.focusRing
                        color: "transparent"
                        border.width: Theme.size.focusRing
                        border.color: entry.ThemeScope.color.focusRing
                        visible: entry.current && tocTreeView.activeFocus
                    }

                    // Made, or taken from the pool, for the entry the keys
                    // just moved to out of sight.
                    function announceIfAwaited() {
                        const selection = tocTreeView.selectionModel
                        if (!tocTreeView.announcePending || !selection
                                || entry.row !== tocTreeView.rowAtIndex(selection.currentIndex))
                            return
                        tocTreeView.announcePending = false
                        AccessibleFocus.moveTo(entry)
                    }
                    Component.onCompleted: announceIfAwaited()
                    TableView.onReused: announceIfAwaited()

                    HoverHandler {
                        id: hover
                        cursorShape: Qt.PointingHandCursor
                    }

                    TapHandler {
                        onTapped: eventPoint => {
                            if (entry.hasChildren && eventPoint.position.x < entry.textX) {
                                tocTreeView.toggleExpanded(entry.row)
                                return
                            }
                            tocTreeView.selectionModel.setCurrentIndex(tocTreeView.modelIndex(Qt.point(0, entry.row)),
                                                                       ItemSelectionModel.SelectCurrent)
                            const href = entry.model.href
                            root.goToLocation(entry.model.pageindex, entry.model.location,
                                              href === undefined || href === null ? "" : href)
                        }
                    }
                }
            }
        }

        ListView {
            id: bookmarkList
            objectName: "bookmarkList"

            leftMargin: root.gutter
            rightMargin: root.gutter
            bottomMargin: Theme.spacing.m
            spacing: Theme.spacing.m
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.bookmarks

            Accessible.role: Accessible.List
            Accessible.name: qsTr("Bookmarks")

            // Each bookmark's name, by row. Told apart by their pages where
            // the book has pages (a PDF's bookmarks all carry the book's own
            // title, a comic's its page, said once), and by the first words
            // of their page in an EPUB, whose bookmarks of one chapter share
            // its title; a bookmark kept without words (made before, or on
            // another device) has its title. Names that would still be alike
            // say which of them each is ("Loomings, 2 of 3"). Filled in one
            // pass: a title may hold "%2".
            readonly property var names: {
                const given = root.bookmarks
                const list = []
                for (let i = 0; i < (given?.length ?? 0); ++i)
                    list.push(given[i])
                const base = list.map(bookmark => {
                    const title = String(bookmark?.title ?? "")
                    const page = bookmark?.page
                    if (typeof page === "number") {
                        const pageName = Texts.fill(qsTr("Page %1"), [page])
                        return title !== "" && title !== pageName ? Texts.fill(qsTr("%1, page %2"), [title, page])
                                                                  : pageName
                    }
                    const words = bookmark?.first_words
                    if (typeof words === "string" && words !== "")
                        return title !== "" ? Texts.fill(qsTr("%1, “%2…”"), [title, words])
                                            : Texts.fill(qsTr("“%1…”"), [words])
                    return title
                })
                const alike = {}
                for (const name of base)
                    alike[name] = (alike[name] ?? 0) + 1
                const seen = {}
                return base.map(name => {
                    if (alike[name] < 2)
                        return name
                    seen[name] = (seen[name] ?? 0) + 1
                    return name !== "" ? Texts.fill(qsTr("%1, %2 of %3"), [name, seen[name], alike[name]])
                                       : Texts.fill(qsTr("Bookmark %1 of %2"), [seen[name], alike[name]])
                })
            }

            ScrollBar.vertical: ScrollBar {}

            // Up and Down go from a row to the title of the row before or
            // after it, which takes the keys, and so is announced, as the
            // Tab key gives them.
            function focusTitleAt(row) {
                if (row < 0 || row >= count)
                    return
                positionViewAtIndex(row, ListView.Contain)
                const item = itemAtIndex(row)
                if (item)
                    item.focusTitle()
            }

            Label {
                objectName: "bookmarksEmpty"
                parent: bookmarkList
                x: root.gutter
                y: 0
                visible: bookmarkList.count === 0
                text: qsTr("No bookmarks found.")
                textStyle: Theme.typography.value
                color: root.ThemeScope.color.text
            }

            delegate: RowLayout {
                id: bookmarkRow

                required property var modelData
                required property int index
                readonly property bool active: rowHover.hovered || titleButton.visualFocus || deleteButton.visualFocus

                objectName: "bookmark" + index
                width: Math.min(bookmarkList.width - 2 * root.gutter, Theme.size.bookmarkListWidth)
                spacing: Theme.spacing.xs

                function focusTitle() {
                    titleButton.forceActiveFocus(Qt.TabFocusReason)
                }

                // From the title or the cross.
                Keys.onUpPressed: event => {
                    event.accepted = true
                    bookmarkList.focusTitleAt(index - 1)
                }
                Keys.onDownPressed: event => {
                    event.accepted = true
                    bookmarkList.focusTitleAt(index + 1)
                }

                HoverHandler {
                    id: rowHover
                }

                AbstractButton {
                    id: titleButton
                    objectName: "bookmarkTitle"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    text: bookmarkRow.modelData.title ?? ""
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true

                    Accessible.role: Accessible.Link
                    Accessible.name: bookmarkList.names[bookmarkRow.index] ?? text

                    onClicked: root.bookmarkChosen(bookmarkRow.modelData)

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }

                    // An EPUB's bookmark shows the words it is named by; one
                    // with a page shows its title, the page at its side.
                    contentItem: Label {
                        text: typeof bookmarkRow.modelData.page === "number"
                              ? titleButton.text : (bookmarkList.names[bookmarkRow.index] ?? titleButton.text)
                        textFormat: Text.PlainText
                        textStyle: Theme.typography.tocItem
                        color: titleButton.hovered ? titleButton.ThemeScope.color.accent : titleButton.ThemeScope.color.text
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }

                    background: Rectangle {
                        radius: Theme.radius.small
                        color: "transparent"
                        border.width: Theme.size.focusRing
                        border.color: titleButton.ThemeScope.color.focusRing
                        visible: titleButton.visualFocus
                    }
                }

                AbstractButton {
                    id: deleteButton
                    objectName: "bookmarkDelete"
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: Theme.size.bookmarkDeleteIcon + 2 * Theme.spacing.xxs
                    implicitHeight: implicitWidth
                    // Unseen but in place, so the title keeps its width.
                    opacity: bookmarkRow.active ? 1 : 0
                    text: qsTr("Delete Bookmark")
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true

                    Accessible.role: Accessible.Button
                    Accessible.name: text

                    onClicked: DataStore.bookmarks.remove(root.localBookId,
                                                          DataStore.bookmarks.key(bookmarkRow.modelData))

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }

                    contentItem: Item {
                        ColorImage {
                            anchors.centerIn: parent
                            width: Theme.size.bookmarkDeleteIcon
                            height: Theme.size.bookmarkDeleteIcon
                            sourceSize: Qt.size(Theme.size.bookmarkDeleteIcon, Theme.size.bookmarkDeleteIcon)
                            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg"
                            color: deleteButton.hovered || deleteButton.visualFocus
                                   ? deleteButton.ThemeScope.color.accent : deleteButton.ThemeScope.color.textMuted
                        }
                    }

                    background: Rectangle {
                        radius: Theme.radius.small
                        color: "transparent"
                        border.width: Theme.size.focusRing
                        border.color: deleteButton.ThemeScope.color.focusRing
                        visible: deleteButton.visualFocus
                    }
                }
            }
        }
    }
}
