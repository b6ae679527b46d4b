/*
 * Tests BookFile from end to end on real files: telling a book's format from its bytes, reading
 * metadata and cover, digests, copies and the bounds on cover pictures. Most tests come as a pair,
 * where the slot ending in _data fills a table and often writes the books it names, and the slot
 * it is named after then runs once for each row. Files go into one temporary directory, many named
 * by a shared counter so that rows don't meet each other's files. The PDF service runs for the
 * whole test; the time-out test stops it and has to start it again. Warnings are announced before
 * the call that logs them.
 */
#include "AppStorage/epub/epubutils.h"
#include "AppStorage/library/bookfile.h"
#include "booktestfiles.h"
#include "AppStorage/pdf/pdfstore.h"

#include "../../../Core/utils/archivetesthelpers.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QtTest>

#include <sys/stat.h>

using BookFile::Format;
using Series = QList<std::pair<QString, QString>>;

// Makes the list usable as a table column with addColumn and QFETCH. The alias is needed for this,
// since the comma in the full template type would split the macro's argument.
Q_DECLARE_METATYPE(Series)

using BookTest::dataFile;

namespace {

// A PNG whose header claims width x height over a one-pixel picture: enough
// for a decoder to learn the size without anything to decode.
QByteArray pngClaiming(quint32 width, quint32 height)
{
    // Starting from a real one-pixel PNG keeps the signature and the other chunks intact; just the
    // two sizes and the header's checksum are changed below.
    QByteArray png = BookTest::picture(1, 1);
    // IHDR starts at byte 8: length (4), "IHDR" (4), width, height, then 5
    // more bytes and the CRC over type and data.
    auto put32 = [&png](int at, quint32 value) {
        // PNG numbers are big-endian, the highest byte first: 30000 is 0x7530 and is written as 00
        // 00 75 30.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((value >> (24 - 8 * i)) & 0xff);
    };
    // The width starts after the 8 bytes of signature, 4 of length and 4 of type, that is at byte
    // 16, and the height follows at 20.
    put32(16, width);
    put32(20, height);
    // The checksum has to be counted after both sizes are in place. With the old one a decoder
    // would reject the header as corrupt before it looked at the size, and the test would pass for
    // the wrong reason.
    quint32 crc = 0xffffffffu;
    for (int i = 12; i < 12 + 4 + 13; ++i) {
        crc ^= quint8(png.at(i));
        // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise,
        // so the polynomial is applied just when a one is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    // The checksum covers 17 bytes from byte 12, so its own place is byte 29. PNG stores the
    // complement of the running value.
    put32(29, ~crc);
    return png;
}

// A cover-like picture with edges, text and smooth areas, so that two ways of
// shrinking it show their differences.
QImage busyPicture(QSize size, bool seeThrough)
{
    // The pixel format decides whether the saved PNG has an alpha channel, which
    // decodeBoundedPicture() later checks for in the result. Both formats use 32 bits a pixel, so
    // the same loop fills either.
    QImage image(size, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Red and green are smooth ramps across and down, while x ^ y in blue changes sharply from
        // pixel to pixel. At width 810 red goes from 0 to 254. ARGB32 is not premultiplied, so the
        // four values can be stored as they are, whatever the alpha.
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgba(x * 255 / size.width(), y * 255 / size.height(), (x ^ y) & 0xff,
                            seeThrough ? (x + y) % 256 : 255);
    }
    QPainter painter(&image);
    // The frame and the text go over the ramps, giving hard edges on which a poor way of shrinking
    // shows most.
    painter.setPen(QPen(Qt::black, 9));
    painter.drawRect(image.rect().adjusted(40, 40, -40, -40));
    QFont font = painter.font();
    // The text grows with the picture, 97 pixels high for a height of 1164, so it takes up the
    // same share of the result at different sizes.
    font.setPixelSize(size.height() / 12);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Moby Dick"));
    return image;
}

// The mean difference of the colour channels of two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    // Both pictures are brought to one format first, because a decoder and a scaler may return
    // different ones and the raw pixels could then not be compared. The sizes must be equal
    // already: the loops run over the first picture and read the second at the same places.
    const QImage first = a.convertToFormat(QImage::Format_ARGB32);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32);
    qint64 sum = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(first.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x)
            sum += qAbs(qRed(p[x]) - qRed(q[x])) + qAbs(qGreen(p[x]) - qGreen(q[x]))
                + qAbs(qBlue(p[x]) - qBlue(q[x])) + qAbs(qAlpha(p[x]) - qAlpha(q[x]));
    }
    // The sum is divided by four channels for each pixel. If red, green and blue were each off by
    // 3 everywhere and alpha matched, the result would be 9 / 4 = 2.25. Neither picture may be
    // empty, or this would divide by zero.
    return double(sum) / (4.0 * first.width() * first.height());
}

} // namespace

// Qt Test finds the tests by the names of these slots: it calls initTestCase first and
// cleanupTestCase last, runs the others in the order declared, and treats a slot ending in _data
// as the table of its partner. A slot renamed without its partner would run without its rows.
class tst_BookFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void detectFormat_data();
    void detectFormat();
    void detectSpecialFiles();
    void epubMetadata_data();
    void epubMetadata();
    void epubSizeCaps();
    void epubCover_data();
    void epubCover();
    void pdfMetadata_data();
    void pdfMetadata();
    void unopenablePdf_data();
    void unopenablePdf();
    void pdfTimeout();
    void comicMetadata();
    void comicWithoutPages_data();
    void comicWithoutPages();
    void corpusEpubs_data();
    void corpusEpubs();
    void digest_data();
    void digest();
    void readAsTold_data();
    void readAsTold();
    void copyWithDigest_data();
    void copyWithDigest();
    void copyWithDigestRefused();
    void decodeBoundedPicture_data();
    void decodeBoundedPicture();
    void formatNames_data();
    void formatNames();
    void boundedCoverSize_data();
    void boundedCoverSize();

private:
    // Wraps the metadata and manifest in a package, writes an EPUB around it under a fresh name
    // and returns the path. The extra entries are the files a manifest may point to.
    QString book(const QByteArray &metadata, const QByteArray &manifest = QByteArray(),
                 const QMap<QString, QByteArray> &entries = {});

    // Deleted with everything in it when the test object goes, so the tests don't clean up after
    // themselves.
    QTemporaryDir tmp;
    // Raised before use, so the first number is 1. The tests share it, and a number taken for one
    // kind of file is not taken again for another, apart from the pairs that use it twice on
    // purpose.
    int counter = 0;
};

void tst_BookFile::initTestCase()
{
    // A failure here makes Qt Test skip the remaining tests, none of which could write its files.
    QVERIFY(tmp.isValid());
    // Reading a PDF waits for this service to answer. Without it the PDF tests would run into
    // their time-out and get records without metadata.
    PdfStore::instance()->init();
}

void tst_BookFile::cleanupTestCase()
{
    // Matches the init() in initTestCase, or the later one at the end of pdfTimeout.
    PdfStore::instance()->shutdown();
}

QString tst_BookFile::book(const QByteArray &metadata, const QByteArray &manifest,
                           const QMap<QString, QByteArray> &entries)
{
    // The file name ends in .epub, but the tests of detectFormat show that the name has no say in
    // the format.
    return BookTest::writeBook(tmp, QStringLiteral("book%1.epub").arg(++counter), BookTest::package(metadata, manifest),
                               entries);
}

