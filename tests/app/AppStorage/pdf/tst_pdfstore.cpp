#include "AppStorage/pdf/pdfstore.h"
#include "models/pdftextselectionmodel.h"

#include <QtCore/QAssociativeIterable>
#include <QtCore/QRegularExpression>
#include <QtCore/QSequentialIterable>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

namespace {

// Sentence extraction of a full page takes seconds on a loaded machine.
constexpr int workerTimeoutMs = 60000;

const QUrl bookUrl(QStringLiteral("file:///book.pdf"));

// 2000 × 600 × 4 bytes: 4,800,000 bytes, so that one page held by the store
// alone fits in its budget of 8,388,608 bytes and two do not. A new image
// each time: one the test kept would be shared, and cost the store nothing.
QImage bigImage()
{
    QImage image(2000, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QList<int> cachedPages(const PdfStore &store)
{
    QList<int> pages;
    for (const auto &entry : store.renderedPages())
        pages.append(entry.pageIndex);
    return pages;
}

// The backend's answer as it reaches the store on the GUI thread.
void deliver(PdfStore &store, int pageIndex, const QImage &image, const QSize &size = QSize(2000, 600),
             const QUrl &url = bookUrl, const QColor &paper = QColor())
{
    Q_EMIT store.backend()->pageRendered(url, pageIndex, size, image, 1, paper);
}

} // namespace

class TestPdfStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void evictionByBytes_data();
    void evictionByBytes();
    void oversizedImageStays();
    void pagesHeldByViewsTakeNoBudget();
    void emptySizeIsIgnored();
    void cacheHitIsAnsweredLater();
    void paperKeepsPagesApart();
    void cachedPageIsTakenAtOnce();
    void closeDropsCachedPages();
    void errorIsRelayedUntranslated();
    void emptyOffsetListPostsNothing();
    void relaysARealDocument();
    void singleton();
    void crossThreadTypes_data();
    void crossThreadTypes();
    void valuesComeBackFromQml();
    void shownPageDataGoesWithThePage();
};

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
    PdfStore store(nullptr);
    QCOMPARE(bigImage().sizeInBytes(), 4800000);
    QVERIFY(bigImage().sizeInBytes() <= PdfStore::cacheBudgetBytes);
    QVERIFY(2 * bigImage().sizeInBytes() > PdfStore::cacheBudgetBytes);
    deliver(store, 0, bigImage());
    deliver(store, 1, bigImage());
    if (hitOldest) {
        store.requestPage(bookUrl, 0, QSize(2000, 600), 2);
        // The answer taken and let go, as a view passing the page does.
        QCoreApplication::processEvents();
    }
    deliver(store, 2, bigImage());
    QList<int> pages = cachedPages(store);
    std::sort(pages.begin(), pages.end());
    QCOMPARE(pages, kept);
}

// The page just drawn stays whatever its size; once the store holds it
// alone (no view took it) and a later page came, it takes the budget like
// any other.
void TestPdfStore::oversizedImageStays()
{
    PdfStore store(nullptr);
    deliver(store, 0, bigImage());
    deliver(store, 1, QImage(5000, 5000, QImage::Format_ARGB32), QSize(5000, 5000));  // 100,000,000 bytes
    QCOMPARE(cachedPages(store), QList<int>({0, 1}));
    // The same page and size again replaces its entry rather than adding one.
    deliver(store, 1, QImage(5000, 5000, QImage::Format_ARGB32), QSize(5000, 5000));
    QCOMPARE(cachedPages(store), QList<int>({0, 1}));
    deliver(store, 2, QImage(20, 30, QImage::Format_RGB32), QSize(20, 30));
    QCOMPARE(cachedPages(store), QList<int>{2});
}

