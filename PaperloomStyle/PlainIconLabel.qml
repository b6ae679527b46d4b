import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T

// An icon and a text laid out as Qt's IconLabel lays them out, with the text
// always plain. Menu items and tabs show names from outside (presets,
// shelves): IconLabel has no text format and renders any markup in them,
// fetching the pictures it names (and on this Qt a picture in a menu item or
// tab ends the process).
Item {
    id: root

    property url iconSource
    property real iconWidth: 0
    property real iconHeight: 0
    property color iconColor: "transparent"
    property alias text: textItem.text
    property alias font: textItem.font
    property alias color: textItem.color
    property int display: T.AbstractButton.TextBesideIcon
    property real spacing: 0
    property bool mirrored: false
    property int alignment: Qt.AlignCenter
    property real topPadding: 0
    property real leftPadding: 0
    property real rightPadding: 0
    property real bottomPadding: 0

    readonly property bool showsIcon: iconSource.toString() !== "" && display !== T.AbstractButton.TextOnly
    readonly property bool showsText: text !== "" && display !== T.AbstractButton.IconOnly
    readonly property bool under: display === T.AbstractButton.TextUnderIcon
    readonly property real gap: showsIcon && showsText ? spacing : 0
    readonly property real iconW: showsIcon ? image.implicitWidth : 0
    readonly property real iconH: showsIcon ? image.implicitHeight : 0
    readonly property real textW: showsText ? textItem.implicitWidth : 0
    readonly property real textH: showsText ? textItem.implicitHeight : 0
    readonly property real availableWidth: Math.max(0, width - leftPadding - rightPadding)
    readonly property real availableHeight: Math.max(0, height - topPadding - bottomPadding)
    // Leading and trailing swap sides when mirrored, as in IconLabel.
    readonly property int horizontal: {
        const h = alignment & Qt.AlignHorizontal_Mask
        if (!mirrored || h === 0)
            return h
        return h === Qt.AlignLeft ? Qt.AlignRight : h === Qt.AlignRight ? Qt.AlignLeft : h
    }

    implicitWidth: leftPadding + rightPadding + (under ? Math.max(iconW, textW) : iconW + gap + textW)
    implicitHeight: topPadding + bottomPadding + (under ? iconH + gap + textH : Math.max(iconH, textH))

    function alignedX(w) {
        if (horizontal === Qt.AlignLeft)
            return leftPadding
        if (horizontal === Qt.AlignRight)
            return leftPadding + availableWidth - w
        return leftPadding + (availableWidth - w) / 2
    }
    function alignedY(h) {
        const v = alignment & Qt.AlignVertical_Mask
        if (v === Qt.AlignTop)
            return topPadding
        if (v === Qt.AlignBottom)
            return topPadding + availableHeight - h
        return topPadding + (availableHeight - h) / 2
    }

    // What of the text fits beside the icon.
    readonly property real shownTextWidth: under ? Math.min(textW, availableWidth)
                                                 : Math.max(0, Math.min(textW, availableWidth - iconW - gap))
    readonly property real contentX: alignedX(under ? Math.max(iconW, shownTextWidth) : iconW + gap + shownTextWidth)
    readonly property real contentY: alignedY(under ? iconH + gap + textH : Math.max(iconH, textH))

    IconImage {
        id: image
        objectName: "plainIconLabelIcon"
        visible: root.showsIcon
        source: root.iconSource
        sourceSize: Qt.size(root.iconWidth, root.iconHeight)
        color: root.iconColor
        x: root.under ? root.alignedX(width)
                      : root.mirrored ? root.contentX + root.shownTextWidth + root.gap : root.contentX
        y: root.under ? root.contentY : root.alignedY(height)
    }

    Text {
        id: textItem
        objectName: "plainIconLabelText"
        visible: root.showsText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        width: root.shownTextWidth
        x: root.under ? root.alignedX(width)
                      : root.mirrored ? root.contentX : root.contentX + root.iconW + root.gap
        y: root.under ? root.contentY + root.iconH + root.gap : root.alignedY(height)
    }
}
