/*
 * Exercises how PdfStore caches rendered pages, queues work for its backend and passes the
 * backend's answers on. Apart from relaysARealDocument, the tests never call init(): they inject
 * answers by emitting the backend's signals and read queuedJobs() to see what a request has
 * posted. relaysARealDocument calls init(), opens a real PDF and waits for the worker's answers,
 * using the text rectangles from its first round as input for the second. Cache contents don't
 * leak between tests, because all but singleton() build a store of their own.
 */
#include "AppStorage/pdfstore.h"

#include <QtCore/QRegularExpression>
#include <QtQml/QJSEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Sentence extraction of a full page takes seconds on a loaded machine.
constexpr int workerTimeoutMs = 60000;

const QUrl bookUrl(QStringLiteral("file:///book.pdf"));

// 3750 × 2000 × 4 bytes: 30,000,000 bytes.
QImage bigImage()
{
    // A row takes 3750 × 4 = 15,000 bytes, already a multiple of four, so QImage adds no padding
    // and the byte count is exact.
    QImage image(3750, 2000, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// Pages come back in the store's own order, so a caller that expects several of them has to sort
// first.
QList<int> cachedPages(const PdfStore &store)
{
    QList<int> pages;
    for (const auto &entry : store.renderedPages())
        pages.append(entry.pageIndex);
    return pages;
}

// The backend's answer as it reaches the store on the GUI thread.
void deliver(PdfStore &store, int pageIndex, const QImage &image, const QSize &size = QSize(3750, 2000),
             const QUrl &url = bookUrl)
{
    // The store handles this signal before the emit returns, which is why the tests can look at
    // renderedPages() straight after a delivery.
    Q_EMIT store.backend()->pageRendered(url, pageIndex, size, image, 1);
}

} // namespace

class TestPdfStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void evictionByBytes_data();
    void evictionByBytes();
    void oversizedImageStays();
    void emptySizeIsIgnored();
    void cacheHitIsAnsweredLater();
    void closeDropsCachedPages();
    void errorIsRelayedUntranslated();
    void emptyOffsetListPostsNothing();
    void relaysARealDocument();
    void singleton();
};

// The images are of equal size, so the rows differ just in which page was used last. After pages 0
// and 1, a hit on page 0 makes page 1 the one to go when page 2 arrives.
void TestPdfStore::evictionByBytes_data()
{
    QTest::addColumn<bool>("hitOldest");
    QTest::addColumn<QList<int>>("kept");
    QTest::newRow("oldest goes") << false << QList<int>{1, 2};
    QTest::newRow("a hit keeps the oldest") << true << QList<int>{0, 2};
}

void TestPdfStore::evictionByBytes()
{
    QFETCH(bool, hitOldest);
    QFETCH(QList<int>, kept);
    PdfStore store;
    const QImage image = bigImage();
    // Guards the arithmetic the test rests on: two images (60,000,000 bytes) must fit in the cache
    // and three (90,000,000) must not. Another pixel format or size would shift that boundary.
    QCOMPARE(image.sizeInBytes(), 30000000);
    deliver(store, 0, image);
    deliver(store, 1, image);
    if (hitOldest)
        store.requestPage(bookUrl, 0, QSize(3750, 2000), 2);
    deliver(store, 2, image);
    QList<int> pages = cachedPages(store);
    std::sort(pages.begin(), pages.end());
    QCOMPARE(pages, kept);
}

void TestPdfStore::oversizedImageStays()
{
    PdfStore store;
    deliver(store, 0, bigImage());
    // The pixels stay uninitialised because just the byte count matters here. This one image
    // exceeds the cache limit by itself, yet the newest entry has to survive; page 0 is dropped
    // instead.
    QImage huge(5000, 5000, QImage::Format_ARGB32);  // 100,000,000 bytes
    deliver(store, 1, huge, QSize(5000, 5000));
    QCOMPARE(cachedPages(store), QList<int>{1});
    // The same page and size again replaces its entry rather than adding one.
    deliver(store, 1, huge, QSize(5000, 5000));
    QCOMPARE(store.renderedPages().size(), 1);
}

