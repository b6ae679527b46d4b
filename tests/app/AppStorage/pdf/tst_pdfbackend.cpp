#include "../../../childrun.h"
#include "AppStorage/pdf/pdfbackend.h"
#include "AppStorage/pdf/pdfpagelines.h"
#include "freedmemory.h"
#include "models/textsearch.h"

#include <leafworktesting.h>
#include <pdfdocument.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSet>
#include <QtCore/QRegularExpression>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Sentence extraction of a full page takes seconds on a loaded machine.
constexpr int workerTimeoutMs = 60000;

const QString paperPath = QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/compressed.tracemonkey-pldi-09.pdf");

QUrl paperUrl()
{
    return QUrl::fromLocalFile(paperPath);
}

// Another document, for queue tables: its jobs are written "x:" and the word.
const QUrl otherQueueUrl(QStringLiteral("file:///other-in-queue.pdf"));

QUrl jobUrl(const PdfBackend::Job &job)
{
    switch (job.type) {
    case PdfBackend::OpenDoc:
        return static_cast<const PdfBackend::JobOpenDoc &>(job).url;
    case PdfBackend::CloseDoc:
        return static_cast<const PdfBackend::JobCloseDoc &>(job).url;
    case PdfBackend::RenderTile:
        return static_cast<const PdfBackend::JobRenderTile &>(job).url;
    case PdfBackend::RenderPage:
        return static_cast<const PdfBackend::JobRenderPage &>(job).url;
    case PdfBackend::RequestPageParagraphData:
        return static_cast<const PdfBackend::JobRequestPageParagraphData &>(job).url;
    case PdfBackend::RequestTextSelection:
        return static_cast<const PdfBackend::JobRequestTextSelection &>(job).url;
    case PdfBackend::RequestPageLines:
        return static_cast<const PdfBackend::JobRequestPageLines &>(job).url;
    default:
        return {};
    }
}

// A queued job as a short word: "t3" a tile, "p5@100" a page shown with its
// stamp, "a5@100" a page drawn ahead,
// "d2" page data, "v2" page data for a page a view shows, "l2" the lines of
// a page a view shows, "s" a text
// selection, "h" a highlight selection, "o" an open, "c" a close; "x:" before
// a job of the other document.
QString describeOne(const PdfBackend::Job &job);

QString describe(const PdfBackend::Job &job)
{
    const QString word = describeOne(job);
    return jobUrl(job) == otherQueueUrl ? QStringLiteral("x:") + word : word;
}

QString describeOne(const PdfBackend::Job &job)
{
    switch (job.type) {
    case PdfBackend::OpenDoc:
        return QStringLiteral("o");
    case PdfBackend::CloseDoc:
        return QStringLiteral("c");
    case PdfBackend::RenderTile:
        return QStringLiteral("t%1").arg(static_cast<const PdfBackend::JobRenderTile &>(job).tileId);
    case PdfBackend::RenderPage: {
        const auto &page = static_cast<const PdfBackend::JobRenderPage &>(job);
        return QStringLiteral("%1%2@%3").arg(page.ahead ? QStringLiteral("a") : QStringLiteral("p")).arg(page.pageIndex).arg(page.timestamp);
    }
    case PdfBackend::RequestPageParagraphData: {
        const auto &data = static_cast<const PdfBackend::JobRequestPageParagraphData &>(job);
        return (data.shownPage ? QStringLiteral("v%1") : QStringLiteral("d%1")).arg(data.pageIndex);
    }
    case PdfBackend::ReadFileInfo:
        return QStringLiteral("i");
    case PdfBackend::RequestPageLines:
        return QStringLiteral("l%1").arg(static_cast<const PdfBackend::JobRequestPageLines &>(job).pageIndex);
    case PdfBackend::RequestTextSelection: {
        const auto &selection = static_cast<const PdfBackend::JobRequestTextSelection &>(job);
        return selection.selectionType == PdfBackend::Highlight ? QStringLiteral("h") : QStringLiteral("s");
    }
    default:
        return QString::number(job.type);
    }
}

QStringList queue(const PdfBackend &backend)
{
    QStringList words;
    for (const auto &job : backend.queuedJobs())
        words.append(describe(*job));
    return words;
}

// Queues "t1", "p5@90" and so on, in that order, on a backend whose thread
// is not running.
void post(PdfBackend &backend, const QStringList &words, const QUrl &paper)
{
    for (QString word : words) {
        QUrl url = paper;
        if (word.startsWith(QLatin1String("x:"))) {
            url = otherQueueUrl;
            word = word.mid(2);
        }
        if (word == QLatin1String("o")) {
            backend.requestDocument(url);
        } else if (word == QLatin1String("c")) {
            backend.closeDocument(url);
        } else if (word.startsWith(QLatin1Char('t'))) {
            // Appended as it stands, to set up any order.
            auto tile = std::make_shared<PdfBackend::JobRenderTile>();
            tile->url = url;
            tile->tileId = word.mid(1).toInt();
            backend.pushJob(std::move(tile));
        } else if (word == QLatin1String("i")) {
            (void)backend.readFileInfo(paperPath, QSize(10, 10));
        } else if (word == QLatin1String("s")) {
            backend.requestTextSelection(url, 0, QPointF(1, 1), QPointF(2, 2), {}, PdfBackend::Text);
        } else if (word.startsWith(QLatin1Char('l'))) {
            backend.requestPageLines(url, word.mid(1).toInt());
        } else if (word.startsWith(QLatin1Char('d')) || word.startsWith(QLatin1Char('v'))) {
            backend.requestPageData(url, QStringLiteral("en"), word.mid(1).toInt(), word.startsWith(QLatin1Char('v')));
        } else {
            const QStringList parts = word.mid(1).split(QLatin1Char('@'));
            backend.requestPage(url, parts.at(0).toInt(), QSize(10, 10), parts.at(1).toLongLong(),
                                word.startsWith(QLatin1Char('a')));
        }
    }
}

// The rows' "posted" jobs, queued on a backend whose thread is not running,
// stand in the order "expected".
void postedQueuesAsExpected()
{
    QFETCH(QStringList, posted);
    QFETCH(QStringList, expected);
    PdfBackend backend;
    post(backend, posted, paperUrl());
    QCOMPARE(queue(backend), expected);
}

// Whether the spy has caught a signal within the worker's time; the signal
// may well come before anyone waits for it.
bool caught(QSignalSpy &spy)
{
    QDeadlineTimer deadline(workerTimeoutMs);
    while (spy.isEmpty() && !deadline.hasExpired())
        QTest::qWait(5);
    return !spy.isEmpty();
}

// Starts the worker and opens a document on it.
bool openOn(PdfBackend &backend, const QUrl &url)
{
    QSignalSpy ready(&backend, &PdfBackend::documentReady);
    if (!backend.isRunning())
        backend.startThread();
    backend.requestDocument(url);
    return caught(ready) && ready.at(0).at(2).toInt() == 2;
}

struct Batch
{
    QList<TextSearch::Hit> hits;
    int nextPage = 0;
};

Batch searchOnce(PdfBackend &backend, const QString &query, int startPage, int maxHits, qulonglong requestId = 1,
                 const QUrl &url = paperUrl())
{
    QSignalSpy results(&backend, &PdfBackend::searchResultsReady);
    backend.search(url, requestId, TextSearch::normalize(query), startPage, maxHits);
    if (!caught(results))
        return {{}, -2};
    const QList<QVariant> args = results.takeFirst();
    if (args.at(1).toULongLong() != requestId)
        return {{}, -3};
    return {args.at(2).value<QList<TextSearch::Hit>>(), args.at(3).toInt()};
}

// Every batch of a search from the first page to the end.
QList<Batch> searchAll(PdfBackend &backend, const QString &query, int maxHits, const QUrl &url = paperUrl())
{
    QList<Batch> batches;
    int page = 0;
    while (page >= 0 && batches.size() < 100) {
        batches.append(searchOnce(backend, query, page, maxHits, qulonglong(batches.size() + 10), url));
        page = batches.constLast().nextPage;
    }
    return batches;
}

// An outline as "title@page(children)", entries separated by commas.
QString describe(const PdfBookmarkNode &node)
{
    QStringList entries;
    for (const auto &child : node.children) {
        QString entry = QStringLiteral("%1@%2").arg(child->title).arg(child->pageIndex);
        if (!child->children.isEmpty())
            entry += QLatin1Char('(') + describe(*child) + QLatin1Char(')');
        entries.append(entry);
    }
    return entries.join(QLatin1String(", "));
}

// Each node's parent link and level agree with where it hangs in the tree.
bool linksHold(const QSharedPointer<PdfBookmarkNode> &node, int level)
{
    for (const auto &child : node->children) {
        if (child->parent.toStrongRef() != node || child->level != level || !linksHold(child, level + 1))
            return false;
    }
    return true;
}

} // namespace

class TestPdfBackend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { Leafwork::Testing::clearFaults(); }

    void rendersGoAheadOfPageData_data();
    void rendersGoAheadOfPageData();
    void opensAndClosesGoAheadOfPageData_data();
    void opensAndClosesGoAheadOfPageData();
    void readerGoesAheadOfTheImport_data();
    void readerGoesAheadOfTheImport();
    void pageDataKeptPerDocumentAndLanguage();
    void pageDataYieldsToRenders();
    void tilesJumpAhead_data();
    void tilesJumpAhead();
    void cancelPages_data();
    void cancelPages();
    void cancelTiles();
    void tilesOfAPageDrawnTogether();
    void screenOfTilesOnAnIdleWorker_data();
    void screenOfTilesOnAnIdleWorker();
    void pageAskedAgainRendersOnce();
    void pageOnPaperComesOpaque();
    void freedMemoryHandedBackOnceIdle();
    void largeBlocksKeptOnlyWhileDrawing();
    void endedByExitWhileRunning();
    void exitWhileRunning();
    void cancelPageDataOfAPageDrawn();
    void pageLinesOfAShownPage();
    void pageLinesYieldToRenders();
    void selectionMerges_data();
    void selectionMerges();
    void wordAndRowBoxes();

    void jobsWaitForStartAndRunInOrder();
    void stopLeavesQueuedJobsUnrun();
    void pendingFileInfoIsCancelled();

    void spreadWidths_data();
    void spreadWidths();
    void openRenderAndClose();
    void openTwiceAnswersOnce();
    void failedLoad();
    void jobsWithoutDocument();
    void coverSizes();
    void fileInfoOfUnreadableFile();
    void alignment();
    void tableOfContents_data();
    void tableOfContents();
    void searchLimits_data();
    void searchLimits();
    void searchBatchesOverThePaper();
    void searchKeepsPageTexts();
    void searchJoinsWordsBrokenAtLineEnds_data();
    void searchJoinsWordsBrokenAtLineEnds();
    void searchRectsAsOneSelectionEach_data();
    void searchRectsAsOneSelectionEach();
    void extensionRects_data();
    void extensionRects();

    void everyJobOfAReaderAnswered_data();
    void everyJobOfAReaderAnswered();
};

