#pragma once

#include "mediastore.h"
#include "paragraphdata.h"
#include "remotettsdataentry.h"
#include "streamid.h"
#include "voicemetadata.h"

#include <QtCore/qlist.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qset.h>
#include <QtCore/qtimer.h>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <utility>

class ITtsEngine;

// Reads a book aloud one sentence at a time: asks the voice's engine for the
// sentences ahead, plays them on its own media-store handle as they arrive,
// and tells the reader which sentence and word to highlight.
class TtsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int localBookId READ localBookId WRITE setLocalBookId NOTIFY localBookIdChanged REQUIRED FINAL)
    Q_PROPERTY(PlayerIdType playerId READ playerId NOTIFY playerIdChanged FINAL)
    Q_PROPERTY(bool synthInProgress READ synthInProgress NOTIFY synthInProgressChanged FINAL)
    Q_PROPERTY(QList<int> narratedChapters READ narratedChapters WRITE setNarratedChapters NOTIFY
                   narratedChaptersChanged FINAL)

public:
    struct TtsSentenceData
    {
        explicit TtsSentenceData(const StreamId &id)
            : streamId(id)
        {
        }
        QMap<int, std::pair<int, int>> startEndOffsetsByEndPlaybackTimeMs;
        QList<QByteArray> pcmChunks;
        int lastSentChunkIndex = 0;
        bool isFinished = false;
        StreamId streamId;
        int sampleRate = 48000;
    };

    struct PendingTtsRequests
    {
        QSet<int> requestIds;
        QSet<StreamId> streamIds;
        void add(const StreamId &streamId, int requestId)
        {
            streamIds.insert(streamId);
            requestIds.insert(requestId);
        }
        bool contains(const StreamId &streamId) const { return streamIds.contains(streamId); }
        void remove(const StreamId &streamId, int requestId)
        {
            streamIds.remove(streamId);
            requestIds.remove(requestId);
        }
        void clear()
        {
            streamIds.clear();
            requestIds.clear();
        }
    };

    static constexpr int preloadCount = 4;
    static constexpr int slowSynthesisMs = 5000;
    static constexpr int maxEmptyChaptersInARow = 100;
    // Sentences whose speech failed one after another before reading stops
    // and says so, rather than skipping on in silence.
    static constexpr int maxFailedSentencesInARow = 3;

    explicit TtsController(QObject *parent = nullptr);
    ~TtsController() override;

    int localBookId() const { return m_localBookId; }
    void setLocalBookId(int id);
    PlayerIdType playerId() const { return m_playerId; }
    bool synthInProgress() const { return m_waitingForStreamId.isValid(); }
    QList<int> narratedChapters() const { return m_narratedChapters; }
    void setNarratedChapters(const QList<int> &chapters);

    Q_INVOKABLE void setParagraphsForChapter(int chapterIndex, ParagraphData paragraphData);
    Q_INVOKABLE bool hasParagraphDataForChapter(int chapterIndex) const;
    Q_INVOKABLE void clearParagraphsForChapterIndex(int chapterIndex);
    Q_INVOKABLE bool isCurrentTtsPlaybackInRange(int chapterIndex, int startOffsetInChapter, int endOffsetInChapter);
    Q_INVOKABLE void startPlaying(int chapterIndex, int startOffset, VoiceMetaData voiceMetadata);
    // Reading on after a pause: the held sentence, if one is, else the player.
    Q_INVOKABLE void resumePlayer();
    Q_INVOKABLE void handleVoiceParametersChanges(VoiceMetaData voiceMetadata);
    Q_INVOKABLE void playPreviousSentence();
    Q_INVOKABLE void playNextSentence();
    Q_INVOKABLE void goOnToChapter(int chapterIndex, bool isForward);
    Q_INVOKABLE void stopPlayerAndClearCachesAndRequests();
    Q_INVOKABLE bool isPlaying() const;
    Q_INVOKABLE bool isPausedOrPlaying() const;
    Q_INVOKABLE int currentChapterIndex() const;
    Q_INVOKABLE void updateTtsSentenceHighlight();
    // Pause pressed. The sentence the voice waits for (the player is
    // stopped between two), or the next one should the sentence playing end
    // before the player takes the pause, is held: kept as it comes and not
    // played when it does. Answers whether one was waited for.
    Q_INVOKABLE bool holdNextSentence();
    Q_INVOKABLE bool holdsSentence() const { return m_heldStreamId.isValid(); }
    // Reading on from the held sentence (played, or waited for again);
    // answers whether one was held.
    Q_INVOKABLE bool playHeldSentence();

    // Native members, public for the reader's native controllers and tests.
    void startPlayStream(const StreamId &streamId);
    StreamId enqueueSynthesisForNextValidSentence(int localBookId, int chapterIndex,
                                                  const ParagraphData &paragraphData, std::pair<int, int> sentence,
                                                  int sliceStart);
    void clearOldCacheAndPreloadNextSentences(const StreamId &streamId);
    void playNextSentence(const StreamId &streamId, bool isForward);
    StreamId currentStreamId() const { return m_currentStreamId; }
    StreamId waitingForStreamId() const { return m_waitingForStreamId; }
    StreamId heldStreamId() const { return m_heldStreamId; }
    QList<StreamId> cachedStreamIds() const { return m_ttsDataCache.keys(); }
    const PendingTtsRequests &pendingRequests() const { return m_pendingRequests; }
    VoiceMetaData voiceMetadata() const { return m_voiceMetadata; }
    int wordHighlightInterval() const { return m_wordHighlightTimer.interval(); }
    bool wordHighlightTimerActive() const { return m_wordHighlightTimer.isActive(); }
    int lastHighlightedWordIndex() const { return m_lastHighlightedWordIndex; }
    QList<std::pair<int, int>> queuedWordHighlights() const { return m_queuedWordHighlights; }

