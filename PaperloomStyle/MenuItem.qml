import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Themes

// One line of a menu: text with an optional icon named by `actionIconName`,
// and a check mark at the leading edge when checkable. No background: the
// item shows hover and the current item by its colours only. The 8 px above
// and below the text are the item's own, so the whole band between two
// texts reacts to the pointer.
T.MenuItem {
    id: control

    property string actionIconName: ""
    // Setting this replaces the state rule for the text; the icon keeps its own.
    property alias color: iconLabel.color

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    // The label's own implicit height changes whenever it lays itself out
    // again (as on hover); the item's height must not follow it.
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             Math.max(Theme.typography.menuItem.lineHeight, icon.height) + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)

    topPadding: Theme.spacing.xs
    bottomPadding: Theme.spacing.xs
    leftPadding: 0
    rightPadding: 0
    spacing: Theme.spacing.m

    font.family: Theme.typography.menuItem.family
    font.pixelSize: Theme.typography.menuItem.size
    // The fonts ship as static weights: the style's weight goes to the font.
    font.weight: Theme.typography.menuItem.weight

    icon.width: Theme.size.icon
    icon.height: Theme.size.icon
    icon.source: actionIconName !== ""
                 ? "qrc:/qt/qml/PaperloomStyle/resources/icons/%1.svg".arg(actionIconName) : ""
    icon.color: !enabled ? Qt.alpha(ThemeScope.color.textMuted, 0.5)
              : (highlighted || hovered) ? ThemeScope.color.accent
              : ThemeScope.color.textMuted

    background: null

    Accessible.role: Accessible.MenuItem
    Accessible.name: text

    // Plain text: menus list names from outside (presets, shelves).
    contentItem: PlainIconLabel {
        id: iconLabel

        readonly property real arrowPadding: control.subMenu && control.arrow ? control.arrow.width + control.spacing : 0
        readonly property real indicatorPadding: control.checkable && control.indicator ? control.indicator.width + control.spacing : 0

        leftPadding: !control.mirrored ? indicatorPadding : arrowPadding
        rightPadding: control.mirrored ? indicatorPadding : arrowPadding

        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: Qt.AlignLeft | Qt.AlignVCenter

        iconSource: control.icon.source
        iconWidth: control.icon.width
        iconHeight: control.icon.height
        iconColor: control.icon.color
        text: control.text
        font: control.font
        color: !control.enabled ? control.ThemeScope.color.textMuted
             : (control.highlighted || control.hovered) ? control.ThemeScope.color.accent
             : control.ThemeScope.color.text
    }

    indicator: ColorImage {
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2

        visible: control.checked
        source: control.checkable ? "qrc:/qt/qml/PaperloomStyle/resources/icons/check.svg" : ""
        sourceSize: Qt.size(Theme.size.icon, Theme.size.icon)
        color: control.ThemeScope.color.accent
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