void TestPdfBackend::tilesJumpAhead_data()
{
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<int>("tile");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty queue") << QStringList() << 1 << QStringList{"t1"};
    QTest::newRow("joins the run of tiles at the front")
        << QStringList{"t1", "t2", "s"} << 3 << QStringList{"t1", "t2", "t3", "s"};
    QTest::newRow("overtakes tiles behind another job")
        << QStringList{"s", "t1"} << 2 << QStringList{"t2", "s", "t1"};
    // A page's own picture comes first; the pages drawn ahead wait.
    QTest::newRow("behind the pages shown")
        << QStringList{"p0@1", "p1@1", "t1"} << 2 << QStringList{"p0@1", "p1@1", "t1", "t2"};
    QTest::newRow("ahead of the pages drawn ahead")
        << QStringList{"p0@1", "a1@1", "d1"} << 2 << QStringList{"p0@1", "t2", "a1@1", "d1"};
    QTest::newRow("only tiles queued") << QStringList{"t1", "t2"} << 3 << QStringList{"t1", "t2", "t3"};
}

void TestPdfBackend::tilesJumpAhead()
{
    QFETCH(QStringList, queued);
    QFETCH(int, tile);
    QFETCH(QStringList, expected);
    PdfBackend backend;
    post(backend, queued, paperUrl());
    backend.requestTile(paperUrl(), 0, QSize(100, 100), QRect(0, 0, 10, 10), tile);
    QCOMPARE(queue(backend), expected);
}

void TestPdfBackend::cancelPages_data()
{
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<int>("page");
    QTest::addColumn<qlonglong>("timestamp");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("up to the stamp")
        << QStringList{"p5@90", "p5@100", "p5@110", "p6@90"} << 5 << 100LL << QStringList{"p5@110", "p6@90"};
    QTest::newRow("tiles and order untouched")
        << QStringList{"t1", "p5@10", "t2", "p4@10"} << 5 << 10LL << QStringList{"p4@10", "t1", "t2"};
    QTest::newRow("a page drawn ahead too")
        << QStringList{"a5@10", "p5@20"} << 5 << 10LL << QStringList{"p5@20"};
    QTest::newRow("nothing matching") << QStringList{"p5@90"} << 5 << 80LL << QStringList{"p5@90"};
    // A page passed needs no sentences either; read-aloud's own requests stay.
    QTest::newRow("a shown page's data with it")
        << QStringList{"p5@10", "v5", "v6", "d5"} << 5 << 10LL << QStringList{"v6", "d5"};
    QTest::newRow("a shown page's data whatever the stamp")
        << QStringList{"p5@90", "v5"} << 5 << 80LL << QStringList{"p5@90"};
    // Nor its lines for a screen reader; another page's wait, and a second
    // request for a page adds nothing.
    QTest::newRow("a shown page's lines with it")
        << QStringList{"p5@10", "l5", "l6", "l6", "v6"} << 5 << 10LL << QStringList{"l6", "v6"};
}

void TestPdfBackend::cancelPages()
{
    QFETCH(QStringList, queued);
    QFETCH(int, page);
    QFETCH(qlonglong, timestamp);
    QFETCH(QStringList, expected);
    PdfBackend backend;
    post(backend, queued, paperUrl());
    backend.requestPage(QUrl(QStringLiteral("file:///other.pdf")), page, QSize(10, 10), 0);
    backend.cancelPageRequest(paperUrl(), page, timestamp);
    // Another document's page stays, ahead of the tiles and the page data.
    const auto firstData = std::find_if(expected.begin(), expected.end(), [](const QString &word) {
        return word.startsWith(QLatin1Char('d')) || word.startsWith(QLatin1Char('v')) || word.startsWith(QLatin1Char('l'))
            || word.startsWith(QLatin1Char('t')) || word.startsWith(QLatin1Char('a'));
    });
    expected.insert(firstData, QStringLiteral("p%1@0").arg(page));
    QCOMPARE(queue(backend), expected);
}

void TestPdfBackend::cancelTiles()
{
    PdfBackend backend;
    const QUrl other(QStringLiteral("file:///other.pdf"));
    post(backend, {"p0@1"}, paperUrl());
    post(backend, {"t1"}, other);
    post(backend, {"t1", "t2", "t3"}, paperUrl());
    backend.cancelTiles(paperUrl(), {1, 2});
    const auto jobs = backend.queuedJobs();
    QCOMPARE(queue(backend), (QStringList{"p0@1", "t1", "t3"}));
    QCOMPARE(static_cast<const PdfBackend::JobRenderTile &>(*jobs.at(1)).url, other);
}

// The image came, so no render of the page waits: passing the page drops
// the data a view asked for it, and nothing else.
void TestPdfBackend::tilesOfAPageDrawnTogether()
{
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QSignalSpy tiles(&backend, &PdfBackend::tileRendered);
    // A slow page text keeps the worker busy while a view asks for the
    // first screen of tiles of two pages at 2x.
    Leafwork::Testing::Faults faults;
    faults.pageTextDelayMs = 300;
    Leafwork::Testing::setFaults(faults);
    backend.requestPageRects(paperUrl(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(backend.queuedJobs().isEmpty(), workerTimeoutMs);
    Leafwork::Testing::resetPageRenders();
    const QSize pageSize(2550, 3300);
    QHash<int, QRect> asked;
    int id = 100;
    for (const int page : {0, 1}) {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 5; ++column) {
                const QRect rect = QRect(column * 512, row * 512, 512, 512) & QRect(QPoint(), pageSize);
                asked.insert(++id, rect);
                backend.requestTile(paperUrl(), page, pageSize, rect, id);
            }
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(tiles.size(), asked.size(), workerTimeoutMs);
    backend.stopThread();

    // One rendering a page, of the rows the tiles lie in.
    QCOMPARE(Leafwork::Testing::pageRenders(), quint64(2));
    QVERIFY(Leafwork::Testing::renderedPixels() < 2 * quint64(pageSize.width()) * 1600);
    QSet<int> answered;
    for (const QList<QVariant> &tile : std::as_const(tiles)) {
        const int tileId = tile.at(2).toInt();
        answered.insert(tileId);
        QCOMPARE(tile.at(1).toInt(), tileId <= 115 ? 0 : 1);
        QCOMPARE(tile.at(3).value<QImage>().size(), asked.value(tileId).size());
    }
    QCOMPARE(answered.size(), asked.size());
}

void TestPdfBackend::screenOfTilesOnAnIdleWorker_data()
{
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("one page") << QList<int>{3};
    QTest::newRow("two pages") << QList<int>{0, 1};
}

// A view asks for its first screen of tiles one call at a time while the
// worker has nothing else to do: the worker must not start on the first
// tile before the others are asked for, or the page is drawn twice.
void TestPdfBackend::screenOfTilesOnAnIdleWorker()
{
    QFETCH(QList<int>, pages);
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QTRY_VERIFY_WITH_TIMEOUT(backend.queuedJobs().isEmpty(), workerTimeoutMs);
    QSignalSpy tiles(&backend, &PdfBackend::tileRendered);
    Leafwork::Testing::resetPageRenders();
    const QSize pageSize(2560, 3313);
    int asked = 0;
    for (const int page : std::as_const(pages)) {
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 5; ++column) {
                const QRect rect = QRect(column * 512, row * 512, 512, 512) & QRect(QPoint(), pageSize);
                backend.requestTile(paperUrl(), page, pageSize, rect, ++asked);
                // The view's requests pass through its QML handler.
                QElapsedTimer handler;
                handler.start();
                while (handler.nsecsElapsed() < 20000) {
                }
            }
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(tiles.size(), asked, workerTimeoutMs);
    backend.stopThread();
    QCOMPARE(Leafwork::Testing::pageRenders(), quint64(pages.size()));
}

void TestPdfBackend::pageAskedAgainRendersOnce()
{
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    Leafwork::Testing::resetPageRenders();
    // A holder reused for the page it showed asks again before the answer
    // to its first request has come; another size is another picture.
    backend.requestPage(paperUrl(), 3, QSize(300, 388), 10);
    backend.requestPage(paperUrl(), 3, QSize(300, 388), 11);
    backend.requestPage(paperUrl(), 3, QSize(600, 776), 12);
    backend.requestPage(paperUrl(), 3, QSize(300, 388), 13);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 4, workerTimeoutMs);
    // Closed and opened again, the page is drawn afresh.
    backend.closeDocument(paperUrl());
    QVERIFY(openOn(backend, paperUrl()));
    backend.requestPage(paperUrl(), 3, QSize(300, 388), 14);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 5, workerTimeoutMs);
    backend.stopThread();

    QCOMPARE(Leafwork::Testing::pageRenders(), quint64(3));
    const QList<qlonglong> stamps{10, 11, 12, 13, 14};
    const QList<QSize> sizes{QSize(300, 388), QSize(300, 388), QSize(600, 776), QSize(300, 388), QSize(300, 388)};
    for (qsizetype i = 0; i < rendered.size(); ++i) {
        QCOMPARE(rendered.at(i).at(1).toInt(), 3);
        QCOMPARE(rendered.at(i).at(2).toSize(), sizes.at(i));
        QCOMPARE(rendered.at(i).at(3).value<QImage>().size(), sizes.at(i));
        QCOMPARE(rendered.at(i).at(4).toLongLong(), stamps.at(i));
    }
}