// Pages the views hold (shown, drawn ahead) cost the store nothing, however
// many: only the pages it holds alone, those the views let go, take its
// budget, the oldest of them going first.
void TestPdfStore::pagesHeldByViewsTakeNoBudget()
{
    PdfStore store(nullptr);
    QList<QImage> shown;
    for (int page = 0; page < 8; ++page) {
        shown.append(bigImage());
        deliver(store, page, shown.last());
    }
    QVERIFY(8 * bigImage().sizeInBytes() > 33554432);
    QCOMPARE(cachedPages(store), QList<int>({0, 1, 2, 3, 4, 5, 6, 7}));

    // The views let go of the first five pages; the next page drawn leaves
    // the newest of them, which fits the budget, and those still held.
    shown.erase(shown.begin(), shown.begin() + 5);
    deliver(store, 8, bigImage());
    QCOMPARE(cachedPages(store), QList<int>({4, 5, 6, 7, 8}));
    qsizetype alone = 0;
    for (const PdfStore::RenderedPage &entry : store.renderedPages())
        alone += entry.image.isDetached() ? entry.image.sizeInBytes() : 0;
    QVERIFY(alone <= PdfStore::cacheBudgetBytes);
}

void TestPdfStore::emptySizeIsIgnored()
{
    PdfStore store(nullptr);
    QSignalSpy rendered(&store, &PdfStore::pageRendered);
    store.requestPage(bookUrl, 0, QSize(0, 10), 1);
    store.requestPage(bookUrl, 0, QSize(10, -1), 1);
    QCOMPARE(store.backend()->queuedJobs().size(), 0);
    QTest::qWait(10);
    QCOMPARE(rendered.size(), 0);
}

void TestPdfStore::cacheHitIsAnsweredLater()
{
    PdfStore store(nullptr);
    const QImage image(20, 30, QImage::Format_RGB32);
    deliver(store, 4, image, QSize(20, 30));
    QSignalSpy rendered(&store, &PdfStore::pageRendered);
    store.requestPage(bookUrl, 4, QSize(20, 30), 77);
    QCOMPARE(rendered.size(), 0);  // never inside the call
    store.cancelPageRequest(bookUrl, 4, 77);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, workerTimeoutMs);
    QCOMPARE(rendered.at(0).at(1).toInt(), 4);
    QCOMPARE(rendered.at(0).at(4).toLongLong(), 77);
    QCOMPARE(store.backend()->queuedJobs().size(), 0);
    // Another size of the same page is rendered.
    store.requestPage(bookUrl, 4, QSize(40, 60), 78);
    QCOMPARE(store.backend()->queuedJobs().size(), 1);
}

