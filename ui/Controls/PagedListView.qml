import QtQuick
import Themes

// A horizontal list of equally wide items that outside buttons page through
// by whole items. Each page step puts the first item of the new page
// `leadingOffset` px past the list's start, clear of whatever lies over the
// leading edge. Every scroll made here is animated; dragging and flicking
// stay the list's own.
ListView {
    id: root

    required property real itemWidth
    property real leadingOffset: 0

    // Positions are measured from the list's start, whatever the content's
    // origin (items inserted before the first move it) and the left margin.
    readonly property real _position: contentX - originX + leftMargin
    readonly property real _end: Math.max(0, contentWidth + leftMargin + rightMargin - width)
    readonly property bool atStart: _position <= 0.5
    readonly property bool atEnd: _position >= _end - 0.5

    orientation: ListView.Horizontal
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.HorizontalFlick
    clip: true

    function _step() {
        const pitch = itemWidth + spacing
        if (pitch <= 0)
            return 0
        const count = Math.max(1, Math.floor((width - leftMargin) / pitch))
        return count * pitch
    }

    function _scrollTo(position) {
        const target = Math.max(0, Math.min(_end, position))
        scroller.to = target + originX - leftMargin
        scroller.restart()
    }

    // A second call during a run starts from the position reached so far,
    // so it aims at the same boundary until the run is within a pixel of it.
    function forward() {
        const step = _step()
        if (step <= 0)
            return
        const page = Math.floor(Math.ceil(_position + leadingOffset) / step)
        _scrollTo((page + 1) * step - leadingOffset)
    }

    function back() {
        const step = _step()
        if (step <= 0)
            return
        const page = Math.ceil(Math.floor(_position + leadingOffset) / step)
        _scrollTo((page - 1) * step - leadingOffset)
    }

    // Scrolls as little as it takes for the item (one of the list's own)
    // to show whole, clear of what lies over either edge.
    function bringIntoView(item) {
        const left = item.x - contentX
        const right = left + item.width
        if (left < leadingOffset)
            _scrollTo(_position + left - leadingOffset)
        else if (right > width - leadingOffset)
            _scrollTo(_position + right - width + leadingOffset)
    }

    function toStart() { _scrollTo(0) }
    function toEnd() { _scrollTo(_end) }

    NumberAnimation {
        id: scroller
        target: root
        property: "contentX"
        duration: Theme.duration.slow
        easing.type: Easing.InOutQuad
    }
}
