import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import Themes

// A labelled form field: the label lined up with the text inside the field,
// an optional question mark whose tool tip says why the field is asked for,
// the field the form declares inside, and an error message under it. While
// there is a message, a field that has an `error` property shows its error
// state.
ColumnLayout {
    id: root

    property string label
    property string hint
    property string errorText
    default property Item field: null

    spacing: 0

    Label {
        id: labelText
        Layout.fillWidth: true
        text: root.label
        visible: text !== ""
        textStyle: Theme.typography.label
        // Read to know what the field is for: the readable muted text.
        color: ThemeScope.color.textMutedReadable
        elide: Text.ElideRight
        leftPadding: Theme.size.controlPadding
        rightPadding: Theme.size.controlPadding + (hintMark.visible ? hintMark.width + Theme.spacing.xxs : 0)
        bottomPadding: Theme.spacing.xs

        Rectangle {
            id: hintMark
            objectName: "labelHint"
            visible: root.hint !== ""
            width: Theme.size.labelHint
            height: Theme.size.labelHint
            radius: width / 2
            x: labelText.leftPadding + labelText.contentWidth + Theme.spacing.xxs
            y: (Theme.typography.label.lineHeight - height) / 2
            // Opaque and dark enough (light in the dark) for the question
            // mark cut out of it to be seen, and for itself to stand out
            // from the panel.
            color: ThemeScope.color.iconMuted

            Accessible.role: Accessible.HelpBalloon
            Accessible.name: root.hint

            ColorImage {
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/question-solid.svg"
                sourceSize.height: Theme.size.labelHintIcon
                // Cut out of the mark in the panel's own colour.
                color: ThemeScope.color.surface
            }

            HoverHandler {
                id: hintHover
                cursorShape: Qt.WhatsThisCursor
            }

            ToolTip.visible: hintHover.hovered
            ToolTip.text: root.hint
            ToolTip.delay: 0
            ToolTip.timeout: -1
        }
    }

    Item {
        id: fieldHolder
        Layout.fillWidth: true
        implicitWidth: root.field ? root.field.implicitWidth : 0
        implicitHeight: root.field ? root.field.implicitHeight : 0
    }

    ErrorMessage {
        objectName: "fieldError"
        Layout.fillWidth: true
        text: root.errorText
        textStyle: Theme.typography.small
        topPadding: Theme.spacing.xxs
        leftPadding: Theme.size.controlPadding
        rightPadding: Theme.size.controlPadding
    }

    // The message is the field's description too: back on the field, a
    // screen reader says why, not only its name again.
    Binding {
        target: root.field ? root.field.Accessible : null
        when: root.field !== null
        property: "description"
        value: root.errorText
    }

    Binding {
        target: root.field
        when: root.field !== null
        property: "parent"
        value: fieldHolder
    }
    Binding {
        target: root.field
        when: root.field !== null
        property: "width"
        value: fieldHolder.width
    }
    // Only a field that has an error state gets one: the target is null
    // otherwise, so a plain item draws neither an assignment nor a warning.
    // Tested outside any binding: a binding that looks for the property
    // would depend on its value, which this binding writes.
    property bool _fieldHasError: false
    function _checkField() { _fieldHasError = field !== null && ("error" in field) }
    onFieldChanged: _checkField()
    Component.onCompleted: _checkField()

    Binding {
        target: root._fieldHasError ? root.field : null
        when: root._fieldHasError
        property: "error"
        value: root.errorText !== ""
    }
}
