import QtQuick
import QtTest
import Controls
import Themes
import PaperloomTest

TestCase {
    id: testCase
    name: "BookSearchDelegate"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        BookSearchDelegate { x: 100; y: 50; width: 140 }
    }
    // The title as a plain label of the same style would lay it out.
    Component {
        id: plainTitle
        Text {
            textFormat: Text.PlainText
            font.family: Theme.typography.bookTitle.family
            font.pixelSize: Theme.typography.bookTitle.size
            font.weight: Theme.typography.bookTitle.weight
        }
    }
    SignalSpy { id: spy }

    function book(overrides) {
        const b = {
            localId: 7, remoteId: 42, title: "The Book", authorName: "Ann Author",
            summary: "", publishedAt: "2020", publisherName: "House",
            coverUrl: "", blurhash: "", language: "English", format: "EPUB",
            contentType: "application/epub+zip", cover: ({}), categories: [],
            tags: [], downloadSize: 1000, isForExport: false, isDownloaded: true,
            expires_at: "", path: "/books/b.epub", upload: ({}), series: [], isArticle: false,
            sourceUrl: "", loanSource: ({}), returnable: false
        }
        for (const k in overrides)
            b[k] = overrides[k]
        return b
    }
    function make(overrides) {
        return createTemporaryObject(cardComponent, testCase, book(overrides ?? {}))
    }
    function cover(card) { return findChild(card, "bookCover") }
    function title(card) { return findChild(card, "bookTitle") }
    function author(card) { return findChild(card, "bookAuthor") }
    function ring(card) { return findChild(card, "focusRing") }
    function detailsOpen(card) { return findChild(card, "detailsLoader").active }
    function closeDetails(card) {
        const loader = findChild(card, "detailsLoader")
        loader.item.close()
        tryVerify(() => !loader.active)
    }
    // A point of the card's cover, in the card's coordinates.
    function coverPoint(card, fx, fy) {
        const c = cover(card)
        return c.mapToItem(card, c.width * fx, c.height * fy)
    }

    function test_layoutAt140() {
        const card = make()
        const c = cover(card)
        compare(c.width, 140)
        compare(c.height, 201)
        const origin = c.mapToItem(card, 0, 0)
        compare(origin.x, 0)
        compare(origin.y, 0)
        const a = author(card)
        const t = title(card)
        compare(a.mapToItem(card, 0, 0).y, 201 + 8)
        compare(a.width, 140)
        compare(t.mapToItem(card, 0, 0).y, 201 + 8 + a.height + 4)
        compare(t.height, 34)
        compare(t.width, 140)
        compare(card.implicitHeight, 201 + 8 + a.implicitHeight + 4 + t.implicitHeight)
    }

    function test_leftInset() {
        const card = createTemporaryObject(cardComponent, testCase, Object.assign(book({}), { leftInset: 24 }))
        const c = cover(card)
        compare(c.mapToItem(card, 0, 0).x, 24)
        compare(c.width, 116)
        compare(c.height, Math.round(116 * 1.4375))
        const r = ring(card)
        compare(r.x, 20)
        compare(r.y, -4)
        compare(r.width, 116 + 8)
        compare(r.height, c.height + 8)
        compare(title(card).mapToItem(card, 0, 0).x, 24)
        compare(author(card).mapToItem(card, 0, 0).y, c.height + 8)
        compare(card.implicitHeight, c.height + 8 + author(card).implicitHeight + 4 + title(card).implicitHeight)
        // Changed later, the cover and the ring follow.
        card.leftInset = 40
        tryCompare(c, "width", 100)
        tryCompare(c, "height", 144)
        compare(c.mapToItem(card, 0, 0).x, 40)
        compare(r.x, 36)
        compare(r.height, 152)
    }

    function test_focusRing() {
        const card = make()
        const r = ring(card)
        verify(!r.visible)
        card.keyboardFocused = true
        verify(r.visible)
        compare(r.border.width, 4)
        compare(r.radius, 14)
        compare(r.color, Qt.rgba(0, 0, 0, 0))
        compare(r.border.color, cover(card).ThemeScope.color.focusRing)
        compare(r.x, -4)
        compare(r.y, -4)
        compare(r.width, 148)
        compare(r.height, 209)
        // Drawn over the column, outside the cover that clips its own children.
        verify(r.parent === card)
        let ringAt = -1, columnAt = -1
        for (let i = 0; i < card.children.length; ++i) {
            if (card.children[i] === r)
                ringAt = i
            if (card.children[i] === cover(card).parent)
                columnAt = i
        }
        verify(columnAt >= 0 && ringAt > columnAt)
        card.keyboardFocused = false
        verify(!r.visible)
    }

    function test_title_data() {
        return [
            { tag: "short", text: "Dune", lines: 1, truncated: false },
            { tag: "two lines", text: "The Left Hand of Darkness", lines: 2, truncated: false },
            { tag: "long", text: "A Very Long Title That Goes On And On Past Any Two Lines Of A Card", lines: 2, truncated: true },
            { tag: "one long word", text: "Honorificabilitudinitatibusfloccinaucinihilipilification", lines: 2, truncated: true },
        ]
    }
    function test_title(data) {
        const card = make({ title: data.text })
        const t = title(card)
        compare(t.lineCount, data.lines)
        compare(t.truncated, data.truncated)
        verify(t.contentWidth <= t.width)
        // The box keeps room for two lines; the text sits at its top.
        compare(t.height, 34)
        compare(t.verticalAlignment, Text.AlignTop)
        compare(t.elide, Text.ElideRight)
        compare(t.implicitHeight > 17 + 5, data.lines === 2)
    }

    function test_authorLine() {
        const longer = make({ authorName: "Ann Author, Bob Writer, Carla Poet and Dmitri Novelist" })
        const a = author(longer)
        compare(a.lineCount, 1)
        verify(a.truncated)
        compare(a.color, a.ThemeScope.color.textMutedReadable)
        const titleY = title(longer).mapToItem(longer, 0, 0).y
        const none = make({ authorName: "" })
        compare(title(none).mapToItem(none, 0, 0).y, titleY)
        compare(none.Accessible.name, "The Book")
        compare(longer.Accessible.name, "The Book by Ann Author, Bob Writer, Carla Poet and Dmitri Novelist")
    }

    function test_markupShownLiterally() {
        const markup = "<b>Bold</b> &amp; <i>it</i>"
        // Wide enough for one line, so the widths compare.
        const card = make({ title: markup, authorName: "<u>Ann</u>" })
        card.width = 400
        waitForItemPolished(cover(card).parent)
        const t = title(card)
        compare(t.lineCount, 1)
        compare(t.text, markup)
        compare(t.textFormat, Text.PlainText)
        compare(author(card).textFormat, Text.PlainText)
        const plain = createTemporaryObject(plainTitle, testCase, { text: markup })
        const styled = createTemporaryObject(plainTitle, testCase, { text: markup, textFormat: Text.StyledText })
        verify(styled.contentWidth < plain.contentWidth)
        compare(t.contentWidth, plain.contentWidth)
    }

    function test_tapsOpenDetails_data() {
        return [
            { tag: "cover", target: "cover" },
            { tag: "title", target: "title" },
        ]
    }
    function test_tapsOpenDetails(data) {
        const card = make()
        verify(!detailsOpen(card))
        if (data.target === "cover") {
            const p = coverPoint(card, 0.5, 0.5)
            mouseClick(card, p.x, p.y)
        } else {
            mouseClick(title(card), 10, 5)
        }
        verify(detailsOpen(card))
        closeDetails(card)
    }

    function test_authorTakesNoTap() {
        const card = make()
        mouseClick(author(card), 10, 5)
        verify(!detailsOpen(card))
    }

    function test_hoverDimsOnlyTheCover() {
        const card = make()
        const c = cover(card)
        const p = coverPoint(card, 0.5, 0.5)
        mouseMove(card, p.x, p.y)
        tryVerify(() => c.dimmed)
        const a = author(card).mapToItem(card, 10, 5)
        mouseMove(card, a.x, a.y)
        tryVerify(() => !c.dimmed)
        const t = title(card).mapToItem(card, 10, 5)
        mouseMove(card, t.x, t.y)
        wait(20)
        verify(!c.dimmed)
        mouseMove(testCase, 790, 590)
    }

    function test_shadedWhileABadgeShows() {
        const card = make({ isDownloaded: true })
        const badges = findChild(card, "coverBadges")
        compare(badges.corner, "")
        verify(!cover(card).shaded)
        card.isDownloaded = false
        compare(badges.corner, "download")
        verify(cover(card).shaded)
        card.downloading = true
        verify(cover(card).shaded)
    }

    function test_downloadBadgeKeepsItsClick() {
        const card = make({ isDownloaded: false })
        spy.clear()
        spy.target = card
        spy.signalName = "downloadBook"
        const p = coverPoint(card, 1, 0)
        mouseClick(card, p.x - 12, p.y + 12)
        compare(spy.count, 1)
        verify(!detailsOpen(card))
    }

    function test_expiredBadgeOpensDetails() {
        const card = make({ isDownloaded: false, expires_at: "2001-02-03T04:05:06Z" })
        compare(findChild(card, "coverBadges").corner, "expired")
        spy.clear()
        spy.target = card
        spy.signalName = "downloadBook"
        const p = coverPoint(card, 1, 0)
        mouseClick(card, p.x - 12, p.y + 12)
        compare(spy.count, 0)
        verify(detailsOpen(card))
        closeDetails(card)
    }

    function test_coverBindings() {
        ImageRequests.clear()
        const card = make({ coverUrl: "covers/c1.jpg", blurhash: "LEHV6nWB2yk8", isArticle: true })
        const c = cover(card)
        compare(c.coverUrl, "covers/c1.jpg")
        tryVerify(() => ImageRequests.requests().some(r => r.provider === "cached" && r.id.indexOf("covers/c1.jpg") >= 0))
        compare(c.blurhash, "LEHV6nWB2yk8")
        verify(c.article)
        card.isArticle = false
        verify(!c.article)
    }
}
