import QtQuick
import PaperloomDesktop
import Controls

// The picker of the voice that reads the book aloud, made each time it is
// asked for and gone as it closes (the voice it played as a sample stopped).
//
// In:  filteredRemoteVoicesModel, filteredLocalVoicesMetadataModel, langCode,
//      guest, remoteVoicesFailed, remoteVoicesReceived.
// Out: show(reason); signInRequested(), voicesRetryRequested().
Loader {
    id: voicesPopupLoader
    objectName: "voicesPopupLoader"

    property var filteredRemoteVoicesModel: null
    property var filteredLocalVoicesMetadataModel: null
    property string langCode: ""
    property bool guest: false
    property bool remoteVoicesFailed: false
    property bool remoteVoicesReceived: false

    signal signInRequested()
    signal voicesRetryRequested()

    // `reason`: why reading aloud needs a voice chosen, when Play
    // found none; empty when the reader asked for the picker.
    function show(reason) {
        voicesPopupLoader.reason = reason || ""
        voicesPopupLoader.active = true
    }

    active: false
    property string reason: ""
    sourceComponent: TtsVoicesPopup {
        reason: voicesPopupLoader.reason
        filteredRemoteVoicesModel: voicesPopupLoader.filteredRemoteVoicesModel
        filteredLocalVoicesMetadataModel: voicesPopupLoader.filteredLocalVoicesMetadataModel
        langCode: voicesPopupLoader.langCode
        guest: voicesPopupLoader.guest
        remoteVoicesFailed: voicesPopupLoader.remoteVoicesFailed
        remoteVoicesReceived: voicesPopupLoader.remoteVoicesReceived
        onSignInRequested: voicesPopupLoader.signInRequested()
        onVoicesRetryRequested: voicesPopupLoader.voicesRetryRequested()
        onClosed: {
            voicesPopupLoader.active = false
            MediaStore.stopTtsPreview()
        }
    }
    onLoaded: item.open()
}
