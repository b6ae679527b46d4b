#pragma once

#include <QtCore/QPointer>
#include <QtCore/QSize>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QSGTransformNode>
#include <QtQuick/private/qquickimage_p.h>

class QQuickWindow;
class QSGSimpleTextureNode;
class QSGTexture;

// The size of a whole-page image for an item of the given logical size: the
// item's own size, scaled down so that its area stays within 2^21 pixels.
QSize cappedPageImageSize(const QSizeF &itemSize);

// The turning ring drawn while a page is on its way. It turns on the render
// thread before every frame, one turn a second at the screen's rate, and
// keeps the window rendering while it spins.
class SpinnerNode : public QObject, public QSGTransformNode
{
    Q_OBJECT

public:
    explicit SpinnerNode(QQuickWindow *window);
    ~SpinnerNode() override;

    void setCenter(const QPointF &center) { m_center = center; }
    void setSpinning(bool spinning) { m_spinning = spinning; }
    bool spinning() const { return m_spinning; }
    double rotation() const { return m_rotation; }
    // Puts the picture's centre on the centre point, turned by the rotation.
    void placeRing();

    // Degrees a frame at the given refresh rate; rates of 0 or less count as 60 Hz.
    static double degreesPerFrame(qreal refreshRate);

public Q_SLOTS:
    void maybeRotate();
    void maybeUpdate();

private:
    QPointF m_center;
    QSGTexture *m_texture = nullptr;
    QSGSimpleTextureNode *m_textureNode = nullptr;
    QPointer<QQuickWindow> m_window;
    double m_rotation = 0;
    bool m_spinning = false;
};

// One whole page of the open PDF. It never loads anything: it asks its
// caller for the page with requestPage and takes the answer in renderPage,
// dropping answers whose page or stamp is not the outstanding request's.
// While its page has not come yet it draws the spinner.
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
    void setStatusAnnounced(QQuickImageBase::Status status);
    // Draws the image of the node at its own pixel size where that is
    // within a device pixel of the item's.
    QSGNode *drawnOnePixelToOne(QSGNode *node) const;
    // Whether the item and every ancestor would be seen (none at opacity 0).
    bool canBeSeen() const;
    void followAncestorOpacity();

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
