#include "leafworktesting.h"
#include "pdfbookmarkmodel.h"
#include "pdfdocument.h"
#include "pdfstructureprocess.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtPdf/QPdfDocument>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include "../../childrun.h"

#include <csignal>

#include <sys/wait.h>
#include <cstdio>

using Status = PdfDocument::Status;
using Error = PdfDocument::Error;

namespace {

QString dataFile(const char *name)
{
    return QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/") + QLatin1String(name);
}

QString hostileFile(const char *name)
{
    return QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/hostile/") + QLatin1String(name);
}

const char *kPaper = "compressed.tracemonkey-pldi-09.pdf";

// A PDF file of the given objects, numbered from 1 (the first is the
// catalogue), with a correct cross-reference table; lines end in `eol`
// ("\n", "\r" or "\r\n").
QByteArray pdfOf(const QList<QByteArray> &objects, const QByteArray &eol = "\n")
{
    QByteArray pdf = "%PDF-1.4" + eol;
    QList<qsizetype> offsets;
    for (const QByteArray &body : objects) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(offsets.size()) + " 0 obj" + eol + body + eol + "endobj" + eol;
    }
    // A table entry is 20 bytes, its end of line included.
    const QByteArray entryEnd = eol.size() == 2 ? eol : ' ' + eol;
    const qsizetype xref = pdf.size();
    pdf += "xref" + eol + "0 " + QByteArray::number(offsets.size() + 1) + eol + "0000000000 65535 f" + entryEnd;
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n" + entryEnd;
    pdf += "trailer" + eol + "<< /Size " + QByteArray::number(offsets.size() + 1) + " /Root 1 0 R >>" + eol
           + "startxref" + eol + QByteArray::number(xref) + eol + "%%EOF" + eol;
    return pdf;
}

// Two pages of 200 x 300 points (objects 4 and 5) under the page tree
// (object 2), an outline root (object 3) whose entries start at object 6,
// and the catalogue with `catalogueExtra` in it.
QList<QByteArray> twoPagesWithOutline(const QList<QByteArray> &entries, const QByteArray &catalogueExtra = {})
{
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R /Outlines 3 0 R " + catalogueExtra + " >>",
        "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
        "<< /Type /Outlines /First 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>",
    };
    objects += entries;
    return objects;
}

// A PDF file as writers of PDF 1.5 make them: the objects, numbered from 1,
// inside one object stream (deflated or not), found through a
// cross-reference stream. With a `shift`, every offset that the
// cross-reference stream and startxref give is that many bytes off, as in a
// file whose cross-reference was written before bytes moved.
QByteArray objectStreamPdfOf(const QList<QByteArray> &objects, bool deflated, int shift = 0)
{
    QByteArray header;
    QByteArray body;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        header += QByteArray::number(i + 1) + ' ' + QByteArray::number(body.size()) + ' ';
        body += objects[i] + '\n';
    }
    QByteArray data = header + body;
    if (deflated)
        data = qCompress(data).mid(4);  // the zlib stream without Qt's length
    const int streamNumber = int(objects.size()) + 1;
    const int xrefNumber = streamNumber + 1;
    QByteArray pdf = "%PDF-1.5\n";
    const qsizetype streamAt = pdf.size();
    pdf += QByteArray::number(streamNumber) + " 0 obj\n<< /Type /ObjStm /N " + QByteArray::number(objects.size())
           + " /First " + QByteArray::number(header.size()) + " /Length " + QByteArray::number(data.size())
           + (deflated ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + data + "\nendstream\nendobj\n";
    const qsizetype xrefAt = pdf.size();
    auto entry = [](int type, qint64 field, int index) {
        QByteArray e(7, '\0');
        e[0] = char(type);
        for (int b = 0; b < 4; ++b)
            e[1 + b] = char((field >> (8 * (3 - b))) & 0xff);
        e[5] = char((index >> 8) & 0xff);
        e[6] = char(index & 0xff);
        return e;
    };
    QByteArray table = entry(0, 0, 0xffff);
    for (int i = 0; i < objects.size(); ++i)
        table += entry(2, streamNumber, i);
    table += entry(1, streamAt + shift, 0);
    table += entry(1, xrefAt + shift, 0);
    pdf += QByteArray::number(xrefNumber) + " 0 obj\n<< /Type /XRef /Size " + QByteArray::number(xrefNumber + 1)
           + " /W [1 4 2] /Root 1 0 R /Length " + QByteArray::number(table.size()) + " >>\nstream\n" + table
           + "\nendstream\nendobj\nstartxref\n" + QByteArray::number(xrefAt + shift) + "\n%%EOF\n";
    return pdf;
}

QString writeTemp(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("file.pdf"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

// "level page title" for every entry, depth first.
QStringList outlineRows(PdfBookmarkModel &model, const QModelIndex &parent = {})
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex i = model.index(row, 0, parent);
        rows << u"%1 %2 %3"_qs.arg(i.data(257).toInt()).arg(i.data(258).toInt()).arg(i.data(256).toString());
        rows += outlineRows(model, i);
    }
    return rows;
}

QRectF unite(const QList<QRectF> &rects)
{
    QRectF out;
    for (const QRectF &r : rects)
        out = out.united(r);
    return out;
}

} // namespace

class TestLeafwork : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Leafwork::Testing::clearFaults(); }

    void load_data();
    void load();
    void pagesAndMetaData();
    void tileMatchesCropOfFullRender_data();
    void tileMatchesCropOfFullRender();
    void renderFailures();
    void renderOnBackground_data();
    void renderOnBackground();
    void tilesShareRenders_data();
    void tilesShareRenders();
    void tilesAskedTogether();
    void outline_data();
    void outline();
    void outlineOfHostileFiles_data();
    void outlineOfHostileFiles();
    void deepOutlineIsCut();
    void structureOfALargeFile_data();
    void structureOfALargeFile();
    void pageTreesThatLoop_data();
    void pageTreesThatLoop();
    void pageTreeNamedByAnotherGeneration();
    void deepPageTreesAnswerQuickly_data();
    void deepPageTreesAnswerQuickly();
    void openAndTellPages();
    void damagedCrossReferences_data();
    void damagedCrossReferences();
    void structureCheckedInItsOwnProcess();
    void checksShareTheirProcess();
    void checkProcessGoneWhileIdle();
    void checkPastItsBound_data();
    void checkPastItsBound();
    void answerThatIsNoTree_data();
    void answerThatIsNoTree();
    void checkEndedByAFaultOfItsOwn_data();
    void checkEndedByAFaultOfItsOwn();
    void plainText_data();
    void plainText();
    void searchText_data();
    void searchText();
    void selectionRoundTrip_data();
    void selectionRoundTrip();
    void wordsBrokenAtLineEndsJoined();
    void offsetForLocation();
    void textBoundsAndPlainTextRects();
    void textBoundsFindsEachTextOnce_data();
    void textBoundsFindsEachTextOnce();
    void sentences();
    void injectedFaults();
    void valuesAsQmlSeesThem();
};

void TestLeafwork::load_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("pages");

    QTest::newRow("paper") << dataFile(kPaper) << Error::None << 14;
    QTest::newRow("vertical") << dataFile("vertical.pdf") << Error::None << 3;
    QTest::newRow("missing") << dataFile("no-such-file.pdf") << Error::FileNotFound << 0;
    QTest::newRow("not a pdf") << dataFile("not-a-pdf.pdf") << Error::InvalidFileFormat << 0;
    QTest::newRow("truncated") << dataFile("truncated.pdf") << Error::InvalidFileFormat << 0;
    QTest::newRow("password") << dataFile("encrypted-password.pdf") << Error::IncorrectPassword << 0;
    // Defines the page tree twice, once holding itself; the repair PDFium
    // makes keeps that one and never returns.
    QTest::newRow("repaired page tree loop")
        << dataFile("repaired-page-tree-loop.pdf") << Error::InvalidFileFormat << 0;
}

void TestLeafwork::load()
{
    QFETCH(QString, file);
    QFETCH(Error, error);
    QFETCH(int, pages);

    PdfDocument doc;
    QSignalSpy spy(&doc, &PdfDocument::statusChanged);
    QCOMPARE(doc.load(file), error);
    QCOMPARE(doc.error(), error);
    const Status expected = error == Error::None ? Status::Ready : Status::Error;
    QCOMPARE(doc.status(), expected);
    // Loading first, and the outcome before load() returns.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).value<Status>(), Status::Loading);
    QCOMPARE(spy.at(1).at(0).value<Status>(), expected);
    QCOMPARE(int(expected), error == Error::None ? 2 : 4);
    QCOMPARE(doc.pageCount(), pages);

    // A failed document answers every call with nothing, without crashing.
    if (pages == 0) {
        QVERIFY(doc.render(0, QSize(100, 100)).isNull());
        QVERIFY(!doc.getAllText(0).isValid());
        QCOMPARE(doc.getOffsetForLocation(0, QPointF(10, 10)), -1);
        QVERIFY(doc.getSentencesSelectionsByOffset(0, u"en"_qs).isEmpty());
    }

    spy.clear();
    doc.close();
    QCOMPARE(doc.status(), Status::Null);
    if (error == Error::None)
        QCOMPARE(spy.size(), 2);  // Unloading, Null
}

