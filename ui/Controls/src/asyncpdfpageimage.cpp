#include "asyncpdfpageimage.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaMethod>
#include <QtCore/QThread>
#include <QtCore/QtMath>
#include <QtGui/QMatrix4x4>
#include <QtGui/QScreen>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGSimpleTextureNode>
#include <QtQuick/QSGTexture>
#include <QtQuick/private/qquickimagebase_p_p.h>
#include <QtQuick/private/qsgadaptationlayer_p.h>

// A line for every page asked for and taken, off below info unless the rules
// turn it on: a scroll passes pages by the hundred.
Q_LOGGING_CATEGORY(lcPageImage, "paperloom.pdf.pageimage", QtInfoMsg)

namespace {

constexpr double kMaxPageImagePixels = 2097152.0; // 2^21
const char *const kSpinnerPicture = ":/qt/qml/Controls/resources/icons/spinner.png";

// The ring's picture, read once: a page shown before its image comes makes
// a ring, and reading the picture each time decoded it anew for every page
// a scroll brought on screen.
const QImage &spinnerPicture()
{
    static const QImage picture(QString::fromLatin1(kSpinnerPicture));
    return picture;
}

QQuickImageBasePrivate *imagePrivate(QQuickImage *item)
{
    return static_cast<QQuickImageBasePrivate *>(QQuickItemPrivate::get(item));
}

} // namespace

QSize cappedPageImageSize(const QSizeF &itemSize)
{
    const double area = itemSize.width() * itemSize.height();
    QSizeF size = itemSize;
    if (area > kMaxPageImagePixels)
        size *= std::sqrt(kMaxPageImagePixels / area);
    return size.toSize();
}

// --- SpinnerNode -------------------------------------------------------------

SpinnerNode::SpinnerNode(QQuickWindow *window)
{
    const QImage &picture = spinnerPicture();
    m_textureNode = new QSGSimpleTextureNode;
    if (window && !picture.isNull()) {
        m_texture = window->createTextureFromImage(picture);
        m_textureNode->setTexture(m_texture);
    }
    m_textureNode->setRect(QRectF(0, 0, picture.width(), picture.height()));
    m_textureNode->setFiltering(QSGTexture::Linear);
    // A texture node without a texture must not reach the renderer; without
    // its picture the spinner draws nothing.
    if (m_texture)
        appendChildNode(m_textureNode);
}

SpinnerNode::~SpinnerNode()
{
    if (!m_textureNode->parent())
        delete m_textureNode;
    delete m_texture;
}

double SpinnerNode::angleAt(qint64 elapsedMs)
{
    const qint64 step = std::max<qint64>(elapsedMs, 0) / stepMs;
    return double(step % stepsPerTurn) * (360.0 / stepsPerTurn);
}

void SpinnerNode::turnTo(qint64 elapsedMs)
{
    if (m_spinning)
        m_rotation = angleAt(elapsedMs);
}

void SpinnerNode::placeRing()
{
    const QRectF rect = m_textureNode->rect();
    const QPointF half(rect.width() / 2, rect.height() / 2);
    QMatrix4x4 matrix;
    matrix.translate(QVector3D(QPointF(m_center - half)));
    matrix.translate(QVector3D(half));
    matrix.rotate(float(m_rotation), 0, 0, 1);
    matrix.translate(QVector3D(-half));
    setMatrix(matrix);
}

// --- SpinnerPace -------------------------------------------------------------

SpinnerPace::SpinnerPace()
{
    m_clock.start();
    // Moves to the GUI thread with the pace.
    m_timer.setParent(this);
    m_timer.setInterval(SpinnerNode::stepMs);
    connect(&m_timer, &QTimer::timeout, this, &SpinnerPace::step);
}

