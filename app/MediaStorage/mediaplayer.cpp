/*
 * Plays one source at a time through one of two backends and passes on what the backend reports. A
 * play call releases the old source, picks the backend, hands it the new source and starts it.
 * Reports travel from the backend's signals through postPlayerEvent() to the handlers, which emit
 * the player's own signals. Each report carries the m_sourceGeneration of the moment it was made,
 * and releaseSource() raises that counter, so reports queued for an earlier source are dropped on
 * arrival.
 */
#include "mediaplayer.h"

#include "pcmstream.h"

#include <QtCore/qdebug.h>
#include <QtCore/qmetaobject.h>

MediaPlayer::MediaPlayer(QObject *parent)
    : QObject(parent)
{
}

MediaPlayer::~MediaPlayer()
{
    releaseSource();
    // The backends are destroyed after this body, as members. Without the disconnect, a signal
    // sent during their destruction would run a lambda on a partly destroyed player.
    for (auto &backend : m_backends) {
        if (backend)
            backend->disconnect(this);
    }
}

// A report queued under generation 4 does nothing if releaseSource() has made it 5 before the
// event loop gets to it.
template<typename F>
void MediaPlayer::postPlayerEvent(F &&f)
{
    const qint64 generation = m_sourceGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation, f = std::forward<F>(f)]() mutable {
            if (generation == m_sourceGeneration)
                f();
        },
        Qt::QueuedConnection);
}

MediaPlayerBackend *MediaPlayer::backendFor(MediaPlayerBackend::Kind kind)
{
    // The kind is an index into the two slots. A backend is made on first use, so it must be given
    // the rate and latency choice set before it existed.
    auto &slot = m_backends[kind];
    if (!slot) {
        slot.reset(MediaPlayerBackends::create(kind));
        slot->setPlaybackRate(m_playbackRate);
        slot->setStreamingOptions(m_lowLatency);
        connectBackend(slot.get());
    }
    return slot.get();
}

MediaPlayerBackend *MediaPlayer::backend() const
{
    return const_cast<MediaPlayer *>(this)->backendFor(m_activeKind);
}

void MediaPlayer::connectBackend(MediaPlayerBackend *backend)
{
    connect(backend, &MediaPlayerBackend::playbackStateChanged, this,
            [this, backend](QMediaPlayer::PlaybackState state) {
                postPlayerEvent([this, backend, state] { handlePlaybackState(backend, state); });
            });
    connect(backend, &MediaPlayerBackend::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        postPlayerEvent([this, status] {
            if (status == QMediaPlayer::EndOfMedia)
                emit endReached(currentTimeMs());
        });
    });
    connect(backend, &MediaPlayerBackend::positionChanged, this,
            [this](qint64 position) { postPlayerEvent([this, position] { handlePosition(position); }); });
    connect(backend, &MediaPlayerBackend::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString &text) {
                postPlayerEvent([this, error, text] { handleError(error, text); });
            });
}

PcmStream *MediaPlayer::currentStream() const
{
    return qobject_cast<PcmStream *>(m_device.get());
}

void MediaPlayer::setPlaybackRate(qreal rate)
{
    m_playbackRate = rate;
    for (auto &backend : m_backends) {
        if (backend)
            backend->setPlaybackRate(rate);
    }
}

void MediaPlayer::setStreamingOptions(bool lowLatency)
{
    m_lowLatency = lowLatency;
    for (auto &backend : m_backends) {
        if (backend)
            backend->setStreamingOptions(lowLatency);
    }
}

void MediaPlayer::releaseSource()
{
    // Raised first, so that reports already queued are dropped, while the Stopped state caused by
    // clearing the source below is posted under the new number and still arrives. The backend lets
    // go of the device before the device is deleted.
    ++m_sourceGeneration;
    if (PcmStream *stream = currentStream())
        stream->abort();
    if (MediaPlayerBackend *active = m_backends[m_activeKind].get())
        active->setSource(QUrl());
    m_device.reset();
}

void MediaPlayer::playFromDevice(QIODevice *device, const QUrl &hint)
{
    // Has to run while m_activeKind still names the old backend. It deletes the old device, so the
    // new one must be a different object; the player owns it from here on.
    releaseSource();
    m_device.reset(device);
    m_lastPositionMs = 0;
    m_activeKind = qobject_cast<PcmStream *>(device) ? MediaPlayerBackend::Stream : MediaPlayerBackend::RandomAccess;
    MediaPlayerBackend *active = backendFor(m_activeKind);
    active->setSourceDevice(device, hint);
    active->play();
}

void MediaPlayer::playFromUrl(const QUrl &url)
{
    releaseSource();
    m_lastPositionMs = 0;
    m_activeKind = MediaPlayerBackend::RandomAccess;
    MediaPlayerBackend *active = backendFor(m_activeKind);
    active->setSource(url);
    active->play();
}

void MediaPlayer::pausePlayback()
{
    MediaPlayerBackend *active = backend();
    if (active->playbackState() == QMediaPlayer::PlayingState
        || active->mediaStatus() == QMediaPlayer::LoadingMedia)
        active->pause();
}

void MediaPlayer::resumePlayback()
{
    backend()->play();
}

void MediaPlayer::stopPlayback()
{
    // After this the stream is gone, and resumePlayback() has nothing to continue.
    if (currentStream())
        releaseSource();
    else
        backend()->stop();
}

qint64 MediaPlayer::currentTimeMs() const
{
    const qint64 position = m_backends[m_activeKind] ? m_backends[m_activeKind]->position() : 0;
    // With 1000 ms of audio held and a backend position of 1200, the result is 1000.
    if (PcmStream *stream = currentStream())
        return qMin(position, stream->durationMs());
    return position;
}

void MediaPlayer::handlePlaybackState(MediaPlayerBackend *backend, QMediaPlayer::PlaybackState state)
{
    switch (state) {
    case QMediaPlayer::StoppedState:
        // A stop at the end of the media is left out because endReached() already tells of it.
        if (backend->mediaStatus() != QMediaPlayer::EndOfMedia)
            emit stopped();
        break;
    case QMediaPlayer::PlayingState:
        emit playing(currentTimeMs());
        break;
    case QMediaPlayer::PausedState:
        emit paused(currentTimeMs());
        break;
    }
}

void MediaPlayer::handlePosition(qint64 position)
{
    if (PcmStream *stream = currentStream()) {
        // After 800 a report of 750 is dropped, while other sources may move backwards, as after a
        // seek.
        if (position < m_lastPositionMs)
            return;
        position = qMin(position, stream->durationMs());
    }
    m_lastPositionMs = position;
    emit updatePlaybackTimeChanged(position);
}

void MediaPlayer::handleError(QMediaPlayer::Error error, const QString &errorString)
{
    qWarning() << "Media player error" << QMetaEnum::fromType<QMediaPlayer::Error>().valueToKey(error)
               << errorString << "at" << currentTimeMs() << "ms";
    emit errorOccurred();
}