// The rows pair a file with the format expected from its contents. The made-up files are written
// while the table is filled, so they are there before the first row runs.
void tst_BookFile::detectFormat_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("format");

    // A header and one empty object, without pages or a cross-reference table. No PDF library
    // could show it, so the rows using it show that detection goes by the header alone.
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    auto file = [this](const QString &name, const QByteArray &bytes) {
        const QString path = tmp.filePath(name);
        BookTest::writeFile(path, bytes);
        return path;
    };
    QTest::newRow("pdf header first") << file("plain.pdf", pdf) << int(BookFile::Pdf);
    // The marker "%PDF-" is five bytes long: after 1019 bytes of filler it ends exactly at byte
    // 1024 and still counts.
    QTest::newRow("pdf header after 1019 bytes")
        << file("late.pdf", QByteArray(1019, 'x') + pdf) << int(BookFile::Pdf);
    // One more byte of filler pushes the end of the marker to byte 1025, which is too late. The
    // two rows together fix the bound to the byte.
    QTest::newRow("pdf header after 1020 bytes")
        << file("toolate.pdf", QByteArray(1020, 'x') + pdf) << int(BookFile::Unknown);
    // This row and the next give files the wrong extension: neither a PDF nor plain text becomes
    // an EPUB by its name.
    QTest::newRow("pdf named .epub") << file("really-a-pdf.epub", pdf) << int(BookFile::Pdf);
    QTest::newRow("text named .epub") << file("notes.epub", "Just some notes.\n") << int(BookFile::Unknown);
    QTest::newRow("empty file") << file("empty.epub", QByteArray()) << int(BookFile::Unknown);
    // The length is passed because the signature contains a zero byte, at which a plain C string
    // would end. The count is 4 letters, 3 signature bytes and "junk", 11 in all; the RAR 5 row
    // has one signature byte more.
    QTest::newRow("rar 4 signature") << file("a.cbr", QByteArray("Rar!\x1A\x07\x00junk", 11)) << int(BookFile::ComicRar);
    QTest::newRow("rar 5 signature") << file("b.cbr", QByteArray("Rar!\x1A\x07\x01\x00junk", 12))
                                     << int(BookFile::ComicRar);
    // The end record of a zip without entries is its 4-byte signature and 18 more bytes, here all
    // zero. The file is a valid archive, but there is nothing in it to make it a book.
    QTest::newRow("empty zip") << file("empty.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'))
                               << int(BookFile::Unknown);
    // Begins like a zip, but what follows is no entry. The signature is therefore not enough for a
    // zip, where it is for a RAR.
    QTest::newRow("zip signature, no archive") << file("broken.zip", QByteArray("PK\x03\x04", 4) + QByteArray(60, 'z'))
                                               << int(BookFile::Unknown);

    // A true EPUB under a PDF's name, the reverse of the row with a PDF named .epub.
    QTest::newRow("zip with container named .pdf")
        << BookTest::writeBook(tmp, "book.pdf", BookTest::package("<dc:title>T</dc:title>")) << int(BookFile::Epub);
    // Neither the folder of the package nor a "mimetype" entry matters, as long as the container
    // names a package. writeZip is used here because writeBook would add that entry.
    QTest::newRow("container in another folder, no mimetype")
        << BookTest::writeZip(tmp, "nomime.epub",
                              {{"META-INF/container.xml", EpubTest::container("a/b.opf")}, {"a/b.opf", "<package/>"}})
        << int(BookFile::Epub);
    // An empty full-path names no package, so the archive is no EPUB and is judged by its pictures
    // instead: one page makes it a comic.
    QTest::newRow("rootfile with empty full-path, pages")
        << BookTest::writeZip(tmp, "emptypath.epub",
                              {{"META-INF/container.xml", EpubTest::container("")}, {"p1.jpg", BookTest::picture(4, 4)}})
        << int(BookFile::ComicZip);
    // The same container without a picture leaves nothing to judge by, so the format is unknown.
    QTest::newRow("rootfile with empty full-path, no pages")
        << BookTest::writeZip(tmp, "emptypath2.epub",
                              {{"META-INF/container.xml", EpubTest::container("")}, {"a.txt", "text"}})
        << int(BookFile::Unknown);
    // The elements are matched by their local names, whatever the namespace. The package "x.opf"
    // is not in this archive, so detection goes by what the container names and doesn't ask for
    // the package itself.
    QTest::newRow("rootfile in any namespace")
        << BookTest::writeZip(tmp, "ns.epub",
                              {{"META-INF/container.xml",
                                "<c:container xmlns:c=\"urn:x\"><c:rootfiles><c:rootfile full-path=\"x.opf\"/>"
                                "</c:rootfiles></c:container>"}})
        << int(BookFile::Epub);
    // Entry names are compared with their case: a lower-case "meta-inf" is not the container,
    // though the package it names is there.
    QTest::newRow("container under another name")
        << BookTest::writeZip(tmp, "lower.epub",
                              {{"meta-inf/container.xml", EpubTest::container("x.opf")}, {"x.opf", "<package/>"}})
        << int(BookFile::Unknown);
    // A zip without a container is a comic when it has a picture among its entries; the next row
    // shows that text alone doesn't do.
    QTest::newRow("zip of pictures") << BookTest::writeZip(tmp, "issue 1.zip", {{"01.png", BookTest::picture(4, 4)}})
                                     << int(BookFile::ComicZip);
    QTest::newRow("zip of text") << BookTest::writeZip(tmp, "text.zip", {{"readme.txt", "hello"}})
                                 << int(BookFile::Unknown);
    QTest::newRow("missing file") << tmp.filePath("nothing-here.epub") << int(BookFile::Unknown);

    // Copies of the shared sample books.
    QTest::newRow("sample epub") << dataFile("zip/childrens-literature.epub") << int(BookFile::Epub);
    QTest::newRow("sample pdf") << dataFile("pdf/basicapi.pdf") << int(BookFile::Pdf);
    QTest::newRow("sample not-a-pdf") << dataFile("pdf/not-a-pdf.pdf") << int(BookFile::Unknown);
    QTest::newRow("sample cbz") << dataFile("comic/Captain_Science__001.cbz") << int(BookFile::ComicZip);
    QTest::newRow("sample cbr (rar 5)") << dataFile("comic/Captain_Science__001-cix-cbi.cbr") << int(BookFile::ComicRar);
    // Tar and 7-zip comics are not among the known formats, so they come out unknown even though
    // they hold the same sort of pages.
    QTest::newRow("sample cbt (tar)") << dataFile("comic/Captain_Science__001-cix.cbt") << int(BookFile::Unknown);
    QTest::newRow("sample cb7 (7-zip)") << dataFile("comic/Captain_Science__001.cb7") << int(BookFile::Unknown);
    QTest::newRow("sample empty cbz") << dataFile("comic/empty.cbz") << int(BookFile::Unknown);
}

void tst_BookFile::detectFormat()
{
    QFETCH(QString, path);
    QFETCH(int, format);
    // Compared as numbers, like the column, so that a failure prints both values.
    QCOMPARE(int(BookFile::detectFormat(path)), format);
}