SpinnerPace *SpinnerPace::instance()
{
    // Made on the GUI thread by the first page that asks for itself (a page
    // joins only from its paint-node update, which follows its load).
    static SpinnerPace *pace = [] {
        auto *made = new SpinnerPace;
        if (QCoreApplication::instance())
            made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return pace;
}

void SpinnerPace::join(AsyncPdfPageImage *image)
{
    m_images.insert(image);
    if (m_timer.isActive())
        return;
    if (QThread::currentThread() == thread())
        m_timer.start();
    else
        QMetaObject::invokeMethod(this, [this] {
            if (!m_images.isEmpty())
                m_timer.start();
        }, Qt::QueuedConnection);
}

void SpinnerPace::leave(AsyncPdfPageImage *image)
{
    m_images.remove(image);
}

void SpinnerPace::step()
{
    if (m_images.isEmpty()) {
        m_timer.stop();
        return;
    }
    // Each page updated draws its ring at this step, in the one frame. A
    // page that can no longer be seen draws nothing and is not updated
    // again: its next update rejoins it if it waits on screen again.
    for (auto it = m_images.begin(); it != m_images.end();) {
        AsyncPdfPageImage *image = *it;
        if (!image->window() || image->pooled() || !image->canBeSeen()) {
            image->update();
            it = m_images.erase(it);
            continue;
        }
        image->update();
        ++it;
    }
}

// --- AsyncPdfPageImage -------------------------------------------------------

AsyncPdfPageImage::AsyncPdfPageImage(QQuickItem *parent)
    : QQuickImage(parent)
{
    connect(this, &AsyncPdfPageImage::pageIndexChanged, this, &AsyncPdfPageImage::load);
    followAncestorOpacity();
    followWindowFrames();
}

void AsyncPdfPageImage::followAncestorOpacity()
{
    // Whether the ring can be seen depends on the opacity of every ancestor
    // (the pages drawn ahead sit under an item of opacity 0).
    for (QQuickItem *p = parentItem(); p; p = p->parentItem())
        connect(p, &QQuickItem::opacityChanged, this, &QQuickItem::update, Qt::UniqueConnection);
}

AsyncPdfPageImage::~AsyncPdfPageImage()
{
    SpinnerPace::instance()->leave(this);
}

void AsyncPdfPageImage::setPageIndex(int pageIndex)
{
    if (m_pageIndex == pageIndex)
        return;
    m_pageIndex = pageIndex;
    m_timestamp = 0;
    Q_EMIT pageIndexChanged();
}

void AsyncPdfPageImage::setPooled(bool pooled)
{
    if (m_pooled == pooled)
        return;
    m_pooled = pooled;
    // A parked picture is never shown again: the holder, reused, takes page
    // -1 (which drops it) before it asks for its next page. Let go now, a
    // page passed is held once, among those the store keeps, instead of
    // once more by every holder waiting in the table view's pool.
    if (pooled && !imagePrivate(this)->pix.isNull())
        loadEmptyUrl();
    update();
    Q_EMIT pooledChanged();
}

void AsyncPdfPageImage::setRetainWhileLoading(bool retain)
{
    if (m_retainWhileLoading == retain)
        return;
    m_retainWhileLoading = retain;
    Q_EMIT retainWhileLoadingChanged();
}

void AsyncPdfPageImage::setStoreError(bool error)
{
    if (m_storeError == error)
        return;
    m_storeError = error;
    update();
    Q_EMIT storeErrorChanged();
}

void AsyncPdfPageImage::setPaperColor(const QColor &color)
{
    if (m_paperColor == color)
        return;
    m_paperColor = color;
    Q_EMIT paperColorChanged();
    // The page shown stays until it comes on the new paper.
    if (m_pageIndex >= 0 && !m_pooled && isComponentComplete())
        load();
}

void AsyncPdfPageImage::setStatusAnnounced(QQuickImageBase::Status status)
{
    auto *d = imagePrivate(this);
    if (d->status == status)
        return;
    d->status = status;
    Q_EMIT statusChanged(status);
}

void AsyncPdfPageImage::load()
{
    qCDebug(lcPageImage) << "load() image. page: " << m_pageIndex << "  m_renderedPageIndex: " << m_renderedPageIndex;
    if (m_pageIndex < 0) {
        loadEmptyUrl();
        return;
    }
    if (m_pageIndex != m_renderedPageIndex)
        loadEmptyUrl();
    setStatusAnnounced(Loading);
    if (m_timestamp > 0)
        Q_EMIT cancelRequestPage(m_timestamp);
    m_timestamp = QDateTime::currentMSecsSinceEpoch();
    m_requestedSize = cappedPageImageSize(size());
    Q_EMIT requestPage(m_pageIndex, m_requestedSize, m_timestamp);
    update();
}

void AsyncPdfPageImage::renderPage(int renderedPageIndex, QSize imageSize, QImage image, qlonglong timestamp)
{
    Q_UNUSED(imageSize)
    if (timestamp != m_timestamp || renderedPageIndex != m_pageIndex)
        return;
    qCDebug(lcPageImage) << "Render page. pageIndex: " << renderedPageIndex << "    this page number: " << m_pageIndex;
    auto *d = imagePrivate(this);
    // Qt 6.4's image keeps one picture: the accepted page replaces it, and the
    // status is announced here (the base's own completion step expects a
    // request of its pixmap cache).
    d->pix.setImage(image);
    m_timestamp = 0;
    m_renderedPageIndex = renderedPageIndex;
    d->status = Ready;
    pixmapChange();
    Q_EMIT statusChanged(Ready);
    update();
}

void AsyncPdfPageImage::resetIndeces()
{
    m_renderedPageIndex = -1;
    setPageIndex(-1);
}

void AsyncPdfPageImage::printImageToConsole(const QImage &image)
{
    static const char ramp[] = " .:-=+*#%@";
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        row.reserve(image.width());
        for (int x = 0; x < image.width(); ++x) {
            const QRgb rgb = image.pixelColor(x, y).rgb();
            const int grey = (11 * qRed(rgb) + 16 * qGreen(rgb) + 5 * qBlue(rgb)) / 32;
            row += QLatin1Char(ramp[(grey * 10) / 256]);
        }
        qDebug().noquote() << row;
    }
}