// Once it has had no work for a moment, the thread gives the memory freed
// since its last job back, once for each time it falls idle; a thread that
// did nothing yet has nothing to give.
void TestPdfBackend::freedMemoryHandedBackOnceIdle()
{
    PdfBackend backend;
    const int before = FreedMemory::handBacks();
    backend.startThread();
    QTest::qWait(3 * PdfBackend::idleTrimMs);
    QCOMPARE(FreedMemory::handBacks(), before);

    QVERIFY(openOn(backend, paperUrl()));
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    backend.requestPage(paperUrl(), 0, QSize(300, 388), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, workerTimeoutMs);
    // (The open, and the render after it, may each have been followed by
    // a pause of their own.)
    QTRY_VERIFY_WITH_TIMEOUT(FreedMemory::handBacks() > before, workerTimeoutMs);
    QTest::qWait(2 * PdfBackend::idleTrimMs);
    const int settled = FreedMemory::handBacks();
    QVERIFY(settled <= before + 2);
    QTest::qWait(3 * PdfBackend::idleTrimMs);
    QCOMPARE(FreedMemory::handBacks(), settled);

    backend.requestPage(paperUrl(), 1, QSize(300, 388), 2);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, workerTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(FreedMemory::handBacks(), settled + 1, workerTimeoutMs);
    backend.stopThread();
}

namespace {

// Whether a block of a few mebibytes is mapped on its own, as the program
// has large blocks (given back when freed), rather than served from a heap.
bool largeBlockMapped()
{
#ifdef __GLIBC__
    const size_t before = mallinfo2().hblks;
    // Through a volatile pointer: a block allocated, unused and freed may be
    // left out by the compiler.
    void *volatile block = ::malloc(size_t(4) << 20);
    const bool mapped = block && mallinfo2().hblks > before;
    ::free(block);
    return mapped;
#else
    return false;
#endif
}

} // namespace

// The allocator's setting is the whole process's: the PDF thread keeps freed
// large blocks in the heaps only while it draws, and the program's way (large
// blocks mapped and given back) holds the rest of the time, from the moment
// the thread starts and again once it falls idle. Kept for the thread's whole
// life, a reader page drawn in software beside it had every frame's bitmap
// piled in the heaps. Asked the first time and again: each time the thread
// takes work after a pause it keeps, each time it pauses it lets go.
void TestPdfBackend::largeBlocksKeptOnlyWhileDrawing()
{
#ifndef __GLIBC__
    QSKIP("the C library's allocator settings are glibc's");
#endif
    FreedMemory::giveLargeBlocksBack();
    QVERIFY(largeBlockMapped());
    PdfBackend backend;
    backend.startThread();
    QTest::qWait(2 * PdfBackend::idleTrimMs);
    QVERIFY(!FreedMemory::largeBlocksKept());
    QVERIFY2(largeBlockMapped(), "large blocks are given back beside an idle PDF thread");

    QVERIFY(openOn(backend, paperUrl()));
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    for (int round = 1; round <= 3; ++round) {
        const int before = FreedMemory::handBacks();
        rendered.clear();
        // Enough pages that the thread is at them for a while: meanwhile
        // blocks are kept, for this thread and every other.
        constexpr int pages = 14;
        for (int page = 0; page < pages; ++page)
            backend.requestPage(paperUrl(), page, QSize(1200 + round, 1553 + round), round * 100 + page);
        QTRY_VERIFY_WITH_TIMEOUT(FreedMemory::largeBlocksKept() && !largeBlockMapped(), workerTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), pages, workerTimeoutMs);
        // Idle again: the program's way, and what was kept handed back.
        QTRY_VERIFY_WITH_TIMEOUT(FreedMemory::handBacks() > before, workerTimeoutMs);
        QVERIFY2(!FreedMemory::largeBlocksKept(), qPrintable(QStringLiteral("round %1").arg(round)));
        QVERIFY2(largeBlockMapped(), qPrintable(QStringLiteral("round %1").arg(round)));
    }
    backend.stopThread();
    QVERIFY(!FreedMemory::largeBlocksKept());
    QVERIFY(largeBlockMapped());
}

// A program ended by exit() while its PDF thread runs (Qt ends it so when
// the X connection breaks), the backend a static as the program's store
// keeps it, and made before the thread's first document: it ends as asked,
// the first time and again, rather than aborting as the thread frees its
// documents after the PDF library's own statics were torn down.
void TestPdfBackend::endedByExitWhileRunning()
{
    for (int time = 1; time <= 3; ++time) {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PAPERLOOM_EXIT_WHILE_RUNNING"), paperUrl().toLocalFile());
        const ChildRun::Result run = ChildRun::runFunction(QStringLiteral("exitWhileRunning"), env, 60000);
        QVERIFY2(run.finished, qPrintable(QStringLiteral("time %1: still running after %2 ms").arg(time).arg(run.ms)));
        QVERIFY2(run.exitCode == 3 && ChildRun::valueOf(run.output, "rendered") == "1",
                 qPrintable(QStringLiteral("time %1: exit code %2, %3")
                                .arg(time)
                                .arg(run.exitCode)
                                .arg(QString::fromLocal8Bit(run.errors.right(400)))));
    }
}

// The child's part of the case above; skipped in an ordinary run.
void TestPdfBackend::exitWhileRunning()
{
    const QString path = qEnvironmentVariable("PAPERLOOM_EXIT_WHILE_RUNNING");
    if (path.isEmpty())
        QSKIP("run by endedByExitWhileRunning in a process of its own");
    static PdfBackend backend;
    backend.startThread();
    QVERIFY(openOn(backend, QUrl::fromLocalFile(path)));
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    backend.requestPage(QUrl::fromLocalFile(path), 0, QSize(300, 388), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, workerTimeoutMs);
    std::printf("rendered 1\n");
    std::fflush(stdout);
    std::exit(3);
}

// A page asked for on a paper comes drawn on it, without an alpha channel,
// and the answer names the paper; the same page without a paper is another
// picture, drawn again, with its transparency.
void TestPdfBackend::pageOnPaperComesOpaque()
{
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    Leafwork::Testing::resetPageRenders();
    const QColor sepia(0xfb, 0xf5, 0xdf);
    backend.requestPage(paperUrl(), 0, QSize(153, 198), 1, false, sepia);
    backend.requestPage(paperUrl(), 0, QSize(153, 198), 2);
    // Not opaque: none.
    backend.requestPage(paperUrl(), 0, QSize(153, 198), 3, false, QColor(0, 0, 0, 10));
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 3, workerTimeoutMs);
    backend.stopThread();
    QCOMPARE(Leafwork::Testing::pageRenders(), quint64(2));

    const QImage onPaper = rendered.at(0).at(3).value<QImage>();
    QCOMPARE(onPaper.format(), QImage::Format_RGB32);
    QCOMPARE(rendered.at(0).at(5).value<QColor>(), sepia);
    // The paper's own colour where the page leaves it bare (its corner).
    QCOMPARE(onPaper.pixelColor(0, 0), sepia);
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(rendered.at(i).at(3).value<QImage>().format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(!rendered.at(i).at(5).value<QColor>().isValid());
        QCOMPARE(rendered.at(i).at(4).toLongLong(), qlonglong(i + 1));
    }
}

void TestPdfBackend::cancelPageDataOfAPageDrawn()
{
    PdfBackend backend;
    post(backend, {"p5@10", "v5", "l5", "v6", "d5", "x:v5", "x:l5", "s"}, paperUrl());
    backend.cancelPageData(paperUrl(), 5);
    QCOMPARE(queue(backend), (QStringList{"p5@10", "v6", "d5", "x:v5", "x:l5", "s"}));
}

