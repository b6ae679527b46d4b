import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtQuick.Controls.impl
import Qt.labs.folderlistmodel
import Controls
import Themes

// The file picker drawn in the window where the platform shows no file
// dialog of its own (no desktop portal, no GTK theme). Qt Quick's own
// stand-in takes a single file at a time; this one takes many: a click
// picks one file, Ctrl-click adds or removes one, Shift-click picks the run
// from the last one clicked, Ctrl+A picks every file shown.
//
// It answers as a FileDialog does: `open()`, `accepted()` with
// `selectedFiles` (file URLs, in the order the folder lists them) and
// `selectedFile` (the first), `rejected()` when closed any other way.
//
// Keys: arrows, Home, End and the page keys move through the folder (with
// Shift they stretch the selection, with Ctrl they move without picking),
// Space picks or drops the file at hand, Return opens a folder or takes the
// files picked, Backspace and Alt+Up go to the folder above, and Ctrl+L
// goes to the location field, where a typed folder and Return opens that
// folder and a typed file and Return takes that file.
Modal {
    id: root

    property string title
    property var nameFilters: []
    property int selectedNameFilterIndex: 0
    // Many files or a single one, as FileDialog.OpenFiles and OpenFile.
    property bool multiple: false
    property url currentFolder: FileLocations.homeFolder

    readonly property var selectedFiles: _result
    readonly property url selectedFile: _result.length > 0 ? _result[0] : ""

    signal accepted()
    signal rejected()

    size: "wide"

    // The files picked in this folder, by URL, and the list's row where a
    // Shift-click or Shift+arrow stretches from.
    property var _picked: ({})
    property int _anchor: -1
    property var _result: []
    property bool _accepting: false
    property string _locationError: ""
    // The location field holds what the user typed, not the folder shown.
    property bool _locationEdited: false

    readonly property alias _list: fileList
    readonly property alias _location: locationField
    readonly property alias _model: folderModel

    function accept() {
        _accepting = true
        close()
    }
    function reject() {
        close()
    }

    function _pickedCount() {
        return Object.keys(_picked).length
    }

    function _take(urls) {
        _result = urls
        accept()
    }

    function _takePicked() {
        const urls = []
        for (let i = 0; i < folderModel.count; ++i) {
            const url = folderModel.get(i, "fileUrl")
            if (_picked[String(url)] === true)
                urls.push(url)
        }
        if (urls.length > 0)
            _take(urls)
    }

    function _enter(folder) {
        currentFolder = folder
    }

    function _isFolder(row) {
        return row >= 0 && row < folderModel.count && folderModel.isFolder(row)
    }

    // Picks the files of rows `from` to `to` (in either order); with
    // `adding` the files picked before stay picked.
    function _pickRange(from, to, adding) {
        const picked = adding ? Object.assign({}, _picked) : {}
        const first = Math.max(0, Math.min(from, to))
        const last = Math.min(folderModel.count - 1, Math.max(from, to))
        for (let i = first; i <= last; ++i) {
            if (!folderModel.isFolder(i))
                picked[String(folderModel.get(i, "fileUrl"))] = true
        }
        _picked = picked
    }

    function _pickOnly(row) {
        _anchor = row
        _pickRange(row, row, false)
    }

    function _toggle(row) {
        _anchor = row
        if (_isFolder(row) || row < 0 || row >= folderModel.count)
            return
        if (!multiple) {
            _pickOnly(row)
            return
        }
        const key = String(folderModel.get(row, "fileUrl"))
        const picked = Object.assign({}, _picked)
        if (picked[key] === true)
            delete picked[key]
        else
            picked[key] = true
        _picked = picked
    }

    function _stretch(row) {
        if (!multiple || _anchor < 0) {
            _pickOnly(row)
            return
        }
        _pickRange(_anchor, row, false)
    }

    function _pickAll() {
        if (multiple)
            _pickRange(0, folderModel.count - 1, false)
    }

    // A row chosen by a click: with Ctrl it is added or dropped, with Shift
    // the run from the anchor is picked, else it alone.
    function _clicked(row, modifiers) {
        fileList.currentIndex = row
        fileList.forceActiveFocus()
        if (multiple && (modifiers & Qt.ShiftModifier))
            _stretch(row)
        else if (multiple && (modifiers & Qt.ControlModifier))
            _toggle(row)
        else
            _pickOnly(row)
    }

    function _activated(row) {
        if (_isFolder(row))
            _enter(folderModel.get(row, "fileUrl"))
        else if (row >= 0 && row < folderModel.count)
            _take([folderModel.get(row, "fileUrl")])
    }

    function _openPicked() {
        if (_locationEdited && locationField.text.trim() !== "")
            _openLocation()
        else if (_pickedCount() > 0)
            _takePicked()
        else if (_isFolder(fileList.currentIndex))
            _enter(folderModel.get(fileList.currentIndex, "fileUrl"))
    }

    function _openLocation() {
        const place = FileLocations.locate(currentFolder, locationField.text)
        if (place.kind === "folder") {
            _locationError = ""
            _enter(place.url)
            _showFolder()
            locationField.selectAll()
        } else if (place.kind === "file") {
            _locationError = ""
            _take([place.url])
        } else {
            _locationError = qsTr("Nothing is at this location.")
        }
    }

    function _focusLocation() {
        locationField.forceActiveFocus(Qt.ShortcutFocusReason)
        locationField.selectAll()
    }

    function _showFolder() {
        locationField.text = FileLocations.path(currentFolder)
        _locationEdited = false
    }

    function _goUp() {
        _enter(FileLocations.parentFolder(currentFolder))
    }

    onCurrentFolderChanged: {
        _picked = {}
        _anchor = -1
        fileList.currentIndex = -1
        if (!locationField.activeFocus)
            _showFolder()
    }

    // Another filter lists other files: what was picked goes.
    function _forget() {
        _picked = {}
        _anchor = -1
    }
    onNameFiltersChanged: _forget()
    onSelectedNameFilterIndexChanged: _forget()

    onAboutToShow: {
        _accepting = false
        _result = []
        _picked = {}
        _anchor = -1
        _locationError = ""
        _showFolder()
        fileList.currentIndex = -1
    }
    onOpened: fileList.forceActiveFocus()
    onClosed: {
        const accepting = _accepting
        _accepting = false
        if (accepting)
            accepted()
        else
            rejected()
    }

    FolderListModel {
        id: folderModel
        folder: root.currentFolder
        nameFilters: {
            const filters = root.nameFilters || []
            const index = Math.max(0, Math.min(root.selectedNameFilterIndex, filters.length - 1))
            return filters.length > 0 ? FileLocations.patterns(filters[index]) : []
        }
        caseSensitive: false
        showDirsFirst: true
        showDotAndDotDot: false
        showHidden: false
        sortCaseSensitive: false

        function isFolder(row) {
            return get(row, "fileIsDir") === true
        }

    }

    FocusScope {
        id: body
        Layout.fillWidth: true
        implicitHeight: bodyColumn.implicitHeight

        Keys.onPressed: event => {
            if (event.key === Qt.Key_L && (event.modifiers & Qt.ControlModifier)) {
                event.accepted = true
                root._focusLocation()
            }
        }

        ColumnLayout {
            id: bodyColumn
            width: parent.width
            spacing: 0

            Label {
                Layout.fillWidth: true
                Layout.rightMargin: Theme.size.icon + Theme.spacing.m
                text: root.title
                textFormat: Text.PlainText
                textStyle: Theme.typography.title
                color: root.ThemeScope.color.text
                wrapMode: Text.WordWrap
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.l
                spacing: Theme.spacing.xs

                IconButton {
                    objectName: "filePickerUp"
                    text: qsTr("Folder Above")
                    icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-left-regular.svg"
                    enabled: FileLocations.path(FileLocations.parentFolder(root.currentFolder))
                             !== FileLocations.path(root.currentFolder)
                    onClicked: root._goUp()
                }
                TextField {
                    id: locationField
                    objectName: "filePickerLocation"
                    Layout.fillWidth: true
                    size: "small"
                    error: root._locationError !== ""
                    inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
                    Accessible.name: qsTr("Location")
                    Accessible.description: root._locationError
                    onTextEdited: {
                        root._locationError = ""
                        root._locationEdited = true
                    }
                    Keys.onReturnPressed: event => { event.accepted = true; root._openLocation() }
                    Keys.onEnterPressed: event => { event.accepted = true; root._openLocation() }
                    Keys.onDownPressed: event => { event.accepted = true; fileList.forceActiveFocus() }
                }
            }

            ErrorMessage {
                objectName: "filePickerLocationError"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xxs
                text: root._locationError
                textStyle: Theme.typography.caption
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.s
                Layout.preferredHeight: 10 * Theme.size.controlSmall + 2 * Theme.size.border
                radius: Theme.radius.popover
                color: "transparent"
                border.width: Theme.size.border
                border.color: fileList.activeFocus ? root.ThemeScope.color.accentBorder : root.ThemeScope.color.border

                ListView {
                    id: fileList
                    objectName: "filePickerList"
                    anchors.fill: parent
                    anchors.margins: Theme.size.border
                    clip: true
                    focus: true
                    activeFocusOnTab: true
                    model: folderModel
                    currentIndex: -1
                    boundsBehavior: Flickable.StopAtBounds
                    keyNavigationEnabled: false
                    highlightFollowsCurrentItem: false
                    ScrollBar.vertical: ScrollBar {}

                    Accessible.role: Accessible.List
                    Accessible.name: qsTr("Files")

                    readonly property int pageRows: Math.max(1, Math.floor(height / Theme.size.controlSmall) - 1)

                    function moveTo(row, modifiers) {
                        if (count === 0)
                            return
                        const to = Math.max(0, Math.min(count - 1, row))
                        currentIndex = to
                        positionViewAtIndex(to, ListView.Contain)
                        if (modifiers & Qt.ShiftModifier)
                            root._stretch(to)
                        else if (!(modifiers & Qt.ControlModifier))
                            root._pickOnly(to)
                    }

                    Keys.onPressed: event => {
                        const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
                        const alt = (event.modifiers & Qt.AltModifier) !== 0
                        const from = currentIndex
                        switch (event.key) {
                        case Qt.Key_Down: moveTo(from < 0 ? 0 : from + 1, event.modifiers); break
                        case Qt.Key_Up:
                            if (alt)
                                root._goUp()
                            else
                                moveTo(from < 0 ? 0 : from - 1, event.modifiers)
                            break
                        case Qt.Key_Home: moveTo(0, event.modifiers); break
                        case Qt.Key_End: moveTo(count - 1, event.modifiers); break
                        case Qt.Key_PageDown: moveTo(from + pageRows, event.modifiers); break
                        case Qt.Key_PageUp: moveTo(from - pageRows, event.modifiers); break
                        case Qt.Key_Space: root._toggle(from); break
                        case Qt.Key_Backspace: root._goUp(); break
                        case Qt.Key_Return:
                        case Qt.Key_Enter: root._openPicked(); break
                        case Qt.Key_A:
                            if (!ctrl)
                                return
                            root._pickAll()
                            break
                        default:
                            return
                        }
                        event.accepted = true
                    }

                    delegate: Rectangle {
                        id: entry
                        required property int index
                        required property string fileName
                        required property url fileUrl
                        required property bool fileIsDir
                        readonly property bool picked: root._picked[String(fileUrl)] === true
                        readonly property bool current: ListView.isCurrentItem

                        objectName: "filePickerEntry:" + fileName
                        width: ListView.view.width
                        height: Theme.size.controlSmall
                        color: picked ? root.ThemeScope.color.selection
                             : entryMouse.containsMouse ? root.ThemeScope.color.accentSoft
                             : "transparent"
                        border.width: current && fileList.activeFocus ? Theme.size.border : 0
                        border.color: root.ThemeScope.color.accent

                        Accessible.role: Accessible.ListItem
                        Accessible.name: fileIsDir ? qsTr("%1, folder").arg(fileName) : fileName
                        Accessible.selectable: !fileIsDir
                        Accessible.selected: picked
                        Accessible.focusable: true
                        Accessible.focused: current && fileList.activeFocus

                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: Theme.spacing.s
                            anchors.rightMargin: Theme.spacing.s
                            spacing: Theme.spacing.xs
                            Label {
                                Layout.fillWidth: true
                                text: entry.fileName
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                textStyle: Theme.typography.value
                                color: root.ThemeScope.color.text
                            }
                            ColorImage {
                                visible: entry.fileIsDir
                                source: "qrc:/qt/qml/PaperloomStyle/resources/icons/chevron-right-regular.svg"
                                sourceSize.height: Theme.size.searchIcon
                                color: root.ThemeScope.color.textMutedReadable
                            }
                        }

                        MouseArea {
                            id: entryMouse
                            anchors.fill: parent
                            hoverEnabled: true
                            onClicked: mouse => root._clicked(entry.index, mouse.modifiers)
                            onDoubleClicked: root._activated(entry.index)
                        }
                    }
                }
            }

            Label {
                objectName: "filePickerFilter"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xs
                visible: (root.nameFilters || []).length === 1
                text: visible ? root.nameFilters[0] : ""
                textFormat: Text.PlainText
                textStyle: Theme.typography.caption
                color: root.ThemeScope.color.textMutedReadable
                elide: Text.ElideRight
            }
            ComboBox {
                objectName: "filePickerFilters"
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.xs
                visible: (root.nameFilters || []).length > 1
                model: root.nameFilters || []
                currentIndex: root.selectedNameFilterIndex
                Accessible.name: qsTr("File Types")
                onActivated: index => root.selectedNameFilterIndex = index
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: Theme.spacing.l
                spacing: Theme.spacing.xs

                Button {
                    objectName: "filePickerOpen"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    text: qsTr("Open")
                    enabled: Object.keys(root._picked).length > 0 || root._isFolder(fileList.currentIndex)
                             || (root._locationEdited && locationField.text.trim() !== "")
                    onClicked: root._openPicked()
                }
                Button {
                    objectName: "filePickerCancel"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    variant: "outline"
                    text: qsTr("Cancel")
                    onClicked: root.reject()
                }
            }
        }
    }
}
