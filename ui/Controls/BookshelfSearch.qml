import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import Themes

// The rounded search bar of the library pages: magnifier, field, smart-query
// and filters buttons. It asks for a search only on Return, Enter or the
// magnifier, never while the user types; the page owns the search, the
// filters and the smart query and hears the bar through its signals.
Rectangle {
    id: root

    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property bool filtered: false
    property bool smartQueryActive: false
    property bool smartQueryShown: true
    property bool filtersShown: true

    signal searchRequested(string text)
    signal filtersRequested()
    signal smartQueryRequested()

    // Ready for typing: the whole query selected, so typing replaces it.
    function focusField() {
        field.forceActiveFocus(Qt.ShortcutFocusReason)
        field.selectAll()
    }

    implicitWidth: Theme.size.searchField
    implicitHeight: Theme.size.controlSmall
    radius: height / 2
    color: ThemeScope.color.searchBackground

    component Dot: Rectangle {
        required property Item icon
        width: Theme.size.notificationDot + 2 * Theme.size.notificationRing
        height: width
        radius: width / 2
        color: root.ThemeScope.color.danger
        border.width: Theme.size.notificationRing
        border.color: root.ThemeScope.color.surface
        x: icon.x + icon.width - width / 2
        y: icon.y - height / 2
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        T.AbstractButton {
            id: magnifier
            Layout.leftMargin: Theme.size.focusRing + Theme.size.border
            Layout.preferredWidth: Theme.size.controlSmall
            Layout.fillHeight: true
            text: qsTr("Search")
            focusPolicy: Qt.NoFocus
            Accessible.name: text
            contentItem: Item {
                ColorImage {
                    anchors.centerIn: parent
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/search-solid.svg"
                    sourceSize: Qt.size(Theme.size.searchIcon, Theme.size.searchIcon)
                    color: root.ThemeScope.color.textMuted
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: root.searchRequested(field.text)
        }

        TextField {
            id: field
            objectName: "bookshelfSearchField"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftPadding: 0
            rightPadding: 0
            font.family: Theme.typography.caption.family
            font.pixelSize: Theme.typography.caption.size
            font.weight: Theme.typography.caption.weight
            placeholderText: qsTr("Find a book...")
            selectByMouse: true
            background: null
            // The placeholder less its trailing full stops ("Find a book").
            Accessible.name: placeholderText.replace(/\.+$/, "")

            // Taken before the field's own handling and accepted: the bar can
            // sit in a book view's header, which opens its current book on
            // a Return or Enter that reaches it.
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true
                    root.searchRequested(field.text)
                }
            }
        }

        T.AbstractButton {
            id: smartQueryButton
            objectName: "smartQueryButton"
            visible: root.smartQueryShown
            Layout.preferredWidth: Theme.size.controlSmall + 2 * Theme.size.border + Theme.size.focusRing
            Layout.fillHeight: true
            text: qsTr("Open Smart Query")
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            Accessible.name: root.smartQueryActive ? qsTr("Smart Query, one set") : qsTr("Smart Query")
            ToolTip.text: text
            ToolTip.delay: Theme.duration.slow
            ToolTip.visible: hovered
            contentItem: Item {
                ColorImage {
                    id: smartQueryIcon
                    anchors.centerIn: parent
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/smart-query.svg"
                    sourceSize.width: Theme.size.searchAction
                    color: smartQueryButton.hovered || smartQueryButton.visualFocus
                           ? root.ThemeScope.color.accent : root.ThemeScope.color.text
                }
                Dot {
                    objectName: "smartQueryDot"
                    icon: smartQueryIcon
                    visible: root.smartQueryActive
                }
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: root.smartQueryRequested()
        }

        T.AbstractButton {
            id: filtersButton
            objectName: "filtersButton"
            visible: root.filtersShown
            Layout.preferredWidth: Theme.size.controlSmall + 2 * Theme.size.border + Theme.size.focusRing
            Layout.fillHeight: true
            text: qsTr("Open Filters")
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            Accessible.name: root.filtered ? qsTr("Filters, some set") : qsTr("Filters")
            ToolTip.text: text
            ToolTip.delay: Theme.duration.slow
            ToolTip.visible: hovered
            contentItem: Item {
                ColorImage {
                    id: filterIcon
                    anchors.centerIn: parent
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/filter-solid.svg"
                    sourceSize: Qt.size(Theme.size.searchAction, Theme.size.searchAction)
                    color: filtersButton.hovered || filtersButton.visualFocus
                           ? root.ThemeScope.color.accent : root.ThemeScope.color.text
                }
                Dot {
                    objectName: "filtersDot"
                    icon: filterIcon
                    visible: root.filtered
                }
            }
            Rectangle {
                objectName: "filtersDivider"
                x: 0
                anchors.verticalCenter: parent.verticalCenter
                width: Theme.size.border
                height: Theme.size.icon
                color: root.ThemeScope.color.border
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
            onClicked: root.filtersRequested()
        }
    }
}
