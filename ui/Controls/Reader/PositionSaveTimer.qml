import QtQuick

// The wait after a reader's last move before its place is kept, so that a
// burst of turns and scrolls is kept once. A place still waiting is kept at
// once by `flush()`, which a view calls when it closes, when the program is
// about to end (Quit, SIGTERM, SIGHUP: the event loop ends with every view
// still there, and the library closes after it), and when the timer goes
// with its view unclosed (the window closed): a page turned just before
// any of them would else be lost, and the book would open on the page
// before it. As the QML goes at the program's end its objects go one by
// one, and the way from this timer to the library may be gone already:
// only the end's flush, made while all of it stands, is sure to arrive.
Timer {
    id: saveTimer

    interval: 1000
    repeat: false

    // Set once the view closes: a place still waiting is kept at once, and a
    // move after it (a key still on its way) starts no wait.
    property bool closed: false

    onClosedChanged: {
        if (closed)
            flush()
    }
    onRunningChanged: {
        if (running && closed)
            stop()
    }

    function flush() {
        if (!running)
            return
        stop()
        triggered()
    }

    property Connections _programEnd: Connections {
        target: Qt.application
        function onAboutToQuit() {
            saveTimer.flush()
        }
    }

    Component.onDestruction: flush()
}
