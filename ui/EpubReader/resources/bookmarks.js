// Bookmark locations tested against the part of the chapter in view.
Paperloom.Bookmarks = (function () {
    let locations = [];

    function setBookmarkLocations(list) {
        locations = (list || []).slice();
    }

    function addBookmarkLocation(location) {
        locations.push(location);
    }

    function isInRange(location, range) {
        const start = range.start - Paperloom.Common.getOnePixelPosition();
        const end = range.end;
        if (location.cfi) {
            const found = Paperloom.CFI.getPositionRangeForCFI(location.cfi);
            if (found) {
                return (found.start >= start && found.start <= end) || (found.end >= start && found.end <= end);
            }
        }
        if (typeof location.progress === 'number')
            return location.progress >= start && location.progress < end;
        return false;
    }

    function removeBookmarksInRange(range) {
        locations = locations.filter(function (location) { return !isInRange(location, range); });
    }

    function includesBookmarkInRect(visibleRect) {
        const range = Paperloom.Common.getPositionRangeByRect(visibleRect);
        return locations.some(function (location) { return isInRange(location, range); });
    }

    return {
        setBookmarkLocations: setBookmarkLocations,
        addBookmarkLocation: addBookmarkLocation,
        removeBookmarksInRange: removeBookmarksInRange,
        includesBookmarkInRect: includesBookmarkInRect
    };
})();