// The lines of a page shown, for a screen reader: the paper's first page
// from its title on, each line with its place; the page shown again costs
// no text call. Asked again once the document closed (the view went
// meanwhile), the lines are not answered, and nobody is told of an error.
void TestPdfBackend::pageLinesOfAShownPage()
{
    PdfBackend backend;
    QSignalSpy lines(&backend, &PdfBackend::pageLinesReady);
    QSignalSpy errors(&backend, &PdfBackend::error);
    QVERIFY(openOn(backend, paperUrl()));
    backend.requestPageLines(paperUrl(), 0);
    QVERIFY(caught(lines));
    QCOMPARE(lines.at(0).at(1).toInt(), 0);
    const QVariantList page = lines.at(0).at(2).toList();
    QVERIFY(page.size() > 60);
    const QVariantMap title = page.first().toMap();
    QCOMPARE(title.value("text").toString(), QStringLiteral("Trace-based Just-in-Time Type Specialization for Dynamic"));
    const QRectF place = title.value("rect").toRectF();
    QVERIFY2(place.top() > 60 && place.bottom() < 100 && place.width() > 400, qPrintable(QDebug::toString(place)));

    Leafwork::Testing::resetPageTextLoads();
    backend.requestPageLines(paperUrl(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 2, workerTimeoutMs);
    QCOMPARE(lines.at(1).at(2).toList(), page);
    QCOMPARE(Leafwork::Testing::pageTextLoads(), quint64(0));

    backend.closeDocument(paperUrl());
    QTRY_VERIFY_WITH_TIMEOUT(backend.queuedJobs().isEmpty(), workerTimeoutMs);
    backend.requestPageLines(paperUrl(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(backend.queuedJobs().isEmpty(), workerTimeoutMs);
    QTest::qWait(100);
    backend.stopThread();
    QCOMPARE(lines.size(), 2);
    QCOMPARE(errors.size(), 0);
}

void TestPdfBackend::selectionMerges_data()
{
    QTest::addColumn<QString>("between");  // what is posted between the two requests
    QTest::addColumn<int>("secondPage");
    QTest::addColumn<bool>("firstIsHighlight");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("same page merges") << QString() << 1 << false << QStringList{"s"};
    QTest::newRow("other page appends") << QString() << 2 << false << QStringList{"s", "s"};
    QTest::newRow("job in between appends") << QStringLiteral("page") << 1 << false << QStringList{"s", "p0@1", "s"};
    QTest::newRow("highlight is never taken over") << QString() << 1 << true << QStringList{"h", "s"};
}

void TestPdfBackend::selectionMerges()
{
    QFETCH(QString, between);
    QFETCH(int, secondPage);
    QFETCH(bool, firstIsHighlight);
    QFETCH(QStringList, expected);
    PdfBackend backend;
    const QList<QRectF> firstRects{QRectF(0, 0, 100, 10)};
    if (firstIsHighlight)
        backend.requestHighlightSelection(paperUrl(), 1, 7, QPointF(1, 1), QPointF(2, 2), firstRects);
    else
        backend.requestTextSelection(paperUrl(), 1, QPointF(1, 1), QPointF(2, 2), firstRects, PdfBackend::Text);
    if (!between.isEmpty())
        backend.requestPage(paperUrl(), 0, QSize(10, 10), 1);
    backend.requestWordSelection(paperUrl(), secondPage, QPointF(50, 50), {QRectF(0, 0, 5, 5)});
    QCOMPARE(queue(backend), expected);

    const auto first = backend.queuedJobs().constFirst();
    const auto &job = static_cast<const PdfBackend::JobRequestTextSelection &>(*first);
    QCOMPARE(job.paragraphRects, firstRects);
    if (expected.size() == 1) {
        // The waiting job takes the new points and kind, keeps its rectangles.
        QCOMPARE(job.start, QPointF(48, 52));
        QCOMPARE(job.end, QPointF(52, 48));
        QCOMPARE(job.selectionType, int(PdfBackend::Word));
        QCOMPARE(job.highlightId, -1);
    } else {
        QCOMPARE(job.start, QPointF(1, 1));
        QCOMPARE(job.highlightId, firstIsHighlight ? 7 : -1);
    }
}

void TestPdfBackend::wordAndRowBoxes()
{
    PdfBackend backend;
    backend.requestRowSelection(paperUrl(), 3, QPointF(10, 20), {});
    backend.requestPage(paperUrl(), 0, QSize(10, 10), 1);
    backend.requestHighlightSelection(paperUrl(), 3, 1, QPointF(1, 2), QPointF(3, 4), {});
    backend.requestHighlightSelection(paperUrl(), 3, 2, QPointF(1, 2), QPointF(3, 4), {});
    const auto jobs = backend.queuedJobs();
    QCOMPARE(jobs.size(), 4);
    const auto &row = static_cast<const PdfBackend::JobRequestTextSelection &>(*jobs.at(0));
    QCOMPARE(row.selectionType, int(PdfBackend::Row));
    QCOMPARE(row.start, QPointF(8, 22));
    QCOMPARE(row.end, QPointF(12, 18));
    QCOMPARE(static_cast<const PdfBackend::JobRequestTextSelection &>(*jobs.at(3)).highlightId, 2);
}

void TestPdfBackend::jobsWaitForStartAndRunInOrder()
{
    PdfBackend backend;
    QSignalSpy ready(&backend, &PdfBackend::documentReady);
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    backend.requestDocument(paperUrl());
    backend.requestPage(paperUrl(), 0, QSize(61, 79), 1);
    backend.requestPage(paperUrl(), 0, QSize(61, 79), 2);
    QTest::qWait(50);
    QCOMPARE(ready.size(), 0);
    backend.startThread();
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 2, workerTimeoutMs);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(rendered.at(0).at(4).toLongLong(), 1);
    QCOMPARE(rendered.at(1).at(4).toLongLong(), 2);
    // A job posted while the worker sleeps runs at once.
    backend.requestPage(paperUrl(), 1, QSize(61, 79), 3);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 3, workerTimeoutMs);
    backend.stopThread();
    QVERIFY(backend.isFinished());
}

void TestPdfBackend::stopLeavesQueuedJobsUnrun()
{
    PdfBackend backend;
    QSignalSpy ready(&backend, &PdfBackend::documentReady);
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    backend.startThread();
    backend.requestDocument(paperUrl());
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, workerTimeoutMs);
    backend.stopThread();
    backend.requestPage(paperUrl(), 0, QSize(61, 79), 1);
    backend.requestDocument(paperUrl());
    QTest::qWait(50);
    QCOMPARE(rendered.size(), 0);
    QCOMPARE(backend.queuedJobs().size(), 2);
    // Stopping again, and stopping a backend never started, return at once.
    backend.stopThread();
    PdfBackend idle;
    idle.stopThread();
}

void TestPdfBackend::pendingFileInfoIsCancelled()
{
    QFuture<PdfFileInfo> future;
    {
        PdfBackend backend;
        future = backend.readFileInfo(paperPath, QSize(100, 100));
        QVERIFY(!future.isFinished());
    }
    QVERIFY(future.isFinished());
    QVERIFY(future.isCanceled());
    QCOMPARE(future.resultCount(), 0);
}

void TestPdfBackend::spreadWidths_data()
{
    QTest::addColumn<QList<qreal>>("widths");
    QTest::addColumn<qreal>("odd");
    QTest::addColumn<qreal>("even");
    QTest::newRow("none") << QList<qreal>{} << 0.0 << 0.0;
    QTest::newRow("one") << QList<qreal>{100} << 100.0 << 100.0;
    QTest::newRow("two") << QList<qreal>{100, 300} << 400.0 << 300.0;
    QTest::newRow("three, last alone wins odd") << QList<qreal>{100, 100, 500} << 500.0 << 600.0;
    QTest::newRow("three, first alone wins even") << QList<qreal>{900, 100, 100} << 1000.0 << 900.0;
    QTest::newRow("four") << QList<qreal>{100, 200, 300, 50} << 350.0 << 500.0;
    QTest::newRow("four, last alone wins even") << QList<qreal>{10, 20, 30, 900} << 930.0 << 900.0;
}

void TestPdfBackend::spreadWidths()
{
    QFETCH(QList<qreal>, widths);
    QFETCH(qreal, odd);
    QFETCH(qreal, even);
    QList<QSizeF> sizes;
    for (int i = 0; i < widths.size(); ++i)
        sizes.append(QSizeF(widths.at(i), 1000 - i));
    const QVariantMap data = PdfBackend::documentData(sizes);
    QCOMPARE(data.value("maxOddSpreadPagesWidth").toDouble(), odd);
    QCOMPARE(data.value("maxEvenSpreadPagesWidth").toDouble(), even);
    QCOMPARE(data.value("pageCount").toInt(), widths.size());
    QCOMPARE(data.value("firstPagePointSize").toSizeF(), sizes.isEmpty() ? QSizeF() : sizes.first());
    QCOMPARE(data.value("maxPageHeight").toDouble(), widths.isEmpty() ? 0.0 : 1000.0);
    QCOMPARE(data.value("pageSizes").value<QList<QSizeF>>(), sizes);
}

void TestPdfBackend::openRenderAndClose()
{
    PdfBackend backend;
    QSignalSpy loading(&backend, &PdfBackend::documentLoading);
    QSignalSpy ready(&backend, &PdfBackend::documentReady);
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    QSignalSpy tiles(&backend, &PdfBackend::tileRendered);
    QSignalSpy rects(&backend, &PdfBackend::pageRectsReady);
    QSignalSpy sentences(&backend, &PdfBackend::pageSentencesDataReady);
    QSignalSpy errors(&backend, &PdfBackend::error);
    backend.requestDocument(paperUrl());
    // A close right behind the open runs after it, then the page finds nothing.
    backend.requestPage(paperUrl(), 2, QSize(100, 200), 5);
    backend.requestPageData(paperUrl(), QStringLiteral("en"), 0);
    backend.closeDocument(paperUrl());
    backend.requestPage(paperUrl(), 2, QSize(100, 200), 6);
    // A tile overtakes all of that, so it asks before the document is open
    // and is dropped without a word.
    backend.requestTile(paperUrl(), 0, QSize(1224, 1584), QRect(0, 0, 256, 256), 8);
    backend.startThread();
    QTRY_COMPARE_WITH_TIMEOUT(sentences.size(), 1, workerTimeoutMs);
    QTest::qWait(100);
    backend.stopThread();

    QCOMPARE(loading.size(), 1);
    QCOMPARE(loading.at(0).at(1).toInt(), 1);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(2).toInt(), 2);
    const QVariantMap data = ready.at(0).at(1).toMap();
    QCOMPARE(data.value("pageCount").toInt(), 14);
    QCOMPARE(data.value("firstPagePointSize").toSizeF(), QSizeF(612, 792));
    QCOMPARE(data.value("maxOddSpreadPagesWidth").toDouble(), 1224.0);
    QCOMPARE(data.value("maxEvenSpreadPagesWidth").toDouble(), 1224.0);
    QCOMPARE(data.value("pageSizes").value<QList<QSizeF>>().size(), 14);

    QCOMPARE(rendered.size(), 1);  // the second page job came after the close
    QCOMPARE(rendered.at(0).at(2).toSize(), QSize(100, 200));
    QCOMPARE(rendered.at(0).at(4).toLongLong(), 5);
    QVERIFY(!rendered.at(0).at(3).value<QImage>().isNull());
    QCOMPARE(tiles.size(), 0);
    QCOMPARE(rects.size(), 1);
    QVERIFY(rects.at(0).at(2).value<PdfSelection>().isValid());
    QVERIFY(!sentences.at(0).at(2).value<PdfHelpers::PdfPageData>().paragraphData().plainText().isEmpty());
    QCOMPARE(errors.size(), 0);
}

void TestPdfBackend::openTwiceAnswersOnce()
{
    PdfBackend backend;
    QSignalSpy ready(&backend, &PdfBackend::documentReady);
    QSignalSpy offsets(&backend, &PdfBackend::offsetForLocationReady);
    backend.startThread();
    backend.requestDocument(paperUrl());
    backend.requestDocument(paperUrl());
    backend.requestOffsetForLocation(paperUrl(), 0, QPointF(100, 100));
    QTRY_COMPARE_WITH_TIMEOUT(offsets.size(), 1, workerTimeoutMs);
    QCOMPARE(ready.size(), 1);

    QSignalSpy tiles(&backend, &PdfBackend::tileRendered);
    backend.requestTile(paperUrl(), 0, QSize(1224, 1584), QRect(0, 0, 256, 256), 9);
    QTRY_COMPARE_WITH_TIMEOUT(tiles.size(), 1, workerTimeoutMs);
    QCOMPARE(tiles.at(0).at(2).toInt(), 9);
    QCOMPARE(tiles.at(0).at(3).value<QImage>().size(), QSize(256, 256));
    backend.stopThread();
}