void tst_BookFile::detectSpecialFiles()
{
    // Only regular files are read: a directory is no book, and a pipe is
    // never opened (opening it would wait for a writer for ever).
    const QString folder = tmp.filePath("folder.epub");
    // The folder is named like a book, so that just its kind can tell it apart.
    QVERIFY(QDir().mkpath(folder));
    QCOMPARE(BookFile::detectFormat(folder), BookFile::Unknown);
    QCOMPARE(BookFile::read(folder).format, BookFile::Unknown);
    // An empty string is the answer for what can't be digested. An empty file is different and has
    // a digest, as the rows of digest_data() show.
    QCOMPARE(BookFile::digest(folder), QString());

    const QString fifo = tmp.filePath("pipe.pdf");
    // encodeName gives the path in the file system's own encoding, which the system call needs.
    // The pipe has no writer at any time in this test.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(BookFile::detectFormat(fifo), BookFile::Unknown);
    QCOMPARE(BookFile::digest(fifo), QString());
    // Generous for a slow machine, since both calls should return at once.
    QVERIFY(timer.elapsed() < 5000);
}

// The rows are fragments of metadata, each placed in an otherwise valid package with the prefix
// "dc" bound to Dublin Core. A row gives the expected value of all the fields, so it also shows
// that nothing leaks into a field it doesn't mean.
void tst_BookFile::epubMetadata_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QString>("isbn");
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<Series>("series");
    QTest::addColumn<QStringList>("others"); // language, description, publisher, date

    // The test reads this list by index, so a row needs exactly four values in the order of the
    // column's comment.
    const QStringList none{QString(), QString(), QString(), QString()};
    // A title of blanks is passed over, and runs of blanks and line breaks inside the chosen one
    // become single spaces. The third title is then not looked at.
    QTest::newRow("first non-empty title, simplified")
        << QByteArray("<dc:title> </dc:title><dc:title>  The   Long\n Way </dc:title><dc:title>Second</dc:title>")
        << "The Long Way" << QStringList() << QString() << QStringList() << Series() << none;
    // The first title falls in the package's default namespace; the second is in one that lacks
    // the final slash of Dublin Core's. Both miss, so the namespace is compared exactly.
    QTest::newRow("title outside Dublin Core is not read")
        << QByteArray("<title>Plain</title><x:title xmlns:x=\"http://purl.org/dc/elements/1.1\">No slash</x:title>")
        << QString() << QStringList() << QString() << QStringList() << Series() << none;
    // "Unknown" is dropped in any case, as is an empty creator. "  Jane \n  Doe " becomes "Jane
    // Doe" once its blanks are simplified and is then a repeat of the first, so two authors
    // remain.
    QTest::newRow("creators: unknown, empty, repeats")
        << QByteArray("<dc:creator>Jane Doe</dc:creator><dc:creator>Unknown</dc:creator><dc:creator>UNKNOWN"
                      "</dc:creator><dc:creator/><dc:creator>  Jane \n  Doe </dc:creator><dc:creator>John Roe"
                      "</dc:creator>")
        << QString() << QStringList{"Jane Doe", "John Roe"} << QString() << QStringList() << Series() << none;
    // For the four fields a blank value doesn't count and the first real one stays. The
    // description keeps its inner line break and is just trimmed, whereas the publisher's blanks
    // are simplified; the date stays the text it was and is not completed.
    QTest::newRow("first language, description, publisher, date")
        << QByteArray("<dc:language> </dc:language><dc:language> en-US </dc:language><dc:language>fr</dc:language>"
                      "<dc:description>  About\n  it </dc:description><dc:publisher> Harper  &amp;\n Brothers "
                      "</dc:publisher><dc:publisher>Other</dc:publisher><dc:date> 1999 </dc:date>"
                      "<dc:date>2001-01-01</dc:date>")
        << QString() << QStringList() << QString() << QStringList() << Series()
        << QStringList{"en-US", "About\n  it", "Harper & Brothers", "1999"};
    // The uuid is passed over. The other number holds as an ISBN-13: its first twelve digits,
    // weighted 1 and 3 in turn, sum to 50, which calls for the check digit 0.
    QTest::newRow("urn:isbn: prefix cut")
        << QByteArray("<dc:identifier>urn:uuid:1234</dc:identifier><dc:identifier>urn:isbn:9780316000000"
                      "</dc:identifier>")
        << QString() << QStringList() << "9780316000000" << QStringList() << Series() << none;
    // The prefix is matched in lower case only, and with it still in front the text is no ISBN.
    QTest::newRow("upper-case prefix is no ISBN")
        << QByteArray("<dc:identifier>URN:ISBN:9780316000000</dc:identifier>") << QString() << QStringList()
        << QString() << QStringList() << Series() << none;
    // Hyphens are ignored for the check but stay in the value. The weighted sum here is 93, so the
    // check digit is 7, as given.
    QTest::newRow("isbn: prefix cut, hyphens kept")
        << QByteArray("<dc:identifier> isbn:978-0-306-40615-7 </dc:identifier>") << QString() << QStringList()
        << "978-0-306-40615-7" << QStringList() << Series() << none;
    // The prefixes are cut one after the other, first "urn:isbn:" and then "isbn:", rather than
    // one or the other.
    QTest::newRow("both prefixes cut")
        << QByteArray("<dc:identifier>urn:isbn:isbn:0306406152</dc:identifier>") << QString() << QStringList()
        << "0306406152" << QStringList() << Series() << none;
    // X stands for 10 as the last sign of an ISBN-10. The weighted sum is 199 from the digits and
    // 10 from the X, and 209 is 19 times 11, so the number holds.
    QTest::newRow("ISBN-10 with X, blanks") << QByteArray("<dc:identifier>0 8044 2957 X</dc:identifier>")
                                            << QString() << QStringList() << "0 8044 2957 X" << QStringList()
                                            << Series() << none;
    // The lower-case x counts the same in the check, and the value keeps it as written.
    QTest::newRow("ISBN-10 with lower-case x") << QByteArray("<dc:identifier>080442957x</dc:identifier>") << QString()
                                               << QStringList() << "080442957x" << QStringList() << Series() << none;
    // The first two are off by one in their last digit (2 and 7 would be right), and the third has
    // an X inside a number of 13 signs. The fourth is the first to hold, so the fifth, though
    // valid, is not taken.
    QTest::newRow("bad check digits, then a good one")
        << QByteArray("<dc:identifier>0306406153</dc:identifier><dc:identifier>9780306406158</dc:identifier>"
                      "<dc:identifier>12345678901X3</dc:identifier><dc:identifier>9780306406157</dc:identifier>"
                      "<dc:identifier>0306406152</dc:identifier>")
        << QString() << QStringList() << "9780306406157" << QStringList() << Series() << none;
    // A valid ISBN-10 is not replaced by an ISBN-13 that follows it: the order in the package
    // decides, not the length.
    QTest::newRow("first valid ISBN stays")
        << QByteArray("<dc:identifier>0306406152</dc:identifier><dc:identifier>9780306406157</dc:identifier>")
        << QString() << QStringList() << "0306406152" << QStringList() << Series() << none;
    QTest::newRow("non-ASCII digits are no ISBN")
        << QByteArray("<dc:identifier>\xd9\xa0\xd9\xa3\xd9\xa0\xd9\xa6\xd9\xa4\xd9\xa0\xd9\xa6\xd9\xa1\xd9\xa5\xd9\xa2"
                      "</dc:identifier>")
        << QString() << QStringList() << QString() << QStringList() << Series() << none;
    // A subject of 151 characters is dropped whole, not cut. The one of 150 has a blank on either
    // side, 152 in all, and is kept, so the length is measured after trimming.
    QTest::newRow("subjects: length bounds, repeats")
        << QByteArray("<dc:subject>" + QByteArray(151, 'a') + "</dc:subject><dc:subject> " + QByteArray(150, 'b')
                      + " </dc:subject><dc:subject>Fiction</dc:subject><dc:subject>Fiction</dc:subject>"
                        "<dc:subject>  </dc:subject>")
        << QString() << QStringList() << QString() << QStringList{QString(150, 'b'), "Fiction"} << Series() << none;
    // "Saga" and "saga" are one series, since the names are compared without case. The calibre
    // entry then wins for both parts: its spelling is kept, and its index 3 replaces the position
    // 2.
    QTest::newRow("collection with group position, calibre series with index")
        << QByteArray("<meta property=\"belongs-to-collection\" id=\"c1\">Saga</meta>"
                      "<meta refines=\"#c1\" property=\"group-position\">2</meta>"
                      "<meta name=\"calibre:series\" content=\"saga\"/>"
                      "<meta name=\"calibre:series_index\" content=\"3\"/>")
        << QString() << QStringList() << QString() << QStringList() << Series{{"saga", "3"}} << none;
    // Without an index of its own the calibre entry still gives the spelling, and the position 2
    // from the collection stays.
    QTest::newRow("collection with group position, calibre series without index")
        << QByteArray("<meta property=\"belongs-to-collection\" id=\"c1\">Saga</meta>"
                      "<meta refines=\"#c1\" property=\"group-position\">2</meta>"
                      "<meta name=\"calibre:series\" content=\"saga\"/>")
        << QString() << QStringList() << QString() << QStringList() << Series{{"saga", "2"}} << none;
    // A position belongs to the collection whose id it refines. "c" is refined twice and the last
    // value wins, trimmed to 7; "a" has no position and gets an empty one.
    QTest::newRow("collections in order, positions by refinement, empty one skipped")
        << QByteArray("<meta property=\"belongs-to-collection\" id=\"a\"> First </meta>"
                      "<meta property=\"belongs-to-collection\" id=\"b\"> </meta>"
                      "<meta property=\"belongs-to-collection\" id=\"c\">Third</meta>"
                      "<meta refines=\"#c\" property=\"group-position\">1</meta>"
                      "<meta refines=\"#c\" property=\"group-position\"> 7 </meta>")
        << QString() << QStringList() << QString() << QStringList() << Series{{"First", ""}, {"Third", "7"}} << none;
    // The second calibre series replaces the first instead of joining it, and both name and index
    // are trimmed.
    QTest::newRow("calibre series alone, last one counts")
        << QByteArray("<meta name=\"calibre:series\" content=\"Old\"/><meta name=\"calibre:series\" content=\" Dune \"/>"
                      "<meta name=\"calibre:series_index\" content=\" 1.5 \"/>")
        << QString() << QStringList() << QString() << QStringList() << Series{{"Dune", "1.5"}} << none;
    // Two different names make two series, the package's collection before calibre's, and neither
    // gets a position from the other.
    QTest::newRow("calibre series beside another collection")
        << QByteArray("<meta property=\"belongs-to-collection\" id=\"c1\">Saga</meta>"
                      "<meta name=\"calibre:series\" content=\"Other\"/>")
        << QString() << QStringList() << QString() << QStringList() << Series{{"Saga", ""}, {"Other", ""}} << none;
    // What was read before the nested element stays, here the title and Ann. The description
    // itself, Bob and the language come out empty, so this row also fixes how much of a book is
    // lost.
    QTest::newRow("child element in a description ends the reading")
        << QByteArray("<dc:title>Kept</dc:title><dc:creator>Ann</dc:creator>"
                      "<dc:description><p>Rich</p> text</dc:description>"
                      "<dc:creator>Bob</dc:creator><dc:language>de</dc:language>")
        << "Kept" << QStringList{"Ann"} << QString() << QStringList() << Series() << none;
}

