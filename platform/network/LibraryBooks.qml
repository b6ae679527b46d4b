import QtQml
import Network

// Downloads of the user's book files to this computer, one file per book,
// several at once. `downloads` lists the remote ids waiting or under way.
ApiObject {
    id: root

    property var downloads: []
    // Where the files go; the program sets its books folder.
    property string downloadFolder: dataFolder("books")

    signal downloadProgress(int remoteId, real bytesReceived, real bytesTotal)
    // `fullpath` is the file on success; on failure the name it would have had,
    // or empty when the download was cancelled. `userId` is the user the
    // download was started for: the account may have changed meanwhile.
    signal finished(int remoteId, string fullpath, bool success, int userId)

    property var _handles: ({})
    // The user each download was started for, by remote id.
    property var _users: ({})

    function downloadBook(remoteId, title, contentType) {
        if (remoteId <= 0 || _handles[remoteId] !== undefined)
            return
        const base = (title && title.length ? title : "book") + "_" + remoteId
        const user = root.userId
        const handle = download(["books", remoteId, "file"], downloadFolder, base,
            function (received, total) { root.downloadProgress(remoteId, received, total) },
            function (r) {
                delete root._handles[remoteId]
                delete root._users[remoteId]
                root.downloads = root.downloads.filter(id => id !== remoteId)
                root.finished(remoteId, r.path || "", r.ok, user)
            })
        _handles[remoteId] = handle
        _users[remoteId] = user
        downloads = downloads.concat([remoteId])
    }

    function cancelDownload(remoteId) {
        const handle = _handles[remoteId]
        if (handle === undefined)
            return
        const user = _users[remoteId] !== undefined ? _users[remoteId] : userId
        abort(handle)
        delete _handles[remoteId]
        delete _users[remoteId]
        downloads = downloads.filter(id => id !== remoteId)
        finished(remoteId, "", false, user)
    }
}
