pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import Themes

// A compact choice among a few options: the chosen option's name in the
// accent colour and a small chevron; a click opens the options right under
// it. The chosen option carries `marker` in the menu (the sort selects show
// the direction there). The owner sets currentValue when chosen() arrives.
T.AbstractButton {
    id: control

    property var options: []
    property string currentValue
    property string marker
    readonly property alias menu: menu

    signal chosen(string value)

    text: {
        const list = options || []
        for (let i = 0; i < list.length; ++i) {
            if (list[i].value === currentValue)
                return list[i].text || ""
        }
        return ""
    }
    implicitWidth: implicitContentWidth
    implicitHeight: Theme.size.controlSmall
    focusPolicy: Qt.TabFocus

    Accessible.role: Accessible.ComboBox
    Accessible.name: text

    contentItem: RowLayout {
        spacing: Theme.spacing.xs

        Label {
            textStyle: Theme.typography.tab
            color: ThemeScope.color.accentReadable
            font.underline: control.visualFocus
            text: control.text
        }

        Item {
            implicitWidth: Theme.size.sortChevron
            implicitHeight: Theme.size.sortChevron

            ColorImage {
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-right-regular.svg"
                sourceSize.height: Theme.size.sortChevron
                rotation: 90
                color: ThemeScope.color.accentReadable
            }
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "selectMenu"
        x: -leftPadding
        y: control.height
    }

    Instantiator {
        model: control.options
        delegate: MenuItem {
            required property var modelData
            objectName: "option:" + modelData.value
            text: modelData.value === control.currentValue ? modelData.text + control.marker : modelData.text
            onTriggered: control.chosen(modelData.value)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
