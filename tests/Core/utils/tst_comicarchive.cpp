/*
 * Checks the reading of comic archives end to end: ComicArchive::read lists the pages, their sizes
 * and the metadata, and a Reader or the one-shot readPage hands out single pages, which are
 * compared with values known beforehand or found by Python. Archives are either sample files or
 * made on the spot: ZIPs by makeZip, RARs and archive comments by the Python tool, AVIF images by
 * avifenc. The files made go to one shared temporary directory, so a case uses names of its own or
 * overwrites what an earlier row left. manyPagesListedInOnePass runs listAndTellPages in a child
 * process and reads the figures it prints.
 */
#include "archivetesthelpers.h"
#include "utils/comicarchive.h"
#include "utils/qzip/qzip.h"

#include <QtCore/QBuffer>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtTest/QtTest>

#include "../../childrun.h"

#include <cstdio>

using ComicArchive::Contents;
using ComicArchive::Metadata;
using Entries = QList<std::pair<QString, QByteArray>>;
using SeriesList = QList<std::pair<QString, QString>>;

// Test data columns hold their values as meta-types. The aliases keep the commas of the pair types
// out of the macro's argument, where they would count as separators.
Q_DECLARE_METATYPE(Entries)
Q_DECLARE_METATYPE(SeriesList)

namespace {

using ArchiveTest::readAll;
using ArchiveTest::writeAll;

// An image whose left half is one colour and right half another.
QImage twoColourImage(int w, int h, QColor left = Qt::red, QColor right = Qt::blue)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h, left);
    // The right half takes the odd column: a width of 31 gives 15 and 16. The image starts with
    // undefined pixels, so the two rectangles together have to cover it.
    p.fillRect(w / 2, 0, w - w / 2, h, right);
    return image;
}

QByteArray encode(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into bytes, which holds the whole encoded file once save returns.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Puts an Exif orientation tag into a JPEG, right after its start marker.
QByteArray withOrientation(const QByteArray &jpeg, quint16 orientation)
{
    // Big-endian ("MM") TIFF header, its last four bytes giving 8 as the offset of the first
    // directory, right behind it. Lengths are passed explicitly here and below because a zero byte
    // would otherwise end the string.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                              // one IFD entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);            // orientation, SHORT, count 1
    // The value field is four bytes wide and a SHORT sits at its front, so orientation 6 becomes
    // 00 06 and the two zero bytes added next fill the field.
    tiff += char(orientation >> 8);
    tiff += char(orientation);
    tiff += QByteArray("\0\0", 2);
    tiff += QByteArray("\0\0\0\0", 4); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray app1("\xFF\xE1", 2);
    // The segment length counts its own two bytes but not the marker: 6 bytes of Exif header and
    // 26 of TIFF data make 32, so 34 is written, as 00 22.
    const int length = int(payload.size()) + 2;
    app1 += char(length >> 8);
    app1 += char(length);
    app1 += payload;
    // The first two bytes are the start-of-image marker, which has to stay in front; the rest of
    // the JPEG follows the new segment unchanged.
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

QString makeZip(const QString &path, const Entries &entries)
{
    // Data-driven cases make their archive under the same name for each row, so what the row
    // before left is removed first.
    QFile::remove(path);
    Helpers::QZipWriter writer(path);
    // Leaves it to the writer whether an entry is compressed. A case that depends on deflated data
    // has to check for it, as damagedSvgPage does.
    writer.setCompressionPolicy(Helpers::QZipWriter::CompressAuto);
    for (const auto &[name, data] : entries)
        writer.addFile(name, data);
    // A ZIP is complete only with the directory at its end, and the callers open the path as soon
    // as it is returned.
    writer.close();
    return path;
}

QSize sizeOf(const QJsonValue &value)
{
    const QJsonArray a = value.toArray();
    // Anything but a pair, a missing key included, gives the invalid size (-1, -1), which differs
    // from the size of any decoded page.
    return a.size() == 2 ? QSize(a.at(0).toInt(), a.at(1).toInt()) : QSize();
}

QString comicInfoXml(const QString &body)
{
    // The body goes in unescaped, so callers pass elements as markup and can nest them at will.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ComicInfo>" + body + "</ComicInfo>";
}

// Made during static initialisation, before there is an application object, so it may use only
// what works without one: rectangles painted on a QImage, and the PNG format. Cases that use this
// page compare with its 40 x 60 size.
const QByteArray plainPage = encode(twoColourImage(40, 60), "PNG");

} // namespace

// Qt Test runs the private slots in the order declared, once or once for each row of the matching
// _data slot. The cases share no state in memory but tmp, so each makes the archives it needs and
// can be run alone.
class tst_ComicArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void format_data();
    void format();
    void isPagePath_data();
    void isPagePath();

    void sampleComics_data();
    void sampleComics();
    void macosResourceFork();
    void emptyZip();
    void truncatedArchives();

    void rar4Listing();
    void rar4Reader();
    void rar4EncryptedPage();

    void comicInfo_data();
    void comicInfo();
    void comicBookInfo_data();
    void comicBookInfo();
    void comicBookInfoInRarComment_data();
    void comicBookInfoInRarComment();
    void manyPagesListedInOnePass();
    void listAndTellPages();

    void pageNotAnImage();
    void damagedSvgPage();
    void pageScaling();
    void orientedJpeg();
    void avifPages();
    void avifTooLarge();
    void readerErrors();
    void zipPastTwoGiB();

private:
    QString rar4(const QString &name, const QStringList &entries);
    QString avif(const QString &name, const QImage &image, const QStringList &options);
    bool setComment(const QString &archive, const QByteArray &comment);

    // Deleted with all its files when the test object goes. format_data also uses it, for the path
    // of a file that does not exist.
    QTemporaryDir tmp;
};

void tst_ComicArchive::initTestCase()
{
    // A failure here makes Qt Test leave out the remaining cases, which would otherwise fail one
    // by one for want of a place to write.
    QVERIFY(tmp.isValid());
}

// Entries are "name in the archive=file on disk", stored in the order given. If the tool fails,
// its message is printed as a warning and the path is returned all the same, so the caller learns
// of it from what it reads there.
QString tst_ComicArchive::rar4(const QString &name, const QStringList &entries)
{
    const QString path = tmp.filePath(name);
    QString error;
    if (!ArchiveTest::ziptool(QStringList{"rar4", path} + entries, &error))
        qWarning("%s", qPrintable(error));
    return path;
}

QString tst_ComicArchive::avif(const QString &name, const QImage &image, const QStringList &options)
{
    const QString png = tmp.filePath(name + ".png");
    const QString out = tmp.filePath(name);
    image.save(png, "PNG");
    QString error;
    // Speed 10 is the encoder's fastest setting and -j 2 gives it two threads. The caller's
    // options, such as a rotation, have to stand before the two file names.
    ArchiveTest::run("avifenc", QStringList{"-s", "10", "-j", "2"} + options + QStringList{png, out}, &error);
    // Success is judged by the file the encoder leaves; callers test for the empty string before
    // using the path.
    return QFile::exists(out) ? out : QString();
}

bool tst_ComicArchive::setComment(const QString &archive, const QByteArray &comment)
{
    const QString commentFile = tmp.filePath("comment.txt");
    QString error;
    // The comment travels through a file, so line feeds, quotes and returns reach the archive
    // unchanged by any command line. The file is written anew on each call.
    if (!writeAll(commentFile, comment) || !ArchiveTest::ziptool({"comment", archive, commentFile}, &error)) {
        qWarning("%s", qPrintable(error));
        return false;
    }
    return true;
}

