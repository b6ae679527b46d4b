import QtQuick
import QtTest
import Controls
import Themes

TestCase {
    id: testCase
    name: "SectionName"
    width: 300
    height: 300
    visible: true
    when: windowShown

    Component {
        id: sectionComponent
        SectionName {}
    }

    function test_settings() {
        const s = createTemporaryObject(sectionComponent, testCase, { text: "Today" })
        compare(s.color, "#9ea1c0")
        compare(s.font.pixelSize, 12)
        compare(s.font.weight, Font.Medium)
        compare(s.bottomPadding, 4)
        compare(s.horizontalAlignment, Text.AlignHCenter)
        compare(s.wrapMode, Text.WordWrap)
        compare(s.Accessible.role, Accessible.StaticText)
        compare(s.Accessible.name, "Section name Today")
    }

    function test_emptyCaption() {
        const s = createTemporaryObject(sectionComponent, testCase)
        compare(s.Accessible.name, "Section name ")
        verify(s.height > 4)
    }

    function test_captionWithPlaceholder() {
        const s = createTemporaryObject(sectionComponent, testCase, { text: "50%1 off" })
        compare(s.Accessible.name, "Section name 50%1 off")
    }
}
