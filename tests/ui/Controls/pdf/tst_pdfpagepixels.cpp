/*
 * Draws page tiles, a QML shader effect and the loading spinner in a real window, grabs what the
 * window shows and checks single pixels. The expected filter colours are worked out on the CPU by
 * filtered(), fed with the same vector the tile item derives from the filter map, and within()
 * compares them with the grabbed pixel. init() gives each test and each data row a fresh window
 * and viewport, and cleanup() destroys them. Points are given in logical units and multiplied by
 * the width ratio of grab to window, so the checks hold at any device-pixel ratio.
 */
#include "asyncpdfpageimage.h"
#include "pdfpagetiles.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <atomic>
#include <cmath>
#include <cmath>
#include <memory>

namespace {

// The reading filter worked out on the CPU, as the fragment shader does it
// (straight colour in, straight colour out; 0 to 1 per channel).
QVector3D filtered(QVector3D c, const QVector4D &f)
{
    // Steps that can leave the 0 to 1 range are clamped before the next one reads them, so the
    // order of the steps matters as well as their factors.
    const auto clamp01 = [](QVector3D v) {
        return QVector3D(qBound(0.f, v.x(), 1.f), qBound(0.f, v.y(), 1.f), qBound(0.f, v.z(), 1.f));
    };
    // The sepia tone of the colour. White adds up to 1.351 in red, which is why the blend below is
    // clamped.
    const QVector3D s(QVector3D::dotProduct(c, {0.393f, 0.769f, 0.189f}),
                      QVector3D::dotProduct(c, {0.349f, 0.686f, 0.168f}),
                      QVector3D::dotProduct(c, {0.272f, 0.534f, 0.131f}));
    // f.x is the sepia share: 0 keeps the colour, 1 replaces it by the toned one.
    c = clamp01(c + (s - c) * f.x());
    // f.y is the invert share: 1 gives 1 - c, 0.5 gives mid grey for every colour. With a share
    // from 0 to 1 the result stays in range, so no clamp is needed here.
    c = c + (QVector3D(1, 1, 1) - 2 * c) * f.y();
    // f.z scales the distance from mid grey: 1 changes nothing, 0 turns every colour into 0.5.
    c = clamp01((c - QVector3D(0.5f, 0.5f, 0.5f)) * f.z() + QVector3D(0.5f, 0.5f, 0.5f));
    // f.w is the brightness factor, applied last. After contrast 0 a brightness of 1.5 gives 0.5 *
    // 1.5 = 0.75, about 191 of 255, in all three channels.
    c = clamp01(c * f.w());
    return c;
}

// Each channel must lie within the tolerance by itself. The text in why is written on success too,
// so it must not be null; it shows the grabbed colour as a hex name and the wanted one on a 0 to
// 255 scale.
bool within(const QColor &got, const QVector3D &want, double tolerance, QByteArray *why)
{
    const double dr = std::abs(got.redF() - want.x()), dg = std::abs(got.greenF() - want.y()),
                 db = std::abs(got.blueF() - want.z());
    *why = QStringLiteral("got %1 wanted (%2, %3, %4)")
                   .arg(got.name())
                   .arg(want.x() * 255)
                   .arg(want.y() * 255)
                   .arg(want.z() * 255)
                   .toUtf8();
    return dr <= tolerance && dg <= tolerance && db <= tolerance;
}

} // namespace

// Shader pixels, tile placement and the spinner, drawn on the X server with
// the hardware scene graph.
class tst_PdfPagePixels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void tileFilterPixels_data();
    void tileFilterPixels();
    void shaderEffectFilterPixels_data();
    void shaderEffectFilterPixels();
    void tileEdgesOnWholePixels();
    void spinnerTurnsAtItsPaceAndStops();

