/*
 * Feeds speech to the media player through PcmStream objects: one class takes PCM that is ready to
 * play, tied to a sentence id, the other also unpacks length-prefixed Opus packets. Starting a
 * sentence sets the id that later chunks and the end mark are checked against. Preview bytes
 * gather in a buffer that a small state machine empties as far as whole fields allow.
 */
#include "ttsplayer.h"

#include "opustopcmconverter.h"
#include "pcmstream.h"
#include "ttsconstants.h"

#include <QtCore/qdebug.h>
#include <QtCore/qendian.h>

#include <opus/opus.h>

#include <algorithm>

TtsVoicePlayer::TtsVoicePlayer(QObject *parent)
    : MediaPlayer(parent)
{
    setStreamingOptions(true);
}

bool TtsVoicePlayer::isCurrentStream(const StreamId &streamId) const
{
    // The id stays set once a sentence has been started, so a match alone does not prove there is
    // still a stream to write to.
    return currentStream() && m_streamId && *m_streamId == streamId;
}

void TtsVoicePlayer::startPlayingTts(const StreamId &streamId, const QByteArray &pcmData, int sampleRate,
                                     std::optional<float> rate)
{
    qDebug() << "TtsVoicePlayer: startPlayingTts streamId:" << streamId << "pcmData size:" << pcmData.size();
    auto *stream = new PcmStream(sampleRate);
    stream->append(pcmData);
    m_streamId = streamId;
    // No rate means normal speed; a rate of 5.0 plays at 3.0, and 0 at 0.1.
    setPlaybackRate(std::clamp(rate.value_or(1.0f), minimumRate, maximumRate));
    playFromDevice(stream, ttsStreamSourceUrl);
}

void TtsVoicePlayer::appendData(const StreamId &streamId, const QByteArray &pcmData)
{
    if (pcmData.isEmpty())
        qWarning() << "pcmData is empty for streamId:" << streamId;
    // A chunk that comes late, for a sentence since replaced, is dropped here instead of being
    // mixed into the new one.
    if (isCurrentStream(streamId))
        currentStream()->append(pcmData);
}

void TtsVoicePlayer::markStreamEnded(const StreamId &streamId)
{
    if (isCurrentStream(streamId))
        currentStream()->markEnded();
}

TtsPreviewVoicePlayer::TtsPreviewVoicePlayer(QObject *parent)
    : MediaPlayer(parent)
{
    int error = 0;
    m_decoder = MediaUtils::createOpusDecoder(&error);
    if (error != 0) {
        qWarning() << "Failed to create Opus decoder. Error:" << error << opus_strerror(error);
        m_decoder.reset();
    }
}

void TtsPreviewVoicePlayer::appendStreamData(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    if (!currentStream()) {
        setStreamingOptions(true);
        playFromDevice(new PcmStream(48000), ttsStreamSourceUrl);
    }
    m_pendingBytes.append(data);
    decodeBufferedPackets();
}

void TtsPreviewVoicePlayer::decodeBufferedPackets()
{
    PcmStream *stream = currentStream();
    if (!stream)
        return;
    // Each break leaves only the switch, so parsing goes on until a return: too few bytes, no more
    // packets, or broken metadata.
    while (true) {
        switch (m_parseState) {
        case ReadingMetadataLength:
            if (m_pendingBytes.size() < 4)
                return;
            m_metadataLength = qFromLittleEndian<quint32>(m_pendingBytes.constData());
            m_pendingBytes.remove(0, 4);
            // Checked before skipping, or a huge length would keep the preview waiting for bytes
            // while the buffer grew.
            if (m_metadataLength > maximumMetadataLength) {
                qWarning() << "Preview stream metadata of" << m_metadataLength << "bytes: the preview is broken";
                stream->markEnded();
                m_pendingBytes.clear();
                m_parseState = ReadingPackets;
                m_metadataLength = 0;
                return;
            }
            m_parseState = SkippingMetadata;
            break;
        case SkippingMetadata:
            if (quint32(m_pendingBytes.size()) < m_metadataLength)
                return;
            m_pendingBytes.remove(0, m_metadataLength);
            m_parseState = ReadingPackets;
            break;
        default: {
            if (m_pendingBytes.size() < 2)
                return;
            const quint16 length = qFromLittleEndian<quint16>(m_pendingBytes.constData());
            // The prefix stays in the buffer until its packet is whole: a length of 120 needs 122
            // bytes, so with 100 it is read again on the next call.
            if (m_pendingBytes.size() < length + 2)
                return;
            // A zero length ends the speech, and whatever follows it is discarded.
            if (length == 0) {
                stream->markEnded();
                m_pendingBytes.clear();
                return;
            }
            // Without a decoder, packets are still stepped over, so the end mark is found.
            if (m_decoder) {
                const auto *bytes = reinterpret_cast<const std::byte *>(m_pendingBytes.constData() + 2);
                stream->append(MediaUtils::convertOpusToPcm(m_decoder, std::span(bytes, length), nullptr));
            }
            // Removed only after decoding, which reads straight from this buffer.
            m_pendingBytes.remove(0, length + 2);
            break;
        }
        }
    }
}

void TtsPreviewVoicePlayer::markStreamEnded()
{
    if (PcmStream *stream = currentStream())
        stream->markEnded();
}

void TtsPreviewVoicePlayer::playPreviewUrl(const QString &url)
{
    setStreamingOptions(false);
    playFromUrl(QUrl(url, QUrl::TolerantMode));
}

void TtsPreviewVoicePlayer::playPreviewPcm(const QByteArray &pcmData, int sampleRate)
{
    auto *stream = new PcmStream(sampleRate);
    stream->append(pcmData);
    stream->markEnded();
    setStreamingOptions(true);
    playFromDevice(stream, ttsStreamSourceUrl);
}
