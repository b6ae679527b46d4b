import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Templates as T
import SortFilterProxyModel
import PaperloomStyle
import Controls
import Core
import Themes

// The small menu at a fresh selection, at an existing highlight, or under
// an area being chosen: the user's newest highlight colours and one row of
// icon-only actions. It changes no book: every action is a signal, and the
// colour picked stays in `selectedColor`, which the views watch while the
// menu is open and read when it closes. Made, placed and destroyed by
// TextHighlightMenuLoader: each opening starts afresh.
Menu {
    id: root

    // Rows with the roles `color` and `timestamp` (larger is newer).
    property ListModel colorsModel: null
    property bool highlightEditingMode: false
    property bool playButtonVisible: true
    property bool playButtonEnabled: true
    property bool textActionsVisible: true
    property bool areaHighlightVisible: false
    property bool areaMode: false
    readonly property bool isColorPickerOpen: stack.currentItem !== null
                                              && stack.currentItem.objectName === "colorfulPicker"
    property var selectedColor: undefined
    property var initColor: undefined

    // What a screen reader calls the menu as it takes the keys (the
    // style's menu names its own item, which stands for it in the
    // accessibility tree, by its title). The keys stay on the menu
    // itself as it opens, a Tab away from its first colour.
    title: highlightEditingMode ? qsTr("Highlight") : qsTr("Selection")
    announcing.keysToAControl: false
    // Opened with the pointer, the keys go to the menu itself, which Qt
    // Quick tells no screen reader of: told here, once it is open and its
    // loader has set what it is for (a highlight's menu opens as a
    // selection's and is turned into one).
    onOpened: Qt.callLater(root._tellTakingTheKeys)
    function _tellTakingTheKeys() {
        const item = root.contentItem ? root.contentItem.parent : null
        const window = item ? item.Window.window : null
        if (root.opened && item && window && window.activeFocusItem === item)
            AccessibleFocus.moveTo(item)
    }

    signal copyTriggered()
    signal searchRequested()
    signal colorPickerTriggered()
    signal noteUpdateRequested()
    signal tagsEditRequested()
    signal deleteRequested()
    signal playFromHereRequested()
    signal areaHighlightRequested()
    signal colorChosen(var color)

    // The colour picked before the picker page was asked for: the picker
    // starts from it, whatever it sets itself to while it is being made.
    property var _pickedBeforePicker: undefined
    // How the picker was asked for: opened from the keyboard, its first
    // control shows the keyboard's ring.
    property int _pickerFocusReason: Qt.OtherFocusReason

    function _holds(color) {
        return color !== undefined && color !== null && String(color) !== ""
    }

    // The arrows move the keyboard along the row as Tab and Shift+Tab do
    // (the row is one line: Up and Down go back and on too); Return and
    // Enter work the item as Space does.
    function _rowKey(event) {
        const window = contentItem.Window.window
        const item = window ? window.activeFocusItem : null
        if (!item)
            return
        let forward
        switch (event.key) {
        case Qt.Key_Right:
        case Qt.Key_Down:
            forward = !root.mirrored
            break
        case Qt.Key_Left:
        case Qt.Key_Up:
            forward = root.mirrored
            break
        case Qt.Key_Return:
        case Qt.Key_Enter:
            if (typeof item.activate === "function") {
                item.activate()
                event.accepted = true
            }
            return
        default:
            return
        }
        if (event.key === Qt.Key_Up || event.key === Qt.Key_Down)
            forward = event.key === Qt.Key_Down
        const next = item.nextItemInFocusChain(forward)
        if (next && next !== item)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        event.accepted = true
    }

    function setHighlightEditingMode() {
        stack.clear()
        stack.push(editHighlightComponent)
        highlightEditingMode = true
    }

    contentHeight: 20
    contentWidth: areaMode ? 190
                : highlightEditingMode ? (textActionsVisible ? 304 : 224)
                : areaHighlightVisible ? 304
                : 270
    implicitWidth: contentWidth + leftPadding + rightPadding
    implicitHeight: contentHeight + topPadding + bottomPadding
    topPadding: 20
    bottomPadding: 20
    leftPadding: 18
    rightPadding: 18
    topInset: 0
    bottomInset: 0
    closePolicy: areaMode ? T.Popup.CloseOnEscape : T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    SortFilterProxyModel {
        id: sortedColorsModel
        sourceModel: root.colorsModel
        dynamicSortFilter: true
        sorters: RoleSorter { roleName: "timestamp"; sortOrder: Qt.DescendingOrder }
    }

    // The five newest colours at most, in hue order.
    SortFilterProxyModel {
        id: miniColorsModel
        sourceModel: sortedColorsModel
        delayed: true
        filters: IndexFilter {
            minimumIndex: 0
            maximumIndex: 4
            enabled: sortedColorsModel.count > 4
        }
        sorters: ExpressionSorter {
            expression: miniColorsModel.compareHsvForHighlights(modelLeft.color, modelRight.color)
        }

        // Rows without a colour go last.
        function compareHsvForHighlights(leftColor, rightColor) {
            if (leftColor === undefined || leftColor === null || String(leftColor) === "")
                return false
            if (rightColor === undefined || rightColor === null || String(rightColor) === "")
                return true
            return Utils.compareHsvForHighlights(leftColor, rightColor)
        }
    }

    contentItem: Item {
        implicitWidth: root.contentWidth
        implicitHeight: root.contentHeight

        StackView {
            id: stack
            anchors.fill: parent
            implicitHeight: root.contentHeight
            initialItem: mainComponent
            pushEnter: null
            pushExit: null
            popEnter: null
            popExit: null
            replaceEnter: null
            replaceExit: null
        }

        // Declared here rather than on the menu, where each would become an
        // item of its own. Their shortcuts work while the menu is open.
        Action {
            id: copyAction
            shortcut: StandardKey.Copy
            onTriggered: root.copyTriggered()
        }
        Action {
            id: searchAction
            onTriggered: root.searchRequested()
        }
        Action {
            id: createOrEditNoteAction
            onTriggered: root.noteUpdateRequested()
        }
        Action {
            id: editTagsAction
            onTriggered: root.tagsEditRequested()
        }
        Action {
            id: deleteAction
            shortcut: StandardKey.Delete
            onTriggered: root.deleteRequested()
        }
        Action {
            id: playFromHereAction
            onTriggered: root.playFromHereRequested()
        }
    }

    component CustomSeparator: T.ToolSeparator {
        Layout.fillHeight: true
        padding: 0
        // The template has no size of its own: the line's 1 px is it.
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        contentItem: Rectangle {
            implicitWidth: 1
            color: Theme.borderAccentColor
        }
    }

    // An icon-only item of a row, tinted by the pointer unless told otherwise.
    component RowItem: MenuItem {
        id: rowItem
        property string iconName: ""
        property string accessibleName: ""
        topPadding: 0
        bottomPadding: 0
        text: ""
        display: T.AbstractButton.IconOnly
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/" + iconName
        icon.width: Theme.size.icon
        icon.height: Theme.size.icon
        icon.color: rowItem.hovered ? Theme.primary : rowItem.ThemeScope.color.text
        Layout.alignment: Qt.AlignVCenter
        Accessible.role: Accessible.MenuItem
        Accessible.name: accessibleName
        // Reached by Tab and the arrows: the item with the keyboard wears a
        // ring of the accent round its icon.
        focusPolicy: Qt.TabFocus
        background: Rectangle {
            objectName: "focusRing"
            x: (rowItem.width - width) / 2
            y: (rowItem.height - height) / 2
            width: rowItem.icon.width + 2 * Theme.size.focusRing + 4
            height: rowItem.icon.height + 2 * Theme.size.focusRing + 4
            radius: Theme.size.focusRing + 2
            color: "transparent"
            border.width: Theme.size.focusRing
            border.color: rowItem.ThemeScope.color.focusRing
            visible: rowItem.visualFocus
        }
        function activate() {
            if (action)
                action.trigger()
            else
                triggered()
        }
        // Icons alone: the name shows under the pointer, until the item is
        // used. What it opens (the note editor, the tag editor, the
        // question before deleting) comes over the menu, which stays open
        // under it with the pointer still here: the name would stay drawn
        // over that dialog. It shows again once the pointer has left.
        property bool _toolTipDismissed: false
        hoverEnabled: true
        ToolTip.text: accessibleName
        ToolTip.delay: Theme.duration.slow
        ToolTip.visible: hovered && accessibleName !== "" && !_toolTipDismissed
        onPressed: _toolTipDismissed = true
        onTriggered: _toolTipDismissed = true
        onHoveredChanged: {
            if (!hovered)
                _toolTipDismissed = false
        }
    }

    component ColorWheelItem: RowItem {
        objectName: "colorWheelMenuItem"
        iconName: "colorwheel.png"
        icon.width: 20
        icon.height: 20
        icon.color: "transparent"
        Layout.maximumHeight: 20
        accessibleName: qsTr("Color picker")
        onTriggered: {
            root._pickerFocusReason = visualFocus ? Qt.TabFocusReason : Qt.OtherFocusReason
            root._pickedBeforePicker = root.selectedColor
            stack.push(colorfulPickerComponent)
            root.colorPickerTriggered()
        }
    }

    Component {
        id: mainComponent

        RowLayout {
            implicitHeight: root.contentHeight
            spacing: Theme.spacing.xs
            Keys.onPressed: event => root._rowKey(event)

            RowLayout {
                id: swatchRow
                objectName: "highlightMenuSwatches"
                spacing: 8
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: swatchRepeater.count > 0

                Repeater {
                    id: swatchRepeater
                    model: miniColorsModel

                    Item {
                        id: cell
                        required property var model
                        required property int index
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1

                        // The colour's plain name, as a person says it; a
                        // later swatch of a name already given in the row
                        // is told apart by its count ("Yellow 2").
                        // The colours may be put in again while the menu
                        // is open (the service's answer): a swatch on its way
                        // out has no row, and the rows before it may not be
                        // filled yet.
                        readonly property string colorName: {
                            if (!cell.model || cell.model.color === undefined)
                                return ""
                            const name = Utils.colorName(cell.model.color)
                            let same = 0
                            for (let row = 0; row < cell.index && row < miniColorsModel.count; ++row) {
                                const before = miniColorsModel.get(row, "color")
                                if (before !== undefined && Utils.colorName(before) === name)
                                    ++same
                            }
                            return same > 0 ? qsTr("%1 %2").arg(name).arg(same + 1) : name
                        }

                        // A button to screen readers, named by its colour,
                        // reached by Tab and the arrows like the icons
                        // beside it, ringed while it has the keyboard.
                        T.AbstractButton {
                            id: swatch
                            objectName: "highlightMenuColor:" + String(cell.model.color)
                            readonly property color color: cell.model.color
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            padding: 0
                            focusPolicy: Qt.TabFocus
                            hoverEnabled: true
                            text: cell.colorName
                            Accessible.role: Accessible.Button
                            Accessible.name: text
                            ToolTip.text: text
                            ToolTip.delay: Theme.duration.slow
                            ToolTip.visible: hovered

                            background: Rectangle {
                                radius: 8
                                color: cell.model.color

                                Rectangle {
                                    objectName: "focusRing"
                                    anchors.centerIn: parent
                                    width: parent.width + 2 * Theme.size.focusRing + 4
                                    height: width
                                    radius: width / 2
                                    color: "transparent"
                                    border.width: Theme.size.focusRing
                                    border.color: swatch.ThemeScope.color.focusRing
                                    visible: swatch.visualFocus
                                }
                            }
                            contentItem: null

                            function activate() { clicked() }
                            onClicked: {
                                const picked = cell.model.color
                                if (!root._holds(root.selectedColor) || !Qt.colorEqual(root.selectedColor, picked))
                                    root.selectedColor = picked
                                root.colorChosen(picked)
                            }
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                        }
                    }
                }
            }
            CustomSeparator {}
            ColorWheelItem {}
            CustomSeparator { visible: !root.areaMode }
            RowItem {
                visible: !root.areaMode
                iconName: "copy.svg"
                accessibleName: qsTr("Copy")
                action: copyAction
            }
            CustomSeparator { visible: !root.areaMode }
            RowItem {
                objectName: "searchMenuItem"
                visible: !root.areaMode
                iconName: "search.svg"
                accessibleName: qsTr("Search")
                action: searchAction
            }
            CustomSeparator { visible: root.playButtonVisible && !root.areaMode }
            RowItem {
                id: playItem
                objectName: "playFromHereMenuItem"
                visible: root.playButtonVisible && !root.areaMode
                enabled: visible && root.playButtonEnabled
                iconName: "icon-play.svg"
                icon.color: !playItem.enabled ? Theme.buttonDisabledColor
                          : playItem.hovered ? Theme.primary : playItem.ThemeScope.color.text
                accessibleName: qsTr("Play from here")
                action: playFromHereAction
            }
            CustomSeparator { visible: root.areaHighlightVisible && !root.areaMode }
            RowItem {
                objectName: "areaHighlightMenuItem"
                visible: root.areaHighlightVisible && !root.areaMode
                iconName: "area-highlight.svg"
                accessibleName: qsTr("Area highlight")
                onTriggered: root.areaHighlightRequested()
            }
        }
    }

    Component {
        id: editHighlightComponent

        RowLayout {
            implicitHeight: root.contentHeight
            spacing: Theme.spacing.xs
            Keys.onPressed: event => root._rowKey(event)

            ColorWheelItem {}
            CustomSeparator {}
            RowItem {
                visible: root.textActionsVisible
                iconName: "copy.svg"
                accessibleName: qsTr("Copy")
                action: copyAction
            }
            CustomSeparator { visible: root.textActionsVisible }
            RowItem {
                objectName: "searchMenuItem"
                visible: root.textActionsVisible
                iconName: "search.svg"
                accessibleName: qsTr("Search")
                action: searchAction
            }
            CustomSeparator { visible: root.textActionsVisible }
            RowItem {
                objectName: "editTagsMenuItem"
                iconName: "tag.svg"
                accessibleName: qsTr("Edit Tags")
                action: editTagsAction
            }
            CustomSeparator {}
            RowItem {
                objectName: "noteMenuItem"
                iconName: "highlight-note.svg"
                icon.width: 14
                icon.height: 16
                accessibleName: qsTr("Create or edit note")
                action: createOrEditNoteAction
            }
            CustomSeparator {}
            RowItem {
                objectName: "deleteMenuItem"
                iconName: "icon-trash-alt-solid.svg"
                icon.width: 12
                icon.height: 16
                accessibleName: qsTr("Delete")
                action: deleteAction
            }
        }
    }

    Component {
        id: colorfulPickerComponent

        Rectangle {
            objectName: "colorfulPicker"
            color: "transparent"

            Loader {
                anchors.fill: parent
                asynchronous: false
                sourceComponent: ColorfulPicker {
                    id: picker
                    // Set once the picker stands: the colour it takes while
                    // being made is no pick of the user's.
                    property bool ready: false
                    prevColors: sortedColorsModel
                    initColor: root.initColor
                    onColorChanged: {
                        if (ready)
                            root.selectedColor = picker.color
                    }
                    Component.onCompleted: {
                        ready = true
                        if (root._holds(root._pickedBeforePicker))
                            picker.color = root._pickedBeforePicker
                    }
                }
                onLoaded: {
                    root.contentWidth = 200
                    root.contentHeight = 336
                    // The keyboard goes to the picker's first control, not to
                    // the page that holds it, once the page stands.
                    Qt.callLater(() => {
                        if (item)
                            item.takeKeyboard(root._pickerFocusReason)
                    })
                }
            }
        }
    }
}