signals:
    void errorOccurred(QString error);
    void sentenceHighlightRequested(int chapterIndex, int startOffset, int endOffset);
    void wordHighlightRequested(int chapterIndex, int startOffset, int endOffset);
    void wordOffsetsChunkReady(int chapterIndex, QList<std::pair<int, int>> wordStartEndOffsetsInChapterCoords);
    void localBookIdChanged();
    void newChapterIndexRequested(int chapterIndex, bool isForward);
    void paragraphsForChapterReady(int chapterIndex);
    void playerIdChanged();
    void narratedChaptersChanged();
    void narratedChapterReached(int chapterIndex, bool isForward);
    void synthInProgressChanged();
    void synthSlowdownDetected(StreamId streamId);

private slots:
    void onTtsDataReceived(RemoteTtsDataEntry entry);
    void onTtsError(const StreamId &streamId, int requestId, const QString &errorMessage);

private:
    ITtsEngine *engineForVoice(const VoiceMetaData &voice) const;
    void cancelPendingOn(ITtsEngine *engine);
    void setWaitingForStreamId(const StreamId &streamId);
    bool isChapterEnd(const ParagraphData &paragraph, std::pair<int, int> sentence) const;
    void clearTtsHighlights(int chapterIndex);
    void onSlowSynthesisTimeout();
    void onPlayerStateChanged(PlayerIdType playerId, MediaStore::PlayerState state, qlonglong playbackTimeMs,
                              std::shared_ptr<PlayerStateEventData> eventData);
    void onPlayerTtsTimeMarkReached(PlayerIdType playerId, int ttsEndTimeOffset);
    void onWordHighlightTimeout();

    QMap<int, ParagraphData> m_paragraphsByChapterIndex;
    QMap<StreamId, std::shared_ptr<TtsSentenceData>> m_ttsDataCache;
    PendingTtsRequests m_pendingRequests;
    // Every request sent since the last stop, change of voice or error: an
    // engine error only stops reading when it is about one of them.
    QSet<int> m_issuedRequestIds;
    VoiceMetaData m_voiceMetadata;
    StreamId m_waitingForStreamId{-1, -1, -1};
    StreamId m_currentStreamId{-1, -1, -1};
    StreamId m_heldStreamId{-1, -1, -1};
    // A pause was asked for and the player has not played since.
    bool m_pauseAsked = false;
    // The sentence after one that ended as the pause was asked for is being
    // found: it is held, not played.
    bool m_holdingOn = false;
    int m_localBookId = -1;
    QList<int> m_narratedChapters;
    int m_emptyChaptersInARow = 0;
    int m_failedSentencesInARow = 0;
    PlayerIdType m_playerId;
    QTimer m_slowSynthesisTimer;

    QTimer m_wordHighlightTimer;
    int m_lastHighlightedWordIndex = -1;
    QList<std::pair<int, int>> m_queuedWordHighlights;
    int m_wordHighlightChapter = -1;
};
