import QtQuick
import QtWebEngine
import QtWebChannel
import Controls
import Core
import PaperloomStyle
import EpubReader
import ReaderEngine

import "DocViewMath.js" as M

// The page the book is read on: the web view holding the reader page, with
// the settings that keep it from reaching anything outside the book, its
// handlers (size and zoom, navigations, the page's end, its console), the
// record of real user actions, the channel to the bridge, the loading
// animation, the wheel over pages and over a scrolled book, the swipe, and
// the page's garbage collected now and then, and the watch over what its
// renderer takes.
//
// Interface:
// - `webView`, `userActions`: the web view, and the gate that records the
//   clicks and keys reaching it (out);
// - `processWatch`: what the page's renderer takes, ended past the book's
//   bound (out; PageRecovery learns from it why the page went);
// - `readyForDisplay`: a chapter was shown once (set by the view);
// - the page itself is where the view keeps the keyboard: it is what a
//   screen reader is told has the focus, by the book's title, and the
//   reader's keys reach the book from it;
// - the rest are handed in below, one line each.
Item {
    id: page

    objectName: "pageHolder"
    // The page stands for the web view while it holds the keyboard.
    Accessible.role: Accessible.Document
    Accessible.name: page.title !== "" ? page.title : qsTr("Book page")

    // The book's controller.
    required property var controller
    // The bridge the page calls; published on the page's channel.
    required property var bridge
    // Where the reader is, and which documents the page may load (BookPlaces).
    required property var places
    // Brings the page back after it ended (PageRecovery).
    required property var recovery
    // Lays the chapters out again on a change of size or zoom (ChapterSizing).
    required property var sizing
    // Turning pages, and whether a screen of a fixed page turns within (PageTurner, FixedLayout).
    required property var turner
    required property var fixed
    // The slide between fixed-layout spreads.
    required property var slide
    // The page-turn buttons: back and on.
    required property var previousButton
    required property var nextButton
    // The book's local id: the page is served under it.
    property int localId: -1
    // The book's title, as the page's accessible name.
    property string title: ""
    // The colour of the paper behind the page.
    property color paper: "white"
    // A panel or the settings cover the book: the page takes no input.
    property bool covered: false
    // The book failed: no loading animation.
    property bool failed: false
    // Pages slide as they turn.
    property bool slidesPages: false

    property bool readyForDisplay: false
    readonly property alias webView: webView
    readonly property alias userActions: userActions
    readonly property alias processWatch: processWatch

    onReadyForDisplayChanged: console.log("onReadyForDisplayChanged: " + readyForDisplay)

    Timer {
        id: garbageTimer
        interval: 30000
        repeat: true
        running: true
        onTriggered: webView.runJavaScript("typeof paperloomCollectGarbage === 'function' && paperloomCollectGarbage()",
                                           ReaderScripts.world)
    }

    // The memory and processor time the page's renderer takes, whatever
    // the book's bytes: a chapter loading is given a few seconds of a
    // processor, a page shown that keeps drawing is ended after a while,
    // and no page holds past the book's bound of memory.
    RenderProcessWatch {
        id: processWatch
        objectName: "renderProcessWatch"
        loading: page.controller.loadedChaptersMetaInfo.some(e => !e.ready)
        settled: page.readyForDisplay && !loading && !page.controller.scrollingInProgress && visible
        visible: page.visible
        view: webView
        readByAssistiveTechnology: AssistiveTechnology.active
    }

    WebEngineView {
        id: webView
        objectName: "webView"

        readonly property string baseUrl: "paperloom://reader/" + page.localId
        readonly property real zoomAdjustedHeight: page.controller.zoomAdjustedHeight
        readonly property real zoomAdjustedWidth: page.controller.zoomAdjustedWidth

        anchors.fill: parent
        // Made with the first reader's view: the book scheme is served on it.
        profile: EpubStore.readerProfile
        // Not a Tab stop, nor the engine's own input item inside it: the
        // reader's keys reach the book from the view around it, and a
        // click still gives the page the focus.
        activeFocusOnTab: false
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].activeFocusOnTab = false
        }
        Accessible.role: Accessible.Document
        Accessible.name: page.title !== "" ? page.title : qsTr("Book page")
        backgroundColor: page.paper
        enabled: !page.covered
        // The reader's scripts and the bridge live in a script world of
        // their own, which no script of a book's page can see or call.
        webChannel: channel
        webChannelWorld: ReaderScripts.world
        // The reader's scripts are in place before the page loads.
        Component.onCompleted: {
            ReaderScripts.installOnView(webView)
            // A screen reader finds the view by the name above, where it is
            // drawn (the engine's own object has neither).
            WebViewAccessibility.describe(webView)
            url = baseUrl + "/qt/qml/EpubReader/resources/root.html"
        }

        // The page reaches nothing outside the book: no files, no web, no
        // plugins, no windows of its own.
        settings.pluginsEnabled: false
        settings.pdfViewerEnabled: false
        settings.fullScreenSupportEnabled: true
        settings.localContentCanAccessRemoteUrls: false
        // No file: URL loads from a page of the book. The book scheme is
        // not a local one (BookSchemeHandler::registerScheme), so this
        // does not keep the chapter frames from the reader page.
        settings.localContentCanAccessFileUrls: false
        settings.javascriptCanOpenWindows: false
        settings.spatialNavigationEnabled: page.controller.isFixedLayout || page.controller.isVerticalScrollingEnabled
        settings.showScrollBars: page.controller.isFixedLayout || page.controller.isVerticalScrollingEnabled

        onWidthChanged: {
            console.log("web engine view. Width changed to", width)
            page.sizing.updateZoomWidthHeightForChapters(false)
        }
        onHeightChanged: {
            console.log("web engine view Height changed to: " + height)
            page.sizing.updateZoomWidthHeightForChapters(false)
        }
        onZoomFactorChanged: page.sizing.followPageZoom()
        onJavaScriptConsoleMessage: (level, message, lineNumber, sourceID) => {
            const line = "webengine: " + message + "  level: " + level + "  line: " + lineNumber
                         + "  sourceID: " + sourceID
            if (level === WebEngineView.InfoMessageLevel)
                console.debug(line)
            else if (level === WebEngineView.WarningMessageLevel)
                console.warn(line)
            else
                console.error(line)
        }
        onLoadingChanged: loadingInfo => {
            // The engine tells of no new renderer (renderProcessPid is never
            // notified): each load of the page may run in a new one.
            processWatch.pid = renderProcessPid
            if (loadingInfo.status === WebEngineView.LoadStartedStatus)
                console.log("Loading status: " + loadingInfo.status + "  url: " + url)
            else if (loadingInfo.status === WebEngineView.LoadSucceededStatus)
                checkReaderScripts()
        }
        // A renderer just started may load the reader page before the
        // reader's scripts reach it: the page then never comes up, and the
        // view would wait on it for ever. Handed to the page once more and
        // loaded again, it has them; twice in a row at most, past that the
        // page is left to the view's own watch.
        property int scriptlessLoads: 0
        function checkReaderScripts() {
            runJavaScript("window.paperloomReaderPage === true", ReaderScripts.world, result => {
                // Nothing told (the renderer went meanwhile): its end is
                // the view's to handle.
                if (result !== false) {
                    scriptlessLoads = 0
                    return
                }
                if (scriptlessLoads >= 2) {
                    console.warn("The reader page came without the reader's scripts again")
                    return
                }
                ++scriptlessLoads
                console.warn("The reader page came without the reader's scripts, loading it again")
                userScripts.clear()
                ReaderScripts.installOnView(webView)
                reload()
            })
        }
        onNavigationRequested: request => {
            const target = String(request.url)
            if (page.places.navigationAllowed(target, request.isMainFrame))
                return
            request.reject()
            if (M.handedToSystem(target))
                userActions.openPressedLink(target, target)
            else
                console.warn("navigation refused:", target.substring(0, 200))
        }
        onNewWindowRequested: request => console.warn("new window refused")
        onContextMenuRequested: request => {
            request.accepted = true
            console.log("context menu request ignored")
        }
        onRenderProcessTerminated: (terminationStatus, exitCode) => {
            processWatch.pid = 0
            page.recovery.pageGone(terminationStatus, exitCode, page.places.place())
        }
        onFeaturePermissionRequested: (securityOrigin, feature) => grantFeaturePermission(securityOrigin, feature,
                                                                                          false)

        // Records clicks and keys that reach the view, natively: what
        // the page asks for beyond itself needs one.
        UserActionGate {
            id: userActions
            view: webView
            book: page.localId
        }

        WebChannel {
            id: channel
            registeredObjects: [page.bridge.page]
        }

        Loader {
            anchors.centerIn: parent
            active: !page.readyForDisplay && !page.failed
            sourceComponent: LoadingAnimation {
                objectName: "readyForDisplayLoadingAnimation"
            }
        }
    }

    // Over pages (not a scrolled book, nor a fixed-layout one that may be
    // zoomed past the window) the wheel turns the page: a notch of a
    // mouse wheel, or a touchpad's swipe that adds up to one, turns one
    // page. Presses pass through; Ctrl with the wheel stays the page's
    // own zoom.
    MouseArea {
        objectName: "pageWheelArea"
        property real pending: 0
        anchors.fill: webView
        enabled: page.controller.isInPaginatedMode && !page.controller.isFixedLayout
                 && !page.controller.isVerticalScrollingEnabled && !page.covered
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            if (wheel.modifiers & Qt.ControlModifier) {
                wheel.accepted = false
                return
            }
            // Up, or towards the left of a left-to-right book: back.
            const delta = Math.abs(wheel.angleDelta.x) <= Math.abs(wheel.angleDelta.y) ? wheel.angleDelta.y
                        : page.controller.isRtl ? -wheel.angleDelta.x : wheel.angleDelta.x
            // A change of direction starts over.
            if (delta * pending < 0)
                pending = 0
            pending += delta
            if (Math.abs(pending) < 120)
                return
            const button = pending < 0 ? page.nextButton : page.previousButton
            pending = 0
            if (button.enabled)
                button.clicked()
        }
    }

    // Over a scrolled book the wheel reads it the way the keys do: across a
    // chapter wider than the window (a picture scroll, text set
    // vertically) the way it reads, down the others, and on to the next
    // document at the end of one read a document at a time (a notch pressed
    // there, as Page Down). A wheel turned sideways, and Ctrl with it, stay
    // the page's own.
    MouseArea {
        objectName: "scrolledWheelArea"
        // How far the wheel was turned on (above 0) or back against the
        // end of the document, in eighths of a degree.
        property real pastEnd: 0
        anchors.fill: webView
        enabled: page.controller.isVerticalScrollingEnabled && !page.covered
        acceptedButtons: Qt.NoButton
        onWheel: wheel => {
            const turned = -wheel.angleDelta.y
            if ((wheel.modifiers & Qt.ControlModifier) || Math.abs(wheel.angleDelta.x) > Math.abs(wheel.angleDelta.y)
                    || turned === 0) {
                wheel.accepted = false
                return
            }
            const pixels = wheel.pixelDelta.y !== 0 ? -wheel.pixelDelta.y : turned
            page.turner.scrollByWheel(pixels, () => {
                if (pastEnd * turned < 0)
                    pastEnd = 0
                pastEnd += turned
                if (Math.abs(pastEnd) < 120)
                    return false
                pastEnd = 0
                return true
            }, () => { pastEnd = 0 })
        }
    }

    // Pages in motion take no clicks or wheel.
    MouseArea {
        anchors.fill: webView
        enabled: page.bridge.pagesSliding
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }

    PageSwipe {
        objectName: "pageSwipe"
        anchors.fill: webView
        enabled: (page.controller.isInPaginatedMode || page.controller.scrollsPerDocument) && !page.covered
        // Screens of text that flows turn at once, without the spread
        // following the finger.
        following: page.slidesPages && !page.fixed.canTurnWithin(-1) && !page.fixed.canTurnWithin(1)
        canSwipe: function (side) { return page.turner.canSwipe(side) }
        onDragStarted: {
            if (page.controller.isFixedLayout)
                page.slide.beginDrag()
            else if (page.slidesPages)
                page.controller.beginPageDrag()
        }
        onDragged: dx => {
            if (page.controller.isFixedLayout)
                page.slide.drag(dx)
            else if (page.slidesPages)
                page.controller.dragPages(dx)
        }
        onDragCancelled: {
            if (page.controller.isFixedLayout)
                page.slide.release("")
            else if (page.slidesPages)
                page.controller.slidePages(0)
        }
        onSwiped: side => {
            if (page.controller.isFixedLayout && page.slide.dragging) {
                page.slide.release(side)
                return
            }
            page.turner.swipe(side)
        }
    }
}
