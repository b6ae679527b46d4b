import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "HighlightCard"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        HighlightCard {
            width: 600
            localId: 1; remoteId: 2; quoteText: "A short quote"; quoteImageUrl: ""
            quoteImageWidth: 0; quoteImageHeight: 0; isAreaHighlight: false; note: ""
            color: "#fed000"; tags: []; addedAt: Date.now() - 5000; shareUrl: ""; openUrl: ""
            bookTitle: "Title"; bookAuthor: "Author"; bookCoverUrl: ""; bookBlurhash: ""
            bookIsArticle: false
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function make(props) {
        const card = createTemporaryObject(cardComponent, testCase, props || {})
        waitForRendering(card)
        return card
    }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function test_sizes() {
        const card = make()
        const cover = findChild(card, "highlightCover")
        compare(cover.width, Theme.size.highlightCover)
        compare(cover.height, Math.floor(Theme.size.highlightCover * Theme.size.coverAspect + 0.5))
        verify(card.implicitHeight >= cover.height + 2 * Theme.spacing.l)
    }

    function test_markupShownAsText() {
        const card = make({ bookTitle: "<b>Bold</b> & <img src='http://127.0.0.1:1/x.png'>",
                            quoteText: "<i>quote</i>", note: "<u>note</u>" })
        const title = findChild(card, "highlightBookTitle")
        compare(title.textFormat, Text.PlainText)
        compare(title.text, "<b>Bold</b> & <img src='http://127.0.0.1:1/x.png'>")
        compare(findChild(card, "highlightQuote").textFormat, Text.PlainText)
        compare(findChild(card, "highlightNoteText").textFormat, Text.PlainText)
    }

    function test_titleAtMostThreeLines() {
        const card = make({ bookTitle: "word ".repeat(200) })
        const title = findChild(card, "highlightBookTitle")
        compare(title.maximumLineCount, 3)
        verify(title.truncated)
        verify(title.lineCount <= 3)
    }

    function test_emptyPartsTakeNoRoom() {
        const card = make({ bookAuthor: "" })
        // The author's line has no name of its own: it follows the title.
        const author = findChild(card, "highlightBookTitle").parent.children[1]
        compare(author.text, "")
        verify(!author.visible)
        verify(!findChild(card, "highlightTags").visible)
        verify(!findChild(card, "highlightNote").visible)
        const withNote = make({ note: "n", tags: ["a", "bb"] })
        verify(findChild(withNote, "highlightNote").visible)
        verify(findChild(withNote, "highlightTags").visible)
    }

    function test_tags() {
        const card = make({ tags: ["one", "three", "averyveryverylongtag".repeat(20)] })
        const clicked = spy(card, "tagClicked")
        const one = findChild(card, "highlightTag:one")
        verify(one)
        compare(one.textColor, Theme.tagColor("one"))
        mouseClick(one)
        compare(clicked.count, 1)
        compare(clicked.signalArguments[0][0], "one")
        const longTag = findChild(card, "highlightTag:" + "averyveryverylongtag".repeat(20))
        compare(longTag.width, findChild(card, "highlightTags").width)
        const opened = spy(card, "openRequested")
        mouseClick(findChild(card, "highlightTime"))
        compare(opened.count, 0)
        compare(clicked.count, 1)
    }

    function test_areaPictureKeepsStoredSize() {
        const card = make({ isAreaHighlight: true, quoteImageUrl: "image://recording/area", quoteImageWidth: 4000,
                            quoteImageHeight: 2000 })
        const img = findChild(card, "highlightQuoteImage")
        verify(img.width < 4000)
        compare(img.height, img.width / 2)
        compare(findChild(card, "highlightBar").height, img.height)
        verify(!findChild(card, "highlightQuote").visible)
        card.quoteImageWidth = 40
        card.quoteImageHeight = 20
        compare(img.width, 40)
        compare(img.height, 20)
        const text = make({ quoteImageUrl: "image://recording/never" })
        compare(String(findChild(text, "highlightQuoteImage").source), "")
    }

    function openMenu(card) {
        const button = findChild(card, "highlightMenuButton")
        mouseClick(button)
        const menu = findChild(card, "highlightMenu")
        tryCompare(menu, "opened", true)
        return menu
    }

    function test_menuToggles() {
        const card = make()
        const button = findChild(card, "highlightMenuButton")
        const menu = openMenu(card)
        compare(button.icon.color, card.ThemeScope.color.accent)
        mouseClick(button)
        tryCompare(menu, "opened", false)
        mouseClick(button)
        tryCompare(menu, "opened", true)
        mouseClick(card, 5, card.height - 5)  // elsewhere
        tryCompare(menu, "opened", false)
    }

    function test_menuItemsByAddress_data() {
        return [
            { tag: "both", share: "https://x/s", open: "https://x/o", shown: 5 },
            { tag: "no open url", share: "https://x/s", open: "", shown: 4 },
            { tag: "neither", share: "", open: "", shown: 3 },
        ]
    }

    function test_menuItemsByAddress(data) {
        const card = make({ shareUrl: data.share, openUrl: data.open })
        openMenu(card)
        const names = ["highlightCopy", "highlightCopyLink", "highlightEditTags", "highlightOpenQuote", "highlightDelete"]
        let shown = 0
        for (const n of names) {
            const item = findChild(card, n)
            if (item.visible) {
                ++shown
                verify(item.height > 0)
            } else {
                compare(item.height, 0)
            }
        }
        compare(shown, data.shown)
    }

    function test_copyRules_data() {
        return [
            { tag: "text", area: false, quote: "q", share: "https://s", enabled: true },
            { tag: "area with share", area: true, quote: "", share: "https://s", enabled: true },
            { tag: "area without share", area: true, quote: "q", share: "", enabled: true },
            { tag: "nothing", area: false, quote: "", share: "", enabled: false },
        ]
    }

    function test_copyRules(data) {
        const card = make({ isAreaHighlight: data.area, quoteText: data.quote, shareUrl: data.share })
        compare(findChild(card, "highlightCopy").enabled, data.enabled)
    }

    // What reaches the clipboard, read back by pasting.
    TextEdit { id: sink; visible: false }

    function clipboardText() {
        sink.text = ""
        sink.paste()
        return sink.text
    }

    function test_copyTakes_data() {
        return [
            { tag: "text highlight copies its quote", area: false, quote: "the quote", share: "https://x/s", open: "", item: "highlightCopy", want: "the quote" },
            { tag: "area with share copies the address", area: true, quote: "", share: "https://x/s", open: "", item: "highlightCopy", want: "https://x/s" },
            { tag: "area without share copies the quote", area: true, quote: "area words", share: "", open: "", item: "highlightCopy", want: "area words" },
            { tag: "copy link", area: false, quote: "q", share: "", open: "https://x/open", item: "highlightCopyLink", want: "https://x/open" },
        ]
    }

    function test_copyTakes(data) {
        const card = make({ isAreaHighlight: data.area, quoteText: data.quote, shareUrl: data.share, openUrl: data.open })
        sink.text = "before"
        sink.selectAll()
        sink.copy()
        openMenu(card)
        mouseClick(findChild(card, data.item))
        compare(clipboardText(), data.want)
        tryCompare(findChild(card, "highlightMenu"), "opened", false)
    }

    function test_signals() {
        const card = make({ note: "my note" })
        const note = spy(card, "noteEditRequested")
        const open = spy(card, "openRequested")
        const tags = spy(card, "tagsEditRequested")
        const del = spy(card, "deleteRequested")
        mouseClick(findChild(card, "highlightNoteButton"))
        mouseClick(findChild(card, "highlightNoteText"))
        compare(note.count, 2)
        mouseClick(findChild(card, "highlightQuote"))
        mouseClick(findChild(card, "highlightCover"))
        compare(open.count, 2)
        openMenu(card)
        mouseClick(findChild(card, "highlightEditTags"))
        compare(tags.count, 1)
        openMenu(card)
        mouseClick(findChild(card, "highlightDelete"))
        compare(del.count, 1)
    }

    function test_accessibleName() {
        compare(make().Accessible.name, "A short quote")
        compare(make({ isAreaHighlight: true }).Accessible.name, "Title")
    }
}
