import QtQuick
import PaperloomDesktop

// The players of the book's narration and of the voice as the media store
// tells of them: which chapters narration reads, whose player a store's
// report is about, whether either reads aloud, the clip being heard marked
// in its chapter (and unmarked once nothing plays), the book's playback
// class on the chapters while its narration plays, reading stopped, the
// narration's player made for a book that has it, the narrated chapters
// the voice hands over to narration, and the narration failing.
//
// Interface: the controller's functions of the same names, which forward
// here; `unmarkMedia()`, `markPlayback()` (narration began or stopped
// playing), `updateNarratedChapters()` (what plays the book changed);
// `narrationFailed(message)`, which the controller passes on as its own.
QtObject {
    id: players

    // The controller this part works for: its players (`playerId`, the
    // voice's in `ttsController`), `isMediaPlaying`, `narrating`,
    // `currentlyHighlightedMedia`, and the queue of the page's scripts.
    required property var controller
    // The helpers the controller's parts share (scriptCall, sameId, ...).
    required property var helpers

    signal narrationFailed(string message)

    function narratedChapter(chapterIndex) {
        const model = controller.epubDataModel
        return controller.narrates && !!model && model.mediaOverlayChapters.indexOf(chapterIndex) !== -1
    }
    function ownsPlayer(id) {
        return helpers.sameId(id, controller.playerId) || helpers.sameId(id, controller.ttsController.playerId)
    }
    function readingAloud() {
        return MediaStore.isPlaying(controller.playerId) || controller.ttsController.isPlaying()
    }
    function voiceHasOwnPlayer() {
        return !helpers.sameId(controller.ttsController.playerId, controller.playerId)
    }
    function speaking() {
        const tts = controller.ttsController
        return voiceHasOwnPlayer() && (tts.isPlaying() || tts.synthInProgress)
    }

    function stopReading() {
        controller.isMediaPlaying = false
        controller.narration.stopNarration()
        if (voiceHasOwnPlayer())
            controller.ttsController.stopPlayerAndClearCachesAndRequests()
        controller.narration.pageChangeTimer.restart()
    }

    function unmarkMedia() {
        const marked = controller.currentlyHighlightedMedia
        if (marked.chapterIndex > -1)
            controller.postJsJob(controller.frameNameFromIndex(marked.chapterIndex),
                                 helpers.call("Paperloom.MediaOverlay.unhighlightActiveAudio"))
        controller.currentlyHighlightedMedia = { fragmentId: "", chapterIndex: -1 }
    }

    function _markMedia(chapterIndex, fragmentId) {
        if (chapterIndex < 0 || !fragmentId) {
            console.error("highlightActiveMedia: invalid chapterIndex or fragmentId")
            return
        }
        if (controller.currentlyHighlightedMedia.chapterIndex === chapterIndex
                && controller.currentlyHighlightedMedia.fragmentId === fragmentId) {
            console.log("highlightActiveMedia: already highlighted, skipping")
            return
        }
        unmarkMedia()
        controller.postJsJob(controller.frameNameFromIndex(chapterIndex),
                             helpers.call("Paperloom.MediaOverlay.highlightActiveAudio", [fragmentId]))
        controller.currentlyHighlightedMedia = { fragmentId: fragmentId, chapterIndex: chapterIndex }
    }

    // The book's playback class on the chapters loaded, or off them, as its
    // narration plays or stops.
    function markPlayback() {
        const model = controller.epubDataModel
        const playback = model && model.mediaPlaybackActiveClass ? model.mediaPlaybackActiveClass() : ""
        if (playback === "")
            return
        const entries = controller.loadedChaptersMetaInfo
        for (let i = 0; i < entries.length; ++i)
            controller.postJsJob(entries[i].name, helpers.call("Paperloom.MediaOverlay.setPlaybackActive",
                                                               [controller.narrationPlays]))
    }

    // In Mixed the voice hands the narrated chapters over to narration.
    function updateNarratedChapters() {
        const model = controller.epubDataModel
        const chapters = controller.narrates && controller.speaks && model ? model.mediaOverlayChapters : []
        const list = []
        for (let i = 0; i < chapters.length; ++i)
            list.push(Number(chapters[i]))
        controller.ttsController.narratedChapters = list
    }

    readonly property Connections book: Connections {
        target: players.controller.epubDataModel
        ignoreUnknownSignals: true
        function onMetadataChanged() {
            const controller = players.controller
            if (controller.epubDataModel.hasMediaOverlays && players.helpers.isInvalid(controller.playerId))
                controller.playerId = MediaStore.createPlayerId()
            else if (!controller.epubDataModel.hasMediaOverlays)
                controller.playerId = controller.ttsController.playerId
            players.updateNarratedChapters()
        }
    }

    readonly property Connections store: Connections {
        target: MediaStore
        function onPlayerPaused(id) {
            console.log("player paused: ", id.playerId)
            if (players.ownsPlayer(id) && !players.readingAloud()) {
                players.controller.isMediaPlaying = false
                players.unmarkMedia()
            }
        }
        function onPlayerPlaying(id, smilEntry) {
            console.log("player playing: ", id.playerId)
            if (!players.ownsPlayer(id))
                return
            const controller = players.controller
            const helpers = players.helpers
            controller.isMediaPlaying = true
            const narrationPlayer = helpers.sameId(id, controller.playerId)
                    && !helpers.sameId(id, controller.ttsController.playerId)
            controller.narrating = narrationPlayer
            players.unmarkMedia()
            if (helpers.sameId(id, controller.playerId) && smilEntry.chapterIndex >= 0)
                players._markMedia(smilEntry.chapterIndex, smilEntry.fragmentId)
        }
        function onPlayerStopped(id) {
            console.log("player stopped: ", id.playerId)
            const timer = Qt.createQmlObject("import QtQml; Timer { interval: 100; repeat: false }",
                                             players.controller)
            timer.triggered.connect(() => {
                if (players.ownsPlayer(id) && !players.readingAloud()) {
                    console.log("player stopped confirmed: ", id.playerId)
                    players.controller.isMediaPlaying = false
                    players.unmarkMedia()
                }
                timer.stop()
                timer.destroy()
            })
            timer.start()
        }
        function onPlayerErrorOccurred(id) {
            if (!players.ownsPlayer(id))
                return
            const controller = players.controller
            players.unmarkMedia()
            controller.isMediaPlaying = false
            console.warn("media overlay player error occured")
            // The voice tells its own failures; the book's narration has
            // nothing else to say so.
            if (players.helpers.sameId(id, controller.playerId)
                    && !players.helpers.sameId(id, controller.ttsController.playerId))
                players.narrationFailed(qsTr("The narration of this part of the book can’t be played: its sound file is missing from the book or can’t be read."))
        }
        function onPlayerClipEndReached(id, entry) {
            if (!players.helpers.sameId(id, players.controller.playerId) || entry.chapterIndex < 0)
                return
            console.log("media player clip end reached for smil entry: ", entry.chapterIndex, entry.fragmentId)
            players.controller.findAndRequestNextMediaPlay(entry, false)
        }
    }
}
