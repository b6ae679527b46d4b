#pragma once

// Small book files for the import tests, written on the fly: EPUBs around a
// package document, pictures of a given size, files of given bytes.

#include "epubtestbooks.h"

#include <QtCore/QBuffer>
#include <QtCore/QFile>
#include <QtGui/QImage>

namespace BookTest {

inline QString dataFile(const QString &relative)
{
    return QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/") + relative;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray picture(int width, int height, const char *format = "PNG")
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A PNG of an opaque red square in the middle of a ground of that colour.
inline QByteArray framedPicture(int width, int height, const QColor &ground)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(ground);
    for (int y = height / 4; y < height * 3 / 4; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x)
            image.setPixelColor(x, y, QColor(200, 30, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG with a see-through background and an opaque red square in its
// middle, as covers with a transparent ground are made.
inline QByteArray seeThroughPicture(int width, int height)
{
    return framedPicture(width, height, Qt::transparent);
}

// A package document at OEBPS/content.opf with the given metadata and
// manifest contents.
inline QByteArray package(const QByteArray &metadata, const QByteArray &manifest = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
           + metadata + "</metadata><manifest>" + manifest + "</manifest><spine/></package>";
}

// An EPUB of one package document plus extra entries (path -> bytes).
inline QString writeBook(const QTemporaryDir &dir, const QString &name, const QByteArray &opf,
                         QMap<QString, QByteArray> entries = {}, const QByteArray &opfPath = "OEBPS/content.opf")
{
    entries.insert(QStringLiteral("META-INF/container.xml"), EpubTest::container(opfPath));
    entries.insert(QString::fromUtf8(opfPath), opf);
    return EpubTest::writeEpub(dir, name, entries);
}

// A zip of the given entries, nothing else.
inline QString writeZip(const QTemporaryDir &dir, const QString &name, const QMap<QString, QByteArray> &entries)
{
    const QString path = dir.filePath(name);
    Helpers::QZipWriter writer(path);
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        writer.addFile(it.key(), it.value());
    writer.close();
    return path;
}

} // namespace BookTest
