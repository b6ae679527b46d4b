import QtQuick
import QtQuick.Controls
import QtTest
import Themes

TestCase {
    id: testCase
    name: "Dialog"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component { id: dialogComponent; Dialog { title: "Remove the book?" } }
    Component { id: boxComponent; DialogButtonBox { width: 400 } }
    Component { id: ownFooterComponent; Dialog { footer: DialogButtonBox {} } }
    Component { id: headerlessComponent; Dialog { header: null } }

    function same(actual, expected, what) {
        verify(Qt.colorEqual(actual, expected), `${what}: ${actual} != ${expected}`)
    }

    function child(item, name) {
        for (let i = 0; i < item.children.length; ++i) {
            if (item.children[i].objectName === name)
                return item.children[i]
        }
        return null
    }

    function test_footerShownOnlyWithButtons_data() {
        return [
            { tag: "none", buttons: Dialog.NoButton, count: 0 },
            { tag: "close", buttons: Dialog.Close, count: 1 },
            { tag: "ok cancel", buttons: Dialog.Ok | Dialog.Cancel, count: 2 },
        ]
    }

    function test_footerShownOnlyWithButtons(data) {
        const dialog = createTemporaryObject(dialogComponent, testCase, { standardButtons: data.buttons })
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.footer.count, data.count)
        compare(dialog.footer.visible, data.count > 0)
        dialog.standardButtons = Dialog.Ok
        compare(dialog.footer.visible, true)
        dialog.standardButtons = Dialog.NoButton
        compare(dialog.footer.visible, false)
    }

    function test_replacedFooterKeepsItsOwnVisibility() {
        const dialog = createTemporaryObject(ownFooterComponent, testCase)
        dialog.open()
        tryCompare(dialog, "opened", true)
        compare(dialog.footer.count, 0)
        compare(dialog.footer.visible, true)
    }

    function test_sizesAndLook() {
        const dialog = createTemporaryObject(dialogComponent, testCase, { standardButtons: Dialog.Ok })
        compare(dialog.padding, 32)
        compare(dialog.topPadding, 32)
        compare(dialog.modal, true)
        const header = dialog.header
        compare(header.font.pixelSize, 24)
        compare(header.font.family, "Quicksand")
        compare(header.font.weight, Font.DemiBold)
        compare(header.leftPadding, 32)
        compare(header.topPadding, 32)
        compare(header.bottomPadding, 0)
        compare(header.elide, Text.ElideRight)
        compare(header.Accessible.role, Accessible.Heading)
        same(header.color, Theme.color.text, "title")
        dialog.open()
        tryCompare(dialog, "opened", true)
        verify(dialog.implicitWidth >= header.implicitWidth)
        compare(dialog.implicitWidth, Math.max(header.implicitWidth, dialog.footer.implicitWidth, 64))
        compare(dialog.implicitHeight, 64 + header.implicitHeight + dialog.spacing
                + dialog.footer.implicitHeight + dialog.spacing)
        same(dialog.background.color, Theme.color.surface, "fill")
        compare(dialog.background.radius, 10)
    }

    function test_faceShadowAndCross() {
        const dialog = createTemporaryObject(dialogComponent, testCase,
                                             { width: 300, height: 200, topInset: 4, leftInset: 6, modal: false })
        dialog.open()
        tryCompare(dialog, "opened", true)
        const face = child(dialog.background, "dialogFace")
        const shadow = child(dialog.background, "dialogShadow")
        verify(face && shadow)
        // The face covers the whole dialog, insets included.
        compare(face.x, -6)
        compare(face.y, -4)
        compare(face.width, 300)
        compare(face.height, 200)
        compare(face.radius, 10)
        same(face.color, Qt.lighter(Theme.color.surface, 1.15), "face")
        same(face.border.color, Qt.darker(Theme.color.surface, 1.12), "edge")
        verify(shadow.z < face.z)
        compare(shadow.offset.y, 6)
        // The cross sits over the face, 10 px down and 15 px in from the right.
        const cross = dialog.background.children[0]
        compare(cross.Accessible.name, "Close")
        verify(cross.z > face.z)
        compare(cross.width, 50)
        const pos = cross.mapToItem(dialog.background, 0, 0)
        compare(pos.y, 10)
        compare(dialog.background.width - pos.x - cross.width, 15)
        // Clicked through the header that lies over it. (Modeless here: the
        // test's synthetic clicks do not reach into a modal popup.)
        mouseClick(cross)
        tryCompare(dialog, "visible", false)
    }

    function test_crossWithoutHeaderStaysOnTop() {
        const dialog = createTemporaryObject(headerlessComponent, testCase)
        const cross = dialog.background.children[0]
        verify(isFinite(cross.z))
        verify(cross.z > child(dialog.background, "dialogFace").z)
    }

    // A dark reading scope: the dialog still takes the application's popover set.
    function test_darkColours() {
        Theme.appearance = "dark"
        const dialog = createTemporaryObject(dialogComponent, testCase)
        same(dialog.background.color, "#242425", "fill")
        same(dialog.header.color, "#ffffff", "title")
        same(child(dialog.background, "dialogFace").color, Qt.lighter("#242425", 1.15), "face")
        Theme.appearance = "light"
        same(dialog.background.color, "#ffffff", "fill")
    }

    // One button: half the inner width, flush right; two: they share the row.
    function test_buttonBoxLayouts_data() {
        return [
            { tag: "ok", buttons: DialogButtonBox.Ok, texts: ["OK"], highlighted: [true] },
            { tag: "cancel", buttons: DialogButtonBox.Cancel, texts: ["Cancel"], highlighted: [false] },
            { tag: "close", buttons: DialogButtonBox.Close, texts: ["Close"], highlighted: [false] },
            { tag: "yes no", buttons: DialogButtonBox.Yes | DialogButtonBox.No, texts: ["Yes", "No"], highlighted: [true, false] },
            { tag: "ok cancel", buttons: DialogButtonBox.Ok | DialogButtonBox.Cancel, texts: ["OK", "Cancel"], highlighted: [true, false] },
        ]
    }

    function test_buttonBoxLayouts(data) {
        const box = createTemporaryObject(boxComponent, testCase, { standardButtons: data.buttons })
        compare(box.padding, 32)
        compare(box.spacing, 16)
        compare(box.count, data.texts.length)
        const buttons = []
        for (let i = 0; i < box.count; ++i)
            buttons.push(box.contentItem.itemAtIndex(i))
        buttons.sort((a, b) => a.x - b.x)
        waitForRendering(box)
        for (let i = 0; i < buttons.length; ++i) {
            const b = buttons[i]
            compare(b.text, data.texts[i])
            compare(b.highlighted, data.highlighted[i])
            compare(b.Accessible.name, data.texts[i])
            compare(b.height, 40)
        }
        if (buttons.length === 1) {
            compare(box.alignment, Qt.AlignRight)
            compare(buttons[0].width, (400 - 64) / 2)
            const right = buttons[0].mapToItem(box, buttons[0].width, 0).x
            compare(right, 400 - 32)
            compare(box.implicitWidth, 2 * box.implicitContentWidth + 64)
        } else {
            compare(box.alignment, 0)
            compare(buttons[0].mapToItem(box, 0, 0).x, 32)
            compare(buttons[1].mapToItem(box, buttons[1].width, 0).x, 400 - 32)
            compare(buttons[1].x - buttons[0].x - buttons[0].width, 16)
            compare(box.implicitWidth, box.implicitContentWidth + 64)
        }
        compare(box.implicitHeight, box.implicitContentHeight + 64)
    }

    function test_buttonBoxBackToOneButton() {
        const box = createTemporaryObject(boxComponent, testCase,
                                          { standardButtons: DialogButtonBox.Ok | DialogButtonBox.Cancel })
        compare(box.alignment, 0)
        box.standardButtons = DialogButtonBox.Ok
        compare(box.alignment, Qt.AlignRight)
        tryVerify(() => box.contentItem.itemAtIndex(0) && box.contentItem.itemAtIndex(0).width === (400 - 64) / 2)
    }

    function test_emptyButtonBox() {
        const box = createTemporaryObject(boxComponent, testCase)
        compare(box.count, 0)
        compare(box.implicitWidth, 64)
        compare(box.alignment, 0)
    }
}
