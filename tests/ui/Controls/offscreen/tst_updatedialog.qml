import QtQuick
import QtQuick.Layouts
import QtTest
import Controls
import PaperloomTest
import Themes

TestCase {
    id: testCase
    name: "UpdateDialog"
    width: 800
    height: 700
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        UpdateDialog {
            version: "2.0.0"
            currentVersion: "1.5.46"
        }
    }

    SignalSpy { id: updateSpy; signalName: "updateRequested" }
    SignalSpy { id: cancelSpy; signalName: "cancelRequested" }
    SignalSpy { id: restartSpy; signalName: "restartRequested" }
    SignalSpy { id: retrySpy; signalName: "retryRequested" }
    SignalSpy { id: quitSpy; signalName: "quitRequested" }
    SignalSpy { id: closedSpy; signalName: "closed" }

    readonly property var spies: ({ update: updateSpy, cancel: cancelSpy, restart: restartSpy,
                                    retry: retrySpy, quit: quitSpy, close: closedSpy })

    function init() {
        failOnWarning(/.?/)
        ImageRequests.clear()
        OpenedUrls.clear()
    }

    function cleanup() {
        TestLocale.reset()
    }

    function makeDialog(props) {
        const dialog = createTemporaryObject(dialogComponent, testCase, props || {})
        verify(dialog)
        for (const key in spies) {
            spies[key].clear()
            spies[key].target = dialog
        }
        return dialog
    }

    function openDialog(dialog) {
        dialog.open()
        tryCompare(dialog, "opened", true)
        settle(dialog)
    }

    // The column lays its items out on its next polish.
    function settle(dialog) {
        verify(waitForItemPolished(item(dialog, "updateMessage").parent))
    }

    function item(dialog, name) {
        const found = findChild(dialog.contentItem, name)
        verify(found, name)
        return found
    }

    function signalCounts() {
        const counts = {}
        for (const key in spies)
            counts[key] = spies[key].count
        return counts
    }

    // Which signal a click gave ("close" for the popup's closed alone).
    function clickResult(dialog, button) {
        for (const key in spies)
            spies[key].clear()
        mouseClick(button)
        const emitted = []
        for (const key in spies) {
            if (key !== "close" && spies[key].count > 0)
                emitted.push(key + "×" + spies[key].count)
        }
        if (emitted.length > 0)
            return emitted.join(",")
        tryCompare(closedSpy, "count", 1)
        return "close"
    }

    // Every stage and an unknown one, plain and required.
    function test_stages_data() {
        const availableRequired = "This version of Paperloom (1.5.46) is no longer supported. Update to 2.0.0 to keep reading."
        const unavailable = "This version of Paperloom (1.5.46) is no longer supported, and its update couldn't be found. Check your internet connection and try again."
        const checkFailed = "Paperloom couldn't reach its update server. Check your internet connection and try again."
        const downloadFailed = "The download didn't finish. Check your internet connection and try again."
        const installFailed = "Paperloom couldn't start the installer. Try again."
        const rows = [
            ["available", false, "Update available", "Paperloom 2.0.0 is available. You have 1.5.46.", "Update", "update", "Not now", "close"],
            ["available", true, "Update required", availableRequired, "Update", "update", "Quit Paperloom", "quit"],
            ["downloading", false, "Downloading the update", "Downloading Paperloom 2.0.0.", "", "", "Cancel download", "cancel"],
            ["downloading", true, "Downloading the update", "Downloading Paperloom 2.0.0.", "", "", "Cancel download", "cancel"],
            ["ready", false, "Ready to update", "Paperloom 2.0.0 is ready to install.", "Restart and update", "restart", "Later", "close"],
            ["ready", true, "Ready to update", "Paperloom 2.0.0 is ready to install.", "Restart and update", "restart", "Quit Paperloom", "quit"],
            ["upToDate", false, "You're up to date", "Paperloom 1.5.46 is newer than any Stable version.", "OK", "close", "", ""],
            ["upToDate", true, "You're up to date", "Paperloom 1.5.46 is newer than any Stable version.", "OK", "close", "", ""],
            ["checkFailed", false, "Couldn't check for updates", checkFailed, "Try again", "retry", "Close", "close"],
            ["checkFailed", true, "Couldn't check for updates", checkFailed, "Try again", "retry", "Quit Paperloom", "quit"],
            ["downloadFailed", false, "Couldn't download the update", downloadFailed, "Try again", "retry", "Close", "close"],
            ["downloadFailed", true, "Couldn't download the update", downloadFailed, "Try again", "retry", "Quit Paperloom", "quit"],
            ["installFailed", false, "Couldn't install the update", installFailed, "Try again", "retry", "Close", "close"],
            ["installFailed", true, "Couldn't install the update", installFailed, "Try again", "retry", "Quit Paperloom", "quit"],
            ["unavailable", false, "Update available", unavailable, "Try again", "retry", "Close", "close"],
            ["unavailable", true, "Update required", unavailable, "Try again", "retry", "Quit Paperloom", "quit"],
            ["paused", false, "Update available", unavailable, "Try again", "retry", "Close", "close"],
            ["paused", true, "Update required", unavailable, "Try again", "retry", "Quit Paperloom", "quit"],
        ]
        return rows.map(r => ({ tag: r[0] + (r[1] ? ", required" : ""), stage: r[0], required: r[1],
                                title: r[2], message: r[3], primary: r[4], primaryGives: r[5],
                                secondary: r[6], secondaryGives: r[7] }))
    }

    function test_stages(data) {
        const dialog = makeDialog({ stage: data.stage, required: data.required, channel: "release" })
        openDialog(dialog)
        compare(item(dialog, "updateTitle").text, data.title)
        compare(item(dialog, "updateMessage").text, data.message)
        const primary = item(dialog, "updatePrimary")
        const secondary = item(dialog, "updateSecondary")
        compare(primary.visible, data.primary !== "")
        compare(secondary.visible, data.secondary !== "")
        if (data.primary !== "")
            compare(primary.text, data.primary)
        if (data.secondary !== "")
            compare(secondary.text, data.secondary)
        // The close icon and the width class follow the stage and `required`.
        compare(findChild(dialog.contentItem.parent, "modalCloseButton").visible, !data.required)
        compare(dialog.width, data.stage === "upToDate" ? 328 : 480)
        // A lone button takes the whole row.
        if (data.primary === "" || data.secondary === "")
            compare((data.primary !== "" ? primary : secondary).width, dialog.availableWidth)
        else
            compare(primary.width, secondary.width)

        for (const [button, gives] of [[primary, data.primaryGives], [secondary, data.secondaryGives]]) {
            if (gives === "")
                continue
            if (!dialog.opened)
                openDialog(dialog)
            compare(clickResult(dialog, button), gives === "close" ? "close" : gives + "×1")
            if (gives !== "close") {
                // A signal alone: the dialog stays for its owner to decide.
                verify(dialog.opened)
                compare(closedSpy.count, 0)
            }
        }
    }

    function test_upToDateNamesTheChannel_data() {
        return [
            { tag: "no version, release", version: "", channel: "release", message: "Paperloom 1.5.46 is the newest Stable version." },
            { tag: "same version, beta", version: "1.5.46", channel: "beta", message: "Paperloom 1.5.46 is the newest Beta version." },
            { tag: "older version, beta", version: "1.4.0", channel: "beta", message: "Paperloom 1.5.46 is newer than any Beta version." },
            { tag: "canary", version: "", channel: "canary", message: "Paperloom 1.5.46 is the newest Canary version." },
            { tag: "unknown channel", version: "", channel: "nightly", message: "Paperloom 1.5.46 is the newest Stable version." },
            { tag: "empty channel", version: "", channel: "", message: "Paperloom 1.5.46 is the newest Stable version." },
        ]
    }

    function test_upToDateNamesTheChannel(data) {
        const dialog = makeDialog({ stage: "upToDate", version: data.version, channel: data.channel })
        compare(item(dialog, "updateMessage").text, data.message)
    }

    function test_emptyVersionsLeaveTheirPlaceholdersEmpty() {
        const dialog = makeDialog({ stage: "available", version: "", currentVersion: "" })
        compare(item(dialog, "updateMessage").text, "Paperloom  is available. You have .")
    }

    // The feed's version goes into the message as written, placeholders and all.
    function test_versionFromTheFeedStaysAsWritten() {
        const dialog = makeDialog({ stage: "available", version: "2.0 %2", currentVersion: "1.5.46" })
        compare(item(dialog, "updateMessage").text, "Paperloom 2.0 %2 is available. You have 1.5.46.")
    }

    function test_channelTag_data() {
        return [
            { tag: "canary", stage: "available", channel: "canary", visible: true, text: "Canary", color: "#f2994a" },
            { tag: "beta", stage: "downloading", channel: "beta", visible: true, text: "Beta", color: "#ac97ff" },
            { tag: "other", stage: "ready", channel: "nightly", visible: true, text: "Stable", color: "#ac97ff" },
            { tag: "empty", stage: "available", channel: "", visible: false },
            { tag: "upToDate", stage: "upToDate", channel: "canary", visible: false },
            { tag: "checkFailed", stage: "checkFailed", channel: "canary", visible: false },
            { tag: "unavailable", stage: "unavailable", channel: "beta", visible: false },
            { tag: "unknown stage", stage: "paused", channel: "beta", visible: false },
        ]
    }

    function test_channelTag(data) {
        const dialog = makeDialog({ stage: data.stage, releaseChannel: data.channel })
        openDialog(dialog)
        const tag = item(dialog, "releaseChannel")
        compare(tag.visible, data.visible)
        if (!data.visible)
            return
        compare(tag.text, data.text)
        compare(tag.textColor, Qt.color(data.color))
        // The tag follows the title closely, 12 px after it, on the title's line.
        const title = item(dialog, "updateTitle")
        compare(tag.x, Math.ceil(title.x + title.width) + 12)
        compare(title.lineCount, 1)
    }

    function test_requiredStaysOpen() {
        const dialog = makeDialog({ stage: "available", required: true })
        openDialog(dialog)
        keyClick(Qt.Key_Escape)
        mouseClick(testCase, 5, 5)
        wait(150)
        verify(dialog.opened)
        compare(closedSpy.count, 0)
        // Not required: both close.
        dialog.required = false
        keyClick(Qt.Key_Escape)
        tryCompare(closedSpy, "count", 1)
        openDialog(dialog)
        mouseClick(testCase, 5, 5)
        tryCompare(closedSpy, "count", 2)
    }

    function test_stageChangeKeepsTheDialogAndItsTexts() {
        const dialog = makeDialog({ stage: "available", releaseNotes: "<p>Faster pages.</p>" })
        openDialog(dialog)
        const title = item(dialog, "updateTitle")
        const message = item(dialog, "updateMessage")
        const notes = item(dialog, "releaseNotes")
        const place = it => it.mapToItem(testCase, 0, 0)
        const before = [place(title), place(message), place(notes)]
        for (const stage of ["downloading", "ready"]) {
            dialog.stage = stage
            settle(dialog)
            verify(dialog.opened, stage)
            compare(closedSpy.count, 0)
            const after = [place(title), place(message), place(notes)]
            for (let i = 0; i < 3; ++i) {
                compare(after[i].x, before[i].x, stage + " " + i)
                compare(after[i].y, before[i].y, stage + " " + i)
            }
            verify(notes.visible)
        }
        compare(title.text, "Ready to update")
        compare(item(dialog, "updatePrimary").text, "Restart and update")
        // Narrow for "up to date", and still the same open dialog.
        dialog.stage = "upToDate"
        compare(dialog.width, 328)
        verify(dialog.opened)
        compare(closedSpy.count, 0)
    }

    function lines(n) {
        const list = []
        for (let i = 0; i < n; ++i)
            list.push("<p>Line " + i + "</p>")
        return list.join("")
    }

    function test_notesBoxGrowsThenScrolls_data() {
        return [
            { tag: "one line", lines: 1 },
            { tag: "three lines", lines: 3 },
            { tag: "many lines", lines: 30 },
        ]
    }

    function test_notesBoxGrowsThenScrolls(data) {
        const dialog = makeDialog({ stage: "available", releaseNotes: lines(data.lines) })
        openDialog(dialog)
        const box = item(dialog, "releaseNotes")
        const flickable = item(dialog, "releaseNotesFlickable")
        const label = item(dialog, "releaseNotesText")
        const textHeight = label.implicitHeight
        verify(textHeight > 0)
        const overflows = textHeight > 176
        compare(overflows, data.lines >= 30)
        compare(box.height, overflows ? 208 : textHeight + 32)
        compare(flickable.clip, overflows)
        compare(flickable.width, box.width - 32)
        compare(label.width, flickable.width)
        // Scrolling stops at the end with the bottom margin shown, no overshoot.
        if (overflows) {
            flickable.contentY = 100000
            flickable.returnToBounds()
            tryCompare(flickable, "contentY", textHeight + 16 - flickable.height)
        }
    }

    function test_notesOnlyInStagesWithARelease_data() {
        return ["available", "downloading", "ready", "upToDate", "checkFailed", "downloadFailed",
                "installFailed", "unavailable", "paused"].map(s => ({ tag: s, stage: s,
                                                                      shown: ["available", "downloading", "ready"].includes(s) }))
    }

    function test_notesOnlyInStagesWithARelease(data) {
        const dialog = makeDialog({ stage: data.stage, releaseNotes: "<p>Notes</p>" })
        openDialog(dialog)
        compare(item(dialog, "releaseNotes").visible, data.shown)
        dialog.releaseNotes = ""
        verify(!item(dialog, "releaseNotes").visible)
    }

    function test_notesStyle() {
        const dialog = makeDialog({ releaseNotes: "<p>x</p>" })
        const text = item(dialog, "releaseNotesText").text
        verify(text.startsWith("<style>h1, h2, h3, h4 { font-family: \"Quicksand\"; font-size: 16px; font-weight: 600; "
                               + "margin-top: 0px; margin-bottom: 8px; }p, ul, ol { margin-top: 0px; margin-bottom: 12px; }"
                               + "ul, ol { -qt-list-indent: 0; }li { margin-left: 16px; margin-bottom: 4px; }</style>"), text)
        // Links in the accent's shade that reads on the dialog.
        verify(text.endsWith("<style>a { color: " + Theme.color.link + "; }</style><p>x</p>"), text)
    }

    function test_captions_data() {
        return [
            { tag: "en, size unknown", locale: "en_US", done: 5e6, size: 0, sizeText: "", percent: "", fill: 0 },
            { tag: "en, half", locale: "en_US", done: 150e6, size: 300e6, sizeText: "150.0 of 300.0 MB", percent: "50%", fill: 0.5 },
            { tag: "en, a byte short", locale: "en_US", done: 2999999, size: 3e6, sizeText: "3.0 of 3.0 MB", percent: "99%", fill: 2999999 / 3e6 },
            { tag: "en, complete", locale: "en_US", done: 3e6, size: 3e6, sizeText: "3.0 of 3.0 MB", percent: "100%", fill: 1 },
            { tag: "en, grouped", locale: "en_US", done: 1500000, size: 1234567890, sizeText: "1.5 of 1,234.6 MB", percent: "0%", fill: 1500000 / 1234567890 },
            { tag: "de, size unknown", locale: "de_DE", done: 5e6, size: 0, sizeText: "", percent: "", fill: 0 },
            { tag: "de, half", locale: "de_DE", done: 1500000, size: 3e6, sizeText: "1,5 of 3,0 MB", percent: "50%", fill: 0.5 },
            { tag: "de, a byte short", locale: "de_DE", done: 2999999, size: 3e6, sizeText: "3,0 of 3,0 MB", percent: "99%", fill: 2999999 / 3e6 },
            { tag: "de, grouped", locale: "de_DE", done: 0, size: 1234567890, sizeText: "0,0 of 1.234,6 MB", percent: "0%", fill: 0 },
        ]
    }

    function test_captions(data) {
        TestLocale.setDefault(data.locale)
        const dialog = makeDialog({ stage: "downloading", downloadedBytes: data.done, downloadSize: data.size })
        openDialog(dialog)
        verify(item(dialog, "downloadProgress").visible)
        compare(item(dialog, "downloadedSize").text, data.sizeText)
        compare(item(dialog, "downloadedPercent").text, data.percent)
        const bar = item(dialog, "downloadBar")
        fuzzyCompare(bar.width, bar.parent.width * data.fill, 0.001)
    }

    function test_progressOnlyWhileDownloading() {
        const dialog = makeDialog({ stage: "available", downloadedBytes: 1, downloadSize: 2 })
        openDialog(dialog)
        verify(!item(dialog, "downloadProgress").visible)
        const row = item(dialog, "updatePrimary").parent
        const message = item(dialog, "updateMessage")
        // No notes: the buttons follow the message 32 px below.
        compare(row.y, message.y + message.height + 32)
        dialog.stage = "downloading"
        settle(dialog)
        const progress = item(dialog, "downloadProgress")
        verify(progress.visible)
        compare(progress.y, message.y + message.height + 32)
        compare(row.y, progress.y + progress.height + 24)
    }

    // Byte counts that no real download has must keep the bar in its track.
    function test_progressIsHeldInItsTrack_data() {
        return [
            { tag: "negative bytes", done: -5e6, size: 3e6, fill: 0, percent: "0%" },
            { tag: "NaN bytes", done: NaN, size: 3e6, fill: 0, percent: "0%" },
            { tag: "oversized", done: 3.5e6, size: 3e6, fill: 1, percent: "100%", sizeText: "3.5 of 3.0 MB" },
            { tag: "infinite bytes", done: Infinity, size: 3e6, fill: 0, percent: "0%" },
            { tag: "negative size", done: 1e6, size: -3e6, fill: 0, percent: "" },
            { tag: "NaN size", done: 1e6, size: NaN, fill: 0, percent: "" },
        ]
    }

    function test_progressIsHeldInItsTrack(data) {
        const dialog = makeDialog({ stage: "downloading", downloadedBytes: data.done, downloadSize: data.size })
        openDialog(dialog)
        const bar = item(dialog, "downloadBar")
        compare(bar.width, bar.parent.width * data.fill)
        verify(bar.width >= 0 && bar.width <= bar.parent.width)
        compare(item(dialog, "downloadedPercent").text, data.percent)
        if (data.sizeText)
            compare(item(dialog, "downloadedSize").text, data.sizeText)
    }

    function test_notesFetchNothingAndKeepHeadings() {
        const dialog = makeDialog({
            releaseNotes: "<h1>One</h1><h2>Two</h2><h3>Three</h3><h4>Four</h4>"
                          + "<p>Shot<img src=\"image://recording/notes-image\"></p>"
                          + "<p style=\"background-image:url(image://recording/notes-css)\">x</p>"
        })
        openDialog(dialog)
        const label = item(dialog, "releaseNotesText")
        wait(100)
        compare(ImageRequests.count, 0, JSON.stringify(ImageRequests.requests()))
        verify(!label.text.includes("recording"))
        for (const h of ["h1", "h2", "h3", "h4"])
            verify(label.text.includes("<" + h + ">"), h)
    }

    function test_webLinkOpensOutside() {
        const dialog = makeDialog({ releaseNotes: "<p><a href=\"https://example.org/notes\">" + "Read more ".repeat(4) + "</a></p>" })
        openDialog(dialog)
        const label = item(dialog, "releaseNotesText")
        mouseClick(label, 20, 8)
        tryCompare(OpenedUrls, "count", 1)
        compare(OpenedUrls.urls()[0], "https://example.org/notes")
        wait(50)
        verify(dialog.opened)
        compare(closedSpy.count, 0)
    }

    function test_otherLinksReachNothing_data() {
        return [
            { tag: "file", link: "file:///etc/passwd" },
            { tag: "own scheme", link: "paperloom://reader/1/book.epub" },
            { tag: "unknown scheme", link: "javascript:alert(1)" },
        ]
    }

    function test_otherLinksReachNothing(data) {
        const dialog = makeDialog({ releaseNotes: "<p><a href=\"" + data.link + "\">" + "Open me ".repeat(4) + "</a></p>" })
        openDialog(dialog)
        const label = item(dialog, "releaseNotesText")
        // Taken out of the notes: the words stay, as plain text.
        verify(!label.text.includes("href"))
        mouseClick(label, 20, 8)
        // And should such a link get through, it still opens nothing.
        ignoreWarning(/Not opening a link/)
        label.linkActivated(data.link)
        wait(50)
        compare(OpenedUrls.count, 0, JSON.stringify(OpenedUrls.urls()))
        verify(dialog.opened)
    }
}
