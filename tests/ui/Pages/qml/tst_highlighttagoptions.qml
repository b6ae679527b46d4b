import QtQuick
import QtTest
import Network
import Pages
import PaperloomDesktop
import PagesTest

// The names highlights are filtered and tagged by: offline from the
// highlights kept in the real DataStore, online from the service, through
// the real service object against the fake service and through a recording
// stand-in that plays answers in orders the service object never gives.
TestCase {
    id: testCase
    name: "HighlightTagOptions"
    width: 100
    height: 100
    visible: true
    when: windowShown

    readonly property int user: 9

    FakeServer {
        id: fake
    }

    RestService {
        id: rest
        url: fake.url
        timeout: 3000

        LibraryHighlights {
            id: libraryHighlights
        }
    }

    // Records what is asked and answers nothing by itself.
    Component {
        id: standInComponent
        LibraryHighlights {
            property var calls: []
            function requestAuthors(name, page, perPage) {
                calls = calls.concat([["authors", name, page, perPage]])
            }
            function requestTags(name, page, perPage, withBookTags) {
                calls = calls.concat([["tags", name, page, perPage, withBookTags]])
            }
        }
    }

    Component {
        id: optionsComponent
        HighlightTagOptions {
            property var answers: []
            onNamesFound: (kind, name, page, names, total) => {
                answers = answers.concat([{ kind: kind, name: name, page: page, names: Array.from(names), total: total }])
            }
        }
    }

    // One spy on the store for the whole run: the store outlives every test.
    SignalSpy {
        id: facets
        target: DataStore
        signalName: "localHighlightFacetsReady"
    }

    function make(service, online) {
        const options = createTemporaryObject(optionsComponent, testCase,
                                              { libraryHighlights: service, online: online })
        verify(options)
        return options
    }

    function standIn() {
        const s = createTemporaryObject(standInComponent, testCase)
        verify(s)
        return s
    }

    function names(from, to) {
        const out = []
        for (let i = from; i <= to; ++i)
            out.push("tag" + (i < 10 ? "0" : "") + i)
        return out
    }

    function initTestCase() {
        verify(TestStore.open())
    }

    function init() {
        fake.reset()
        TestStore.setUserId(user)
        for (const table of ["highlights", "reviews", "reading_positions", "books"])
            TestStore.sql("DELETE FROM " + table + ";")
        // Sixty tags on the highlights kept here, one author.
        TestStore.sql("INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (1, 101, :u, '/b/1.epub', :m);",
                      { ":u": user, ":m": TestStore.json({ id: 101, title: "One", authors: [{ name: "Ann Author" }] }) })
        TestStore.sql("INSERT INTO highlights (local_id, remote_id, sync_status, timestamp, added_at, local_book_id, metadata) "
                      + "VALUES (1, 900, 0, 0, 0, 1, :m);",
                      { ":m": TestStore.json({ id: 900, quote_text: "q", tags: names(1, 60).reverse().concat(["Mixed"]) }) })
        // The answers of an earlier test's asks have come by now (the
        // statement above ran after them).
        wait(20)
        facets.clear()
    }

    // ---- offline

    function test_waitingRequestsAskOnceAndAreAnsweredInOrder() {
        const options = make(standIn(), false)
        options.request("highlightTags", "", 1)
        options.request("authors", "ann", 1)
        options.request("tags", "tag0", 1)
        compare(options.answers.length, 0)
        compare(options._waiting.length, 3)
        facets.wait(3000)
        wait(100)
        compare(facets.count, 1)
        compare(options.answers.map(a => a.kind), ["highlightTags", "authors", "tags"])
        compare(options.answers[1].names, ["Ann Author"])
        compare(options.answers[2].names, names(1, 9))
        compare(options.answers[2].total, 9)
        // Known now: answered at once, without asking again.
        options.request("authors", "", 1)
        compare(options.answers.length, 4)
        wait(50)
        compare(facets.count, 1)
    }

    function test_pages_data() {
        return [
            { tag: "page 2", page: 2, first: "tag26", count: 25 },
            { tag: "page 3", page: 3, first: "tag51", count: 10 },
            { tag: "page 4", page: 4, first: "", count: 0 },
        ]
    }

    function test_pages(data) {
        const options = make(standIn(), false)
        options.request("highlightTags", "tag", 1)
        tryVerify(() => options.answers.length === 1, 3000)
        compare(options.answers[0].total, 60)
        options.request("highlightTags", "TAG", data.page)
        const a = options.answers[1]
        compare(a.page, data.page)
        compare(a.total, 60)
        compare(a.names.length, data.count)
        if (data.count > 0)
            compare(a.names[0], data.first)
    }

    function test_matchesIgnoringCaseAnywhere() {
        const options = make(standIn(), false)
        options.request("highlightTags", "IXE", 1)
        tryVerify(() => options.answers.length === 1, 3000)
        compare(options.answers[0].names, ["Mixed"])
        options.request("nothing-of-this-kind", "", 1)
        compare(options.answers[1].names, [])
        compare(options.answers[1].total, 0)
    }

    function test_resetDropsWaitingRequests() {
        const options = make(standIn(), false)
        options.request("tags", "", 1)
        options.reset()
        compare(options._waiting, [])
        facets.wait(3000)
        wait(50)
        compare(options.answers.length, 0)
        verify(options.localFacets !== null)
        // Forgotten again: the next request asks anew.
        options.reset()
        options.request("tags", "", 1)
        facets.wait(3000)
        tryVerify(() => options.answers.length === 1, 3000)
        compare(facets.count, 2)
    }

    function test_facetsForAnotherUserIgnored() {
        const options = make(standIn(), false)
        options.request("tags", "", 1)
        DataStore.localHighlightFacetsReady(user + 1, { tags: ["theirs"] })
        compare(options.localFacets, null)
        compare(options.answers.length, 0)
        tryVerify(() => options.answers.length === 1, 3000)
        verify(options.answers[0].names.indexOf("theirs") === -1)
    }

    function test_facetsArrivingOnlineDropWaitingRequests() {
        const service = standIn()
        const options = make(service, false)
        options.request("tags", "", 1)
        options.online = true
        tryVerify(() => options.localFacets !== null, 3000)
        compare(options._waiting, [])
        wait(50)
        compare(options.answers.length, 0)
        compare(service.calls.length, 0)
    }

    // ---- online

    function test_onlineAsksTheService() {
        const service = standIn()
        const options = make(service, true)
        options.request("authors", "a", 2)
        options.request("tags", "b", 1)
        options.request("highlightTags", "c", 3)
        compare(service.calls, [["authors", "a", 2, 25], ["tags", "b", 1, 25, true], ["tags", "c", 3, 25, false]])
        service.tagsFound("c", 3, ["c1"], 51, false)
        service.authorsFound("a", 2, ["a1", "a2"], 27)
        compare(options.answers, [{ kind: "highlightTags", name: "c", page: 3, names: ["c1"], total: 51 },
                                  { kind: "authors", name: "a", page: 2, names: ["a1", "a2"], total: 27 }])
    }

    function test_otherKindOrInstanceIgnored() {
        const service = standIn()
        const mine = make(service, true)
        const theirs = make(service, true)
        mine.request("tags", "x", 1)
        theirs.request("tags", "x", 2)
        // An answer of the other kind for the same name and page.
        service.tagsFound("x", 1, ["no"], 1, false)
        compare(mine.answers.length, 0)
        service.tagsFound("x", 2, ["theirs"], 30, true)
        service.tagsFound("x", 1, ["mine"], 30, true)
        compare(mine.answers.map(a => a.names[0]), ["mine"])
        compare(theirs.answers.map(a => a.names[0]), ["theirs"])
    }

    function test_samePageTwiceAnsweredOnce() {
        const service = standIn()
        const options = make(service, true)
        options.request("authors", "", 1)
        options.request("authors", "", 1)
        service.authorsFound("", 1, ["first"], 1)
        service.authorsFound("", 1, ["second"], 1)
        compare(options.answers.map(a => a.names[0]), ["first"])
    }

    function test_failedPageForgottenAndAskedAgain() {
        const service = standIn()
        const options = make(service, true)
        options.request("highlightTags", "n", 1)
        service.tagsFailed("n", 1, false)
        compare(options._asked, [])
        // A late answer to the failed page is no longer taken...
        service.tagsFound("n", 1, ["late"], 1, false)
        compare(options.answers.length, 0)
        // ... but the page asked again is.
        options.request("highlightTags", "n", 1)
        service.tagsFound("n", 1, ["again"], 1, false)
        compare(options.answers.map(a => a.names[0]), ["again"])
        options.request("authors", "m", 4)
        service.authorsFailed("m", 4)
        compare(options._asked, [])
    }

    function test_realServiceObject() {
        fake.setCollection("highlights/authors", ["Ann", "Bob", "Anna"])
        fake.setCollection("highlights/tags", ["red", "green"])
        const options = make(libraryHighlights, true)
        options.request("authors", "ann", 1)
        options.request("highlightTags", "", 1)
        tryVerify(() => options.answers.length === 2, 3000)
        const byKind = {}
        for (const a of options.answers)
            byKind[a.kind] = a
        compare(byKind.authors.names, ["Ann", "Anna"])
        compare(byKind.highlightTags.names, ["red", "green"])
        compare(options._asked, [])
    }
}
