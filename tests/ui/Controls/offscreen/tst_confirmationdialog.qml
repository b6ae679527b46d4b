import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "ConfirmationDialog"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        Item {
            property alias dialog: dialog
            anchors.fill: parent
            Item {
                x: 13; y: 17
                ConfirmationDialog { id: dialog }
            }
        }
    }

    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: fixedComponent
        Item {
            property alias dialog: dialog
            ConfirmationDialog { id: dialog; implicitWidth: 400; mainText: "one<br>two<br><br>three" }
        }
    }

    function makeDialog(props) {
        const page = createTemporaryObject(dialogComponent, testCase)
        const dialog = page.dialog
        for (const key in props)
            dialog[key] = props[key]
        return dialog
    }

    function plainText(dialog) {
        return dialog.contentItem.getText(0, dialog.contentItem.length).replace(/\u2028/g, "\n")
    }

    function test_defaults() {
        const dialog = makeDialog({})
        compare(dialog.title, "Delete Book")
        compare(dialog.acceptButtonText, "Delete")
        compare(dialog.rejectButtonText, "Cancel")
        compare(dialog.modal, false)
        verify(dialog.parent !== null)
        compare(dialog.parent, testCase.Overlay.overlay)
        compare(dialog.contentItem.textFormat, TextEdit.RichText)
        compare(dialog.contentItem.wrapMode, Text.Wrap)
        compare(dialog.contentItem.readOnly, true)
        compare(dialog.contentItem.font.pixelSize, 14)
        verify(plainText(dialog).startsWith("Are you sure you want to delete the book \"Delete Book\"?"))
        verify(plainText(dialog).endsWith("This action cannot be undone."))
        const accept = findChild(dialog.footer, "acceptButton")
        const reject = findChild(dialog.footer, "rejectButton")
        verify(accept && reject)
        compare(accept.isOutline, false)
        compare(reject.isOutline, true)
        compare(accept.Accessible.role, Accessible.Button)
        compare(accept.Accessible.name, "Delete")
        compare(reject.Accessible.name, "Cancel")
    }

    function test_titleFillsTheQuestion() {
        const dialog = makeDialog({})
        dialog.title = "Delete Shelf"
        compare(dialog.header.text, "Delete Shelf")
        verify(plainText(dialog).indexOf("\"Delete Shelf\"") > 0)
    }

    // Names inserted into the rich text come out as text: no element, no
    // picture fetched, no look of our own markup.
    function test_namesAreEscaped_data() {
        return [
            { tag: "image", name: "<img src=\"http://127.0.0.1:9/x.png\">" },
            { tag: "bold", name: "<b>Mine</b> & yours" },
            { tag: "quotes", name: "It's \"it\"" },
        ]
    }

    function test_namesAreEscaped(data) {
        const dialog = makeDialog({})
        dialog.title = data.name
        verify(plainText(dialog).indexOf("\"" + data.name + "\"") > 0, plainText(dialog))
        verify(dialog.contentItem.text.indexOf("<img") < 0)
        dialog.mainText = qsTr("Delete the shelf \"%1\"?").arg(dialog.escaped(data.name))
        compare(plainText(dialog), "Delete the shelf \"" + data.name + "\"?")
        compare(dialog.escaped(null), "")
    }

    function test_lineBreaks() {
        const dialog = createTemporaryObject(fixedComponent, testCase).dialog
        compare(plainText(dialog), "one\ntwo\n\nthree")
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.contentItem.lineCount, 4)
    }

    function test_signals_data() {
        return [
            { tag: "accept", how: "accept", accepted: 1, rejected: 0 },
            { tag: "reject", how: "reject", accepted: 0, rejected: 1 },
            { tag: "close button", how: "cross", accepted: 0, rejected: 0 },
            // Qt's dialog counts these as a refusal.
            { tag: "escape", how: "escape", accepted: 0, rejected: 1 },
            { tag: "press outside", how: "outside", accepted: 0, rejected: 1 },
        ]
    }

    function test_signals(data) {
        const dialog = makeDialog({ acceptButtonText: "OK" })
        const accepted = createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: "accepted" })
        const rejected = createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: "rejected" })
        const closed = createTemporaryObject(spyComponent, testCase, { target: dialog, signalName: "closed" })
        dialog.open()
        tryCompare(dialog, "opened", true)
        const accept = findChild(dialog.footer, "acceptButton")
        const reject = findChild(dialog.footer, "rejectButton")
        // The two share the box's width.
        tryVerify(() => accept.width === reject.width && accept.width > 100, 1000, `${accept.width} ${reject.width}`)
        if (data.how === "accept")
            mouseClick(accept)
        else if (data.how === "reject")
            mouseClick(reject)
        else if (data.how === "cross")
            mouseClick(dialog.background.children[0])
        else if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(testCase, 3, 3)
        tryCompare(dialog, "visible", false)
        compare(closed.count, 1)
        compare(accepted.count, data.accepted)
        compare(rejected.count, data.rejected)
    }

    function test_relabelledButtonsAreAnnounced() {
        const dialog = makeDialog({ acceptButtonText: "Return" })
        compare(findChild(dialog.footer, "acceptButton").Accessible.name, "Return")
        dialog.rejectButtonText = "Keep"
        compare(findChild(dialog.footer, "rejectButton").Accessible.name, "Keep")
    }

    function test_widthAndCentre() {
        const dialog = makeDialog({ mainText: "Are you sure you want to leave this library now?" })
        compare(dialog.implicitWidth, dialog.contentItem.implicitWidth)
        dialog.open()
        tryCompare(dialog, "opened", true)
        // Laid out at the width less the two paddings, the line wraps.
        compare(dialog.contentItem.width, dialog.width - 64)
        compare(dialog.contentItem.lineCount, 2)
        compare(dialog.x, Math.round((testCase.width - dialog.width) / 2))
        compare(dialog.y, Math.round((testCase.height - dialog.height) / 2))
        dialog.implicitWidth = 400
        compare(dialog.width, 400)
        compare(dialog.contentItem.width, 336)
        compare(dialog.x, 200)
        dialog.mainText = "A much longer message that certainly wraps over several lines at this width of the dialog"
        compare(dialog.contentItem.width, 336)
        compare(dialog.y, Math.round((testCase.height - dialog.height) / 2))
    }
}