void TestPdfBackend::failedLoad()
{
    PdfBackend backend;
    QSignalSpy ready(&backend, &PdfBackend::documentReady);
    QSignalSpy errors(&backend, &PdfBackend::error);
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    const QUrl missing = QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/no-such-file.pdf"));
    // Every expected warning is listed before the worker starts: the test
    // library's list of ignored messages is not safe to change while another
    // thread logs.
    QTest::ignoreMessage(QtWarningMsg, "Could not load the document");
    QTest::ignoreMessage(QtWarningMsg, "Could not find document to close");
    QTest::ignoreMessage(QtWarningMsg, "No document available for rendering");
    QTest::ignoreMessage(QtWarningMsg, "No document available for rendering");
    backend.startThread();
    backend.requestDocument(missing);
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, workerTimeoutMs);
    // The status says error; the document's code travels apart, first.
    QCOMPARE(ready.at(0).at(1).toMap(), QVariantMap());
    QCOMPARE(ready.at(0).at(2).toInt(), 4);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).toInt(), int(PdfDocument::Error::FileNotFound));
    // Not cached: closing it finds nothing.
    backend.closeDocument(missing);
    backend.requestPage(missing, 0, QSize(10, 10), 1);
    backend.requestPage(paperUrl(), 0, QSize(10, 10), 1);
    QSignalSpy sentinel(&backend, &PdfBackend::offsetForLocationReady);
    backend.requestDocument(paperUrl());
    backend.requestOffsetForLocation(paperUrl(), 0, QPointF());
    QTRY_COMPARE_WITH_TIMEOUT(sentinel.size(), 1, workerTimeoutMs);
    QCOMPARE(rendered.size(), 0);
    backend.stopThread();
}

void TestPdfBackend::jobsWithoutDocument()
{
    PdfBackend backend;
    QSignalSpy errors(&backend, &PdfBackend::error);
    QSignalSpy tiles(&backend, &PdfBackend::tileRendered);
    QSignalSpy selections(&backend, &PdfBackend::textSelectionRectsReady);
    const QUrl unopened(QStringLiteral("file:///never-opened.pdf"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Unknown job type: +99$")));
    QTest::ignoreMessage(QtWarningMsg, "No document available for text selection");
    QTest::ignoreMessage(QtWarningMsg, "No document available for page paragraph data");
    QTest::ignoreMessage(QtWarningMsg, "No document available for offset for location request");
    QTest::ignoreMessage(QtWarningMsg, "No document available for rects for plain text offsets request");
    QTest::ignoreMessage(QtWarningMsg, "No document available for table of contents");
    QTest::ignoreMessage(QtWarningMsg, "No document available for search request");
    backend.startThread();
    QSignalSpy searches(&backend, &PdfBackend::searchResultsReady);
    QSignalSpy tocs(&backend, &PdfBackend::tableOfContentsReady);
    backend.search(unopened, 42, QStringLiteral("a"), 0, 10);
    backend.requestTableOfContents(unopened);
    backend.requestTile(unopened, 0, QSize(10, 10), QRect(0, 0, 5, 5), 1);
    backend.requestTextSelection(unopened, 0, QPointF(), QPointF(1, 1), {}, PdfBackend::Text);
    backend.requestPageData(unopened, QStringLiteral("en"), 0);
    backend.requestOffsetForLocation(unopened, 0, QPointF());
    backend.requestRectsForPlainTextOffsets(unopened, 0, {{0, 1}}, {});
    QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 5, workerTimeoutMs);
    for (const auto &args : std::as_const(errors)) {
        QCOMPARE(args.at(0).toUrl(), unopened);
        QCOMPARE(args.at(1).toInt(), -1);
    }
    // A search without its document ends at once, without an error.
    QCOMPARE(searches.size(), 1);
    QCOMPARE(searches.at(0).at(1).toULongLong(), 42ULL);
    QVERIFY(searches.at(0).at(2).value<QList<TextSearch::Hit>>().isEmpty());
    QCOMPARE(searches.at(0).at(3).toInt(), -1);
    QCOMPARE(tocs.size(), 0);
    QCOMPARE(tiles.size(), 0);
    QCOMPARE(selections.size(), 0);
    backend.pushJob(std::make_shared<PdfBackend::Job>(99));
    QSignalSpy sentinel(&backend, &PdfBackend::error);
    backend.requestOffsetForLocation(unopened, 0, QPointF());
    QTRY_COMPARE_WITH_TIMEOUT(sentinel.size(), 1, workerTimeoutMs);
    backend.stopThread();
}

void TestPdfBackend::coverSizes()
{
    PdfBackend backend;
    backend.startThread();
    QFuture<PdfFileInfo> future = backend.readFileInfo(paperPath, QSize(540, 776));
    future.waitForFinished();
    QCOMPARE(future.resultCount(), 1);
    const PdfFileInfo info = future.result();
    QCOMPARE(info.cover.size(), QSize(540, 699));
    QCOMPARE(info.cover.format(), QImage::Format_RGB32);
    QVERIFY(!info.cover.hasAlphaChannel());
    backend.stopThread();
}

void TestPdfBackend::fileInfoOfUnreadableFile()
{
    PdfBackend backend;
    backend.startThread();
    QFuture<PdfFileInfo> future =
        backend.readFileInfo(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/not-a-pdf.pdf"), QSize(100, 100));
    future.waitForFinished();
    QVERIFY(!future.isCanceled());
    // Told as a file that cannot be opened, not as an answer that never came.
    QCOMPARE(future.resultCount(), 1);
    const PdfFileInfo info = future.result();
    QVERIFY(info.unopenable);
    QVERIFY(!info.locked);
    QVERIFY(info.title.isEmpty() && info.cover.isNull());

    const PdfFileInfo locked =
        backend.readFileInfo(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/encrypted-password.pdf"), QSize(100, 100))
            .result();
    QVERIFY(locked.unopenable);
    QVERIFY(locked.locked);
    backend.stopThread();
}

void TestPdfBackend::alignment()
{
    // Tops differing by noise order by left; a rectangle inside a paragraph
    // row takes the row's top and bottom.
    const PdfSelection input(QStringLiteral("ab"),
                             {QRectF(50, 10.0000000000001, 10, 5), QRectF(10, 10, 10, 5), QRectF(0, 3, 5, 2)},
                             QRectF(0, 3, 60, 12), 4, 9);
    const PdfSelection aligned = PdfBackend::alignSelectionToParagraphs(input, {QRectF(0, 10, 100, 8)});
    QCOMPARE(aligned.bounds(), (QList<QRectF>{QRectF(0, 3, 5, 2), QRectF(10, 10, 10, 8), QRectF(50, 10, 10, 8)}));
    QCOMPARE(aligned.text(), input.text());
    QCOMPARE(aligned.startIndex(), 4);
    QCOMPARE(aligned.endIndex(), 9);
}

void TestPdfBackend::extensionRects_data()
{
    QTest::addColumn<QPointF>("start");
    QTest::addColumn<QPointF>("end");
    QTest::addColumn<QList<int>>("taken");
    // Rows of 10 points from y 0, 20, 40, 60, each from x 0 to 100.
    QTest::newRow("downward, end inside a row") << QPointF(5, 5) << QPointF(50, 45) << QList<int>{0, 1};
    QTest::newRow("downward, end right of a row") << QPointF(5, 5) << QPointF(120, 45) << QList<int>{0, 1, 2};
    QTest::newRow("upward, end left inside a row") << QPointF(50, 45) << QPointF(5, 5) << QList<int>{1, 2};
    QTest::newRow("upward, end left of a row") << QPointF(50, 45) << QPointF(-5, 5) << QList<int>{0, 1, 2};
    QTest::newRow("upward, end below all") << QPointF(50, 45) << QPointF(5, 35) << QList<int>{2};
}

void TestPdfBackend::extensionRects()
{
    QFETCH(QPointF, start);
    QFETCH(QPointF, end);
    QFETCH(QList<int>, taken);
    QList<QRectF> rows;
    for (int i = 0; i < 4; ++i)
        rows.append(QRectF(0, 20 * i, 100, 10));
    QList<QRectF> expected;
    for (int i : std::as_const(taken))
        expected.append(rows.at(i));
    QCOMPARE(PdfBackend::selectionExtensionRects(start, end, rows), expected);
}

void TestPdfBackend::tableOfContents_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("outline");
    QTest::newRow("no outline") << QStringLiteral("compressed.tracemonkey-pldi-09.pdf") << QString();
    QTest::newRow("two levels") << QStringLiteral("basicapi.pdf")
                                << QStringLiteral("INDEX@0, Chapter 1@1(Paragraph 1.1@2)");
    QTest::newRow("siblings in row order")
        << QStringLiteral("nested_outline.pdf")
        << QStringLiteral("1. Introduction@0(1.1 Background@1, 1.2 Motivation@2), "
                          "2. Main Content@3(2.1 First Topic@4, 2.2 Second Topic@5), "
                          "3. Conclusion@6(3.1 Summary@7, 3.2 Future Work@8)");
    QTest::newRow("three levels")
        << QStringLiteral("three_level_outline.pdf")
        << QStringLiteral("Part One@0(Chapter 1@1(Section 1.1@1, Section 1.2@2), Chapter 2@3), "
                          "Part Two@4(Chapter 3@5(Section 3.1@5)), Index@5");
}

void TestPdfBackend::tableOfContents()
{
    QFETCH(QString, file);
    QFETCH(QString, outline);
    const QUrl url = QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/") + file);
    PdfBackend backend;
    QVERIFY(openOn(backend, url));
    QSignalSpy toc(&backend, &PdfBackend::tableOfContentsReady);
    backend.requestTableOfContents(url);
    QVERIFY(caught(toc));
    backend.stopThread();
    QCOMPARE(toc.at(0).at(0).toUrl(), url);
    QSharedPointer<PdfBookmarkNode> root = toc.at(0).at(1).value<QSharedPointer<PdfBookmarkNode>>();
    QVERIFY(root);
    QVERIFY(root->parent.isNull());
    QVERIFY(root->title.isEmpty());
    QCOMPARE(describe(*root), outline);
    QVERIFY(linksHold(root, 0));
    if (file == QLatin1String("three_level_outline.pdf")) {
        QSharedPointer<PdfBookmarkNode> held = root->children.at(0)->children.at(0)->children.at(1);
        QCOMPARE(held->location, QPointF(0, 72));
        QVERIFY(held->href.isEmpty());
        // The tree holds itself up only through its root.
        const QWeakPointer<PdfBookmarkNode> weakSection = held;
        toc.clear();
        root.reset();
        QVERIFY(!held->parent.toStrongRef());
        held.reset();
        QVERIFY(weakSection.isNull());
    }
}

void TestPdfBackend::searchLimits_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("startPage");
    QTest::addColumn<int>("maxHits");
    QTest::addColumn<QList<int>>("pages");  // pages with hits, in order
    QTest::addColumn<int>("nextPage");
    QTest::addColumn<int>("minHits");
    QTest::newRow("start past the last page") << "trace" << 14 << 10 << QList<int>{} << -1 << 0;
    QTest::newRow("negative start begins at the first page") << "trace" << -3 << 1 << QList<int>{0} << 1 << 1;
    QTest::newRow("no hits wanted ends the search") << "trace" << 2 << 0 << QList<int>{} << -1 << 0;
    QTest::newRow("negative hit limit ends the search") << "trace" << 0 << -1 << QList<int>{} << -1 << 0;
    // Page 7 names the word six times: all of its hits come, not one.
    QTest::newRow("a page is searched to its end") << "SpiderMonkey" << 7 << 1 << QList<int>{7} << 8 << 6;
    QTest::newRow("last page reached with hits") << "the" << 13 << 1000 << QList<int>{13} << -1 << 1;
    QTest::newRow("nothing found on the last page") << "qzqzq" << 13 << 10 << QList<int>{} << -1 << 0;
}

void TestPdfBackend::searchLimits()
{
    QFETCH(QString, query);
    QFETCH(int, startPage);
    QFETCH(int, maxHits);
    QFETCH(QList<int>, pages);
    QFETCH(int, nextPage);
    QFETCH(int, minHits);
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    const Batch batch = searchOnce(backend, query, startPage, maxHits);
    backend.stopThread();
    QCOMPARE(batch.nextPage, nextPage);
    QList<int> found;
    for (const TextSearch::Hit &hit : batch.hits) {
        if (!found.contains(hit.chapterIndex))
            found.append(hit.chapterIndex);
    }
    QCOMPARE(found, pages);
    QVERIFY(batch.hits.size() >= minHits);
}

void TestPdfBackend::searchBatchesOverThePaper()
{
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    constexpr int maxHits = 3;
    const QString query = TextSearch::normalize(QStringLiteral("SpiderMonkey"));
    const QList<Batch> first = searchAll(backend, QStringLiteral("SpiderMonkey"), maxHits);
    const QList<Batch> cached = searchAll(backend, QStringLiteral("SpiderMonkey"), maxHits);
    QCOMPARE(first.constLast().nextPage, -1);
    QCOMPARE(cached.constLast().nextPage, -1);

    QList<TextSearch::Hit> firstHits;
    int lastPage = -1;
    for (const Batch &batch : first) {
        QVERIFY(batch.nextPage == -1 || batch.nextPage > lastPage);
        // A batch stops at the page on which it reached the limit, or sooner.
        const int batchLastPage = batch.hits.isEmpty() ? -1 : batch.hits.constLast().chapterIndex;
        const auto before = std::count_if(batch.hits.cbegin(), batch.hits.cend(),
                                          [&](const TextSearch::Hit &hit) { return hit.chapterIndex < batchLastPage; });
        QVERIFY2(before < maxHits, qPrintable(QStringLiteral("batch ending at page %1").arg(batchLastPage)));
        if (batch.nextPage != -1)
            QVERIFY(batchLastPage < batch.nextPage);
        lastPage = batch.nextPage;
        firstHits.append(batch.hits);
    }
    QVERIFY(firstHits.size() > 15);

    // Every hit names its page's text and lies on its page.
    PdfDocument document;
    QCOMPARE(document.load(paperPath), PdfDocument::Error::None);
    int previousPage = 0;
    int previousEnd = 0;
    for (const TextSearch::Hit &hit : std::as_const(firstHits)) {
        // A word hyphenated at a line end holds the page text's hyphen mark.
        const QString text = document.pageText(hit.chapterIndex).replace(QChar(0xFFFE), QChar(0x00AD));
        QCOMPARE(TextSearch::normalize(text.mid(hit.startOffset, hit.endOffset - hit.startOffset)), query);
        QVERIFY(hit.chapterIndex > previousPage || hit.startOffset >= previousEnd);
        previousPage = hit.chapterIndex;
        previousEnd = hit.endOffset;
        QVERIFY(hit.snippet.contains(QLatin1String("<b>")));
        QVERIFY(!hit.rects.isEmpty());
        for (const QRectF &rect : hit.rects)
            QVERIFY(QRectF(0, 0, 612, 792).contains(rect));
    }

    // The cached pass finds the same hits in the same places.
    QList<TextSearch::Hit> cachedHits;
    for (const Batch &batch : cached)
        cachedHits.append(batch.hits);
    QCOMPARE(cachedHits.size(), firstHits.size());
    for (qsizetype i = 0; i < firstHits.size(); ++i) {
        QCOMPARE(cachedHits.at(i).chapterIndex, firstHits.at(i).chapterIndex);
        QCOMPARE(cachedHits.at(i).startOffset, firstHits.at(i).startOffset);
        QCOMPARE(cachedHits.at(i).endOffset, firstHits.at(i).endOffset);
        QCOMPARE(cachedHits.at(i).snippet, firstHits.at(i).snippet);
        QCOMPARE(cachedHits.at(i).rects, firstHits.at(i).rects);
    }
    backend.stopThread();
}

void TestPdfBackend::searchRectsAsOneSelectionEach_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("minimumHits");
    QTest::addColumn<int>("stride");  // every how many hits one is checked

    // A selection per hit loads the page each time: of the common word's
    // hits, a quarter on every page is checked.
    QTest::newRow("paper, common word") << paperPath << u"trace"_qs << 400 << 4;
    QTest::newRow("paper, rare word") << paperPath << u"TraceMonkey"_qs << 30 << 1;
    QTest::newRow("outline") << QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/nested_outline.pdf") << u"e"_qs << 10
                             << 1;
}

