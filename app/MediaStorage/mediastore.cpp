/*
 * Gives each handle at most one player, made on first use, and speaks to clients only in handles.
 * A player's signal is recorded as state and re-emitted as playerStateChanged; the store is
 * connected to its own signals, and from them derives the simpler playing, paused and stopped
 * signals, the clip ends and the word marks. The maps are keyed by handle, and most entries
 * outlive releasePlayer until the player is really destroyed. Previews use a single slot of handle
 * and id, beside a pending id that has to be set before audio for that preview is accepted.
 */
#include "mediastore.h"

#include "mediaplayer.h"
#include "smilplayer.h"
#include "ttsplayer.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qdebug.h>
#include <QtCore/qtimer.h>
#include <QtQml/qqmlengine.h>

#include <algorithm>
#include <limits>

namespace {

// The log form of a stream id, without the spaces the debug stream would add.
QString streamText(const StreamId &id)
{
    // Chained arg() calls fill the lowest numbered placeholder left, so the order of these calls
    // has to match the order of the fields in the text.
    return QStringLiteral("StreamId(localBookId: %1, chapterIndex: %2, startOffsetInChapter: %3)")
        .arg(id.localBookId)
        .arg(id.chapterIndex)
        .arg(id.startOffsetInChapter);
}

} // namespace

MediaStore::MediaStore(QObject *parent)
    : QObject(parent)
{
    // Registered with the meta type system so that the signal arguments can also be carried by
    // queued connections and variants.
    qRegisterMetaType<PlayerIdType>();
    qRegisterMetaType<MediaStore::PlayerState>("MediaStore::PlayerState");
    qRegisterMetaType<std::shared_ptr<PlayerStateEventData>>();
    qRegisterMetaType<std::optional<float>>();
    qRegisterMetaType<SmilChapterEntry>();
    qRegisterMetaType<StreamId>();

    // The store's own reactions run before any other receiver sees these
    // signals, so its follow-up signals arrive first.
    connect(this, &MediaStore::playerPlaybackTimeChanged, this, &MediaStore::onPlayerPlaybackTimeChanged);
    connect(this, &MediaStore::playerStateChanged, this, &MediaStore::onPlayerStateChanged);
    connect(this, &MediaStore::playerDestroyed, this, &MediaStore::onPlayerDestroyed);
    connect(this, &MediaStore::playerErrorOccurred, this, &MediaStore::onPlayerErrorOccurred);
    // The store is a function-local static and can outlive the application object, but its players
    // should not. Destruction of the application is watched too, because aboutToQuit is only
    // emitted when an event loop ends; the second call then finds no players left.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, &MediaStore::releaseAllPlayers);
        connect(app, &QObject::destroyed, this, &MediaStore::releaseAllPlayers);
    }
}

MediaStore::~MediaStore()
{
    // Deleting a player runs the store's destroyed handlers, which write to the maps, so this has
    // to happen while the members still exist.
    releaseAllPlayers();
}

MediaStore *MediaStore::instance()
{
    static MediaStore store;
    return &store;
}

