#pragma once

#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>
#include <QtCore/QTimer>
#include <QtCore/QSize>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QSGTransformNode>
#include <QtQuick/private/qquickimage_p.h>

#include <optional>

class QQuickWindow;
class QSGSimpleTextureNode;
class QSGTexture;

// The size of a whole-page image for an item of the given logical size: the
// item's own size, scaled down so that its area stays within 2^21 pixels.
QSize cappedPageImageSize(const QSizeF &itemSize);

// The turning ring drawn while a page is on its way. It turns in steps, one
// turn a second: the pages waiting are updated together once a step by
// SpinnerPace, and each update sets the ring to the step of that moment. A
// ring turned in every frame kept the window rendering at the screen's rate,
// and under the software renderer every such frame was one a page image
// arriving had to wait for.
class SpinnerNode : public QSGTransformNode
{
public:
    // Steps a turn, and how long each is shown.
    static constexpr int stepsPerTurn = 12;
    static constexpr int stepMs = 1000 / stepsPerTurn;

    explicit SpinnerNode(QQuickWindow *window);
    ~SpinnerNode() override;

    void setCenter(const QPointF &center) { m_center = center; }
    void setSpinning(bool spinning) { m_spinning = spinning; }
    bool spinning() const { return m_spinning; }
    double rotation() const { return m_rotation; }
    // While spinning, turns the ring to the step of `elapsedMs` (time on
    // SpinnerPace's clock); a still ring keeps its angle.
    void turnTo(qint64 elapsedMs);
    // Puts the picture's centre on the centre point, turned by the rotation.
    void placeRing();

    // The angle of the step shown `elapsedMs` into the clock, in degrees.
    static double angleAt(qint64 elapsedMs);

private:
    QPointF m_center;
    QSGTexture *m_texture = nullptr;
    QSGSimpleTextureNode *m_textureNode = nullptr;
    double m_rotation = 0;
    bool m_spinning = false;
};

class AsyncPdfPageImage;

// Paces the rings of the pages still on their way: one timer on the GUI
// thread updates every page whose ring turns once a step, so that however
// many pages wait the window draws one frame a step for them. A page joins
// when it draws a turning ring and leaves when it draws anything else, when
// it can no longer be seen, or when it goes.
class SpinnerPace : public QObject
{
    Q_OBJECT

public:
    static SpinnerPace *instance();

    // The clock the rings' steps are read from, in ms.
    qint64 elapsed() const { return m_clock.elapsed(); }
    // Called from the item's paint-node update, on whichever thread that
    // runs (the GUI thread waits meanwhile); the timer starts on its own.
    void join(AsyncPdfPageImage *image);
    void leave(AsyncPdfPageImage *image);
    bool paces(const AsyncPdfPageImage *image) const { return m_images.contains(const_cast<AsyncPdfPageImage *>(image)); }
    bool active() const { return m_timer.isActive(); }

private:
    SpinnerPace();
    void step();

    QTimer m_timer;
    QElapsedTimer m_clock;
    QSet<AsyncPdfPageImage *> m_images;
};

// One whole page of the open PDF. It never loads anything: it asks its
// caller for the page with requestPage and takes the answer in renderPage,
// dropping answers whose page or stamp is not the outstanding request's.
// While its page has not come yet it draws the ring, turned at SpinnerPace's
// pace.
class AsyncPdfPageImage : public QQuickImage
{
    Q_OBJECT
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged FINAL)
    Q_PROPERTY(bool pooled READ pooled WRITE setPooled NOTIFY pooledChanged FINAL)
    // The item keeps the picture of its page while a new size comes anyway;
    // the property is accepted for the callers' sake and does nothing.
    Q_PROPERTY(bool retainWhileLoading READ retainWhileLoading WRITE setRetainWhileLoading NOTIFY
                   retainWhileLoadingChanged FINAL)
    // Set by the caller when the document service reported an error for the
    // document: a waiting page then shows a still ring, no answer being likely.
    Q_PROPERTY(bool storeError READ storeError WRITE setStoreError NOTIFY storeErrorChanged FINAL)
    // The colour the page is asked to be drawn on (its caller passes it on
    // with the request), or transparent for none: the paper under the item
    // shows through. A change asks for the page again.
    Q_PROPERTY(QColor paperColor READ paperColor WRITE setPaperColor NOTIFY paperColorChanged FINAL)
    QML_ELEMENT