void TestLeafwork::pagesAndMetaData()
{
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile("basicapi.pdf")), Error::None);
    QCOMPARE(doc.pageCount(), 3);
    QCOMPARE(doc.metaData(0).toString(), u"Basic API Test"_qs);
    QCOMPARE(doc.metaData(PdfDocument::Title).toString(), u"Basic API Test"_qs);
    QVERIFY(doc.metaData(2).canConvert<QString>());
    QVERIFY(!doc.metaData(42).isValid());
    QVERIFY(!doc.pagePointSize(3).isValid());
    QVERIFY(!doc.pagePointSize(-1).isValid());

    PdfDocument paper;
    QCOMPARE(paper.load(dataFile(kPaper)), Error::None);
    for (int i = 0; i < paper.pageCount(); ++i)
        QCOMPARE(paper.pagePointSize(i), QSizeF(612, 792));
}

void TestLeafwork::tileMatchesCropOfFullRender_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<QRect>("tile");
    QTest::addColumn<double>("meanTolerance");

    // 612 x 792 points at 150 dpi, and zoomed on both sides of the 16
    // megapixel line above which tiles are drawn alone.
    const QSize at150(1275, 1650);
    const QSize at2x(2550, 3300);    // 8.4 megapixels
    const QSize at3_5x(4463, 5775);  // 25.8 megapixels
    const QSize at4x(5100, 6600);    // 33.7 megapixels
    QTest::newRow("top left") << 0 << at150 << QRect(0, 0, 256, 256) << 0.5;
    QTest::newRow("title") << 0 << at150 << QRect(160, 150, 512, 256) << 0.5;
    QTest::newRow("odd middle") << 0 << at150 << QRect(333, 777, 301, 199) << 0.5;
    QTest::newRow("bottom right edge") << 3 << at150 << QRect(1019, 1394, 256, 256) << 0.5;
    QTest::newRow("small page") << 5 << QSize(306, 396) << QRect(50, 60, 128, 100) << 0.5;
    QTest::newRow("2x text") << 0 << at2x << QRect(1200, 800, 256, 256) << 0.5;
    QTest::newRow("3.5x title") << 0 << at3_5x << QRect(1500, 500, 512, 256) << 0.5;
    QTest::newRow("3.5x odd middle") << 3 << at3_5x << QRect(2333, 3001, 301, 199) << 0.5;
    QTest::newRow("4x address") << 0 << at4x << QRect(2550, 1650, 600, 300) << 0.5;
    QTest::newRow("4x lower right") << 0 << at4x << QRect(3600, 3865, 300, 300) << 0.5;
    QTest::newRow("4x wide") << 9 << at4x << QRect(640, 2000, 1024, 512) << 0.5;
    QTest::newRow("4x bottom right edge") << 3 << at4x << QRect(3100, 5600, 2000, 1000) << 0.5;
}

void TestLeafwork::tileMatchesCropOfFullRender()
{
    QFETCH(int, page);
    QFETCH(QSize, pageSize);
    QFETCH(QRect, tile);
    QFETCH(double, meanTolerance);

    // The page drawn whole, once, by QtPdf itself: what the tile is cut from
    // or drawn alone must look the same.
    QPdfDocument whole;
    QCOMPARE(whole.load(dataFile(kPaper)), QPdfDocument::Error::None);
    const QImage full = whole.render(page, pageSize);
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    const QImage part = doc.renderTile(page, pageSize, tile);
    QCOMPARE(full.size(), pageSize);
    QCOMPARE(part.size(), tile.size());

    const QImage a = full.copy(tile).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = part.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Anti-aliasing may differ at the tile's edges by a shade; the drawing must not move.
    qint64 total = 0;
    int worst = 0;
    int inked = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int d = std::max({std::abs(qRed(ra[x]) - qRed(rb[x])),
                                    std::abs(qGreen(ra[x]) - qGreen(rb[x])),
                                    std::abs(qBlue(ra[x]) - qBlue(rb[x])),
                                    std::abs(qAlpha(ra[x]) - qAlpha(rb[x]))});
            total += d;
            worst = std::max(worst, d);
            inked += qAlpha(ra[x]) > 0;
        }
    }
    const double mean = double(total) / (a.width() * a.height());
    QVERIFY2(mean < meanTolerance, qPrintable(QString::number(mean)));
    if (meanTolerance < 1)
        QVERIFY2(worst < 32, qPrintable(QString::number(worst)));
    if (QByteArray(QTest::currentDataTag()) != "top left")
        QVERIFY(inked > 0);  // the comparison saw ink, not two empty images
}

void TestLeafwork::renderFailures()
{
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    QVERIFY(doc.render(14, QSize(100, 100)).isNull());
    QVERIFY(doc.render(-1, QSize(100, 100)).isNull());
    QVERIFY(doc.render(0, QSize(0, 100)).isNull());
    QVERIFY(doc.render(0, QSize(100000, 100000)).isNull());
    QVERIFY(doc.renderTile(0, QSize(1000, 1000), QRect(900, 900, 200, 200)).isNull());
    QVERIFY(doc.renderTile(0, QSize(1000, 1000), QRect()).isNull());
    // A tile of a page far larger than any whole-page image is fine.
    QCOMPARE(doc.renderTile(0, QSize(40000, 50000), QRect(20000, 20000, 256, 256)).size(),
             QSize(256, 256));
    QCOMPARE(doc.status(), Status::Ready);
}

void TestLeafwork::renderOnBackground_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QSize>("size");
    // An odd width leaves pixels after the last group of four.
    QTest::newRow("white") << QColor(Qt::white) << QSize(306, 396);
    QTest::newRow("sepia paper, odd width") << QColor(0xfb, 0xf5, 0xdf) << QSize(307, 397);
    QTest::newRow("dark paper") << QColor(0x11, 0x11, 0x11) << QSize(613, 793);
    QTest::newRow("none") << QColor() << QSize(306, 396);
    QTest::newRow("translucent: none") << QColor(255, 255, 255, 128) << QSize(306, 396);
}

