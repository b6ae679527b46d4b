// libFuzzer target over comic archives: the input is a whole file (ZIP, RAR
// or anything). Its kind is told, its page list and both metadata forms
// (ComicInfo.xml, the ComicBookInfo comment) are read, and the first pages
// are read and decoded within a bound.

#include "fuzzcommon.h"

#include "comicarchive.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication<QGuiApplication>();
    // As the program's image providers do: no decoded picture past 128 MB.
    QImageReader::setAllocationLimit(128);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = Fuzz::writeFile(QStringLiteral("book.cbz"), bytes);
    const ComicArchive::Format format = ComicArchive::format(path);
    const ComicArchive::Contents contents = ComicArchive::read(path);
    if (format == ComicArchive::Unknown)
        FUZZ_CHECK(contents.pages.isEmpty(), "a file of no known kind has no pages");
    if (!contents.error.isEmpty())
        FUZZ_CHECK(contents.pages.isEmpty(), "a read that failed answers no pages");
    for (const ComicArchive::Page &page : contents.pages) {
        FUZZ_CHECK(ComicArchive::isPagePath(page.path), "every page names a page image");
        FUZZ_CHECK(page.size == QSize() || (page.size.width() >= 0 && page.size.height() >= 0),
                   "a page size is unknown or not negative");
    }
    if (contents.pages.isEmpty())
        return 0;
    QList<QString> paths;
    for (const ComicArchive::Page &page : contents.pages)
        paths.append(page.path);
    ComicArchive::Reader reader(path, paths);
    const QSize bound(64, 64);
    for (int i = 0; i < std::min<int>(int(paths.size()), 3); ++i) {
        QString error;
        const QByteArray raw = reader.fileData(paths.at(i), &error);
        (void)raw;
        error.clear();
        const QImage image = reader.readPage(paths.at(i), bound, &error);
        if (image.isNull())
            continue;
        FUZZ_CHECK(image.width() <= bound.width() && image.height() <= bound.height(),
                   "a page is decoded within its bound");
    }
    return 0;
}
