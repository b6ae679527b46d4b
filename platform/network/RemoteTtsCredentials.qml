import QtQml
import Network

// The speech service's address and the account's tokens for it.
ApiObject {
    signal ttsCapabilitiesReceived(var capabilities)
    signal ttsCapabilitiesRequestFailed()

    // When the last credentials stop being good (ms since the epoch); 0 until
    // credentials arrive.
    property real expiresAt: 0

    function requestTtsTokens() {
        call("GET", ["tts", "credentials"], undefined, undefined, function (r) {
            if (r.ok && r.body && typeof r.body === "object" && !Array.isArray(r.body)) {
                const expiry = Date.parse(r.body.expires_at || "")
                // Without a stated end, credentials are taken as good for an hour.
                expiresAt = isNaN(expiry) ? Date.now() + 3600000 : expiry
                ttsCapabilitiesReceived(r.body)
            } else {
                ttsCapabilitiesRequestFailed()
            }
        })
    }

    // True when no credentials have come yet or they end within a minute.
    function isTokenExpired() {
        return expiresAt <= Date.now() + 60000
    }
}
