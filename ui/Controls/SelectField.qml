import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Themes

// One option out of a list, looking like the form's text fields: the chosen
// option's text (or a muted placeholder) and a chevron in a pill. A click
// opens the options under the field, or over it when there is more room
// there; Up and Down step through the options without opening the menu.
// The field never changes its own value: it reports a pick through chosen()
// and shows whatever currentValue its owner then sets.
T.AbstractButton {
    id: control

    property var options: []
    property var currentValue
    property string placeholderText
    property bool error: false
    property color fillColor: ThemeScope.color.fieldFill
    // Strict matching: the number 1 and the string "1" are different options.
    readonly property int currentIndex: {
        const list = options || []
        for (let i = 0; i < list.length; ++i) {
            if (list[i].value === currentValue)
                return i
        }
        return -1
    }
    readonly property alias menu: menu

    signal chosen(var value)

    function _choose(index) {
        const list = options || []
        if (index < 0 || index >= list.length || index === currentIndex)
            return
        chosen(list[index].value)
    }

    text: currentIndex >= 0 ? options[currentIndex].text : ""
    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, Theme.size.control)
    implicitHeight: Theme.size.control
    leftPadding: Theme.size.controlPadding + Theme.size.border
    rightPadding: Theme.size.controlPadding + Theme.size.border
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true

    Accessible.role: Accessible.ComboBox
    Accessible.name: placeholderText
    Accessible.description: text

    background: Rectangle {
        implicitHeight: Theme.size.control
        radius: Theme.radius.field
        color: control.fillColor
        border.width: Theme.size.border
        border.color: control.error ? ThemeScope.color.danger
                    : (control.activeFocus || menu.visible) ? ThemeScope.color.accentBorder
                    : "transparent"
    }

    contentItem: RowLayout {
        spacing: Theme.spacing.xs

        Label {
            objectName: "selectText"
            Layout.fillWidth: true
            textStyle: Theme.typography.field
            text: control.currentIndex >= 0 ? control.text : control.placeholderText
            color: control.currentIndex >= 0 ? ThemeScope.color.text : ThemeScope.color.textMuted
            elide: Text.ElideRight
        }

        ColorImage {
            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-down-regular.svg"
            sourceSize.height: Theme.size.searchIcon
            color: ThemeScope.color.textMuted
        }
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    // Under the field when the menu fits there or there is at least as much
    // room under it as over it; over it otherwise.
    onClicked: {
        const h = Math.min(menu.implicitHeight, Theme.size.languageMenu)
        const above = control.mapToItem(null, 0, 0).y
        const below = control.Window.height - above - control.height
        menu.y = (below >= h || below >= above) ? control.height : -h
        menu.open()
    }

    Keys.onUpPressed: _choose(currentIndex < 0 ? (options || []).length - 1 : currentIndex - 1)
    Keys.onDownPressed: _choose(currentIndex + 1)

    Menu {
        id: menu
        y: control.height
        width: Math.max(control.width, implicitWidth)
        height: Math.min(implicitHeight, Theme.size.languageMenu)

        onOpened: {
            const list = menu.contentItem
            if (list && list.count > 0)
                list.positionViewAtIndex(Math.max(0, control.currentIndex), ListView.Center)
        }
    }

    Instantiator {
        model: control.options
        delegate: MenuItem {
            required property var modelData
            required property int index
            text: modelData.text
            font.weight: index === control.currentIndex ? Font.DemiBold : Font.Normal
            onTriggered: control._choose(index)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