void tst_ComicArchive::format_data()
{
    // A row gives either bytes to write to a file or the path of an existing file; the path is
    // used when it is not empty.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("expected");
    const QString data = ArchiveTest::dataDir() + "/comic/";
    QTest::newRow("empty file") << QByteArray() << QString() << int(ComicArchive::Unknown);
    QTest::newRow("3 bytes") << QByteArray("PK\x03", 3) << QString() << int(ComicArchive::Unknown);
    QTest::newRow("pdf") << QByteArray("%PDF-1.7\n%\xe2\xe3\n") << QString() << int(ComicArchive::Unknown);
    // RAR signatures share their first six bytes. The seventh tells the generations apart, 0 for
    // RAR 4 and 1 for RAR 5; the row with 2 shows that an unknown generation is not taken for a
    // RAR on the strength of the common part.
    QTest::newRow("rar 4 signature") << QByteArray("Rar!\x1A\x07\x00\x00", 8) << QString() << int(ComicArchive::Rar);
    QTest::newRow("rar 5 signature") << QByteArray("Rar!\x1A\x07\x01\x00", 8) << QString() << int(ComicArchive::Rar);
    QTest::newRow("rar other version") << QByteArray("Rar!\x1A\x07\x02\x00", 8) << QString() << int(ComicArchive::Unknown);
    QTest::newRow("cbz") << QByteArray() << data + "Captain_Science__001.cbz" << int(ComicArchive::Zip);
    QTest::newRow("empty cbz") << QByteArray() << data + "empty.cbz" << int(ComicArchive::Zip);
    QTest::newRow("cbr (rar 5)") << QByteArray() << data + "Captain_Science__001-cix-cbi.cbr" << int(ComicArchive::Rar);
    // The format is told from the content, so a comic extension such as cbt or cb7 does not help a
    // tar or 7z file.
    QTest::newRow("cbt (tar.xz)") << QByteArray() << data + "Captain_Science__001-cix.cbt" << int(ComicArchive::Unknown);
    QTest::newRow("cb7 (7z)") << QByteArray() << data + "Captain_Science__001.cb7" << int(ComicArchive::Unknown);
    QTest::newRow("missing") << QByteArray() << tmp.filePath("missing.cbz") << int(ComicArchive::Unknown);
}

void tst_ComicArchive::format()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, file);
    QFETCH(int, expected);
    if (file.isEmpty()) {
        file = tmp.filePath("format.bin");
        QVERIFY(writeAll(file, content));
    }
    QCOMPARE(int(ComicArchive::format(file)), expected);
    if (expected == ComicArchive::Unknown) {
        // Formats we do not read (tar, 7z, anything else) are refused, not misread.
        const Contents contents = ComicArchive::read(file);
        // One message serves all the refused rows, the empty file and the missing one included; a
        // file that cannot be opened has no message of its own.
        QCOMPARE(contents.error, QString("Neither a ZIP nor a RAR"));
        QVERIFY(contents.pages.isEmpty());
        QCOMPARE(contents.metadata, Metadata());
    }
}

void tst_ComicArchive::isPagePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("page");
    // The extension is compared without regard to case, and the folder in front of the name does
    // not matter.
    for (const char *p : {"001.jpg", "Page10.PNG", "img/2.webp", "x.avif", "scan.tif", "a.jpeg", "b.gif", "c.TIFF"})
        QTest::newRow(p) << QString(p) << true;
    // These fail for different reasons: a foreign or missing extension, an extension that belongs
    // to a folder and not to the last part (dir.jpg/readme), a final dot that leaves the extension
    // empty, and a name or folder that begins with a dot. Such hidden entries are turned away even
    // when they end in .jpg.
    for (const char *p : {"notes.txt", "ComicInfo.xml", "cover.jpe", "dir.jpg/readme", ".hidden.jpg",
                          "__MACOSX/._001.jpg", "page.jpg.", "a/.thumbs/1.jpg", "noext", "a\\.b.jpg/x"})
        QTest::newRow(p) << QString(p) << false;
    // Taken as one name this begins with "a" and is a page. Were the backslash a separator, the
    // last part would be ".b.jpg", a hidden file, and the answer false.
    QTest::newRow("backslash is no separator") << QString("a\\.b.jpg") << true;
}

void tst_ComicArchive::isPagePath()
{
    QFETCH(QString, path);
    QFETCH(bool, page);
    QCOMPARE(ComicArchive::isPagePath(path), page);
}

void tst_ComicArchive::sampleComics_data()
{
    QTest::addColumn<QString>("archive");
    const QString data = ArchiveTest::dataDir() + "/comic/";
    QTest::newRow("zip with ComicInfo") << data + "Captain_Science__001.cbz";
    QTest::newRow("rar 5 with ComicInfo and ComicBookInfo") << data + "Captain_Science__001-cix-cbi.cbr";
    QTest::newRow("sample books' zip") << SampleBooks::path("comic/Captain_Science__001.cbz");
    QTest::newRow("sample books' rar 5") << SampleBooks::path("comic/Captain_Science__001-cix-cbi.cbr");
}

void tst_ComicArchive::sampleComics()
{
    QFETCH(QString, archive);
    QString error;
    // Python works out the page sizes on its own, as an object from path to [width, height], so
    // the expected sizes do not come from the code under test.
    const QJsonObject sizes =
        QJsonDocument::fromJson(ArchiveTest::run(ArchiveTest::python(),
                                                 {ArchiveTest::toolScript(), "pagesizes", archive}, &error))
            .object();
    // Without this check a tool that failed would show up below as wrong page sizes and not with
    // its own message.
    QVERIFY2(!sizes.isEmpty(), qPrintable(error));

    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.error, QString());
    QCOMPARE(contents.rightToLeft, false);
    QStringList paths;
    for (const auto &page : contents.pages) {
        paths << page.path;
        QCOMPARE(page.size, sizeOf(sizes.value(page.path)));
        QCOMPARE(page.doublePage, false);
        QCOMPARE(page.bookmark, QString());
    }
    QStringList expected;
    for (int i = 1; i <= 5; ++i)
        expected << QString("Captain Science 001/CaptainScience#1_0%1.jpg").arg(i);
    // The lists must match exactly, so this covers the order of the pages and shows too that no
    // other entry, such as ComicInfo.xml, is taken for one.
    QCOMPARE(paths, expected);

    // What both ComicInfo entries of the files say; the RAR's comment gives
    // way to its ComicInfo.
    const Metadata &m = contents.metadata;
    // The title is put together from series, number and title, with spaces between: "Captain
    // Science", "1" and "The Beginning; The End". The alternate series is listed in second place
    // but has no part in the title.
    QCOMPARE(m.title, QString("Captain Science 1 The Beginning; The End"));
    QCOMPARE(m.series, SeriesList({{"Captain Science", "1"}, {"Captain Science Alternate", "001"}}));
    QCOMPARE(m.summary, QString());
    QCOMPARE(m.publisher, QString("Youthful Adventure Stories"));
    QCOMPARE(m.genres, QStringList{"Science Fiction"});
    QCOMPARE(m.language, QString("en"));

    // Every page decodes to the size listed for it.
    ComicArchive::Reader reader(archive, paths);
    for (const auto &page : contents.pages) {
        QString error;
        // An empty QSize sets no bound, so the page comes in full size and can be compared with
        // the listing.
        const QImage image = reader.readPage(page.path, QSize(), &error);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), page.size);
    }
}

