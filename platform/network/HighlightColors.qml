import QtQml
import Network

// The user's highlight colours.
ApiObject {
    signal colorsReady(int userId, var colors)
    signal colorsFailed(int userId)

    function requestHighlightColors(userId) {
        call("GET", ["highlight-colors"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                colorsReady(userId, r.body.items)
            else
                colorsFailed(userId)
        })
    }
}