void tst_BookFile::epubMetadata()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QString, title);
    QFETCH(QStringList, authors);
    QFETCH(QString, isbn);
    QFETCH(QStringList, subjects);
    QFETCH(Series, series);
    QFETCH(QStringList, others);

    // The fragment goes the whole way: into a package, into a zip on disk, and back through format
    // detection and reading.
    const BookFile::Info info = BookFile::read(book(metadata));
    QCOMPARE(info.format, BookFile::Epub);
    QCOMPARE(info.title, title);
    QCOMPARE(info.authors, authors);
    QCOMPARE(info.isbn, isbn);
    QCOMPARE(info.subjects, subjects);
    QCOMPARE(info.series, series);
    QCOMPARE(info.language, others.at(0));
    QCOMPARE(info.description, others.at(1));
    QCOMPARE(info.publisher, others.at(2));
    QCOMPARE(info.date, others.at(3));
    // The packages of these rows have an empty manifest, so no cover can be found.
    QVERIFY(info.cover.isNull());
}

// Tests the bounds on the package document, on the number of spine items and on the container
// document. The padding is a comment, which leaves the XML well-formed, so the size alone can be
// the cause of a refusal.
void tst_BookFile::epubSizeCaps()
{
    // A package beyond its bound is not read at all: the book is one the
    // reader would refuse, and is refused as too large to open.
    const QByteArray padding = "<!--" + QByteArray(BookFile::maxPackageSize, ' ') + "-->";
    // The blanks alone make up the full bound, and the comment's own marks and the package take
    // the file past it.
    const QString big = BookTest::writeBook(tmp, "bigopf.epub", BookTest::package("<dc:title>Big</dc:title>") + padding);
    // An expected message has to be announced before the call. Qt Test also fails the test when
    // the message doesn't come, so this checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the book is too large to open"));
    const BookFile::Info info = BookFile::read(big);
    QCOMPARE(info.format, BookFile::Unknown);
    // The format alone would not tell this from a file that is no book; this flag gives the
    // reason.
    QVERIFY(info.tooLarge);
    QCOMPARE(info.title, QString());
    // So is one that lists more spine items than a book has; one at the
    // bound is read.
    for (const int itemrefs : {EpubUtils::MaxSpineItems, EpubUtils::MaxSpineItems + 1}) {
        QByteArray spine;
        // The items all name the same chapter, so it is the entries of the spine that are counted,
        // not different chapters.
        for (int i = 0; i < itemrefs; ++i)
            spine += "<itemref idref=\"c\"/>";
        const QByteArray opf = "<package xmlns=\"http://www.idpf.org/2007/opf\"><metadata "
                               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Long</dc:title></metadata>"
                               "<manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
                               "</manifest><spine>" + spine + "</spine></package>";
        const bool over = itemrefs > EpubUtils::MaxSpineItems;
        if (over) {
            // Going over the bound logs two messages, the reason first and then the refusal. At
            // the bound neither is announced, because they would not come and the test would fail.
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("more spine items than a book has"));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("the book is too large to open"));
        }
        // The archive has no c.xhtml, yet the book at the bound reads as an EPUB: the metadata is
        // read without opening the chapters.
        const BookFile::Info spineInfo =
            BookFile::read(BookTest::writeZip(tmp, QStringLiteral("spine%1.epub").arg(itemrefs),
                                              {{"META-INF/container.xml", EpubTest::container("a.opf")}, {"a.opf", opf}}));
        QCOMPARE(spineInfo.format, over ? BookFile::Unknown : BookFile::Epub);
        QCOMPARE(spineInfo.tooLarge, over);
        QCOMPARE(spineInfo.title, over ? QString() : QStringLiteral("Long"));
    }

    // A container beyond its bound names no package.
    const QString bigContainer = BookTest::writeZip(
        tmp, "bigcontainer.epub",
        {{"META-INF/container.xml", EpubTest::container("a.opf") + "<!--" + QByteArray(BookFile::maxContainerSize, ' ')
                                        + "-->"},
         {"a.opf", BookTest::package("<dc:title>T</dc:title>")}});
    // The container is dropped, not cut to size. What remains is a zip without pictures, so it
    // isn't taken for a comic either.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("too large to extract"));
    QCOMPARE(BookFile::detectFormat(bigContainer), BookFile::Unknown);
}

