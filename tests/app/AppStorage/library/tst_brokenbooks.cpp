// Broken books through the program's own import and opening paths: the data
// store imports each file (book import on its pool, records through the
// database thread), and what was imported is opened as the reader opens it
// (the EPUB data model and its chapters, the PDF service). Every row states
// its outcome; the test checks it, that the books already in the library and
// their files did not change, and that the process's peak memory stayed
// under a bound.

#include "AppStorage/library/bookfile.h"
#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "AppStorage/epub/epubutils.h"
#include "AppStorage/pdf/pdfstore.h"
#include "models/epubdatamodel.h"
#include "booktestfiles.h"
#include "rawzip.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QtEndian>
#include <QtTest/QtTest>

#include <sys/resource.h>
#include <zlib.h>

#include <functional>
#include <vector>

namespace {

constexpr int UserId = 21;
// The whole test process, Qt and the PDF library included, with every
// broken book read and opened: well under what a zip bomb or a huge picture
// would take if they were believed.
constexpr long PeakMemoryBoundMb = 512;

QString dataRoot() { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); }
QString addedDir() { return QStringLiteral("%1/books/%2/added").arg(dataRoot()).arg(UserId); }

long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Every file of the added-books folder with the digest of its contents.
QMap<QString, QByteArray> folderState()
{
    QMap<QString, QByteArray> state;
    QDirIterator it(addedDir(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest = "unreadable";
        if (file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha1);
            hash.addData(&file);
            digest = hash.result().toHex();
        }
        state.insert(QDir(addedDir()).relativeFilePath(path), digest);
    }
    return state;
}

using namespace RawZip;

QByteArray opf(const QByteArray &title, const QByteArray &manifest, const QByteArray &spine,
               const QByteArray &extraMetadata = QByteArray())
{
    return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>"
           + title + "</dc:title><dc:language>en</dc:language>" + extraMetadata + "</metadata><manifest>" + manifest
           + "</manifest><spine>" + spine + "</spine></package>";
}

QList<RawEntry> epubEntries(const QByteArray &title, const QByteArray &chapterBody,
                            const QList<RawEntry> &extra = {}, const QByteArray &extraManifest = QByteArray(),
                            const QByteArray &extraMetadata = QByteArray())
{
    QList<RawEntry> entries{stored("mimetype", "application/epub+zip"),
                            stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                            stored("OEBPS/content.opf",
                                   opf(title,
                                       "<item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                           + extraManifest,
                                       "<itemref idref=\"c1\"/>", extraMetadata)),
                            stored("OEBPS/ch1.xhtml", chapterBody)};
    entries += extra;
    return entries;
}

QByteArray pngClaiming(quint32 width, quint32 height)
{
    QByteArray ihdr("IHDR");
    QByteArray fields;
    fields.resize(13);
    qToBigEndian(width, fields.data());
    qToBigEndian(height, fields.data() + 4);
    fields[8] = 8; fields[9] = 2; fields[10] = 0; fields[11] = 0; fields[12] = 0;
    ihdr += fields;
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray length(4, '\0');
    qToBigEndian<quint32>(13, length.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(quint32(crc32(0, reinterpret_cast<const Bytef *>(ihdr.constData()), uInt(ihdr.size()))),
                          crc.data());
    png += length + ihdr + crc;
    // A little image data and the end, as a real file would have.
    png += QByteArray("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return png;
}

// A PDF whose page tree's only kid is the tree itself.
QByteArray selfReferringPdf()
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    auto object = [&](const QByteArray &body) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// A PDF 1.5 file of two pages (or of a page tree holding itself) whose
// objects sit in an object stream, found through a cross-reference stream
// whose offsets, and startxref, are 7 bytes off: as if bytes moved after the
// cross-reference was written. qpdf cannot rebuild such a file; PDFium can.
QByteArray objectStreamPdfWithShiftedOffsets(bool loop)
{
    const QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                    loop ? "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>"
                                         : "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
                                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"};
    const int shift = 7;
    QByteArray header;
    QByteArray body;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        header += QByteArray::number(i + 1) + ' ' + QByteArray::number(body.size()) + ' ';
        body += objects[i] + '\n';
    }
    const QByteArray data = header + body;
    QByteArray pdf = "%PDF-1.5\n";
    const qsizetype streamAt = pdf.size();
    pdf += "5 0 obj\n<< /Type /ObjStm /N 4 /First " + QByteArray::number(header.size()) + " /Length "
           + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    auto entry = [](int type, qint64 field, int index) {
        QByteArray e(7, '\0');
        e[0] = char(type);
        qToBigEndian<quint32>(quint32(field), e.data() + 1);
        qToBigEndian<quint16>(quint16(index), e.data() + 5);
        return e;
    };
    QByteArray table = entry(0, 0, 0xffff);
    for (int i = 0; i < 4; ++i)
        table += entry(2, 5, i);
    table += entry(1, streamAt + shift, 0) + entry(1, xrefAt + shift, 0);
    pdf += "6 0 obj\n<< /Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R /Length " + QByteArray::number(table.size())
           + " >>\nstream\n" + table + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xrefAt + shift)
           + "\n%%EOF\n";
    return pdf;
}

