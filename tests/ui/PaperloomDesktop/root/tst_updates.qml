import QtQuick
import QtTest
import Core
import Network
import PaperloomDesktop
import RootTest

// Update checks against the fake's feed and version answer, the update
// dialog's stages and buttons, and canary links.
RootTestCase {
    id: testCase
    name: "RootUpdates"

    function dialog(root) { return root.updateDialogLoader.item }

    function waitForDialog(root) {
        tryVerify(function() { return dialog(root) !== null }, 5000, "the update dialog shows")
        return dialog(root)
    }

    function feedRequests(channelPath) {
        return fake.requestCount("GET", "updates/" + channelPath + "/latest.json")
    }

    function test_quietCheckFindingNothingShowsNothing() {
        const root = makeRoot()
        start(root)
        tryVerify(function() { return feedRequests("release") === 1 }, 5000)
        tryVerify(function() { return fake.requestCount("GET", "app/versions") === 1 }, 5000)
        wait(300)
        compare(root.updateDialogLoader.active, false)
    }

    function test_quietCheckThatFailsShowsNothing() {
        fake.refuse("GET", "updates/**", 500)
        const root = makeRoot()
        start(root)
        tryVerify(function() { return root.services.updater.failure === Updater.CheckFailed }, 5000)
        wait(200)
        compare(root.updateDialogLoader.active, false)
    }

    function test_checkAskedByTheUser_data() {
        return [
            { tag: "nothing newer", refuse: false, stage: "upToDate" },
            { tag: "feed out of reach", refuse: true, stage: "checkFailed" },
        ]
    }

    function test_checkAskedByTheUser(data) {
        if (data.refuse)
            fake.refuse("GET", "updates/**", 500)
        const root = makeRoot()
        start(root)
        waitForMainWindowOrSignIn(root)
        root.checkForUpdates()
        verify(root.updateCheckRequested)
        const d = waitForDialog(root)
        tryCompare(d, "stage", data.stage)
        verify(!root.updateCheckRequested)
        tryVerify(function() { return d.visible }, 2000)
        compare(d.parent, signInWindow(root).contentItem, "over the window that is up")
        // A second request keeps the one dialog.
        root.showUpdateDialog()
        verify(dialog(root) === d)
    }

    function waitForMainWindowOrSignIn(root) {
        tryVerify(function() { return mainWindow(root) !== null || signInWindow(root) !== null }, 5000)
    }

    function test_retryAfterAFailedCheckAsksBothAgain() {
        fake.refuse("GET", "updates/**", 500)
        const root = makeRoot()
        start(root)
        root.checkForUpdates()
        const d = waitForDialog(root)
        tryCompare(d, "stage", "checkFailed")
        const versions = fake.requestCount("GET", "app/versions")
        const feed = feedRequests("release")
        fake.clearOverrides()
        d.retryRequested()
        verify(root.updateCheckRequested)
        tryVerify(function() { return fake.requestCount("GET", "app/versions") === versions + 1 }, 5000)
        tryVerify(function() { return feedRequests("release") === feed + 1 }, 5000)
        tryCompare(d, "stage", "upToDate")
    }

    function newerRelease(channel) {
        fake.setFile("files/update.bin", "update-package")
        fake.setDocument("updates/release/latest.json", {
            version: "9.0.0", channel: channel, release_notes: { en: "<p>Better</p>" },
            download: { url: fake.address("files") + "update.bin", size: 14, sha256: fake.sha256("update-package") }
        })
    }

    function test_updateFoundDownloadedAndItsInstallerFails() {
        newerRelease("beta")
        const root = makeRoot()
        start(root)
        const d = waitForDialog(root)
        compare(d.stage, "available")
        compare(d.version, "9.0.0")
        compare(d.currentVersion, "1.5.46")
        compare(d.releaseChannel, "beta")
        compare(d.required, false)
        d.updateRequested()
        verify(root.updateDownloadRequested)
        tryCompare(d, "stage", "ready", 5000)
        verify(!root.updateDownloadRequested)
        d.restartRequested()
        tryCompare(d, "stage", "installFailed", 5000)
        // Trying again applies again: still the installer's failure.
        d.retryRequested()
        tryCompare(d, "stage", "installFailed", 5000)
    }

    function test_closedDialogComesBackWhenTheDownloadIsReady() {
        newerRelease("release")
        fake.delay("GET", "files/update.bin", 600)
        const root = makeRoot()
        start(root)
        const d = waitForDialog(root)
        compare(d.releaseChannel, "", "the release channel is not named")
        d.updateRequested()
        d.close()
        tryCompare(root.updateDialogLoader, "active", false)
        const again = waitForDialog(root)
        tryCompare(again, "stage", "ready", 5000)
        compare(testCase.quits, 0)
    }

    function test_cancelledDownloadShowsNoLaterFailure() {
        newerRelease("release")
        fake.delay("GET", "files/update.bin", 1500)
        const root = makeRoot()
        start(root)
        const d = waitForDialog(root)
        d.updateRequested()
        d.cancelRequested()
        verify(!root.updateDownloadRequested)
        d.close()
        tryCompare(root.updateDialogLoader, "active", false)
        wait(2000)
        compare(root.updateDialogLoader.active, false)
    }

    function test_requiredUpdateKeepsTheSessionAndQuitsOnClose() {
        keptSession("required@example.org")
        fake.setDocument("app/versions", { recommended_version: "9.0.0", required_version: "9.0.0" })
        const root = makeRoot()
        start(root)
        const d = waitForDialog(root)
        verify(root.services.updateChecker.updateRequired)
        compare(d.required, true)
        tryCompare(d, "stage", "unavailable")
        wait(300)
        compare(fake.requestCount("GET", "users/me"), 0, "the kept session is not restored")
        verify(!root.paperloomRestService.tokenAccepted)
        d.close()
        tryCompare(testCase, "quits", 1)
    }

    function test_keptSessionRestoredWhenTheVersionCheckFails_data() {
        return [
            { tag: "refused", how: "refuse" },
            { tag: "connection dropped", how: "fail" },
            { tag: "never answers", how: "delay" },
            { tag: "no required version", how: "empty" },
        ]
    }

    function test_keptSessionRestoredWhenTheVersionCheckFails(data) {
        keptSession("restored-" + data.how + "@example.org")
        if (data.how === "refuse")
            fake.refuse("GET", "app/versions", 500)
        else if (data.how === "fail")
            fake.fail("GET", "app/versions")
        else if (data.how === "delay")
            fake.delay("GET", "app/versions", 10000)
        else
            fake.setDocument("app/versions", {})
        const root = makeRoot()
        root.updateCheckService.timeout = 400
        start(root)
        tryVerify(function() { return fake.requestCount("GET", "users/me") >= 1 }, 5000, "the session is restored")
        tryVerify(function() { return root.paperloomRestService.tokenAccepted }, 5000)
        verify(!root.services.updateChecker.updateRequired)
        compare(root.updateDialogLoader.active, false)
    }

    function recordSettingsOrder() {
        const order = []
        const key = function() { order.push("key") }
        const channel = function() { order.push("channel") }
        DataStore.settings.updateCanaryKeyChanged.connect(key)
        DataStore.settings.updateChannelChanged.connect(channel)
        return { order: order, stop: function() {
            DataStore.settings.updateCanaryKeyChanged.disconnect(key)
            DataStore.settings.updateChannelChanged.disconnect(channel)
        } }
    }

    function test_canaryLinkAtStartConfirmed() {
        const key = "canaryKey_0123456789"
        fake.setDocument("updates/canary/" + key + "/latest.json", { version: "1.5.46", channel: "canary" })
        const root = makeRoot()
        AppCapabilities.canaryUpdatesKeyReceived("an-earlier-key-000000")
        AppCapabilities.canaryUpdatesKeyReceived(key)
        compare(root.pendingCanaryKey, key)
        compare(root.followCanaryUpdates(), false, "nothing before the settings are read")
        compare(DataStore.settings.updateCanaryKey, "")
        const recorder = recordSettingsOrder()
        start(root)
        tryVerify(function() { return root.canaryQuestionLoader.item !== null && root.canaryQuestionLoader.item.visible }, 5000)
        compare(DataStore.settings.updateChannel, "release", "nothing written before the answer")
        compare(recorder.order.length, 0)
        root.canaryQuestionLoader.item.accept()
        recorder.stop()
        compare(recorder.order, ["key", "channel"])
        compare(DataStore.settings.updateCanaryKey, key)
        compare(DataStore.settings.updateChannel, "canary")
        compare(root.pendingCanaryKey, "")
        const d = waitForDialog(root)
        tryCompare(d, "stage", "upToDate")
        compare(fake.requestCount("GET", "updates/canary/" + key + "/latest.json"), 1)
        compare(feedRequests("release"), 0, "the check in place of the quiet one")
    }

    function test_canaryLinkDeclined() {
        const root = makeRoot()
        AppCapabilities.canaryUpdatesKeyReceived("declinedKey_0123456789")
        start(root)
        tryVerify(function() { return root.canaryQuestionLoader.item !== null && root.canaryQuestionLoader.item.visible }, 5000)
        const recorder = recordSettingsOrder()
        root.canaryQuestionLoader.item.reject()
        recorder.stop()
        compare(recorder.order.length, 0, "nothing written")
        compare(DataStore.settings.updateCanaryKey, "")
        compare(DataStore.settings.updateChannel, "release")
        compare(root.pendingCanaryKey, "")
        tryVerify(function() { return feedRequests("release") === 1 }, 5000, "the quiet check runs after all")
        compare(root.canaryQuestionLoader.item, null)
    }

    function test_canaryLinkWhileRunning() {
        const key = "runningKey_0123456789"
        const root = makeRoot()
        start(root)
        tryVerify(function() { return feedRequests("release") === 1 }, 5000)
        AppCapabilities.canaryUpdatesKeyReceived(key)
        tryVerify(function() { return root.canaryQuestionLoader.item !== null && root.canaryQuestionLoader.item.visible }, 5000)
        root.canaryQuestionLoader.item.accept()
        compare(DataStore.settings.updateChannel, "canary")
        const d = waitForDialog(root)
        // No feed under this key: the check the user caused says so.
        tryCompare(d, "stage", "checkFailed", 5000)
    }

    function test_channelChosenInTheSettingsChecksQuietly() {
        keptSession("channel@example.org")
        const root = makeRoot()
        start(root)
        const window = waitForMainWindow(root)
        tryVerify(function() { return feedRequests("release") === 1 }, 5000)
        fake.setDocument("updates/beta/latest.json", { version: "1.5.46", channel: "beta" })
        DataStore.settings.updateChannel = "beta"
        window.updateChannelChosen()
        tryVerify(function() { return feedRequests("beta") === 1 }, 5000)
        wait(300)
        compare(root.updateDialogLoader.active, false, "nothing newer: no dialog")
        window.checkForUpdatesRequested()
        const d = waitForDialog(root)
        compare(d.parent, window.contentItem)
        compare(d.channel, "beta")
    }
}
