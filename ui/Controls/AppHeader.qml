import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Themes

// The bar across the top of the main pages: the logo (a click asks to go
// back to the start), the page's main navigation, and the page's own
// controls against the right edge. What any of them does is the page's.
Rectangle {
    id: root

    property alias navigation: navRow.data
    default property alias aside: asideRow.data

    signal logoClicked()

    color: ThemeScope.color.surface
    implicitHeight: Theme.size.header

    // One entry of the main navigation. Whether it reads as current is the
    // page's choice alone (`active`).
    component NavItem: T.AbstractButton {
        id: navItem

        property bool active: false

        implicitWidth: navLabel.implicitWidth
        implicitHeight: Theme.typography.nav.lineHeight
        padding: 0
        focusPolicy: Qt.TabFocus

        Accessible.role: Accessible.PageTab
        Accessible.name: text
        Accessible.selected: active

        contentItem: Label {
            id: navLabel
            text: navItem.text
            textStyle: Theme.typography.nav
            color: navItem.active || navItem.hovered || navItem.visualFocus
                   ? navItem.ThemeScope.color.accentReadable : navItem.ThemeScope.color.textMutedReadable
            font.underline: navItem.visualFocus
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: Theme.spacing.l
        anchors.rightMargin: Theme.spacing.l
        spacing: 0

        Item {
            objectName: "logoBox"
            Layout.preferredWidth: Theme.size.headerLogo
            Layout.preferredHeight: Theme.size.logo

            Image {
                id: logo
                objectName: "logo"
                height: Theme.size.logo
                // The picture's own proportions at the logo's height; 0 wide
                // until (or unless) it loads.
                width: implicitWidth * Theme.size.logo / Math.max(implicitHeight, 1)
                sourceSize.height: Theme.size.logo
                fillMode: Image.PreserveAspectFit
                source: root.ThemeScope.color.dark
                        ? "qrc:/qt/qml/PaperloomDesktop/icons/splash_light.svg"
                        : "qrc:/qt/qml/PaperloomDesktop/icons/splash_dark.svg"

                Accessible.role: Accessible.Graphic
                Accessible.name: "Paperloom"

                TapHandler {
                    onTapped: root.logoClicked()
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }

        RowLayout {
            id: navRow
            Layout.leftMargin: Theme.size.headerNavOffset
            spacing: 2 * Theme.spacing.l
        }

        Item {
            Layout.fillWidth: true
        }

        RowLayout {
            id: asideRow
            spacing: Theme.spacing.l
        }
    }
}