// On an opaque background the page comes opaque, each pixel what QtPdf's own
// page (straight alpha) laid over the colour gives; without one it stays
// transparent, premultiplied.
void TestLeafwork::renderOnBackground()
{
    QFETCH(QColor, background);
    QFETCH(QSize, size);
    QPdfDocument whole;
    QCOMPARE(whole.load(dataFile(kPaper)), QPdfDocument::Error::None);
    const QImage straight = whole.render(0, size).convertToFormat(QImage::Format_ARGB32);
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    PdfDocumentRenderOptions options;
    options.setBackgroundColor(background);
    const QImage page = doc.render(0, size, options);
    QCOMPARE(page.size(), size);
    const bool opaque = background.isValid() && background.alpha() == 255;
    if (!opaque) {
        QCOMPARE(page.format(), QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(page, straight.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        return;
    }
    QCOMPARE(page.format(), QImage::Format_RGB32);
    QVERIFY(!page.hasAlphaChannel());
    int worst = 0;
    int blended = 0;
    for (int y = 0; y < size.height(); ++y) {
        const QRgb *want = reinterpret_cast<const QRgb *>(straight.constScanLine(y));
        const QRgb *got = reinterpret_cast<const QRgb *>(page.constScanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int a = qAlpha(want[x]);
            blended += a > 0 && a < 255;
            const auto laid = [a](int c, int b) { return (c * a + b * (255 - a) + 127) / 255; };
            worst = std::max({worst, std::abs(qRed(got[x]) - laid(qRed(want[x]), background.red())),
                              std::abs(qGreen(got[x]) - laid(qGreen(want[x]), background.green())),
                              std::abs(qBlue(got[x]) - laid(qBlue(want[x]), background.blue()))});
            QCOMPARE(qAlpha(got[x]), 255);
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
    QVERIFY(blended > 0);  // edges of the text were laid over the colour, not only empty paper
    // A tile comes on the background too.
    const QImage tile = doc.renderTile(0, size, QRect(10, 10, 64, 64), options);
    QCOMPARE(tile.format(), QImage::Format_RGB32);
}

// A tile asked for, written "page:column,row" for a tile of the grid of
// 512-pixel squares of the page drawn at the row's size.
using TileCalls = QStringList;

void TestLeafwork::tilesShareRenders_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<TileCalls>("calls");
    QTest::addColumn<int>("renders");
    // Below and above the 16 megapixels that a whole page may have to serve
    // as the rendering tiles are cut from.
    const QSize at2x(2550, 3300);
    const QSize at4x(5100, 6600);
    QTest::newRow("a row of tiles at 2x") << at2x << TileCalls{"0:0,0", "0:1,0", "0:2,0", "0:3,0", "0:4,0"} << 1;
    QTest::newRow("a row of tiles at 4x")
        << at4x << TileCalls{"0:0,3", "0:1,3", "0:2,3", "0:3,3", "0:4,3", "0:5,3", "0:6,3", "0:7,3"} << 1;
    // Two pages on screen ask in turn; each page's tiles come from its own
    // rendering, kept while the other page's is drawn.
    QTest::newRow("two pages in turn at 2x")
        << at2x << TileCalls{"0:0,1", "1:0,1", "0:1,1", "1:1,1", "0:2,1", "1:2,1"} << 2;
    QTest::newRow("two pages in turn at 4x")
        << at4x << TileCalls{"2:3,5", "3:3,5", "2:4,5", "3:4,5"} << 2;
    // Another row of the same page is another band.
    QTest::newRow("two rows at 2x") << at2x << TileCalls{"0:0,0", "0:1,0", "0:0,4", "0:1,4", "0:2,0"} << 2;
}

void TestLeafwork::tilesShareRenders()
{
    QFETCH(QSize, pageSize);
    QFETCH(TileCalls, calls);
    QFETCH(int, renders);

    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    Leafwork::Testing::resetPageRenders();
    for (const QString &call : calls) {
        const int page = call.section(u':', 0, 0).toInt();
        const int column = call.section(u':', 1).section(u',', 0, 0).toInt();
        const int row = call.section(u',', 1).toInt();
        const QRect tile = QRect(column * 512, row * 512, 512, 512) & QRect(QPoint(), pageSize);
        QCOMPARE(doc.renderTile(page, pageSize, tile).size(), tile.size());
    }
    QCOMPARE(Leafwork::Testing::pageRenders(), quint64(renders));
    // Bands of the rows asked for, never the pages whole.
    QVERIFY(Leafwork::Testing::renderedPixels() < quint64(renders) * quint64(pageSize.width()) * pageSize.height() / 2);
}

void TestLeafwork::tilesAskedTogether()
{
    // A screen of tiles at 2x asked for at once: one rendering of the rows
    // they lie in, and each tile is the part of the page drawn whole.
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    const QSize pageSize(2550, 3300);
    QList<QRect> tiles;
    for (int row = 1; row <= 3; ++row)
        for (int column = 0; column < 5; ++column)
            tiles << (QRect(column * 512, row * 512, 512, 512) & QRect(QPoint(), pageSize));
    tiles << QRect(0, 0, 10, 10000);  // outside the page: refused, the others drawn
    Leafwork::Testing::resetPageRenders();
    const QList<QImage> images = doc.renderTiles(4, pageSize, tiles);
    QCOMPARE(Leafwork::Testing::pageRenders(), quint64(1));
    QVERIFY(Leafwork::Testing::renderedPixels() < quint64(pageSize.width()) * 1700);
    QCOMPARE(images.size(), tiles.size());
    QVERIFY(images.last().isNull());

    QPdfDocument whole;
    QCOMPARE(whole.load(dataFile(kPaper)), QPdfDocument::Error::None);
    const QImage full = whole.render(4, pageSize).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (qsizetype i = 0; i + 1 < tiles.size(); ++i) {
        QCOMPARE(images.at(i).size(), tiles.at(i).size());
        const QImage a = full.copy(tiles.at(i));
        const QImage b = images.at(i).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        qint64 total = 0;
        for (int y = 0; y < a.height(); ++y) {
            const QRgb *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const QRgb *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x)
                total += std::abs(qGray(ra[x]) - qGray(rb[x])) + std::abs(qAlpha(ra[x]) - qAlpha(rb[x]));
        }
        const double mean = double(total) / (a.width() * a.height());
        QVERIFY2(mean < 0.5, qPrintable(QStringLiteral("tile %1: %2").arg(i).arg(mean)));
    }
    // Asked again, they come from the kept rendering.
    QCOMPARE(doc.renderTiles(4, pageSize, tiles.mid(0, 5)).size(), 5);
    QCOMPARE(Leafwork::Testing::pageRenders(), quint64(1));
}

void TestLeafwork::outline_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("expected");  // "level page title", depth first

    QTest::newRow("nested") << dataFile("nested_outline.pdf")
                            << QStringList{u"0 0 1. Introduction"_qs, u"1 1 1.1 Background"_qs,
                                           u"1 2 1.2 Motivation"_qs, u"0 3 2. Main Content"_qs,
                                           u"1 4 2.1 First Topic"_qs, u"1 5 2.2 Second Topic"_qs,
                                           u"0 6 3. Conclusion"_qs, u"1 7 3.1 Summary"_qs,
                                           u"1 8 3.2 Future Work"_qs};
    // Entries that point at structure elements name no page.
    QTest::newRow("no pages") << dataFile("outlines_se.pdf")
                              << QStringList{u"0 -1 P tags"_qs, u"1 -1 Hello "_qs, u"1 -1 World "_qs};
    QTest::newRow("none") << dataFile(kPaper) << QStringList{};
}

void TestLeafwork::outline()
{
    QFETCH(QString, file);
    QFETCH(QStringList, expected);

    PdfDocument doc;
    QCOMPARE(doc.load(file), Error::None);
    PdfBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);

    QStringList seen;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent, int depth) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex i = model.index(row, 0, parent);
            QCOMPARE(i.data(257).toInt(), depth);
            QVERIFY(i.data(259).canConvert<QPointF>());
            QVERIFY(i.data(260).canConvert<qreal>());
            seen << u"%1 %2 %3"_qs.arg(i.data(257).toInt()).arg(i.data(258).toInt())
                        .arg(i.data(256).toString());
            walk(i, depth + 1);
        }
    };
    walk({}, 0);
    QCOMPARE(seen, expected);

    model.setDocument(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

void TestLeafwork::outlineOfHostileFiles_data()
{
    QTest::addColumn<QList<QByteArray>>("objects");
    QTest::addColumn<QStringList>("expected");  // "level page title", depth first
    QTest::addColumn<QPointF>("firstLocation");
    QTest::addColumn<qreal>("firstZoom");

    // Each entry leads back: the first is its own child, the last's next is
    // the first. Every entry is listed once.
    QTest::newRow("entries leading back")
        << twoPagesWithOutline({"<< /Title (One) /Parent 3 0 R /Dest [4 0 R /XYZ 10 250 2] /Next 7 0 R /First 6 0 R >>",
                                "<< /Title (Two) /Parent 3 0 R /Dest [5 0 R /Fit] /Next 6 0 R /First 8 0 R >>",
                                "<< /Title (Two.One) /Parent 7 0 R /Dest [5 0 R /XYZ null 100 null] /First 7 0 R >>"})
        << QStringList{u"0 0 One"_qs, u"0 1 Two"_qs, u"1 1 Two.One"_qs} << QPointF(10, 50) << qreal(2);
    // Page numbers instead of page objects: only those of the document count.
    QTest::newRow("page numbers")
        << twoPagesWithOutline({"<< /Title (Seventh) /Dest [7 /XYZ 0 0 0] /Next 7 0 R >>",
                                "<< /Title (Second) /Dest [1 /Fit] /Next 8 0 R >>",
                                "<< /Title (Negative) /Dest [-1 /Fit] >>"})
        << QStringList{u"0 -1 Seventh"_qs, u"0 1 Second"_qs, u"0 -1 Negative"_qs} << QPointF() << qreal(0);
    // Named destinations, in the catalogue's /Dests and its name tree, and
    // go-to actions; other actions and unknown names name no page.
    QTest::newRow("named and actions")
        << twoPagesWithOutline({"<< /Title (By name) /Dest /second /Next 7 0 R >>",
                                "<< /Title (By string) /Dest (chapter-one) /Next 8 0 R >>",
                                "<< /Title (Go to) /A << /S /GoTo /D [5 0 R /XYZ 20 300 null] >> /Next 9 0 R >>",
                                "<< /Title (Web) /A << /S /URI /URI (https://example.org/) >> /Next 10 0 R >>",
                                "<< /Title (Unknown) /Dest /nowhere >>",
                                "<< /D [4 0 R /Fit] >>"},
                               "/Dests << /second [5 0 R /XYZ 5 290 1.5] >> /Names << /Dests << /Names [(chapter-one) 11 0 R] >> >>")
        << QStringList{u"0 1 By name"_qs, u"0 0 By string"_qs, u"0 1 Go to"_qs, u"0 -1 Web"_qs, u"0 -1 Unknown"_qs}
        << QPointF(5, 10) << qreal(1.5);
    // Titles in UTF-16 with a byte-order mark, and entries that are no
    // dictionaries ending their chain.
    QTest::newRow("titles and stray objects")
        << twoPagesWithOutline({"<< /Title <FEFF004C00E9007A00E0> /Dest [4 0 R /Fit] /Next 7 0 R >>",
                                "42"})
        << QStringList{u"0 0 L\u00e9z\u00e0"_qs} << QPointF() << qreal(0);
}

void TestLeafwork::outlineOfHostileFiles()
{
    QFETCH(QList<QByteArray>, objects);
    QFETCH(QStringList, expected);
    QFETCH(QPointF, firstLocation);
    QFETCH(qreal, firstZoom);

    QTemporaryDir dir;
    PdfDocument doc;
    QCOMPARE(doc.load(writeTemp(dir, pdfOf(objects))), Error::None);
    QCOMPARE(doc.pageCount(), 2);
    PdfBookmarkModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setDocument(&doc);
    QCOMPARE(outlineRows(model), expected);
    const QModelIndex first = model.index(0, 0);
    QCOMPARE(first.data(259).toPointF(), firstLocation);
    QCOMPARE(first.data(260).toReal(), firstZoom);

    // The outline follows the document: closed, it is empty; loaded again,
    // it is there again.
    doc.close();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(doc.load(writeTemp(dir, pdfOf(objects))), Error::None);
    QCOMPARE(outlineRows(model), expected);
}

void TestLeafwork::deepOutlineIsCut()
{
    // 1000 entries, each the only child of the one before.
    QList<QByteArray> entries;
    const int depth = 1000;
    for (int i = 0; i < depth; ++i) {
        QByteArray entry = "<< /Title (Level " + QByteArray::number(i) + ") /Dest [4 0 R /Fit]";
        if (i + 1 < depth)
            entry += " /First " + QByteArray::number(7 + i) + " 0 R";
        entries << entry + " >>";
    }
    QTemporaryDir dir;
    PdfDocument doc;
    QCOMPARE(doc.load(writeTemp(dir, pdfOf(twoPagesWithOutline(entries)))), Error::None);
    PdfBookmarkModel model;
    model.setDocument(&doc);
    const QStringList rows = outlineRows(model);
    QCOMPARE(rows.size(), 256);
    QCOMPARE(rows.last(), u"255 0 Level 255"_qs);
}

void TestLeafwork::structureOfALargeFile_data()
{
    QTest::addColumn<QByteArray>("eol");
    QTest::addColumn<int>("padding");  // bytes of filler in each outline entry

    for (const auto &[name, eol] : {std::pair{"LF", QByteArray("\n")}, std::pair{"CR", QByteArray("\r")},
                                    std::pair{"CRLF", QByteArray("\r\n")}}) {
        QTest::addRow("%s, small entries", name) << eol << 10;
        // Entries far larger than what the structure reader keeps of the
        // file at a time, some of them across the places it reads from.
        QTest::addRow("%s, large entries", name) << eol << 7000;
    }
}

// The structure is read in pieces from anywhere in the file: an outline whose
// entries are listed in the file in another order than they follow each
// other comes out whole and in order, whatever the file's line ends.
void TestLeafwork::structureOfALargeFile()
{
    QFETCH(QByteArray, eol);
    QFETCH(int, padding);

    // Entry i (object 6 + i) is the (i * 7 % count)th of the chain.
    const int count = 40;
    QList<int> chain(count);
    for (int i = 0; i < count; ++i)
        chain[i * 7 % count] = i;
    QList<QByteArray> entries(count);
    QStringList expected;
    for (int at = 0; at < count; ++at) {
        const int i = chain[at];
        QByteArray entry = "<< /Title (Entry " + QByteArray::number(at) + ") /Dest [" + (at % 2 ? "5" : "4")
                           + " 0 R /Fit] /Filler (" + QByteArray(padding, 'x') + ")";
        if (at + 1 < count)
            entry += " /Next " + QByteArray::number(6 + chain[at + 1]) + " 0 R";
        entries[i] = entry + " >>";
        expected << u"0 %1 Entry %2"_qs.arg(at % 2).arg(at);
    }
    QList<QByteArray> objects = twoPagesWithOutline(entries);
    objects[2] = "<< /Type /Outlines /First " + QByteArray::number(6 + chain[0]) + " 0 R >>";

    QTemporaryDir dir;
    PdfDocument doc;
    QCOMPARE(doc.load(writeTemp(dir, pdfOf(objects, eol))), Error::None);
    QCOMPARE(doc.pageCount(), 2);
    PdfBookmarkModel model;
    model.setDocument(&doc);
    QCOMPARE(outlineRows(model), expected);
}

void TestLeafwork::pageTreesThatLoop_data()
{
    QTest::addColumn<QList<QByteArray>>("objects");
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("pages");

    const QByteArray catalogue = "<< /Type /Catalog /Pages 2 0 R >>";
    const QByteArray page = "<< /Type /Page /MediaBox [0 0 200 300] >>";
    QTest::newRow("tree holding itself")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"} << Error::InvalidFileFormat << 0;
    QTest::newRow("loop through a child, nothing else")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}
        << Error::InvalidFileFormat << 0;
    // A branch that leads back beside a page that can be reached: the page
    // opens, as other readers show it, and only once (PDFium would count
    // the /Count written and show it twice).
    QTest::newRow("loop through a child beside a page")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page,
                             "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}
        << Error::None << 1;
    // The loop met before the page: PDFium walks it without end.
    QTest::newRow("loop through a child before a page")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 2 >>", page,
                             "<< /Type /Pages /Kids [2 0 R] /Count 1 >>"}
        << Error::None << 1;
    QTest::newRow("tree holding itself beside a page")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>", page}
        << Error::None << 1;
    // The pages keep what they inherit from the tree they were in.
    QTest::newRow("loop beside pages that inherit their size")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [4 0 R 3 0 R] /Count 3 /MediaBox [0 0 100 150] >>",
                             "<< /Type /Page >>", "<< /Type /Pages /Kids [2 0 R 5 0 R] /Count 2 >>",
                             "<< /Type /Page /MediaBox [0 0 300 200] >>"}
        << Error::None << 2;
    // The same page twice, or a subtree twice, is no loop.
    QTest::newRow("page twice")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", page} << Error::None << 2;
    QTest::newRow("subtree twice")
        << QList<QByteArray>{catalogue, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>",
                             "<< /Type /Pages /Kids [4 0 R] /Count 1 >>", page}
        << Error::None << 2;
}