void tst_ComicArchive::macosResourceFork()
{
    const QString archive = ArchiveTest::dataDir() + "/comic/macos_resource_fork.cbz";
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.error, QString());
    // The count is checked before the pages are taken by index, as QList::at must not be called
    // past the end.
    QCOMPARE(contents.pages.size(), 2);
    QCOMPARE(contents.pages.at(0).path, QString("CaptainScience#1_01.jpg"));
    QCOMPARE(contents.pages.at(1).path, QString("CaptainScience#1_02.jpg"));
    QCOMPARE(contents.pages.at(0).size, QSize(114, 160));
    QCOMPARE(contents.metadata, Metadata());
}

void tst_ComicArchive::emptyZip()
{
    // Has to be announced before the call that causes it. Qt Test also fails the case if the
    // warning does not come, so the text is part of what is checked.
    QTest::ignoreMessage(QtWarningMsg, "QZip: not a zip file!");
    const Contents contents = ComicArchive::read(ArchiveTest::dataDir() + "/comic/empty.cbz");
    // An archive without entries is no error: the result is an empty page list with an empty error
    // string.
    QCOMPARE(contents.error, QString());
    QVERIFY(contents.pages.isEmpty());
    QCOMPARE(contents.metadata, Metadata());
}

void tst_ComicArchive::truncatedArchives()
{
    const QByteArray rar = readAll(ArchiveTest::dataDir() + "/comic/Captain_Science__001-cix-cbi.cbr");
    const QString cutRar = tmp.filePath("cut.cbr");
    QVERIFY(writeAll(cutRar, rar.left(rar.size() / 2)));
    const Contents fromRar = ComicArchive::read(cutRar);
    // A damaged RAR is refused as a whole: the error is set and no page is listed, not even one
    // that lies before the cut.
    QVERIFY(!fromRar.error.isEmpty());
    QVERIFY(fromRar.pages.isEmpty());
    QString error;
    QVERIFY(ComicArchive::readPage(cutRar, "Captain Science 001/CaptainScience#1_05.jpg", QSize(), &error).isNull());
    // Errors have the form "page in archive: reason". The reason depends on where the cut falls,
    // so just the front part is compared.
    QVERIFY(error.startsWith("Captain Science 001/CaptainScience#1_05.jpg in " + cutRar + ": "));

    // A ZIP without its central directory lists nothing; the zip reader says why.
    const QByteArray zip = readAll(ArchiveTest::dataDir() + "/comic/Captain_Science__001.cbz");
    const QString cutZip = tmp.filePath("cut.cbz");
    // The directory is at the end of a ZIP, so the first half has none, and the entries still in
    // it are not searched for.
    QVERIFY(writeAll(cutZip, zip.left(zip.size() / 2)));
    QTest::ignoreMessage(QtWarningMsg, "QZip: EndOfDirectory not found");
    const Contents fromZip = ComicArchive::read(cutZip);
    QVERIFY(fromZip.pages.isEmpty());
}

void tst_ComicArchive::rar4Listing()
{
    const QString dir = tmp.filePath("rar4");
    QDir().mkpath(dir);
    // Pages of distinct sizes, so that sizes tell them apart.
    const QList<std::pair<QString, QSize>> pages = {
        {"10.png", {30, 40}}, {"9.png", {31, 41}}, {"1.png", {32, 42}}, {"a\\001.png", {33, 43}},
        {"./002.png", {34, 44}}, {"9.png", {99, 99}} /* second entry of a path: ignored */};
    QStringList entries;
    int i = 0;
    for (const auto &[name, size] : pages) {
        // Files are numbered because the archive names would not do for files: two are equal, and
        // others hold a backslash or a folder.
        const QString file = dir + QString("/page%1.png").arg(i++);
        twoColourImage(size.width(), size.height()).save(file, "PNG");
        entries << name + "=" + file;
    }
    const QString info = dir + "/ComicInfo.xml";
    // Image counts from 0 in the sorted list of pages, not in archive order. Image 1 is therefore
    // "1.png", though "9.png" is the second entry stored.
    QVERIFY(writeAll(info, comicInfoXml("<Series>Rar Four</Series><Number>2</Number><Manga>Yes</Manga>"
                                     "<Pages><Page Image=\"1\" DoublePage=\"true\" Bookmark=\"Start\"/></Pages>")
                               .toUtf8()));
    const QString notes = dir + "/notes.txt";
    QVERIFY(writeAll(notes, "not a page"));
    entries << "ComicInfo.xml=" + info << "notes.txt=" + notes;
    // ComicInfo.xml and notes.txt are stored behind the pages, so the marks are found after the
    // pages they refer to.
    const QString archive = rar4("four.cbr", entries);

    QCOMPARE(ComicArchive::format(archive), ComicArchive::Rar);
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.error, QString());
    QStringList paths;
    QList<QSize> sizes;
    for (const auto &page : contents.pages) {
        paths << page.path;
        sizes << page.size;
    }
    // Paths are cleaned first: "./002.png" loses its dot folder and the backslash of "a\001.png"
    // becomes a slash. They are then sorted as text and not by number, so "1.png" comes before
    // "10.png" (a dot sorts before a zero) and "10.png" before "9.png".
    QCOMPARE(paths, QStringList({"002.png", "1.png", "10.png", "9.png", "a/001.png"}));
    // "9.png" has the size 31 x 41 of its first entry; the later one of 99 x 99 would show here.
    QCOMPARE(sizes, QList<QSize>({{34, 44}, {32, 42}, {30, 40}, {31, 41}, {33, 43}}));
    QVERIFY(contents.rightToLeft);
    QCOMPARE(contents.metadata.title, QString("Rar Four 2"));
    QCOMPARE(contents.pages.at(1).doublePage, true);
    QCOMPARE(contents.pages.at(1).bookmark, QString("Start"));
    QCOMPARE(contents.pages.at(0).doublePage, false);
}

