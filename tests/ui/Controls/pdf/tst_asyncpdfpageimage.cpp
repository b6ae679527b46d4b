#include "asyncpdfpageimage.h"

#include <QtQuick/QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>
#include <QtQuick/private/qquickwindow_p.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

namespace {
bool near(const QPointF &a, const QPointF &b)
{
    return std::abs(a.x() - b.x()) < 1e-3 && std::abs(a.y() - b.y()) < 1e-3;
}
} // namespace

class tst_AsyncPdfPageImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void cappedSize_data();
    void cappedSize();
    void newPageSendsRequestWithoutCancel();
    void lateAndRepeatedAnswersDropped();
    void resizeKeepsOldPictureAndCancels();
    void resizeToSameCappedSizeSendsNothing();
    void noPageClearsAndAsksNothing();
    void reusedPageAsksAgain();
    void pooledLetsItsPictureGo();
    void spinnerWhileWaiting();
    void spinnerHiddenWhereNotSeen();
    void spinnerStopsAfterStoreError();
    void spinnerAngle_data();
    void spinnerAngle();
    void spinnerTurnsAtItsPace();
    void newPaperAsksAgain();
    void ownPixels_data();
    void ownPixels();

private:
    AsyncPdfPageImage *makeImage(QQuickItem *parent = nullptr);
    // Sets `image` to `page` and answers it with a small red picture, which
    // it returns.
    static QImage showPicture(AsyncPdfPageImage *image, int page)
    {
        image->setPageIndex(page);
        QImage picture(20, 30, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::red);
        image->renderPage(page, QSize(), picture, image->timestamp());
        return picture;
    }
    void polish() { QQuickWindowPrivate::get(m_window.get())->polishItems(); }
    void render() { m_window->grabWindow(); }
    SpinnerNode *spinnerOf(AsyncPdfPageImage *image) const
    {
        QSGNode *node = QQuickItemPrivate::get(image)->paintNode;
        return node ? dynamic_cast<SpinnerNode *>(node) : nullptr;
    }

    std::unique_ptr<QQuickWindow> m_window;
};

