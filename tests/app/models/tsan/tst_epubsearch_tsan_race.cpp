// A race planted on purpose, shaped like the search's chapter cache used
// without its lock: a job started with QtConcurrent::run on the global pool
// and watched by a QFutureWatcher, as a batch is, fills a QHash of chapter
// texts while the GUI thread reads it, and an EPUB search's own batches run
// on the same pool meanwhile. The check must report it, or it could not see
// such a race of the batches either.
#include "epubtestbooks.h"
#include "models/epubdatamodel.h"
#include "models/epubsearch.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QCoreApplication>
#include <QtCore/QFutureWatcher>
#include <QtCore/QHash>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>

#include <atomic>

namespace {

QHash<int, QString> unguardedCache;

// Kept out of line, so that the report names them.
__attribute__((noinline)) void fillUnguardedCache()
{
    for (int chapter = 0; chapter < 50; ++chapter)
        unguardedCache.insert(chapter, QString::number(chapter));
}

__attribute__((noinline)) qsizetype readUnguardedCache()
{
    return unguardedCache.value(0).size();
}

QMap<QString, QByteArray> book()
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Race</dc:title></metadata>"
        "<manifest><item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>"
        "<spine><itemref idref=\"c\"/></spine></package>";
    QByteArray body;
    for (int p = 0; p < 2000; ++p)
        body += "<p>The sea and a whale again.</p>\n";
    entries["OEBPS/c.xhtml"] = EpubTest::chapter("C", body);
    return entries;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    EpubDataModel model;
    {
        QEventLoop loop;
        QObject::connect(&model, &EpubDataModel::dataReady, &loop, &QEventLoop::quit);
        model.setSource(QUrl::fromLocalFile(EpubTest::writeEpub(dir, "race.epub", book())));
        loop.exec();
    }
    EpubSearch search;
    search.setBook(&model);
    search.search(QStringLiteral("whale"));

    std::atomic<bool> ran{false};
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [] { readUnguardedCache(); });
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [&ran] {
        QThread::msleep(50);
        fillUnguardedCache();
        ran.store(true, std::memory_order_relaxed);
    }));
    readUnguardedCache(); // not ordered with the job's writes
    while (!ran.load(std::memory_order_relaxed) || search.searching())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThreadPool::globalInstance()->waitForDone();
    return 0;
}
