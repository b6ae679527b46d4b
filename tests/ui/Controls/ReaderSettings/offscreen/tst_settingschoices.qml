import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import QtTest
import PaperloomDesktop
import Controls
import Themes

// The controls that show a value and report a choice: which option shows as
// chosen (matched strictly), what a click reports, and that an owner that
// does not write the value back keeps the old choice.
TestCase {
    id: testCase
    name: "SettingsChoices"
    width: 400
    height: 600
    visible: true
    when: windowShown

    Component { id: spyComponent; SignalSpy {} }

    Component { id: switchComponent; SettingsSwitch { width: 200 } }
    Component { id: animationComponent; PageAnimationSection { width: 248 } }
    Component { id: directionComponent; ReadingDirectionSection { width: 248 } }
    Component { id: scaleComponent; ScaleSettingsSection { width: 248 } }
    Component { id: alignmentComponent; TextAlignmentSection { width: 248 } }
    Component { id: columnsComponent; ReaderSettingTextColumnsOption { width: 248 } }
    Component { id: spreadsComponent; SpreadsSection { width: 248 } }
    Component { id: marginComponent; MarginSection { width: 248 } }
    Component { id: paragraphComponent; ParagraphSpacingSection { width: 248 } }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function open(section) {
        mouseClick(findChild(section, "sectionHeader"))
        verify(section.expanded)
        waitForRendering(section)
    }

    function checkedOptions(sw) {
        const result = []
        for (let i = 0; ; ++i) {
            const option = findChild(sw, "option" + i)
            if (!option)
                break
            if (option.checked)
                result.push(i)
        }
        return result
    }

    function test_switchMatchesStrictly_data() {
        return [
            { tag: "number against string", options: [{ text: "Two", value: "2" }, { text: "Three", value: 3 }], value: 2, chosen: [] },
            { tag: "number", options: [{ text: "Two", value: "2" }, { text: "Three", value: 3 }], value: 3, chosen: [1] },
            { tag: "empty text is a value", options: [{ text: "Auto", value: "" }, { text: "LTR", value: "ltr" }], value: "", chosen: [0] },
            { tag: "undefined matches a missing value", options: [{ text: "A" }, { text: "B", value: "b" }], value: undefined, chosen: [0] },
            { tag: "equal values both", options: [{ text: "A", value: 1 }, { text: "B", value: 1 }], value: 1, chosen: [0, 1] },
            { tag: "none", options: [{ text: "A", value: "a" }], value: "A", chosen: [] },
        ]
    }

    function test_switchMatchesStrictly(data) {
        const sw = createTemporaryObject(switchComponent, testCase, { options: data.options, value: data.value })
        waitForRendering(sw)
        compare(checkedOptions(sw), data.chosen)
        for (let i = 0; i < data.options.length; ++i) {
            const option = findChild(sw, "option" + i)
            compare(option.contentItem.color, data.chosen.indexOf(i) !== -1 ? Theme.color.accent : Theme.color.text)
            compare(option.Accessible.checked, data.chosen.indexOf(i) !== -1)
        }
    }

    function test_switchReportsAndKeepsItsValue() {
        const sw = createTemporaryObject(switchComponent, testCase, {
            label: "Page animation",
            options: [{ text: "None", value: "none" }, { text: "Slide", value: "slide" }], value: "slide" })
        waitForRendering(sw)
        const selected = spy(sw, "selected")
        mouseClick(findChild(sw, "option0"))
        compare(selected.count, 1)
        compare(selected.signalArguments[0][0], "none")
        compare(checkedOptions(sw), [1])
        mouseClick(findChild(sw, "option1"))
        compare(selected.signalArguments[1][0], "slide")
        // Equal parts, one separator fewer than options.
        compare(findChild(sw, "option0").width, findChild(sw, "option1").width)
        compare(findChild(findChild(sw, "option1"), "separator").visible, false)
        compare(findChild(findChild(sw, "option0"), "separator").visible, true)
        compare(sw.Accessible.role, Accessible.Grouping)
        compare(sw.Accessible.name, "Page animation")
        // Empty options: nothing, no size.
        sw.options = []
        tryCompare(sw, "implicitWidth", 0)
        compare(sw.implicitHeight, 0)
        compare(findChild(sw, "option0"), null)
    }

    function test_sectionsShowTheirValue_data() {
        return [
            { tag: "animation none", component: animationComponent, prop: "animation", value: "none", chosen: [0] },
            { tag: "animation slide", component: animationComponent, prop: "animation", value: "slide", chosen: [1] },
            { tag: "animation empty", component: animationComponent, prop: "animation", value: "", chosen: [1] },
            { tag: "animation None", component: animationComponent, prop: "animation", value: "None", chosen: [1] },
            { tag: "animation curl", component: animationComponent, prop: "animation", value: "curl", chosen: [1] },
            { tag: "direction empty", component: directionComponent, prop: "direction", value: "", chosen: [0] },
            { tag: "direction ltr", component: directionComponent, prop: "direction", value: "ltr", chosen: [1] },
            { tag: "direction rtl", component: directionComponent, prop: "direction", value: "rtl", chosen: [2] },
            { tag: "direction LTR", component: directionComponent, prop: "direction", value: "LTR", chosen: [] },
            { tag: "direction auto", component: directionComponent, prop: "direction", value: "auto", chosen: [] },
            { tag: "scale default", component: scaleComponent, chosen: [2] },
            { tag: "scale off", component: scaleComponent, prop: "zoomMode", value: Settings.Off, chosen: [] },
            { tag: "scale page fit", component: scaleComponent, prop: "zoomMode", value: 2, chosen: [0] },
            { tag: "scale width fill", component: scaleComponent, prop: "zoomMode", value: 3, chosen: [1] },
            { tag: "scale unknown", component: scaleComponent, prop: "zoomMode", value: 7, chosen: [] },
        ]
    }

    function test_sectionsShowTheirValue(data) {
        const props = {}
        if (data.prop)
            props[data.prop] = data.value
        const section = createTemporaryObject(data.component, testCase, props)
        open(section)
        const sw = findChild(section, "option0").parent.parent
        compare(checkedOptions(sw), data.chosen)
        // 16 px above and below the switch inside the content.
        compare(sw.parent.implicitHeight, sw.implicitHeight + 32)
    }

    function test_sectionsReportClicks_data() {
        return [
            { tag: "animation", component: animationComponent, signal: "animationSelected", option: 0, value: "none" },
            { tag: "direction auto", component: directionComponent, signal: "directionSelected", option: 0, value: "" },
            { tag: "direction rtl", component: directionComponent, signal: "directionSelected", option: 2, value: "rtl" },
            { tag: "scale width fill", component: scaleComponent, signal: "zoomModeSelected", option: 1, value: 3 },
            { tag: "scale auto again", component: scaleComponent, signal: "zoomModeSelected", option: 2, value: 1 },
        ]
    }

    function test_sectionsReportClicks(data) {
        const section = createTemporaryObject(data.component, testCase)
        open(section)
        const reported = spy(section, data.signal)
        const option = findChild(section, "option" + data.option)
        const sw = option.parent.parent
        const before = checkedOptions(sw)
        mouseClick(option)
        compare(reported.count, 1)
        compare(reported.signalArguments[0][0], data.value)
        compare(typeof reported.signalArguments[0][0], typeof data.value)
        // Nobody wrote the value back: the old choice stays.
        compare(checkedOptions(sw), before)
        mouseClick(option)
        compare(reported.count, 2)
    }

    function test_sectionShowsValueChangedWhileClosed() {
        const section = createTemporaryObject(scaleComponent, testCase)
        section.zoomMode = Settings.Fill_Width
        compare(findChild(section, "option0"), null)
        open(section)
        compare(checkedOptions(findChild(section, "option0").parent.parent), [1])
        compare(findChild(section, "pageAnimationOptions"), null)
    }

    function test_alignment_data() {
        return [
            { tag: "none chosen, left", alignment: "", click: "left", chosen: "", emitted: "left" },
            { tag: "left chosen, left again", alignment: "left", click: "left", chosen: "left", emitted: "" },
            { tag: "left chosen, justify", alignment: "left", click: "justify", chosen: "left", emitted: "justify" },
            { tag: "other case", alignment: "Center", click: "center", chosen: "", emitted: "center" },
            { tag: "right", alignment: "right", click: "center", chosen: "right", emitted: "center" },
        ]
    }

    function test_alignment(data) {
        const section = createTemporaryObject(alignmentComponent, testCase, { alignment: data.alignment })
        open(section)
        const selected = spy(section, "alignmentSelected")
        for (const value of ["left", "center", "right", "justify"]) {
            const option = findChild(section, "alignment_" + value)
            compare(option.chosen, value === data.chosen, value)
            compare(option.Accessible.checkable, true)
            compare(option.Accessible.checked, value === data.chosen)
            compare(findChild(option, "icon").color, value === data.chosen ? Theme.color.accent : Theme.color.text)
        }
        mouseClick(findChild(section, "alignment_" + data.click))
        compare(selected.count, 1)
        compare(selected.signalArguments[0][0], data.emitted)
        // Not written back: the same click asks the same again.
        mouseClick(findChild(section, "alignment_" + data.click))
        compare(selected.signalArguments[1][0], data.emitted)
    }

    function test_textColumns_data() {
        return [
            { tag: "fixed false one", canBeUnset: false, before: false, click: "one", after: false },
            { tag: "fixed false two", canBeUnset: false, before: false, click: "two", after: true },
            { tag: "fixed true one", canBeUnset: false, before: true, click: "one", after: false },
            { tag: "fixed true two", canBeUnset: false, before: true, click: "two", after: true },
            { tag: "fixed null one", canBeUnset: false, before: null, click: "one", after: false },
            { tag: "fixed null two", canBeUnset: false, before: null, click: "two", after: true },
            { tag: "unset false one", canBeUnset: true, before: false, click: "one", after: null },
            { tag: "unset false two", canBeUnset: true, before: false, click: "two", after: true },
            { tag: "unset true one", canBeUnset: true, before: true, click: "one", after: false },
            { tag: "unset true two", canBeUnset: true, before: true, click: "two", after: null },
            { tag: "unset null one", canBeUnset: true, before: null, click: "one", after: false },
            { tag: "unset null two", canBeUnset: true, before: null, click: "two", after: true },
            { tag: "number 1 two", canBeUnset: true, before: 1, click: "two", after: true },
            { tag: "string one", canBeUnset: true, before: "false", click: "one", after: false },
        ]
    }

    function test_textColumns(data) {
        const option = createTemporaryObject(columnsComponent, testCase, { canBeUnset: data.canBeUnset })
        option.twoColumns = data.before
        waitForRendering(option)
        const one = findChild(option, "oneColumnButton")
        const two = findChild(option, "twoColumnButton")
        compare(one.chosen, data.before === false)
        compare(two.chosen, data.before === true)
        const changed = spy(option, "twoColumnsChanged")
        mouseClick(data.click === "one" ? one : two)
        verify(option.twoColumns === data.after, "got " + option.twoColumns)
        compare(changed.count, data.before === data.after ? 0 : 1)
        compare(one.chosen, data.after === false)
        compare(two.chosen, data.after === true)
        compare(one.Accessible.checked, data.after === false)
        compare(two.Accessible.name, "Two Columns View")
    }

    function test_textColumnsDefaultsToOne() {
        const option = createTemporaryObject(columnsComponent, testCase)
        verify(findChild(option, "oneColumnButton").chosen)
        verify(!findChild(option, "twoColumnButton").chosen)
        option.choose(true)
        compare(option.twoColumns, true)
    }

    function test_spreads() {
        const section = createTemporaryObject(spreadsComponent, testCase)
        open(section)
        const selected = spy(section, "oddSpreadSelected")
        const odd = findChild(section, "oddSpreads")
        const even = findChild(section, "evenSpreads")
        verify(odd.checked && !even.checked)
        compare(findChild(odd, "spreadPicture").item.frameColor, Theme.primary)
        compare(findChild(even, "spreadPicture").item.frameColor, Theme.secondary)
        compare(odd.width, 32)
        compare(odd.height, 24)
        // The checked one again: nothing.
        mouseClick(odd)
        compare(selected.count, 0)
        verify(odd.checked)
        mouseClick(even)
        compare(selected.count, 1)
        compare(selected.signalArguments[0][0], false)
        verify(even.checked && !odd.checked)
        compare(findChild(even, "spreadPicture").item.frameColor, Theme.primary)
        mouseClick(odd)
        compare(selected.count, 2)
        compare(selected.signalArguments[1][0], true)
        // From outside: the check moves, nothing is reported.
        section.isOddSpread = false
        verify(even.checked && !odd.checked)
        compare(selected.count, 2)
        even.enabled = false
        compare(findChild(even, "spreadPicture").item.frameColor, Qt.lighter(Theme.secondary, 1.5))
        compare(odd.Accessible.name, "Pages 1 and 2 side by side")
        // Reopened: the check follows the value of that moment.
        mouseClick(findChild(section, "sectionHeader"))
        section.isOddSpread = true
        open(section)
        verify(findChild(section, "oddSpreads").checked)
    }

    function test_marginAndParagraphButtons() {
        const margin = createTemporaryObject(marginComponent, testCase)
        open(margin)
        const decreased = spy(margin, "decreased")
        const increased = spy(margin, "increased")
        const minus = findChild(margin, "marginDecrease")
        const plus = findChild(margin, "marginIncrease")
        compare(minus.width, 16)
        compare(minus.parent.implicitWidth, 12 + 8 + 24 + 8 + 12)
        compare(minus.parent.parent.implicitHeight, 56)
        mouseClick(minus)
        mouseClick(plus)
        mouseClick(plus)
        compare(decreased.count, 1)
        compare(increased.count, 2)

        const paragraph = createTemporaryObject(paragraphComponent, testCase, { y: 300 })
        open(paragraph)
        const toggled = spy(paragraph, "overrideToggled")
        const steps = findChild(paragraph, "paragraphSpacingSteps")
        compare(steps.visible, false)
        const sw = findChild(findChild(paragraph, "paragraphSpacingOverride"), "settingsToggleSwitch")
        mouseClick(sw)
        compare(toggled.count, 1)
        compare(toggled.signalArguments[0][0], true)
        // Shown once the owner says so, and set from outside without a report.
        compare(steps.visible, false)
        paragraph.overridden = true
        compare(steps.visible, true)
        paragraph.overridden = false
        compare(sw.checked, false)
        paragraph.overridden = true
        compare(sw.checked, true)
        compare(toggled.count, 1)
        waitForRendering(paragraph)
        const less = spy(paragraph, "decreased")
        mouseClick(findChild(paragraph, "paragraphSpacingDecrease"))
        compare(less.count, 1)
    }

    Component {
        id: tabHostComponent
        ColumnLayout {
            property alias start: start
            property alias sw: sw
            width: 248
            Rectangle { id: start; implicitWidth: 10; implicitHeight: 10; activeFocusOnTab: true }
            SettingsSwitch {
                id: sw
                Layout.fillWidth: true
                options: [{ text: "None", value: "none" }, { text: "Slide", value: "slide" }]
                value: "none"
            }
        }
    }

    function test_switchOptionsByKeyboard() {
        const host = createTemporaryObject(tabHostComponent, testCase)
        waitForRendering(host)
        const selected = spy(host.sw, "selected")
        const first = findChild(host.sw, "option0")
        const second = findChild(host.sw, "option1")
        mouseClick(second)
        verify(!second.activeFocus, "a click gave the focus")
        host.start.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(first.activeFocus)
        verify(findChild(first, "optionFocusRing").visible)
        keyClick(Qt.Key_Tab)
        verify(second.activeFocus)
        verify(!findChild(first, "optionFocusRing").visible)
        keyClick(Qt.Key_Space)
        compare(selected.count, 2)
        compare(selected.signalArguments[1][0], "slide")
    }

    function test_longOptionTextIsElided() {
        const sw = createTemporaryObject(switchComponent, testCase, {
            options: [{ text: "A very long option text indeed", value: 1 }, { text: "B", value: 2 }] })
        waitForRendering(sw)
        const first = findChild(sw, "option0")
        compare(first.width, 100)
        verify(first.contentItem.truncated)
        compare(findChild(sw, "option1").width, 100)
    }

    function test_disabledColumnsTakeNoClicks() {
        const option = createTemporaryObject(columnsComponent, testCase, { enabled: false })
        waitForRendering(option)
        mouseClick(findChild(option, "twoColumnButton"))
        compare(option.twoColumns, false)
    }

    Component { id: indicatorComponent; SpreadIndicator {} }

    function test_indicatorWithoutIsOddShowsPagesTwoAndThree() {
        const indicator = createTemporaryObject(indicatorComponent, testCase)
        const picture = findChild(indicator, "spreadPicture").item
        verify(picture)
        // The odd picture has a 1 on its left page; the even one a 2.
        verify(String(picture.leftDigit).indexOf("10.7994") === -1)
        indicator.isOdd = true
        verify(String(findChild(indicator, "spreadPicture").item.leftDigit).indexOf("10.7994") !== -1)
        compare(indicator.contentItem, null)
        compare(indicator.text, "")
    }
}
