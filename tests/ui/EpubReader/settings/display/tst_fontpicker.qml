import QtQuick
import QtQuick.Controls
import QtTest
import Controls
import EpubReader
import Themes

// The font picker on the X server: each family shipped with the reader
// draws its name in its own face, the three without files and "Default" in
// the settings' label font.
TestCase {
    id: testCase
    name: "FontPickerDisplay"
    width: 500
    height: 900
    visible: true
    when: windowShown

    readonly property var shipped: ["OpenDyslexic", "Open Sans", "PT Sans", "PT Serif", "Source Sans Pro",
                                    "Volkhov", "Liberation Mono", "Lora", "Noticia Text", "Noto Serif"]
    readonly property var unshipped: ["Audrey", "Bookerly"]
    readonly property string sample: "Hamburgefonstiv 0123"

    Component {
        id: pickerComponent
        FontPicker {
            x: 20
            y: 20
            width: 208
            currentValue: "Default"
        }
    }

    Component {
        id: sampleComponent
        Text {
            property string family: ""
            font.family: family
            text: testCase.sample
            font.pixelSize: 24
            color: "black"
        }
    }

    function optionOf(picker, name) {
        return picker.options.find(option => option.value === name)
    }

    function loaded(picker) {
        return testCase.shipped.every(name => optionOf(picker, name) && optionOf(picker, name).family !== "")
    }

    function test_namesInTheirOwnFaces() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        tryVerify(() => loaded(picker), 5000)
        compare(picker.options.map(option => option.value),
                ["Default", "Audrey", "Bookerly", "OpenDyslexic", "Open Sans", "PT Sans", "PT Serif",
                 "Source Sans Pro", "Volkhov", "Liberation Mono", "Lora", "Noticia Text", "Noto Serif", "Montserrat"])
        for (const name of testCase.shipped)
            compare(optionOf(picker, name).family, name)
        for (const name of testCase.unshipped.concat(["Default"]))
            compare(optionOf(picker, name).family, "")
        compare(optionOf(picker, "Montserrat").family, "Montserrat")

        picker.clicked()
        tryVerify(() => picker.list.opened)
        waitForRendering(picker.list.contentItem)
        const labelFamily = Theme.typography.settingLabel.family
        for (let i = 0; i < picker.options.length; ++i) {
            picker.list.contentItem.positionViewAtIndex(i, ListView.Contain)
            waitForRendering(picker.list.contentItem)
            const option = findChild(picker.list.contentItem, "pickerOption" + i)
            verify(option, "option " + i)
            const name = picker.options[i].value
            const expected = testCase.shipped.indexOf(name) !== -1 || name === "Montserrat" ? name : labelFamily
            // The face really drawn, not only the family asked for.
            compare(option.contentItem.fontInfo.family, expected, name)
        }
    }

    // One sample text drawn in each face: every shipped face draws it
    // differently from every other and from the label font.
    function test_facesDifferByGrab() {
        const picker = createTemporaryObject(pickerComponent, testCase)
        tryVerify(() => loaded(picker), 5000)
        const families = [Theme.typography.settingLabel.family].concat(
            testCase.shipped.map(name => optionOf(picker, name).family))
        const grabs = []
        for (let i = 0; i < families.length; ++i) {
            const text = createTemporaryObject(sampleComponent, testCase, { x: 20, y: 300, family: families[i] })
            waitForRendering(text)
            compare(text.fontInfo.family, families[i])
            grabs.push(grabImage(text))
            text.visible = false
        }
        for (let a = 0; a < grabs.length; ++a) {
            for (let b = a + 1; b < grabs.length; ++b)
                verify(!grabs[a].equals(grabs[b]), families[a] + " and " + families[b] + " draw alike")
        }
    }
}
