// The EPUB book search under ThreadSanitizer: searches destroyed, given a new
// phrase and given another book while their batches still run on the global
// pool, several searches at once over the same books, then a clean search
// that must still find every hit.
#include "epubtestbooks.h"
#include "models/epubdatamodel.h"
#include "models/epubsearch.h"
#include "../readersearchtest.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFutureWatcher>
#include <QtCore/QRandomGenerator>
#include <QtCore/QThreadPool>
#include <QtTest/QtTest>

#include <memory>
#include <vector>

namespace {

constexpr int slowMs = 120000;

QByteArray opf(int chapters)
{
    QByteArray manifest, spine;
    for (int i = 0; i < chapters; ++i) {
        const QByteArray id = "c" + QByteArray::number(i);
        manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
    }
    return "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Race</dc:title></metadata>"
           "<manifest>"
        + manifest + "</manifest><spine>" + spine + "</spine></package>";
}

// Many chapters of some size, so that batches cross chapter boundaries (and
// the shared chapter cache) often, and each chapter takes a while to extract
// and match. Every paragraph holds one "whale" and one "sea".
QMap<QString, QByteArray> book(int chapters, int paragraphs)
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    entries["OEBPS/content.opf"] = opf(chapters);
    for (int c = 0; c < chapters; ++c) {
        QByteArray body;
        for (int p = 0; p < paragraphs; ++p)
            body += "<p>Chapter " + QByteArray::number(c) + ", paragraph " + QByteArray::number(p)
                + ": the sea and a whale again.</p>\n";
        entries["OEBPS/c" + QByteArray::number(c) + ".xhtml"] = EpubTest::chapter("C", body);
    }
    return entries;
}

bool load(EpubDataModel &model, const QString &path)
{
    QSignalSpy ready(&model, &EpubDataModel::dataReady);
    model.setSource(QUrl::fromLocalFile(path));
    return ready.wait(slowMs) || ready.count() > 0;
}

int runningBatches(const EpubSearch &search)
{
    int running = 0;
    for (const QFutureWatcherBase *watcher : search.findChildren<QFutureWatcherBase *>())
        running += watcher->isRunning() ? 1 : 0;
    return running;
}

bool searchAll(EpubSearch &search, const QString &phrase)
{
    return ReaderSearchTest::searchAll(search, phrase, slowMs);
}

} // namespace

class TestEpubSearchTsan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(load(m_first, EpubTest::writeEpub(m_dir, "first.epub", book(24, 300))));
        QVERIFY(load(m_second, EpubTest::writeEpub(m_dir, "second.epub", book(12, 300))));
        QCOMPARE(m_first.spineEntries().size(), 24);
    }

    void destroyedAndReplacedWhileBatchesRun()
    {
        auto *random = QRandomGenerator::global();
        int destroyedRunning = 0;
        int replacedRunning = 0;
        for (int round = 0; round < 12; ++round) {
            // Three searches at once over the same two books, each with its
            // own chapter cache and its own batches on the pool.
            std::vector<std::unique_ptr<EpubSearch>> searches;
            for (int i = 0; i < 3; ++i) {
                auto search = std::make_unique<EpubSearch>();
                search->setBook(&m_first);
                search->search(QStringLiteral("whale"));
                searches.push_back(std::move(search));
            }
            QTest::qWait(int(random->bounded(1, 30)));
            for (auto &search : searches) {
                // The next load of a paused search, then a new phrase: the
                // old batch must stop, its answer dropped.
                search->loadMore();
                QTest::qWait(int(random->bounded(0, 5)));
                search->search(QStringLiteral("sea"));
            }
            QTest::qWait(int(random->bounded(1, 30)));
            for (auto &search : searches) {
                replacedRunning += runningBatches(*search) > 0 ? 1 : 0;
                // Another book while the first one's batch runs.
                search->setBook(&m_second);
                search->search(QStringLiteral("whale"));
            }
            QTest::qWait(int(random->bounded(0, 20)));
            searches[1]->setBook(&m_first);
            searches[1]->search(QStringLiteral("again"));
            for (auto &search : searches) {
                destroyedRunning += runningBatches(*search) > 0 ? 1 : 0;
                search.reset(); // batches still running keep their own book data
                QTest::qWait(int(random->bounded(0, 5)));
            }
        }
        qInfo("%d of 36 searches destroyed and %d given another book while a batch ran", destroyedRunning,
              replacedRunning);
        // Otherwise nothing above overlapped the pool's work.
        QVERIFY2(destroyedRunning > 0 && replacedRunning > 0,
                 qPrintable(QStringLiteral("%1 destroyed and %2 replaced while running")
                                .arg(destroyedRunning)
                                .arg(replacedRunning)));
        QVERIFY(QThreadPool::globalInstance()->waitForDone(slowMs));
    }

    // After all that, a search runs to its end with every hit.
    void cleanSearchAfterwards()
    {
        EpubSearch search;
        search.setBook(&m_second);
        QVERIFY(searchAll(search, QStringLiteral("whale")));
        QCOMPARE(search.count(), 12 * 300);
        const QVariantMap last = search.get(search.count() - 1);
        QCOMPARE(last.value("chapterIndex").toInt(), 11);
    }

private:
    QTemporaryDir m_dir;
    EpubDataModel m_first;
    EpubDataModel m_second;
};

QTEST_GUILESS_MAIN(TestEpubSearchTsan)
#include "tst_epubsearch_tsan.moc"