void TestPdfStore::emptySizeIsIgnored()
{
    PdfStore store;
    QSignalSpy rendered(&store, &PdfStore::pageRendered);
    store.requestPage(bookUrl, 0, QSize(0, 10), 1);
    store.requestPage(bookUrl, 0, QSize(10, -1), 1);
    QCOMPARE(store.backend()->queuedJobs().size(), 0);
    // Answers from the cache arrive through the event loop, so the loop has to run for a moment
    // before the absence of a signal means anything.
    QTest::qWait(10);
    QCOMPARE(rendered.size(), 0);
}

void TestPdfStore::cacheHitIsAnsweredLater()
{
    PdfStore store;
    const QImage image(20, 30, QImage::Format_RGB32);
    deliver(store, 4, image, QSize(20, 30));
    QSignalSpy rendered(&store, &PdfStore::pageRendered);
    store.requestPage(bookUrl, 4, QSize(20, 30), 77);
    QCOMPARE(rendered.size(), 0);  // never inside the call
    // Cancelling doesn't withdraw an answer that the cache has already supplied: the signal for
    // request 77 is still expected below.
    store.cancelPageRequest(bookUrl, 4, 77);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, workerTimeoutMs);
    QCOMPARE(rendered.at(0).at(1).toInt(), 4);
    QCOMPARE(rendered.at(0).at(4).toLongLong(), 77);
    QCOMPARE(store.backend()->queuedJobs().size(), 0);
    // Another size of the same page is rendered.
    store.requestPage(bookUrl, 4, QSize(40, 60), 78);
    // The size is part of the cache key. Page 4 is held at 20 × 30, so asking for 40 × 60 misses
    // and posts a render job.
    QCOMPARE(store.backend()->queuedJobs().size(), 1);
}

void TestPdfStore::closeDropsCachedPages()
{
    PdfStore store;
    const QUrl other(QStringLiteral("file:///other.pdf"));
    deliver(store, 0, QImage(10, 10, QImage::Format_RGB32), QSize(10, 10));
    deliver(store, 0, QImage(10, 10, QImage::Format_RGB32), QSize(10, 10), other);
    // Closing drops the entries of this URL alone; page 0 of the other document has the same index
    // and size and must stay.
    store.closeDocument(bookUrl);
    QCOMPARE(store.renderedPages().size(), 1);
    QCOMPARE(store.renderedPages().at(0).url, other);
    store.requestPage(bookUrl, 0, QSize(10, 10), 1);
    const auto jobs = store.backend()->queuedJobs();
    // The request after the close misses the cache and queues behind the close job. This order
    // matters: a render that ran before the close would work on the document about to be closed.
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.at(0)->type, int(PdfBackend::CloseDoc));
    QCOMPARE(jobs.at(1)->type, int(PdfBackend::RenderPage));
}

void TestPdfStore::errorIsRelayedUntranslated()
{
    PdfStore store;
    QSignalSpy errors(&store, &PdfStore::error);
    // The backend reports a plain int and the store hands it on as the Status with the same value,
    // here 3 for Unloading. Renumbering either side breaks this match.
    Q_EMIT store.backend()->error(bookUrl, 3);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).value<PdfStore::Status>(), PdfStore::Status::Unloading);
}

void TestPdfStore::emptyOffsetListPostsNothing()
{
    PdfStore store;
    // ignoreMessage() has to come before the call that warns, and it fails the test if the warning
    // never appears.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No plain text offsets provided for page: +5$")));
    store.requestRectsForPlainTextOffsets(bookUrl, 5, {}, {});
    QCOMPARE(store.backend()->queuedJobs().size(), 0);
    store.requestRectsForPlainTextOffsets(bookUrl, 5, {{0, 4}}, {});
    QCOMPARE(store.backend()->queuedJobs().size(), 1);
}

