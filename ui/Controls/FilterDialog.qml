import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import Themes

// The narrow dialog that chooses the filters of a list of books or
// highlights: the type of content and, on three tabs, categories, authors
// and tags. Confirm hands the choice back as one record through `applied`
// while the dialog is still open; authors and tags come from the holder a
// page at a time.
Modal {
    id: root

    property var filters: ({ types: [], categories: [], authors: [], tags: [] })
    property var categories: []
    property bool typeShown: true

    readonly property var _typeOptions: [
        { value: "", text: qsTr("Any") },
        { value: "book", text: qsTr("Book") },
        { value: "article", text: qsTr("Article") }
    ]

    signal namesRequested(string kind, string name, int page)
    signal applied(var filters)

    size: "narrow"

    function addNames(kind, name, page, names, total) {
        (kind === "authors" ? authorsPanel : tagsPanel).addPage(name, page, names, total)
    }

    function apply() {
        const f = filters || {}
        const known = (f.categories || []).concat(categories || [])
        const chosen = []
        for (const id of categoriesPanel.selected) {
            const record = known.find(c => c && c.id === id)
            // A category dropped from the list while checked keeps a record
            // of its id, so every entry stays a category record.
            chosen.push(record !== undefined ? record : { id: id, name: String(id) })
        }
        const record = {
            types: !typeShown ? (f.types || []).slice()
                              : (typeSelect.value !== "" ? [typeSelect.value] : []),
            categories: chosen,
            authors: authorsPanel.selected.slice(),
            tags: tagsPanel.selected.slice()
        }
        applied(record)
        close()
    }

    onAboutToShow: {
        const f = filters || {}
        const types = f.types || []
        typeSelect.value = types.length > 0 ? String(types[0]) : ""
        categoriesPanel.selected = (f.categories || []).map(c => c.id)
        authorsPanel.selected = (f.authors || []).slice()
        tagsPanel.selected = (f.tags || []).slice()
        categoriesPanel.clearSearch()
        categoriesPanel.filter = ""
        authorsPanel.clearSearch()
        authorsPanel.reset()
        tagsPanel.clearSearch()
        tagsPanel.reset()
        tabs.currentIndex = 0
    }

    Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        Layout.bottomMargin: Theme.spacing.xl
        text: qsTr("Filter by")
        textStyle: Theme.typography.title
        color: root.ThemeScope.color.text
        wrapMode: Text.WordWrap
    }

    T.AbstractButton {
        id: typeSelect
        objectName: "typeSelect"
        property string value: ""

        visible: root.typeShown
        Layout.fillWidth: true
        implicitHeight: Theme.size.controlSmall
        leftPadding: Theme.size.controlPadding + Theme.size.border
        rightPadding: Theme.size.controlPadding + Theme.size.border
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        text: qsTr("Type: %1").arg((root._typeOptions.find(o => o.value === value) || { text: "" }).text)

        Accessible.role: Accessible.ComboBox
        Accessible.name: text

        background: Rectangle {
            radius: Theme.radius.pill
            color: typeSelect.ThemeScope.color.accentSoft
            border.width: typeSelect.visualFocus ? Theme.size.border : 0
            border.color: typeSelect.ThemeScope.color.accentBorder
        }
        contentItem: RowLayout {
            spacing: Theme.spacing.xs
            Label {
                Layout.fillWidth: true
                text: typeSelect.text
                textStyle: Theme.typography.tab
                color: typeSelect.ThemeScope.color.accent
                elide: Text.ElideRight
            }
            ColorImage {
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-down-regular.svg"
                sourceSize.height: Theme.size.searchIcon
                color: typeSelect.ThemeScope.color.accent
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        onClicked: typeMenu.open()

        Menu {
            id: typeMenu
            objectName: "typeMenu"
            y: typeSelect.height
            Instantiator {
                model: root._typeOptions
                delegate: MenuItem {
                    required property var modelData
                    objectName: "type:" + modelData.value
                    text: modelData.text
                    onTriggered: typeSelect.value = modelData.value
                }
                onObjectAdded: (index, object) => typeMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => typeMenu.removeItem(object)
            }
        }
    }

    ModalTabs {
        id: tabs
        Layout.fillWidth: true
        Layout.topMargin: root.typeShown ? Theme.spacing.l : 0
        Layout.bottomMargin: Theme.spacing.l
        names: [qsTr("Categories"), qsTr("Authors"), qsTr("Tags")]
        notified: [categoriesPanel.selected.length > 0, authorsPanel.selected.length > 0,
                   tagsPanel.selected.length > 0]
    }

    StackLayout {
        id: panels
        Layout.fillWidth: true
        currentIndex: tabs.currentIndex

        OptionsPanel {
            id: categoriesPanel
            objectName: "categoriesPanel"
            property string filter: ""
            modal: root
            yInModal: panels.y
            options: (root.categories || [])
                     .filter(c => String(c.name).toLowerCase().includes(filter.toLowerCase()))
                     .map(c => ({ key: c.id, text: c.name }))
            onSearched: text => filter = text
        }
        RemoteOptionsPanel {
            id: authorsPanel
            objectName: "authorsPanel"
            modal: root
            yInModal: panels.y
            onNamesRequested: (name, page) => root.namesRequested("authors", name, page)
        }
        RemoteOptionsPanel {
            id: tagsPanel
            objectName: "tagsPanel"
            modal: root
            yInModal: panels.y
            onNamesRequested: (name, page) => root.namesRequested("tags", name, page)
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs
        Button {
            objectName: "confirmFilters"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Confirm")
            onClicked: root.apply()
        }
        Button {
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }
}