void AsyncPdfPageImage::debugSavePix() const
{
    auto *d = imagePrivate(const_cast<AsyncPdfPageImage *>(this));
    qDebug() << "About to save Pix pageNumber: " << m_pageIndex;
    qDebug() << "currentPix: ";
    const QImage current = d->pix.image();
    if (!current.isNull())
        printImageToConsole(current.scaledToWidth(160, Qt::SmoothTransformation));
    // Qt 6.4's image has no separate pending picture: an answer replaces the
    // current one at once.
    qDebug() << "pendingPix: ";
    qDebug() << "END";
}

void AsyncPdfPageImage::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickImage::itemChange(change, value);
    if (change == ItemVisibleHasChanged || change == ItemOpacityHasChanged)
        update();
    if (change == ItemParentHasChanged || change == ItemSceneChange)
        followAncestorOpacity();
    if (change == ItemSceneChange)
        followWindowFrames();
}

void AsyncPdfPageImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickImage::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void AsyncPdfPageImage::updatePolish()
{
    QQuickImage::updatePolish();
    if (m_pageIndex < 0 || m_pooled || !isComponentComplete())
        return;
    if (cappedPageImageSize(size()) != m_requestedSize)
        load();
}

QSGNode *AsyncPdfPageImage::drawnOnePixelToOne(QSGNode *node)
{
    // The page's image is the item's size rounded to whole pixels (or
    // smaller, capped), so fitted into the item it is scaled by a fraction
    // of a pixel: the software renderer then filters every pixel of it in
    // every frame, where an image at its own size is a plain copy (about
    // seven times less work in a frame that scrolls it). An image within a
    // device pixel of the item's size is drawn at its own size instead, the
    // rest of a pixel left over or cut off at the page's far edges.
    m_snappedFrom.reset();
    auto *image = dynamic_cast<QSGInternalImageNode *>(node);
    if (!image || !window())
        return node;
    const QQuickPixmap &pix = imagePrivate(this)->pix;
    const QSize pixels(pix.width(), pix.height());
    const qreal ratio = window()->effectiveDevicePixelRatio();
    QRectF own = ownPixelsRect(size(), pixels, ratio);
    qreal drawnRatio = ratio;
    const QSGRendererInterface *renderer = window()->rendererInterface();
    if (own.isNull() && ratio > 1 && renderer && renderer->graphicsApi() == QSGRendererInterface::Software) {
        // At a device-pixel ratio above 1 the page's image has the item's
        // logical size (its sharp tiles come once the page stands still).
        // The software renderer filters that magnification with a pass
        // over every device pixel of the page, split over threads, in
        // every frame; drawn unfiltered at exactly the image's size, each
        // of its pixels covers ratio x ratio device pixels, as a screen of
        // ratio 1 shows it, in a plain scaled copy. A graphics card filters
        // at no cost and keeps the smoother picture.
        own = ownPixelsRect(size(), pixels, 1);
        drawnRatio = 1;
    }
    if (own.isNull())
        return node;
    // The page lies where the layout put it, most often between device
    // pixels (a page centred in its row, rows of fractional heights, a
    // scroll by a fraction): drawn there, each pixel of the picture would
    // be shared between two screen pixels, the page drawn twice over a
    // pixel apart. It is drawn on the nearest whole pixel instead, as its
    // tiles are, and kept there as the page moves (keepOnPixelGrid). Under
    // a pinch's scale no grid lines up with the picture's pixels anyway.
    const QPointF p0 = mapToScene(QPointF(0, 0));
    const QPointF p1 = mapToScene(QPointF(1, 1));
    if (qFuzzyCompare(p1.x() - p0.x(), 1.0) && qFuzzyCompare(p1.y() - p0.y(), 1.0)) {
        m_snappedFrom = devicePixelSnap(p0, drawnRatio);
        m_snapRatio = drawnRatio;
        own.translate(*m_snappedFrom);
    }
    // A copy at its own size has nothing to filter; asked to filter anyway,
    // the software renderer leaves its plain copy for one that goes a row
    // at a time, split over threads.
    image->setFiltering(QSGTexture::Nearest);
    image->setTargetRect(own);
    image->setInnerTargetRect(own);
    image->update();
    return node;
}