void TestLeafwork::pageTreesThatLoop()
{
    QFETCH(QList<QByteArray>, objects);
    QFETCH(Error, error);
    QFETCH(int, pages);

    QTemporaryDir dir;
    PdfDocument doc;
    QCOMPARE(doc.load(writeTemp(dir, pdfOf(objects))), error);
    QCOMPARE(doc.status(), error == Error::None ? Status::Ready : Status::Error);
    QCOMPARE(doc.pageCount(), pages);
    for (int p = 0; p < pages; ++p) {
        QVERIFY(!doc.pagePointSize(p).isEmpty());
        QVERIFY(!doc.render(p, QSize(40, 60)).isNull());
    }
    if (QByteArray(QTest::currentDataTag()) == "loop beside pages that inherit their size") {
        QCOMPARE(doc.pagePointSize(0), QSizeF(300, 200));
        QCOMPARE(doc.pagePointSize(1), QSizeF(100, 150));
    }
    // A refused file leaves the document usable for the next one.
    QCOMPARE(doc.load(dataFile("nested_outline.pdf")), Error::None);
    QCOMPARE(doc.pageCount(), 9);
}

// A tree holding itself, named through a cross-reference entry of another
// generation than the object written: PDFium reads the object all the same
// and walked the tree without end; the file is refused as damaged.
void TestLeafwork::pageTreeNamedByAnotherGeneration()
{
    const QByteArray head = "%PDF-1.4\n";
    const QByteArray first = "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    const QByteArray second = "2 0 obj\n<< /Type /Pages /Kids [2 0 R] /Count 1 >>\nendobj\n";
    const qsizetype xref = head.size() + first.size() + second.size();
    const QByteArray file = head + first + second
                            + "xref\n0 3\n0000000000 65535 f \n"
                            + QByteArray::number(head.size()).rightJustified(10, '0') + " 00000 n \n"
                            + QByteArray::number(head.size() + first.size()).rightJustified(10, '0') + " 00001 n \n"
                            + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref)
                            + "\n%%EOF\n";
    QTemporaryDir dir;
    PdfDocument doc;
    QCOMPARE(doc.load(writeTemp(dir, file)), Error::InvalidFileFormat);
    QCOMPARE(doc.pageCount(), 0);
    QCOMPARE(doc.load(dataFile("nested_outline.pdf")), Error::None);
}