// A page drawn on a paper is another picture than the same page without one:
// each is kept and found under its own paper; a colour that is not opaque
// stands for none.
void TestPdfStore::paperKeepsPagesApart()
{
    PdfStore store(nullptr);
    const QColor sepia(0xfb, 0xf5, 0xdf);
    QImage onPaper(20, 30, QImage::Format_RGB32);
    onPaper.fill(sepia);
    deliver(store, 4, onPaper, QSize(20, 30), bookUrl, sepia);
    QVERIFY(store.hasCachedPage(bookUrl, 4, QSize(20, 30), sepia));
    QVERIFY(!store.hasCachedPage(bookUrl, 4, QSize(20, 30)));
    QVERIFY(!store.hasCachedPage(bookUrl, 4, QSize(20, 30), Qt::white));

    // Without a paper, or on another one, the page is drawn.
    store.requestPage(bookUrl, 4, QSize(20, 30), 5);
    store.requestPage(bookUrl, 4, QSize(20, 30), 6, false, QColor(255, 255, 255, 0));
    store.requestPage(bookUrl, 4, QSize(20, 30), 7, false, Qt::white);
    const auto jobs = store.backend()->queuedJobs();
    QCOMPARE(jobs.size(), 3);
    const auto paperOf = [&jobs](qsizetype i) { return static_cast<const PdfBackend::JobRenderPage &>(*jobs.at(i)).paper; };
    QVERIFY(!paperOf(0).isValid());
    QVERIFY(!paperOf(1).isValid());
    QCOMPARE(paperOf(2), QColor(Qt::white));

    // On its own paper it is answered from the store.
    QSignalSpy rendered(&store, &PdfStore::pageRendered);
    store.requestPage(bookUrl, 4, QSize(20, 30), 8, false, sepia);
    QCOMPARE(store.backend()->queuedJobs().size(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.size(), 1, workerTimeoutMs);
    QCOMPARE(rendered.at(0).at(3).value<QImage>(), onPaper);
    QCOMPARE(rendered.at(0).at(4).toLongLong(), 8);
}

// A view that finds its page kept takes it at once: the store answers with
// the image itself, counts it as asked for and found, and keeps it as the
// newest; no render is posted and no answer is queued.
void TestPdfStore::cachedPageIsTakenAtOnce()
{
    PdfStore store(nullptr);
    QVERIFY(!store.hasCachedPage(bookUrl, 1, QSize(20, 30)));
    QVERIFY(store.cachedPage(bookUrl, 1, QSize(20, 30)).isNull());
    QImage first(20, 30, QImage::Format_RGB32);
    first.fill(Qt::red);
    deliver(store, 1, first, QSize(20, 30));
    deliver(store, 2, QImage(20, 30, QImage::Format_RGB32), QSize(20, 30));
    QCOMPARE(cachedPages(store), QList<int>({1, 2}));
    QSignalSpy rendered(&store, &PdfStore::pageRendered);
    const PdfStore::RequestCounts before = store.requestCounts();

    QVERIFY(store.hasCachedPage(bookUrl, 1, QSize(20, 30)));
    QCOMPARE(store.cachedPage(bookUrl, 1, QSize(20, 30)), first);
    QCOMPARE(cachedPages(store), QList<int>({2, 1}));
    QCOMPARE(store.requestCounts().pages, before.pages + 1);
    QCOMPARE(store.requestCounts().cachedPages, before.cachedPages + 1);
    QVERIFY(store.cachedPage(bookUrl, 1, QSize(21, 30)).isNull());
    QCOMPARE(store.backend()->queuedJobs().size(), 0);
    QTest::qWait(10);
    QCOMPARE(rendered.size(), 0);
}

void TestPdfStore::closeDropsCachedPages()
{
    PdfStore store(nullptr);
    const QUrl other(QStringLiteral("file:///other.pdf"));
    deliver(store, 0, QImage(10, 10, QImage::Format_RGB32), QSize(10, 10));
    deliver(store, 0, QImage(10, 10, QImage::Format_RGB32), QSize(10, 10), other);
    store.closeDocument(bookUrl);
    QCOMPARE(store.renderedPages().size(), 1);
    QCOMPARE(store.renderedPages().at(0).url, other);
    store.requestPage(bookUrl, 0, QSize(10, 10), 1);
    const auto jobs = store.backend()->queuedJobs();
    QCOMPARE(jobs.size(), 2);
    QCOMPARE(jobs.at(0)->type, int(PdfBackend::CloseDoc));
    QCOMPARE(jobs.at(1)->type, int(PdfBackend::RenderPage));
}

void TestPdfStore::errorIsRelayedUntranslated()
{
    PdfStore store(nullptr);
    QSignalSpy errors(&store, &PdfStore::error);
    Q_EMIT store.backend()->error(bookUrl, 3);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.at(0).at(1).value<PdfStore::Status>(), PdfStore::Status::Unloading);
}