// The rows cover two questions: which manifest item is the cover, and which zip entry its href
// leads to. The order they show is the cover-image property, the item named by the cover meta, an
// item with the id "cover-image", then one with the id "cover".
void tst_BookFile::epubCover_data()
{
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("opfPath");
    // A width of 10, 20 or 30 stands for a.png, b.png or c.png, 40 for the entry with a blank in
    // its name and 50 for the one at the root.
    QTest::addColumn<QSize>("cover"); // invalid: no cover

    // Pictures of different widths tell which entry was taken.
    QTest::newRow("cover-image property beats the cover meta")
        << QByteArray("<meta name=\"cover\" content=\"other\"/>")
        << QByteArray("<item id=\"other\" href=\"img/a.png\"/><item id=\"n\" href=\"img/b.png\" properties=\"nav "
                      "cover-image\"/><item id=\"cover\" href=\"img/c.png\"/>")
        << "OEBPS/content.opf" << QSize(20, 10);
    // The ids differ just in case. A match without case would stop at the first item and give a
    // width of 10.
    QTest::newRow("cover meta names the item exactly")
        << QByteArray("<meta name=\"cover\" content=\"Pic\"/>")
        << QByteArray("<item id=\"pic\" href=\"img/a.png\"/><item id=\"Pic\" href=\"img/c.png\"/>")
        << "OEBPS/content.opf" << QSize(30, 10);
    // The item "COVER" comes first in the manifest, but "Cover-Image" is taken, so the better id
    // wins over the earlier place.
    QTest::newRow("item named cover-image in any case")
        << QByteArray() << QByteArray("<item id=\"COVER\" href=\"img/a.png\"/><item id=\"Cover-Image\" href=\"img/b.png\"/>")
        << "OEBPS/content.opf" << QSize(20, 10);
    QTest::newRow("item named cover") << QByteArray() << QByteArray("<item id=\"Cover\" href=\"img/c.png\"/>")
                                      << "OEBPS/content.opf" << QSize(30, 10);
    // The zip entry is named with a real blank, so the href has to be decoded before the search.
    QTest::newRow("percent escapes decoded") << QByteArray()
                                             << QByteArray("<item id=\"x\" href=\"images/cover%20art.png\" "
                                                           "properties=\"cover-image\"/>")
                                             << "OEBPS/content.opf" << QSize(40, 10);
    // The href is resolved from the folder of the package, OEBPS, and one step up from there is
    // the root.
    QTest::newRow("parent folder") << QByteArray()
                                   << QByteArray("<item id=\"x\" href=\"../root.png\" properties=\"cover-image\"/>")
                                   << "OEBPS/content.opf" << QSize(50, 10);
    // As the reader finds the entry: from the container's root after a
    // leading "/", and ".." stopping there.
    QTest::newRow("from the container's root") << QByteArray()
                                               << QByteArray("<item id=\"x\" href=\"/OEBPS/img/b.png\" "
                                                             "properties=\"cover-image\"/>")
                                               << "OEBPS/content.opf" << QSize(20, 10);
    QTest::newRow("from the root, escaped") << QByteArray()
                                            << QByteArray("<item id=\"cover\" href=\"/OEBPS/images/cover%20art.png\"/>")
                                            << "OEBPS/content.opf" << QSize(40, 10);
    // One ".." already reaches the root, and the two that follow change nothing, so the entry is
    // still found.
    QTest::newRow("climbing past the root") << QByteArray()
                                            << QByteArray("<item id=\"x\" href=\"../../../root.png\" "
                                                          "properties=\"cover-image\"/>")
                                            << "OEBPS/content.opf" << QSize(50, 10);
    // The second ".." has nowhere to go; the path then starts again from the root and leads down
    // to c.png.
    QTest::newRow("past the root, then down") << QByteArray("<meta name=\"cover\" content=\"c\"/>")
                                              << QByteArray("<item id=\"c\" href=\"../../OEBPS/img/c.png\"/>")
                                              << "OEBPS/content.opf" << QSize(30, 10);
    // With the package at the root there is no folder to put in front, and the "./" must go, since
    // no entry has it in its name.
    QTest::newRow("package at the root") << QByteArray()
                                         << QByteArray("<item id=\"x\" href=\"./root.png\" properties=\"cover-image\"/>")
                                         << "content.opf" << QSize(50, 10);
    // The property picks an item whose file is not in the archive. The choice is not made again,
    // though the meta names a picture that is there.
    QTest::newRow("missing entry: no other candidate")
        << QByteArray("<meta name=\"cover\" content=\"a\"/>")
        << QByteArray("<item id=\"a\" href=\"img/a.png\"/><item id=\"x\" href=\"img/none.png\" properties=\"cover-image\"/>")
        << "OEBPS/content.opf" << QSize();
    // The entry exists but can't be decoded. The book still reads as an EPUB and merely has no
    // cover.
    QTest::newRow("entry is no picture") << QByteArray()
                                         << QByteArray("<item id=\"cover\" href=\"text.xhtml\"/>")
                                         << "OEBPS/content.opf" << QSize();
    // 1080 x 1552 is twice the bound in both directions, so the result is exactly half.
    QTest::newRow("large cover decoded bounded")
        << QByteArray() << QByteArray("<item id=\"x\" href=\"img/big.png\" properties=\"cover-image\"/>")
        << "OEBPS/content.opf" << QSize(540, 776);
    // Decoded at four bytes a pixel, 30000 x 30000 would take 3.6 GB. The claimed size has to be
    // enough for a refusal.
    QTest::newRow("picture too large to allow")
        << QByteArray() << QByteArray("<item id=\"x\" href=\"img/huge.png\" properties=\"cover-image\"/>")
        << "OEBPS/content.opf" << QSize();
}