void TestLeafwork::deepPageTreesAnswerQuickly_data()
{
    QTest::addColumn<int>("levels"); // nodes of the page tree above its one page
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("pages");
    // As deep as PDFium walks: it opens.
    QTest::newRow("1,024 levels") << 1024 << Error::None << 1;
    // One more, and PDFium walks on without end: refused as damaged.
    QTest::newRow("1,025 levels") << 1025 << Error::InvalidFileFormat << 0;
    QTest::newRow("2,000 levels") << 2000 << Error::InvalidFileFormat << 0;
}

// A small file whose page tree is one chain of nodes, opened in a process of
// its own: it answers within seconds, opened or refused.
void TestLeafwork::deepPageTreesAnswerQuickly()
{
    QFETCH(int, levels);
    QFETCH(Error, error);
    QFETCH(int, pages);

    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int i = 0; i < levels; ++i)
        objects << "<< /Type /Pages /Kids [" + QByteArray::number(i + 3) + " 0 R] /Count 1 >>";
    objects << "<< /Type /Page /MediaBox [0 0 200 300] >>";
    QTemporaryDir dir;
    const QString path = writeTemp(dir, pdfOf(objects));
    QVERIFY(QFileInfo(path).size() < 200 * 1024);

    QProcessEnvironment env;
    env.insert(QStringLiteral("PAPERLOOM_OPEN_PDF"), path);
    const ChildRun::Result run = ChildRun::runFunction(QStringLiteral("openAndTellPages"), env, 30000);
    qInfo() << levels << "levels answered in" << run.ms << "ms";
    QVERIFY2(run.finished, qPrintable(QStringLiteral("still busy after %1 ms").arg(run.ms)));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ChildRun::valueOf(run.output, "error").toInt(), int(error));
    QCOMPARE(ChildRun::valueOf(run.output, "pages").toInt(), pages);
    // What a 2-core machine keeps, where such a file kept the open busy
    // for minutes.
    QVERIFY2(run.ms < 5000, qPrintable(QStringLiteral("%1 ms").arg(run.ms)));
}

// The child's part of the case above; skipped in an ordinary run.
void TestLeafwork::openAndTellPages()
{
    const QString path = qEnvironmentVariable("PAPERLOOM_OPEN_PDF");
    if (path.isEmpty())
        QSKIP("run by deepPageTreesAnswerQuickly in a process of its own");
    PdfDocument doc;
    const Error error = doc.load(path);
    std::printf("error %d\npages %d\n", int(error), doc.pageCount());
    if (doc.pageCount() > 0)
        std::printf("rendered %d\n", int(!doc.render(0, QSize(40, 60)).isNull()));
    std::fflush(stdout);
}

void TestLeafwork::structureCheckedInItsOwnProcess()
{
    // The check runs once a load, in a process of its own, and its answer
    // (the outline with it) is what the document reads.
    Leafwork::Testing::resetStructureChecks();
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile("three_level_outline.pdf")), Error::None);
    QCOMPARE(Leafwork::Testing::structureChecks(), quint64(1));
    const Leafwork::Testing::StructureCheckRun run = Leafwork::Testing::lastStructureCheck();
    QVERIFY(run.answered);
    QCOMPARE(run.signal, 0);
    QVERIFY(run.peakKb > 0 && run.peakKb < 64 * 1024);
    QVERIFY(run.processorMs >= 0 && run.processorMs <= Leafwork::kStructureCheckProcessorMs);
    PdfBookmarkModel model;
    model.setDocument(&doc);
    QVERIFY(model.rowCount() > 0);
}

void TestLeafwork::checksShareTheirProcess()
{
    // A process started for one check answers the next ones: loads cost no
    // process start each.
    Leafwork::Testing::resetStructureChecks();
    const char *files[] = {kPaper, "three_level_outline.pdf", "basicapi.pdf", kPaper};
    for (const char *file : files) {
        PdfDocument doc;
        QCOMPARE(doc.load(dataFile(file)), Error::None);
        QVERIFY(Leafwork::Testing::lastStructureCheck().answered);
    }
    QCOMPARE(Leafwork::Testing::structureChecks(), quint64(std::size(files)));
    QVERIFY2(Leafwork::Testing::structureCheckProcesses() <= 1,
             qPrintable(QString::number(Leafwork::Testing::structureCheckProcesses())));
    QVERIFY(!Leafwork::Testing::idleStructureCheckProcesses().isEmpty());
}

void TestLeafwork::checkProcessGoneWhileIdle()
{
    // A process that was ended while it waited for the next check (by no
    // check of ours) has not started that check: another takes it, and
    // the file reads.
    {
        PdfDocument doc;
        QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    }
    const QList<qint64> idle = Leafwork::Testing::idleStructureCheckProcesses();
    QVERIFY(!idle.isEmpty());
    for (qint64 pid : idle)
        QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
    // Dead, not yet reaped: the next check finds it so.
    for (qint64 pid : idle) {
        siginfo_t info{};
        QCOMPARE(waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
    }
    Leafwork::Testing::resetStructureChecks();
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile("three_level_outline.pdf")), Error::None);
    QVERIFY(doc.pageCount() > 0);
    QCOMPARE(Leafwork::Testing::structureChecks(), quint64(1));
    QCOMPARE(Leafwork::Testing::structureCheckProcesses(), quint64(1));
    for (qint64 pid : Leafwork::Testing::idleStructureCheckProcesses())
        QVERIFY(!idle.contains(pid));
}

void TestLeafwork::checkPastItsBound_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("processorMs");   // 0: the check's own bound
    QTest::addColumn<qint64>("memory");      // 0: the check's own bound
    QTest::addColumn<int>("signal");         // what ends it, 0 for an exit of its own
    // qpdf builds millions of objects from this file's object stream: the
    // check runs out of its address space.
    QTest::newRow("967 bytes, past its memory") << hostileFile("objstm-deflated-twice-typo.pdf") << 0 << qint64(0) << 0;
    // The same file held to less processor time than it takes there.
    QTest::newRow("967 bytes, past its processor time")
        << hostileFile("objstm-deflated-twice-typo.pdf") << 150 << qint64(0) << SIGPROF;
    // A sound file under limits it cannot meet.
    QTest::newRow("a sound file, past its memory") << dataFile("basicapi.pdf") << 0 << qint64(1) << 0;
}

void TestLeafwork::checkPastItsBound()
{
    QFETCH(QString, file);
    QFETCH(int, processorMs);
    QFETCH(qint64, memory);
    QFETCH(int, signal);
    Leafwork::Testing::Faults faults;
    faults.structureCheckProcessorMs = processorMs;
    faults.structureCheckMemory = memory;
    Leafwork::Testing::setFaults(faults);
    Leafwork::Testing::resetStructureChecks();
    PdfDocument doc;
    QSignalSpy statuses(&doc, &PdfDocument::statusChanged);
    QCOMPARE(doc.load(file), Error::TooComplex);
    QCOMPARE(doc.status(), Status::Error);
    QCOMPARE(doc.pageCount(), 0);
    // Refused as too large or too complex to open here (no damage is
    // needed to take the check past its bounds), after one check: not run
    // again.
    QCOMPARE(Leafwork::Testing::structureChecks(), quint64(1));
    const Leafwork::Testing::StructureCheckRun run = Leafwork::Testing::lastStructureCheck();
    QVERIFY(!run.answered);
    QCOMPARE(run.signal, signal);
    if (signal == 0)
        QVERIFY(run.exitCode != 0);
    const int bound = processorMs > 0 ? processorMs : Leafwork::kStructureCheckProcessorMs;
    // As the system counts it, up to a tick of its clock past the bound.
    QVERIFY2(run.processorMs <= bound + 100, qPrintable(QString::number(run.processorMs)));
    // The document can be asked again, and it is checked again then, once.
    QCOMPARE(doc.load(file), Error::TooComplex);
    QCOMPARE(Leafwork::Testing::structureChecks(), quint64(2));
    // The check that ended leaves none behind it that cannot answer.
    Leafwork::Testing::setFaults({});
    PdfDocument sound;
    QCOMPARE(sound.load(dataFile("three_level_outline.pdf")), Error::None);
    QVERIFY(Leafwork::Testing::lastStructureCheck().answered);
}

