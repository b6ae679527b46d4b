#pragma once

#include "mediaplayerbackend.h"

#include <QtCore/qobject.h>
#include <QtCore/qurl.h>

#include <memory>

class PcmStream;

// The common base of the program's audio players. It owns the device it plays
// from and turns the backend's reports into six signals. Every report is
// handled later from the event loop, and only while the source it was about is
// still the current one; a PcmStream source (speech still being made) never
// reports a time past the audio it holds, never runs its position backwards,
// and is released rather than rewound when stopped.
class MediaPlayer : public QObject
{
    Q_OBJECT

public:
    ~MediaPlayer() override;

    void playFromDevice(QIODevice *device, const QUrl &hint);
    void playFromUrl(const QUrl &url);
    void pausePlayback();
    void resumePlayback();
    virtual void stopPlayback();
    qint64 currentTimeMs() const;

    // The backend the current source plays through (the media framework's
    // one before any source).
    MediaPlayerBackend *backend() const;
    QIODevice *currentDevice() const { return m_device.get(); }
    qreal playbackRate() const { return m_playbackRate; }

signals:
    void paused(qlonglong currentTimeMs);
    void playing(qlonglong currentTimeMs);
    void stopped();
    void endReached(qlonglong currentTimeMs);
    void updatePlaybackTimeChanged(qlonglong timeInMs);
    void errorOccurred();

protected:
    explicit MediaPlayer(QObject *parent = nullptr);

    void releaseSource();
    // Runs f later from the event loop, unless the source changed meanwhile.
    template<typename F>
    void postPlayerEvent(F &&f);

    PcmStream *currentStream() const;
    void setPlaybackRate(qreal rate);
    void setStreamingOptions(bool lowLatency);
    MediaPlayerBackend *backendFor(MediaPlayerBackend::Kind kind);

private:
    void connectBackend(MediaPlayerBackend *backend);
    void handlePlaybackState(MediaPlayerBackend *backend, QMediaPlayer::PlaybackState state);
    void handlePosition(qint64 position);
    void handleError(QMediaPlayer::Error error, const QString &errorString);

    std::unique_ptr<MediaPlayerBackend> m_backends[2];
    MediaPlayerBackend::Kind m_activeKind = MediaPlayerBackend::RandomAccess;
    std::unique_ptr<QIODevice> m_device;
    qint64 m_sourceGeneration = 0;
    qint64 m_lastPositionMs = 0;
    qreal m_playbackRate = 1.0;
    bool m_lowLatency = false;
};
