#pragma once

#include <QtCore/qbytearray.h>
#include <QtCore/qlist.h>
#include <QtCore/qstring.h>

// Speech streams made on the spot with libopus's encoder, framed as the
// service frames them.
namespace OpusFixtures {

// Opus packets of a tone, frameMs milliseconds each (48000 Hz mono).
QList<QByteArray> encodeTone(int packetCount, int frameMs = 20, int bitrate = 24000, double hz = 220.0);

// What a fresh decoder makes of the packets, decoded one by one in order.
QByteArray decodeReference(const QList<QByteArray> &packets);

// A 32-bit little-endian metadata length, the metadata, then each packet
// behind a 16-bit little-endian length, then (when withEnd) the zero length.
QByteArray frame(const QByteArray &metadata, const QList<QByteArray> &packets, bool withEnd = true);

// The service's speech for one sentence: the packets framed with one word
// stamp over the whole of `text`, ending at 0.9 s.
QByteArray sentenceSpeech(const QString &text, const QList<QByteArray> &packets);

} // namespace OpusFixtures