// A search's hits carry the rectangles that a selection of each hit alone
// has. The first pass loads each page's text once and finds each distinct
// hit text once per page; the cached pass loads nothing.
void TestPdfBackend::searchRectsAsOneSelectionEach()
{
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(int, minimumHits);
    QFETCH(int, stride);
    const QUrl url = QUrl::fromLocalFile(path);

    PdfBackend backend;
    QVERIFY(openOn(backend, url));
    Leafwork::Testing::resetPageTextLoads();
    QList<TextSearch::Hit> hits;
    for (const Batch &batch : searchAll(backend, query, 20, url))
        hits.append(batch.hits);
    const quint64 firstLoads = Leafwork::Testing::pageTextLoads();
    Leafwork::Testing::resetPageTextLoads();
    QList<TextSearch::Hit> cachedHits;
    for (const Batch &batch : searchAll(backend, query, 20, url))
        cachedHits.append(batch.hits);
    QCOMPARE(Leafwork::Testing::pageTextLoads(), quint64(0));
    backend.stopThread();
    QVERIFY2(hits.size() >= minimumHits, qPrintable(QString::number(hits.size())));
    QCOMPARE(cachedHits.size(), hits.size());

    PdfDocument reference;
    QCOMPARE(reference.load(path), PdfDocument::Error::None);
    QSet<std::pair<int, QString>> texts;
    for (qsizetype i = 0; i < hits.size(); ++i) {
        const TextSearch::Hit &hit = hits.at(i);
        const int length = hit.endOffset - hit.startOffset;
        texts.insert({hit.chapterIndex, reference.pageText(hit.chapterIndex).mid(hit.startOffset, length).toLower()});
        QCOMPARE(cachedHits.at(i).rects, hit.rects);
        QCOMPARE(cachedHits.at(i).startOffset, hit.startOffset);
        if (i % stride != 0)
            continue;
        const QList<QRectF> expected = reference.getSelectionAtIndex(hit.chapterIndex, hit.startOffset, length).bounds();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(hit.rects, expected);
    }
    QCOMPARE(firstLoads, quint64(reference.pageCount() + texts.size()));
}

using HitsByPage = QMap<int, int>;

void TestPdfBackend::searchJoinsWordsBrokenAtLineEnds_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<HitsByPage>("hitsByPage");

    // Pages 1, 2, 7 and 10 break the name across a line end four times
    // as "Trace-Monkey" and twice as "TraceMon-key".
    QTest::newRow("word broken at a line end")
        << u"TraceMonkey"_qs
        << HitsByPage{{1, 7}, {2, 10}, {3, 9}, {4, 4}, {5, 1}, {7, 1}, {8, 4}, {9, 5}, {10, 4}};
    QTest::newRow("short word broken at a line end") << u"enters"_qs << HitsByPage{{2, 1}, {8, 1}};
    // Hyphens printed inside a line are the text's own.
    QTest::newRow("real hyphens stay") << u"just-in-time"_qs << HitsByPage{{0, 2}, {13, 2}};
    QTest::newRow("real hyphens are not dropped") << u"justintime"_qs << HitsByPage{};
}

