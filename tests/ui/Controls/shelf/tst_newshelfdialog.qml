import QtQuick
import QtTest
import Controls

// The create-shelf dialog: its two tiles, a name refused when blank,
// `created` once with the trimmed name, and the smart shelf handed on only
// after the dialog has closed.
TestCase {
    id: testCase
    name: "NewShelfDialog"
    width: 900
    height: 800
    visible: true
    when: windowShown

    Component { id: dialogComponent; NewShelfDialog {} }
    Component { id: spyComponent; SignalSpy {} }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function openDialog() {
        const dialog = createTemporaryObject(dialogComponent, testCase)
        dialog.open()
        tryCompare(dialog, "opened", true)
        return dialog
    }
    function type(text) {
        for (const ch of text)
            keyClick(ch)
    }
    function item(dialog, name) { return findChild(dialog.contentItem, name) }

    function test_regularShelf_data() {
        return [
            { tag: "return", key: Qt.Key_Return },
            { tag: "enter", key: Qt.Key_Enter },
            { tag: "button", key: 0 }
        ]
    }
    function test_regularShelf(data) {
        const dialog = openDialog()
        const created = spy(dialog, "created")
        const smart = spy(dialog, "smartShelfChosen")
        mouseClick(item(dialog, "regularShelfOption"))
        compare(dialog.page, "shelf")
        const field = item(dialog, "shelfName")
        verify(field.activeFocus)
        keyClick(Qt.Key_Space)
        type("reading")
        keyClick(Qt.Key_Space)
        if (data.key)
            keyClick(data.key)
        else {
            const create = item(dialog, "createShelf")
            tryVerify(() => create.width > 0 && create.height > 0)
            waitForRendering(create)
            mouseClick(create)
        }
        compare(created.count, 1)
        compare(created.signalArguments[0][0], "reading")
        tryCompare(dialog, "visible", false)
        compare(created.count, 1)
        compare(smart.count, 0)
    }

    function test_blankNameRefused() {
        const dialog = openDialog()
        const created = spy(dialog, "created")
        mouseClick(item(dialog, "regularShelfOption"))
        const field = item(dialog, "shelfName")
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(created.count, 0)
        compare(dialog._nameError, "Type a name.")
        verify(field.error)
        verify(field.activeFocus)
        verify(dialog.visible)
        keyClick(Qt.Key_B)   // the next edit clears the error
        compare(dialog._nameError, "")
        verify(!field.error)
    }

    function test_lengthLimit() {
        const dialog = openDialog()
        const created = spy(dialog, "created")
        mouseClick(item(dialog, "regularShelfOption"))
        const field = item(dialog, "shelfName")
        field.text = "x".repeat(300)
        compare(field.text.length, 255)
        keyClick(Qt.Key_Return)
        compare(created.signalArguments[0][0].length, 255)
    }

    function test_smartShelfAfterClosing() {
        const dialog = openDialog()
        const smart = spy(dialog, "smartShelfChosen")
        let visibleWhenChosen = null
        dialog.smartShelfChosen.connect(() => { visibleWhenChosen = dialog.visible })
        mouseClick(item(dialog, "smartShelfOption"))
        compare(smart.count, 0)   // not before the exit transition ends
        tryCompare(smart, "count", 1)
        compare(visibleWhenChosen, false)
        dialog.open()
        tryCompare(dialog, "opened", true)
        dialog.close()
        tryCompare(dialog, "visible", false)
        wait(50)
        compare(smart.count, 1)
    }

    function test_reopeningResets() {
        const dialog = openDialog()
        mouseClick(item(dialog, "regularShelfOption"))
        keyClick(Qt.Key_Return)
        compare(dialog._nameError, "Type a name.")
        item(dialog, "shelfName").text = "kept"
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.page, "choice")
        compare(item(dialog, "shelfName").text, "")
        compare(dialog._nameError, "")
        verify(item(dialog, "shelfOptions").visible)
    }

    function test_tilesShareTheRow() {
        const dialog = openDialog()
        const regular = item(dialog, "regularShelfOption")
        const smart = item(dialog, "smartShelfOption")
        compare(regular.width, smart.width)
        compare(regular.height, smart.height)
    }

    function test_escapeEmitsNothing() {
        const dialog = openDialog()
        const created = spy(dialog, "created")
        const smart = spy(dialog, "smartShelfChosen")
        mouseClick(item(dialog, "regularShelfOption"))
        type("name")
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        wait(50)
        compare(created.count, 0)
        compare(smart.count, 0)
    }
}
