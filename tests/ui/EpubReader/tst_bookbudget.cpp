// What one book can make the program and its web processes hold, with the
// real reader page, book scheme and book model: a small book whose chapter
// pulls in many style sheets and pictures, each under its own bound, read in
// a process of its own while this one watches the memory of that process and
// of the engine's helpers it starts.

#include "../../app/AppStorage/rawzip.h"
#include "../../childrun.h"
#include "../../processtree.h"
#include "readerpagehost.h"

#include "bookschemehandler.h"
#include "epubstore.h"
#include "readerchromiumflags.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

const QByteArray chapterHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                               "<head><title>t</title>";

} // namespace

class TestBookBudget : public QObject
{
    Q_OBJECT

private slots:
    void manyLargeFilesOfOneChapter_data();
    void manyLargeFilesOfOneChapter();
    void readChaptersAndTell();

private:
    // The headers of a bottom-up bitmap of 32-bit pixels, without colour
    // table or compression.
    static QByteArray bitmapHeader(qint64 width, qint64 height)
    {
        QByteArray header;
        const auto put = [&header](quint32 value, int bytes) {
            for (int i = 0; i < bytes; ++i)
                header += char((value >> (8 * i)) & 0xff);
        };
        const quint32 pixels = quint32(4 * width * height);
        header += "BM";
        put(54 + pixels, 4);
        put(0, 4);
        put(54, 4);
        put(40, 4);
        put(quint32(width), 4);
        put(quint32(height), 4);
        put(1, 2);
        put(32, 2);
        put(0, 4);
        put(pixels, 4);
        put(2835, 4);
        put(2835, 4);
        put(0, 4);
        put(0, 4);
        return header;
    }

    // A book whose first chapter links `styleSheets` style sheets of
    // `styleBytes` and shows `pictures` pictures of `pictureBytes`, each
    // deflated to little; its second chapter is a plain one.
    static QByteArray book(int styleSheets, qint64 styleBytes, int pictures, qint64 pictureBytes)
    {
        QByteArray manifest = "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
                              "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>";
        QByteArray links, images;
        QList<RawZip::RawEntry> entries;
        for (int i = 0; i < styleSheets; ++i) {
            const QByteArray name = "s" + QByteArray::number(i) + ".css";
            manifest += "<item id=\"s" + QByteArray::number(i) + "\" href=\"" + name + "\" media-type=\"text/css\"/>";
            links += "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + name + "\"/>";
            const QByteArray rule = ".r" + QByteArray::number(i) + " p { color: rgb(1, 2, 3); margin: 1px; }\n";
            entries << RawZip::deflated("OEBPS/" + name, QByteArray(), styleBytes / rule.size(),
                                        [rule](qint64) { return rule; }, QByteArray());
        }
        for (int i = 0; i < pictures; ++i) {
            // Pictures the engine decodes, which pack to little: black
            // bitmaps of 32-bit pixels.
            const QByteArray name = "p" + QByteArray::number(i) + ".bmp";
            manifest += "<item id=\"p" + QByteArray::number(i) + "\" href=\"" + name + "\" media-type=\"image/bmp\"/>";
            images += "<img src=\"" + name + "\" alt=\"\"/>";
            const qint64 width = 4096;
            const qint64 height = pictureBytes / (4 * width);
            entries << RawZip::deflated("OEBPS/" + name, bitmapHeader(width, height), height,
                                        [width](qint64) { return QByteArray(4 * width, '\0'); }, QByteArray());
        }
        QList<RawZip::RawEntry> all{
            RawZip::stored("mimetype", "application/epub+zip"),
            RawZip::stored("META-INF/container.xml",
                           "<?xml version=\"1.0\"?><container version=\"1.0\" "
                           "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
                           "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
                           "</rootfiles></container>"),
            RawZip::stored("OEBPS/content.opf",
                           "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Heavy</dc:title>"
                           "<dc:language>en</dc:language></metadata><manifest>"
                               + manifest
                               + "</manifest><spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine></package>"),
            RawZip::stored("OEBPS/c1.xhtml",
                           chapterHead + links + "</head><body><p id=\"one\">The heavy chapter.</p>" + images
                               + "</body></html>"),
            RawZip::stored("OEBPS/c2.xhtml",
                           chapterHead + "</head><body><p id=\"two\">The rest of the book.</p></body></html>")};
        return RawZip::zipOf(all + entries);
    }
};