void TestLeafwork::answerThatIsNoTree_data()
{
    QTest::addColumn<QString>("outline");  // what the stand-in answers (standinpdfcheck.cpp)
    QTest::addColumn<int>("rows");         // -1: the answer is no answer, and the file refused
    QTest::newRow("a chain, each entry listed once") << "once 12" << 12;
    // Built once for each listing, this made 2^12 - 1 rows; 22 entries made
    // four million nodes and 777 MB in the program.
    QTest::newRow("each entry listed twice as its parent's child") << "twice 12" << -1;
    QTest::newRow("the first entry listed twice at the top") << "top twice 12" << -1;
    QTest::newRow("each entry before its parent") << "reversed 12" << -1;
    QTest::newRow("two entries each the other's parent, beside the chain") << "loop 4" << -1;
    QTest::newRow("an entry its parent does not list") << "unlisted 5" << -1;
    QTest::newRow("nested deeper than the check reads") << "once 300" << -1;
}

// The check's answer is decoded as a tree whatever its process writes: the
// program builds one node for each listing of an entry, so an answer whose
// entries are not each listed once, after their parents, is no answer (the
// check that writes answers cannot write such a one; this is the layer that
// holds should it ever be wrong).
void TestLeafwork::answerThatIsNoTree()
{
    QFETCH(QString, outline);
    QFETCH(int, rows);
    qputenv("PAPERLOOM_STANDIN_OUTLINE", outline.toUtf8());
    Leafwork::Testing::Faults faults;
    faults.structureCheckHelper = QStringLiteral(PAPERLOOM_STANDIN_PDFCHECK);
    Leafwork::Testing::setFaults(faults);
    Leafwork::Testing::resetStructureChecks();
    PdfDocument doc;
    const Error loaded = doc.load(dataFile("basicapi.pdf"));
    Leafwork::Testing::setFaults({});
    qunsetenv("PAPERLOOM_STANDIN_OUTLINE");
    QCOMPARE(Leafwork::Testing::structureChecks(), quint64(1));
    if (rows < 0) {
        QCOMPARE(loaded, Error::InvalidFileFormat);
        QVERIFY(!Leafwork::Testing::lastStructureCheck().answered);
        QCOMPARE(doc.pageCount(), 0);
        return;
    }
    QCOMPARE(loaded, Error::None);
    QVERIFY(Leafwork::Testing::lastStructureCheck().answered);
    PdfBookmarkModel model;
    model.setDocument(&doc);
    const QStringList found = outlineRows(model);
    QCOMPARE(found.size(), rows);
    QCOMPARE(found.last(), u"%1 0 Level %1"_qs.arg(rows - 1));
}

void TestLeafwork::checkEndedByAFaultOfItsOwn_data()
{
    QTest::addColumn<QString>("outline");  // what the stand-in does (standinpdfcheck.cpp)
    QTest::newRow("ended by a segmentation fault") << "crash 0";
    QTest::newRow("exited as a check that failed") << "fail 0";
}

// A check that ends by a fault of its own, within its bounds, refuses the
// file as damaged: only its bounds make a file too large or too complex.
void TestLeafwork::checkEndedByAFaultOfItsOwn()
{
    QFETCH(QString, outline);
    qputenv("PAPERLOOM_STANDIN_OUTLINE", outline.toUtf8());
    Leafwork::Testing::Faults faults;
    faults.structureCheckHelper = QStringLiteral(PAPERLOOM_STANDIN_PDFCHECK);
    Leafwork::Testing::setFaults(faults);
    PdfDocument doc;
    const Error loaded = doc.load(dataFile("basicapi.pdf"));
    Leafwork::Testing::setFaults({});
    qunsetenv("PAPERLOOM_STANDIN_OUTLINE");
    QCOMPARE(loaded, Error::InvalidFileFormat);
    QVERIFY(!Leafwork::Testing::lastStructureCheck().answered);
}

void TestLeafwork::damagedCrossReferences_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Error>("error");
    QTest::addColumn<int>("pages");

    const QByteArray catalogue = "<< /Type /Catalog /Pages 2 0 R >>";
    const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>";
    const QList<QByteArray> twoPages{catalogue, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>", page, page};
    for (const bool deflated : {false, true}) {
        const char *how = deflated ? "deflated" : "plain";
        QTest::addRow("object stream, %s", how) << objectStreamPdfOf(twoPages, deflated) << Error::None << 2;
        // qpdf cannot rebuild such a cross-reference; PDFium can, and so
        // can mutool and pdftoppm.
        QTest::addRow("object stream, offsets shifted, %s", how)
            << objectStreamPdfOf(twoPages, deflated, 7) << Error::None << 2;
        QTest::addRow("object stream, offsets short, %s", how)
            << objectStreamPdfOf(twoPages, deflated, -5) << Error::None << 2;
        // The page tree holding itself stays refused, written plainly, in
        // an object stream, or through an array object of its own.
        QTest::addRow("loop in an object stream, offsets shifted, %s", how)
            << objectStreamPdfOf({catalogue, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", page}, deflated, 7)
            << Error::InvalidFileFormat << 0;
        QTest::addRow("loop through a kids array object, offsets shifted, %s", how)
            << objectStreamPdfOf({catalogue, "<< /Type /Pages /Kids 4 0 R /Count 2 >>", page, "[3 0 R 2 0 R]"},
                                 deflated, 7)
            << Error::InvalidFileFormat << 0;
    }
    QByteArray classic = pdfOf(twoPages);
    const qsizetype table = classic.indexOf("xref\n");
    classic.insert(table - 1, QByteArray(9, ' '));  // every offset after the objects is now 9 short
    QTest::newRow("table offsets off") << classic << Error::None << 2;
    QTest::newRow("no header at all")
        << objectStreamPdfOf(twoPages, true, 7).mid(9) << Error::InvalidFileFormat << 0;
    QTest::newRow("header too late")
        << QByteArray(1100, ' ') + objectStreamPdfOf(twoPages, true, 7) << Error::InvalidFileFormat << 0;
}

// A file whose cross-reference is damaged but repairable opens, as in the
// other PDF readers; what would make PDFium spin or is no PDF stays refused.
void TestLeafwork::damagedCrossReferences()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Error, error);
    QFETCH(int, pages);

    QTemporaryDir dir;
    PdfDocument doc;
    QCOMPARE(doc.load(writeTemp(dir, bytes)), error);
    QCOMPARE(doc.pageCount(), pages);
    if (pages > 0) {
        QCOMPARE(doc.pagePointSize(1), QSizeF(200, 300));
        QVERIFY(!doc.render(1, QSize(40, 60)).isNull());
        // No outline comes from a structure qpdf could not read.
        PdfBookmarkModel model;
        model.setDocument(&doc);
        QCOMPARE(model.rowCount(), 0);
    }
}

