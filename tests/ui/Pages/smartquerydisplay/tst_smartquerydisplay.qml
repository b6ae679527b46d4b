import QtQuick
import QtTest
import Pages
import Themes

// The smart query dialog drawn on a real display with its filters: the rows
// show their tinted pills and the text and rows do not overlap.
TestCase {
    id: testCase
    name: "SmartQueryDisplay"
    width: 900
    height: 900
    visible: true
    when: windowShown

    Component { id: dialogComponent; SmartQueryDialog {} }

    function init() {
        failOnWarning(/.?/)
    }

    function test_dialogWithFilters() {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.openQuery("tags:fiction and not lists:completed and added:>\"7 days ago\"", "authors")
        tryCompare(dialog, "opened", true)
        waitForRendering(dialog.contentItem)
        const image = grabImage(dialog.contentItem)
        const row = findChild(dialog.contentItem, "smartQueryFilter:tags")
        verify(row)
        const pill = findChild(row, "smartQueryCondition")
        const at = pill.mapToItem(dialog.contentItem, pill.width / 2, 2)
        const pixel = image.pixel(Math.round(at.x), Math.round(at.y))
        // The pill is tinted with the accent: blue dominates.
        verify(pixel.b > pixel.r, "pill colour " + pixel)
        const area = findChild(dialog.contentItem, "smartQueryText")
        const areaBottom = area.mapToItem(dialog.contentItem, 0, area.height).y
        verify(row.mapToItem(dialog.contentItem, 0, 0).y >= areaBottom)
    }
}
