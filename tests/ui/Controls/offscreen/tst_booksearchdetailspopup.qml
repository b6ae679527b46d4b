import QtQuick
import QtQuick.Templates as T
import QtTest
import Controls
import Themes
import PaperloomTest

// The details popup in a window: the head row (the one button shown with its
// text and the focus, the loan-ended text, the removal of an expired copy, a
// double click on Read), the description and the details grid with their
// links, series and tags, the actions row with its menu and the two
// confirmations.
TestCase {
    id: testCase
    name: "BookSearchDetailsPopup"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    Component { id: popupComponent; BookSearchDetailsPopup {} }

    readonly property string past: "2020-01-01T00:00:00Z"
    readonly property string future: "2999-01-01T00:00:00Z"

    function init() {
        failOnWarning(/.?/)
        OpenedUrls.clear()
    }

    function make(props) {
        const popup = createTemporaryObject(popupComponent, testCase, Object.assign({ title: "A Book" }, props))
        verify(popup)
        return popup
    }
    function openAndWait(popup) {
        popup.open()
        tryVerify(() => popup.opened)
    }
    function shownButtons(popup) {
        return ["readButton", "downloadButton", "borrowAgainButton", "openInLibraryButton"]
            .filter(name => findChild(popup.contentItem, name).visible)
    }

    function test_states_data() {
        const library = { type: "library", book_id: 42 }
        return [
            { tag: "downloaded", props: { isDownloaded: true }, button: "readButton", text: "Read", ended: "", removed: 0 },
            { tag: "not downloaded", props: {}, button: "downloadButton", text: "Download", ended: "", removed: 0 },
            { tag: "downloading", props: { downloading: true }, button: "downloadButton", text: "Downloading", ended: "", removed: 0 },
            { tag: "garbage date", props: { isDownloaded: true, expires_at: "soon" }, button: "readButton", text: "Read", ended: "", removed: 0 },
            { tag: "future date", props: { isDownloaded: true, expires_at: future }, button: "readButton", text: "Read", ended: "", removed: 0 },
            { tag: "expired, downloaded, no loan", props: { isDownloaded: true, expires_at: past }, button: "", ended: "This book is no longer available.", removed: 1 },
            { tag: "expired, not downloaded", props: { expires_at: past, loanSource: library }, button: "openInLibraryButton",
              text: "Open in Library", ended: "Your loan has ended. Open the book in its library to borrow it again.", removed: 0 },
            { tag: "expired, borrowable", props: { expires_at: past, loanSource: Object.assign({ borrow: { title: "Borrow Again" } }, library) },
              button: "borrowAgainButton", text: "Borrow Again", ended: "Your loan has ended. Borrow the book again to read it.", removed: 0 },
            { tag: "expired, borrowing", props: { expires_at: past, borrowing: true, loanSource: Object.assign({ borrow: {} }, library) },
              button: "borrowAgainButton", text: "Borrow", ended: "Your loan has ended. Borrow the book again to read it.", removed: 0, disabled: true },
        ]
    }
    function test_states(data) {
        const popup = make(data.props)
        const removed = signalSpy.createObject(testCase, { target: popup, signalName: "cancelOrRemoveFromDevice" })
        openAndWait(popup)
        compare(shownButtons(popup), data.button === "" ? [] : [data.button])
        if (data.button !== "") {
            const button = findChild(popup.contentItem, data.button)
            compare(button.text, data.text)
            compare(button.enabled, !data.disabled)
            // A disabled button (a loan asked for) can't hold the focus.
            if (!data.disabled)
                tryVerify(() => button.activeFocus)
        }
        const ended = findChild(popup.contentItem, "loanEnded")
        compare(ended.visible, data.ended !== "")
        if (data.ended !== "")
            compare(ended.text, data.ended)
        compare(removed.count, data.removed)
        removed.destroy()
    }

    function test_category_data() {
        return [
            { tag: "missing", categories: undefined, text: "" },
            { tag: "empty", categories: [], text: "" },
            { tag: "first without name", categories: [{ id: 1 }, { name: "Second" }], text: "" },
            { tag: "first", categories: [{ name: "Fantasy" }, { name: "Second" }], text: "Fantasy" },
            { tag: "long", categories: [{ name: "A very long category ".repeat(20) }], text: "A very long category ".repeat(20) },
        ]
    }
    function test_category(data) {
        const popup = make({ categories: data.categories })
        openAndWait(popup)
        const tag = findChild(popup.contentItem, "detailsCategory")
        compare(tag.text, data.text)
        compare(tag.visible, data.text !== "")
        compare(tag.parent.height, Theme.typography.tag.lineHeight)
        verify(tag.width <= tag.parent.width)
    }

    function test_authors() {
        const popup = make({ authorName: "" })
        openAndWait(popup)
        verify(!findChild(popup.contentItem, "detailsAuthors").visible)
        popup.authorName = "Ann Lee, Bob"
        verify(findChild(popup.contentItem, "detailsAuthors").visible)
    }

    function test_liveChanges() {
        const popup = make({ expires_at: future })
        const removed = signalSpy.createObject(testCase, { target: popup, signalName: "cancelOrRemoveFromDevice" })
        openAndWait(popup)
        // A finished download swaps Download for Read and the focus follows.
        popup.isDownloaded = true
        compare(shownButtons(popup), ["readButton"])
        tryVerify(() => findChild(popup.contentItem, "readButton").activeFocus)
        compare(removed.count, 0)
        // The loan's end moved into the past: the copy goes, once.
        popup.expires_at = past
        compare(shownButtons(popup), [])
        compare(removed.count, 1)
        popup.title = "Other"
        compare(removed.count, 1)
        removed.destroy()
    }

    function test_readOnce() {
        const popup = make({ isDownloaded: true })
        const reads = signalSpy.createObject(testCase, { target: popup, signalName: "startReading" })
        openAndWait(popup)
        const read = findChild(popup.contentItem, "readButton")
        mouseDoubleClickSequence(read)
        compare(reads.count, 1)
        tryVerify(() => !popup.visible)
        reads.destroy()
    }

    function test_upload_data() {
        return [
            { tag: "uploaded book", props: { remoteId: 7, upload: { status: "failed" } }, shown: false },
            { tag: "nothing to upload", props: { remoteId: -1 }, shown: false },
            { tag: "waiting", props: { remoteId: -1, upload: { status: "waiting" } }, shown: true,
              text: "Waiting to upload to your library", button: "cancelUploadButton", signal: "cancelUpload" },
            { tag: "uploading", props: { remoteId: -1, upload: { status: "failed" }, uploading: true, uploadProgress: 0.456 }, shown: true,
              text: "Uploading to your library: 46%", button: "cancelUploadButton", signal: "cancelUpload" },
            { tag: "failed", props: { remoteId: -1, upload: { status: "failed", error: { code: "x", message: "<b>Too big</b>" } } }, shown: true,
              text: "Not uploaded: <b>Too big</b>", button: "retryUploadButton", signal: "retryUpload" },
            { tag: "canceled", props: { remoteId: -1, upload: { status: "canceled" } }, shown: true,
              text: "Not uploaded: the upload was canceled.", button: "retryUploadButton", signal: "retryUpload" },
        ]
    }
    function test_upload(data) {
        const popup = make(data.props)
        openAndWait(popup)
        const row = findChild(popup.contentItem, "uploadStatus")
        compare(row.visible, data.shown)
        if (!data.shown)
            return
        const label = findChild(row, "uploadStatusText")
        compare(label.text, data.text)
        compare(label.textFormat, Text.PlainText)
        const other = data.button === "retryUploadButton" ? "cancelUploadButton" : "retryUploadButton"
        verify(!findChild(row, other).visible)
        const spy = signalSpy.createObject(testCase, { target: popup, signalName: data.signal })
        mouseClick(findChild(row, data.button))
        compare(spy.count, 1)
        verify(popup.visible)
        spy.destroy()
    }

    function test_downloadClick_data() {
        return [
            { tag: "idle", props: { downloadSize: 1024 }, signal: "downloadBook" },
            { tag: "under way", props: { downloadSize: 1024, progressBytes: 512 }, signal: "cancelOrRemoveFromDevice" },
            { tag: "asked for", props: { downloading: true }, signal: "cancelOrRemoveFromDevice" },
        ]
    }
    function test_downloadClick(data) {
        const popup = make(data.props)
        const spy = signalSpy.createObject(testCase, { target: popup, signalName: data.signal })
        openAndWait(popup)
        mouseClick(findChild(popup.contentItem, "downloadButton"))
        compare(spy.count, 1)
        verify(popup.visible)
        spy.destroy()
    }


    function test_frame() {
        const popup = make({})
        verify(popup.closeButtonVisible)
        compare(popup.size, "wide")
        openAndWait(popup)
        compare(popup.width, Theme.size.modalWide)
        compare(popup.modal, true)
    }

    // The head row's cover column and the buttons' width.
    function test_headRow() {
        const popup = make({ isDownloaded: true })
        openAndWait(popup)
        const cover = findChild(popup.contentItem, "detailsCover")
        compare(cover.width, Theme.size.detailsCover)
        compare(cover.height, Math.round(Theme.size.detailsCover * Theme.size.coverAspect))
        const read = findChild(popup.contentItem, "readButton")
        const row = findChild(popup.contentItem, "headRow")
        compare(read.width, row.width - Theme.size.detailsCover - Theme.spacing.l)
    }

    // Markup and blanks alone hide the description; a reference or a lone
    // "<" counts as text.
    function test_description_data() {
        return [
            { tag: "empty", summary: "", shown: false },
            { tag: "markup only", summary: "<p> </p>", shown: false },
            { tag: "nbsp", summary: "<p>&nbsp;</p>", shown: true },
            { tag: "lone <", summary: "a < b", shown: true },
            { tag: "text", summary: "<p>A long tale.</p>", shown: true },
        ]
    }
    function test_description(data) {
        const popup = make({ summary: data.summary })
        openAndWait(popup)
        const text = findChild(popup.contentItem, "description")
        compare(text.parent.visible, data.shown)
        compare(text.text, data.summary)
    }

    // Where in the description's text box a link lies, or null.
    function linkPoint(label) {
        for (let y = 1; y < label.height; y += 2) {
            for (let x = 1; x < Math.min(label.width, 200); x += 4) {
                if (label.linkAt(x, y) !== "")
                    return Qt.point(x, y)
            }
        }
        return null
    }

    // Only web links in a description leave the program.
    function test_descriptionLinks() {
        const web = make({ summary: "<p><a href=\"https://example.org/more\">More about it</a></p>" })
        openAndWait(web)
        const webLabel = findChild(web.contentItem, "expandableLabel")
        const at = linkPoint(webLabel)
        verify(at !== null, "the link is drawn")
        mouseClick(webLabel, at.x, at.y)
        compare(OpenedUrls.urls(), ["https://example.org/more"])
        web.close()
        tryVerify(() => !web.visible)

        OpenedUrls.clear()
        const local = make({ summary: "<p><a href=\"file:///etc/passwd\">More about it</a></p>" })
        openAndWait(local)
        const localLabel = findChild(local.contentItem, "expandableLabel")
        compare(linkPoint(localLabel), null)
        mouseClick(localLabel, at.x, at.y)
        // Even a link that reached the signal opens nothing but the web.
        ignoreWarning(/Not opening a link/)
        findChild(local.contentItem, "description").linkActivated("paperloom://reader/1/x")
        compare(OpenedUrls.count, 0)
    }

    function field(popup, name) {
        const found = findChild(popup.contentItem, name)
        verify(found, name)
        return found
    }
    function valueOf(popup, name) {
        return findChild(field(popup, name), "detailsValue")
    }

    function test_detailsGrid_data() {
        return [
            { tag: "book, all empty", props: {}, date: ["Publication Date", "Unknown"], language: "Unknown",
              third: ["format", "Format", ""], publisher: "-" },
            { tag: "book", props: { publishedAt: "September 20, 2016", language: "English", format: "epub", publisherName: "Acme" },
              date: ["Publication Date", "September 20, 2016"], language: "English", third: ["format", "Format", "EPUB"], publisher: "Acme" },
            { tag: "blanks stay", props: { publisherName: "  ", language: " " }, date: ["Publication Date", "Unknown"], language: " ",
              third: ["format", "Format", ""], publisher: "  " },
            { tag: "article", props: { isArticle: true, sourceUrl: "https://www.example.org/a/b?c=1", publishedAt: "May 1, 2024 10:00" },
              date: ["Publication Time", "May 1, 2024 10:00"], language: "Unknown", third: ["website", "Website", "www.example.org"],
              publisher: "-", link: true },
            { tag: "article without page", props: { isArticle: true }, date: ["Publication Time", "Unknown"], language: "Unknown",
              third: ["website", "Website", "-"], publisher: "-" },
            { tag: "article, mailto", props: { isArticle: true, sourceUrl: "mailto:desk@example.org" }, date: ["Publication Time", "Unknown"],
              language: "Unknown", third: ["website", "Website", "mailto:desk@example.org"], publisher: "-", link: true },
            { tag: "article, no scheme", props: { isArticle: true, sourceUrl: "example.org/page" }, date: ["Publication Time", "Unknown"],
              language: "Unknown", third: ["website", "Website", "example.org/page"], publisher: "-", link: true },
        ]
    }
    function test_detailsGrid(data) {
        const popup = make(data.props)
        openAndWait(popup)
        const date = field(popup, "publicationDate")
        compare(date.label, data.date[0])
        compare(date.value, data.date[1])
        compare(field(popup, "languageField").value, data.language)
        const third = field(popup, data.third[0])
        compare(third.label, data.third[1])
        compare(third.value, data.third[2])
        compare(field(popup, "publisher").value, data.publisher)
        // Values are outside text.
        compare(valueOf(popup, "publisher").textFormat, Text.PlainText)
        const value = valueOf(popup, data.third[0])
        compare(value.activeFocusOnTab, !!data.link)
        compare(value.color, data.link ? popup.ThemeScope.color.link : popup.ThemeScope.color.text)
        compare(value.Accessible.role, data.link ? Accessible.Link : Accessible.StaticText)
        verify(!valueOf(popup, "publisher").activeFocusOnTab)
        // The two columns share the width.
        compare(date.width, field(popup, "publisher").width)
    }

    // The Website value shows the host and opens the whole address; the
    // keyboard opens it too, and underlines it while it has the focus.
    function test_websiteOpens() {
        const popup = make({ isArticle: true, sourceUrl: "https://www.example.org/a/b?c=1" })
        openAndWait(popup)
        const value = valueOf(popup, "website")
        verify(!value.font.underline)
        mouseClick(value)
        compare(OpenedUrls.urls(), ["https://www.example.org/a/b?c=1"])
        value.forceActiveFocus()
        verify(value.font.underline)
        keyClick(Qt.Key_Return)
        compare(OpenedUrls.count, 2)
        verify(popup.visible)
    }

    // Tab reaches a value only when it is a link.
    function test_tabReachesLinksOnly() {
        const popup = make({ isArticle: true, isDownloaded: true, sourceUrl: "https://example.org/a", publisherName: "Acme" })
        openAndWait(popup)
        const read = findChild(popup.contentItem, "readButton")
        tryVerify(() => read.activeFocus)
        keyClick(Qt.Key_Tab)
        const value = valueOf(popup, "website")
        verify(value.activeFocus)
        verify(value.font.underline)
        keyClick(Qt.Key_Tab)
        verify(!value.font.underline)
        verify(findChild(popup.contentItem, "reviewButton").activeFocus)
    }

    function test_websiteMailto() {
        const popup = make({ isArticle: true, sourceUrl: "mailto:desk@example.org" })
        openAndWait(popup)
        mouseClick(valueOf(popup, "website"))
        compare(OpenedUrls.urls(), ["mailto:desk@example.org"])
    }

    // Addresses that aren't the web's show as they are and open nothing.
    function test_websiteRefused_data() {
        return [
            { tag: "file", url: "file:///etc/passwd" },
            { tag: "own scheme", url: "paperloom://reader/1/chapter.xhtml" },
        ]
    }
    function test_websiteRefused(data) {
        const popup = make({ isArticle: true, sourceUrl: data.url })
        openAndWait(popup)
        ignoreWarning(/Not opening a link/)
        mouseClick(valueOf(popup, "website"))
        compare(OpenedUrls.count, 0)
    }

    function test_series_data() {
        return [
            { tag: "missing", series: undefined, texts: [] },
            { tag: "empty", series: [], texts: [] },
            { tag: "indexes", series: [{ title: "Saga", index: 2 }, { title: "Saga", index: "" }, { title: "Saga", index: null },
                                       { title: "Saga" }, { title: "Saga", index: 0 }, { title: "Saga", index: "03" }],
              texts: ["Saga #2", "Saga", "Saga", "Saga", "Saga #0", "Saga #3"] },
        ]
    }
    function test_series(data) {
        const popup = make({ series: data.series })
        openAndWait(popup)
        const section = field(popup, "series")
        compare(section.visible, data.texts.length > 0)
        const flow = section.children[1]
        const tags = list(flow.children).filter(c => c.hasOwnProperty("clickable"))
        compare(tags.map(t => t.text), data.texts)
        for (const tag of tags) {
            verify(!tag.clickable)
            verify(tag.width <= flow.width)
        }
    }

    function shownTags(popup) {
        const section = field(popup, "tagsSection")
        const flow = findChild(section, "moreTags").parent
        return list(flow.children).filter(c => c.objectName.startsWith("tag:")).map(t => t.text)
    }
    function list(items) {
        const out = []
        for (let i = 0; i < items.length; ++i)
            out.push(items[i])
        return out
    }
    function names(count) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push("tag" + i)
        return list
    }

    // Ten tags at a time; the repeater gets only the tags shown.
    function test_tags() {
        const popup = make({ tags: names(25) })
        openAndWait(popup)
        const more = findChild(popup.contentItem, "moreTags")
        const repeater = findChild(popup.contentItem, "tagsRepeater")
        compare(shownTags(popup), names(10))
        compare(repeater.count, 10)
        verify(more.visible)
        compare(more.text, "+15")
        verify(more.Accessible.name.startsWith("Show 15 more tag"), more.Accessible.name)
        mouseClick(more)
        compare(shownTags(popup).length, 20)
        compare(more.text, "+5")
        // The keyboard and assistive technology ask the same way.
        more.forceActiveFocus()
        keyClick(Qt.Key_Space)
        compare(shownTags(popup), names(25))
        verify(!more.visible)
        // A new list starts at ten again.
        popup.tags = names(30)
        compare(shownTags(popup), names(10))
        compare(more.text, "+20")
        const tag = findChild(popup.contentItem, "tag:tag3")
        compare(tag.textColor, Theme.tagColor("tag3"))
        verify(!tag.clickable)
    }

    function test_tagCounts_data() {
        return [
            { tag: "none", tags: undefined, section: false, more: false },
            { tag: "ten", tags: names(10), section: true, more: false },
            { tag: "eleven", tags: names(11), section: true, more: true, text: "+1", name: "Show 1 more tag" },
            { tag: "twelve", tags: names(12), section: true, more: true, text: "+2", name: "Show 2 more tags" },
        ]
    }
    function test_tagCounts(data) {
        const popup = make({ tags: data.tags })
        openAndWait(popup)
        compare(field(popup, "tagsSection").visible, data.section)
        const more = findChild(popup.contentItem, "moreTags")
        compare(more.visible, data.more)
        if (data.more) {
            compare(more.text, data.text)
            compare(more.Accessible.name, data.name)
        }
    }

    function openMenu(popup) {
        const button = findChild(popup.contentItem, "moreActionsButton")
        mouseClick(button)
        const menu = findChild(button, "moreActionsMenu")
        tryVerify(() => menu.opened)
        return menu
    }
    function menuItem(menu, name) {
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).objectName === name)
                return menu.itemAt(i)
        }
        return null
    }

    function test_actionsRow() {
        const popup = make({})
        openAndWait(popup)
        const more = findChild(popup.contentItem, "moreActionsButton")
        const edit = findChild(popup.contentItem, "editButton")
        const review = findChild(popup.contentItem, "reviewButton")
        const row = more.parent
        compare(more.width, Theme.size.controlSmall - 8)
        compare(more.x + more.width, row.width)
        // The icons stand 16 px apart, the last one ending on the row's edge.
        compare(edit.x - review.x, Theme.size.controlSmall)
        compare(more.x + more.leftPadding - (edit.x + (edit.width - Theme.size.icon) / 2), Theme.size.icon * 2)
        compare(more.background.width, Theme.size.controlSmall)
        compare(review.text, "Review")
        compare(edit.text, "Edit")
        compare(more.text, "More actions")
    }

    function test_menuItems_data() {
        return [
            { tag: "plain", props: {}, items: ["deleteMenuItem"] },
            { tag: "downloaded", props: { isDownloaded: true }, items: ["deleteMenuItem", "removeMenuItem"] },
            { tag: "downloaded, not uploaded", props: { isDownloaded: true, remoteId: -1, upload: { status: "waiting" } },
              items: ["deleteMenuItem"] },
            { tag: "returnable", props: { returnable: true }, items: ["deleteMenuItem", "returnMenuItem"] },
            { tag: "returnable, expired", props: { returnable: true, expires_at: past }, items: ["deleteMenuItem"] },
        ]
    }
    function test_menuItems(data) {
        const popup = make(data.props)
        openAndWait(popup)
        const menu = openMenu(popup)
        const shown = []
        let height = 0
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.height > 0)
                shown.push(item.objectName)
            height += item.height
        }
        compare(shown, data.items)
        // Hidden items leave no gap.
        compare(menu.implicitHeight, height + menu.topPadding + menu.bottomPadding)
        // The menu's right edge meets that of the button's background.
        const button = findChild(popup.contentItem, "moreActionsButton")
        compare(menu.x + menu.width, button.width + 8)
    }

    // Under the button while the window has room for the whole menu (an
    // exact fit included), above it otherwise.
    function test_menuPlacement() {
        const popup = make({ isDownloaded: true, returnable: true })
        openAndWait(popup)
        const button = findChild(popup.contentItem, "moreActionsButton")
        let menu = openMenu(popup)
        const menuHeight = menu.implicitHeight
        menu.close()
        tryVerify(() => !menu.visible)
        const overlay = popup.T.Overlay.overlay
        const offset = button.mapToItem(overlay, 0, button.height).y - popup.y

        popup.y = overlay.height - menuHeight - offset
        menu = openMenu(popup)
        compare(menu.y, button.height)
        menu.close()
        tryVerify(() => !menu.visible)

        popup.y = overlay.height - menuHeight - offset + 1
        menu = openMenu(popup)
        compare(menu.y, -menuHeight)
        menu.close()
        tryVerify(() => !menu.visible)
    }

    function test_reviewEditRemove() {
        const popup = make({ isDownloaded: true, remoteId: 12 })
        const edits = signalSpy.createObject(testCase, { target: popup, signalName: "editBook" })
        const removes = signalSpy.createObject(testCase, { target: popup, signalName: "cancelOrRemoveFromDevice" })
        const reviews = signalSpy.createObject(testCase, { target: popup, signalName: "reviewBook" })
        openAndWait(popup)
        mouseClick(findChild(popup.contentItem, "editButton"))
        compare(edits.count, 1)
        verify(popup.visible)
        const menu = openMenu(popup)
        mouseClick(menuItem(menu, "removeMenuItem"))
        compare(removes.count, 1)
        tryVerify(() => !menu.visible)
        verify(popup.visible)
        let openWhenEmitted = false
        reviews.target = null
        popup.reviewBook.connect(() => openWhenEmitted = popup.visible)
        mouseClick(findChild(popup.contentItem, "reviewButton"))
        verify(openWhenEmitted)
        tryVerify(() => !popup.visible)
        edits.destroy()
        removes.destroy()
        reviews.destroy()
    }

    // Opens a confirmation from the menu and waits until it shows.
    function confirm(popup, itemName, dialogName) {
        const menu = openMenu(popup)
        mouseClick(menuItem(menu, itemName))
        const dialog = findChild(popup.contentItem, dialogName)
        verify(dialog, dialogName)
        tryVerify(() => dialog.opened)
        compare(popup.opacity, 0)
        verify(!popup.contentItem.enabled)
        verify(!findChild(popup.contentItem.parent, "modalCloseButton").enabled)
        verify(popup.visible)
        return dialog
    }

    // A confirmation's message as it reads, line breaks as "\n".
    function shownText(dialog) {
        const text = dialog.contentItem
        return text.getText(0, text.length).replace(/\u2028/g, "\n")
    }

    function test_confirmationTexts() {
        let popup = make({ title: "<b>Dune</b>" })
        openAndWait(popup)
        let dialog = confirm(popup, "deleteMenuItem", "confirmDeleteDialog")
        compare(dialog.title, "Delete Book")
        compare(dialog.acceptButtonText, "Delete")
        compare(shownText(dialog), "Are you sure you want to delete the book \"<b>Dune</b>\"? \n\nThis action cannot be undone.")
        popup.close()
        tryVerify(() => !popup.visible)

        popup = make({ title: "Dune", remoteId: -1, upload: { status: "failed" } })
        openAndWait(popup)
        dialog = confirm(popup, "deleteMenuItem", "confirmDeleteDialog")
        compare(shownText(dialog), "Are you sure you want to remove the book \"Dune\" from this computer? It isn't uploaded to your library yet.\n\nThis action cannot be undone.")
        popup.close()
        tryVerify(() => !popup.visible)

        popup = make({ title: "Dune", returnable: true })
        openAndWait(popup)
        dialog = confirm(popup, "returnMenuItem", "confirmReturnDialog")
        compare(dialog.title, "Return Book")
        compare(dialog.acceptButtonText, "Return")
        compare(dialog.rejectButtonText, "Cancel")
        compare(shownText(dialog), "Are you sure you want to return the book \u201cDune\u201d?\n\nThis action cannot be undone.")
    }

    // Each way of declining leaves the popup as it was, with nothing emitted.
    function test_confirmationRejected_data() {
        const rows = []
        for (const kind of [["deleteMenuItem", "confirmDeleteDialog", "deleteBook"],
                            ["returnMenuItem", "confirmReturnDialog", "returnBook"]]) {
            for (const how of ["reject", "escape", "outside", "closeIcon", "popupCloseIcon"])
                rows.push({ tag: kind[2] + " " + how, item: kind[0], dialog: kind[1], signal: kind[2], how: how })
        }
        return rows
    }
    function test_confirmationRejected(data) {
        const popup = make({ isDownloaded: true, returnable: true })
        const spy = signalSpy.createObject(testCase, { target: popup, signalName: data.signal })
        const closed = signalSpy.createObject(testCase, { target: popup, signalName: "closed" })
        openAndWait(popup)
        const read = findChild(popup.contentItem, "readButton")
        tryVerify(() => read.activeFocus)
        const dialog = confirm(popup, data.item, data.dialog)
        if (data.how === "reject")
            mouseClick(findChild(dialog.footer, "rejectButton"))
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.how === "outside")
            mouseClick(testCase, 5, testCase.height - 5)
        else if (data.how === "closeIcon")
            mouseClick(dialog.background.children[0])
        else
            mouseClick(findChild(popup.contentItem.parent, "modalCloseButton"))
        tryVerify(() => !dialog.visible)
        compare(spy.count, 0)
        compare(closed.count, 0)
        verify(popup.visible)
        compare(popup.opacity, 1)
        verify(popup.contentItem.enabled)
        verify(findChild(popup.contentItem.parent, "modalCloseButton").enabled)
        // The keyboard is back where it was: on the button that opened the menu.
        tryVerify(() => findChild(popup.contentItem, "moreActionsButton").activeFocus)
        // And it still works as before.
        const edits = signalSpy.createObject(testCase, { target: popup, signalName: "editBook" })
        mouseClick(findChild(popup.contentItem, "editButton"))
        compare(edits.count, 1)
        popup.close()
        tryVerify(() => closed.count === 1)
        spy.destroy()
        closed.destroy()
        edits.destroy()
    }

    function test_confirmationAccepted_data() {
        return [
            { tag: "delete", item: "deleteMenuItem", dialog: "confirmDeleteDialog", signal: "deleteBook" },
            { tag: "return", item: "returnMenuItem", dialog: "confirmReturnDialog", signal: "returnBook" },
        ]
    }
    function test_confirmationAccepted(data) {
        const popup = make({ returnable: true })
        const spy = signalSpy.createObject(testCase, { target: popup, signalName: data.signal })
        const closed = signalSpy.createObject(testCase, { target: popup, signalName: "closed" })
        openAndWait(popup)
        let openWhenEmitted = false
        popup[data.signal].connect(() => openWhenEmitted = popup.visible)
        const dialog = confirm(popup, data.item, data.dialog)
        mouseClick(findChild(dialog.footer, "acceptButton"))
        compare(spy.count, 1)
        verify(openWhenEmitted)
        tryVerify(() => closed.count === 1)
        verify(!popup.visible)
        compare(spy.count, 1)
        spy.destroy()
        closed.destroy()
    }

    // The see-through popup takes no clicks while a confirmation shows: a
    // click where Read lies closes the confirmation and reads nothing.
    function test_clickUnderConfirmation() {
        const popup = make({ isDownloaded: true })
        const reads = signalSpy.createObject(testCase, { target: popup, signalName: "startReading" })
        const deletes = signalSpy.createObject(testCase, { target: popup, signalName: "deleteBook" })
        openAndWait(popup)
        const read = findChild(popup.contentItem, "readButton")
        const dialog = confirm(popup, "deleteMenuItem", "confirmDeleteDialog")
        const p = read.mapToItem(testCase, read.width / 2, read.height / 2)
        verify(!dialog.contentItem.contains(dialog.contentItem.mapFromItem(testCase, p.x, p.y)))
        mouseClick(testCase, p.x, p.y)
        tryVerify(() => !dialog.visible)
        compare(reads.count, 0)
        compare(deletes.count, 0)
        verify(popup.visible)
        reads.destroy()
        deletes.destroy()
    }

    Component { id: signalSpy; SignalSpy {} }
}
