import QtQml
import Network

// Reading and listening time, sent in batches.
ApiObject {
    signal sent(var ids)
    // `retry` is false when the service refused the records themselves.
    signal failed(var ids, bool retry)

    function send(records) {
        const list = Array.from(records || [])
        const ids = list.map(r => r.id)
        call("POST", ["reading-time"], undefined, { records: list }, function (r) {
            if (r.ok)
                sent(ids)
            else
                failed(ids, r.code === "")
        })
    }
}
