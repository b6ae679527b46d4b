import QtQml
import Network

// The user's profile as the settings page shows and edits it.
ApiObject {
    signal ready(var profile)
    signal requestFailed(bool offline)
    signal saved(var profile)
    // `errors` maps a field name to its message; "" for what belongs to none.
    signal saveFailed(var errors)

    function request() {
        call("GET", ["users", "me", "profile"], undefined, undefined, function (r) {
            if (r.ok && r.body && typeof r.body === "object" && !Array.isArray(r.body))
                ready(r.body)
            else
                requestFailed(r.offline)
        })
    }

    function save(changes) {
        call("PATCH", ["users", "me", "profile"], undefined, changes, function (r) {
            if (r.ok && r.body && typeof r.body === "object" && !Array.isArray(r.body)) {
                saved(r.body)
            } else {
                let errors = {}
                if (r.errors && typeof r.errors === "object" && !Array.isArray(r.errors))
                    errors = r.errors
                if (Object.keys(errors).length === 0)
                    errors[""] = r.message
                saveFailed(errors)
            }
        })
    }

    // The service makes up a picture for users without one; those live under
    // a path of their own.
    function generatedAvatar(url) {
        return String(url || "").indexOf("/generated-avatars/") >= 0
    }
}