// A word that the paper hyphenates at a line end is found as the word, and
// its snippet shows it whole: no box for the line-end mark.
void TestPdfBackend::searchJoinsWordsBrokenAtLineEnds()
{
    QFETCH(QString, query);
    QFETCH(HitsByPage, hitsByPage);

    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QList<TextSearch::Hit> hits;
    for (const Batch &batch : searchAll(backend, query, 50))
        hits.append(batch.hits);
    backend.stopThread();

    HitsByPage found;
    for (const TextSearch::Hit &hit : std::as_const(hits)) {
        ++found[hit.chapterIndex];
        QVERIFY2(!hit.snippet.contains(QChar(0xFFFE)) && !hit.snippet.contains(QChar(0x0002)),
                 qPrintable(hit.snippet));
        // What a person reads: soft hyphens are not drawn inside a line.
        QString shown = hit.snippet;
        shown.remove(QChar(0x00AD));
        QVERIFY2(shown.contains(u"<b>"_qs + query + u"</b>"_qs, Qt::CaseInsensitive), qPrintable(hit.snippet));
        QVERIFY(!hit.rects.isEmpty());
    }
    QCOMPARE(found, hitsByPage);
}

void TestPdfBackend::searchKeepsPageTexts()
{
    // Each first read of a page's text takes longer than a batch may run, so
    // a batch reaches one page further for every page already read.
    Leafwork::Testing::Faults faults;
    faults.pageTextDelayMs = 2 * PdfBackend::searchBatchMs;
    Leafwork::Testing::setFaults(faults);
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QCOMPARE(searchOnce(backend, QStringLiteral("qzqzq"), 0, 10).nextPage, 1);
    QCOMPARE(searchOnce(backend, QStringLiteral("qzqzq"), 0, 10).nextPage, 2);
    // Closing forgets the texts with the document.
    backend.closeDocument(paperUrl());
    QVERIFY(openOn(backend, paperUrl()));
    QCOMPARE(searchOnce(backend, QStringLiteral("qzqzq"), 0, 10).nextPage, 1);
    backend.stopThread();
}

void TestPdfBackend::rendersGoAheadOfPageData_data()
{
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("render after page data") << QStringList{"d1", "d2", "p3@5"} << QStringList{"p3@5", "d1", "d2"};
    QTest::newRow("behind earlier renders") << QStringList{"p1@1", "d1", "p2@2"} << QStringList{"p1@1", "p2@2", "d1"};
    QTest::newRow("ahead of tiles") << QStringList{"t1", "t2", "d1", "p2@2"} << QStringList{"p2@2", "t1", "t2", "d1"};
    QTest::newRow("ahead of the pages drawn ahead")
        << QStringList{"a1@1", "d1", "p2@2"} << QStringList{"p2@2", "a1@1", "d1"};
    QTest::newRow("a page drawn ahead behind tiles and pages shown")
        << QStringList{"t1", "p1@1", "d1", "a2@2"} << QStringList{"p1@1", "t1", "a2@2", "d1"};
    QTest::newRow("pages drawn ahead keep their order")
        << QStringList{"a1@1", "a2@2", "d1", "a3@3"} << QStringList{"a1@1", "a2@2", "a3@3", "d1"};
    QTest::newRow("a page shown not past a selection")
        << QStringList{"t1", "s", "t2", "p2@2"} << QStringList{"t1", "s", "p2@2", "t2"};
    QTest::newRow("renders keep their order")
        << QStringList{"d0", "p1@1", "d1", "p2@2", "p3@3"} << QStringList{"p1@1", "p2@2", "p3@3", "d0", "d1"};
    QTest::newRow("page data in turn") << QStringList{"d3", "d1", "d2"} << QStringList{"d3", "d1", "d2"};
    QTest::newRow("one page text job")
        << QStringList{"d1", "p2@2"} << QStringList{"p2@2", "d1"};
    QTest::newRow("not past a selection") << QStringList{"d1", "s", "p2@2"} << QStringList{"d1", "s", "p2@2"};
    QTest::newRow("ahead of a shown page's data too")
        << QStringList{"v1", "d2", "p3@3"} << QStringList{"p3@3", "v1", "d2"};
    QTest::newRow("a shown page asked twice waits once")
        << QStringList{"v1", "p1@1", "v1", "v2"} << QStringList{"p1@1", "v1", "v2"};
    QTest::newRow("read-aloud's request beside a view's")
        << QStringList{"v1", "d1", "d1"} << QStringList{"v1", "d1", "d1"};
}

// A page's text costs far more than its image, and a screen of tiles several
// times more: a page shown waits only for the pages shown asked for before
// it, never behind queued tiles, pages drawn ahead or page text; a page
// drawn ahead waits for the tiles too.
void TestPdfBackend::rendersGoAheadOfPageData()
{
    postedQueuesAsExpected();
}

void TestPdfBackend::opensAndClosesGoAheadOfPageData_data()
{
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("expected");
    // A view that scrolled through a book leaves the sentences of the pages
    // it drew waiting; closing it must not wait for them, nor the next
    // book's open behind the close.
    QTest::newRow("the next book opens at once")
        << QStringList{"v1", "v2", "v3", "c", "x:o"} << QStringList{"c", "x:o"};
    QTest::newRow("a close drops only its own shown pages' data")
        << QStringList{"v1", "x:v2", "v3", "c"} << QStringList{"c", "x:v2"};
    QTest::newRow("read-aloud's data are answered before the close")
        << QStringList{"x:v2", "d4", "x:d5", "c"} << QStringList{"x:v2", "d4", "c", "x:d5"};
    QTest::newRow("an open passes any page data")
        << QStringList{"d1", "x:v2", "x:d3", "o"} << QStringList{"o", "d1", "x:v2", "x:d3"};
    QTest::newRow("behind renders, tiles and selections")
        << QStringList{"t1", "p1@1", "v1", "s", "x:v2", "c", "x:o"}
        << QStringList{"p1@1", "t1", "s", "c", "x:o", "x:v2"};
    QTest::newRow("opens and closes keep their order")
        << QStringList{"x:v1", "o", "x:c", "c", "x:o"} << QStringList{"o", "x:c", "c", "x:o"};
    QTest::newRow("a render behind the open")
        << QStringList{"v1", "c", "x:o", "x:p0@5", "x:v0"} << QStringList{"c", "x:o", "x:p0@5", "x:v0"};
}

void TestPdfBackend::readerGoesAheadOfTheImport_data()
{
    QTest::addColumn<QStringList>("posted");
    QTest::addColumn<QStringList>("expected");
    // The import asks about a few book files ahead ("i"); a person opening
    // or reading a book waits for nothing of it.
    QTest::newRow("an open") << QStringList{"i", "i", "o"} << QStringList{"o", "i", "i"};
    QTest::newRow("a close") << QStringList{"i", "c"} << QStringList{"c", "i"};
    QTest::newRow("pages shown, in their order")
        << QStringList{"i", "p1@1", "i", "p2@2"} << QStringList{"p1@1", "p2@2", "i", "i"};
    QTest::newRow("a page drawn ahead, behind the pages shown")
        << QStringList{"p1@1", "i", "a2@2"} << QStringList{"p1@1", "a2@2", "i"};
    QTest::newRow("selections and page data keep their place")
        << QStringList{"i", "s", "v1", "i"} << QStringList{"i", "s", "v1", "i"};
}

void TestPdfBackend::readerGoesAheadOfTheImport()
{
    postedQueuesAsExpected();
}

// Opening or closing a book costs little and the views wait on it; a page's
// sentences cost up to seconds and nobody waits on them.
void TestPdfBackend::opensAndClosesGoAheadOfPageData()
{
    postedQueuesAsExpected();
}

// A page's sentence data are split once per document and language: asking
// again loads nothing; another language is split afresh.
void TestPdfBackend::pageDataKeptPerDocumentAndLanguage()
{
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QSignalSpy sentences(&backend, &PdfBackend::pageSentencesDataReady);
    backend.requestPageData(paperUrl(), QStringLiteral("en"), 2);
    QVERIFY(caught(sentences));
    const auto first = sentences.takeFirst().at(2).value<PdfHelpers::PdfPageData>();
    QVERIFY(!first.paragraphData().plainText().isEmpty());

    Leafwork::Testing::resetPageTextLoads();
    backend.requestPageData(paperUrl(), QStringLiteral("en"), 2);
    QVERIFY(caught(sentences));
    QCOMPARE(Leafwork::Testing::pageTextLoads(), quint64(0));
    QVERIFY(sentences.takeFirst().at(2).value<PdfHelpers::PdfPageData>() == first);

    backend.requestPageData(paperUrl(), QStringLiteral("de"), 2);
    QVERIFY(caught(sentences));
    QVERIFY(Leafwork::Testing::pageTextLoads() > 0);
    backend.stopThread();
}

