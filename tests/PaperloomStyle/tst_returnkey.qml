import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtTest

// Return and Enter on a focused button press it as Space does.
TestCase {
    id: testCase
    name: "ReturnKey"
    width: 400
    height: 300
    visible: true
    when: windowShown

    // The parent counts the Return keys that reach it.
    Component {
        id: sceneComponent
        FocusScope {
            id: scene
            property int returnsBelow: 0
            property alias button: button
            property alias template: template
            property alias own: own
            property alias box: box
            property alias field: field
            property int ownReturns: 0
            width: 400
            height: 300
            Keys.onReturnPressed: ++returnsBelow
            Keys.onEnterPressed: ++returnsBelow
            Column {
                Button { id: button; text: "Continue" }
                T.AbstractButton { id: template; width: 80; height: 20; focusPolicy: Qt.StrongFocus }
                // Handles Return itself: it is not pressed a second time.
                Button {
                    id: own
                    text: "Own"
                    Keys.onReturnPressed: event => { ++scene.ownReturns; event.accepted = true }
                }
                CheckBox { id: box; text: "Keep" }
                TextField { id: field; width: 100 }
            }
        }
    }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_pressesButton_data() {
        return [
            { tag: "button, return", which: "button", key: Qt.Key_Return },
            { tag: "button, enter", which: "button", key: Qt.Key_Enter },
            { tag: "template, return", which: "template", key: Qt.Key_Return },
            { tag: "template, enter", which: "template", key: Qt.Key_Enter },
        ]
    }

    function test_pressesButton(data) {
        const scene = createTemporaryObject(sceneComponent, testCase)
        const button = scene[data.which]
        button.forceActiveFocus(Qt.TabFocusReason)
        verify(button.activeFocus)
        const clicked = spy(button, "clicked")
        const pressed = spy(button, "pressed")
        keyPress(data.key)
        compare(pressed.count, 1)
        verify(button.down)
        compare(clicked.count, 0, "clicked on release, as with Space")
        keyRelease(data.key)
        compare(clicked.count, 1)
        verify(!button.down)
        compare(scene.returnsBelow, 0, "the key stops at the button")
    }

    function test_buttonsOwnHandlerFirst() {
        const scene = createTemporaryObject(sceneComponent, testCase)
        scene.own.forceActiveFocus(Qt.TabFocusReason)
        const clicked = spy(scene.own, "clicked")
        keyClick(Qt.Key_Return)
        compare(scene.ownReturns, 1)
        compare(clicked.count, 0)
    }

    function test_notToggles_data() {
        return [
            { tag: "check box", which: "box" },
            { tag: "field", which: "field" },
        ]
    }

    function test_notToggles(data) {
        const scene = createTemporaryObject(sceneComponent, testCase)
        const item = scene[data.which]
        item.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        if (data.which === "box")
            verify(!scene.box.checked)
        compare(scene.returnsBelow, 1, "Return goes on to the parent")
    }

    function test_modifiedReturnIsNotAPress() {
        const scene = createTemporaryObject(sceneComponent, testCase)
        scene.button.forceActiveFocus(Qt.TabFocusReason)
        const clicked = spy(scene.button, "clicked")
        keyClick(Qt.Key_Return, Qt.ControlModifier)
        compare(clicked.count, 0)
    }
}
