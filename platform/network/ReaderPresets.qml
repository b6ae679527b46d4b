import QtQml
import Network

// The user's reader presets on the service. Every answer repeats its
// request's user and key or id; `gone` says the service no longer has the
// preset.
ApiObject {
    signal presetsReceived(int userId, var presets)
    signal presetsNotReceived(int userId)
    signal presetCreated(int userId, string key, var preset)
    signal presetNotCreated(int userId, string key)
    signal presetUpdated(int userId, var preset)
    signal presetNotUpdated(int userId, int id, bool gone)
    signal presetDeleted(int userId, int id)
    signal presetNotDeleted(int userId, int id)

    function requestPresets(userId) {
        call("GET", ["reader-presets"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                presetsReceived(userId, r.body.items)
            else
                presetsNotReceived(userId)
        })
    }

    function createPreset(userId, key, preset) {
        call("POST", ["reader-presets"], undefined, preset, function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                presetCreated(userId, key, r.body)
            else
                presetNotCreated(userId, key)
        })
    }

    function updatePreset(userId, id, preset) {
        call("PATCH", ["reader-presets", id], undefined, preset, function (r) {
            if (r.ok && r.body && r.body.id !== undefined)
                presetUpdated(userId, r.body)
            else
                presetNotUpdated(userId, id, r.code === "http_404")
        })
    }

    function deletePreset(userId, id) {
        call("DELETE", ["reader-presets", id], undefined, undefined, function (r) {
            if (r.ok || r.code === "http_404")
                presetDeleted(userId, id)
            else
                presetNotDeleted(userId, id)
        })
    }
}
