import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls.impl
import PaperloomStyle
import Themes

// The searchable check list that dialogs embed: a search field over a
// scrolling list of options, each with a check box, and, where options may
// be added, the search's text offered first as a new one. The holder gives
// the options for each search and reads what is checked; the list's scroll
// bar lies in the holding popup's padding, not in the panel.
ColumnLayout {
    id: panel

    // The dialog or popover that holds the panel, and where the panel lies
    // in its content.
    required property T.Popup modal
    required property real yInModal

    property string searchPlaceholder: qsTr("Search")
    // What a screen reader calls the search field: the placeholder less its
    // trailing full stops unless the holder names it.
    property string searchName: searchPlaceholder.replace(/\.+$/, "")
    // { key, text } records; keys compare with strict equality.
    property var options: []
    property var selected: []
    // key -> the text of a button in a checked option's row; null for none.
    property var actionText: null
    property bool addable: false
    // The most UTF-16 code units a name to add may have; 0 for any.
    property int maxLength: 0
    readonly property string searchText: search.text
    readonly property ListView list: optionList

    readonly property string _newText: search.text.trim()
    readonly property bool _offerAdd: addable && _newText !== ""
                                      && !(options || []).some(o => String(o.text).toLowerCase() === _newText.toLowerCase())
    readonly property bool _tooLong: maxLength > 0 && _newText.length > maxLength
    readonly property bool _canAdd: _offerAdd && !_tooLong

    signal searched(string text)
    signal endReached()
    signal added(string text)
    signal actionTriggered(var key)

    spacing: 0

    // Empties the search field; no edit of the user's, so no search follows,
    // not even one still waiting for the pause after the user's last key.
    function clearSearch() {
        d.programmatic = true
        search.clear()
        d.programmatic = false
        searchTimer.stop()
    }

    function focusSearch() {
        search.forceActiveFocus()
    }

    function toggle(key) {
        const list = selected || []
        selected = list.includes(key) ? list.filter(k => k !== key) : list.concat([key])
    }

    QtObject {
        id: d
        property bool programmatic: false
    }

    component OptionRow: T.AbstractButton {
        id: row
        property bool adds: false
        property bool chosen: false
        property string actionLabel: ""
        signal actionClicked()

        implicitHeight: Theme.typography.value.lineHeight + Theme.spacing.l
        focusPolicy: Qt.TabFocus
        // A button tells a screen reader its own checkable and checked
        // states, over what is set here: an option is checkable, checked
        // while it is chosen. A click toggles it and reports it; the holder's
        // answer (`chosen`) is what it shows.
        checkable: !adds
        checked: chosen
        Accessible.role: adds ? Accessible.Button : Accessible.CheckBox
        Accessible.checkable: !adds
        Accessible.checked: chosen
        Accessible.name: text

        contentItem: RowLayout {
            spacing: Theme.spacing.s

            Label {
                Layout.fillWidth: true
                text: row.text
                textFormat: Text.PlainText
                textStyle: Theme.typography.value
                color: !row.adds ? row.ThemeScope.color.text
                     : row.enabled ? row.ThemeScope.color.accent : row.ThemeScope.color.textMuted
                font.underline: row.visualFocus
                elide: Text.ElideRight
            }
            Button {
                objectName: "optionAction"
                visible: row.actionLabel !== ""
                variant: "outline"
                size: "tiny"
                text: row.actionLabel
                onClicked: row.actionClicked()
            }
            CheckBox {
                visible: !row.adds
                checked: row.chosen
                checkable: false
                focusPolicy: Qt.NoFocus
                onClicked: row.clicked()
            }
        }

        HoverHandler {
            enabled: row.enabled
            cursorShape: Qt.PointingHandCursor
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.size.controlSmall
        radius: Theme.radius.field
        color: panel.ThemeScope.color.fieldFill

        ColorImage {
            x: Theme.spacing.m
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.size.searchIcon
            height: Theme.size.searchIcon
            sourceSize: Qt.size(Theme.size.searchIcon, Theme.size.searchIcon)
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/search-solid.svg"
            color: panel.ThemeScope.color.accent
        }

        TextField {
            id: search
            objectName: "optionsSearch"
            x: Theme.spacing.m + Theme.size.searchIcon + Theme.spacing.xs + Theme.size.border
            width: parent.width - x - Theme.spacing.m
            height: parent.height
            size: "small"
            leftPadding: 0
            rightPadding: 0
            placeholderText: panel.searchPlaceholder
            Accessible.name: panel.searchName
            selectByMouse: true
            background: null

            onTextChanged: {
                if (!d.programmatic)
                    searchTimer.restart()
            }
            Keys.onReturnPressed: event => panel._enterPressed(event)
            Keys.onEnterPressed: event => panel._enterPressed(event)
        }

        Timer {
            id: searchTimer
            interval: Theme.duration.slow
            onTriggered: panel.searched(search.text)
        }
    }

    function _enterPressed(event) {
        event.accepted = true
        if (_canAdd)
            added(_newText)
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        Layout.preferredHeight: Theme.size.border
        color: panel.ThemeScope.color.border
    }

    Item {
        id: optionsBox
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.size.optionList + 2 * Theme.spacing.s

        ListView {
            id: optionList
            objectName: "optionList"
            anchors.fill: parent
            anchors.topMargin: Theme.spacing.s
            anchors.bottomMargin: Theme.spacing.s
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: panel.options

            header: OptionRow {
                objectName: "addOption"
                width: optionList.width
                adds: true
                visible: panel._offerAdd
                height: panel._offerAdd ? implicitHeight : 0
                enabled: panel._canAdd
                text: panel._tooLong ? qsTr("Names can have %1 characters at most").arg(panel.maxLength)
                                     : qsTr("Add \u201c%1\u201d").arg(panel._newText)
                onClicked: {
                    if (panel._canAdd)
                        panel.added(panel._newText)
                }
            }

            delegate: OptionRow {
                required property var modelData
                objectName: "option:" + modelData.text
                width: optionList.width
                text: String(modelData.text)
                chosen: (panel.selected || []).includes(modelData.key)
                actionLabel: chosen && panel.actionText ? String(panel.actionText(modelData.key)) : ""
                onClicked: panel.toggle(modelData.key)
                onActionClicked: panel.actionTriggered(modelData.key)
            }

            onAtYEndChanged: {
                if (atYEnd && count > 0)
                    panel.endReached()
            }

            ScrollBar.vertical: ScrollBar {
                id: scrollBar
                objectName: "optionsScrollBar"
                parent: panel.modal ? panel.modal.background : optionList
                x: parent ? parent.width - width : 0
                y: panel.modal ? panel.modal.topPadding - panel._contentY + panel.yInModal + optionsBox.y : 0
                height: optionList.height
                visible: panel.visible
            }
        }
    }

    readonly property real _contentY: modal && modal.contentItem && modal.contentItem.contentY !== undefined
                                      ? modal.contentItem.contentY : 0

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.size.border
        color: panel.ThemeScope.color.border
    }
}
