#pragma once

#include "mediaplayer.h"
#include "streamid.h"

#include <QtCore/qbytearray.h>

#include <memory>
#include <optional>

struct OpusDecoder;

// Plays the read-aloud speech of one sentence at a time: the first chunk
// starts it, later chunks are appended, and the end is marked once the last
// one is in.
class TtsVoicePlayer : public MediaPlayer
{
    Q_OBJECT

public:
    static constexpr float minimumRate = 0.1f;
    static constexpr float maximumRate = 3.0f;

    explicit TtsVoicePlayer(QObject *parent = nullptr);

    void startPlayingTts(const StreamId &streamId, const QByteArray &pcmData, int sampleRate,
                         std::optional<float> rate = std::nullopt);
    void appendData(const StreamId &streamId, const QByteArray &pcmData);
    void markStreamEnded(const StreamId &streamId);
    std::optional<StreamId> currentStreamId() const { return m_streamId; }

private:
    bool isCurrentStream(const StreamId &streamId) const;

    std::optional<StreamId> m_streamId;
};

// Plays a voice preview: a file or address, a whole PCM buffer, or a stream of
// Opus packets framed as the service frames speech, decoded here.
class TtsPreviewVoicePlayer : public MediaPlayer
{
    Q_OBJECT

public:
    enum ParseState { ReadingMetadataLength = 0, SkippingMetadata = 1, ReadingPackets = 2 };
    // A preview's metadata is a few hundred bytes of JSON; a length past this
    // can only come from a broken stream, which then ends here.
    static constexpr quint32 maximumMetadataLength = 1024 * 1024;

    explicit TtsPreviewVoicePlayer(QObject *parent = nullptr);

    void appendStreamData(const QByteArray &data);
    void markStreamEnded();
    void playPreviewUrl(const QString &url);
    void playPreviewPcm(const QByteArray &pcmData, int sampleRate);

    int parseState() const { return m_parseState; }

private:
    void decodeBufferedPackets();

    int m_parseState = ReadingMetadataLength;
    quint32 m_metadataLength = 0;
    QByteArray m_pendingBytes;
    std::shared_ptr<OpusDecoder> m_decoder;
};
