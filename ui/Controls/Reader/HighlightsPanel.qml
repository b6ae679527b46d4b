import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import PaperloomStyle
import PaperloomDesktop
import Controls
import Core
import SortFilterProxyModel
import Themes
import "../texts.js" as Texts

// The highlights of the open book, in the reader's side panel: sorted by
// place in the book or by date, narrowed to chosen tags. The panel keeps only
// its sort and tag choice; every change (note, tags, deletion) and every
// navigation goes to the host as a signal. Only Copy acts by itself.
Item {
    id: root

    property BookHighlightsModel highlightsModel: null
    required property TableOfContentsModel tocModel
    property bool docked: false
    // Room at the end of the header row kept free for the side panel's chip.
    property real chipRoom: 0
    // "positionPercentage" (shown as Progress) or "addedAt" (shown as Date).
    property string sortRole: "positionPercentage"
    property int sortOrder: Qt.AscendingOrder
    property var tagFilter: []

    signal goToLocation(int pageIndex, int localId, real poxX, real invertedY, real startOffset)
    signal goToChapterPath(int pageIndex, var chapterPath)
    signal noteUpdateRequested(int localHighlightId, string noteText)
    signal highlightDeleteRequested(int localHighlightId)
    signal tagsEditRequested(int localHighlightId)

    function go(entry) {
        goToLocation(entry.chapterIndex, entry.localId, entry.startX, entry.startY, entry.startOffset)
    }

    // The same sort again reverses it; Date starts from the newest, Progress
    // from the start of the book.
    function chooseSort(value) {
        if (value === sortRole) {
            sortOrder = sortOrder === Qt.AscendingOrder ? Qt.DescendingOrder : Qt.AscendingOrder
            return
        }
        sortRole = value
        sortOrder = value === "addedAt" ? Qt.DescendingOrder : Qt.AscendingOrder
    }

    Component.onDestruction: highlightsList.model = null

    Item {
        id: header
        x: Theme.spacing.l
        y: Theme.spacing.xs
        width: root.width - 2 * Theme.spacing.l - root.chipRoom
        height: Theme.size.toolButton

        HighlightTagsFilter {
            objectName: "highlightsTagsFilter"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, header.width - sortSelect.width - Theme.spacing.m)
            visible: (root.highlightsModel?.tags ?? []).length > 0 || (root.tagFilter || []).length > 0
            tags: root.highlightsModel?.tags ?? []
            selected: root.tagFilter
            onChosen: selected => root.tagFilter = selected
        }

        MenuSelect {
            id: sortSelect
            objectName: "highlightsSort"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            options: [
                { value: "positionPercentage", text: qsTr("Progress") },
                { value: "addedAt", text: qsTr("Date") }
            ]
            currentValue: root.sortRole
            marker: "\u00a0" + (root.sortOrder === Qt.AscendingOrder ? "\u2191" : "\u2193")
            onChosen: value => root.chooseSort(value)
        }
    }

    SortFilterProxyModel {
        id: proxy
        sourceModel: root.highlightsModel
        dynamicSortFilter: true
        // A burst of changes (rows, tags, sort) is sorted and filtered once.
        delayed: true

        readonly property bool byPosition: root.sortRole === "positionPercentage"
        readonly property int reversed: root.sortOrder === Qt.AscendingOrder ? Qt.DescendingOrder : Qt.AscendingOrder

        filters: [
            ExpressionFilter {
                enabled: (root.tagFilter || []).length > 0
                // Any one of the chosen tags, compared exactly.
                expression: {
                    const wanted = root.tagFilter || []
                    const tags = model.tags || []
                    for (let i = 0; i < tags.length; ++i) {
                        if (wanted.indexOf(tags[i]) >= 0)
                            return true
                    }
                    return false
                }
            }
        ]
        // The stored percentage is never a key: clients store different ones
        // for the same place. A PDF's start y counts from the page's bottom.
        sorters: [
            RoleSorter { enabled: !proxy.byPosition; roleName: root.sortRole; sortOrder: root.sortOrder },
            RoleSorter { enabled: proxy.byPosition; roleName: "chapterIndex"; sortOrder: root.sortOrder },
            RoleSorter { enabled: proxy.byPosition; roleName: "startOffset"; sortOrder: root.sortOrder },
            RoleSorter { enabled: proxy.byPosition; roleName: "startY"; sortOrder: proxy.reversed },
            RoleSorter { enabled: proxy.byPosition; roleName: "startX"; sortOrder: root.sortOrder },
            RoleSorter { enabled: proxy.byPosition; roleName: "cfi"; sortOrder: root.sortOrder }
        ]
    }

    ListView {
        id: highlightsList
        objectName: "highlightsList"

        readonly property real columnWidth: root.docked ? root.width
                                                        : Math.min(root.width, Theme.size.highlightList + 2 * Theme.spacing.l)

        x: Math.floor((root.width - columnWidth) / 2 + 0.5)
        width: columnWidth
        // The list reaches a ring's width up into the gap under the header
        // and starts its entries that much lower, where they always were:
        // it clips, and the ring round the first entry keeps its top.
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacing.xl - Theme.size.focusRing
        anchors.bottom: parent.bottom
        topMargin: Theme.size.focusRing
        leftMargin: Theme.spacing.l
        rightMargin: Theme.spacing.l
        bottomMargin: Theme.spacing.m
        spacing: Theme.spacing.l
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: proxy

        Accessible.role: Accessible.List
        Accessible.name: qsTr("Highlight list")

        ScrollBar.vertical: ScrollBar {}

        // What has the keyboard inside the list is scrolled into sight,
        // whole where it fits, with a ring's room round it.
        function focusIntoSight() {
            const item = Window.activeFocusItem
            if (!item || !activeFocus || item === highlightsList)
                return
            const place = item.mapToItem(contentItem, 0, 0, item.width, item.height)
            const room = Theme.size.focusRing
            const top = originY - topMargin
            const end = Math.max(top, originY + contentHeight + bottomMargin - height)
            if (place.y + place.height + room > contentY + height)
                contentY = Math.min(end, Math.max(top, place.y - room, place.y + place.height + room - height))
            if (place.y - room < contentY)
                contentY = Math.max(top, place.y - room)
        }
        Connections {
            target: highlightsList.Window.window
            function onActiveFocusItemChanged() { highlightsList.focusIntoSight() }
        }

        // Up and Down go from anywhere in an entry to the entry before or
        // after it, whose Tab stop takes the keys, and so is announced.
        function focusEntryAt(row) {
            if (row < 0 || row >= count)
                return
            positionViewAtIndex(row, ListView.Contain)
            const item = itemAtIndex(row)
            if (item)
                item.focusGo()
        }

        delegate: ColumnLayout {
            id: entry
            objectName: "highlight"

            required property int index
            required property int localId
            required property var chapterPath
            required property int chapterIndex
            required property string quoteText
            required property var addedAt
            required property string color
            required property string note
            required property real positionPercentage
            required property real startOffset
            required property real startY
            required property real startX
            required property bool isAreaHighlight
            required property string areaImageUrl
            required property real areaImageWidth
            required property real areaImageHeight
            required property var tags

            readonly property string chapterLabel: {
                const path = chapterPath || []
                if (path.length > 0)
                    return path[path.length - 1]
                return root.tocModel ? root.tocModel.pageLabelForFragmentId(chapterIndex, "") : ""
            }

            // What a screen reader says of the entry: its chapter and its
            // quote as one line (a quote keeps the breaks and runs of blanks
            // of the page it came from), its note and its colour.
            readonly property string spokenName: {
                const fold = text => String(text || "").replace(/\s+/g, " ").trim()
                const quote = entry.isAreaHighlight ? "" : fold(entry.quoteText)
                const head = quote === "" ? entry.chapterLabel
                           : entry.chapterLabel !== "" ? entry.chapterLabel + ": " + quote : quote
                const said = head !== "" ? [head] : []
                const note = fold(entry.note)
                if (note !== "")
                    said.push(qsTr("note: %1").arg(note))
                if (entry.color !== "")
                    said.push(Utils.colorName(entry.color))
                return said.join(", ")
            }

            function editNote() {
                noteDialog.highlightColor = color
                noteDialog.quoteText = quoteText
                noteDialog.quoteImageUrl = areaImageUrl
                noteDialog.quoteImageWidth = areaImageWidth
                noteDialog.quoteImageHeight = areaImageHeight
                noteDialog.note = note
                noteDialog.localId = String(localId)
                noteDialog.active = true
            }

            function focusGo() {
                goButton.forceActiveFocus(Qt.TabFocusReason)
            }

            width: highlightsList.width - highlightsList.leftMargin - highlightsList.rightMargin
            spacing: Theme.spacing.xs

            Keys.onUpPressed: event => {
                event.accepted = true
                highlightsList.focusEntryAt(index - 1)
            }
            Keys.onDownPressed: event => {
                event.accepted = true
                highlightsList.focusEntryAt(index + 1)
            }

            // Tab goes through the list's items in their order, and the list
            // makes entries as they scroll into view, those above last when
            // it scrolls back up: each entry takes its place by its row.
            Component.onCompleted: {
                const before = highlightsList.itemAtIndex(index - 1)
                const after = highlightsList.itemAtIndex(index + 1)
                if (before)
                    FocusOrder.putAfter(entry, before)
                else if (after)
                    FocusOrder.putBefore(entry, after)
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.xs

                // The entry's Tab stop: the keys go to the highlight from
                // its chapter as a tap does, and a screen reader hears the
                // chapter and the quote.
                AbstractButton {
                    id: goButton
                    objectName: "highlightGo"
                    Layout.fillWidth: true
                    implicitWidth: implicitContentWidth + leftPadding + rightPadding
                    implicitHeight: implicitContentHeight + topPadding + bottomPadding
                    text: entry.chapterLabel
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true

                    Accessible.role: Accessible.Button
                    Accessible.name: entry.spokenName

                    onClicked: root.go(entry)
                    Keys.onReturnPressed: event => { event.accepted = true; root.go(entry) }
                    Keys.onEnterPressed: event => { event.accepted = true; root.go(entry) }

                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }

                    contentItem: Label {
                        objectName: "highlightChapter"
                        text: goButton.text
                        textStyle: Theme.typography.value
                        color: goButton.hovered ? entry.ThemeScope.color.accent : entry.ThemeScope.color.text
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        // The button reads for it.
                        Accessible.ignored: true
                    }

                    background: Rectangle {
                        objectName: "highlightGoFocusRing"
                        x: -Theme.size.focusRing
                        y: -Theme.size.focusRing
                        width: parent.width + 2 * Theme.size.focusRing
                        height: parent.height + 2 * Theme.size.focusRing
                        radius: Theme.radius.small + Theme.size.focusRing
                        color: "transparent"
                        border.width: Theme.size.focusRing
                        border.color: goButton.ThemeScope.color.focusRing
                        visible: goButton.visualFocus
                    }
                }

                Label {
                    objectName: "highlightTime"
                    text: Utils.timeAgoUserFriendly(entry.addedAt)
                    textStyle: Theme.typography.caption
                    color: entry.ThemeScope.color.text

                    ToolTip.visible: timeHover.hovered
                    ToolTip.delay: Theme.duration.slow
                    ToolTip.text: Utils.localizedDateTime(entry.addedAt)

                    HoverHandler {
                        id: timeHover
                    }
                }
            }

            Flow {
                id: tagFlow
                objectName: "highlightTags"
                Layout.fillWidth: true
                visible: (entry.tags || []).length > 0
                spacing: Theme.spacing.xxs

                Repeater {
                    model: entry.tags || []

                    TextTag {
                        required property var modelData
                        objectName: "highlightTag:" + modelData
                        width: Math.min(implicitWidth, tagFlow.width)
                        text: modelData
                        textColor: Theme.tagColor(modelData)
                        clickable: true
                        onClicked: root.tagFilter = [modelData]
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.m

                // The quote with its bar, and the note under them, placed by
                // bindings rather than by a positioner or layouts: the
                // quote's, the picture's and the note's heights follow their
                // widths, and bindings settle each as its width is set. Its
                // width is only ever the row's to give: it offers none of its
                // own (a plain item's implicit width, 0), so the row hands it
                // the room left. A Column here, when the loader made the
                // panel a little at a time, could be polished before the
                // layouts round it had set its width, and so took its widest
                // row's width; the note's icon reaching left of it under the
                // bar made that row wider than it by half an icon, wider again
                // on every pass: a polish loop that never let the layouts
                // have their turn, the window stuck with the list empty.
                Item {
                    id: quoteColumn
                    Layout.fillWidth: true
                    Layout.preferredWidth: 0
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredHeight: implicitHeight
                    implicitHeight: noteRow.visible ? noteRow.y + noteRow.height : quoteRow.height

                    Item {
                        id: quoteRow
                        width: quoteColumn.width
                        height: quoteBox.height

                        Rectangle {
                            objectName: "highlightBar"
                            width: Theme.size.highlightBar
                            height: quoteBox.height
                            radius: width / 2
                            color: entry.color
                        }

                        // The quote, or for a highlight of an area of a page
                        // its picture.
                        Item {
                            id: quoteBox

                            // As wide as the area was, or as the room is.
                            readonly property real pictureWidth: Math.min(width, entry.areaImageWidth)
                            readonly property real pictureHeight: entry.areaImageWidth > 0
                                                                  ? pictureWidth * entry.areaImageHeight / entry.areaImageWidth
                                                                  : entry.areaImageHeight

                            x: Theme.size.highlightBar + Theme.spacing.m
                            width: quoteRow.width - x
                            height: entry.isAreaHighlight ? pictureHeight : quote.implicitHeight

                            Label {
                                id: quote
                                objectName: "highlightQuote"
                                width: quoteBox.width
                                visible: !entry.isAreaHighlight
                                // One paragraph, however the book's source
                                // broke its lines (Copy takes it as it is).
                                text: Texts.flowing(entry.quoteText)
                                textStyle: Theme.typography.highlightQuote
                                color: entry.ThemeScope.color.text
                                wrapMode: Text.WrapAtWordBoundaryOrAnywhere

                                HoverHandler {
                                    cursorShape: Qt.PointingHandCursor
                                }
                                TapHandler {
                                    onTapped: root.go(entry)
                                }
                            }

                            Loader {
                                id: picture
                                objectName: "highlightPictureLoader"
                                active: entry.isAreaHighlight
                                visible: entry.isAreaHighlight

                                sourceComponent: Image {
                                    objectName: "highlightPicture"
                                    width: quoteBox.pictureWidth
                                    height: quoteBox.pictureHeight
                                    source: entry.areaImageUrl
                                    fillMode: Image.PreserveAspectFit
                                    horizontalAlignment: Image.AlignLeft
                                    smooth: true

                                    HoverHandler {
                                        cursorShape: Qt.PointingHandCursor
                                    }
                                    TapHandler {
                                        onTapped: root.go(entry)
                                    }
                                }
                            }
                        }
                    }

                    Item {
                        id: noteRow
                        objectName: "highlightNote"
                        y: quoteRow.height + Theme.spacing.s
                        width: quoteColumn.width
                        height: Math.max(noteIcon.height, noteText.height)
                        visible: entry.note !== ""

                        ColorImage {
                            id: noteIcon
                            objectName: "highlightNoteIcon"
                            // Centred under the bar.
                            x: Theme.size.highlightBar / 2 - width / 2
                            width: Theme.size.icon
                            height: Theme.size.icon
                            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/highlight-note.svg"
                            sourceSize.height: Theme.size.icon
                            fillMode: Image.Pad
                            color: entry.ThemeScope.color.accent
                        }

                        Label {
                            id: noteText
                            objectName: "highlightNoteText"
                            x: noteIcon.x + noteIcon.width + Theme.spacing.xs
                            // Level with the icon's middle while shorter
                            // than it, from its top when taller.
                            y: Math.max(0, (noteIcon.height - height) / 2)
                            width: noteRow.width - x
                            text: entry.note
                            textStyle: Theme.typography.highlightNote
                            // Read, on every reading theme's paper.
                            color: entry.ThemeScope.color.textMutedReadable
                            wrapMode: Text.WrapAtWordBoundaryOrAnywhere

                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }
                            TapHandler {
                                onTapped: entry.editNote()
                            }
                        }
                    }
                }

                ColumnLayout {
                    Layout.alignment: Qt.AlignTop
                    spacing: Theme.spacing.m

                    DetailsActionButton {
                        objectName: "highlightNoteButton"
                        Layout.preferredWidth: Theme.size.icon
                        Layout.preferredHeight: Theme.size.icon
                        actionIconName: "highlight-note"
                        icon.color: hovered || visualFocus ? entry.ThemeScope.color.accent : entry.ThemeScope.color.text
                        Accessible.name: qsTr("Edit your note")
                        ToolTip.visible: hovered
                        ToolTip.delay: Theme.duration.slow
                        ToolTip.text: Accessible.name
                        onClicked: entry.editNote()
                    }

                    DetailsActionButton {
                        id: menuButton
                        objectName: "highlightMenuButton"
                        Layout.preferredWidth: Theme.size.icon
                        Layout.preferredHeight: Theme.size.icon
                        actionIconName: "icon-ellipsis"
                        contentItem.rotation: 90
                        icon.color: hovered || visualFocus || menuLoader.active
                                    ? entry.ThemeScope.color.accent : entry.ThemeScope.color.text
                        Accessible.name: qsTr("Menu")
                        onClicked: menuLoader.active = !menuLoader.active

                        // Made on the click that opens it, dropped when it closes.
                        Loader {
                            id: menuLoader
                            objectName: "highlightMenuLoader"
                            active: false
                            onLoaded: item.open()

                            sourceComponent: Menu {
                                objectName: "highlightMenu"
                                parent: menuButton
                                x: menuButton.width - width
                                y: menuButton.height + Theme.spacing.xs
                                // A press on the button is its own toggle.
                                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
                                onClosed: menuLoader.active = false

                                MenuItem {
                                    objectName: "highlightCopy"
                                    actionIconName: "copy"
                                    text: qsTr("Copy")
                                    enabled: entry.quoteText !== ""
                                    onTriggered: Utils.copyToClipboard(entry.quoteText)
                                }
                                MenuItem {
                                    objectName: "highlightEditTags"
                                    actionIconName: "tag"
                                    text: qsTr("Edit Tags")
                                    onTriggered: root.tagsEditRequested(entry.localId)
                                }
                                MenuItem {
                                    objectName: "highlightDelete"
                                    actionIconName: "icon-trash-alt-solid"
                                    text: qsTr("Delete")
                                    onTriggered: deletion.openForId(entry.localId)
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Label {
        objectName: "highlightsEmpty"
        x: highlightsList.x + highlightsList.leftMargin
        y: highlightsList.y
        visible: highlightsList.count === 0
        text: qsTr("No highlights found.")
        textStyle: Theme.typography.value
        color: root.ThemeScope.color.text
    }

    NoteCreateEditPopup {
        id: noteDialog
        onNoteUpdateRequested: (localId, note) => root.noteUpdateRequested(parseInt(localId, 10), note)
    }

    ConfirmationForHighlightDeletionLoader {
        id: deletion
        onHighlightDeleteRequested: localId => root.highlightDeleteRequested(localId)
    }
}