void TestPdfStore::emptyOffsetListPostsNothing()
{
    PdfStore store(nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^No plain text offsets provided for page: +5$")));
    store.requestRectsForPlainTextOffsets(bookUrl, 5, {}, {});
    QCOMPARE(store.backend()->queuedJobs().size(), 0);
    store.requestRectsForPlainTextOffsets(bookUrl, 5, {{0, 4}}, {});
    QCOMPARE(store.backend()->queuedJobs().size(), 1);
}

void TestPdfStore::relaysARealDocument()
{
    PdfStore store(nullptr);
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
    QTRY_COMPARE_WITH_TIMEOUT(rects.size(), 1, workerTimeoutMs);
    QCOMPARE(loading.size(), 1);
    QCOMPARE(loading.at(0).at(1).value<PdfStore::Status>(), PdfStore::Status::Loading);
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(2).value<PdfStore::Status>(), PdfStore::Status::Ready);
    QCOMPARE(rendered.size(), 1);
    QCOMPARE(store.renderedPages().size(), 1);

    const PdfSelection all = rects.at(0).at(2).value<PdfSelection>();
    const QRectF first = all.bounds().constFirst();
    store.requestTextSelection(paper, 0, first.topLeft() + QPointF(1, 1), first.bottomRight() - QPointF(1, 1),
                               all.bounds());
    store.requestHighlightSelection(paper, 0, 42, first.topLeft() + QPointF(1, 1),
                                    first.bottomRight() - QPointF(1, 1), all.bounds());
    store.requestWordSelection(paper, 0, QPointF(first.left() + 20, first.center().y()), all.bounds());
    store.requestRectsForPlainTextOffsets(paper, 0, {{0, 3}}, {});
    QTRY_COMPARE_WITH_TIMEOUT(words.size(), 1, workerTimeoutMs);
    QCOMPARE(selections.size(), 2);
    QCOMPARE(highlights.size(), 1);
    QCOMPARE(highlights.at(0).at(2).toInt(), 42);
    QVERIFY(!selections.at(0).at(4).value<PdfSelection>().text().isEmpty());
    // The word under the pointer, cut at whitespace.
    QCOMPARE(selections.at(1).at(4).value<PdfSelection>().text().trimmed(), QStringLiteral("Trace-based"));

    QSignalSpy tocs(&store, &PdfStore::tableOfContentsReady);
    QSignalSpy searches(&store, &PdfStore::searchResultsReady);
    store.requestTableOfContents(paper);
    store.search(paper, 7, TextSearch::normalize(QStringLiteral("TraceMonkey")), 0, 1);
    store.search(paper, 8, QStringLiteral("qzqzq"), 13, 5);
    QTRY_COMPARE_WITH_TIMEOUT(searches.size(), 2, workerTimeoutMs);
    QCOMPARE(tocs.size(), 1);
    QVERIFY(tocs.at(0).at(1).value<QSharedPointer<PdfBookmarkNode>>()->children.isEmpty());
    QCOMPARE(searches.at(0).at(1).toULongLong(), 7ULL);
    QVERIFY(!searches.at(0).at(2).value<QList<TextSearch::Hit>>().isEmpty());
    // A batch without hits arrives as an empty list, not as nothing.
    QCOMPARE(searches.at(1).at(1).toULongLong(), 8ULL);
    QCOMPARE(searches.at(1).at(2).metaType(), QMetaType::fromType<QList<TextSearch::Hit>>());
    QVERIFY(searches.at(1).at(2).value<QList<TextSearch::Hit>>().isEmpty());
    QCOMPARE(searches.at(1).at(3).toInt(), -1);

    QFuture<PdfStore::FileInfo> info = store.readFileInfo(paper.toLocalFile(), QSize(100, 100));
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
    QCOMPARE(QJSEngine::objectOwnership(store), QJSEngine::CppOwnership);
    // QML makes its singleton through create() only when the type cannot be
    // made with `new` alone; otherwise QML holds a second store whose PDF
    // thread never runs, and no document ever opens.
    QVERIFY(!std::is_default_constructible_v<PdfStore>);
    QCOMPARE(int(QQmlPrivate::constructionMode<PdfStore, PdfStore>()),
             int(QQmlPrivate::ConstructionMode::Factory));
}

