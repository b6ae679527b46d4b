#include "AppStorage/library/bookfile.h"
#include "AppStorage/library/bookimport.h"
#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "AppStorage/pdf/pdfstore.h"
#include "booktestfiles.h"
#include "fulldisk.h"
#include "models/booksearchmodel.h"
#include "storesql.h"

#include <pdfstructureprocess.h>

#include "../../../Core/utils/archivetesthelpers.h"

#include <QtCore/QBuffer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtGui/QImageReader>
#include <QtSql/QSqlQuery>
#include <QtTest/QtTest>

#include <sys/stat.h>
#include <unistd.h>

using BookImport::ImportedBook;

using BookTest::dataFile;

namespace {

QString dataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

QString addedDir(int userId)
{
    return QStringLiteral("%1/books/%2/added").arg(dataRoot()).arg(userId);
}

QStringList addedFiles(int userId)
{
    return QDir(addedDir(userId)).entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
}

QImage keptCover(const ImportedBook &imported)
{
    return QImage(QUrl(imported.book["cover"]["url"].toString()).toLocalFile());
}

bool near(const QColor &seen, const QColor &wanted)
{
    return qAbs(seen.red() - wanted.red()) <= 12 && qAbs(seen.green() - wanted.green()) <= 12
        && qAbs(seen.blue() - wanted.blue()) <= 12;
}

QByteArray blackJpeg(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// A picture kept as JPEG the way covers were kept before see-through grounds
// were laid on white: the alpha dropped, the ground black where the picture
// let it through.
QByteArray keptWithoutWhite(const QByteArray &picture)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage::fromData(picture).save(&buffer, "JPG");
    return bytes;
}

QStringList names(const QJsonArray &array, const QString &key)
{
    QStringList result;
    for (const QJsonValue &value : array)
        result.append(value.toObject().value(key).toString());
    return result;
}

// A sound PDF of `pages` pages of 612 x 792 points, written as it is made
// (the largest is some 90 MB): its page tree a root over nodes of a
// thousand pages each, and, `withContents`, a line of text drawn on each
// page. Whether it was written whole.
bool writeManyPagesPdf(const QString &path, int pages, bool withContents)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    constexpr int perNode = 1000;
    const int nodes = (pages + perNode - 1) / perNode;
    const int firstNode = 3;
    const int firstPage = firstNode + nodes;
    const int objectsPerPage = withContents ? 2 : 1;
    const int objects = firstPage - 1 + pages * objectsPerPage;
    QList<qint64> offsets;
    offsets.reserve(objects);
    qint64 at = 0;
    QByteArray chunk;
    bool written = true;
    const auto flush = [&] {
        written = written && file.write(chunk) == chunk.size();
        chunk.clear();
    };
    const auto object = [&](const QByteArray &body) {
        offsets.append(at + chunk.size());
        chunk += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
        if (chunk.size() > (1 << 20)) {
            at += chunk.size();
            flush();
        }
    };
    chunk = "%PDF-1.4\n";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    for (int n = 0; n < nodes; ++n)
        kids += QByteArray::number(firstNode + n) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    for (int n = 0; n < nodes; ++n) {
        const int count = qMin(perNode, pages - n * perNode);
        kids.clear();
        for (int k = 0; k < count; ++k)
            kids += QByteArray::number(firstPage + (n * perNode + k) * objectsPerPage) + " 0 R ";
        object("<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    }
    for (int page = 0; page < pages; ++page) {
        const QByteArray number = QByteArray::number(firstPage + page * objectsPerPage);
        QByteArray body = "<< /Type /Page /Parent " + QByteArray::number(firstNode + page / perNode)
                          + " 0 R /MediaBox [0 0 612 792]";
        if (withContents)
            body += " /Contents " + QByteArray::number(firstPage + page * objectsPerPage + 1) + " 0 R";
        object(body + " >>");
        if (withContents) {
            const QByteArray text = "BT /F1 12 Tf 72 720 Td (Page " + QByteArray::number(page + 1)
                                    + " of a very long and perfectly sound document) Tj ET";
            object("<< /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text + "\nendstream");
        }
    }
    const qint64 xref = at + chunk.size();
    chunk += "xref\n0 " + QByteArray::number(objects + 1) + "\n0000000000 65535 f \n";
    for (qint64 offset : std::as_const(offsets)) {
        chunk += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
        if (chunk.size() > (1 << 20))
            flush();
    }
    chunk += "trailer\n<< /Size " + QByteArray::number(objects + 1) + " /Root 1 0 R >>\nstartxref\n"
             + QByteArray::number(xref) + "\n%%EOF\n";
    flush();
    return written && offsets.size() == objects;
}

} // namespace

class tst_BookImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void uniqueFilePath_data();
    void uniqueFilePath();
    void publishedAt_data();
    void publishedAt();
    void boundedCover();
    void importEpubRecord();
    void importRecordFallbacks_data();
    void importRecordFallbacks();
    void importCoverNamedAsTheReaderNamesIt_data();
    void importCoverNamedAsTheReaderNamesIt();
    void importComicZip();
    void importPdfNamedEpub();
    void importRefused_data();
    void importRefused();
    void importComicWithoutPages();
    void importUnopenablePdf_data();
    void importUnopenablePdf();
    void importPdfPastTheBoundsOfItsCheck_data();
    void importPdfPastTheBoundsOfItsCheck();
    void importCopyFails();
    void importSameNameTwice();
    void importSamples_data();
    void importSamples();
    void importBooksInOrder();
    void booksAfterAPdfGoOnWhileItIsRead_data();
    void booksAfterAPdfGoOnWhileItIsRead();
    void booksOfOneNameBegunAtOnce();
    void storedImportsRefuseDuplicates();
    void importSeeThroughCover();
    void importCoverOverLeftovers_data();
    void importCoverOverLeftovers();
    void storedBlackCoversMended();
    void dataStoreAddsBookFiles();
    void dataStoreRefusesADamagedPdfOfADrop();
    void booksBeingAddedAreStoredWhenTheDatabaseCloses();
    void aFullLibraryKeepsEveryBookItShows_data();
    void aFullLibraryKeepsEveryBookItShows();
    void bookShownWithoutItsCoverGetsIt_data();
    void bookShownWithoutItsCoverGetsIt();
    void bookWithoutACoverInItsFileIsReadOnceARun();

private:
    QString sample(const QString &relative);
    bool openRecordingAnswers(DataStore &store, const QString &folder, QStringList &stored, QStringList &refused);
    int keepWithoutCover(DataStore &store, int userId, const QString &copy, const QJsonObject &cover = {});
    bool coversSought(DataStore &store);

    QTemporaryDir tmp;
    int counter = 0;
};

void tst_BookImport::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    FullDisk::install();
    QVERIFY(tmp.isValid());
    PdfStore::instance()->init();
}

void tst_BookImport::cleanupTestCase()
{
    QDir(dataRoot()).removeRecursively();
    PdfStore::instance()->shutdown();
}

void tst_BookImport::init()
{
    QDir(dataRoot()).removeRecursively();
}

// A sample book: the copy in the test data when there is one, else the
// sample books' copy.
QString tst_BookImport::sample(const QString &relative)
{
    return QFile::exists(dataFile(relative)) ? dataFile(relative) : SampleBooks::path(relative);
}

void tst_BookImport::uniqueFilePath_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("free") << QStringList() << "Book.epub" << "Book.epub";
    QTest::newRow("taken") << QStringList{"Book.epub"} << "Book.epub" << "Book (2).epub";
    QTest::newRow("taken twice") << QStringList{"Book.epub", "Book (2).epub"} << "Book.epub" << "Book (3).epub";
    QTest::newRow("dots in the base") << QStringList{"My.Book.epub"} << "My.Book.epub" << "My.Book (2).epub";
    QTest::newRow("no suffix") << QStringList{"README"} << "README" << "README (2).";
    QTest::newRow("percent signs kept") << QStringList{"50%2 off.epub"} << "50%2 off.epub" << "50%2 off (2).epub";
    QTest::newRow("a folder of that name") << QStringList{"Book.epub/"} << "Book.epub" << "Book (2).epub";
    QTest::newRow("a dangling link of that name") << QStringList{"Book.epub@"} << "Book.epub" << "Book (2).epub";
}

void tst_BookImport::uniqueFilePath()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    for (const QString &entry : existing) {
        if (entry.endsWith('/'))
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        else if (entry.endsWith('@'))
            QVERIFY(QFile::link(dir.filePath("nowhere"), dir.filePath(entry.chopped(1))));
        else
            QVERIFY(BookTest::writeFile(dir.filePath(entry), "x"));
    }
    QCOMPARE(BookImport::uniqueFilePath(QDir(dir.path()), name), dir.filePath(expected));
}

