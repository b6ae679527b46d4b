import QtQuick
import QtTest
import Controls
import PaperloomDesktop
import PaperloomTest
import ReadAloudTest
import SortFilterProxyModel
import Themes
import Tts

// Pictures of the voice picker (both tabs, a model downloading) and of the
// playback options menu with both sections open, light and dark, left under
// "screenshots/" for a look by eye. The dark menu must not show a white slab
// behind the speed section.
TestCase {
    id: testCase
    name: "ReadAloudPixels"
    width: 760
    height: 820
    visible: true
    when: windowShown

    Rectangle {
        id: backdrop
        anchors.fill: parent
        color: Theme.color.background
    }

    ScriptableTtsEngine { id: supertonicEngine; providerName: "supertonic" }
    ScriptableTtsEngine { id: remoteEngine; providerName: "remote" }
    StallingFileServer { id: fileServer }
    RemoteTtsVoicesModel { id: remoteVoices }
    SortFilterProxyModel { id: remoteProxy; sourceModel: remoteVoices }
    SortFilterProxyModel { id: localProxy; sourceModel: LocalTtsModelsController.metaDataModel }

    Component {
        id: pickerComponent
        TtsVoicesPopup {
            filteredRemoteVoicesModel: remoteProxy
            filteredLocalVoicesMetadataModel: localProxy
            langCode: "en"
        }
    }

    Component {
        id: menuHostComponent
        Item {
            property alias menu: menu
            anchors.fill: parent
            Item {
                x: 200
                y: 760
                width: 40
                height: 40
                PlaybackOptionsMenu {
                    id: menu
                    hasNarration: true
                    audioSource: "mixed"
                    playbackSpeed: 1.2
                    turnPagesAutomatically: true
                }
            }
        }
    }

    function initTestCase() {
        supertonicEngine.metadataPath = ReadAloudAudio.tempPath("supertonic/metadata.json")
        supertonicEngine.metadataUrl = fileServer.url + "/metadata.json"
        supertonicEngine.files = { [fileServer.url + "/onnx/model.onnx"]: "onnx/model.onnx" }
        verify(supertonicEngine.writeMetadata({
            "size": 1000,
            "languages": ["en", "fr"],
            "voices": [
                { "name": "Fern", "identifier": "F1", "size": 10,
                  "previews": [{ "language": "en", "url": "https://voices.example/f1-en.wav" }] },
                { "name": "Moss", "identifier": "M1", "size": 10,
                  "previews": [{ "language": "en", "url": "https://voices.example/m1-en.wav" }] }
            ]
        }))
        LocalTtsModelsController.registerTtsEngine(supertonicEngine)
        LocalTtsModelsController.registerTtsEngine(remoteEngine)
        remoteVoices.setVoices([
            { "identifier": "v1", "lang": "en-US", "name": "Ada", "langs": [] },
            { "identifier": "v2", "lang": "en-GB", "name": "Grace", "langs": [] },
            { "identifier": "mul1", "lang": "mul", "name": "Many", "langs": ["en", "fr"] }
        ])
        DataStore.settings.setTtsVoiceIdentifierForLanguage("v1", "en", "remote")
        const model = LocalTtsModelsController.metaDataModel
        tryVerify(() => {
            for (let r = 0; r < model.rowCount(); ++r) {
                if (model.rowCount(model.index(r, 0)) === 2)
                    return true
            }
            return false
        }, 5000)
    }

    function cleanup() {
        Theme.appearance = "light"
        tryCompare(Theme, "dark", false)
    }

    function setDark(dark) {
        Theme.appearance = dark ? "dark" : "light"
        tryCompare(Theme, "dark", dark)
    }

    function windowImage() {
        return grabImage(testCase.Window.window.contentItem)
    }

    function brightness(c) {
        return (c.r + c.g + c.b) / 3
    }

    function test_picker_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_picker(data) {
        setDark(data.dark)
        const picker = createTemporaryObject(pickerComponent, testCase)
        picker.open()
        tryVerify(() => picker.isOpened, 3000)
        // The stored voice is the service's: Advanced first.
        const tabs = findChild(picker.contentItem, "voiceTabs")
        compare(tabs.currentIndex, 1)
        tryVerify(() => findChild(picker.contentItem, "advancedVoicesListView") !== null, 3000)
        wait(300)
        windowImage().save("screenshots/picker-advanced-" + data.tag + ".png")

        tabs.currentIndex = 0
        let tree = null
        tryVerify(() => (tree = findChild(picker.contentItem, "localVoicesTreeView")) !== null, 3000)
        // The tree may lay its rows out again and make a row's delegate anew
        // while the model changes, so the row is looked up each time rather
        // than held.
        let modelRow = null
        tryVerify(() => (modelRow = providerRow(tree, "Supertonic")) !== null, 3000)
        if (!modelRow.isBeingDownloaded)
            mouseClick(findChild(modelRow, "modelButton"))
        tryVerify(() => {
            const row = providerRow(tree, "Supertonic")
            return row !== null && row.downloadProgress === 0.456
        }, 5000)
        wait(300)
        const image = windowImage()
        image.save("screenshots/picker-local-downloading-" + data.tag + ".png")
        // The dialog's surface follows the appearance.
        const surface = image.pixel(picker.x + picker.width - 20, picker.y + picker.height - 8)
        verify(data.dark ? brightness(surface) < 0.3 : brightness(surface) > 0.9, "surface " + surface)
        LocalTtsModelsController.cancelDownloadProvider("supertonic")
        tryVerify(() => {
            const row = providerRow(tree, "Supertonic")
            return row !== null && row.isBeingDownloaded === false
        }, 5000, "the row shows the download stopped")
    }

    // The shown (not pooled) delegate of a provider's row, or null.
    function providerRow(tree, name) {
        const items = tree.contentItem.children
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            if (item.visible && item.name === name)
                return item
        }
        return null
    }

    function test_menu_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }

    function test_menu(data) {
        setDark(data.dark)
        const host = createTemporaryObject(menuHostComponent, testCase)
        const menu = host.menu
        menu.open()
        tryCompare(menu, "opened", true)
        const audio = findChild(menu.contentItem, "audioSource")
        mouseClick(findChild(audio, "audioSourceHeader"))
        let speed = null
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).text === "Playback Speed")
                speed = menu.itemAt(i)
        }
        mouseClick(findChild(speed, "playbackSpeedHeader"))
        let section = null
        tryVerify(() => (section = findChild(speed, "playbackSpeedSection")) !== null, 3000)
        wait(300)
        const image = windowImage()
        image.save("screenshots/playback-menu-" + data.tag + ".png")
        // Inside the speed section, right of the value text and above the
        // presets: the menu's own surface shows through.
        const spot = section.mapToItem(testCase.Window.window.contentItem, section.width - 6, 6)
        const c = image.pixel(Math.round(spot.x), Math.round(spot.y))
        verify(data.dark ? brightness(c) < 0.3 : brightness(c) > 0.9, "section background " + c)
    }
}
