/*
 * Makes speech data for tests: Opus packets of a sine tone, the samples those packets decode to,
 * and a byte stream that carries packets behind a JSON header. encodeTone supplies the packets,
 * which can go to decodeReference for the expected audio and to frame or sentenceSpeech for the
 * stream. All audio is mono at 48 kHz.
 */
#include "opusfixtures.h"

#include <QtCore/qendian.h>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

#include <opus/opus.h>

#include <cmath>
#include <memory>
#include <vector>

namespace OpusFixtures {

// Returns an empty list if the encoder cannot be made or any packet fails, never a partial one.
// The frame length must be one that Opus accepts, such as 20 ms, which is 48 * 20 = 960 samples.
QList<QByteArray> encodeTone(int packetCount, int frameMs, int bitrate, double hz)
{
    int error = 0;
    std::unique_ptr<OpusEncoder, void (*)(OpusEncoder *)> encoder(
        opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error), opus_encoder_destroy);
    if (error != OPUS_OK)
        return {};
    opus_encoder_ctl(encoder.get(), OPUS_SET_BITRATE(bitrate));
    const int frameSamples = 48 * frameMs;
    std::vector<float> pcm(frameSamples);
    QList<QByteArray> packets;
    qint64 t = 0;
    for (int p = 0; p < packetCount; ++p) {
        // t runs on across packets, so the sine has no phase jump at a frame boundary.
        for (int i = 0; i < frameSamples; ++i, ++t)
            pcm[i] = float(0.4 * std::sin(2.0 * M_PI * hz * double(t) / 48000.0));
        QByteArray packet(4000, Qt::Uninitialized);
        const int n = opus_encode_float(encoder.get(), pcm.data(), frameSamples,
                                        reinterpret_cast<unsigned char *>(packet.data()), packet.size());
        if (n <= 0)
            return {};
        packet.truncate(n);
        packets.append(packet);
    }
    return packets;
}

QByteArray decodeReference(const QList<QByteArray> &packets)
{
    int error = 0;
    std::unique_ptr<OpusDecoder, void (*)(OpusDecoder *)> decoder(opus_decoder_create(48000, 1, &error),
                                                                  opus_decoder_destroy);
    QByteArray out;
    // 5760 samples are 120 ms at 48 kHz, the longest an Opus packet can last.
    std::vector<float> pcm(5760);
    for (const QByteArray &packet : packets) {
        const int n = opus_decode_float(decoder.get(), reinterpret_cast<const unsigned char *>(packet.constData()),
                                        packet.size(), pcm.data(), 5760, 0);
        if (n < 0)
            return {};
        // Samples are appended as raw floats in the machine's byte order: a 960-sample packet adds
        // 3840 bytes.
        out.append(reinterpret_cast<const char *>(pcm.data()), n * int(sizeof(float)));
    }
    return out;
}

// Lengths are little-endian, four bytes for the metadata and two for each packet. Metadata of 3
// bytes and one packet of 5 give 4 + 3 + 2 + 5 = 14 bytes, or 16 with the end mark. That mark is a
// zero length, so an empty packet would read as the end.
QByteArray frame(const QByteArray &metadata, const QList<QByteArray> &packets, bool withEnd)
{
    QByteArray out;
    char len4[4];
    qToLittleEndian<quint32>(quint32(metadata.size()), len4);
    out.append(len4, 4);
    out.append(metadata);
    for (const QByteArray &packet : packets) {
        char len2[2];
        qToLittleEndian<quint16>(quint16(packet.size()), len2);
        out.append(len2, 2);
        out.append(packet);
    }
    if (withEnd)
        out.append("\0\0", 2);
    return out;
}

QByteArray sentenceSpeech(const QString &text, const QList<QByteArray> &packets)
{
    // One stamp covers the whole text, its end offset counted in UTF-16 units; the end time is
    // fixed and does not follow the packets' duration.
    const QJsonObject stamp{{QStringLiteral("end_time"), 0.9},
                            {QStringLiteral("start_offset"), 0},
                            {QStringLiteral("end_offset"), int(text.size())}};
    const QByteArray metadata = QJsonDocument(QJsonObject{{QStringLiteral("timestamps"), QJsonArray{stamp}}})
                                    .toJson(QJsonDocument::Compact);
    return frame(metadata, packets);
}

} // namespace OpusFixtures
