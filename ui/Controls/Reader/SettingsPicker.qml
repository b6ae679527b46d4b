import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Templates as T
import PaperloomStyle
import Controls
import Themes

// The choice control of the reader's settings: a pill with the chosen
// option's name in the accent colour and a chevron, and under it a list of
// every option. It only shows and reports: a click on an option closes the
// list, then `chosen` carries the option's value; `currentValue` changes only
// when the caller applies the choice.
//
// An option is { text, value, family, enabled }: `value` is matched with
// `currentValue` strictly (2 never equals "2"); `family` draws the name in a
// font of its own; an option with `enabled` false is listed, may be the
// current one, but can never be chosen.
T.AbstractButton {
    id: root

    property var options: []
    property var currentValue
    readonly property var current: {
        const list = root.options || []
        for (let i = 0; i < list.length; ++i) {
            if (list[i] && list[i].value === root.currentValue)
                return list[i]
        }
        return null
    }
    readonly property alias list: list

    signal chosen(var value)

    // The settings label's style in another family.
    component FamilyStyle: TextStyle {
        family: Theme.typography.settingLabel.family
        size: Theme.typography.settingLabel.size
        lineHeight: Theme.typography.settingLabel.lineHeight
        weight: Theme.typography.settingLabel.weight
    }

    function _familyOf(option) {
        return option && typeof option.family === "string" && option.family !== ""
               ? option.family : Theme.typography.settingLabel.family
    }

    function _currentIndex() {
        const list = root.options || []
        for (let i = 0; i < list.length; ++i) {
            if (list[i] && list[i].value === root.currentValue)
                return i
        }
        return 0
    }

    // Whether the option at `index` can be chosen.
    function _choosable(index) {
        const option = root.options ? root.options[index] : null
        return !!option && (option.enabled === undefined || option.enabled === null || !!option.enabled)
    }

    // Where the keys go as the list opens: the chosen option, or, when it
    // cannot be chosen ("Not Saved Settings"), the nearest after it that
    // can, else the nearest before it.
    function _entryIndex() {
        const from = root._currentIndex()
        const count = root.options ? root.options.length : 0
        if (root._choosable(from))
            return from
        for (let i = from + 1; i < count; ++i) {
            if (root._choosable(i))
                return i
        }
        for (let i = from - 1; i >= 0; --i) {
            if (root._choosable(i))
                return i
        }
        return from
    }

    // The keys come back to the pill as the list closes, before the choice
    // is applied: once its owner applies it, the pill is told again as
    // where the keys are, now named by the choice.
    property bool _justChosen: false
    onCurrentValueChanged: {
        if (_justChosen)
            Qt.callLater(_tellTheChoice)
    }
    function _tellTheChoice() {
        if (!_justChosen)
            return
        _justChosen = false
        if (root.activeFocus)
            AccessibleFocus.moveTo(root)
    }

    // Up and Down move the keys to the option before or after (passing
    // over those that cannot be chosen), brought into view.
    function _step(from, by) {
        const count = list.visible && root.options ? root.options.length : 0
        for (let i = from + by; i >= 0 && i < count; i += by) {
            const option = root.options[i]
            if (option && option.enabled !== undefined && option.enabled !== null && !option.enabled)
                continue
            view.positionViewAtIndex(i, ListView.Contain)
            const item = view.itemAtIndex(i)
            if (item)
                item.forceActiveFocus(Qt.TabFocusReason)
            return
        }
    }

    text: current && current.text !== undefined && current.text !== null ? String(current.text) : ""

    Layout.fillWidth: true
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Theme.size.controlSmall
    leftPadding: Theme.spacing.m
    rightPadding: Theme.spacing.m
    topPadding: 0
    bottomPadding: 0

    focusPolicy: Qt.TabFocus
    hoverEnabled: true

    Accessible.role: Accessible.ComboBox
    Accessible.name: text

    onClicked: {
        if (list.opened || list.visible)
            list.close()
        else
            list.open()
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: RowLayout {
        spacing: Theme.spacing.s

        Label {
            objectName: "pickerText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.text
            textStyle: FamilyStyle { family: root._familyOf(root.current) }
            color: root.ThemeScope.color.accent
            elide: Text.ElideRight
        }

        Item {
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: Theme.size.settingsSectionIcon
            implicitHeight: Theme.size.settingsSectionIcon

            ColorImage {
                objectName: "pickerChevron"
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
                sourceSize: Qt.size(0, Theme.size.settingsSectionIcon)
                rotation: 90
                color: root.ThemeScope.color.accent
            }
        }
    }

    background: Rectangle {
        radius: Theme.radius.pill
        color: root.ThemeScope.color.accentSoft
        border.width: root.visualFocus ? Theme.size.focusRing : 0
        border.color: root.ThemeScope.color.focusRing
    }

    // The style's popup: heard as it opens, by the option that takes the
    // keys inside it (the chosen one), named by the pill ("Font: Default"),
    // the keys back on the pill as it closes, for the reason they came.
    Popup {
        id: list
        objectName: "settingsPickerList"

        ThemeScope.popover: true

        x: 0
        y: root.height + Theme.spacing.xs
        width: Theme.size.settingsPickerList
        implicitHeight: view.contentHeight + topPadding + bottomPadding
        height: Math.min(implicitHeight, Theme.size.settingsPickerListHeight)
        padding: Theme.spacing.xs

        modal: false
        dim: false
        closeButtonVisible: false
        enter: null
        exit: null
        // The list takes the keys while it is open: Escape then closes
        // the list alone, not the sheet around it.
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

        announcing.entry: () => view.itemAtIndex(root._entryIndex())

        onAboutToShow: {
            root._justChosen = false
            view.positionViewAtIndex(root._entryIndex(), ListView.Contain)
        }

        contentItem: ListView {
            id: view
            objectName: "settingsPickerView"
            model: root.options
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            implicitHeight: contentHeight
            ScrollBar.vertical: ScrollBar {}

            delegate: T.AbstractButton {
                id: option

                required property var modelData
                required property int index
                readonly property bool chosen: modelData && modelData.value === root.currentValue

                objectName: "pickerOption" + index
                width: ListView.view ? ListView.view.width : 0
                implicitWidth: implicitContentWidth + leftPadding + rightPadding
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                padding: Theme.spacing.xs
                text: modelData && modelData.text !== undefined && modelData.text !== null ? String(modelData.text) : ""
                enabled: !modelData || modelData.enabled === undefined || modelData.enabled === null
                         || !!modelData.enabled
                focusPolicy: Qt.TabFocus
                hoverEnabled: true

                Accessible.role: Accessible.ListItem
                Accessible.name: text
                Accessible.selected: chosen

                onClicked: {
                    const value = option.modelData ? option.modelData.value : undefined
                    list.close()
                    root._justChosen = true
                    root.chosen(value)
                }

                Keys.onUpPressed: root._step(option.index, -1)
                Keys.onDownPressed: root._step(option.index, 1)

                HoverHandler {
                    enabled: option.enabled
                    cursorShape: Qt.PointingHandCursor
                }

                contentItem: Label {
                    text: option.text
                    textStyle: FamilyStyle { family: root._familyOf(option.modelData) }
                    color: option.chosen || (option.enabled && option.hovered)
                           ? option.ThemeScope.color.accent : option.ThemeScope.color.text
                    elide: Text.ElideRight
                }

                background: Rectangle {
                    radius: Theme.radius.small
                    color: "transparent"
                    border.width: Theme.size.focusRing
                    border.color: option.ThemeScope.color.focusRing
                    visible: option.visualFocus
                }
            }
        }

        background: Rectangle {
            radius: Theme.radius.popover
            color: list.ThemeScope.color.surface

            RectangularShadow {
                anchors.fill: parent
                z: -1
                offset: Qt.vector2d(0, 6)
                blur: 10
                radius: Theme.radius.popover
                color: list.ThemeScope.color.shadow
            }
        }
    }
}