MediaStore *MediaStore::create(QQmlEngine *, QJSEngine *)
{
    MediaStore *store = instance();
    // The QML engine must not delete a static object, so ownership is pinned to C++ before the
    // pointer is handed over.
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

PlayerIdType MediaStore::createPlayerId()
{
    // Counts up from 0 and shares the counter with startNewPreviewPlayer, so a preview cannot get
    // a handle that a client already holds.
    return PlayerIdType(m_nextPlayerId++);
}

void MediaStore::releaseAllPlayers()
{
    // Emptied first, so that nobody reached by the signals below can look up a player that is
    // being deleted.
    m_players.clear();
    // The children are searched rather than the map, because a player given to releasePlayer has
    // left the map but may still wait for its deferred deletion. Plain delete is used since the
    // event loop may not run again.
    const QList<MediaPlayer *> players = findChildren<MediaPlayer *>(QString(), Qt::FindDirectChildrenOnly);
    for (MediaPlayer *player : players)
        delete player;
}

// Returns the handle's player, making it when there is none. A handle keeps the kind of player it
// got first: asking for another kind gives null, and the callers then give up. The constructor
// arguments count only on creation, so a later call with other arguments does not change an
// existing player.
template<typename T, typename... Args>
T *MediaStore::playerFor(PlayerIdType id, Args &&...args)
{
    if (MediaPlayer *existing = m_players.value(id)) {
        if (T *player = qobject_cast<T *>(existing))
            return player;
        qWarning() << "Player" << id.playerId << "is a" << existing->metaObject()->className() << "not a"
                   << T::staticMetaObject.className();
        return nullptr;
    }
    // The store is passed as the last constructor argument, the parent, which is how
    // releaseAllPlayers finds the player again.
    T *player = new T(std::forward<Args>(args)..., this);
    m_players.insert(id, player);
    connectPlayer(player, id);
    return player;
}

// Null for a player that is not a TtsVoicePlayer, so receivers of playerStateChanged have to check
// the pointer before reading the stream id.
std::shared_ptr<PlayerStateEventData> MediaStore::stateEventDataFor(MediaPlayer *player)
{
    auto *voice = qobject_cast<TtsVoicePlayer *>(player);
    if (!voice)
        return {};
    auto data = std::make_shared<PlayerStateEventData>();
    data->streamId = voice->currentStreamId();
    return data;
}

// Each handler stores the new state before it emits, so that a slot asking isPlaying or isPaused
// already gets the new answer.
void MediaStore::connectPlayer(MediaPlayer *player, PlayerIdType id)
{
    // Captures the handle alone: when QObject::destroyed is emitted the derived parts of the
    // player are gone. The entry in m_players is not touched, since the release methods take it
    // out beforehand.
    connect(player, &QObject::destroyed, this, [this, id] {
        qDebug() << "about to destroy player: " << id.playerId;
        m_playerStates.remove(id);
        emit playerDestroyed(id);
    });
    connect(player, &MediaPlayer::paused, this, [this, id, player](qlonglong timeMs) {
        m_playerStates.insert(id, Paused);
        emit playerStateChanged(id, Paused, timeMs, stateEventDataFor(player));
    });
    connect(player, &MediaPlayer::playing, this, [this, id, player](qlonglong timeMs) {
        m_playerStates.insert(id, Playing);
        emit playerStateChanged(id, Playing, timeMs, stateEventDataFor(player));
    });
    // The signal brings no time, so a stop is reported with position 0.
    connect(player, &MediaPlayer::stopped, this, [this, id, player] {
        m_playerStates.insert(id, Stopped);
        emit playerStateChanged(id, Stopped, 0, stateEventDataFor(player));
    });
    connect(player, &MediaPlayer::endReached, this, [this, id, player](qlonglong timeMs) {
        m_playerStates.insert(id, EndReached);
        emit playerStateChanged(id, EndReached, timeMs, stateEventDataFor(player));
    });
    connect(player, &MediaPlayer::updatePlaybackTimeChanged, this,
            [this, id](qlonglong timeMs) { emit playerPlaybackTimeChanged(id, timeMs); });
    // An error leaves the recorded state as it was; a change of state has to come through one of
    // the signals above.
    connect(player, &MediaPlayer::errorOccurred, this, [this, id] {
        qWarning() << "media player error occured for player: " << id.playerId;
        emit playerErrorOccurred(id);
    });
}

// ---------------------------------------------------------------- own reactions

void MediaStore::stopMarkTimer(PlayerIdType playerId)
{
    // The timer stays in the map, stopped, and armMarkTimer starts it again later.
    if (QTimer *timer = m_markTimers.value(playerId))
        timer->stop();
}

void MediaStore::onPlayerStateChanged(PlayerIdType playerId, MediaStore::PlayerState state, qlonglong playbackTimeMs,
                                      std::shared_ptr<PlayerStateEventData>)
{
    // The preview slot holds -1 when empty, so without the second test an invalid handle would
    // pass for the preview.
    const bool isPreview = playerId == m_playerIdByVoicePreviewId.first && playerId.playerId != -1;
    switch (state) {
    case Playing:
        if (m_smilEntries.contains(playerId)) {
            // A copy, because a slot connected to playerPlaying may start another clip and replace
            // the map's entry before the timer is armed.
            const SmilChapterEntry entry = m_smilEntries.value(playerId);
            emit playerPlaying(playerId, entry);
            armMarkTimer(playerId, playbackTimeMs, entry, std::nullopt);
        } else {
            emit playerPlaying(playerId, SmilChapterEntry());
        }
        break;
    case Paused:
        emit playerPaused(playerId);
        // The mark timer runs on wall time and would fire during the pause. The next Playing state
        // or time update arms it afresh.
        stopMarkTimer(playerId);
        break;
    case Stopped:
        emit playerStopped(playerId);
        stopMarkTimer(playerId);
        if (isPreview)
            stopTtsPreview();
        break;
    case EndReached:
        stopMarkTimer(playerId);
        // The media can end before the timer for the clip end fires, for instance when clipEnd
        // lies past the end of the file. The clip end is then reported from here, and not again if
        // the timer was first.
        if (m_smilEntries.contains(playerId))
            notifyClipEndOnce(playerId, m_smilEntries.value(playerId));
        if (isPreview)
            stopTtsPreview();
        break;
    }
}

void MediaStore::onPlayerPlaybackTimeChanged(PlayerIdType playerId, qlonglong timeMs)
{
    // The first position above zero shows that the preview is playing, so it no longer counts as
    // pending. Position 0 does not count.
    if (playerId == m_playerIdByVoicePreviewId.first && playerId.playerId != -1 && timeMs > 0)
        setPendingTtsPreview(QString());
    // A handle with a clip entry follows its clip end and never gets as far as the word marks.
    if (m_smilEntries.contains(playerId)) {
        armMarkTimer(playerId, timeMs, m_smilEntries.value(playerId), std::nullopt);
        return;
    }
    const auto it = m_ttsStreams.constFind(playerId);
    if (it == m_ttsStreams.constEnd() || it->wordEndTimeOffsets.isEmpty())
        return;
    const QList<int> &offsets = it->wordEndTimeOffsets;
    // Finds the last offset that is not after timeMs, which needs the list in ascending order.
    // With offsets 300, 700 and 1200 at 750 ms, upper points at 1200 and the mark is 700; it is
    // reported again on further updates until 1200 is reached. At 120 ms upper is the first
    // element, and mark 0 stands for the time before the first offset.
    const auto upper = std::upper_bound(offsets.cbegin(), offsets.cend(), timeMs);
    if (upper == offsets.cbegin()) {
        armMarkTimer(playerId, timeMs, SmilChapterEntry(), 0);
        return;
    }
    const int mark = *(upper - 1);
    // A negative offset is not reported as a mark.
    if (mark >= 0)
        armMarkTimer(playerId, timeMs, SmilChapterEntry(), mark);
}

// Drops what was kept for the handle once the player is really gone. The clip entry stays, so
// smilEntryForPlayer still answers afterwards.
void MediaStore::onPlayerDestroyed(PlayerIdType playerId)
{
    m_ttsStreams.remove(playerId);
    m_clipEndNotified.remove(playerId);
    if (QTimer *timer = m_markTimers.take(playerId)) {
        timer->stop();
        // Deferred, because the player may be destroyed from a slot that this timer's own timeout
        // has called.
        timer->deleteLater();
    }
    if (playerId == m_playerIdByVoicePreviewId.first && playerId.playerId != -1)
        m_playerIdByVoicePreviewId = {PlayerIdType(-1), QString()};
}

// A failed preview is ended at once, which also clears the pending id. For other players the error
// signal is all that happens.
void MediaStore::onPlayerErrorOccurred(PlayerIdType playerId)
{
    if (playerId == m_playerIdByVoicePreviewId.first && playerId.playerId != -1)
        stopTtsPreview();
}

// Aims the handle's single timer at the next thing to report: the mark if one is given, otherwise
// the end of the clip. Called on every time update, it corrects the timer as playback moves on,
// instead of trusting wall time for the whole clip.
void MediaStore::armMarkTimer(PlayerIdType playerId, qint64 nowMs, const SmilChapterEntry &entry,
                              std::optional<int> mark)
{
    // A negative clipEnd means that the clip has no end to wait for.
    if (!mark && entry.clipEnd < 0)
        return;
    const qint64 target = mark ? qint64(*mark) : entry.clipEnd;
    // With clipEnd 9500 and a position of 4000 the timer gets 5500 ms. A target already passed
    // gives 1, and the upper limit keeps the value within the int that QTimer takes.
    const int interval = int(qBound<qint64>(1, target - nowMs, qint64(std::numeric_limits<int>::max())));
    if (QTimer *timer = m_markTimers.value(playerId)) {
        // Small drift does not restart the timer: with 5480 ms remaining and 5500 wanted it is
        // left alone, while a seek moves the target further and gets through. A stopped timer
        // reports -1, which is never within 100 of an interval above 100, so it is started again.
        if (interval > 100 && std::abs(interval - timer->remainingTime()) < 100)
            return;
        timer->stop();
        // At 16 ms or less the target counts as reached and is reported directly, without another
        // trip through the event loop.
        if (interval > 16) {
            timer->setInterval(interval);
            timer->start();
        } else if (mark) {
            emit playerTtsTimeMarkReached(playerId, *mark);
        } else {
            notifyClipEndOnce(playerId, entry);
        }
        return;
    }
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(interval);
    m_markTimers.insert(playerId, timer);
    // The mark is fixed when the timer is made, which is enough because marks from the position
    // handler have already been passed, and later ones take the direct branch above. The clip
    // entry is looked up on timeout instead, since a reused timer has to report the clip that is
    // current by then.
    connect(timer, &QTimer::timeout, this, [this, playerId, mark] {
        if (mark)
            emit playerTtsTimeMarkReached(playerId, *mark);
        else
            notifyClipEndOnce(playerId, m_smilEntries.value(playerId));
    });
    timer->start();
}

void MediaStore::notifyClipEndOnce(PlayerIdType playerId, const SmilChapterEntry &entry)
{
    if (m_clipEndNotified.contains(playerId))
        return;
    // Noted before the signal goes out. A slot may start the next clip, which removes the handle
    // from the set; inserting afterwards would swallow the end of that new clip.
    m_clipEndNotified.insert(playerId);
    emit playerClipEndReached(playerId, entry);
}

// ---------------------------------------------------------------- clips

void MediaStore::playMediaWithParams(PlayerIdType playerIndex, QVariantMap epubMetaData, SmilChapterEntry entry,
                                     bool resetPlayerToClipStart)
{
    qDebug() << "play media" << playerIndex << "entry.clipEnd " << entry.clipEnd << "    fragment: "
             << entry.fragmentId;
    // The entry is stored and the old clip end forgotten before the player is told to play,
    // because the handlers for its signals read both.
    m_smilEntries.insert(playerIndex, entry);
    m_clipEndNotified.remove(playerIndex);
    // The metadata is used only if this call creates the player.
    SmilPlayer *player = playerFor<SmilPlayer>(playerIndex, epubMetaData);
    if (!player)
        return;
    player->playMediaWithParams(entry, resetPlayerToClipStart);
}

// ---------------------------------------------------------------- speech

void MediaStore::startPlayingTts(PlayerIdType playerIndex, StreamId streamId, QList<int> wordEndTimeOffsets,
                                 QByteArray pcmData, int sampleRate, std::optional<float> speed)
{
    qDebug().noquote() << "startPlayingTts, playerIndex: " << playerIndex << "streamId: " << streamText(streamId)
                       << "pcmData size: " << pcmData.size();
    // Stored first, so that the offsets are in place when the player's first time update arrives,
    // and the rate is known if appendTtsData has to restart a stream.
    m_ttsStreams.insert(playerIndex, TtsStreamRecord{streamId, wordEndTimeOffsets, sampleRate});
    TtsVoicePlayer *player = playerFor<TtsVoicePlayer>(playerIndex);
    if (!player)
        return;
    player->startPlayingTts(streamId, pcmData, sampleRate, speed);
}

void MediaStore::startPlayingTts(PlayerIdType playerIndex, StreamId streamId, QList<int> wordEndTimeOffsets,
                                 QByteArray pcmData, int sampleRate)
{
    startPlayingTts(playerIndex, streamId, wordEndTimeOffsets, pcmData, sampleRate, std::nullopt);
}

void MediaStore::startPlayingTts(PlayerIdType playerIndex, StreamId streamId, QList<int> wordEndTimeOffsets,
                                 QByteArray pcmData)
{
    // Without a given rate the samples are taken to be at 48000 Hz.
    startPlayingTts(playerIndex, streamId, wordEndTimeOffsets, pcmData, 48000, std::nullopt);
}

void MediaStore::appendTtsData(PlayerIdType playerIndex, StreamId streamId, QByteArray pcmData)
{
    qDebug().noquote() << "appendTtsData, playerIndex: " << playerIndex << "streamId: " << streamText(streamId)
                       << "pcmData size: " << pcmData.size();
    // Unlike startPlayingTts this never creates a player, so chunks arriving after a release are
    // dropped with a warning.
    auto *player = qobject_cast<TtsVoicePlayer *>(m_players.value(playerIndex));
    if (!player) {
        qWarning() << "TTS player not found for id:" << playerIndex;
        return;
    }
    // A chunk for the stream being played is added to it. A chunk with any other id is not dropped
    // but becomes the start of a new stream.
    const std::optional<StreamId> current = player->currentStreamId();
    if (current && *current == streamId) {
        player->appendData(streamId, pcmData);
        return;
    }
    qWarning() << "Stream ID mismatch for id:" << playerIndex;
    // The restarted stream comes from the same engine as the last one, so it
    // has that stream's rate (local voices do not run at 48000 Hz).
    const auto record = m_ttsStreams.constFind(playerIndex);
    const int sampleRate = record == m_ttsStreams.constEnd() ? 48000 : record->sampleRate;
    player->startPlayingTts(streamId, pcmData, sampleRate, std::nullopt);
}

void MediaStore::markTtsStreamEnded(PlayerIdType playerIndex, StreamId streamId)
{
    // An end that belongs to a stream since replaced by another startPlayingTts must not close the
    // current one, so the id has to match the record.
    const StreamId recorded = m_ttsStreams.contains(playerIndex) ? m_ttsStreams.value(playerIndex).streamId
                                                                 : StreamId{0, 0, 0};
    if (recorded != streamId)
        return;
    auto *player = qobject_cast<TtsVoicePlayer *>(m_players.value(playerIndex));
    if (!player) {
        qWarning() << "TTS player not found for id:" << playerIndex;
        return;
    }
    player->markStreamEnded(streamId);
}

StreamId MediaStore::streamIdForPlayer(PlayerIdType playerIndex) const
{
    const auto it = m_ttsStreams.constFind(playerIndex);
    // All fields at -1 tell the caller that no speech is recorded for the handle.
    return it == m_ttsStreams.constEnd() ? StreamId{-1, -1, -1} : it->streamId;
}

// ---------------------------------------------------------------- previews

void MediaStore::setPendingTtsPreview(const QString &previewId)
{
    // The time handler calls this with an empty id on each preview update, so only a real change
    // may emit.
    if (previewId == m_pendingTtsPreview)
        return;
    m_pendingTtsPreview = previewId;
    emit pendingTtsPreviewChanged();
}

void MediaStore::releasePreviewPlayer()
{
    const PlayerIdType id = m_playerIdByVoicePreviewId.first;
    // The slot is emptied before the release. Stopping the player can emit stopped, and
    // onPlayerStateChanged would otherwise still take the handle for the preview and call
    // stopTtsPreview again from within.
    m_playerIdByVoicePreviewId = {PlayerIdType(-1), QString()};
    releasePlayer(id);
}

void MediaStore::startNewPreviewPlayer()
{
    if (!m_playerIdByVoicePreviewId.second.isEmpty())
        releasePreviewPlayer();
    // Only reserves a handle and ties it to the pending id; playerFor creates the player
    // afterwards. The pending id stays set until the preview's position passes zero.
    m_playerIdByVoicePreviewId = {PlayerIdType(m_nextPlayerId++), m_pendingTtsPreview};
}

void MediaStore::expectTtsPreview(QString previewId)
{
    // The running preview goes first, so that later chunks carrying its id find no slot to match
    // and are dropped.
    if (!m_playerIdByVoicePreviewId.second.isEmpty())
        releasePreviewPlayer();
    setPendingTtsPreview(previewId);
}

void MediaStore::playTtsPreview(QString previewId, QByteArray audioData, bool isFirstChunk)
{
    qDebug().noquote() << "playTtsPreview, previewId: " << previewId << "\n m_playerIdByVoicePreviewId:  "
                       << QStringLiteral("std::pair(%1, \"%2\")")
                              .arg(m_playerIdByVoicePreviewId.first.playerId)
                              .arg(m_playerIdByVoicePreviewId.second)
                       << "\n audioData size: " << audioData.size() << "\n is First Chunk: " << isFirstChunk;
    // An empty id would pair a player with "no preview", which nothing
    // would ever release.
    if (previewId.isEmpty())
        return;
    if (isFirstChunk) {
        // A first chunk is accepted only while its id is still the pending one, so audio for a
        // preview that was cancelled or replaced in the meantime is ignored.
        if (audioData.isEmpty() || previewId != m_pendingTtsPreview)
            return;
        startNewPreviewPlayer();
    } else if (previewId != m_playerIdByVoicePreviewId.second) {
        // An empty chunk for a preview that is still pending and has no player means that it ended
        // without audio, so the wait is called off. Later chunks are matched against the slot, as
        // the pending id is cleared once playback moves.
        if (audioData.isEmpty() && previewId == m_pendingTtsPreview)
            stopTtsPreview();
        return;
    }
    auto *player = playerFor<TtsPreviewVoicePlayer>(m_playerIdByVoicePreviewId.first);
    if (!player)
        return;
    // In a running preview an empty chunk marks the end of the stream, and what was added before
    // it can still play out.
    if (audioData.isEmpty())
        player->markStreamEnded();
    else
        player->appendStreamData(audioData);
}

void MediaStore::playTtsPreviewPcm(QString previewId, QByteArray pcmData, int sampleRate)
{
    qDebug().noquote() << "playTtsPreviewPcm, previewId: " << previewId << "\n pcmData size: " << pcmData.size()
                       << "\n sampleRate: " << sampleRate;
    if (previewId.isEmpty() || previewId != m_pendingTtsPreview)
        return;
    // Empty data for the awaited preview ends the wait instead of starting a player.
    if (pcmData.isEmpty()) {
        stopTtsPreview();
        return;
    }
    startNewPreviewPlayer();
    if (auto *player = playerFor<TtsPreviewVoicePlayer>(m_playerIdByVoicePreviewId.first))
        player->playPreviewPcm(pcmData, sampleRate);
}

void MediaStore::playTtsPreviewUrl(QString previewUrl)
{
    // The URL doubles as the preview id. An empty one thus only stops the current preview.
    expectTtsPreview(previewUrl);
    if (previewUrl.isEmpty())
        return;
    startNewPreviewPlayer();
    if (auto *player = playerFor<TtsPreviewVoicePlayer>(m_playerIdByVoicePreviewId.first))
        player->playPreviewUrl(previewUrl);
}

void MediaStore::stopTtsPreview()
{
    // With nothing pending and an empty slot both steps do nothing, so repeated calls are
    // harmless.
    setPendingTtsPreview(QString());
    if (!m_playerIdByVoicePreviewId.second.isEmpty())
        releasePreviewPlayer();
}

// ---------------------------------------------------------------- transport

void MediaStore::pause(PlayerIdType playerIndex)
{
    qDebug() << "pause " << playerIndex;
    // Only passes the request on; isPaused changes when the player reports back through its paused
    // signal.
    if (MediaPlayer *player = m_players.value(playerIndex))
        player->pausePlayback();
    else
        qWarning() << "Media player not found";
}

void MediaStore::resume(PlayerIdType playerIndex)
{
    qDebug() << "resume " << playerIndex;
    if (MediaPlayer *player = m_players.value(playerIndex))
        player->resumePlayback();
    else
        qWarning() << "Media player not found";
}

void MediaStore::stop(PlayerIdType playerIndex)
{
    qDebug() << "stop " << playerIndex;
    // Stopping a handle without a player is accepted silently.
    if (MediaPlayer *player = m_players.value(playerIndex))
        player->stopPlayback();
}

void MediaStore::releasePlayer(PlayerIdType playerIndex)
{
    qDebug() << "release player: " << playerIndex;
    const auto it = m_players.find(playerIndex);
    if (it == m_players.end())
        return;
    MediaPlayer *player = it.value();
    // Taken out before stopPlayback, so that a slot reacting to the stop finds no player under
    // this handle.
    m_players.erase(it);
    if (player) {
        player->stopPlayback();
        // Deferred because the release may have been set off by one of this player's own signals,
        // as when a preview stops. The remaining records go when the destroyed signal arrives.
        player->deleteLater();
    }
}

// ---------------------------------------------------------------- queries

bool MediaStore::isPaused(PlayerIdType playerIndex) const
{
    const auto it = m_playerStates.constFind(playerIndex);
    // A handle without a recorded state is not paused.
    return it != m_playerStates.constEnd() && *it == Paused;
}

bool MediaStore::isStopped(PlayerIdType playerIndex) const
{
    const auto it = m_playerStates.constFind(playerIndex);
    // A handle that has not reported a state counts as stopped, whereas one at EndReached does
    // not.
    return it == m_playerStates.constEnd() || *it == Stopped;
}

bool MediaStore::isPlaying(PlayerIdType playerIndex) const
{
    const auto it = m_playerStates.constFind(playerIndex);
    return it != m_playerStates.constEnd() && *it == Playing;
}

bool MediaStore::hasValidSmilForPlayer(PlayerIdType playerIndex) const
{
    // The recorded state goes when the player is destroyed but the clip entry does not, so the
    // entry alone would not show that the handle is still in use.
    if (!m_playerStates.contains(playerIndex))
        return false;
    return m_smilEntries.value(playerIndex).isValid();
}

SmilChapterEntry MediaStore::smilEntryForPlayer(PlayerIdType playerIndex) const
{
    // An unknown handle gives a default entry.
    return m_smilEntries.value(playerIndex);
}

bool MediaStore::hasRecordsFor(PlayerIdType playerIndex) const
{
    // Clip entries are left out on purpose of the count here, as they are not removed with the
    // player.
    return m_players.contains(playerIndex) || m_playerStates.contains(playerIndex)
           || m_ttsStreams.contains(playerIndex) || m_markTimers.contains(playerIndex)
           || m_clipEndNotified.contains(playerIndex);
}
