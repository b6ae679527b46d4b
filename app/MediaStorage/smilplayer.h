#pragma once

#include "mediaplayer.h"
#include "smilchapterentry.h"

#include <QtCore/qvariantmap.h>

#include <optional>

// Plays the recorded narration of an EPUB book clip by clip, reading the audio
// straight out of the book's archive. Clips of the file already loaded only
// seek. The clip's end is the media store's business.
class SmilPlayer : public MediaPlayer
{
    Q_OBJECT

public:
    explicit SmilPlayer(const QVariantMap &bookMetadata, QObject *parent = nullptr);

    void playMediaWithParams(const SmilChapterEntry &entry, bool resetPlayerToClipStart);
    void seekWhenLoaded(qint64 positionMs);

    QVariantMap bookMetadata() const { return m_bookMetadata; }
    QString currentAudioSrc() const { return m_currentAudioSrc; }
    std::optional<qint64> pendingSeekMs() const { return m_pendingSeekMs; }

private:
    QVariantMap m_bookMetadata;
    QString m_currentAudioSrc;
    std::optional<qint64> m_pendingSeekMs;
};
