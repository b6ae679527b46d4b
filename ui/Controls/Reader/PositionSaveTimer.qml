import QtQuick

// The wait after a reader's last move before its place is kept, so that a
// burst of turns and scrolls is kept once. A place still waiting is kept at
// once by `flush()`, which a view calls when it closes, and when the timer
// goes with its view unclosed (the window closed): a page turned just before
// either would else be lost, and the book would open on the page before it.
Timer {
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

    Component.onDestruction: flush()
}
