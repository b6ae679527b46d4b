/*
 * Reads a book aloud sentence by sentence: it cuts chapter text into streams keyed by book,
 * chapter and start offset, requests speech from the voice's engine, caches the chunks and feeds
 * them to one player of the media store. startPlaying() finds or requests a sentence,
 * startPlayStream() plays it or waits for it, and onTtsDataReceived() starts the awaited stream or
 * extends the current one. When the player reports a sentence's end, playNextSentence() leads on,
 * into the next chapter if need be. The stored request ids decide which answers still count.
 */
#include "ttscontroller.h"

#include "ittsengine.h"
#include "localttsmodelscontroller.h"
#include "ttsrequestparams.h"

#include <QtCore/qdebug.h>

#include <algorithm>
#include <utility>

namespace {

// Shared by every controller: a request id names one request in the process.
int nextRequestId = 0;

// Stands for "no stream" in the current, awaited and held ids.
const StreamId invalidStream{-1, -1, -1};

// Tells speakable text from bare punctuation: "* * *" gives false, "7." gives true.
bool hasLetterOrNumber(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

} // namespace

TtsController::TtsController(QObject *parent)
    : QObject(parent)
    , m_slowSynthesisTimer(this)
    , m_wordHighlightTimer(this)
{
    MediaStore *store = MediaStore::instance();
    m_playerId = store->createPlayerId();

    // One report per wait: the timer is started by setWaitingForStreamId() and does not repeat
    // while the same sentence is still missing.
    m_slowSynthesisTimer.setSingleShot(true);
    m_slowSynthesisTimer.setInterval(slowSynthesisMs);
    connect(&m_slowSynthesisTimer, &QTimer::timeout, this, &TtsController::onSlowSynthesisTimeout);
    emit playerIdChanged();

    connect(store, &MediaStore::playerPaused, this, [this](PlayerIdType id) {
        if (id == m_playerId)
            qDebug() << "TTS controller: player paused: " << id.playerId;
    });
    connect(store, &MediaStore::playerPlaying, this, [this](PlayerIdType id, const SmilChapterEntry &) {
        if (id == m_playerId)
            qDebug() << "TTS controller: player playing MediaStore::playerPlaying: " << id.playerId;
    });
    connect(store, &MediaStore::playerStopped, this, [this](PlayerIdType id) {
        if (id == m_playerId)
            qDebug() << "TTS controller: player stopped: " << id.playerId;
    });
    connect(store, &MediaStore::playerErrorOccurred, this, [this](PlayerIdType id) {
        if (id == m_playerId)
            qDebug() << "TTS controller: player error occured: " << id.playerId;
    });

    connect(&m_wordHighlightTimer, &QTimer::timeout, this, &TtsController::onWordHighlightTimeout);
    connect(store, &MediaStore::playerTtsTimeMarkReached, this, &TtsController::onPlayerTtsTimeMarkReached);
    connect(store, &MediaStore::playerStateChanged, this, &TtsController::onPlayerStateChanged);

    LocalTtsModelsController *models = LocalTtsModelsController::instance();
    // Both signals come from an object shared by the controllers, so the handlers have to sort out
    // by request id which answers belong to this one.
    connect(models, &LocalTtsModelsController::ttsDataReceived, this, &TtsController::onTtsDataReceived);
    connect(models, &LocalTtsModelsController::ttsError, this, &TtsController::onTtsError);
}

TtsController::~TtsController()
{
    if (m_playerId.playerId != -1) {
        MediaStore::instance()->releasePlayer(m_playerId);
        m_playerId = PlayerIdType(-1);
        emit playerIdChanged();
    }
    if (ITtsEngine *engine = engineForVoice(m_voiceMetadata))
        cancelPendingOn(engine);
}

void TtsController::setLocalBookId(int id)
{
    if (id == m_localBookId)
        return;
    m_localBookId = id;
    emit localBookIdChanged();
}

void TtsController::setNarratedChapters(const QList<int> &chapters)
{
    if (chapters == m_narratedChapters)
        return;
    m_narratedChapters = chapters;
    emit narratedChaptersChanged();
}

ITtsEngine *TtsController::engineForVoice(const VoiceMetaData &voice) const
{
    if (voice.providerName.isEmpty())
        return nullptr;
    return LocalTtsModelsController::instance()->ttsEngineForProvider(voice.providerName);
}

void TtsController::cancelPendingOn(ITtsEngine *engine)
{
    if (!engine)
        return;
    // The loop runs over its own copy, so it stays valid even if a cancel leads to a change in the
    // pending set.
    const QSet<StreamId> streams = m_pendingRequests.streamIds;
    for (const StreamId &id : streams)
        engine->cancelSynthesis(id);
}

// Keeps the slow-synthesis timer and the in-progress signal in step with the awaited stream. The
// signal goes out when waiting begins or ends, not when one awaited stream directly replaces
// another. A running timer is not restarted by such a replacement either; startPlayStream() clears
// the wait first, so there a new wait gets the full interval.
void TtsController::setWaitingForStreamId(const StreamId &streamId)
{
    const bool wasValid = m_waitingForStreamId.isValid();
    m_waitingForStreamId = streamId;
    if (!streamId.isValid())
        m_slowSynthesisTimer.stop();
    else if (!m_slowSynthesisTimer.isActive())
        m_slowSynthesisTimer.start();
    if (wasValid != streamId.isValid())
        emit synthInProgressChanged();
}

// The last sentence offset marks the end of the text rather than a sentence, and it shows up as an
// empty pair. With offsets 0, 40 and 95, the pair {95, 95} is the chapter's end, while {40, 94} is
// a sentence.
bool TtsController::isChapterEnd(const ParagraphData &paragraph, std::pair<int, int> sentence) const
{
    return !paragraph.sentenceOffsets().isEmpty() && sentence.first == sentence.second
           && sentence.first == paragraph.sentenceOffsets().last();
}

// An offset pair of -1, -1 asks the view to take the highlight away.
void TtsController::clearTtsHighlights(int chapterIndex)
{
    emit sentenceHighlightRequested(chapterIndex, -1, -1);
    emit wordHighlightRequested(chapterIndex, -1, -1);
}

// ---------------------------------------------------------------- player events

void TtsController::onSlowSynthesisTimeout()
{
    qDebug() << "Slow synthesis timer timeout";
    if (m_waitingForStreamId.isValid()) {
        qDebug() << "Still waiting for streamId: " << m_waitingForStreamId;
        emit synthSlowdownDetected(m_waitingForStreamId);
    }
}

void TtsController::onPlayerStateChanged(PlayerIdType playerId, MediaStore::PlayerState state, qlonglong,
                                         std::shared_ptr<PlayerStateEventData> eventData)
{
    // Events without a stream id carry no position in the text, so there is nothing to highlight
    // or continue from.
    if (playerId != m_playerId || !eventData || !eventData->streamId)
        return;
    const StreamId s = *eventData->streamId;
    switch (state) {
    case MediaStore::Playing: {
        // Sound is running again, so an earlier pause request must not hold back the sentence that
        // follows.
        m_pauseAsked = false;
        const auto it = m_paragraphsByChapterIndex.constFind(s.chapterIndex);
        if (it == m_paragraphsByChapterIndex.constEnd())
            return;
        const auto sentence = it->findSentenceStartEndOffsetForOffset(s.startOffsetInChapter);
        emit sentenceHighlightRequested(s.chapterIndex, sentence.first, sentence.second);
        break;
    }
    case MediaStore::Paused:
        clearTtsHighlights(s.chapterIndex);
        break;
    case MediaStore::EndReached:
        clearTtsHighlights(s.chapterIndex);
        m_lastHighlightedWordIndex = -1;
        m_wordHighlightTimer.stop();
        // The sentence after this one is requested before playNextSentence() runs, which then
        // finds it cached or pending and does not ask for it twice.
        clearOldCacheAndPreloadNextSentences(s);
        // The sentence ended as the reader paused: the pause reached a
        // player with nothing left to play, and the next one waits.
        m_holdingOn = std::exchange(m_pauseAsked, false);
        // m_holdingOn is set just for this call. While it is set, startPlayStream() stores the
        // stream it is given as held instead of playing it, and resumePlayer() picks it up later.
        playNextSentence(s, true);
        m_holdingOn = false;
        break;
    case MediaStore::Stopped:
        clearTtsHighlights(s.chapterIndex);
        m_lastHighlightedWordIndex = -1;
        m_wordHighlightTimer.stop();
        break;
    }
}

// Moves the word highlight to the word being spoken at a playback time within the sentence. The
// cached map is keyed by the time each word ends, so the word sought is the first whose end lies
// after the mark. Words passed over since the last mark are queued and shown one per timer tick,
// which lets the highlight run through them instead of jumping.
void TtsController::onPlayerTtsTimeMarkReached(PlayerIdType playerId, int ttsEndTimeOffset)
{
    if (playerId != m_playerId)
        return;
    const StreamId s = MediaStore::instance()->streamIdForPlayer(playerId);
    const auto cached = m_ttsDataCache.constFind(s);
    if (cached == m_ttsDataCache.constEnd()) {
        qWarning() << "Sentence data not found in cache for streamId: " << s << "   creating new one";
        emit wordHighlightRequested(s.chapterIndex, -1, -1);
        return;
    }
    const QMap<int, std::pair<int, int>> &words = (*cached)->startEndOffsetsByEndPlaybackTimeMs;
    const QList<int> keys = words.keys();
    // With end times 200, 500 and 900, a mark at 200 gives index 1, since a word that ends exactly
    // at the mark is over. A mark at 900 gives 3, the size of the list, and the highlight is
    // cleared below.
    const int c = int(std::upper_bound(keys.cbegin(), keys.cend(), ttsEndTimeOffset) - keys.cbegin());
    if (c == keys.size()) {
        qWarning() << "No timestamp found for ttsEndTimeOffset: " << ttsEndTimeOffset
                   << "   in sentence data for streamId: " << s;
        emit wordHighlightRequested(s.chapterIndex, -1, -1);
        return;
    }
    // Words still queued from the previous mark are dropped, as they would otherwise be shown late
    // and out of order with the new ones.
    m_wordHighlightTimer.stop();
    m_queuedWordHighlights.clear();

    const int last = m_lastHighlightedWordIndex;
    const int gap = keys.at(c) - ttsEndTimeOffset;
    // An integer step of 0 would make the timer spin on the GUI thread.
    const int interval = std::max(1, gap / std::max(1, c - last));
    // Word offsets count from the start of the stream, not of the chapter: in a stream starting at
    // 120, the word {6, 10} is highlighted at {126, 130}.
    const auto highlight = [&](int i) {
        const std::pair<int, int> w = words.value(keys.at(i));
        return std::pair<int, int>{s.startOffsetInChapter + w.first, s.startOffsetInChapter + w.second};
    };
    m_wordHighlightChapter = s.chapterIndex;
    if (last < 0 || c == last) {
        const auto h = highlight(c);
        emit wordHighlightRequested(s.chapterIndex, h.first, h.second);
    } else if (c > last) {
        // With end times 200, 500 and 900, last word 0 and a mark at 600, c is 2 and the gap is
        // 300, so the interval is 300 / 2 = 150. Word 0 is shown at once, word 1 after 150 ms and
        // word 2 after 300 ms.
        for (int i = last; i <= c; ++i) {
            const auto h = highlight(i);
            if (i == last)
                emit wordHighlightRequested(s.chapterIndex, h.first, h.second);
            else
                m_queuedWordHighlights.append(h);
        }
        m_wordHighlightTimer.setInterval(interval);
        m_wordHighlightTimer.start();
    } else {
        m_wordHighlightTimer.setInterval(std::max(1, gap));
        m_wordHighlightTimer.start();
    }
    m_lastHighlightedWordIndex = c;
}

void TtsController::onWordHighlightTimeout()
{
    // While the player is not playing, the queue is left untouched, so the remaining words follow
    // once it plays again. Ticks of the repeating timer on an empty queue do nothing.
    if (m_queuedWordHighlights.isEmpty() || !MediaStore::instance()->isPlaying(m_playerId))
        return;
    const std::pair<int, int> h = m_queuedWordHighlights.takeFirst();
    emit wordHighlightRequested(m_wordHighlightChapter, h.first, h.second);
}

// ---------------------------------------------------------------- paragraphs and queries

void TtsController::setParagraphsForChapter(int chapterIndex, ParagraphData paragraphData)
{
    // The first text given for a chapter stays, but the signal is sent either way. To replace the
    // text, call clearParagraphsForChapterIndex() first.
    if (!m_paragraphsByChapterIndex.contains(chapterIndex))
        m_paragraphsByChapterIndex.insert(chapterIndex, paragraphData);
    emit paragraphsForChapterReady(chapterIndex);
}

bool TtsController::hasParagraphDataForChapter(int chapterIndex) const
{
    return m_paragraphsByChapterIndex.contains(chapterIndex);
}

void TtsController::clearParagraphsForChapterIndex(int chapterIndex)
{
    m_paragraphsByChapterIndex.remove(chapterIndex);
}

bool TtsController::isPlaying() const
{
    return MediaStore::instance()->isPlaying(m_playerId);
}

bool TtsController::isPausedOrPlaying() const
{
    MediaStore *store = MediaStore::instance();
    return store->isPaused(m_playerId) || store->isPlaying(m_playerId);
}

int TtsController::currentChapterIndex() const
{
    return m_currentStreamId.isValid() ? m_currentStreamId.chapterIndex : -1;
}

bool TtsController::isCurrentTtsPlaybackInRange(int chapterIndex, int startOffsetInChapter, int endOffsetInChapter)
{
    // With no current stream there is nothing that could lie outside the range, so the answer is
    // true. Otherwise both ends of the range count as inside.
    if (!m_currentStreamId.isValid())
        return true;
    return chapterIndex == m_currentStreamId.chapterIndex && startOffsetInChapter <= m_currentStreamId.startOffsetInChapter
           && m_currentStreamId.startOffsetInChapter <= endOffsetInChapter;
}

void TtsController::updateTtsSentenceHighlight()
{
    if (!m_currentStreamId.isValid())
        return;
    const auto it = m_paragraphsByChapterIndex.constFind(m_currentStreamId.chapterIndex);
    if (it == m_paragraphsByChapterIndex.constEnd())
        return;
    const auto sentence = it->findSentenceStartEndOffsetForOffset(m_currentStreamId.startOffsetInChapter);
    emit sentenceHighlightRequested(m_currentStreamId.chapterIndex, sentence.first, sentence.second);
}

void TtsController::resumePlayer()
{
    // A held sentence goes first: it has not been handed to the player, so resuming the player
    // would not bring it out.
    m_pauseAsked = false;
    if (playHeldSentence())
        return;
    if (m_playerId.playerId != -1)
        MediaStore::instance()->resume(m_playerId);
    else
        qWarning() << "TTS controller: player id is invalid";
}

// ---------------------------------------------------------------- reading

bool TtsController::holdNextSentence()
{
    // Remembered even when the answer is false. If the player reaches the sentence's end before
    // the pause takes effect, onPlayerStateChanged() uses this flag to hold the next sentence.
    m_pauseAsked = true;
    if (!m_waitingForStreamId.isValid())
        return false;
    qDebug() << "TTS: paused while waiting for" << m_waitingForStreamId << "- held";
    // The awaited stream becomes the held one while its request stays pending. Audio that arrives
    // meanwhile is cached, but it no longer matches the awaited id and so does not start to play.
    m_heldStreamId = m_waitingForStreamId;
    setWaitingForStreamId(invalidStream);
    return true;
}

bool TtsController::playHeldSentence()
{
    if (!m_heldStreamId.isValid())
        return false;
    const StreamId held = std::exchange(m_heldStreamId, invalidStream);
    m_pauseAsked = false;
    // If the audio has arrived by now it plays from the cache; if not, startPlayStream() goes back
    // to waiting for it.
    startPlayStream(held);
    return true;
}

void TtsController::startPlaying(int chapterIndex, int startOffset, VoiceMetaData voiceMetadata)
{
    // Getting here means a chapter with text was found or a new start was asked for, so the run of
    // empty chapters is over.
    m_emptyChaptersInARow = 0;
    if (!m_holdingOn)
        m_heldStreamId = invalidStream;
    // Speech cached or requested for other voice parameters must not be mixed into the new
    // reading. The cancel has to come first: it needs the old voice to find the engine and the
    // pending set to know what to cancel.
    if (!m_voiceMetadata.areVoiceParametersEqual(voiceMetadata)) {
        cancelPendingOn(engineForVoice(m_voiceMetadata));
        m_ttsDataCache.clear();
        m_pendingRequests.clear();
        m_issuedRequestIds.clear();
        setWaitingForStreamId(invalidStream);
    }
    m_voiceMetadata = voiceMetadata;
    qDebug() << "Starting TTS playback. Chapter index:" << chapterIndex << "Start offset:" << startOffset
             << "voiceMetadata: " << voiceMetadata;

    const auto it = m_paragraphsByChapterIndex.constFind(chapterIndex);
    if (it == m_paragraphsByChapterIndex.constEnd()) {
        qWarning() << "Chapter index not found in paragraphs by chapter index: " << chapterIndex;
        emit errorOccurred(tr("Chapter text not ready for tts playback: %1").arg(chapterIndex));
        return;
    }
    const ParagraphData paragraph = *it;
    // A chapter without sentences is passed over in favour of the next one whose text is already
    // here. If chapters 3 and 4 are empty and 5 has text, reading starts at the first sentence of
    // 5. The search ends at a chapter that is narrated or has no text stored yet. The nested call
    // does not come back into this branch, because its chapter has sentences.
    if (paragraph.sentenceOffsets().isEmpty()) {
        for (int next = chapterIndex + 1;; ++next) {
            const auto nextIt = m_paragraphsByChapterIndex.constFind(next);
            if (nextIt == m_paragraphsByChapterIndex.constEnd() || m_narratedChapters.contains(next))
                break;
            if (!nextIt->sentenceOffsets().isEmpty()) {
                startPlaying(next, nextIt->sentenceOffsets().first(), voiceMetadata);
                return;
            }
        }
        qWarning() << "No text to read in chapter index:" << chapterIndex;
        emit errorOccurred(tr("There's no text to read aloud here."));
        return;
    }
    // A start before the first sentence is moved up to it: 0 becomes 12 when the text begins at
    // 12. A start inside a sentence is kept, so reading begins there and the offset becomes part
    // of the stream's key.
    const int offset = std::max(startOffset, paragraph.sentenceOffsets().first());
    const auto sentence = paragraph.findSentenceStartEndOffsetForOffset(offset);
    const StreamId stream{m_localBookId, chapterIndex, offset};
    if (m_ttsDataCache.contains(stream) || m_pendingRequests.contains(stream)) {
        startPlayStream(stream);
        return;
    }
    // The stream returned may belong to a later sentence than the one asked for, if that had
    // nothing to speak. An invalid one means that nothing was requested, and playback is left as
    // it is.
    const StreamId next = enqueueSynthesisForNextValidSentence(m_localBookId, chapterIndex, paragraph, sentence, offset);
    if (next.isValid())
        startPlayStream(next);
}

// Walks forward from sliceStart until it meets text that can be spoken, and answers with that
// sentence's stream. A stream already cached or pending is returned without a new request, so a
// sentence is not synthesized twice. The answer is invalid when the chapter runs out or the voice
// has no engine.
StreamId TtsController::enqueueSynthesisForNextValidSentence(int localBookId, int chapterIndex,
                                                             const ParagraphData &paragraphData,
                                                             std::pair<int, int> sentence, int sliceStart)
{
    while (true) {
        // The sentence's end offset is its last character, so the slice runs
        // through it: an exclusive end would drop the last letter of a
        // sentence without closing punctuation.
        const QString candidate =
            paragraphData.plainText().mid(sliceStart, std::max(0, sentence.second + 1 - sliceStart)).trimmed();
        if (!candidate.isEmpty() && hasLetterOrNumber(candidate)) {
            const StreamId stream{localBookId, chapterIndex, sliceStart};
            if (m_ttsDataCache.contains(stream) || m_pendingRequests.contains(stream))
                return stream;
            m_voiceMetadata.text = candidate;
            TtsRequestParams params;
            params.localBookId = localBookId;
            params.chapterIndex = chapterIndex;
            params.startOffsetInChapter = sliceStart;
            params.requestId = nextRequestId++;
            params.voiceMetadata = m_voiceMetadata;
            // False when reading starts inside a sentence: with a sentence from 40 and a slice
            // from 52, just the rest of it is sent.
            params.isFullSentence = sliceStart == sentence.first;
            ITtsEngine *engine = engineForVoice(m_voiceMetadata);
            if (!engine) {
                qWarning() << "Voice metadata does not contain provider field";
                return invalidStream;
            }
            // Both ids are recorded before the engine is called. An answer delivered during the
            // call would otherwise be dropped as unknown.
            m_pendingRequests.add(stream, params.requestId);
            m_issuedRequestIds.insert(params.requestId);
            engine->synthesizeAsync(params);
            return stream;
        }
        qDebug() << "Sentence not alphanumeric or empty, skipping to next. sliceStart:" << sliceStart;
        const auto next = paragraphData.findNextSentenceStartEndOffsetForOffset(sliceStart);
        if (next.first == -1 || isChapterEnd(paragraphData, next)) {
            qWarning() << "No valid sentence found for synthesis, end of chapter reached";
            return invalidStream;
        }
        sentence = next;
        // From the second round on the slice begins where its sentence does, so a skipped part
        // affects just the first one.
        sliceStart = next.first;
        const StreamId stream{localBookId, chapterIndex, sliceStart};
        if (m_ttsDataCache.contains(stream) || m_pendingRequests.contains(stream))
            return stream;
    }
}

// Trims sentences far behind the current one and requests at most one sentence after streamId. A
// finished answer calls this again with its own stream, so requests follow one another. At the
// cache's tail the chain stops once the cache holds more than preloadCount sentences and at least
// preloadCount of them lie after the current one.
void TtsController::clearOldCacheAndPreloadNextSentences(const StreamId &streamId)
{
    qDebug() << "clearOldCacheAndPreloadNextSentences." << streamId << m_currentStreamId << m_waitingForStreamId;
    if (!m_ttsDataCache.isEmpty()) {
        const StreamId first = m_ttsDataCache.firstKey();
        const StreamId last = m_ttsDataCache.lastKey();
        // The cache is ordered by stream, so comparing with its first and last key tells whether
        // reading went back, runs on at the tail, or fills a gap in between. Trimming is done just
        // at the tail.
        if (streamId < first) {
            qDebug() << "streamId about to load at head, user rewinding: " << streamId << "   lastIt.key(): " << last;
        } else if (streamId >= last) {
            if (m_ttsDataCache.size() > preloadCount) {
                const auto current = m_ttsDataCache.find(m_currentStreamId);
                if (current == m_ttsDataCache.end()) {
                    qWarning() << "m_currentStreamId not found in cache: " << m_currentStreamId;
                } else {
                    const auto n = std::distance(m_ttsDataCache.begin(), current);
                    // n is how many cached sentences lie before the current one. With 5 of them
                    // and a preloadCount of 2, the first 3 are erased and the nearest 2 stay for
                    // stepping back.
                    if (n > preloadCount) {
                        for (auto i = n - preloadCount; i > 0; --i)
                            m_ttsDataCache.erase(m_ttsDataCache.begin());
                    }
                }
                int ahead = 0;
                for (auto it = m_ttsDataCache.upperBound(m_currentStreamId); it != m_ttsDataCache.end(); ++it)
                    ++ahead;
                if (ahead >= preloadCount)
                    return;
            }
        } else {
            qDebug() << "Loading into the missed offset: " << streamId;
        }
    }

    const auto it = m_paragraphsByChapterIndex.constFind(streamId.chapterIndex);
    if (it == m_paragraphsByChapterIndex.constEnd()) {
        qWarning() << "Chapter not found in paragraphs by chapter index: " << streamId.chapterIndex;
        return;
    }
    const ParagraphData paragraph = *it;
    const auto next = paragraph.findNextSentenceStartEndOffsetForOffset(streamId.startOffsetInChapter);
    // Preloading stops at the chapter's end; crossing into the next chapter is left to
    // playNextSentence().
    if (paragraph.sentenceOffsets().isEmpty() || isChapterEnd(paragraph, next)) {
        qDebug() << "End of chapter reached";
        return;
    }
    if (next.first == -1) {
        qWarning() << "Sentence start end offset not found for streamId: " << streamId;
        return;
    }
    qDebug() << "next offset: " << next.first << "    currentOffset: " << streamId.startOffsetInChapter;
    const StreamId nextStream{streamId.localBookId, streamId.chapterIndex, next.first};
    if (!m_ttsDataCache.contains(nextStream) && !m_pendingRequests.contains(nextStream))
        enqueueSynthesisForNextValidSentence(streamId.localBookId, streamId.chapterIndex, paragraph, next, next.first);
}

// Makes a stream the one being read. Any earlier wait is given up first, then the stream is held,
// left alone if it is already current, awaited if its audio is missing, or played from the cache.
// onTtsDataReceived() calls this again when the first audio of an awaited stream arrives.
void TtsController::startPlayStream(const StreamId &streamId)
{
    setWaitingForStreamId(invalidStream);
    if (m_holdingOn) {
        qDebug() << "TTS: paused as a sentence ended; the next," << streamId << "- held";
        m_heldStreamId = streamId;
        return;
    }
    m_heldStreamId = invalidStream;
    qDebug() << "Stopping current TTS and playing new one. Stream ID:" << streamId << " m_currentStreamId: "
             << m_currentStreamId;
    if (streamId == m_currentStreamId)
        return;
    MediaStore *store = MediaStore::instance();
    // The old sentence is silenced even if the new one still has to be synthesized, so it does not
    // go on sounding during the wait.
    if (m_playerId.playerId != -1)
        store->stop(m_playerId);
    const auto it = m_ttsDataCache.constFind(streamId);
    if (it == m_ttsDataCache.constEnd()) {
        qDebug() << "TTS data not found in cache for streamId: " << streamId << "   waiting for stream";
        setWaitingForStreamId(streamId);
        return;
    }
    TtsSentenceData &data = **it;
    if (data.pcmChunks.isEmpty()) {
        qWarning() << "TTS data for streamId has no PCM chunks: " << streamId;
        store->markTtsStreamEnded(m_playerId, streamId);
        return;
    }
    QList<int> wordEndTimeOffsets = data.startEndOffsetsByEndPlaybackTimeMs.keys();
    // Without word times a single mark of -1 is passed, so the store does not get an empty list.
    if (wordEndTimeOffsets.isEmpty())
        wordEndTimeOffsets = {-1};
    data.lastSentChunkIndex = 0;
    qDebug() << "about to startPlayingTts: streamId: " << streamId << "    wordEndTimeOffsets: "
             << wordEndTimeOffsets;
    std::optional<float> speed;
    if (const auto custom = m_voiceMetadata.customSpeedIfAllowed())
        speed = float(*custom);
    store->startPlayingTts(m_playerId, streamId, wordEndTimeOffsets, data.pcmChunks.first(), data.sampleRate, speed);
    // Chunks cached before playback go over in one piece, and the index of the last one sent is
    // kept. With three chunks the first starts the player, the other two are joined and the index
    // ends at 2; a chunk arriving later is number 3 and is sent by onTtsDataReceived().
    QByteArray rest;
    for (int i = 1; i < data.pcmChunks.size(); ++i) {
        rest += data.pcmChunks.at(i);
        data.lastSentChunkIndex = i;
    }
    if (!rest.isEmpty())
        store->appendTtsData(m_playerId, streamId, rest);
    // The end is marked after the last chunk, since a PcmStream ignores audio appended once it has
    // ended.
    if (data.isFinished)
        store->markTtsStreamEnded(m_playerId, streamId);
    m_currentStreamId = streamId;
}

void TtsController::onTtsDataReceived(RemoteTtsDataEntry entry)
{
    // Drops answers meant for another controller as well as late ones whose request was removed by
    // a stop or a voice change.
    if (!m_pendingRequests.requestIds.contains(entry.requestId))
        return;
    const StreamId stream{entry.localBookId, entry.chapterIndex, entry.startOffset};
    // A failure comes before the rate test: the local voice reports its
    // failures with no rate at all.
    if (entry.hasError) {
        // Chunks received before the failure go too, so a later visit to this sentence requests it
        // afresh instead of finding a fragment.
        m_ttsDataCache.remove(stream);
        m_pendingRequests.remove(stream, entry.requestId);
        // One broken answer is skipped; a run of them (the voice or the
        // service failing) stops reading with a word to the reader.
        if (++m_failedSentencesInARow >= maxFailedSentencesInARow) {
            qWarning() << "TTS: speech failed for" << m_failedSentencesInARow << "sentences in a row, stopping";
            stopPlayerAndClearCachesAndRequests();
            emit errorOccurred(tr("Reading aloud stopped: the voice failed to read several sentences in a row."));
            return;
        }
        if (stream == m_waitingForStreamId) {
            // Nothing will ever arrive for it: read on from the next sentence.
            setWaitingForStreamId(invalidStream);
            playNextSentence(stream, true);
        } else {
            // The failed sentence was being prepared ahead, so reading goes on undisturbed and
            // preloading moves on to the sentence after it.
            clearOldCacheAndPreloadNextSentences(stream);
        }
        return;
    }
    if (entry.sampleRate <= 0)
        return;

    auto it = m_ttsDataCache.find(stream);
    if (it == m_ttsDataCache.end()) {
        auto data = std::make_shared<TtsSentenceData>(stream);
        data->sampleRate = entry.sampleRate;
        // Word times are taken from the answer that creates the cache entry; later answers for the
        // same stream add just audio.
        if (!entry.wordStartEndOffsetsInChapterCoords.isEmpty()) {
            data->startEndOffsetsByEndPlaybackTimeMs = entry.startEndOffsetsByEndPlaybackTimeMs;
            emit wordOffsetsChunkReady(entry.chapterIndex, entry.wordStartEndOffsetsInChapterCoords);
        }
        it = m_ttsDataCache.insert(stream, data);
    }
    const std::shared_ptr<TtsSentenceData> data = *it;
    if (!entry.audioData.isEmpty()) {
        data->pcmChunks.append(entry.audioData);
        // Any audio ends the run of failures, so the limit applies to failures with no success
        // between them.
        m_failedSentencesInARow = 0;
    }
    if (entry.isFinished) {
        data->isFinished = true;
        m_pendingRequests.remove(stream, entry.requestId);
    }
    MediaStore *store = MediaStore::instance();
    // Either the whole cached sentence is started, this chunk included, or the chunk is added to
    // the one playing. Doing both would send it twice.
    if (stream == m_waitingForStreamId && !data->pcmChunks.isEmpty()) {
        startPlayStream(stream);
    } else if (stream == m_currentStreamId && !entry.audioData.isEmpty()) {
        ++data->lastSentChunkIndex;
        if (data->lastSentChunkIndex < data->pcmChunks.size())
            store->appendTtsData(m_playerId, stream, data->pcmChunks.at(data->lastSentChunkIndex));
    }
    if (entry.isFinished) {
        if (m_playerId.playerId != -1 && stream == m_currentStreamId)
            store->markTtsStreamEnded(m_playerId, stream);
        // A finished answer triggers the next request, which keeps preloading going while the
        // current sentence plays.
        clearOldCacheAndPreloadNextSentences(stream);
    }
}

void TtsController::onTtsError(const StreamId &streamId, int requestId, const QString &errorMessage)
{
    // A late error of a request cancelled since (or of another controller's)
    // must not stop what is being read now.
    if (!m_issuedRequestIds.contains(requestId))
        return;
    qWarning() << "TTS error received: " << errorMessage << " for streamId: " << streamId
               << " requestId: " << requestId;
    // Everything is cleared before the signal goes out, so a receiver that starts reading again at
    // once does not have its new request wiped.
    stopPlayerAndClearCachesAndRequests();
    emit errorOccurred(errorMessage);
}

void TtsController::playNextSentence()
{
    if (m_currentStreamId.isValid())
        playNextSentence(m_currentStreamId, true);
    else
        qWarning() << "playNextSentence. currentStreamId is not valid";
}

void TtsController::playPreviousSentence()
{
    if (m_currentStreamId.isValid())
        playNextSentence(m_currentStreamId, false);
    else
        qWarning() << "playPreviousSentence. currentStreamId is not valid";
}

// Steps from the given stream to its neighbour and starts it with the current voice. Going
// forward, the closing offset is not taken for a sentence, so after the last real one the step
// leads into the next chapter. Going back from the first sentence leads into the chapter before.
void TtsController::playNextSentence(const StreamId &streamId, bool isForward)
{
    qDebug() << "playNextSentence to : " << streamId;
    const auto it = m_paragraphsByChapterIndex.constFind(streamId.chapterIndex);
    if (it == m_paragraphsByChapterIndex.constEnd()) {
        qWarning() << "no paragraph data for chapter index: " << streamId.chapterIndex;
        return;
    }
    const ParagraphData paragraph = *it;
    const auto sentence = isForward ? paragraph.findNextSentenceStartEndOffsetForOffset(streamId.startOffsetInChapter)
                                    : paragraph.findPreviousSentenceStartEndOffsetForOffset(streamId.startOffsetInChapter);
    if (sentence.first != -1 && (!isForward || !isChapterEnd(paragraph, sentence))) {
        startPlaying(streamId.chapterIndex, sentence.first, m_voiceMetadata);
        return;
    }
    qDebug() << "Sentence start end offset not found for streamId: " << streamId
             << (isForward ? "going on into the next chapter" : "going back into the chapter before");
    if (isForward)
        goOnToChapter(streamId.chapterIndex + 1, true);
    else
        goOnToChapter(streamId.chapterIndex - 1, false);
}

// Looks for text in the given direction, chapter by chapter, and ends in one of several ways: it
// starts reading, asks for a chapter whose text is not here yet, reports a narrated chapter, or
// gives up quietly before chapter 0 or after too many empty chapters.
void TtsController::goOnToChapter(int chapterIndex, bool isForward)
{
    if (chapterIndex < 0)
        return;
    while (!m_narratedChapters.contains(chapterIndex)) {
        const auto it = m_paragraphsByChapterIndex.constFind(chapterIndex);
        if (it == m_paragraphsByChapterIndex.constEnd()) {
            qDebug() << "Chapter not found in paragraphs by chapter index: " << chapterIndex;
            emit newChapterIndexRequested(chapterIndex, isForward);
            return;
        }
        const QList<int> &starts = it->sentenceOffsets();
        if (isForward && !starts.isEmpty()) {
            startPlaying(chapterIndex, starts.first(), m_voiceMetadata);
            return;
        }
        // Going back starts at the chapter's last sentence, which is the last but one offset: of
        // 0, 40 and 95 it is 40, as 95 just marks the end.
        if (!isForward && starts.size() >= 2) {
            startPlaying(chapterIndex, starts.at(starts.size() - 2), m_voiceMetadata);
            return;
        }
        // The count is a member because the walk may break off to ask for a chapter and be taken
        // up again later; a local count would start over each time.
        if (++m_emptyChaptersInARow >= maxEmptyChaptersInARow) {
            qDebug() << "No text to read in" << m_emptyChaptersInARow << "chapters in a row, up to:" << chapterIndex;
            m_emptyChaptersInARow = 0;
            return;
        }
        qDebug() << "No text to read in chapter index:" << chapterIndex << (isForward ? "going on" : "going back");
        chapterIndex += isForward ? 1 : -1;
        if (chapterIndex < 0)
            return;
    }
    emit narratedChapterReached(chapterIndex, isForward);
}

// Takes on new voice settings in the middle of reading. The player is not stopped; when the cache
// has to go, the sentence after the current one is requested with the new settings.
void TtsController::handleVoiceParametersChanges(VoiceMetaData voiceMetadata)
{
    const VoiceMetaData previous = m_voiceMetadata;
    m_voiceMetadata = voiceMetadata;
    // For this provider, a change that leaves voice and language alone keeps the cached audio.
    // Custom speed is handed to the player in startPlayStream(), so a new speed applies from the
    // next sentence started.
    if (previous.voice == voiceMetadata.voice && previous.languageCode == voiceMetadata.languageCode
        && previous.providerName == voiceMetadata.providerName
        && voiceMetadata.providerName == QLatin1String("supertonic"))
        return;
    // The pending requests were made to the previous voice's engine, so they are cancelled there
    // and not on the new one.
    cancelPendingOn(engineForVoice(previous));
    m_ttsDataCache.clear();
    setWaitingForStreamId(invalidStream);
    m_pendingRequests.clear();
    m_issuedRequestIds.clear();
    m_failedSentencesInARow = 0;
    if (m_currentStreamId.isValid())
        clearOldCacheAndPreloadNextSentences(m_currentStreamId);
}

// Brings the controller back to its idle state, keeping the voice, the chapter texts and the
// player id. Requests are cancelled while the pending set still lists them. Once the ids are
// cleared, answers still on their way are ignored by onTtsDataReceived() and onTtsError().
void TtsController::stopPlayerAndClearCachesAndRequests()
{
    m_emptyChaptersInARow = 0;
    m_failedSentencesInARow = 0;
    if (m_playerId.playerId != -1)
        MediaStore::instance()->stop(m_playerId);
    cancelPendingOn(engineForVoice(m_voiceMetadata));
    m_ttsDataCache.clear();
    setWaitingForStreamId(invalidStream);
    m_currentStreamId = invalidStream;
    m_heldStreamId = invalidStream;
    m_pauseAsked = false;
    m_pendingRequests.clear();
    m_issuedRequestIds.clear();
}