void TestPdfStore::crossThreadTypes_data()
{
    QTest::addColumn<QMetaType>("type");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("converter");  // "list", "map", "pair" or none
    QTest::newRow("selection") << QMetaType::fromType<PdfSelection>() << QByteArray("PdfSelection") << QString();
    QTest::newRow("page data") << QMetaType::fromType<PdfHelpers::PdfPageData>()
                               << QByteArray("PdfHelpers::PdfPageData") << QString();
    QTest::newRow("outline") << QMetaType::fromType<QSharedPointer<PdfBookmarkNode>>()
                             << QByteArray("QSharedPointer<PdfBookmarkNode>") << QString();
    QTest::newRow("hit") << QMetaType::fromType<TextSearch::Hit>() << QByteArray("TextSearch::Hit") << QString();
    QTest::newRow("hits") << QMetaType::fromType<QList<TextSearch::Hit>>() << QByteArray("QList<TextSearch::Hit>")
                          << QStringLiteral("list");
    QTest::newRow("range") << QMetaType::fromType<std::pair<int, int>>() << QByteArray("std::pair<int,int>")
                           << QStringLiteral("pair");
    QTest::newRow("ranges") << QMetaType::fromType<QList<std::pair<int, int>>>()
                            << QByteArray("QList<std::pair<int,int>>") << QStringLiteral("list");
    QTest::newRow("rectangles") << QMetaType::fromType<QList<QRectF>>() << QByteArray("QList<QRectF>")
                                << QStringLiteral("list");
    QTest::newRow("rectangles per range") << QMetaType::fromType<QMap<std::pair<int, int>, QList<QRectF>>>()
                                          << QByteArray("QMap<std::pair<int,int>,QList<QRectF>>")
                                          << QStringLiteral("map");
    QTest::newRow("tile ids") << QMetaType::fromType<QList<int>>() << QByteArray("QList<int>")
                              << QStringLiteral("list");
    QTest::newRow("page sizes") << QMetaType::fromType<QList<QSizeF>>() << QByteArray("QList<QSizeF>")
                                << QStringLiteral("list");
    QTest::newRow("status") << QMetaType::fromType<PdfStore::Status>() << QByteArray("PdfStore::Status") << QString();
}

void TestPdfStore::crossThreadTypes()
{
    QFETCH(QMetaType, type);
    QFETCH(QByteArray, name);
    QFETCH(QString, converter);
    QCOMPARE(QByteArray(type.name()), name);
    // The first use registers the type under that name, with its converters.
    QVERIFY(type.id() > 0);
    QCOMPARE(QMetaType::fromName(name), type);
    if (converter == QLatin1String("list")) {
        QVERIFY(QMetaType::canConvert(type, QMetaType::fromType<QSequentialIterable>()));
        QVERIFY(QMetaType::canView(type, QMetaType::fromType<QSequentialIterable>()));
    } else if (converter == QLatin1String("map")) {
        QVERIFY(QMetaType::canConvert(type, QMetaType::fromType<QAssociativeIterable>()));
        QVERIFY(QMetaType::canView(type, QMetaType::fromType<QAssociativeIterable>()));
    } else if (converter == QLatin1String("pair")) {
        QVERIFY(QMetaType::hasRegisteredConverterFunction(type, QMetaType::fromType<QtMetaTypePrivate::QPairVariantInterfaceImpl>()));
    }
}

