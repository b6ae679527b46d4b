import QtQuick
import PaperloomDesktop

// Highlights and the search mark in the chapters: a chapter's highlights
// set once the model has them (with the search mark and the voice's
// sentence), a highlight added or restyled (one restyle at a time for a
// highlight, the latest style sent once the one before it is done), a
// highlight the model keeps drawn in its chapter, and the search result
// marked in its chapter and taken off the one before.
//
// Interface: the controller's functions of the same names, which forward
// here; the search result marked is the controller's `searchHighlight`.
QtObject {
    id: highlights

    // The controller this part works for: its models, `searchHighlight`,
    // and the queue of the page's scripts.
    required property var controller
    // The helpers the controller's parts share (scriptCall, entryFor, ...).
    required property var helpers

    // Restyles on their way to the page: one entry a highlight of a frame,
    // holding the latest style asked for.
    property var highlightStylesQueue: []

    function setupHighlightsForChapter(chapterIndex, chapterName, chaptersCount) {
        if (chapterIndex < 0 || chapterIndex >= chaptersCount)
            console.error("setupHighlightsForChapter: invalid chapterIndex: ", chapterIndex)
        const request = function () {
            setHighlightsForChapter(chapterName,
                                    controller.highlightsModel.highlightsForChapterStringified(chapterIndex))
            postSearchHighlight(chapterIndex, chapterName)
            const tts = controller.ttsController
            if (tts.isPlaying() && tts.currentChapterIndex() === chapterIndex)
                tts.updateTtsSentenceHighlight()
        }
        if (controller.highlightsModel.isHighlightsLoaded) {
            request()
            return
        }
        const waiting = function () {
            if (!controller.highlightsModel.isHighlightsLoaded) {
                console.log("onHighlightsLoaded: highlights are still not loaded, waiting...")
                return
            }
            controller.highlightsModel.isHighlightsLoadedChanged.disconnect(waiting)
            request()
        }
        controller.highlightsModel.isHighlightsLoadedChanged.connect(waiting)
    }

    function setHighlightsForChapter(chapterName, highlightsDataStr) {
        const list = helpers.parsedJson(highlightsDataStr, "setHighlightsForChapter")
        if (!list.ok)
            return
        controller.postJsJob(chapterName, helpers.call("Paperloom.Highlights.setHighlights", [list.value]), () => {
            console.log("setHighlightsForChapter: highlights set for chapter: " + chapterName)
        })
    }

    function _sendHighlightStyle(entry) {
        const style = helpers.parsedJson(entry.styleStr, "setHighlightStyle")
        const sent = entry.styleStr
        controller.postJsJob(entry.frameName, helpers.call("Paperloom.Highlights.setHighlightStyle",
                                                           [entry.id, style.value]), () => {
            const queue = highlightStylesQueue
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
        if (!helpers.parsedJson(styleStr, "setHighlightStyle").ok)
            return
        const jobId = frameName + "-" + id
        const queue = highlightStylesQueue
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
        return highlightStylesQueue.length
    }

    function addHighlight(frameName, id, rangeOffsets, styleStr) {
        const style = helpers.parsedJson(styleStr, "addHighlight")
        if (!style.ok)
            return
        controller.postJsJob(frameName, helpers.call("Paperloom.Highlights.addHighlight",
                                                     [id, rangeOffsets, style.value]), () => {
            console.log("addHighlight: highlight added for frame: " + frameName)
        })
    }

    function drawKeptHighlight(localHighlightId, metadata, added) {
        const fields = ["chapter_index", "start_offset", "end_offset", "color"]
        for (let i = 0; i < fields.length; ++i)
            if (!metadata || metadata[fields[i]] === undefined)
                console.error("metadata." + fields[i] + " is not set")
        if (!metadata || !helpers.entryFor(metadata.chapter_index))
            return
        const frameName = controller.frameNameFromIndex(metadata.chapter_index)
        let script = added ? helpers.call("Paperloom.Highlights.removeHighlight", [controller.tempHighlightId]) : ""
        script += helpers.call("Paperloom.Highlights.addHighlight",
                         [localHighlightId, { startOffset: metadata.start_offset, endOffset: metadata.end_offset },
                          { backgroundColor: metadata.color }])
        controller.postJsJob(frameName, script, () => {
            console.log("drawKeptHighlight: highlight", localHighlightId, added ? "added" : "changed",
                        "drawn in frame:", frameName)
        })
    }

    function setSearchHighlight(result) {
        const earlier = controller.searchHighlight
        controller.searchHighlight = result ? { chapterIndex: result.chapterIndex, startOffset: result.startOffset,
                                                endOffset: result.endOffset } : null
        if (earlier && (!result || result.chapterIndex !== earlier.chapterIndex)
                && helpers.entryFor(earlier.chapterIndex))
            postSearchHighlight(earlier.chapterIndex, controller.frameNameFromIndex(earlier.chapterIndex))
        if (result && helpers.entryFor(result.chapterIndex))
            postSearchHighlight(result.chapterIndex, controller.frameNameFromIndex(result.chapterIndex))
    }

    function postSearchHighlight(chapterIndex, frameName) {
        const marked = controller.searchHighlight
        const terms = marked && marked.chapterIndex === chapterIndex
                ? [{ startOffset: marked.startOffset, endOffset: marked.endOffset }] : []
        controller.postJsJob(frameName, helpers.call("Paperloom.Search.setTerms", [terms]))
    }

    // A new highlight the library refused is taken off the page: the one
    // drawn while it was made waits under the made-up id for the kept one
    // to take its place, and none will. (The window says why.)
    function dropRefusedHighlight() {
        const script = helpers.call("Paperloom.Highlights.removeHighlight", [controller.tempHighlightId])
        for (const entry of controller.loadedChaptersMetaInfo)
            controller.postJsJob(controller.frameNameFromIndex(entry.index), script)
    }
    readonly property Connections refusedHighlights: Connections {
        target: DataStore
        function onChangeNotKept(what) {
            if (what === "highlight")
                highlights.dropRefusedHighlight()
        }
    }

    // A highlight the model keeps (added, or its entry changed) is drawn in
    // its chapter; one just added takes the place of the one drawn while it
    // was made.
    readonly property Connections keptHighlights: Connections {
        target: highlights.controller.highlightsModel
        ignoreUnknownSignals: true
        function onHighlightAdded(localHighlightId, metadata) {
            highlights.drawKeptHighlight(localHighlightId, metadata, true)
        }
        function onHighlightEntryReady(localHighlightId, metadata) {
            highlights.drawKeptHighlight(localHighlightId, metadata, false)
        }
    }
}
