// What one book can make the program and its web processes hold, with the
// real reader page, book scheme and book model: a small book whose chapter
// pulls in many style sheets and pictures, each under its own bound, read in
// a process of its own while this one watches the memory of that process and
// of the engine's helpers it starts; and how long a chapter nested deeply
// behind the ways a document can hide its nesting takes to be answered.

#include "../../app/AppStorage/rawzip.h"
#include "../../childrun.h"
#include "../../onebitpng.h"
#include "../../processtree.h"
#include "readerpagehost.h"

#include "bookschemehandler.h"
#include "epubstore.h"
#include "readerchromiumflags.h"
#include "layersout.h"
#include "readerlayers.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QtTest>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <QtWidgets/QApplication>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(EpubReaderPlugin)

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
    void deeplyNestedChapter_data();
    void deeplyNestedChapter();
    void readChaptersAndTell();

private:
    // A PNG of one bit a pixel, 20,000 by 20,000: some 60 KB that the
    // engine decodes to 1.6 GB. Made once.
    static const QByteArray &hugeOneBitPng()
    {
        static const QByteArray png = OneBitPng::png(20000, 20000);
        return png;
    }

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
    // deflated to little, and `hugePngs` pictures of 20,000 by 20,000 that
    // pack to less; its second chapter is a plain one.
    static QByteArray book(int styleSheets, qint64 styleBytes, int pictures, qint64 pictureBytes, int hugePngs)
    {
        QByteArray manifest;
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
        // Pictures the engine decodes, which pack to little: black bitmaps
        // of 32-bit pixels, all alike (deflated once).
        const qint64 width = 4096;
        const qint64 height = pictureBytes / (4 * width);
        const RawZip::RawEntry picture =
            pictures > 0 ? RawZip::deflated(QByteArray(), bitmapHeader(width, height), height,
                                            [width](qint64) { return QByteArray(4 * width, '\0'); }, QByteArray())
                         : RawZip::RawEntry();
        for (int i = 0; i < pictures; ++i) {
            const QByteArray name = "p" + QByteArray::number(i) + ".bmp";
            manifest += "<item id=\"p" + QByteArray::number(i) + "\" href=\"" + name + "\" media-type=\"image/bmp\"/>";
            images += "<img src=\"" + name + "\" alt=\"\"/>";
            entries << picture;
            entries.last().name = "OEBPS/" + name;
        }
        for (int i = 0; i < hugePngs; ++i) {
            const QByteArray name = "h" + QByteArray::number(i) + ".png";
            manifest += "<item id=\"h" + QByteArray::number(i) + "\" href=\"" + name + "\" media-type=\"image/png\"/>";
            images += "<img src=\"" + name + "\" alt=\"\" style=\"width: 200px\"/>";
            entries << RawZip::stored("OEBPS/" + name, hugeOneBitPng());
        }
        return bookOf(manifest, chapterHead + links + "</head><body><p id=\"one\">The heavy chapter.</p>" + images
                                    + "</body></html>",
                      "application/xhtml+xml", entries);
    }

    // A book of two chapters: the first of `first`, of `mediaType`, the second
    // a plain one; with `manifest` items and `entries` besides.
    static QByteArray bookOf(const QByteArray &manifestItems, const QByteArray &first, const QByteArray &mediaType,
                             const QList<RawZip::RawEntry> &entries)
    {
        const QByteArray manifest = "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"" + mediaType + "\"/>"
                                    "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
                                    + manifestItems;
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
            RawZip::deflated("OEBPS/c1.xhtml", first, 0, [](qint64) { return QByteArray(); }, QByteArray()),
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
    QTest::addColumn<int>("hugePngs");
    QTest::addColumn<bool>("refused");
    const qint64 mib = qint64(1) << 20;
    // Each under the bound of one file; together they took the program and
    // its web processes to 6.75 GB, and the chapter never showed.
    QTest::newRow("16 style sheets of 31 MiB") << 16 << 31 * mib << 0 << qint64(0) << 0 << true;
    QTest::newRow("16 pictures of 62 MiB") << 0 << qint64(0) << 16 << 62 * mib << 0 << true;
    QTest::newRow("16 style sheets of 31 MiB and 16 pictures of 62 MiB")
        << 16 << 31 * mib << 16 << 62 * mib << 0 << true;
    // Every picture was inflated before it was counted: the program itself
    // took 3.1 GB, although the chapter was then refused.
    QTest::newRow("48 pictures of 62 MiB") << 0 << qint64(0) << 48 << 62 * mib << 0 << true;
    // 60 KB each, 1.6 GB each once the engine decodes them.
    QTest::newRow("4 one-bit pictures of 20,000 by 20,000") << 0 << qint64(0) << 0 << qint64(0) << 4 << true;
    // What books hold is served whole.
    QTest::newRow("4 style sheets and 4 pictures of a book") << 4 << 200 * 1024LL << 4 << 2 * mib << 0 << false;
}

