import QtQuick

// An image that keeps showing its old picture while a new one loads: each new
// request goes to whichever of two images is not on show, and that one takes
// over once its picture is ready. A failed load shows nothing. An emptied
// source clears at once; a new source or size waits for the end of the turn,
// so that a width and a height changing together ask once.
//
// Only an image in a window asks for a picture. A view that lets a delegate
// go (a resize that shows fewer rows, a model reset) takes it out of the
// window and clears its context before it is deleted, and a request deferred
// to the end of the turn still runs for it then: an image:// source set in
// that state ends the program inside Qt's picture loader, which needs the
// engine the context no longer names.
Item {
    id: root

    property url source
    property size sourceSize
    property int fillMode: Image.Stretch
    property int verticalAlignment: Image.AlignVCenter
    property bool smooth: true
    property bool asynchronous: true

    // The image on show (null while there is none) and the last one asked.
    property Image shown: null
    property Image latest: first
    // The state of the latest request, as an Image reports it.
    readonly property int status: latest.status

    onSourceChanged: source.toString() === "" ? request() : Qt.callLater(request)
    onSourceSizeChanged: Qt.callLater(request)
    Component.onCompleted: request()
    // Back in a window (or in one for the first time): the picture is asked
    // for now.
    Window.onWindowChanged: {
        if (root.Window.window)
            Qt.callLater(request)
    }

    function request() {
        if (source.toString() === "") {
            shown = null
            first.source = ""
            second.source = ""
            latest = first
            return
        }
        if (!root.Window.window)
            return
        if (latest.source.toString() === source.toString()
                && latest.sourceSize.width === sourceSize.width
                && latest.sourceSize.height === sourceSize.height)
            return
        const next = shown === first ? second : first
        next.source = ""
        next.sourceSize = sourceSize
        latest = next
        next.source = source
        settle(next)
    }

    function settle(image) {
        if (image !== latest)
            return
        if (image.status === Image.Ready) {
            shown = image
            const other = image === first ? second : first
            other.source = ""
        } else if (image.status === Image.Error) {
            shown = null
            const other = image === first ? second : first
            other.source = ""
        }
    }

    Image {
        id: first
        objectName: root.latest === first ? "image" : ""
        anchors.fill: parent
        visible: root.shown === first
        asynchronous: root.asynchronous
        fillMode: root.fillMode
        verticalAlignment: root.verticalAlignment
        smooth: root.smooth
        onStatusChanged: root.settle(first)
    }
    Image {
        id: second
        objectName: root.latest === second ? "image" : ""
        anchors.fill: parent
        visible: root.shown === second
        asynchronous: root.asynchronous
        fillMode: root.fillMode
        verticalAlignment: root.verticalAlignment
        smooth: root.smooth
        onStatusChanged: root.settle(second)
    }
}
