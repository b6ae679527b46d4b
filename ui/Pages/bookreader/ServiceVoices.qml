import QtQuick
import PaperloomDesktop
import Network

// The service's voices for reading aloud: asked for with fresh speech
// tokens, kept in their model as they come, and whether the service
// answered or failed the last request.
//
// In:  voicesApi (the service's voices), credentialsApi (its speech tokens).
// Out: model, failed, received; request().
QtObject {
    id: serviceVoices

    property var voicesApi: null
    property RemoteTtsCredentials credentialsApi: null

    // The service did not answer the last request for its voices.
    property bool failed: false
    // The service answered a request for its voices.
    property bool received: false

    readonly property RemoteTtsVoicesModel model: RemoteTtsVoicesModel {}

    // The service's voices, asked for with fresh speech tokens.
    function request() {
        if (serviceVoices.credentialsApi.isTokenExpired()) {
            const once = function () {
                serviceVoices.credentialsApi.ttsCapabilitiesReceived.disconnect(once)
                serviceVoices.voicesApi.requestVoices()
            }
            serviceVoices.credentialsApi.ttsCapabilitiesReceived.connect(once)
            serviceVoices.credentialsApi.requestTtsTokens()
        } else {
            serviceVoices.voicesApi.requestVoices()
        }
    }

    readonly property Connections _answers: Connections {
        target: serviceVoices.voicesApi
        ignoreUnknownSignals: true
        function onVoicesReceived(voices) {
            serviceVoices.failed = false
            serviceVoices.received = true
            serviceVoices.model.setVoices(voices)
        }
        function onVoicesRequestFailed() { serviceVoices.failed = true }
    }
}
