import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Controls
import Core
import PaperloomDesktop
import PaperloomStyle
import Themes
import "comicview.js" as Comic

// Not a bound file: made by the book view loader's Loader, its panels' own
// Loaders (contents, highlights) were refused their components ("cannot
// instantiate bound component outside its creation context") and the
// panels stayed empty in the program.

// The comic reader: the pages of a comic archive in spreads of one or two,
// turned a spread at a time or scrolled through, zoomed through the comic
// settings. The reader page talks to it only through the book view loader.
//
// This file is where the view's parts are put together: its interface (what
// the host gives, what it reads, commands, signals), the spreads of the
// comic's pages and what each part is handed. Each concern is a part of its
// own in comicdocview/, with the state it owns and a short interface at its
// top; a part reaches another only through the handles and signals wired
// here:
// - ComicDocumentLoading: the archive read, its contents model;
// - ComicReadingPlace: the page read, moves with their history, bookmarks
//   and highlights as places, the reading position applied and kept;
// - ComicViewZoom: the fitted mode or percentage, steps, wheel, double
//   click and pinch;
// - ComicViewSettings: the settings the view follows and the settings sheet;
// - ComicPageTurns: turns, slides, swipes and the views brought to the place;
// - ComicPageViews: the page holder, the paged and scrolled views and their
//   spreads, the wheel, the swipe and the gestures;
// - ComicPageArrows: the arrows at the comic's edges;
// - ComicViewKeys: the keys that turn, scroll and go to the ends;
// - ComicSidePanels: the contents and highlights panels.
FocusScope {
    id: root

    objectName: "comicReader"
    Accessible.role: Accessible.Document
    // Named by the book it shows, as the EPUB and PDF pages are.
    Accessible.name: root.title !== "" ? root.title : qsTr("Comic Book")

    property string title: ""

    required property url source
    required property int remoteId
    required property int localId
    required property ReaderPanels panels
    required property var highlightsModel

    property real bottomInset: 0
    property bool fullScreen: false

    // The settings sheet of a fixed-layout book belongs to the reader host's
    // module, which this one can't import: the host hands its sheet in here.
    // The view creates it while settings are open, sizes it, opens it, shows
    // it the comic's settings and stores what is chosen in it; without one
    // no sheet shows.
    property Component fixedLayoutSettingsSheet: null

    readonly property bool hasText: false
    readonly property bool ready: comicBook.ready
    readonly property bool navigationInProgress: false
    readonly property int pageCount: comicBook.pageCount
    readonly property int currentPage: readingPlace.page + 1
    readonly property int currentScreenInChapter: 0
    readonly property int screensInChapter: 0
    readonly property bool hasPopupActive: false
    readonly property bool backEnabled: readingPlace.canGoBack
    readonly property bool forwardEnabled: readingPlace.canGoForward
    readonly property string pageLabel: ""
    readonly property bool isMediaPlaying: false
    readonly property string listening: ""
    readonly property bool isTtsSynthInProgress: false
    readonly property bool hasMedia: false
    readonly property bool speaks: false
    readonly property bool turnPagesAutomatically: false
    readonly property bool keysToBook: !panels.bookCovered && !sidePanels.focused
    readonly property bool isRtl: Comic.isRtl(readingDirection, comicBook.direction)
    readonly property var readingTheme: Theme.readingTheme(colorScheme, {})

    // The direction is kept per book by its local id: books added from this
    // computer all share the remote id -1.
    readonly property string readingDirection: Comic.readingDirectionOf(DataStore.settings.readingDirections, localId)
    readonly property var settings: Comic.mergeSettings(DataStore.settings.defaultComicSettings,
                                                        DataStore.settings.comicSettings)
    readonly property string colorScheme: settings["color_scheme"] === undefined || settings["color_scheme"] === null
                                          ? "" : String(settings["color_scheme"])
    readonly property string pageAnimation: Comic.pageAnimationOf(settings, SystemAnimations.enabled)

    signal updateReadingPosition(var data)
    signal highlightColorsRequested()
    signal highlightCreated(var highlightData)
    signal highlightUpdateRequested(int localId, var highlightNewPatch)
    signal highlightDeleteRequested(int localHighlightId)
    signal highlightTagsEditRequested(int localHighlightId)

    function bookmarkHere() { return readingPlace.bookmarkHere() }
    function bookmarkInView(bookmark) { return readingPlace.bookmarkInView(bookmark) }
    function goToBookmark(bookmark) { readingPlace.goToBookmark(bookmark) }
    function jumpToPosition(page) { readingPlace.jumpToPosition(page) }
    function goToHighlight(highlight) { readingPlace.goToHighlight(highlight) }
    function applyReadingPosition(position) { readingPlace.applyReadingPosition(position) }
    function zoomIn() { zoom.zoomBy(zoom.zoomStepPercent) }
    function zoomOut() { zoom.zoomBy(-zoom.zoomStepPercent) }
    function resetScale() { zoom.zoomTo(100) }
    function closeView() { readingPlace.flush() }
    function back() { readingPlace.back() }
    function forward() { readingPlace.forward() }
    function openSearch() {}
    function closePopup() {}
    function startPlayingMedia() {}
    function pausePlayingMedia() {}
    function startPreviousMedia() {}
    function startNextMedia() {}
    function setTurnPagesAutomatically(turnPagesAutomatically) {}
    function setAudioSource(audioSource) {}

    // The view's own state as its parts hold it, for whoever drives the
    // view from outside in tests.
    QtObject {
        id: d

        readonly property alias page: readingPlace.page
        readonly property alias scrolling: viewSettings.scrolling
        readonly property alias slides: viewSettings.slides
        readonly property alias twoColumns: viewSettings.twoColumns
        readonly property alias oddSpreads: viewSettings.oddSpreads
        readonly property alias zoomMode: zoom.zoomMode
        readonly property alias zoomPercent: zoom.zoomPercent

        function toggleZoom(x, y) { zoom.toggleZoom(x, y) }
        function pinchStarted(origin) { zoom.pinchStarted(origin) }
        function pinchScaled(scale) { zoom.pinchScaled(scale) }
        function pinchFinished() { zoom.pinchFinished() }
    }

    ComicDocumentLoading {
        id: documentLoading
        source: root.source
        onOpened: readingPlace.bookOpened()
    }
    readonly property ComicBook comicBook: documentLoading.book

    // The comic's pages in spreads of one or two, as the window and the
    // settings allow.
    FixedSpreads {
        id: spreads
        hints: comicBook.pageSpreads
        sizes: comicBook.pageSizes
        direction: root.isRtl ? "rtl" : "ltr"
        coverAlone: !viewSettings.oddSpreads
        twoColumns: viewSettings.twoColumns
        viewportWidth: pageViews.width
        viewportHeight: pageViews.height
        onSpreadsChanged: Qt.callLater(pageTurns.keepPage)
    }

    ComicReadingPlace {
        id: readingPlace
        book: comicBook
        spreads: spreads
        onPlaceShown: pageTurns.syncViews()
        onUpdateReadingPosition: data => root.updateReadingPosition(data)
    }

    ComicViewZoom {
        id: zoom
        settings: root.settings
        spreads: spreads
        page: readingPlace.page
        scrolling: viewSettings.scrolling
        pageHolder: pageViews
        pagedView: pageViews.pagedView
        scrolledView: pageViews.scrolledView
        onPlaceLost: pageTurns.syncViews()
    }

    ComicPageTurns {
        id: pageTurns
        book: comicBook
        spreads: spreads
        place: readingPlace
        pagedView: pageViews.pagedView
        scrolledView: pageViews.scrolledView
        scrolling: viewSettings.scrolling
        slides: viewSettings.slides
        isRtl: root.isRtl
    }

    Rectangle {
        anchors.fill: parent
        color: root.readingTheme.paper
    }

    ComicPageViews {
        id: pageViews
        anchors.fill: parent
        anchors.leftMargin: root.panels.insetLeft
        anchors.rightMargin: root.panels.insetRight
        anchors.bottomMargin: root.bottomInset
        enabled: !root.panels.bookCovered
        book: comicBook
        spreads: spreads
        place: readingPlace
        turns: pageTurns
        zoom: zoom
        panels: root.panels
        scrolling: viewSettings.scrolling
        slides: viewSettings.slides
        isRtl: root.isRtl
        readingTheme: root.readingTheme
    }

    ComicPageArrows {
        anchors.fill: parent
        spreads: spreads
        panels: root.panels
        page: readingPlace.page
        shown: !viewSettings.scrolling && comicBook.ready
        isRtl: root.isRtl
        bottomInset: root.bottomInset
        fullScreen: root.fullScreen
        onTurnRequested: step => pageTurns.turn(step)
    }

    ComicViewKeys {
        id: viewKeys
        active: root.keysToBook && comicBook.ready
        spreads: spreads
        place: readingPlace
        turns: pageTurns
        scrolling: viewSettings.scrolling
        pagedView: pageViews.pagedView
        scrolledView: pageViews.scrolledView
    }

    // The view holds the keyboard from the moment it is made, whatever held
    // it before (the book's details, the shelf under them).
    Component.onCompleted: root.forceActiveFocus()

    Keys.onPressed: event => viewKeys.pressed(event)

    ComicSidePanels {
        id: sidePanels
        anchors.fill: parent
        panels: root.panels
        toc: documentLoading.toc
        highlightsModel: root.highlightsModel
        localId: root.localId
        page: readingPlace.page
        onJumpRequested: page => readingPlace.jump(page)
        onBookmarkChosen: bookmark => root.goToBookmark(bookmark)
        onKeysBack: root.forceActiveFocus()
        onHighlightUpdateRequested: (localId, patch) => root.highlightUpdateRequested(localId, patch)
        onHighlightDeleteRequested: localHighlightId => root.highlightDeleteRequested(localHighlightId)
        onHighlightTagsEditRequested: localHighlightId => root.highlightTagsEditRequested(localHighlightId)
    }

    ComicViewSettings {
        id: viewSettings
        anchors.fill: parent
        panels: root.panels
        settings: root.settings
        colorScheme: root.colorScheme
        readingTheme: root.readingTheme
        readingDirection: root.readingDirection
        pageAnimation: root.pageAnimation
        zoomMode: zoom.zoomMode
        showsSpreads: spreads.useSpreads
        localId: root.localId
        sheet: root.fixedLayoutSettingsSheet
        onZoomInRequested: root.zoomIn()
        onZoomOutRequested: root.zoomOut()
    }
}
