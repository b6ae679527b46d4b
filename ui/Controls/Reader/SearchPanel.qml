import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import PaperloomStyle
import PaperloomDesktop
import Controls
import Themes

import "searchsnippet.js" as Snippet

// Searches the open book and lists what was found. The panel owns no search
// state: the query, the rows and the flags live in the ReaderSearch it is
// given; it shows them and calls search, loadMore and get. Results load a
// batch at a time, only while the end of the list is in view.
FocusScope {
    id: root

    required property ReaderSearch search
    // The title shown over a result: given {chapterIndex, startOffset, rects}.
    property var titleOf: result => ""

    signal resultChosen(var result)

    // Ready for typing: whatever is typed next replaces the last query.
    function focusField() {
        field.forceActiveFocus()
        field.selectAll()
    }

    function searchFor(query) {
        field.text = query
        search.search(query)
    }

    Item {
        id: form
        x: Theme.spacing.l
        y: Theme.spacing.l
        width: root.width - 2 * Theme.spacing.l
        height: field.height + Theme.size.searchFormBottom + Theme.size.border

        TextField {
            id: field
            objectName: "searchField"
            width: form.width
            height: Theme.size.controlSmall
            focus: true
            leftPadding: Theme.spacing.m + Theme.size.searchIcon + Theme.spacing.s
            rightPadding: Theme.spacing.m
            placeholderText: qsTr("Search")
            selectByMouse: true
            Accessible.name: qsTr("Search the book")

            Component.onCompleted: text = root.search.query

            Keys.onReturnPressed: event => {
                root.search.search(text)
                event.accepted = true
            }
            Keys.onEnterPressed: event => {
                root.search.search(text)
                event.accepted = true
            }

            background: Rectangle {
                radius: height / 2
                color: field.ThemeScope.color.fieldFill

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -Theme.size.focusRing
                    radius: height / 2
                    color: "transparent"
                    border.width: Theme.size.focusRing
                    border.color: field.ThemeScope.color.focusRing
                    visible: field.activeFocus
                }
                ColorImage {
                    x: Theme.spacing.m
                    anchors.verticalCenter: parent.verticalCenter
                    width: Theme.size.searchIcon
                    height: Theme.size.searchIcon
                    sourceSize: Qt.size(Theme.size.searchIcon, Theme.size.searchIcon)
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/search.svg"
                    color: field.ThemeScope.color.text
                }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.size.border
            color: root.ThemeScope.color.border
        }
    }

    // What a search found is said once, with its total, as soon as the
    // whole book is counted (the list itself still grows a batch at a time
    // as it is scrolled); "No results" when it found nothing.
    Announcement {
        id: found
        objectName: "searchFoundSaid"

        property bool awaited: false

        function sayOnce() {
            if (!awaited || root.search.total < 0)
                return
            awaited = false
            say(totalText.total())
        }
    }

    // The total, under the field, once the whole book is counted.
    Item {
        id: totalText
        objectName: "searchTotalRow"

        function total() {
            const count = root.search?.total ?? -1
            if (count < 0)
                return ""
            if (count === 0)
                return qsTr("No results")
            if (count === 1)
                return qsTr("1 result")
            return qsTr("%L1 results").arg(count)
        }

        anchors.top: form.bottom
        width: root.width
        // "Not Found" in the list says it when nothing was found.
        visible: (root.search?.total ?? -1) > 0 && (root.search?.query ?? "") !== ""
        height: visible ? totalLabel.implicitHeight + Theme.size.searchResultPadding : 0

        Label {
            id: totalLabel
            objectName: "searchTotal"
            x: Theme.spacing.l
            y: Theme.size.searchResultPadding
            width: parent.width - 2 * Theme.spacing.l
            visible: totalText.visible
            text: totalText.total()
            textStyle: Theme.typography.searchChapter
            color: root.ThemeScope.color.text
            elide: Text.ElideRight
        }
    }

    ListView {
        id: results
        objectName: "searchResults"
        anchors.top: totalText.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        leftMargin: Theme.spacing.l
        rightMargin: Theme.spacing.l
        visible: (root.search?.query ?? "") !== ""
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.search

        Accessible.role: Accessible.List
        Accessible.name: qsTr("Search results")

        // One Tab stop for all the results: the row the arrows move to
        // holds the focus inside the list.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        // Coming in, the keys start on a row in view, not on one scrolled
        // away from.
        onActiveFocusChanged: {
            if (!activeFocus || count === 0)
                return
            const first = indexAt(leftMargin + 1, contentY + 1)
            if (currentItem === null || currentItem.y + currentItem.height <= contentY
                    || currentItem.y >= contentY + height)
                currentIndex = first >= 0 ? first : 0
        }

        ScrollBar.vertical: ScrollBar {}

        // Up and Down hand the focus from row to row directly: moved by the
        // list's own current row, it went to the list for a moment between
        // the two, and a screen reader heard the list each time.
        function keysTo(row) {
            if (row < 0 || row >= count)
                return
            positionViewAtIndex(row, ListView.Contain)
            const item = itemAtIndex(row)
            if (item)
                item.forceActiveFocus(Qt.OtherFocusReason)
            currentIndex = row
        }

        // The next batch is asked for only while the end of the list is in
        // view, so a long book is not searched ahead of the reader.
        function loadMoreInView() {
            if (visible && atYEnd && !root.search.searching && !root.search.complete)
                root.search.loadMore()
        }
        onAtYEndChanged: loadMoreInView()
        onHeightChanged: loadMoreInView()
        Connections {
            target: root.search
            // The last rows of a batch and its end come in one turn of the
            // event loop, before the list has laid them out: lay out first,
            // or the end of the list would seem still in view.
            function onSearchingChanged() {
                results.forceLayout()
                results.loadMoreInView()
            }
            function onTotalChanged() {
                found.sayOnce()
            }
            function onQueryChanged() {
                found.awaited = root.search.query !== ""
            }
        }

        delegate: AbstractButton {
            id: result
            objectName: "searchResult"

            required property int index
            required property int chapterIndex
            required property int startOffset
            required property string snippet
            required property var rects
            readonly property string chapterTitle: root.titleOf({ chapterIndex: chapterIndex,
                                                                   startOffset: startOffset,
                                                                   rects: rects })
            readonly property color tint: hovered ? ThemeScope.color.accent : ThemeScope.color.text

            width: results.width - results.leftMargin - results.rightMargin
            topPadding: Theme.size.searchResultPadding
            bottomPadding: Theme.size.searchResultPadding
            hoverEnabled: true
            // Not a Tab stop of its own, nor focused by a click: the list
            // is reached by Tab and gives the focus to its current row.
            focusPolicy: Qt.NoFocus
            focus: ListView.isCurrentItem

            Keys.onUpPressed: event => {
                event.accepted = true
                results.keysTo(index - 1)
            }
            Keys.onDownPressed: event => {
                event.accepted = true
                results.keysTo(index + 1)
            }

            Accessible.role: Accessible.Button
            Accessible.name: Snippet.accessibleName(chapterTitle, snippet)

            onClicked: root.resultChosen(root.search.get(index))

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }

            contentItem: Column {
                spacing: Theme.spacing.xs

                Label {
                    objectName: "searchResultTitle"
                    width: parent.width
                    visible: text !== ""
                    text: result.chapterTitle
                    textStyle: Theme.typography.searchChapter
                    color: result.tint
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Label {
                    id: resultText
                    objectName: "searchResultText"
                    width: parent.width
                    // Escaped by the search: only the match's bold markup
                    // and character references are left to render.
                    text: result.snippet
                    textFormat: Text.StyledText
                    textStyle: Theme.typography.searchResult
                    color: result.tint
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }

            background: Item {
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: Theme.size.border
                    color: result.ThemeScope.color.border
                }
                // Round the row's padding, within its height: the list
                // clips, and a ring reaching above the first row would lose
                // its top. Sideways it reaches into the list's margins.
                Rectangle {
                    objectName: "searchResultFocusRing"
                    anchors.fill: parent
                    anchors.leftMargin: -Theme.size.focusRing
                    anchors.rightMargin: -Theme.size.focusRing
                    radius: Theme.radius.small + Theme.size.focusRing
                    color: "transparent"
                    border.width: Theme.size.focusRing
                    border.color: result.ThemeScope.color.focusRing
                    // Only the keys give a row the focus.
                    visible: result.activeFocus
                }
            }
        }

        Label {
            objectName: "searchNotFound"
            parent: results
            x: Theme.spacing.l
            y: Theme.size.searchResultPadding
            width: results.width - 2 * Theme.spacing.l
            text: qsTr("Not Found")
            textStyle: Theme.typography.searchResult
            color: root.ThemeScope.color.text
            visible: (root.search?.complete ?? false) && root.search.count === 0
        }

        footer: Item {
            objectName: "searchFooter"
            width: results.width - results.leftMargin - results.rightMargin
            height: (root.search?.searching ?? false) ? Theme.size.loadingDot + 2 * Theme.spacing.xxl : Theme.spacing.xs

            LoadingDots {
                anchors.centerIn: parent
                visible: root.search?.searching ?? false
            }
        }
    }
}
