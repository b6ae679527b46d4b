import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Themes
import QtTest
import Controls

TestCase {
    id: testCase
    name: "NoteCreateEditPopup"
    width: 1280
    height: 900
    visible: true
    when: windowShown

    Component {
        id: popupComponent
        NoteCreateEditPopup {}
    }
    Component { id: spyComponent; SignalSpy {} }

    function make(props) {
        const popup = createTemporaryObject(popupComponent, testCase, props)
        const updates = createTemporaryObject(spyComponent, testCase, { target: popup, signalName: "noteUpdateRequested" })
        popup.active = true
        tryCompare(popup.item, "opened", true)
        return { popup: popup, updates: updates, dialog: popup.item }
    }

    function field(t) { return findChild(t.dialog.contentItem, "noteTextField") }
    function update(t) { return findChild(t.dialog.contentItem, "noteUpdateButton") }

    function test_updateOnlyOnChange() {
        const t = make({ note: "old", quoteText: "q", localId: "7", highlightColor: "#ff0000" })
        verify(field(t).activeFocus)
        compare(field(t).cursorPosition, 3)
        verify(!update(t).enabled)
        keyClick(Qt.Key_X)
        verify(update(t).enabled)
        keyClick(Qt.Key_Backspace)
        verify(!update(t).enabled)
        field(t).text = ""
        verify(update(t).enabled)
        let inputsDuringSignal = null
        t.popup.noteUpdateRequested.connect(() => inputsDuringSignal = t.popup.quoteText)
        mouseClick(update(t))
        compare(t.updates.count, 1)
        compare(Array.from(t.updates.signalArguments[0]), ["7", ""])
        compare(inputsDuringSignal, "q")
        tryCompare(t.popup, "active", false)
        compare(t.popup.quoteText, "")
        compare(t.popup.note, "")
        compare(t.popup.localId, "7")
        compare(t.popup.highlightColor, Qt.rgba(1, 1, 1, 1))
    }

    function test_emptyNoteShowsPlaceholder() {
        const t = make({ note: "" })
        compare(field(t).placeholderText, "Type your note\u2026")
        verify(!update(t).enabled)
    }

    function test_cancelEmitsNothing_data() {
        return [{ tag: "escape" }, { tag: "deactivate" }]
    }

    function test_cancelEmitsNothing(data) {
        const t = make({ note: "n", localId: "3" })
        keyClick(Qt.Key_Y)
        if (data.tag === "escape")
            keyClick(Qt.Key_Escape)
        else
            t.popup.active = false
        tryCompare(t.popup, "active", false)
        compare(t.updates.count, 0)
        compare(t.popup.note, "")
        compare(t.popup.localId, "3")
    }

    function test_imageOrText() {
        const t = make({ quoteText: "words", quoteImageUrl: "image://recording/pic", quoteImageWidth: 1000,
                         quoteImageHeight: 500 })
        const image = findChild(t.dialog.contentItem, "noteQuoteImage")
        const text = findChild(t.dialog.contentItem, "noteQuoteText")
        verify(image.visible)
        verify(!text.visible)
        const room = t.dialog.availableWidth - Theme.size.highlightBar - Theme.spacing.m
        compare(image.Layout.preferredWidth, Math.min(1000, room))
        compare(image.Layout.preferredHeight, 500 * Math.min(1, room / 1000, testCase.Window.window.height / 3 / 500))
        compare(findChild(t.dialog.contentItem, "noteQuoteBar").Layout.preferredHeight, image.Layout.preferredHeight)
    }

    function test_tallImageCappedByWindow() {
        const t = make({ quoteImageUrl: "image://recording/tall", quoteImageWidth: 400, quoteImageHeight: 1200 })
        const image = findChild(t.dialog.contentItem, "noteQuoteImage")
        const third = t.dialog.parent.height / 3
        compare(image.Layout.preferredHeight, third)
        compare(image.Layout.preferredWidth, third / 3)
    }

    function test_quoteAsPlainText() {
        const t = make({ quoteText: "<b>bold</b>" })
        const text = findChild(t.dialog.contentItem, "noteQuoteText")
        verify(text.visible)
        compare(text.textFormat, Text.PlainText)
    }

    // A quote chosen across lines of the book's source keeps the source's
    // line breaks and indentation: the box draws it as one paragraph, one
    // line where a line holds it, and the bar beside it as tall as that.
    function test_quoteFlowsAsOneParagraph() {
        const t = make({ quoteText: "It was the best of times,\n          it was the worst of times." })
        const text = findChild(t.dialog.contentItem, "noteQuoteText")
        compare(text.text, "It was the best of times, it was the worst of times.")
        compare(text.lineCount, 1)
        compare(findChild(t.dialog.contentItem, "noteQuoteBar").Layout.preferredHeight, text.height)
        // The note keeps the quote it was given.
        compare(t.popup.quoteText, "It was the best of times,\n          it was the worst of times.")
    }

    function test_reopenStartsFresh() {
        const t = make({ note: "first" })
        keyClick(Qt.Key_Z)
        t.popup.active = false
        t.popup.note = "second"
        t.popup.active = true
        tryCompare(t.popup.item, "opened", true)
        compare(findChild(t.popup.item.contentItem, "noteTextField").text, "second")
    }

    function focusedItem() { return testCase.Window.window.activeFocusItem }

    // Tab leaves the note for the buttons (Update once there is something to
    // update, else Cancel) and types nothing; Shift+Tab comes back. A note
    // still holds line breaks: Return and Enter, with or without Shift,
    // begin a new line in it.
    function test_tabGoesToTheButtons_data() {
        return [
            { tag: "unchanged note", typed: false, button: "Cancel" },
            { tag: "changed note", typed: true, button: "Update" }
        ]
    }

    function test_tabGoesToTheButtons(data) {
        const t = make({ note: "old", localId: "5" })
        verify(field(t).activeFocus)
        if (data.typed)
            keyClick(Qt.Key_X)
        const text = field(t).text
        keyClick(Qt.Key_Tab)
        compare(field(t).text, text)
        verify(!field(t).activeFocus)
        verify(focusedItem() !== null)
        compare(focusedItem().text, data.button)
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        verify(field(t).activeFocus)
        compare(field(t).text, text)

        const breaks = [[Qt.Key_Return, Qt.NoModifier], [Qt.Key_Enter, Qt.KeypadModifier],
                        [Qt.Key_Return, Qt.ShiftModifier]]
        for (const [key, modifiers] of breaks) {
            keyClick(key, modifiers)
            keyClick(Qt.Key_S)
        }
        compare(field(t).text.replace(/\u2029/g, "\n"), text + "\ns\ns\ns")
        verify(field(t).activeFocus)
        compare(t.updates.count, 0)

        // The button reached by Tab takes Space as a click.
        keyClick(Qt.Key_Tab)
        compare(focusedItem().text, "Update")
        keyClick(Qt.Key_Space)
        tryCompare(t.popup, "active", false)
        compare(t.updates.count, 1)
        compare(t.updates.signalArguments[0][1].replace(/\u2029/g, "\n"), text + "\ns\ns\ns")
    }
}
