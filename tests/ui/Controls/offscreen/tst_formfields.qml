import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "FormFields"
    width: 500
    height: 500
    visible: true
    when: windowShown

    Component {
        id: formFieldComponent
        FormField {
            width: 300
            label: "Name"
            Item {
                property bool error: false
                implicitWidth: 120
                implicitHeight: 40
            }
        }
    }

    Component {
        id: plainFieldComponent
        FormField {
            width: 300
            label: "Plain"
            Item { implicitHeight: 25 }
        }
    }

    Component {
        id: emptyFormFieldComponent
        FormField { width: 300 }
    }

    Component {
        id: passwordComponent
        PasswordField { width: 300 }
    }

    function test_formField() {
        const form = createTemporaryObject(formFieldComponent, testCase)
        const field = form.field
        compare(field.parent.implicitHeight, 40)
        compare(field.width, 300)
        const mark = findChild(form, "labelHint")
        verify(!mark.visible)
        compare(mark.parent.rightPadding, 16)
        form.hint = "Why we ask"
        verify(mark.visible)
        compare(mark.parent.rightPadding, 34)
        compare(mark.y, 2)
        compare(mark.x, mark.parent.leftPadding + mark.parent.contentWidth + 4)

        verify(!field.error)
        const heightWithout = form.implicitHeight
        form.errorText = "Required"
        verify(field.error)
        tryVerify(() => form.implicitHeight > heightWithout)
        form.errorText = ""
        verify(!field.error)
        tryCompare(form, "implicitHeight", heightWithout)

        form.label = ""
        verify(!mark.parent.visible)
    }

    function test_plainFieldIsLeftAlone() {
        const form = createTemporaryObject(plainFieldComponent, testCase, { errorText: "Bad" })
        compare(form.field.width, 300)
        compare(form.field.error, undefined)
    }

    function test_noField() {
        const form = createTemporaryObject(emptyFormFieldComponent, testCase)
        verify(form)
        compare(form.field, null)
    }

    function test_passwordField() {
        const field = createTemporaryObject(passwordComponent, testCase, { text: "secret" })
        const button = findChild(field, "revealPasswordButton")
        compare(field.echoMode, TextInput.Password)
        compare(button.Accessible.name, "Show password")
        verify(String(button.contentItem.source).endsWith("eye-slash-solid.svg"))
        compare(button.contentItem.color, ThemeScope.color.iconMuted)
        compare(field.rightPadding, 45)
        compare(field.width - button.x - button.width, 7)

        mouseClick(button)
        verify(field.revealed)
        compare(field.echoMode, TextInput.Normal)
        compare(button.Accessible.name, "Hide password")
        verify(String(button.contentItem.source).endsWith("eye-solid.svg"))
        verify(field.activeFocus)
        verify(!button.activeFocus)
        mouseClick(button)
        verify(!field.revealed)
        compare(field.echoMode, TextInput.Password)
        verify(field.activeFocus)
    }

    function test_passwordTabAndSpace() {
        const field = createTemporaryObject(passwordComponent, testCase)
        const button = findChild(field, "revealPasswordButton")
        field.forceActiveFocus()
        keyClick(Qt.Key_Tab)
        verify(button.activeFocus)
        compare(button.contentItem.color, ThemeScope.color.text)
        keyClick(Qt.Key_Space)
        verify(field.revealed)
        verify(field.activeFocus)
    }
}
