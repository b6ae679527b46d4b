import QtQuick
import Controls
import Core
import PaperloomDesktop

// What a screen reader reads of one page: the page, named by its number,
// holding its lines of text in reading order, each named by its words and
// placed where the line is drawn, so that the reader can say the page, move
// by line and show where it is. Made only while a screen reader is there
// and only for a page the table shows: the lines are asked of the document
// service once the view has stood still a moment on the page (a page
// scrolled past asks for nothing), and let go when the page goes.
//
// Interface: the row, the sheet and the page image are handed in; `lines`
// holds the page's lines once they came.
Item {
    id: pageText
    objectName: "pageText"

    required property Item holder
    required property Item sheet
    required property Item image

    readonly property var tableView: pageText.holder.tableView
    readonly property int pageIndex: pageText.sheet.pageIndex
    readonly property bool wanted: AssistiveTechnology.active && pageIndex >= 0 && !pageText.image.pooled
                                   && tableView !== null
    // The page's lines ({text, rect} in page points), for `linesPage`.
    property var lines: []
    property int linesPage: -1

    // A panel over the whole book (the table is disabled under it) hides
    // the page: what is hidden is not read, though the lines are kept for
    // when the panel goes.
    readonly property bool covered: tableView !== null && !tableView.enabled

    visible: pageText.wanted && !pageText.covered && pageText.linesPage === pageText.pageIndex
             && pageText.lines.length > 0
    Accessible.role: Accessible.Section
    Accessible.name: pageText.pageIndex >= 0 ? qsTr("Page %1").arg(pageText.pageIndex + 1) : ""
    // Out of the tree while it reads nothing (a sheet in the table's pool,
    // a page whose lines have not come).
    Accessible.ignored: !pageText.visible

    function refresh() {
        pageText.lines = []
        pageText.linesPage = -1
        if (pageText.wanted)
            askOnceStill.restart()
        else
            askOnceStill.stop()
    }

    onWantedChanged: refresh()
    onPageIndexChanged: refresh()

    // Asked for once the view stands still with the page on it, as the
    // page's text rectangles are: the lines come from the same text, and
    // the next page's image would wait behind the text of the pages a
    // scroll passes.
    Timer {
        id: askOnceStill
        interval: 100
        onTriggered: {
            const view = pageText.tableView
            const page = pageText.pageIndex
            if (!pageText.wanted || !view || view.closing || page < 0)
                return
            if (Date.now() - view.lastMoveTime < interval) {
                restart()
                return
            }
            PdfStore.requestPageLines(view.source, page)
        }
    }

    Connections {
        target: PdfStore
        enabled: pageText.wanted
        function onPageLinesReady(url, page, lines) {
            if (page === pageText.pageIndex && pageText.tableView
                    && Utils.areUrlsEqual(url, pageText.tableView.source)) {
                pageText.lines = lines
                pageText.linesPage = page
            }
        }
    }

    Repeater {
        model: pageText.visible ? pageText.lines : []

        delegate: Item {
            required property var modelData
            readonly property real pointScale: pageText.image.effectiveScale

            x: modelData.rect.x * pointScale
            y: modelData.rect.y * pointScale
            width: modelData.rect.width * pointScale
            height: modelData.rect.height * pointScale
            Accessible.role: Accessible.StaticText
            Accessible.name: modelData.text
        }
    }
}
