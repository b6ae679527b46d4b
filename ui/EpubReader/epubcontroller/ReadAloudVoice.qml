import QtQuick
import PaperloomDesktop

// The read-aloud voice in the page: the voice started at an offset of a
// chapter (once it has the chapter's text, asked for text only) or from
// the reading position, resumed where its sentence is still in view or
// started again on the page, kept on the page as the reader moves, the
// page turned after the sentence it reads, the voice going on into the
// next chapter, its sentence and word marked, the narrated chapters it
// hands over to narration, its voice and speed as the settings change,
// and its failures.
//
// Interface: the controller's functions of the same names, which forward
// here; `voiceNeeded()` (no voice can read) and `ttsErrorOccurred(message)`,
// which the controller passes on as its own.
QtObject {
    id: speech

    // The controller this part works for: its voice (`ttsController`), the
    // reading position, `ttsChapterIndex` and `ttsChapterInView`, and the
    // queue of the page's scripts.
    required property var controller
    // The helpers the controller's parts share (scriptCall, entryFor, ...).
    required property var helpers
    // The narration part (the controller's `narration`): the chapters in
    // view, the waits for a chapter's text, the page turned to a chapter.
    required property var narration

    // Chapters whose paragraphs were asked for and have not come yet.
    property var paragraphsAsked: ({})

    signal voiceNeeded()
    signal ttsErrorOccurred(string errorMessage)

    function _checkChaptersBounds(callback) {
        controller.postJsJob("", helpers.call("checkChaptersBounds"),
                             answer => callback(Array.isArray(answer) ? answer : []))
    }

    function _boundsOf(bounds, frameName) {
        for (let i = 0; i < bounds.length; ++i)
            if (bounds[i].frameName === frameName)
                return bounds[i]
        return null
    }

    function startPlayingFromOffset(chapterIndex, offset) {
        const voice = DataStore.calculateVoiceParameters(controller.remoteVoicesModel.voices(),
                                                         controller.languageCode)
        if (!controller.hasTtsCapability || !DataStore.canReadAloud(voice)) {
            controller.isMediaPlaying = false
            voiceNeeded()
            return
        }
        const count = controller.epubDataModel ? controller.epubDataModel.chaptersCount() : 0
        if (!controller.ttsController.hasParagraphDataForChapter(chapterIndex) && chapterIndex >= 0
                && chapterIndex < count) {
            narration.waitForParagraphs(chapterIndex, () => startPlayingFromOffset(chapterIndex, offset))
            return
        }
        controller.ttsController.startPlaying(chapterIndex, offset, voice)
    }

    // Pages are served without their text: the voice's paragraphs of a
    // chapter are asked for, text only, when it reads there. Answered by the
    // controller's paragraphsForChapterReady.
    function askParagraphsForChapter(chapterIndex) {
        if (!controller.epubDataModel || controller.ttsController.hasParagraphDataForChapter(chapterIndex)
                || paragraphsAsked[chapterIndex])
            return
        const path = controller.epubDataModel.chapterPathForSpineIndex(chapterIndex)
        if (!path)
            return
        paragraphsAsked[chapterIndex] = true
        const model = controller.epubDataModel
        const onParagraphs = function (chapterPath, paragraphData) {
            if (chapterPath !== path)
                return
            model.paragraphsReady.disconnect(onParagraphs)
            delete paragraphsAsked[chapterIndex]
            controller.ttsController.setParagraphsForChapter(chapterIndex, paragraphData)
        }
        model.paragraphsReady.connect(onParagraphs)
        model.requestParagraphs(path)
    }

    function _startFromView(chapterIndex) {
        const frameName = controller.frameNameFromIndex(chapterIndex)
        _checkChaptersBounds(bounds => {
            const own = _boundsOf(bounds, frameName)
            startPlayingFromOffset(chapterIndex, own ? own.startOffset : 0)
        })
    }

    function startTtsFromReadingPosition() {
        const chapterIndex = controller.readingPosition.chapterIndex
        const cfi = controller.readingPosition.cfi
        if (!cfi) {
            _startFromView(chapterIndex)
            return
        }
        controller.postJsJob(controller.frameNameFromIndex(chapterIndex),
                             helpers.call("Paperloom.CFI.getOffsetForCFI", [cfi]), offset => {
            if (typeof offset === "number" && isFinite(offset))
                startPlayingFromOffset(chapterIndex, offset)
            else
                _startFromView(chapterIndex)
        })
    }

    function ttsSentenceInView(bounds) {
        const chapterIndex = controller.ttsController.currentChapterIndex()
        const own = _boundsOf(bounds, controller.frameNameFromIndex(chapterIndex))
        return !!own && controller.ttsController.isCurrentTtsPlaybackInRange(chapterIndex, own.startOffset,
                                                                             own.endOffset)
    }

    function _withPositionBounds(then) {
        const entry = helpers.entryFor(controller.readingPosition.chapterIndex)
        const frameName = controller.frameNameFromIndex(controller.readingPosition.chapterIndex)
        _checkChaptersBounds(bounds => {
            const own = _boundsOf(bounds, frameName)
            if (!own)
                return
            entry.visibleRange = { startOffset: own.startOffset, endOffset: own.endOffset }
            then(bounds)
        })
    }

    function unPauseTts() {
        if (controller.isFixedLayout) {
            narration.inView(chapters => {
                if (chapters[controller.ttsController.currentChapterIndex()]) {
                    controller.ttsController.resumePlayer()
                } else {
                    controller.ttsController.stopPlayerAndClearCachesAndRequests()
                    readInView(chapters)
                }
            })
            return
        }
        if (!helpers.entryFor(controller.readingPosition.chapterIndex)) {
            console.error("unPauseTts: frame not found for chapterIndex: ", controller.readingPosition.chapterIndex)
            return
        }
        _withPositionBounds(bounds => {
            if (ttsSentenceInView(bounds))
                controller.ttsController.resumePlayer()
            else
                startTtsFromReadingPosition()
        })
    }

    function skipTtsToNewReadingPositionIfOutOfView() {
        if (controller.isFixedLayout) {
            narration.inView(chapters => {
                const tts = controller.ttsController
                if (tts.isPlaying() && !chapters[tts.currentChapterIndex()]) {
                    controller.ttsController.stopPlayerAndClearCachesAndRequests()
                    readInView(chapters)
                }
            })
            return
        }
        if (!helpers.entryFor(controller.readingPosition.chapterIndex)) {
            console.error("skipTtsToNewReadingPositionIfOutOfView: frame not found for chapterIndex: ",
                          controller.readingPosition.chapterIndex)
            return
        }
        _withPositionBounds(bounds => {
            if (!ttsSentenceInView(bounds))
                restartTtsOnPage()
        })
    }

    function restartTtsOnPage() {
        const wasPlaying = controller.ttsController.isPlaying()
        controller.ttsController.stopPlayerAndClearCachesAndRequests()
        if (wasPlaying && controller.narratedChapter(controller.readingPosition.chapterIndex)) {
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
        if (controller.narratedChapter(indexes[0])) {
            narration.waitsForPage = true
            narration.pageChangeTimer.restart()
        } else {
            startPlayingFromOffset(indexes[0], 0)
        }
    }

    function keepTtsInView(chapterIndex) {
        const wentOn = chapterIndex !== controller.ttsChapterIndex
        controller.ttsChapterIndex = chapterIndex
        narration.inView(chapters => {
            const wasInView = controller.ttsChapterInView
            controller.ttsChapterInView = !!chapters[chapterIndex]
            if (controller.ttsChapterInView)
                return
            if (!wentOn && wasInView) {
                controller.ttsController.stopPlayerAndClearCachesAndRequests()
                readInView(chapters)
            } else if (wentOn && controller.turnPagesAutomatically) {
                narration.showChapter(chapterIndex)
            }
        })
    }

    function _voiceGoesOnInto(chapterIndex, isForward) {
        const count = controller.epubDataModel ? controller.epubDataModel.chaptersCount() : 0
        if (chapterIndex < 0 || chapterIndex >= count)
            return
        if (helpers.entryFor(chapterIndex)) {
            // A chapter in the page: the voice goes on there as it stands,
            // once it has the chapter's text.
            narration.waitForParagraphs(chapterIndex,
                                        () => controller.ttsController.goOnToChapter(chapterIndex, isForward))
            return
        }
        if (!controller.turnPagesAutomatically && controller.isInPaginatedMode)
            return
        narration.stopWaiting()
        const handler = function (readyIndex) {
            if (readyIndex !== chapterIndex)
                return
            narration.stopWaiting()
            narration.followsVoice = true
            controller.ttsController.goOnToChapter(chapterIndex, isForward)
        }
        narration.pendingSpeech = handler
        controller.ttsController.paragraphsForChapterReady.connect(handler)
        // Only the chapter's text: the page is made when it is shown.
        askParagraphsForChapter(chapterIndex)
    }

    function _sentenceHighlightRequested(chapterIndex, startOffset, endOffset) {
        const range = { startOffset: startOffset, endOffset: endOffset }
        const followsVoice = narration.followsVoice && startOffset >= 0 && controller.turnPagesAutomatically
        if (startOffset >= 0)
            narration.followsVoice = false
        const entry = helpers.entryFor(chapterIndex)
        const count = controller.epubDataModel ? controller.epubDataModel.chaptersCount() : 0
        const moveToSentence = function (positionInBook) {
            controller.ensureChapterVisible(chapterIndex, positionInBook, "", "", startOffset, true)
        }
        if (!entry) {
            if (followsVoice)
                moveToSentence(chapterIndex / (count ? count : 1))
            else
                console.error("sentenceHighlightRequested: frame not found for chapterIndex: ", chapterIndex)
            return
        }
        const frameName = controller.frameNameFromIndex(chapterIndex)
        if (controller.isFixedLayout) {
            if (startOffset >= 0)
                keepTtsInView(chapterIndex)
        } else {
            _checkChaptersBounds(bounds => {
                const own = _boundsOf(bounds, frameName)
                if (!own) {
                    const neighbour = bounds.some(
                                b => Math.abs(controller.indexForFrameName(b.frameName) - chapterIndex) === 1)
                    if ((neighbour || followsVoice) && controller.turnPagesAutomatically && startOffset >= 0)
                        moveToSentence(chapterIndex / (count ? count : 1))
                    return
                }
                entry.visibleRange = { startOffset: own.startOffset, endOffset: own.endOffset }
                if (controller.turnPagesAutomatically && (startOffset < own.startOffset || endOffset > own.endOffset))
                    moveToSentence(controller.readingPosition.pagePositionInBook)
            })
        }
        controller.postJsJob(frameName, helpers.call("Paperloom.Audio.highlightSpeechPosition",
                                                     [range, controller.ttsHighlightStyle]))
    }

    function _voiceParametersChanged() {
        controller.ttsController.handleVoiceParametersChanges(
                    DataStore.calculateVoiceParameters(controller.remoteVoicesModel.voices(), controller.languageCode))
    }

    readonly property Connections voiceEvents: Connections {
        target: speech.controller.ttsController
        function onNarratedChapterReached(chapterIndex, isForward) {
            speech.narration.handOver(chapterIndex, isForward)
        }
        function onNewChapterIndexRequested(chapterIndex, isForward) {
            speech._voiceGoesOnInto(chapterIndex, isForward)
        }
        function onSentenceHighlightRequested(chapterIndex, startOffset, endOffset) {
            speech._sentenceHighlightRequested(chapterIndex, startOffset, endOffset)
        }
        function onWordHighlightRequested(chapterIndex, startOffset, endOffset) {
            const controller = speech.controller
            controller.postJsJob(controller.frameNameFromIndex(chapterIndex),
                                 speech.helpers.call("Paperloom.Audio.highlightWordSpeechPosition",
                                                     [{ startOffset: startOffset, endOffset: endOffset },
                                                      controller.ttsHighlightStyle]))
        }
        function onErrorOccurred(error) {
            console.error("TTS error:", error)
            speech.ttsErrorOccurred(error)
        }
    }

    readonly property Connections voiceSettings: Connections {
        target: DataStore.settings
        function onTtsVoiceIdentifierChanged(voiceIdentifier, lang, providerName) {
            const languageCode = speech.controller.languageCode
            if (String(lang ? lang : "").toLowerCase() === String(languageCode ? languageCode : "").toLowerCase())
                speech._voiceParametersChanged()
        }
        function onTtsSpeedChanged() { speech._voiceParametersChanged() }
    }
}
