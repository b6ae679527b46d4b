import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Controls
import Core
import Leafwork
import PaperloomDesktop
import PaperloomStyle
import Themes

// Reading the pages aloud: play from the reading position or on from a
// pause, pause, the sentence before or after; the word offsets the
// controller reads asked of the document service as rectangles; and
// whether the view's player plays, as the media store tells it. A stop
// counts only when it lasts: the controller stops its player each time it
// starts another stretch of speech.
//
// Interface: `start()`, `pause()`, `previous()`, `next()`; `playing`
// (in and out: the host marks it off when a voice is needed).
Item {
    id: readAloud

    required property PdfTableView tableView
    required property PdfTextSelectionModel textSelectionModel
    required property url source

    property bool playing: false

    LoggingCategory {
        id: lcMPV
        name: "pdf.multipageview"
    }

    function start() {
        playing = true
        const view = tableView
        if (MediaStore.isPaused(view.playerId) || view.ttsController.holdsSentence()) {
            view.ttsController.unPauseTts()
            return
        }
        console.log(lcMPV, "startPlayingMedia: tts controller player id is the same as the current player id")
        view.ttsController.startTtsFromReadingPosition()
    }

    function pause() {
        playing = false
        tableView.ttsController.cancelPendingStart()
        MediaStore.pause(tableView.playerId)
        // Between two sentences the player is stopped, waiting for the
        // next one, and a sentence may end as the pause comes: the next one
        // is held, not played when it comes.
        tableView.ttsController.holdNextSentence()
    }

    function previous() {
        tableView.ttsController.playPreviousSentence()
    }

    function next() {
        tableView.ttsController.playNextSentence()
    }

    Connections {
        target: readAloud.tableView.ttsController
        function onWordOffsetsChunkReady(pageIndex, wordOffsets) {
            const model = readAloud.textSelectionModel
            const missing = model.missingWordOffsetsForPage(pageIndex, wordOffsets)
            const pageData = model.pageDataForPage(pageIndex)
            PdfStore.requestRectsForPlainTextOffsets(readAloud.source, pageIndex, missing, pageData)
        }
        function onPlayerIdChanged() {
            // The store's invalid id is -1.
            if (readAloud.tableView.ttsController.playerId.playerId === -1)
                readAloud.playing = false
        }
    }

    Connections {
        target: MediaStore
        function onPlayerPaused(playerId) {
            if (playerId.playerId !== readAloud.tableView.playerId.playerId)
                return
            console.log(lcMPV, "player paused: ", playerId.playerId)
            readAloud.playing = false
        }
        function onPlayerPlaying(playerId, smilEntry) {
            if (playerId.playerId !== readAloud.tableView.playerId.playerId)
                return
            console.log(lcMPV, "player playing: ", playerId.playerId)
            readAloud.playing = true
        }
        function onPlayerStopped(playerId) {
            if (playerId.playerId !== readAloud.tableView.playerId.playerId)
                return
            stopConfirmation.createObject(readAloud, { "stoppedId": playerId.playerId })
        }
        function onPlayerErrorOccurred(playerId) {
            if (playerId.playerId !== readAloud.tableView.playerId.playerId)
                return
            console.error(lcMPV, "player error: ", playerId.playerId)
            readAloud.playing = false
        }
    }

    // Each stop gets a timer of its own, owned by the view's part, so one
    // still pending when the view goes goes with it.
    Component {
        id: stopConfirmation
        Timer {
            property int stoppedId: -1
            interval: 100
            repeat: false
            running: true
            onTriggered: {
                if (stoppedId === readAloud.tableView.playerId.playerId
                        && MediaStore.isStopped(readAloud.tableView.playerId)) {
                    console.log(lcMPV, "player stopped confirmed: ", stoppedId)
                    readAloud.playing = false
                }
                destroy()
            }
        }
    }
}
