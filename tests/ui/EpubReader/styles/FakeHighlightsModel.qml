import QtQml

QtObject {
    property bool isHighlightsLoaded: true
    property var lists: ({})
    signal highlightAdded(int localHighlightId, var metadata)
    signal highlightEntryReady(int localHighlightId, var metadata)
    property var entries: ({})
    function highlightEntryForLocalId(id) { return entries[id] !== undefined ? entries[id] : null }
    function highlightsForChapterStringified(index) { return lists[index] !== undefined ? lists[index] : "[]" }
}