void tst_BookImport::publishedAt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("bare year") << "1999" << "1999-01-01T00:00:00.000Z";
    QTest::newRow("date") << "2008-05-20" << "2008-05-20T00:00:00.000Z";
    QTest::newRow("date and time with offset") << "2012-05-03T10:00:00+02:00" << "2012-05-03T00:00:00.000Z";
    QTest::newRow("two digits") << "99" << QString();
    QTest::newRow("year and month") << "2012-05" << QString();
    QTest::newRow("words") << "May 2012" << QString();
    QTest::newRow("not a year") << "abcd" << QString();
    QTest::newRow("empty") << QString() << QString();
}

void tst_BookImport::publishedAt()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(BookImport::publishedAt(text), expected);
}

void tst_BookImport::boundedCover()
{
    QImage fits(400, 600, QImage::Format_RGB32);
    fits.fill(Qt::red);
    QCOMPARE(BookImport::boundedCover(fits).cacheKey(), fits.cacheKey());

    QImage large(2000, 3000, QImage::Format_RGB32);
    large.fill(Qt::blue);
    const QImage bounded = BookImport::boundedCover(large);
    QCOMPARE(bounded.size(), QSize(517, 776));
    QCOMPARE(bounded.pixelColor(258, 388), QColor(Qt::blue));
    QVERIFY(BookImport::boundedCover(QImage()).isNull());
}

void tst_BookImport::importEpubRecord()
{
    const QByteArray metadata =
        "<dc:title>Dune</dc:title><dc:creator>Frank Herbert</dc:creator><dc:creator>Someone Else</dc:creator>"
        "<dc:language>PT_br</dc:language><dc:description>Sand.</dc:description>"
        "<dc:publisher>Chilton</dc:publisher><dc:date>1965</dc:date>"
        "<dc:identifier>urn:isbn:978-0-306-40615-7</dc:identifier>"
        "<dc:subject>Science fiction</dc:subject><dc:subject>Desert</dc:subject>"
        "<meta property=\"belongs-to-collection\" id=\"c1\">Dune Chronicles</meta>"
        "<meta refines=\"#c1\" property=\"group-position\">1</meta>"
        "<meta property=\"belongs-to-collection\" id=\"c2\">Classics</meta>";
    const QString original = BookTest::writeBook(
        tmp, "Dune.epub", BookTest::package(metadata, "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
        {{"OEBPS/c.png", BookTest::picture(1080, 1552)}});
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);

    const ImportedBook imported = BookImport::importBook(7, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QString());
    QCOMPARE(imported.fileName, QStringLiteral("Dune.epub"));
    QCOMPARE(imported.path, addedDir(7) + "/Dune.epub");
    QCOMPARE(ArchiveTest::readAll(imported.path), ArchiveTest::readAll(original));
    struct stat status;
    QCOMPARE(::stat(QFile::encodeName(imported.path).constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0600));

    const QJsonObject book = imported.book;
    const QString digest = BookFile::digest(original);
    const qint64 size = QFileInfo(original).size();
    QStringList keys = book.keys();
    QCOMPARE(keys, (QStringList{"added_at", "authors", "bookshelves", "categories", "cover", "download_size", "format",
                                "formats", "isbn", "language", "lists", "permissions", "published_at",
                                "publisher_name", "series", "summary", "tags", "title", "type", "upload"}));
    QCOMPARE(book["title"].toString(), QStringLiteral("Dune"));
    QCOMPARE(book["type"].toString(), QStringLiteral("book"));
    QCOMPARE(book["format"].toString(), QStringLiteral("epub"));
    QCOMPARE(names(book["authors"].toArray(), "name"), (QStringList{"Frank Herbert", "Someone Else"}));
    QCOMPARE(book["download_size"].toInteger(), size);
    QCOMPARE(book["formats"].toArray(),
             QJsonArray({QJsonObject{{"name", "EPUB"}, {"download_size", size}, {"content_type", "application/epub+zip"}}}));
    const QDateTime added = QDateTime::fromString(book["added_at"].toString(), Qt::ISODateWithMs);
    QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$")
                .match(book["added_at"].toString())
                .hasMatch());
    QVERIFY(added >= before && added <= QDateTime::currentDateTimeUtc());
    for (const char *empty : {"lists", "categories", "bookshelves"})
        QCOMPARE(book[empty].toArray(), QJsonArray());
    QCOMPARE(book["tags"].toArray(), QJsonArray({"Science fiction", "Desert"}));
    QCOMPARE(book["series"].toArray(), QJsonArray({QJsonObject{{"title", "Dune Chronicles"}, {"index", "1"}},
                                                   QJsonObject{{"title", "Classics"}}}));
    QCOMPARE(book["permissions"].toObject(), (QJsonObject{{"update_metadata", true},
                                                          {"export", true},
                                                          {"send_to_kindle", false},
                                                          {"return", false}}));
    const QJsonObject upload = book["upload"].toObject();
    QCOMPARE(upload.keys(), (QStringList{"creation_token", "digest", "file_name", "status"}));
    QCOMPARE(upload["status"].toString(), QStringLiteral("waiting"));
    QCOMPARE(upload["digest"].toString(), digest);
    QCOMPARE(upload["file_name"].toString(), QStringLiteral("Dune.epub"));
    QVERIFY(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                .match(upload["creation_token"].toString())
                .hasMatch());
    QCOMPARE(book["language"].toString(), QStringLiteral("pt"));
    QCOMPARE(book["summary"].toString(), QStringLiteral("Sand."));
    QCOMPARE(book["publisher_name"].toString(), QStringLiteral("Chilton"));
    QCOMPARE(book["isbn"].toString(), QStringLiteral("978-0-306-40615-7"));
    QCOMPARE(book["published_at"].toString(), QStringLiteral("1965-01-01T00:00:00.000Z"));

    // The cover beside the copy, bounded, as JPEG.
    const QJsonObject cover = book["cover"].toObject();
    const QString coverPath = imported.path + "." + digest.left(12) + ".jpg";
    QCOMPARE(cover["url"].toString(), QUrl::fromLocalFile(coverPath).toString());
    QCOMPARE(cover["width"].toInt(), 540);
    QCOMPARE(cover["height"].toInt(), 776);
    QImageReader reader(coverPath);
    QCOMPARE(reader.format(), QByteArray("jpeg"));
    QCOMPARE(reader.size(), QSize(540, 776));
    QCOMPARE(addedFiles(7), (QStringList{"Dune.epub", QFileInfo(coverPath).fileName()}));

    // A new token for every import.
    const ImportedBook again = BookImport::importBook(7, QUrl::fromLocalFile(original));
    QVERIFY(again.book["upload"]["creation_token"] != upload["creation_token"]);
}

void tst_BookImport::importRecordFallbacks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("metadata");
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("absentKeys");
    QTest::addColumn<QJsonArray>("series");
    QTest::addColumn<QSize>("cover");

    const QStringList optional{"language", "summary", "publisher_name", "isbn", "published_at", "cover"};
    QTest::newRow("no metadata") << "My Book.epub" << QByteArray() << QByteArray() << "My Book" << optional
                                 << QJsonArray() << QSize();
    QTest::newRow("last suffix only") << "archive.tar.epub" << QByteArray() << QByteArray() << "archive.tar"
                                      << optional << QJsonArray() << QSize();
    QTest::newRow("two-digit date, series position 3")
        << "s.epub"
        << QByteArray("<dc:title>T</dc:title><dc:date>99</dc:date><dc:language>en-US</dc:language>"
                      "<meta name=\"calibre:series\" content=\"Saga\"/><meta name=\"calibre:series_index\" "
                      "content=\"3\"/>")
        << QByteArray() << "T" << QStringList{"summary", "publisher_name", "isbn", "published_at", "cover"}
        << QJsonArray({QJsonObject{{"title", "Saga"}, {"index", "3"}}}) << QSize();
    QTest::newRow("small cover kept as it is")
        << "c.epub" << QByteArray("<dc:title>C</dc:title>")
        << QByteArray("<item id=\"cover\" href=\"c.png\"/>") << "C"
        << QStringList{"language", "summary", "publisher_name", "isbn", "published_at"} << QJsonArray()
        << QSize(400, 600);
    QTest::newRow("unreadable cover is left out")
        << "u.epub" << QByteArray("<dc:title>U</dc:title>")
        << QByteArray("<item id=\"cover\" href=\"missing.png\"/>") << "U" << optional << QJsonArray() << QSize();
}

