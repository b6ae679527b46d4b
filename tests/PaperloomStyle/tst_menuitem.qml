import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "MenuItem"
    width: 400
    height: 400
    visible: true
    when: windowShown

    Component { id: itemComponent; MenuItem { text: "Copy" } }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    function test_heightIs36WhateverItShows_data() {
        return [
            { tag: "plain", props: {} },
            { tag: "icon", props: { actionIconName: "copy" } },
            { tag: "checkable", props: { checkable: true } },
            { tag: "checked", props: { checkable: true, checked: true } },
        ]
    }

    function test_heightIs36WhateverItShows(data) {
        const item = createTemporaryObject(itemComponent, testCase, data.props)
        compare(item.implicitHeight, 36)
        compare(item.topPadding, 8)
        compare(item.leftPadding, 0)
        compare(item.background, null)
        mouseMove(item, 10, 10)
        compare(item.implicitHeight, 36)
        item.icon.height = 24
        compare(item.implicitHeight, 40)
    }

    function test_iconSource() {
        const item = createTemporaryObject(itemComponent, testCase, { actionIconName: "copy" })
        compare(item.icon.source, "qrc:/qt/qml/PaperloomStyle/resources/icons/copy.svg")
        item.actionIconName = ""
        compare(item.icon.source, "")
    }

    // disabled > highlighted/hovered > plain; the mark is always the accent.
    function test_coloursByState_data() {
        const c = Theme.color
        return [
            { tag: "plain", enabled: true, highlighted: false, text: c.text, icon: c.textMuted },
            { tag: "highlighted", enabled: true, highlighted: true, text: c.accent, icon: c.accent },
            { tag: "disabled", enabled: false, highlighted: false, text: c.textMuted, icon: Qt.alpha(c.textMuted, 0.5) },
            { tag: "disabled highlighted", enabled: false, highlighted: true, text: c.textMuted, icon: Qt.alpha(c.textMuted, 0.5) },
        ]
    }

    function test_coloursByState(data) {
        const item = createTemporaryObject(itemComponent, testCase,
                                           { enabled: data.enabled, highlighted: data.highlighted,
                                             checkable: true, checked: true })
        same(item.contentItem.color, data.text, "text")
        same(item.color, data.text, "alias")
        same(item.icon.color, data.icon, "icon")
        same(item.indicator.color, Theme.color.accent, "mark")
        verify(item.indicator.visible)
    }

    function test_checkIndent_data() {
        return [
            { tag: "left", mirrored: false },
            { tag: "mirrored", mirrored: true },
        ]
    }

    function test_checkIndent(data) {
        const item = createTemporaryObject(itemComponent, testCase,
                                           { checkable: true, width: 200, "LayoutMirroring.enabled": data.mirrored })
        const label = item.contentItem
        compare(label.indicatorPadding, 32)
        compare(data.mirrored ? label.rightPadding : label.leftPadding, 32)
        compare(data.mirrored ? label.leftPadding : label.rightPadding, 0)
        verify(!item.indicator.visible)
        compare(item.indicator.x, data.mirrored ? 200 - 16 : 0)
        item.checkable = false
        compare(label.indicatorPadding, 0)
        compare(item.indicator.source, "")
    }

    function test_ownColourWinsForTextOnly() {
        const item = createTemporaryObject(itemComponent, testCase, { color: "#123456", enabled: false })
        same(item.contentItem.color, "#123456", "text")
        same(item.icon.color, Qt.alpha(Theme.color.textMuted, 0.5), "icon")
    }
}
