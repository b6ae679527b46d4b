pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import PaperloomDesktop
import Controls
import Core
import Tts

// One voice of a speech model on this computer, under its model's row in the
// voice picker's Local tab. The voice can be previewed whether or not its
// model is here (synthesised when it is, its recording otherwise), and chosen
// only when it is.
TreeViewDelegate {
    id: delegateRoot

    property string selectedIdentifier
    property string selectedLang
    property string bookLang
    required property string name
    required property string language
    required property string userFriendlyLanguageAndTerritory
    required property var languages
    required property string identifier
    required property var previews
    required property string providerName
    required property bool isDownloaded
    readonly property bool previewing: MediaStore.pendingTtsPreview !== ""
                                       && _isOwnPreview(MediaStore.pendingTtsPreview)

    signal voiceSelected(string identifier, string lang, string providerName)

    // The row shows the chosen voice; it is not checkable, or a click on the
    // chosen one would toggle it to look unchosen while it stays chosen.
    checked: identifier === selectedIdentifier
    checkable: false
    implicitWidth: TableView.view ? TableView.view.width : 0
    implicitHeight: implicitContentHeight
    hoverEnabled: true
    padding: 0
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    background: null
    indicator: null

    contentItem: VoiceCard {
        name: delegateRoot.name
        locale: delegateRoot.userFriendlyLanguageAndTerritory
        selected: delegateRoot.checked
        selectable: delegateRoot.isDownloaded
        hovered: delegateRoot.hovered
        previewing: delegateRoot.previewing
        onPreviewRequested: delegateRoot.playPreview()
    }

    function _previewList() {
        return previews === undefined || previews === null ? [] : previews
    }

    // Whether `id` names this voice's preview: the one synthesised here for
    // the book's language, or one of its recordings by URL.
    function _isOwnPreview(id) {
        if (id === LocalTtsModelsController.previewId(identifier, providerName, bookLang))
            return true
        const list = _previewList()
        for (let i = 0; i < list.length; ++i) {
            if (list[i] && list[i].url === id)
                return true
        }
        return false
    }

    // A recording plays only from the web over https; anything else counts
    // as missing.
    function _isPlayableUrl(url) {
        return /^https:\/\/[^\/?#\s]+/i.test(String(url ?? ""))
    }

    onClicked: {
        if (isDownloaded)
            voiceSelected(identifier, language, providerName)
    }

    function playPreview() {
        if (previews === undefined || previews === null) {
            console.log("Not supertonic provider. Currently not supported")
            return
        }
        let entry = null
        for (let i = 0; i < previews.length; ++i) {
            if (previews[i] && previews[i].language === bookLang) {
                entry = previews[i]
                break
            }
        }
        if (entry) {
            console.log("Found preview for book language: ", bookLang, " with url: ", entry.url)
        } else {
            for (let i = 0; i < previews.length; ++i) {
                if (previews[i] && previews[i].language === "en") {
                    entry = previews[i]
                    break
                }
            }
            if (!entry) {
                console.warn("No preview found for book language: ", bookLang,
                             " or fallback language: en in previews: ", JSON.stringify(previews))
                return
            }
            console.log("Found fallback preview for language: en with url: ", entry.url)
        }
        if (isDownloaded) {
            // Synthesised in the book's language; the entry found only
            // decides that a preview is made.
            const id = LocalTtsModelsController.generatePreviewAsync(identifier, providerName, bookLang)
            MediaStore.expectTtsPreview(id)
        } else if (entry.url && _isPlayableUrl(entry.url)) {
            MediaStore.playTtsPreviewUrl(entry.url)
        } else {
            console.warn("Preview url is missing for book language: ", bookLang, " in previews: ",
                         JSON.stringify(previews))
        }
    }

    // Rows come and go with the tree (a refresh after a download or a
    // deletion): only this row's own pending preview ends with it.
    Component.onDestruction: {
        if (MediaStore.pendingTtsPreview !== "" && _isOwnPreview(MediaStore.pendingTtsPreview))
            MediaStore.stopTtsPreview()
    }
}
