import QtQuick
import QtTest
import Core
import Network
import PaperloomDesktop
import RootTest
import Tts

// The relays the root keeps between the service objects and the local
// stores: bookmarks, reader presets, speech credentials, the saved profile.
RootTestCase {
    id: testCase
    name: "RootRelays"

    function signedIn(email) {
        const session = keptSession(email)
        const root = makeRoot()
        start(root)
        waitForMainWindow(root)
        tryCompare(DataStore.settings, "userId", session.id)
        return { root: root, id: session.id }
    }

    function test_bookmarkRequestsReachTheService() {
        const s = signedIn("bookmarks@example.org")
        DataStore.bookmarks.refreshRequested(s.id, 77)
        tryVerify(function() { return fake.requestCount("GET", "books/77/bookmarks") === 1 }, 5000)
        DataStore.bookmarks.createRequested(s.id, 77, "key-1", { chapter_index: 1, position: 0.5 })
        tryVerify(function() { return fake.requestCount("POST", "books/77/bookmarks") === 1 }, 5000)
        DataStore.bookmarks.deleteRequested(s.id, 77, 5)
        tryVerify(function() { return fake.requestCount("DELETE", "books/77/bookmarks/5") === 1 }, 5000)
    }

    function test_bookmarkAnswersReachTheStore() {
        const s = signedIn("bookmark-answers@example.org")
        const api = s.root.services.bookmarksApi
        const created = []
        const notCreated = []
        const keepCreated = function(userId, bookId, key, bookmark) { created.push([userId, bookId, key]) }
        const keepNot = function(userId, bookId, key) { notCreated.push([userId, bookId, key]) }
        api.bookmarkCreated.connect(keepCreated)
        api.bookmarkNotCreated.connect(keepNot)
        // A bookmark made here goes out and its answer comes back with its key.
        const received = []
        const keepReceived = function(userId, bookId, bookmarks) { received.push(bookId) }
        api.bookmarksReceived.connect(keepReceived)
        DataStore.bookmarks.open(9001, 78)
        // The refresh that opening asks for is answered first (an older
        // refresh landing after a creation is the store's business).
        tryVerify(function() { return received.length >= 1 }, 5000)
        api.bookmarksReceived.disconnect(keepReceived)
        const key = DataStore.bookmarks.add(9001, { chapter_index: 2, position: 0.25, title: "Here" })
        tryVerify(function() { return created.length + notCreated.length >= 1 }, 5000)
        api.bookmarkCreated.disconnect(keepCreated)
        api.bookmarkNotCreated.disconnect(keepNot)
        const answer = created.length ? created[0] : notCreated[0]
        compare(answer[0], s.id)
        compare(answer[1], 78)
        compare(answer[2], key)
        if (created.length)
            tryVerify(function() {
                const list = DataStore.bookmarks.bookmarks(9001)
                return list.length === 1
            }, 5000, "the service's bookmark takes the kept one's place")
    }

    function test_presetsBothWays() {
        const s = signedIn("presets@example.org")
        DataStore.settings.readerPresetsRefreshRequested(s.id)
        tryVerify(function() { return fake.requestCount("GET", "reader-presets") >= 1 }, 5000)
        const api = s.root.services.readerPresetsApi
        api.presetsReceived(s.id, [{ id: 41, name: "Evening", creation_token: "t-41" }])
        tryVerify(function() {
            const presets = DataStore.settings.readerPresets
            for (let i = 0; i < presets.length; ++i) {
                if (presets[i].id === 41)
                    return true
            }
            return false
        }, 5000, "the service's presets reach the settings")
        DataStore.settings.readerPresetDeleteRequested(s.id, 41)
        tryVerify(function() { return fake.requestCount("DELETE", "reader-presets/41") === 1 }, 5000)
    }

    function test_speechCredentialsReachTheirObjects() {
        const engine = RemoteEngine.registerOnce()
        verify(engine)
        const s = signedIn("speech@example.org")
        const voices = s.root.services.remoteVoices
        compare(engine.remoteVoicesApi, voices, "the remote engine speaks through the root's voices")
        tryCompare(voices, "ttsToken", "tts-" + s.id, 5000)
        compare(voices.previewToken, "preview-" + s.id)
        compare(s.root.ttsRestService.url.toString(), fake.address("speech"))
        const log = LogRecorder.text()
        verify(log.indexOf("TTS capabilities received:") >= 0)
        verify(log.indexOf("tts-" + s.id) < 0, "no speech token in the log")
        verify(log.indexOf("preview-" + s.id) < 0, "no preview token in the log")
        verify(log.indexOf(DataStore.settings.token) < 0, "no session token in the log")
    }

    function test_capabilitiesAnswers_data() {
        return [
            { tag: "all three", caps: { url: "http://127.0.0.1:9/s/", token: "a", preview_token: "b" },
              url: "http://127.0.0.1:9/s/", token: "a", preview: "b" },
            { tag: "no preview token", caps: { url: "http://127.0.0.1:9/s/", token: "a" },
              url: "http://127.0.0.1:9/s/", token: "a", preview: "" },
            { tag: "empty preview token", caps: { url: "http://127.0.0.1:9/s/", token: "a", preview_token: "" },
              url: "http://127.0.0.1:9/s/", token: "a", preview: "" },
            { tag: "empty", caps: {}, url: "", token: "", preview: "" },
        ]
    }

    function test_capabilitiesAnswers(data) {
        const root = makeRoot()
        const api = root.services.ttsCredentialsApi
        api.ttsCapabilitiesReceived({ url: "http://127.0.0.1:9/old/", token: "old", preview_token: "oldp" })
        api.ttsCapabilitiesReceived(data.caps)
        compare(root.ttsRestService.url.toString(), data.url)
        compare(root.services.remoteVoices.ttsToken, data.token)
        compare(root.services.remoteVoices.previewToken, data.preview)
        // A failed request afterwards keeps what is there.
        api.ttsCapabilitiesRequestFailed()
        compare(root.ttsRestService.url.toString(), data.url)
        compare(root.services.remoteVoices.ttsToken, data.token)
        compare(root.services.remoteVoices.previewToken, data.preview)
        verify(LogRecorder.text().indexOf("oldp") < 0)
    }

    function test_refreshesAreCoalesced() {
        const s = signedIn("coalesced@example.org")
        tryVerify(function() { return s.root._ttsRequestsOut === 0 }, 5000)
        const before = fake.requestCount("GET", "tts/credentials")
        fake.delay("GET", "tts/credentials", 700)
        const voices = s.root.services.remoteVoices
        voices.ttsTokenRefreshNeeded()
        voices.ttsTokenRefreshNeeded()
        voices.ttsTokenRefreshNeeded()
        tryVerify(function() { return s.root._ttsRequestsOut === 0 }, 5000)
        compare(fake.requestCount("GET", "tts/credentials"), before + 1, "one request for three refreshes")
        voices.ttsTokenRefreshNeeded()
        tryVerify(function() { return fake.requestCount("GET", "tts/credentials") === before + 2 }, 5000,
                  "a refresh after the answer asks again")
        tryVerify(function() { return s.root._ttsRequestsOut === 0 }, 5000)
        // A change of session asks anew even while a refresh is out.
        voices.ttsTokenRefreshNeeded()
        s.root.services.authentication.logout()
        tryVerify(function() { return fake.requestCount("GET", "tts/credentials") === before + 4 }, 5000)
    }

    function test_savedProfileRereadsTheUser() {
        const s = signedIn("profile@example.org")
        tryVerify(function() { return s.root.paperloomRestService.tokenAccepted }, 5000)
        const before = fake.requestCount("GET", "users/me")
        s.root.services.userProfileApi.saved({ full_name: "New" })
        tryVerify(function() { return fake.requestCount("GET", "users/me") === before + 1 }, 5000)
    }

    function test_missingRemoteEngineIsLoggedOnly() {
        // Whether or not an engine is registered in this run, the root is made
        // and the voices object is there for the main window.
        const root = makeRoot()
        verify(root.services.remoteVoices)
        const engine = LocalTtsModelsController.ttsEngineForProvider("remote")
        if (!engine)
            verify(LogRecorder.text().indexOf("missing remoteTtsEngine!") >= 0)
    }
}