QByteArray nested(const QByteArray &open, const QByteArray &close, int depth, const QByteArray &inner)
{
    QByteArray out;
    out.reserve((open.size() + close.size()) * depth + inner.size());
    for (int i = 0; i < depth; ++i)
        out += open;
    out += inner;
    for (int i = 0; i < depth; ++i)
        out += close;
    return out;
}

// How a row's file is laid down: bytes at a name, or something else there.
using Maker = std::function<QString(const QTemporaryDir &)>;

Maker bytesAt(const QString &name, const QByteArray &bytes)
{
    return [name, bytes](const QTemporaryDir &dir) {
        const QString path = dir.filePath(name);
        BookTest::writeFile(path, bytes);
        return path;
    };
}

QByteArray goodEpub(const QByteArray &title)
{
    return zipOf(epubEntries(title, EpubTest::chapter("One", "<p>Some text. And more.</p>")));
}

int depthOf(const QSharedPointer<PdfBookmarkNode> &root)
{
    int deepest = 0;
    std::vector<std::pair<PdfBookmarkNode *, int>> pending{{root.data(), 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto &child : node->children)
            pending.push_back({child.data(), depth + 1});
    }
    return deepest;
}

} // namespace

class tst_BrokenBooks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void brokenBook_data();
    void brokenBook();
    void peakMemoryStayedBounded();

private:
    QJsonArray libraryBooks();
    QString openEpub(const QString &path, int *tocDepth);
    QString openPdf(const QString &path);

    QTemporaryDir tmp;
    QTemporaryDir dbDir;
    DataStore *store = nullptr;
    QJsonArray before;
    QMap<QString, QByteArray> filesBefore;
    qlonglong requestId = 0;
};

void tst_BrokenBooks::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QDir(dataRoot()).removeRecursively();
    QVERIFY(tmp.isValid() && dbDir.isValid());
    PdfStore::instance()->init();
    BookFile::setPdfInfoTimeoutMs(15000);
    store = DataStore::instance();
    store->openDatabase(dbDir.path());
    QTRY_VERIFY_WITH_TIMEOUT(store->ready(), 20000);

    // The library as it stands before the broken books come.
    QSignalSpy added(store, &DataStore::bookFileAdded);
    const QString kept = tmp.filePath("Kept.epub");
    QVERIFY(BookTest::writeFile(kept, goodEpub("Kept")));
    const QString paper = tmp.filePath("paper.pdf");
    QVERIFY(QFile::copy(BookTest::dataFile("pdf/basicapi.pdf"), paper));
    store->addBookFiles(UserId, {QUrl::fromLocalFile(kept), QUrl::fromLocalFile(paper)});
    QTRY_COMPARE_WITH_TIMEOUT(added.size(), 2, 30000);
    before = libraryBooks();
    QCOMPARE(before.size(), 2);
    filesBefore = folderState();
}

