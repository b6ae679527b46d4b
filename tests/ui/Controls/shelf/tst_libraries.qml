import QtQuick
import QtTest
import PaperloomTest
import Controls

// The library lists: the logo's placeholder and its decoding size, the
// access badge, the library card and the lending book item, with held
// Return and Enter counted once.
TestCase {
    id: testCase
    name: "Libraries"
    width: 900
    height: 800
    visible: true
    when: windowShown

    Component { id: logoComponent; LibraryLogo {} }
    Component { id: accessComponent; LibraryAccess {} }
    Component { id: cardComponent; LibraryCard { name: "City Library" } }
    Component { id: bookComponent; LendingBookItem { title: "Dune"; authorName: "Frank Herbert" } }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function recorded(id) {
        return ImageRequests.requests().filter(r => r.id === id)
    }

    function test_logoWaitsForASize() {
        ImageRequests.clear()
        const logo = createTemporaryObject(logoComponent, testCase,
                                           { width: 0, height: 0, source: "image://recording/logo/wait" })
        wait(100)
        compare(recorded("logo/wait").length, 0)
        verify(findChild(logo, "libraryLogoIcon").visible)
        logo.width = 96
        logo.height = 96
        tryVerify(() => recorded("logo/wait").length === 1)
        const request = recorded("logo/wait")[0]
        compare(request.width, Math.ceil(96 * Screen.devicePixelRatio))
        compare(request.height, Math.ceil(96 * Screen.devicePixelRatio))
        tryVerify(() => !findChild(logo, "libraryLogoIcon").visible)
        compare(recorded("logo/wait").length, 1)   // once, at its size
    }

    function test_logoPlaceholder_data() {
        return [
            { tag: "empty", source: "", width: 96, icon: -1 },
            { tag: "unloadable", source: "file:///nonexistent/logo.png", width: 96, icon: -1 },
            { tag: "64 wide", source: "", width: 64, icon: 32 },
            { tag: "75 wide", source: "", width: 75, icon: 37 }
        ]
    }
    function test_logoPlaceholder(data) {
        const logo = createTemporaryObject(logoComponent, testCase,
                                           { width: data.width, height: 96, source: data.source })
        const icon = findChild(logo, "libraryLogoIcon")
        wait(100)
        verify(icon.visible)
        if (data.icon > 0)
            compare(icon.sourceSize.width, data.icon)
        verify(logo.Accessible.ignored)
    }

    function test_access_data() {
        return [
            { tag: "public", type: "public", label: "Public", icon: "user-solid" },
            { tag: "invitation", type: "invitation", label: "Invitation", icon: "sign-in-alt-solid" },
            { tag: "subscription", type: "subscription", label: "Subscription", icon: "lock-alt-solid" },
            { tag: "private", type: "private", label: "Private", icon: "lock-alt-solid" },
            { tag: "unknown", type: "club", label: "Private", icon: "lock-alt-solid" },
            { tag: "empty", type: "", label: "Private", icon: "lock-alt-solid" }
        ]
    }
    function test_access(data) {
        const badge = createTemporaryObject(accessComponent, testCase, { type: data.type })
        compare(badge.label, data.label)
        compare(badge.Accessible.name, data.label)
        compare(badge.Accessible.description, badge.explanation)
        compare(badge.height, 24)
        verify(String(findChild(badge, "libraryAccessIcon").source).endsWith(data.icon + ".svg"))
        // "private" takes the danger colour; unknown kinds read as it does.
        const privateBadge = createTemporaryObject(accessComponent, testCase, { type: "private" })
        if (data.label === "Private") {
            compare(badge.explanation, privateBadge.explanation)
            compare(badge.tint, privateBadge.tint)
        } else {
            verify(badge.tint !== privateBadge.tint)
        }
    }

    function test_cardCount_data() {
        return [
            { tag: "none", count: 0, shown: false, description: "Public" },
            { tag: "one", count: 1, shown: true, text: "1 book", description: "Public, 1 book" },
            { tag: "grouped", count: 1520, shown: true, text: "1,520 books", description: "Public, 1,520 books" }
        ]
    }
    function test_cardCount(data) {
        const card = createTemporaryObject(cardComponent, testCase, { bookCount: data.count })
        const count = findChild(card, "libraryBookCount")
        compare(count.visible, data.shown)
        if (data.shown)
            compare(count.text, data.text)
        compare(card.Accessible.description, data.description)
    }

    function test_cardEnter_data() {
        return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }]
    }
    function test_cardEnter(data) {
        const card = createTemporaryObject(cardComponent, testCase)
        const clicked = spy(card, "clicked")
        card.forceActiveFocus()
        keyClick(data.key)
        compare(clicked.count, 1)
        keyClick(data.key)
        compare(clicked.count, 2)
        mouseClick(card)
        compare(clicked.count, 3)
    }

    function test_cardNamePlain() {
        const card = createTemporaryObject(cardComponent, testCase, { name: "<b>Club</b>" })
        const name = findChild(card, "libraryName")
        compare(name.text, "<b>Club</b>")
        compare(name.textFormat, Text.PlainText)
    }

    function test_lendingBookEnter_data() {
        return [{ tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter }]
    }
    function test_lendingBookEnter(data) {
        const item = createTemporaryObject(bookComponent, testCase)
        const clicked = spy(item, "clicked")
        const pressed = spy(item, "pressed")
        keyClick(data.key)
        compare(clicked.count, 0)   // not focused: nothing
        item.forceActiveFocus()
        keyClick(data.key)
        compare(clicked.count, 1)
        compare(pressed.count, 0)
    }

    function test_lendingBookGeometry() {
        const item = createTemporaryObject(bookComponent, testCase, { width: 164, gap: 24 })
        compare(item.implicitWidth, 164)
        const cover = findChild(item, "bookCover")
        compare(cover.mapToItem(item, 0, 0).x, 24)
        compare(cover.width, 140)
        compare(cover.height, 201)
        compare(item.implicitHeight, 201 + 8 + 15 + 4 + 17)
        compare(item.Accessible.name, "Dune by Frank Herbert")
        item.authorName = ""
        compare(item.Accessible.name, "Dune")
        // A title holding a placeholder stays as written.
        item.title = "Dune %2"
        item.authorName = "Frank Herbert"
        compare(item.Accessible.name, "Dune %2 by Frank Herbert")
        const clicked = spy(item, "clicked")
        mouseClick(item, 10, 50)   // the gap before the cover
        compare(clicked.count, 1)
    }

    function test_lendingBookTitlePlain() {
        const item = createTemporaryObject(bookComponent, testCase, { title: "<i>Dune</i>" })
        const title = findChild(item, "bookTitle")
        compare(title.text, "<i>Dune</i>")
        compare(title.textFormat, Text.PlainText)
    }
}