void TestLeafwork::plainText_data()
{
    QTest::addColumn<QString>("pdfium");
    QTest::addColumn<QString>("plain");

    QTest::newRow("line break") << u"end\r\nnext"_qs << u"end next"_qs;
    QTest::newRow("hyphenated") << u"Dy\x02\r\nnamic"_qs << u"Dynamic"_qs;
    // QtPdf's page text gives the same mark as U+FFFE: the word is joined
    // for speech and copies, as search joins it.
    QTest::newRow("page text hyphen mark") << u"Trace\uFFFEMonkey"_qs << u"TraceMonkey"_qs;
    QTest::newRow("page text hyphen mark before a break") << u"en\uFFFE\r\nter"_qs << u"enter"_qs;
    QTest::newRow("real hyphen at a line end") << u"just-in-\r\ntime"_qs << u"just-in- time"_qs;
    QTest::newRow("soft hyphen") << u"Dy\u00ADnamic"_qs << u"Dynamic"_qs;
    QTest::newRow("spaces collapse") << u"a  \t b\r\n\r\nc"_qs << u"a b c"_qs;
    QTest::newRow("edges") << u"  a b \r\n"_qs << u"a b"_qs;
    QTest::newRow("control") << u"a\u0001b"_qs << u"ab"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void TestLeafwork::plainText()
{
    QFETCH(QString, pdfium);
    QFETCH(QString, plain);

    QCOMPARE(PdfHelpers::plainTextOf(pdfium), plain);
    const PdfHelpers::PdfPageData data = PdfHelpers::PdfPageData::fromPdfiumText(pdfium);
    QCOMPARE(data.paragraphData().plainText(), plain);
    QCOMPARE(data.pdfiumLength(), pdfium.size());
    // Every index has a place, in order; the end maps to the end.
    int last = 0;
    for (int i = 0; i <= pdfium.size(); ++i) {
        const std::optional<int> p = data.fromPdfium(i);
        QVERIFY(p.has_value());
        QVERIFY(*p >= last && *p <= plain.size());
        last = *p;
    }
    QCOMPARE(data.fromPdfium(int(pdfium.size())), std::optional<int>(int(plain.size())));
    QVERIFY(!data.fromPdfium(-1));
    QVERIFY(!data.fromPdfium(int(pdfium.size()) + 1));
    // Each plain character comes from the PDFium character it maps back to.
    for (int k = 0; k < plain.size(); ++k) {
        const std::optional<int> i = data.toPdfium(k);
        QVERIFY(i.has_value());
        QCOMPARE(data.fromPdfium(*i), std::optional<int>(k));
        if (!plain.at(k).isSpace())
            QCOMPARE(pdfium.at(*i), plain.at(k));
    }
}

void TestLeafwork::searchText_data()
{
    QTest::addColumn<QString>("pdfium");
    QTest::addColumn<QString>("search");

    QTest::newRow("page text hyphen mark") << u"Trace\uFFFEMonkey"_qs << u"Trace\u00ADMonkey"_qs;
    QTest::newRow("hyphen mark") << u"Dy\x02namic"_qs << u"Dy\u00ADnamic"_qs;
    QTest::newRow("mark before a line break") << u"en\x02\r\nter"_qs << u"en\u00AD\u00AD\u00ADter"_qs;
    QTest::newRow("mark before a newline") << u"en\uFFFE\nter"_qs << u"en\u00AD\u00ADter"_qs;
    QTest::newRow("only the break after the mark") << u"a\uFFFE\r\n\r\nb"_qs << u"a\u00AD\u00AD\u00AD\r\nb"_qs;
    QTest::newRow("mark at the end") << u"en\uFFFE"_qs << u"en\u00AD"_qs;
    QTest::newRow("real hyphens stay") << u"just-in-\r\ntime pldi-09"_qs << u"just-in-\r\ntime pldi-09"_qs;
    QTest::newRow("plain line break stays") << u"end\r\nnext"_qs << u"end\r\nnext"_qs;
    QTest::newRow("empty") << QString() << QString();
}

// The search text keeps every index of the page text, so hits still name
// the page's characters.
void TestLeafwork::searchText()
{
    QFETCH(QString, pdfium);
    QFETCH(QString, search);

    const QString out = PdfHelpers::searchTextOf(pdfium);
    QCOMPARE(out, search);
    QCOMPARE(out.size(), pdfium.size());
}

// A word the paper hyphenates at a line end is spoken and copied whole, as
// search finds it. A highlight is kept as points on the page: made before
// the word was joined, it still covers the same characters of the page.
void TestLeafwork::wordsBrokenAtLineEndsJoined()
{
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    const int page = 1;
    const QString text = doc.pageText(page);
    const PdfHelpers::PdfPageData data = PdfHelpers::PdfPageData::fromPdfiumText(text);
    const QString plain = data.paragraphData().plainText();
    int words = 0;
    for (int mark = int(text.indexOf(QChar(0xFFFE))); mark >= 0; mark = int(text.indexOf(QChar(0xFFFE), mark + 1))) {
        int start = mark;
        while (start > 0 && text.at(start - 1).isLetter())
            --start;
        int end = mark + 1;
        while (end < text.size() && (text.at(end) == u'\r' || text.at(end) == u'\n'))
            ++end;
        const int secondHalf = end;
        while (end < text.size() && text.at(end).isLetter())
            ++end;
        if (start == mark || end == secondHalf)
            continue;
        ++words;
        const QString word = text.mid(start, mark - start) + text.mid(secondHalf, end - secondHalf);

        // Read aloud: the page's plain text.
        const int from = *data.fromPdfium(start);
        const int to = *data.fromPdfium(end);
        QCOMPARE(plain.mid(from, to - from), word);
        QCOMPARE(*data.toPdfium(from), start);

        // A highlight from the first glyph to the last: the same characters.
        const QRectF firstGlyph = doc.getSelectionAtIndex(page, start, 1).boundingRectangle();
        const QRectF lastGlyph = doc.getSelectionAtIndex(page, end - 1, 1).boundingRectangle();
        QVERIFY(!firstGlyph.isEmpty() && !lastGlyph.isEmpty());
        const PdfSelection highlight = doc.getSelection(page, firstGlyph.center(), lastGlyph.center());
        QCOMPARE(highlight.startIndex(), start);
        // The glyph under the end point closes the range; QtPdf may leave it out.
        QVERIFY(highlight.endIndex() == end || highlight.endIndex() == end - 1);
        // Copied: the word whole.
        QCOMPARE(highlight.effectiveText(), word.left(highlight.endIndex() - end + word.size()));
    }
    QVERIFY2(words >= 2, "the page breaks words at line ends");
}

void TestLeafwork::selectionRoundTrip_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("page");

    QTest::newRow("paper p1") << dataFile(kPaper) << 0;
    QTest::newRow("paper p7") << dataFile(kPaper) << 6;
    QTest::newRow("vertical") << dataFile("vertical.pdf") << 0;
}

void TestLeafwork::selectionRoundTrip()
{
    QFETCH(QString, file);
    QFETCH(int, page);

    PdfDocument doc;
    QCOMPARE(doc.load(file), Error::None);
    const PdfSelection all = doc.getAllText(page);
    const QString text = doc.pageText(page);
    QVERIFY(all.isValid());
    QCOMPARE(all.text(), text);
    QCOMPARE(all.startIndex(), 0);
    QCOMPARE(all.endIndex(), text.size());

    const PdfHelpers::PdfPageData data = PdfHelpers::PdfPageData::fromPdfiumText(text);
    const QString plain = data.paragraphData().plainText();
    const int n = int(text.size());
    for (int k = 0; k < 6; ++k) {
        const int start = k * n / 7;
        const int length = std::max(2, n / 23);
        const PdfSelection sel = doc.getSelectionAtIndex(page, start, length);
        QVERIFY(sel.isValid());
        QCOMPARE(sel.startIndex(), start);
        QCOMPARE(sel.endIndex(), start + length);
        QCOMPARE(sel.text(), text.mid(start, length));
        QVERIFY(all.boundingRectangle().adjusted(-1, -1, 1, 1).contains(sel.boundingRectangle()));
        QCOMPARE(unite(sel.bounds()).toAlignedRect(), sel.boundingRectangle().toAlignedRect());

        // PDFium indices -> plain text cut == the selection's own reading.
        const int s = *data.fromPdfium(sel.startIndex());
        const int e = *data.fromPdfium(sel.endIndex());
        QCOMPARE(plain.mid(s, e - s).trimmed(), sel.effectiveText());

        // Points on the selection's first and last glyphs select it again.
        const QRectF firstGlyph = doc.getSelectionAtIndex(page, start, 1).boundingRectangle();
        const QRectF lastGlyph =
            doc.getSelectionAtIndex(page, start + length - 1, 1).boundingRectangle();
        if (firstGlyph.isEmpty() || lastGlyph.isEmpty())
            continue;  // a generated character has no glyph to point at
        const PdfSelection again = doc.getSelection(page, firstGlyph.center(), lastGlyph.center());
        // The glyph under the end point closes the range; QtPdf may leave it out.
        QCOMPARE(again.startIndex(), start);
        QVERIFY2(again.endIndex() == start + length || again.endIndex() == start + length - 1,
                 qPrintable(QString::number(again.endIndex())));
    }
}

void TestLeafwork::offsetForLocation()
{
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    const QString text = doc.pageText(0);
    for (int index : {0, 7, 60, 71, 400, 1500, int(text.size()) - 2}) {
        const PdfSelection glyph = doc.getSelectionAtIndex(0, index, 1);
        if (!glyph.isValid())
            continue;
        QCOMPARE(doc.getOffsetForLocation(0, glyph.boundingRectangle().center()), index);
    }
    // Above all text, and "no place": the first character.
    QCOMPARE(doc.getOffsetForLocation(0, QPointF(0, 0)), 0);
    QCOMPARE(doc.getOffsetForLocation(0, QPointF(-1, -1)), 0);
    // Left of a line: that line's first character.
    const QRectF languages = doc.getSelectionAtIndex(0, 58, 9).boundingRectangle();
    QCOMPARE(text.mid(58, 9), u"Languages"_qs);
    QCOMPARE(doc.getOffsetForLocation(0, QPointF(20, languages.center().y())), 58);
    // Below all text: nothing.
    QCOMPARE(doc.getOffsetForLocation(0, QPointF(300, 791)), -1);
    QCOMPARE(doc.getOffsetForLocation(99, QPointF(10, 10)), -1);
}

