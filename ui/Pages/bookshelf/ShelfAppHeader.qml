import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import PaperloomStyle as Style
import PaperloomDesktop
import Controls
import Themes

// The application header over the bookshelf's pages: the logo and the Shelf
// and Libraries items, Add Books, Sign In for a guest, the offline mark, and
// the user's picture with its menu (Settings, Sign In or Sign Out).
AppHeader {
    id: header
    objectName: "appHeader"

    property bool guest: false
    property bool online: false
    // Which of the page's own pages shows.
    property bool shelfShown: false
    property bool librariesShown: false
    readonly property Item signInButton: signInItem

    signal shelfRequested()
    signal librariesRequested()
    signal addBooksRequested()
    signal settingsRequested()
    signal signInRequested()
    signal signOutRequested()

    onLogoClicked: header.shelfRequested()

    navigation: [
        AppHeader.NavItem {
            objectName: "shelfNavItem"
            text: qsTr("Shelf")
            active: header.shelfShown
            onClicked: header.shelfRequested()
        },
        AppHeader.NavItem {
            objectName: "librariesNavItem"
            text: qsTr("Libraries")
            active: header.librariesShown
            onClicked: header.librariesRequested()
        }
    ]

    Style.Button {
        objectName: "addBooksButton"
        text: qsTr("Add Books")
        onClicked: header.addBooksRequested()
    }

    Style.Button {
        id: signInItem
        objectName: "signInButton"
        variant: "outline"
        text: qsTr("Sign In")
        visible: header.guest
        onClicked: header.signInRequested()
    }

    Item {
        id: offlineIndicator
        objectName: "offlineIndicator"

        implicitWidth: Theme.size.icon
        implicitHeight: Theme.size.icon
        visible: !header.online && !header.guest

        // An alert: coming into view, it is said at once, whatever has the
        // keyboard; it stays in the tree while it shows.
        Accessible.role: Accessible.AlertMessage
        Accessible.name: qsTr("Offline")

        ColorImage {
            anchors.fill: parent
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/wifi-slash-solid-full.svg"
            sourceSize.width: Theme.size.icon
            sourceSize.height: Theme.size.icon
            color: offlineIndicator.ThemeScope.color.textMuted
        }

        HoverHandler {
            id: offlineHover
        }

        ToolTip.text: qsTr("Offline: showing the books on this computer. Refresh the shelf to go online.")
        ToolTip.delay: Theme.duration.slow
        ToolTip.visible: offlineHover.hovered
    }

    IconButton {
        id: userButton
        objectName: "userMenuButton"

        size: "normal"
        flat: true
        text: qsTr("User Menu")
        icon.source: userAvatar.ready ? "" : "qrc:/qt/qml/PaperloomStyle/resources/icons/circle-user-solid.svg"
        icon.width: Theme.size.avatar
        icon.height: Theme.size.avatar
        ToolTip.visible: false
        onClicked: userMenu.open()

        UserAvatar {
            id: userAvatar
            objectName: "userAvatar"
            anchors.centerIn: parent
            width: Theme.size.avatar
            height: Theme.size.avatar
            source: header.guest ? "" : DataStore.settings.avatarUrl
        }

        Style.Menu {
            id: userMenu
            objectName: "userMenu"

            x: userButton.width - width
            y: userButton.height + Theme.spacing.xxs

            Style.MenuItem {
                objectName: "settingsMenuItem"
                text: qsTr("Settings")
                onTriggered: header.settingsRequested()
            }
            Style.MenuItem {
                objectName: header.guest ? "signInMenuItem" : "signOutMenuItem"
                text: header.guest ? qsTr("Sign In") : qsTr("Sign Out")
                onTriggered: {
                    if (header.guest) {
                        header.signInRequested()
                    } else {
                        console.debug("Sign Out clicked")
                        header.signOutRequested()
                    }
                }
            }
        }
    }
}