void tst_ComicArchive::rar4Reader()
{
    // Twenty pages in archive order; the reader is asked in many orders and
    // must always hand out the right page, whether walked to, cached or reopened.
    const QString dir = tmp.filePath("rar4reader");
    QDir().mkpath(dir);
    QStringList entries;
    QStringList pages;
    QList<QSize> sizes;
    for (int i = 1; i <= 20; ++i) {
        // Two digits make the order of the names equal that of the archive, so page i of the
        // listing can be compared with size i.
        const QString name = QString("p%1.png").arg(i, 2, 10, QChar('0'));
        const QString file = dir + "/" + name;
        // Large enough, and noisy enough, that several pages pass the 64 KiB reads.
        QImage image(100 + i, 300, QImage::Format_RGB32);
        // Noise hardly compresses: 101 x 300 pixels at three bytes each are about 90 KB, more than
        // one 64 KiB read. The widths run from 101 to 120, so a size alone identifies its page.
        auto *random = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, random->generate());
        image.save(file, "PNG");
        entries << name + "=" + file;
        pages << name;
        sizes << image.size();
    }
    const QString archive = rar4("reader.cbr", entries);

    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.pages.size(), 20);
    for (int i = 0; i < 20; ++i)
        QCOMPARE(contents.pages.at(i).size, sizes.at(i));

    ComicArchive::Reader reader(archive, pages);
    // Covers each of the 20 pages at least once while stepping forward (0, 1, 2), skipping ahead
    // (2 to 9), going back (9 to 6), repeating (3, 3) and returning to the start twice. A change
    // that handles just one direction of reading fails somewhere in this row.
    const QList<int> order = {0, 1, 2, 9, 6, 7, 8, 5, 19, 0, 18, 3, 3, 12, 11, 10, 4, 15, 0, 14, 13, 16, 17};
    for (int index : order) {
        QString error;
        const QByteArray bytes = reader.fileData(pages.at(index), &error);
        // fileData returns the stored file undecoded, so its bytes must equal those of the file on
        // disk; a page mixed up with its neighbour cannot pass.
        QVERIFY2(bytes == readAll(dir + "/" + pages.at(index)), qPrintable(pages.at(index) + " " + error));
    }
    QString error;
    const QImage page = reader.readPage(pages.at(4), QSize(50, 50), &error);
    QVERIFY2(!page.isNull(), qPrintable(error));
    // Page 4 is 105 x 300. Fitted into 50 x 50 the height becomes 50 and the width 50 * 105 / 300
    // = 17, with the fraction dropped.
    QCOMPARE(page.size(), sizes.at(4).scaled(50, 50, Qt::KeepAspectRatio));

    // A name the archive lacks closes the handle; the next page is still served.
    QVERIFY(reader.readPage("x.png", QSize(), &error).isNull());
    QCOMPARE(error, QString("x.png in %1: No x.png").arg(archive));
    QVERIFY(!reader.readPage(pages.at(0), QSize(), &error).isNull());

    // Several threads at once on one reader.
    QList<QThread *> threads;
    // The workers only count their failures, in an atomic, and the test thread judges them
    // afterwards; a failed QCOMPARE inside the lambda would return from the lambda alone.
    QAtomicInt failures = 0;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t; the reader
        // and the lists are shared by reference and outlive the threads, which are waited for
        // below.
        threads << QThread::create([&, t] {
            for (int k = 0; k < 20; ++k) {
                // 7 and 20 have no common factor, so 20 steps take each thread through all the
                // pages once, in jumps (0, 7, 14, 1 and so on). The threads begin at pages 0, 5,
                // 10 and 15, so that at any time they tend to want different pages of the one
                // reader.
                const int index = (k * 7 + t * 5) % 20;
                QString e;
                if (reader.readPage(pages.at(index), QSize(), &e).size() != sizes.at(index))
                    failures.ref();
            }
        });
        threads.last()->start();
    }
    for (QThread *t : threads) {
        // A QThread must have finished before it is deleted.
        QVERIFY(t->wait(60000));
        delete t;
    }
    // All the threads have been waited for by now, so a relaxed load sees the final count.
    QCOMPARE(failures.loadRelaxed(), 0);

    // The one-shot form reads a page without a reader of one's own.
    QCOMPARE(ComicArchive::readPage(archive, pages.at(19), QSize(), &error).size(), sizes.at(19));
}

void tst_ComicArchive::rar4EncryptedPage()
{
    const QString file = tmp.filePath("enc.png");
    QVERIFY(writeAll(file, plainPage));
    // The third entry, marked with an exclamation mark, is the encrypted one. It is enough to have
    // the whole archive refused: the two plain pages before it are not listed either.
    const QString archive = rar4("encrypted.cbr", {"1.png=" + file, "2.png=" + file, "!3.png=" + file});
    const Contents contents = ComicArchive::read(archive);
    QVERIFY(!contents.error.isEmpty());
    QVERIFY(contents.pages.isEmpty());
    QCOMPARE(contents.metadata, Metadata());
}

void tst_ComicArchive::comicInfo_data()
{
    QTest::addColumn<Entries>("entries");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("title");
    QTest::addColumn<SeriesList>("series");
    QTest::addColumn<QStringList>("genres");
    QTest::addColumn<bool>("rightToLeft");
    QTest::addColumn<QList<int>>("doublePages");
    QTest::addColumn<QStringList>("bookmarks");

    // Four pages give the page marks valid indexes from 0 to 3 and leave room for others out of
    // range.
    const Entries pages = {{"1.png", plainPage}, {"2.png", plainPage}, {"3.png", plainPage}, {"4.png", plainPage}};
    // Works on a copy, so each row gets the four pages and one further entry of its own, behind
    // them.
    const auto with = [&](const QString &name, const QString &xml) {
        Entries e = pages;
        e.append({name, xml.toUtf8()});
        return e;
    };
    // Tells which source was used: metadata taken from the comment has the title "From Comment 3",
    // which no XML in these rows gives.
    const QByteArray cbi = R"({"ComicBookInfo/1.0": {"series": "From Comment", "issue": 3}})";
    const QStringList noMarks = {"", "", "", ""};

    QTest::newRow("series and number")
        << with("ComicInfo.xml", comicInfoXml("<Series>Batman</Series><Number>12</Number>")) << QByteArray()
        << "Batman 12" << SeriesList{{"Batman", "12"}} << QStringList() << false << QList<int>() << noMarks;
    // A number without a series still goes into the title, but makes no entry in the series list.
    QTest::newRow("number and title without series")
        << with("ComicInfo.xml", comicInfoXml("<Number>12</Number><Title>Prologue</Title>")) << QByteArray()
        << "12 Prologue" << SeriesList() << QStringList() << false << QList<int>() << noMarks;
    // A series without a number is listed with an empty one. The alternate series stays out of the
    // title here too.
    QTest::newRow("alternate series without number")
        << with("ComicInfo.xml", comicInfoXml("<Series>A</Series><AlternateSeries>B</AlternateSeries>"))
        << QByteArray() << "A" << SeriesList{{"A", ""}, {"B", ""}} << QStringList() << false << QList<int>()
        << noMarks;
    // The first field wins even when it is empty: the blank Title keeps "Late" out, just as the
    // first Genre does with "Other". The comma does not make two genres of one.
    QTest::newRow("genre is not split, first field wins")
        << with("ComicInfo.xml", comicInfoXml("<Genre>Action, Comedy</Genre><Genre>Other</Genre><Title></Title>"
                                           "<Title>Late</Title>"))
        << QByteArray() << "" << SeriesList() << QStringList{"Action, Comedy"} << false << QList<int>() << noMarks;
    // Spaces around the value are ignored, and the longer form that begins with Yes also counts as
    // right to left.
    QTest::newRow("manga yes with spaces")
        << with("ComicInfo.xml", comicInfoXml("<Manga>  YesAndRightToLeft </Manga>")) << QByteArray() << ""
        << SeriesList() << QStringList() << true << QList<int>() << noMarks;
    // Manga goes by its last element, the opposite of the rule for Genre and Title above.
    QTest::newRow("last manga decides")
        << with("ComicInfo.xml", comicInfoXml("<Manga>Yes</Manga><Manga>No</Manga>")) << QByteArray() << ""
        << SeriesList() << QStringList() << false << QList<int>() << noMarks;
    // Image 3 marks page 3. The second element has no Image and takes its own position, 1; "t"
    // counts as true there. Image -1 and 9 name no page and mark nothing, and "abc" is not read as
    // 0, or the bookmark "Five" would appear on the first page.
    QTest::newRow("page marks")
        << with("ComicInfo.xml",
                comicInfoXml("<Pages><Page Image=\"3\" DoublePage=\"True\"/><Page Bookmark=\"Two\" DoublePage=\"t\"/>"
                          "<Page Image=\"-1\" DoublePage=\"1\"/><Page Image=\"9\" DoublePage=\"1\"/>"
                          "<Page Image=\"abc\" DoublePage=\"yes\" Bookmark=\"Five\"/></Pages>"))
        << QByteArray() << "" << SeriesList() << QStringList() << false << QList<int>{1, 3}
        << QStringList{"", "Two", "", ""};
    QTest::newRow("any root name")
        << with("ComicInfo.xml", "<Book><Series>S</Series><Title>T</Title></Book>") << QByteArray() << "S T"
        << SeriesList{{"S", ""}} << QStringList() << false << QList<int>() << noMarks;
    // The entry is recognised by its last path part, without regard to case, in any folder that is
    // not hidden.
    QTest::newRow("entry in a folder, any case")
        << with("extras/comicinfo.XML", comicInfoXml("<Title>Found</Title>")) << QByteArray() << "Found"
        << SeriesList() << QStringList() << false << QList<int>() << noMarks;
    // The hidden file does not count as present, so the comment is still used.
    QTest::newRow("hidden entries are not ComicInfo")
        << with(".meta/ComicInfo.xml", comicInfoXml("<Title>Hidden</Title>")) << cbi << "From Comment 3"
        << SeriesList{{"From Comment", "3"}} << QStringList() << false << QList<int>() << noMarks;
    // The two sources are not merged: the XML has no series, and the one in the comment does not
    // fill the gap.
    QTest::newRow("xml wins over comment")
        << with("ComicInfo.xml", comicInfoXml("<Title>Xml</Title>")) << cbi << "Xml" << SeriesList() << QStringList()
        << false << QList<int>() << noMarks;
    // The missing end tag shows only at the end of the file, when title and Manga have been read
    // already. Both are dropped again, and the comment is not used in their place, because the XML
    // entry exists.
    QTest::newRow("malformed xml shuts the comment out")
        << with("ComicInfo.xml", "<ComicInfo><Title>Broken</Title><Manga>Yes</Manga>") << cbi << "" << SeriesList()
        << QStringList() << false << QList<int>() << noMarks;
    // An element where Manga should hold text spoils the whole document, so the good title before
    // it is lost as well.
    QTest::newRow("element inside manga")
        << with("ComicInfo.xml", comicInfoXml("<Title>T</Title><Manga><b>Yes</b></Manga>")) << QByteArray() << ""
        << SeriesList() << QStringList() << false << QList<int>() << noMarks;
    QTest::newRow("empty ComicInfo") << with("ComicInfo.xml", "") << QByteArray() << "" << SeriesList()
                                     << QStringList() << false << QList<int>() << noMarks;
    // Over four million characters of Notes take the entry past the size that is accepted. It is
    // then treated like malformed XML: its title is not used, and neither is the comment.
    QTest::newRow("oversized ComicInfo")
        << with("ComicInfo.xml", comicInfoXml("<Title>Big</Title><Notes>" + QString(4200000, 'x') + "</Notes>"))
        << cbi << "" << SeriesList() << QStringList() << false << QList<int>() << noMarks;
}

