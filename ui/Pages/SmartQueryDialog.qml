import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import Controls
import PaperloomDesktop
import Themes
import "bookshelf.js" as Shelf

// Edits one smart query as text and as the filters the text reads as, for the
// bookshelf's own query or for a smart shelf. Editing a filter prints all
// filters back into the text; typing the text reads it into filters unless
// they cannot show it (then it is edited as text only). A filter that has no
// value yet is not part of the text: it lives in `_filters` only, and stays
// there as long as the text is exactly the printed form of the filters.
Modal {
    id: root

    size: "wide"

    property string mode: "query"
    // Names a multiselect filter offers, by property ("shelves",
    // "categories", "series", "friend_lists"). Authors and tags come a page
    // at a time through namesRequested and addNames.
    property var names: ({})

    signal applied(string query, string groupBy)
    signal saved(string name, string query, string groupBy)
    signal namesRequested(string kind, string name, int page)

    property var _filters: []
    property bool _textOnly: false
    property bool _unreadable: false
    property string _error: ""
    property string _nameError: ""
    property string _groupBy: ""
    property bool _printing: false
    readonly property alias _valuesDialog: valuesDialog
    readonly property alias _helpDialog: helpDialog
    readonly property var _properties: SmartQueries.filterProperties()
    readonly property var _groupOptions: {
        const options = [{ value: "", text: qsTr("Don’t group") }]
        const names = SmartQueries.groupBys()
        for (let i = 0; i < names.length; ++i)
            options.push({ value: names[i], text: SmartQueryText.groupBy(names[i]) })
        return options
    }

    function openQuery(query, groupBy) { _open("query", "", query, groupBy) }
    function openCreate() { _open("create", "", "", "") }
    function openEdit(shelf) {
        _open("edit", shelf.name, shelf.smart_query === undefined || shelf.smart_query === null ? "" : shelf.smart_query,
              shelf.group_by === undefined || shelf.group_by === null ? "" : shelf.group_by)
    }
    function addNames(kind, name, page, names, total) {
        valuesDialog.addNames(kind, name, page, names, total)
    }

    function _open(mode, name, query, groupBy) {
        root.mode = mode
        nameField.text = name
        _nameError = ""
        _groupBy = groupBy
        _printing = true
        queryArea.text = query
        _printing = false
        _read(query)
        open()
        if (mode === "query")
            queryArea.forceActiveFocus()
        else
            nameField.forceActiveFocus()
    }

    function _property(name) {
        const list = _properties || []
        for (let i = 0; i < list.length; ++i) {
            if (list[i].name === name)
                return list[i]
        }
        return null
    }

    function _read(text) {
        _error = ""
        _unreadable = false
        _textOnly = false
        if (text.trim() === "") {
            _filters = []
            return
        }
        const errors = SmartQueries.errors(text)
        if (errors.length > 0) {
            _unreadable = true
            _error = SmartQueryText.errorIn(errors[0], text)
            return
        }
        const read = SmartQueries.parseFilters(text)
        if (read.filters === null || read.filters === undefined) {
            _textOnly = true
            return
        }
        if (SmartQueries.printFilters(_filters).query !== text)
            _filters = read.filters
    }

    function _print() {
        const printed = SmartQueries.printFilters(_filters)
        _error = printed.errors && printed.errors.length > 0 ? SmartQueryText.error(printed.errors[0]) : ""
        _printing = true
        queryArea.text = printed.query === undefined || printed.query === null ? "" : printed.query
        _printing = false
    }

    function _change(index, change) {
        const filter = _filters[index]
        for (const key in change)
            filter[key] = change[key]
        _print()
    }

    function _addFilter(property) {
        const record = {
            property: property.name,
            condition: property.filter.conditions[0],
            values: [],
            date: property.filter.input === "date" ? { count: "", unit: "day" } : null
        }
        _filters = _filters.concat([record])
        _print()
    }

    function _removeFilter(index) {
        _filters = _filters.filter((f, i) => i !== index)
        _print()
    }

    function _refreshRows() {
        _filters = _filters.slice()
    }

    function _confirm() {
        const text = queryArea.text.trim()
        const name = nameField.text.trim()
        _nameError = mode !== "query" && name === "" ? qsTr("Type a name.") : ""
        if (text === "" && mode !== "query") {
            _error = SmartQueryText.error({ code: "empty_query" })
        } else if (text !== "") {
            const errors = SmartQueries.errors(text)
            _error = errors.length > 0 ? SmartQueryText.errorIn(errors[0], text) : ""
        }
        if (_error !== "" || _nameError !== "")
            return
        if (mode === "query")
            applied(text, text !== "" ? _groupBy : "")
        else
            saved(name, text, _groupBy)
        close()
    }

    // ---- the form

    Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        Layout.bottomMargin: Theme.spacing.xl
        textStyle: Theme.typography.title
        color: ThemeScope.color.text
        wrapMode: Text.Wrap
        text: root.mode === "create" ? qsTr("Create Smart Shelf")
            : root.mode === "edit" ? qsTr("Update Smart Shelf")
            : qsTr("Smart Query")
    }

    FormField {
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacing.l
        visible: root.mode !== "query"
        errorText: root._nameError

        TextField {
            id: nameField
            objectName: "smartShelfName"
            placeholderText: qsTr("Type a name…")
            maximumLength: 255
            error: root._nameError !== ""
            Accessible.name: qsTr("Name")
            onTextEdited: root._nameError = ""
        }
    }

    TextArea {
        id: queryArea
        objectName: "smartQueryText"
        Layout.fillWidth: true
        placeholderText: qsTr("Type a query…")
        wrapMode: TextEdit.Wrap
        error: root._error !== ""
        Accessible.name: qsTr("Query")
        onTextChanged: {
            if (!root._printing)
                root._read(text)
        }
        Keys.onReturnPressed: event => {
            root._confirm()
            event.accepted = true
        }
    }

    ErrorMessage {
        objectName: "smartQueryError"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xs
        text: root._error
        textStyle: Theme.typography.caption
    }

    Button {
        objectName: "smartQueryHelpButton"
        Layout.topMargin: Theme.spacing.l
        variant: "link"
        text: qsTr("Learn about smart queries")
        onClicked: helpDialog.open()
    }

    PillMenuButton {
        objectName: "smartQueryGroup"
        Layout.fillWidth: true
        Layout.preferredHeight: Theme.size.control
        Layout.topMargin: Theme.spacing.l
        Accessible.name: qsTr("Group")
        options: root._groupOptions
        text: {
            const option = root._groupOptions.find(o => o.value === root._groupBy)
            return qsTr("Group: %1").arg(option ? option.text : "")
        }
        onChosen: value => root._groupBy = value
    }

    Label {
        objectName: "smartQueryTextOnly"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        visible: root._textOnly
        text: qsTr("This query can't be shown as filters, so it can only be edited as text.")
        textStyle: Theme.typography.caption
        color: ThemeScope.color.textMuted
        wrapMode: Text.Wrap
    }

    ColumnLayout {
        objectName: "smartQueryFilters"
        Layout.fillWidth: true
        spacing: 0
        visible: !root._textOnly
        enabled: !root._unreadable
        opacity: root._unreadable ? 0.5 : 1

        Repeater {
            model: root._filters
            delegate: FilterRow {}
        }
    }

    PillMenuButton {
        objectName: "addSmartQueryFilter"
        Layout.topMargin: Theme.spacing.m
        text: qsTr("Add filter")
        enabled: !root._textOnly && !root._unreadable
        menuHeight: Theme.size.filterMenu
        options: (root._properties || []).map(p => ({ value: p.name, text: SmartQueryText.property(p.name) }))
        onChosen: value => root._addFilter(root._property(value))
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Button {
            objectName: "confirmSmartQuery"
            Layout.fillWidth: true
            text: root.mode === "create" ? qsTr("Create") : root.mode === "edit" ? qsTr("Update") : qsTr("Confirm")
            onClicked: root._confirm()
        }
        Button {
            objectName: "cancelSmartQuery"
            Layout.fillWidth: true
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }

    // ---- inline components

    // A tinted pill with a label and a chevron: with options it opens a menu
    // of them, without it reports a plain click.
    component PillMenuButton: T.AbstractButton {
        id: pill

        property var options: []
        property real menuHeight: 0

        signal chosen(var value)
        signal activated()

        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: Theme.size.controlSmall
        Layout.preferredHeight: Theme.size.controlSmall
        leftPadding: Theme.size.controlPadding
        rightPadding: Theme.size.controlPadding
        focusPolicy: Qt.TabFocus
        Accessible.role: Accessible.ComboBox

        onClicked: {
            if (pill.options && pill.options.length > 0)
                pillMenu.open()
            else
                pill.activated()
        }

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        background: Rectangle {
            radius: Theme.radius.pill
            color: pill.ThemeScope.color.accentSoft
            border.width: pill.visualFocus ? Theme.size.border : 0
            border.color: pill.ThemeScope.color.accentBorder
        }

        contentItem: RowLayout {
            spacing: Theme.spacing.xs
            Label {
                Layout.fillWidth: true
                textStyle: Theme.typography.tab
                color: pill.ThemeScope.color.accent
                elide: Text.ElideRight
                text: pill.text
                textFormat: Text.PlainText
            }
            ColorImage {
                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-down-regular.svg"
                sourceSize.height: Theme.size.searchIcon
                Layout.preferredHeight: Theme.size.searchIcon
                Layout.preferredWidth: implicitWidth
                fillMode: Image.PreserveAspectFit
                color: pill.ThemeScope.color.accent
            }
        }

        Menu {
            id: pillMenu
            y: pill.height
            width: Math.max(implicitWidth, pill.width)
            height: pill.menuHeight > 0 ? Math.min(implicitHeight, pill.menuHeight) : implicitHeight

            Instantiator {
                model: pill.options
                delegate: MenuItem {
                    required property var modelData
                    text: modelData.text
                    onTriggered: pill.chosen(modelData.value)
                }
                onObjectAdded: (index, object) => pillMenu.insertItem(index, object)
                onObjectRemoved: (index, object) => pillMenu.removeItem(object)
            }
        }
    }

    // One filter: its property and condition, a value control by the
    // property's input kind, and a remove button. Typing edits the filter in
    // place (the field keeps its focus); a menu choice also renews the list
    // so every row shows what is stored.
    component FilterRow: RowLayout {
        id: row

        required property var modelData
        required property int index

        readonly property var config: root._property(modelData.property)
        readonly property string input: config && config.filter && config.filter.input ? config.filter.input : "text"
        readonly property string label: SmartQueryText.property(modelData.property)
        readonly property bool takesValue: modelData.condition !== "set" && modelData.condition !== "not_set"
        readonly property var _values: modelData.values === null || modelData.values === undefined ? [] : modelData.values
        readonly property var _date: modelData.date === null || modelData.date === undefined ? null : modelData.date

        objectName: "smartQueryFilter:" + modelData.property
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        spacing: Theme.spacing.xs

        PillMenuButton {
            objectName: "smartQueryCondition"
            text: Shelf.fill(qsTr("%1: %2"), [row.label, SmartQueryText.condition(row.modelData.condition, row.input)])
            options: row.config && row.config.filter && row.config.filter.conditions
                     ? row.config.filter.conditions.map(c => ({ value: c, text: SmartQueryText.condition(c, row.input) }))
                     : []
            onChosen: value => {
                root._change(row.index, { condition: value })
                root._refreshRows()
            }
        }

        TextField {
            objectName: "smartQueryValue"
            Layout.fillWidth: true
            size: "small"
            visible: row.takesValue && row.input === "text"
            text: row._values.length > 0 ? row._values[0] : ""
            Accessible.name: row.label
            onTextEdited: root._change(row.index, { values: text === "" ? [] : [text] })
        }

        PillMenuButton {
            objectName: "smartQueryChoice"
            Layout.fillWidth: true
            visible: row.takesValue && row.input === "select"
            options: row.takesValue && row.input === "select" ? SmartQueryText.choices(row.modelData.property) : []
            text: {
                const option = options.find(o => row._values.length > 0 && o.value === row._values[0])
                return option ? option.text : ""
            }
            Accessible.name: row.label
            onChosen: value => {
                root._change(row.index, { values: [value] })
                root._refreshRows()
            }
        }

        PillMenuButton {
            objectName: "smartQueryValues"
            Layout.fillWidth: true
            visible: row.takesValue && row.input === "multiselect"
            text: row.modelData.values === null || row.modelData.values === undefined ? "" : row.modelData.values.join(", ")
            Accessible.name: row.label
            onActivated: valuesDialog.choose(row.index, row.modelData.property, row.label, row._values)
        }

        TextField {
            objectName: "smartQueryCount"
            Layout.preferredWidth: Theme.size.smartQueryCount
            size: "small"
            visible: row.takesValue && row.input === "date"
            text: row._date && row._date.count !== null && row._date.count !== undefined ? String(row._date.count) : ""
            inputMethodHints: Qt.ImhDigitsOnly
            validator: IntValidator { bottom: 0 }
            Accessible.name: row.label
            onTextEdited: root._change(row.index, {
                date: { count: text, unit: row._date && row._date.unit ? row._date.unit : "day" }
            })
        }

        PillMenuButton {
            objectName: "smartQueryUnit"
            Layout.fillWidth: true
            visible: row.takesValue && row.input === "date"
            options: SmartQueryText.units
            text: {
                const unit = row._date && row._date.unit ? row._date.unit : "day"
                const option = SmartQueryText.units.find(u => u.value === unit)
                return option ? option.text : ""
            }
            Accessible.name: qsTr("%1 unit").arg(row.label)
            onChosen: value => {
                root._change(row.index, {
                    date: { count: row._date && row._date.count !== null && row._date.count !== undefined ? row._date.count : "",
                            unit: value }
                })
                root._refreshRows()
            }
        }

        Item {
            Layout.fillWidth: true
            visible: !row.takesValue
        }

        T.AbstractButton {
            id: removeButton
            objectName: "removeSmartQueryFilter"
            implicitWidth: Theme.size.controlSmall
            implicitHeight: Theme.size.controlSmall
            focusPolicy: Qt.TabFocus
            text: qsTr("Remove the %1 filter").arg(row.label)
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: root._removeFilter(row.index)

            HoverHandler { cursorShape: Qt.PointingHandCursor }

            background: Rectangle {
                radius: width / 2
                color: removeButton.ThemeScope.color.accentSoft
                border.width: removeButton.visualFocus ? Theme.size.border : 0
                border.color: removeButton.ThemeScope.color.accentBorder
            }
            contentItem: Item {
                ColorImage {
                    anchors.centerIn: parent
                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-trash-alt-solid.svg"
                    sourceSize.height: Theme.size.filterRemoveIcon
                    color: removeButton.ThemeScope.color.accent
                }
            }
        }
    }

    // ---- the values of a multiselect filter

    Modal {
        id: valuesDialog
        objectName: "smartQueryValuesDialog"
        size: "narrow"

        property int index: -1
        property string kind: ""
        property string title: ""
        readonly property bool remote: kind === "tags" || kind === "authors"

        function choose(index, kind, title, values) {
            valuesDialog.index = index
            valuesDialog.kind = kind
            valuesDialog.title = title
            namesPanel.selected = values
            namesPanel.clearSearch()
            namesPanel.filter = ""
            remotePanel.selected = values
            remotePanel.clearSearch()
            if (remote)
                remotePanel.reset()
            open()
        }

        function addNames(kind, name, page, names, total) {
            if (kind === valuesDialog.kind)
                remotePanel.addPage(name, page, names, total)
        }

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            textStyle: Theme.typography.title
            color: ThemeScope.color.text
            text: valuesDialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        OptionsPanel {
            id: namesPanel
            objectName: "smartQueryNames"
            Layout.fillWidth: true
            visible: !valuesDialog.remote
            modal: valuesDialog
            yInModal: y

            property string filter: ""

            options: {
                const list = root.names ? root.names[valuesDialog.kind] : null
                const needle = filter.toLowerCase()
                return (list || []).filter(n => String(n).toLowerCase().includes(needle))
                                   .map(n => ({ key: n, text: n }))
            }
            onSearched: text => namesPanel.filter = text
        }

        RemoteOptionsPanel {
            id: remotePanel
            objectName: "smartQueryRemoteNames"
            Layout.fillWidth: true
            visible: valuesDialog.remote
            modal: valuesDialog
            yInModal: y
            onNamesRequested: (name, page) => root.namesRequested(valuesDialog.kind, name, page)
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs

            Button {
                objectName: "confirmSmartQueryValues"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("Confirm")
                onClicked: {
                    const chosen = valuesDialog.remote ? remotePanel.selected : namesPanel.selected
                    root._change(valuesDialog.index, { values: Array.from(chosen || []) })
                    root._refreshRows()
                    valuesDialog.close()
                }
            }
            Button {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outline"
                text: qsTr("Cancel")
                onClicked: valuesDialog.close()
            }
        }
    }

    // ---- help

    Modal {
        id: helpDialog
        objectName: "smartQueryHelp"

        Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            textStyle: Theme.typography.title
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            text: qsTr("Smart Query Help")
        }
        Label {
            Layout.fillWidth: true
            textStyle: Theme.typography.strongLabel
            color: ThemeScope.color.text
            text: qsTr("Available properties:")
        }
        Label {
            objectName: "smartQueryHelpProperties"
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xs
            textStyle: Theme.typography.body
            color: ThemeScope.color.text
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: (root._properties || []).map(p => p.name).join(", ")
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.l
            textStyle: Theme.typography.strongLabel
            color: ThemeScope.color.text
            text: qsTr("Examples:")
        }
        Repeater {
            model: [
                { text: qsTr("Find books with the fiction tag that don't belong to any shelf:"),
                  query: "tags:fiction and not shelves:*" },
                { text: qsTr("Find completed books that either have the fiction tag or belong to the “Literature & Fiction” category:"),
                  query: "lists:completed and (tags:fiction or categories:\"Literature & Fiction\")" },
                { text: qsTr("Find books that got added earlier than 1 week ago and aren't marked as Plan to Read or Completed:"),
                  query: "added:<\"1 week ago\" and not lists:(plan_to_read, completed)" }
            ]
            delegate: ColumnLayout {
                required property var modelData
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.s
                spacing: Theme.spacing.xxs
                Label {
                    Layout.fillWidth: true
                    textStyle: Theme.typography.body
                    color: ThemeScope.color.text
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    text: modelData.text
                }
                TextEdit {
                    objectName: "smartQueryExample"
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    // Consolas where the system has it, else the system's
                    // monospace face.
                    font.family: Qt.fontFamilies().indexOf("Consolas") >= 0 ? "Consolas" : "monospace"
                    font.pixelSize: Theme.typography.body.size
                    color: ThemeScope.color.text
                    text: modelData.query
                }
            }
        }
        Button {
            Layout.topMargin: Theme.spacing.xl
            Layout.fillWidth: true
            variant: "outline"
            text: qsTr("Close")
            onClicked: helpDialog.close()
        }
    }
}
