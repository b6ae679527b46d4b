import QtQuick

// The reader's Back and Forward: the places left for a jump, to go back to,
// and the places gone back from, to go forward to until the next jump. A
// place is whatever the holding view can go back to; it is handed back
// unchanged and never looked into. Only null and undefined mean no place.
// Every change assigns a new list, so that bindings hear of it.
QtObject {
    // Oldest first; the place left last stands last.
    property var backPlaces: []
    // The next place to go forward to first.
    property var forwardPlaces: []
    readonly property bool canGoBack: backPlaces.length > 0
    readonly property bool canGoForward: forwardPlaces.length > 0

    function _isPlace(place) {
        return place !== null && place !== undefined
    }

    // Called just before a jump, with the place on screen.
    function leave(place) {
        if (!_isPlace(place))
            return
        backPlaces = backPlaces.concat([place])
        forwardPlaces = []
    }

    // The place to go back to, or null; `current` becomes the next place
    // to go forward to.
    function back(current) {
        if (!canGoBack)
            return null
        const place = backPlaces[backPlaces.length - 1]
        backPlaces = backPlaces.slice(0, backPlaces.length - 1)
        if (_isPlace(current))
            forwardPlaces = [current].concat(forwardPlaces)
        return place
    }

    // The place to go forward to, or null; `current` can be gone back to.
    function forward(current) {
        if (!canGoForward)
            return null
        const place = forwardPlaces[0]
        forwardPlaces = forwardPlaces.slice(1)
        if (_isPlace(current))
            backPlaces = backPlaces.concat([current])
        return place
    }
}
