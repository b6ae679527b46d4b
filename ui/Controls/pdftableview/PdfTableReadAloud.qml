import QtQuick
import QtQuick.Controls
import QtQml.Models
import Controls
import Core
import Leafwork
import PaperloomDesktop
import SortFilterProxyModel
import Themes

// The table's side of reading aloud: the controller told of voice and
// speed changes, its need of a voice passed on, and its errors shown in a
// message, the controller's caches let go.
//
// Interface: `updateVoiceParameters()`, `handleTtsError(error)`, which the
// table offers under its own names; `errorDialog` (out).
Item {
    id: readAloud

    // Typed as the native base: the table makes its parts, and the two
    // cannot name each other.
    required property PdfTableViewCpp view
    required property var ttsController
    property var remoteVoicesModel: null
    property string languageCode: ""

    readonly property BookMessage errorDialog: errorDialog

    function updateVoiceParameters() {
        if (!ttsController)
            return
        const voices = remoteVoicesModel ? remoteVoicesModel.voices() : []
        ttsController.handleVoiceParametersChanges(DataStore.calculateVoiceParameters(voices, languageCode))
    }

    function handleTtsError(error) {
        console.error("TTS controller error: " + error)
        if (ttsController)
            ttsController.stopPlayerAndClearCachesAndRequests()
        errorLabel.text = error
        if (!errorDialog.opened)
            errorDialog.open()
    }

    Connections {
        target: readAloud.ttsController
        ignoreUnknownSignals: true
        function onVoiceNeeded() { readAloud.view.voiceNeeded() }
        function onErrorOccurred(error) { readAloud.view.handleTtsError(error) }
    }

    Connections {
        target: DataStore.settings
        ignoreUnknownSignals: true
        function onTtsVoiceIdentifierChanged(newTtsVoiceIdentifier, language, providerName) {
            readAloud.view.updateVoiceParameters()
        }
        function onTtsSpeedChanged() {
            readAloud.view.updateVoiceParameters()
        }
    }

    // Takes the keyboard as the reader's other messages do, so Escape closes it.
    BookMessage {
        id: errorDialog
        objectName: "ttsErrorDialog"
        title: qsTr("Text-to-Speech Error")

        Column {
            anchors.fill: parent
            TextEdit {
                id: errorLabel
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                color: errorDialog.ThemeScope.color.text
                font.pixelSize: Theme.mediumFontSize
                font.weight: Font.DemiBold
                font.family: Theme.baseFontFamily
            }
        }
    }
}