void tst_BookImport::importRecordFallbacks()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, metadata);
    QFETCH(QByteArray, manifest);
    QFETCH(QString, title);
    QFETCH(QStringList, absentKeys);
    QFETCH(QJsonArray, series);
    QFETCH(QSize, cover);

    QTemporaryDir dir;
    const QString original = BookTest::writeBook(dir, fileName, BookTest::package(metadata, manifest),
                                                 {{"OEBPS/c.png", BookTest::picture(400, 600)}});
    const ImportedBook imported = BookImport::importBook(1, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QString());
    QCOMPARE(imported.book["title"].toString(), title);
    for (const QString &key : absentKeys)
        QVERIFY2(!imported.book.contains(key), qPrintable(key));
    QCOMPARE(imported.book["series"].toArray(), series);
    QCOMPARE(imported.book["authors"].toArray(), QJsonArray());
    if (cover.isValid()) {
        QCOMPARE(imported.book["cover"]["width"].toInt(), cover.width());
        QCOMPARE(imported.book["cover"]["height"].toInt(), cover.height());
        QCOMPARE(QImageReader(QUrl(imported.book["cover"]["url"].toString()).toLocalFile()).size(), cover);
    }
}

// A cover the manifest names from the container's root, or with more ".."
// than there are folders above the package, is the picture the reader shows
// for that item: the shelf shows it too.
void tst_BookImport::importCoverNamedAsTheReaderNamesIt_data()
{
    QTest::addColumn<QByteArray>("href");
    QTest::addColumn<QString>("opfPath");
    QTest::newRow("from the root") << QByteArray("/images/cover.jpg") << "OPS/package.opf";
    QTest::newRow("too many ..") << QByteArray("../../../images/cover.jpg") << "OPS/package.opf";
    QTest::newRow("from the root, past it") << QByteArray("/../images/cover.jpg") << "OPS/package.opf";
    QTest::newRow("package at the root, climbing") << QByteArray("../images/cover.jpg") << "package.opf";
}

void tst_BookImport::importCoverNamedAsTheReaderNamesIt()
{
    QFETCH(QByteArray, href);
    QFETCH(QString, opfPath);
    QTemporaryDir dir;
    const QString original = BookTest::writeBook(
        dir, "rooted.epub",
        BookTest::package("<dc:title>Rooted</dc:title>",
                          "<item id=\"c\" href=\"" + href + "\" media-type=\"image/jpeg\" properties=\"cover-image\"/>"),
        {{"images/cover.jpg", BookTest::picture(300, 450, "JPEG")}}, opfPath.toUtf8());
    const ImportedBook imported = BookImport::importBook(1, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QString());
    QCOMPARE(imported.book["title"].toString(), QString("Rooted"));
    QVERIFY2(imported.book.contains("cover"), "no cover on the shelf");
    QCOMPARE(imported.book["cover"]["width"].toInt(), 300);
    QCOMPARE(imported.book["cover"]["height"].toInt(), 450);
    QCOMPARE(keptCover(imported).size(), QSize(300, 450));
}

void tst_BookImport::importComicZip()
{
    // A comic zip keeps a suffix that tells its kind, whatever it was called.
    const QString original = BookTest::writeZip(tmp, "issue 1.zip",
                                                {{"01.png", BookTest::picture(800, 1200)},
                                                 {"02.png", BookTest::picture(800, 1200)}});
    const ImportedBook imported = BookImport::importBook(2, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QString());
    QCOMPARE(imported.fileName, QStringLiteral("issue 1.zip"));
    QCOMPARE(imported.path, addedDir(2) + "/issue 1.cbz");
    QCOMPARE(imported.book["title"].toString(), QStringLiteral("issue 1"));
    QCOMPARE(imported.book["format"].toString(), QStringLiteral("unknown"));
    const qint64 size = QFileInfo(original).size();
    QCOMPARE(imported.book["formats"].toArray(),
             QJsonArray({QJsonObject{{"name", "Comic Book Archive"},
                                     {"download_size", size},
                                     {"content_type", "application/vnd.comicbook+zip"}}}));
    QCOMPARE(imported.book["upload"]["file_name"].toString(), QStringLiteral("issue 1.cbz"));
    QCOMPARE(imported.book["cover"]["width"].toInt(), 517);
    QCOMPARE(imported.book["cover"]["height"].toInt(), 776);
}

void tst_BookImport::importPdfNamedEpub()
{
    const QString original = tmp.filePath("paper.epub");
    QFile::remove(original);
    QVERIFY(QFile::copy(dataFile("pdf/basicapi.pdf"), original));
    const ImportedBook imported = BookImport::importBook(3, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QString());
    QCOMPARE(imported.path, addedDir(3) + "/paper.epub");
    QCOMPARE(imported.book["format"].toString(), QStringLiteral("pdf"));
    QCOMPARE(imported.book["formats"][0]["name"].toString(), QStringLiteral("PDF"));
    QCOMPARE(imported.book["formats"][0]["content_type"].toString(), QStringLiteral("application/pdf"));
    QCOMPARE(imported.book["title"].toString(), QStringLiteral("Basic API Test"));
    QCOMPARE(names(imported.book["authors"].toArray(), "name"), QStringList{"Brendan Dahl"});
    QCOMPARE(imported.book["cover"]["width"].toInt(), 540);
}

void tst_BookImport::importRefused_data()
{
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("reason");

    const QString notes = tmp.filePath("notes.epub");
    BookTest::writeFile(notes, "Shopping: bread, milk.\n");
    QTest::newRow("text named .epub") << QUrl::fromLocalFile(notes) << "notes.epub" << "unsupported";
    QTest::newRow("web address") << QUrl("https://example.com/Book.epub") << QString() << "unsupported";
    QTest::newRow("missing file") << QUrl::fromLocalFile(tmp.filePath("gone.epub")) << "gone.epub" << "unsupported";
    const QString folder = tmp.filePath("folder.epub");
    QDir().mkpath(folder);
    QTest::newRow("folder") << QUrl::fromLocalFile(folder) << "folder.epub" << "unsupported";
    const QString fifo = tmp.filePath("pipe.pdf");
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    QTest::newRow("pipe") << QUrl::fromLocalFile(fifo) << "pipe.pdf" << "unsupported";
    QTest::newRow("tar comic") << QUrl::fromLocalFile(dataFile("comic/Captain_Science__001-cix.cbt"))
                               << "Captain_Science__001-cix.cbt" << "unsupported";
    // A comic zip with nothing to show is a comic still, refused for having
    // no pages: an archive of no entries, and one of a comic's metadata and
    // notes with its pictures left out, in a folder as archivers write it.
    QTest::newRow("empty zip comic") << QUrl::fromLocalFile(dataFile("comic/empty.cbz")) << "empty.cbz"
                                     << "no pages";
    const QByteArray comicInfo = "<?xml version=\"1.0\"?>\n<ComicInfo><Title>Issue 1</Title><PageCount>0</PageCount>"
                                 "</ComicInfo>\n";
    const QString textOnly = tmp.filePath("Issue 1.CBZ");
    {
        Helpers::QZipWriter writer(textOnly);
        writer.addDirectory(QStringLiteral("Issue 1"));
        writer.addFile(QStringLiteral("Issue 1/ComicInfo.xml"), comicInfo);
        writer.addFile(QStringLiteral("Issue 1/notes.txt"), "Scanned at 300 dpi.\n");
        writer.addFile(QStringLiteral("Issue 1/Thumbs.db"), QByteArray(512, '\0'));
        writer.close();
    }
    QTest::newRow("comic zip of no pictures") << QUrl::fromLocalFile(textOnly) << "Issue 1.CBZ" << "no pages";
    // The same archive under another name is no comic: nothing tells it is.
    const QString plainZip = tmp.filePath("Issue 1.zip");
    QFile::copy(textOnly, plainZip);
    QTest::newRow("zip of no pictures") << QUrl::fromLocalFile(plainZip) << "Issue 1.zip" << "unsupported";
}

void tst_BookImport::importRefused()
{
    QFETCH(QUrl, url);
    QFETCH(QString, fileName);
    QFETCH(QString, reason);
    QElapsedTimer timer;
    timer.start();
    const ImportedBook imported = BookImport::importBook(4, url);
    QVERIFY(timer.elapsed() < 5000);
    QCOMPARE(imported.reason, reason);
    QCOMPARE(imported.fileName, fileName);
    QCOMPARE(imported.path, QString());
    QVERIFY(imported.book.isEmpty());
    QCOMPARE(addedFiles(4), QStringList());
}

void tst_BookImport::importComicWithoutPages()
{
    // A RAR is taken as a comic by its signature; without pages the reading
    // refuses it for having none, and the copy goes again.
    const QString source = tmp.filePath("notes.txt");
    QVERIFY(BookTest::writeFile(source, "no pictures here"));
    const QString archive = tmp.filePath("Notes.rar");
    QString error;
    QVERIFY2(ArchiveTest::ziptool({"rar4", archive, "notes.txt=" + source}, &error), qPrintable(error));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BookFile: can't read the comic .*/Notes.cbr"));
    const ImportedBook imported = BookImport::importBook(5, QUrl::fromLocalFile(archive));
    QCOMPARE(imported.reason, QStringLiteral("no pages"));
    QCOMPARE(imported.fileName, QStringLiteral("Notes.rar"));
    QCOMPARE(imported.path, addedDir(5) + "/Notes.cbr");
    QCOMPARE(addedFiles(5), QStringList());
}

