import QtQuick
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Layouts
import QtQuick.Templates as T
import PaperloomStyle
import Controls
import Themes

// Chooses tags to narrow a list of highlights: a pill whose caption names the
// chosen tags, opening a popover with a searchable check list of the tags,
// the checked ones first. Every check and uncheck is reported at once through
// `chosen`; the user writes each choice back into `selected`, which this
// control only reads.
T.AbstractButton {
    id: control

    property var tags: []
    property var selected: []
    readonly property alias popover: popover
    readonly property alias panel: optionsPanel

    signal chosen(var selected)

    text: qsTr("Tags: %1").arg((selected || []).join(", "))

    implicitWidth: Theme.size.tagsFilter
    implicitHeight: Theme.size.controlSmall
    leftPadding: Theme.size.controlPadding + Theme.size.border
    rightPadding: Theme.size.controlPadding + Theme.size.border
    topPadding: 0
    bottomPadding: 0
    focusPolicy: Qt.TabFocus

    // Named for what it does; the chosen tags, which its caption shows,
    // are its description.
    Accessible.role: Accessible.ComboBox
    Accessible.name: qsTr("Filter by tag")
    Accessible.description: (selected || []).join(", ")

    onClicked: popover.opened ? popover.close() : popover.open()

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    contentItem: RowLayout {
        spacing: Theme.size.toggleChevron

        Label {
            objectName: "tagsFilterCaption"
            Layout.fillWidth: true
            text: control.text
            textStyle: Theme.typography.button
            color: control.ThemeScope.color.accent
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Item {
            implicitWidth: Theme.size.toggleChevron
            implicitHeight: Theme.size.toggleChevron

            ColorImage {
                anchors.centerIn: parent
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-right-regular.svg"
                sourceSize.height: Theme.size.toggleChevron
                rotation: 90
                color: control.ThemeScope.color.accent
            }
        }
    }

    background: Rectangle {
        implicitHeight: Theme.size.controlSmall
        radius: Theme.radius.pill
        color: control.ThemeScope.color.accentSoft
        transform: Translate {
            y: control.down ? 1 : 0
        }

        Rectangle {
            objectName: "tagsFilterFocusRing"
            z: -1
            anchors.fill: parent
            anchors.margins: -Theme.size.focusRing
            radius: parent.radius + Theme.size.focusRing
            color: "transparent"
            border.width: Theme.size.focusRing
            border.color: Qt.alpha(control.ThemeScope.color.accent, 0.25)
            visible: control.visualFocus
        }
    }

    // The style's popup: heard as it opens, named by the button that opened
    // it, the keys back on that button as it closes.
    Popup {
        id: popover
        objectName: "tagsFilterPopover"

        ThemeScope.popover: true
        closeButtonVisible: false
        x: 0
        y: control.height + Theme.spacing.xs
        width: Theme.size.tagsPopover
        padding: Theme.spacing.l
        height: optionsPanel.implicitHeight + topPadding + bottomPadding
        modal: false
        dim: false
        focus: true
        enter: null
        exit: null
        // A press on the button is inside the parent: its click closes the
        // popover instead of the press closing it and the click reopening it.
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent

        onAboutToShow: {
            optionsPanel.selected = (control.selected || []).slice()
            optionsPanel.clearSearch()
            optionsPanel.filter = ""
        }
        onOpened: optionsPanel.focusSearch()

        background: Rectangle {
            radius: Theme.radius.popover
            color: popover.ThemeScope.color.surface

            RectangularShadow {
                z: -1
                anchors.fill: parent
                offset: Qt.vector2d(0, 6)
                blur: 10
                radius: parent.radius
                color: popover.ThemeScope.color.shadow
            }
        }

        contentItem: OptionsPanel {
            id: optionsPanel
            objectName: "tagsFilterPanel"

            // The search text as the panel last reported it, untrimmed.
            property string filter: ""

            modal: popover
            yInModal: 0
            searchPlaceholder: qsTr("Find a tag")
            searchName: qsTr("Search tags")
            options: {
                const tags = control.tags || []
                const chosen = control.selected || []
                const needle = filter.trim().toLowerCase()
                const matches = tag => needle === "" || String(tag).toLowerCase().includes(needle)
                const candidates = tags.concat(chosen.filter(tag => !tags.includes(tag)))
                const checked = candidates.filter(tag => chosen.includes(tag) && matches(tag))
                const unchecked = candidates.filter(tag => !chosen.includes(tag) && matches(tag))
                return checked.concat(unchecked).map(tag => ({ key: tag, text: tag }))
            }

            onSearched: text => filter = text
            onSelectedChanged: {
                const now = selected || []
                const before = control.selected || []
                if (now.length === before.length && now.every((tag, i) => tag === before[i]))
                    return
                control.chosen(now.slice())
            }
        }
    }
}
