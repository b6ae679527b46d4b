import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "RatingStars"
    width: 300
    height: 100
    visible: true
    when: windowShown

    Component {
        id: starsComponent
        RatingStars {}
    }

    Component {
        id: starComponent
        RatingStar {}
    }

    function starsOf(row) {
        const list = []
        for (let i = 0; i < row.children.length; ++i) {
            if (row.children[i].hasOwnProperty("fill"))
                list.push(row.children[i])
        }
        return list
    }

    function fills(row) {
        return starsOf(row).map(s => s.fill)
    }

    function test_fills_data() {
        return [
            { tag: "none", rating: 0, fills: [0, 0, 0, 0, 0], name: "Not rated" },
            { tag: "negative", rating: -2, fills: [0, 0, 0, 0, 0], name: "Not rated" },
            { tag: "not a number", rating: NaN, fills: [0, 0, 0, 0, 0], name: "Not rated" },
            { tag: "half", rating: 0.5, fills: [0.5, 0, 0, 0, 0], name: "Rated 0.5 out of 5" },
            { tag: "whole", rating: 4, fills: [1, 1, 1, 1, 0], name: "Rated 4 out of 5" },
            { tag: "four and a half", rating: 4.5, fills: [1, 1, 1, 1, 0.5], name: "Rated 4.5 out of 5" },
            { tag: "3.7 like 3.5", rating: 3.7, fills: [1, 1, 1, 0.5, 0], name: "Rated 3.7 out of 5" },
            { tag: "3.2 rounds down", rating: 3.2, fills: [1, 1, 1, 0, 0], name: "Rated 3.2 out of 5" },
            { tag: "above five", rating: 6, fills: [1, 1, 1, 1, 1], name: "Rated 6 out of 5" },
            { tag: "half way between tenths goes up", rating: 4.25, fills: [1, 1, 1, 1, 0], name: "Rated 4.3 out of 5" },
        ]
    }

    function test_fills(data) {
        const row = createTemporaryObject(starsComponent, testCase, { rating: data.rating })
        verify(row)
        compare(fills(row), data.fills)
        compare(row.Accessible.name, data.name)
        compare(row.Accessible.role, Accessible.Graphic)
    }

    function test_followsRating() {
        const row = createTemporaryObject(starsComponent, testCase)
        compare(row.Accessible.name, "Not rated")
        row.rating = 2.5
        compare(fills(row), [1, 1, 0.5, 0, 0])
        compare(row.Accessible.name, "Rated 2.5 out of 5")
    }

    function test_formatted_data() {
        return [
            { tag: "integer", value: 4, text: "4" },
            { tag: "half", value: 4.5, text: "4.5" },
            { tag: "many digits", value: 3.14159, text: "3.1" },
            { tag: "zero", value: 0, text: "0" },
        ]
    }

    function test_formatted(data) {
        const row = createTemporaryObject(starsComponent, testCase)
        compare(row.formatted(data.value), data.text)
    }

    function test_size() {
        const row = createTemporaryObject(starsComponent, testCase)
        const s = Theme.size.ratingStar
        compare(row.spacing, Theme.spacing.xxs)
        tryCompare(row, "implicitWidth", 5 * s + 4 * Theme.spacing.xxs)
        compare(row.implicitWidth, 5 * s + 4 * Theme.spacing.xxs)
        compare(row.implicitHeight, s)
        row.starSize = 30
        for (const star of starsOf(row)) {
            compare(star.width, 30)
            compare(star.height, 30)
            compare(findChild(star, "starBase").sourceSize, Qt.size(30, 30))
        }
        tryCompare(row, "implicitWidth", 5 * 30 + 4 * Theme.spacing.xxs)
        tryCompare(row, "implicitHeight", 30)
    }

    function test_starClip_data() {
        return [
            { tag: "empty", fill: 0, visible: false, width: 0 },
            { tag: "half", fill: 0.5, visible: true, width: 10 },
            { tag: "full", fill: 1, visible: true, width: 20 },
            { tag: "any share", fill: 0.25, visible: true, width: 5 },
        ]
    }

    function test_starClip(data) {
        const star = createTemporaryObject(starComponent, testCase, { size: 20, fill: data.fill })
        compare(star.implicitWidth, 20)
        compare(star.implicitHeight, 20)
        const clip = findChild(star, "starFillClip")
        compare(clip.visible, data.visible)
        compare(clip.clip, true)
        compare(clip.width, data.width)
        compare(clip.height, 20)
        const yellow = findChild(star, "starFill")
        compare(yellow.width, 20)
        compare(Qt.colorEqual(yellow.color, "#fed000"), true)
        compare(Qt.colorEqual(findChild(star, "starBase").color, star.ThemeScope.color.ratingStar), true)
    }

    // The yellow copy really paints over the grey star only in its share.
    function test_drawn() {
        const star = createTemporaryObject(starComponent, testCase, { size: 40, fill: 0.5 })
        waitForRendering(star)
        const image = grabImage(star)
        // The star's centre row: left of the middle yellow, right of it grey.
        const left = image.pixel(12, 22)
        const right = image.pixel(28, 22)
        verify(Qt.colorEqual(Qt.rgba(left.r, left.g, left.b, 1), "#fed000"), "left half " + left)
        verify(!Qt.colorEqual(Qt.rgba(right.r, right.g, right.b, 1), "#fed000"), "right half " + right)
    }
}
