import QtQuick
import QtQuick.Controls
import QtTest
import PaperloomTest

// Names from outside (presets, shelves, voices) reach the labels of these
// controls: markup in them is shown as the characters it is made of, and the
// pictures it names are not fetched.
TestCase {
    id: testCase
    name: "OutsideText"
    width: 600
    height: 400
    visible: true
    when: windowShown

    LoopbackServer { id: server }

    readonly property string markup: "<b>x</b><img src=\"http://127.0.0.1:" + server.port + "/x\">"

    Component { id: checkBoxComponent; CheckBox {} }
    Component { id: radioComponent; RadioButton {} }
    Component { id: switchComponent; Switch {} }
    Component { id: textFieldComponent; TextField { width: 500 } }
    Component { id: textAreaComponent; TextArea { width: 500 } }
    Component { id: menuItemComponent; MenuItem { width: 500 } }
    Component { id: tabButtonComponent; TabButton {} }
    Component { id: richComponent; Text { textFormat: Text.RichText } }
    Component { id: plainComponent; Text { textFormat: Text.PlainText } }

    // The text item below `item` that shows `text`.
    function textShowing(item, text) {
        if (item.text === text && item.textFormat !== undefined && item.implicitWidth !== undefined)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = textShowing(item.children[i], text)
            if (found)
                return found
        }
        return null
    }

    // The loopback server is reached when a text does load its pictures.
    function test_aRichTextFetches() {
        const before = server.requestCount
        const rich = createTemporaryObject(richComponent, testCase, { text: markup })
        verify(rich)
        tryVerify(() => server.requestCount > before, 5000)
    }

    function test_markupIsShownAsWritten_data() {
        return [
            { tag: "CheckBox", component: checkBoxComponent, property: "text" },
            { tag: "RadioButton", component: radioComponent, property: "text" },
            { tag: "Switch", component: switchComponent, property: "text" },
            { tag: "TextField placeholder", component: textFieldComponent, property: "placeholderText" },
            { tag: "TextArea placeholder", component: textAreaComponent, property: "placeholderText" },
            { tag: "MenuItem", component: menuItemComponent, property: "text" },
            { tag: "MenuItem with icon", component: menuItemComponent, property: "text",
              extra: { actionIconName: "copy", checkable: true, checked: true } },
            { tag: "TabButton", component: tabButtonComponent, property: "text" },
            { tag: "TabButton with icon", component: tabButtonComponent, property: "text",
              extra: { "icon.source": "qrc:/qt/qml/PaperloomStyle/resources/icons/toc.svg" } },
        ]
    }

    function test_markupIsShownAsWritten(data) {
        const before = server.requestCount
        const properties = Object.assign({}, data.extra || {})
        properties[data.property] = markup
        const control = createTemporaryObject(data.component, testCase, properties)
        verify(control)
        waitForRendering(control)
        const shown = textShowing(control, markup)
        verify(shown, "no text item shows the markup")
        compare(shown.textFormat, Text.PlainText)
        // As wide as the characters written out in the same font: no bold
        // "x" beside a picture.
        const plain = createTemporaryObject(plainComponent, testCase, { text: markup, font: shown.font })
        const padding = (shown.leftPadding || 0) + (shown.rightPadding || 0)
        fuzzyCompare(shown.implicitWidth - padding, plain.implicitWidth, 1)
        verify(shown.visible)
        // Shown after a change of text too.
        control[data.property] = markup + " "
        waitForRendering(control)
        wait(1000)
        compare(server.requestCount, before)
    }
}