// A PDF that the PDF layer cannot open could never be read: it is refused
// as it comes in, saying why, and its copy goes again.
void tst_BookImport::importUnopenablePdf_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << "pdf/truncated.pdf" << "damaged";
    QTest::newRow("locked with a password") << "pdf/encrypted-password.pdf" << "locked";
}

void tst_BookImport::importUnopenablePdf()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BookFile: the PDF can't be opened .*"));
    const ImportedBook imported = BookImport::importBook(21, QUrl::fromLocalFile(dataFile(file)));
    QCOMPARE(imported.reason, reason);
    QCOMPARE(imported.fileName, QFileInfo(file).fileName());
    QVERIFY(imported.book.isEmpty());
    QCOMPARE(addedFiles(21), QStringList());
}

// A sound PDF too large for its structure to be checked within the bounds
// the program holds that check to (its processor time and memory) is
// refused for that, not as damaged: the user is told it is too large or
// too complex to open here. A file of this size is checked by a helper that
// stays, a larger one by a helper of its own; both are held to the
// program's own bounds here. A tenth as many pages is checked well within
// them, and added.
void tst_BookImport::importPdfPastTheBoundsOfItsCheck_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("withContents");
    QTest::addColumn<QString>("reason");
    QTest::newRow("30,000 pages") << 30000 << false << QString();
    QTest::newRow("300,000 pages, 33 MB") << 300000 << false << "too complex";
    QTest::newRow("300,000 pages drawn on, 87 MB") << 300000 << true << "too complex";
}

void tst_BookImport::importPdfPastTheBoundsOfItsCheck()
{
    QFETCH(int, pages);
    QFETCH(bool, withContents);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("Atlas.pdf"));
    QVERIFY(writeManyPagesPdf(file, pages, withContents));
    // The file drawn on is one for a helper of its own.
    QCOMPARE(QFileInfo(file).size() > Leafwork::kStructureCheckServedFile, withContents);
    // However slowly a busy machine runs the check: the bound is its
    // processor time, not the import's wait.
    const auto restore = qScopeGuard([timeout = BookFile::pdfInfoTimeoutMs()] {
        BookFile::setPdfInfoTimeoutMs(timeout);
    });
    BookFile::setPdfInfoTimeoutMs(120000);
    if (!reason.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^BookFile: the PDF can't be opened .*/Atlas.pdf "
                                                "\\(too large or too complex to check\\)$"));
    }
    const ImportedBook imported = BookImport::importBook(22, QUrl::fromLocalFile(file));
    QCOMPARE(imported.reason, reason);
    QCOMPARE(imported.fileName, QStringLiteral("Atlas.pdf"));
    if (reason.isEmpty()) {
        QCOMPARE(imported.book["format"].toString(), QStringLiteral("pdf"));
        QCOMPARE(addedFiles(22).size(), 2);  // the copy and its cover
        return;
    }
    QVERIFY(imported.book.isEmpty());
    QCOMPARE(addedFiles(22), QStringList());
}

void tst_BookImport::importCopyFails()
{
    // The added-books folder cannot be made where a file stands in its way.
    QVERIFY(QDir().mkpath(dataRoot() + "/books/6"));
    QVERIFY(BookTest::writeFile(addedDir(6), "in the way"));
    const QString original = BookTest::writeBook(tmp, "Blocked.epub", BookTest::package("<dc:title>B</dc:title>"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Could not copy a book added from this computer: .*/Blocked.epub to "
                                            ".*/books/6/added/Blocked.epub$"));
    const ImportedBook imported = BookImport::importBook(6, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QStringLiteral("failed"));
    QCOMPARE(imported.fileName, QStringLiteral("Blocked.epub"));
    QCOMPARE(imported.path, addedDir(6) + "/Blocked.epub");
    QVERIFY(imported.book.isEmpty());
}

void tst_BookImport::importSameNameTwice()
{
    const QString original = BookTest::writeBook(tmp, "Twice.epub", BookTest::package("<dc:title>Twice</dc:title>"));
    const ImportedBook first = BookImport::importBook(8, QUrl::fromLocalFile(original));
    const ImportedBook second = BookImport::importBook(8, QUrl::fromLocalFile(original));
    QCOMPARE(first.path, addedDir(8) + "/Twice.epub");
    QCOMPARE(second.path, addedDir(8) + "/Twice (2).epub");
    QCOMPARE(second.fileName, QStringLiteral("Twice.epub"));
    // The name before the clash is what the service is told; the digest is
    // the same, by which the database refuses the second.
    QCOMPARE(second.book["upload"]["file_name"].toString(), QStringLiteral("Twice.epub"));
    QCOMPARE(second.book["upload"]["digest"], first.book["upload"]["digest"]);
    // Other accounts have folders of their own.
    QCOMPARE(BookImport::importBook(9, QUrl::fromLocalFile(original)).path, addedDir(9) + "/Twice.epub");
}

void tst_BookImport::importSamples_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("format"); // empty: refused as unsupported
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("authors");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QJsonArray>("series");
    QTest::addColumn<bool>("cover");

    const QJsonArray noSeries;
    auto epub = [&](const char *name, const QString &title, const QStringList &authors, const char *language) {
        QTest::newRow(name) << QStringLiteral("epub/%1.epub").arg(name) << "epub" << title << authors
                            << QString::fromLatin1(language) << noSeries << true;
    };
    epub("childrens-literature", "Children's Literature", {"Charles Madison Curry", "Erle Elsworth Clippinger"}, "en");
    epub("georgia-cfi", "Georgia", {"Various"}, "en");
    epub("internallinks", QString::fromUtf8("IDに漢字などを使用したサンプル"), {}, "ja");
    epub("moby-dick", "Moby-Dick", {"Herman Melville"}, "en");
    epub("moby-dick-mo", "Moby-Dick", {"Herman Melville"}, "en");
    epub("page-blanche", "Page Blanche", {"Boulet", QString::fromUtf8("Bagieu Pénélope")}, "fr");
    epub("regime-anticancer-arabic", QString::fromUtf8("Le Vrai Régime anti-cancer"),
         {"Pr David Khayat", "Nathalie Hutter-Lardeau", "Marina Khalil Fayad"}, "ar");
    epub("wasteland-otf-obf", "The Waste Land", {"T.S. Eliot"}, "en");

    auto pdf = [&](const char *name, const QString &title, const QStringList &authors) {
        QTest::newRow(name) << QStringLiteral("pdf/%1.pdf").arg(name) << "pdf" << title << authors << QString()
                            << noSeries << true;
    };
    pdf("alphatrans", "Alpha Transparency Test", {"Brendan Dahl"});
    pdf("basicapi", "Basic API Test", {"Brendan Dahl"});
    pdf("compressed.tracemonkey-pldi-09", "compressed.tracemonkey-pldi-09", {});
    pdf("encrypted-attachment", "encrypted-attachment", {});
    pdf("nested_outline", "nested_outline", {});
    pdf("outlines_se", "outlines_se", {});
    pdf("vertical", "vertical", {});

    const QJsonArray captainSeries{QJsonObject{{"title", "Captain Science"}, {"index", "1"}},
                                   QJsonObject{{"title", "Captain Science Alternate"}, {"index", "001"}}};
    QTest::newRow("cbz") << "comic/Captain_Science__001.cbz" << "unknown"
                         << "Captain Science 1 The Beginning; The End" << QStringList{"Youthful Adventure Stories"}
                         << "en" << captainSeries << true;
    QTest::newRow("cbr") << "comic/Captain_Science__001-cix-cbi.cbr" << "unknown"
                         << "Captain Science 1 The Beginning; The End" << QStringList{"Youthful Adventure Stories"}
                         << "en" << captainSeries << true;
    QTest::newRow("cbz with resource forks") << "comic/macos_resource_fork.cbz" << "unknown"
                                             << "macos_resource_fork" << QStringList() << QString() << noSeries << true;
    QTest::newRow("cbt") << "comic/Captain_Science__001-cix.cbt" << QString() << QString() << QStringList()
                         << QString() << noSeries << false;
    QTest::newRow("cb7") << "comic/Captain_Science__001.cb7" << QString() << QString() << QStringList() << QString()
                         << noSeries << false;
}