void tst_BookFile::epubCover()
{
    QFETCH(QByteArray, metadata);
    QFETCH(QByteArray, manifest);
    QFETCH(QString, opfPath);
    QFETCH(QSize, cover);

    // The same files go into each row's book, and just the package changes, so a wrong choice
    // gives a cover of the wrong width rather than none.
    const QMap<QString, QByteArray> entries{
        {"OEBPS/img/a.png", BookTest::picture(10, 10)},
        {"OEBPS/img/b.png", BookTest::picture(20, 10)},
        {"OEBPS/img/c.png", BookTest::picture(30, 10)},
        {"OEBPS/images/cover art.png", BookTest::picture(40, 10)},
        {"OEBPS/img/big.png", BookTest::picture(1080, 1552)},
        {"OEBPS/img/huge.png", pngClaiming(30000, 30000)},
        {"OEBPS/text.xhtml", EpubTest::chapter("T", "<p>x</p>")},
        {"root.png", BookTest::picture(50, 10)},
    };
    const QString path = BookTest::writeBook(tmp, QStringLiteral("cover%1.epub").arg(++counter),
                                             BookTest::package(metadata, manifest), entries, opfPath.toUtf8());
    const BookFile::Info info = BookFile::read(path);
    QCOMPARE(info.format, BookFile::Epub);
    // A default QSize is invalid, which is how a row asks for no cover.
    if (cover.isValid())
        QCOMPARE(info.cover.size(), cover);
    else
        QVERIFY(info.cover.isNull());
}

// Covers are as wide as the bound allows, and the height follows from the page: a letter page of
// 612 x 792 points gives 540 * 792 / 612, about 699.
void tst_BookFile::pdfMetadata_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QSize>("cover");

    QTest::newRow("title and author, A4 page") << dataFile("pdf/basicapi.pdf") << "Basic API Test"
                                                << QStringList{"Brendan Dahl"} << QSize(540, 763);
    QTest::newRow("no metadata, letter page") << dataFile("pdf/compressed.tracemonkey-pldi-09.pdf") << QString()
                                               << QStringList() << QSize(540, 699);
}

// A PDF that the PDF layer cannot open is no book the reader could read:
// its format is unknown, with why.
void tst_BookFile::unopenablePdf_data()
{
    // The column is false for a damaged file, so one flag serves both rows: the test expects a PDF
    // to be reported as either locked or damaged, not both.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("locked");
    QTest::newRow("locked with a password") << dataFile("pdf/encrypted-password.pdf") << true;
    QTest::newRow("truncated") << dataFile("pdf/truncated.pdf") << false;
}

void tst_BookFile::unopenablePdf()
{
    QFETCH(QString, path);
    QFETCH(bool, locked);
    // The warning is required in both rows, so neither file may fail silently.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BookFile: the PDF can't be opened .*"));
    const BookFile::Info info = BookFile::read(path);
    QCOMPARE(info.format, BookFile::Unknown);
    QCOMPARE(info.locked, locked);
    QCOMPARE(info.damaged, !locked);
    QVERIFY(info.title.isEmpty() && info.cover.isNull());
}

void tst_BookFile::pdfMetadata()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QFETCH(QStringList, authors);
    QFETCH(QSize, cover);

    const BookFile::Info info = BookFile::read(path);
    QCOMPARE(info.format, BookFile::Pdf);
    QCOMPARE(info.title, title);
    QCOMPARE(info.authors, authors);
    if (cover.isValid()) {
        // The renderer may round the free side by a pixel.
        QCOMPARE(info.cover.width(), cover.width());
        QVERIFY(qAbs(info.cover.height() - cover.height()) <= 1);
        // Painted over paper: the corner of a page is white, not black.
        QCOMPARE(info.cover.pixelColor(1, 1), QColor(Qt::white));
    } else {
        QVERIFY(info.cover.isNull());
    }
    // For the sample PDFs these fields stay empty; title, authors and cover are what the record
    // can hold here.
    QVERIFY(info.language.isEmpty() && info.subjects.isEmpty() && info.series.isEmpty());
}

void tst_BookFile::pdfTimeout()
{
    // With the PDF thread stopped the service never answers: the reading
    // gives up after its time-out with a PDF record without metadata.
    PdfStore::instance()->shutdown();
    // The time-out is shared by the whole process, so the old value is kept in order to put it
    // back.
    const int saved = BookFile::pdfInfoTimeoutMs();
    BookFile::setPdfInfoTimeoutMs(300);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("BookFile: the PDF service did not answer in time for .*"));
    QElapsedTimer timer;
    timer.start();
    const BookFile::Info info = BookFile::read(dataFile("pdf/basicapi.pdf"));
    const qint64 elapsed = timer.elapsed();
    // The time-out and the service are put back before the first check. A failed check returns
    // from the function at once, and later tests that read a PDF would then wait for a service
    // that isn't running.
    BookFile::setPdfInfoTimeoutMs(saved);
    PdfStore::instance()->init();
    // The format comes from the file's header, without the service, so it is known even when no
    // answer comes.
    QCOMPARE(info.format, BookFile::Pdf);
    QCOMPARE(info.title, QString());
    // The lower bound shows that the call did wait; it is a little under the 300 ms set, to allow
    // for coarse timers. The upper one shows that the shortened time-out was used.
    QVERIFY2(elapsed >= 250 && elapsed < 5000, qPrintable(QString::number(elapsed)));
}

// The same comic packed as zip and as RAR must give the same record, whichever way the archive is
// read.
void tst_BookFile::comicMetadata()
{
    // The comic's alternate series is a second entry, and its number stays the text "001", not
    // turned into 1.
    const Series series{{"Captain Science", "1"}, {"Captain Science Alternate", "001"}};
    for (const auto &[name, format] :
         {std::pair{QStringLiteral("comic/Captain_Science__001.cbz"), BookFile::ComicZip},
          std::pair{QStringLiteral("comic/Captain_Science__001-cix-cbi.cbr"), BookFile::ComicRar}}) {
        const BookFile::Info info = BookFile::read(dataFile(name));
        QCOMPARE(info.format, format);
        QCOMPARE(info.title, QStringLiteral("Captain Science 1 The Beginning; The End"));
        // The name stands among the authors, while the publisher checked next stays empty.
        QCOMPARE(info.authors, QStringList{"Youthful Adventure Stories"});
        QCOMPARE(info.publisher, QString());
        QCOMPARE(info.language, QStringLiteral("en"));
        QCOMPARE(info.subjects, QStringList{"Science Fiction"});
        QCOMPARE(info.series, series);
        QVERIFY(!info.cover.isNull());
        // The exact size is left open, because it depends on the page in the archive; it must just
        // lie within the bound.
        QVERIFY(info.cover.width() <= BookFile::coverMaxWidth && info.cover.height() <= BookFile::coverMaxHeight);
    }

    // Pages without any metadata: the title is empty, the import names the
    // book after its file.
    const BookFile::Info bare = BookFile::read(dataFile("comic/macos_resource_fork.cbz"));
    QCOMPARE(bare.format, BookFile::ComicZip);
    QCOMPARE(bare.title, QString());
    QVERIFY(bare.authors.isEmpty());
    // The cover comes from the pages and doesn't depend on metadata.
    QVERIFY(!bare.cover.isNull());
}

// Archives with a valid RAR signature but no page in them, one with a text file and one with
// nothing at all.
void tst_BookFile::comicWithoutPages_data()
{
    QTest::addColumn<QStringList>("entries"); // rar 4 entries NAME=contents
    QTest::newRow("only text") << QStringList{"notes.txt=just notes"};
    QTest::newRow("no entries") << QStringList();
}

