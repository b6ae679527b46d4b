/*
 * Plays narration clips from audio files inside a book's archive through the random-access
 * backend. A clip in a new file opens a device and hands it to the base player, while a clip in
 * the current file at most seeks. Seeks asked for during loading are kept in m_pendingSeekMs until
 * the backend reports the media loaded.
 */
#include "smilplayer.h"

#include "epubfiledevice.h"

#include <QtCore/qdebug.h>

SmilPlayer::SmilPlayer(const QVariantMap &bookMetadata, QObject *parent)
    : MediaPlayer(parent)
    , m_bookMetadata(bookMetadata)
{
    // The pending seek waits for the media to load; it is applied as soon as
    // the status says so, not through the deferred reports.
    MediaPlayerBackend *media = backendFor(MediaPlayerBackend::RandomAccess);
    connect(media, &MediaPlayerBackend::mediaStatusChanged, this, [this, media](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia && m_pendingSeekMs) {
            media->setPosition(*m_pendingSeekMs);
            m_pendingSeekMs.reset();
        }
    });
    // Forgetting the source makes the next request for the same file open it again instead of
    // seeking in media that failed.
    connect(this, &MediaPlayer::errorOccurred, this, [this] { m_currentAudioSrc.clear(); });
}

void SmilPlayer::seekWhenLoaded(qint64 positionMs)
{
    MediaPlayerBackend *media = backendFor(MediaPlayerBackend::RandomAccess);
    // A second call while loading replaces the position kept by the first.
    if (media->mediaStatus() == QMediaPlayer::LoadingMedia)
        m_pendingSeekMs = positionMs;
    else
        media->setPosition(positionMs);
}

void SmilPlayer::playMediaWithParams(const SmilChapterEntry &entry, bool resetPlayerToClipStart)
{
    if (entry.audioSrc.isEmpty()) {
        qWarning() << "No audio source provided in SmilChapterEntry";
        stopPlayback();
        return;
    }
    MediaPlayerBackend *media = backendFor(MediaPlayerBackend::RandomAccess);
    if (entry.audioSrc == m_currentAudioSrc) {
        // If the file is already playing and no reset is asked for, playback runs on from one clip
        // into the next without a seek.
        if (media->playbackState() != QMediaPlayer::PlayingState || resetPlayerToClipStart) {
            seekWhenLoaded(entry.clipBegin);
            media->play();
        }
        emit playing(currentTimeMs());
        return;
    }
    const QString bookPath = QUrl(m_bookMetadata.value(QStringLiteral("source")).toString(), QUrl::TolerantMode)
                                 .toLocalFile();
    auto *device = new EpubFileDevice(bookPath, entry.audioSrc);
    if (!device->open(QIODevice::ReadOnly)) {
        emit errorOccurred();
        delete device;
        return;
    }
    // Set after the device has opened, so a file that failed to open is not taken for the current
    // one.
    m_currentAudioSrc = entry.audioSrc;
    playFromDevice(device, QUrl(entry.audioSrc, QUrl::TolerantMode));
    seekWhenLoaded(entry.clipBegin);
}
