import QtQuick
import QtTest
import Controls

// Paging by whole items, from boundaries and from between them, within the
// list's range, also while a run is under way.
TestCase {
    id: testCase
    name: "PagedListView"
    width: 1200
    height: 400
    visible: true
    when: windowShown

    Component {
        id: listComponent
        PagedListView {
            height: 100
            model: 20
            delegate: Rectangle { width: 140; height: 80; color: "grey" }
            itemWidth: 140
            spacing: 24
            leftMargin: 24
        }
    }

    function make(props) {
        const list = createTemporaryObject(listComponent, testCase, props)
        verify(list)
        return list
    }

    function settle(list) {
        tryVerify(() => !list.moving, 2000)
        wait(450)
    }

    function test_step_data() {
        return [
            { tag: "shelf row", width: 900, itemWidth: 140, spacing: 24, leftMargin: 24, step: 820 },
            { tag: "reading row", width: 1000, itemWidth: 304, spacing: 32, leftMargin: 24, step: 672 },
            { tag: "narrower than one item", width: 100, itemWidth: 140, spacing: 24, leftMargin: 24, step: 164 }
        ]
    }
    function test_step(data) {
        const list = make({ width: data.width, itemWidth: data.itemWidth, spacing: data.spacing,
                            leftMargin: data.leftMargin })
        compare(list._step(), data.step)
    }

    function test_forwardAndBack() {
        const list = make({ width: 900 })
        verify(list.atStart)
        verify(!list.atEnd)
        list.forward()
        tryCompare(list, "_position", 820, 2000)
        list.forward()
        tryCompare(list, "_position", 1640, 2000)
        list.back()
        tryCompare(list, "_position", 820, 2000)
        list.back()
        tryCompare(list, "_position", 0, 2000)
        verify(list.atStart)
        list.back()   // at the start the target stays 0
        wait(450)
        compare(list._position, 0)
    }

    function test_betweenBoundaries() {
        const list = make({ width: 900 })
        list.contentX = list.originX - list.leftMargin + 400
        compare(list._position, 400)
        list.forward()
        tryCompare(list, "_position", 820, 2000)
        list.contentX = list.originX - list.leftMargin + 400
        list.back()
        tryCompare(list, "_position", 0, 2000)
    }

    function test_endIsTheLimit() {
        const list = make({ width: 900 })
        // 20 items: content 20 * 164 - 24 = 3256, end 3256 + 24 - 900 = 2380.
        compare(list._end, 2380)
        list.toEnd()
        tryCompare(list, "_position", 2380, 2000)
        verify(list.atEnd)
        list.forward()
        wait(450)
        compare(list._position, 2380)
        list.back()   // the last boundary before 2380
        tryCompare(list, "_position", 1640, 2000)
        list.toStart()
        tryCompare(list, "_position", 0, 2000)
    }

    function test_narrowerThanOneItem() {
        const list = make({ width: 100 })
        list.forward()
        tryCompare(list, "_position", 164, 2000)
        list.forward()
        tryCompare(list, "_position", 328, 2000)
        list.back()
        tryCompare(list, "_position", 164, 2000)
    }

    function test_leadingOffset() {
        const list = make({ width: 1000, itemWidth: 304, spacing: 32, leadingOffset: 96,
                            delegate: null })
        list.delegate = wideDelegate
        list.model = 10
        // Ten cards of 304 and 32: content 3328, end 3328 + 24 - 1000 = 2352.
        list.forward()
        tryCompare(list, "_position", 576, 2000)
        list.forward()
        tryCompare(list, "_position", 1248, 2000)
        list.back()
        tryCompare(list, "_position", 576, 2000)
        list.back()   // -96 is held at 0
        tryCompare(list, "_position", 0, 2000)
    }
    Component { id: wideDelegate; Rectangle { width: 304; height: 80 } }

    function test_secondForwardDuringARun() {
        const list = make({ width: 900 })
        list.forward()
        tryVerify(() => list._position > 0, 2000)
        if (list._position >= 819)
            skip("the run ended before a second call could reach it")
        list.forward()   // still short of the boundary: the same target
        tryCompare(list, "_position", 820, 2000)
        wait(450)
        compare(list._position, 820)
    }

    function test_emptyList() {
        const list = make({ width: 900, model: 0 })
        compare(list._end, 0)
        verify(list.atStart)
        verify(list.atEnd)
        list.forward()
        wait(450)
        compare(list._position, 0)
    }
}