void tst_AsyncPdfPageImage::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(600, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void tst_AsyncPdfPageImage::cleanup()
{
    m_window.reset();
}

AsyncPdfPageImage *tst_AsyncPdfPageImage::makeImage(QQuickItem *parent)
{
    auto *image = new AsyncPdfPageImage(parent ? parent : m_window->contentItem());
    image->setSize(QSizeF(200, 300));
    return image;
}

void tst_AsyncPdfPageImage::cappedSize_data()
{
    QTest::addColumn<QSizeF>("item");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("large") << QSizeF(2000, 3000) << QSize(1182, 1774);
    QTest::newRow("exactly the cap") << QSizeF(1024, 2048) << QSize(1024, 2048);
    QTest::newRow("one row over") << QSizeF(1024, 2049) << QSize(1024, 2048);
    QTest::newRow("rounding left above") << QSizeF(1785.84, 2525.67) << QSize(1218, 1722);
    QTest::newRow("small, rounded") << QSizeF(612.4, 791.6) << QSize(612, 792);
    QTest::newRow("empty") << QSizeF(0, 0) << QSize(0, 0);
}

void tst_AsyncPdfPageImage::cappedSize()
{
    QFETCH(QSizeF, item);
    QFETCH(QSize, expected);
    QCOMPARE(cappedPageImageSize(item), expected);
}

void tst_AsyncPdfPageImage::newPageSendsRequestWithoutCancel()
{
    auto *image = makeImage();
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    QSignalSpy cancels(image, &AsyncPdfPageImage::cancelRequestPage);
    image->setPageIndex(4);
    image->setPageIndex(5);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(cancels.size(), 0);
    QCOMPARE(requests.at(0).at(0).toInt(), 4);
    QCOMPARE(requests.at(1).at(0).toInt(), 5);
    QCOMPARE(requests.at(1).at(1).toSize(), QSize(200, 300));
    QVERIFY(requests.at(1).at(2).toLongLong() > 0);
    QCOMPARE(image->timestamp(), requests.at(1).at(2).toLongLong());
    QCOMPARE(image->status(), QQuickImageBase::Loading);

    // The same page again sends nothing.
    image->setPageIndex(5);
    QCOMPARE(requests.size(), 2);
}

void tst_AsyncPdfPageImage::lateAndRepeatedAnswersDropped()
{
    auto *image = makeImage();
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    QSignalSpy status(image, &QQuickImageBase::statusChanged);
    image->setPageIndex(4);
    const qlonglong stamp4 = image->timestamp();
    image->setPageIndex(5);
    const qlonglong stamp5 = image->timestamp();
    QImage picture(200, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);

    // The old page's answer, an answer for the right page with a stale
    // stamp, and a wrong page with the right stamp are all dropped.
    image->renderPage(4, QSize(200, 300), picture, stamp4);
    image->renderPage(5, QSize(200, 300), picture, stamp5 - 1);
    image->renderPage(6, QSize(200, 300), picture, stamp5);
    QCOMPARE(image->status(), QQuickImageBase::Loading);
    QCOMPARE(image->renderedPageIndex(), -1);

    status.clear();
    image->renderPage(5, QSize(200, 300), picture, stamp5);
    QCOMPARE(image->status(), QQuickImageBase::Ready);
    QCOMPARE(status.size(), 1);
    QCOMPARE(image->timestamp(), 0);
    QCOMPARE(image->renderedPageIndex(), 5);
    QCOMPARE(image->image().pixelColor(10, 10), QColor(Qt::red));

    // A repeat of the same answer is dropped.
    QImage other(picture);
    other.fill(Qt::blue);
    image->renderPage(5, QSize(200, 300), other, stamp5);
    QCOMPARE(status.size(), 1);
    QCOMPARE(image->image().pixelColor(10, 10), QColor(Qt::red));
    QCOMPARE(requests.size(), 2);
}

void tst_AsyncPdfPageImage::resizeKeepsOldPictureAndCancels()
{
    auto *image = makeImage();
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    QSignalSpy cancels(image, &AsyncPdfPageImage::cancelRequestPage);
    image->setPageIndex(2);
    QImage picture(200, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::green);
    image->renderPage(2, QSize(200, 300), picture, image->timestamp());
    QCOMPARE(image->status(), QQuickImageBase::Ready);

    // A new capped size: a new request, the old picture kept (no spinner).
    image->setSize(QSizeF(400, 600));
    polish();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.last().at(1).toSize(), QSize(400, 600));
    QCOMPARE(cancels.size(), 0);
    QCOMPARE(image->status(), QQuickImageBase::Loading);
    QVERIFY(!image->image().isNull());
    render();
    QVERIFY(!image->showsSpinner());

    // Resized again before the answer: the outstanding request is cancelled.
    const qlonglong outstanding = image->timestamp();
    QTest::qWait(2); // a later stamp
    image->setSize(QSizeF(300, 450));
    polish();
    QCOMPARE(cancels.size(), 1);
    QCOMPARE(cancels.first().at(0).toLongLong(), outstanding);
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests.last().at(1).toSize(), QSize(300, 450));
    QVERIFY(!image->image().isNull());
}

void tst_AsyncPdfPageImage::resizeToSameCappedSizeSendsNothing()
{
    auto *image = makeImage();
    image->setPageIndex(1);
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    image->setSize(QSizeF(200.3, 299.8));
    polish();
    QCOMPARE(requests.size(), 0);

    // A pooled item does not ask again on resize.
    image->setPooled(true);
    image->setSize(QSizeF(500, 500));
    polish();
    QCOMPARE(requests.size(), 0);
}

void tst_AsyncPdfPageImage::noPageClearsAndAsksNothing()
{
    auto *image = makeImage();
    showPicture(image, 3);
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    QSignalSpy cancels(image, &AsyncPdfPageImage::cancelRequestPage);
    image->resetIndeces();
    QCOMPARE(image->pageIndex(), -1);
    QCOMPARE(requests.size(), 0);
    QCOMPARE(cancels.size(), 0);
    QCOMPARE(image->status(), QQuickImageBase::Null);
    QVERIFY(image->image().isNull());
    render();
    QVERIFY(!image->showsSpinner());
}

void tst_AsyncPdfPageImage::reusedPageAsksAgain()
{
    auto *image = makeImage();
    showPicture(image, 5);
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    QSignalSpy cancels(image, &AsyncPdfPageImage::cancelRequestPage);

    // A reused delegate passes through -1: the picture goes, the page is
    // asked again without a cancel, and no spinner shows for the page it
    // already showed.
    image->setPageIndex(-1);
    QVERIFY(image->image().isNull());
    image->setPageIndex(5);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(cancels.size(), 0);
    render();
    QVERIFY(!image->showsSpinner());

    // After resetIndeces() the same sequence shows the spinner.
    image->resetIndeces();
    image->setPageIndex(5);
    render();
    QVERIFY(image->showsSpinner());
}