public:
    explicit AsyncPdfPageImage(QQuickItem *parent = nullptr);
    ~AsyncPdfPageImage() override;

    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int pageIndex);
    bool pooled() const { return m_pooled; }
    void setPooled(bool pooled);
    bool retainWhileLoading() const { return m_retainWhileLoading; }
    void setRetainWhileLoading(bool retain);
    bool storeError() const { return m_storeError; }
    void setStoreError(bool error);
    QColor paperColor() const { return m_paperColor; }
    void setPaperColor(const QColor &color);

    Q_INVOKABLE void renderPage(int renderedPageIndex, QSize imageSize, QImage image, qlonglong timestamp);
    Q_INVOKABLE void resetIndeces();
    Q_INVOKABLE qlonglong timestamp() const { return m_timestamp; }
    Q_INVOKABLE void debugSavePix() const;

    // For tests: whether the last paint-node update drew the spinner.
    bool showsSpinner() const { return m_showsSpinner; }
    QSize requestedSize() const { return m_requestedSize; }
    int renderedPageIndex() const { return m_renderedPageIndex; }

    static void printImageToConsole(const QImage &image);
    // Where an image of `imagePixels` is drawn at its own size in an item of
    // `itemSize` at that device-pixel ratio: at the item's top-left, when it
    // is within a device pixel of the item's size either way; a null
    // rectangle otherwise (the image is fitted to the item).
    static QRectF ownPixelsRect(const QSizeF &itemSize, const QSize &imagePixels, qreal ratio);
    // How far the item's top-left at `scenePosition` is moved to lie on a
    // whole device pixel at that ratio (each coordinate within half a device
    // pixel): a picture drawn at its own size off the pixel grid is filtered
    // across neighbouring pixels, every glyph laid twice over a pixel apart.
    static QPointF devicePixelSnap(const QPointF &scenePosition, qreal ratio);

Q_SIGNALS:
    void requestPage(int pageNumber, QSize imageSize, qlonglong timestamp);
    void cancelRequestPage(qlonglong timestamp);
    void pageIndexChanged();
    void pooledChanged();
    void retainWhileLoadingChanged();
    void storeErrorChanged();
    void paperColorChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void updatePolish() override;
    void load() override;

private:
    friend class SpinnerPace;
    void setStatusAnnounced(QQuickImageBase::Status status);
    // Draws the image of the node at its own pixel size where that is
    // within a device pixel of the item's.
    QSGNode *drawnOnePixelToOne(QSGNode *node);
    // Whether the item and every ancestor would be seen (none at opacity 0).
    bool canBeSeen() const;
    void followAncestorOpacity();
    void followWindowFrames();
    // Once a frame: the picture drawn at its own size is put on the pixel
    // grid again when a scroll moved the page by a fraction of a pixel.
    void keepOnPixelGrid();
    // How far the picture drawn at its own size was moved onto the pixel
    // grid in the last paint-node update, at which ratio; none while the
    // picture is fitted to the item instead, or not drawn.
    std::optional<QPointF> m_snappedFrom;
    qreal m_snapRatio = 1;
    QMetaObject::Connection m_frameConnection;

    qlonglong m_timestamp = 0;
    QSize m_requestedSize;
    int m_pageIndex = -1;
    int m_renderedPageIndex = -1;
    bool m_showsSpinner = false;
    bool m_pooled = false;
    bool m_retainWhileLoading = false;
    bool m_storeError = false;
    QColor m_paperColor = Qt::transparent;
};