void tst_BookImport::importSamples()
{
    QFETCH(QString, file);
    QFETCH(QString, format);
    QFETCH(QString, title);
    QFETCH(QStringList, authors);
    QFETCH(QString, language);
    QFETCH(QJsonArray, series);
    QFETCH(bool, cover);

    const QString path = sample(file);
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    const ImportedBook imported = BookImport::importBook(10, QUrl::fromLocalFile(path));
    if (format.isEmpty()) {
        QCOMPARE(imported.reason, QStringLiteral("unsupported"));
        QCOMPARE(addedFiles(10), QStringList());
        return;
    }
    QCOMPARE(imported.reason, QString());
    const QJsonObject book = imported.book;
    QCOMPARE(book["format"].toString(), format);
    QCOMPARE(book["title"].toString(), title);
    QCOMPARE(names(book["authors"].toArray(), "name"), authors);
    QCOMPARE(book["language"].toString(), language);
    QCOMPARE(book["series"].toArray(), series);
    QCOMPARE(book.contains("cover"), cover);
    if (cover) {
        const QSize stored = QImageReader(QUrl(book["cover"]["url"].toString()).toLocalFile()).size();
        QCOMPARE(stored, QSize(book["cover"]["width"].toInt(), book["cover"]["height"].toInt()));
        QVERIFY(stored.width() <= 540 && stored.height() <= 776);
    }
    QCOMPARE(book["upload"]["digest"].toString(), BookFile::digest(path));
    QCOMPARE(ArchiveTest::readAll(imported.path), ArchiveTest::readAll(path));
}

void tst_BookImport::importBooksInOrder()
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QObject context;
    QList<ImportedBook> results;
    QList<QThread *> threads;

    QList<QUrl> files;
    files << QUrl::fromLocalFile(BookTest::writeBook(tmp, "First.epub", BookTest::package("<dc:title>1</dc:title>")))
          << QUrl::fromLocalFile(tmp.filePath("missing.epub")) << QUrl::fromLocalFile(dataFile("pdf/basicapi.pdf"))
          << QUrl::fromLocalFile(BookTest::writeBook(tmp, "Last.epub", BookTest::package("<dc:title>4</dc:title>")));
    BookImport::importBooks(&pool, &context, 11, files, [&](const ImportedBook &imported) {
        results.append(imported);
        threads.append(QThread::currentThread());
    });
    // Nothing is answered before the caller's event loop runs again.
    QCOMPARE(results.size(), 0);
    QTRY_COMPARE(results.size(), 4);
    QCOMPARE(threads, QList<QThread *>(4, QThread::currentThread()));
    QCOMPARE(results.at(0).book["title"].toString(), QStringLiteral("1"));
    QCOMPARE(results.at(1).reason, QStringLiteral("unsupported"));
    QCOMPARE(results.at(2).book["title"].toString(), QStringLiteral("Basic API Test"));
    QCOMPARE(results.at(3).book["title"].toString(), QStringLiteral("4"));

    // Nothing at all for an empty list.
    BookImport::importBooks(&pool, &context, 11, {}, [&](const ImportedBook &imported) { results.append(imported); });
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(results.size(), 4);
}

void tst_BookImport::booksAfterAPdfGoOnWhileItIsRead_data()
{
    QTest::addColumn<int>("threads");
    QTest::addRow("one thread") << 1;
    QTest::addRow("the data store's three") << 3;
}

void tst_BookImport::booksAfterAPdfGoOnWhileItIsRead()
{
    // The PDF thread stopped: the PDF's details wait for it. The books after
    // the PDF are copied meanwhile (and, with threads to spare, finished),
    // but no result is handed on before the PDF's, which comes first once
    // the PDF thread answers.
    QFETCH(int, threads);
    const auto restore = qScopeGuard([timeout = BookFile::pdfInfoTimeoutMs()] {
        BookFile::setPdfInfoTimeoutMs(timeout);
        PdfStore::instance()->init();
    });
    BookFile::setPdfInfoTimeoutMs(60000);
    PdfStore::instance()->shutdown();
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    QObject context;
    QStringList titles;
    const QList<QUrl> files{QUrl::fromLocalFile(dataFile("pdf/basicapi.pdf")),
                            QUrl::fromLocalFile(BookTest::writeBook(tmp, "Second.epub",
                                                                    BookTest::package("<dc:title>2</dc:title>"))),
                            QUrl::fromLocalFile(BookTest::writeBook(tmp, "Third.epub",
                                                                    BookTest::package("<dc:title>3</dc:title>")))};
    BookImport::importBooks(&pool, &context, 12, files,
                            [&](const ImportedBook &imported) { titles << imported.book["title"].toString(); });
    QTRY_VERIFY(addedFiles(12).contains("Third.epub"));
    if (threads > 1) {
        // The two books after the PDF are finished, their answers back on
        // this thread, while the PDF's second half still waits.
        QTRY_COMPARE(pool.activeThreadCount(), 1);
        QCoreApplication::sendPostedEvents();
    }
    QVERIFY(addedFiles(12).contains("basicapi.pdf"));
    QVERIFY(addedFiles(12).contains("Second.epub"));
    QTest::qWait(100);
    QCOMPARE(titles, QStringList());

    PdfStore::instance()->init();
    QTRY_COMPARE(titles.size(), 3);
    QCOMPARE(titles, (QStringList{"Basic API Test", "2", "3"}));
}

void tst_BookImport::booksOfOneNameBegunAtOnce()
{
    // Books of one name from different folders, begun on the pool's threads
    // at once: each gets a name of its own, and none is refused. The names
    // follow the list, whichever thread comes to its book first: the first
    // book keeps its own name, and the one that goes (the second of one book
    // added twice) is the later. Several runs, as the threads' order varies.
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QObject context;
    QList<QUrl> files;
    for (int i = 0; i < 12; ++i) {
        QVERIFY(QDir(tmp.path()).mkpath(QStringLiteral("same-%1").arg(i)));
        files << QUrl::fromLocalFile(BookTest::writeBook(tmp, QStringLiteral("same-%1/Same.epub").arg(i),
                                                         BookTest::package("<dc:title>Same</dc:title>")));
    }
    for (int run = 0; run < 8; ++run) {
        QList<ImportedBook> results;
        BookImport::importBooks(&pool, &context, 16 + run, files,
                                [&](const ImportedBook &imported) { results << imported; });
        QTRY_COMPARE(results.size(), files.size());
        for (qsizetype i = 0; i < results.size(); ++i) {
            QCOMPARE(results.at(i).reason, QString());
            QCOMPARE(QFileInfo(results.at(i).path).fileName(),
                     i == 0 ? QStringLiteral("Same.epub") : QStringLiteral("Same (%1).epub").arg(i + 1));
        }
    }
}

void tst_BookImport::storedImportsRefuseDuplicates()
{
    // The import's records as the local database stores them: the same book
    // added twice is refused the second time, and that copy and its cover go.
    DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                            [] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                            [] { return QByteArray(); }});
    QTemporaryDir dbDir;
    DataBase db(dbDir.path());
    QVERIFY(db.createConnection(false));
    db.init();
    QVERIFY(db.isInitialised());
    QCOMPARE(DataBase::booksFolder(), dataRoot() + "/books");

    QStringList answers;
    connect(&db, &DataBase::bookFileAdded, this, [&](const QJsonObject &book) {
        answers << QStringLiteral("added %1 %2").arg(book["title"].toString(), QFileInfo(book["path"].toString()).fileName());
    });
    connect(&db, &DataBase::bookFileNotAdded, this,
            [&](const QString &fileName, const QString &reason) { answers << fileName + " " + reason; });

    const QString original = BookTest::writeBook(
        tmp, "Dune.epub", BookTest::package("<dc:title>Dune</dc:title>", "<item id=\"cover\" href=\"c.png\"/>"),
        {{"OEBPS/c.png", BookTest::picture(60, 90)}});
    const QString other = BookTest::writeBook(tmp, "Other.epub", BookTest::package("<dc:title>Other</dc:title>"));
    for (const QString &file : {original, original, other}) {
        const ImportedBook imported = BookImport::importBook(12, QUrl::fromLocalFile(file));
        QCOMPARE(imported.reason, QString());
        db.addBookFile(12, imported.fileName, imported.path, imported.book);
    }
    QCOMPARE(answers, (QStringList{"added Dune Dune.epub", "Dune.epub duplicate", "added Other Other.epub"}));
    const QString digest = BookFile::digest(original).left(12);
    QCOMPARE(addedFiles(12), (QStringList{"Dune.epub", "Dune.epub." + digest + ".jpg", "Other.epub"}));
}

// Opens the store on a database in `folder` and records its answers to the
// books added: "<title> <format> <copy's name>" stored, "<file> <reason>"
// refused.
bool tst_BookImport::openRecordingAnswers(DataStore &store, const QString &folder, QStringList &stored,
                                          QStringList &refused)
{
    store.openDatabase(folder);
    connect(&store, &DataStore::bookFileAdded, this, [&stored](const QJsonObject &book) {
        stored << QStringLiteral("%1 %2 %3")
                      .arg(book["title"].toString(), book["format"].toString(),
                           QFileInfo(book["path"].toString()).fileName());
    });
    connect(&store, &DataStore::bookFileNotAdded, this,
            [&refused](const QString &fileName, const QString &reason) { refused << fileName + " " + reason; });
    return QTest::qWaitFor([&store] { return store.ready(); }, 10000);
}