// A pooled holder's picture is never shown again (reused, it passes through
// -1 first): the item lets go of it at once, so that the store is the only
// one to keep a page passed, and the reuse is as before.
void tst_AsyncPdfPageImage::pooledLetsItsPictureGo()
{
    auto *image = makeImage();
    const QImage picture = showPicture(image, 5);
    QVERIFY(!picture.isDetached());
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);

    image->setPooled(true);
    QVERIFY(picture.isDetached());
    QVERIFY(image->image().isNull());
    QCOMPARE(requests.size(), 0);
    render();
    QVERIFY(!image->showsSpinner());

    image->setPooled(false);
    image->setPageIndex(-1);
    image->setPageIndex(5);
    QCOMPARE(requests.size(), 1);
    image->renderPage(5, QSize(), picture, image->timestamp());
    QCOMPARE(image->status(), QQuickImageBase::Ready);
    QVERIFY(!picture.isDetached());
}

void tst_AsyncPdfPageImage::spinnerWhileWaiting()
{
    auto *image = makeImage();
    image->setPageIndex(0);
    render();
    QVERIFY(image->showsSpinner());
    SpinnerNode *spinner = spinnerOf(image);
    QVERIFY(spinner);
    QVERIFY(spinner->spinning());
    // The ring's centre sits on the item's centre.
    QVERIFY(near(spinner->matrix().map(QPointF(32, 32)), QPointF(100, 150)));

    QImage picture(200, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    image->renderPage(0, QSize(), picture, image->timestamp());
    render();
    QVERIFY(!image->showsSpinner());
    QVERIFY(!spinnerOf(image));

    // Hidden while waiting: no spinner; visible again: it comes back.
    image->setPageIndex(1);
    image->setVisible(false);
    render();
    QVERIFY(!image->showsSpinner());
    image->setVisible(true);
    render();
    QVERIFY(image->showsSpinner());
    image->setPooled(true);
    render();
    QVERIFY(!image->showsSpinner());
}

void tst_AsyncPdfPageImage::spinnerHiddenWhereNotSeen()
{
    // The pages drawn ahead sit under an item of opacity 0.
    auto *ahead = new QQuickItem(m_window->contentItem());
    ahead->setOpacity(0);
    auto *image = makeImage(ahead);
    image->setPageIndex(7);
    render();
    QVERIFY(!image->showsSpinner());
    QVERIFY(!spinnerOf(image));

    // Its own opacity 0 too.
    auto *own = makeImage();
    own->setOpacity(0);
    own->setPageIndex(7);
    render();
    QVERIFY(!own->showsSpinner());

    // The ancestor seen again: the spinner comes.
    ahead->setOpacity(1);
    render();
    QVERIFY(image->showsSpinner());
}

void tst_AsyncPdfPageImage::spinnerStopsAfterStoreError()
{
    auto *image = makeImage();
    image->setPageIndex(3);
    render();
    QVERIFY(spinnerOf(image));
    QVERIFY(spinnerOf(image)->spinning());
    image->setStoreError(true);
    render();
    SpinnerNode *spinner = spinnerOf(image);
    QVERIFY(spinner);
    QVERIFY(!spinner->spinning());
    const double angle = spinner->rotation();
    render();
    render();
    QCOMPARE(spinner->rotation(), angle);
    // Still waiting: the page shows when its answer comes after all.
    QCOMPARE(image->status(), QQuickImageBase::Loading);
    QVERIFY(near(spinner->matrix().map(QPointF(32, 32)), QPointF(100, 150)));
}

void tst_AsyncPdfPageImage::spinnerAngle_data()
{
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<double>("degrees");
    const int step = SpinnerNode::stepMs;
    QTest::newRow("start") << qint64(0) << 0.0;
    QTest::newRow("within the first step") << qint64(step - 1) << 0.0;
    QTest::newRow("second step") << qint64(step) << 30.0;
    QTest::newRow("last step of a turn") << qint64(11 * step) << 330.0;
    QTest::newRow("a turn on") << qint64(12 * step + 1) << 0.0;
    QTest::newRow("before the clock") << qint64(-5) << 0.0;
}

void tst_AsyncPdfPageImage::spinnerAngle()
{
    QFETCH(qint64, elapsedMs);
    QFETCH(double, degrees);
    QCOMPARE(SpinnerNode::angleAt(elapsedMs), degrees);
}

void tst_AsyncPdfPageImage::spinnerTurnsAtItsPace()
{
    auto *image = makeImage();
    image->setPageIndex(3);
    render();
    SpinnerNode *spinner = spinnerOf(image);
    QVERIFY(spinner);
    SpinnerPace *pace = SpinnerPace::instance();
    QVERIFY(pace->paces(image));
    QTRY_VERIFY(pace->active());
    // A frame drawn for anything else within the step leaves the ring as
    // it was: the ring's angle is its step's, not one a frame.
    QCOMPARE(spinner->rotation(), SpinnerNode::angleAt(pace->elapsed()));

    // Its page come, the image leaves the pace and the timer stops.
    QImage picture(200, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    image->renderPage(3, QSize(), picture, image->timestamp());
    render();
    QVERIFY(!pace->paces(image));
    QTRY_VERIFY(!pace->active());

    // Waiting where it cannot be seen, it is dropped at the next step.
    image->setPageIndex(4);
    render();
    QVERIFY(pace->paces(image));
    image->setOpacity(0);
    QTRY_VERIFY(!pace->paces(image));
    QTRY_VERIFY(!pace->active());

    // A still ring (the service reported an error) is not paced.
    image->setOpacity(1);
    image->setStoreError(true);
    render();
    QVERIFY(image->showsSpinner());
    QVERIFY(!pace->paces(image));
}

// A new paper asks for the page again (the caller passes the colour on with
// the request), keeping the picture shown until the answer; the same colour
// again, a pooled image or one without a page asks for nothing.
void tst_AsyncPdfPageImage::newPaperAsksAgain()
{
    auto *image = makeImage();
    QCOMPARE(image->paperColor(), QColor(Qt::transparent));
    QSignalSpy requests(image, &AsyncPdfPageImage::requestPage);
    image->setPaperColor(Qt::white);
    QCOMPARE(requests.size(), 0);  // no page yet

    image->setPageIndex(2);
    QCOMPARE(requests.size(), 1);
    QImage picture(200, 300, QImage::Format_RGB32);
    picture.fill(Qt::white);
    image->renderPage(2, QSize(200, 300), picture, image->timestamp());
    QCOMPARE(image->status(), QQuickImageBase::Ready);

    QSignalSpy paperChanges(image, &AsyncPdfPageImage::paperColorChanged);
    image->setPaperColor(QColor(0xfb, 0xf5, 0xdf));
    QCOMPARE(paperChanges.size(), 1);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).at(0).toInt(), 2);
    QCOMPARE(image->renderedPageIndex(), 2);  // the old picture stays meanwhile
    image->setPaperColor(QColor(0xfb, 0xf5, 0xdf));
    QCOMPARE(paperChanges.size(), 1);
    QCOMPARE(requests.size(), 2);

    image->setPooled(true);
    image->setPaperColor(Qt::transparent);
    QCOMPARE(paperChanges.size(), 2);
    QCOMPARE(requests.size(), 2);
}