void TestBookBudget::manyLargeFilesOfOneChapter()
{
    QFETCH(int, styleSheets);
    QFETCH(qint64, styleBytes);
    QFETCH(int, pictures);
    QFETCH(qint64, pictureBytes);
    QFETCH(int, hugePngs);
    QFETCH(bool, refused);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heavy.epub"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(book(styleSheets, styleBytes, pictures, pictureBytes, hugePngs)) > 0);
    }
    QVERIFY(QFileInfo(path).size() < 4 * 1024 * 1024);

    // The child's memory and that of the engine's helpers it starts; past
    // twice the bound the child is ended.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PAPERLOOM_HEAVY_BOOK"), path);
    const ChildRun::WatchedResult run =
        ChildRun::runWatched(QStringLiteral("readChaptersAndTell"), env, 240000, qint64(2) << 30);
    const qint64 peakMb = run.peakBytes / (1 << 20);
    const qint64 ownPeakMb = run.ownPeakBytes / (1 << 20);
    qInfo().noquote() << "peak resident memory of the program and its web processes:" << peakMb
                      << "MB, of the program alone:" << ownPeakMb << "MB, in" << run.ms << "ms";
    QVERIFY2(run.finished, qPrintable(QStringLiteral("still reading after %1 ms").arg(run.ms)));
    QVERIFY2(peakMb < 1024, qPrintable(QStringLiteral("peak %1 MB").arg(peakMb)));
    // What is refused is refused before it is inflated: the program holds
    // at most the few entries it serves.
    QVERIFY2(ownPeakMb < 512, qPrintable(QStringLiteral("the program's own peak %1 MB").arg(ownPeakMb)));
    if (run.exitCode != 0)
        qInfo().noquote() << "the child said:\n" << run.output.right(6000) << "\n" << run.errors.right(6000);
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.peakBytes > 0);
    // The heavy chapter shows, or is refused with a notice the reader sees;
    // either way the rest of the book shows.
    QCOMPARE(ChildRun::valueOf(run.output, "refused").toInt(), int(refused));
    QCOMPARE(ChildRun::valueOf(run.output, "first"),
             refused ? QByteArray("This chapter is too large to show.") : QByteArray("The heavy chapter."));
    QCOMPARE(ChildRun::valueOf(run.output, "second"), QByteArray("The rest of the book."));
}

void TestBookBudget::deeplyNestedChapter_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<qint64>("bookBytes");
    QTest::addColumn<int>("seconds");
    const QByteArray notice = "This chapter is too large to show.";
    const QByteArray deep = QByteArray("<div>").repeated(200000);
    // Each hid the nesting from the depth scan: 200,000 levels cost minutes
    // of the chapter read, and the view never showed the chapter.
    QTest::newRow("comment closed at once") << "<!-->" + deep << notice << qint64(16 << 10) << 30;
    QTest::newRow("quote in an attribute's name") << "<p a'>" + deep << notice << qint64(16 << 10) << 30;
    QTest::newRow("title inside a drawing") << "<svg><title>" + deep << notice << qint64(16 << 10) << 30;
    // HTML's tree building nests these by repetition, where counting tags
    // saw four levels: 191 s of the chapter read, 3.5 minutes before the
    // view was ready; and 35.9 s and 6.9 GB.
    QTest::newRow("<p><div> 200,000 times") << QByteArray("<p><div>").repeated(200000) << notice << qint64(4 << 10)
                                            << 30;
    QTest::newRow("<math><span></math> 30,000 times") << QByteArray("<math><span></math>").repeated(30000) << notice
                                                      << qint64(3 << 10) << 30;
    // The chapter-text parser closes nothing in a drawing for an end tag
    // right after a dropped "</>"; and a "<" of text before an end tag the
    // program leaves out for that parser once made a tag of what followed,
    // so that it parsed 200,000 levels the scan had read as text.
    QTest::newRow("<svg><p<div></></svg> 100,000 times")
        << QByteArray("<svg><p<div></></svg>").repeated(100000) << notice << qint64(8 << 10) << 30;
    QTest::newRow("<</x>div> 200,000 times") << QByteArray("<</x>div>").repeated(200000) << QByteArray("Deep")
                                             << qint64(8 << 10) << 30;
    // Within the bound, but each of three million stray end tags was kept
    // by the chapter-text parser as an error with a copy of the 250 levels
    // open: 6.1 GB for the chapter read; and the engine's parser walked the
    // 250 levels for each of them (37 s of its renderer on an idle machine,
    // over 100 s on two busy processors). It is read in tens of MB and
    // seconds.
    QTest::newRow("3,000,000 stray end tags inside 250 levels")
        << QByteArray("<span>").repeated(250) + "The stray end tags." + QByteArray("</x>").repeated(3000000)
        << QByteArray("Deep") << qint64(14 << 10) << 30;
    // End tags of a name the chapter-text parser knows are read by it, and
    // ignored only once it has found no such element open: it is the
    // parser's own keeping of no errors that holds these in tens of MB (kept,
    // they take gigabytes).
    QTest::newRow("500,000 stray </div> inside 250 levels")
        << QByteArray("<span>").repeated(250) + "The stray end tags." + QByteArray("</div>").repeated(500000)
        << QByteArray("Deep") << qint64(8 << 10) << 90;
}

