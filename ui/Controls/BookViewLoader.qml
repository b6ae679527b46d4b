import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Core
import Themes
import "bookviewchoice.js" as Choice

// The book's reader, chosen from its file: the PDF, comic or EPUB view,
// created inside this loader and given what the reader page gave it. The
// reader page sees one surface for every kind of book: the view's state in
// properties that hold their defaults while there is no view, its calls
// forwarded, and its signals sent on.
//
// The PDF and EPUB views live in modules built apart from this one; they are
// created from their files, so that a program without one of them shows no
// view for such a book instead of failing to load.
Loader {
    id: root

    required property string path
    required property string title
    required property string contentType
    required property string languageCode
    required property int remoteId
    required property int localId
    required property int index
    required property var highlightColorsModel
    required property var highlightModel
    required property var remoteVoicesModel
    required property var filteredVoicesModel
    required property bool hasTtsCapability
    required property ReaderPanels panels

    property real bottomInset: 0
    property bool fullScreen: false
    // The settings sheet that the comic view shows, handed in by the reader
    // page, whose module holds it (see ComicDocView).
    property Component fixedLayoutSettingsSheet: null

    // Mirrored from the view while there is one.
    property bool ready: false
    property bool navigationInProgress: false
    property int pageCount: 0
    property bool hasPopupActive: false
    property bool backEnabled: false
    property bool forwardEnabled: false
    property string pageLabel: ""
    property bool isMediaPlaying: false
    property string listening: "tts"
    property bool isTtsSynthInProgress: false
    property bool hasMedia: false
    property int currentScreenInChapter: 0
    property int screensInChapter: 0

    // Read from the view, with fall-backs.
    readonly property bool useRelativeProgress: d.kind === "epub" && root.item !== null
                                                && !Choice.valueOr(root.item, "isFixedLayout", false)
    readonly property var readingTheme: Choice.valueOr(root.item, "readingTheme", Theme.readingTheme("white", {}))
    readonly property bool turnPagesAutomatically: Choice.valueOr(root.item, "turnPagesAutomatically", false)
    readonly property bool hasNarration: Choice.valueOr(root.item, "hasNarration", false)
    readonly property string audioSource: Choice.valueOr(root.item, "audioSource", "narration")
    readonly property bool speaks: Choice.valueOr(root.item, "speaks", true)
    // Why the book's narration does not play, where it cannot; else empty.
    readonly property string narrationNote: String(Choice.valueOr(root.item, "narrationNote", ""))
    readonly property bool keysToBook: Choice.valueOr(root.item, "keysToBook", false)
    readonly property bool isRtl: Choice.valueOr(root.item, "isRtl", false)
    readonly property bool hasText: Choice.valueOr(root.item, "hasText", true)

    // "pdf", "comic", "epub", "missing" for a book whose file is no longer
    // where it was kept, or empty for a file no view reads.
    readonly property alias viewKind: d.kind
    readonly property alias missingFileDialog: missingFileDialog

    property url pdfViewUrl: Qt.resolvedUrl("PdfDocView.qml")
    property url epubViewUrl: "qrc:/qt/qml/EpubReader/EpubDocView.qml"

    signal highlightColorsRequested()
    signal updateReadingPosition(var data)
    signal updateBookProgress(int progress)
    signal highlightCreated(var highlightData)
    signal highlightUpdateRequested(int localId, var highlightNewPatch)
    signal highlightDeleteRequested(int localHighlightId)
    signal highlightTagsEditRequested(int localHighlightId)
    signal voiceNeeded()
    // The person closed the message that the book cannot be opened (its
    // file gone, or a file the view cannot read): there is nothing to read.
    signal unreadableDismissed()

    function jumpToPosition(progressFromSlider) { if (root.item) root.item.jumpToPosition(progressFromSlider) }
    function applyReadingPosition(page) { d.call("applyReadingPosition", [page]) }
    function openSearch() { d.call("openSearch", []) }
    function closeView() { if (root.item) root.item.closeView() }
    function closePopup() { if (root.item) root.item.closePopup() }
    function zoomIn() { if (root.item) root.item.zoomIn() }
    function zoomOut() { if (root.item) root.item.zoomOut() }
    function resetScale() { d.call("resetScale", []) }
    function back() { if (root.item) root.item.back() }
    function forward() { if (root.item) root.item.forward() }
    function bookmarkHere() { return Choice.withTitle(d.call("bookmarkHere", [], null), root.title) }
    function bookmarkInView(bookmark) { return !!d.call("bookmarkInView", [bookmark], false) }
    function goToBookmark(bookmark) { d.call("goToBookmark", [bookmark]) }
    function goToHighlight(highlight) { d.call("goToHighlight", [highlight]) }
    function settling() { return !!d.call("settling", [], false) }
    function startPlayingMedia() { if (root.item) root.item.startPlayingMedia() }
    function pausePlayingMedia() { if (root.item) root.item.pausePlayingMedia() }
    function startPreviousMedia() { if (root.item) root.item.startPreviousMedia() }
    function startNextMedia() { if (root.item) root.item.startNextMedia() }
    function setTurnPagesAutomatically(turnPagesAutomatically) {
        if (root.item)
            root.item.setTurnPagesAutomatically(turnPagesAutomatically)
    }
    function setAudioSource(audioSource) { d.call("setAudioSource", [audioSource]) }

    focus: true

    onPathChanged: d.choose()
    onContentTypeChanged: d.choose()
    Component.onCompleted: {
        d.completed = true
        d.choose()
    }

    QtObject {
        id: d

        property string kind: ""
        // The choice waits for every property the reader page gives.
        property bool completed: false
        // The file the view shows, once the choice has kept or made the
        // view for it: a file of another kind never reaches the old view.
        property string shownPath: ""

        // Calls an optional function of the view; the fall-back where there
        // is no view or no such function.
        function call(name, args, fallback) {
            const item = root.item
            if (item && typeof item[name] === "function")
                return item[name].apply(item, args)
            return fallback
        }

        // What the PDF and EPUB views are made with; the bindings below keep
        // it in step afterwards, the file included.
        function initialProperties(kind) {
            const props = {
                "remoteId": root.remoteId, "localId": root.localId, "highlightsModel": root.highlightModel,
                "highlightColorsModel": root.highlightColorsModel, "remoteVoicesModel": root.remoteVoicesModel,
                "filteredVoicesModel": root.filteredVoicesModel, "hasTtsCapability": root.hasTtsCapability,
                "panels": root.panels, "bottomInset": root.bottomInset, "fullScreen": root.fullScreen,
                "title": root.title, "languageCode": root.languageCode,
                "clip": true, "focus": true
            }
            if (kind === "pdf")
                props["source"] = Utils.toLocalFile(root.path)
            else {
                props["source"] = root.path
                props["index"] = root.index
            }
            return props
        }

        function choose() {
            if (!d.completed)
                return
            // A file deleted or moved behind the program's back is said so,
            // rather than handed to a view that would fail on it.
            const kind = root.path !== "" && !Utils.fileExists(root.path)
                    ? "missing" : Choice.viewFor(Utils, root.path, root.contentType)
            // The same kind keeps its view, which follows the new file.
            if (kind === d.kind && (kind === "" || root.status !== Loader.Null)) {
                d.shownPath = root.path
                return
            }
            d.kind = kind
            // Set before the new view is made: the bindings below hand a new
            // view the file it is made with, never another.
            d.shownPath = root.path
            if (kind === "missing")
                console.warn("The book's file is missing:", root.localId)
            missingFileDialog.failed = kind === "missing"
            if (kind === "comic") {
                root.source = ""
                root.sourceComponent = comicViewComponent
            } else if (kind === "pdf" || kind === "epub") {
                root.sourceComponent = null
                root.setSource(kind === "pdf" ? root.pdfViewUrl : root.epubViewUrl, d.initialProperties(kind))
            } else {
                root.sourceComponent = null
                root.source = ""
            }
        }

        // Once the loader's page count holds the book's new count: the page
        // number shows as soon as the count is known, also on the page the
        // book opens at, which no move of the reader has reported.
        function reportPage() {
            if (root.item && Choice.countsWholePages(d.kind))
                root.updateBookProgress(Choice.progressOf(d.kind, root.item.currentPage))
        }
    }

    BookMessage {
        id: missingFileDialog
        objectName: "missingFileDialog"
        property bool failed: false
        width: Math.min(parent ? parent.width - 2 * Theme.spacing.l : 480, 480)
        title: qsTr("Book not found")

        onFailedChanged: failed ? open() : close()
        onClosed: {
            if (failed)
                root.unreadableDismissed()
        }

        ColumnLayout {
            anchors.fill: parent
            Label {
                objectName: "missingFileText"
                Layout.fillWidth: true
                text: qsTr("“%1” can't be opened: its file is no longer on this computer. It may have been moved or deleted.")
                        .arg(root.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }

    Component {
        id: comicViewComponent
        ComicDocView {
            source: Utils.toLocalFile(root.path)
            title: root.title
            remoteId: root.remoteId
            localId: root.localId
            highlightsModel: root.highlightModel
            panels: root.panels
            bottomInset: root.bottomInset
            fullScreen: root.fullScreen
            fixedLayoutSettingsSheet: root.fixedLayoutSettingsSheet
            clip: true
            focus: true
        }
    }

    // The PDF and EPUB views follow the loader's properties.
    component Given: Binding {
        target: d.kind === "pdf" || d.kind === "epub" ? root.item : null
        when: root.item !== null
    }
    Given { property: "remoteId"; value: root.remoteId }
    Given { property: "localId"; value: root.localId }
    Given { property: "highlightsModel"; value: root.highlightModel }
    Given { property: "highlightColorsModel"; value: root.highlightColorsModel }
    Given { property: "remoteVoicesModel"; value: root.remoteVoicesModel }
    Given { property: "filteredVoicesModel"; value: root.filteredVoicesModel }
    Given { property: "hasTtsCapability"; value: root.hasTtsCapability }
    Given { property: "panels"; value: root.panels }
    Given { property: "bottomInset"; value: root.bottomInset }
    Given { property: "fullScreen"; value: root.fullScreen }
    Given { property: "title"; value: root.title }
    Given { property: "languageCode"; value: root.languageCode }
    // A changed file of the same kind (a download replacing the local copy,
    // one PDF for another) is opened by the view that shows the book.
    // Only a view of the file's kind is given it; a view about to give way to
    // another kind keeps what it has.
    component FileBinding: Binding {
        property string kind
        target: d.kind === kind && root.item && root.item.objectName === (kind === "pdf" ? "pdfDocView" : "epubReader")
                ? root.item : null
        when: root.item !== null
        restoreMode: Binding.RestoreNone
    }
    FileBinding { kind: "pdf"; property: "source"; value: Utils.toLocalFile(d.shownPath) }
    FileBinding { kind: "epub"; property: "source"; value: d.shownPath }
    FileBinding { kind: "epub"; property: "index"; value: root.index }

    component Mirror: Binding {
        target: root
        when: root.item !== null
        restoreMode: Binding.RestoreBindingOrValue
    }
    Mirror { property: "ready"; value: !!Choice.valueOr(root.item, "ready", false) }
    Mirror { property: "navigationInProgress"; value: !!Choice.valueOr(root.item, "navigationInProgress", false) }
    Mirror { property: "pageCount"; value: Choice.valueOr(root.item, "pageCount", 0) }
    Mirror { property: "hasPopupActive"; value: !!Choice.valueOr(root.item, "hasPopupActive", false) }
    Mirror { property: "backEnabled"; value: !!Choice.valueOr(root.item, "backEnabled", false) }
    Mirror { property: "forwardEnabled"; value: !!Choice.valueOr(root.item, "forwardEnabled", false) }
    Mirror { property: "pageLabel"; value: String(Choice.valueOr(root.item, "pageLabel", "")) }
    Mirror { property: "isMediaPlaying"; value: !!Choice.valueOr(root.item, "isMediaPlaying", false) }
    Mirror { property: "listening"; value: String(Choice.valueOr(root.item, "listening", "tts")) }
    Mirror { property: "isTtsSynthInProgress"; value: !!Choice.valueOr(root.item, "isTtsSynthInProgress", false) }
    Mirror { property: "hasMedia"; value: !!Choice.valueOr(root.item, "hasMedia", false) }
    Mirror { property: "currentScreenInChapter"; value: Choice.valueOr(root.item, "currentScreenInChapter", 0) }
    Mirror { property: "screensInChapter"; value: Choice.valueOr(root.item, "screensInChapter", 0) }

    Connections {
        target: root.item
        ignoreUnknownSignals: true

        function onCurrentPageChanged() {
            root.updateBookProgress(Choice.progressOf(d.kind, root.item.currentPage))
        }
        function onPageCountChanged() {
            if (Choice.countsWholePages(d.kind))
                Qt.callLater(d.reportPage)
        }
        function onHighlightColorsRequested() { root.highlightColorsRequested() }
        function onUpdateReadingPosition(data) { root.updateReadingPosition(data) }
        function onHighlightCreated(highlightData) { root.highlightCreated(highlightData) }
        function onHighlightUpdateRequested(localId, highlightNewPatch) {
            root.highlightUpdateRequested(localId, highlightNewPatch)
        }
        function onHighlightDeleteRequested(localHighlightId) { root.highlightDeleteRequested(localHighlightId) }
        function onHighlightTagsEditRequested(localHighlightId) { root.highlightTagsEditRequested(localHighlightId) }
        function onVoiceNeeded() { root.voiceNeeded() }
        function onFailureDismissed() { root.unreadableDismissed() }
    }
}
