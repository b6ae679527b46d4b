import QtQuick
import PaperloomDesktop

// Playing the book aloud from the view's commands: the book's own narration
// where it narrates, else the speech voice, and the clips that the
// controller asks to be played.
//
// Interface: `play()`, `pause()`, `previous()`, `next()`, `voiceActive()`,
// `playClip(smilEntry, resetPlayerToClipStart)`.
QtObject {
    required property var controller
    required property var book

    function play() {
        controller.isMediaPlaying = true
        const tts = controller.ttsController
        if (controller.narrates)
            controller.narration.play()
        else if (MediaStore.isPaused(tts.playerId) || tts.holdsSentence())
            controller.unPauseTts()
        else
            controller.startTtsFromReadingPosition()
    }
    function pause() {
        controller.isMediaPlaying = false
        controller.narration.stopWaiting()
        const tts = controller.ttsController
        const playerId = controller.playerId
        if (playerId === tts.playerId || !MediaStore.isStopped(playerId))
            MediaStore.pause(playerId)
        if (book.hasMediaOverlays && tts.playerId !== playerId) {
            if (tts.isPlaying())
                MediaStore.pause(tts.playerId)
            else if (tts.synthInProgress)
                tts.stopPlayerAndClearCachesAndRequests()
        } else {
            // Between two sentences the voice's player is stopped, waiting
            // for the next one, and a sentence may end as the pause comes:
            // the next one is held, not played when it comes.
            tts.holdNextSentence()
        }
    }
    function voiceActive() {
        return !controller.narrates || controller.ttsController.isPausedOrPlaying()
    }
    function previous() {
        if (voiceActive())
            controller.ttsController.playPreviousSentence()
        else
            controller.findAndRequestPreviousMediaPlay(MediaStore.smilEntryForPlayer(controller.playerId), true)
    }
    function next() {
        if (voiceActive())
            controller.ttsController.playNextSentence()
        else
            controller.findAndRequestNextMediaPlay(MediaStore.smilEntryForPlayer(controller.playerId), true)
    }
    function playClip(smilEntry, resetPlayerToClipStart) {
        MediaStore.playMediaWithParams(controller.playerId, { "source": book.source }, smilEntry,
                                       resetPlayerToClipStart)
        controller.narration.keepInView(smilEntry, resetPlayerToClipStart)
    }
}