void TestPdfStore::valuesComeBackFromQml()
{
    // A page's sentence data and a list of word ranges go from the model to
    // QML and from there to the store, as the PDF view passes them on.
    PdfDocument document;
    QCOMPARE(document.load(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf/basicapi.pdf")), PdfDocument::Error::None);
    const PdfHelpers::PdfPageData data = document.getSentencesSelectionsByOffset(0, QStringLiteral("en"));
    QVERIFY(!data.paragraphData().plainText().isEmpty());
    const QList<std::pair<int, int>> ranges{{0, 4}, {6, 9}, {6, 9}};

    PdfStore store(nullptr);
    PdfTextSelectionModel model;
    model.setPageSentencesForPage(3, data);
    QQmlEngine engine;
    engine.globalObject().setProperty(QStringLiteral("store"), engine.newQObject(&store));
    engine.globalObject().setProperty(QStringLiteral("model"), engine.newQObject(&model));
    QJSEngine::setObjectOwnership(&store, QJSEngine::CppOwnership);
    QJSEngine::setObjectOwnership(&model, QJSEngine::CppOwnership);
    engine.globalObject().setProperty(QStringLiteral("ranges"), engine.toScriptValue(ranges));
    const QJSValue result = engine.evaluate(QStringLiteral(
        "store.requestRectsForPlainTextOffsets('file:///book.pdf', 3,"
        " model.missingWordOffsetsForPage(3, ranges), model.pageDataForPage(3));"
        "model.pageDataForPage(3).paragraphData.plainText.length"));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QCOMPARE(result.toInt(), data.paragraphData().plainText().size());

    const auto jobs = store.backend()->queuedJobs();
    QCOMPARE(jobs.size(), 1);
    const auto &job = static_cast<const PdfBackend::JobRequestRectsForPlainTextOffsets &>(*jobs.at(0));
    QCOMPARE(job.url, bookUrl);
    QCOMPARE(job.pageIndex, 3);
    QCOMPARE(job.plainTextOffsets, ranges);
    QVERIFY(job.pageData == data);

    // The page sizes of documentReady are a list that QML indexes and measures.
    const QVariantMap map = PdfBackend::documentData(QList<QSizeF>{QSizeF(612, 792), QSizeF(300, 400)});
    engine.globalObject().setProperty(QStringLiteral("data"), engine.toScriptValue(map));
    const QJSValue sizes = engine.evaluate(QStringLiteral("data.pageSizes.length + ':' + data.pageSizes[1].width"));
    QCOMPARE(sizes.toString(), QStringLiteral("2:300"));
}

// QML asks for a shown page's data with a fourth argument, read-aloud
// without; passing the page drops the first only, and counts the cancel.
void TestPdfStore::shownPageDataGoesWithThePage()
{
    PdfStore store(nullptr);
    QQmlEngine engine;
    engine.globalObject().setProperty(QStringLiteral("store"), engine.newQObject(&store));
    QJSEngine::setObjectOwnership(&store, QJSEngine::CppOwnership);
    const QJSValue result = engine.evaluate(QStringLiteral(
        "store.requestPageData('file:///book.pdf', 'en', 4, true);"
        "store.requestPageData('file:///book.pdf', 'en', 4);"
        "store.requestPageData('file:///book.pdf', 'en', 5, true);"
        "store.cancelPageRequest('file:///book.pdf', 4, 1);"
        // A page passed after its image came: only its data wait.
        "store.requestPageData('file:///book.pdf', 'en', 6, true);"
        "store.requestPageData('file:///book.pdf', 'en', 6);"
        "store.cancelPageData('file:///book.pdf', 6);"));
    QVERIFY2(!result.isError(), qPrintable(result.toString()));
    QStringList left;
    for (const auto &job : store.backend()->queuedJobs()) {
        QCOMPARE(job->type, int(PdfBackend::RequestPageParagraphData));
        const auto &data = static_cast<const PdfBackend::JobRequestPageParagraphData &>(*job);
        QCOMPARE(data.url, bookUrl);
        left.append((data.shownPage ? QStringLiteral("s") : QStringLiteral("r")) + QString::number(data.pageIndex));
    }
    QCOMPARE(left, (QStringList{"r4", "s5", "r6"}));
    QCOMPARE(store.requestCounts().pageData, quint64(5));
    QCOMPARE(store.requestCounts().pageCancels, quint64(1));
    QCOMPARE(store.requestCounts().pageDataCancels, quint64(1));
}

QTEST_MAIN(TestPdfStore)
#include "tst_pdfstore.moc"
