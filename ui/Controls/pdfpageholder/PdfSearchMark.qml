import QtQuick
import Controls
import Core
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// The mark of the search hit chosen, on the page it is on: a rectangle of
// the selection colour over each of its rectangles, drawn on the page's
// sheet itself.
//
// Interface: the sheet (PdfPageSheet) of the page.
Repeater {
    id: searchMark

    required property Item sheet

    model: {
        const result = searchMark.sheet.tableView ? searchMark.sheet.tableView.searchResult : null
        const page = searchMark.sheet.pageIndex
        if (!result || page < 0 || result.chapterIndex !== page || !result.rects)
            return []
        return result.rects
    }
    delegate: Rectangle {
        required property var modelData
        x: modelData.x * searchMark.sheet.effectiveScale
        y: modelData.y * searchMark.sheet.effectiveScale
        width: modelData.width * searchMark.sheet.effectiveScale
        height: modelData.height * searchMark.sheet.effectiveScale
        color: searchMark.sheet.ThemeScope.color.selection
    }
}
