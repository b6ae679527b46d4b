/*
 * Declares the store that hands out player handles, takes playback requests for them and reports
 * back through signals that carry the handle. A client gets a handle from createPlayerId, starts
 * clips or speech on it and gives it back with releasePlayer; the player behind it is made by the
 * first start. For streamed previews the order is expectTtsPreview, then playTtsPreview with the
 * first chunk, then further chunks and an empty one to finish.
 */
#pragma once

#include "playeridtype.h"
#include "smilchapterentry.h"
#include "streamid.h"

#include <QtCore/qhash.h>
#include <QtCore/qmap.h>
#include <QtCore/qobject.h>
#include <QtCore/qset.h>
#include <QtCore/qvariantmap.h>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class MediaPlayer;
class QJSEngine;
class QQmlEngine;
class QTimer;

// What a voice player was playing when its state changed.
struct PlayerStateEventData
{
    // Empty when the voice player has no current stream.
    std::optional<StreamId> streamId;
};

// The one object through which the program makes sound. Clients hold handles
// and never players; every signal names the handle it concerns.
class MediaStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(PlayerIdType invalidPlayerId READ invalidPlayerId CONSTANT FINAL)
    Q_PROPERTY(QString pendingTtsPreview READ pendingTtsPreview NOTIFY pendingTtsPreviewChanged FINAL)

public:
    // EndReached is kept apart from Stopped: it means that the media ran out, and isStopped is
    // false for it.
    enum PlayerState { Playing = 0, Paused = 1, EndReached = 2, Stopped = 3 };
    Q_ENUM(PlayerState)

    ~MediaStore() override;

    // The same object serves C++ and QML, as create returns it to the engine.
    static MediaStore *instance();
    static MediaStore *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE PlayerIdType createPlayerId();
    // The value -1 is the invalid handle; createPlayerId starts at 0.
    Q_INVOKABLE PlayerIdType invalidPlayerId() const { return PlayerIdType(-1); }
    Q_INVOKABLE void releasePlayer(PlayerIdType playerIndex);
    Q_INVOKABLE void playMediaWithParams(PlayerIdType playerIndex, QVariantMap epubMetaData, SmilChapterEntry entry,
                                         bool resetPlayerToClipStart);
    Q_INVOKABLE void startPlayingTts(PlayerIdType playerIndex, StreamId streamId, QList<int> wordEndTimeOffsets,
                                     QByteArray pcmData, int sampleRate, std::optional<float> speed);
    Q_INVOKABLE void startPlayingTts(PlayerIdType playerIndex, StreamId streamId, QList<int> wordEndTimeOffsets,
                                     QByteArray pcmData, int sampleRate);
    Q_INVOKABLE void startPlayingTts(PlayerIdType playerIndex, StreamId streamId, QList<int> wordEndTimeOffsets,
                                     QByteArray pcmData);
    // Needs a player made by startPlayingTts on the same handle.
    Q_INVOKABLE void appendTtsData(PlayerIdType playerIndex, StreamId streamId, QByteArray pcmData);
    // Ignored unless the id is that of the stream last started on this handle with
    // startPlayingTts.
    Q_INVOKABLE void markTtsStreamEnded(PlayerIdType playerIndex, StreamId streamId);
    // Replaces the running preview; an empty id just cancels it.
    Q_INVOKABLE void expectTtsPreview(QString previewId);
    Q_INVOKABLE void playTtsPreview(QString previewId, QByteArray audioData, bool isFirstChunk);
    Q_INVOKABLE void playTtsPreviewUrl(QString previewUrl);
    Q_INVOKABLE void playTtsPreviewPcm(QString previewId, QByteArray pcmData, int sampleRate);
    Q_INVOKABLE void stopTtsPreview();
    Q_INVOKABLE bool isPaused(PlayerIdType playerIndex) const;
    Q_INVOKABLE bool isStopped(PlayerIdType playerIndex) const;
    Q_INVOKABLE bool isPlaying(PlayerIdType playerIndex) const;
    Q_INVOKABLE bool hasValidSmilForPlayer(PlayerIdType playerIndex) const;
    Q_INVOKABLE void resume(PlayerIdType playerIndex);
    Q_INVOKABLE void pause(PlayerIdType playerIndex);
    Q_INVOKABLE void stop(PlayerIdType playerIndex);
    Q_INVOKABLE SmilChapterEntry smilEntryForPlayer(PlayerIdType playerIndex) const;

    StreamId streamIdForPlayer(PlayerIdType playerIndex) const;
    QString pendingTtsPreview() const { return m_pendingTtsPreview; }

    // For tests and diagnostics: the handle's player, or null.
    MediaPlayer *playerForId(PlayerIdType playerIndex) const { return m_players.value(playerIndex); }
    // The invalid handle while no preview has a player.
    PlayerIdType previewPlayerId() const { return m_playerIdByVoicePreviewId.first; }
    // Released players that still wait for deletion are not counted.
    int playerCount() const { return int(m_players.size()); }
    bool hasRecordsFor(PlayerIdType playerIndex) const;

    // Deletes every player at once; the application is going away.
    void releaseAllPlayers();

