import QtQml

// The parts of the book model that the controller reads.
QtObject {
    property int count: 10
    property var counts: [100, 100, 100, 100, 100, 100, 100, 100, 100, 100]
    property bool hasMediaOverlays: false
    property var mediaOverlayChapters: []
    property bool ready: true
    property var requested: []
    property var paragraphsRequested: []
    signal metadataChanged()
    signal chapterReady(string chapterPath, var chapterData)
    signal paragraphsReady(string chapterPath, var paragraphData)
    function chaptersCount() { return count }
    function characterCountsPerChapter() { return counts }
    function cfiPathForChapterIndex(index) { return "/6/" + (2 * index + 2) }
    function chapterPathForSpineIndex(index) { return "ch" + index + ".xhtml" }
    function requestData(path) { requested.push(path) }
    function requestParagraphs(path) { paragraphsRequested.push(path) }
}
