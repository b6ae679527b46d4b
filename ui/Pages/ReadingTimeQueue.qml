import QtQml
import PaperloomDesktop
import Network

// The time spent reading and listening. Each record is kept in the local
// database first; while the bookshelf reaches the service the kept records go
// in batches of at most 100, the oldest first, batch after batch until none is
// left. Records not sent for now stay, marked as read offline; records the
// service refuses are dropped.
QtObject {
    id: root

    required property ReadingTime readingTime
    property bool online: true

    // A batch was asked of the database or is on its way to the service.
    property bool _sending: false
    // A send was asked for meanwhile: one more batch follows.
    property bool _again: false

    function add(record) {
        const entry = { online: online }
        for (const key in record)
            entry[key] = record[key]
        DataStore.addReadingTime(DataStore.settings.userId, entry)
        send()
    }

    function send() {
        // A closed database gives no answer, which would leave the queue busy.
        if (!online || !DataStore.ready)
            return
        if (_sending) {
            _again = true
            return
        }
        _sending = true
        _again = false
        DataStore.requestReadingTimeForSync(DataStore.settings.userId)
    }

    function _done(more) {
        _sending = false
        if (more || _again)
            send()
    }

    onOnlineChanged: {
        if (online)
            send()
    }

    readonly property Connections _user: Connections {
        target: DataStore.settings

        function onUserIdChanged() {
            root.send()
        }
    }

    readonly property Connections _database: Connections {
        target: DataStore

        function onReadingTimeForSyncFound(userId, records) {
            if (!root._sending)
                return
            // A batch of the user signed in before is not sent as this one's.
            if (userId !== DataStore.settings.userId || records.length === 0 || !root.online) {
                root._done(false)
                return
            }
            root.readingTime.send(records)
        }
    }

    readonly property Connections _api: Connections {
        target: root.readingTime

        function onSent(ids) {
            if (!root._sending)
                return
            DataStore.removeReadingTime(ids)
            root._done(true)
        }

        function onFailed(ids, retry) {
            if (!root._sending)
                return
            if (retry) {
                DataStore.markReadingTimeOffline(ids)
                root._again = false
            } else {
                DataStore.removeReadingTime(ids)
            }
            root._done(false)
        }
    }
}