void TestBookBudget::manyLargeFilesOfOneChapter_data()
{
    QTest::addColumn<int>("styleSheets");
    QTest::addColumn<qint64>("styleBytes");
    QTest::addColumn<int>("pictures");
    QTest::addColumn<qint64>("pictureBytes");
    QTest::addColumn<bool>("refused");
    const qint64 mib = qint64(1) << 20;
    // Each under the bound of one file; together they took the program and
    // its web processes to 6.75 GB, and the chapter never showed.
    QTest::newRow("16 style sheets of 31 MiB") << 16 << 31 * mib << 0 << qint64(0) << true;
    QTest::newRow("16 pictures of 62 MiB") << 0 << qint64(0) << 16 << 62 * mib << true;
    QTest::newRow("16 style sheets of 31 MiB and 16 pictures of 62 MiB") << 16 << 31 * mib << 16 << 62 * mib << true;
    // What books hold is served whole.
    QTest::newRow("4 style sheets and 4 pictures of a book") << 4 << 200 * 1024LL << 4 << 2 * mib << false;
}

void TestBookBudget::manyLargeFilesOfOneChapter()
{
    QFETCH(int, styleSheets);
    QFETCH(qint64, styleBytes);
    QFETCH(int, pictures);
    QFETCH(qint64, pictureBytes);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heavy.epub"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(book(styleSheets, styleBytes, pictures, pictureBytes)) > 0);
    }
    QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);

    // The child's memory and that of the engine's helpers it starts; past
    // twice the bound the child is ended.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PAPERLOOM_HEAVY_BOOK"), path);
    const ChildRun::WatchedResult run =
        ChildRun::runWatched(QStringLiteral("readChaptersAndTell"), env, 240000, qint64(2) << 30);
    const qint64 peak = run.peakBytes;

    const qint64 peakMb = peak / (1 << 20);
    qInfo().noquote() << "peak resident memory of the program and its web processes:" << peakMb << "MB, in"
                      << run.ms << "ms";
    QVERIFY2(run.finished, qPrintable(QStringLiteral("still reading after %1 ms").arg(run.ms)));
    QVERIFY2(peakMb < 1024, qPrintable(QStringLiteral("peak %1 MB").arg(peakMb)));
    if (run.exitCode != 0)
        qInfo().noquote() << "the child said:\n" << run.output.right(6000) << "\n" << run.errors.right(6000);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(peak > 0);
    // The heavy chapter shows, or is refused with a notice the reader sees;
    // either way the rest of the book shows.
    QCOMPARE(ChildRun::valueOf(run.output, "refused").toInt(), int(refused));
    QCOMPARE(ChildRun::valueOf(run.output, "first"),
             refused ? QByteArray("This chapter is too large to show.") : QByteArray("The heavy chapter."));
    QCOMPARE(ChildRun::valueOf(run.output, "second"), QByteArray("The rest of the book."));
}

// The child's part of the case above; skipped in an ordinary run.
void TestBookBudget::readChaptersAndTell()
{
    const QString path = qEnvironmentVariable("PAPERLOOM_HEAVY_BOOK");
    if (path.isEmpty())
        QSKIP("run by manyLargeFilesOfOneChapter in a process of its own");
    ReaderPageHost host(31);
    BookSchemeHandler *handler = EpubStore::instance()->bookSchemeHandler();
    int refusals = 0;
    connect(handler, &BookSchemeHandler::chapterRefused, this, [&](int id, const QUrl &, const QString &chapterPath) {
        if (id == 31 && chapterPath == QLatin1String("OEBPS/c1.xhtml"))
            ++refusals;
    });
    QVERIFY(host.openBook(path));
    QVERIFY(host.loadPage());
    // As the view does: the scheme is told of each chapter's page it loads,
    // and of the pages it holds.
    const auto load = [&](int index) {
        handler->chapterLoading(31, QUrl(host.chapterUrl(index)));
        return host.loadChapter(index);
    };
    // The heavy chapter: shown, or refused while it loads.
    load(0);
    QVERIFY(QTest::qWaitFor([&] { return host.isSized(0) || refusals > 0; }, 120000));
    // Its files all answered, one way or the other.
    QVERIFY(QTest::qWaitFor([&] { return handler->pendingJobCount() == 0; }, 120000));
    if (refusals > 0) {
        // Loaded again, as the view does once it is told: the notice.
        QVERIFY(host.removeChapter(0));
        handler->chaptersHeld(31, {});
        QVERIFY(load(0));
    }
    const QString first = host.runInChapter(0, QStringLiteral("document.body.innerText.trim()")).toString();
    QVERIFY(load(1));
    const QString second = host.runInChapter(1, QStringLiteral("document.body.innerText.trim()")).toString();
    std::printf("refused %d\nfirst %s\nsecond %s\n", int(refusals > 0), qPrintable(first), qPrintable(second));
    std::fflush(stdout);
}

int main(int argc, char **argv)
{
    return runReaderPageTest<TestBookBudget>(argc, argv);
}

#include "tst_bookbudget.moc"
