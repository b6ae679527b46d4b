#include "asyncpdfpageimage.h"
#include "pdfpagetiles.h"
#include "pdfview.h"

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>
#include <QtQuick/private/qquickflickable_p.h>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <climits>
#include <memory>

// Runs at the device-pixel ratio of the test's environment (CTest runs it at
// 1, 1.25 and 2); the expectations are worked out from that ratio.
class tst_PdfPageTiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void eligibility();
    void visibleRangeBeforeRing();
    void gridEdges();
    void scrollingPrunesAndCancelsPendingOnly();
    void zoomKeepsOldSetUntilComplete();
    void unknownIdsIgnored();
    void sameValuesEmitNothing();
    void pooledCancelsAndRequestsAgain();
    void emptyVisibleAreaGivesUpTiles();
    void settleTimeSparesThePagesPassed();
    void settleTimeWaitsForTheViewToStandStill();
    void heldAsksForNothing();
    void tileIdsWrap();
    void readingFilterVector_data();
    void readingFilterVector();
    void softwareNodesDrawLoadedTiles();
    void wholePageImageDrawnUnfiltered();
    void followsThePdfTablesLayouts();

private:
    void polish() { QQuickWindowPrivate::get(m_window.get())->polishItems(); }
    qreal dpr() const { return m_window->effectiveDevicePixelRatio(); }
    int edge() const { return qMax(1, qRound(256 * dpr())); }
    // A page in the window, under a viewport item of the given size at (0, 0).
    PdfPageTiles *makeTiles(const QSizeF &pageSize, const QSizeF &viewportSize = QSizeF(500, 400));
    static QList<QRect> rects(const QSignalSpy &spy)
    {
        QList<QRect> result;
        for (const auto &args : spy)
            result << args.at(2).toRect();
        return result;
    }
    static QRect gridRange(const QRectF &visible, qreal dpr, int edge, const QRect &grid)
    {
        return QRect(QPoint(int(visible.left() * dpr) / edge, int(visible.top() * dpr) / edge),
                     QPoint((int(std::ceil(visible.right() * dpr)) - 1) / edge,
                            (int(std::ceil(visible.bottom() * dpr)) - 1) / edge))
               & grid;
    }

    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_viewport = nullptr;
};

void tst_PdfPageTiles::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(600, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_viewport = new QQuickItem(m_window->contentItem());
}

void tst_PdfPageTiles::cleanup()
{
    m_window.reset();
}

PdfPageTiles *tst_PdfPageTiles::makeTiles(const QSizeF &pageSize, const QSizeF &viewportSize)
{
    m_viewport->setSize(viewportSize);
    auto *tiles = new PdfPageTiles(m_window->contentItem());
    tiles->setSize(pageSize);
    tiles->setViewport(m_viewport);
    return tiles;
}

void tst_PdfPageTiles::eligibility()
{
    // Within the cap at ratio 1 no tile is asked for; above 1 any page is tiled.
    auto *tiles = makeTiles(QSizeF(600, 800));
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPageIndex(0);
    polish();
    if (qFuzzyCompare(dpr(), 1.0))
        QCOMPARE(requested.size(), 0);
    else
        QVERIFY(requested.size() > 0);

    // Above the cap, tiles are needed at every ratio.
    auto *big = makeTiles(QSizeF(1000, 3000));
    QSignalSpy bigRequested(big, &PdfPageTiles::tileRequested);
    big->setPageIndex(0);
    polish();
    QVERIFY(bigRequested.size() > 0);
    QCOMPARE(bigRequested.first().at(1).toSize(), (QSizeF(1000, 3000) * dpr()).toSize());

    // No viewport, no page, hidden: nothing kept.
    big->setViewport(nullptr);
    polish();
    QVERIFY(big->currentTiles().tiles.isEmpty());
}

