import QtQuick

// Stands in for the document's read-aloud controller: the members the page
// view reads and calls, with the calls recorded.
QtObject {
    property int localBookId: -1
    property var tableView: null
    property bool turnPagesAutomatically: false
    property int chapterIndex: -1
    property int sentenceStartOffset: -1
    property int sentenceEndOffset: -1
    property int wordStartOffset: -1
    property int wordEndOffset: -1
    property var playerId: 0
    property var held: ({})
    property var calls: []

    signal wordHighlightRequested(int chapterIndex, int startOffset, int endOffset)
    signal voiceNeeded()
    signal errorOccurred(string error)

    function record(name, args) {
        calls = calls.concat([{ name: name, args: args }])
    }
    function callsOf(name) {
        return calls.filter(c => c.name === name)
    }
    function hasParagraphDataForChapter(page) {
        return held[page] === true
    }
    function setParagraphsForChapter(page, data) {
        const next = Object.assign({}, held)
        next[page] = true
        held = next
    }
    function clearParagraphsForChapterIndex(page) {
        record("clearParagraphsForChapterIndex", [page])
        const next = Object.assign({}, held)
        delete next[page]
        held = next
    }
    function startPlayingFromOffset(page, offset) {
        record("startPlayingFromOffset", [page, offset])
    }
    function handleVoiceParametersChanges(parameters) {
        record("handleVoiceParametersChanges", [parameters])
    }
    function stopPlayerAndClearCachesAndRequests() {
        record("stopPlayerAndClearCachesAndRequests", [])
    }
}