void tst_BookImport::dataStoreAddsBookFiles()
{
    // The whole way from QML's call to the stored books: imports on the
    // import pool, records through the database thread, answers on this
    // thread.
    QTemporaryDir dbDir;
    DataStore store;
    QStringList stored;
    QStringList refused;
    QVERIFY(openRecordingAnswers(store, dbDir.path(), stored, refused));

    const QString dune = BookTest::writeBook(tmp, "Dune.epub", BookTest::package("<dc:title>Dune</dc:title>"));
    const QString notes = tmp.filePath("notes.epub");
    QVERIFY(BookTest::writeFile(notes, "Shopping: bread, milk.\n"));
    const QString paper = tmp.filePath("paper.epub");
    QFile::remove(paper);
    QVERIFY(QFile::copy(dataFile("pdf/basicapi.pdf"), paper));
    store.addBookFiles(13, {QUrl::fromLocalFile(dune), QUrl::fromLocalFile(notes), QUrl::fromLocalFile(dune),
                            QUrl::fromLocalFile(paper)});

    QTRY_COMPARE_WITH_TIMEOUT(stored.size() + refused.size(), 4, 20000);
    QCOMPARE(stored, (QStringList{"Dune epub Dune.epub", "Basic API Test pdf paper.epub"}));
    QCOMPARE(refused, (QStringList{"notes.epub unsupported", "Dune.epub duplicate"}));
    const QStringList left = addedFiles(13);
    QCOMPARE(left.filter(QRegularExpression("\\.epub$")), (QStringList{"Dune.epub", "paper.epub"}));
    QCOMPARE(left.size(), 3); // and the PDF's cover
}

void tst_BookImport::dataStoreRefusesADamagedPdfOfADrop()
{
    // A drop of a truncated PDF, a file that is no PDF and a sound one: the
    // first two are refused, each saying why, and only the sound one is
    // stored and kept.
    QTemporaryDir dbDir;
    DataStore store;
    QStringList stored;
    QStringList refused;
    QVERIFY(openRecordingAnswers(store, dbDir.path(), stored, refused));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^BookFile: the PDF can't be opened .*truncated.pdf"));
    store.addBookFiles(22, {QUrl::fromLocalFile(dataFile("pdf/truncated.pdf")),
                            QUrl::fromLocalFile(dataFile("pdf/not-a-pdf.pdf")),
                            QUrl::fromLocalFile(dataFile("pdf/basicapi.pdf"))});
    QTRY_COMPARE_WITH_TIMEOUT(stored.size() + refused.size(), 3, 20000);
    QCOMPARE(stored, QStringList{"Basic API Test pdf basicapi.pdf"});
    QCOMPARE(refused, (QStringList{"truncated.pdf damaged", "not-a-pdf.pdf unsupported"}));
    QCOMPARE(addedFiles(22).filter(QRegularExpression("\\.pdf$")), QStringList{"basicapi.pdf"});
}

void tst_BookImport::booksBeingAddedAreStoredWhenTheDatabaseCloses()
{
    // The program quits while books are on their way in: each one begun is
    // finished and stored before the database closes, so that no copy is
    // left that no row names and the books are on the shelf at the next
    // start. The PDF's details come from the PDF thread on the way.
    QTemporaryDir dbDir;
    const QString paper = tmp.filePath("Closing paper.pdf");
    QFile::remove(paper);
    QVERIFY(QFile::copy(dataFile("pdf/basicapi.pdf"), paper));
    QList<QUrl> files;
    for (const char *title : {"First", "Second", "Third"}) {
        files << QUrl::fromLocalFile(BookTest::writeBook(
            tmp, QStringLiteral("Closing %1.epub").arg(QLatin1String(title)),
            BookTest::package(QByteArray("<dc:title>") + title + "</dc:title>")));
    }
    files.insert(1, QUrl::fromLocalFile(paper));
    {
        DataStore store;
        store.openDatabase(dbDir.path());
        QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 10000);
        store.addBookFiles(15, files);
        store.closeDatabase();
    }

    DataStore store;
    store.openDatabase(dbDir.path());
    QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 10000);
    QStringList stored;
    for (const QVariantList &row :
         StoreSql::sql(&store, "SELECT path FROM books WHERE user_id = 15 ORDER BY local_id;"))
        stored << QFileInfo(row.value(0).toString()).fileName();
    QCOMPARE(stored, (QStringList{"Closing First.epub", "Closing paper.pdf", "Closing Second.epub",
                                  "Closing Third.epub"}));
    const QStringList left = addedFiles(15);
    QCOMPARE(left.filter(QRegularExpression("\\.(epub|pdf)$")), (QStringList{"Closing First.epub",
             "Closing Second.epub", "Closing Third.epub", "Closing paper.pdf"}));
    store.closeDatabase();
}

void tst_BookImport::aFullLibraryKeepsEveryBookItShows_data()
{
    QTest::addColumn<bool>("diskFills");
    // The database held to a few pages more than it has: its statements
    // fail, and SQLite may undo the whole transaction on its own. The disk
    // beneath it filling: the commits fail.
    QTest::newRow("the library held to its size") << false;
    QTest::newRow("the disk fills") << true;
}

void tst_BookImport::aFullLibraryKeepsEveryBookItShows()
{
    // A drop of many books on a library that runs out of room partway:
    // every book answered as added is in the library after a restart, with
    // its copy and cover, and every other one is told as not added and
    // leaves nothing behind. Books of different sizes, so that a small one
    // after a refused large one may still fit, and a series each, whose
    // rows come first.
    QFETCH(bool, diskFills);
    QTemporaryDir dbDir;
    const int user = 31;
    QList<QUrl> files;
    QStringList fileNames;
    for (int i = 0; i < 24; ++i) {
        const QByteArray title = "Full " + QByteArray::number(i);
        const QByteArray summary = QByteArray("<dc:description>")
            + QByteArray(i % 3 == 0 ? 9000 : 700, char('a' + i % 26)) + "</dc:description>";
        const QString name = QStringLiteral("Full %1.epub").arg(i);
        fileNames << name;
        files << QUrl::fromLocalFile(BookTest::writeBook(
            tmp, name,
            BookTest::package("<dc:title>" + title + "</dc:title>" + summary
                                  + "<meta name=\"calibre:series\" content=\"Saga " + QByteArray::number(i) + "\"/>",
                              "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
            {{"OEBPS/c.png", BookTest::picture(40 + i, 60)}}));
    }
    QSet<QString> shown;
    QSet<QString> told;
    {
        DataStore store;
        QStringList stored;
        QStringList refused;
        // The library's file, watched from its opening on.
        const QString library = dbDir.filePath("settings.db");
        FullDisk::file = QFile::encodeName(library);
        QVERIFY(openRecordingAnswers(store, dbDir.path(), stored, refused));
        const auto roomAgain = qScopeGuard([] { FullDisk::size = -1; });
        if (diskFills) {
            FullDisk::size = QFileInfo(library).size() + 40 * 1024;
        } else {
            // No free page left over from the library's making.
            StoreSql::sql(&store, "VACUUM;");
            const QList<QVariantList> pages = StoreSql::sql(&store, "PRAGMA page_count;");
            QVERIFY(!pages.isEmpty());
            StoreSql::sql(&store,
                          QStringLiteral("PRAGMA max_page_count = %1;").arg(pages.first().value(0).toInt() + 14));
        }
        QTest::failOnWarning(QRegularExpression("Refused to remove|Kept a file the program did not make"));
        store.addBookFiles(user, files);
        QTRY_COMPARE_WITH_TIMEOUT(stored.size() + refused.size(), 24, 60000);
        for (const QString &line : std::as_const(stored))
            // "<title> <format> <file name>"; the names are "Full <n>.epub".
            shown.insert(line.section(QLatin1Char(' '), -2));
        for (const QString &line : std::as_const(refused)) {
            // Refused for want of room, and said so.
            QVERIFY2(line.endsWith(" full"), qPrintable(line));
            told.insert(line.section(QLatin1Char(' '), 0, -2));
        }
        // Some of each, or the drop did not reach the edge of the room.
        QVERIFY2(!shown.isEmpty() && !told.isEmpty(), qPrintable(stored.join(", ")));
        // The library goes on after the refusals: what it is asked next is
        // written too, once there is room again.
        FullDisk::size = -1;
        StoreSql::sql(&store, "PRAGMA max_page_count = 1000000;");
        store.closeDatabase();
    }
    QCOMPARE(shown.size() + told.size(), 24);
    QCOMPARE(shown + told, QSet<QString>(fileNames.cbegin(), fileNames.cend()));

    DataStore store;
    store.openDatabase(dbDir.path());
    QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 10000);
    QSet<QString> kept;
    QStringList named;
    for (const QVariantList &row : StoreSql::sql(
             &store, QStringLiteral("SELECT path, metadata FROM books WHERE user_id = %1;").arg(user))) {
        const QString path = row.value(0).toString();
        QVERIFY2(QFileInfo(path).isFile() && QFileInfo(path).size() > 0, qPrintable(path));
        kept.insert(QFileInfo(path).fileName());
        named << QFileInfo(path).fileName();
        const QJsonObject book = QJsonDocument::fromJson(row.value(1).toByteArray()).object();
        const QString cover = QUrl(book["cover"]["url"].toString()).toLocalFile();
        QVERIFY2(QFileInfo(cover).isFile(), qPrintable(cover));
        named << QFileInfo(cover).fileName();
    }
    QCOMPARE(kept, shown);
    named.sort();
    QCOMPARE(addedFiles(user), named);
    store.closeDatabase();
}

