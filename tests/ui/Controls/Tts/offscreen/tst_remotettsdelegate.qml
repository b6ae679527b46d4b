import QtQuick
import QtTest
import Controls
import PaperloomDesktop

// A voice of the service in the picker's list: which rows are checked for a
// selected voice, what a click reports, and which pending preview makes the
// card pulse.
TestCase {
    id: testCase
    name: "RemoteTtsDelegate"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: rowComponent
        RemoteTtsDelegate {
            width: 380
        }
    }

    SignalSpy { id: selectedSpy; signalName: "voiceSelected" }

    function make(props) {
        const row = createTemporaryObject(rowComponent, testCase, props)
        verify(row)
        selectedSpy.target = row
        selectedSpy.clear()
        return row
    }

    function cleanup() {
        MediaStore.stopTtsPreview()
    }

    function test_checked_data() {
        return [
            { tag: "language code matches", lang: "en-US", langs: [], id: "v1", sel: "v1", selLang: "en", checked: true },
            { tag: "other territory", lang: "en-GB", langs: [], id: "v1", sel: "v1", selLang: "en", checked: true },
            { tag: "selected language with territory", lang: "en-US", langs: [], id: "v1", sel: "v1", selLang: "en-US", checked: false },
            { tag: "multilingual any language", lang: "mul", langs: ["en", "fr"], id: "v1", sel: "v1", selLang: "de-DE", checked: true },
            { tag: "no selected language", lang: "fr-FR", langs: [], id: "v1", sel: "v1", selLang: "", checked: true },
            { tag: "case differs", lang: "en-US", langs: [], id: "V1", sel: "v1", selLang: "", checked: false },
            { tag: "other language", lang: "fr-FR", langs: [], id: "v1", sel: "v1", selLang: "en", checked: false },
        ]
    }

    function test_checked(data) {
        const row = make({ name: "Ada", lang: data.lang, langs: data.langs, identifier: data.id,
                           selectedIdentifier: data.sel, selectedLang: data.selLang, bookLang: "en" })
        compare(row.checked, data.checked)
    }

    function test_clickReports_data() {
        return [
            { tag: "single language", lang: "en-US", langs: [], book: "fr", reported: "en", locale: "English (United States)" },
            { tag: "multilingual", lang: "mul", langs: ["en", "fr"], book: "fr", reported: "fr", locale: "Multilingual" },
            { tag: "multilingual, no book language", lang: "mul", langs: ["en"], book: "", reported: "", locale: "Multilingual" },
        ]
    }

    function test_clickReports(data) {
        const row = make({ name: "Ada", lang: data.lang, langs: data.langs, identifier: "v9", bookLang: data.book })
        compare(findChild(row, "voiceLocale").text, data.locale)
        mouseClick(row, 20, row.height / 2)
        compare(selectedSpy.count, 1)
        compare(selectedSpy.signalArguments[0][0], "v9")
        compare(selectedSpy.signalArguments[0][1], data.reported)
    }

    function test_previewingFollowsPending() {
        const a = make({ name: "Ada", lang: "en-US", langs: [], identifier: "v1", bookLang: "en" })
        const b = createTemporaryObject(rowComponent, testCase, { name: "Ada", lang: "en-GB", langs: [],
                                                                   identifier: "v1", bookLang: "en" })
        const card = a.children[0]
        verify(!card.previewing)
        // The same voice for the same language code: both rows pulse.
        MediaStore.expectTtsPreview("v1:en:remote")
        verify(card.previewing)
        verify(b.children[0].previewing)
        // Another language code, or another voice: neither.
        MediaStore.expectTtsPreview("v1:fr:remote")
        verify(!card.previewing)
        MediaStore.expectTtsPreview("v2:en:remote")
        verify(!card.previewing)
    }
}
