import QtQuick
import QtTest
import Controls
import PaperloomTest

// The playback options menu as the reader page hosts it: the menu inside the
// opener, its properties bound to the host's state and the host applying
// what the signals ask. In-place rows by pointer and keys, Select Voice, the
// audio source switch and the speed section, which writes only on user
// input.
TestCase {
    id: testCase
    name: "PlaybackOptionsMenu"
    width: 600
    height: 700
    when: windowShown

    // The host: the opener near the bottom, the state the menu shows and
    // what it applies.
    Component {
        id: hostComponent
        Item {
            id: host
            width: 600
            height: 700
            property bool turnPages: false
            property real speed: 1
            property bool narration: false
            property string source: "narration"
            property alias menu: menu
            property var speedRequests: []
            property var sources: []
            property int voiceRequests: 0
            property int mediaSteps: 0

            Item {
                id: opener
                x: 100
                y: 600
                width: 40
                height: 40

                PlaybackOptionsMenu {
                    id: menu
                    turnPagesAutomatically: host.turnPages
                    playbackSpeed: host.speed
                    hasNarration: host.narration
                    audioSource: host.source
                    onTurnPagesAutomaticallyToggled: host.turnPages = !host.turnPages
                    onPlaybackSpeedChangeRequested: speed => {
                        host.speedRequests = host.speedRequests.concat([speed])
                        host.speed = speed
                    }
                    onAudioSourceSelected: audioSource => {
                        host.sources = host.sources.concat([audioSource])
                        host.source = audioSource
                    }
                    onSelectVoiceTriggered: host.voiceRequests++
                    onStartNextMedia: host.mediaSteps++
                    onStartPreviousMedia: host.mediaSteps++
                }
            }
        }
    }

    SignalSpy { id: toggledSpy; signalName: "turnPagesAutomaticallyToggled" }

    // Opening the menu and the sections that open in place in it (speed,
    // audio source) settles without feeding back into itself: the menu
    // never takes itself for one that must scroll while its height follows
    // a grown section.
    function init() {
        failOnWarning(/Binding loop/)
    }

    function openMenu(props) {
        const host = createTemporaryObject(hostComponent, testCase, props || {})
        verify(host)
        host.menu.open()
        tryCompare(host.menu, "opened", true)
        toggledSpy.target = host.menu
        toggledSpy.clear()
        return host
    }

    function row(host, name) {
        const item = findChild(host.menu.contentItem, name)
        verify(item, name)
        return item
    }

    function speedRow(host) {
        for (let i = 0; i < host.menu.count; ++i) {
            const item = host.menu.itemAt(i)
            if (item.text === "Playback Speed")
                return item
        }
        return null
    }

    function test_defaults() {
        const host = openMenu()
        const menu = host.menu
        compare(menu.implicitWidth, 288)
        const texts = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.visible)
                texts.push(item.text)
        }
        compare(texts, ["Turn Pages Automatically", "Select Voice", "Playback Speed"])
        compare(findChild(row(host, "turnPagesAutomatically"), "inPlaceValue").text, "Off")
        compare(row(host, "audioSource").height, 0)
        // Bottom edge 8 px above the opener.
        compare(menu.y, -menu.height - 8)
    }

    function test_turnPagesByPointerStaysOpen() {
        const host = openMenu()
        const turn = row(host, "turnPagesAutomatically")
        mouseClick(turn.contentItem)
        compare(toggledSpy.count, 1)
        verify(host.menu.opened)
        compare(findChild(turn, "inPlaceValue").text, "On")
        mouseClick(turn.contentItem)
        compare(toggledSpy.count, 2)
        compare(findChild(turn, "inPlaceValue").text, "Off")
        verify(host.menu.visible)
    }

    function test_turnPagesByKeysCloses_data() {
        return [{ tag: "space", key: Qt.Key_Space }, { tag: "enter", key: Qt.Key_Return }]
    }

    function test_turnPagesByKeysCloses(data) {
        const host = openMenu()
        host.menu.currentIndex = 0
        const turn = row(host, "turnPagesAutomatically")
        turn.forceActiveFocus()
        keyClick(data.key)
        compare(toggledSpy.count, 1)
        tryCompare(host.menu, "visible", false)
        verify(host.turnPages)
    }

    // Pointer clicks in the row's top or bottom padding reach the item itself.
    function test_turnPagesPaddingClickCloses() {
        const host = openMenu()
        const turn = row(host, "turnPagesAutomatically")
        mouseClick(turn, turn.width / 2, 2)
        compare(toggledSpy.count, 1)
        tryCompare(host.menu, "visible", false)
    }

    function test_selectVoiceCloses() {
        const host = openMenu()
        mouseClick(row(host, "selectVoice"))
        compare(host.voiceRequests, 1)
        tryCompare(host.menu, "visible", false)
        compare(host.mediaSteps, 0)
    }

    function test_selectVoiceVisibility_data() {
        return [
            { tag: "no narration, narration source", narration: false, source: "narration", shown: true },
            { tag: "narration only", narration: true, source: "narration", shown: false },
            { tag: "mixed", narration: true, source: "mixed", shown: true },
            { tag: "tts", narration: true, source: "tts", shown: true },
            { tag: "other text", narration: true, source: "Narration", shown: true },
            { tag: "empty", narration: true, source: "", shown: true },
        ]
    }

    function test_selectVoiceVisibility(data) {
        const host = openMenu({ narration: data.narration, source: data.source })
        const select = row(host, "selectVoice")
        compare(select.visible, data.shown)
        compare(select.height > 0, data.shown)
    }

    // A hidden Select Voice row takes no room: Audio Source follows Turn
    // Pages Automatically without a gap; once the host applies "tts" the
    // row shows in the open menu.
    function test_hiddenSelectVoiceLeavesNoGap() {
        const host = openMenu({ narration: true, source: "narration" })
        const turn = row(host, "turnPagesAutomatically")
        const audio = row(host, "audioSource")
        compare(row(host, "selectVoice").height, 0)
        compare(audio.y, turn.y + turn.height)
        host.source = "tts"
        verify(row(host, "selectVoice").visible)
        tryCompare(audio, "y", turn.y + turn.height + row(host, "selectVoice").height)
    }

    // Space on Audio Source opens its switch in place; the menu stays open.
    function test_audioSourceKeysOpenInPlace() {
        const host = openMenu({ narration: true, source: "narration" })
        const audio = row(host, "audioSource")
        audio.forceActiveFocus()
        keyClick(Qt.Key_Space)
        verify(audio.checked)
        verify(findChild(audio, "audioSourceSwitch").visible)
        wait(50)
        verify(host.menu.visible)
        keyClick(Qt.Key_Space)
        verify(!audio.checked)
        verify(host.menu.visible)
        compare(host.sources, [])
    }

    function test_audioSourceSwitch() {
        const host = openMenu({ narration: true, source: "narration" })
        const audio = row(host, "audioSource")
        verify(audio.visible)
        verify(!row(host, "selectVoice").visible)
        const header = findChild(audio, "audioSourceHeader")
        const heightBefore = host.menu.height
        mouseClick(header)
        verify(audio.checked)
        verify(host.menu.opened)
        const sw = findChild(audio, "audioSourceSwitch")
        verify(sw.visible)
        compare(findChild(audio, "audioSourceChevron").rotation, 90)
        // The menu grew upward.
        tryVerify(() => host.menu.height > heightBefore)
        compare(host.menu.y, -host.menu.height - 8)
        mouseClick(findChild(sw, "option1"))
        compare(host.sources, ["mixed"])
        verify(host.menu.visible)
        verify(audio.checked)
        // The host applied it: Select Voice shows in the open menu.
        verify(row(host, "selectVoice").visible)
        mouseClick(findChild(sw, "option1"))
        compare(host.sources, ["mixed", "mixed"])
        // A second click on the header closes the section.
        mouseClick(header)
        verify(!audio.checked)
        verify(!sw.visible)
    }

    // --- playback speed -------------------------------------------------------

    function openSpeed(props) {
        const host = openMenu(props)
        const speed = speedRow(host)
        verify(speed)
        mouseClick(findChild(speed, "playbackSpeedHeader"))
        verify(speed.checked)
        const slider = findChild(speed, "playbackSpeedSlider")
        tryVerify(() => findChild(speed, "playbackSpeedSlider") !== null)
        return host
    }

    function sliderOf(host) {
        return findChild(speedRow(host), "playbackSpeedSlider")
    }

    function valueText(host) {
        return findChild(speedRow(host), "playbackSpeedValue").text
    }

    function test_openingWritesNothing_data() {
        return [
            { tag: "speed 1", speed: 1, shown: 1, text: "1x" },
            // A stored speed outside the slider's range is shown at the end
            // and left as it is.
            { tag: "speed 4", speed: 4, shown: 3, text: "3x" },
            { tag: "speed 0", speed: 0, shown: 0.5, text: "0.5x" },
        ]
    }

    function test_openingWritesNothing(data) {
        const host = openSpeed({ speed: data.speed })
        compare(host.speedRequests, [])
        compare(host.speed, data.speed)
        compare(sliderOf(host).value, data.shown)
        compare(valueText(host), data.text)
        // Closing and opening again still writes nothing.
        const header = findChild(speedRow(host), "playbackSpeedHeader")
        mouseClick(header)
        mouseClick(header)
        compare(host.speedRequests, [])
        verify(host.menu.visible)
    }

    function test_presets() {
        const host = openSpeed({ speed: 1 })
        const speed = speedRow(host)
        mouseClick(findChild(speed, "preset1"))
        compare(host.speedRequests, [])
        mouseClick(findChild(speed, "preset1.5"))
        compare(host.speedRequests, [1.5])
        compare(valueText(host), "1.5x")
        mouseClick(findChild(speed, "preset0.8"))
        compare(host.speedRequests, [1.5, 0.8])
        verify(host.menu.visible)
    }

    function test_keysStepTheSpeed() {
        const host = openSpeed({ speed: 1 })
        const slider = sliderOf(host)
        slider.forceActiveFocus()
        keyClick(Qt.Key_Right)
        compare(host.speedRequests.length, 1)
        fuzzyCompare(host.speedRequests[0], 1.05, 1e-6)
        compare(valueText(host), "1.05x")
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_Left)
        compare(host.speedRequests.length, 3)
        fuzzyCompare(host.speedRequests[2], 0.95, 1e-6)
    }

    function test_pointerOnTrack() {
        const host = openSpeed({ speed: 4 })
        const slider = sliderOf(host)
        compare(host.speedRequests, [])
        // The track's middle: 0.5 + 2.5 / 2 = 1.75.
        mouseClick(slider, slider.width / 2, slider.height / 2)
        compare(host.speedRequests.length, 1)
        fuzzyCompare(host.speedRequests[0], 1.75, 0.03)
        fuzzyCompare(host.speed, host.speedRequests[0], 1e-9)
    }

    function test_valueText_data() {
        return [
            { tag: "0.5", value: 0.5, text: "0.5x" }, { tag: "1", value: 1, text: "1x" },
            { tag: "1.05", value: 1.05, text: "1.05x" }, { tag: "1.2", value: 1.2, text: "1.2x" },
            { tag: "2.25", value: 2.25, text: "2.25x" }, { tag: "3", value: 3, text: "3x" },
        ]
    }

    function test_valueText(data) {
        const host = openSpeed({ speed: data.value })
        compare(valueText(host), data.text)
        // A screen reader is told the slider's range and value.
        const told = AccessibleProbe.of(sliderOf(host))
        compare(told.name, "Playback speed")
        compare(told.minimum, 0.5)
        compare(told.maximum, 3)
        fuzzyCompare(told.current, data.value, 1e-9)
        // And the value in words, as shown, kept as it moves.
        compare(told.description, data.text.replace("x", "\u00d7"))
        sliderOf(host).increase()
        compare(AccessibleProbe.of(sliderOf(host)).description, valueText(host).replace("x", "\u00d7"))
    }

    // Return, Enter or Space on the speed row opens its section in place,
    // the menu open; Tab then reaches the slider and each preset, named,
    // and a preset takes Space.
    function test_keysOpenTheSpeedSection_data() {
        return [ { tag: "space", key: Qt.Key_Space }, { tag: "return", key: Qt.Key_Return },
                 { tag: "enter", key: Qt.Key_Enter } ]
    }
    function test_keysOpenTheSpeedSection(data) {
        const host = openMenu()
        const speed = speedRow(host)
        compare(speed.Accessible.name, "Playback Speed")
        speed.forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        verify(speed.checked, "the section opens")
        tryVerify(() => sliderOf(host) !== null)
        wait(50)
        verify(host.menu.visible, "the menu stays open")
        compare(host.speedRequests, [])
        const slider = sliderOf(host)
        const names = []
        for (let i = 0; i < 8 && names.indexOf("Speed 1.5x") < 0; ++i) {
            keyClick(Qt.Key_Tab)
            const focused = testCase.Window.window.activeFocusItem
            verify(focused)
            names.push(focused.Accessible.name)
            if (focused === slider)
                keyClick(Qt.Key_Right)
        }
        verify(names.indexOf("Playback speed") >= 0, names.join(", "))
        for (const preset of ["Speed 0.8x", "Speed 1x", "Speed 1.2x", "Speed 1.5x"])
            verify(names.indexOf(preset) >= 0, preset + " not in " + names.join(", "))
        const focused = testCase.Window.window.activeFocusItem
        compare(focused.Accessible.name, "Speed 1.5x")
        verify(focused.visualFocus)
        keyClick(Qt.Key_Space)
        compare(host.speedRequests.length, 2)
        fuzzyCompare(host.speedRequests[0], 1.05, 1e-6)
        compare(host.speedRequests[1], 1.5)
        verify(host.menu.visible)
    }

    function test_speedSectionIsTransparent() {
        const host = openSpeed({ speed: 1 })
        const section = findChild(speedRow(host), "playbackSpeedSection")
        verify(section)
        compare(section.color.a, 0)
        compare(findChild(speedRow(host), "playbackSpeedChevron").rotation, 90)
        compare(host.menu.y, -host.menu.height - 8)
    }
}