QPointF AsyncPdfPageImage::devicePixelSnap(const QPointF &scenePosition, qreal ratio)
{
    if (ratio <= 0)
        return {};
    return QPointF((std::round(scenePosition.x() * ratio) - scenePosition.x() * ratio) / ratio,
                   (std::round(scenePosition.y() * ratio) - scenePosition.y() * ratio) / ratio);
}

void AsyncPdfPageImage::followWindowFrames()
{
    disconnect(m_frameConnection);
    if (QQuickWindow *w = window())
        m_frameConnection = connect(w, &QQuickWindow::afterAnimating, this, &AsyncPdfPageImage::keepOnPixelGrid);
}

void AsyncPdfPageImage::keepOnPixelGrid()
{
    // Emitted on the GUI thread before the frame's items are synchronised:
    // an update asked for here is drawn in this very frame.
    if (!m_snappedFrom || !isVisible())
        return;
    const QPointF snap = devicePixelSnap(mapToScene(QPointF(0, 0)), m_snapRatio);
    if (std::abs(snap.x() - m_snappedFrom->x()) > 1e-6 || std::abs(snap.y() - m_snappedFrom->y()) > 1e-6)
        update();
}

QRectF AsyncPdfPageImage::ownPixelsRect(const QSizeF &itemSize, const QSize &imagePixels, qreal ratio)
{
    if (imagePixels.isEmpty() || ratio <= 0 || std::abs(itemSize.width() * ratio - imagePixels.width()) >= 1
        || std::abs(itemSize.height() * ratio - imagePixels.height()) >= 1)
        return {};
    return QRectF(0, 0, imagePixels.width() / ratio, imagePixels.height() / ratio);
}

bool AsyncPdfPageImage::canBeSeen() const
{
    if (!isVisible())
        return false;
    for (const QQuickItem *item = this; item; item = item->parentItem()) {
        if (item->opacity() <= 0)
            return false;
    }
    return true;
}

QSGNode *AsyncPdfPageImage::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    SpinnerPace *pace = SpinnerPace::instance();
    const bool shown = status() == Ready || (m_pageIndex == m_renderedPageIndex && m_pageIndex != -1);
    if (shown) {
        pace->leave(this);
        if (m_showsSpinner) {
            m_showsSpinner = false;
            delete oldNode;
            oldNode = nullptr;
        }
        return drawnOnePixelToOne(QQuickImage::updatePaintNode(oldNode, data));
    }
    m_snappedFrom.reset();
    if (m_pageIndex < 0 || m_pooled || !canBeSeen() || !window()) {
        pace->leave(this);
        m_showsSpinner = false;
        delete oldNode;
        return nullptr;
    }
    SpinnerNode *spinner = nullptr;
    if (m_showsSpinner && oldNode) {
        spinner = static_cast<SpinnerNode *>(oldNode);
    } else {
        delete oldNode;
        m_showsSpinner = true;
    }
    if (!spinner)
        spinner = new SpinnerNode(window());
    spinner->setSpinning(!m_storeError);
    spinner->turnTo(pace->elapsed());
    spinner->setCenter(QPointF(width() * 0.5, height() * 0.5));
    spinner->placeRing();
    if (spinner->spinning())
        pace->join(this);
    else
        pace->leave(this);
    return spinner;
}
