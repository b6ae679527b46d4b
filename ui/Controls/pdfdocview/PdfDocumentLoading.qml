import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomStyle
import Themes
import "../pdfdocview.js" as Doc

// The document of the reader view: asked of the document service and let
// go again, what the service answers about it (its pages, contents, text
// rectangles, sentences and selections), the rows of one page and of two
// pages made from its pages, the busy mark while it opens and the message
// that it cannot be opened.
//
// Interface:
// - `request()`, `release()`: the document of `source` asked for afresh, and
//   let go;
// - `repopulateTwoPageModel()`: the rows of two pages made again (the
//   spreads changed);
// - `status`, `openError`, `busy`, the page sizes and the two row models
//   (out); `opened()` once a document with pages is there, `failed()` when
//   it cannot be;
// - `errorDialog` (out); `failureDismissed()` when the person closes it.
Item {
    id: loading

    // The reader view, whose place on the window the busy mark takes while
    // it shows, and whose book (source, local and remote ids) is asked for.
    required property Item view
    required property url source
    required property string title
    required property PdfTableView tableView
    required property PdfPageNavigator pageNavigator
    required property TableOfContentsModel tocModel
    required property PdfTextSelectionModel textSelectionModel
    // Set once the host closes the view: nothing of it stays on the
    // window's overlay while the page goes.
    property bool closing: false

    property int status: PdfStore.Null
    property real maxPageWidth: 0
    property real maxPageHeight: 0
    property size firstPagePointSize: Qt.size(0, 0)
    readonly property PdfPagesModel singlePageModel: PdfPagesModel {}
    readonly property PdfPagesModel twoPageModel: PdfPagesModel {}
    // Bumped whenever the row lists are rebuilt, so that bindings over
    // the rows (the arrows) are evaluated again.
    property int rowsRevision: 0
    // The document asked for last, let go before another is asked for.
    property url requestedSource: ""
    readonly property bool busy: !closing && (status === PdfStore.Null || status === PdfStore.Loading)
    // Why the document could not be opened: the PDF library's code, 0
    // while none came.
    property int openError: 0
    readonly property BookMessage errorDialog: errorDialog

    signal opened()
    signal failed()
    signal failureDismissed()

    function repopulateTwoPageModel() {
        twoPageModel.setData(Doc.twoPageRows(tableView.pageCount, tableView.isOddSpread))
        rowsRevision++
    }

    // The view's own book as it is now: asked for from the view's change of
    // source, before this part's copies of it follow. A view being closed
    // asks for nothing more.
    function request() {
        if (closing)
            return
        release()
        status = PdfStore.Null
        openError = 0
        const view = loading.view
        requestedSource = view.source
        // Held open by another view: opened afresh, so that this view
        // hears it (every view of the URL takes the new answers).
        if (Doc.retainDocument(requestedSource) > 0)
            PdfStore.closeDocument(requestedSource)
        PdfStore.requestDocument(view.localId, view.remoteId, view.source)
    }

    function release() {
        if (requestedSource.toString() === "")
            return
        if (Doc.releaseDocument(requestedSource))
            PdfStore.closeDocument(requestedSource)
        requestedSource = ""
    }

    LoggingCategory {
        id: lcMPV
        name: "pdf.multipageview"
    }

    // What the service answers after the view closed is for no one: the
    // view's page is going.
    Connections {
        target: PdfStore
        enabled: !loading.closing

        function onDocumentLoading(url, status) {
            if (!Utils.areUrlsEqual(url, loading.source))
                return
            loading.status = status
        }

        function onDocumentReady(url, data, status) {
            if (!Utils.areUrlsEqual(url, loading.source))
                return
            // A failed open carries no pages and a load code in place of a
            // status: it is an error, whatever the code.
            if (!data || data.pageCount === undefined) {
                loading.status = PdfStore.Error
                loading.failed()
                return
            }
            loading.status = status >= PdfStore.Null && status <= PdfStore.Error ? status : PdfStore.Error
            const view = loading.tableView
            view.pageCount = data.pageCount
            loading.firstPagePointSize = data.firstPagePointSize
            loading.maxPageHeight = data.maxPageHeight
            loading.maxPageWidth = data.maxPageWidth
            view.pageSizes = data.pageSizes
            if (status === PdfStore.Ready)
                PdfStore.requestTableOfContents(loading.source)
            loading.singlePageModel.clearData()
            loading.singlePageModel.setData(Doc.singlePageRows(data.pageCount))
            loading.repopulateTwoPageModel()
            loading.opened()
        }

        function onError(url, status) {
            if (!Utils.areUrlsEqual(url, loading.source))
                return
            console.log(lcMPV, "doc error code: ", status, "    url: ", url)
            // While it opens, the code says why it could not be opened.
            if (loading.status !== PdfStore.Ready)
                loading.openError = status
            if (status === PdfStore.Error) {
                loading.status = PdfStore.Error
                loading.singlePageModel.clearData()
                loading.twoPageModel.clearData()
                loading.rowsRevision++
            }
        }

        function onPageRectsReady(url, pageIndex, customSelectionData) {
            if (Utils.areUrlsEqual(url, loading.source))
                loading.textSelectionModel.setPageRectsForPage(pageIndex, customSelectionData)
        }

        function onPageSentencesDataReady(url, pageIndex, sentencesSelectionData) {
            if (!Utils.areUrlsEqual(url, loading.source))
                return
            loading.textSelectionModel.setPageSentencesForPage(pageIndex, sentencesSelectionData)
            loading.tableView.ttsController.setParagraphsForChapter(pageIndex, sentencesSelectionData.paragraphData)
        }

        function onTableOfContentsReady(url, toc) {
            if (!Utils.areUrlsEqual(url, loading.source))
                return
            loading.tocModel.setData(toc)
            let location = loading.pageNavigator.currentLocation
            if (location.x === -1 || location.y === -1)
                location = Qt.point(0, 0)
            loading.pageNavigator.calculateCurrentChapterPath(location)
        }

        function onTextSelectionRectsReady(url, pageIndex, start, end, textSelection) {
            if (!Utils.areUrlsEqual(url, loading.source))
                return
            const model = loading.textSelectionModel
            model.setTextSelection(pageIndex, textSelection)
            const last = loading.tableView.textSelectionAnswered(pageIndex, start, end)
            if (last && loading.tableView.waitingHighlightMenu && model.hasAnyTextSelection())
                loading.tableView.textHighlightMenuLoader.requestMenuForNewHighlight()
        }

        function onRectsForPlainTextOffsetsReady(url, pageIndex, rectsMap) {
            if (Utils.areUrlsEqual(url, loading.source))
                loading.textSelectionModel.setRectsForPlainTextOffsets(pageIndex, rectsMap)
        }
    }

    Loader {
        id: loadingPopupLoader
        objectName: "loadingPopupLoader"
        // The popup lies on the window's overlay, outside the view: it is
        // there only while the view itself shows.
        active: loading.busy && loading.view.visible
        sourceComponent: Popup {
            objectName: "pdfLoadingPopup"
            parent: Overlay.overlay
            x: 0
            y: 0
            width: loading.view.width
            height: loading.view.height
            modal: false
            closeButtonVisible: false
            closePolicy: Popup.NoAutoClose
            visible: loading.busy

            LoadingAnimation {
                objectName: "pdfLoadingAnimation"
                anchors.centerIn: parent
            }
        }
    }

    BookMessage {
        id: errorDialog
        objectName: "pdfErrorDialog"
        readonly property bool failed: loading.status === PdfStore.Error
        // As wide as the other readers' messages, the words wrapped in it.
        width: Math.min(parent ? parent.width - 2 * Theme.spacing.l : 480, 480)
        title: qsTr("Error")
        // What went wrong is what the box is about: a screen reader says it
        // with the title.
        description: pdfErrorText.text

        onFailedChanged: failed ? open() : close()
        onClosed: {
            if (failed && !loading.closing)
                loading.failureDismissed()
        }
        Component.onCompleted: {
            if (failed)
                open()
        }

        ColumnLayout {
            anchors.fill: parent
            Label {
                id: pdfErrorText
                objectName: "pdfErrorText"
                Layout.fillWidth: true
                color: errorDialog.ThemeScope.color.textMutedReadable
                // What is wrong, in words: the PDF library's codes mean
                // nothing to the reader, and a title alone reads like one.
                text: Doc.isLockedError(loading.openError)
                      ? qsTr("“%1” can't be opened: it is locked with a password.").arg(loading.title)
                      : Doc.isTooComplexError(loading.openError)
                      ? qsTr("“%1” can't be opened: it is too large or too complex to open here.").arg(loading.title)
                      : qsTr("“%1” can't be opened: its file is damaged or isn't a PDF.").arg(loading.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
            }
        }
    }
}
