/*
 * Puts the test in the backend's place: calls such as play or setSource are logged as strings, and
 * the report functions store a value and emit the signal for it. FakeBackends hooks into the
 * backend factory, so a test reaches the fake that was built through the media or stream pointer.
 * It has to exist before the player asks for a backend.
 */
#pragma once

#include "mediaplayerbackend.h"

#include <QtCore/qstringlist.h>

// A backend the test drives by hand: it records what the player asks of it
// and reports only what the test tells it to.
class FakeBackend : public MediaPlayerBackend
{
    Q_OBJECT

public:
    explicit FakeBackend(Kind kind)
        : kind(kind)
    {
    }

    void setSource(const QUrl &url) override
    {
        calls << QStringLiteral("setSource(%1)").arg(url.toString());
        device = nullptr;
        source = url;
    }
    void setSourceDevice(QIODevice *d, const QUrl &hint) override
    {
        calls << QStringLiteral("setSourceDevice(%1)").arg(hint.toString());
        device = d;
        // Loading starts by itself only on this path; setSource leaves the status as it was.
        status = QMediaPlayer::LoadingMedia;
    }
    void play() override { calls << QStringLiteral("play"); }
    void pause() override { calls << QStringLiteral("pause"); }
    void stop() override { calls << QStringLiteral("stop"); }
    void setPosition(qint64 ms) override { calls << QStringLiteral("setPosition(%1)").arg(ms); }
    qint64 position() const override { return pos; }
    QMediaPlayer::PlaybackState playbackState() const override { return state; }
    QMediaPlayer::MediaStatus mediaStatus() const override { return status; }
    void setPlaybackRate(qreal r) override { rate = r; }
    qreal playbackRate() const override { return rate; }

    void reportState(QMediaPlayer::PlaybackState s)
    {
        // Stored before the signal goes out, so a slot that reads playbackState() sees the new
        // value.
        state = s;
        emit playbackStateChanged(s);
    }
    void reportStatus(QMediaPlayer::MediaStatus s)
    {
        status = s;
        emit mediaStatusChanged(s);
    }
    void reportPosition(qint64 p)
    {
        pos = p;
        emit positionChanged(p);
    }

    Kind kind;
    QStringList calls;
    QIODevice *device = nullptr;
    QUrl source;
    // Written directly, it changes what position() returns without any signal.
    qint64 pos = 0;
    qreal rate = 1.0;
    QMediaPlayer::PlaybackState state = QMediaPlayer::StoppedState;
    QMediaPlayer::MediaStatus status = QMediaPlayer::NoMedia;
};

// Installs FakeBackends for the lifetime of the object and keeps the last
// one made of each kind.
struct FakeBackends
{
    FakeBackends()
    {
        MediaPlayerBackends::setFactory([this](MediaPlayerBackend::Kind kind) {
            // A second backend of the same kind overwrites the pointer to the first.
            auto *b = new FakeBackend(kind);
            (kind == MediaPlayerBackend::Stream ? stream : media) = b;
            return b;
        });
    }
    // The factory lambda captures this, so it must not stay installed after the object is gone.
    ~FakeBackends() { MediaPlayerBackends::setFactory(nullptr); }
    FakeBackend *media = nullptr;
    FakeBackend *stream = nullptr;
};
