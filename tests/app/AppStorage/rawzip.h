#pragma once

// Zip archives written byte by byte for the tests of hostile books: an entry
// may lie about itself, and an entry that inflates to hundreds of megabytes
// is deflated as it is made, so that it never exists whole in the test.

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <zlib.h>

#include <algorithm>

namespace RawZip {

struct RawEntry
{
    QByteArray name;
    QByteArray data;          // as stored (deflated when method is 8)
    quint16 method = 0;
    quint32 crc = 0;
    quint32 claimedSize = 0;  // the uncompressed size the headers give
};

inline void put16(QByteArray &out, quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); }
inline void put32(QByteArray &out, quint32 v) { put16(out, quint16(v & 0xffff)); put16(out, quint16(v >> 16)); }

inline QByteArray zipOf(const QList<RawEntry> &entries)
{
    QByteArray out;
    QByteArray central;
    for (const RawEntry &e : entries) {
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50); put16(out, 20); put16(out, 0); put16(out, e.method);
        put16(out, 0); put16(out, 0); put32(out, e.crc); put32(out, quint32(e.data.size()));
        put32(out, e.claimedSize); put16(out, quint16(e.name.size())); put16(out, 0);
        out += e.name;
        out += e.data;
        put32(central, 0x02014b50); put16(central, 20); put16(central, 20); put16(central, 0);
        put16(central, e.method); put16(central, 0); put16(central, 0); put32(central, e.crc);
        put32(central, quint32(e.data.size())); put32(central, e.claimedSize);
        put16(central, quint16(e.name.size())); put16(central, 0); put16(central, 0); put16(central, 0);
        put16(central, 0); put32(central, 0); put32(central, offset);
        central += e.name;
    }
    const quint32 centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50); put16(out, 0); put16(out, 0);
    put16(out, quint16(entries.size())); put16(out, quint16(entries.size()));
    put32(out, quint32(central.size())); put32(out, centralOffset); put16(out, 0);
    return out;
}

inline RawEntry stored(const QByteArray &name, const QByteArray &data)
{
    return {name, data, 0, quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size()))),
            quint32(data.size())};
}

// The raw deflate of head, then `count` units, then tail: unit(i) gives
// the i-th. Made as it goes, so the inflated entry never exists whole here.
template<typename Unit>
RawEntry deflated(const QByteArray &name, const QByteArray &head, qint64 count, Unit unit, const QByteArray &tail)
{
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray compressed;
    char buffer[1 << 16];
    uLong crc = crc32(0, nullptr, 0);
    qint64 size = 0;
    const auto add = [&](const QByteArray &bytes, bool last) {
        crc = crc32(crc, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
        size += bytes.size();
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        stream.avail_in = uInt(bytes.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    };
    add(head, false);
    // Units go to the compressor a megabyte or so at a time.
    QByteArray batch;
    for (qint64 i = 0; i < count; ++i) {
        batch += unit(i);
        if (batch.size() >= (1 << 20)) {
            add(batch, false);
            batch.clear();
        }
    }
    add(batch + tail, true);
    deflateEnd(&stream);
    return {name, compressed, 8, quint32(crc), quint32(std::min<qint64>(size, 0xfffffffe))};
}

// `size` zero bytes, deflated.
inline RawEntry zeroBomb(const QByteArray &name, qint64 size)
{
    const QByteArray zeros(1 << 20, '\0');
    const qint64 whole = size / zeros.size();
    return deflated(name, QByteArray(), whole, [&zeros](qint64) { return zeros; },
                    QByteArray(int(size - whole * zeros.size()), '\0'));
}

} // namespace RawZip
