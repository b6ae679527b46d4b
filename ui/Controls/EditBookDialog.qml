import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Dialogs
import PaperloomStyle as Style
import Themes
import Core
import "editbook.js" as Edit

// Edits one book: the General details (for a book the user may change) and,
// for every book, its shelves, series with their indexes, categories and
// tags. The holder makes it once, sets `book` and opens it for each book;
// every opening starts afresh from `book`. Confirm checks the General fields
// and hands on only what differs from the book, as one change set; the
// rules live in editbook.js, this file only shows and gathers. A holder
// that hands the change set to the library makes `waiter` wait for the
// library's word from its `confirmed` handler: the dialog then stays open
// until the library has kept the edit, and says a refusal with the edit
// still there to confirm again.
Modal {
    id: root

    property var book: ({})
    property var shelves: []
    property var categories: []

    signal confirmed(var changes)
    signal tagsRequested(string name, int page)
    signal seriesRequested(string title, int page)

    readonly property bool _owned: !!(book && book.permissions && book.permissions.update_metadata)
    // Made once: the menu's items are made from it once as well.
    readonly property var _languages: Utils.bookLanguages()
    property var _errors: ({})
    // undefined: the book's own cover; "": removed; else the chosen file's URL.
    property var _cover: undefined
    readonly property string _coverUrl: _cover !== undefined ? String(_cover)
                                        : book && book.cover && book.cover.url ? String(book.cover.url) : ""
    // A chosen file is shown from the file itself: going through the cover
    // cache would copy it there just for a look. The book's own cover comes
    // through the cache.
    readonly property string _coverSource: _cover !== undefined && _cover !== "" ? String(_cover)
                                           : _coverUrl !== "" ? "image://cached/" + _coverUrl : ""
    property var _newShelves: []
    property var _seriesIndexes: ({})
    property var _shown: ({})
    readonly property bool _isArticle: !!book && book.type === "article"

    size: "normal"

    onAboutToShow: _fill()

    // Wrappers over the rules, under the names the rest of the dialog uses.
    function _day(date) { return Edit.day(date) }
    function _names(text) { return Edit.names(text) }
    function _indexText(index) { return Edit.indexText(index) }
    function _seriesKeyOf(series) { return Edit.seriesKeyOf(series) }
    function _seriesKey(series) { return Edit.seriesKey(series) }
    function _seriesRows() {
        const keys = seriesPanel.selected || []
        return Edit.seriesRows(keys, keys.map(key => seriesPanel.textOf(key)), _seriesIndexes)
    }
    function _shelf(key) { return Edit.shelfEntry(key, shelves, _book().bookshelves) }
    function _category(id) { return Edit.categoryEntry(id, categories, _book().categories) }
    function _validate() {
        return Edit.validate({ title: titleField.text, publisher: publisherField.text, published: publishedField.text },
                             _owned, Date.now())
    }
    function _changes() {
        const keysOf = panel => (panel.selected || []).slice()
        const seriesKeys = keysOf(seriesPanel)
        return Edit.changes({
            book: _book(), owned: _owned, shown: _shown,
            fields: { titleField: titleField.text, authorsField: authorsField.text, summaryField: summaryField.text,
                      publisherField: publisherField.text, publishedField: publishedField.text },
            language: languageSelect.value, cover: _cover,
            seriesSelected: seriesKeys, seriesTexts: seriesKeys.map(key => seriesPanel.textOf(key)),
            seriesIndexes: _seriesIndexes,
            shelvesSelected: keysOf(shelvesPanel), shelves: shelves,
            categoriesSelected: keysOf(categoriesPanel), categories: categories,
            tagsSelected: keysOf(tagsPanel)
        })
    }
    function _confirm() {
        _errors = _validate()
        if (Object.keys(_errors).length > 0) {
            tabs.currentIndex = 0
            return
        }
        const changes = _changes()
        if (Object.keys(changes).length > 0)
            confirmed(changes)
        if (!root.waiter.waiting)
            close()
    }

    readonly property ChangeWaiter waiter: ChangeWaiter {
        onKept: root.close()
    }

    function _languageName(code) {
        const entry = _languages.find(language => language.code === code)
        return entry ? entry.name : code
    }

    function _book() {
        return book === undefined || book === null ? {} : book
    }
    function _textOf(value) {
        return value === undefined || value === null ? "" : String(value)
    }
    function _listOf(value) {
        return Array.isArray(value) ? value : []
    }

    // Fills every field, choice and state from `book`; assigned, not bound,
    // so typing stays until the next opening.
    function _fill() {
        const b = _book()
        titleField.text = _textOf(b.title)
        authorsField.text = _listOf(b.authors).map(author => _textOf(author && author.name)).join(", ")
        summaryField.text = _textOf(b.summary)
        languageSelect.value = _textOf(b.language)
        publisherField.text = _textOf(b.publisher_name)
        publishedField.text = _day(b.published_at)
        const shown = {}
        for (const field of [titleField, authorsField, summaryField, publisherField, publishedField])
            shown[field.objectName] = field.text
        _shown = shown
        _cover = undefined

        const series = Edit.seriesChoices(b.series)
        _seriesIndexes = series.indexes
        seriesPanel.labels = series.labels
        seriesPanel.selected = series.keys
        _newShelves = []
        shelvesPanel.selected = _listOf(b.bookshelves).map(shelf => shelf && shelf.id)
        categoriesPanel.selected = _listOf(b.categories).map(category => category && category.id)
        tagsPanel.selected = _listOf(b.tags).slice()
        for (const panel of [shelvesPanel, seriesPanel, categoriesPanel, tagsPanel]) {
            panel.clearSearch()
            panel.reset()
        }

        _errors = {}
        tabs.currentIndex = 0
        root.waiter.stop()
        root.waiter.notice = ""
    }

    // The holder's answers, a page at a time; the panels keep only the page
    // they wait for.
    function addTags(name, page, names, total) {
        tagsPanel.addPage(name, page, names, total)
    }
    function addSeries(title, page, series, total) {
        seriesPanel.addPage(title, page, Edit.seriesOptions(series), total)
    }

    // The accepted file dialog's choice; named so that tests can choose.
    function _coverChosen(url) {
        _cover = String(url)
    }

    function _addShelf(name) {
        _newShelves = _newShelves.concat([name])
        shelvesPanel.selected = (shelvesPanel.selected || []).concat(["new:" + name])
        shelvesPanel.clearSearch()
        shelvesPanel.reset()
    }
    function _addSeries(name) {
        const key = "title:" + name
        const labels = Object.assign({}, seriesPanel.labels)
        labels[key] = name
        seriesPanel.labels = labels
        seriesPanel.selected = (seriesPanel.selected || []).concat([key])
        seriesPanel.clearSearch()
        seriesPanel.reset()
    }
    function _addTag(name) {
        tagsPanel.selected = (tagsPanel.selected || []).concat([name])
        tagsPanel.clearSearch()
        tagsPanel.reset()
    }

    // One text field with its label inside the box, an optional hint
    // button at its end and its message under it.
    component InlineField: ColumnLayout {
        id: inline

        property string label
        property alias text: input.text
        property alias readOnly: input.readOnly
        property alias placeholderText: input.placeholderText
        property string error
        property string hint
        readonly property alias input: input

        spacing: 0

        Rectangle {
            objectName: "fieldBox"
            Layout.fillWidth: true
            Layout.preferredHeight: Theme.size.controlSmall
            radius: Theme.radius.field
            color: inline.ThemeScope.color.fieldFill
            border.width: Theme.size.border
            // A message wins over the focus.
            border.color: inline.error !== "" ? inline.ThemeScope.color.danger
                        : input.activeFocus ? inline.ThemeScope.color.accentBorder
                        : "transparent"

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: Theme.size.controlPadding + Theme.size.border
                anchors.rightMargin: Theme.size.controlPadding + Theme.size.border
                spacing: Theme.size.controlPadding

                Style.Label {
                    visible: inline.label !== ""
                    text: inline.label
                    textStyle: Theme.typography.fieldSmall
                    color: inline.ThemeScope.color.textMuted
                }
                Style.TextField {
                    id: input
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    size: "small"
                    leftPadding: 0
                    rightPadding: 0
                    background: null
                    selectByMouse: true
                    Accessible.name: inline.label !== "" ? inline.label : placeholderText
                }
                T.AbstractButton {
                    id: hintButton
                    objectName: "hintButton"
                    visible: inline.hint !== ""
                    implicitWidth: Theme.size.inlineHint
                    implicitHeight: Theme.size.inlineHint
                    Layout.rightMargin: -Theme.size.inlineHintOffset
                    focusPolicy: Qt.TabFocus
                    hoverEnabled: true
                    text: inline.hint
                    Accessible.name: text

                    ToolTip.visible: hovered || visualFocus
                    ToolTip.text: text

                    background: Rectangle {
                        radius: width / 2
                        color: hintButton.ThemeScope.color.hintFill
                        border.width: hintButton.visualFocus ? Theme.size.border : 0
                        border.color: hintButton.ThemeScope.color.accentBorder
                    }
                    contentItem: Item {
                        ColorImage {
                            anchors.centerIn: parent
                            source: "qrc:/qt/qml/PaperloomStyle/resources/icons/question-solid.svg"
                            sourceSize.height: Theme.size.inlineHintIcon
                            color: hintButton.ThemeScope.color.textOnAccent
                        }
                    }
                }
            }
        }

        Style.Label {
            objectName: "fieldError"
            Layout.fillWidth: true
            visible: inline.error !== ""
            text: inline.error
            textStyle: Theme.typography.small
            color: inline.ThemeScope.color.textDanger
            wrapMode: Text.Wrap
            topPadding: Theme.spacing.xxs
            leftPadding: Theme.size.controlPadding
            rightPadding: Theme.size.controlPadding
            Accessible.role: Accessible.AlertMessage
        }
    }

    Style.Label {
        objectName: "editHeading"
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        Layout.bottomMargin: Theme.spacing.xl
        textStyle: Theme.typography.title
        color: root.ThemeScope.color.text
        elide: Text.ElideRight
        text: root._isArticle ? qsTr("Update Article") : qsTr("Update Book")
    }

    ModalTabs {
        id: tabs
        Layout.fillWidth: true
        Layout.bottomMargin: Theme.spacing.l
        names: [qsTr("General"), qsTr("Shelves"), qsTr("Series"), qsTr("Categories"), qsTr("Tags")]
        notified: [Object.keys(root._errors).length > 0]
    }

    StackLayout {
        id: panels
        objectName: "panels"
        Layout.fillWidth: true
        // As tall as the page shown, so a short tab doesn't keep the height
        // of a taller one.
        Layout.preferredHeight: {
            const pages = [general, shelvesPanel, seriesPanel, categoriesPanel, tagsPanel]
            const page = pages[tabs.currentIndex]
            return page ? page.implicitHeight : 0
        }
        // A stack's own minimum is that of its tallest page.
        Layout.minimumHeight: Layout.preferredHeight
        Layout.maximumHeight: Layout.preferredHeight
        currentIndex: tabs.currentIndex

        ColumnLayout {
            id: general
            objectName: "generalPanel"
            spacing: Theme.spacing.m

            RowLayout {
                Layout.fillWidth: true
                spacing: Theme.spacing.m

                // Larger than the cover by the remove button's overhang, so
                // that the whole button lies inside its parent and takes
                // every click.
                Item {
                    objectName: "cover"
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: Theme.size.coverChoice + Theme.size.coverClearOffset
                    implicitHeight: Theme.size.coverChoiceHeight + Theme.size.coverClearOffset

                    T.AbstractButton {
                        id: coverButton
                        objectName: "coverButton"
                        readonly property bool shaded: enabled && (hovered || visualFocus)
                        width: Theme.size.coverChoice
                        height: Theme.size.coverChoiceHeight
                        padding: 0
                        enabled: root._owned
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        text: qsTr("Choose a cover")
                        Accessible.name: text
                        onClicked: coverDialog.open()

                        background: Rectangle {
                            radius: Theme.radius.cover
                            color: "transparent"
                            border.width: Theme.size.border
                            border.color: coverButton.ThemeScope.color.coverBorder
                        }
                        contentItem: Item {
                            RoundedImage {
                                objectName: "coverImage"
                                anchors.fill: parent
                                source: root._coverSource
                            }
                            ColorImage {
                                objectName: "coverPlaceholder"
                                anchors.centerIn: parent
                                visible: root._coverUrl === ""
                                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/file-image-regular.svg"
                                sourceSize.height: Theme.size.coverChoiceIcon
                                color: coverButton.ThemeScope.color.accent
                            }
                            Rectangle {
                                objectName: "coverShade"
                                anchors.fill: parent
                                visible: coverButton.shaded
                                radius: Theme.radius.cover
                                color: coverButton.ThemeScope.color.coverChoose

                                ColorImage {
                                    anchors.centerIn: parent
                                    source: "qrc:/qt/qml/PaperloomStyle/resources/icons/file-image-regular.svg"
                                    sourceSize.height: Theme.size.coverChoiceIcon
                                    color: coverButton.ThemeScope.color.textOnAccent
                                }
                            }
                        }

                        HoverHandler {
                            enabled: coverButton.enabled
                            cursorShape: Qt.PointingHandCursor
                        }
                    }

                    T.AbstractButton {
                        id: removeCoverButton
                        objectName: "removeCoverButton"
                        x: parent.width - width
                        y: parent.height - height
                        width: Theme.size.controlSmall
                        height: Theme.size.controlSmall
                        padding: 0
                        visible: root._owned && root._coverUrl !== ""
                        focusPolicy: Qt.TabFocus
                        text: qsTr("Remove the cover")
                        Accessible.name: text
                        onClicked: root._cover = ""

                        background: Rectangle {
                            radius: width / 2
                            color: removeCoverButton.ThemeScope.color.surface
                            border.width: removeCoverButton.visualFocus ? Theme.size.border : 0
                            border.color: removeCoverButton.ThemeScope.color.accentBorder

                            Style.RectangularShadow {
                                anchors.fill: parent
                                z: -1
                                offset: Qt.vector2d(0, 4)
                                blur: 15
                                radius: parent.radius
                                color: removeCoverButton.ThemeScope.color.cardShadow
                            }
                        }
                        contentItem: Item {
                            ColorImage {
                                anchors.centerIn: parent
                                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-trash-alt-solid.svg"
                                sourceSize.height: Theme.size.icon
                                color: removeCoverButton.ThemeScope.color.textMuted
                            }
                        }

                        HoverHandler {
                            cursorShape: Qt.PointingHandCursor
                        }
                    }
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    spacing: Theme.spacing.m

                    InlineField {
                        id: titleField
                        objectName: "titleField"
                        Layout.fillWidth: true
                        label: qsTr("Title")
                        readOnly: !root._owned
                        error: root._errors.title || ""
                    }
                    InlineField {
                        id: authorsField
                        objectName: "authorsField"
                        Layout.fillWidth: true
                        label: qsTr("Authors")
                        readOnly: !root._owned
                        hint: qsTr("Enter authors' names separated by comma.")
                    }
                }
            }

            Rectangle {
                id: summaryArea
                objectName: "summaryArea"
                Layout.fillWidth: true
                implicitHeight: summaryLabel.implicitHeight + summaryFlick.height + Theme.spacing.m + Theme.spacing.xxs
                radius: Theme.radius.field
                color: root.ThemeScope.color.fieldFill
                border.width: Theme.size.border
                border.color: summaryField.activeFocus ? root.ThemeScope.color.accentBorder : "transparent"

                Style.Label {
                    id: summaryLabel
                    x: Theme.size.controlPadding + Theme.size.border
                    y: Theme.spacing.m
                    text: qsTr("Summary")
                    textStyle: Theme.typography.caption
                    color: root.ThemeScope.color.textMuted
                }

                // Five rows of the summary style, whatever the text's length.
                Flickable {
                    id: summaryFlick
                    objectName: "summaryFlick"
                    x: summaryLabel.x
                    y: summaryLabel.y + summaryLabel.height + Theme.spacing.xxs
                    width: summaryArea.width - 2 * x
                    height: Theme.size.summaryRows * Theme.typography.summary.lineHeight + 2 * summaryField.topPadding
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds

                    ScrollBar.vertical: Style.ScrollBar {}

                    TextArea.flickable: Style.TextArea {
                        id: summaryField
                        objectName: "summaryField"
                        leftPadding: 0
                        rightPadding: 0
                        topPadding: Theme.spacing.xs - 1
                        bottomPadding: Theme.spacing.xs - 1
                        background: null
                        readOnly: !root._owned
                        wrapMode: TextEdit.WrapAtWordBoundaryOrAnywhere
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        font.family: Theme.typography.fieldSmall.family
                        font.pixelSize: Theme.typography.fieldSmall.size
                        font.weight: Theme.typography.fieldSmall.weight
                        color: root.ThemeScope.color.text
                        selectedTextColor: root.ThemeScope.color.text
                        selectionColor: root.ThemeScope.color.selection
                        Accessible.name: summaryLabel.text
                    }
                }
            }

            T.AbstractButton {
                id: languageSelect
                objectName: "languageSelect"

                // The chosen language's code.
                property string value

                Layout.fillWidth: true
                Layout.preferredHeight: Theme.size.controlSmall
                leftPadding: Theme.size.controlPadding + Theme.size.border
                rightPadding: Theme.size.controlPadding + Theme.size.border
                enabled: root._owned
                focusPolicy: Qt.TabFocus
                text: qsTr("Language: %1").arg(value === "" ? qsTr("Unknown") : root._languageName(value))
                Accessible.role: Accessible.ComboBox
                Accessible.name: text
                onClicked: {
                    // The menu's items are made the first time it opens.
                    root._languageItemsMade = true
                    languageMenu.contentItem.forceLayout()
                    languageMenu.open()
                }

                background: Rectangle {
                    radius: Theme.radius.pill
                    color: languageSelect.enabled ? languageSelect.ThemeScope.color.accentSoft
                                                  : languageSelect.ThemeScope.color.fieldFill
                    border.width: languageSelect.visualFocus ? Theme.size.border : 0
                    border.color: languageSelect.ThemeScope.color.accentBorder
                }
                contentItem: RowLayout {
                    spacing: Theme.spacing.xs

                    Style.Label {
                        objectName: "languageText"
                        Layout.fillWidth: true
                        text: languageSelect.text
                        textStyle: Theme.typography.tab
                        color: languageSelect.enabled ? languageSelect.ThemeScope.color.accent
                                                      : languageSelect.ThemeScope.color.textMuted
                        elide: Text.ElideRight
                    }
                    ColorImage {
                        objectName: "languageChevron"
                        visible: languageSelect.enabled
                        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-down-regular.svg"
                        sourceSize.height: Theme.size.searchIcon
                        color: languageSelect.ThemeScope.color.accent
                    }
                }

                HoverHandler {
                    enabled: languageSelect.enabled
                    cursorShape: Qt.PointingHandCursor
                }

                Style.Menu {
                    id: languageMenu
                    objectName: "languageMenu"
                    x: 0
                    y: languageSelect.height

                    // Set as it is about to show, not bound: whether the
                    // menu scrolls follows its height, and its paddings and
                    // so its implicit height follow that.
                    onAboutToShow: height = Math.min(implicitHeight, Theme.size.languageMenu)

                    // The current language in the middle of the list, or
                    // the top for none.
                    onOpened: {
                        const i = root._languages.findIndex(language => language.code === languageSelect.value)
                        contentItem.positionViewAtIndex(Math.max(0, i), ListView.Center)
                    }
                }
            }

            InlineField {
                id: publisherField
                objectName: "publisherField"
                Layout.fillWidth: true
                label: qsTr("Publisher")
                readOnly: !root._owned
                error: root._errors.publisher_name || ""
            }
            InlineField {
                id: publishedField
                objectName: "publishedField"
                Layout.fillWidth: true
                label: root._isArticle ? qsTr("Publication Time") : qsTr("Publication Date")
                readOnly: !root._owned
                placeholderText: root._owned ? qsTr("YYYY-MM-DD") : ""
                error: root._errors.published_at || ""
            }
        }

        OptionsPanel {
            id: shelvesPanel
            objectName: "shelvesPanel"

            // The search as the panel last reported it.
            property string filter: ""
            function reset() { filter = "" }

            modal: root
            yInModal: panels.y
            addable: true
            maxLength: 255
            options: Edit.shelfOptions(root.shelves, root._book().bookshelves, root._newShelves, filter)
            onSearched: text => filter = text
            onAdded: text => root._addShelf(text)
        }

        RemoteOptionsPanel {
            id: seriesPanel
            objectName: "seriesPanel"
            modal: root
            yInModal: panels.y
            addable: true
            maxLength: 255
            actionText: key => Edit.indexActionText(root._seriesIndexes, key)
            onNamesRequested: (name, page) => root.seriesRequested(name, page)
            onActionTriggered: key => indexDialog.openFor(key)
            onAdded: text => root._addSeries(text)
        }

        OptionsPanel {
            id: categoriesPanel
            objectName: "categoriesPanel"

            property string filter: ""
            function reset() { filter = "" }

            modal: root
            yInModal: panels.y
            options: Edit.categoryOptions(root.categories, root._book().categories, filter)
            onSearched: text => filter = text
        }

        RemoteOptionsPanel {
            id: tagsPanel
            objectName: "tagsPanel"
            modal: root
            yInModal: panels.y
            addable: true
            maxLength: 191
            onNamesRequested: (name, page) => root.tagsRequested(name, page)
            onAdded: text => root._addTag(text)
        }
    }

    ErrorMessage {
        objectName: "editNotKept"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        textStyle: Theme.typography.small
        text: root.waiter.notice
    }

    RowLayout {
        objectName: "editActions"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.xl
        spacing: Theme.spacing.xs

        Style.Button {
            objectName: "confirmEdit"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            text: qsTr("Confirm")
            enabled: !root.waiter.waiting
            onClicked: root._confirm()
        }
        Style.Button {
            objectName: "cancelEdit"
            Layout.fillWidth: true
            Layout.preferredWidth: 1
            variant: "outline"
            text: qsTr("Cancel")
            onClicked: root.close()
        }
    }

    // One item per language, made once, the first time the menu opens (some
    // 180 items, each a dozen objects, for a menu most edits never open), and
    // put into the menu.
    property bool _languageItemsMade: false
    Instantiator {
        active: root._languageItemsMade
        model: root._languages
        delegate: Style.MenuItem {
            required property var modelData
            text: modelData.name
            onTriggered: languageSelect.value = modelData.code
        }
        onObjectAdded: (index, object) => languageMenu.insertItem(index, object)
        onObjectRemoved: (index, object) => languageMenu.removeItem(object)
    }

    FileDialog {
        id: coverDialog
        objectName: "coverDialog"
        title: qsTr("Choose a Cover")
        fileMode: FileDialog.OpenFile
        nameFilters: [qsTr("Images (*.jpg *.jpeg *.png *.gif)")]
        onAccepted: root._coverChosen(selectedFile)
    }

    // The index of one chosen series, over the edit dialog.
    Modal {
        id: indexDialog
        objectName: "indexDialog"

        property var key
        property string error

        function openFor(seriesKey) {
            key = seriesKey
            const index = root._seriesIndexes[seriesKey]
            indexField.text = index === undefined || index === null ? "" : String(index)
            error = ""
            open()
            indexField.forceActiveFocus()
            indexField.selectAll()
        }

        function update() {
            const typed = Edit.indexInput(indexField.text)
            if (!typed.ok) {
                error = qsTr("Enter a number, as 2 or 2.5.")
                return
            }
            const indexes = Object.assign({}, root._seriesIndexes)
            indexes[key] = typed.text
            root._seriesIndexes = indexes
            close()
        }

        size: "narrow"

        Style.Label {
            Layout.fillWidth: true
            Layout.rightMargin: Theme.size.icon + Theme.spacing.m
            Layout.bottomMargin: Theme.spacing.l
            textStyle: Theme.typography.title
            color: indexDialog.ThemeScope.color.text
            text: qsTr("Update Index")
        }
        Style.Label {
            objectName: "indexSeriesName"
            Layout.fillWidth: true
            Layout.bottomMargin: Theme.spacing.m
            textStyle: Theme.typography.caption
            color: indexDialog.ThemeScope.color.textMuted
            elide: Text.ElideRight
            text: indexDialog.key === undefined ? "" : seriesPanel.textOf(indexDialog.key)
        }
        FormField {
            Layout.fillWidth: true
            errorText: indexDialog.error

            Style.TextField {
                id: indexField
                objectName: "indexField"
                placeholderText: qsTr("Type index\u2026")
                selectByMouse: true
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                onTextEdited: indexDialog.error = ""
                onAccepted: indexDialog.update()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: Theme.spacing.xl
            spacing: Theme.spacing.xs

            Style.Button {
                objectName: "updateIndex"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                text: qsTr("Update")
                onClicked: indexDialog.update()
            }
            Style.Button {
                objectName: "cancelIndex"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                variant: "outline"
                text: qsTr("Cancel")
                onClicked: indexDialog.close()
            }
        }
    }
}