void TestPdfStore::relaysARealDocument()
{
    PdfStore store;
    const QUrl paper = QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf"));
    QSignalSpy ready(&store, &PdfStore::documentReady);
    QSignalSpy loading(&store, &PdfStore::documentLoading);
    QSignalSpy rendered(&store, &PdfStore::pageRendered);
    QSignalSpy rects(&store, &PdfStore::pageRectsReady);
    QSignalSpy selections(&store, &PdfStore::textSelectionRectsReady);
    QSignalSpy highlights(&store, &PdfStore::textSelectionHighlightReady);
    QSignalSpy words(&store, &PdfStore::rectsForPlainTextOffsetsReady);
    store.init();
    store.requestDocument(1, 2, paper);
    store.requestPage(paper, 0, QSize(306, 396), 10);
    store.requestPageData(paper, QStringLiteral("en"), 0);
    // The rectangles were requested last, so once they are here the document and page signals are
    // expected to have arrived too. That is why the counts below are compared without waiting.
    QTRY_COMPARE_WITH_TIMEOUT(rects.size(), 1, workerTimeoutMs);
    QCOMPARE(loading.size(), 1);
    QCOMPARE(loading.at(0).at(1).value<PdfStore::Status>(), PdfStore::Status::Loading);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(2).value<PdfStore::Status>(), PdfStore::Status::Ready);
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(store.renderedPages().size(), 1);

    const PdfSelection all = rects.at(0).at(2).value<PdfSelection>();
    const QRectF first = all.bounds().constFirst();
    // The corners are moved inward by one unit so that both points lie inside the first text
    // rectangle rather than on its edge.
    store.requestTextSelection(paper, 0, first.topLeft() + QPointF(1, 1), first.bottomRight() - QPointF(1, 1),
                               all.bounds());
    store.requestHighlightSelection(paper, 0, 42, first.topLeft() + QPointF(1, 1),
                                    first.bottomRight() - QPointF(1, 1), all.bounds());
    store.requestWordSelection(paper, 0, QPointF(first.left() + 20, first.center().y()), all.bounds());
    store.requestRectsForPlainTextOffsets(paper, 0, {{0, 3}}, {});
    QTRY_COMPARE_WITH_TIMEOUT(words.size(), 1, workerTimeoutMs);
    // Text selection and word selection both answer through textSelectionRectsReady, in request
    // order: index 0 is the dragged selection, index 1 the word.
    QCOMPARE(selections.size(), 2);
    QCOMPARE(highlights.size(), 1);
    QCOMPARE(highlights.at(0).at(2).toInt(), 42);
    QVERIFY(!selections.at(0).at(4).value<PdfSelection>().text().isEmpty());
    // The word under the pointer, cut at whitespace.
    QCOMPARE(selections.at(1).at(4).value<PdfSelection>().text().trimmed(), QStringLiteral("Trace-based"));

    QFuture<PdfStore::FileInfo> info = store.readFileInfo(paper.toLocalFile(), QSize(100, 100));
    // This blocks the thread that runs the event loop, so the result must be produced without
    // needing that loop.
    info.waitForFinished();
    QCOMPARE(info.resultCount(), 1);
    store.shutdown();
}

void TestPdfStore::singleton()
{
    PdfStore *store = PdfStore::create(nullptr, nullptr);
    QCOMPARE(store, PdfStore::instance());
    QCOMPARE(store->objectName(), QStringLiteral("PdfStore"));
    QCOMPARE(store->backend()->objectName(), QStringLiteral("PdfBackend"));
    // With C++ ownership the QML engine's garbage collector won't delete the shared instance while
    // C++ code still holds it.
    QCOMPARE(QJSEngine::objectOwnership(store), QJSEngine::CppOwnership);
}

QTEST_MAIN(TestPdfStore)
#include "tst_pdfstore.moc"
