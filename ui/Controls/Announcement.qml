import QtQuick

// Words said to a screen reader as something is done, drawn nowhere: an
// alert, told as it comes into view. Said again, it leaves the view first,
// so each saying is told once; it goes quiet after a while.
Item {
    id: root

    property string words: ""

    function say(text) {
        visible = false
        words = text
        visible = true
        forget.restart()
    }

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: words

    Timer {
        id: forget
        interval: 10000
        onTriggered: root.visible = false
    }
}
