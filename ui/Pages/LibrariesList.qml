import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl
import Controls
import Core
import Network
import PaperloomDesktop
import Themes

// The lending libraries as cards, on two tabs: the user's own ("My
// Libraries", the query { membership: true }) and all that the service lists
// ("Browse Libraries"). A guest only ever has the second. A card opens its
// library when the user may browse it, asks to join when the user may join
// it, and otherwise explains who can give access.
Item {
    id: root

    // The LibrariesPage this list is in; untyped, as that type holds this one.
    required property var section
    required property LendingLibraries lendingLibraries
    property bool guest: false
    property bool active: false
    property real pageTop: Theme.spacing.xl

    // "my", "browse", or "" while a signed-in user's own list has not chosen.
    property string tab: guest ? "browse" : ""
    readonly property LendingLibrariesModel shown: tab === "my" ? myLibraries : allLibraries

    function _query(tab) {
        return tab === "my" ? { membership: true } : {}
    }

    function refresh() {
        if (root.tab === "") {
            myLibraries.load({ membership: true })
            return
        }
        root.shown.refresh()
    }

    function showTab(tab) {
        root.tab = tab
        const list = root.shown
        if (!list.loaded && !list.isFetching)
            list.load(_query(tab))
    }

    function open(library) {
        if (!library)
            return
        if (library.type === "public" || root.section.joined(library)) {
            root.section.openLibrary(library)
        } else if (library.can_join === true) {
            const section = root.section
            root.section.join(library, function () { section.openLibrary(library) }, root)
        } else {
            accessDialog.library = library
            accessDialog.open()
        }
    }

    // The service's web address (the API's base less a final "/api" or
    // "/api/") followed by the library's join page.
    function joinAddress(slug, apiUrl) {
        let base = String(apiUrl === undefined ? AppCapabilities.apiUrl : apiUrl)
        if (base.endsWith("/api/"))
            base = base.slice(0, -5)
        else if (base.endsWith("/api"))
            base = base.slice(0, -4)
        return base + "/libraries/" + encodeURIComponent(String(slug ?? "")) + "/join"
    }

    function _activate() {
        const list = root.shown
        if (!root.active || list.isFetching)
            return
        if (root.tab !== "" && list.failed) {
            if (list.loaded)
                list.refresh()
            else
                list.load(_query(root.tab))
            return
        }
        if (myLibraries.loaded || myLibraries.isFetching || allLibraries.loaded || allLibraries.isFetching)
            return
        if (root.guest)
            showTab("browse")
        else
            myLibraries.load({ membership: true })
    }

    onActiveChanged: _activate()
    Component.onCompleted: _activate()

    LendingLibrariesModel {
        id: myLibraries
        onPageRequested: (page, requestId, query) => root.lendingLibraries.search(requestId, page, query)
        onLoadedChanged: {
            if (root.tab === "" && loaded)
                root.showTab(count > 0 ? "my" : "browse")
        }
        onFailedChanged: {
            if (failed && root.tab === "")
                root.showTab("browse")
        }
    }

    LendingLibrariesModel {
        id: allLibraries
        onPageRequested: (page, requestId, query) => root.lendingLibraries.search(requestId, page, query)
    }

    Connections {
        target: root.lendingLibraries
        function onFound(requestId, libraries, page, perPage, total) {
            myLibraries.addPage(libraries, page, perPage, total, requestId)
            allLibraries.addPage(libraries, page, perPage, total, requestId)
        }
        function onSearchFailed(requestId, offline) {
            myLibraries.pageFailed(requestId, offline)
            allLibraries.pageFailed(requestId, offline)
        }
    }

    Connections {
        target: root.section
        function onMembershipsChanged() {
            if (myLibraries.loaded)
                myLibraries.refresh()
            if (allLibraries.loaded)
                allLibraries.refresh()
        }
    }

    RowLayout {
        id: titleRow
        x: Theme.spacing.l
        y: root.pageTop - Theme.spacing.xs
        width: root.width - 2 * Theme.spacing.l
        height: Theme.size.shelfHeader
        spacing: Theme.spacing.m

        NavPills {
            objectName: "librariesTabs"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            visible: root.tab !== ""
            currentValue: root.tab
            items: root.guest || (myLibraries.count === 0 && root.tab !== "my")
                   ? [{ value: "browse", text: qsTr("Browse Libraries"), count: allLibraries.total }]
                   : [{ value: "my", text: qsTr("My Libraries"), count: myLibraries.total },
                      { value: "browse", text: qsTr("Browse Libraries"), count: allLibraries.total }]
            onActivated: value => root.showTab(value)
        }
    }

    GridView {
        id: grid
        objectName: "librariesView"

        readonly property int gap: Theme.spacing.xl
        readonly property int columnCount: Math.max(1, Math.floor((width + gap) / (Theme.size.libraryCard + gap)))

        x: Theme.spacing.l
        y: titleRow.y + (titleRow.height + Theme.size.navPill) / 2 + Theme.spacing.xl
        width: root.width - 2 * Theme.spacing.l + gap
        height: Math.max(0, root.height - y)
        cellWidth: Math.floor(width / columnCount)
        cellHeight: Theme.size.libraryCardHeight + gap
        clip: true
        bottomMargin: Theme.spacing.l
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: true
        activeFocusOnTab: true
        visible: root.shown.count > 0
        model: root.tab === "" ? null : root.shown

        Accessible.role: Accessible.List
        Accessible.name: root.tab === "my" ? qsTr("My Libraries") : qsTr("Libraries")

        ScrollBar.vertical: ScrollBar {}

        delegate: Item {
            id: cell
            required property int index
            required property string name
            required property string type
            required property int bookCount
            required property string logoUrl
            required property var library

            width: grid.cellWidth
            height: grid.cellHeight

            LibraryCard {
                objectName: "library:" + cell.name
                width: cell.width - grid.gap
                name: cell.name
                type: cell.type
                bookCount: cell.bookCount
                logoUrl: cell.logoUrl
                focus: cell.GridView.isCurrentItem
                onClicked: root.open(cell.library)
            }
        }

        footer: ColumnLayout {
            width: grid.width - grid.gap
            spacing: 0

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Theme.size.shelfHeader
                visible: root.shown.failed || (root.shown.isFetching && grid.count > 0)

                LoadingDots {
                    anchors.centerIn: parent
                    visible: root.shown.isFetching
                }
                Button {
                    objectName: "librariesRetry"
                    anchors.centerIn: parent
                    variant: "link"
                    visible: root.shown.failed && !root.shown.isFetching
                    text: root.shown.offline ? qsTr("You're offline. Try Again")
                                             : qsTr("More libraries didn't load. Try Again")
                    onClicked: root.shown.loadMore()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xl - grid.gap
                Layout.preferredHeight: Theme.size.border
                color: ThemeScope.color.border
            }
            RowLayout {
                objectName: "librariesNote"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xl
                spacing: Theme.spacing.xs

                ColorImage {
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: Theme.size.libraryAlertIcon
                    Layout.preferredHeight: Theme.size.libraryAlertIcon
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/exclamation-circle-light.svg"
                    sourceSize.width: Theme.size.libraryAlertIcon
                    sourceSize.height: Theme.size.libraryAlertIcon
                    color: ThemeScope.color.accent
                }
                Label {
                    Layout.fillWidth: true
                    textStyle: Theme.typography.value
                    color: ThemeScope.color.text
                    wrapMode: Text.Wrap
                    text: qsTr("Please contact your administrator if you do not see your library. Private libraries are only displayed when you are authorized as a member.")
                }
            }
        }
    }

    LoadingDots {
        objectName: "librariesLoading"
        x: Math.round((root.width - width) / 2)
        y: grid.y + Theme.spacing.xl
        visible: root.tab === "" || (root.shown.count === 0 && root.shown.isFetching)
    }

    EmptyState {
        objectName: "noLibraries"
        x: Theme.spacing.l
        y: grid.y
        width: root.width - 2 * Theme.spacing.l
        visible: root.tab !== "" && root.shown.loaded && root.shown.count === 0 && !root.shown.failed
                 && !root.shown.isFetching
        lines: [root.tab === "my" ? qsTr("You haven't joined a library yet.") : qsTr("No libraries found.")]
    }

    ConnectionProblem {
        objectName: "librariesProblem"
        x: Theme.spacing.l
        y: grid.y
        width: root.width - 2 * Theme.spacing.l
        visible: root.tab !== "" && root.shown.count === 0 && root.shown.failed
        offline: root.shown.offline
        busy: root.shown.isFetching
        onRetryRequested: {
            if (root.shown.loaded)
                root.shown.refresh()
            else
                root.shown.load(root._query(root.tab))
        }
    }

    Modal {
        id: accessDialog
        objectName: "libraryAccessDialog"
        size: "narrow"

        property var library: null
        readonly property bool subscription: !!library && library.type === "subscription"

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            textStyle: Theme.typography.title
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: accessDialog.library && accessDialog.library.name ? String(accessDialog.library.name) : ""
        }
        Label {
            objectName: "libraryAccessText"
            Layout.fillWidth: true
            textStyle: Theme.typography.modalText
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            text: accessDialog.subscription
                  ? qsTr("Only its members and readers with a subscription can browse this library. Subscribe on the web, or ask your organization's administrator for access.")
                  : qsTr("Not authorized. Please contact your library administrator.")
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs
            Button {
                objectName: "subscribeOnWeb"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                visible: accessDialog.subscription
                text: qsTr("Subscribe on the Web")
                onClicked: {
                    Utils.openUrlInBrowser(root.joinAddress(accessDialog.library.slug))
                    accessDialog.close()
                }
            }
            Button {
                objectName: "libraryAccessClose"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: accessDialog.subscription ? "outline" : "primary"
                text: accessDialog.subscription ? qsTr("Close") : qsTr("OK")
                onClicked: accessDialog.close()
            }
        }
    }
}
