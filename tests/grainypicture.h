#pragma once

// A picture of one colour with grain in it, as a scanned picture or a
// photograph has: packed to as many bytes as such a picture (a few hundred
// kilobytes for a JPEG of 1000 by 1500), each pixel within 12 of the colour
// in every channel. The format is one QImageWriter knows ("PNG", "JPEG",
// ...), or "PJPEG" for a progressive JPEG, which the web engine draws in
// passes as it comes in.

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>

namespace GrainyPicture {

inline QByteArray picture(int width, int height, const QColor &base, const QString &format)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 seed = quint32(width * 31 + height) ^ base.rgb();
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int((seed >> 24) % 25) - 12;
            line[x] = qRgb(qBound(0, base.red() + grain, 255), qBound(0, base.green() + grain, 255),
                           qBound(0, base.blue() + grain, 255));
        }
    }
    const bool progressive = format == QLatin1String("PJPEG");
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, progressive ? QByteArray("JPEG") : format.toLatin1());
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

} // namespace GrainyPicture
