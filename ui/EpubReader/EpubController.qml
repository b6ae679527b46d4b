import QtQuick
import PaperloomDesktop
import EpubReader
import Themes

import "ReadingMath.js" as ReadingMath

// Controls one open EPUB book in the reader page: the record of loaded
// chapters, bringing places into view, page movement, highlights and the
// search mark, narration and the read-aloud voice following the page.
// Every request reaches the page as a script job of the native queue, built
// by scriptCall from a function name and JSON arguments.
EpubCppController {
    id: root

    required property var epubDataModel
    required property var tocModel
    required property var highlightsModel
    required property var remoteVoicesModel
    required property string languageCode
    // Whether the book may be read aloud at all: without it no voice reads.
    property bool hasTtsCapability: true

    // Layout.
    property bool isFixedLayout: false
    property bool isRtl: false
    readonly property bool isInPaginatedMode: !isVerticalScrollingEnabled
    readonly property bool isFixedLayoutPaginatedMode: isFixedLayout && !isVerticalScrollingEnabled
    readonly property bool isReflowableLayoutPaginatedMode: !isFixedLayout && !isVerticalScrollingEnabled
    property var twoColumns: null
    property real textScale: 1
    readonly property int minTwoColumnWidth: ReadingMath.minTwoColumnWidth
    readonly property bool isTwoColumns: ReadingMath.isTwoColumns(isFixedLayout, twoColumns, zoomAdjustedWidth,
                                                                  textScale)
    readonly property real textColumnWidth: ReadingMath.textColumnWidth(zoomAdjustedWidth,
                                                                        isReflowableLayoutPaginatedMode,
                                                                        isTwoColumns)
    readonly property real zoomAdjustedWidth: d.zoomAdjusted(mainWebView ? mainWebView.width : 0)
    readonly property real zoomAdjustedHeight: d.zoomAdjusted(mainWebView ? mainWebView.height : 0)
    property var spreadRowPages: null
    property bool slidesPages: false
    property bool turnPagesAutomatically: false
    property bool scrollingInProgress: false
    property var loadedChaptersMetaInfo: []
    readonly property real totalWidthOfLoadedOnScreenChapters: d.sumOnScreen(loadedChaptersMetaInfo, "width")
    readonly property real totalHeightOfLoadedOnScreenChapters: d.sumOnScreen(loadedChaptersMetaInfo, "height")
    property alias pageCount: position.pageCount
    property alias epubReady: position.epubReady
    property alias chapterIndex: position.chapterIndex
    readonly property EpubReadingPosition readingPosition: position

    // Highlights.
    readonly property int tempHighlightId: -1
    property var searchHighlight: null

    // Narration and read-aloud.
    property string audioSource: "narration"
    // A book's narration plays only where its sound is in the book; one
    // that has nothing to play is read as a book without narration, by the
    // voice, whatever its audio source says.
    readonly property bool narrationPlayable: !!epubDataModel && !!epubDataModel.hasMediaOverlays
                                              && epubDataModel.narrationPlayable !== false
    readonly property bool narrates: narrationPlayable && audioSource !== "tts"
    readonly property bool speaks: !narrationPlayable || audioSource !== "narration"
    property var playerId: MediaStore.invalidPlayerId
    property bool isMediaPlaying: false
    property bool narrating: false
    // The book's narration is what plays: the book's playback class is on
    // the chapters meanwhile.
    readonly property bool narrationPlays: isMediaPlaying && narrating
    onNarrationPlaysChanged: {
        const playback = epubDataModel && epubDataModel.mediaPlaybackActiveClass
                         ? epubDataModel.mediaPlaybackActiveClass() : ""
        if (playback === "")
            return
        const entries = loadedChaptersMetaInfo
        for (let i = 0; i < entries.length; ++i)
            postJsJob(entries[i].name, d.call("Paperloom.MediaOverlay.setPlaybackActive", [narrationPlays]))
    }
    property bool allowTtsSkipToNewReadingPosition: true
    // A place is being gone to (its chapter loading, or the page being
    // asked where it is and scrolled there): what the page shows meanwhile
    // is on the way, and narration does not follow it.
    property bool goingToPlace: false
    property int ttsChapterIndex: -1
    property bool ttsChapterInView: false
    readonly property var ttsHighlightStyle: ({ backgroundColor: Theme.ttsHighlightColorForCss })
    property var currentlyHighlightedMedia: ({ fragmentId: "", chapterIndex: -1 })

    signal unloadAllChaptersAndLoadNeededRequested(int chapterIndex, real positionInBook, string cfi,
                                                   string fragmentId, int startOffset)
    signal readingTurnRequested(int chapterIndex, real positionInBook, string cfi, string fragmentId,
                                int startOffset)
    signal chaptersRemoved()
    signal updateReadingPosition(var data)
    signal waitingForBookReadyFinished()
    signal voiceNeeded()
    signal ttsErrorOccurred(string errorMessage)
    // The book's narration could not be played (its sound file missing from
    // the book, or unreadable): a message for the reader.
    signal narrationFailed(string message)

    EpubReadingPosition {
        id: position
        epubDataModel: root.epubDataModel
        tocModel: root.tocModel
        epubController: root
        isFixedLayout: root.isFixedLayout
        isReflowableLayoutPaginatedMode: root.isReflowableLayoutPaginatedMode
        isFixedLayoutPaginatedMode: root.isFixedLayoutPaginatedMode
        zoomAdjustedWidth: root.zoomAdjustedWidth
        onscreenChaptersMetaInfo: root.onscreenChaptersMetaInfo(root.loadedChaptersMetaInfo)
        isFirstPageOfFirstChapter: root.isInPaginatedMode && chapterIndex === 0
                                   && root.scrollPositionX < root.zoomAdjustedWidth
        isLastPageOfLastChapter: root.isInPaginatedMode && root.epubDataModel
                                 && chapterIndex === root.epubDataModel.chaptersCount() - 1
                                 && root.totalWidthOfLoadedOnScreenChapters - root.scrollPositionX
                                    - root.zoomAdjustedWidth < 1
        onUpdateReadingPosition: data => root.updateReadingPosition(data)
        onWaitingForBookReadyFinished: root.waitingForBookReadyFinished()
        onEnsureChapterVisibleRequested: (chapterIndex, positionInBook, cfi, fragmentId, startOffset) => {
            root.ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
        }
        onChapterIndexChanged: {
            if (chapterIndex < 0) {
                console.error("chapterIndex out of bounds:", chapterIndex)
                console.trace()
            }
            if (root.narrates)
                root.narration.pageChangeTimer.restart()
        }
    }

    onScrollPositionXChanged: narration.pageChangeTimer.restart()
    onScrollPositionYChanged: narration.pageChangeTimer.restart()
    onAudioSourceChanged: stopReading()
    onPlayMediaErrorOccurred: isMediaPlaying = false
    onNarrationEndReached: lastEntry => narration.ended(lastEntry)
    onUpdateReadingPosition: {
        if (ttsController.isPlaying() && allowTtsSkipToNewReadingPosition) {
            allowTtsSkipToNewReadingPosition = false
            skipTtsToNewReadingPositionIfOutOfView()
        }
    }

    Component.onCompleted: {
        if (epubDataModel && epubDataModel.ready && epubDataModel.hasMediaOverlays && d.isInvalid(playerId))
            playerId = MediaStore.createPlayerId()
    }

    property QtObject d: QtObject {
        property real dragDx: NaN
        property bool dragSending: false
        property var highlightStylesQueue: []
        // Chapters whose paragraphs were asked for and have not come yet.
        property var paragraphsAsked: ({})

        function zoomAdjusted(size) {
            const zoom = root.mainWebView && root.mainWebView.zoomFactor ? root.mainWebView.zoomFactor : 0
            return root.isFixedLayout && zoom ? size / zoom : size
        }
        function sumOnScreen(entries, field) {
            let total = 0
            const onscreen = root.onscreenChaptersMetaInfo(entries)
            for (let i = 0; i < onscreen.length; ++i)
                total += onscreen[i][field] ? onscreen[i][field] : 0
            return total
        }
        function isInvalid(id) {
            return !id || id.playerId === undefined || id.playerId < 0
        }
        function sameId(a, b) {
            return !!a && !!b && a.playerId !== undefined && a.playerId === b.playerId
        }
        function call(name, args) {
            return root.scriptCall(name, args === undefined ? [] : args)
        }
        function number(value) {
            const n = Number(value)
            return typeof value === "number" && isFinite(n) ? n : 0
        }
        function entryFor(index) {
            const entries = root.loadedChaptersMetaInfo
            for (let i = 0; i < entries.length; ++i)
                if (entries[i].index === index)
                    return entries[i]
            return null
        }
        function chaptersCount() {
            const count = root.epubDataModel ? root.epubDataModel.chaptersCount() : 0
            return count ? count : 1
        }
        // JSON text from the page's callers, checked before it goes anywhere.
        function parsedJson(text, what) {
            try {
                return { ok: true, value: JSON.parse(text) }
            } catch (e) {
                console.warn(what + ": refusing text that is not valid JSON:", String(text).substring(0, 80))
                return { ok: false, value: null }
            }
        }
    }

    Connections {
        target: root.epubDataModel
        ignoreUnknownSignals: true
        function onMetadataChanged() {
            if (root.epubDataModel.hasMediaOverlays && d.isInvalid(root.playerId))
                root.playerId = MediaStore.createPlayerId()
            else if (!root.epubDataModel.hasMediaOverlays)
                root.playerId = root.ttsController.playerId
            root._updateNarratedChapters()
        }
    }

    // In Mixed the voice hands the narrated chapters over to narration.
    function _updateNarratedChapters() {
        const chapters = narrates && speaks && epubDataModel ? epubDataModel.mediaOverlayChapters : []
        const list = []
        for (let i = 0; i < chapters.length; ++i)
            list.push(Number(chapters[i]))
        ttsController.narratedChapters = list
    }
    onNarratesChanged: _updateNarratedChapters()
    onSpeaksChanged: _updateNarratedChapters()

    // ---- Loaded chapters and places in view -----------------------------------

    function onscreenChaptersMetaInfo(entries) {
        const list = entries === undefined ? loadedChaptersMetaInfo : entries
        if (!isFixedLayoutPaginatedMode)
            return list
        return list.filter(entry => entry.isOffscreen !== true)
    }

    function hasNotReadyChapters() {
        return loadedChaptersMetaInfo.some(entry => !entry.ready)
    }

    function triggerLoadedChaptersMetaInfoRefresh() {
        const entries = loadedChaptersMetaInfo
        loadedChaptersMetaInfo = []
        loadedChaptersMetaInfo = entries
    }

    function ensureChapterVisible(chapterIndex, positionInBook, cfi, fragmentId, startOffset, followsReading) {
        cfi = cfi === undefined || cfi === null ? "" : cfi
        fragmentId = fragmentId === undefined || fragmentId === null ? "" : fragmentId
        startOffset = startOffset === undefined ? -1 : startOffset
        followsReading = !!followsReading
        if (spreadRowPages && spreadRowPages[chapterIndex] !== undefined
                && spreadRowPages[chapterIndex] !== chapterIndex) {
            chapterIndex = spreadRowPages[chapterIndex]
            positionInBook = -1
            cfi = ""
            fragmentId = ""
            startOffset = -1
        }
        if (isFixedLayoutPaginatedMode)
            ensureChapterVisibleInFixedLayoutPaginatedMode(chapterIndex, positionInBook, cfi, fragmentId,
                                                           startOffset, followsReading)
        else
            ensureChapterVisibleInVerticalScrollingAndReflowablePaginatedMode(chapterIndex, positionInBook, cfi,
                                                                              fragmentId, startOffset,
                                                                              followsReading)
    }

    // The fraction of a chapter's size where a place lies, from the page.
    function _findRatio(entry, positionInBook, cfi, fragmentId, startOffset, done) {
        if (cfi !== "") {
            postJsJob(entry.name, d.call("Paperloom.CFI.getPositionForCFI", [cfi]), r => done(d.number(r)))
        } else if (fragmentId !== "") {
            postJsJob("", d.call("findPositionOfFragmentId", [entry.name, fragmentId]), r => done(d.number(r)))
        } else if (startOffset !== -1) {
            postJsJob("", d.call("findPositionOfOffset", [entry.name, startOffset]), r => done(d.number(r)))
        } else {
            done(positionInBook > 0
                 ? position.calculateRatioInChapterFromPositionInBook(entry.index, positionInBook,
                                                                     d.chaptersCount())
                 : 0)
        }
    }

    function ensureChapterVisibleInFixedLayoutPaginatedMode(chapterIndex, positionInBook, cfi, fragmentId,
                                                            startOffset, followsReading) {
        const entry = d.entryFor(chapterIndex)
        if (!entry || entry.isOffscreen) {
            if (followsReading)
                readingTurnRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
            else
                unloadAllChaptersAndLoadNeededRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
            return
        }
        _findRatio(entry, positionInBook, cfi, fragmentId, startOffset, ratio => {
            calculateAndScrollToPositionInChapter(scrollPositionX, ratio * entry.height, chapterIndex)
        })
    }

    function ensureChapterVisibleInVerticalScrollingAndReflowablePaginatedMode(chapterIndex, positionInBook, cfi,
                                                                               fragmentId, startOffset,
                                                                               followsReading) {
        const sizeField = isReflowableLayoutPaginatedMode ? "width" : "height"
        let chapterStart = 0
        let target = null
        const entries = loadedChaptersMetaInfo
        for (let i = 0; i < entries.length; ++i) {
            const entry = entries[i]
            if (!entry.ready) {
                console.log("Chapter was not loaded yet. Postpone scrolling, chapterIndex:", entry.index)
                return
            }
            if (entry.index < chapterIndex)
                chapterStart += entry[sizeField] ? entry[sizeField] : 0
            if (entry.index === chapterIndex) {
                target = entry
                break
            }
        }
        if (!target) {
            unloadAllChaptersAndLoadNeededRequested(chapterIndex, positionInBook, cfi, fragmentId, startOffset)
            return
        }
        const size = target[sizeField] ? target[sizeField] : 0
        _findRatio(target, positionInBook, cfi, fragmentId, startOffset, ratio => {
            const along = chapterStart + ratio * size
            if (isReflowableLayoutPaginatedMode)
                calculateAndScrollToPositionInChapter(along, scrollPositionY, chapterIndex, followsReading)
            else
                calculateAndScrollToPositionInChapter(scrollPositionX, along, chapterIndex, followsReading)
        })
    }

    function calculateAndScrollToPositionInChapter(chapterX, chapterY, chapterIndex, followsReading) {
        chapterX = Math.round(chapterX)
        chapterY = Math.round(chapterY)
        if (isReflowableLayoutPaginatedMode) {
            const x = ReadingMath.pageStart(chapterX, zoomAdjustedWidth)
            // Only the page shown is not gone to again: two pages may count
            // as one page of the book (a cover of a few characters and the
            // page after it), and going from one to the other is a jump.
            if (x === ReadingMath.pageStart(scrollPositionX, zoomAdjustedWidth))
                return
            if (followsReading && slidesPages && ReadingMath.isOnePageAway(x, scrollPositionX, zoomAdjustedWidth)) {
                slidePages(x > scrollPositionX ? 1 : -1)
                return
            }
            scrollingInProgress = true
            postJsJob("", d.call("scrollToAnotherPage", [x, true, false]), () => { scrollingInProgress = false })
            return
        }
        scrollingInProgress = true
        postJsJob("", d.call("scroll", [chapterX, chapterY]), () => { scrollingInProgress = false })
    }

    function calculateAndScrollToNewViewPageInReflowablePaginatedMode(newScrollX) {
        scrollingInProgress = true
        postJsJob("", d.call("scrollToAnotherPage", [newScrollX, isReflowableLayoutPaginatedMode, false]),
                  () => { scrollingInProgress = false })
    }

    function slidePages(pages) {
        d.dragDx = NaN
        postJsJob("", d.call("slidePage", [pages]))
    }

    function beginPageDrag() {
        d.dragDx = NaN
        postJsJob("", d.call("beginPageDrag"))
    }

    function dragPages(dx) {
        d.dragDx = dx
        if (d.dragSending)
            return
        d.dragSending = true
        postJsJob("", d.call("dragPage", [dx]), () => {
            d.dragSending = false
            if (!isNaN(d.dragDx) && d.dragDx !== dx)
                dragPages(d.dragDx)
        })
    }

    function scrollStep(stepX) {
        if (!isFixedLayout)
            return
        scrollingInProgress = true
        postJsJob("", d.call("scroll", [scrollPositionX + stepX, scrollPositionY]),
                  () => { scrollingInProgress = false })
    }

    function removeChaptersByName(frameNames) {
        if (!frameNames || frameNames.length === 0) {
            console.log("removeChaptersByName: frameNames is empty, cannot remove frames")
            return
        }
        if (hasNotReadyChapters()) {
            console.log("Chapter was not loaded yet. Dont remove chapters")
            return
        }
        scrollingInProgress = true
        let script = ""
        const names = []
        for (let i = 0; i < frameNames.length; ++i) {
            const name = String(frameNames[i])
            names.push(name)
            const index = indexForFrameName(name)
            if (index !== -1)
                ttsController.clearParagraphsForChapterIndex(index)
            script += d.call("removeFrame", [name, isReflowableLayoutPaginatedMode])
        }
        loadedChaptersMetaInfo = loadedChaptersMetaInfo.filter(entry => names.indexOf(entry.name) === -1)
        chaptersRemoved()
        triggerLoadedChaptersMetaInfoRefresh()
        postJsJob("", script, () => { scrollingInProgress = false })
    }

    function setNavigationLabels(frameName, chapterIndex) {
        const labels = tocModel ? tocModel.navigationLabelsForChapterIndex(chapterIndex) : []
        const fragments = []
        for (let i = 0; i < labels.length; ++i)
            fragments.push(labels[i].fragment)
        postJsJob(frameName, d.call("Paperloom.Navigation.setNavigationLabels", [fragments]))
    }

    // ---- Highlights and the search mark ------------------------------------------

    function setupHighlightsForChapter(chapterIndex, chapterName, chaptersCount) {
        if (chapterIndex < 0 || chapterIndex >= chaptersCount)
            console.error("setupHighlightsForChapter: invalid chapterIndex: ", chapterIndex)
        const request = function () {
            setHighlightsForChapter(chapterName, highlightsModel.highlightsForChapterStringified(chapterIndex))
            postSearchHighlight(chapterIndex, chapterName)
            if (ttsController.isPlaying() && ttsController.currentChapterIndex() === chapterIndex)
                ttsController.updateTtsSentenceHighlight()
        }
        if (highlightsModel.isHighlightsLoaded) {
            request()
            return
        }
        const waiting = function () {
            if (!highlightsModel.isHighlightsLoaded) {
                console.log("onHighlightsLoaded: highlights are still not loaded, waiting...")
                return
            }
            highlightsModel.isHighlightsLoadedChanged.disconnect(waiting)
            request()
        }
        highlightsModel.isHighlightsLoadedChanged.connect(waiting)
    }

    function setHighlightsForChapter(chapterName, highlightsDataStr) {
        const list = d.parsedJson(highlightsDataStr, "setHighlightsForChapter")
        if (!list.ok)
            return
        postJsJob(chapterName, d.call("Paperloom.Highlights.setHighlights", [list.value]), () => {
            console.log("setHighlightsForChapter: highlights set for chapter: " + chapterName)
        })
    }

    function _sendHighlightStyle(entry) {
        const style = d.parsedJson(entry.styleStr, "setHighlightStyle")
        const sent = entry.styleStr
        postJsJob(entry.frameName, d.call("Paperloom.Highlights.setHighlightStyle", [entry.id, style.value]), () => {
            const queue = d.highlightStylesQueue
            const at = queue.findIndex(job => job.jobId === entry.jobId)
            if (at === -1) {
                console.log("setHighlightStyle: executed job not found in the queue, jobId:", entry.jobId)
                return
            }
            if (queue[at].styleStr !== sent) {
                _sendHighlightStyle(queue[at])
                return
            }
            queue.splice(at, 1)
        })
    }

    function setHighlightStyle(frameName, id, styleStr) {
        if (!frameName) {
            console.log("setHighlightStyle: frameName is not set")
            return
        }
        if (!d.parsedJson(styleStr, "setHighlightStyle").ok)
            return
        const jobId = frameName + "-" + id
        const queue = d.highlightStylesQueue
        const existing = queue.find(job => job.jobId === jobId)
        if (existing) {
            existing.frameName = frameName
            existing.id = id
            existing.styleStr = styleStr
            return
        }
        const entry = { jobId: jobId, frameName: frameName, id: id, styleStr: styleStr }
        queue.push(entry)
        _sendHighlightStyle(entry)
    }

    function highlightStylesQueueLength() {
        return d.highlightStylesQueue.length
    }

    function addHighlight(frameName, id, rangeOffsets, styleStr) {
        const style = d.parsedJson(styleStr, "addHighlight")
        if (!style.ok)
            return
        postJsJob(frameName, d.call("Paperloom.Highlights.addHighlight", [id, rangeOffsets, style.value]), () => {
            console.log("addHighlight: highlight added for frame: " + frameName)
        })
    }

    function drawKeptHighlight(localHighlightId, metadata, added) {
        const fields = ["chapter_index", "start_offset", "end_offset", "color"]
        for (let i = 0; i < fields.length; ++i)
            if (!metadata || metadata[fields[i]] === undefined)
                console.error("metadata." + fields[i] + " is not set")
        if (!metadata || !d.entryFor(metadata.chapter_index))
            return
        const frameName = frameNameFromIndex(metadata.chapter_index)
        let script = added ? d.call("Paperloom.Highlights.removeHighlight", [tempHighlightId]) : ""
        script += d.call("Paperloom.Highlights.addHighlight",
                         [localHighlightId, { startOffset: metadata.start_offset, endOffset: metadata.end_offset },
                          { backgroundColor: metadata.color }])
        postJsJob(frameName, script, () => {
            console.log("drawKeptHighlight: highlight", localHighlightId, added ? "added" : "changed",
                        "drawn in frame:", frameName)
        })
    }

    function setSearchHighlight(result) {
        const earlier = searchHighlight
        searchHighlight = result ? { chapterIndex: result.chapterIndex, startOffset: result.startOffset,
                                     endOffset: result.endOffset } : null
        if (earlier && (!result || result.chapterIndex !== earlier.chapterIndex) && d.entryFor(earlier.chapterIndex))
            postSearchHighlight(earlier.chapterIndex, frameNameFromIndex(earlier.chapterIndex))
        if (result && d.entryFor(result.chapterIndex))
            postSearchHighlight(result.chapterIndex, frameNameFromIndex(result.chapterIndex))
    }

    function postSearchHighlight(chapterIndex, frameName) {
        const terms = searchHighlight && searchHighlight.chapterIndex === chapterIndex
                ? [{ startOffset: searchHighlight.startOffset, endOffset: searchHighlight.endOffset }] : []
        postJsJob(frameName, d.call("Paperloom.Search.setTerms", [terms]))
    }

    Connections {
        target: root.highlightsModel
        ignoreUnknownSignals: true
        function onHighlightAdded(localHighlightId, metadata) { root.drawKeptHighlight(localHighlightId, metadata, true) }
        function onHighlightEntryReady(localHighlightId, metadata) { root.drawKeptHighlight(localHighlightId, metadata, false) }
    }

    // ---- Narration ------------------------------------------------------------

    function narratedChapter(chapterIndex) {
        return narrates && !!epubDataModel && epubDataModel.mediaOverlayChapters.indexOf(chapterIndex) !== -1
    }
    function ownsPlayer(id) {
        return d.sameId(id, playerId) || d.sameId(id, ttsController.playerId)
    }
    function readingAloud() {
        return MediaStore.isPlaying(playerId) || ttsController.isPlaying()
    }
    function voiceHasOwnPlayer() {
        return !d.sameId(ttsController.playerId, playerId)
    }
    function speaking() {
        return voiceHasOwnPlayer() && (ttsController.isPlaying() || ttsController.synthInProgress)
    }

    function stopReading() {
        isMediaPlaying = false
        narration.stopNarration()
        if (voiceHasOwnPlayer())
            ttsController.stopPlayerAndClearCachesAndRequests()
        narration.pageChangeTimer.restart()
    }

    function _unmarkMedia() {
        if (currentlyHighlightedMedia.chapterIndex > -1)
            postJsJob(frameNameFromIndex(currentlyHighlightedMedia.chapterIndex),
                      d.call("Paperloom.MediaOverlay.unhighlightActiveAudio"))
        currentlyHighlightedMedia = { fragmentId: "", chapterIndex: -1 }
    }

    function _markMedia(chapterIndex, fragmentId) {
        if (chapterIndex < 0 || !fragmentId) {
            console.error("highlightActiveMedia: invalid chapterIndex or fragmentId")
            return
        }
        if (currentlyHighlightedMedia.chapterIndex === chapterIndex
                && currentlyHighlightedMedia.fragmentId === fragmentId) {
            console.log("highlightActiveMedia: already highlighted, skipping")
            return
        }
        _unmarkMedia()
        postJsJob(frameNameFromIndex(chapterIndex), d.call("Paperloom.MediaOverlay.highlightActiveAudio", [fragmentId]))
        currentlyHighlightedMedia = { fragmentId: fragmentId, chapterIndex: chapterIndex }
    }

    Connections {
        target: MediaStore
        function onPlayerPaused(id) {
            console.log("player paused: ", id.playerId)
            if (root.ownsPlayer(id) && !root.readingAloud()) {
                root.isMediaPlaying = false
                root._unmarkMedia()
            }
        }
        function onPlayerPlaying(id, smilEntry) {
            console.log("player playing: ", id.playerId)
            if (!root.ownsPlayer(id))
                return
            root.isMediaPlaying = true
            const narrationPlayer = d.sameId(id, root.playerId) && !d.sameId(id, root.ttsController.playerId)
            root.narrating = narrationPlayer
            root._unmarkMedia()
            if (d.sameId(id, root.playerId) && smilEntry.chapterIndex >= 0)
                root._markMedia(smilEntry.chapterIndex, smilEntry.fragmentId)
        }
        function onPlayerStopped(id) {
            console.log("player stopped: ", id.playerId)
            const timer = Qt.createQmlObject("import QtQml; Timer { interval: 100; repeat: false }", root)
            timer.triggered.connect(() => {
                if (root.ownsPlayer(id) && !root.readingAloud()) {
                    console.log("player stopped confirmed: ", id.playerId)
                    root.isMediaPlaying = false
                    root._unmarkMedia()
                }
                timer.stop()
                timer.destroy()
            })
            timer.start()
        }
        function onPlayerErrorOccurred(id) {
            if (!root.ownsPlayer(id))
                return
            root._unmarkMedia()
            root.isMediaPlaying = false
            console.warn("media overlay player error occured")
            // The voice tells its own failures; the book's narration has
            // nothing else to say so.
            if (d.sameId(id, root.playerId) && !d.sameId(id, root.ttsController.playerId))
                root.narrationFailed(qsTr("The narration of this part of the book can’t be played: its sound file is missing from the book or can’t be read."))
        }
        function onPlayerClipEndReached(id, entry) {
            if (!d.sameId(id, root.playerId) || entry.chapterIndex < 0)
                return
            console.log("media player clip end reached for smil entry: ", entry.chapterIndex, entry.fragmentId)
            root.findAndRequestNextMediaPlay(entry, false)
        }
    }

    Connections {
        target: root.ttsController
        function onNarratedChapterReached(chapterIndex, isForward) { root.narration.handOver(chapterIndex, isForward) }
        function onNewChapterIndexRequested(chapterIndex, isForward) { root._voiceGoesOnInto(chapterIndex, isForward) }
        function onSentenceHighlightRequested(chapterIndex, startOffset, endOffset) {
            root._sentenceHighlightRequested(chapterIndex, startOffset, endOffset)
        }
        function onWordHighlightRequested(chapterIndex, startOffset, endOffset) {
            root.postJsJob(root.frameNameFromIndex(chapterIndex),
                           d.call("Paperloom.Audio.highlightWordSpeechPosition",
                                  [{ startOffset: startOffset, endOffset: endOffset }, root.ttsHighlightStyle]))
        }
        function onErrorOccurred(error) {
            console.error("TTS error:", error)
            root.ttsErrorOccurred(error)
        }
    }

    Connections {
        target: DataStore.settings
        function onTtsVoiceIdentifierChanged(voiceIdentifier, lang, providerName) {
            if (String(lang ? lang : "").toLowerCase() === String(root.languageCode ? root.languageCode : "").toLowerCase())
                root._voiceParametersChanged()
        }
        function onTtsSpeedChanged() { root._voiceParametersChanged() }
    }

    function _voiceParametersChanged() {
        ttsController.handleVoiceParametersChanges(
                    DataStore.calculateVoiceParameters(remoteVoicesModel.voices(), languageCode))
    }

    readonly property QtObject narration: QtObject {
        id: narration
        property bool waitsForPage: false
        property int speaksNext: -1
        property var pendingSpeech: null
        property bool followsVoice: false
        property bool narratedOnPage: false
        // The clip narration itself is turning the page to, and where the
        // page was when it asked: until that turn is made, a look at the
        // page for the reader's turns (the wait below running out) finds
        // the clip not yet in view and must not take that for the reader
        // having gone elsewhere. Looks put off for it, bounded: a turn that
        // moves nothing (the clip found on the page already) is given up on.
        property var turningTo: null
        property point turnAskedAt: Qt.point(0, 0)
        property int looksPutOff: 0
        readonly property int looksPutOffAtMost: 10
        // The last clip of a chapter whose narration ran to its end: still
        // in view while the next chapter is waited for, it is not heard again.
        property var endedAt: null
        readonly property Timer pageChangeTimer: Timer {
            interval: 300
            repeat: false
            onTriggered: narration.followPage()
        }

        // The book's own classes for its narration, in a chapter just laid
        // out: the narrated element's, and the root's while narration plays.
        function styleChapter(frameName) {
            const model = root.epubDataModel
            if (!model || !model.hasMediaOverlays || !model.mediaActiveClass)
                return
            const active = model.mediaActiveClass()
            const playback = model.mediaPlaybackActiveClass()
            if (active !== "")
                root.postJsJob(frameName, d.call("Paperloom.MediaOverlay.setMediaActiveClass", [active]))
            if (playback !== "") {
                root.postJsJob(frameName, d.call("Paperloom.MediaOverlay.setMediaPlaybackActiveClass", [playback]))
                root.postJsJob(frameName, d.call("Paperloom.MediaOverlay.setPlaybackActive", [root.narrationPlays]))
            }
        }

        function placeChapter(chapterIndex, frameName) {
            styleChapter(frameName)
            if (root.isFixedLayout || !root.hasMediaOverlayForChapter(chapterIndex)
                    || root.hasSmilFragmentOffsets(chapterIndex))
                return
            root.postJsJob(frameName, d.call("Paperloom.MediaOverlay.fragmentOffsets",
                                             [root.smilFragmentIds(chapterIndex)]), offsets => {
                if (offsets && typeof offsets === "object")
                    root.setSmilFragmentOffsets(chapterIndex, offsets)
            })
        }

        function inView(callback) {
            const withText = !root.isFixedLayout
            root.postJsJob("", d.call("chaptersInView", [withText]), answer => {
                const chapters = {}
                const list = Array.isArray(answer) ? answer : []
                for (let i = 0; i < list.length; ++i) {
                    const item = list[i]
                    const index = root.indexForFrameName(item.frameName)
                    if (index < 0)
                        continue
                    chapters[index] = root.isFixedLayout
                            ? { startOffset: 0, endOffset: 9007199254740991 }
                            : { startOffset: item.startOffset, endOffset: item.endOffset }
                }
                callback(chapters)
            })
        }

        function _indexes(chapters) {
            return Object.keys(chapters).map(Number).sort((a, b) => a - b)
        }

        function sameEntry(a, b) {
            return !!a && !!b && a.chapterIndex === b.chapterIndex && a.fragmentId === b.fragmentId
                    && a.clipBegin === b.clipBegin
        }

        function place(entry, chapters) {
            const indexes = _indexes(chapters)
            const range = chapters[entry.chapterIndex]
            if (!range) {
                if (indexes.length === 0)
                    return 0
                return entry.chapterIndex < indexes[0] ? -1 : 1
            }
            const offset = root.smilEntryOffset(entry)
            if (offset < 0 || range.startOffset < 0)
                return 0
            if (offset >= range.endOffset)
                return 1
            if (offset >= range.startOffset
                    || sameEntry(root.smilEntryAtOffset(entry.chapterIndex, range.startOffset), entry))
                return 0
            return -1
        }

        function entryInView(chapters) {
            if (!root.narrates)
                return null
            const indexes = _indexes(chapters)
            for (let i = 0; i < indexes.length; ++i) {
                if (!root.hasMediaOverlayForChapter(indexes[i]))
                    continue
                const range = chapters[indexes[i]]
                if (range.startOffset < 0)
                    return null
                return root.smilEntryAtOffset(indexes[i], range.startOffset)
            }
            return null
        }

        function narratedIn(chapters) {
            return root.narrates && _indexes(chapters).some(index => root.hasMediaOverlayForChapter(index))
        }

        function showChapter(chapterIndex) {
            const count = root.epubDataModel ? root.epubDataModel.chaptersCount() : 0
            root.ensureChapterVisible(chapterIndex, chapterIndex / (count ? count : 1), "", "", -1, true)
        }

        function stopWaiting() {
            waitsForPage = false
            speaksNext = -1
            followsVoice = false
            endedAt = null
            turningTo = null
            if (pendingSpeech) {
                root.ttsController.paragraphsForChapterReady.disconnect(pendingSpeech)
                pendingSpeech = null
            }
        }

        function stopNarration() {
            stopWaiting()
            if (root.voiceHasOwnPlayer())
                MediaStore.stop(root.playerId)
        }

        function stopVoice() {
            if (root.voiceHasOwnPlayer())
                root.ttsController.stopPlayerAndClearCachesAndRequests()
        }

        function speak(chapterIndex, offset) {
            stopNarration()
            root.isMediaPlaying = true
            if (root.ttsController.hasParagraphDataForChapter(chapterIndex)) {
                root.startPlayingFromOffset(chapterIndex, offset)
                return
            }
            const handler = function (readyIndex) {
                if (readyIndex !== chapterIndex)
                    return
                narration.stopWaiting()
                root.startPlayingFromOffset(chapterIndex, offset)
            }
            pendingSpeech = handler
            root.ttsController.paragraphsForChapterReady.connect(handler)
            root.askParagraphsForChapter(chapterIndex)
        }

        // Goes on with `then` once the voice has the chapter's paragraphs,
        // asking for them; stopWaiting drops it, as any waiting speech.
        function waitForParagraphs(chapterIndex, then) {
            if (pendingSpeech)
                root.ttsController.paragraphsForChapterReady.disconnect(pendingSpeech)
            const handler = function (readyIndex) {
                if (readyIndex !== chapterIndex)
                    return
                root.ttsController.paragraphsForChapterReady.disconnect(handler)
                if (pendingSpeech === handler)
                    pendingSpeech = null
                then()
            }
            pendingSpeech = handler
            root.ttsController.paragraphsForChapterReady.connect(handler)
            root.askParagraphsForChapter(chapterIndex)
        }

        function speakInView(chapters) {
            const indexes = _indexes(chapters)
            for (let i = 0; i < indexes.length; ++i) {
                if (!root.narratedChapter(indexes[i])) {
                    speak(indexes[i], Math.max(chapters[indexes[i]].startOffset, 0))
                    return true
                }
            }
            return false
        }

        function ended(lastEntry) {
            // A last clip that ran to the end of its sound (it has no end of
            // its own, or one past its audio) has stopped by itself, and a
            // stop reports nothing more: its narration ends here, as one
            // stopped at its clip's end does once the stop is reported.
            const ranOut = !MediaStore.isPlaying(root.playerId) && !MediaStore.isPaused(root.playerId)
            MediaStore.stop(root.playerId)
            turningTo = null
            endedAt = lastEntry
            if (ranOut && !root.ttsController.isPlaying()) {
                root.isMediaPlaying = false
                root._unmarkMedia()
            }
            const next = lastEntry.chapterIndex + 1
            const count = root.epubDataModel ? root.epubDataModel.chaptersCount() : 0
            if (next >= count || (!root.narratedChapter(next) && !root.speaks))
                return
            inView(chapters => {
                if (chapters[next] && !root.narratedChapter(next)) {
                    speak(next, Math.max(chapters[next].startOffset, 0))
                    return
                }
                waitsForPage = true
                speaksNext = root.narratedChapter(next) ? -1 : next
                if (root.turnPagesAutomatically || root.isVerticalScrollingEnabled)
                    showChapter(next)
            })
        }

        function handOver(chapterIndex, isForward) {
            stopVoice()
            if (!root.hasMediaOverlayForChapter(chapterIndex)) {
                waitsForPage = true
                if (root.turnPagesAutomatically || root.isVerticalScrollingEnabled)
                    showChapter(chapterIndex)
                return
            }
            root.isMediaPlaying = true
            if (isForward)
                requestPlay(root.smilEntryAtOffset(chapterIndex, -1), false)
            else
                requestPlay(root.smilEntryAtOffset(chapterIndex, 2147483647))
        }

        function show(entry) {
            const count = root.epubDataModel ? root.epubDataModel.chaptersCount() : 0
            const start = entry.chapterIndex / (count ? count : 1)
            const offset = root.smilEntryOffset(entry)
            if (offset >= 0)
                root.ensureChapterVisible(entry.chapterIndex, start, "", "", offset, true)
            else if (root.isFixedLayout)
                root.ensureChapterVisible(entry.chapterIndex, start, "", "", -1, true)
            else
                root.ensureChapterVisible(entry.chapterIndex, start, "", entry.fragmentId, -1, true)
        }

        function turnAsked(entry) {
            turningTo = entry
            turnAskedAt = Qt.point(root.scrollPositionX, root.scrollPositionY)
            looksPutOff = 0
        }

        // Narration's own turn to the clip it turned to is still to be made
        // (asked, worked out, scrolled or loading): the page is looked at
        // again once it has moved.
        function turnUnderWay(current) {
            if (!turningTo || !sameEntry(turningTo, current))
                return false
            if (root.goingToPlace || root.scrollingInProgress || root.hasNotReadyChapters())
                return true
            if (root.scrollPositionX !== turnAskedAt.x || root.scrollPositionY !== turnAskedAt.y
                    || looksPutOff >= looksPutOffAtMost)
                return false
            looksPutOff += 1
            return true
        }

        function keepInView(entry, asked) {
            stopWaiting()
            turnAsked(entry)
            inView(chapters => {
                const where = place(entry, chapters)
                const latest = sameEntry(turningTo, entry)
                const turns = where === 1 || (where === -1 && asked)
                if (turns && (asked || root.turnPagesAutomatically || root.isVerticalScrollingEnabled)) {
                    if (latest)
                        turnAsked(entry)
                    show(entry)
                    return
                }
                if (latest)
                    turningTo = null
                if (turns) {
                    waitsForPage = true
                    MediaStore.pause(root.playerId)
                }
            })
        }

        function followPage() {
            if (!root.narrates)
                return
            if (root.hasNotReadyChapters() || root.goingToPlace) {
                pageChangeTimer.restart()
                return
            }
            inView(chapters => {
                narratedOnPage = narratedIn(chapters)
                const voiceReads = root.speaking()
                if (!MediaStore.isPlaying(root.playerId) && !waitsForPage && !voiceReads)
                    return
                const entry = entryInView(chapters)
                if (voiceReads) {
                    // A clip of text without sound is the voice's to read.
                    if (entry && entry.audioSrc) {
                        stopVoice()
                        requestPlay(entry)
                    }
                    return
                }
                if (speaksNext >= 0 && chapters[speaksNext]) {
                    speak(speaksNext, Math.max(chapters[speaksNext].startOffset, 0))
                    return
                }
                const current = MediaStore.smilEntryForPlayer(root.playerId)
                if (current.chapterIndex >= 0 && place(current, chapters) === 0) {
                    if (sameEntry(turningTo, current))
                        turningTo = null
                    if (waitsForPage && speaksNext === -1 && !sameEntry(endedAt, current))
                        requestPlay(current)
                    return
                }
                if (turnUnderWay(current)) {
                    pageChangeTimer.restart()
                    return
                }
                turningTo = null
                if (entry) {
                    requestPlay(entry)
                } else if (root.speaks && speakInView(chapters)) {
                    return
                } else if (!waitsForPage && !narratedIn(chapters)) {
                    waitsForPage = true
                    MediaStore.pause(root.playerId)
                }
            })
        }

        function play() {
            const current = MediaStore.smilEntryForPlayer(root.playerId)
            if (waitsForPage) {
                if (speaksNext >= 0) {
                    const next = speaksNext
                    showChapter(next)
                    speak(next, 0)
                } else {
                    requestPlay(current)
                }
                return
            }
            const paused = MediaStore.isPaused(root.playerId) && MediaStore.hasValidSmilForPlayer(root.playerId)
            const voicePaused = root.voiceHasOwnPlayer() && root.ttsController.isPausedOrPlaying()
                    && !root.ttsController.isPlaying()
            inView(chapters => {
                if (paused && place(current, chapters) === 0) {
                    MediaStore.resume(root.playerId)
                    return
                }
                let entry = entryInView(chapters)
                if (!entry && root.hasMediaOverlayForChapter(position.chapterIndex))
                    entry = root.smilEntryAtOffset(position.chapterIndex, -1)
                if (entry) {
                    stopVoice()
                    requestPlay(entry)
                } else if (root.speaks) {
                    if (voicePaused)
                        root.unPauseTts()
                    else if (!speakInView(chapters))
                        root.startTtsFromReadingPosition()
                } else if (paused) {
                    MediaStore.resume(root.playerId)
                } else {
                    root.isMediaPlaying = false
                }
            })
        }

        // Plays a clip; one with text and no sound (left to the reading
        // system to speak) is read by the voice, from the clip's element
        // on, or the reader is asked for a voice where none can read.
        function requestPlay(entry, fromClipStart) {
            if (entry && entry.chapterIndex >= 0 && !entry.audioSrc) {
                console.log("A clip without sound, read by the voice:", entry.chapterIndex, entry.fragmentId)
                speak(entry.chapterIndex, Math.max(0, root.smilEntryOffset(entry)))
                return
            }
            if (fromClipStart === false)
                root.continueMediaPlay(entry)
            else
                root.requestMediaPlay(entry)
        }

        function playFrom(chapterIndex, offset) {
            requestPlay(root.smilEntryAtOffset(chapterIndex, offset))
        }
    }

    // ---- The read-aloud voice ---------------------------------------------------

    function _checkChaptersBounds(callback) {
        postJsJob("", d.call("checkChaptersBounds"), answer => callback(Array.isArray(answer) ? answer : []))
    }

    function _boundsOf(bounds, frameName) {
        for (let i = 0; i < bounds.length; ++i)
            if (bounds[i].frameName === frameName)
                return bounds[i]
        return null
    }

    function startPlayingFromOffset(chapterIndex, offset) {
        const voice = DataStore.calculateVoiceParameters(remoteVoicesModel.voices(), languageCode)
        if (!hasTtsCapability || !DataStore.canReadAloud(voice)) {
            isMediaPlaying = false
            voiceNeeded()
            return
        }
        const count = epubDataModel ? epubDataModel.chaptersCount() : 0
        if (!ttsController.hasParagraphDataForChapter(chapterIndex) && chapterIndex >= 0 && chapterIndex < count) {
            narration.waitForParagraphs(chapterIndex, () => startPlayingFromOffset(chapterIndex, offset))
            return
        }
        ttsController.startPlaying(chapterIndex, offset, voice)
    }

    // Pages are served without their text: the voice's paragraphs of a
    // chapter are asked for, text only, when it reads there. Answered by the
    // controller's paragraphsForChapterReady.
    function askParagraphsForChapter(chapterIndex) {
        if (!epubDataModel || ttsController.hasParagraphDataForChapter(chapterIndex) || d.paragraphsAsked[chapterIndex])
            return
        const path = epubDataModel.chapterPathForSpineIndex(chapterIndex)
        if (!path)
            return
        d.paragraphsAsked[chapterIndex] = true
        const model = epubDataModel
        const onParagraphs = function (chapterPath, paragraphData) {
            if (chapterPath !== path)
                return
            model.paragraphsReady.disconnect(onParagraphs)
            delete d.paragraphsAsked[chapterIndex]
            ttsController.setParagraphsForChapter(chapterIndex, paragraphData)
        }
        model.paragraphsReady.connect(onParagraphs)
        model.requestParagraphs(path)
    }

    function _startFromView(chapterIndex) {
        const frameName = frameNameFromIndex(chapterIndex)
        _checkChaptersBounds(bounds => {
            const own = _boundsOf(bounds, frameName)
            startPlayingFromOffset(chapterIndex, own ? own.startOffset : 0)
        })
    }

    function startTtsFromReadingPosition() {
        const chapterIndex = position.chapterIndex
        const cfi = position.cfi
        if (!cfi) {
            _startFromView(chapterIndex)
            return
        }
        postJsJob(frameNameFromIndex(chapterIndex), d.call("Paperloom.CFI.getOffsetForCFI", [cfi]), offset => {
            if (typeof offset === "number" && isFinite(offset))
                startPlayingFromOffset(chapterIndex, offset)
            else
                _startFromView(chapterIndex)
        })
    }

    function ttsSentenceInView(bounds) {
        const chapterIndex = ttsController.currentChapterIndex()
        const own = _boundsOf(bounds, frameNameFromIndex(chapterIndex))
        return !!own && ttsController.isCurrentTtsPlaybackInRange(chapterIndex, own.startOffset, own.endOffset)
    }

    function _withPositionBounds(then) {
        const entry = d.entryFor(position.chapterIndex)
        const frameName = frameNameFromIndex(position.chapterIndex)
        _checkChaptersBounds(bounds => {
            const own = _boundsOf(bounds, frameName)
            if (!own)
                return
            entry.visibleRange = { startOffset: own.startOffset, endOffset: own.endOffset }
            then(bounds)
        })
    }

    function unPauseTts() {
        if (isFixedLayout) {
            narration.inView(chapters => {
                if (chapters[ttsController.currentChapterIndex()]) {
                    ttsController.resumePlayer()
                } else {
                    ttsController.stopPlayerAndClearCachesAndRequests()
                    readInView(chapters)
                }
            })
            return
        }
        if (!d.entryFor(position.chapterIndex)) {
            console.error("unPauseTts: frame not found for chapterIndex: ", position.chapterIndex)
            return
        }
        _withPositionBounds(bounds => {
            if (ttsSentenceInView(bounds))
                ttsController.resumePlayer()
            else
                startTtsFromReadingPosition()
        })
    }

    function skipTtsToNewReadingPositionIfOutOfView() {
        if (isFixedLayout) {
            narration.inView(chapters => {
                if (ttsController.isPlaying() && !chapters[ttsController.currentChapterIndex()]) {
                    ttsController.stopPlayerAndClearCachesAndRequests()
                    readInView(chapters)
                }
            })
            return
        }
        if (!d.entryFor(position.chapterIndex)) {
            console.error("skipTtsToNewReadingPositionIfOutOfView: frame not found for chapterIndex: ",
                          position.chapterIndex)
            return
        }
        _withPositionBounds(bounds => {
            if (!ttsSentenceInView(bounds))
                restartTtsOnPage()
        })
    }

    function restartTtsOnPage() {
        const wasPlaying = ttsController.isPlaying()
        ttsController.stopPlayerAndClearCachesAndRequests()
        if (wasPlaying && narratedChapter(position.chapterIndex)) {
            narration.waitsForPage = true
            narration.pageChangeTimer.restart()
        } else if (wasPlaying) {
            startTtsFromReadingPosition()
        }
    }

    function readInView(chapters) {
        const indexes = Object.keys(chapters).map(Number).sort((a, b) => a - b)
        if (indexes.length === 0)
            return
        if (narratedChapter(indexes[0])) {
            narration.waitsForPage = true
            narration.pageChangeTimer.restart()
        } else {
            startPlayingFromOffset(indexes[0], 0)
        }
    }

    function keepTtsInView(chapterIndex) {
        const wentOn = chapterIndex !== ttsChapterIndex
        ttsChapterIndex = chapterIndex
        narration.inView(chapters => {
            const wasInView = ttsChapterInView
            ttsChapterInView = !!chapters[chapterIndex]
            if (ttsChapterInView)
                return
            if (!wentOn && wasInView) {
                ttsController.stopPlayerAndClearCachesAndRequests()
                readInView(chapters)
            } else if (wentOn && turnPagesAutomatically) {
                narration.showChapter(chapterIndex)
            }
        })
    }

    function _voiceGoesOnInto(chapterIndex, isForward) {
        const count = epubDataModel ? epubDataModel.chaptersCount() : 0
        if (chapterIndex < 0 || chapterIndex >= count)
            return
        if (d.entryFor(chapterIndex)) {
            // A chapter in the page: the voice goes on there as it stands,
            // once it has the chapter's text.
            narration.waitForParagraphs(chapterIndex, () => ttsController.goOnToChapter(chapterIndex, isForward))
            return
        }
        if (!turnPagesAutomatically && isInPaginatedMode)
            return
        narration.stopWaiting()
        const handler = function (readyIndex) {
            if (readyIndex !== chapterIndex)
                return
            narration.stopWaiting()
            narration.followsVoice = true
            ttsController.goOnToChapter(chapterIndex, isForward)
        }
        narration.pendingSpeech = handler
        ttsController.paragraphsForChapterReady.connect(handler)
        // Only the chapter's text: the page is made when it is shown.
        askParagraphsForChapter(chapterIndex)
    }

    function _sentenceHighlightRequested(chapterIndex, startOffset, endOffset) {
        const range = { startOffset: startOffset, endOffset: endOffset }
        const followsVoice = narration.followsVoice && startOffset >= 0 && turnPagesAutomatically
        if (startOffset >= 0)
            narration.followsVoice = false
        const entry = d.entryFor(chapterIndex)
        const count = epubDataModel ? epubDataModel.chaptersCount() : 0
        const moveToSentence = function (positionInBook) {
            ensureChapterVisible(chapterIndex, positionInBook, "", "", startOffset, true)
        }
        if (!entry) {
            if (followsVoice)
                moveToSentence(chapterIndex / (count ? count : 1))
            else
                console.error("sentenceHighlightRequested: frame not found for chapterIndex: ", chapterIndex)
            return
        }
        const frameName = frameNameFromIndex(chapterIndex)
        if (isFixedLayout) {
            if (startOffset >= 0)
                keepTtsInView(chapterIndex)
        } else {
            _checkChaptersBounds(bounds => {
                const own = _boundsOf(bounds, frameName)
                if (!own) {
                    const neighbour = bounds.some(b => Math.abs(indexForFrameName(b.frameName) - chapterIndex) === 1)
                    if ((neighbour || followsVoice) && turnPagesAutomatically && startOffset >= 0)
                        moveToSentence(chapterIndex / (count ? count : 1))
                    return
                }
                entry.visibleRange = { startOffset: own.startOffset, endOffset: own.endOffset }
                if (turnPagesAutomatically && (startOffset < own.startOffset || endOffset > own.endOffset))
                    moveToSentence(position.pagePositionInBook)
            })
        }
        postJsJob(frameName, d.call("Paperloom.Audio.highlightSpeechPosition", [range, ttsHighlightStyle]))
    }
}