void tst_PdfPageTiles::visibleRangeBeforeRing()
{
    PdfPageTiles::setTileIdCounter(0);
    auto *tiles = makeTiles(QSizeF(1000, 3000), QSizeF(500, 400));
    tiles->setPosition(QPointF(0, -700)); // the viewport shows y 700 to 1100 of the page
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPageIndex(2);
    polish();

    const QSize pixels = (QSizeF(1000, 3000) * dpr()).toSize();
    const int e = edge();
    const QRect grid(0, 0, (pixels.width() + e - 1) / e, (pixels.height() + e - 1) / e);
    const QRect visible = gridRange(QRectF(0, 700, 500, 400), dpr(), e, grid);
    const QRect ring = visible.adjusted(-1, -1, 1, 1) & grid;
    QCOMPARE(tiles->visibleTiles(), visible);

    QList<QPoint> expected;
    for (int r = visible.top(); r <= visible.bottom(); ++r)
        for (int c = visible.left(); c <= visible.right(); ++c)
            expected << QPoint(c, r);
    for (int r = ring.top(); r <= ring.bottom(); ++r)
        for (int c = ring.left(); c <= ring.right(); ++c)
            if (!visible.contains(c, r))
                expected << QPoint(c, r);
    QCOMPARE(requested.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(requested.at(i).at(0).toInt(), i + 1); // ids from 1, one higher each time
        const QRect want = QRect(expected.at(i).x() * e, expected.at(i).y() * e, e, e) & QRect(QPoint(), pixels);
        QCOMPARE(requested.at(i).at(2).toRect(), want);
    }
    // A second polish asks for nothing more.
    requested.clear();
    tiles->polish();
    polish();
    QCOMPARE(requested.size(), 0);
}

void tst_PdfPageTiles::gridEdges()
{
    // The last column and row are cut at the page's edge.
    auto *tiles = makeTiles(QSizeF(1000, 3000), QSizeF(1000, 3000));
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPageIndex(0);
    polish();
    const QSize pixels = (QSizeF(1000, 3000) * dpr()).toSize();
    const int e = edge();
    const int columns = (pixels.width() + e - 1) / e;
    const int rowsCount = (pixels.height() + e - 1) / e;
    QCOMPARE(requested.size(), columns * rowsCount);
    int right = 0, bottom = 0;
    for (const QRect &r : rects(requested)) {
        right = qMax(right, r.right() + 1);
        bottom = qMax(bottom, r.bottom() + 1);
        if (r.x() == (columns - 1) * e)
            QCOMPARE(r.width(), pixels.width() - (columns - 1) * e);
        if (r.y() == (rowsCount - 1) * e)
            QCOMPARE(r.height(), pixels.height() - (rowsCount - 1) * e);
    }
    QCOMPARE(QSize(right, bottom), pixels);
    if (qFuzzyCompare(dpr(), 1.0)) {
        QCOMPARE(columns, 4);
        QCOMPARE(rowsCount, 12);
        QCOMPARE(pixels.width() - 3 * e, 232);
        QCOMPARE(pixels.height() - 11 * e, 184);
    }
}