// A render (and an open) asked for while a page is being split into
// sentences goes first: the split stops between sentences, waits behind them
// and then goes on where it stopped, so the answer is the whole page's and no sentence is
// loaded twice.
void TestPdfBackend::pageDataYieldsToRenders()
{
    constexpr int page = 2;
    // What one uninterrupted split answers and costs.
    PdfDocument reference;
    QCOMPARE(reference.load(paperPath), PdfDocument::Error::None);
    Leafwork::Testing::resetPageTextLoads();
    const PdfHelpers::PdfPageData whole = reference.getSentencesSelectionsByOffset(page, QStringLiteral("en"));
    const quint64 wholeLoads = Leafwork::Testing::pageTextLoads();
    QVERIFY(whole.sentenceSelections.size() > 10);
    // QtPdf answers text one call at a time and every call loads the page's
    // text again: the page's text once, then one call per sentence.
    QCOMPARE(wholeLoads, quint64(1 + whole.sentenceSelections.size()));

    const QUrl otherUrl = QUrl::fromLocalFile(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/basicapi.pdf"));
    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QStringList order;
    std::mutex orderMutex;
    const auto note = [&](const QString &what) {
        std::lock_guard lock(orderMutex);
        order.append(what);
    };
    // Asked for on the worker itself, as soon as the page's rectangles went
    // out: before the first sentence, whatever the machine's speed.
    connect(&backend, &PdfBackend::pageRectsReady, &backend, [&](const QUrl &, int pageIndex) {
        note(QStringLiteral("rects%1").arg(pageIndex));
        backend.requestPage(paperUrl(), 0, QSize(60, 80), 7);
        // Another view opening its book waits for no page's sentences either.
        backend.requestDocument(otherUrl);
    }, Qt::DirectConnection);
    connect(&backend, &PdfBackend::documentReady, &backend,
            [&](const QUrl &url) { note(url == otherUrl ? QStringLiteral("other open") : url.toString()); },
            Qt::DirectConnection);
    connect(&backend, &PdfBackend::pageRendered, &backend,
            [&](const QUrl &, int pageIndex) { note(QStringLiteral("page%1").arg(pageIndex)); }, Qt::DirectConnection);
    connect(&backend, &PdfBackend::pageSentencesDataReady, &backend,
            [&](const QUrl &, int pageIndex) { note(QStringLiteral("sentences%1").arg(pageIndex)); },
            Qt::DirectConnection);
    QSignalSpy sentences(&backend, &PdfBackend::pageSentencesDataReady);

    Leafwork::Testing::resetPageTextLoads();
    backend.requestPageData(paperUrl(), QStringLiteral("en"), page, true);
    QVERIFY(caught(sentences));
    backend.stopThread();
    {
        std::lock_guard lock(orderMutex);
        QCOMPARE(order, (QStringList{"rects2", "page0", "other open", "sentences2"}));
    }
    QCOMPARE(sentences.size(), 1);
    QVERIFY(sentences.at(0).at(2).value<PdfHelpers::PdfPageData>() == whole);
    QCOMPARE(Leafwork::Testing::pageTextLoads(), wholeLoads);
}

// A page whose lines ask for their own text (the paper's page of figures,
// some forty text calls) lets a page asked for meanwhile be drawn first, and
// then answers the lines one uninterrupted run finds, at no more cost.
void TestPdfBackend::pageLinesYieldToRenders()
{
    constexpr int page = 6;
    PdfDocument reference;
    QCOMPARE(reference.load(paperPath), PdfDocument::Error::None);
    Leafwork::Testing::resetPageTextLoads();
    const QVariantList whole = PdfPageLines::toVariant(PdfPageLines::linesOf(
        reference.getAllText(page),
        [&](QPointF from, QPointF to) { return reference.getSelection(page, from, to).text(); }));
    const quint64 wholeLoads = Leafwork::Testing::pageTextLoads();
    QVERIFY(wholeLoads > 20);

    PdfBackend backend;
    QVERIFY(openOn(backend, paperUrl()));
    QStringList order;
    std::mutex orderMutex;
    const auto note = [&](const QString &what) {
        std::lock_guard lock(orderMutex);
        order.append(what);
    };
    connect(&backend, &PdfBackend::pageRendered, &backend,
            [&](const QUrl &, int pageIndex) { note(QStringLiteral("page%1").arg(pageIndex)); }, Qt::DirectConnection);
    connect(&backend, &PdfBackend::pageLinesReady, &backend,
            [&](const QUrl &, int pageIndex) { note(QStringLiteral("lines%1").arg(pageIndex)); },
            Qt::DirectConnection);
    QSignalSpy lines(&backend, &PdfBackend::pageLinesReady);

    Leafwork::Testing::resetPageTextLoads();
    backend.requestPageLines(paperUrl(), page);
    // The page is asked for once the job has loaded the page's text and
    // asked for a first line's own.
    QDeadlineTimer deadline(workerTimeoutMs);
    while (Leafwork::Testing::pageTextLoads() < 2 && !deadline.hasExpired())
        QThread::usleep(200);
    backend.requestPage(paperUrl(), 0, QSize(60, 80), 7);
    QVERIFY(caught(lines));
    backend.stopThread();
    {
        std::lock_guard lock(orderMutex);
        QCOMPARE(order, (QStringList{QStringLiteral("page0"), QStringLiteral("lines%1").arg(page)}));
    }
    QCOMPARE(lines.at(0).at(2).toList(), whole);
    QCOMPARE(Leafwork::Testing::pageTextLoads(), wholeLoads);
}

void TestPdfBackend::everyJobOfAReaderAnswered_data()
{
    QTest::addColumn<bool>("screenReader");
    QTest::newRow("without a screen reader") << false;
    QTest::newRow("with a screen reader") << true;
}

// Everything a reader of the paper asks of one worker, in the order a person
// makes it happen: the file's first page for the shelf, the document opened,
// a page shown and its tiles, its text for highlights and read-aloud, a
// selection and a highlight, the place under the pointer and a sentence's
// rectangles, the contents, a search and, while a screen reader reads the
// program, the page's lines. Each is answered once, with what it asked for;
// nothing else comes, and no error. The lines come only when asked: without
// a screen reader no view asks for them.
void TestPdfBackend::everyJobOfAReaderAnswered()
{
    QFETCH(bool, screenReader);
    PdfBackend backend;
    QSignalSpy loading(&backend, &PdfBackend::documentLoading);
    QSignalSpy ready(&backend, &PdfBackend::documentReady);
    QSignalSpy rendered(&backend, &PdfBackend::pageRendered);
    QSignalSpy tiles(&backend, &PdfBackend::tileRendered);
    QSignalSpy rects(&backend, &PdfBackend::pageRectsReady);
    QSignalSpy sentences(&backend, &PdfBackend::pageSentencesDataReady);
    QSignalSpy lines(&backend, &PdfBackend::pageLinesReady);
    QSignalSpy toc(&backend, &PdfBackend::tableOfContentsReady);
    QSignalSpy selections(&backend, &PdfBackend::textSelectionRectsReady);
    QSignalSpy highlights(&backend, &PdfBackend::textSelectionHighlightReady);
    QSignalSpy offsets(&backend, &PdfBackend::offsetForLocationReady);
    QSignalSpy offsetRects(&backend, &PdfBackend::rectsForPlainTextOffsetsReady);
    QSignalSpy searches(&backend, &PdfBackend::searchResultsReady);
    QSignalSpy errors(&backend, &PdfBackend::error);
    backend.startThread();

    const PdfFileInfo info = backend.readFileInfo(paperPath, QSize(100, 130)).result();
    QVERIFY(!info.unopenable);
    QCOMPARE(info.cover.width(), 100);
    QVERIFY(info.cover.height() > 120 && info.cover.height() <= 130);

    backend.requestDocument(paperUrl());
    QVERIFY(caught(ready));
    QCOMPARE(ready.at(0).at(2).toInt(), 2);
    QCOMPARE(ready.at(0).at(1).toMap().value("pageCount").toInt(), 14);

    backend.requestPage(paperUrl(), 1, QSize(306, 396), 11);
    backend.requestTile(paperUrl(), 1, QSize(1224, 1584), QRect(256, 256, 256, 256), 21);
    backend.requestPageData(paperUrl(), QStringLiteral("en"), 1, true);
    if (screenReader)
        backend.requestPageLines(paperUrl(), 1);
    QVERIFY(caught(sentences));
    if (screenReader)
        QVERIFY(caught(lines));
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(rendered.at(0).at(1).toInt(), 1);
    QCOMPARE(rendered.at(0).at(3).value<QImage>().size(), QSize(306, 396));
    QCOMPARE(tiles.size(), 1);
    QCOMPARE(tiles.at(0).at(2).toInt(), 21);
    QCOMPARE(tiles.at(0).at(3).value<QImage>().size(), QSize(256, 256));
    QCOMPARE(rects.size(), 1);
    QVERIFY(rects.at(0).at(2).value<PdfSelection>().isValid());
    const auto pageData = sentences.at(0).at(2).value<PdfHelpers::PdfPageData>();
    QVERIFY(pageData.paragraphData().plainText().contains(QStringLiteral("trace")));
    if (screenReader) {
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines.at(0).at(1).toInt(), 1);
        const QVariantList pageLines = lines.at(0).at(2).toList();
        QVERIFY(pageLines.size() > 60);
        QVERIFY(!pageLines.first().toMap().value("text").toString().isEmpty());
        QVERIFY(pageLines.first().toMap().value("rect").toRectF().isValid());
    }

    const QList<QRectF> rows = rects.at(0).at(2).value<PdfSelection>().bounds();
    backend.requestTextSelection(paperUrl(), 1, QPointF(60, 100), QPointF(300, 140), rows, PdfBackend::Text);
    QVERIFY(caught(selections));
    QVERIFY(!selections.at(0).at(4).value<PdfSelection>().text().isEmpty());
    backend.requestHighlightSelection(paperUrl(), 1, 5, QPointF(60, 100), QPointF(300, 140), rows);
    QVERIFY(caught(highlights));
    QCOMPARE(highlights.at(0).at(2).toInt(), 5);
    QVERIFY(!highlights.at(0).at(5).value<PdfSelection>().text().isEmpty());
    backend.requestOffsetForLocation(paperUrl(), 1, QPointF(100, 120));
    QVERIFY(caught(offsets));
    QVERIFY(offsets.at(0).at(3).toInt() >= 0);
    backend.requestRectsForPlainTextOffsets(paperUrl(), 1, {{0, 20}}, pageData);
    QVERIFY(caught(offsetRects));
    using OffsetRects = QMap<std::pair<int, int>, QList<QRectF>>;
    QVERIFY(!offsetRects.at(0).at(2).value<OffsetRects>().value({0, 20}).isEmpty());

    backend.requestTableOfContents(paperUrl());
    QVERIFY(caught(toc));
    QVERIFY(toc.at(0).at(1).value<QSharedPointer<PdfBookmarkNode>>());
    // Page 7 names SpiderMonkey six times: the batch holds the whole page.
    const Batch batch = searchOnce(backend, QStringLiteral("SpiderMonkey"), 7, 1);
    QCOMPARE(batch.nextPage, 8);
    QVERIFY(batch.hits.size() >= 6);

    backend.closeDocument(paperUrl());
    QTRY_VERIFY_WITH_TIMEOUT(backend.queuedJobs().isEmpty(), workerTimeoutMs);
    QTest::qWait(100);
    backend.stopThread();
    QCOMPARE(loading.size(), 1);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(tiles.size(), 1);
    QCOMPARE(rects.size(), 1);
    QCOMPARE(sentences.size(), 1);
    QCOMPARE(lines.size(), screenReader ? 1 : 0);
    QCOMPARE(selections.size(), 1);
    QCOMPARE(highlights.size(), 1);
    QCOMPARE(offsets.size(), 1);
    QCOMPARE(offsetRects.size(), 1);
    QCOMPARE(toc.size(), 1);
    QCOMPARE(errors.size(), 0);
}

QTEST_MAIN(TestPdfBackend)
#include "tst_pdfbackend.moc"