signals:
    void playerPaused(PlayerIdType playerId);
    // The entry is a default one when the handle has no clip, as with speech.
    void playerPlaying(PlayerIdType playerId, SmilChapterEntry entry);
    void playerStopped(PlayerIdType playerId);
    void playerPlaybackTimeChanged(PlayerIdType playerId, qlonglong timeMs);
    void playerErrorOccurred(PlayerIdType playerId);
    // Emitted for each change a player reports, and the source of the three simpler signals above.
    // For EndReached none of those follows. The event data is null unless the player is a
    // TtsVoicePlayer.
    void playerStateChanged(PlayerIdType playerId, MediaStore::PlayerState state, qlonglong playbackTimeMs,
                            std::shared_ptr<PlayerStateEventData> eventData = {});
    // Comes when the player is really deleted, which after releasePlayer is a later turn of the
    // event loop.
    void playerDestroyed(PlayerIdType playerId);
    // At most once for each playMediaWithParams call.
    void playerClipEndReached(PlayerIdType playerId, SmilChapterEntry entry);
    // Carries the last word offset passed, or 0 before the first, and can repeat the same value.
    void playerTtsTimeMarkReached(PlayerIdType playerId, int ttsEndTimeOffset);
    void pendingTtsPreviewChanged();

private:
    struct TtsStreamRecord
    {
        StreamId streamId;
        // In milliseconds of playback time and ascending, as they are searched with a binary
        // search.
        QList<int> wordEndTimeOffsets;
        int sampleRate = 48000;
    };

    // Private, so that instance() is the only way to get a store.
    explicit MediaStore(QObject *parent = nullptr);

    // Defined in the source file, so it can only be instantiated there.
    template<typename T, typename... Args>
    T *playerFor(PlayerIdType id, Args &&...args);
    void connectPlayer(MediaPlayer *player, PlayerIdType id);
    static std::shared_ptr<PlayerStateEventData> stateEventDataFor(MediaPlayer *player);

    void onPlayerStateChanged(PlayerIdType playerId, MediaStore::PlayerState state, qlonglong playbackTimeMs,
                              std::shared_ptr<PlayerStateEventData> eventData);
    void onPlayerPlaybackTimeChanged(PlayerIdType playerId, qlonglong timeMs);
    void onPlayerDestroyed(PlayerIdType playerId);
    void onPlayerErrorOccurred(PlayerIdType playerId);

    void armMarkTimer(PlayerIdType playerId, qint64 nowMs, const SmilChapterEntry &entry, std::optional<int> mark);
    void notifyClipEndOnce(PlayerIdType playerId, const SmilChapterEntry &entry);
    void stopMarkTimer(PlayerIdType playerId);
    void setPendingTtsPreview(const QString &previewId);
    void releasePreviewPlayer();
    void startNewPreviewPlayer();

    // The pointers do not own: players are children of the store. The handle type is a key in
    // hashed and sorted containers alike, so it needs a hash, equality and an order.
    QHash<PlayerIdType, MediaPlayer *> m_players;
    // Last state reported, kept after a release until the player is destroyed.
    QMap<PlayerIdType, PlayerState> m_playerStates;
    QMap<PlayerIdType, SmilChapterEntry> m_smilEntries;
    // Handles whose current clip has already reported its end.
    QSet<PlayerIdType> m_clipEndNotified;
    // One reusable single-shot timer for each handle, also a child of the store.
    QMap<PlayerIdType, QTimer *> m_markTimers;
    QMap<PlayerIdType, TtsStreamRecord> m_ttsStreams;
    // The preview's handle and id, set and cleared together; -1 and an empty id mean none.
    std::pair<PlayerIdType, QString> m_playerIdByVoicePreviewId{PlayerIdType(-1), QString()};
    // The preview being waited for, from its announcement until it is heard or called off.
    QString m_pendingTtsPreview;
    int m_nextPlayerId = 0;
};

Q_DECLARE_METATYPE(std::shared_ptr<PlayerStateEventData>)
Q_DECLARE_METATYPE(std::optional<float>)