void tst_ComicArchive::comicInfo()
{
    QFETCH(Entries, entries);
    QFETCH(QByteArray, comment);
    QFETCH(QString, title);
    QFETCH(SeriesList, series);
    QFETCH(QStringList, genres);
    QFETCH(bool, rightToLeft);
    QFETCH(QList<int>, doublePages);
    QFETCH(QStringList, bookmarks);

    const QString archive = makeZip(tmp.filePath("info.cbz"), entries);
    if (!comment.isEmpty())
        QVERIFY(setComment(archive, comment));
    const Contents contents = ComicArchive::read(archive);
    // Bad metadata is no error of the archive: in all rows, the malformed and the oversized one
    // included, the four pages are listed with their sizes.
    QCOMPARE(contents.error, QString());
    QCOMPARE(contents.pages.size(), 4);
    QCOMPARE(contents.metadata.title, title);
    QCOMPARE(contents.metadata.series, series);
    QCOMPARE(contents.metadata.genres, genres);
    QCOMPARE(contents.rightToLeft, rightToLeft);
    for (int i = 0; i < contents.pages.size(); ++i) {
        // doublePages holds the indexes of the marked pages, while bookmarks has one string for
        // each page, so a mark that lands on the wrong page fails at both.
        QCOMPARE(contents.pages.at(i).doublePage, doublePages.contains(i));
        QCOMPARE(contents.pages.at(i).bookmark, bookmarks.at(i));
        QCOMPARE(contents.pages.at(i).size, QSize(40, 60));
    }
}

void tst_ComicArchive::comicBookInfo_data()
{
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("title");
    QTest::addColumn<SeriesList>("series");
    QTest::addColumn<QStringList>("genres");
    QTest::addColumn<QStringList>("texts"); // summary, publisher, language

    // The line break of the literal becomes a space, so the object is on one line. The issue 12.7
    // is cut to 12 in the title but kept as "12.7" in the series. From the tags the blank one and
    // the number 5 are dropped, and genre is added behind them: a, b, c.
    QTest::newRow("full")
        << QByteArray(R"({"ComicBookInfo/1.0": {"series": "Space", "issue": 12.7, "title": "Launch",
 "publisher": "P", "comments": "About", "language": "en", "tags": ["a", " ", 5, "b"], "genre": "c"}})")
               .replace('\n', ' ')
        << "Space 12 Launch" << SeriesList{{"Space", "12.7"}} << QStringList{"a", "b", "c"}
        << QStringList{"About", "P", "en"};
    // The object is on the last line once the trailing line feed is set aside. The issue is a
    // number in the title, 7, and the unchanged text "007" in the series.
    QTest::newRow("string issue, trailing line feed, text before")
        << QByteArray("Some free text\n{\"ComicBookInfo/1.0\": {\"series\": \"S\", \"issue\": \"007\"}}\n") << "S 7"
        << SeriesList{{"S", "007"}} << QStringList() << QStringList{"", "", ""};
    // An issue that is neither number nor text counts as 0 in the title and leaves the series
    // number empty.
    QTest::newRow("boolean issue") << QByteArray(R"({"ComicBookInfo/1.0": {"series": "S", "issue": true}})")
                                   << "S 0" << SeriesList{{"S", ""}} << QStringList() << QStringList{"", "", ""};
    // The title takes the number at the front of the text, past the space, the sign and the
    // leading zero, and stops at the letter: 12. With no series the series list stays empty.
    QTest::newRow("issue without series") << QByteArray(R"({"ComicBookInfo/1.0": {"issue": " +012a", "title": "T"}})")
                                          << "12 T" << SeriesList() << QStringList() << QStringList{"", "", ""};
    // The whole comment one object over several lines, as some taggers
    // write it.
    QTest::newRow("spread over lines")
        << QByteArray("{\"ComicBookInfo/1.0\":\n {\"series\": \"S\"}}") << "S" << SeriesList{{"S", ""}}
        << QStringList() << QStringList{"", "", ""};
    // The last line is just a brace and no object by itself, so here the whole comment is read as
    // one document. Other keys beside the ComicBookInfo one, such as appID, are passed over.
    QTest::newRow("pretty-printed, with a trailing line feed")
        << QByteArray("{\n  \"appID\": \"tagger\",\n  \"ComicBookInfo/1.0\": {\n    \"series\": \"Space\",\n"
                      "    \"issue\": 2,\n    \"title\": \"Orbit\",\n    \"publisher\": \"P\"\n  }\n}\n")
        << "Space 2 Orbit" << SeriesList{{"Space", "2"}} << QStringList() << QStringList{"", "P", ""};
    QTest::newRow("pretty-printed with line feeds and returns")
        << QByteArray("{\r\n \"ComicBookInfo/1.0\": {\r\n  \"series\": \"S\", \"issue\": \"3\"\r\n }\r\n}")
        << "S 3" << SeriesList{{"S", "3"}} << QStringList() << QStringList{"", "", ""};
    // The last line first: an object there is read whatever the lines
    // before it hold.
    QTest::newRow("text then a one-line object")
        << QByteArray("Scanned by someone\nsecond line\n{\"ComicBookInfo/1.0\": {\"series\": \"One\"}}")
        << "One" << SeriesList{{"One", ""}} << QStringList() << QStringList{"", "", ""};
    // Text, then an object over several lines: neither the last line nor
    // the whole comment is the object, and where it begins is not guessed.
    QTest::newRow("text then an object over lines")
        << QByteArray("Scanned by someone\n{\n \"ComicBookInfo/1.0\": {\"series\": \"S\"}\n}\n") << ""
        << SeriesList() << QStringList() << QStringList{"", "", ""};
    QTest::newRow("garbage over lines") << QByteArray("not\n{json at all\n}}") << "" << SeriesList()
                                        << QStringList() << QStringList{"", "", ""};
    // The key alone is not enough; its value has to be an object.
    QTest::newRow("a whole document without the object")
        << QByteArray("{\n \"appID\": \"tagger\",\n \"ComicBookInfo/1.0\": \"not an object\"\n}") << ""
        << SeriesList() << QStringList() << QStringList{"", "", ""};
    QTest::newRow("empty object") << QByteArray(R"({"ComicBookInfo/1.0": {}})") << "" << SeriesList()
                                  << QStringList() << QStringList{"", "", ""};
}

