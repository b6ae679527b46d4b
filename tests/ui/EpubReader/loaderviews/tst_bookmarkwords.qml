import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import PaperloomPdfTest
import ReaderEngine
import Tts
import PaperloomTest
import "../docview/viewwaits.js" as Waits

// Two bookmarks of one chapter of a real book, made on its first two pages
// through the book view loader as the bookmark button makes them, carry the
// first words each page shows, are kept so by the program's bookmark store
// (on its database) and are named apart in the bookmarks list, where both
// carry the chapter's title. The words are the page's own text, from where
// the page begins.
TestCase {
    id: testCase
    name: "BookmarkWords"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    ReaderPanels { id: readerPanels; viewportWidth: testCase.width }
    BookHighlightsModel { id: highlights }
    RemoteTtsVoicesModel { id: voices }
    ListModel {
        id: colors
        ListElement { timestamp: 1; color: "#ffd700" }
    }

    Component {
        id: loaderComponent
        BookViewLoader {
            width: testCase.width
            height: testCase.height
            title: "Moby-Dick"
            languageCode: "en"
            remoteId: -1
            index: 0
            highlightColorsModel: colors
            highlightModel: highlights
            remoteVoicesModel: voices
            filteredVoicesModel: null
            hasTtsCapability: true
            panels: readerPanels
        }
    }

    readonly property int localId: 1700
    property var userBefore
    property var view: null

    function initTestCase() {
        verify(PdfStoreStarter.start(PdfStore))
        tryVerify(() => DataStore.ready, 15000)
        userBefore = DataStore.settings.userId
        DataStore.settings.userId = 7
    }
    function cleanupTestCase() {
        readerPanels.closeAll()
        DataStore.settings.userId = userBefore
    }

    function child(name) {
        const found = findChild(view, name)
        verify(found, "no " + name)
        return found
    }
    function controller() { return child("epubController") }
    function position() { return controller().readingPosition }
    function settle() { Waits.settle(testCase, view, controller()) }
    function runInPage(script) {
        let done = false
        let answer
        child("webView").runJavaScript(script, ReaderScripts.world, function (result) { answer = result; done = true })
        tryVerify(() => done, 10000, "page answered")
        return answer
    }
    function runInChapter(index, script) {
        return runInPage("(function(){var f=document.getElementById('chapter-frame-" + index + "');"
                         + "if(!f||!f.contentWindow)return 'no frame';return f.contentWindow.eval("
                         + JSON.stringify(script) + ");})()")
    }
    function flowing(text) { return String(text).replace(/\s+/g, " ").trim() }

    // The bookmark of the page shown, once the page has measured its place
    // and then told its first words.
    function bookmarkHere(loader, otherThan) {
        let bookmark = null
        tryVerify(() => {
            bookmark = loader.bookmarkHere()
            return bookmark !== null && typeof bookmark.cfi === "string" && bookmark.cfi !== ""
                   && bookmark.cfi !== otherThan && typeof bookmark.first_words === "string"
        }, 10000, "a place and its words measured")
        return bookmark
    }

    function test_twoBookmarksOfAChapterNamedApart() {
        DataStore.settings.updateEpubSettingsWithEntries({ "scrolling_view": false, "scale": 1,
                                                           "page_animation": "none", "two_columns": null }, false)
        const store = DataStore.bookmarks
        const revision = store.revision
        store.open(localId)
        tryVerify(() => store.revision > revision, 5000, "the book's bookmarks loaded")

        // The story's second chapter, from its start: a chapter of several
        // pages.
        const chapter = 7
        const loader = createTemporaryObject(loaderComponent, testCase,
                                             { path: sampleEpubDir + "/moby-dick.epub",
                                               contentType: "application/epub+zip", localId: localId })
        verify(loader && loader.item, "a view")
        view = loader.item
        loader.applyReadingPosition({ "chapter_index": chapter, "page_position_in_book": chapter / 144,
                                      "percentage": 0, "updated_at": new Date().toISOString() })
        tryCompare(loader, "ready", true, 60000)
        tryVerify(() => child("pageHolder").readyForDisplay, 30000, "first chapter measured")
        settle()
        compare(position().chapterIndex, chapter)
        verify(view.screensInChapter > 2, "pages of the chapter: " + view.screensInChapter)
        compare(view.currentScreenInChapter, 0)
        const first = bookmarkHere(loader, "")

        mouseClick(child("nextChapterButton"))
        tryVerify(() => view.currentScreenInChapter === 1, 30000, "turned to the next page")
        settle()
        compare(position().chapterIndex, chapter)
        const second = bookmarkHere(loader, first.cfi)

        // Both carry the chapter's title, and each the words its page shows:
        // the first page's after the chapter's heading, which is the title.
        compare(first.title, "Chapter 2. The Carpet-Bag.")
        compare(second.title, first.title)
        const text = flowing(runInChapter(chapter, "document.body.textContent"))
        verify(typeof first.first_words === "string" && first.first_words !== "", JSON.stringify(first))
        verify(typeof second.first_words === "string" && second.first_words !== "", JSON.stringify(second))
        verify(first.first_words.indexOf("I stuffed a shirt or two") === 0, first.first_words)
        compare(text.indexOf(first.title + " " + first.first_words), 0, "the first page's words begin the chapter")
        verify(text.indexOf(second.first_words) > first.title.length + first.first_words.length,
               "the second page's words come after the first page's: " + second.first_words)

        // Kept by the store and named apart in the bookmarks list.
        store.add(localId, first)
        store.add(localId, second)
        const kept = store.bookmarks(localId)
        compare(kept.length, 2)
        readerPanels.preference = "expanded"
        readerPanels.open("contents")
        tryVerify(() => findChild(view, "bookmarksTab") !== null, 10000, "the contents panel")
        mouseClick(findChild(view, "bookmarksTab"))
        const list = findChild(view, "bookmarkList")
        tryCompare(list, "count", 2)
        const names = []
        for (let i = 0; i < 2; ++i) {
            list.forceLayout()
            const row = list.itemAtIndex(i)
            verify(row, "row " + i)
            const title = findChild(row, "bookmarkTitle")
            compare(title.text, first.title)
            compare(AccessibleProbe.of(title).name, title.Accessible.name)
            names.push(title.Accessible.name)
        }
        compare(names[0], first.title + ", “" + kept[0].first_words + "…”")
        compare(names[1], first.title + ", “" + kept[1].first_words + "…”")
        verify(names[0] !== names[1], names[0])
        verify(flowing(first.first_words).indexOf(kept[0].first_words) === 0, kept[0].first_words)
        readerPanels.closeAll()
        loader.closeView()
    }
}