// A book kept as an import on a full disk keeps it: its copy in the
// account's folder, its row waiting for upload and naming no cover (or
// `cover`). Its local id.
int tst_BookImport::keepWithoutCover(DataStore &store, int userId, const QString &copy, const QJsonObject &cover)
{
    QJsonObject metadata{{"title", "Kept"},
                         {"upload", QJsonObject{{"status", "waiting"}, {"digest", BookFile::digest(copy)}}}};
    if (!cover.isEmpty())
        metadata.insert("cover", cover);
    StoreSql::sql(&store, "INSERT INTO books (user_id, path, metadata) VALUES (:u, :p, :m);",
                  {{":u", userId}, {":p", copy}, {":m", QJsonDocument(metadata).toJson(QJsonDocument::Compact)}});
    const QList<QVariantList> rows =
        StoreSql::sql(&store, "SELECT local_id FROM books WHERE path = :p;", {{":p", copy}});
    return rows.isEmpty() ? -1 : rows.first().value(0).toInt();
}

// Every cover sought so far has been drawn, and what it answered stored.
bool tst_BookImport::coversSought(DataStore &store)
{
    store.importPool.waitForDone();
    QCoreApplication::sendPostedEvents(&store, QEvent::MetaCall);
    return StoreSql::settle(&store);
}

void tst_BookImport::bookShownWithoutItsCoverGetsIt_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("namesGoneCover");
    QTest::addColumn<bool>("folderFullFirst");
    QTest::addColumn<QSize>("size");
    QTest::newRow("epub kept without a cover") << "epub" << false << false << QSize(300, 400);
    QTest::newRow("epub whose cover file is gone") << "epub" << true << false << QSize(300, 400);
    QTest::newRow("epub shown while its folder is full") << "epub" << false << true << QSize(300, 400);
    QTest::newRow("pdf kept without a cover") << "pdf" << false << false << QSize();
    QTest::newRow("cbz kept without a cover") << "cbz" << false << false << QSize(517, 776);
}

void tst_BookImport::bookShownWithoutItsCoverGetsIt()
{
    // A book kept without its cover (the disk or the books folder was full
    // as it came, or its picture has gone since) gets it when the shelf is
    // next given the books of this computer: drawn from its copy, written
    // beside it under the name the import gives it, named in the row and
    // shown on the shelf.
    QFETCH(QString, kind);
    QFETCH(bool, namesGoneCover);
    QFETCH(bool, folderFullFirst);
    QFETCH(QSize, size);
    const int user = 41;
    QTemporaryDir dbDir;
    DataStore store;
    QStringList stored;
    QStringList refused;
    QVERIFY(openRecordingAnswers(store, dbDir.path(), stored, refused));

    QVERIFY(QDir().mkpath(addedDir(user)));
    QString copy;
    if (kind == "epub") {
        const QString book = BookTest::writeBook(
            tmp, "Kept.epub",
            BookTest::package("<dc:title>Kept</dc:title>", "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
            {{"OEBPS/c.png", BookTest::picture(300, 400)}});
        copy = addedDir(user) + "/Kept.epub";
        QVERIFY(QFile::copy(book, copy));
    } else if (kind == "pdf") {
        copy = addedDir(user) + "/Kept.pdf";
        QVERIFY(QFile::copy(dataFile("pdf/basicapi.pdf"), copy));
    } else {
        const QString comic = BookTest::writeZip(tmp, "Kept.zip",
                                                 {{"01.png", BookTest::picture(800, 1200)},
                                                  {"02.png", BookTest::picture(800, 1200)}});
        copy = addedDir(user) + "/Kept.cbz";
        QVERIFY(QFile::copy(comic, copy));
    }
    const QString gone = copy + ".0123456789ab.jpg";
    const int localId = keepWithoutCover(
        store, user, copy,
        namesGoneCover ? QJsonObject{{"url", QUrl::fromLocalFile(gone).toString()}, {"width", 1}} : QJsonObject());
    QVERIFY(localId > 0);
    const QString cover = copy + "." + BookFile::digest(copy).left(12) + ".jpg";

    // The shelf, as the main window feeds it.
    BookSearchModel shelf;
    shelf.setSearchQuery({{"sort", "title-asc"}});
    shelf.resetAndRequestBooks();
    shelf.addBooksPage({}, 1, 20, 0, shelf.requestChainId());
    connect(&store, &DataStore::pendingUploadsReady, &shelf,
            [&shelf](int, const QJsonArray &books) { shelf.setPendingUploads(books); });
    connect(&store, &DataStore::bookUpdatedInDb, &shelf, [&shelf](const QJsonObject &book) { shelf.updateBook(book); });
    const auto shownCover = [&shelf] {
        return shelf.rowCount() == 1 ? shelf.data(shelf.index(0), BookSearchModel::CoverUrlRole).toString()
                                     : QStringLiteral("no row");
    };

    if (folderFullFirst) {
#ifdef Q_OS_UNIX
        if (::geteuid() == 0)
            QSKIP("A folder that cannot be written stops no one running as root");
#endif
        QFile::Permissions permissions = QFile::permissions(addedDir(user));
        QVERIFY(QFile::setPermissions(addedDir(user), QFile::ReadOwner | QFile::ExeOwner));
        const auto writable = qScopeGuard([&] { QFile::setPermissions(addedDir(user), permissions); });
        store.requestPendingUploads(user);
        QTRY_COMPARE(shelf.rowCount(), 1);
        QVERIFY(coversSought(store));
        QCOMPARE(shownCover(), QString());
        QVERIFY(!QFileInfo::exists(cover));
        QVERIFY(QFile::setPermissions(addedDir(user), permissions));
        // Room again: the next time the shelf is told of it, it is drawn.
    }
    store.requestPendingUploads(user);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(cover).isFile(), 20000);
    const QString url = QUrl::fromLocalFile(cover).toString();
    QTRY_COMPARE_WITH_TIMEOUT(shownCover(), url, 20000);
    QVERIFY(coversSought(store));
    const QList<QVariantList> rows =
        StoreSql::sql(&store, "SELECT metadata FROM books WHERE local_id = :l;", {{":l", localId}});
    QCOMPARE(rows.size(), 1);
    const QJsonObject named = QJsonDocument::fromJson(rows.first().value(0).toByteArray()).object()["cover"].toObject();
    QCOMPARE(named["url"].toString(), url);
    const QImage image(cover);
    QCOMPARE(QImageReader(cover).format(), QByteArray("jpeg"));
    QVERIFY(image.width() <= 540 && image.height() <= 776);
    if (size.isValid())
        QCOMPARE(image.size(), size);
    QCOMPARE(QSize(named["width"].toInt(), named["height"].toInt()), image.size());
    // Made for the row: it goes with it.
    QCOMPARE(StoreSql::sql(&store, "SELECT local_book_id FROM made_files WHERE path = :p;", {{":p", cover}})
                 .value(0).value(0).toInt(), localId);
    // Nothing else written: the cover the row named is not made up.
    QVERIFY(!QFileInfo::exists(gone));
    QCOMPARE(addedFiles(user), (QStringList{QFileInfo(copy).fileName(), QFileInfo(cover).fileName()}));
    // Told again, the book is not drawn again.
    const QDateTime written = QFileInfo(cover).lastModified();
    QSignalSpy updated(&store, &DataStore::bookUpdatedInDb);
    store.requestPendingUploads(user);
    QVERIFY(coversSought(store));
    QCOMPARE(updated.count(), 0);
    QCOMPARE(QFileInfo(cover).lastModified(), written);
    store.closeDatabase();
}

