import QtQuick
import QtQuick.Templates as T
import QtTest
import Controls
import PaperloomTest
import Themes

// The "Currently Reading" strip and its cards: paging by whole cards past
// the leading fade, the arrows by position, the fade-in of a book that comes
// in, and what a card does when the book is or isn't on this computer.
TestCase {
    id: testCase
    name: "ContinueReading"
    width: 1200
    height: 700
    visible: true
    when: windowShown

    ListModel { id: books }
    Component {
        id: stripComponent
        ContinueReadingList {
            x: 24
            width: 1000
            model: books
            delegate: Rectangle {
                required property string name
                objectName: "card:" + name
                width: 304
                height: 184
            }
        }
    }
    // Cards the keyboard stops on, as a Continue button is.
    Component {
        id: keyStripComponent
        ContinueReadingList {
            x: 24
            width: 1000
            model: books
            delegate: Rectangle {
                required property string name
                objectName: "card:" + name
                width: 304
                height: 184
                activeFocusOnTab: true
            }
        }
    }
    // Books read, each card with its Continue (the part given the keyboard)
    // and a second part that Tab stops on, as a card's badge.
    ListModel {
        id: readBooks
        function rowForLocalId(localId) {
            for (let i = 0; i < count; ++i) {
                if (get(i).localId === localId)
                    return i
            }
            return -1
        }
    }
    Component {
        id: readStripComponent
        ContinueReadingList {
            x: 24
            width: 1000
            model: readBooks
            delegate: Item {
                id: readCard
                required property string name
                required property int localId
                required property real progress
                readonly property Item keyboardStop: continueStop
                objectName: "card:" + name
                width: 304
                height: 184
                T.AbstractButton {
                    id: continueStop
                    objectName: "continue:" + readCard.name
                    width: 80
                    height: 24
                    focusPolicy: Qt.TabFocus
                }
                T.AbstractButton {
                    objectName: "badge:" + readCard.name
                    y: 40
                    width: 24
                    height: 24
                    focusPolicy: Qt.TabFocus
                }
            }
        }
    }
    Component {
        id: cardComponent
        ContinueReadingCard {}
    }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function fill(n) {
        books.clear()
        for (let i = 0; i < n; ++i)
            books.append({ name: "b" + i })
    }
    function cleanup() { books.clear() }

    function test_pagingAndArrows() {
        fill(10)
        const strip = createTemporaryObject(stripComponent, testCase)
        const list = findChild(strip, "continueReadingList")
        const previous = findChild(strip, "previousBooks")
        const next = findChild(strip, "nextBooks")
        tryVerify(() => list.count === 10)
        compare(list._end, 2328)
        verify(!previous.visible)
        verify(next.visible)
        for (const target of [576, 1248, 1920, 2328]) {
            mouseClick(next)
            tryCompare(list, "_position", target, 2000)
        }
        verify(!next.visible)
        verify(previous.visible)
        for (const target of [1920, 1248, 576, 0]) {
            mouseClick(previous)
            tryCompare(list, "_position", target, 2000)
        }
        mouseDoubleClickSequence(next)
        tryCompare(list, "_position", 2328, 2000)
        mouseDoubleClickSequence(previous)
        tryCompare(list, "_position", 0, 2000)
    }

    // A card that the keyboard reaches past the strip's end, or before its
    // start, is paged into sight, clear of the fades at either end.
    function test_keyboardBringsACardIntoSight() {
        fill(10)
        const strip = createTemporaryObject(keyStripComponent, testCase)
        const list = findChild(strip, "continueReadingList")
        tryVerify(() => list.count === 10)
        // Clear of the fades that show: none at the strip's start or end.
        const inSight = card => {
            const left = card.x - list.contentX
            return left >= (list.atStart ? 0 : list.leadingOffset) - 0.5
                && left + card.width <= list.width - (list.atEnd ? 0 : list.leadingOffset) + 0.5
        }
        // The third card runs under the fade at the strip's end.
        const third = list.itemAtIndex(2)
        verify(third)
        verify(!inSight(third))
        third.forceActiveFocus(Qt.TabFocusReason)
        tryVerify(() => inSight(third), 2000)
        const first = list.itemAtIndex(0)
        verify(!inSight(first))
        first.forceActiveFocus(Qt.BacktabFocusReason)
        tryVerify(() => inSight(first), 2000)
    }

    function fillRead(n) {
        readBooks.clear()
        for (let i = 0; i < n; ++i)
            readBooks.append({ name: "b" + i, localId: i + 1, progress: 10 })
    }

    // The keyboard given to a card (as to the book just left) or brought to
    // a part of it by Tab stays on that part of that card while the rows
    // move under it: as the row is fetched again the book left comes to the
    // front (in sight there), a book read meanwhile comes before it, another
    // book moves past it, or its own row changes.
    function test_keyboardStaysOnItsCardAsRowsMove_data() {
        return [
            { tag: "given, moved to the front", by: "focusBook", book: 3, part: "continue", change: "last to front" },
            { tag: "given, a book read before it", by: "focusBook", book: 3, part: "continue", change: "new at front" },
            { tag: "given, another book moved past it", by: "focusBook", book: 2, part: "continue",
              change: "last to front" },
            { tag: "given, its row changed", by: "focusBook", book: 3, part: "continue", change: "its data" },
            { tag: "Tab, moved to the front", by: "tab", book: 3, part: "continue", change: "last to front" },
            { tag: "Tab to its badge, moved to the front", by: "tab", book: 3, part: "badge",
              change: "last to front" }
        ]
    }
    function test_keyboardStaysOnItsCardAsRowsMove(data) {
        fillRead(3)
        const strip = createTemporaryObject(readStripComponent, testCase)
        const list = findChild(strip, "continueReadingList")
        tryVerify(() => list.count === 3)
        const name = "b" + (data.book - 1)
        if (data.by === "focusBook") {
            verify(strip.focusBook(data.book))
        } else {
            const part = findChild(list.itemAtIndex(data.book - 1), data.part + ":" + name)
            part.forceActiveFocus(Qt.TabFocusReason)
        }
        const focused = () => testCase.Window.activeFocusItem
        compare(focused().objectName, data.part + ":" + name)
        if (data.change === "last to front")
            readBooks.move(2, 0, 1)
        else if (data.change === "new at front")
            readBooks.insert(0, { name: "new", localId: 9, progress: 0 })
        else
            readBooks.setProperty(data.book - 1, "progress", 20)
        // Past the moves' and the insertion's slides.
        wait(Theme.duration.slow * 2 + Theme.duration.normal + 100)
        compare(focused() ? focused().objectName : "nothing", data.part + ":" + name)
        verify(focused().visualFocus, "shown as the keyboard's place")
        if (readBooks.rowForLocalId(data.book) !== 0)
            return
        const card = list.itemAtIndex(0)
        tryVerify(() => card.x - list.contentX >= -0.5 && card.x - list.contentX + card.width <= list.width + 0.5,
                  2000, "the card is in sight")
    }

    // The strip's arrow keys take the keyboard from card to card, each
    // time to the card's Continue.
    function test_arrowsGoFromContinueToContinue() {
        fillRead(3)
        const strip = createTemporaryObject(readStripComponent, testCase)
        const list = findChild(strip, "continueReadingList")
        tryVerify(() => list.count === 3)
        verify(strip.focusBook(1))
        const focused = () => testCase.Window.activeFocusItem ? testCase.Window.activeFocusItem.objectName : ""
        keyClick(Qt.Key_Right)
        compare(focused(), "continue:b1")
        keyClick(Qt.Key_Right)
        compare(focused(), "continue:b2")
        verify(testCase.Window.activeFocusItem.visualFocus)
        keyClick(Qt.Key_Left)
        compare(focused(), "continue:b1")
    }

    function test_emptyHidesBothArrows() {
        const strip = createTemporaryObject(stripComponent, testCase)
        verify(!findChild(strip, "previousBooks").visible)
        verify(!findChild(strip, "nextBooks").visible)
    }

    function test_narrowStripPagesByOneCard() {
        fill(5)
        const strip = createTemporaryObject(stripComponent, testCase, { width: 300 })
        const list = findChild(strip, "continueReadingList")
        tryVerify(() => list.count === 5)
        list.forward()
        tryCompare(list, "_position", 336 - 96, 2000)
    }

    function test_insertionFadesInAfterThePause() {
        fill(3)
        const strip = createTemporaryObject(stripComponent, testCase)
        const list = findChild(strip, "continueReadingList")
        tryVerify(() => list.count === 3)
        // A first filling fades in without a pause.
        const first = list.itemAtIndex(0)
        tryCompare(first, "opacity", 1, 600)
        books.insert(0, { name: "new" })
        const start = Date.now()
        let card = null
        tryVerify(() => (card = list.itemAtIndex(0)) !== null && card.name === "new")
        compare(card.opacity, 0)
        // Still waiting for the others to slide (checked only while the
        // pause can't have ended, however loaded the machine).
        tryVerify(() => card.opacity > 0 || Date.now() - start >= 150, 1500)
        if (Date.now() - start < 200)
            compare(card.opacity, 0)
        tryVerify(() => card.opacity > 0, 1500)
        verify(Date.now() - start >= 200)
        tryCompare(card, "opacity", 1, 1500)
        verify(Date.now() - start < 1500)
        const moved = list.itemAtIndex(1)
        compare(moved.name, "b0")
        tryCompare(moved, "x", 336, 1000)
        compare(moved.opacity, 1)
    }

    function bookProps(overrides) {
        const b = {
            localId: 7, remoteId: 42, title: "The Book", authorName: "Ann Author",
            summary: "", publishedAt: "2020", publisherName: "House",
            coverUrl: "", blurhash: "", language: "English", format: "EPUB",
            contentType: "application/epub+zip", cover: ({}), categories: [],
            tags: [], downloadSize: 0, isForExport: false, isDownloaded: true,
            expires_at: "", path: "", upload: ({}), series: [], isArticle: false,
            sourceUrl: "", loanSource: ({}), returnable: false, readingProgress: 12.34
        }
        for (const k in overrides)
            b[k] = overrides[k]
        return b
    }

    function test_cardStartsReadingOnceWhenDownloaded() {
        const card = createTemporaryObject(cardComponent, testCase, bookProps({}))
        const started = spy(card, "startReading")
        mouseClick(findChild(card, "continueButton"))
        compare(started.count, 1)
        mouseClick(findChild(card, "heroTitle"))
        compare(started.count, 2)
        mouseClick(findChild(card, "heroCover"))
        compare(started.count, 3)
        verify(!findChild(card, "detailsLoader").active)
    }

    function test_cardOpensDetailsWhenNotDownloaded() {
        const card = createTemporaryObject(cardComponent, testCase, bookProps({ isDownloaded: false, remoteId: 0 }))
        const started = spy(card, "startReading")
        mouseClick(findChild(card, "continueButton"))
        compare(started.count, 0)
        verify(findChild(card, "detailsLoader").active)
    }

    function test_badgeClickIsTheBadgesAlone() {
        const card = createTemporaryObject(cardComponent, testCase, bookProps({ isDownloaded: false, remoteId: 42 }))
        const downloads = spy(card, "downloadBook")
        const started = spy(card, "startReading")
        const badge = findChild(card, "coverDownloadButton")
        verify(badge.visible)
        verify(findChild(card, "heroCover").shaded)
        mouseClick(badge)
        compare(downloads.count, 1)
        compare(started.count, 0)
        verify(!findChild(card, "detailsLoader").active)
    }

    function test_cardProgress_data() {
        return [
            { tag: "12.34", progress: 12.34, shown: true, tip: "12.3% read" },
            { tag: "99.96", progress: 99.96, shown: true, tip: "100% read" },
            { tag: "7", progress: 7, shown: true, tip: "7% read" },
            { tag: "0", progress: 0, shown: true, tip: "0% read" },
            { tag: "none", progress: -1, shown: false, tip: "" }
        ]
    }
    function test_cardProgress(data) {
        const card = createTemporaryObject(cardComponent, testCase, bookProps({ readingProgress: data.progress }))
        const button = findChild(card, "continueButton")
        compare(button.visible, data.shown)
        if (data.shown)
            compare(button.toolTipText, data.tip)
        compare(button.Accessible.name, "Continue reading The Book")
    }

    function test_cardGeometryAndPlainTitle() {
        const card = createTemporaryObject(cardComponent, testCase, bookProps({ title: "<b>Bold</b>" }))
        compare(card.width, 304)
        compare(card.height, 184)
        const cover = findChild(card, "heroCover")
        compare(cover.width, 114)
        compare(cover.height, 162)
        const title = findChild(card, "heroTitle")
        compare(title.textFormat, Text.PlainText)
        compare(title.height, 44)
    }

    // The contrast of two opaque colours as accessibility guidelines reckon
    // it: the ratio of their relative luminances, 1 to 21.
    function channel(v) { return v <= 0.04045 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
    function luminance(c) { return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b) }
    function contrast(a, b) {
        const la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // What the card says is read on its panel: its texts by 4.5:1, the ring
    // of how far the book is read by 3:1 (what is not text), in the light
    // and in the dark appearance.
    function test_cardTextStandsOut_data() {
        return [{ tag: "light", appearance: "light" }, { tag: "dark", appearance: "dark" }]
    }
    function test_cardTextStandsOut(data) {
        Theme.appearance = data.appearance
        const card = createTemporaryObject(cardComponent, testCase, bookProps({}))
        const panel = findChild(card, "heroPanel").color
        const low = []
        const check = (what, color, wanted) => {
            const ratio = contrast(color, panel)
            if (ratio < wanted)
                low.push(what + " " + color + " on " + panel + ": " + ratio.toFixed(2))
        }
        check("Continue", findChild(card, "continueLabel").color, 4.5)
        check("authors", findChild(card, "heroAuthor").color, 4.5)
        check("title", findChild(card, "heroTitle").color, 4.5)
        check("progress ring", findChild(card, "heroProgress").color, 3)
        Theme.appearance = "light"
        verify(low.length === 0, low.join("; "))
    }

    // The same, as drawn: the pixels of the Continue label, thin strokes
    // blend its green with the panel, and half of its ink must still read by
    // 4.5:1 (the median of the ink pixels against the panel).
    function test_continueAsDrawnStandsOut_data() {
        return [{ tag: "light", appearance: "light" }, { tag: "dark", appearance: "dark" }]
    }
    function test_continueAsDrawnStandsOut(data) {
        Theme.appearance = data.appearance
        const card = createTemporaryObject(cardComponent, testCase, bookProps({}))
        const label = findChild(card, "continueLabel")
        tryVerify(() => label.width > 0 && label.visible)
        waitForRendering(card)
        const drawn = DrawnContrast.measure(label)
        // Read as it is now: the colour value follows the property.
        const panel = String(findChild(card, "heroPanel").color)
        Theme.appearance = "light"
        verify(drawn.ink > 20, "the label draws its text: " + JSON.stringify(drawn))
        verify(DrawnContrast.ratio(drawn.ground, panel) < 1.05, "the label lies on the panel " + panel + ": " + drawn.ground)
        verify(drawn.median >= 4.5, "Continue as drawn on " + panel + ": median " + drawn.median.toFixed(2)
               + ", darkest " + drawn.darkest.toFixed(2) + " over " + drawn.ink + " ink pixels")
    }
}