void tst_PdfPageTiles::scrollingPrunesAndCancelsPendingOnly()
{
    auto *tiles = makeTiles(QSizeF(4000, 4000), QSizeF(300, 300));
    tiles->setPageIndex(0);
    tiles->setPosition(QPointF(-1200, -1200));
    polish();
    const int e = edge();
    const QRect visibleBefore = tiles->visibleTiles();
    // Every tile delivered but those of the ring's left column.
    const auto current = tiles->currentTiles().tiles;
    const int ring2Left = qMax(0, visibleBefore.left() - 2);
    for (const auto &tile : current) {
        if (tile.rect.x() / e != visibleBefore.left() - 1) {
            QImage image(tile.rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            tiles->setTile(tile.id, image);
        }
    }

    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    QSignalSpy cancelled(tiles, &PdfPageTiles::tilesCancelled);
    // Scroll right by three columns: the old left ring column leaves ring 2.
    tiles->setPosition(tiles->position() - QPointF(3.0 * e / dpr(), 0));
    polish();
    const QRect visible = tiles->visibleTiles();
    QCOMPARE(visible.left(), visibleBefore.left() + 3);
    for (const auto &tile : tiles->currentTiles().tiles)
        QVERIFY(tile.rect.x() / e >= visible.left() - 2);
    // Only pending tiles (the old ring-1 left column) were cancelled.
    QCOMPARE(cancelled.size(), 1);
    const QList<int> ids = cancelled.first().first().value<QList<int>>();
    QCOMPARE(ids.size(), visibleBefore.adjusted(0, -1, 0, 1).height());
    for (int id : ids) {
        bool wasLeftRing = false;
        for (const auto &tile : current)
            if (tile.id == id)
                wasLeftRing = tile.rect.x() / e == visibleBefore.left() - 1;
        QVERIFY(wasLeftRing);
    }
    Q_UNUSED(ring2Left)
    // The visible columns that were ring before are not asked for again.
    for (const QRect &r : rects(requested))
        QVERIFY(r.x() / e > visibleBefore.right() + 1);

    // A one-column move asks for exactly the column entering ring 1.
    requested.clear();
    tiles->setPosition(tiles->position() - QPointF(1.0 * e / dpr(), 0));
    polish();
    const QRect after = tiles->visibleTiles();
    QCOMPARE(requested.size(), after.adjusted(0, -1, 0, 1).height());
    for (const QRect &r : rects(requested))
        QCOMPARE(r.x() / e, after.right() + 1);
}

void tst_PdfPageTiles::zoomKeepsOldSetUntilComplete()
{
    auto *tiles = makeTiles(QSizeF(2000, 2000), QSizeF(300, 300));
    tiles->setPageIndex(0);
    polish();
    const int firstSetIds = tiles->currentTiles().tiles.size();
    QVERIFY(firstSetIds > 0);
    QList<int> oldIds;
    for (const auto &tile : tiles->currentTiles().tiles) {
        QImage image(tile.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        tiles->setTile(tile.id, image);
        oldIds << tile.id;
    }
    QSignalSpy cancelled(tiles, &PdfPageTiles::tilesCancelled);
    tiles->setSize(QSizeF(2400, 2400));
    polish();
    QCOMPARE(cancelled.size(), 0); // nothing was pending
    QCOMPARE(tiles->previousTiles().pixelSize, (QSizeF(2000, 2000) * dpr()).toSize());
    QCOMPARE(tiles->previousTiles().tiles.size(), firstSetIds);
    QCOMPARE(tiles->currentTiles().pixelSize, (QSizeF(2400, 2400) * dpr()).toSize());

    // An answer for an old-size id changes nothing.
    QImage stale(10, 10, QImage::Format_ARGB32_Premultiplied);
    tiles->setTile(oldIds.first(), stale);
    for (const auto &tile : tiles->currentTiles().tiles)
        QVERIFY(tile.image.isNull());

    // The old set stays until every visible position has its new picture.
    const QRect visible = tiles->visibleTiles();
    const int e = edge();
    QList<PdfPageTiles::Tile> visibleTiles;
    for (const auto &tile : tiles->currentTiles().tiles)
        if (visible.contains(tile.rect.x() / e, tile.rect.y() / e))
            visibleTiles << tile;
    QVERIFY(!visibleTiles.isEmpty());
    for (int i = 0; i < visibleTiles.size(); ++i) {
        QVERIFY(!tiles->previousTiles().tiles.isEmpty());
        QImage image(visibleTiles.at(i).rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        tiles->setTile(visibleTiles.at(i).id, image);
    }
    QVERIFY(tiles->previousTiles().tiles.isEmpty());
    QVERIFY(!tiles->previousTiles().pixelSize.isValid());
}

void tst_PdfPageTiles::unknownIdsIgnored()
{
    auto *tiles = makeTiles(QSizeF(2000, 2000), QSizeF(300, 300));
    tiles->setPageIndex(0);
    polish();
    const auto before = tiles->currentTiles().tiles;
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    QSignalSpy cancelled(tiles, &PdfPageTiles::tilesCancelled);
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    tiles->setTile(-5, image);
    tiles->setTile(INT_MAX, image);
    tiles->setTile(0, image);
    QCOMPARE(requested.size(), 0);
    QCOMPARE(cancelled.size(), 0);
    for (const auto &tile : tiles->currentTiles().tiles)
        QVERIFY(tile.image.isNull());
    QCOMPARE(tiles->currentTiles().tiles.size(), before.size());
}

void tst_PdfPageTiles::sameValuesEmitNothing()
{
    auto *tiles = makeTiles(QSizeF(100, 100));
    tiles->setPageIndex(1);
    tiles->setPaperColor(QColor("#fbf5df"));
    tiles->setFilter({{"invert", 1}});
    QSignalSpy page(tiles, &PdfPageTiles::pageIndexChanged);
    QSignalSpy viewport(tiles, &PdfPageTiles::viewportChanged);
    QSignalSpy pooled(tiles, &PdfPageTiles::pooledChanged);
    QSignalSpy paper(tiles, &PdfPageTiles::paperColorChanged);
    QSignalSpy filter(tiles, &PdfPageTiles::filterChanged);
    tiles->setPageIndex(1);
    tiles->setViewport(m_viewport);
    tiles->setPooled(false);
    tiles->setPaperColor(QColor("#fbf5df"));
    tiles->setFilter({{"invert", 1}});
    QCOMPARE(page.size() + viewport.size() + pooled.size() + paper.size() + filter.size(), 0);
    tiles->setFilter({{"invert", 0}});
    QCOMPARE(filter.size(), 1);
}

void tst_PdfPageTiles::pooledCancelsAndRequestsAgain()
{
    auto *tiles = makeTiles(QSizeF(2000, 2000), QSizeF(300, 300));
    tiles->setPageIndex(0);
    polish();
    QList<int> pending;
    for (const auto &tile : tiles->currentTiles().tiles)
        pending << tile.id;
    QSignalSpy cancelled(tiles, &PdfPageTiles::tilesCancelled);
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPooled(true);
    polish();
    QCOMPARE(cancelled.size(), 1);
    QList<int> ids = cancelled.first().first().value<QList<int>>();
    std::sort(ids.begin(), ids.end());
    std::sort(pending.begin(), pending.end());
    QCOMPARE(ids, pending);
    QVERIFY(tiles->currentTiles().tiles.isEmpty());
    tiles->setPooled(false);
    polish();
    QCOMPARE(requested.size(), pending.size());
    QVERIFY(requested.first().at(0).toInt() > pending.last());
}

void tst_PdfPageTiles::emptyVisibleAreaGivesUpTiles()
{
    auto *tiles = makeTiles(QSizeF(2000, 2000), QSizeF(300, 300));
    tiles->setPageIndex(0);
    polish();
    QSignalSpy cancelled(tiles, &PdfPageTiles::tilesCancelled);
    tiles->setPosition(QPointF(0, 5000)); // below the viewport
    polish();
    QCOMPARE(cancelled.size(), 1);
    QVERIFY(tiles->currentTiles().tiles.isEmpty());
    QVERIFY(tiles->visibleTiles().isNull());
}

void tst_PdfPageTiles::settleTimeSparesThePagesPassed()
{
    // A page that only crosses the screen asks for no tiles (the service
    // would draw a band of them while the next page's image waits); one that
    // stays asks once it has been on screen for the settle time, and then
    // follows the scrolling at once.
    auto *tiles = makeTiles(QSizeF(1000, 3000), QSizeF(500, 400));
    tiles->setSettleTime(150);
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPageIndex(0);
    polish();
    QCOMPARE(requested.size(), 0);
    tiles->setPosition(QPointF(0, -5000)); // scrolled past before the time was up
    polish();
    QTest::qWait(300);
    polish();
    QCOMPARE(requested.size(), 0);
    QVERIFY(tiles->currentTiles().tiles.isEmpty());

    // On screen again: the time counts from its return.
    QElapsedTimer clock;
    clock.start();
    tiles->setPosition(QPointF(0, -700));
    polish();
    QCOMPARE(requested.size(), 0);
    QTRY_VERIFY(requested.size() > 0);
    QVERIFY(clock.elapsed() >= 150);
    const QRect shown = tiles->visibleTiles();
    QVERIFY(!shown.isEmpty());
    for (const QRect &r : rects(requested))
        QVERIFY((shown.adjusted(-1, -1, 1, 1)).contains(r.x() / edge(), r.y() / edge()));

    // Settled: a move within the page asks for what comes into view at once.
    requested.clear();
    tiles->setPosition(QPointF(0, -1700));
    polish();
    QVERIFY(requested.size() > 0);
}

void tst_PdfPageTiles::settleTimeWaitsForTheViewToStandStill()
{
    // A page long on screen, in a view scrolled a step at a time: no tile
    // is asked for while the steps go on, and once the view stands still
    // for the settle time those of where it stopped are.
    auto *view = new QQuickFlickable(m_window->contentItem());
    view->setSize(QSizeF(500, 400));
    view->setContentWidth(1000);
    view->setContentHeight(3000);
    auto *tiles = new PdfPageTiles(view->contentItem());
    tiles->setSize(QSizeF(1000, 3000));
    tiles->setViewport(view);
    tiles->setSettleTime(150);
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPageIndex(0);
    polish();
    QTest::qWait(200);
    polish();
    QVERIFY(!requested.isEmpty()); // on screen and still long enough
    requested.clear();

    for (int step = 1; step <= 6; ++step) {
        view->setContentY(step * 300);
        polish();
        QTest::qWait(50);
        polish();
    }
    QCOMPARE(requested.size(), 0);
    QElapsedTimer clock;
    clock.start();
    QTRY_VERIFY(requested.size() > 0);
    QVERIFY(clock.elapsed() >= 90);
    QCOMPARE(tiles->visibleTiles().top(), int(1800 * dpr()) / edge());
}

void tst_PdfPageTiles::heldAsksForNothing()
{
    // Held while a page on screen waits for its image: no tile is asked for
    // however long the page stays; let go, the tiles are asked for at once.
    auto *tiles = makeTiles(QSizeF(1000, 3000), QSizeF(500, 400));
    tiles->setSettleTime(50);
    tiles->setHeld(true);
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPageIndex(0);
    polish();
    QTest::qWait(150);
    polish();
    QCOMPARE(requested.size(), 0);
    tiles->setHeld(false);
    polish();
    QVERIFY(requested.size() > 0);
}

void tst_PdfPageTiles::tileIdsWrap()
{
    PdfPageTiles::setTileIdCounter(qint64(INT_MAX) - 2);
    QCOMPARE(PdfPageTiles::nextTileId(), INT_MAX - 1);
    QCOMPARE(PdfPageTiles::nextTileId(), INT_MAX);
    QCOMPARE(PdfPageTiles::nextTileId(), 1);
    QCOMPARE(PdfPageTiles::nextTileId(), 2);

    // Through requests: ids handed out past the largest int start at 1.
    PdfPageTiles::setTileIdCounter(qint64(INT_MAX) - 1);
    auto *tiles = makeTiles(QSizeF(2000, 2000), QSizeF(300, 300));
    QSignalSpy requested(tiles, &PdfPageTiles::tileRequested);
    tiles->setPageIndex(0);
    polish();
    QVERIFY(requested.size() >= 3);
    QCOMPARE(requested.at(0).at(0).toInt(), INT_MAX);
    QCOMPARE(requested.at(1).at(0).toInt(), 1);
    for (const auto &args : requested)
        QVERIFY(args.at(0).toInt() > 0);
    PdfPageTiles::setTileIdCounter(0);
}

void tst_PdfPageTiles::readingFilterVector_data()
{
    QTest::addColumn<QVariantMap>("filter");
    QTest::addColumn<QVector4D>("expected");
    QTest::newRow("empty") << QVariantMap() << QVector4D(0, 0, 1, 1);
    QTest::newRow("night") << QVariantMap{{"sepia", 0}, {"invert", 1}, {"contrast", 0.9}, {"brightness", 1.2}}
                           << QVector4D(0, 1, 0.9f, 1.2f);
    QTest::newRow("partial") << QVariantMap{{"brightness", 0.7}} << QVector4D(0, 0, 1, 0.7f);
    QTest::newRow("not a number") << QVariantMap{{"contrast", "much"}} << QVector4D(0, 0, 0, 1);
}

void tst_PdfPageTiles::readingFilterVector()
{
    QFETCH(QVariantMap, filter);
    QFETCH(QVector4D, expected);
    QCOMPARE(PdfPageTiles::readingFilterVector(filter), expected);
}

void tst_PdfPageTiles::softwareNodesDrawLoadedTiles()
{
    // Offscreen runs use the software scene graph: loaded tiles are drawn
    // over the paper colour, pending ones not at all.
    auto *tiles = makeTiles(QSizeF(1000, 3000), QSizeF(600, 600));
    tiles->setPaperColor(Qt::blue);
    tiles->setPageIndex(0);
    polish();
    for (const auto &tile : tiles->currentTiles().tiles) {
        if (tile.rect.topLeft() == QPoint(0, 0)) {
            QImage image(tile.rect.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            // the left half red, the right half transparent
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width() / 2; ++x)
                    image.setPixel(x, y, qRgba(255, 0, 0, 255));
            tiles->setTile(tile.id, image);
        }
    }
    const QImage shot = m_window->grabWindow();
    const qreal ratio = qreal(shot.width()) / m_window->width();
    QVERIFY(qAbs(ratio - dpr()) < 0.01);
    const int tileLogical = int(edge() / dpr());
    QCOMPARE(QColor(shot.pixel(QPoint(4, 4) * ratio)), QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(QPoint(tileLogical * 3 / 4, 4) * ratio)), QColor(Qt::blue));
    // A pending tile leaves the window's background.
    QVERIFY(QColor(shot.pixel(QPoint(tileLogical + 10, 10) * ratio)) != QColor(Qt::blue));
}

// The whole-page image has the item's logical size; at a ratio above 1 the
// software renderer (offscreen, as here) draws it unfiltered, each of its
// pixels over whole device pixels (the sharp tiles come once the page
// stands still): a page of one-pixel stripes shows only its two colours at
// every ratio, no blend of them.
void tst_PdfPageTiles::wholePageImageDrawnUnfiltered()
{
    auto *image = new AsyncPdfPageImage(m_window->contentItem());
    image->setSize(QSizeF(200, 100));
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    image->setPageIndex(0);
    QCOMPARE(requests.size(), 1);
    const QSize pixels = requests.at(0).at(1).toSize();
    QCOMPARE(pixels, QSize(200, 100));
    QImage stripes(pixels, QImage::Format_RGB32);
    for (int y = 0; y < stripes.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(stripes.scanLine(y));
        for (int x = 0; x < stripes.width(); ++x)
            line[x] = x % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    image->renderPage(0, pixels, stripes, requests.at(0).at(2).toLongLong());
    QCOMPARE(image->status(), QQuickImageBase::Ready);
    const QImage shot = m_window->grabWindow().convertToFormat(QImage::Format_RGB32);
    const QRect page(0, 0, int(200 * dpr()) - 1, int(100 * dpr()) - 1);
    int blended = 0;
    for (int y = page.top(); y <= page.bottom(); ++y) {
        for (int x = page.left(); x <= page.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            blended += pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255);
        }
    }
    QCOMPARE(blended, 0);
}

void tst_PdfPageTiles::followsThePdfTablesLayouts()
{
    // Every change of the viewport that can move the page asks for a new
    // polish: its size, its content position and, on the PDF table, its
    // layouts (found by name).
    QQmlEngine engine; // a table view lives in a QML context
    auto table = std::make_unique<PdfView>();
    QQmlEngine::setContextForObject(table.get(), engine.rootContext());
    table->setParentItem(m_window->contentItem());
    table->setSize(QSizeF(300, 300));
    auto *tiles = new PdfPageTiles(m_window->contentItem());
    tiles->setSize(QSizeF(100, 100));
    tiles->setViewport(table.get());
    polish();
    auto scheduled = [tiles] { return QQuickItemPrivate::get(tiles)->polishScheduled; };
    QVERIFY(!scheduled());
    Q_EMIT table->layoutChanged();
    QVERIFY(scheduled());
    polish();
    table->setContentY(10);
    QVERIFY(scheduled());
    polish();
    table->setHeight(200);
    QVERIFY(scheduled());
    polish();
    // Another viewport: the old one's signals no longer reach the item.
    tiles->setViewport(m_viewport);
    polish();
    Q_EMIT table->layoutChanged();
    table->setContentY(20);
    QVERIFY(!scheduled());
}

QTEST_MAIN(tst_PdfPageTiles)
#include "tst_pdfpagetiles.moc"
