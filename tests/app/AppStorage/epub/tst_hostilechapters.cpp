#include "../../../childrun.h"
#include "AppStorage/epub/epubutils.h"
#include "AppStorage/epub/readerlayers.h"
#include "epubtestbooks.h"
#include "models/epubdatamodel.h"
#include "rawzip.h"

#include <QtTest/QtTest>

#include <cstdio>
#include <functional>
#include <tuple>

// Small books whose one hostile chapter the chapter-text parser would read
// as far deeper or far larger than the depth scan before it counts, opened
// as the program opens a book (the model: its package, its first page, its
// statistics counted on their thread while that page is shown, then the
// rest of its chapters) in a process of its own. The process ends of its
// own accord, the hostile chapter is the reader's notice and counts no
// characters, the other chapters read as they are, and the process holds
// no more than some tens of megabytes beyond where it began.
class TestHostileChapters : public QObject
{
    Q_OBJECT

    using Body = std::function<RawZip::RawEntry(const QByteArray &name)>;

    static QByteArray plainChapter(const QByteArray &text)
    {
        return EpubTest::chapter("Plain", "<p>" + text + "</p>");
    }

    // Two plain chapters, then the hostile one, last in the spine: the
    // reader never opens it, the statistics read it all the same.
    static QByteArray bookOf(const Body &hostile)
    {
        const QByteArray package =
            "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
            "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Hostile</dc:title></metadata>"
            "<manifest><item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c3\" href=\"c3.html\" media-type=\"text/html\"/></manifest>"
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/></spine></package>";
        return RawZip::zipOf({RawZip::stored("mimetype", "application/epub+zip"),
                              RawZip::stored("META-INF/container.xml", EpubTest::container("OEBPS/content.opf")),
                              RawZip::stored("OEBPS/content.opf", package),
                              RawZip::stored("OEBPS/c1.xhtml", plainChapter("The first page.")),
                              RawZip::stored("OEBPS/c2.xhtml", plainChapter("The rest of the book.")),
                              hostile("OEBPS/c3.html")});
    }

    // A chapter whose body is `piece` written `times` over.
    static Body repeated(const QByteArray &head, const QByteArray &piece, qint64 times)
    {
        return [=](const QByteArray &name) {
            return RawZip::deflated(name, "<!DOCTYPE html><html><head><title>t</title></head><body>" + head, times,
                                    [&piece](qint64) { return piece; }, "</body></html>");
        };
    }

    static QString writeBook(const QTemporaryDir &dir, const Body &hostile)
    {
        const QString path = dir.filePath(QStringLiteral("book.epub"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bookOf(hostile)) <= 0)
            return QString();
        return path;
    }

