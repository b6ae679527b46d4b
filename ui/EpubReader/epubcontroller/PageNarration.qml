import QtQuick
import PaperloomDesktop

// The book's narration following the page: a chapter just laid out given
// the book's narration classes and its clips' places, which clips are in
// view and where one lies against the page, narration started from the
// page or resumed, a clip kept in view as it plays (the page turned to it,
// or narration waiting for the reader to turn), the page followed once it
// has moved (the clip in view played, text without sound read by the
// voice), the voice and narration handing over to each other between
// chapters, and the waits for a chapter's text dropped.
//
// Interface: this is the controller's `narration`. `play()`,
// `keepInView(entry, asked)`, `followPage()` (run by `pageChangeTimer`
// once the page has been still), `ended(lastEntry)`, `handOver(chapterIndex,
// isForward)`, `placeChapter(chapterIndex, frameName)`, `inView(callback)`,
// `showChapter(chapterIndex)`, `speak(chapterIndex, offset)`,
// `waitForParagraphs(chapterIndex, then)`, `playFrom(chapterIndex, offset)`,
// `stopWaiting()`, `stopNarration()`, `stopVoice()`; `narratedOnPage`,
// `waitsForPage`, `speaksNext`, `followsVoice`, `pendingSpeech`.
QtObject {
    id: narration

    // The controller this part works for: its players and media-overlay
    // clips, its layout and the queue of the page's scripts.
    required property var controller
    // The helpers the controller's parts share (scriptCall, ...).
    required property var helpers
    // The players' part: which chapters narration reads, whether the voice
    // speaks, the clip marked.
    required property var players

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
        const model = controller.epubDataModel
        if (!model || !model.hasMediaOverlays || !model.mediaActiveClass)
            return
        const active = model.mediaActiveClass()
        const playback = model.mediaPlaybackActiveClass()
        if (active !== "")
            controller.postJsJob(frameName, helpers.call("Paperloom.MediaOverlay.setMediaActiveClass", [active]))
        if (playback !== "") {
            controller.postJsJob(frameName, helpers.call("Paperloom.MediaOverlay.setMediaPlaybackActiveClass",
                                                         [playback]))
            controller.postJsJob(frameName, helpers.call("Paperloom.MediaOverlay.setPlaybackActive",
                                                         [controller.narrationPlays]))
        }
    }

    function placeChapter(chapterIndex, frameName) {
        styleChapter(frameName)
        if (controller.isFixedLayout || !controller.hasMediaOverlayForChapter(chapterIndex)
                || controller.hasSmilFragmentOffsets(chapterIndex))
            return
        controller.postJsJob(frameName, helpers.call("Paperloom.MediaOverlay.fragmentOffsets",
                                                     [controller.smilFragmentIds(chapterIndex)]), offsets => {
            if (offsets && typeof offsets === "object")
                controller.setSmilFragmentOffsets(chapterIndex, offsets)
        })
    }

    function inView(callback) {
        const withText = !controller.isFixedLayout
        controller.postJsJob("", helpers.call("chaptersInView", [withText]), answer => {
            const chapters = {}
            const list = Array.isArray(answer) ? answer : []
            for (let i = 0; i < list.length; ++i) {
                const item = list[i]
                const index = controller.indexForFrameName(item.frameName)
                if (index < 0)
                    continue
                chapters[index] = controller.isFixedLayout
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
        const offset = controller.smilEntryOffset(entry)
        if (offset < 0 || range.startOffset < 0)
            return 0
        if (offset >= range.endOffset)
            return 1
        if (offset >= range.startOffset
                || sameEntry(controller.smilEntryAtOffset(entry.chapterIndex, range.startOffset), entry))
            return 0
        return -1
    }

    function entryInView(chapters) {
        if (!controller.narrates)
            return null
        const indexes = _indexes(chapters)
        for (let i = 0; i < indexes.length; ++i) {
            if (!controller.hasMediaOverlayForChapter(indexes[i]))
                continue
            const range = chapters[indexes[i]]
            if (range.startOffset < 0)
                return null
            return controller.smilEntryAtOffset(indexes[i], range.startOffset)
        }
        return null
    }

    function narratedIn(chapters) {
        return controller.narrates && _indexes(chapters).some(index => controller.hasMediaOverlayForChapter(index))
    }

    function showChapter(chapterIndex) {
        const count = controller.epubDataModel ? controller.epubDataModel.chaptersCount() : 0
        controller.ensureChapterVisible(chapterIndex, chapterIndex / (count ? count : 1), "", "", -1, true)
    }

    function stopWaiting() {
        waitsForPage = false
        speaksNext = -1
        followsVoice = false
        endedAt = null
        turningTo = null
        if (pendingSpeech) {
            controller.ttsController.paragraphsForChapterReady.disconnect(pendingSpeech)
            pendingSpeech = null
        }
    }

    function stopNarration() {
        stopWaiting()
        if (players.voiceHasOwnPlayer())
            MediaStore.stop(controller.playerId)
    }

    function stopVoice() {
        if (players.voiceHasOwnPlayer())
            controller.ttsController.stopPlayerAndClearCachesAndRequests()
    }

    function speak(chapterIndex, offset) {
        stopNarration()
        controller.isMediaPlaying = true
        if (controller.ttsController.hasParagraphDataForChapter(chapterIndex)) {
            controller.startPlayingFromOffset(chapterIndex, offset)
            return
        }
        const handler = function (readyIndex) {
            if (readyIndex !== chapterIndex)
                return
            narration.stopWaiting()
            controller.startPlayingFromOffset(chapterIndex, offset)
        }
        pendingSpeech = handler
        controller.ttsController.paragraphsForChapterReady.connect(handler)
        controller.askParagraphsForChapter(chapterIndex)
    }

    // Goes on with `then` once the voice has the chapter's paragraphs,
    // asking for them; stopWaiting drops it, as any waiting speech.
    function waitForParagraphs(chapterIndex, then) {
        if (pendingSpeech)
            controller.ttsController.paragraphsForChapterReady.disconnect(pendingSpeech)
        const handler = function (readyIndex) {
            if (readyIndex !== chapterIndex)
                return
            controller.ttsController.paragraphsForChapterReady.disconnect(handler)
            if (pendingSpeech === handler)
                pendingSpeech = null
            then()
        }
        pendingSpeech = handler
        controller.ttsController.paragraphsForChapterReady.connect(handler)
        controller.askParagraphsForChapter(chapterIndex)
    }

    function speakInView(chapters) {
        const indexes = _indexes(chapters)
        for (let i = 0; i < indexes.length; ++i) {
            if (!players.narratedChapter(indexes[i])) {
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
        const ranOut = !MediaStore.isPlaying(controller.playerId) && !MediaStore.isPaused(controller.playerId)
        MediaStore.stop(controller.playerId)
        turningTo = null
        endedAt = lastEntry
        if (ranOut && !controller.ttsController.isPlaying()) {
            controller.isMediaPlaying = false
            players.unmarkMedia()
        }
        const next = lastEntry.chapterIndex + 1
        const count = controller.epubDataModel ? controller.epubDataModel.chaptersCount() : 0
        if (next >= count || (!players.narratedChapter(next) && !controller.speaks)) {
            // Nothing reads on: the narration ends here, Play comes back
            // and nothing stays marked, without waiting for the player to
            // report its stop. A player whose sound had just run out as
            // its last clip ended is already stopped, and reports nothing
            // more.
            if (!controller.ttsController.isPlaying()) {
                controller.isMediaPlaying = false
                players.unmarkMedia()
            }
            return
        }
        inView(chapters => {
            if (chapters[next] && !players.narratedChapter(next)) {
                speak(next, Math.max(chapters[next].startOffset, 0))
                return
            }
            waitsForPage = true
            speaksNext = players.narratedChapter(next) ? -1 : next
            if (controller.turnPagesAutomatically || controller.isVerticalScrollingEnabled)
                showChapter(next)
        })
    }

    function handOver(chapterIndex, isForward) {
        stopVoice()
        if (!controller.hasMediaOverlayForChapter(chapterIndex)) {
            waitsForPage = true
            if (controller.turnPagesAutomatically || controller.isVerticalScrollingEnabled)
                showChapter(chapterIndex)
            return
        }
        controller.isMediaPlaying = true
        if (isForward)
            requestPlay(controller.smilEntryAtOffset(chapterIndex, -1), false)
        else
            requestPlay(controller.smilEntryAtOffset(chapterIndex, 2147483647))
    }

    function show(entry) {
        const count = controller.epubDataModel ? controller.epubDataModel.chaptersCount() : 0
        const start = entry.chapterIndex / (count ? count : 1)
        const offset = controller.smilEntryOffset(entry)
        if (offset >= 0)
            controller.ensureChapterVisible(entry.chapterIndex, start, "", "", offset, true)
        else if (controller.isFixedLayout)
            controller.ensureChapterVisible(entry.chapterIndex, start, "", "", -1, true)
        else
            controller.ensureChapterVisible(entry.chapterIndex, start, "", entry.fragmentId, -1, true)
    }

    function turnAsked(entry) {
        turningTo = entry
        turnAskedAt = Qt.point(controller.scrollPositionX, controller.scrollPositionY)
        looksPutOff = 0
    }

    // Narration's own turn to the clip it turned to is still to be made
    // (asked, worked out, scrolled or loading): the page is looked at
    // again once it has moved.
    function turnUnderWay(current) {
        if (!turningTo || !sameEntry(turningTo, current))
            return false
        if (controller.goingToPlace || controller.scrollingInProgress || controller.hasNotReadyChapters())
            return true
        if (controller.scrollPositionX !== turnAskedAt.x || controller.scrollPositionY !== turnAskedAt.y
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
            if (turns && (asked || controller.turnPagesAutomatically || controller.isVerticalScrollingEnabled)) {
                if (latest)
                    turnAsked(entry)
                show(entry)
                return
            }
            if (latest)
                turningTo = null
            if (turns) {
                waitsForPage = true
                MediaStore.pause(controller.playerId)
            }
        })
    }

    function followPage() {
        if (!controller.narrates)
            return
        if (controller.hasNotReadyChapters() || controller.goingToPlace) {
            pageChangeTimer.restart()
            return
        }
        inView(chapters => {
            narratedOnPage = narratedIn(chapters)
            const voiceReads = players.speaking()
            if (!MediaStore.isPlaying(controller.playerId) && !waitsForPage && !voiceReads)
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
            const current = MediaStore.smilEntryForPlayer(controller.playerId)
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
            } else if (controller.speaks && speakInView(chapters)) {
                return
            } else if (!waitsForPage && !narratedIn(chapters)) {
                waitsForPage = true
                MediaStore.pause(controller.playerId)
            }
        })
    }

    function play() {
        const current = MediaStore.smilEntryForPlayer(controller.playerId)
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
        const paused = MediaStore.isPaused(controller.playerId) && MediaStore.hasValidSmilForPlayer(controller.playerId)
        const voicePaused = players.voiceHasOwnPlayer() && controller.ttsController.isPausedOrPlaying()
                && !controller.ttsController.isPlaying()
        inView(chapters => {
            if (paused && place(current, chapters) === 0) {
                MediaStore.resume(controller.playerId)
                return
            }
            let entry = entryInView(chapters)
            if (!entry && controller.hasMediaOverlayForChapter(controller.readingPosition.chapterIndex))
                entry = controller.smilEntryAtOffset(controller.readingPosition.chapterIndex, -1)
            if (entry) {
                stopVoice()
                requestPlay(entry)
            } else if (controller.speaks) {
                if (voicePaused)
                    controller.unPauseTts()
                else if (!speakInView(chapters))
                    controller.startTtsFromReadingPosition()
            } else if (paused) {
                MediaStore.resume(controller.playerId)
            } else {
                controller.isMediaPlaying = false
            }
        })
    }

    // Plays a clip; one with text and no sound (left to the reading
    // system to speak) is read by the voice, from the clip's element
    // on, or the reader is asked for a voice where none can read.
    function requestPlay(entry, fromClipStart) {
        if (entry && entry.chapterIndex >= 0 && !entry.audioSrc) {
            console.log("A clip without sound, read by the voice:", entry.chapterIndex, entry.fragmentId)
            speak(entry.chapterIndex, Math.max(0, controller.smilEntryOffset(entry)))
            return
        }
        if (fromClipStart === false)
            controller.continueMediaPlay(entry)
        else
            controller.requestMediaPlay(entry)
    }

    function playFrom(chapterIndex, offset) {
        requestPlay(controller.smilEntryAtOffset(chapterIndex, offset))
    }
}