void TestLeafwork::textBoundsAndPlainTextRects()
{
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    const QString text = doc.pageText(0);
    QCOMPARE(text.mid(0, 11), u"Trace-based"_qs);

    const QList<QList<QRectF>> bounds =
        doc.textBounds(0, {{0, 10}, {58, 66}, {9000, 9010}, {5, 4}});
    QCOMPARE(bounds.size(), 4);
    QCOMPARE(bounds.at(0), doc.getSelectionAtIndex(0, 0, 11).bounds());
    QCOMPARE(bounds.at(1), doc.getSelectionAtIndex(0, 58, 9).bounds());
    QVERIFY(bounds.at(2).isEmpty());
    QVERIFY(bounds.at(3).isEmpty());

    // "Languages" in plain text sits after "Dynamic " (the CR LF became one space).
    const PdfHelpers::PdfPageData data = doc.getSentencesSelectionsByOffset(0, u"en"_qs);
    const QString plain = data.paragraphData().plainText();
    const int at = int(plain.indexOf(u"Dynamic Languages"_qs)) + 8;
    QCOMPARE(data.toPdfium(at), std::optional<int>(58));
    const std::pair<int, int> word{at, at + 8};
    auto rects = doc.getRectsForPlainTextOffsets(0, {word, {-5, 2}}, data);
    QCOMPARE(rects.size(), 2);
    QCOMPARE(rects.value(word), bounds.at(1));
    QVERIFY(rects.value({-5, 2}).isEmpty());
    // Without page data the page's own mapping is used.
    rects = doc.getRectsForPlainTextOffsets(0, {word}, PdfHelpers::PdfPageData());
    QCOMPARE(rects.value(word), bounds.at(1));
}

void TestLeafwork::textBoundsFindsEachTextOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("pages");  // how many pages to check, from the first
    QTest::addColumn<bool>("oneFindEach");

    // Words in any case: one find per distinct text.
    QTest::newRow("paper, words")
        << dataFile(kPaper) << QStringList{u"TraceMonkey"_qs, u"trace"_qs, u"The"_qs, u"code"_qs} << 2
        << true;
    QTest::newRow("outline") << dataFile("nested_outline.pdf")
                             << QStringList{u"e"_qs, u"the"_qs, u"topic"_qs, u"section"_qs, u"1."_qs} << 9 << true;
    // Phrases: the find also takes a line end between the words, so a page
    // where the counts differ answers those ranges one by one.
    QTest::newRow("paper, phrases")
        << dataFile(kPaper) << QStringList{u"of the"_qs, u"trace tree"_qs, u"type-"_qs} << 2 << false;
}

// Ranges that share a text are answered from one find of that text on the
// page, with exactly the rectangles of a selection per range; answered
// ranges cost nothing the next time.
void TestLeafwork::textBoundsFindsEachTextOnce()
{
    QFETCH(QString, file);
    QFETCH(QStringList, words);
    QFETCH(int, pages);
    QFETCH(bool, oneFindEach);

    PdfDocument doc;
    PdfDocument reference;
    QCOMPARE(doc.load(file), Error::None);
    QCOMPARE(reference.load(file), Error::None);
    QVERIFY(doc.pageCount() >= pages);
    int checked = 0;
    for (int page = 0; page < pages; ++page) {
        const QString text = doc.pageText(page);
        QList<std::pair<int, int>> ranges;
        QSet<QString> texts;
        for (const QString &word : std::as_const(words)) {
            for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
                 at = text.indexOf(word, at + word.size(), Qt::CaseInsensitive)) {
                ranges.append({int(at), int(at + word.size() - 1)});
                texts.insert(word.toLower());
            }
        }
        // The same range twice, and ranges the page cannot answer.
        if (!ranges.isEmpty())
            ranges.append(ranges.first());
        ranges.append({int(text.size()) - 2, int(text.size()) + 5});
        ranges.append({int(text.size()), int(text.size()) + 3});
        ranges.append({4, 3});

        Leafwork::Testing::resetPageTextLoads();
        const QList<QList<QRectF>> bounds = doc.textBounds(page, ranges);
        // One load per distinct text, and one for the range that runs past
        // the end of the page.
        if (oneFindEach)
            QCOMPARE(Leafwork::Testing::pageTextLoads(), quint64(texts.size() + 1));
        else
            QVERIFY(Leafwork::Testing::pageTextLoads() <= quint64(texts.size() + ranges.size()));
        QCOMPARE(bounds.size(), ranges.size());
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            const auto [first, last] = ranges.at(i);
            const QList<QRectF> expected =
                reference.getSelectionAtIndex(page, first, last - first + 1).bounds();
            QVERIFY2(bounds.at(i) == expected,
                     qPrintable(u"page %1 range %2-%3 \"%4\""_qs.arg(page).arg(first).arg(last).arg(
                         text.mid(first, last - first + 1))));
            checked += expected.isEmpty() ? 0 : 1;
        }

        Leafwork::Testing::resetPageTextLoads();
        QCOMPARE(doc.textBounds(page, ranges), bounds);
        QCOMPARE(Leafwork::Testing::pageTextLoads(), quint64(0));
    }
    QVERIFY(checked > 20);
}

void TestLeafwork::sentences()
{
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    const PdfHelpers::PdfPageData data = doc.getSentencesSelectionsByOffset(1, u"en"_qs);
    const QString plain = data.paragraphData().plainText();
    const QList<int> starts = data.paragraphData().sentenceOffsets();
    QVERIFY(starts.size() > 20);
    QVERIFY(std::is_sorted(starts.begin(), starts.end()));
    QCOMPARE(data.sentenceSelections.keys(), starts);
    QCOMPARE(data.sentenceRects.keys(), starts);
    for (int s : starts) {
        const PdfSelection sel = data.sentenceSelections.value(s);
        QCOMPARE(data.fromPdfium(sel.startIndex()), std::optional<int>(s));
        QCOMPARE(data.sentenceRects.value(s), sel.bounds());
    }
    // No sentence starts after "e.g." or in the middle of a number.
    for (int s : starts)
        QVERIFY2(!plain.left(s).endsWith(u"e.g. "_qs) && !plain.left(s).endsWith(u"i.e. "_qs),
                 qPrintable(plain.mid(s, 30)));
}

void TestLeafwork::injectedFaults()
{
    Leafwork::Testing::setFaults({.nullRender = false, .loadError = int(Error::Unknown)});
    PdfDocument failing;
    QSignalSpy spy(&failing, &PdfDocument::statusChanged);
    QCOMPARE(failing.load(dataFile(kPaper)), Error::Unknown);
    QCOMPARE(failing.status(), Status::Error);
    QCOMPARE(spy.size(), 2);

    Leafwork::Testing::setFaults({.nullRender = true});
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    QVERIFY(doc.render(0, QSize(100, 100)).isNull());
    QVERIFY(doc.renderTile(0, QSize(100, 100), QRect(0, 0, 10, 10)).isNull());
    QCOMPARE(doc.error(), Error::Unknown);
    QCOMPARE(doc.status(), Status::Ready);

    Leafwork::Testing::setFaults({.pageTextDelayMs = 150});
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!doc.pageText(2).isEmpty());
    QVERIFY(timer.elapsed() >= 150);
    timer.restart();
    QVERIFY(!doc.pageText(2).isEmpty());  // the page's text is kept
    QVERIFY(timer.elapsed() < 150);
}

// QML reads these values through their meta-objects, under these names.
void TestLeafwork::valuesAsQmlSeesThem()
{
    PdfDocument doc;
    QCOMPARE(doc.load(dataFile(kPaper)), Error::None);
    const PdfSelection sel = doc.getSelectionAtIndex(0, 0, 11);
    const QMetaObject &mo = PdfSelection::staticMetaObject;
    auto read = [&](const char *name) {
        const int i = mo.indexOfProperty(name);
        return i < 0 ? QVariant() : mo.property(i).readOnGadget(&sel);
    };
    QCOMPARE(read("valid").toBool(), true);
    QCOMPARE(read("startIndex").toInt(), 0);
    QCOMPARE(read("endIndex").toInt(), 11);
    QCOMPARE(read("text").toString(), u"Trace-based"_qs);
    QCOMPARE(read("bounds").value<QList<QRectF>>(), sel.bounds());
    QCOMPARE(read("boundingRect").toRectF(), sel.boundingRectangle());
    QCOMPARE(read("boundingRectangle").toRectF(), sel.boundingRectangle());
    QCOMPARE(QMetaType::fromType<PdfSelection>().name(), "PdfSelection");
    QCOMPARE(QMetaType::fromType<PdfHelpers::PdfPageData>().name(), "PdfHelpers::PdfPageData");

    const PdfHelpers::PdfPageData data = doc.getSentencesSelectionsByOffset(0, u"en"_qs);
    const QMetaObject &pd = PdfHelpers::PdfPageData::staticMetaObject;
    const QVariant paragraph = pd.property(pd.indexOfProperty("paragraphData")).readOnGadget(&data);
    const auto para = paragraph.value<ParagraphData>();
    QVERIFY(para.plainText().startsWith(u"Trace-based Just-in-Time"_qs));
    QCOMPARE(para.sentenceOffsets(), data.paragraphData().sentenceOffsets());
}

QTEST_GUILESS_MAIN(TestLeafwork)
#include "tst_leafwork.moc"
