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

// Area highlights: the page's menu (a right click on a page) that starts
// one, the frame drawn over the page with the colour menu beside it, and
// the highlight made of the framed part: its record, with a picture of the
// part drawn by the document service, leaves the view as
// `highlightCreated`.
//
// Interface:
// - `start(pageIndex, page, area)`: the frame over `area` of the page image
//   `page` (in its own coordinates); `stop()`; `finish(color)`: the framed
//   part highlighted in that colour;
// - `openPageMenu(pageIndex, page, position)`: the page's menu at a point
//   of the page image;
// - `highlightCreated(record)`, `highlightColorsRequested()` (out).
Item {
    id: areaHighlight

    required property PdfTableView tableView
    required property TableOfContentsModel tocModel
    required property url source
    required property ListModel highlightColorsModel

    readonly property size defaultSize: Qt.size(200, 150)
    property int pageIndex: -1
    property Item page: null
    property var highlight: null
    property int tileId: 0

    signal highlightCreated(var record)
    signal highlightColorsRequested()

    readonly property Connections tiles: Connections {
        target: PdfStore
        function onTileRendered(url, pageIndex, tileId, image) {
            if (tileId !== areaHighlight.tileId || areaHighlight.highlight === null)
                return
            const record = areaHighlight.highlight
            areaHighlight.highlight = null
            record["quote_image_url"] = DataStore.keepHighlightImage(image)
            if (record["quote_image_url"] !== "")
                areaHighlight.highlightCreated(record)
        }
    }

    function openPageMenu(pageIndex, page, position) {
        pageMenu.pageIndex = pageIndex
        pageMenu.page = page
        pageMenu.position = position
        pageMenu.popup()
    }

    function start(pageIndex, page, area) {
        areaHighlight.pageIndex = pageIndex
        areaHighlight.page = page
        const bounds = page.mapToItem(areaSelect, Qt.rect(0, 0, page.width, page.height))
        const corner = page.mapToItem(areaSelect, area.x, area.y)
        areaSelect.bounds = bounds
        areaSelect.area = Doc.fitArea(bounds, corner, area.width, area.height)
        areaSelect.color = "transparent"
        areaSelect.visible = true
        areaSelect.forceActiveFocus()
        areaMenuLoader.openMenu()
    }

    function placeMenu() {
        const area = areaSelect.area
        areaMenuLoader.positionInWindow = Qt.point(area.x + area.width / 2, area.y + area.height)
        areaMenuLoader.highlightedRowTopInViewY = area.y
        if (areaMenuLoader.item) {
            const place = areaMenuLoader.correctPositionOnTableView()
            areaMenuLoader.item.x = place.x
            areaMenuLoader.item.y = place.y
        }
    }

    function stop() {
        areaSelect.visible = false
        if (areaMenuLoader.item && areaMenuLoader.item.opened)
            areaMenuLoader.item.close()
        areaHighlight.pageIndex = -1
        areaHighlight.page = null
        tableView.forceActiveFocus()
    }

    function finish(color) {
        const page = areaHighlight.page
        if (!page)
            return
        const view = tableView
        const a = areaSelect.mapToItem(page, areaSelect.area)
        const s = page.effectiveScale
        const pageHeight = view.pagePointSize(areaHighlight.pageIndex).height
        areaHighlight.highlight = Doc.areaRecord(areaHighlight.pageIndex, a, s, pageHeight, Utils.hexColor(color),
                                                 tocModel.chapterPath(areaHighlight.pageIndex,
                                                                      Qt.point(a.x / s, a.y / s)),
                                                 view.pageCount, new Date())
        const r = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        areaHighlight.tileId = areaHighlight.tileId - 1
        const tile = Doc.areaTile(page.width, page.height, a, r)
        PdfStore.requestTile(areaHighlight.source, areaHighlight.pageIndex, tile.pageSize, tile.tileRect,
                             areaHighlight.tileId)
        stop()
    }

    Menu {
        id: pageMenu
        objectName: "pdfPageMenu"
        property int pageIndex: -1
        property Item page: null
        property point position: Qt.point(0, 0)

        MenuItem {
            objectName: "areaHighlightPageMenuItem"
            text: qsTr("Area highlight")
            icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/area-highlight.svg"
            onTriggered: areaHighlight.start(pageMenu.pageIndex, pageMenu.page,
                                             Doc.menuArea(pageMenu.position, areaHighlight.defaultSize))
        }
    }

    AreaSelect {
        id: areaSelect
        objectName: "areaSelect"
        x: areaHighlight.tableView.x
        y: areaHighlight.tableView.y
        width: areaHighlight.tableView.width
        height: areaHighlight.tableView.height
        visible: false
        onCancelled: areaHighlight.stop()
        onPressedAway: {
            const picked = areaMenuLoader.item ? areaMenuLoader.item.selectedColor : undefined
            if (picked !== undefined && picked !== null && !Qt.colorEqual(picked, "transparent"))
                areaHighlight.finish(picked)
            else
                areaHighlight.stop()
        }
        onAreaChanged: areaHighlight.placeMenu()

        TextHighlightMenuLoader {
            id: areaMenuLoader
            objectName: "areaMenuLoader"
            areaMode: true
            playButtonVisible: false
            highlightColorsModel: areaHighlight.highlightColorsModel
            onHighlightColorsRequested: areaHighlight.highlightColorsRequested()
            onLoaded: {
                const menu = item
                menu.colorChosen.connect(color => areaHighlight.finish(color))
                menu.selectedColorChanged.connect(() => {
                    if (menu.selectedColor !== undefined && menu.selectedColor !== null)
                        areaSelect.color = menu.selectedColor
                })
                menu.closed.connect(() => areaHighlight.stop())
            }
        }
    }
}