// A chapter of a few kilobytes that HTML's parsers nest deeply or read with
// a cost out of all proportion, in the real reader page: answered in
// seconds (refused with the notice in its place, or read) with the program
// holding tens of MB more for it, not gigabytes, and the rest of the book
// read.
void TestBookBudget::deeplyNestedChapter()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, first);
    QFETCH(qint64, bookBytes);
    QFETCH(int, seconds);
    const QByteArray chapter =
        "<!DOCTYPE html>\n<html><head><title>t</title></head><body><p>Deep</p>" + body + "x</body></html>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.epub"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(bookOf(QByteArray(), chapter, "text/html", {})) > 0);
    }
    qInfo() << "the book is" << QFileInfo(path).size() << "bytes";
    QVERIFY(QFileInfo(path).size() < bookBytes);

    QProcessEnvironment env;
    env.insert(QStringLiteral("PAPERLOOM_HEAVY_BOOK"), path);
    // The bound is on the processor time the program and its web processes
    // took, which a machine busy with other work does not lengthen as it does
    // the wall time (the renderer's 40 s of parsing three million stray end
    // tags, when it was given them, took 70 to 115 s). The child is waited
    // for four times the bound.
    const ChildRun::WatchedResult run = ChildRun::runWatched(QStringLiteral("readChaptersAndTell"), env,
                                                             std::max(150, 4 * seconds) * 1000, qint64(2) << 30);
    const qint64 grownMb = (run.ownPeakBytes - ChildRun::valueOf(run.output, "opened").toLongLong()) / (1 << 20);
    qInfo().noquote() << "answered in" << run.ms << "ms," << run.busyMs << "ms of processor time; the program grew by"
                      << grownMb << "MB, its peak with its web processes" << run.peakBytes / (1 << 20) << "MB";
    if (!run.finished || run.exitCode != 0)
        qInfo().noquote() << "the child said:\n" << run.output.right(6000) << "\n" << run.errors.right(6000);
    QVERIFY2(run.finished, qPrintable(QStringLiteral("still reading after %1 ms").arg(run.ms)));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(ChildRun::valueOf(run.output, "first"), first);
    QCOMPARE(ChildRun::valueOf(run.output, "second"), QByteArray("The rest of the book."));
    QVERIFY2(run.busyMs < seconds * 1000,
             qPrintable(QStringLiteral("answered after %1 ms of processor time").arg(run.busyMs)));
    QVERIFY2(grownMb < 100, qPrintable(QStringLiteral("the program grew by %1 MB").arg(grownMb)));
}

// The child's part of the cases above; skipped in an ordinary run.
void TestBookBudget::readChaptersAndTell()
{
    const QString path = qEnvironmentVariable("PAPERLOOM_HEAVY_BOOK");
    if (path.isEmpty())
        QSKIP("run by the cases above in a process of its own");
    ReaderPageHost host(31);
    BookSchemeHandler *handler = EpubStore::instance()->bookSchemeHandler();
    // The book's model as the view has it, answering the book scheme
    // itself.
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImportPath(qEnvironmentVariable("PAPERLOOM_QML_IMPORT_DIR"));
    QQmlComponent component(&engine);
    component.setData("import EpubReader\nBookData { toc: null }", QUrl());
    auto *bookData = qobject_cast<EpubDataModel *>(component.create());
    QVERIFY2(bookData, qPrintable(component.errorString()));
    int refusals = 0;
    connect(handler, &BookSchemeHandler::chapterRefused, this, [&](int id, const QUrl &, const QString &chapterPath) {
        if (id == 31 && chapterPath == QLatin1String("OEBPS/c1.xhtml"))
            ++refusals;
    });
    QVERIFY(host.openBook(path, bookData));
    QVERIFY(host.loadPage());
    // What the program holds before a chapter is read.
    std::printf("opened %lld\n", static_cast<long long>(ProcessTree::ownResidentMemory(QCoreApplication::applicationPid())));
    std::fflush(stdout);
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
    ReaderLayers::takeOutForTests(layersOutOfTheEnvironment());
    return runReaderPageTest<TestBookBudget>(argc, argv);
}

#include "tst_bookbudget.moc"
