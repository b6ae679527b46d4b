#pragma once

#include <QtCore/qbytearray.h>

#include <cstddef>
#include <memory>
#include <span>

struct OpusDecoder;

// Opus decoding shared by the remote speech stream parser and the media
// store's preview player: 48000 Hz, one channel, 32-bit float samples.
namespace MediaUtils {

// Creates the decoder; *error receives libopus's code (0 is success). The
// pointer may be null on failure; its deleter frees a real decoder only.
std::shared_ptr<OpusDecoder> createOpusDecoder(int *error);

// Decodes one packet to native-endian float samples. An empty packet gives an
// empty array; a packet that does not decode gives an empty array and sets
// *error (when error is not null).
QByteArray convertOpusToPcm(std::shared_ptr<OpusDecoder> decoder, std::span<const std::byte> data, bool *error);

} // namespace MediaUtils
