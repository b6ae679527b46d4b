import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "ComboBox"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component { id: comboComponent; ComboBox { model: ["Title", "Author", "Added"] } }

    function test_basicIndicatorImage() {
        const combo = createTemporaryObject(comboComponent, testCase)
        const indicator = combo.indicator
        compare(indicator.source, "qrc:/qt-project.org/imports/QtQuick/Controls/Basic/images/double-arrow.png")
        tryCompare(indicator, "status", Image.Ready)
        verify(indicator.width > 0)
        compare(indicator.x, combo.width - indicator.width - combo.padding)
        compare(combo.rightPadding, combo.padding + indicator.width + combo.spacing)
        compare(combo.leftPadding, combo.padding)
        combo.enabled = false
        compare(indicator.opacity, 0.3)
    }

    function test_mirroredAndHiddenIndicator() {
        const combo = createTemporaryObject(comboComponent, testCase, { "LayoutMirroring.enabled": true })
        compare(combo.indicator.x, combo.padding)
        compare(combo.leftPadding, combo.padding + combo.indicator.width + combo.spacing)
        compare(combo.rightPadding, combo.padding)
        compare(combo.contentItem.rightPadding, 12)
        combo.indicator.visible = false
        compare(combo.leftPadding, combo.padding)
    }

    function test_textFieldPaddingFollowsControlPadding() {
        const combo = createTemporaryObject(comboComponent, testCase, { padding: 10 })
        compare(combo.contentItem.topPadding, -4)
        compare(combo.contentItem.leftPadding, 12)
        compare(combo.contentItem.rightPadding, 1)
        compare(combo.contentItem.text, "Title")
        verify(!combo.contentItem.enabled)
    }

    // The list is as tall as its rows, but never more than the window less
    // its two 6 px margins.
    function test_popupClamp_data() {
        return [
            { tag: "short", rows: 3, clamped: false },
            { tag: "long", rows: 60, clamped: true },
        ]
    }

    function test_popupClamp(data) {
        const rows = []
        for (let i = 0; i < data.rows; ++i)
            rows.push("Row " + i)
        const combo = createTemporaryObject(comboComponent, testCase, { model: rows, width: 200 })
        combo.popup.open()
        tryCompare(combo.popup, "opened", true)
        const list = combo.popup.contentItem
        compare(combo.popup.width, 200)
        if (data.clamped) {
            compare(combo.popup.height, testCase.height - 12)
            verify(list.contentHeight > list.height)
        } else {
            compare(combo.popup.height, list.contentHeight)
            compare(combo.popup.y, combo.height)
        }
        // Rows as wide as the list; the current row in demi-bold.
        const row = list.itemAtIndex(0)
        compare(row.width, list.width)
        compare(row.text, "Row 0")
        compare(row.font.weight, Font.DemiBold)
        compare(list.itemAtIndex(1).font.weight, Font.Normal)
        combo.popup.close()
    }

    function test_roleModel() {
        const combo = createTemporaryObject(comboComponent, testCase,
                                            { model: [{ name: "Sepia" }, { name: "Night" }], textRole: "name" })
        compare(combo.displayText, "Sepia")
        combo.popup.open()
        tryCompare(combo.popup, "opened", true)
        compare(combo.popup.contentItem.itemAtIndex(1).text, "Night")
        combo.popup.close()
    }

    function test_backgroundByState() {
        const combo = createTemporaryObject(comboComponent, testCase)
        verify(Qt.colorEqual(combo.background.color, combo.palette.button))
        compare(combo.background.border.width, 0)
        combo.flat = true
        verify(!combo.background.visible)
        combo.forceActiveFocus(Qt.TabFocusReason)
        combo.flat = false
        compare(combo.background.border.width, 2)
        combo.editable = true
        compare(combo.background.border.width, 0)
    }
}