    static qint64 statusKb(const QByteArray &field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith(field + ':'))
                return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }

    struct Opened
    {
        ChildRun::WatchedResult run;
        qint64 baselineKb = -1;
        qint64 peakKb = -1;
    };

    // Opens the book in a child; its output is checked by the caller.
    static Opened openInChild(const QString &book, bool scanOut = false)
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PAPERLOOM_HOSTILE_BOOK"), book);
        if (scanOut)
            env.insert(QStringLiteral("PAPERLOOM_HOSTILE_SCAN_OUT"), QStringLiteral("1"));
        Opened opened;
        // Past a gigabyte the child is ended: the run has failed, without
        // taking the machine to what such a book once cost.
        opened.run = ChildRun::runWatched(QStringLiteral("openBookAndTell"), env, 240000, qint64(1) << 30);
        opened.baselineKb = ChildRun::valueOf(opened.run.output, "baseline-kb").toLongLong();
        opened.peakKb = ChildRun::valueOf(opened.run.output, "peak-kb").toLongLong();
        return opened;
    }

    static void checkRefusedAndRestRead(const Opened &opened)
    {
        const QByteArray &out = opened.run.output;
        QVERIFY2(opened.run.finished, qPrintable(QStringLiteral("still open after %1 ms").arg(opened.run.ms)));
        QVERIFY2(opened.run.exitCode == 0,
                 qPrintable(QStringLiteral("the program ended (exit %1, peak %2 MB):\n")
                                .arg(opened.run.exitCode)
                                .arg(opened.run.peakBytes >> 20)
                            + QString::fromUtf8(out.right(2000) + opened.run.errors.right(2000))));
        // The first page is read as it is; so is the rest of the book.
        QCOMPARE(ChildRun::valueOf(out, "OEBPS/c1.xhtml"), QByteArray("200 notice 0 text 15"));
        QCOMPARE(ChildRun::valueOf(out, "OEBPS/c2.xhtml"), QByteArray("200 notice 0 text 21"));
        // The hostile chapter is the notice, and counts nothing.
        QCOMPARE(ChildRun::valueOf(out, "OEBPS/c3.html"), QByteArray("200 notice 1 text 0"));
        QCOMPARE(ChildRun::valueOf(out, "counts"), QByteArray("15 21 0"));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // The depth scan read a CDATA section in a drawing no further than its
    // first ">": a "<p>" there closed the drawing for it, where the parsers
    // read the section to its "]]>" and nest each drawing in the one
    // before, 300,000 levels in 16 KB, and the parser's free of that tree
    // overflowed the stack as the statistics counted the chapter. Each row
    // nests only by one markup declaration read as HTML reads it.
    // Each row twice: as the program reads it, and with the depth scan
    // taken out, so that the chapter-text parser's own bounds (its arena
    // and the tree it measures) hold alone.
    void deepBehindADeclaration_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<qint64>("times");
        QTest::addColumn<bool>("scanOut");
        const QList<std::tuple<const char *, QByteArray, qint64>> books{
            {"CDATA in a drawing hiding a paragraph, 300,000 times", "<svg><![CDATA[><p>]]>", 300000},
            {"CDATA in a drawing hiding a paragraph, 1,000,000 times", "<svg><![CDATA[><p>]]>", 1000000},
            // A tree within the parser's bytes, past its depth.
            {"CDATA in a drawing hiding a paragraph, 20,000 times", "<svg><![CDATA[><p>]]>", 20000},
            // The other forms the fuzz target found (findings/epub_nesting).
            {"CDATA in a drawing hiding its end tag", "<svg><![CDATA[></svg>]]>", 300000},
            {"CDATA in a drawing's description", "<svg><desc><![CDATA[></svg>]]>", 300000},
            {"CDATA in a formula hiding a paragraph", "<math><![CDATA[><p>]]>", 300000},
            {"CDATA in a formula hiding its end tag", "<math><![CDATA[></math>]]>", 300000},
            {"CDATA in a formula's text element", "<math><mi><![CDATA[></math>]]>", 300000},
            {"CDATA in a formula's annotation", "<math><annotation-xml><![CDATA[><p>]]>", 300000},
        };
        for (const auto &[name, piece, times] : books) {
            QTest::newRow(name) << piece << times << false;
            QTest::addRow("%s, depth scan taken out", name) << piece << times << true;
        }
    }

    void deepBehindADeclaration()
    {
        QFETCH(QByteArray, piece);
        QFETCH(qint64, times);
        QFETCH(bool, scanOut);
        const QString book = writeBook(m_dir, repeated(QByteArray(), piece, times));
        QVERIFY(!book.isEmpty());
        QVERIFY(QFileInfo(book).size() < 64 * 1024);
        const Opened opened = openInChild(book, scanOut);
        qInfo().noquote() << "answered in" << opened.run.ms << "ms, peak" << (opened.run.peakBytes >> 20) << "MB";
        checkRefusedAndRestRead(opened);
    }

    // Chapters of 31 MiB of links under 240 levels, inside the bounds of
    // depth and size: the parser made a tree of 2.6 GB of each as the
    // statistics counted it. The parser's tree is bounded as it grows, so
    // the program holds the chapter's markup and that bound at most beside
    // its first page.
    void largeTreesAreNotHeld()
    {
        const qint64 links = (qint64(31) << 20) / 3;
        const QByteArray levels = QByteArray("<div>").repeated(238);
        const QString book = writeBook(m_dir, repeated(levels, "<a>", links));
        QVERIFY(!book.isEmpty());
        QVERIFY(QFileInfo(book).size() < 256 * 1024);
        const Opened opened = openInChild(book);
        const qint64 grownMb = (opened.peakKb - opened.baselineKb) >> 10;
        qInfo().noquote() << "answered in" << opened.run.ms << "ms (the first page in"
                          << ChildRun::valueOf(opened.run.output, "first-page-ms") << "ms, the statistics in"
                          << ChildRun::valueOf(opened.run.output, "statistics-ms") << "ms more), peak"
                          << (opened.run.peakBytes >> 20) << "MB sampled," << (opened.peakKb >> 10)
                          << "MB told, grown by" << grownMb << "MB";
        checkRefusedAndRestRead(opened);
        QVERIFY(opened.baselineKb > 0 && opened.peakKb > 0);
        // The chapter's 31 MiB of markup, the parser's bound of 32 MiB, and
        // what the page beside them takes.
        QVERIFY2(grownMb < 100, qPrintable(QStringLiteral("grew by %1 MB").arg(grownMb)));
    }

    // The child's part of the cases above; skipped in an ordinary run.
    void openBookAndTell()
    {
        const QString book = qEnvironmentVariable("PAPERLOOM_HOSTILE_BOOK");
        if (book.isEmpty())
            QSKIP("run by the cases above in a process of its own");
        if (qEnvironmentVariableIsSet("PAPERLOOM_HOSTILE_SCAN_OUT"))
            ReaderLayers::takeOutForTests(ReaderLayers::DepthScan);
        std::printf("baseline-kb %lld\n", statusKb("VmRSS"));
        std::fflush(stdout);
        EpubDataModel model;
        bool ready = false;
        bool counted = false;
        QHash<QString, EpubChapterParseNode> answers;
        connect(&model, &EpubDataModel::dataReady, this, [&] { ready = true; });
        connect(&model, &EpubDataModel::statisticsReady, this, [&] { counted = !model.characterCountsPerChapter().isEmpty(); });
        connect(&model, &EpubDataModel::chapterReady, this,
                [&](const QString &path, const EpubChapterParseNode &node) { answers.insert(path, node); });
        model.setSource(QUrl::fromLocalFile(book));
        QVERIFY(QTest::qWaitFor([&] { return ready; }, 60000));
        QCOMPARE(model.chaptersCount(), 3);
        const auto tell = [&](const QString &path) {
            QVERIFY(QTest::qWaitFor([&] { return answers.contains(path); }, 120000));
            const EpubChapterParseNode node = answers.value(path);
            std::printf("%s %d notice %d text %lld\n", qPrintable(path), node.statusCode,
                        int(node.content.contains(EpubUtils::tooLargeChapterNotice().toUtf8())),
                        static_cast<long long>(node.paragraphData.plainText().trimmed().size()));
            std::fflush(stdout);
        };
        // The first page, while the statistics are counted.
        QElapsedTimer firstPage;
        firstPage.start();
        model.requestData(model.chapterPathForSpineIndex(0));
        tell(model.chapterPathForSpineIndex(0));
        std::printf("first-page-ms %lld\n", static_cast<long long>(firstPage.elapsed()));
        QElapsedTimer statistics;
        statistics.start();
        QVERIFY(QTest::qWaitFor([&] { return counted; }, 180000));
        QByteArray counts;
        for (const quint64 count : model.characterCountsPerChapter())
            counts += QByteArray::number(count) + ' ';
        std::printf("counts %s\nstatistics-ms %lld\n", counts.trimmed().constData(),
                    static_cast<long long>(statistics.elapsed()));
        for (int i = 1; i < model.chaptersCount(); ++i) {
            model.requestData(model.chapterPathForSpineIndex(i));
            tell(model.chapterPathForSpineIndex(i));
        }
        std::printf("peak-kb %lld\n", statusKb("VmHWM"));
        std::fflush(stdout);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestHostileChapters)
#include "tst_hostilechapters.moc"
