import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "BookItem"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: itemComponent
        BookItem {}
    }

    // A zero-size container that clips, as the pages that only open details hold.
    Item {
        id: hiddenBox
        width: 0
        height: 0
        clip: true
    }

    function book(overrides) {
        const b = {
            localId: 7, remoteId: 42, title: "The Book", authorName: "Ann Author",
            summary: "<p>About</p>", publishedAt: "2020", publisherName: "House",
            coverUrl: "", blurhash: "", language: "English", format: "EPUB",
            contentType: "application/epub+zip", cover: ({}), categories: [{ name: "Fiction" }],
            tags: ["one"], downloadSize: 1000, isForExport: false, isDownloaded: false,
            expires_at: "", path: "", upload: ({}), series: [], isArticle: false,
            sourceUrl: "", loanSource: ({}), returnable: false
        }
        for (const k in overrides)
            b[k] = overrides[k]
        return b
    }
    function make(overrides, parent) {
        return createTemporaryObject(itemComponent, parent ?? testCase, book(overrides ?? {}))
    }
    function loaderOf(item) {
        return findChild(item, "detailsLoader")
    }
    function closeAndWait(item) {
        const popup = loaderOf(item).item
        popup.close()
        tryVerify(() => !loaderOf(item).active)
        compare(loaderOf(item).item, null)
    }

    function test_accessibleName_data() {
        return [
            { tag: "title and author", title: "X", author: "Y", name: "X by Y" },
            { tag: "no author", title: "X", author: "", name: "X" },
            { tag: "no title", title: "", author: "Y", name: " by Y" },
            { tag: "title with a placeholder", title: "Up 50%2 now", author: "Ann", name: "Up 50%2 now by Ann" },
            { tag: "author with a placeholder", title: "T", author: "%1 and co", name: "T by %1 and co" },
        ]
    }
    function test_accessibleName(data) {
        const item = make({ title: data.title, authorName: data.author })
        compare(item.Accessible.role, Accessible.ListItem)
        compare(item.Accessible.name, data.name)
    }

    function test_noPopupUntilAsked() {
        const item = make()
        compare(loaderOf(item).active, false)
        compare(loaderOf(item).item, null)
    }

    function test_twoOpensGiveOnePopup() {
        const item = make()
        item.openDetails()
        const popup = loaderOf(item).item
        verify(popup !== null)
        // Filled before it opened, so it never showed its own defaults.
        compare(popup.title, "The Book")
        compare(popup.remoteId, 42)
        verify(popup.visible)
        item.openDetails()
        compare(loaderOf(item).item, popup)
        closeAndWait(item)
    }

    function test_freshPopupAfterClosing() {
        const item = make()
        item.openDetails()
        const first = loaderOf(item).item
        tryVerify(() => first.opened)
        let destroyed = false
        first.Component.destruction.connect(() => destroyed = true)
        closeAndWait(item)
        tryVerify(() => destroyed)
        item.title = "Renamed"
        item.progressBytes = 100
        item.openDetails()
        const second = loaderOf(item).item
        verify(second !== null)
        compare(second.title, "Renamed")
        compare(second.progressBytes, 100)
        closeAndWait(item)
    }

    function test_liveValuesReachOpenPopup() {
        const item = make()
        item.openDetails()
        const popup = loaderOf(item).item
        compare(popup.progressBytes, -1)
        item.progressBytes = 512
        compare(popup.progressBytes, 512)
        item.downloading = true
        compare(popup.downloading, true)
        item.borrowing = true
        compare(popup.borrowing, true)
        item.uploadProgress = 0.5
        compare(popup.uploadProgress, 0.5)
        closeAndWait(item)
    }

    function test_uploadShownFollowsUploads() {
        const item = make({ remoteId: -1, upload: { status: "failed", error: { code: 1, message: "no" } } })
        item.uploads = false
        compare(item.uploadShown.status, undefined)
        item.openDetails()
        const popup = loaderOf(item).item
        compare(popup.upload.status, undefined)
        item.uploads = true
        compare(item.uploadShown.status, "failed")
        compare(popup.upload.status, "failed")
        closeAndWait(item)
    }

    function test_allValuesPassed() {
        const values = book({ coverUrl: "https://example.com/c.jpg", blurhash: "LEHV6nWB2yk8", isArticle: true,
                              sourceUrl: "https://example.com/page", isForExport: true, isDownloaded: true,
                              expires_at: "2030-01-01T00:00:00Z", returnable: true,
                              loanSource: { type: "l", book_id: 5, borrow: true }, series: [{ title: "S", index: 2 }] })
        const item = createTemporaryObject(itemComponent, testCase, values)
        item.openDetails()
        const popup = loaderOf(item).item
        const names = ["remoteId", "localId", "title", "authorName", "summary", "publishedAt", "publisherName",
                       "blurhash", "isArticle", "sourceUrl", "language", "format", "contentType", "coverUrl",
                       "downloadSize", "isForExport", "isDownloaded", "expires_at", "returnable"]
        for (const n of names)
            compare(popup[n], values[n], n)
        compare(popup.categories[0].name, "Fiction")
        compare(popup.tags[0], "one")
        compare(popup.series[0].index, 2)
        compare(popup.loanSource.book_id, 5)
        closeAndWait(item)
    }

    SignalSpy { id: spy }

    function test_signalsPassedOn_data() {
        return [
            { tag: "deleteBook", signal: "deleteBook" },
            { tag: "downloadBook", signal: "downloadBook" },
            { tag: "cancelOrRemoveFromDevice", signal: "cancelOrRemoveFromDevice" },
            { tag: "startReading", signal: "startReading" },
            { tag: "retryUpload", signal: "retryUpload" },
            { tag: "cancelUpload", signal: "cancelUpload" },
            { tag: "editBook", signal: "editBook" },
            { tag: "reviewBook", signal: "reviewBook" },
            { tag: "returnBook", signal: "returnBook" },
            { tag: "openInLibrary", signal: "openInLibrary", arg: 123 },
            { tag: "borrowAgain", signal: "borrowAgain", arg: 77 },
        ]
    }
    function test_signalsPassedOn(data) {
        const item = make()
        const uploadsSpy = createTemporaryObject(spyComponent, testCase, { target: item, signalName: "showUploads" })
        spy.clear()
        spy.target = item
        spy.signalName = data.signal
        item.openDetails()
        const popup = loaderOf(item).item
        if (data.arg !== undefined)
            popup[data.signal](data.arg)
        else
            popup[data.signal]()
        compare(spy.count, 1)
        if (data.arg !== undefined)
            compare(spy.signalArguments[0][0], data.arg)
        compare(uploadsSpy.count, 0)
        closeAndWait(item)
        spy.target = null
    }

    Component { id: spyComponent; SignalSpy {} }

    function test_popupOverWholeWindowFromHiddenItem() {
        const item = make({}, hiddenBox)
        item.openDetails()
        const popup = loaderOf(item).item
        tryVerify(() => popup.opened)
        verify(popup.width > 0)
        verify(popup.height > 0)
        const overlay = popup.parent
        verify(overlay !== hiddenBox, "overlay")
        compare(overlay.width, testCase.width)
        // It lies inside the window, centred, not at the 0 × 0 item.
        compare(popup.x, Math.round((testCase.width - popup.width) / 2))
        compare(popup.y, Math.floor(Math.min(Theme.size.modalTop, (overlay.height - popup.height) / 2) + 0.5))
        closeAndWait(item)
    }

    function test_destroyedWithItem() {
        const item = make()
        item.openDetails()
        const popup = loaderOf(item).item
        let gone = false
        popup.Component.destruction.connect(() => gone = true)
        item.destroy()
        tryVerify(() => gone)
    }
}
