import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "RatingInput"
    width: 500
    height: 200
    visible: true
    when: windowShown

    Component {
        id: inputComponent
        RatingInput { x: 20; y: 20 }
    }

    Component {
        id: boundComponent
        Item {
            property real start: 2
            property alias input: input
            RatingInput { id: input; x: 20; y: 20; rating: parent.start }
        }
    }

    function makeInput(props) {
        const input = createTemporaryObject(inputComponent, testCase, props || {})
        verify(input)
        waitForRendering(input)
        return input
    }

    function starsOf(input) {
        const row = findChild(input, "ratingStars")
        const list = []
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].hasOwnProperty("fill"))
                list.push(row.children[i])
        }
        return list
    }

    function fills(input) {
        return starsOf(input).map(s => s.fill)
    }

    function ringIndex(input) {
        const stars = starsOf(input)
        let found = -1
        for (let i = 0; i < stars.length; ++i) {
            if (findChild(stars[i], "focusRing").visible) {
                verify(found === -1, "two rings")
                found = i
            }
        }
        return found
    }

    function test_valueAt_data() {
        const s = Theme.size.ratingInputStar
        return [
            { tag: "left of the stars", x: -30, value: 0.5 },
            { tag: "first star's left edge", x: 0, value: 0.5 },
            { tag: "first star's middle", x: s / 2, value: 1 },
            { tag: "just before the middle", x: s / 2 - 0.1, value: 0.5 },
            { tag: "third star, left half", x: 2 * s + 1, value: 2.5 },
            { tag: "second star, right half", x: 2 * s - 1, value: 2 },
            { tag: "last star, right half", x: 5 * s - 1, value: 5 },
            { tag: "right of the stars, left half", x: 5 * s + 1, value: 5 },
            { tag: "far right", x: 1000, value: 5 },
        ]
    }

    function test_valueAt(data) {
        const input = makeInput()
        compare(input.valueAt(data.x), data.value)
    }

    function test_initial() {
        const input = makeInput()
        compare(input.rating, 0)
        compare(fills(input), [0, 0, 0, 0, 0])
        const clear = findChild(input, "ratingClearButton")
        compare(clear.enabled, false)
        compare(clear.opacity, 0)
        compare(input.Accessible.role, Accessible.Slider)
        compare(input.Accessible.name, "Rating")
        compare(input.Accessible.description, "Not rated")
        verify(input.height >= Theme.size.control)
        compare(input.focusPolicy, Qt.TabFocus)
    }

    function test_widthKeptWithRating() {
        const input = makeInput()
        const width = input.implicitWidth
        input.rating = 3
        waitForRendering(input)
        compare(findChild(input, "ratingClearButton").opacity, 1)
        compare(input.implicitWidth, width)
        verify(width > 5 * Theme.size.ratingInputStar)
    }

    function test_description_data() {
        return [
            { tag: "whole", rating: 4, text: "Rated 4 out of 5" },
            { tag: "half", rating: 4.5, text: "Rated 4.5 out of 5" },
            { tag: "negative", rating: -1, text: "Not rated" },
        ]
    }

    function test_description(data) {
        const input = makeInput({ rating: data.rating })
        compare(input.Accessible.description, data.text)
    }

    function test_keys_data() {
        return [
            { tag: "right from none", rating: 0, key: Qt.Key_Right, result: 0.5 },
            { tag: "up from none", rating: 0, key: Qt.Key_Up, result: 0.5 },
            { tag: "left from none", rating: 0, key: Qt.Key_Left, result: 0.5 },
            { tag: "down from none", rating: 0, key: Qt.Key_Down, result: 0.5 },
            { tag: "right at five", rating: 5, key: Qt.Key_Right, result: 5 },
            { tag: "up at five", rating: 5, key: Qt.Key_Up, result: 5 },
            { tag: "left at half", rating: 0.5, key: Qt.Key_Left, result: 0.5 },
            { tag: "down at half", rating: 0.5, key: Qt.Key_Down, result: 0.5 },
            { tag: "left steps down", rating: 3, key: Qt.Key_Left, result: 2.5 },
            { tag: "no snapping", rating: 3.7, key: Qt.Key_Right, result: 4.2 },
        ]
    }

    function test_keys(data) {
        const input = makeInput({ rating: data.rating })
        input.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        fuzzyCompare(input.rating, data.result, 1e-9)
    }

    function test_hoverPreviews() {
        const input = makeInput({ rating: 1 })
        const row = findChild(input, "ratingStars")
        const s = Theme.size.ratingInputStar
        mouseMove(row, 2 * s + 2, s / 2)
        tryCompare(input, "shownRating", 2.5)
        compare(fills(input), [1, 1, 0.5, 0, 0])
        compare(input.rating, 1)
        mouseMove(testCase, testCase.width - 2, testCase.height - 2)
        tryCompare(input, "shownRating", 1)
        compare(fills(input), [1, 0, 0, 0, 0])
    }

    function test_tapThenKey() {
        const input = makeInput()
        const row = findChild(input, "ratingStars")
        const s = Theme.size.ratingInputStar
        mouseClick(row, 2 * s - 2, s / 2)
        compare(input.rating, 2)
        verify(input.activeFocus)
        compare(input.visualFocus, false)
        compare(ringIndex(input), -1)
        keyClick(Qt.Key_Left)
        compare(input.rating, 1.5)
    }

    function test_ring_data() {
        return [
            { tag: "none", rating: 0, index: 0 },
            { tag: "half", rating: 0.5, index: 0 },
            { tag: "one", rating: 1, index: 0 },
            { tag: "one and a half", rating: 1.5, index: 1 },
            { tag: "two", rating: 2, index: 1 },
            { tag: "three and a half", rating: 3.5, index: 3 },
            { tag: "four and a half", rating: 4.5, index: 4 },
            { tag: "five", rating: 5, index: 4 },
        ]
    }

    function test_ring(data) {
        const input = makeInput({ rating: data.rating })
        compare(ringIndex(input), -1)
        input.forceActiveFocus(Qt.TabFocusReason)
        verify(input.visualFocus)
        compare(ringIndex(input), data.index)
    }

    function test_ringStaysWhileHovering() {
        const input = makeInput({ rating: 3.5 })
        input.forceActiveFocus(Qt.TabFocusReason)
        compare(ringIndex(input), 3)
        mouseMove(findChild(input, "ratingStars"), 1, 1)
        tryCompare(input, "shownRating", 0.5)
        compare(ringIndex(input), 3)
    }

    function test_clear() {
        const input = makeInput({ rating: 3 })
        const clear = findChild(input, "ratingClearButton")
        mouseClick(clear)
        compare(input.rating, 0)
        compare(clear.enabled, false)
        compare(clear.opacity, 0)
        verify(input.activeFocus)
        verify(input.visualFocus)
        compare(ringIndex(input), 0)
        compare(input.Accessible.description, "Not rated")
    }

    // A tap replaces the owner's binding: the control keeps its own value.
    function test_tapReplacesBinding() {
        const holder = createTemporaryObject(boundComponent, testCase)
        const input = holder.input
        compare(input.rating, 2)
        waitForRendering(input)
        const s = Theme.size.ratingInputStar
        mouseClick(findChild(input, "ratingStars"), 4 * s + 1, s / 2)
        compare(input.rating, 4.5)
        holder.start = 1
        compare(input.rating, 4.5)
    }
}