void tst_BrokenBooks::cleanupTestCase()
{
    // The store is the program's own and outlives the application object, as
    // in the program: its threads stop here, while there still is one.
    store->databaseThread()->stopThread();
    PdfStore::instance()->shutdown();
    QDir(dataRoot()).removeRecursively();
}

QJsonArray tst_BrokenBooks::libraryBooks()
{
    const qlonglong id = ++requestId;
    QJsonArray found;
    bool answered = false;
    const auto connection = connect(store, &DataStore::localBooksFound, this,
                                    [&](const QJsonArray &books, int, int, int, qlonglong request) {
                                        if (request == id) {
                                            found = books;
                                            answered = true;
                                        }
                                    });
    store->searchLocalBooks(UserId, QVariantMap(), 1, id);
    if (!QTest::qWaitFor([&] { return answered; }, 20000))
        qWarning("the library's books did not come");
    disconnect(connection);
    return found;
}

// Opens a book as the reader does: the package, the table of contents, then
// every chapter. Answers "ready" with the chapters' status codes, or the
// error the model gave.
QString tst_BrokenBooks::openEpub(const QString &path, int *tocDepth)
{
    EpubDataModel model;
    QString error;
    bool ready = false;
    QSharedPointer<PdfBookmarkNode> toc;
    connect(&model, &EpubDataModel::error, this, [&](const QString &e) { error = e; });
    connect(&model, &EpubDataModel::dataReady, this, [&] { ready = true; });
    connect(&model, &EpubDataModel::tocReady, this, [&](const QSharedPointer<PdfBookmarkNode> &t) { toc = t; });
    model.setSource(QUrl::fromLocalFile(path));
    if (!QTest::qWaitFor([&] { return ready || !error.isEmpty(); }, 60000))
        return QStringLiteral("no answer");
    if (!ready)
        return QStringLiteral("error");
    if (toc && tocDepth)
        *tocDepth = depthOf(toc);
    QStringList statuses;
    for (int i = 0; i < model.chaptersCount(); ++i) {
        const QString chapter = model.chapterPathForSpineIndex(i);
        int status = -1;
        const auto connection = connect(&model, &EpubDataModel::chapterReady, this,
                                        [&](const QString &p, const EpubChapterParseNode &node) {
                                            if (p == chapter)
                                                status = node.statusCode;
                                        });
        model.requestData(chapter);
        if (!QTest::qWaitFor([&] { return status != -1; }, 60000))
            status = 0;
        disconnect(connection);
        statuses << QString::number(status);
    }
    return QStringLiteral("ready ") + statuses.join(QLatin1Char(' '));
}

QString tst_BrokenBooks::openPdf(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    PdfStore *pdf = PdfStore::instance();
    QString outcome;
    const auto ready = connect(pdf, &PdfStore::documentReady, this,
                               [&](const QUrl &u, const QVariantMap &data, PdfStore::Status status) {
                                   if (u == url)
                                       outcome = status == PdfStore::Status::Ready
                                                     ? QStringLiteral("ready %1").arg(data.value("pageCount").toInt())
                                                     : QStringLiteral("error");
                               });
    const auto failed = connect(pdf, &PdfStore::error, this, [&](const QUrl &u, PdfStore::Status) {
        if (u == url)
            outcome = QStringLiteral("error");
    });
    pdf->requestDocument(0, 0, url);
    (void)QTest::qWaitFor([&] { return !outcome.isEmpty(); }, 60000);
    disconnect(ready);
    disconnect(failed);
    pdf->closeDocument(url);
    return outcome.isEmpty() ? QStringLiteral("no answer") : outcome;
}

