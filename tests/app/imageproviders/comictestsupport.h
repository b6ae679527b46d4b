/*
 * writeComic() encodes single-colour pages in memory through png() and packs them into one
 * archive, while await() turns an asynchronous response into a plain Answer. The two halves share
 * no state.
 */
#pragma once

// Small comics written at test time, and waiting for image responses.

#include "utils/qzip/qzip.h"

using Helpers::QZipWriter;

#include <QtCore/QBuffer>
#include <QtCore/QList>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtQuick/QQuickAsyncImageProvider>
#include <QtQuick/QQuickTextureFactory>
#include <QtTest/QSignalSpy>

#include <memory>

namespace ComicTest {

inline QByteArray png(const QSize &size, QColor colour = Qt::darkCyan)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes a CBZ of PNG pages named 000.png, 001.png, ... with an optional
// ComicInfo.xml.
inline bool writeComic(const QString &path, const QList<QSize> &sizes, const QByteArray &comicInfo = {})
{
    QZipWriter writer(path);
    // Padding to three digits keeps name order equal to page order up to 1000 pages: index 10
    // becomes 010.png and sorts after 009.png.
    for (int i = 0; i < sizes.size(); ++i)
        writer.addFile(QStringLiteral("%1.png").arg(i, 3, 10, QLatin1Char('0')), png(sizes.at(i)));
    if (!comicInfo.isEmpty())
        writer.addFile(QStringLiteral("ComicInfo.xml"), comicInfo);
    writer.close();
    return writer.status() == QZipWriter::NoError;
}

struct Answer
{
    bool finished = false;
    QImage image;
    QString error;
};

// Takes ownership of raw and deletes it on return. After a timeout the error and image are still
// read, so only the finished flag tells a timeout from a response that ended without an image.
inline Answer await(QQuickImageResponse *raw, int timeout = 20000)
{
    std::unique_ptr<QQuickImageResponse> response(raw);
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    Answer answer;
    answer.finished = finished.wait(timeout);
    answer.error = response->errorString();
    std::unique_ptr<QQuickTextureFactory> factory(response->textureFactory());
    if (factory)
        answer.image = factory->image();
    return answer;
}

} // namespace ComicTest
