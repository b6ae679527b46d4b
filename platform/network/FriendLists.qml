import QtQml
import Network

// The user's friend lists, by which smart queries find books shared with one.
ApiObject {
    signal ready(int userId, var lists)
    signal failed(int userId)

    function request(userId) {
        call("GET", ["friend-lists"], undefined, undefined, function (r) {
            if (r.ok && r.body && Array.isArray(r.body.items))
                ready(userId, r.body.items)
            else
                failed(userId)
        })
    }
}
