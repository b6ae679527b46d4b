import QtQuick
import QtQuick.Controls
import QtTest
import Controls

TestCase {
    id: testCase
    name: "ConfirmationForHighlightDeletionLoader"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: loaderComponent
        ConfirmationForHighlightDeletionLoader {}
    }
    Component { id: spyComponent; SignalSpy {} }

    function make() {
        const loader = createTemporaryObject(loaderComponent, testCase)
        const spy = createTemporaryObject(spyComponent, testCase, { target: loader, signalName: "highlightDeleteRequested" })
        return { loader: loader, spy: spy }
    }

    function button(dialog, name) {
        return findChild(dialog.footer, name)
    }

    function test_minusOneDoesNothing() {
        const t = make()
        t.loader.openForId(-1)
        verify(!t.loader.active)
        compare(t.loader.item, null)
    }

    function test_deleteReportsOnce() {
        const t = make()
        t.loader.openForId(12)
        const dialog = t.loader.item
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Delete Highlight")
        compare(dialog.localIdToDelete, 12)
        compare(dialog.x, Math.floor((testCase.width - dialog.width) / 2 + 0.5))
        compare(dialog.width, 480)
        mouseClick(button(dialog, "acceptButton"))
        compare(t.spy.count, 1)
        compare(t.spy.signalArguments[0][0], 12)
        tryCompare(t.loader, "active", false)
        compare(t.spy.count, 1)
    }

    function test_dismissalsReportNothing_data() {
        return [{ tag: "cancel" }, { tag: "escape" }, { tag: "outside" }, { tag: "close button" }]
    }

    function test_dismissalsReportNothing(data) {
        const t = make()
        t.loader.openForId(3)
        const dialog = t.loader.item
        tryCompare(dialog, "opened", true)
        if (data.tag === "cancel")
            mouseClick(button(dialog, "rejectButton"))
        else if (data.tag === "escape")
            keyClick(Qt.Key_Escape)
        else if (data.tag === "outside")
            mouseClick(testCase, 5, 5)
        else
            dialog.close()
        tryCompare(t.loader, "active", false)
        compare(t.spy.count, 0)
    }

    function test_secondOpenIgnoredWhileOpen() {
        const t = make()
        t.loader.openForId(4)
        const dialog = t.loader.item
        tryCompare(dialog, "opened", true)
        t.loader.openForId(9)
        compare(t.loader.item, dialog)
        compare(dialog.localIdToDelete, 4)
        mouseClick(button(dialog, "acceptButton"))
        compare(t.spy.count, 1)
        compare(t.spy.signalArguments[0][0], 4)
        tryCompare(t.loader, "active", false)
        // A fresh opening afterwards is for the new id.
        t.loader.openForId(9)
        tryCompare(t.loader.item, "opened", true)
        compare(t.loader.item.localIdToDelete, 9)
    }
}
