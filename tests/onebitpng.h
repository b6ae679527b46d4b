#pragma once

// A white PNG of one bit a pixel: a file of kilobytes that declares as many
// pixels as it likes, and that a decoder makes four bytes a pixel of (a
// 20,000 by 20,000 one packs to some 60 KB and decodes to 1.6 GB). Tests of
// what a book's pictures may make the program and its web engine hold.

#include <QtCore/QByteArray>

#include <zlib.h>

namespace OneBitPng {

inline QByteArray bigEndian(quint32 value)
{
    const char bytes[] = {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    return QByteArray(bytes, 4);
}

inline QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray body = type + data;
    return bigEndian(quint32(data.size())) + body
           + bigEndian(quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
}

// Its rows are deflated as they are made, never held whole.
inline QByteArray png(quint32 width, quint32 height)
{
    QByteArray header = bigEndian(width) + bigEndian(height);
    header += char(1);  // one bit a pixel
    header += char(0);  // grey
    header += QByteArray(3, '\0');
    // Every row: no filter, then white pixels.
    const QByteArray row = QByteArray(1, '\0') + QByteArray(qsizetype((width + 7) / 8), '\xff');
    QByteArray rows;
    for (int i = 0; i < 256; ++i)
        rows += row;
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray compressed;
    char buffer[1 << 16];
    for (quint32 done = 0; done < height;) {
        const quint32 n = qMin<quint32>(256, height - done);
        done += n;
        stream.next_in = reinterpret_cast<Bytef *>(rows.data());
        stream.avail_in = uInt(row.size() * n);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, done >= height ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed)
           + chunk("IEND", QByteArray());
}

} // namespace OneBitPng