private:
    QImage grab() { return m_window->grabWindow(); }
    // A page item that answers its own tile requests with the given picture maker.
    PdfPageTiles *makeTiles(const QSizeF &size, std::function<QImage(QSize)> picture);

    // Owns the window and, through its content item, the items the tests create with new.
    // m_viewport is one of these, so it is valid only between init() and cleanup().
    std::unique_ptr<QQuickWindow> m_window;
    QQuickItem *m_viewport = nullptr;
};

// One step of an 8-bit channel, for rounding on the way to the screen, plus a little for
// floating-point error.
static const double kTolerance = 1.0 / 255 + 1e-6;

void tst_PdfPagePixels::init()
{
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(400, 400);
    m_window->setColor(Qt::white);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The software renderer does not run fragment shaders, so there would be no filtered pixels to
    // compare.
    if (m_window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software)
        QSKIP("needs a hardware scene graph (run under an X server)");
    m_viewport = new QQuickItem(m_window->contentItem());
    m_viewport->setSize(QSizeF(400, 400));
}

void tst_PdfPagePixels::cleanup()
{
    m_window.reset();
}

// Requests begin only once the caller sets a page index, so paper, filter and parent can be set
// first. Each answer is queued: setTile() runs from the event loop, after the request signal has
// returned. The picture takes the size of the tile's own rectangle, because tiles at the page's
// edge are cut: at ratio 1 a 1600 wide page has six columns of 256 and a last one of 64.
PdfPageTiles *tst_PdfPagePixels::makeTiles(const QSizeF &size, std::function<QImage(QSize)> picture)
{
    auto *tiles = new PdfPageTiles(m_window->contentItem());
    tiles->setSize(size);
    tiles->setViewport(m_viewport);
    connect(tiles, &PdfPageTiles::tileRequested, tiles, [tiles, picture](int id, QSize, QRect rect) {
        QMetaObject::invokeMethod(tiles, [tiles, picture, id, rect] { tiles->setTile(id, picture(rect.size())); },
                                  Qt::QueuedConnection);
    });
    return tiles;
}

void tst_PdfPagePixels::tileFilterPixels_data()
{
    QTest::addColumn<QVariantMap>("filter");
    QTest::newRow("none") << QVariantMap();
    QTest::newRow("invert") << QVariantMap{{"invert", 1}};
    QTest::newRow("sepia") << QVariantMap{{"sepia", 1}};
    // Every ink must come out as the same grey here, whatever its colour.
    QTest::newRow("contrast 0") << QVariantMap{{"contrast", 0}, {"brightness", 1.5}};
    QTest::newRow("night") << QVariantMap{{"sepia", 0}, {"invert", 1}, {"contrast", 0.9}, {"brightness", 1.2}};
    QTest::newRow("darkGrey") << QVariantMap{{"sepia", 0}, {"invert", 1}, {"contrast", 0.7}, {"brightness", 1.5}};
}

void tst_PdfPagePixels::tileFilterPixels()
{
    QFETCH(QVariantMap, filter);
    // A page above the cap at this ratio, so that it is tiled: the left half
    // of every tile a colour, the right half transparent over the paper.
    const QColor ink(200, 120, 40);
    const QColor paper(30, 60, 90);
    auto *tiles = makeTiles(QSizeF(1600, 1600), [ink](QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width() / 2; ++x)
                image.setPixelColor(x, y, ink);
        return image;
    });
    tiles->setPaperColor(paper);
    tiles->setFilter(filter);
    tiles->setPageIndex(0);
    // The check for an empty list is needed because all_of is true for one, which would let the
    // grab happen before any tile was asked for.
    QTRY_VERIFY(tiles->previousTiles().tiles.isEmpty() && !tiles->currentTiles().tiles.isEmpty()
                && std::all_of(tiles->currentTiles().tiles.cbegin(), tiles->currentTiles().tiles.cend(),
                               [](const auto &t) { return !t.image.isNull(); }));
    const QImage shot = grab();
    const qreal ratio = qreal(shot.width()) / m_window->width();
    const int tileLogical = int(256 * qMax<qreal>(1, std::round(ratio * 256) / 256));
    Q_UNUSED(tileLogical)
    const QVector4D f = PdfPageTiles::readingFilterVector(filter);
    QByteArray why;
    // Well inside the left, inked half of the first tile.
    const QColor inkGot = shot.pixelColor(QPoint(20, 20) * ratio);
    QVERIFY2(within(inkGot, filtered(QVector3D(ink.redF(), ink.greenF(), ink.blueF()), f), kTolerance, &why),
             why.constData());
    // Right half of the first tile (256 device pixels wide at ratio 1).
    const QColor paperGot = shot.pixelColor(QPoint(int(200 * ratio), int(20 * ratio)));
    // The paper is expected in its own colour: the filter applies to the tile's picture, not to
    // what shows through its transparent part.
    QVERIFY2(within(paperGot, QVector3D(paper.redF(), paper.greenF(), paper.blueF()), kTolerance, &why),
             why.constData());
}

