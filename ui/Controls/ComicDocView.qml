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
FocusScope {
    id: root

    objectName: "comicReader"
    Accessible.role: Accessible.Document
    Accessible.name: qsTr("Comic Book")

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
    readonly property int currentPage: d.page + 1
    readonly property int currentScreenInChapter: 0
    readonly property int screensInChapter: 0
    readonly property bool hasPopupActive: false
    readonly property bool backEnabled: history.canGoBack
    readonly property bool forwardEnabled: history.canGoForward
    readonly property string pageLabel: ""
    readonly property bool isMediaPlaying: false
    readonly property string listening: ""
    readonly property bool isTtsSynthInProgress: false
    readonly property bool hasMedia: false
    readonly property bool speaks: false
    readonly property bool turnPagesAutomatically: false
    readonly property bool keysToBook: !panels.bookCovered && !contentsPanel.activeFocus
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

    function bookmarkHere() {
        return Comic.bookmarkPlace(d.page, comicBook.pageCount)
    }
    function bookmarkInView(bookmark) {
        const page = Comic.bookmarkPage(bookmark)
        const spreadIndex = spreads.spreadIndexOf(d.page)
        if (spreadIndex === -1)
            return page === d.page
        return spreads.pagesOf(spreadIndex).indexOf(page) !== -1
    }
    function goToBookmark(bookmark) { d.jump(Comic.bookmarkPage(bookmark)) }
    function jumpToPosition(page) { d.jump(page - 1) }
    function goToHighlight(highlight) {
        const chapter = highlight ? highlight["chapter_index"] : undefined
        d.jump(typeof chapter === "number" ? chapter : 0)
    }
    function applyReadingPosition(position) {
        const date = Comic.positionDate(position)
        if (date === null || date.getTime() < d.positionUpdatedAt.getTime())
            return
        // Positions are kept to the whole second, so two saves of one second
        // (a page turned and the book closed at once) arrive with one time,
        // the later one last: it is the place kept. What this view saved
        // itself in that second is newer than anything told of it.
        if (date.getTime() === d.positionUpdatedAt.getTime()
                && (d.positionSavedHere || Number(position["chapter_index"]) === d.page))
            return
        if (!comicBook.ready) {
            // Of several that come early, the newest is the one to go to.
            d.pendingPosition = Comic.newerPosition(d.pendingPosition, position)
            return
        }
        d.positionUpdatedAt = date
        d.positionSavedHere = false
        d.goToPage(Comic.clampPage(Number(position["chapter_index"]), comicBook.pageCount), false)
    }
    function zoomIn() { d.zoomBy(d.zoomStepPercent) }
    function zoomOut() { d.zoomBy(-d.zoomStepPercent) }
    function resetScale() { d.zoomTo(100) }
    function closeView() {
        saveTimer.flush()
    }
    function back() {
        const place = history.back(d.page)
        d.goToPage(place === null || place === undefined ? -1 : place)
    }
    function forward() {
        const place = history.forward(d.page)
        d.goToPage(place === null || place === undefined ? -1 : place)
    }
    function openSearch() {}
    function closePopup() {}
    function startPlayingMedia() {}
    function pausePlayingMedia() {}
    function startPreviousMedia() {}
    function startNextMedia() {}
    function setTurnPagesAutomatically(turnPagesAutomatically) {}
    function setAudioSource(audioSource) {}

    ReadingHistory {
        id: history
    }

    QtObject {
        id: d

        property int page: 0
        property date positionUpdatedAt: new Date(0)
        // Whether positionUpdatedAt is the time of this view's own save.
        property bool positionSavedHere: false
        property var pendingPosition: null

        // zoom
        readonly property int zoomMode: DataStore.settings.scaleModeFromString(
            root.settings["scale_mode"] === undefined || root.settings["scale_mode"] === null
            ? "" : String(root.settings["scale_mode"]))
        readonly property int zoomPercent: Comic.percentOfScale(root.settings["scale"])
        readonly property int minZoomPercent: Comic.minZoomPercent
        readonly property int maxZoomPercent: Comic.maxZoomPercent
        readonly property int zoomStepPercent: Comic.zoomStepPercent
        readonly property int automaticZoomMaxWidth: Comic.automaticZoomMaxWidth
        readonly property int doubleClickZoom: Comic.doubleClickZoom
        property var zoomedFrom: null
        property real wheelZoomDelta: 0
        property real pinchStartPercent: 100
        property point pinchOrigin: Qt.point(0, 0)
        property Item pinched: null

        onZoomModeChanged: if (zoomMode !== Settings.Off) zoomedFrom = null

        // layout
        readonly property bool scrolling: !!root.settings["scrolling_view"]
        readonly property bool slides: !scrolling && root.pageAnimation !== "none"
        property int slideTo: -1
        readonly property var twoColumns: typeof root.settings["two_columns"] === "boolean" ? root.settings["two_columns"] : null
        readonly property bool oddSpreads: root.settings["spreads"] === "odd"
        property bool syncing: false
        property real dragFromX: 0

        function savePosition() {
            d.positionUpdatedAt = Comic.wholeSecond(new Date())
            d.positionSavedHere = true
            root.updateReadingPosition(Comic.positionRecord(d.page, comicBook.pageCount, d.positionUpdatedAt))
        }

        function zoomFor(spreadIndex, width, height) {
            return Comic.zoomFor(spreads.combinedSize(spreadIndex), Comic.columnsOf(spreads.spreads[spreadIndex]),
                                 zoomMode, zoomPercent, width, height)
        }
        function percentOnScreen() {
            const view = scrolling ? scrolledView : pagedView
            const spreadIndex = Math.max(0, spreads.spreadIndexOf(page))
            return Comic.percentOnScreen(spreads.combinedSize(spreadIndex), Comic.columnsOf(spreads.spreads[spreadIndex]),
                                         zoomMode, zoomPercent, view.width, view.height)
        }
        function zoomBy(step, x, y) {
            zoomTo(Comic.zoomBase(zoomMode, zoomPercent, percentOnScreen()) + step,
                   x === undefined ? NaN : x, y === undefined ? NaN : y)
        }
        function zoomTo(percent, x, y) {
            const clamped = Comic.clampPercent(percent)
            zoomAround(x === undefined ? NaN : x, y === undefined ? NaN : y, function () {
                DataStore.settings.updateComicSettingsWithEntries({ "scale": clamped / 100 })
                DataStore.settings.updateComicZoomMode(Settings.Off)
            })
        }
        function wheelZoom(delta, x, y) {
            const result = Comic.wheelZoom(wheelZoomDelta, delta)
            wheelZoomDelta = result.rest
            if (result.percent !== 0)
                zoomBy(result.percent, x, y)
        }
        function toggleZoom(x, y) {
            const from = zoomedFrom
            if (zoomMode === Settings.Off && (from !== null || zoomPercent > 100)) {
                zoomedFrom = null
                zoomAround(x, y, function () {
                    if (from !== null)
                        DataStore.settings.updateComicSettingsWithEntries({ "scale": from.scale })
                    DataStore.settings.updateComicZoomMode(from !== null ? from.mode : Settings.Page_Fit)
                })
                return
            }
            const remembered = { mode: zoomMode, scale: Comic.scaleOrOne(root.settings["scale"]) }
            zoomTo(percentOnScreen() * doubleClickZoom, x, y)
            zoomedFrom = remembered
        }
        function zoomAround(x, y, change) {
            const view = scrolling ? scrolledView : pagedView
            if (isNaN(x) || isNaN(y)) {
                x = view.width / 2
                y = view.height / 2
            }
            const holder = scrolling ? scrolledView : pagedView.currentItem
            const anchor = holder ? holder.anchorAt(x, y) : null
            change()
            if (anchor === null)
                syncViews()
            else
                holder.showAnchor(anchor, x, y)
        }
        function pinchStarted(origin) {
            pinchStartPercent = percentOnScreen()
            pinchOrigin = origin
            pinched = scrolling ? scrolledView.contentItem
                                : (pagedView.currentItem ? pagedView.currentItem.content : null)
            if (pinched) {
                const at = pageHolder.mapToItem(pinched, origin.x, origin.y)
                pinchScale.origin.x = at.x
                pinchScale.origin.y = at.y
                pinched.transform = [pinchScale]
            }
        }
        function pinchScaled(scale) {
            const clamped = Comic.pinchClamp(scale, pinchStartPercent)
            pinchScale.xScale = clamped
            pinchScale.yScale = clamped
        }
        function pinchFinished() {
            const scale = pinchScale.xScale
            pinchScale.xScale = 1
            pinchScale.yScale = 1
            if (pinched) {
                pinched.transform = []
                pinched = null
            }
            if (Comic.pinchChanges(scale))
                zoomTo(pinchStartPercent * scale, pinchOrigin.x, pinchOrigin.y)
        }

        // navigation
        function goToPage(target, save) {
            if (!comicBook.ready || target < 0 || target >= comicBook.pageCount)
                return
            const spreadIndex = spreads.spreadIndexOf(target)
            page = spreadIndex === -1 ? target : spreads.primaryPage(spreadIndex)
            syncViews()
            if (save === undefined || save)
                saveTimer.restart()
        }
        function jump(target) {
            if (!comicBook.ready || target < 0 || target >= comicBook.pageCount)
                return
            history.leave(page)
            goToPage(target)
        }

        // After a place chosen in a panel: the panel gives way to the comic,
        // and the comic takes the keyboard back, as when it opened, also
        // beside a docked panel, so that the keys turn its pages again.
        function backToBook(panel) {
            root.panels.dismiss()
            keysToComic(panel)
        }
        // A panel hidden with the keyboard inside would keep it there, out
        // of sight.
        function releaseKeysOf(panel) {
            if (!panel.shown && panel.activeFocus)
                keysToComic(panel)
        }
        // The view itself holds the keyboard once the panel gives up its
        // place in the view's focus scope.
        function keysToComic(panel) {
            panel.focus = false
            root.forceActiveFocus()
        }
        function turn(step) {
            const target = spreads.neighbor(page, step)
            if (target === -1)
                return
            if (slides)
                slideToPage(target)
            else
                goToPage(target)
        }
        function slideToPage(target) {
            const spreadIndex = spreads.spreadIndexOf(target)
            if (spreadIndex === -1 || !comicBook.ready) {
                goToPage(target)
                return
            }
            spreadSlide.stop()
            syncing = true
            const from = pagedView.contentX
            pagedView.positionViewAtIndex(spreadIndex, ListView.Beginning)
            const to = pagedView.contentX
            pagedView.contentX = from
            const item = pagedView.itemAtIndex(spreadIndex)
            if (item)
                item.showFromTop()
            page = spreads.primaryPage(spreadIndex)
            slideTo = spreadIndex
            saveTimer.restart()
            spreadSlide.from = from
            spreadSlide.to = to
            spreadSlide.duration = Comic.slideDuration(from, to, pagedView.width)
            spreadSlide.start()
        }
        function slid() {
            pagedView.currentIndex = slideTo
            slideTo = -1
            Qt.callLater(endSync)
        }
        function turnTowards(side) { turn(stepTowards(side)) }
        function stepTowards(side) { return Comic.stepTowards(side, root.isRtl) }
        function canSwipe(side) {
            if (spreads.neighbor(page, stepTowards(side)) === -1)
                return false
            const item = pagedView.currentItem
            if (!pagedView.spreadWide || !item)
                return true
            return Comic.atEdge(side, item.contentX, item.width, item.contentWidth)
        }
        function restX() {
            const item = pagedView.itemAtIndex(spreads.spreadIndexOf(page))
            return item ? item.x : pagedView.contentX
        }
        function beginDrag() {
            spreadSlide.stop()
            slideTo = -1
            syncing = true
            dragFromX = pagedView.contentX
        }
        function dragBy(dx) {
            pagedView.contentX = Comic.dragX(dragFromX, dx, restX(), pagedView.width,
                                             spreads.neighbor(page, stepTowards("left")) !== -1,
                                             spreads.neighbor(page, stepTowards("right")) !== -1)
        }
        function keepPage() { goToPage(page, false) }
        function syncViews() {
            const spreadIndex = spreads.spreadIndexOf(page)
            if (spreadIndex === -1)
                return
            spreadSlide.stop()
            slideTo = -1
            syncing = true
            if (scrolling) {
                scrolledView.forceLayout()
                scrolledView.positionViewAtIndex(spreadIndex, ListView.Beginning)
            } else {
                pagedView.forceLayout()
                pagedView.currentIndex = spreadIndex
                pagedView.positionViewAtIndex(spreadIndex, ListView.Beginning)
                if (pagedView.currentItem)
                    pagedView.currentItem.showFromTop()
            }
            Qt.callLater(endSync)
        }
        function endSync() { syncing = false }
        function pageFromScroll() {
            if (syncing || !scrolling)
                return
            const spreadIndex = scrolledView.indexAt(scrolledView.contentX + scrolledView.width / 2,
                                                     scrolledView.contentY + Theme.spacing.s)
            if (spreadIndex === -1)
                return
            const first = spreads.primaryPage(spreadIndex)
            if (first !== page) {
                page = first
                saveTimer.restart()
            }
        }
    }

    Scale {
        id: pinchScale
    }

    PositionSaveTimer {
        id: saveTimer
        objectName: "saveTimer"
        onTriggered: d.savePosition()
    }

    ComicBook {
        id: comicBook
        source: root.source
        onLoaded: {
            if (!ready)
                return
            const position = d.pendingPosition
            d.pendingPosition = null
            Qt.callLater(function () {
                // The view may be gone by then (a book closed at once).
                if (!d)
                    return
                if (position !== null)
                    root.applyReadingPosition(position)
                else
                    d.syncViews()
            })
        }
        onTocReady: toc => bookToc.setData(toc)
    }

    // Not named like the panels' own tocModel property: a panel made by a
    // Loader would find its own property first and bind to itself.
    TableOfContentsModel {
        id: bookToc
    }

    FixedSpreads {
        id: spreads
        hints: comicBook.pageSpreads
        sizes: comicBook.pageSizes
        direction: root.isRtl ? "rtl" : "ltr"
        coverAlone: !d.oddSpreads
        twoColumns: d.twoColumns
        viewportWidth: pageHolder.width
        viewportHeight: pageHolder.height
        onSpreadsChanged: Qt.callLater(d.keepPage)
    }

    Connections {
        target: d
        function onScrollingChanged() { Qt.callLater(d.syncViews) }
    }

    Rectangle {
        anchors.fill: parent
        color: root.readingTheme.paper
    }

    Item {
        id: pageHolder
        objectName: "pageHolder"
        anchors.fill: parent
        anchors.leftMargin: root.panels.insetLeft
        anchors.rightMargin: root.panels.insetRight
        anchors.bottomMargin: root.bottomInset
        enabled: !root.panels.bookCovered

        ListView {
            id: pagedView
            objectName: "pagedView"
            anchors.fill: parent
            visible: !d.scrolling
            clip: true
            orientation: ListView.Horizontal
            layoutDirection: root.isRtl ? Qt.RightToLeft : Qt.LeftToRight
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            preferredHighlightBegin: 0
            preferredHighlightEnd: width
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: Math.max(0, Math.round(width * 2))
            interactive: false
            readonly property bool spreadWide: currentItem !== null && currentItem.contentWidth > width + 1
            model: d.scrolling ? 0 : spreads.spreads.length
            delegate: SpreadPage {}

            onCurrentIndexChanged: {
                if (!moving && !d.syncing && currentIndex !== spreads.spreadIndexOf(d.page))
                    Qt.callLater(d.syncViews)
            }
            onWidthChanged: Qt.callLater(d.syncViews)
            onHeightChanged: Qt.callLater(d.syncViews)

            WheelHandler {
                id: pagedWheel
                target: null
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                acceptedModifiers: Qt.KeyboardModifierMask
                property real accumulated: 0
                onWheel: event => {
                    if (event.modifiers & Qt.ControlModifier) {
                        const at = pagedWheel.parent.mapToItem(pageHolder, event.x, event.y)
                        d.wheelZoom(event.angleDelta.y, at.x, at.y)
                        return
                    }
                    const item = pagedView.currentItem
                    const delta = Comic.wheelTravel(event.pixelDelta.y, event.angleDelta.y)
                    if (item) {
                        const y = Comic.wheelScroll(delta, item.contentY, item.contentHeight, item.height)
                        if (!isNaN(y)) {
                            item.contentY = y
                            accumulated = 0
                            return
                        }
                    }
                    if (turnCooldown.running)
                        return
                    const result = Comic.wheelTurn(accumulated, delta)
                    accumulated = result.accumulated
                    if (result.turn !== 0) {
                        d.turn(result.turn)
                        turnCooldown.restart()
                    }
                }
            }
            Timer {
                id: turnCooldown
                interval: 300
                repeat: false
            }
            NumberAnimation {
                id: spreadSlide
                target: pagedView
                property: "contentX"
                easing.type: Easing.OutCubic
                onFinished: d.slid()
            }
        }

        PageSwipe {
            objectName: "pageSwipe"
            anchors.fill: pagedView
            enabled: !d.scrolling && !root.panels.bookCovered
            following: d.slides
            acceptedDevices: PointerDevice.TouchScreen | PointerDevice.Mouse
            canSwipe: function (side) { return d.canSwipe(side) }
            onDragStarted: d.beginDrag()
            onDragged: dx => d.dragBy(dx)
            onDragCancelled: d.slideToPage(d.page)
            onSwiped: side => d.turnTowards(side)
        }

        ListView {
            id: scrolledView
            objectName: "scrolledView"
            anchors.fill: parent
            visible: d.scrolling
            clip: true
            spacing: Theme.spacing.s
            cacheBuffer: Math.max(0, Math.round(height * 2))
            boundsBehavior: Flickable.StopAtBounds
            readonly property real widest: {
                let most = 0
                const count = spreads.spreads.length
                for (let i = 0; i < count; ++i) {
                    const size = spreads.combinedSize(i)
                    if (size)
                        most = Math.max(most, size.width * d.zoomFor(i, width, height))
                }
                return most
            }
            contentWidth: Math.max(width, widest)
            flickableDirection: contentWidth > width + 1 ? Flickable.HorizontalAndVerticalFlick : Flickable.VerticalFlick
            model: d.scrolling ? spreads.spreads.length : 0
            delegate: SpreadRow {}
            ScrollBar.vertical: ScrollBar {}
            ScrollBar.horizontal: ScrollBar {}

            onContentYChanged: Qt.callLater(d.pageFromScroll)
            onWidthChanged: Qt.callLater(d.syncViews)

            function anchorAt(x, y) {
                const index = indexAt(contentX + x, contentY + y)
                const row = index === -1 ? null : itemAtIndex(index)
                if (!row)
                    return null
                return {
                    index: index,
                    x: (contentX + x - row.x - row.content.x) / Math.max(1, row.content.width),
                    y: (contentY + y - row.y - row.content.y) / Math.max(1, row.content.height)
                }
            }
            function showAnchor(anchor, x, y) {
                forceLayout()
                positionViewAtIndex(anchor.index, ListView.Beginning)
                const row = itemAtIndex(anchor.index)
                if (!row)
                    return
                const left = row.x + row.content.x + anchor.x * row.content.width - x
                const top = row.y + row.content.y + anchor.y * row.content.height - y
                contentX = Math.max(originX, Math.min(originX + contentWidth - width, left))
                contentY = Math.max(originY, Math.min(originY + contentHeight - height, top))
            }

            WheelHandler {
                id: scrolledWheel
                target: null
                acceptedModifiers: Qt.ControlModifier
                onWheel: event => {
                    const at = scrolledWheel.parent.mapToItem(pageHolder, event.x, event.y)
                    d.wheelZoom(event.angleDelta.y, at.x, at.y)
                }
            }
        }

        Label {
            objectName: "comicError"
            anchors.centerIn: parent
            width: Math.min(parent.width - 2 * Theme.spacing.l, 480)
            visible: comicBook.error !== ""
            text: qsTr("This comic can't be opened.")
            textStyle: Theme.typography.settingLabel
            color: root.readingTheme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    readonly property real leftNavX: Theme.toolBarLeftMargin + root.panels.insetLeft
    function rightNavX(width) {
        return root.width - width - Theme.toolBarLeftMargin - root.panels.insetRight
    }

    DetailsActionButton {
        id: prevPageButton
        objectName: "prevPageButton"
        visible: !d.scrolling && comicBook.ready
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !root.panels.bookCovered
        enabled: spreads.neighbor(d.page, -1) !== -1
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
        icon.color: enabled && hovered ? Theme.primary : Theme.secondary
        opacity: root.fullScreen && !hovered ? 0 : 1
        x: root.isRtl ? root.rightNavX(width) : root.leftNavX
        // Only the arrow turns: a turned button would be reported to
        // assistive technology from its turned corner, below the window.
        contentItem.rotation: root.isRtl ? 0 : 180
        width: 16
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomInset
        Accessible.name: qsTr("Previous Page")
        onClicked: d.turn(-1)
    }
    DetailsActionButton {
        id: nextPageButton
        objectName: "nextPageButton"
        visible: !d.scrolling && comicBook.ready
        // Hidden behind an expanded panel or the settings: out of the Tab chain.
        activeFocusOnTab: !root.panels.bookCovered
        enabled: spreads.neighbor(d.page, 1) !== -1
        icon.source: "qrc:/qt/qml/PaperloomStyle/resources/icons/navigation-arrow.svg"
        icon.color: enabled && hovered ? Theme.primary : Theme.secondary
        opacity: root.fullScreen && !hovered ? 0 : 1
        x: root.isRtl ? root.leftNavX : root.rightNavX(width)
        contentItem.rotation: root.isRtl ? 180 : 0
        width: 16
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.bottomMargin: root.bottomInset
        Accessible.name: qsTr("Next Page")
        onClicked: d.turn(1)
    }

    QtObject {
        id: keyScroll
        function step(direction) {
            const view = d.scrolling ? scrolledView : pagedView.currentItem
            if (!view)
                return
            const result = Comic.keyStep(direction, view.contentY, view.contentHeight, view.height, !d.scrolling)
            if (result.turn !== 0) {
                d.turn(result.turn)
                return
            }
            view.contentY = result.contentY
        }
    }

    // The view holds the keyboard from the moment it is made, whatever held
    // it before (the book's details, the shelf under them).
    Component.onCompleted: root.forceActiveFocus()

    // While a dialog is still fading out the window's shortcuts wait; the
    // turning keys pressed meanwhile reach the view itself and turn the
    // page all the same.
    Keys.onPressed: event => {
        if (!root.keysToBook || !comicBook.ready)
            return
        if (event.matches(StandardKey.MoveToNextChar))
            d.turnTowards("right")
        else if (event.matches(StandardKey.MoveToPreviousChar))
            d.turnTowards("left")
        else if (event.matches(StandardKey.MoveToNextPage))
            d.turn(1)
        else if (event.matches(StandardKey.MoveToPreviousPage))
            d.turn(-1)
        else
            return
        event.accepted = true
    }

    Shortcut {
        sequences: [StandardKey.MoveToPreviousChar]
        enabled: root.keysToBook && comicBook.ready
        onActivated: d.turnTowards("left")
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextChar]
        enabled: root.keysToBook && comicBook.ready
        onActivated: d.turnTowards("right")
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousPage, "Shift+Space"]
        enabled: root.keysToBook && comicBook.ready
        onActivated: d.turn(-1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextPage, "Space"]
        enabled: root.keysToBook && comicBook.ready
        onActivated: d.turn(1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToPreviousLine]
        enabled: root.keysToBook && comicBook.ready
        onActivated: keyScroll.step(-1)
    }
    Shortcut {
        sequences: [StandardKey.MoveToNextLine]
        enabled: root.keysToBook && comicBook.ready
        onActivated: keyScroll.step(1)
    }
    Shortcut {
        sequences: ["Home", StandardKey.MoveToStartOfDocument]
        enabled: root.keysToBook && comicBook.ready
        onActivated: d.goToPage(0)
    }
    Shortcut {
        sequences: ["End", StandardKey.MoveToEndOfDocument]
        enabled: root.keysToBook && comicBook.ready
        onActivated: d.goToPage(spreads.primaryPage(spreads.spreads.length - 1))
    }

    ReaderPanel {
        id: contentsPanel
        objectName: "contentsPanel"
        panels: root.panels
        panel: "contents"
        onShownChanged: d.releaseKeysOf(contentsPanel)

        Loader {
            id: tocLoader
            anchors.fill: parent
            active: contentsPanel.shown
            asynchronous: false
            sourceComponent: TableOfContentsPanel {
                tocModel: bookToc
                docked: contentsPanel.docked
                localBookId: root.localId
                chipRoom: contentsPanel.docked || !root.panels.canDock ? 0 : Theme.spacing.l
            }
            onLoaded: showCurrentEntry()

            function showCurrentEntry() {
                if (item)
                    item.findTocEntry(d.page, Qt.point(0, 0))
            }

            Connections {
                target: d
                enabled: tocLoader.status === Loader.Ready
                function onPageChanged() { tocLoader.showCurrentEntry() }
            }
            Connections {
                target: tocLoader.item
                function onGoToLocation(pageIndex, locationOnPage, href) {
                    d.jump(pageIndex)
                    d.backToBook(contentsPanel)
                }
                function onBookmarkChosen(bookmark) {
                    root.goToBookmark(bookmark)
                    d.backToBook(contentsPanel)
                }
            }
        }
    }

    ReaderPanel {
        id: highlightsPanel
        objectName: "highlightsPanel"
        panels: root.panels
        panel: "highlights"
        onShownChanged: d.releaseKeysOf(highlightsPanel)

        // Made a little at a time: the panel is in the window, drawn and
        // taking clicks, before the loader calls it its item, so what it
        // asks for is handled by the panel itself from the start.
        Loader {
            id: highlightsLoader
            objectName: "highlightsLoader"
            anchors.fill: parent
            active: highlightsPanel.shown
            asynchronous: true
            sourceComponent: HighlightsPanel {
                tocModel: bookToc
                highlightsModel: root.highlightsModel
                docked: highlightsPanel.docked
                chipRoom: highlightsPanel.docked || !root.panels.canDock ? 0 : Theme.size.toolButton + Theme.spacing.m
                onGoToLocation: (pageIndex, localHighlightId, startX, invertedY, startOffset) => {
                    d.jump(pageIndex)
                    // Not from inside the panel's own handler: put away while
                    // it is still being made, it would go under its feet.
                    Qt.callLater(() => d.backToBook(highlightsPanel))
                }
                onNoteUpdateRequested: (localHighlightId, noteText) => {
                    root.highlightUpdateRequested(localHighlightId, { "note": noteText })
                }
                onHighlightDeleteRequested: localHighlightId => root.highlightDeleteRequested(localHighlightId)
                onTagsEditRequested: localHighlightId => root.highlightTagsEditRequested(localHighlightId)
            }
        }
    }

    Loader {
        id: settingsLoader
        objectName: "settingsLoader"
        active: root.panels.settingsOpen && root.fixedLayoutSettingsSheet !== null
        asynchronous: false
        width: Theme.size.settingsSheet
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.topMargin: root.panels.top
        anchors.bottom: parent.bottom
        sourceComponent: root.fixedLayoutSettingsSheet
        onLoaded: {
            item.width = width
            item.height = height
            if (item.open)
                item.open()
        }

        // The view's values are pushed in by Binding elements rather than
        // bound on the sheet: its own controls write these properties, and
        // the links must outlive those writes. Pushing a value the sheet
        // already has changes nothing, so opening the sheet stores nothing.
        Binding { target: settingsLoader.item; property: "width"; value: settingsLoader.width }
        Binding { target: settingsLoader.item; property: "height"; value: settingsLoader.height }
        // A comic's settings are those of a fixed-layout book and are no preset.
        Binding { target: settingsLoader.item; property: "isFixedLayout"; value: true }
        Binding { target: settingsLoader.item; property: "showsPresets"; value: false }
        Binding { target: settingsLoader.item; property: "isVerticalScrollingEnabled"; value: d.scrolling }
        Binding { target: settingsLoader.item; property: "twoColumns"; value: d.twoColumns }
        Binding { target: settingsLoader.item; property: "showsSpreads"; value: spreads.useSpreads }
        Binding { target: settingsLoader.item; property: "isOddSpread"; value: d.oddSpreads }
        Binding { target: settingsLoader.item; property: "zoomMode"; value: d.zoomMode }
        Binding { target: settingsLoader.item; property: "colorScheme"; value: root.colorScheme }
        Binding { target: settingsLoader.item; property: "readingTheme"; value: root.readingTheme }
        Binding { target: settingsLoader.item; property: "readingDirection"; value: root.readingDirection }
        Binding { target: settingsLoader.item; property: "pageAnimation"; value: root.pageAnimation }

        // Each choice is stored at once; the view follows through its
        // settings. A value equal to the view's own is not stored again.
        Connections {
            target: settingsLoader.item
            ignoreUnknownSignals: true

            function onClosed() { root.panels.close("settings") }
            function onZoomIn() { root.zoomIn() }
            function onZoomOut() { root.zoomOut() }
            function onColorSchemeChosen(name) {
                DataStore.settings.updateComicSettingsWithEntries({ "color_scheme": name })
            }
            // Kept by the book's local id, where the view reads it: books
            // added from this computer all share the remote id -1.
            function onReadingDirectionChosen(direction) {
                DataStore.settings.setReadingDirection(root.localId, direction)
            }
            function onPageAnimationChosen(animation) {
                DataStore.settings.updateComicSettingsWithEntries({ "page_animation": animation })
            }
            function onZoomModeChanged() {
                const mode = settingsLoader.item.zoomMode
                if (mode !== d.zoomMode)
                    DataStore.settings.updateComicZoomMode(mode)
            }
            function onIsVerticalScrollingEnabledChanged() {
                const scrolling = settingsLoader.item.isVerticalScrollingEnabled
                if (scrolling !== d.scrolling)
                    DataStore.settings.updateComicSettingsWithEntries({ "scrolling_view": scrolling })
            }
            function onTwoColumnsChanged() {
                const twoColumns = settingsLoader.item.twoColumns
                if (twoColumns !== d.twoColumns)
                    DataStore.settings.updateComicSettingsWithEntries({ "two_columns": twoColumns })
            }
            function onIsOddSpreadChanged() {
                const odd = settingsLoader.item.isOddSpread
                if (odd !== d.oddSpreads)
                    DataStore.settings.updateComicSettingsWithEntries({ "spreads": odd ? "odd" : "even" })
            }
        }
    }

    component PageImage: RetainingImage {
        id: pageImage
        required property int page
        property real pageZoom: 1
        readonly property var naturalSize: {
            const entry = Comic.sizeOf(spreads.sizes, page)
            return entry === null ? { width: 0, height: 0 } : { width: Number(entry.width), height: Number(entry.height) }
        }
        readonly property real ratio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        readonly property real decodeScale: Comic.decodeScale(pageZoom, ratio)
        // The size asked of the provider, in device pixels.
        readonly property size decodeSize: Qt.size(Math.ceil(naturalSize.width * decodeScale),
                                                   Math.ceil(naturalSize.height * decodeScale))
        width: Math.round(naturalSize.width * pageZoom)
        height: Math.round(naturalSize.height * pageZoom)
        source: page === -1 ? "" : comicBook.pageUrl(page)
        sourceSize: Qt.size(Comic.sourceSide(naturalSize.width, decodeScale, ratio),
                            Comic.sourceSide(naturalSize.height, decodeScale, ratio))
        fillMode: Image.Stretch
        smooth: true
        asynchronous: true

        Label {
            anchors.centerIn: parent
            width: parent.width - 2 * Theme.spacing.m
            visible: pageImage.status === Image.Error
            text: qsTr("This page can't be shown.")
            textStyle: Theme.typography.settingLabel
            color: root.readingTheme.text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
    }

    component Spread: Item {
        id: spreadItem
        required property int spreadIndex
        property real zoom: 1
        readonly property var spread: spreads.spreads[spreadIndex] || ({})
        readonly property var size: spreads.combinedSize(spreadIndex) || { width: 0, height: 0 }
        readonly property real spine: Comic.spine(spread, spreads.sizes, zoom)
        width: Math.round(size.width * zoom)
        height: Math.round(size.height * zoom)

        PageImage {
            id: firstImage
            objectName: "firstPage"
            page: Comic.firstPage(spreadItem.spread)
            visible: page !== -1
            pageZoom: spreadItem.zoom
            x: Comic.firstX(spreadItem.spread, spreadItem.spine, spreadItem.width, width)
            y: (spreadItem.height - height) / 2
        }
        PageImage {
            objectName: "secondPage"
            page: Comic.secondPage(spreadItem.spread)
            visible: page !== -1
            pageZoom: spreadItem.zoom
            x: spreadItem.spine
            y: (spreadItem.height - height) / 2
        }
    }

    component ZoomGestures: Item {
        id: gestures
        anchors.fill: parent
        TapHandler {
            acceptedButtons: Qt.LeftButton
            onDoubleTapped: (eventPoint, button) => {
                const at = gestures.mapToItem(pageHolder, eventPoint.position.x, eventPoint.position.y)
                d.toggleZoom(at.x, at.y)
            }
        }
        PinchHandler {
            id: pinch
            target: null
            grabPermissions: PointerHandler.CanTakeOverFromAnything
            onActiveChanged: {
                if (active) {
                    const at = gestures.mapToItem(pageHolder, centroid.position.x, centroid.position.y)
                    d.pinchStarted(Qt.point(at.x, at.y))
                } else {
                    d.pinchFinished()
                }
            }
            onActiveScaleChanged: if (active) d.pinchScaled(activeScale)
        }
    }

    component SpreadPage: Flickable {
        id: spreadPage
        required property int index
        readonly property real zoom: d.zoomFor(index, width, height)
        readonly property Item content: spread
        width: pagedView.width
        height: pagedView.height
        clip: true
        contentWidth: Math.max(width, spread.width)
        contentHeight: Math.max(height, spread.height)
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.AutoFlickIfNeeded
        interactive: contentWidth > width + 1 || contentHeight > height + 1

        onWidthChanged: keepInBounds()
        onHeightChanged: keepInBounds()
        onContentWidthChanged: keepInBounds()
        onContentHeightChanged: keepInBounds()

        function showFromTop() {
            contentX = (contentWidth - width) / 2
            contentY = 0
        }
        function keepInBounds() {
            contentX = (contentWidth - width) / 2
            contentY = Math.max(0, Math.min(contentY, contentHeight - height))
        }
        function anchorAt(x, y) {
            return {
                x: (contentX + x - spread.x) / Math.max(1, spread.width),
                y: (contentY + y - spread.y) / Math.max(1, spread.height)
            }
        }
        function showAnchor(anchor, x, y) {
            contentX = Math.max(0, Math.min(contentWidth - width, spread.x + anchor.x * spread.width - x))
            contentY = Math.max(0, Math.min(contentHeight - height, spread.y + anchor.y * spread.height - y))
        }

        Spread {
            id: spread
            spreadIndex: spreadPage.index
            zoom: spreadPage.zoom
            x: (spreadPage.contentWidth - width) / 2
            y: (spreadPage.contentHeight - height) / 2
        }
        ZoomGestures {}
    }

    component SpreadRow: Item {
        id: spreadRow
        required property int index
        readonly property Item content: rowSpread
        width: scrolledView.contentWidth
        height: rowSpread.height

        Spread {
            id: rowSpread
            spreadIndex: spreadRow.index
            zoom: d.zoomFor(spreadRow.index, scrolledView.width, scrolledView.height)
            x: (spreadRow.width - width) / 2
            y: 0
        }
        ZoomGestures {}
    }
}
