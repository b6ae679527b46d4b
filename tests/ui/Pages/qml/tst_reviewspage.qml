import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import Controls
import PagesTest

// The reviews page over the real list model: online against the fake
// service through the real service objects, offline against the real
// DataStore; the reviews sync is a recording stand-in.
TestCase {
    id: testCase
    name: "ReviewsPage"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    readonly property int user: 8

    FakeServer {
        id: fake
    }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        LibraryReviews {
            id: serviceReviews
        }
        BooksSearch {
            id: serviceSearch
        }
    }

    // What the page asks of the reviews sync.
    Component {
        id: syncComponent
        QtObject {
            property var synced: []
            property int sends: 0
            function syncBooks(ids) {
                synced = synced.concat([Array.from(ids)])
            }
            function sendPending() {
                sends = sends + 1
            }
        }
    }

    Component {
        id: bookCard
        BookItem {
            isForExport: false
        }
    }

    Component {
        id: pageComponent
        ReviewsPage {
            width: testCase.width
            height: testCase.height
            libraryReviews: serviceReviews
            booksSearch: serviceSearch
            bookDelegate: bookCard
        }
    }

    Component { id: spyComponent; SignalSpy {} }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function serviceReview(id, bookId, extra) {
        return Object.assign({
            id: id,
            book_id: bookId,
            text: "Review " + id,
            rating: 4,
            added_at: "2024-05-01T10:00:00.000Z",
            book: { id: bookId, title: "Book " + bookId, authors: [{ name: "Author" }], cover: { url: "" } }
        }, extra || {})
    }

    function initTestCase() {
        verify(TestStore.open())
    }

    function clearLibrary() {
        for (const table of ["highlights", "reviews", "reading_positions", "books"])
            TestStore.sql("DELETE FROM " + table + ";")
    }

    function init() {
        fake.reset()
        TestStore.setUserId(user)
        clearLibrary()
        DataStore.settings.setBookshelfSort("reviews", "")
    }

    function addBook(localId, remoteId, onComputer) {
        TestStore.sql("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, :u, :p, :m);",
                      { ":l": localId, ":r": remoteId > 0 ? remoteId : null, ":u": user,
                        ":p": onComputer ? TestStore.booksFolder + "/" + localId + ".epub" : "",
                        ":m": TestStore.json({ id: remoteId, title: "Kept " + localId, authors: [{ name: "Kept Author" }] }) })
    }

    function keepReview(bookLocalId, remoteId, status, fields) {
        const meta = Object.assign({ text: "Kept review " + bookLocalId, rating: 3,
                                     added_at: "2024-04-01T10:00:00.000Z", updated_at: "2024-04-01T10:00:00.000Z" },
                                   fields || {})
        TestStore.sql("INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) VALUES (:l, :r, 1, :s, :m);",
                      { ":l": bookLocalId, ":r": remoteId > 0 ? remoteId : null, ":s": status, ":m": TestStore.json(meta) })
    }

    function reviewRow(bookLocalId) {
        const rows = TestStore.sql("SELECT IFNULL(remote_id, -1), sync_status, json_extract(metadata, '$.text'), "
                                   + "json_extract(metadata, '$.rating') FROM reviews WHERE local_id = :l;", { ":l": bookLocalId })
        return rows.length > 0 ? rows[0] : null
    }

    function makePage(props) {
        const sync = createTemporaryObject(syncComponent, testCase)
        const page = createTemporaryObject(pageComponent, testCase, Object.assign({ reviewsSync: sync }, props || {}))
        verify(page)
        return page
    }

    function view(page) {
        return findChild(page, "reviewsView")
    }

    function loaded(page) {
        const model = view(page).model
        tryVerify(() => model.loaded && !model.isFetching, 5000)
        return model
    }

    function card(page, index) {
        let found = null
        tryVerify(() => (found = findChild(view(page), "review:" + index)) !== null, 5000)
        return found
    }

    function dialogOf(page) {
        return Array.from(page.children).find(c => c.submitted !== undefined && c.bookTitle !== undefined)
    }

    function searches() {
        return fake.bodies("POST", "reviews/search")
    }

    function lastQuery() {
        const all = searches()
        return all.length > 0 ? all[all.length - 1].query : null
    }

    // ---- sort and query

    function test_sortKeptOutsideASearch() {
        const page = makePage()
        const select = findChild(page, "reviewsSortSelect")
        compare(page._sort, "added_at-desc")
        compare(select.options.map(o => o.value), ["added_at", "author", "title", "rating"])
        compare(select.options.map(o => o.text), ["Date Added", "Author", "Title", "Rating"])
        compare(select.currentValue, "added_at")
        compare(select.marker, "\u00a0\u2193")
        select.chosen("added_at")
        compare(page._sort, "added_at-asc")
        compare(select.marker, "\u00a0\u2191")
        compare(DataStore.settings.bookshelfSort("reviews"), "added_at-asc")
        page.chooseSort("author")
        compare(page._sort, "author-asc")
        page.chooseSort("rating")
        compare(page._sort, "rating-desc")
        // Read again by the next page.
        const next = makePage()
        compare(next.sort, "rating-desc")
    }

    function test_searchSortNotKept() {
        const page = makePage()
        const select = findChild(page, "reviewsSortSelect")
        findChild(page, "reviewsSearch").searchRequested("  words ")
        compare(page.searchText, "words")
        compare(page._sort, "relevance-desc")
        compare(select.options[0].value, "relevance")
        page.chooseSort("relevance")
        compare(page._sort, "relevance-desc")
        page.chooseSort("rating")
        compare(page._sort, "rating-desc")
        compare(DataStore.settings.bookshelfSort("reviews"), "")
        page.searchText = "other"
        compare(page._sort, "relevance-desc")
        page.searchText = ""
        compare(page._sort, "added_at-desc")
    }

    function test_querySent_data() {
        return [
            { tag: "all", type: "", query: { query: "", sort: "added_at-desc" } },
            { tag: "articles", type: "article", query: { query: "", sort: "added_at-desc", types: ["article"] } },
        ]
    }

    function test_querySent(data) {
        const page = makePage({ contentType: data.type, active: true })
        tryVerify(() => searches().length === 1, 3000)
        compare(lastQuery(), data.query)
        compare(page._query, data.query)
    }

    function test_refreshOncePerTurn() {
        const page = makePage({ active: true })
        tryVerify(() => searches().length === 1, 3000)
        wait(50)
        page.refresh()
        page.searchText = "a"
        page.chooseSort("rating")
        page.contentType = "book"
        wait(200)
        compare(searches().length, 2)
        compare(lastQuery(), { query: "a", sort: "rating-desc", types: ["book"] })
    }

    function test_syncsKeptReviewsWhenShownOnline() {
        const page = makePage({ downloadedIds: [101, 102] })
        wait(50)
        compare(page.reviewsSync.synced, [])
        page.active = true
        page.online = false
        page.online = true
        tryCompare(page.reviewsSync, "synced", [[101, 102]])
        wait(50)
        compare(page.reviewsSync.synced.length, 1)
        page.online = false
        wait(50)
        compare(page.reviewsSync.synced.length, 1)
        page.online = true
        tryVerify(() => page.reviewsSync.synced.length === 2)
        page.active = false
        wait(50)
        compare(page.reviewsSync.synced.length, 2)
    }

    // ---- what the page shows

    function test_emptyState_data() {
        return [
            { tag: "online", online: true, guest: false, search: "", line: "No reviews at the moment." },
            { tag: "offline", online: false, guest: false, search: "", line: "No reviews available offline." },
            { tag: "guest", online: false, guest: true, search: "", line: "No reviews at the moment." },
            { tag: "search", online: false, guest: false, search: "x", line: "No reviews found." },
        ]
    }

    function test_emptyState(data) {
        const page = makePage({ online: data.online, guest: data.guest, searchText: data.search, active: true })
        const empty = findChild(page, "noReviews")
        loaded(page)
        tryVerify(() => empty.visible, 3000)
        compare(empty.lines, [data.line])
        verify(!findChild(page, "reviewsLoadMore").visible)
    }

    function test_cardsAndLoadMore() {
        const all = []
        for (let i = 1; i <= 3; ++i)
            all.push(serviceReview(900 + i, 200 + i, { text: "Text <b>" + i + "</b>", rating: i }))
        fake.setCollection("reviews", all)
        fake.answer("POST", "reviews/search", { items: all.slice(0, 2), page: 1, per_page: 2, total: 3 })
        const page = makePage({ active: true })
        loaded(page)
        compare(view(page).count, 2)
        const first = card(page, 0)
        compare(first.text, "Text <b>1</b>")
        compare(first.target, { localBookId: -1, remoteId: 901, bookLocalId: first.bookLocalId, bookRemoteId: 201,
                                bookOnComputer: false, addedAt: "2024-05-01T10:00:00.000Z" })
        verify(!findChild(page, "noReviews").visible)
        const more = findChild(page, "reviewsLoadMore")
        tryVerify(() => more.visible, 3000)
        compare(more.text, "Load More")
        waitForRendering(first)
        // The cards are drawn: the first star of each rating is in the fill colour.
        const image = grabImage(testCase)
        for (let i = 0; i < 2; ++i) {
            const stars = findChild(card(page, i), "reviewRating")
            const at = stars.mapToItem(testCase, 5, 6)
            const p = image.pixel(Math.round(at.x), Math.round(at.y))
            verify(Qt.colorEqual(Qt.rgba(p.r, p.g, p.b, 1), "#fed000"), "star of card " + i + ": " + p)
        }
        fake.clearOverrides()
        fake.answer("POST", "reviews/search", { items: all.slice(2), page: 2, per_page: 2, total: 3 })
        mouseClick(more)
        tryVerify(() => view(page).count === 3, 3000)
        tryVerify(() => !more.visible, 3000)
    }

    function test_offlineFromTheDatabase() {
        addBook(1, 101, true)
        addBook(2, 102, true)
        keepReview(1, 900, 0)
        keepReview(2, -1, 1, { text: "Written here" })
        const page = makePage({ online: false, active: true })
        loaded(page)
        compare(view(page).count, 2)
        compare(searches().length, 0)
    }

    // ---- saving and deleting

    function test_editKeptReviewStaysHere() {
        addBook(1, 101, true)
        keepReview(1, 900, 0)
        fake.setCollection("reviews", [serviceReview(900, 101, { text: "Kept review 1" })])
        const page = makePage({ active: true })
        loaded(page)
        const c = card(page, 0)
        compare(c.localBookId, 1)
        c.editRequested()
        const dialog = dialogOf(page)
        verify(dialog.active)
        compare(dialog.text, "Kept review 1")
        compare(dialog.target.remoteId, 900)
        dialog.submitted("Changed", 5)
        compare(c.text, "Changed")
        compare(c.rating, 5)
        tryVerify(() => reviewRow(1) && reviewRow(1)[1] === 1, 3000)
        compare(reviewRow(1), [900, 1, "Changed", 5])
        compare(page.reviewsSync.sends, 1)
        wait(100)
        compare(fake.requestCount("PUT", "books/*/review"), 0)
        dialog.active = false
    }

    function test_editServiceReviewGoesToTheService() {
        fake.setCollection("reviews", [serviceReview(900, 202)])
        const page = makePage({ active: true })
        loaded(page)
        const c = card(page, 0)
        compare(c.localBookId, -1)
        const before = searches().length
        page._save(c.target, "", 2)
        compare(c.rating, 2)
        tryVerify(() => fake.requestCount("PUT", "books/202/review") === 1, 3000)
        compare(fake.bodies("PUT", "books/202/review")[0], { text: null, rating: 2 })
        // Saved: the list is loaded again.
        tryVerify(() => searches().length === before + 1, 3000)
        compare(page._saving, {})
        compare(page.reviewsSync.sends, 0)
    }

    function test_refusedSaveReloadsAndTells() {
        fake.setCollection("reviews", [serviceReview(900, 202)])
        fake.refuse("PUT", "books/*/review", 422, "invalid", "No.")
        const page = makePage({ active: true })
        loaded(page)
        const notices = spy(page, "notify")
        const before = searches().length
        page._save(card(page, 0).target, "Refused", 1)
        notices.wait(3000)
        compare(notices.signalArguments[0][0], "The review wasn't saved. Try again when you're online.")
        tryVerify(() => searches().length === before + 1, 3000)
        loaded(page)
        tryCompare(card(page, 0), "text", "Review 900")
    }

    function test_deleteKeptReviewOffline() {
        addBook(1, 101, true)
        keepReview(1, 900, 0)
        const page = makePage({ online: false, active: true })
        loaded(page)
        const c = card(page, 0)
        c.deleteRequested()
        const dialog = findChild(page, "deleteReviewDialog")
        tryVerify(() => dialog.opened, 3000)
        compare(dialog.title, "Delete Review")
        dialog.accept()
        compare(view(page).count, 0)
        tryVerify(() => reviewRow(1)[1] === 2, 3000)
        compare(page.reviewsSync.sends, 0)
        compare(fake.requestCount("DELETE", "reviews/*"), 0)
    }

    function test_deleteServiceReview() {
        fake.setCollection("reviews", [serviceReview(900, 202)])
        const page = makePage({ active: true })
        loaded(page)
        page._delete(card(page, 0).target)
        compare(view(page).count, 0)
        tryVerify(() => fake.requestCount("DELETE", "reviews/900") === 1, 3000)
        tryCompare(page, "_removing", {})
    }

    function test_refusedDeletionReloadsAndTells() {
        fake.setCollection("reviews", [serviceReview(900, 202)])
        fake.refuse("DELETE", "reviews/*", 403, "forbidden", "No.")
        const page = makePage({ active: true })
        loaded(page)
        const notices = spy(page, "notify")
        page._delete(card(page, 0).target)
        notices.wait(3000)
        compare(notices.signalArguments[0][0], "The review wasn't deleted. Try again when you're online.")
        tryVerify(() => view(page).count === 1, 3000)
    }

    function test_answersOfOthersIgnored() {
        const page = makePage({ active: true })
        loaded(page)
        const notices = spy(page, "notify")
        // The sync's own refusals are not this page's.
        serviceReviews.notSaved(user, 202, {}, true)
        serviceReviews.notRemoved(user, 900, "", "")
        page._removing = { "901": true }
        serviceReviews.notRemoved(user + 1, 901, "", "")
        compare(page._removing, {})
        wait(100)
        compare(notices.count, 0)
    }

    // ---- a review written from a book's details

    function test_reviewBookNotUploadedOffline() {
        addBook(3, 0, true)
        keepReview(3, -1, 1, { text: "Draft", rating: 2.5 })
        const page = makePage({ online: false, active: true })
        loaded(page)
        page.reviewBook(3, 0, true, "Title 3")
        const dialog = dialogOf(page)
        tryVerify(() => dialog.active, 3000)
        compare(dialog.bookTitle, "Title 3")
        compare(dialog.text, "Draft")
        compare(dialog.rating, 2.5)
        compare(dialog.target.localBookId, 3)
        const before = view(page).model.count
        dialog.submitted("Final", 3)
        tryVerify(() => reviewRow(3)[2] === "Final", 3000)
        compare(reviewRow(3)[1], 1)
        dialog.active = false
    }

    // A review the library refuses (here a trigger that fails the write)
    // keeps its dialog open, with the refusal said there and the review
    // still in it; the list shows what the library holds. Sent again once
    // the library takes it, the dialog closes only then.
    function test_refusedReviewKeepsItsDialog() {
        addBook(3, 0, true)
        keepReview(3, -1, 1, { text: "Draft", rating: 2.5 })
        const refuse = on => {
            for (const event of ["INSERT", "UPDATE"]) {
                TestStore.sql(on ? "CREATE TRIGGER refuse_review_" + event + " BEFORE " + event
                                   + " ON reviews BEGIN SELECT RAISE(FAIL, 'refused'); END;"
                                 : "DROP TRIGGER refuse_review_" + event + ";")
            }
        }
        refuse(true)
        let refusing = true
        try {
            const page = makePage({ online: false, active: true })
            loaded(page)
            tryCompare(card(page, 0), "text", "Draft")
            const notKept = spy(DataStore, "changeNotKept")
            const kept = spy(DataStore, "changeKept")
            page.reviewBook(3, 0, true, "Title 3")
            const dialog = dialogOf(page)
            tryVerify(() => dialog.active && dialog.item && dialog.item.opened, 3000)
            const field = findChild(dialog.item.contentItem, "reviewTextField")
            field.text = "Refused words"
            const submit = findChild(dialog.item.contentItem, "reviewSubmitButton")
            submit.clicked()
            compare(dialog.item.visible, true, "nothing is shown as done before the library answers")
            compare(submit.enabled, false)
            notKept.wait(3000)
            compare(notKept.signalArguments[0][0], "review")
            const notice = findChild(dialog.item.contentItem, "reviewNotKept")
            compare(notice.visible, true)
            compare(notice.text, notKept.signalArguments[0][1])
            verify(notice.text.startsWith("The review couldn't be kept"), notice.text)
            compare(dialog.item.visible, true, "the dialog that made the review stays open")
            compare(field.text, "Refused words")
            compare(submit.enabled, true)
            compare(reviewRow(3)[2], "Draft")
            loaded(page)
            tryCompare(card(page, 0), "text", "Draft")

            refuse(false)
            refusing = false
            submit.clicked()
            kept.wait(3000)
            tryVerify(() => !dialog.active, 3000)
            compare(reviewRow(3)[2], "Refused words")
        } finally {
            if (refusing)
                refuse(false)
        }
    }

    function test_reviewBookNotHereOfflineDoesNothing() {
        const page = makePage({ online: false })
        page.reviewBook(-1, 555, false, "Far")
        compare(page._reviewing, null)
        compare(dialogOf(page).active, false)
    }

    function test_reviewBookOnline() {
        fake.setCollection("reviews", [serviceReview(950, 555, { text: "On the service", rating: 1.5 })])
        const page = makePage({ online: true })
        page.reviewBook(-1, 555, false, "Far")
        const dialog = dialogOf(page)
        tryVerify(() => dialog.active, 3000)
        compare(dialog.text, "On the service")
        compare(dialog.rating, 1.5)
        compare(dialog.target.remoteId, 950)
        compare(fake.bodies("POST", "reviews/search")[0].query.book_ids, [555])
        dialog.active = false
    }

    function test_reviewBookFailing() {
        fake.refuse("POST", "reviews/search", 500)
        const page = makePage({ online: true })
        const notices = spy(page, "notify")
        page.reviewBook(-1, 555, false, "Far")
        notices.wait(3000)
        compare(notices.signalArguments[0][0], "The review couldn't be opened. Try again when you're online.")
        compare(page._reviewing, null)
        // On this computer, the review kept here stands in.
        addBook(4, 104, true)
        keepReview(4, 904, 0, { text: "Here" })
        page.reviewBook(4, 104, true, "Here")
        const dialog = dialogOf(page)
        tryVerify(() => dialog.active, 3000)
        compare(dialog.text, "Here")
        dialog.active = false
    }

    // ---- opening a review's book

    function test_openBook() {
        addBook(5, 105, true)
        const page = makePage({ online: false })
        const starts = spy(page, "startReadingAt")
        page.open(5, 105, true)
        starts.wait(3000)
        compare(starts.signalArguments[0][0], 5)
        compare(starts.signalArguments[0][2], null)
        page.open(-1, 700, false)
        compare(page._opening, null)
        fake.setCollection("books", [{ id: 700, title: "There", metadata_version: 2 }])
        page.online = true
        page.open(-1, 700, false)
        tryVerify(() => page._opening === null, 5000)
        const loader = findChild(page, "detailsLoader")
        verify(loader)
        tryVerify(() => loader.active, 3000)
        loader.active = false
    }

    // ---- layout, loading, offline search

    function test_layout() {
        const page = makePage({ pageTop: 40 })
        const title = findChild(page, "reviewsTitle")
        compare(title.text, "Reviews")
        const row = title.parent
        compare(row.x, 24)
        compare(row.y, 32)
        compare(row.height, 48)
        const search = findChild(page, "reviewsSearch")
        compare(search.placeholderText, "Find a review...")
        compare(search.filtersShown, false)
        compare(search.smartQueryShown, false)
        const list = view(page)
        compare(list.y, row.y + row.height + 8)
        compare(list.width, page.width - 24)
        compare(list.Accessible.name, "Reviews")
        const select = findChild(page, "reviewsSortSelect")
        tryVerify(() => Math.abs(search.x + search.width - row.width) < 1)
        verify(select.x + select.width <= search.x)
    }

    function test_loadingDotsWhileFetching() {
        fake.delay("POST", "reviews/search", 600)
        const page = makePage({ active: true })
        const model = view(page).model
        tryVerify(() => model.isFetching, 3000)
        const footer = view(page).footerItem
        compare(footer.height, 48)
        verify(!findChild(page, "reviewsLoadMore").visible)
        verify(!findChild(page, "noReviews").visible)
        loaded(page)
        compare(footer.height, 0)
        verify(findChild(page, "noReviews").visible)
    }

    function titlesShown(page) {
        const out = []
        for (let i = 0; i < view(page).count; ++i)
            out.push(card(page, i).bookTitle)
        return out
    }

    function test_offlineSearchAndSort_data() {
        return [
            { tag: "rating, highest first", sort: "rating", search: "", titles: ["Kept 2", "Kept 3", "Kept 1"] },
            { tag: "title", sort: "title", search: "", titles: ["Kept 1", "Kept 2", "Kept 3"] },
            { tag: "search", sort: "", search: "middle", titles: ["Kept 3"] },
        ]
    }

    function test_offlineSearchAndSort(data) {
        addBook(1, 101, true)
        addBook(2, 102, true)
        addBook(3, 103, true)
        keepReview(1, 901, 0, { rating: 1, text: "first" })
        keepReview(2, 902, 0, { rating: 5, text: "second" })
        keepReview(3, 903, 0, { rating: 3, text: "the middle one" })
        const page = makePage({ online: false, active: true })
        loaded(page)
        compare(view(page).count, 3)
        if (data.sort !== "")
            page.chooseSort(data.sort)
        page.searchText = data.search
        tryVerify(() => view(page).model.query.sort === page._sort && view(page).model.query.query === data.search, 3000)
        loaded(page)
        tryCompare(view(page), "count", data.titles.length, 3000)
        compare(titlesShown(page), data.titles)
    }

    function test_deleteKeptReviewOnlineSendsAtOnce() {
        addBook(1, 101, true)
        keepReview(1, 900, 0)
        fake.setCollection("reviews", [serviceReview(900, 101)])
        const page = makePage({ active: true })
        loaded(page)
        const c = card(page, 0)
        compare(c.localBookId, 1)
        page._delete(c.target)
        compare(view(page).count, 0)
        compare(page.reviewsSync.sends, 1)
        tryVerify(() => reviewRow(1)[1] === 2, 3000)
        wait(100)
        compare(fake.requestCount("DELETE", "reviews/*"), 0)
    }

    function test_reviewOfAnotherUserNotOpened() {
        addBook(6, 106, true)
        keepReview(6, 906, 0)
        const page = makePage({ online: false })
        page.reviewBook(6, 106, true, "Six")
        // The user changes before the database answers.
        TestStore.setUserId(user + 1)
        wait(200)
        verify(!dialogOf(page).active)
        TestStore.setUserId(user)
    }

    // ---- by pointer

    function test_pointer() {
        addBook(5, 105, true)
        keepReview(5, 905, 0, { text: "By pointer" })
        const page = makePage({ online: false, active: true })
        loaded(page)
        const c = card(page, 0)
        waitForRendering(c)
        const starts = spy(page, "startReadingAt")
        mouseClick(findChild(c, "reviewCover"))
        starts.wait(3000)
        compare(starts.signalArguments[0][0], 5)
        mouseClick(findChild(c, "reviewMenuButton"))
        const menu = findChild(c, "reviewMenu")
        tryCompare(menu, "opened", true)
        mouseClick(findChild(menu.contentItem, "reviewEdit") || findChild(c, "reviewEdit"))
        const dialog = dialogOf(page)
        tryVerify(() => dialog.active, 3000)
        compare(dialog.text, "By pointer")
        compare(dialog.bookTitle, "Kept 5")
        dialog.active = false
    }
}
