/*
 * Serves page bytes and decoded images from one archive. A ZIP is opened afresh for each request,
 * while RAR requests share a mutex, a small cache and a handle that moves only forward and is
 * reopened to go back. The bytes then reach decodePage outside that lock, where libavif handles
 * AVIF and QImageReader the rest, both shrinking to the requested bound. Failures travel up as
 * text, to which readPage adds the page name and archive path.
 */
#include "comicarchive.h"
#include "comicarchive_p.h"

#include "utils/qzip/qzip.h"

#include <QtCore/QBuffer>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtGui/QImageIOHandler>
#include <QtGui/QImageReader>
#include <QtGui/QTransform>

#include <archive.h>
#include <archive_entry.h>
#include <avif/avif.h>

namespace ComicArchive {

namespace {
constexpr qsizetype MaxCachedEntries = 16;
constexpr qint64 MaxCachedBytes = 67108864;
// Counted on either side of the requested page, so one request wants at most nine pages, which
// fits in MaxCachedEntries.
constexpr qsizetype NeighbourDistance = 4;
} // namespace

// The Reader constructor sets path, format and pageIndex, which are only read afterwards and need
// no lock; the mutex guards the fields below it.
struct Reader::Private
{
    QString path;
    Format format = Unknown;
    QHash<QString, qsizetype> pageIndex;
    QMutex mutex;
    ArchiveHandle archive;
    // Names whose headers the current handle has gone past. Once such an entry has left the cache,
    // only reopening the archive reaches it again.
    QSet<QString> passedNames;
    // Least recently used first; cacheBytes must stay the sum of the sizes held here.
    QList<std::pair<QString, QByteArray>> cache;
    qint64 cacheBytes = 0;
};

namespace {

// A hit moves to the back of the list but stays cached, so cacheBytes does not change. The caller
// holds the mutex.
std::optional<QByteArray> takeCached(Reader::Private &d, const QString &name)
{
    for (qsizetype i = 0; i < d.cache.size(); ++i) {
        if (d.cache.at(i).first == name) {
            auto entry = d.cache.takeAt(i);
            const QByteArray bytes = entry.second;
            d.cache.append(std::move(entry));
            return bytes;
        }
    }
    return std::nullopt;
}

// Does not look for an entry of the same name, so callers try takeCached first; a duplicate would
// be counted twice.
void cacheEntry(Reader::Private &d, const QString &name, const QByteArray &bytes)
{
    d.cache.append({name, bytes});
    d.cacheBytes += bytes.size();
    // The newest entry survives even when it alone exceeds the byte limit: an 80 MiB page pushes
    // out all others and stays.
    while (d.cache.size() > 1 && (d.cache.size() > MaxCachedEntries || d.cacheBytes > MaxCachedBytes))
        d.cacheBytes -= d.cache.takeFirst().second.size();
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// With pages stored in order, a first request for index 10 caches 6 to 9 on the way and stops
// after 10. Index 11 then continues from there, 9 comes from the cache, and 5 needs a reopen.
QByteArray readRarEntry(Reader::Private &d, const QString &name, QString *error)
{
    QMutexLocker locker(&d.mutex);
    if (std::optional<QByteArray> cached = takeCached(d, name))
        return *cached;

    if (!d.archive || d.passedNames.contains(name)) {
        d.passedNames.clear();
        d.archive.reset();
        QString openError;
        d.archive = openRar(d.path, openError);
        if (!d.archive) {
            setError(error, openError);
            return QByteArray();
        }
    }

    // A name outside the page list gets -1 and is still searched for, but no neighbours are cached
    // for it.
    const qsizetype target = d.pageIndex.value(name, -1);
    for (;;) {
        archive_entry *entry = nullptr;
        const int result = archive_read_next_header(d.archive.get(), &entry);
        if (result == ARCHIVE_EOF) {
            setError(error, QStringLiteral("No %1").arg(name));
            d.archive.reset();
            return QByteArray();
        }
        if (result != ARCHIVE_OK) {
            // The message belongs to the handle, so it is fetched before the reset. Dropping the
            // handle makes the next uncached request start from a fresh one.
            setError(error, archiveErrorString(d.archive.get()));
            d.archive.reset();
            return QByteArray();
        }
        const QString n = rarEntryPath(entry);
        if (n.isEmpty())
            continue;
        d.passedNames.insert(n);
        const qsizetype p = d.pageIndex.value(n, -1);
        const bool isTarget = n == name;
        const bool isNeighbour = target != -1 && p != -1 && std::abs(p - target) <= NeighbourDistance;
        if (isTarget || (isNeighbour && !takeCached(d, n))) {
            bool tooLarge = false;
            const std::optional<QByteArray> bytes =
                readEntryData(d.archive.get(), [&tooLarge](const QByteArray &so) {
                    // Checked while the data grows, so an oversized entry is abandoned early
                    // instead of being unpacked whole.
                    tooLarge = so.size() > MaxPageBytes;
                    return tooLarge;
                });
            if (!bytes || tooLarge) {
                setError(error, QStringLiteral("%1: %2").arg(
                                    n, tooLarge ? QStringLiteral("Entry too large") : archiveErrorString(d.archive.get())));
                d.archive.reset();
                return QByteArray();
            }
            cacheEntry(d, n, *bytes);
            if (isTarget)
                return *bytes;
        }
    }
}

QImage decodeAvif(const QByteArray &data, QString &error)
{
    const AvifDecoderHandle decoder = createAvifDecoder(data);
    if (!decoder) {
        error = QString::fromUtf8(avifResultToString(AVIF_RESULT_BMFF_PARSE_FAILED));
        return QImage();
    }
    const avifResult next = avifDecoderNextImage(decoder.get());
    if (next != AVIF_RESULT_OK) {
        error = QString::fromUtf8(avifResultToString(next));
        return QImage();
    }
    const avifImage *source = decoder->image;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, source);
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.depth = 8;

    // Qt's own limit for decoded images holds for AVIF pages too.
    const qint64 bytes = qint64(source->width) * qint64(source->height) * 4;
    QImage image;
    // The limit is in MiB: 256 admits exactly 8192×8192 at four bytes a pixel. The 64-bit product
    // above keeps large dimensions from wrapping.
    if (bytes <= qint64(QImageReader::allocationLimit()) * 1024 * 1024)
        image = QImage(int(source->width), int(source->height), QImage::Format_RGBA8888);
    if (image.isNull()) {
        error = QStringLiteral("%1\u00D7%2 is too big").arg(source->width).arg(source->height);
        return QImage();
    }
    // libavif writes straight into the QImage buffer, so it must use that image's own row stride.
    rgb.pixels = image.bits();
    rgb.rowBytes = uint32_t(image.bytesPerLine());
    const avifResult converted = avifImageYUVToRGB(source, &rgb);
    if (converted != AVIF_RESULT_OK) {
        error = QString::fromUtf8(avifResultToString(converted));
        return QImage();
    }
    // The converted pixels are not yet transformed. AVIF counts quarter turns anticlockwise and
    // QTransform clockwise, hence the minus sign; rotation must come before mirroring.
    if ((source->transformFlags & AVIF_TRANSFORM_IROT) && source->irot.angle != 0)
        image = image.transformed(QTransform().rotate(source->irot.angle * -90.0, Qt::ZAxis), Qt::FastTransformation);
    if (source->transformFlags & AVIF_TRANSFORM_IMIR)
        image = source->imir.mode == 0 ? image.mirrored(false, true) : image.mirrored(true, false);
    return image;
}

QImage decodePage(const QByteArray &bytes, const QSize &bound, QString &error)
{
    if (isAvif(bytes)) {
        QString e;
        QImage image = decodeAvif(bytes, e);
        if (image.isNull()) {
            error = e;
            return QImage();
        }
        // AVIF pages are decoded at full size and shrunk afterwards; an invalid bound means no
        // scaling.
        if (bound.isValid() && (image.width() > bound.width() || image.height() > bound.height()))
            image = image.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = orientedImageSize(reader);
    if (bound.isValid() && size.isValid() && (size.width() > bound.width() || size.height() > bound.height())) {
        // Integer scaling can round a side to zero: 10000×5 fitted to 1000×1000 gives 1000×0,
        // raised here to 1000×1.
        QSize scaled = size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        // QImageReader scales before it rotates. For a page shown as 3000×4000 but stored as
        // 4000×3000, a 600×800 result must be requested as 800×600. The bit is also set for 270
        // degrees and the mirrored quarter turns.
        if (reader.transformation() & QImageIOHandler::TransformationRotate90)
            scaled.transpose();
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        error = reader.errorString();
    return image;
}

} // namespace

Reader::Reader(const QString &path, const QList<QString> &pages) : d(std::make_unique<Private>())
{
    d->path = path;
    d->format = format(path);
    d->pageIndex.reserve(pages.size());
    for (qsizetype i = 0; i < pages.size(); ++i)
        d->pageIndex.insert(pages.at(i), i);
}

Reader::~Reader() = default;

QByteArray Reader::fileData(const QString &name, QString *error)
{
    switch (d->format) {
    case Zip: {
        const QByteArray bytes = Helpers::QZipReader(d->path, QIODevice::ReadOnly).fileData(name);
        // An entry of zero length is reported the same way as a missing one.
        if (bytes.isEmpty())
            setError(error, QStringLiteral("No %1").arg(name));
        return bytes;
    }
    case Rar:
        return readRarEntry(*d, name, error);
    case Unknown:
        break;
    }
    setError(error, QStringLiteral("Neither a ZIP nor a RAR"));
    return QByteArray();
}

QImage Reader::readPage(const QString &name, const QSize &size, QString *error)
{
    QString err;
    const QByteArray bytes = fileData(name, &err);
    const QImage image = bytes.isEmpty() ? QImage() : decodePage(bytes, size, err);
    if (image.isNull())
        setError(error, QStringLiteral("%1 in %2: %3").arg(name, d->path, err));
    return image;
}

QImage readPage(const QString &archivePath, const QString &pagePath, const QSize &size, QString *error)
{
    // With no page list there are no neighbours, so a RAR is read only as far as the requested
    // page.
    Reader reader(archivePath, {});
    return reader.readPage(pagePath, size, error);
}

} // namespace ComicArchive
