import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import QtQuick.Controls
import QtQuick.Controls.impl
import QtQuick.Dialogs
import Controls
import Themes
import "texts.js" as Texts

// The dialog that takes book files from this computer, by drag and drop or
// a file dialog, and follows their uploads. The holder keeps the queue: it
// binds the queued books, the one uploading and its progress, acts on the
// signals and reports each book that reached the library with `uploaded()`,
// which shows it done for ten seconds.
Modal {
    id: root

    property var books: []
    property int uploading: -1
    property real progress: -1
    // Why each book waits that is not being uploaded, by local id (as text):
    // "queued" (the uploads before it go first), "shelf" (its shelf or series
    // is not in the library yet), "offline" (the service can't be reached);
    // any other waiting book has nothing under way to send it.
    property var waitReasons: ({})

    // { id, title, at } of the books that reached the library a moment ago.
    property var _done: []
    readonly property int _lifetime: 10000

    signal filesChosen(var urls)
    signal retryRequested(int localId)
    signal removeRequested(int localId)

    function uploaded(book, localId) {
        const found = (books || []).find(b => b && Number(b.local_id) === Number(localId))
        const title = found && found.title !== undefined && found.title !== null ? found.title
                    : book && book.title !== undefined && book.title !== null ? book.title : ""
        _done = _done.concat([{ id: book ? book.id : undefined, title: String(title), at: Date.now() }])
    }

    function _choose(urls) {
        filesChosen(urls)
    }

    function _dismiss(key) {
        _done = _done.filter(e => "done:" + e.id !== key)
    }

    function _expire() {
        const now = Date.now()
        const kept = _done.filter(e => now - e.at < _lifetime)
        // Replaced only when something went, so a tick alone changes nothing.
        if (kept.length !== _done.length)
            _done = kept
    }

    function _rowRecords() {
        const rows = []
        for (const e of _done)
            rows.push({ key: "done:" + e.id, localId: -1, title: e.title, done: true,
                        status: "", errorCode: "", errorMessage: "", hasError: false, waitReason: "" })
        for (const b of (books || [])) {
            if (!b)
                continue
            const upload = b.upload || {}
            const error = upload.error
            rows.push({
                key: String(b.local_id),
                localId: Number(b.local_id),
                title: b.title !== undefined && b.title !== null ? String(b.title) : "",
                done: false,
                status: upload.status !== undefined && upload.status !== null ? String(upload.status) : "",
                hasError: error !== undefined && error !== null,
                errorCode: error && error.code !== undefined && error.code !== null ? String(error.code) : "",
                errorMessage: error && error.message !== undefined && error.message !== null ? String(error.message) : "",
                waitReason: String((root.waitReasons || {})[String(b.local_id)] || "")
            })
        }
        return rows
    }

    // Updated by key rather than rebuilt: rows keep their delegates, the
    // list its scroll position and a row its tool tip.
    function _syncRows() {
        const want = _rowRecords()
        for (let i = 0; i < want.length; ++i) {
            const w = want[i]
            if (i < _rows.count && _rows.get(i).key !== w.key) {
                let j = i + 1
                while (j < _rows.count && _rows.get(j).key !== w.key)
                    ++j
                if (j < _rows.count)
                    _rows.move(j, i, 1)
                else
                    _rows.insert(i, w)
            } else if (i >= _rows.count) {
                _rows.append(w)
            }
            const have = _rows.get(i)
            for (const name in w) {
                if (have[name] !== w[name])
                    _rows.setProperty(i, name, w[name])
            }
        }
        if (_rows.count > want.length)
            _rows.remove(want.length, _rows.count - want.length)
    }

    on_DoneChanged: _syncRows()
    onBooksChanged: _syncRows()
    onWaitReasonsChanged: _syncRows()
    Component.onCompleted: _syncRows()

    ListModel { id: rowModel }
    // The list's rows, updated in place by `_syncRows()`.
    readonly property ListModel _rows: rowModel

    Timer {
        id: expiry
        interval: 1000
        repeat: true
        running: root._done.length > 0
        onTriggered: root._expire()
    }

    component RowAction: AbstractButton {
        id: action
        property url iconSource
        property int iconSize: Theme.size.uploadRemoveIcon

        Layout.fillHeight: true
        implicitWidth: Theme.size.uploadAction
        hoverEnabled: true
        background: null
        Accessible.role: Accessible.Button
        Accessible.name: text
        ToolTip.text: text
        ToolTip.visible: hovered
        contentItem: Item {
            ColorImage {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Theme.spacing.xxs / 2
                source: action.iconSource
                sourceSize.height: action.iconSize
                color: action.hovered || action.activeFocus ? action.ThemeScope.color.text
                                                            : action.ThemeScope.color.textMuted
            }
        }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    Label {
        Layout.fillWidth: true
        Layout.rightMargin: Theme.size.icon + Theme.spacing.m
        text: qsTr("Add Books")
        textStyle: Theme.typography.title
        color: root.ThemeScope.color.text
        wrapMode: Text.WordWrap
    }

    Rectangle {
        id: dropZone
        objectName: "dropZone"
        property bool dragOver: false
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.l
        implicitHeight: dropColumn.implicitHeight + 2 * Theme.spacing.xl
        radius: Theme.radius.section
        border.width: Theme.size.border
        color: dragOver ? root.ThemeScope.color.accentSoft : root.ThemeScope.color.tint
        border.color: dragOver ? root.ThemeScope.color.accentBorder : root.ThemeScope.color.border

        DropArea {
            anchors.fill: parent
            onEntered: drag => {
                drag.accepted = drag.hasUrls
                dropZone.dragOver = drag.hasUrls
            }
            onExited: dropZone.dragOver = false
            onDropped: drop => {
                dropZone.dragOver = false
                drop.acceptProposedAction()
                root._choose(drop.urls)
            }
        }

        ColumnLayout {
            id: dropColumn
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacing.xl
            spacing: 0
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                textStyle: Theme.typography.caption
                color: root.ThemeScope.color.textMutedReadable
                wrapMode: Text.Wrap
                text: qsTr("Drag & drop your EPUB, PDF, CBZ and CBR files\nor click Select Files")
            }
            Button {
                objectName: "selectFilesButton"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: Theme.spacing.m
                size: "small"
                text: qsTr("Select Files")
                onClicked: root._fileDialog.open()
            }
        }
    }

    ListView {
        id: uploadList
        objectName: "uploadList"
        Layout.fillWidth: true
        Layout.topMargin: Theme.spacing.m
        Layout.preferredHeight: Math.min(contentHeight, 5 * Theme.size.uploadRow + 4 * spacing)
        visible: count > 0
        spacing: Theme.spacing.m
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: _rows

        delegate: RowLayout {
            id: row
            required property int index
            required property string key
            required property int localId
            required property string title
            required property bool done
            required property string status
            required property bool hasError
            required property string errorCode
            required property string errorMessage
            required property string waitReason

            readonly property bool current: !done && localId === root.uploading
            readonly property bool failed: !done && !current && (status === "failed" || status === "canceled")
            readonly property bool waiting: !done && !current && status === "waiting"
            readonly property string why: !waiting ? ""
                : waitReason === "queued" ? qsTr("It uploads once the books before it have.")
                : waitReason === "shelf" ? qsTr("It uploads once its shelf or series is in your library.")
                : waitReason === "offline" ? qsTr("It uploads once Paperloom can be reached.")
                : qsTr("Nothing is uploading it now.")
            readonly property real fraction: done ? 1 : current ? root.progress : -1
            // Halves round up, as Math.round does for positive numbers.
            readonly property int percent: Math.round(fraction * 100)
            readonly property string message: !failed ? ""
                : status === "canceled" ? qsTr("The upload was canceled.")
                : hasError && errorCode !== "" ? errorMessage
                : qsTr("Paperloom couldn't be reached.")

            objectName: "uploadRow:" + title
            width: uploadList.width
            spacing: Theme.spacing.s

            Accessible.role: Accessible.ListItem
            Accessible.name: failed ? Texts.fill(qsTr("%1, not uploaded: %2"), [title, message])
                           : fraction >= 0 ? Texts.fill(qsTr("%1, %2% uploaded"), [title, percent])
                           : waiting ? Texts.fill(qsTr("%1, waiting to upload: %2"), [title, why])
                           : title

            HoverHandler { id: rowHover }
            ToolTip.visible: (row.failed || row.waiting) && rowHover.hovered
            ToolTip.text: row.failed ? row.message : row.why

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    ColorImage {
                        objectName: "uploadErrorIcon"
                        visible: row.failed
                        Layout.rightMargin: Theme.size.uploadErrorGap
                        source: "qrc:/qt/qml/PaperloomStyle/resources/icons/exclamation-triangle-solid.svg"
                        sourceSize.height: Theme.size.uploadErrorIcon
                        color: root.ThemeScope.color.danger
                    }
                    Label {
                        Layout.fillWidth: true
                        textStyle: Theme.typography.caption
                        color: root.ThemeScope.color.textMutedReadable
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: row.title
                    }
                    Label {
                        objectName: "uploadPercent"
                        textStyle: Theme.typography.caption
                        color: root.ThemeScope.color.textMutedReadable
                        text: row.fraction >= 0 && !row.failed ? qsTr("%1%").arg(row.percent) : ""
                    }
                }
                Label {
                    objectName: "uploadWaitReason"
                    visible: row.waiting
                    Layout.fillWidth: true
                    textStyle: Theme.typography.caption
                    color: root.ThemeScope.color.textMutedReadable
                    elide: Text.ElideRight
                    text: row.why
                }
                Rectangle {
                    objectName: "uploadLine"
                    visible: !row.failed && !row.waiting
                    Layout.fillWidth: true
                    Layout.preferredHeight: Theme.size.progressLine
                    Layout.topMargin: Theme.spacing.xs
                    Layout.bottomMargin: Theme.spacing.xxs
                    radius: height / 2
                    color: root.ThemeScope.color.uploadTrack
                    Rectangle {
                        objectName: "uploadBar"
                        height: parent.height
                        radius: height / 2
                        width: parent.width * Math.max(row.fraction, 0)
                        color: row.done ? root.ThemeScope.color.success : root.ThemeScope.color.accent
                    }
                }
            }
            RowAction {
                objectName: "retryUploadButton"
                visible: row.failed || row.waiting
                text: qsTr("Try Again")
                iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/rotate-right-solid.svg"
                iconSize: Theme.size.uploadRetryIcon
                onClicked: root.retryRequested(row.localId)
            }
            RowAction {
                objectName: "removeUploadButton"
                text: row.done ? qsTr("Dismiss") : qsTr("Remove")
                iconSource: "qrc:/qt/qml/PaperloomStyle/resources/icons/icon-close.svg"
                iconSize: Theme.size.uploadRemoveIcon
                onClicked: {
                    if (row.done)
                        root._dismiss(row.key)
                    else
                        root.removeRequested(row.localId)
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "addBooksFileDialog"
        title: qsTr("Add Books")
        fileMode: FileDialog.OpenFiles
        nameFilters: [qsTr("EPUB, PDF, CBZ and CBR books (*.epub *.pdf *.cbz *.cbr)")]
        onAccepted: root._choose(selectedFiles)
    }
    // Without a dialog of the platform's, Qt Quick's stand-in would take one
    // file per trip: our own picker takes many.
    FilePicker {
        id: filePicker
        objectName: "addBooksFilePicker"
        title: fileDialog.title
        multiple: true
        nameFilters: fileDialog.nameFilters
        onAccepted: root._choose(selectedFiles)
    }
    // What "Select Files" opens.
    readonly property QtObject _fileDialog: FileLocations.nativeFileDialog ? fileDialog : filePicker
}
