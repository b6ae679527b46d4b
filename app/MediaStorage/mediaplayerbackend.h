#pragma once

#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>
#include <QtCore/qtimer.h>
#include <QtCore/qurl.h>
#include <QtMultimedia/qaudiodevice.h>
#include <QtMultimedia/qaudiooutput.h>
#include <QtMultimedia/qmediadevices.h>
#include <QtMultimedia/qmediaplayer.h>

#include <functional>
#include <memory>

class PcmAudioOutput;
class PcmStream;

// What MediaPlayer plays through. Two kinds exist: the media framework's
// player for sources that can be read at any position (files, URLs, archive
// entries), and a PCM player for open-ended speech streams, which the media
// framework of this Qt cannot play. Both report like QMediaPlayer does.
class MediaPlayerBackend : public QObject
{
    Q_OBJECT

public:
    enum Kind { RandomAccess, Stream };

    using QObject::QObject;
    ~MediaPlayerBackend() override;

    // An empty URL (or a null device) drops the current source.
    virtual void setSource(const QUrl &url) = 0;
    virtual void setSourceDevice(QIODevice *device, const QUrl &hint) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual QMediaPlayer::PlaybackState playbackState() const = 0;
    virtual QMediaPlayer::MediaStatus mediaStatus() const = 0;
    virtual void setPlaybackRate(qreal rate) = 0;
    virtual qreal playbackRate() const = 0;
    // Low-latency options for streamed speech, default options otherwise.
    virtual void setStreamingOptions(bool lowLatency) { Q_UNUSED(lowLatency) }

signals:
    void playbackStateChanged(QMediaPlayer::PlaybackState state);
    void mediaStatusChanged(QMediaPlayer::MediaStatus status);
    void positionChanged(qint64 position);
    void errorOccurred(QMediaPlayer::Error error, const QString &errorString);
};

using MediaPlayerBackendFactory = std::function<MediaPlayerBackend *(MediaPlayerBackend::Kind)>;

namespace MediaPlayerBackends {
// Tests replace the backends; null restores the real ones.
void setFactory(MediaPlayerBackendFactory factory);
MediaPlayerBackend *create(MediaPlayerBackend::Kind kind);
} // namespace MediaPlayerBackends

// The media framework's player with its audio output, following the
// system's default output device.
class QtMediaPlayerBackend : public MediaPlayerBackend
{
    Q_OBJECT

public:
    explicit QtMediaPlayerBackend(QObject *parent = nullptr);
    ~QtMediaPlayerBackend() override;

    void setSource(const QUrl &url) override;
    void setSourceDevice(QIODevice *device, const QUrl &hint) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 ms) override;
    qint64 position() const override;
    QMediaPlayer::PlaybackState playbackState() const override;
    QMediaPlayer::MediaStatus mediaStatus() const override;
    void setPlaybackRate(qreal rate) override;
    qreal playbackRate() const override;
    void setStreamingOptions(bool lowLatency) override;

private:
    QMediaPlayer m_player;
    QAudioOutput m_audioOutput;
    QMediaDevices m_mediaDevices;
};

// Plays a PcmStream through a PcmAudioOutput in push mode: reads only what the
// stream holds (the GUI thread never waits in it), resamples for the playback
// rate, reports positions in the stream's own time and the end of media once
// the stream has ended and all of it was heard.
class PcmPlayerBackend : public MediaPlayerBackend
{
    Q_OBJECT

public:
    // How often the output is topped up and the position read while playing.
    static constexpr int pollIntervalMs = 20;

    explicit PcmPlayerBackend(QObject *parent = nullptr);
    ~PcmPlayerBackend() override;

    void setSource(const QUrl &url) override;
    void setSourceDevice(QIODevice *device, const QUrl &hint) override;
    void play() override;
    void pause() override;
    void stop() override;
    void setPosition(qint64 ms) override;
    qint64 position() const override;
    QMediaPlayer::PlaybackState playbackState() const override { return m_state; }
    QMediaPlayer::MediaStatus mediaStatus() const override { return m_status; }
    void setPlaybackRate(qreal rate) override;
    qreal playbackRate() const override { return m_rate; }

    PcmAudioOutput *output() const { return m_output.get(); }

private:
    struct Checkpoint
    {
        qint64 outFrame;  // output frames produced before this batch
        double inFrame;   // stream position of the batch's first output frame
        double rate;      // stream frames per output frame in this batch
    };

    void clear();
    void pump();
    bool readHeader();
    void startOutput();
    void resample(bool streamEnded);
    void updatePosition();
    void setState(QMediaPlayer::PlaybackState state);
    void setStatus(QMediaPlayer::MediaStatus status);
    void fail(QMediaPlayer::Error error, const QString &message);

    QPointer<PcmStream> m_stream;
    std::unique_ptr<PcmAudioOutput> m_output;
    QMediaDevices m_mediaDevices;
    QTimer m_pollTimer;
    QMediaPlayer::PlaybackState m_state = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus m_status = QMediaPlayer::NoMedia;
    qreal m_rate = 1.0;
    QByteArray m_header;
    int m_sampleRate = 0;
    QByteArray m_input;        // stream samples not yet resampled
    qint64 m_inputBase = 0;    // stream frame index of m_input's first sample
    double m_nextInFrame = 0;  // stream position of the next output frame
    QByteArray m_pending;      // output samples not yet taken by the output
    qint64 m_outFrames = 0;    // output frames produced
    QList<Checkpoint> m_checkpoints;
    qint64 m_positionMs = 0;
    bool m_pumping = false;
};
