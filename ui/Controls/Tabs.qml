import QtQuick
import QtQuick.Templates as T
import Themes

// A row of Tab items under a 3 px accent cursor that slides and stretches to
// the current tab, with a faint glow rising from it while the current tab has
// keyboard focus. Its user binds what shows each tab's content to
// currentIndex. The lines overhang the bar's bottom edge by 2 px.
T.TabBar {
    id: control

    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding

    spacing: 0
    background: null

    contentItem: ListView {
        model: control.contentModel
        currentIndex: control.currentIndex
        spacing: control.spacing
        orientation: ListView.Horizontal
        interactive: false
        boundsBehavior: Flickable.StopAtBounds

        highlightMoveDuration: Theme.duration.tabs
        highlightResizeDuration: Theme.duration.tabs
        highlightMoveVelocity: -1
        highlightResizeVelocity: -1

        highlight: Item {
            z: 2
            // No cursor and no glow without a current tab.
            visible: control.currentItem !== null

            Rectangle {
                id: cursor
                objectName: "tabCursor"
                x: 0
                y: parent.height + 2 * Theme.size.border - height
                width: parent.width
                height: Theme.size.tabIndicator
                radius: Theme.size.tabIndicator
                color: control.ThemeScope.color.accent
            }

            Rectangle {
                objectName: "tabFocusGlow"
                x: 0
                y: cursor.y + cursor.height - Theme.size.border - height
                width: parent.width
                height: Theme.spacing.xs + 2 * Theme.size.border
                visible: (control.currentItem as T.TabButton)?.visualFocus ?? false
                gradient: Gradient {
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: 1; color: control.ThemeScope.color.tabHover }
                }
            }
        }
    }
}
