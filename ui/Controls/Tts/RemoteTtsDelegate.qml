pragma ComponentBehavior: Bound
import QtQuick
import PaperloomDesktop
import Controls
import Core
import Tts

// One voice of the read-aloud service in the voice picker's Advanced tab.
// A multilingual voice ("langs" lists its languages, its "lang" is "mul")
// reads the book in the book's language, so it is selected, previewed and
// reported in that language; a single-language voice is compared and
// reported by the language code of its locale, since books carry bare codes.
MouseArea {
    id: root

    property string selectedIdentifier
    property string selectedLang
    property string bookLang
    required property string name
    required property string lang
    required property var langs
    required property string identifier
    readonly property bool multilingual: !!langs && langs.length > 0
    readonly property string previewLang: multilingual ? bookLang : lang
    readonly property string localeLanguageCode: multilingual ? bookLang : Utils.languageCodeFromLocaleName(lang)
    readonly property bool checked: identifier === selectedIdentifier
                                    && (multilingual || selectedLang === "" || localeLanguageCode === selectedLang)

    signal voiceSelected(string identifier, string lang)
    signal previewVoiceRequested(string identifier, string lang)

    hoverEnabled: true
    implicitHeight: card.implicitHeight
    height: implicitHeight
    width: ListView.view ? ListView.view.width : implicitWidth

    onClicked: voiceSelected(identifier, localeLanguageCode)

    VoiceCard {
        id: card
        anchors.fill: parent
        name: root.name
        locale: root.multilingual ? qsTr("Multilingual") : Utils.languageAndTerritoryForLocale(root.lang)
        selected: root.checked
        selectable: true
        hovered: root.containsMouse
        // The id is worked out only while some preview is pending, so the
        // rows of a long list call nothing meanwhile.
        previewing: MediaStore.pendingTtsPreview !== ""
                    && MediaStore.pendingTtsPreview === LocalTtsModelsController.previewId(root.identifier, "remote",
                                                                                          root.previewLang)
        onPreviewRequested: root.previewVoiceRequested(root.identifier, root.previewLang)
    }
}
