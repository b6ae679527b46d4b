import QtQuick
import QtQuick.Layouts
import Controls
import Themes
import PaperloomStyle as Style
import Pages
import "../bookshelfviews.js" as Views

// What heads every view of books on the bookshelf: Currently Reading on the
// start page, the title row (back or create shelf, the title, the smart
// shelf's menu, refresh, the list tabs, the sort and the search with its
// filter and smart query buttons) and, while filters apply, the filters set.
// It is each view's header: as wide as the view's content item that holds
// it (the view less its margins), it reaches out to the page's left edge at
// `originX` when the view says so (the grid, over its left margin). It only
// shows the page's state and reports what the user chose.
Item {
    id: pageTop

    // ---- The page's state it shows

    property bool browsing: false
    property string group: ""
    property var bookshelf: null
    property string browsedSmartQuery: ""
    property var lists: []
    property string list: ""
    property var sortFields: []
    property string sort: ""
    property string searchText: ""
    property bool filtered: false
    property var filters: ({})
    // Where the page's content starts, under the page's top margin.
    property real contentTop: 0
    // The books are loading anew: the refresh button turns.
    property bool refreshing: false
    property bool guest: false
    // Currently Reading and what its cards do.
    property BookshelfModel currentlyReading: null
    property BookActions actions: null

    // ---- What the user chose

    signal backRequested()
    signal createShelfRequested()
    signal smartShelfMenuRequested(var shelf, Item button)
    signal refreshClicked()
    signal listChosen(string value)
    signal sortChosen(string field)
    signal searchRequested(string text)
    signal filtersRequested()
    signal smartQueryRequested()
    signal filterRemoved(string kind, var value)
    signal filtersRemoved(string kind)

    // ---- How it stands in its view

    // Set by the view that holds it: where the page's left edge lies in the
    // page top's own coordinates, the page's width from there, and the space
    // before the books (the rows of the shelves and groups views begin with
    // their own).
    property real originX: 0
    property real pageWidth: width
    property real booksGap: Theme.spacing.l

    readonly property real sectionTop: titleRow.y + titleRow.height + Theme.spacing.xs
    readonly property bool showsReading: !browsing && !!currentlyReading && currentlyReading.totalBooks > 0
    readonly property bool _smartBrowsed: browsedSmartQuery !== ""
    readonly property real _fixedWidth: Views.fixedRowWidth({
        back: backButton.visible ? backButton.width : 0,
        create: createShelfButton.visible ? createShelfButton.width : 0,
        smart: smartShelfActions.visible ? smartShelfActions.width : 0,
        title: titleLabel.implicitWidth,
        refresh: refreshButton.width,
        sort: sortSelect.implicitWidth,
        search: searchField.implicitWidth
    }, titleRow.spacing)

    // Gives the keyboard to the page top's first control (Back while
    // something is browsed), shown as the keyboard's place.
    function takeKeyboard() {
        const first = backButton.visible ? backButton : createShelfButton
        first.forceActiveFocus(Qt.TabFocusReason)
    }

    // A view's header lies in the view's content item, which is as wide as
    // the view within its margins.
    width: parent ? parent.width : 0
    implicitHeight: sectionTop + (selectedFilters.visible ? selectedFilters.implicitHeight : 0) + booksGap

    // Tab goes through the content item's children in their order, and a
    // view makes its header after its first books or rows: the page top,
    // drawn above them, puts itself first.
    onParentChanged: FocusOrder.putFirst(pageTop)
    Component.onCompleted: FocusOrder.putFirst(pageTop)

    ContinueReadingList {
        objectName: "continueReading"
        x: pageTop.originX + Theme.spacing.l
        y: pageTop.contentTop
        width: pageTop.pageWidth - 2 * Theme.spacing.l
        height: Theme.size.readingStrip
        visible: pageTop.showsReading
        model: pageTop.currentlyReading
        delegate: ContinueReadingCard {
            id: card

            readonly property BookCardActions cardActions: BookCardActions {
                book: card
                model: pageTop.currentlyReading
                actions: pageTop.actions
            }

            isForExport: false
            uploads: !pageTop.guest
        }
    }

    RowLayout {
        id: titleRow
        objectName: "titleRow"

        x: pageTop.originX + Theme.spacing.l
        y: pageTop.contentTop - Theme.spacing.xs
           + (pageTop.showsReading ? Theme.size.readingStrip + Theme.size.readingStripGap : 0)
        width: pageTop.pageWidth - 2 * Theme.spacing.l
        height: Theme.size.shelfHeader
        spacing: Theme.spacing.m

        IconButton {
            id: backButton
            objectName: "backButton"
            text: qsTr("Back")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-left-regular.svg"
            visible: pageTop.browsing
            onClicked: pageTop.backRequested()
        }

        IconButton {
            id: createShelfButton
            objectName: "createShelfButton"
            text: qsTr("Create Shelf")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/plus.svg"
            visible: !pageTop.browsing
            onClicked: pageTop.createShelfRequested()
        }

        Style.Label {
            id: titleLabel
            objectName: "bookshelfTitle"
            Layout.maximumWidth: pageTop.browsing && pageTop.bookshelf ? Theme.size.shelfTitle : Number.POSITIVE_INFINITY
            textStyle: Theme.typography.heading
            color: ThemeScope.color.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            text: Views.title(pageTop.browsing, pageTop.group, pageTop.bookshelf)
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        IconButton {
            id: smartShelfActions
            objectName: "smartShelfActions"
            text: qsTr("More actions")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-ellipsis.svg"
            visible: pageTop.browsing && !!pageTop.bookshelf && pageTop.bookshelf.smart === true
            onClicked: pageTop.smartShelfMenuRequested(pageTop.bookshelf, smartShelfActions)
        }

        IconButton {
            id: refreshButton
            objectName: "refreshButton"
            text: qsTr("Refresh Shelf")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/rotate-right-solid.svg"
            onClicked: pageTop.refreshClicked()

            RotationAnimator {
                objectName: "refreshTurn"
                target: refreshButton.contentItem
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                alwaysRunToEnd: true
                running: pageTop.refreshing
            }
        }

        ListTabs {
            id: listTabs
            objectName: "listTabs"
            Layout.fillWidth: true
            // Folded, its menu keeps its own width: the row cannot squeeze
            // it under the sort beside it.
            Layout.minimumWidth: compact ? implicitWidth : 0
            lists: pageTop.lists
            currentValue: pageTop.list
            compact: Views.compactTabs(titleRow.width, pageTop._fixedWidth, tabsWidth)
            indicatorOffset: (titleRow.height - height) / 2 + Theme.spacing.xs
            opacity: pageTop._smartBrowsed ? 0 : 1
            enabled: !pageTop._smartBrowsed
            onActivated: value => pageTop.listChosen(value)
        }

        MenuSelect {
            id: sortSelect
            objectName: "sortSelect"
            options: Views.sortOptions(pageTop.sortFields, pageTop.searchText)
            currentValue: Views.sortField(pageTop.sort)
            marker: Views.sortMarker(pageTop.sort)
            onChosen: value => pageTop.sortChosen(value)
        }

        // Each view of the page has its page top; only the one on show
        // has a search bar in sight, and takes the key.
        Shortcut {
            sequences: [StandardKey.Find]
            enabled: searchField.visible
            onActivated: searchField.focusField()
        }

        BookshelfSearch {
            id: searchField
            objectName: "bookshelfSearch"
            text: pageTop.searchText
            filtered: pageTop.filtered
            smartQueryActive: pageTop.browsedSmartQuery !== ""
            onSearchRequested: text => pageTop.searchRequested(text)
            onFiltersRequested: pageTop.filtersRequested()
            onSmartQueryRequested: pageTop.smartQueryRequested()

            Connections {
                target: pageTop
                function onSearchTextChanged() {
                    searchField.text = pageTop.searchText
                }
            }
        }
    }

    SelectedFilters {
        id: selectedFilters
        objectName: "selectedFilters"
        x: pageTop.originX + 2 * Theme.spacing.l
        y: pageTop.sectionTop
        width: pageTop.pageWidth - 3 * Theme.spacing.l
        visible: pageTop.browsing && pageTop.filtered
        filters: pageTop.filters
        onRemoved: (kind, value) => pageTop.filterRemoved(kind, value)
        onRemovedAll: kind => pageTop.filtersRemoved(kind)
    }
}
