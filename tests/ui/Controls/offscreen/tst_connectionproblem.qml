import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "ConnectionProblem"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component { id: blockComponent; ConnectionProblem { width: 400 } }
    Component { id: spyComponent; SignalSpy {} }

    readonly property string wifi: "qrc:/qt/qml/PaperloomStyle/resources/icons/wifi-slash-solid-full.svg"
    readonly property string exclamation: "qrc:/qt/qml/PaperloomStyle/resources/icons/exclamation-circle-light.svg"
    readonly property string serviceLine: "Paperloom didn't answer as it should. Try again in a moment."

    function test_states_data() {
        return [
            { tag: "defaults", props: {}, icon: wifi, title: "You're offline",
              detail: "Libraries need an internet connection. Check your connection and try again.",
              enabled: true, button: "Try Again" },
            { tag: "offline, own detail", props: { detail: "Your profile needs an internet connection." }, icon: wifi,
              title: "You're offline",
              detail: "Your profile needs an internet connection. Check your connection and try again.",
              enabled: true, button: "Try Again" },
            { tag: "offline, empty detail", props: { detail: "" }, icon: wifi, title: "You're offline",
              detail: " Check your connection and try again.", enabled: true, button: "Try Again" },
            { tag: "marker in detail", props: { detail: "Needs %1 and %2." }, icon: wifi, title: "You're offline",
              detail: "Needs %1 and %2. Check your connection and try again.", enabled: true, button: "Try Again" },
            { tag: "offline, busy", props: { busy: true }, icon: wifi, title: "You're offline",
              detail: "Libraries need an internet connection. Check your connection and try again.",
              enabled: false, button: "Trying Again..." },
            { tag: "service", props: { offline: false, detail: "Ignored." }, icon: exclamation,
              title: "Something went wrong", detail: serviceLine, enabled: true, button: "Try Again" },
            { tag: "service, busy", props: { offline: false, busy: true }, icon: exclamation,
              title: "Something went wrong", detail: serviceLine, enabled: false, button: "Trying Again..." },
        ]
    }

    function test_states(data) {
        const block = createTemporaryObject(blockComponent, testCase, data.props)
        compare(String(findChild(block, "connectionProblemIcon").source), data.icon)
        compare(findChild(block, "connectionProblemTitle").text, data.title)
        compare(findChild(block, "connectionProblemDetail").text, data.detail)
        const button = findChild(block, "retryButton")
        compare(button.enabled, data.enabled)
        compare(button.text, data.button)
        compare(block.Accessible.role, Accessible.AlertMessage)
        compare(block.Accessible.name, data.title)
    }

    function test_retry() {
        const block = createTemporaryObject(blockComponent, testCase)
        const spy = createTemporaryObject(spyComponent, testCase, { target: block, signalName: "retryRequested" })
        const button = findChild(block, "retryButton")
        mouseClick(button)
        compare(spy.count, 1)
        block.busy = true
        mouseClick(button)
        compare(spy.count, 1)
        block.busy = false
        compare(button.text, "Try Again")
        mouseClick(button)
        mouseClick(button)
        compare(spy.count, 3)
    }

    function test_switchingOfflineChangesEverythingTogether() {
        const block = createTemporaryObject(blockComponent, testCase)
        block.offline = false
        compare(block.Accessible.name, "Something went wrong")
        compare(String(findChild(block, "connectionProblemIcon").source), exclamation)
        compare(findChild(block, "connectionProblemDetail").text, serviceLine)
        block.offline = true
        compare(block.Accessible.name, "You're offline")
        compare(String(findChild(block, "connectionProblemIcon").source), wifi)
    }

    function test_geometry() {
        const block = createTemporaryObject(blockComponent, testCase, { width: 600 })
        const icon = findChild(block, "connectionProblemIcon")
        const button = findChild(block, "retryButton")
        compare(icon.width, 52)
        compare(icon.height, 52)
        compare(icon.sourceSize.width, 52)
        compare(icon.y, 24)
        compare(icon.x, (600 - 52) / 2)
        compare(button.width, 160)
        compare(button.height, 40)
        compare(block.implicitHeight, 235)
        verify(Qt.colorEqual(icon.color, Theme.color.textFaint))
        // Narrow: each further title line adds 23 px, each detail line 24.
        block.width = 150
        block.offline = false
        const title = findChild(block, "connectionProblemTitle")
        const detail = findChild(block, "connectionProblemDetail")
        tryVerify(() => title.lineCount > 1 && detail.lineCount > 1)
        tryCompare(block, "implicitHeight", 235 + 23 * (title.lineCount - 1) + 24 * (detail.lineCount - 1))
        compare(icon.width, 52)
        compare(button.width, 160)
    }
}
