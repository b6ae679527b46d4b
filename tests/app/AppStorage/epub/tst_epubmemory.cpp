#include "AppStorage/epub/epubutils.h"
#include "epubtestbooks.h"

#include <QtCore/QProcess>
#include <QtTest/QtTest>

#include <cstdio>
#include <thread>
#include <vector>

// What one book can make the program hold. Each case writes a book whose
// chapters inflate far beyond their packed size, and a process of its own
// reads its chapters as the reader does (several at once) and counts them
// as the statistics pass does, then tells its peak resident memory (the
// high-water mark the kernel keeps for it).
class TestEpubMemory : public QObject
{
    Q_OBJECT

    static QString chapterPath(int i) { return QStringLiteral("OEBPS/c%1.xhtml").arg(i); }

    // A chapter of about `size` bytes of paragraphs: it packs to a few hundred
    // kilobytes per hundred megabytes.
    static QByteArray bigChapter(qint64 size)
    {
        const QByteArray paragraph = "<p>All work and no play makes a very long chapter. Again and again.</p>\n";
        QByteArray body;
        body.reserve(size + paragraph.size());
        while (body.size() < size)
            body += paragraph;
        return EpubTest::chapter("big", body);
    }

    static QString writeBook(const QTemporaryDir &dir, const QList<qint64> &chapterSizes)
    {
        QMap<QString, QByteArray> entries;
        entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
        QByteArray manifest, spine;
        for (int i = 0; i < chapterSizes.size(); ++i) {
            const QByteArray id = "c" + QByteArray::number(i);
            manifest += "<item id=\"" + id + "\" href=\"c" + QByteArray::number(i)
                        + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
            spine += "<itemref idref=\"" + id + "\"/>";
            entries[chapterPath(i)] = chapterSizes.at(i) > 0
                                          ? bigChapter(chapterSizes.at(i))
                                          : EpubTest::chapter("small", "<p>A chapter of a real size.</p>");
        }
        entries["OEBPS/content.opf"] = "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" "
                                       "version=\"3.0\"><metadata/><manifest>"
                                       + manifest + "</manifest><spine>" + spine + "</spine></package>";
        return EpubTest::writeEpub(dir, QStringLiteral("book.epub"), entries);
    }

private slots:
    void peakMemoryOfABook_data()
    {
        QTest::addColumn<QList<qint64>>("chapterSizes"); // 0: a small chapter
        QTest::addColumn<int>("readers");
        QTest::addColumn<QList<int>>("statuses");
        QTest::newRow("one chapter inflating to 200 MB")
            << QList<qint64>{0, qint64(200) << 20, 0} << 4 << QList<int>{200, 413, 200};
        // Each within the bound, but two together past the budget: they are
        // prepared one after the other although four readers ask at once.
        QTest::newRow("four large chapters read at once")
            << QList<qint64>{qint64(20) << 20, qint64(20) << 20, qint64(20) << 20, qint64(20) << 20} << 4
            << QList<int>{200, 200, 200, 200};
    }

    void peakMemoryOfABook()
    {
        QFETCH(QList<qint64>, chapterSizes);
        QFETCH(int, readers);
        QFETCH(QList<int>, statuses);
        QTemporaryDir dir;
        const QString book = writeBook(dir, chapterSizes);
        QVERIFY(QFileInfo(book).size() < (qint64(4) << 20));

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_BOOK"), book);
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_CHAPTERS"), QString::number(chapterSizes.size()));
        env.insert(QStringLiteral("PAPERLOOM_MEMORY_READERS"), QString::number(readers));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("readBookAndTellPeak")});
        QVERIFY(child.waitForFinished(300000));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitCode(), 0);

        QList<int> got;
        qint64 peakKb = -1;
        for (const QByteArray &line : out.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.value(0) == "status")
                got << fields.value(1).toInt();
            else if (fields.value(0) == "peak-kb")
                peakKb = fields.value(1).toLongLong();
        }
        qInfo().noquote() << "peak resident memory:" << peakKb / 1024 << "MB";
        QCOMPARE(got, statuses);
        if (statuses.contains(413))
            QVERIFY2(out.contains("Chapter is too large to show: OEBPS/c1.xhtml (200.0 MB of text"), out.constData());
        QVERIFY(peakKb > 0);
        QVERIFY2(peakKb < 500 * 1024, qPrintable(QStringLiteral("peak %1 MB").arg(peakKb / 1024)));
    }

    // The child's part of the case above; skipped in an ordinary run.
    void readBookAndTellPeak()
    {
        const QString book = qEnvironmentVariable("PAPERLOOM_MEMORY_BOOK");
        if (book.isEmpty())
            QSKIP("run by peakMemoryOfABook in a process of its own");
        const int count = qEnvironmentVariableIntValue("PAPERLOOM_MEMORY_CHAPTERS");
        const int readers = qEnvironmentVariableIntValue("PAPERLOOM_MEMORY_READERS");
        const QUrl url = QUrl::fromLocalFile(book);
        const auto archive = std::make_shared<EpubUtils::EpubArchive>(url);
        QMap<QString, EpubUtils::ManifestContents> manifest;
        QList<QString> paths;
        for (int i = 0; i < count; ++i) {
            EpubUtils::ManifestContents item;
            item.href = chapterPath(i);
            item.mediaType = QStringLiteral("application/xhtml+xml");
            manifest.insert(QStringLiteral("c%1").arg(i), item);
            paths << item.href;
        }
        std::vector<EpubChapterParseNode> nodes(count);
        std::vector<std::thread> threads;
        std::atomic<int> next{0};
        for (int r = 0; r < readers; ++r) {
            threads.emplace_back([&] {
                for (int i = next++; i < count; i = next++) {
                    EpubUtils::ReadEpubArchiveOptions options;
                    options.bookUrl = url;
                    options.chapterPath = paths.at(i);
                    options.manifestContents = manifest.value(QStringLiteral("c%1").arg(i));
                    options.isSpineItem = true;
                    options.languageCode = QStringLiteral("en");
                    options.scriptNonce = QStringLiteral("n");
                    options.archive = archive;
                    nodes[i] = EpubUtils::readEpubArchive(options);
                    // The reader hands the chapter on and forgets it.
                    nodes[i].content.clear();
                    nodes[i].paragraphData = {};
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        for (const EpubChapterParseNode &node : nodes)
            std::printf("status %d %s\n", node.statusCode, qPrintable(node.error));
        const EpubUtils::BookStatisticsData statistics = EpubUtils::getBookStatistics(url, manifest, paths, {});
        std::printf("characters %llu\n", static_cast<unsigned long long>(statistics.totalCharacters));
        // The high-water mark of this program's own memory: getrusage() would
        // also count what the parent held when it started this process.
        QFile status(QStringLiteral("/proc/self/status"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                std::printf("peak-kb %lld\n", line.mid(6).trimmed().split(' ').value(0).toLongLong());
        }
        std::fflush(stdout);
    }
};

QTEST_GUILESS_MAIN(TestEpubMemory)
#include "tst_epubmemory.moc"
