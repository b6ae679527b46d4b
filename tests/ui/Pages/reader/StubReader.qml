import QtQuick

// Stands in for a book's view inside the reader page's book view loader:
// its state is set by the test, and every call the page makes is recorded.
Item {
    id: root

    property string source: ""
    property int remoteId: -1
    property int localId: -1
    property int index: 0
    property string title: ""
    property string languageCode: ""
    property var highlightsModel: null
    property var highlightColorsModel: null
    property var remoteVoicesModel: null
    property var filteredVoicesModel: null
    property bool hasTtsCapability: false
    property var panels: null
    property real bottomInset: 0
    property bool fullScreen: false

    property bool ready: false
    property bool navigationInProgress: false
    property bool isFixedLayout: false
    property int pageCount: 1000
    property int currentPage: 0
    property int currentScreenInChapter: 0
    property int screensInChapter: 0
    property string pageLabel: ""
    property bool backEnabled: false
    property bool forwardEnabled: false
    property bool hasPopupActive: false
    property bool keysToBook: true
    property bool isRtl: false
    property bool hasText: true
    property bool isMediaPlaying: false
    property string listening: "tts"
    property bool speaks: true
    property bool hasMedia: false
    property string narrationNote: ""
    property var readingTheme: ({ name: "sepia", paper: "#fbf5df", text: "#684432", link: "#2c7aff", dark: false,
                                  followsSystem: false })

    // What the page asked for, in order: [name, argument].
    property var calls: []
    property bool settles: false
    property var place: null
    property var bookmarksInView: []

    signal updateReadingPosition(var data)
    signal highlightCreated(var highlightData)
    signal highlightUpdateRequested(int localId, var highlightNewPatch)
    signal highlightDeleteRequested(int localHighlightId)
    signal highlightTagsEditRequested(int localHighlightId)
    signal highlightColorsRequested()
    signal voiceNeeded()
    signal failureDismissed()

    function record(name, argument) { calls = calls.concat([[name, argument]]) }
    function callsOf(name) { return calls.filter(c => c[0] === name).map(c => c[1]) }

    function applyReadingPosition(position) { record("applyReadingPosition", position) }
    function jumpToPosition(value) { record("jumpToPosition", value) }
    function goToHighlight(highlight) { record("goToHighlight", highlight) }
    function settling() { record("settling", settles); return settles }
    function openSearch() { record("openSearch") }
    function closeView() { record("closeView") }
    function closePopup() { record("closePopup") }
    function back() { record("back") }
    function zoomIn() { record("zoomIn") }
    function zoomOut() { record("zoomOut") }
    function resetScale() { record("resetScale") }
    function forward() { record("forward") }
    function bookmarkHere() { record("bookmarkHere"); return place ? Object.assign({}, place) : null }
    function bookmarkInView(bookmark) { return bookmarksInView.indexOf(bookmark.cfi) !== -1 }
    function startPlayingMedia() { record("startPlayingMedia") }
    function pausePlayingMedia() { record("pausePlayingMedia") }
    function startPreviousMedia() { record("startPreviousMedia") }
    function startNextMedia() { record("startNextMedia") }
    function setTurnPagesAutomatically(value) { record("setTurnPagesAutomatically", value) }
}
