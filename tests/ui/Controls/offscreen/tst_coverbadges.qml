import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "CoverBadges"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: cardComponent
        BookSearchDelegate { x: 100; y: 50; width: 140 }
    }
    // The badges on a plain book item, away from any cover.
    Component {
        id: itemComponent
        BookItem {}
    }
    Component {
        id: badgesComponent
        CoverBadges { width: 140; height: 201 }
    }
    SignalSpy { id: spy }

    function book(overrides) {
        const b = {
            localId: 7, remoteId: 42, title: "The Book", authorName: "Ann Author",
            summary: "", publishedAt: "2020", publisherName: "House",
            coverUrl: "", blurhash: "", language: "English", format: "EPUB",
            contentType: "application/epub+zip", cover: ({}), categories: [],
            tags: [], downloadSize: 0, isForExport: false, isDownloaded: false,
            expires_at: "", path: "", upload: ({}), series: [], isArticle: false,
            sourceUrl: "", loanSource: ({}), returnable: false
        }
        for (const k in overrides)
            b[k] = overrides[k]
        return b
    }
    // A book item and its badges; live values (uploading, downloading, ...) are
    // set on the item afterwards.
    function make(overrides, live) {
        const item = createTemporaryObject(itemComponent, testCase, book(overrides ?? {}))
        for (const k in live ?? {})
            item[k] = live[k]
        const badges = createTemporaryObject(badgesComponent, testCase, { book: item })
        return { item: item, badges: badges }
    }
    function badge(badges, name) { return findChild(badges, name) }
    function shown(badges) {
        return ["uploadBadge", "expiredBadge", "coverDownloadButton", "coverDownloadProgress"]
            .filter(n => badge(badges, n).visible)
    }
    function isoFromNow(ms) { return new Date(Date.now() + ms).toISOString() }

    function test_corner_data() {
        const past = "2001-02-03T04:05:06Z"
        return [
            { tag: "upload hides all", book: { remoteId: -1, upload: { status: "waiting" }, expires_at: past },
              live: { downloading: true }, corner: "upload", badge: "uploadBadge" },
            { tag: "upload failed on a borrowed book", book: { upload: { status: "failed" }, expires_at: past },
              corner: "upload", badge: "uploadBadge" },
            { tag: "no upload without an account", book: { remoteId: -1, upload: { status: "waiting" } },
              live: { uploads: false }, corner: "", badge: "" },
            { tag: "upload record without status", book: { remoteId: -1, upload: { error: { code: 1 } } },
              corner: "", badge: "" },
            { tag: "upload with empty status", book: { upload: { status: "" } }, corner: "download",
              badge: "coverDownloadButton" },
            { tag: "ended loan hides the download", book: { expires_at: past }, corner: "expired",
              badge: "expiredBadge" },
            { tag: "ended loan hides the progress", book: { expires_at: past }, live: { downloading: true },
              corner: "expired", badge: "expiredBadge" },
            { tag: "downloading", book: {}, live: { downloading: true }, corner: "downloading",
              badge: "coverDownloadProgress" },
            { tag: "downloading a downloaded book", book: { isDownloaded: true }, live: { downloading: true },
              corner: "downloading", badge: "coverDownloadProgress" },
            { tag: "not on this computer", book: {}, corner: "download", badge: "coverDownloadButton" },
            { tag: "on this computer", book: { isDownloaded: true }, corner: "", badge: "" },
            { tag: "remote id 0", book: { remoteId: 0 }, corner: "", badge: "" },
            { tag: "remote id -1", book: { remoteId: -1 }, corner: "", badge: "" },
        ]
    }
    function test_corner(data) {
        const m = make(data.book, data.live)
        compare(m.badges.corner, data.corner)
        compare(shown(m.badges), data.badge === "" ? [] : [data.badge])
    }

    function test_expiry_data() {
        return [
            { tag: "empty", at: "", expired: false },
            { tag: "unreadable", at: "next tuesday", expired: false },
            { tag: "date only, garbled", at: "2001-13-45T99:00:00Z", expired: false },
            { tag: "future UTC", at: "2999-01-01T00:00:00Z", expired: false },
            { tag: "future with offset", at: "2999-01-01T00:00:00+05:00", expired: false },
            { tag: "an hour from now", at: isoFromNow(3600 * 1000), expired: false },
            { tag: "past UTC", at: "2001-02-03T04:05:06Z", expired: true },
            { tag: "past with milliseconds", at: "2001-02-03T04:05:06.789Z", expired: true },
            { tag: "past with offset", at: "2001-02-03T04:05:06-03:00", expired: true },
            { tag: "past local time", at: "2001-02-03T04:05:06", expired: true },
            { tag: "a second ago", at: isoFromNow(-1000), expired: true },
        ]
    }
    function test_expiry(data) {
        const m = make({ expires_at: data.at, isDownloaded: true })
        compare(m.badges.corner, data.expired ? "expired" : "")
        compare(badge(m.badges, "expiredBadge").visible, data.expired)
    }

    function test_loanEndingWhileShown() {
        const m = make({ expires_at: isoFromNow(1500) })
        MinuteClock.tick()
        compare(m.badges.corner, "download")
        wait(1700)
        // Nothing the card reads has changed: the clock has not ticked yet.
        compare(m.badges.corner, "download")
        MinuteClock.tick()
        compare(m.badges.corner, "expired")
        verify(badge(m.badges, "expiredBadge").visible)
        verify(!badge(m.badges, "coverDownloadButton").visible)
    }

    function test_clockTicksEveryMinute() {
        const timer = MinuteClock._timer
        compare(timer.interval, 60000)
        verify(timer.repeat)
        verify(timer.running)
        const before = MinuteClock.now
        wait(5)
        timer.triggered()
        verify(MinuteClock.now > before)
    }

    function test_uploadStatus_data() {
        return [
            { tag: "waiting", status: "waiting", uploading: false, progress: -1, text: "Upload pending" },
            { tag: "unknown status", status: "queued", uploading: false, progress: -1, text: "Upload pending" },
            { tag: "failed", status: "failed", uploading: false, progress: -1, text: "Not uploaded",
              failed: true },
            { tag: "canceled", status: "canceled", uploading: false, progress: 0.4, text: "Not uploaded",
              canceled: true },
            { tag: "failed, sending again", status: "failed", uploading: true, progress: 0.5, text: "Uploading 50%" },
            { tag: "canceled, sending again, none sent", status: "canceled", uploading: true, progress: -1,
              text: "Uploading" },
            { tag: "uploading 0", status: "waiting", uploading: true, progress: 0, text: "Uploading 0%" },
            { tag: "uploading, half rounds up", status: "waiting", uploading: true, progress: 0.125,
              text: "Uploading 13%" },
            { tag: "uploading 0.285", status: "waiting", uploading: true, progress: 0.285, text: "Uploading 29%" },
            { tag: "uploading 0.994", status: "waiting", uploading: true, progress: 0.994, text: "Uploading 99%" },
            { tag: "uploading all", status: "waiting", uploading: true, progress: 1, text: "Uploading 100%" },
        ]
    }
    function test_uploadStatus(data) {
        const m = make({ remoteId: -1, upload: { status: data.status } },
                       { uploading: data.uploading, uploadProgress: data.progress })
        const b = badge(m.badges, "uploadBadge")
        verify(b.visible)
        compare(b.status, data.text)
        compare(b.text, data.text)
        compare(b.failed, data.failed ?? false)
        compare(b.canceled, data.canceled ?? false)
        compare(b.ToolTip.text, data.text)
        compare(b.Accessible.name, data.text + ", upload details")
        compare(b.Accessible.role, Accessible.Button)
    }

    function test_uploadFollowsTheCard() {
        const m = make({ remoteId: -1, upload: { status: "waiting" } })
        const b = badge(m.badges, "uploadBadge")
        compare(b.status, "Upload pending")
        m.item.uploading = true
        compare(b.status, "Uploading")
        m.item.uploadProgress = 0.5
        compare(b.status, "Uploading 50%")
        m.item.uploading = false
        m.item.upload = { status: "failed", error: { code: 500, message: "Server error" } }
        compare(b.status, "Not uploaded")
        m.item.upload = ({})
        compare(m.badges.corner, "")
    }

    function test_downloadText_data() {
        return [
            { tag: "1.2 MB", size: Math.round(1.2 * 1024 * 1024), text: "Download (1.2 MB)" },
            { tag: "bytes", size: 512, text: "Download (512 bytes)" },
            { tag: "1 kB", size: 1024, text: "Download (1.0 kB)" },
            { tag: "unknown size", size: 0, text: "Download" },
            { tag: "negative size", size: -1, text: "Download" },
        ]
    }
    function test_downloadText(data) {
        const m = make({ downloadSize: data.size })
        const b = badge(m.badges, "coverDownloadButton")
        verify(b.visible)
        compare(b.text, data.text)
        compare(b.ToolTip.text, data.text)
        compare(b.Accessible.name, data.text)
        compare(b.Accessible.role, Accessible.Button)
        if (data.size > 0)
            compare(b.text, "Download (" + Qt.locale().formattedDataSize(data.size, 1, Locale.DataSizeTraditionalFormat) + ")")
    }

    function test_progress_data() {
        return [
            { tag: "size and bytes unknown", size: 0, bytes: -1, busy: true, progress: 0, name: "Downloading, cancel" },
            { tag: "size unknown", size: 0, bytes: 500, busy: true, progress: 0, name: "Downloading, cancel" },
            { tag: "no bytes yet", size: 1000, bytes: -1, busy: true, progress: 0, name: "Downloading, cancel" },
            { tag: "zero bytes", size: 1000, bytes: 0, busy: true, progress: 0, name: "Downloading, cancel" },
            { tag: "an eighth", size: 1000, bytes: 125, busy: false, progress: 0.125, name: "Downloading 13%, cancel" },
            { tag: "half", size: 2048, bytes: 1024, busy: false, progress: 0.5, name: "Downloading 50%, cancel" },
            { tag: "all", size: 1000, bytes: 1000, busy: false, progress: 1, name: "Downloading 100%, cancel" },
            { tag: "beyond the size", size: 1000, bytes: 3000, busy: false, progress: 1, name: "Downloading 100%, cancel" },
        ]
    }
    function test_progress(data) {
        const m = make({ downloadSize: data.size }, { downloading: true, progressBytes: data.bytes })
        const b = badge(m.badges, "coverDownloadProgress")
        verify(b.visible)
        const ring = findChild(b, "downloadRing")
        compare(ring.busyIndicator, data.busy)
        compare(ring.progress, data.progress)
        compare(b.fraction, data.busy ? -1 : data.progress)
        compare(b.Accessible.name, data.name)
        compare(b.text, "Cancel the download")
        compare(b.ToolTip.text, "Cancel the download")
    }

    function test_pictures() {
        const colors = testCase.ThemeScope.color
        const m = make({ remoteId: -1, upload: { status: "waiting" } })
        for (const name of ["uploadBadge", "expiredBadge", "coverDownloadButton", "coverDownloadProgress"]) {
            const b = badge(m.badges, name)
            compare(b.width, 24, name)
            compare(b.height, 24, name)
            const corner = b.mapToItem(m.badges, 0, 0)
            compare(corner.x, 140 - 24, name)
            compare(corner.y, 0, name)
        }
        for (const name of ["uploadIcon", "expiredIcon"]) {
            const icon = findChild(m.badges, name)
            compare(icon.status, Image.Ready, name)
            compare(icon.height, 18, name)
            compare(icon.color, colors.textOnAccent, name)
        }
        const download = findChild(m.badges, "downloadIcon")
        compare(download.status, Image.Ready)
        compare(download.width, 18)
        verify(download.height < 18)
        compare(download.color, colors.textOnAccent)
        const ring = findChild(m.badges, "downloadRing")
        compare(ring.width, 18)
        compare(ring.height, 18)
        compare(ring.progressColor, colors.coverBadgeRing)
        compare(ring.trackColor, colors.coverBadgeRingTrack)
        verify(ring.showStopButton)
        const ringCentre = ring.mapToItem(badge(m.badges, "coverDownloadProgress"), 9, 9)
        compare(ringCentre.x, 12)
        compare(ringCentre.y, 12)
        compare(badge(m.badges, "coverDownloadButton").background, null)
    }

    function test_expiredBadgeInforms() {
        const m = make({ expires_at: "2001-02-03T04:05:06Z" })
        const b = badge(m.badges, "expiredBadge")
        compare(b.Accessible.role, Accessible.Indicator)
        compare(b.Accessible.name, "Expired")
        compare(b.ToolTip.text, "Expired")
    }

    // On a card: the buttons act through its signals and keep their clicks
    // from the cover; the clock passes its click to the cover.
    function card(overrides) {
        return createTemporaryObject(cardComponent, testCase, book(overrides))
    }
    function clickBadge(c) {
        const cover = findChild(c, "bookCover")
        const p = cover.mapToItem(c, cover.width - 12, 12)
        mouseClick(c, p.x, p.y)
    }
    function test_buttonsRaiseTheirSignals_data() {
        return [
            { tag: "upload", book: { remoteId: -1, upload: { status: "failed" } }, live: {}, signal: "showUploads" },
            { tag: "download", book: {}, live: {}, signal: "downloadBook" },
            { tag: "progress", book: {}, live: { downloading: true, progressBytes: 10 }, signal: "cancelOrRemoveFromDevice" },
        ]
    }
    function test_buttonsRaiseTheirSignals(data) {
        const c = card(data.book)
        for (const k in data.live)
            c[k] = data.live[k]
        const spies = {}
        for (const s of ["showUploads", "downloadBook", "cancelOrRemoveFromDevice"]) {
            spies[s] = createTemporaryObject(signalSpy, testCase, { target: c, signalName: s })
        }
        const focusBefore = testCase.Window.activeFocusItem
        clickBadge(c)
        for (const s in spies)
            compare(spies[s].count, s === data.signal ? 1 : 0, s)
        verify(!findChild(c, "detailsLoader").active)
        // The click took no focus.
        compare(testCase.Window.activeFocusItem, focusBefore)
    }
    Component { id: signalSpy; SignalSpy {} }

    function test_clockOpensDetails() {
        const c = card({ expires_at: "2001-02-03T04:05:06Z" })
        const spyDownload = createTemporaryObject(signalSpy, testCase, { target: c, signalName: "downloadBook" })
        clickBadge(c)
        compare(spyDownload.count, 0)
        const loader = findChild(c, "detailsLoader")
        verify(loader.active)
        loader.item.close()
        tryVerify(() => !loader.active)
    }

    function test_noBadgeTakesFocus() {
        const m = make({})
        for (const name of ["uploadBadge", "coverDownloadButton", "coverDownloadProgress"]) {
            const b = badge(m.badges, name)
            compare(b.focusPolicy, Qt.NoFocus, name)
            verify(!b.activeFocusOnTab, name)
            verify(b.hoverEnabled, name)
        }
        verify(!badge(m.badges, "expiredBadge").activeFocusOnTab)
        // Tabbing from a focused item never lands on a badge.
        const c = card({})
        c.forceActiveFocus()
        for (let i = 0; i < 4; ++i) {
            keyClick(Qt.Key_Tab)
            const f = testCase.Window.activeFocusItem
            verify(!f || ["uploadBadge", "coverDownloadButton", "coverDownloadProgress"].indexOf(f.objectName) < 0)
        }
    }

    function test_tooltipWhileHovered() {
        const c = card({ downloadSize: 2048 })
        const b = findChild(c, "coverDownloadButton")
        const p = b.mapToItem(c, 12, 12)
        mouseMove(c, p.x, p.y)
        tryVerify(() => b.hovered)
        tryVerify(() => b.ToolTip.visible)
        compare(b.ToolTip.text, "Download (2.0 kB)")
        mouseMove(testCase, 790, 590)
        tryVerify(() => !b.hovered)
        tryVerify(() => !b.ToolTip.visible)
    }
}
