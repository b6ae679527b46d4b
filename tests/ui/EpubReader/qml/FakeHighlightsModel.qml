import QtQml

QtObject {
    property bool isHighlightsLoaded: true
    property var lists: ({})
    signal highlightAdded(int localHighlightId, var metadata)
    signal highlightEntryReady(int localHighlightId, var metadata)
    function highlightsForChapterStringified(index) { return lists[index] !== undefined ? lists[index] : "[]" }
}
