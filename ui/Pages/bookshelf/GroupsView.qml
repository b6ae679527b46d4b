import QtQuick
import QtQuick.Controls
import PaperloomStyle as Style
import Network
import Controls
import Themes
import Pages
import "../bookshelfviews.js" as Views

// The groups of a grouped smart query, a row each: the first is open unless
// it was closed, and a row's books load only while it is open. No group at
// all says why, and offers to mend a query that cannot be read.
ListView {
    id: groupsView
    objectName: "groupsView"

    required property Component pageTop
    required property BookActions actions
    // The groups of what is browsed.
    required property BookshelfGroups groups
    // The lines that say why the query cannot be read; null while it can.
    property var errorLines: null
    property var openGroups: ({})
    property var browsingQuery: null
    property var bookshelf: null
    property string contentType: ""
    property BooksSearch booksSearch: null
    property bool online: false

    readonly property real sectionY: headerItem ? headerItem.y - contentY + headerItem.sectionTop : 0

    signal booksLoadFailed()
    signal groupToggled(var key, bool open)
    signal groupChosen(var key)
    signal editSmartQueryRequested()

    Accessible.name: qsTr("Groups")
    Accessible.role: Accessible.List
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: Style.ScrollBar {}
    model: groups.groups

    header: pageTop

    FocusInSight {
        view: groupsView
    }

    // The rows begin with their own space; the page top adds none.
    Binding {
        target: groupsView.headerItem
        property: "booksGap"
        value: 0
        when: groupsView.headerItem !== null
    }

    footer: Item {
        width: groupsView.width
        height: (noGroups.visible ? noGroups.implicitHeight : 0) + Theme.spacing.l

        EmptyState {
            id: noGroups
            objectName: "noGroups"

            x: 2 * Theme.spacing.l
            width: groupsView.width - 4 * Theme.spacing.l
            visible: !groupsView.groups.loading && groupsView.count === 0
            lines: groupsView.errorLines ? groupsView.errorLines
                                         : [groupsView.contentType === "article" ? qsTr("No articles found.")
                                                                                 : qsTr("No content found.")]

            Style.Button {
                objectName: "editSmartQueryButton"
                visible: groupsView.groups.smartQueryErrors.length > 0
                text: Views.emptyButtons({ bookshelf: groupsView.bookshelf }, true).editSmartQueryText
                onClicked: groupsView.editSmartQueryRequested()
            }
        }
    }

    delegate: Item {
        id: groupItem

        required property var modelData
        required property int index

        readonly property bool open: Views.groupOpen(groupsView.openGroups, modelData.key, index)
        readonly property BookshelfModel books: groupBooks

        width: groupsView.width
        height: groupRow.height

        BookshelfModel {
            id: groupBooks
            objectName: "groupBooks:" + groupItem.modelData.key

            booksSearch: groupsView.booksSearch
            offline: !groupsView.online
            query: groupItem.open ? Views.groupQuery(groupsView.browsingQuery, groupItem.modelData.key) : null
            onLoadFailed: groupsView.booksLoadFailed()
        }

        Rectangle {
            x: 2 * Theme.spacing.l
            width: groupRow.width
            height: Theme.size.border
            color: groupItem.ThemeScope.color.separator
            visible: groupItem.index > 0
        }

        ShelfRow {
            id: groupRow
            objectName: "groupRow:" + groupItem.modelData.key

            x: 2 * Theme.spacing.l
            width: groupItem.width - 3 * Theme.spacing.l
            title: groupItem.modelData.key
            count: groupItem.modelData.count
            expanded: groupItem.open
            model: groupBooks
            delegate: ShelfBook {
                isForExport: false
                width: Theme.size.bookColumn
                bookModel: groupBooks
                actions: groupsView.actions
            }

            onToggled: groupsView.groupToggled(groupItem.modelData.key, !groupItem.open)
            onViewAllClicked: groupsView.groupChosen(groupItem.modelData.key)
        }
    }
}
