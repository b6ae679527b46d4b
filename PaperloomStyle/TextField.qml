import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import Themes

// The single-line input: a rounded field in the field colour, 40 high (32 when
// small), text 17 in from either side, a muted placeholder while empty, and a
// border that shows only in error (danger) or with focus (accent).
T.TextField {
    id: control

    property string size: "normal"
    property bool error: false
    property color fillColor: ThemeScope.color.fieldFill
    readonly property TextStyle textStyle: size === "small" ? Theme.typography.fieldSmall : Theme.typography.field

    // The background's width, when it has one, wins outright: a long text
    // scrolls inside the field rather than widening it.
    implicitWidth: (implicitBackgroundWidth + leftInset + rightInset)
                   || (Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)

    font.family: textStyle.family
    font.pixelSize: textStyle.size
    // The fonts ship as static weights: the style's weight goes to the font.
    font.weight: textStyle.weight

    leftPadding: Theme.size.controlPadding + Theme.size.border
    rightPadding: Theme.size.controlPadding + Theme.size.border
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter

    color: ThemeScope.color.text
    selectionColor: ThemeScope.color.selection
    selectedTextColor: ThemeScope.color.text
    placeholderTextColor: ThemeScope.color.textMutedReadable

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        // Placeholders can hold names from outside: shown as written.
        textFormat: Text.PlainText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: control.length === 0 && control.preeditText === ""
                 && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: control.size === "small" ? Theme.size.controlSmall : Theme.size.control
        radius: Theme.radius.field
        color: control.fillColor
        border.width: Theme.size.border
        border.color: control.error ? ThemeScope.color.danger
                    : control.activeFocus ? ThemeScope.color.accentBorder
                    : "transparent"
    }
}