void tst_BookFile::comicWithoutPages()
{
    QFETCH(QStringList, entries);
    // The arguments for the tool are the kind of archive, the file to write, and then one
    // NAME=FILE for each entry.
    QStringList args{"rar4", tmp.filePath(QStringLiteral("nopages%1.cbr").arg(++counter))};
    for (const QString &entry : entries) {
        const QString source = tmp.filePath(QStringLiteral("entry%1").arg(++counter));
        // Takes all that follows the first "=", so the contents could hold such a sign themselves.
        QVERIFY(BookTest::writeFile(source, entry.section('=', 1).toUtf8()));
        // The tool wants a file where the row has contents: "notes.txt=just notes" becomes
        // "notes.txt=" and the path of the file just written.
        args << entry.section('=', 0, 0) + '=' + source;
    }
    QString error;
    QVERIFY2(ArchiveTest::ziptool(args, &error), qPrintable(error));
    // Detection and reading differ here. The signature alone makes the file a RAR comic, and not
    // until read() looks for pages does it become unknown.
    QCOMPARE(BookFile::detectFormat(args.at(1)), BookFile::ComicRar);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BookFile: can't read the comic " + args.at(1)));
    const BookFile::Info info = BookFile::read(args.at(1));
    QCOMPARE(info.format, BookFile::Unknown);
    QVERIFY(info.cover.isNull());
}

// Real books with their known metadata, some of it outside ASCII. The two of the same title differ
// in language-neutral ways: just one of them has an ISBN.
void tst_BookFile::corpusEpubs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("isbn");

    QTest::newRow("childrens-literature") << "childrens-literature.epub" << "Children's Literature"
                                          << QStringList{"Charles Madison Curry", "Erle Elsworth Clippinger"} << "en"
                                          << QString();
    QTest::newRow("georgia-cfi") << "georgia-cfi.epub" << "Georgia" << QStringList{"Various"} << "en-US" << QString()
                                ;
    QTest::newRow("internallinks") << "internallinks.epub" << QString::fromUtf8("IDに漢字などを使用したサンプル")
                                   << QStringList() << "ja" << QString();
    QTest::newRow("moby-dick") << "moby-dick.epub" << "Moby-Dick" << QStringList{"Herman Melville"} << "en-US"
                               << QString();
    QTest::newRow("moby-dick-mo") << "moby-dick-mo.epub" << "Moby-Dick" << QStringList{"Herman Melville"} << "en-US"
                                  << "9780316000000";
    QTest::newRow("page-blanche") << "page-blanche.epub" << "Page Blanche"
                                  << QStringList{"Boulet", QString::fromUtf8("Bagieu Pénélope")} << "fr" << QString()
                                 ;
    QTest::newRow("regime-anticancer-arabic")
        << "regime-anticancer-arabic.epub" << QString::fromUtf8("Le Vrai Régime anti-cancer")
        << QStringList{"Pr David Khayat", "Nathalie Hutter-Lardeau", "Marina Khalil Fayad"} << "ar" << QString()
       ;
    QTest::newRow("wasteland-otf-obf") << "wasteland-otf-obf.epub" << "The Waste Land" << QStringList{"T.S. Eliot"}
                                       << "en-US" << QString();
}

void tst_BookFile::corpusEpubs()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(QStringList, authors);
    QFETCH(QString, language);
    QFETCH(QString, isbn);

    const QString path = SampleBooks::path("epub/" + name);
    // Checked first, so that a sample that isn't there is reported with its path instead of as a
    // wrong format.
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    const BookFile::Info info = BookFile::read(path);
    QCOMPARE(info.format, BookFile::Epub);
    QCOMPARE(info.title, title);
    QCOMPARE(info.authors, authors);
    QCOMPARE(info.language, language);
    QCOMPARE(info.isbn, isbn);
    // Every sample book names a cover picture.
    QVERIFY(!info.cover.isNull());
    QVERIFY(info.cover.width() <= BookFile::coverMaxWidth && info.cover.height() <= BookFile::coverMaxHeight);
}

// The digests are written out, 64 hexadecimal digits each, so a change in how they are computed or
// printed shows here. The other tests compare digests just with each other and would not notice.
void tst_BookFile::digest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("digest");
    QTest::newRow("abc") << QByteArray("abc")
                         << "4719e93f644e2b399049c5188952b4993bbbf55e866ca94a060d7d2e061aae92";
    QTest::newRow("empty") << QByteArray() << "e4f60d0aa6d7f3d3b6a6494b1c861b99f649c6f9ec51abaf201b20f297327c95";
}

void tst_BookFile::digest()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, digest);
    const QString path = tmp.filePath(QStringLiteral("digest%1").arg(++counter));
    QVERIFY(BookTest::writeFile(path, bytes));
    QCOMPARE(BookFile::digest(path), digest);
    // A file that can't be read gives an empty string, not the digest of empty contents.
    QCOMPARE(BookFile::digest(tmp.filePath("no-such-file")), QString());
}

// The format told is what an earlier detection found, which read() can be given instead of
// detecting again.
void tst_BookFile::readAsTold_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("told");
    QTest::addColumn<int>("format");
    QTest::newRow("EPUB told as EPUB") << "zip/childrens-literature.epub" << int(BookFile::Epub) << int(BookFile::Epub);
    QTest::newRow("PDF told as PDF") << "pdf/basicapi.pdf" << int(BookFile::Pdf) << int(BookFile::Pdf);
    QTest::newRow("comic told as comic") << "comic/Captain_Science__001.cbz" << int(BookFile::ComicZip)
                                         << int(BookFile::ComicZip);
    // A file that changed since it was told: no package, so no EPUB.
    QTest::newRow("comic told as EPUB") << "comic/Captain_Science__001.cbz" << int(BookFile::Epub)
                                        << int(BookFile::Unknown);
}

void tst_BookFile::readAsTold()
{
    QFETCH(QString, file);
    QFETCH(int, told);
    QFETCH(int, format);
    // The told format is taken as given: detection would call the last row's file a comic, but
    // told as an EPUB it is read as one, and without a package that fails.
    QCOMPARE(int(BookFile::read(dataFile(file), Format(told)).format), format);
}

void tst_BookFile::copyWithDigest_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // 3 MiB and 12345 bytes, 3158073 in all, so that the copy takes several rounds and ends with a
    // partial one. The bytes start out undefined, and the loop has to set them all.
    QByteArray large(3 * (1 << 20) + 12345, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) >> 3);
    QTest::newRow("abc") << QByteArray("abc");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("several chunks") << large;
}