void tst_ComicArchive::comicBookInfo()
{
    QFETCH(QByteArray, comment);
    QFETCH(QString, title);
    QFETCH(SeriesList, series);
    QFETCH(QStringList, genres);
    QFETCH(QStringList, texts);

    const QString archive = makeZip(tmp.filePath("cbi.cbz"), {{"1.png", plainPage}});
    // A comment that could not be set must stop the case here, as the rows that expect empty
    // metadata would pass without it.
    QVERIFY(setComment(archive, comment));

    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.error, QString());
    QCOMPARE(contents.pages.size(), 1);
    QCOMPARE(contents.rightToLeft, false);
    QCOMPARE(contents.metadata.title, title);
    QCOMPARE(contents.metadata.series, series);
    QCOMPARE(contents.metadata.genres, genres);
    // The order in texts is that of the column: summary, publisher, language.
    QCOMPARE(contents.metadata.summary, texts.at(0));
    QCOMPARE(contents.metadata.publisher, texts.at(1));
    QCOMPARE(contents.metadata.language, texts.at(2));
}

void tst_ComicArchive::comicBookInfoInRarComment_data()
{
    QTest::addColumn<QString>("format");   // the generator's command
    QTest::addColumn<QString>("commentAs"); // the entry that holds it, empty for none
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<bool>("withComicInfo");
    QTest::addColumn<QString>("title");
    QTest::addColumn<SeriesList>("series");

    // The rows with this comment expect the same title and series, so what differs between them is
    // just where the RAR keeps the comment.
    const QByteArray cbi = R"({"ComicBookInfo/1.0": {"series": "Rar Series", "issue": 3, "title": "From the comment"}})";
    const QString title = "Rar Series 3 From the comment";
    const SeriesList series{{"Rar Series", "3"}};
    // A comment can stand in three places, each with a row: a sub-block of its own, the main
    // header of RAR 4, and a service header of RAR 5.
    QTest::newRow("RAR 4, comment sub-block") << "rar4" << "#CMT" << cbi << false << title << series;
    QTest::newRow("RAR 4, comment in the main header") << "rar4" << "#OLDCMT" << cbi << false << title << series;
    QTest::newRow("RAR 5, comment service header") << "rar5" << "#CMT" << cbi << false << title << series;
    QTest::newRow("RAR 4, text before the object")
        << "rar4" << "#CMT" << QByteArray("Scanned by someone\n" + cbi + "\n") << false << title << series;
    // Pretty-printed over lines, as a tagger writes it, and no ComicInfo.xml.
    const QByteArray pretty = "{\n  \"appID\": \"tagger\",\n  \"ComicBookInfo/1.0\": {\n"
                              "    \"credits\": [\n      {\n        \"person\": \"Someone\"\n      }\n    ],\n"
                              "    \"issue\": 1,\n    \"series\": \"Captain Science\",\n"
                              "    \"title\": \"The Beginning\"\n  }\n}\n";
    const SeriesList captain{{"Captain Science", "1"}};
    QTest::newRow("RAR 5, an object over lines") << "rar5" << "#CMT" << pretty << false
                                                  << "Captain Science 1 The Beginning" << captain;
    QTest::newRow("RAR 4, an object over lines") << "rar4" << "#CMT" << pretty << false
                                                  << "Captain Science 1 The Beginning" << captain;
    // ComicInfo.xml still wins, as in a ZIP.
    QTest::newRow("RAR 4, ComicInfo beside the comment")
        << "rar4" << "#CMT" << cbi << true << "Xml Series 9" << SeriesList{{"Xml Series", "9"}};
    // An empty commentAs adds no comment entry at all, which is not the same as a comment of no
    // use, as in the next row.
    QTest::newRow("RAR 5, no comment") << "rar5" << "" << QByteArray() << false << "" << SeriesList();
    QTest::newRow("RAR 4, a comment of no ComicBookInfo")
        << "rar4" << "#CMT" << QByteArray("just a comment") << false << "" << SeriesList();
}

// A comic archive of RAR keeps its ComicBookInfo in its archive comment, as
// a ZIP does: its title and series come from there.
void tst_ComicArchive::comicBookInfoInRarComment()
{
    QFETCH(QString, format);
    QFETCH(QString, commentAs);
    QFETCH(QByteArray, comment);
    QFETCH(bool, withComicInfo);
    QFETCH(QString, title);
    QFETCH(SeriesList, series);

    // Named after the row, so that no row can pick up a file another one left.
    const QString dir = tmp.filePath(QString("rarcomment-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(dir));
    QVERIFY(writeAll(dir + "/1.png", plainPage));
    QStringList entries;
    if (!commentAs.isEmpty()) {
        QVERIFY(writeAll(dir + "/comment.txt", comment));
        // The comment goes in front of the pages; its special name tells the generator to store it
        // as a comment and not as a file.
        entries << commentAs + "=" + dir + "/comment.txt";
    }
    entries << "1.png=" + dir + "/1.png";
    if (withComicInfo) {
        QVERIFY(writeAll(dir + "/ComicInfo.xml",
                         comicInfoXml("<Series>Xml Series</Series><Number>9</Number>").toUtf8()));
        entries << "ComicInfo.xml=" + dir + "/ComicInfo.xml";
    }
    const QString archive = dir + "/book.cbr";
    QString error;
    // Unlike rar4(), a generator that fails ends the case at once, with its message. Rows that
    // expect no metadata depend on a sound archive.
    QVERIFY2(ArchiveTest::ziptool(QStringList{format, archive} + entries, &error), qPrintable(error));

    QCOMPARE(ComicArchive::format(archive), ComicArchive::Rar);
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.error, QString());
    QCOMPARE(contents.pages.size(), 1);
    QCOMPARE(contents.pages.at(0).size, QSize(40, 60));
    QCOMPARE(contents.metadata.title, title);
    QCOMPARE(contents.metadata.series, series);
}

// A comic of 10,000 one-pixel pages (1.6 MB) is listed in one pass of its
// directory, in a process of its own: within seconds, where a directory
// read again for every page took a minute.
void tst_ComicArchive::manyPagesListedInOnePass()
{
    const QByteArray pixel = encode(QImage(1, 1, QImage::Format_RGB32), "PNG");
    Entries entries;
    for (int i = 0; i < 10000; ++i)
        entries.append({QString("pages/%1.png").arg(i, 5, 10, QLatin1Char('0')), pixel});
    const QString archive = makeZip(tmp.filePath("many.cbz"), entries);
    // Keeps the archive small, so the time measured below goes into the number of entries and not
    // into the amount of data.
    QVERIFY(QFileInfo(archive).size() < 4 * 1024 * 1024);

    QProcessEnvironment env;
    // Names the archive for the child; without this variable listAndTellPages skips itself and
    // prints no figures.
    env.insert("PAPERLOOM_LIST_COMIC", archive);
    const ChildRun::Result run = ChildRun::runFunction("listAndTellPages", env, 60000);
    qInfo() << "10,000 pages listed in" << run.ms << "ms";
    QVERIFY2(run.finished, qPrintable(QString("still listing after %1 ms").arg(run.ms)));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ChildRun::valueOf(run.output, "pages").toInt(), 10000);
    // Counts the pages whose size was found to be 1 x 1, so a quick listing that left the sizes
    // out would not pass.
    QCOMPARE(ChildRun::valueOf(run.output, "sized").toInt(), 10000);
    // A bound a busy 2-core machine keeps, far below the minute a directory
    // read for every page took: the listing itself takes a fraction of a
    // second, the rest is the child's start under load.
    QVERIFY2(run.ms < 20000, qPrintable(QString("%1 ms").arg(run.ms)));
}

