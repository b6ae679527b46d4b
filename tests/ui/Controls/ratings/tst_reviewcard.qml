import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "ReviewCard"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        ReviewCard {
            width: 600
            text: "A fine review"; rating: 4.5; addedAt: Date.now() - 10000
            bookTitle: "Title"; bookAuthor: "Author"; bookCoverUrl: ""; bookBlurhash: ""
            bookIsArticle: false
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function make(props) {
        const card = createTemporaryObject(cardComponent, testCase, props || {})
        verify(card)
        waitForRendering(card)
        return card
    }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function test_contents() {
        const card = make()
        compare(findChild(card, "reviewBookTitle").text, "Title")
        compare(findChild(card, "reviewBookAuthor").text, "Author")
        compare(findChild(card, "reviewTime").text, "less than a minute ago")
        compare(findChild(card, "reviewRating").rating, 4.5)
        compare(findChild(card, "reviewText").text, "A fine review")
        compare(card.Accessible.role, Accessible.ListItem)
        compare(card.Accessible.name, "Title")
        compare(findChild(card, "reviewMenuButton").Accessible.name, "Menu")
    }

    function test_layout() {
        const card = make()
        const cover = findChild(card, "reviewCover")
        compare(cover.x, Theme.spacing.l)
        compare(cover.y, Theme.spacing.l)
        compare(cover.width, Theme.size.reviewCover)
        compare(cover.height, Math.round(Theme.size.reviewCover * Theme.size.coverAspect))
        const text = findChild(card, "reviewText")
        const body = text.parent
        compare(body.y, findChild(card, "reviewRating").parent.y)
        const stars = findChild(card, "reviewRating")
        compare(text.y, stars.height + Theme.size.reviewRatingGap)
        compare(body.height, text.y + text.height)
        compare(card.implicitHeight, Math.max(cover.y + cover.height, body.y + body.height) + Theme.spacing.l)
        // The body stands beside the cover.
        verify(text.mapToItem(card, 0, 0).x >= cover.x + cover.width + Theme.spacing.l)
    }

    function test_markupShownAsTyped() {
        const markup = "<b>Bold</b> & <img src='http://127.0.0.1:1/x.png'>"
        const card = make({ bookTitle: markup, bookAuthor: "<i>Someone</i>", text: "<u>under</u>\nnext" })
        for (const name of ["reviewBookTitle", "reviewBookAuthor", "reviewText"])
            compare(findChild(card, name).textFormat, Text.PlainText, name)
        compare(findChild(card, "reviewBookTitle").text, markup)
        compare(findChild(card, "reviewBookAuthor").text, "<i>Someone</i>")
        compare(findChild(card, "reviewText").lineCount, 2)
    }

    function test_emptyPartsTakeNoRoom() {
        const full = make()
        const fullHeight = full.implicitHeight
        const noText = make({ text: "", bookTitle: "word ".repeat(40) })
        compare(findChild(noText, "reviewText").visible, false)
        compare(findChild(noText, "reviewBookAuthor").visible, true)
        const noAuthor = make({ bookAuthor: "" })
        compare(findChild(noAuthor, "reviewBookAuthor").visible, false)
        const time = findChild(noAuthor, "reviewTime")
        const title = findChild(noAuthor, "reviewBookTitle")
        compare(time.mapToItem(noAuthor, 0, 0).y, title.mapToItem(noAuthor, 0, title.height).y + Theme.spacing.xxs)
        // Short: never shorter than the cover and its margins.
        const bare = make({ text: "", bookAuthor: "" })
        const cover = findChild(bare, "reviewCover")
        compare(bare.implicitHeight, cover.y + cover.height + Theme.spacing.l)
        verify(fullHeight >= bare.implicitHeight)
    }

    function test_longTitle() {
        const card = make({ bookTitle: "word ".repeat(200) })
        const title = findChild(card, "reviewBookTitle")
        compare(title.maximumLineCount, 3)
        verify(title.truncated)
    }

    function test_coverTapOpens() {
        const card = make()
        const opens = spy(card, "openRequested")
        mouseClick(findChild(card, "reviewCover"))
        compare(opens.count, 1)
        mouseClick(card, card.width / 2, card.height - 5)
        mouseClick(findChild(card, "reviewBookTitle"))
        compare(opens.count, 1)
    }

    function test_menu_data() {
        return [
            { tag: "edit", item: "reviewEdit", signal: "editRequested", other: "deleteRequested" },
            { tag: "delete", item: "reviewDelete", signal: "deleteRequested", other: "editRequested" },
        ]
    }

    function test_menu(data) {
        const card = make()
        const wanted = spy(card, data.signal)
        const other = spy(card, data.other)
        const button = findChild(card, "reviewMenuButton")
        const menu = findChild(card, "reviewMenu")
        compare(menu.opened, false)
        mouseClick(button)
        tryCompare(menu, "opened", true)
        compare(menu.x + menu.width, button.width)
        compare(menu.y, button.height + Theme.spacing.xs)
        compare(Qt.colorEqual(button.icon.color, card.ThemeScope.color.accent), true)
        const item = findChild(menu.contentItem, data.item)
        verify(item)
        mouseClick(item)
        compare(wanted.count, 1)
        compare(other.count, 0)
        tryCompare(menu, "visible", false)
    }

    function test_menuButtonToggles() {
        const card = make()
        const button = findChild(card, "reviewMenuButton")
        const menu = findChild(card, "reviewMenu")
        mouseClick(button)
        tryCompare(menu, "opened", true)
        mouseClick(button)
        tryCompare(menu, "visible", false)
    }

    function test_drawn() {
        const card = make({ height: 300 })
        const image = grabImage(card)
        // Inside the rounded surface, away from the cover and texts.
        const p = image.pixel(card.width - 30, card.height - 30)
        verify(Qt.colorEqual(Qt.rgba(p.r, p.g, p.b, 1), card.ThemeScope.color.surface), "surface " + p)
        // A star of the rating is drawn in the fill colour.
        const stars = findChild(card, "reviewRating")
        const at = stars.mapToItem(card, Theme.size.ratingStar / 2, Theme.size.ratingStar / 2 + 1)
        const s = image.pixel(Math.round(at.x), Math.round(at.y))
        verify(Qt.colorEqual(Qt.rgba(s.r, s.g, s.b, 1), "#fed000"), "star " + s)
    }
}