void tst_BookFile::copyWithDigest()
{
    QFETCH(QByteArray, bytes);
    const QString from = tmp.filePath(QStringLiteral("source%1").arg(++counter));
    // The counter is not raised again, so that source and copy bear the same number. The copy's
    // name must be free, since copyWithDigest refuses to write over a file.
    const QString to = tmp.filePath(QStringLiteral("copy%1").arg(counter));
    QVERIFY(BookTest::writeFile(from, bytes));
    const QString digest = BookFile::copyWithDigest(from, to);
    // The digest returned by the copy has to equal the one counted separately from the source, and
    // then the one of the written file, so neither the data nor the count may lose a chunk.
    QCOMPARE(digest, BookFile::digest(from));
    QCOMPARE(BookFile::digest(to), digest);
    QFile copy(to);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), bytes);
    // The copy can be read and written by its owner, and not read by group or others. The flags
    // outside these four are masked away, so the test says nothing about them.
    QCOMPARE(QFileInfo(to).permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                            | QFileDevice::ReadOther),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void tst_BookFile::copyWithDigestRefused()
{
    const QString from = tmp.filePath(QStringLiteral("source%1").arg(++counter));
    QVERIFY(BookTest::writeFile(from, "book"));

    // Never over a file that is there.
    const QString taken = tmp.filePath(QStringLiteral("taken%1").arg(counter));
    QVERIFY(BookTest::writeFile(taken, "kept"));
    // A refusal is told by an empty string. The contents are read back as well, since a file
    // opened for writing and then given up would already have been emptied.
    QCOMPARE(BookFile::copyWithDigest(from, taken), QString());
    QFile kept(taken);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));

    // No source, a folder for a source, a folder that is not there: no copy.
    const QString to = tmp.filePath(QStringLiteral("copy%1").arg(counter));
    QCOMPARE(BookFile::copyWithDigest(tmp.filePath("no-such-file"), to), QString());
    QCOMPARE(BookFile::copyWithDigest(tmp.path(), to), QString());
    // Neither failed copy may leave an empty or partial file under the target's name.
    QVERIFY(!QFileInfo::exists(to));
    // The target's folder is not created on the way; the copy fails instead.
    QCOMPARE(BookFile::copyWithDigest(from, tmp.filePath("no-such-folder/copy")), QString());
}

// The bound is 540 x 776, so the sizes are 1.5, 2 and 3 times it. JPEG decoders can shrink by
// simple fractions while they decode, and these factors make that step fall on the bound, or short
// of it with more to shrink after. The last row fits already and must keep its size.
void tst_BookFile::decodeBoundedPicture_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("seeThrough");
    QTest::newRow("PNG a little over the bound") << QByteArray("PNG") << QSize(810, 1164) << false;
    QTest::newRow("PNG far over the bound") << QByteArray("PNG") << QSize(1620, 2328) << false;
    QTest::newRow("see-through PNG") << QByteArray("PNG") << QSize(1000, 1400) << true;
    QTest::newRow("JPEG a little over the bound") << QByteArray("JPG") << QSize(810, 1164) << false;
    QTest::newRow("JPEG twice the bound") << QByteArray("JPG") << QSize(1080, 1552) << false;
    QTest::newRow("JPEG far over the bound") << QByteArray("JPG") << QSize(1620, 2328) << false;
    QTest::newRow("wide JPEG") << QByteArray("JPG") << QSize(2000, 700) << false;
    QTest::newRow("PNG within the bound") << QByteArray("PNG") << QSize(500, 700) << true;
}

// However a cover is decoded (shrunk while decoding or after), it looks like
// the whole picture shrunk to the bound.
void tst_BookFile::decodeBoundedPicture()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(bool, seeThrough);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    // The quality of 90 keeps JPEG's own losses small.
    QVERIFY(busyPicture(size, seeThrough).save(&buffer, format.constData(), 90));
    const QString path = tmp.filePath(QStringLiteral("picture%1").arg(++counter));
    QVERIFY(BookTest::writeFile(path, bytes));

    // The reference is decoded from the same bytes rather than taken from the painted picture, so
    // that what JPEG loses is in both and just the shrinking is compared.
    const QImage whole = QImage::fromData(bytes);
    QCOMPARE(whole.size(), size);
    // The bounded size is truncated to whole pixels and so doesn't have quite the old ratio.
    // Keeping the ratio here could give another size, and the pictures could not be compared.
    const QImage expected =
        whole.scaled(BookFile::boundedCoverSize(size), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage fromBytes = BookFile::decodeBoundedPicture(bytes);
    const QImage fromFile = BookFile::decodeBoundedPicture(path);
    QCOMPARE(fromBytes.size(), BookFile::boundedCoverSize(size));
    // The two overloads, from bytes and from a file, must agree in each pixel, not merely look
    // alike.
    QCOMPARE(fromFile, fromBytes);
    // A see-through cover has to keep its alpha channel, and an opaque one must not gain any.
    QCOMPARE(fromBytes.hasAlphaChannel(), seeThrough);
    const double difference = meanDifference(fromBytes, expected);
    // The mean may be off by 2.5 of 255 steps, about one percent. That leaves room for different
    // ways of shrinking, but not for a shifted or coarse picture.
    QVERIFY2(difference < 2.5, qPrintable(QString::number(difference)));
}

// Both comic formats share one name and differ in their MIME type. Their key is the word
// "unknown", while an unknown format has an empty key, so the two cases must not be mixed up.
void tst_BookFile::formatNames_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("key");
    QTest::newRow("epub") << int(BookFile::Epub) << "EPUB" << "application/epub+zip" << "epub";
    QTest::newRow("pdf") << int(BookFile::Pdf) << "PDF" << "application/pdf" << "pdf";
    QTest::newRow("comic zip") << int(BookFile::ComicZip) << "Comic Book Archive" << "application/vnd.comicbook+zip"
                               << "unknown";
    QTest::newRow("comic rar") << int(BookFile::ComicRar) << "Comic Book Archive" << "application/vnd.comicbook-rar"
                               << "unknown";
    QTest::newRow("unknown") << int(BookFile::Unknown) << QString() << QString() << QString();
}

void tst_BookFile::formatNames()
{
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(QString, mime);
    QFETCH(QString, key);
    const auto names = BookFile::formatNames(Format(format));
    QCOMPARE(names.first, name);
    QCOMPARE(names.second, mime);
    QCOMPARE(BookFile::formatKey(Format(format)), key);
}

// The rows give the size a picture is shrunk to. A picture within the bound in both directions is
// left alone and not enlarged.
void tst_BookFile::boundedCoverSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("bounded");
    QTest::newRow("exact ratio") << QSize(1080, 1552) << QSize(540, 776);
    QTest::newRow("fits") << QSize(400, 600) << QSize(400, 600);
    QTest::newRow("at the bound") << QSize(540, 776) << QSize(540, 776);
    // The height decides: 2000 * 776 / 3000 is 517.3, cut to 517.
    QTest::newRow("tall, truncated") << QSize(2000, 3000) << QSize(517, 776);
    // Here the width comes to 517.85. Rounding would make it 518, so this row, unlike the one
    // before, tells the two apart.
    QTest::newRow("tall, truncated not rounded") << QSize(1001, 1500) << QSize(517, 776);
    QTest::newRow("wide") << QSize(1080, 100) << QSize(540, 50);
    // The height would come to 10 * 540 / 100000, which is 0 once cut; it is raised to 1, as a
    // picture without rows could not be made.
    QTest::newRow("very wide keeps a row") << QSize(100000, 10) << QSize(540, 1);
    QTest::newRow("very tall keeps a column") << QSize(10, 100000) << QSize(1, 776);
}

void tst_BookFile::boundedCoverSize()
{
    QFETCH(QSize, size);
    QFETCH(QSize, bounded);
    QCOMPARE(BookFile::boundedCoverSize(size), bounded);
}

// The application object made here is needed for drawing text with a font in busyPicture. The
// include after it brings in the generated code for the class, which has to be compiled with this
// source because the class is declared in it.
QTEST_MAIN(tst_BookFile)
#include "tst_bookfile.moc"
