import QtQuick
import QtTest
import "../../../../ui/Controls/updatestages.js" as Stages

// The update dialog's table of stages, without a window.
TestCase {
    name: "UpdateStages"

    readonly property var stages: ["available", "downloading", "ready", "upToDate", "checkFailed",
                                   "downloadFailed", "installFailed", "unavailable", "paused", ""]

    function init() {
        failOnWarning(/.?/)
    }

    // stage, required: title, primary, primary action, secondary, secondary action, frame
    function test_table_data() {
        const rows = [
            ["available", false, "updateAvailable", "update", "update", "notNow", "close", "normal"],
            ["available", true, "updateRequired", "update", "update", "quit", "quit", "normal"],
            ["downloading", false, "downloading", "", "retry", "cancelDownload", "cancel", "normal"],
            ["downloading", true, "downloading", "", "retry", "cancelDownload", "cancel", "normal"],
            ["ready", false, "ready", "restart", "restart", "later", "close", "normal"],
            ["ready", true, "ready", "restart", "restart", "quit", "quit", "normal"],
            ["upToDate", false, "upToDate", "ok", "close", "", "close", "narrow"],
            ["upToDate", true, "upToDate", "ok", "close", "", "quit", "narrow"],
            ["checkFailed", false, "checkFailed", "tryAgain", "retry", "close", "close", "normal"],
            ["checkFailed", true, "checkFailed", "tryAgain", "retry", "quit", "quit", "normal"],
            ["downloadFailed", false, "downloadFailed", "tryAgain", "retry", "close", "close", "normal"],
            ["downloadFailed", true, "downloadFailed", "tryAgain", "retry", "quit", "quit", "normal"],
            ["installFailed", false, "installFailed", "tryAgain", "retry", "close", "close", "normal"],
            ["installFailed", true, "installFailed", "tryAgain", "retry", "quit", "quit", "normal"],
            ["unavailable", false, "updateAvailable", "tryAgain", "retry", "close", "close", "normal"],
            ["unavailable", true, "updateRequired", "tryAgain", "retry", "quit", "quit", "normal"],
            ["paused", false, "updateAvailable", "tryAgain", "retry", "close", "close", "normal"],
            ["paused", true, "updateRequired", "tryAgain", "retry", "quit", "quit", "normal"],
            ["", false, "updateAvailable", "tryAgain", "retry", "close", "close", "normal"],
        ]
        return rows.map(r => ({ tag: (r[0] || "empty") + (r[1] ? ", required" : ""), stage: r[0], required: r[1],
                                title: r[2], primary: r[3], primaryAction: r[4], secondary: r[5],
                                secondaryAction: r[6], frame: r[7] }))
    }

    function test_table(data) {
        compare(Stages.titleKey(data.stage, data.required), data.title)
        compare(Stages.primaryKey(data.stage), data.primary)
        // A stage without a primary button never runs its action.
        if (data.primary !== "")
            compare(Stages.primaryAction(data.stage), data.primaryAction)
        compare(Stages.secondaryKey(data.stage, data.required), data.secondary)
        if (data.secondary !== "")
            compare(Stages.secondaryAction(data.stage, data.required), data.secondaryAction)
        compare(Stages.frameSize(data.stage), data.frame)
    }

    function test_messageKey_data() {
        return [
            { tag: "available", stage: "available", required: false, message: "available" },
            { tag: "available, required", stage: "available", required: true, message: "availableRequired" },
            { tag: "downloading, required", stage: "downloading", required: true, message: "downloading" },
            { tag: "ready", stage: "ready", required: false, message: "ready" },
            { tag: "checkFailed, required", stage: "checkFailed", required: true, message: "checkFailed" },
            { tag: "downloadFailed", stage: "downloadFailed", required: false, message: "downloadFailed" },
            { tag: "installFailed", stage: "installFailed", required: false, message: "installFailed" },
            { tag: "up to date, no version", stage: "upToDate", required: false, version: "", message: "newest" },
            { tag: "up to date, same version", stage: "upToDate", required: false, version: "1.5.46", message: "newest" },
            { tag: "up to date, older", stage: "upToDate", required: false, version: "1.4.0", message: "newer" },
            { tag: "up to date, newer", stage: "upToDate", required: true, version: "1.6.0", message: "newer" },
            { tag: "unavailable", stage: "unavailable", required: true, message: "unavailable" },
            { tag: "unknown", stage: "paused", required: false, message: "unavailable" },
        ]
    }

    function test_messageKey(data) {
        compare(Stages.messageKey(data.stage, data.required, data.version ?? "2.0.0", "1.5.46"), data.message)
    }

    function test_release_data() {
        return stages.map(s => ({ tag: s || "empty", stage: s,
                                  shows: s === "available" || s === "downloading" || s === "ready" }))
    }

    function test_release(data) {
        compare(Stages.showsRelease(data.stage), data.shows)
        compare(Stages.tagVisible(data.stage, "canary"), data.shows)
        compare(Stages.tagVisible(data.stage, ""), false)
    }

    function test_channels_data() {
        return [
            { tag: "release", channel: "release", key: "stable", colour: 1 },
            { tag: "beta", channel: "beta", key: "beta", colour: 1 },
            { tag: "canary", channel: "canary", key: "canary", colour: 2 },
            { tag: "empty", channel: "", key: "stable", colour: 1 },
            { tag: "unlisted", channel: "nightly", key: "stable", colour: 1 },
            { tag: "case matters", channel: "Canary", key: "stable", colour: 1 },
        ]
    }

    function test_channels(data) {
        compare(Stages.channelKey(data.channel), data.key)
        compare(Stages.tagColorIndex(data.channel), data.colour)
    }

    function test_progress_data() {
        return [
            { tag: "unknown size", done: 5, size: 0, progress: 0, percent: 0 },
            { tag: "negative size", done: 5, size: -10, progress: 0, percent: 0 },
            { tag: "NaN size", done: 5, size: NaN, progress: 0, percent: 0 },
            { tag: "half", done: 150e6, size: 300e6, progress: 0.5, percent: 50 },
            { tag: "a byte short", done: 2999999, size: 3e6, progress: 2999999 / 3e6, percent: 99 },
            { tag: "complete", done: 3e6, size: 3e6, progress: 1, percent: 100 },
            { tag: "over", done: 3.5e6, size: 3e6, progress: 1, percent: 100 },
            { tag: "negative bytes", done: -5, size: 3e6, progress: 0, percent: 0 },
            { tag: "NaN bytes", done: NaN, size: 3e6, progress: 0, percent: 0 },
            { tag: "infinite bytes", done: Infinity, size: 3e6, progress: 0, percent: 0 },
            { tag: "infinite size", done: 5, size: Infinity, progress: 0, percent: 0 },
        ]
    }

    function test_progress(data) {
        const p = Stages.progress(data.done, data.size)
        compare(p, data.progress)
        compare(Stages.percent(p), data.percent)
    }

    function test_megabytes_data() {
        return [
            { tag: "zero, en", bytes: 0, locale: "en_US", text: "0.0" },
            { tag: "1.5 MB, en", bytes: 1500000, locale: "en_US", text: "1.5" },
            { tag: "1.5 MB, de", bytes: 1500000, locale: "de_DE", text: "1,5" },
            { tag: "decimal, not binary", bytes: 1048576, locale: "en_US", text: "1.0" },
            { tag: "rounded", bytes: 2999999, locale: "en_US", text: "3.0" },
            { tag: "grouped, en", bytes: 1234567890, locale: "en_US", text: "1,234.6" },
            { tag: "grouped, de", bytes: 1234567890, locale: "de_DE", text: "1.234,6" },
        ]
    }

    function test_megabytes(data) {
        compare(Stages.megabytes(data.bytes, Qt.locale(data.locale)), data.text)
    }

    function test_notesStyleFollowsTheTokens() {
        const style = Stages.notesStyle({ headingFamily: "Serif", headingSize: 18, xxs: 1, xs: 2, s: 3, m: 5 })
        compare(style, "<style>h1, h2, h3, h4 { font-family: \"Serif\"; font-size: 18px; font-weight: 600; "
                       + "margin-top: 0px; margin-bottom: 2px; }p, ul, ol { margin-top: 0px; margin-bottom: 3px; }"
                       + "ul, ol { -qt-list-indent: 0; }li { margin-left: 5px; margin-bottom: 1px; }</style>")
    }
}
