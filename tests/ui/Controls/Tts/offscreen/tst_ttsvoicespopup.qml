import QtQuick
import QtTest
import Controls
import Core
import PaperloomDesktop
import PaperloomTest
import ReadAloudTest
import SortFilterProxyModel
import Themes
import Tts

// The voice picker with its rows over the real model controller (with the
// host's scriptable engines under "supertonic" and "remote"), the real media
// store playing into recording outputs, and the real settings: which preview
// plays and which download starts, previews by URL, the rows' own previews,
// Select during the fade-in, the engine's error, and a model's deletion.
TestCase {
    id: testCase
    name: "TtsVoicesPopup"
    width: 700
    height: 800
    when: windowShown

    ScriptableTtsEngine {
        id: supertonicEngine
        providerName: "supertonic"
    }

    ScriptableTtsEngine {
        id: remoteEngine
        providerName: "remote"
    }

    StallingFileServer {
        id: fileServer
    }

    LoopbackServer {
        id: loopback
    }

    RemoteTtsVoicesModel {
        id: remoteVoices
    }

    SortFilterProxyModel {
        id: remoteProxy
        sourceModel: remoteVoices
    }

    SortFilterProxyModel {
        id: localProxy
        sourceModel: LocalTtsModelsController.metaDataModel
    }

    RemoteTtsVoicesModel {
        id: noRemoteVoices
    }

    // The service's voices in the picker's language ("fr") alone.
    SortFilterProxyModel {
        id: noRemoteProxy
        sourceModel: noRemoteVoices
        filters: ExpressionFilter { expression: model.lang === "fr" }
    }

    SortFilterProxyModel {
        id: noLocalProxy
        sourceModel: LocalTtsModelsController.metaDataModel
        filters: ExpressionFilter { expression: false }
    }

    // The models and voices for the picker's language ("fr"), a model shown
    // only with voices, as the reader page filters them.
    SortFilterProxyModel {
        id: localForBookProxy
        sourceModel: LocalTtsModelsController.metaDataModel
        filters: ExpressionFilter {
            expression: (!model.isProvider || model.hasVoices) && Array.from(model.languages || []).includes("fr")
        }
    }

    Component {
        id: bookPickerComponent
        TtsVoicesPopup {
            filteredRemoteVoicesModel: noRemoteProxy
            filteredLocalVoicesMetadataModel: localForBookProxy
            langCode: "fr"
        }
    }

    // A picker with nothing to list on either tab.
    Component {
        id: emptyPickerComponent
        TtsVoicesPopup {
            filteredRemoteVoicesModel: noRemoteProxy
            filteredLocalVoicesMetadataModel: noLocalProxy
            langCode: "fr"
        }
    }

    Component {
        id: pickerComponent
        TtsVoicesPopup {
            filteredRemoteVoicesModel: remoteProxy
            filteredLocalVoicesMetadataModel: localProxy
            langCode: "fr"
        }
    }

    Component { id: spyComponent; SignalSpy {} }

    SignalSpy {
        id: voiceChangedSpy
        target: DataStore.settings
        signalName: "ttsVoiceIdentifierChanged"
    }

    readonly property var previewsDeEn: [
        { "language": "de", "url": "https://voices.example/f1-de.wav" },
        { "language": "en", "url": "https://voices.example/f1-en.wav" }
    ]

    function metadata(downloaded, previews) {
        const meta = {
            "size": 1000,
            "languages": ["en", "fr", "de"],
            "voices": [
                { "name": "Fern", "identifier": "F1", "size": 10, "previews": previews },
                { "name": "Moss", "identifier": "M1", "size": 10,
                  "previews": [{ "language": "es", "url": "https://voices.example/m1-es.wav" }] }
            ]
        }
        if (downloaded)
            meta.configuration = { "local_path": ReadAloudAudio.tempPath("supertonic-main") }
        return meta
    }

    function providerIndex() {
        const model = LocalTtsModelsController.metaDataModel
        for (let r = 0; r < model.rowCount(); ++r) {
            const index = model.index(r, 0)
            if (model.data(index, 260) === "supertonic")
                return index
        }
        return null
    }

    // Writes the provider's metadata and has the controller read it again.
    function setModel(downloaded, previews) {
        verify(supertonicEngine.writeMetadata(metadata(downloaded, previews === undefined ? previewsDeEn : previews)))
        LocalTtsModelsController.removeProviderLocalFiles("supertonic")
        const model = LocalTtsModelsController.metaDataModel
        tryVerify(() => {
            const p = providerIndex()
            if (!p || model.data(p, 261) !== downloaded || model.rowCount(p) !== 2)
                return false
            const first = model.data(model.index(0, 0, p), 267)
            return JSON.stringify(first) === JSON.stringify(previews === undefined ? previewsDeEn : previews)
        }, 5000)
        supertonicEngine.clear()
    }

    function initTestCase() {
        supertonicEngine.metadataPath = ReadAloudAudio.tempPath("supertonic/metadata.json")
        supertonicEngine.metadataUrl = fileServer.url + "/metadata.json"
        supertonicEngine.files = { [fileServer.url + "/onnx/model.onnx"]: "onnx/model.onnx" }
        verify(supertonicEngine.writeMetadata(metadata(true, previewsDeEn)))
        LocalTtsModelsController.registerTtsEngine(supertonicEngine)
        LocalTtsModelsController.registerTtsEngine(remoteEngine)
        remoteVoices.setVoices([
            { "identifier": "v1", "lang": "fr-FR", "name": "Ada", "langs": [] },
            { "identifier": "mul1", "lang": "mul", "name": "Many", "langs": ["fr", "de", "en"] }
        ])
    }

    function init() {
        MediaStore.stopTtsPreview()
        DataStore.settings.setTtsVoiceIdentifierForLanguage("", "fr", "")
        remoteEngine.clear()
        voiceChangedSpy.clear()
    }

    function openPicker() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        picker.open()
        tryVerify(() => picker.isOpened, 3000)
        return picker
    }

    function localRow(picker, name) {
        let tree = null
        tryVerify(() => (tree = findChild(picker.contentItem, "localVoicesTreeView")) !== null, 3000, "tree")
        // Expanded (two models and two voices) and laid out, so that rows
        // stay where they are while the test clicks them.
        tryCompare(tree, "rows", 4, 5000)
        waitForRendering(tree)
        let found = null
        tryVerify(() => {
            const items = tree.contentItem.children
            for (let i = 0; i < items.length; ++i) {
                const item = items[i]
                if (item.name === name && item.visible) {
                    found = item
                    return true
                }
            }
            return false
        }, 3000, "row " + name)
        return found
    }

    function remoteRow(picker, identifier) {
        let list = null
        tryVerify(() => (list = findChild(picker.contentItem, "advancedVoicesListView")) !== null, 3000, "list")
        let found = null
        tryVerify(() => {
            const items = list.contentItem.children
            for (let i = 0; i < items.length; ++i) {
                const item = items[i]
                if (item.identifier === identifier) {
                    found = item
                    return true
                }
            }
            return false
        }, 3000, "row " + identifier)
        // The list is made asynchronously and the page grows with it, so a
        // row found early can still move: it is clicked once it stays put.
        waitUntilStill(found)
        return found
    }

    function waitUntilStill(item) {
        let last = null
        let same = 0
        tryVerify(() => {
            const at = item.mapToItem(null, 0, 0)
            same = item.visible && last !== null && at.x === last.x && at.y === last.y ? same + 1 : 0
            last = at
            return same >= 3
        }, 5000, "still: " + item)
    }

    function clickPreview(row) {
        const button = findChild(row, "previewButton")
        verify(button)
        mouseClick(button)
    }

    // --- previews of local voices ---------------------------------------------

    function test_localPreview_data() {
        return [
            // Downloaded: synthesised in the book's language, whatever entry
            // was found.
            { tag: "downloaded, fr book, de and en previews", downloaded: true, previews: "deEn",
              synthesised: "F1:fr:supertonic", url: "" },
            // Not downloaded: the English recording plays by its URL.
            { tag: "not downloaded, en fallback", downloaded: false, previews: "deEn",
              synthesised: "", url: "https://voices.example/f1-en.wav" },
            { tag: "downloaded, no fr or en preview", downloaded: true, previews: "de",
              synthesised: "", url: "", warning: /No preview found for book language:/ },
            { tag: "not downloaded, plain http recording", downloaded: false, previews: "httpEn",
              synthesised: "", url: "", warning: /Preview url is missing for book language:/ },
            { tag: "not downloaded, file recording", downloaded: false, previews: "fileEn",
              synthesised: "", url: "", warning: /Preview url is missing for book language:/ },
        ]
    }

    function test_localPreview(data) {
        const lists = {
            "deEn": previewsDeEn,
            "de": [{ "language": "de", "url": "https://voices.example/f1-de.wav" }],
            "httpEn": [{ "language": "en", "url": "http://127.0.0.1:" + loopback.port + "/f1-en.wav" }],
            "fileEn": [{ "language": "en", "url": "file:///etc/passwd" }]
        }
        setModel(data.downloaded, lists[data.previews])
        const picker = openPicker()
        const row = localRow(picker, "Fern")
        const urlsBefore = ReadAloudAudio.urlSources.length
        if (data.warning)
            ignoreWarning(data.warning)
        clickPreview(row)
        if (data.synthesised !== "") {
            compare(supertonicEngine.previewRequests.length, 1)
            compare(supertonicEngine.previewRequests[0].voice, "F1")
            compare(supertonicEngine.previewRequests[0].languageCode, "fr")
            compare(MediaStore.pendingTtsPreview, data.synthesised)
            verify(row.previewing)
            // The sample arrives through the picker and plays; the card
            // stops pulsing once it sounds.
            const opened = ReadAloudAudio.outputsOpened
            supertonicEngine.answerPreviewPcm(data.synthesised, 4410, 44100)
            tryVerify(() => ReadAloudAudio.outputsOpened > opened, 3000)
            tryVerify(() => { ReadAloudAudio.tick(50); return MediaStore.pendingTtsPreview === "" }, 3000)
            verify(!row.previewing)
        } else if (data.url !== "") {
            compare(supertonicEngine.previewRequests.length, 0)
            compare(MediaStore.pendingTtsPreview, data.url)
            verify(row.previewing)
            tryCompare(ReadAloudAudio.urlSources, "length", urlsBefore + 1)
            compare(ReadAloudAudio.urlSources[urlsBefore], data.url)
            verify(ReadAloudAudio.startLastUrl())
            tryCompare(MediaStore, "pendingTtsPreview", "")
            verify(!row.previewing)
        } else {
            compare(supertonicEngine.previewRequests.length, 0)
            compare(MediaStore.pendingTtsPreview, "")
            wait(20)
            compare(ReadAloudAudio.urlSources.length, urlsBefore)
            compare(loopback.requestCount, 0)
        }
        // The preview button takes the click: nothing is selected.
        compare(picker.selectedVoice.identifier, "")
    }

    // A preview of another voice that is pending is not this row's: a row
    // that goes away leaves it; a row's own preview ends with the row.
    function test_destroyedRowStopsOnlyItsOwnPreview_data() {
        return [
            { tag: "service voice pending", pending: "v1:fr:remote", stopped: false },
            { tag: "own synthesised preview", pending: "F1:fr:supertonic", stopped: true },
            { tag: "own recording", pending: "https://voices.example/f1-en.wav", stopped: true },
        ]
    }

    function test_destroyedRowStopsOnlyItsOwnPreview(data) {
        setModel(true)
        const picker = openPicker()
        localRow(picker, "Fern")
        MediaStore.expectTtsPreview(data.pending)
        // The lists go with isOpened, as when the dialog closes.
        picker.isOpened = false
        tryVerify(() => findChild(picker.contentItem, "localVoicesTreeView") === null, 3000)
        compare(MediaStore.pendingTtsPreview, data.stopped ? "" : data.pending)
    }

    function test_clickSelectsOnlyDownloadedVoices_data() {
        return [
            { tag: "downloaded", downloaded: true, selected: "F1" },
            { tag: "not downloaded", downloaded: false, selected: "" },
        ]
    }

    function test_clickSelectsOnlyDownloadedVoices(data) {
        setModel(data.downloaded)
        const picker = openPicker()
        const row = localRow(picker, "Fern")
        mouseClick(row, 20, row.height / 2)
        compare(picker.selectedVoice.identifier, data.selected)
        if (data.downloaded) {
            compare(picker.selectedVoice.providerName, "supertonic")
            verify(row.checked)
        }
        // A click on the model row selects nothing.
        const before = picker.selectedVoice
        const modelRow = localRow(picker, "Supertonic")
        mouseClick(modelRow, 10, modelRow.height / 2)
        verify(picker.selectedVoice === before)
    }

    // Clicking the voice already chosen keeps it looking chosen, to the eye
    // and to assistive technology.
    function test_clickOnChosenVoiceKeepsItChosen() {
        setModel(true)
        const picker = openPicker()
        const row = localRow(picker, "Fern")
        mouseClick(row, 20, row.height / 2)
        compare(picker.selectedVoice.identifier, "F1")
        const card = row.contentItem
        for (let i = 0; i < 2; ++i) {
            mouseClick(row, 20, row.height / 2)
            compare(picker.selectedVoice.identifier, "F1")
            verify(row.checked)
            verify(card.selected)
            verify(card.Accessible.checked)
        }
    }

    // --- the model row: download and deletion -----------------------------------

    function test_downloadStartsAndCancels() {
        setModel(false)
        const picker = openPicker()
        const row = localRow(picker, "Supertonic")
        const button = findChild(row, "modelButton")
        verify(button.visible)
        compare(button.text, "Download the model")
        const requests = fileServer.requestCount
        mouseClick(button)
        tryVerify(() => fileServer.requestCount > requests, 5000)
        tryVerify(() => row.isBeingDownloaded, 5000)
        tryCompare(row, "downloadProgress", 0.456, 5000)
        const progress = findChild(row, "downloadProgressButton")
        verify(progress)
        compare(progress.Accessible.name, "Progress indicator for downloading local TTS model. Progress: 46%")
        // A second click lands on the progress button: it cancels, it does
        // not start a second download.
        mouseClick(progress)
        tryVerify(() => !row.isBeingDownloaded, 3000)
        compare(fileServer.requestCount, requests + 1)
        compare(button.text, "Download the model")
    }

    function test_deletionOnlyAfterConfirmation() {
        setModel(true)
        const picker = openPicker()
        const row = localRow(picker, "Supertonic")
        const button = findChild(row, "modelButton")
        compare(button.text, "Delete the model")
        // Cancelled: nothing is deleted, the dialog goes.
        const loader = findChild(row, "deleteTtsModelDialogLoader")
        verify(loader)
        verify(!loader.active)
        mouseClick(button)
        let dialog = loader.item
        verify(dialog)
        tryCompare(dialog, "opened", true)
        compare(supertonicEngine.removeLocalFilesCount, 0)
        dialog.reject()
        tryVerify(() => !loader.active, 3000)
        compare(supertonicEngine.removeLocalFilesCount, 0)
        // Accepted: deleted once.
        mouseClick(button)
        dialog = loader.item
        verify(dialog)
        tryCompare(dialog, "opened", true)
        dialog.accept()
        compare(supertonicEngine.removeLocalFilesCount, 1)
        tryVerify(() => !loader.active, 3000)
    }

    // --- the service's voices ---------------------------------------------------

    function test_remotePreview_data() {
        return [
            { tag: "single language", identifier: "v1", language: "fr-FR", id: "v1:fr:remote" },
            { tag: "multilingual in the book's language", identifier: "mul1", language: "fr", id: "mul1:fr:remote" },
        ]
    }

    function test_remotePreview(data) {
        setModel(true)
        const picker = openPicker()
        findChild(picker.contentItem, "voiceTabs").currentIndex = 1
        const row = remoteRow(picker, data.identifier)
        clickPreview(row)
        compare(remoteEngine.previewRequests.length, 1)
        compare(remoteEngine.previewRequests[0].voice, data.identifier)
        compare(MediaStore.pendingTtsPreview, data.id)
        verify(findChild(row, "previewButton") !== null)
        // The card pulses; a second press asks for nothing.
        clickPreview(row)
        compare(remoteEngine.previewRequests.length, 1)
        compare(picker.selectedVoice.identifier, "")
        // A click on the row selects the voice for its language.
        mouseClick(row, 20, row.height / 2)
        compare(picker.selectedVoice.identifier, data.identifier)
        compare(picker.selectedVoice.lang, "fr")
        compare(picker.selectedVoice.providerName, "remote")
    }

    // The service's list is positioned once, on the stored voice, when it
    // first fills; a voice in row 0 or in no row leaves it at its top.
    function test_listPositionedOnStoredVoice_data() {
        return [
            { tag: "row 7", id: "r7", index: 7, moved: true },
            { tag: "row 0", id: "r0", index: 0, moved: false },
            { tag: "no row", id: "gone", index: 0, moved: false },
        ]
    }

    function test_listPositionedOnStoredVoice(data) {
        const many = []
        for (let i = 0; i < 12; ++i)
            many.push({ "identifier": "r" + i, "lang": "fr-FR", "name": "Voice " + i, "langs": [] })
        remoteVoices.setVoices(many)
        DataStore.settings.setTtsVoiceIdentifierForLanguage(data.id, "fr", "remote")
        const picker = openPicker()
        compare(findChild(picker.contentItem, "voiceTabs").currentIndex, 1)
        let list = null
        tryVerify(() => (list = findChild(picker.contentItem, "advancedVoicesListView")) !== null, 3000)
        tryCompare(list, "currentlyActiveVoiceIndex", data.index, 3000)
        if (data.moved) {
            // Centred once the page has grown to its height.
            tryVerify(() => {
                const item = list.itemAtIndex(7)
                if (!item || list.height < Theme.size.voiceList - 1)
                    return false
                const middle = item.y + item.height / 2 - list.contentY
                return Math.abs(middle - list.height / 2) < item.height / 2
            }, 3000, "row 7 in the middle of the list")
        } else {
            wait(50)
            compare(list.contentY, list.originY - list.topMargin)
        }
        // The page is capped at the list height and scrolls.
        verify(findChild(picker.contentItem, "voicePages").height <= Theme.size.voiceList)
        remoteVoices.setVoices([
            { "identifier": "v1", "lang": "fr-FR", "name": "Ada", "langs": [] },
            { "identifier": "mul1", "lang": "mul", "name": "Many", "langs": ["fr", "de", "en"] }
        ])
    }

    // --- opening, Select and Cancel -----------------------------------------

    function test_openingFollowsStoredVoice_data() {
        return [
            { tag: "service voice", id: "v1", provider: "remote", tab: 1 },
            { tag: "local voice", id: "F1", provider: "supertonic", tab: 0 },
            { tag: "none", id: "", provider: "", tab: 0 },
        ]
    }

    function test_openingFollowsStoredVoice(data) {
        setModel(true)
        DataStore.settings.setTtsVoiceIdentifierForLanguage(data.id, "fr", data.provider)
        voiceChangedSpy.clear()
        const picker = openPicker()
        compare(findChild(picker.contentItem, "voiceTabs").currentIndex, data.tab)
        compare(picker.selectedVoice.identifier, data.id)
        compare(picker.selectedVoice.providerName, data.provider)
        // Select without a change stores nothing and closes.
        mouseClick(findChild(picker.contentItem, "selectVoiceButton"))
        tryVerify(() => !picker.visible, 3000)
        compare(voiceChangedSpy.count, 0)
    }

    function test_selectStoresChangedVoice() {
        setModel(true)
        const picker = openPicker()
        const row = localRow(picker, "Fern")
        mouseClick(row, 20, row.height / 2)
        mouseClick(findChild(picker.contentItem, "selectVoiceButton"))
        compare(voiceChangedSpy.count, 1)
        compare(voiceChangedSpy.signalArguments[0][0], "F1")
        compare(voiceChangedSpy.signalArguments[0][1], "fr")
        compare(voiceChangedSpy.signalArguments[0][2], "supertonic")
        compare(DataStore.settings.ttsProviderNameForLanguage("fr"), "supertonic")
    }

    // While the dialog fades in the stored voice is not read yet: Select is
    // off, and applying does nothing.
    function test_selectInertDuringFadeIn() {
        setModel(true)
        DataStore.settings.setTtsVoiceIdentifierForLanguage("F1", "fr", "supertonic")
        voiceChangedSpy.clear()
        const picker = createTemporaryObject(pickerComponent, testCase)
        picker.open()
        verify(!picker.isOpened)
        const select = findChild(picker.contentItem, "selectVoiceButton")
        verify(!select.enabled)
        picker.applySelectedVoice()
        compare(voiceChangedSpy.count, 0)
        compare(DataStore.settings.ttsVoiceIdentifierForLanguage("fr"), "F1")
        verify(picker.visible)
        tryVerify(() => picker.isOpened, 3000)
        verify(select.enabled)
    }

    function test_cancelStoresNothing() {
        setModel(true)
        const picker = openPicker()
        const row = localRow(picker, "Fern")
        mouseClick(row, 20, row.height / 2)
        mouseClick(findChild(picker.contentItem, "cancelVoiceButton"))
        tryVerify(() => !picker.visible, 3000)
        compare(voiceChangedSpy.count, 0)
        compare(picker.isOpened, false)
    }

    // --- nothing to select ------------------------------------------------------

    // An empty tab says why it is empty and what can be done about it, and
    // Select stays off.
    function test_emptyTabsSayWhy_data() {
        return [
            { tag: "guest", guest: true, failed: false, received: false,
              advanced: "Service voices need an account.", action: "Sign In" },
            { tag: "list not fetched", guest: false, failed: true, received: false,
              advanced: "The voice list could not be fetched.", action: "Try Again" },
            { tag: "account, list on its way", guest: false, failed: false, received: false,
              advanced: "Fetching the service\u2019s voices\u2026", action: "" },
            { tag: "account, service has none", guest: false, failed: false, received: true,
              advanced: "The service has no voices to offer right now.", action: "Try Again" },
            { tag: "account, none in the language", guest: false, failed: false, received: true, others: true,
              advanced: "The service has no voices in this book\u2019s language.", action: "" },
        ]
    }

    function test_emptyTabsSayWhy(data) {
        // The service's voices, none of them left by the picker's filter.
        noRemoteVoices.setVoices(data.others ? [{ "identifier": "de.1", "lang": "de", "name": "Lena" }] : [])
        // The voice list asked for as the engines were registered may still
        // be on its way on a busy machine; the Local tab tells that apart.
        tryVerify(() => !LocalTtsModelsController.voiceListFetching, 30000, "the voice list is in")
        const picker = createTemporaryObject(emptyPickerComponent, testCase,
                                             { guest: data.guest, remoteVoicesFailed: data.failed,
                                               remoteVoicesReceived: data.received })
        picker.open()
        tryVerify(() => picker.isOpened, 3000)
        const select = findChild(picker.contentItem, "selectVoiceButton")
        const tabs = findChild(picker.contentItem, "voiceTabs")
        // The voice list is here, but none of its voices is left by the
        // picker's filter (the book's language).
        const pages = [["localVoices", "None of the voices to download reads this book\u2019s language.", ""],
                       ["advancedVoices", data.advanced, data.action]]
        for (let i = 0; i < pages.length; ++i) {
            tabs.currentIndex = i
            const page = findChild(picker.contentItem, pages[i][0])
            const label = findChild(page, "noVoicesLabel")
            const reason = findChild(page, "noVoicesReason")
            const action = findChild(page, "noVoicesAction")
            tryVerify(() => label.visible, 3000, pages[i][0])
            compare(label.text, "No voices available")
            compare(reason.text, pages[i][1])
            compare(reason.visible, pages[i][1] !== "")
            compare(action.text, pages[i][2])
            compare(action.visible, pages[i][2] !== "")
            verify(!select.enabled)
        }
        // Select does nothing, and the picker stays.
        picker.applySelectedVoice()
        verify(picker.visible)
        compare(voiceChangedSpy.count, 0)
        noRemoteVoices.setVoices([])
    }

    // The action under the reason: a guest is sent to sign in and the picker
    // closes; a list that could not be fetched is asked for again, and the
    // voices that come then are listed in the open picker.
    function test_emptyTabActions() {
        const guestPicker = createTemporaryObject(emptyPickerComponent, testCase, { guest: true })
        const signIn = createTemporaryObject(spyComponent, testCase,
                                             { target: guestPicker, signalName: "signInRequested" })
        guestPicker.open()
        tryVerify(() => guestPicker.isOpened, 3000)
        findChild(guestPicker.contentItem, "voiceTabs").currentIndex = 1
        const signInButton = findChild(findChild(guestPicker.contentItem, "advancedVoices"), "noVoicesAction")
        tryVerify(() => signInButton.visible, 3000)
        mouseClick(signInButton)
        compare(signIn.count, 1)
        tryVerify(() => !guestPicker.visible, 3000)

        const picker = createTemporaryObject(emptyPickerComponent, testCase, { remoteVoicesFailed: true })
        const retry = createTemporaryObject(spyComponent, testCase,
                                            { target: picker, signalName: "voicesRetryRequested" })
        picker.open()
        tryVerify(() => picker.isOpened, 3000)
        findChild(picker.contentItem, "voiceTabs").currentIndex = 1
        const page = findChild(picker.contentItem, "advancedVoices")
        const retryButton = findChild(page, "noVoicesAction")
        tryVerify(() => retryButton.visible, 3000)
        compare(retryButton.text, "Try Again")
        retryButton.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(retry.count, 1)
        verify(picker.visible)
        picker.remoteVoicesFailed = false
        picker.remoteVoicesReceived = true
        noRemoteVoices.setVoices([{ "identifier": "fr.1", "lang": "fr", "name": "Amélie" }])
        tryVerify(() => !findChild(page, "noVoicesLabel").visible, 3000)
        noRemoteVoices.setVoices([])
    }

    // Without the voice list there is no voice to download: the Local tab
    // says where voices come from and asks for the list again; once it comes
    // the model is listed with its Download button.
    function test_localTabWithoutTheVoiceList() {
        // A voice list without voices, then one that cannot be fetched.
        verify(supertonicEngine.writeMetadata({ "size": 0, "languages": ["fr"], "voices": [] }))
        LocalTtsModelsController.removeProviderLocalFiles("supertonic")
        const model = LocalTtsModelsController.metaDataModel
        tryVerify(() => providerIndex() !== null && model.rowCount(providerIndex()) === 0, 5000, "no voices listed")
        tryVerify(() => !LocalTtsModelsController.voiceListFetching, 30000, "the voice list is in")
        const picker = createTemporaryObject(bookPickerComponent, testCase)
        picker.open()
        tryVerify(() => picker.isOpened, 3000)
        const page = findChild(picker.contentItem, "localVoices")
        const reason = findChild(page, "noVoicesReason")
        const action = findChild(page, "noVoicesAction")
        tryVerify(() => findChild(page, "noVoicesLabel").visible, 3000, "the Local tab is empty")
        compare(reason.text, "Paperloom\u2019s voice list has no voice to download right now.")
        compare(action.text, "Try Again")
        verify(action.visible)

        supertonicEngine.metadataUrl = "http://127.0.0.1:1/metadata.json"
        verify(supertonicEngine.writeMetadata({ "not": "a voice list" }))
        const states = []
        const watch = () => states.push(LocalTtsModelsController.voiceListFetching ? "fetching"
                                        : LocalTtsModelsController.voiceListFailed ? "failed" : "idle")
        LocalTtsModelsController.voiceListStateChanged.connect(watch)
        mouseClick(action)
        tryVerify(() => LocalTtsModelsController.voiceListFailed && !LocalTtsModelsController.voiceListFetching,
                  10000, "the list could not be fetched")
        LocalTtsModelsController.voiceListStateChanged.disconnect(watch)
        compare(states[0], "fetching")
        compare(reason.text, "Voices for this computer are downloaded from Paperloom\u2019s voice list, which could not be fetched.")
        compare(action.text, "Try Again")

        // The list can be had again: Try Again lists the model, to download.
        supertonicEngine.metadataUrl = fileServer.url + "/metadata.json"
        verify(supertonicEngine.writeMetadata(metadata(false, previewsDeEn)))
        action.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        tryVerify(() => !findChild(page, "noVoicesLabel").visible, 5000, "the list is shown")
        verify(!LocalTtsModelsController.voiceListFailed)
        let tree = null
        tryVerify(() => (tree = findChild(picker.contentItem, "localVoicesTreeView")) !== null, 3000, "tree")
        // The model, with its Download button.
        tryVerify(() => tree.rows >= 1, 5000, "the model listed")
        let button = null
        tryVerify(() => (button = findChild(tree, "modelButton")) !== null && button.visible, 3000, "the model's button")
        compare(button.text, "Download the model")
        setModel(true)
    }

    // Voices of a model that is not downloaded are listed but cannot be
    // chosen: Select comes on once the model is here.
    function test_selectOnlyWithDownloadedVoices() {
        setModel(false)
        const picker = openPicker()
        localRow(picker, "Fern")
        const select = findChild(picker.contentItem, "selectVoiceButton")
        verify(!select.enabled)
        setModel(true)
        tryVerify(() => select.enabled, 3000)
        // The service's voices are there on the other tab.
        findChild(picker.contentItem, "voiceTabs").currentIndex = 1
        verify(select.enabled)
    }

    // --- the speech engines' errors --------------------------------------------

    function test_engineErrorIsEscaped() {
        const picker = openPicker()
        const message = "<b>Bad</b> & <img src=\"http://127.0.0.1:" + loopback.port + "/x.png\">"
        remoteEngine.failGeneral(message)
        compare(picker.lastGeneralError, message)
        const dialog = picker.ttsErrorDialogLoader.item
        verify(dialog)
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "TTS Engine Error")
        const body = dialog.contentItem
        verify(dialog.mainText.indexOf("&lt;b&gt;") >= 0)
        compare(body.getText(0, body.length), message)
        wait(100)
        compare(loopback.requestCount, 0)
        // A second error replaces the message in the open dialog.
        remoteEngine.failGeneral("second")
        compare(body.getText(0, body.length), "second")
        dialog.accept()
        tryVerify(() => !picker.ttsErrorDialogLoader.active, 3000)
        compare(picker.lastGeneralError, "")
    }

    // A preview asked of a provider without an engine: the controller's own
    // error, and no card pulses.
    function test_unknownProviderPreview() {
        const picker = openPicker()
        ignoreWarning(/no registered TTS engine for provider: "piper"/)
        const id = LocalTtsModelsController.generatePreviewAsync("p1", "piper", "fr")
        MediaStore.expectTtsPreview(id)
        compare(MediaStore.pendingTtsPreview, "")
        compare(picker.lastGeneralError, "No registered TTS engine for provider: piper")
        picker.ttsErrorDialogLoader.item.accept()
        tryVerify(() => !picker.ttsErrorDialogLoader.active, 3000)
    }
}
