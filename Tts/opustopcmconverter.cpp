/*
 * Turns single Opus packets into float samples through libopus; the decoder carries state between
 * packets, so one stream's packets go through one decoder in order.
 */
#include "opustopcmconverter.h"

#include <QtCore/qdebug.h>

#include <opus/opus.h>

namespace MediaUtils {

namespace {
// The longest Opus frame, 120 ms at 48000 Hz.
constexpr int maxFrameSamples = 5760;
} // namespace

std::shared_ptr<OpusDecoder> createOpusDecoder(int *error)
{
    OpusDecoder *decoder = opus_decoder_create(48000, 1, error);
    // A shared_ptr built with a custom deleter runs it even for a null pointer, hence the check.
    return std::shared_ptr<OpusDecoder>(decoder, [](OpusDecoder *d) {
        if (d)
            opus_decoder_destroy(d);
    });
}

QByteArray convertOpusToPcm(std::shared_ptr<OpusDecoder> decoder, std::span<const std::byte> data, bool *error)
{
    if (!decoder) {
        qWarning() << "OpusDecoder not created";
        return {};
    }
    if (data.empty())
        return {};
    // Room for the longest frame, 5760 * 4 = 23040 bytes; a 20 ms packet yields 960 samples and is
    // cut to 3840 bytes below.
    QByteArray pcm(maxFrameSamples * int(sizeof(float)), Qt::Uninitialized);
    const int samples = opus_decode_float(decoder.get(), reinterpret_cast<const unsigned char *>(data.data()),
                                          opus_int32(data.size()), reinterpret_cast<float *>(pcm.data()),
                                          maxFrameSamples, 0);
    if (samples < 0) {
        qWarning() << "Opus decoding failed. Error:" << samples << opus_strerror(samples);
        if (error)
            *error = true;
        return {};
    }
    pcm.truncate(samples * int(sizeof(float)));
    return pcm;
}

} // namespace MediaUtils
