import QtQuick
import QtQuick.Controls
import QtTest
import Network
import Pages
import PaperloomDesktop
import PaperloomTest
import PagesTest
import Core

// The libraries section and its list of libraries against the fake service
// through the real lending objects: the tab decision, joining and leaving
// with their notices, the dialogs, and a join answered after its page went.
TestCase {
    id: testCase
    name: "LibrariesSection"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    FakeServer { id: fake }
    LendingSeed { id: seed }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        LendingLibraries { id: serviceLibraries }
        LendingBooks { id: serviceBooks }
        BooksSearch { id: serviceSearch }
    }

    Component {
        id: sectionComponent
        LibrariesPage {
            width: testCase.width
            height: testCase.height
            lendingLibraries: serviceLibraries
            lendingBooks: serviceBooks
            booksSearch: serviceSearch
            active: true
            Component.onCompleted: testCase.sections.push(this)
        }
    }

    // Every signal of the section in the order it came, with its text.
    Component {
        id: recorderComponent
        QtObject {
            property var section
            property var events: []
            property var notices: []
            readonly property Connections c: Connections {
                target: section
                function onMembershipsChanged() { events = events.concat(["memberships"]) }
                function onLoansChanged() { events = events.concat(["loans"]) }
                function onNotify(text) { events = events.concat(["notify"]); notices = notices.concat([text]) }
                function onSignInRequested() { events = events.concat(["signIn"]) }
            }
        }
    }

    function initTestCase() {
        // The capabilities look at the network once, with a warning on a
        // machine without a network backend.
        verify(AppCapabilities.apiUrl.toString() !== "")
    }

    // Sections made by a test; their pages are closed before the section
    // goes, as in the program, where the section outlives its pages.
    property var sections: []

    function cleanup() {
        // Rows and books still arriving are made first: a page torn down
        // while its rows are being made can crash in Qt's layouts.
        if (sections.length > 0)
            wait(300)
        for (const section of sections) {
            if (section)
                section.showList()
        }
        sections = []
        wait(20)
    }

    function init() {
        failOnWarning(/.?/)
        fake.reset()
        seed.seed(fake, true)
        OpenedUrls.clear()
    }

    function makeSection(props) {
        const section = createTemporaryObject(sectionComponent, testCase, props || {})
        verify(section)
        const recorder = createTemporaryObject(recorderComponent, testCase, { section: section })
        return [section, recorder]
    }

    function list(section) {
        return findChild(section, "librariesView").parent.parent === undefined ? null : section
    }

    function librariesList(section) {
        const stack = findChild(section, "librariesStack")
        return stack.get(0)
    }

    function membershipRequests() {
        return fake.bodies("POST", "lending/libraries/search").filter(b => b.query && b.query.membership === true).length
    }

    function card(section, name) {
        return findChild(librariesList(section), "library:" + name)
    }

    function waitForCard(section, name) {
        tryVerify(() => card(section, name) !== null && card(section, name).visible, 5000, "card " + name)
        return card(section, name)
    }

    function test_tabDecision_data() {
        return [
            { tag: "own libraries", joinedTown: true, guest: false, tab: "my", pills: ["my", "browse"], cards: ["Town Library", "Reading Club"] },
            { tag: "empty own list", joinedTown: false, guest: false, tab: "browse", pills: ["browse"], cards: ["Town Library", "Reading Club", "Press Shelf", "Guild Archive"] },
            { tag: "guest", joinedTown: true, guest: true, tab: "browse", pills: ["browse"], cards: ["Town Library", "Guild Archive"] }
        ]
    }

    function test_tabDecision(data) {
        if (!data.joinedTown)
            fake.setCollection("lending/libraries", [seed.town, Object.assign({}, seed.club, { invited: false }), seed.press, seed.guild])
        else
            seed.seed(fake, true)
        const [section] = makeSection({ guest: data.guest })
        const page = librariesList(section)
        tryCompare(page, "tab", data.tab, 5000)
        for (const name of data.cards)
            waitForCard(section, name)
        const pills = findChild(page, "librariesTabs")
        verify(pills.visible)
        compare(pills.items.map(i => i.value), data.pills)
        compare(membershipRequests(), data.guest ? 0 : 1)
        verify(!findChild(page, "noLibraries").visible)
    }

    function test_ownListFailingOffline() {
        fake.fail("POST", "lending/libraries/search")
        const [section] = makeSection()
        const page = librariesList(section)
        tryCompare(page, "tab", "browse", 5000)
        const problem = findChild(page, "librariesProblem")
        tryVerify(() => problem.visible, 5000)
        verify(problem.offline)
        compare(findChild(page, "librariesTabs").items.length, 1)
        const asked = membershipRequests()
        verify(asked >= 1)
        fake.clearOverrides()
        mouseClick(findChild(problem, "retryButton"))
        waitForCard(section, "Press Shelf")
        verify(!problem.visible)
        // The user's own list is never asked again on this page.
        compare(membershipRequests(), asked)
        compare(findChild(page, "librariesTabs").items.map(i => i.value), ["browse"])
    }

    function test_guestJoinGetsSignIn() {
        const [section, recorder] = makeSection({ guest: true })
        const club = waitForCard(section, "Reading Club")
        mouseClick(club)
        const dialog = findChild(section, "signInRequiredDialog")
        tryCompare(dialog, "opened", true)
        verify(!findChild(section, "joinLibraryDialog").visible)
        mouseClick(findChild(dialog.contentItem, "signInToBorrow"))
        tryCompare(dialog, "visible", false)
        compare(recorder.events, ["signIn"])
        compare(fake.requestCount("POST", "lending/libraries/*/membership"), 0)
    }

    function test_joinFromListOpensLibrary() {
        seed.seed(fake, false)
        fake.setCollection("lending/libraries", [seed.town, Object.assign({}, seed.club, { invited: false }), seed.press, seed.guild])
        const [section, recorder] = makeSection()
        const page = librariesList(section)
        tryCompare(page, "tab", "browse", 5000)
        mouseClick(waitForCard(section, "Reading Club"))
        const dialog = findChild(section, "joinLibraryDialog")
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog.contentItem, "joinLibraryText").text, "Do you want to join Reading Club?")
        mouseClick(findChild(dialog.contentItem, "joinLibraryAccept"))
        tryCompare(section, "depth", 2, 5000)
        verify(section.joined(seed.club))
        compare(recorder.events, ["memberships"])
        compare(fake.requestCount("POST", "lending/libraries/club/membership"), 1)
        // The user's list, loaded empty before, loads again and gains the pill.
        tryVerify(() => findChild(page, "librariesTabs").items.length === 2, 5000)
        compare(page.tab, "browse")
    }

    function test_joinFromSidebarNotifies() {
        const [section, recorder] = makeSection()
        const page = librariesList(section)
        tryCompare(page, "tab", "my", 5000)
        section.join(seed.guild, null)
        const dialog = findChild(section, "joinLibraryDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "joinLibraryAccept"))
        tryCompare(recorder, "notices", ["You joined Guild Archive."], 5000)
        compare(recorder.events, ["memberships", "notify"])
        compare(section.depth, 1)
    }

    function test_joinRefused_data() {
        return [
            { tag: "refused", offline: false, notice: "You couldn't join Guild Archive. Ask the library's administrator for access." },
            { tag: "offline", offline: true, notice: "You're offline. Check your connection and try again." }
        ]
    }

    function test_joinRefused(data) {
        if (data.offline)
            fake.fail("POST", "lending/libraries/*/membership")
        else
            fake.refuse("POST", "lending/libraries/*/membership", 403, "forbidden", "")
        const [section, recorder] = makeSection()
        let continued = false
        section.join(seed.guild, function () { continued = true }, librariesList(section))
        const dialog = findChild(section, "joinLibraryDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "joinLibraryAccept"))
        tryCompare(recorder, "notices", [data.notice], 5000)
        verify(!continued)
        verify(!section.joined(seed.guild))
        compare(section._joining, null)
    }

    function test_leaveOrderAndNotice() {
        const [section, recorder] = makeSection()
        tryCompare(librariesList(section), "tab", "my", 5000)
        const town = Object.assign({}, seed.town, { joined: true })
        verify(section.joined(town))
        section.leave(town)
        const dialog = findChild(section, "leaveLibraryDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.footer, "acceptButton"))
        tryCompare(recorder, "events", ["memberships", "loans", "notify"], 5000)
        compare(recorder.notices, ["You left Town Library."])
        // The overlay wins over the record that still says joined.
        verify(!section.joined(town))
    }

    function test_leaveEscapesName() {
        const [section] = makeSection()
        section.leave({ slug: "x", name: "<b>Bold</b> & Co" })
        const dialog = findChild(section, "leaveLibraryDialog")
        verify(dialog.mainText.indexOf("&lt;b&gt;Bold&lt;/b&gt; &amp; Co") >= 0, dialog.mainText)
        dialog.close()
    }

    function test_notLeftOnlyForDialogLibrary() {
        fake.refuse("DELETE", "lending/libraries/*/membership", 500, "oops", "")
        const [section, recorder] = makeSection()
        section.leave(seed.town)
        findChild(section, "leaveLibraryDialog").close()
        serviceLibraries.leave("club")
        serviceLibraries.leave("town")
        tryCompare(recorder, "notices", ["You couldn't leave Town Library. Try again in a moment."], 5000)
        wait(100)
        compare(recorder.notices.length, 1)
    }

    // Back from a book page while its join is pending: the join counts, but
    // nothing is borrowed and no notice is given.
    function test_joinAnsweredAfterPagePopped() {
        const [section, recorder] = makeSection()
        tryCompare(librariesList(section), "tab", "my", 5000)
        fake.delay("POST", "lending/libraries/*/membership", 400)
        const book = seed.book(104, "Gulls")
        section.openBook(book, seed.club)
        compare(section.depth, 2)
        const stack = findChild(section, "librariesStack")
        const bookPage = stack.currentItem
        mouseClick(findChild(bookPage, "borrowButton"))
        const dialog = findChild(section, "joinLibraryDialog")
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog.contentItem, "joinLibraryText").text, "Do you want to join Reading Club and borrow “Gulls”?")
        mouseClick(findChild(dialog.contentItem, "joinLibraryAccept"))
        section.back()
        compare(section.depth, 1)
        tryVerify(() => section.joined(seed.club), 5000)
        wait(200)
        compare(fake.requestCount("POST", "lending/books/*/loans"), 0)
        compare(recorder.notices, [])
        compare(section._joining, null)
    }

    // A library's name and a book's title go into the question as written,
    // placeholders and all.
    function test_joinQuestionTakesNamesAsWritten() {
        const [section, recorder] = makeSection()
        const library = Object.assign({}, seed.club, { name: "Club %1" })
        section.joinToBorrow(library, seed.book(105, "Gulls %1"), null)
        const dialog = findChild(section, "joinLibraryDialog")
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog.contentItem, "joinLibraryText").text,
                "Do you want to join Club %1 and borrow \u201cGulls %1\u201d?")
        dialog.close()
    }

    function test_secondJoinReplacesFirst() {
        const [section, recorder] = makeSection()
        fake.delay("POST", "lending/libraries/guild/membership", 300)
        section.join(seed.guild, null)
        mouseClick(findChild(findChild(section, "joinLibraryDialog").contentItem, "joinLibraryAccept"))
        section.join(seed.club, null)
        mouseClick(findChild(findChild(section, "joinLibraryDialog").contentItem, "joinLibraryAccept"))
        tryCompare(recorder, "notices", ["You joined Reading Club."], 5000)
        tryVerify(() => section.joined(seed.guild), 5000)
        wait(100)
        compare(recorder.notices, ["You joined Reading Club."])
    }

    function test_navigation() {
        const [section] = makeSection()
        section.back()
        section.showList()
        compare(section.depth, 1)
        section.openLibrary(seed.town)
        section.openBook(seed.book(101, "Tides"), seed.town)
        compare(section.depth, 3)
        // The pages outlive a collection of garbage while they are shown.
        gc()
        wait(50)
        compare(findChild(section, "librariesStack").get(1).library.slug, "town")
        compare(findChild(section, "librariesStack").currentItem.bookId, 101)
        section.openBookById(103)
        compare(section.depth, 2)
        const page = findChild(section, "librariesStack").currentItem
        compare(page.bookId, 103)
        compare(page.book, null)
        section.showList()
        compare(section.depth, 1)
    }

    function test_accessDialog_data() {
        return [
            { tag: "private", library: "Guild Archive", text: "Not authorized. Please contact your library administrator.", subscribe: false, close: "OK" },
            { tag: "subscription", library: "Press Shelf", text: "Only its members and readers with a subscription can browse this library. Subscribe on the web, or ask your organization's administrator for access.", subscribe: true, close: "Close" }
        ]
    }

    function test_accessDialog(data) {
        seed.seed(fake, false)
        const [section] = makeSection()
        tryVerify(() => librariesList(section).tab !== "", 5000)
        librariesList(section).showTab("browse")
        mouseClick(waitForCard(section, data.library))
        const dialog = findChild(librariesList(section), "libraryAccessDialog")
        tryCompare(dialog, "opened", true)
        compare(findChild(dialog.contentItem, "libraryAccessText").text, data.text)
        const subscribe = findChild(dialog.contentItem, "subscribeOnWeb")
        compare(subscribe.visible, data.subscribe)
        compare(findChild(dialog.contentItem, "libraryAccessClose").text, data.close)
        if (data.subscribe) {
            mouseClick(subscribe)
            tryCompare(dialog, "visible", false)
            compare(OpenedUrls.count, 1)
            // The opened URL, as text, shows its spaces undone.
            verify(OpenedUrls.list[0].endsWith("/libraries/press %26 co%2Fx/join"), OpenedUrls.list[0])
            verify(OpenedUrls.list[0].indexOf("/api") < 0, OpenedUrls.list[0])
        } else {
            dialog.close()
        }
        compare(fake.requestCount("POST", "lending/libraries/*/membership"), 0)
    }

    function test_joinAddress_data() {
        return [
            { tag: "final /api/", api: "https://paperloom.example/api/", slug: "town", address: "https://paperloom.example/libraries/town/join" },
            { tag: "final /api", api: "https://paperloom.example/api", slug: "town", address: "https://paperloom.example/libraries/town/join" },
            { tag: "neither", api: "https://paperloom.example/v2", slug: "town", address: "https://paperloom.example/v2/libraries/town/join" },
            { tag: "api inside", api: "https://api.example/apis", slug: "a", address: "https://api.example/apis/libraries/a/join" },
            { tag: "escaped slug", api: "https://p.example/api/", slug: "a b/ç?&", address: "https://p.example/libraries/a%20b%2F%C3%A7%3F%26/join" },
            { tag: "kept marks", api: "https://p.example/api/", slug: "a-b_c.d!~*'()", address: "https://p.example/libraries/a-b_c.d!~*'()/join" }
        ]
    }

    function test_joinAddress(data) {
        const [section] = makeSection({ guest: true })
        compare(librariesList(section).joinAddress(data.slug, data.api), data.address)
    }

    function test_footerRetry() {
        seed.seed(fake, false)
        const many = []
        for (let i = 0; i < 30; ++i)
            many.push({ id: 100 + i, slug: "lib" + i, name: "Library " + i, type: "public", can_join: true })
        fake.setCollection("lending/libraries", many)
        const [section] = makeSection()
        const page = librariesList(section)
        tryCompare(page, "tab", "browse", 5000)
        waitForCard(section, "Library 0")
        fake.fail("POST", "lending/libraries/search")
        const grid = findChild(page, "librariesView")
        grid.positionViewAtEnd()
        tryVerify(() => page.shown.failed, 5000)
        const retry = findChild(grid, "librariesRetry")
        verify(retry.visible)
        compare(retry.text, "You're offline. Try Again")
        fake.clearOverrides()
        mouseClick(retry)
        tryCompare(page.shown, "count", 30, 5000)
    }
}