// The child's part of the case above; skipped in an ordinary run.
void tst_ComicArchive::listAndTellPages()
{
    // Has to be a slot of its own because the child is started with the name of the function to
    // run.
    const QString archive = qEnvironmentVariable("PAPERLOOM_LIST_COMIC");
    if (archive.isEmpty())
        QSKIP("run by manyPagesListedInOnePass in a process of its own");
    const Contents contents = ComicArchive::read(archive);
    int sized = 0;
    for (const auto &page : contents.pages)
        sized += page.size == QSize(1, 1) ? 1 : 0;
    // One "name value" pair on each line, under the names the parent asks for; the two have to be
    // changed together.
    std::printf("pages %lld\nsized %d\n", static_cast<long long>(contents.pages.size()), sized);
    std::fflush(stdout);
}

void tst_ComicArchive::pageNotAnImage()
{
    const QString archive =
        makeZip(tmp.filePath("bad.cbz"), {{"1.png", plainPage}, {"2.jpg", "this is text, not a picture"}});
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.pages.size(), 2);
    QCOMPARE(contents.pages.at(0).size, QSize(40, 60));
    // A page that cannot be decoded stays in the list with an invalid size, so the numbering of
    // the pages after it does not shift.
    QCOMPARE(contents.pages.at(1).size, QSize(-1, -1));
    QString error;
    QVERIFY(ComicArchive::readPage(archive, "2.jpg", QSize(), &error).isNull());
    // The prefix takes 11 characters and the archive path ("2.jpg", " in " and ": "). The length
    // must exceed the path by more than 14, so at least four characters of reason have to follow.
    QVERIFY2(error.startsWith("2.jpg in " + archive + ": ") && error.size() > 2 + 4 + archive.size() + 8,
             qPrintable(error));

    // The same in a RAR.
    const QString text = tmp.filePath("text.jpg");
    QVERIFY(writeAll(text, "still not a picture"));
    const QString rar = rar4("bad.cbr", {"2.jpg=" + text});
    QCOMPARE(ComicArchive::read(rar).pages.value(0).size, QSize(-1, -1));
    QVERIFY(ComicArchive::readPage(rar, "2.jpg", QSize(), &error).isNull());
    QVERIFY(error.startsWith("2.jpg in " + rar + ": "));
}

// A page whose bytes say SVG and whose data is damaged after its first
// kilobytes: the SVG reader, handed the start of a document, waits for more while
// its device is not at its end, so the device must end where its data
// cannot be read.
void tst_ComicArchive::damagedSvgPage()
{
    QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"60\">";
    // Position and colour change from one rectangle to the next, which leaves a good amount of
    // data after compression. The entry is named 2.png all the same: its bytes, not its extension,
    // say that it is SVG.
    for (int i = 0; svg.size() < 60000; ++i)
        svg += "<rect x=\"" + QByteArray::number(i % 40) + "\" y=\"" + QByteArray::number(i % 60)
               + "\" width=\"1\" height=\"1\" fill=\"#" + QByteArray::number(i * 7919 % 0xffffff, 16) + "\"/>";
    svg += "</svg>";
    const QString archive = makeZip(tmp.filePath("svg.cbz"), {{"1.png", plainPage}, {"2.png", svg}});
    // The temporary reader is gone at the end of this statement, before the archive is rewritten
    // below.
    const Helpers::QZipReader::FileData location = Helpers::QZipReader(archive).fileDataLocation("2.png");
    // Only in a deflated entry do the bytes changed below break the decoding; in a stored one they
    // would just be odd text.
    QVERIFY(location.deflated);
    QByteArray bytes = readAll(archive);
    // Overwrites 64 bytes in the middle of the compressed data. The length of the file stays the
    // same, so the directory still points to the right places and the start of the entry still
    // inflates.
    for (int i = 0; i < 64; ++i)
        bytes[location.dataOffset + location.compressedSize / 2 + i] = char(0xff);
    QVERIFY(writeAll(archive, bytes));

    // Either message is accepted, since the damage may show as bad data or as an early end. One of
    // them has to come, which proves that the damaged part was reached.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^EpubFileDevice: (inflate error|entry data ends)"));
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.pages.size(), 2);
    QCOMPARE(contents.pages.at(0).size, QSize(40, 60));
    QCOMPARE(contents.pages.at(1).size, QSize(-1, -1));
}

void tst_ComicArchive::pageScaling()
{
    const QString archive = makeZip(tmp.filePath("scale.cbz"), {{"big.png", encode(twoColourImage(2000, 3000), "PNG")}});
    QString error;
    // The page is fitted inside the bound with its proportions kept: the height becomes 1000 and
    // the width 1000 * 2000 / 3000 = 666, with the fraction dropped.
    QCOMPARE(ComicArchive::readPage(archive, "big.png", QSize(1000, 1000), &error).size(), QSize(666, 1000));
    // A bound larger than the page leaves it as it is; pages are scaled down but not up.
    QCOMPARE(ComicArchive::readPage(archive, "big.png", QSize(4000, 4000), &error).size(), QSize(2000, 3000));
    QCOMPARE(ComicArchive::readPage(archive, "big.png", QSize(), &error).size(), QSize(2000, 3000));
}

void tst_ComicArchive::orientedJpeg()
{
    // Stored 1500 x 1000, tagged as turned by 90 degrees: shown 1000 x 1500.
    const QByteArray jpeg = withOrientation(encode(twoColourImage(1500, 1000), "JPG"), 6);
    const QString archive = makeZip(tmp.filePath("oriented.cbz"), {{"turned.jpg", jpeg}});
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.pages.value(0).size, QSize(1000, 1500));
    QString error;
    const QImage image = ComicArchive::readPage(archive, "turned.jpg", QSize(500, 500), &error);
    QVERIFY2(!image.isNull(), qPrintable(error));
    // The bound applies to the page as shown: 1000 x 1500 fits 500 x 500 as 333 x 500. Scaling the
    // stored 1500 x 1000 without the turn would give 500 x 333.
    QCOMPARE(image.size(), QSize(333, 500));
    // The red left half of the stored image is on top once turned clockwise.
    const QColor top = image.pixelColor(166, 50);
    // Both samples are taken in the middle column, x = 166, and well away from the border between
    // the colours at y = 250.
    const QColor bottom = image.pixelColor(166, 450);
    // JPEG is lossy, so the colours are compared with limits and not exactly.
    QVERIFY2(top.red() > 200 && top.blue() < 60, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 200 && bottom.red() < 60, qPrintable(bottom.name()));
}

