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
    // or empty when the download was cancelled.
    signal finished(int remoteId, string fullpath, bool success)

    property var _handles: ({})

    function downloadBook(remoteId, title, contentType) {
        if (remoteId <= 0 || _handles[remoteId] !== undefined)
            return
        const base = (title && title.length ? title : "book") + "_" + remoteId
        const handle = download(["books", remoteId, "file"], downloadFolder, base,
            function (received, total) { root.downloadProgress(remoteId, received, total) },
            function (r) {
                delete root._handles[remoteId]
                root.downloads = root.downloads.filter(id => id !== remoteId)
                root.finished(remoteId, r.path || "", r.ok)
            })
        _handles[remoteId] = handle
        downloads = downloads.concat([remoteId])
    }

    function cancelDownload(remoteId) {
        const handle = _handles[remoteId]
        if (handle === undefined)
            return
        abort(handle)
        delete _handles[remoteId]
        downloads = downloads.filter(id => id !== remoteId)
        finished(remoteId, "", false)
    }
}
