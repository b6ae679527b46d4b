import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "ReviewDialog"
    width: 900
    height: 800
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        ReviewDialog {}
    }

    SignalSpy { id: submittedSpy; signalName: "submitted" }

    function openDialog(props) {
        const loader = createTemporaryObject(dialogComponent, testCase, props || {})
        verify(loader)
        submittedSpy.clear()
        submittedSpy.target = loader
        loader.active = true
        verify(loader.item)
        tryCompare(loader.item, "opened", true)
        return loader
    }

    function field(loader, name) {
        const item = findChild(loader.item.contentItem, name)
        verify(item, name)
        return item
    }

    function test_opensWithValues() {
        const loader = openDialog({ bookTitle: "Dune", text: "Fine book", rating: 3.5 })
        compare(field(loader, "reviewDialogBookTitle").text, "«Dune»")
        const area = field(loader, "reviewTextField")
        compare(area.text, "Fine book")
        compare(field(loader, "reviewRatingInput").rating, 3.5)
        tryCompare(area, "activeFocus", true)
        compare(area.cursorPosition, 9)
        compare(field(loader, "reviewTooLong").visible, false)
        compare(field(loader, "reviewSubmitButton").enabled, true)
    }

    function test_emptyTitle() {
        const loader = openDialog()
        compare(field(loader, "reviewDialogBookTitle").text, "«»")
    }

    function test_markupInTitleShownAsTyped() {
        const loader = openDialog({ bookTitle: "<b>Bold</b>" })
        const title = field(loader, "reviewDialogBookTitle")
        compare(title.textFormat, Text.PlainText)
        compare(title.text, "«<b>Bold</b>»")
    }

    function test_submitRules_data() {
        const limit = "x".repeat(5000)
        return [
            { tag: "nothing", text: "", rating: 0, enabled: false, tooLong: false },
            { tag: "blanks only", text: "  \n\t \n", rating: 0, enabled: false, tooLong: false },
            { tag: "blanks with a rating", text: "  \n ", rating: 2.5, enabled: true, tooLong: false, sent: "", sentRating: 2.5 },
            { tag: "rating alone", text: "", rating: 0.5, enabled: true, tooLong: false, sent: "", sentRating: 0.5 },
            { tag: "text alone", text: "Good", rating: 0, enabled: true, tooLong: false, sent: "Good", sentRating: 0 },
            { tag: "blanks kept around text", text: "  Good \n", rating: 4, enabled: true, tooLong: false, sent: "  Good \n", sentRating: 4 },
            { tag: "exactly the limit", text: limit, rating: 0, enabled: true, tooLong: false, sent: limit, sentRating: 0 },
            { tag: "one past the limit", text: limit + "y", rating: 3, enabled: false, tooLong: true },
            // Counted in UTF-16 units: 2500 emoji fill the limit exactly,
            // one more character goes over it.
            { tag: "astral characters at the limit", text: "😀".repeat(2500), rating: 0, enabled: true, tooLong: false,
              sent: "😀".repeat(2500), sentRating: 0 },
            { tag: "astral characters past the limit", text: "😀".repeat(2500) + "a", rating: 0, enabled: false, tooLong: true },
        ]
    }

    function test_submitRules(data) {
        const loader = openDialog({ text: data.text, rating: data.rating })
        const submit = field(loader, "reviewSubmitButton")
        compare(submit.enabled, data.enabled)
        compare(field(loader, "reviewTooLong").visible, data.tooLong)
        if (!data.enabled)
            return
        mouseClick(submit)
        compare(submittedSpy.count, 1)
        compare(submittedSpy.signalArguments[0][0], data.sent)
        compare(submittedSpy.signalArguments[0][1], data.sentRating)
        tryCompare(loader, "active", false)
        compare(loader.item, null)
        compare(submittedSpy.count, 1)
    }

    function test_typingTurnsSubmitOn() {
        const loader = openDialog()
        const submit = field(loader, "reviewSubmitButton")
        compare(submit.enabled, false)
        keyClick(Qt.Key_A)
        compare(field(loader, "reviewTextField").text, "a")
        compare(submit.enabled, true)
        // The owner's value is not written back.
        compare(loader.text, "")
    }

    function test_messageText() {
        const loader = openDialog({ text: "x".repeat(5001) })
        compare(field(loader, "reviewTooLong").text, "Review is too long (maximum is 5,000 characters)")
    }

    // The message takes room only while shown.
    function test_messageMovesRating() {
        const loader = openDialog({ text: "x".repeat(5000) })
        const input = field(loader, "reviewRatingInput")
        waitForRendering(loader.item.contentItem)
        const before = input.mapToItem(null, 0, 0).y
        field(loader, "reviewTextField").insert(0, "y")
        const message = field(loader, "reviewTooLong")
        compare(message.visible, true)
        tryVerify(() => input.mapToItem(null, 0, 0).y > before)
        fuzzyCompare(input.mapToItem(null, 0, 0).y - before, message.height + Theme.spacing.xs, 1)
    }

    function test_closingEmitsNothing_data() {
        return [{ tag: "cancel" }, { tag: "escape" }, { tag: "owner" }]
    }

    function test_closingEmitsNothing(data) {
        const loader = openDialog({ text: "Kept", rating: 2 })
        field(loader, "reviewTextField").text = "Typed"
        if (data.tag === "cancel") {
            const buttons = findChild(loader.item.contentItem, "reviewSubmitButton").parent
            mouseClick(buttons.children[1])
        } else if (data.tag === "escape") {
            keyClick(Qt.Key_Escape)
        } else {
            loader.active = false
        }
        tryCompare(loader, "active", false)
        compare(loader.item, null)
        compare(submittedSpy.count, 0)
        // A new opening starts from the owner's values again.
        loader.active = true
        tryCompare(loader.item, "opened", true)
        compare(field(loader, "reviewTextField").text, "Kept")
        compare(field(loader, "reviewRatingInput").rating, 2)
        loader.active = false
    }
}