void tst_BookImport::bookWithoutACoverInItsFileIsReadOnceARun()
{
    // A book whose file has no cover is looked at once a run, however often
    // the shelf is told of it: nothing is written, and its file is not read
    // again (a cover put in it since is not seen), until the next run.
    const int user = 42;
    QTemporaryDir dbDir;
    QVERIFY(QDir().mkpath(addedDir(user)));
    const QString copy = addedDir(user) + "/Bare.epub";
    QVERIFY(QFile::copy(BookTest::writeBook(tmp, "Bare.epub", BookTest::package("<dc:title>Bare</dc:title>")), copy));
    const QString withCover = BookTest::writeBook(
        tmp, "Covered.epub",
        BookTest::package("<dc:title>Bare</dc:title>", "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
        {{"OEBPS/c.png", BookTest::picture(200, 300)}});
    int localId = -1;
    {
        DataStore store;
        QStringList stored;
        QStringList refused;
        QVERIFY(openRecordingAnswers(store, dbDir.path(), stored, refused));
        localId = keepWithoutCover(store, user, copy);
        QVERIFY(localId > 0);
        QSignalSpy updated(&store, &DataStore::bookUpdatedInDb);
        QSignalSpy pending(&store, &DataStore::pendingUploadsReady);
        store.requestPendingUploads(user);
        QTRY_COMPARE(pending.count(), 1);
        QVERIFY(coversSought(store));
        QCOMPARE(addedFiles(user), QStringList{"Bare.epub"});
        // The file now has a cover: this run does not look again.
        QVERIFY(QFile::remove(copy));
        QVERIFY(QFile::copy(withCover, copy));
        store.requestPendingUploads(user);
        QTRY_COMPARE(pending.count(), 2);
        QVERIFY(coversSought(store));
        QCOMPARE(addedFiles(user), QStringList{"Bare.epub"});
        QCOMPARE(updated.count(), 0);
        store.closeDatabase();
    }
    // The next run looks once more.
    DataStore store;
    store.openDatabase(dbDir.path());
    QTRY_VERIFY_WITH_TIMEOUT(store.ready(), 10000);
    store.requestPendingUploads(user);
    QTRY_COMPARE_WITH_TIMEOUT(addedFiles(user).size(), 2, 20000);
    QVERIFY(coversSought(store));
    QCOMPARE(StoreSql::sql(&store, "SELECT COUNT(*) FROM books WHERE local_id = :l AND metadata LIKE '%Bare.epub.%.jpg%';",
                           {{":l", localId}})
                 .value(0).value(0).toInt(),
             1);
    store.closeDatabase();
}

void tst_BookImport::importSeeThroughCover()
{
    // A cover with a see-through ground is kept on white, not on black.
    const QString original = BookTest::writeBook(
        tmp, "Glass.epub", BookTest::package("<dc:title>Glass</dc:title>",
                                             "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
        {{"OEBPS/c.png", BookTest::seeThroughPicture(200, 300)}});
    const ImportedBook imported = BookImport::importBook(8, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QString());
    const QImage cover = keptCover(imported);
    QCOMPARE(cover.size(), QSize(200, 300));
    QVERIFY2(near(cover.pixelColor(5, 5), Qt::white), qPrintable(cover.pixelColor(5, 5).name()));
    QVERIFY2(near(cover.pixelColor(100, 150), QColor(200, 30, 30)), qPrintable(cover.pixelColor(100, 150).name()));
}

void tst_BookImport::importCoverOverLeftovers_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::newRow("a file") << "file";
    QTest::newRow("a link to a file elsewhere") << "link";
}

void tst_BookImport::importCoverOverLeftovers()
{
    // What an import that never finished left under the cover's name gives
    // way to the new cover; a link goes itself, what it points to stays.
    QFETCH(QString, leftover);
    const QString original = BookTest::writeBook(
        tmp, "Left.epub", BookTest::package("<dc:title>Left</dc:title>", "<item id=\"cover\" href=\"c.png\"/>"),
        {{"OEBPS/c.png", BookTest::picture(60, 90)}});
    const QString coverPath = addedDir(9) + "/Left.epub." + BookFile::digest(original).left(12) + ".jpg";
    QVERIFY(QDir().mkpath(addedDir(9)));
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere-%1").arg(++counter));
    QVERIFY(BookTest::writeFile(elsewhere, "not a cover"));
    if (leftover == "link")
        QVERIFY(QFile::link(elsewhere, coverPath));
    else
        QVERIFY(BookTest::writeFile(coverPath, "half a cover"));

    const ImportedBook imported = BookImport::importBook(9, QUrl::fromLocalFile(original));
    QCOMPARE(imported.reason, QString());
    QCOMPARE(imported.book["cover"]["url"].toString(), QUrl::fromLocalFile(coverPath).toString());
    QVERIFY(!QFileInfo(coverPath).isSymLink());
    QCOMPARE(keptCover(imported).size(), QSize(60, 90));
    QFile untouched(elsewhere);
    QVERIFY(untouched.open(QIODevice::ReadOnly));
    QCOMPARE(untouched.readAll(), QByteArray("not a cover"));
}

void tst_BookImport::storedBlackCoversMended()
{
    // Covers kept before see-through grounds were laid on white show black
    // where the book's picture let the ground through: once, at start-up,
    // such a cover is drawn again from its book, and the cached bytes of the
    // old one go. A cover that is dark in the book itself stays as it is,
    // framed in black or black all over.
    DataBase::setKeySource({[] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                            [] { return std::optional<QByteArray>(QByteArray(32, '\x5a')); },
                            [] { return QByteArray(); }});
    QTemporaryDir dbDir;
    const QByteArray seeThrough = BookTest::seeThroughPicture(200, 300);
    const QString glass = BookTest::writeBook(
        tmp, "Glass.epub", BookTest::package("<dc:title>Glass</dc:title>",
                                             "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
        {{"OEBPS/c.png", seeThrough}});
    QImage black(200, 300, QImage::Format_RGB32);
    black.fill(Qt::black);
    QByteArray blackPng;
    {
        QBuffer buffer(&blackPng);
        buffer.open(QIODevice::WriteOnly);
        black.save(&buffer, "PNG");
    }
    const QString night = BookTest::writeBook(
        tmp, "Night.epub", BookTest::package("<dc:title>Night</dc:title>",
                                             "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
        {{"OEBPS/c.png", blackPng}});
    const QString framed = BookTest::writeBook(
        tmp, "Framed.epub", BookTest::package("<dc:title>Framed</dc:title>",
                                              "<item id=\"c\" href=\"c.png\" properties=\"cover-image\"/>"),
        {{"OEBPS/c.png", BookTest::framedPicture(200, 300, Qt::black)}});
    QString glassCover;
    QString nightCover;
    QString framedCover;
    {
        DataBase db(dbDir.path());
        QVERIFY(db.createConnection(false));
        db.init();
        QVERIFY(db.isInitialised());
        for (const QString &file : {glass, night, framed}) {
            const ImportedBook imported = BookImport::importBook(14, QUrl::fromLocalFile(file));
            QCOMPARE(imported.reason, QString());
            db.addBookFile(14, imported.fileName, imported.path, imported.book);
            const QString url = imported.book["cover"]["url"].toString();
            (file == glass ? glassCover : file == night ? nightCover : framedCover) = url;
        }
        // As an older version left them: the see-through picture kept on
        // black, its bytes cached, and the database never mended.
        const QByteArray old = keptWithoutWhite(seeThrough);
        const QImage oldCover = QImage::fromData(old);
        QVERIFY(near(oldCover.pixelColor(5, 5), Qt::black));
        QVERIFY(near(oldCover.pixelColor(100, 150), QColor(200, 30, 30)));
        QVERIFY(BookTest::writeFile(QUrl(glassCover).toLocalFile(), old));
        db.storeCover(glassCover, old);
        db.storeCover(nightCover, blackJpeg(QSize(200, 300)));
        db.storeCover(framedCover, blackJpeg(QSize(200, 300)));
        QSqlQuery query(db.connection());
        QVERIFY(query.exec("DELETE FROM settings WHERE key = 'covers_on_white';"));
    }
    const QByteArray nightBytes = ArchiveTest::readAll(QUrl(nightCover).toLocalFile());
    const QByteArray framedBytes = ArchiveTest::readAll(QUrl(framedCover).toLocalFile());

    DataBase db(dbDir.path());
    QVERIFY(db.createConnection(false));
    db.init();
    QVERIFY(db.isInitialised());
    const QImage mended(QUrl(glassCover).toLocalFile());
    QCOMPARE(mended.size(), QSize(200, 300));
    QVERIFY2(near(mended.pixelColor(5, 5), Qt::white), qPrintable(mended.pixelColor(5, 5).name()));
    QVERIFY2(near(mended.pixelColor(100, 150), QColor(200, 30, 30)), qPrintable(mended.pixelColor(100, 150).name()));
    QCOMPARE(ArchiveTest::readAll(QUrl(nightCover).toLocalFile()), nightBytes);
    QCOMPARE(ArchiveTest::readAll(QUrl(framedCover).toLocalFile()), framedBytes);
    QSqlQuery query(db.connection());
    QVERIFY(query.exec("SELECT url FROM cover_image ORDER BY url;"));
    QStringList cached;
    while (query.next())
        cached << query.value(0).toString();
    QStringList kept{nightCover, framedCover};
    kept.sort();
    QCOMPARE(cached, kept);
    QVERIFY(query.exec("SELECT COUNT(*) FROM settings WHERE key = 'covers_on_white';"));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

QTEST_MAIN(tst_BookImport)
#include "tst_bookimport.moc"