void tst_AsyncPdfPageImage::ownPixels_data()
{
    QTest::addColumn<QSizeF>("item");
    QTest::addColumn<QSize>("image");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QRectF>("expected");
    // A page fitted to 900 pixels: 612 x 792 points make 900 x 1164.7.
    QTest::newRow("rounded up") << QSizeF(900, 1164.7) << QSize(900, 1165) << 1.0 << QRectF(0, 0, 900, 1165);
    QTest::newRow("rounded down") << QSizeF(900.4, 1164.2) << QSize(900, 1164) << 1.0 << QRectF(0, 0, 900, 1164);
    QTest::newRow("same size") << QSizeF(200, 300) << QSize(200, 300) << 1.0 << QRectF(0, 0, 200, 300);
    QTest::newRow("a pixel off") << QSizeF(200, 301) << QSize(200, 300) << 1.0 << QRectF();
    QTest::newRow("capped, smaller") << QSizeF(1800, 2330) << QSize(1273, 1647) << 1.0 << QRectF();
    // At ratio 2 an image of the item's logical size is drawn twice as large.
    QTest::newRow("ratio 2, logical size") << QSizeF(900, 1164.7) << QSize(900, 1165) << 2.0 << QRectF();
    QTest::newRow("ratio 2, device size") << QSizeF(450, 582.4) << QSize(900, 1165) << 2.0
                                          << QRectF(0, 0, 450, 582.5);
    QTest::newRow("no image") << QSizeF(200, 300) << QSize() << 1.0 << QRectF();
}

// The image is drawn at its own pixel size where that is within a device
// pixel of the item's: a plain copy instead of a scaling by a hair.
void tst_AsyncPdfPageImage::ownPixels()
{
    QFETCH(QSizeF, item);
    QFETCH(QSize, image);
    QFETCH(qreal, ratio);
    QFETCH(QRectF, expected);
    QCOMPARE(AsyncPdfPageImage::ownPixelsRect(item, image, ratio), expected);
}

QTEST_MAIN(tst_AsyncPdfPageImage)
#include "tst_asyncpdfpageimage.moc"
