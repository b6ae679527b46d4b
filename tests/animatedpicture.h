/*
 * Builds small animated images in memory from their container formats, so that tests need no image
 * files. picture() picks a builder by format name, and each builder writes the header and
 * animation settings first, then the red frame, then the blue one. The PNG builder packs its own
 * pixels, while the WebP builder lets Qt encode each frame and wraps the result. Byte order
 * differs: be32() serves PNG, le() serves WebP.
 */
#pragma once

// Pictures that the web engine animates by itself, made by tests: a GIF, a
// PNG (APNG) or a WebP of two frames of a colour each, shown in turn every
// tenth of a second for ever. The GIF is of one pixel (the engine scales
// it); the PNG and the WebP are of the size asked for.

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QtEndian>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <zlib.h>

namespace AnimatedPicture {

inline QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// Emits the lowest byte first and drops what lies above the bytes asked for: le(100, 3) gives 64
// 00 00.
inline QByteArray le(quint32 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((v >> (8 * i)) & 0xff);
    return b;
}

inline QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The checksum covers type and data together, but the length written before them counts the
    // data alone.
    const QByteArray typed = QByteArray(type) + data;
    return be32(quint32(data.size())) + typed
           + be32(quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
}

inline QByteArray gif()
{
    QByteArray d("GIF89a");
    d += QByteArray::fromHex("010001008000" "00" "ff000000" "00ff"); // 1x1, two colours: red, blue
    d += QByteArray::fromHex("21ff0b") + "NETSCAPE2.0" + QByteArray::fromHex("030100" "0000");
    for (const char *data : {"02024401", "02024c01"}) {
        d += QByteArray::fromHex("21f904" "04" "0a00" "00" "00");
        d += QByteArray::fromHex("2c" "00000000" "01000100" "00");
        d += QByteArray::fromHex(data) + QByteArray(1, '\0');
    }
    d += ';';
    return d;
}

inline QByteArray png(int width, int height)
{
    const auto frame = [width, height](QRgb colour) {
        QByteArray raw;
        for (int y = 0; y < height; ++y) {
            // Each row starts with a filter byte, 0 for unfiltered, so a 2x2 frame is 2 * (1 + 2 *
            // 4) = 18 bytes before compression.
            raw += '\0';
            for (int x = 0; x < width; ++x) {
                raw += char(qRed(colour));
                raw += char(qGreen(colour));
                raw += char(qBlue(colour));
                raw += char(0xff);
            }
        }
        // qCompress() puts a four-byte length ahead of the stream, which PNG does not allow there.
        return qCompress(raw).mid(4); // a zlib stream
    };
    const auto control = [width, height](quint32 sequence) {
        return be32(sequence) + be32(quint32(width)) + be32(quint32(height)) + be32(0) + be32(0)
               + QByteArray::fromHex("0001000a" "0000");
    };
    QByteArray d = QByteArray::fromHex("89504e470d0a1a0a");
    d += pngChunk("IHDR", be32(quint32(width)) + be32(quint32(height)) + QByteArray::fromHex("0806000000"));
    d += pngChunk("acTL", be32(2) + be32(0));
    d += pngChunk("fcTL", control(0));
    d += pngChunk("IDAT", frame(qRgb(255, 0, 0)));
    d += pngChunk("fcTL", control(1));
    // Frame data after the first carries a sequence number, which shares one count with the fcTL
    // chunks: 0, 1, then 2 here.
    d += pngChunk("fdAT", be32(2) + frame(qRgb(0, 0, 255)));
    d += pngChunk("IEND", QByteArray());
    return d;
}

inline QByteArray webp(int width, int height)
{
    const auto frame = [width, height](const QColor &colour) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "WEBP");
        return bytes.mid(12); // its image chunk, behind RIFF....WEBP
    };
    const auto chunk = [](const char *type, const QByteArray &data) {
        // An odd-sized chunk gets a padding byte that its size field leaves out.
        return QByteArray(type) + le(quint32(data.size()), 4) + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
    };
    QByteArray body = "WEBP";
    // Sizes are stored less one, so width and height must be at least 1.
    body += chunk("VP8X", QByteArray::fromHex("02000000") + le(quint32(width - 1), 3) + le(quint32(height - 1), 3));
    body += chunk("ANIM", QByteArray::fromHex("ffffffff") + le(0, 2));
    for (const QColor &colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        body += chunk("ANMF", le(0, 3) + le(0, 3) + le(quint32(width - 1), 3) + le(quint32(height - 1), 3) + le(100, 3)
                                  + QByteArray(1, '\0') + frame(colour));
    }
    // The size counts "WEBP" and the chunks, but not the eight bytes before them.
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

// Names match in upper case only; any other gives an empty array.
inline QByteArray picture(const QString &format, int width, int height)
{
    if (format == QLatin1String("GIF"))
        return gif();
    if (format == QLatin1String("PNG"))
        return png(width, height);
    if (format == QLatin1String("WEBP"))
        return webp(width, height);
    return {};
}

} // namespace AnimatedPicture
