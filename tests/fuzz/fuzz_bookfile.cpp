// libFuzzer target over the inspection of an added book file: the input is a
// whole file, saved under a name whose extension the first byte picks (the
// extension must not matter). Its format is told and its details read; a
// cover comes out within the cover bound.

#include "fuzzcommon.h"

#include "bookfile.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImageReader>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApplication<QGuiApplication>();
    QImageReader::setAllocationLimit(BookFile::coverAllocationLimitMb);
    BookFile::setPdfInfoTimeoutMs(1000);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const char *const names[] = {"book.epub", "book.pdf", "book.cbz", "book.cbr", "book.txt", "book"};
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QString path = Fuzz::writeFile(QString::fromLatin1(names[data[0] % 6]), bytes);
    const BookFile::Format format = BookFile::detectFormat(path);
    FUZZ_CHECK(format >= BookFile::Unknown && format <= BookFile::ComicRar, "a known format value");
    const BookFile::Info info = BookFile::read(path);
    FUZZ_CHECK(info.format == format || info.format == BookFile::Unknown, "read agrees with detectFormat");
    if (!info.cover.isNull()) {
        FUZZ_CHECK(info.cover.width() <= BookFile::coverMaxWidth, "the cover is within its width");
        FUZZ_CHECK(info.cover.height() <= BookFile::coverMaxHeight, "the cover is within its height");
    }
    for (const QString &author : info.authors)
        FUZZ_CHECK(!author.isEmpty(), "no empty author");
    const QString digest = BookFile::digest(path);
    FUZZ_CHECK(!digest.isEmpty(), "a readable file has a digest");
    return 0;
}