void tst_PdfPagePixels::shaderEffectFilterPixels_data()
{
    // The same rows as for the tiles, so both ways of drawing are held to the same colours.
    tileFilterPixels_data();
}

void tst_PdfPagePixels::shaderEffectFilterPixels()
{
    QFETCH(QVariantMap, filter);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    // hideSource keeps the plain rectangle off the screen, so the grabbed pixel can only come from
    // the effect. Keys missing from the filter fall back to 0, 0, 1 and 1, which leave the colour
    // as it is.
    component.setData(R"(
        import QtQuick
        Item {
            width: 100; height: 100
            property var filter: ({})
            Rectangle { id: page; width: 100; height: 100; color: Qt.rgba(200 / 255, 120 / 255, 40 / 255, 1) }
            ShaderEffect {
                anchors.fill: parent
                property var source: ShaderEffectSource { sourceItem: page; hideSource: true }
                property real sepia: filter.sepia !== undefined ? filter.sepia : 0
                property real invert: filter.invert !== undefined ? filter.invert : 0
                property real contrast: filter.contrast !== undefined ? filter.contrast : 1
                property real brightness: filter.brightness !== undefined ? filter.brightness : 1
                fragmentShader: "qrc:/qt/qml/Controls/resources/shaders/readingfilter.frag.qsb"
            }
        })", QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto *item = qobject_cast<QQuickItem *>(object.get());
    // The effect's properties are bound to filter, so setting it after creation updates them.
    item->setProperty("filter", filter);
    // Sets only the visual parent; the unique_ptr still owns the item and deletes it before
    // cleanup() destroys the window.
    item->setParentItem(m_window->contentItem());
    QTest::qWait(50);
    const QImage shot = grab();
    const qreal ratio = qreal(shot.width()) / m_window->width();
    const QVector4D f = PdfPageTiles::readingFilterVector(filter);
    QByteArray why;
    QVERIFY2(within(shot.pixelColor(QPoint(50, 50) * ratio), filtered(QVector3D(200 / 255.f, 120 / 255.f, 40 / 255.f), f),
                    kTolerance, &why),
             why.constData());
}