void tst_BrokenBooks::brokenBook_data()
{
    QTest::addColumn<Maker>("make");
    // "unsupported", "too large", "damaged" or "failed" (refused: nothing copied, no record), or
    // "added <format>" (a record and its copy).
    QTest::addColumn<QString>("outcome");
    // How the copy opens: "" when it is not opened, else what openEpub or
    // openPdf answers.
    QTest::addColumn<QString>("opened");

    // An EPUB cut short still begins as one: it is told that its file is
    // damaged, not that it is no book.
    const QByteArray good = goodEpub("Truncated");
    for (const double fraction : {0.1, 0.5, 0.9, 0.99}) {
        QTest::addRow("truncated at %d%%", int(fraction * 100))
            << bytesAt(QStringLiteral("Truncated %1.epub").arg(fraction), good.left(qsizetype(good.size() * fraction)))
            << "damaged" << "";
    }
    // Whole, but without the container that leads to its package.
    QTest::newRow("EPUB without its container")
        << bytesAt("NoContainer.epub", zipOf({stored("mimetype", "application/epub+zip"),
                                              stored("OEBPS/content.opf", opf("Lost", "", ""))}))
        << "damaged" << "";
    // Its mimetype and container right, but the package they lead to cannot
    // be read, so the book could never open: damaged too, not a blank card.
    const QList<std::pair<const char *, QList<RawEntry>>> unreadablePackages{
        {"package that is no XML", {stored("OEBPS/content.opf", "This is not a package at all.")}},
        {"package cut short", {stored("OEBPS/content.opf", opf("Cut", "", "").left(120))}},
        {"package that is empty", {stored("OEBPS/content.opf", "")}},
        {"package missing from the archive", {stored("OEBPS/other.opf", opf("Elsewhere", "", ""))}},
        {"package that is a page",
         {stored("OEBPS/content.opf", "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                                      "<title>Chapter</title></head><body><p>A page.</p></body></html>")}},
    };
    for (const auto &[row, package] : unreadablePackages) {
        QTest::newRow(row) << bytesAt("bad-opf.epub",
                                      zipOf(QList<RawEntry>{stored("mimetype", "application/epub+zip"),
                                                            stored("META-INF/container.xml",
                                                                   EpubTest::container("OEBPS/content.opf"))}
                                            + package))
                           << "damaged" << "";
    }
    // A zip whose first entry says it is something else is no EPUB, cut
    // short or not.
    QTest::newRow("zip of another kind cut short")
        << bytesAt("Other.epub", zipOf({stored("mimetype", "application/vnd.oasis.opendocument.text"),
                                        stored("content.xml", QByteArray(4096, 'x'))}).left(200))
        << "unsupported" << "";
    QTest::newRow("first bytes of an EPUB alone") << bytesAt("Head.epub", good.left(20)) << "unsupported" << "";
    const QByteArray pdf = [] {
        QFile f(BookTest::dataFile("pdf/basicapi.pdf"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // Without its cross-reference table the PDF library cannot open it, so
    // the import refuses it: it could never be read.
    QTest::newRow("PDF truncated at half") << bytesAt("Half.pdf", pdf.left(pdf.size() / 2)) << "damaged" << "";

    // A chapter that inflates past what any real chapter holds is refused
    // before it is inflated, and so is one whose entry claims such a size.
    QTest::newRow("zip bomb chapter")
        << bytesAt("Bomb.epub", zipOf({stored("mimetype", "application/epub+zip"),
                                       stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                                       stored("OEBPS/content.opf",
                                              opf("Bomb", "<item id=\"c1\" href=\"ch1.xhtml\" "
                                                          "media-type=\"application/xhtml+xml\"/>",
                                                  "<itemref idref=\"c1\"/>")),
                                       zeroBomb("OEBPS/ch1.xhtml", qint64(600) << 20)}))
        << "added epub" << "ready 413";
    // A package past the reader's bounds is refused at once, not kept as a
    // book without its details that would then not open.
    QTest::newRow("zip bomb package")
        << bytesAt("BombPackage.epub", zipOf({stored("mimetype", "application/epub+zip"),
                                              stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                                              zeroBomb("OEBPS/content.opf", qint64(600) << 20)}))
        << "too large" << "";
    QByteArray itemrefs;
    for (int i = 0; i <= EpubUtils::MaxSpineItems; ++i)
        itemrefs += "<itemref idref=\"c1\"/>";
    QTest::newRow("package listing more spine items than a book has")
        << bytesAt("LongSpine.epub",
                   zipOf({stored("mimetype", "application/epub+zip"),
                          stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                          stored("OEBPS/content.opf",
                                 opf("Long spine",
                                     "<item id=\"c1\" href=\"ch1.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                     itemrefs)),
                          stored("OEBPS/ch1.xhtml", EpubTest::chapter("One", "<p>Text.</p>"))}))
        << "too large" << "";

    RawEntry liar = stored("OEBPS/ch1.xhtml", EpubTest::chapter("Liar", "<p>Shorter than it says.</p>"));
    liar.claimedSize = 200000000;
    QTest::newRow("entry claiming a size it does not have")
        << bytesAt("Liar.epub", zipOf({stored("mimetype", "application/epub+zip"),
                                       stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                                       stored("OEBPS/content.opf",
                                              opf("Liar", "<item id=\"c1\" href=\"ch1.xhtml\" "
                                                          "media-type=\"application/xhtml+xml\"/>",
                                                  "<itemref idref=\"c1\"/>")),
                                       liar}))
        << "added epub" << "ready 413";

    QTest::newRow("directory loop") << Maker([](const QTemporaryDir &dir) {
        QFile::link(dir.filePath("Loop B.epub"), dir.filePath("Loop A.epub"));
        QFile::link(dir.filePath("Loop A.epub"), dir.filePath("Loop B.epub"));
        QDir().mkpath(dir.filePath("Shelf.epub"));
        QFile::link(dir.filePath("Shelf.epub"), dir.filePath("Shelf.epub/inside.epub"));
        return dir.filePath("Loop A.epub");
    }) << "unsupported" << "";
    QTest::newRow("folder that holds a link to itself") << Maker([](const QTemporaryDir &dir) {
        QDir().mkpath(dir.filePath("Looped.epub"));
        QFile::link(dir.filePath("Looped.epub"), dir.filePath("Looped.epub/again"));
        return dir.filePath("Looped.epub");
    }) << "unsupported" << "";

    QTest::newRow("chapter of 10 MB without a tag")
        << bytesAt("Untagged.epub", zipOf(epubEntries("Untagged", QByteArray(10 << 20, 'a'))))
        << "added epub" << "ready 200";
    QTest::newRow("10,000 nested elements")
        << bytesAt("Nested.epub",
                   zipOf(epubEntries("Nested", EpubTest::chapter("Deep", nested("<div>", "</div>", 10000,
                                                                                "<p>Deep down. Still.</p>")))))
        << "added epub" << "ready 200";
    const QByteArray deepNav = EpubTest::chapter(
        "Nav", "<nav epub:type=\"toc\" xmlns:epub=\"http://www.idpf.org/2007/ops\">"
                   + nested("<ol><li><a href=\"ch1.xhtml\">Level</a>", "</li></ol>", 10000, QByteArray()) + "</nav>");
    QTest::newRow("navigation 10,000 levels deep")
        << bytesAt("DeepNav.epub",
                   zipOf(epubEntries("Deep navigation", EpubTest::chapter("One", "<p>Text.</p>"),
                                     {stored("OEBPS/nav.xhtml", deepNav)},
                                     "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
                                     "properties=\"nav\"/>")))
        << "added epub" << "ready 200";
    QTest::newRow("cover claiming 100000 x 100000 pixels")
        << bytesAt("Huge cover.epub",
                   zipOf(epubEntries("Huge cover", EpubTest::chapter("One", "<p>Text.</p>"),
                                     {stored("OEBPS/cover.png", pngClaiming(100000, 100000))},
                                     "<item id=\"cover\" href=\"cover.png\" media-type=\"image/png\" "
                                     "properties=\"cover-image\"/>",
                                     "<meta name=\"cover\" content=\"cover\"/>")))
        << "added epub" << "ready 200";
    QTest::newRow("text named .epub") << bytesAt("Notes.epub", "Shopping: bread, milk.\n") << "unsupported" << "";
    const QByteArray outlined = [] {
        QFile f(BookTest::dataFile("pdf/three_level_outline.pdf"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QTest::newRow("PDF named .epub") << bytesAt("Paper.epub", outlined) << "added pdf" << "ready 6";
    QTest::newRow("EPUB named .pdf") << bytesAt("Book.pdf", goodEpub("Misnamed")) << "added epub" << "ready 200";
    QTest::newRow("empty file") << bytesAt("Empty.epub", QByteArray()) << "unsupported" << "";
    QTest::newRow("folder named like a book") << Maker([](const QTemporaryDir &dir) {
        QDir().mkpath(dir.filePath("Folder.epub"));
        BookTest::writeFile(dir.filePath("Folder.epub/mimetype"), "application/epub+zip");
        return dir.filePath("Folder.epub");
    }) << "unsupported" << "";
    // PDFium would spin without end on it; the PDF layer refuses it first,
    // and so it is refused as it comes in: it could never be read.
    QTest::newRow("PDF whose page tree holds itself")
        << bytesAt("Cycle.pdf", selfReferringPdf()) << "damaged" << "";
    // A damaged cross-reference that the PDF library repairs, as the other
    // PDF readers do: the book opens.
    QTest::newRow("PDF whose cross-reference offsets are off")
        << bytesAt("Shifted.pdf", objectStreamPdfWithShiftedOffsets(false)) << "added pdf" << "ready 2";
    QTest::newRow("PDF whose cross-reference offsets are off and whose page tree holds itself")
        << bytesAt("Shifted cycle.pdf", objectStreamPdfWithShiftedOffsets(true)) << "damaged" << "";
}

void tst_BrokenBooks::brokenBook()
{
    QFETCH(Maker, make);
    QFETCH(QString, outcome);
    QFETCH(QString, opened);
    QTemporaryDir dir;
    const QString path = make(dir);
    const QMap<QString, QByteArray> filesBeforeRow = folderState();
    const QJsonArray booksBeforeRow = libraryBooks();

    QStringList answers;
    QJsonObject record;
    const auto added = connect(store, &DataStore::bookFileAdded, this, [&](const QJsonObject &book) {
        answers << QStringLiteral("added ") + book.value("format").toString();
        record = book;
    });
    const auto refused = connect(store, &DataStore::bookFileNotAdded, this,
                                 [&](const QString &, const QString &reason) { answers << reason; });
    QElapsedTimer timer;
    timer.start();
    store->addBookFiles(UserId, {QUrl::fromLocalFile(path)});
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 120000);
    disconnect(added);
    disconnect(refused);
    QCOMPARE(answers.first(), outcome);

    const QJsonArray booksAfter = libraryBooks();
    const QMap<QString, QByteArray> filesAfter = folderState();
    if (outcome.startsWith(QLatin1String("added"))) {
        QCOMPARE(booksAfter.size(), booksBeforeRow.size() + 1);
        const QString copy = record.value("path").toString();
        QVERIFY2(QFile::exists(copy), qPrintable(copy));
        if (!opened.isEmpty()) {
            int tocDepth = 0;
            const QString how = outcome == QLatin1String("added pdf") ? openPdf(copy) : openEpub(copy, &tocDepth);
            QCOMPARE(how, opened);
            QVERIFY(tocDepth <= EpubUtils::MaxTocDepth + 1);
        }
    } else {
        // Refused: no record and nothing copied.
        QCOMPARE(booksAfter.size(), booksBeforeRow.size());
        QCOMPARE(filesAfter, filesBeforeRow);
    }
    // The books that were there before, and their files, are as they were.
    for (const QJsonValue &book : std::as_const(before))
        QVERIFY(booksAfter.contains(book));
    for (auto it = filesBefore.cbegin(); it != filesBefore.cend(); ++it)
        QCOMPARE(filesAfter.value(it.key()), it.value());
    qInfo("%s: %lld ms, peak memory so far %ld MB", QTest::currentDataTag(), timer.elapsed(), peakMemoryMb());
}

void tst_BrokenBooks::peakMemoryStayedBounded()
{
    QVERIFY2(peakMemoryMb() < PeakMemoryBoundMb,
             qPrintable(QStringLiteral("peak %1 MB, bound %2 MB").arg(peakMemoryMb()).arg(PeakMemoryBoundMb)));
}

QTEST_MAIN(tst_BrokenBooks)
#include "tst_brokenbooks.moc"
