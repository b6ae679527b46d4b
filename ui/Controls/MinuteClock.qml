pragma Singleton
import QtQuick

// One clock for every card that shows something that runs out, such as a
// loan: `now` moves on once a minute, so bindings that read it are weighed
// again without a timer of their own per card.
QtObject {
    id: clock

    property date now: new Date()

    // Also what a test calls to move time on without waiting a minute.
    function tick() {
        now = new Date()
    }

    readonly property Timer _timer: Timer {
        interval: 60 * 1000
        repeat: true
        running: true
        onTriggered: clock.tick()
    }
}