void tst_PdfPagePixels::tileEdgesOnWholePixels()
{
    // Columns of one device pixel, alternately red and green: placed on whole
    // device pixels every screen pixel shows one of them; placed between
    // pixels the linear filter would mix them.
    auto *holder = new QQuickItem(m_window->contentItem());
    // A position between pixels at ratio 1, where the page has to snap to x 10 and y 7.
    holder->setPosition(QPointF(10.4, 7.3));
    // The viewport moves along with the page, so the page's top left corner stays in view and its
    // first tile is among those asked for.
    m_viewport->setParentItem(holder);
    auto *tiles = makeTiles(QSizeF(1600, 1600), [](QSize size) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixelColor(x, y, x % 2 ? QColor(Qt::green) : QColor(Qt::red));
        return image;
    });
    tiles->setParentItem(holder);
    tiles->setPageIndex(0);
    QTRY_VERIFY(!tiles->currentTiles().tiles.isEmpty()
                && std::all_of(tiles->currentTiles().tiles.cbegin(), tiles->currentTiles().tiles.cend(),
                               [](const auto &t) { return !t.image.isNull(); }));
    const QImage shot = grab();
    const qreal ratio = qreal(shot.width()) / m_window->width();
    const int left = int(std::round(10.4 * ratio));
    const int top = int(std::round(7.3 * ratio));
    // The first column of the page is the first whole device pixel.
    QCOMPARE(shot.pixelColor(left, top + 5), QColor(Qt::red));
    // The window's white directly beside the first column shows that the page neither starts a
    // pixel early nor bleeds over its edge.
    QCOMPARE(shot.pixelColor(left - 1, top + 5), QColor(Qt::white));
    for (int x = left; x < left + 40; ++x) {
        const QColor c = shot.pixelColor(x, top + 20);
        QVERIFY2(c == QColor(Qt::red) || c == QColor(Qt::green), qPrintable(QString::number(x) + " " + c.name()));
    }
}

void tst_PdfPagePixels::spinnerTurnsAtItsPaceAndStops()
{
    // Nothing answers this item's page request, so it stays in the loading state that shows the
    // spinner.
    auto *image = new AsyncPdfPageImage(m_window->contentItem());
    image->setSize(QSizeF(200, 200));
    image->setPageIndex(0);
    std::atomic<int> frames{0};
    // frameSwapped can be emitted on the render thread. The direct connection counts right there,
    // without waiting for this thread's event loop, hence the atomic counter.
    connect(m_window.get(), &QQuickWindow::frameSwapped, this, [&frames] { ++frames; }, Qt::DirectConnection);
    // The node exists only after the item has been through a first scene graph sync.
    QTRY_VERIFY(QQuickItemPrivate::get(image)->paintNode);
    auto *spinner = dynamic_cast<SpinnerNode *>(QQuickItemPrivate::get(image)->paintNode);
    QVERIFY(spinner);

    // The ring is drawn: a pixel of it is not the window's white.
    const QImage shot = grab();
    const qreal ratio = qreal(shot.width()) / m_window->width();
    QVERIFY(shot.pixelColor(QPointF(100 + 22, 100).toPoint() * ratio) != QColor(Qt::white));

    // It keeps turning on its own, a step at a time: the window draws a
    // frame a step for it, not one a screen refresh.
    const int framesBefore = frames;
    const double angleBefore = spinner->rotation();
    QTest::qWait(500);
    const int framesAfter = frames;
    const double angleAfter = spinner->rotation();
    const int steps = 500 / SpinnerNode::stepMs;
    QVERIFY2(framesAfter - framesBefore >= 2, "the window keeps drawing the ring");
    // Two frames are allowed beyond the whole steps that fit in 500 ms, as the wait need not begin
    // or end on a step.
    QVERIFY2(framesAfter - framesBefore <= steps + 2,
             qPrintable(QStringLiteral("%1 frames in %2 steps").arg(framesAfter - framesBefore).arg(steps)));
    QVERIFY2(angleAfter != angleBefore, "the ring turned");
    // The angle moves in whole steps, so it is a multiple of one step's share of the turn, with
    // nothing left over.
    QCOMPARE(std::fmod(angleAfter, 360.0 / SpinnerNode::stepsPerTurn), 0.0);

    // After a store error it stops, the page still waiting.
    image->setStoreError(true);
    // Leaves time for the stop to reach the node and for frames already under way, before the
    // resting angle and the frame count are read.
    QTest::qWait(100);
    const double stopped = spinner->rotation();
    const int framesAtStop = frames;
    QTest::qWait(300);
    QCOMPARE(spinner->rotation(), stopped);
    QVERIFY2(frames - framesAtStop <= 2, "nothing keeps the window rendering");
}

QTEST_MAIN(tst_PdfPagePixels)
#include "tst_pdfpagepixels.moc"