void tst_ComicArchive::avifPages()
{
    if (QStandardPaths::findExecutable("avifenc").isEmpty())
        QSKIP("avifenc (libavif-bin) is not installed");
    const QString rotated = avif("rotated.avif", twoColourImage(1200, 800), {"--irot", "1"});
    QVERIFY(!rotated.isEmpty());
    // Mirroring top to bottom would not show on an image split into left and right, so this one is
    // split across.
    QImage topBottom(300, 200, QImage::Format_RGB32);
    {
        // The painter is in a block of its own so that it has finished before the image is
        // encoded.
        QPainter p(&topBottom);
        p.fillRect(0, 0, 300, 100, Qt::red);
        p.fillRect(0, 100, 300, 100, Qt::blue);
    }
    const QString mirrored = avif("mirrored.avif", topBottom, {"--imir", "0"});
    const QString plain = avif("plain.avif", twoColourImage(1200, 800), {});
    QVERIFY(!mirrored.isEmpty() && !plain.isEmpty());

    const QString archive = makeZip(tmp.filePath("avif.cbz"), {{"1.avif", readAll(rotated)},
                                                               {"2.avif", readAll(mirrored)},
                                                               {"3.avif", readAll(plain)}});
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.pages.size(), 3);
    // The listing already allows for the rotation: the image is stored as 1200 x 800. Mirroring
    // leaves the size alone.
    QCOMPARE(contents.pages.at(0).size, QSize(800, 1200));
    QCOMPARE(contents.pages.at(1).size, QSize(300, 200));
    QCOMPARE(contents.pages.at(2).size, QSize(1200, 800));

    QString error;
    // A quarter turn anticlockwise brings the blue right half to the top.
    const QImage one = ComicArchive::readPage(archive, "1.avif", QSize(), &error);
    QVERIFY2(!one.isNull(), qPrintable(error));
    QCOMPARE(one.size(), QSize(800, 1200));
    // Sampled at y = 100 and y = 1100 of 1200, deep inside each half, with wide limits because the
    // encoding is lossy.
    QVERIFY(one.pixelColor(400, 100).blue() > 180 && one.pixelColor(400, 100).red() < 80);
    QVERIFY(one.pixelColor(400, 1100).red() > 180 && one.pixelColor(400, 1100).blue() < 80);
    // Mirrored top to bottom: blue on top.
    const QImage two = ComicArchive::readPage(archive, "2.avif", QSize(), &error);
    QCOMPARE(two.size(), QSize(300, 200));
    QVERIFY(two.pixelColor(150, 20).blue() > 180 && two.pixelColor(150, 180).red() > 180);
    // Scaled down smoothly to the bound, never up.
    QCOMPARE(ComicArchive::readPage(archive, "3.avif", QSize(600, 600), &error).size(), QSize(600, 400));
    QCOMPARE(ComicArchive::readPage(archive, "3.avif", QSize(5000, 5000), &error).size(), QSize(1200, 800));

    // The same pages through a RAR.
    const QString rar = rar4("avif.cbr", {"1.avif=" + rotated, "3.avif=" + plain});
    const Contents fromRar = ComicArchive::read(rar);
    // Sizes and rotation have to come out the same when the bytes are taken from a RAR, which is
    // read by other means than a ZIP.
    QCOMPARE(fromRar.pages.value(0).size, QSize(800, 1200));
    QCOMPARE(fromRar.pages.value(1).size, QSize(1200, 800));
    QCOMPARE(ComicArchive::readPage(rar, "1.avif", QSize(), &error).size(), QSize(800, 1200));
}

void tst_ComicArchive::avifTooLarge()
{
    if (QStandardPaths::findExecutable("avifenc").isEmpty())
        QSKIP("avifenc (libavif-bin) is not installed");
    const QString small = avif("small.avif", twoColourImage(64, 64), {});
    QVERIFY(!small.isEmpty());
    // Claim 10000 x 10000 pixels in the image's size property: more than Qt
    // would allocate, though below libavif's own default limit.
    QByteArray bytes = readAll(small);
    const qsizetype ispe = bytes.indexOf("ispe");
    QVERIFY(ispe > 0);
    // Behind the four letters come four bytes of version and flags, then width and height at
    // offsets 8 and 12, four bytes each.
    for (const qsizetype at : {ispe + 8, ispe + 12}) {
        const quint32 v = 10000;
        // The numbers are big-endian, so 10000 is written as 00 00 27 10.
        bytes[at] = char(v >> 24);
        bytes[at + 1] = char(v >> 16);
        bytes[at + 2] = char(v >> 8);
        bytes[at + 3] = char(v);
    }
    const QString archive = makeZip(tmp.filePath("huge.cbz"), {{"huge.avif", bytes}});
    QString error;
    const QImage image = ComicArchive::readPage(archive, "huge.avif", QSize(), &error);
    // 10000 x 10000 pixels at four bytes each would take 400 MB. The page must fail with an
    // ordinary error before that much is asked for.
    QVERIFY(image.isNull());
    QVERIFY2(error.startsWith("huge.avif in " + archive + ": "), qPrintable(error));
    // The listing applies the same limit: a page that could not be shown has no size either.
    QCOMPARE(ComicArchive::read(archive).pages.value(0).size, QSize(-1, -1));
}

void tst_ComicArchive::readerErrors()
{
    const QString archive = makeZip(tmp.filePath("a.cbz"), {{"1.png", plainPage}});
    QString error = "untouched";
    QVERIFY(!ComicArchive::readPage(archive, "1.png", QSize(), &error).isNull());
    // Success leaves the error string as it was, so a caller must not take old text in it for a
    // new failure; the returned image decides.
    QCOMPARE(error, QString("untouched"));
    QVERIFY(ComicArchive::readPage(archive, "x.jpg", QSize(), &error).isNull());
    QCOMPARE(error, QString("x.jpg in %1: No x.jpg").arg(archive));

    const QString text = tmp.filePath("text.cbz");
    QVERIFY(writeAll(text, "plain text"));
    ComicArchive::Reader reader(text, {"1.png"});
    // Constructing a Reader on a file that is no archive reports nothing; the error comes with the
    // first page asked for.
    QVERIFY(reader.readPage("1.png", QSize(), &error).isNull());
    QVERIFY(error.endsWith("Neither a ZIP nor a RAR"));
    // The error pointer may be null, in which case a failure shows only in the empty array.
    QVERIFY(reader.fileData("1.png", nullptr).isEmpty());
}

void tst_ComicArchive::zipPastTwoGiB()
{
    const QString payload = tmp.filePath("far.png");
    QVERIFY(writeAll(payload, encode(twoColourImage(70, 90), "PNG")));
    const QString archive = tmp.filePath("large.cbz");
    QString error;
    // 2^31 + 8192 is 2,147,491,840, just past the largest signed 32-bit number, 2,147,483,647, so
    // an offset kept in an int would turn negative. The 1 is widened before the shift because the
    // shift itself would overflow an int.
    QVERIFY2(ArchiveTest::ziptool({"large", archive, QString::number((qint64(1) << 31) + 8192), payload}, &error),
             qPrintable(error));
    const Contents contents = ComicArchive::read(archive);
    QCOMPARE(contents.error, QString());
    QCOMPARE(contents.pages.size(), 1);
    // The tool gives the entry this name; it is not that of the payload file, far.png.
    QCOMPARE(contents.pages.at(0).path, QString("page.png"));
    QCOMPARE(contents.pages.at(0).size, QSize(70, 90));
    QCOMPARE(ComicArchive::readPage(archive, "page.png", QSize(), &error).size(), QSize(70, 90));
    // Removed here so that a file of this size does not stay for as long as tmp does.
    QFile::remove(archive);
}

// Creates the application object, then runs the slots of the class.
QTEST_MAIN(tst_ComicArchive)
#include "tst_comicarchive.moc"
