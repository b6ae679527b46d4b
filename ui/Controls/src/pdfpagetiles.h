#pragma once

#include <QtCore/QBasicTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QVector4D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// Sharp tiles of one PDF page laid over its whole-page image wherever that
// image has fewer pixels than the screen shows (a device-pixel ratio above
// 1, or a page zoomed past the image's cap). Only the visible part of the
// page and a ring around it are asked for; tiles that leave the second ring
// are dropped, and tiles of an earlier size stay drawn until the new size
// covers the visible part. With a settle time, a page asks for no tiles
// until it has stayed on screen, and the viewport has stood still, that
// long: a page scrolled past shows its whole-page image and never sets the
// service drawing tiles, which would hold up the next page's image. The item renders nothing itself: it asks
// with tileRequested and takes the answers in setTile.
class PdfPageTiles : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged FINAL)
    Q_PROPERTY(QQuickItem *viewport READ viewport WRITE setViewport NOTIFY viewportChanged FINAL)
    Q_PROPERTY(bool pooled READ pooled WRITE setPooled NOTIFY pooledChanged FINAL)
    Q_PROPERTY(QColor paperColor READ paperColor WRITE setPaperColor NOTIFY paperColorChanged FINAL)
    Q_PROPERTY(QVariantMap filter READ filter WRITE setFilter NOTIFY filterChanged FINAL)
    // Milliseconds the page stays on screen, and the viewport still, before
    // tiles are asked for (0: at once).
    Q_PROPERTY(int settleTime READ settleTime WRITE setSettleTime NOTIFY settleTimeChanged FINAL)
    // While held (a page on screen still waits for its image), no tile is
    // asked for: the tiles would go ahead of that page's image.
    Q_PROPERTY(bool held READ held WRITE setHeld NOTIFY heldChanged FINAL)
    QML_ELEMENT

public:
    struct Tile
    {
        int id = 0;
        QRect rect;
        QImage image;
    };

    struct TileSet
    {
        QSize pixelSize;
        QHash<quint64, Tile> tiles;

        void reset()
        {
            pixelSize = QSize();
            tiles.clear();
        }
    };

    explicit PdfPageTiles(QQuickItem *parent = nullptr);
    ~PdfPageTiles() override;

    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int pageIndex);
    QQuickItem *viewport() const { return m_viewport.data(); }
    void setViewport(QQuickItem *viewport);
    bool pooled() const { return m_pooled; }
    void setPooled(bool pooled);
    QColor paperColor() const { return m_paperColor; }
    void setPaperColor(const QColor &color);
    QVariantMap filter() const { return m_filter; }
    void setFilter(const QVariantMap &filter);
    int settleTime() const { return m_settleTime; }
    void setSettleTime(int milliseconds);
    bool held() const { return m_held; }
    void setHeld(bool held);

    Q_INVOKABLE void setTile(int tileId, const QImage &image);
    Q_INVOKABLE void clear();

    const TileSet &currentTiles() const { return m_currentTiles; }
    const TileSet &previousTiles() const { return m_previousTiles; }
    QRect visibleTiles() const { return m_visibleTiles; }

    // Sepia, invert, contrast and brightness of a filter map; missing keys
    // leave the page unchanged (0, 0, 1, 1).
    static QVector4D readingFilterVector(const QVariantMap &filter);
    // The next tile id: from 1 up to the largest int, then 1 again. Never 0
    // or negative, which other requesters of tiles use.
    static int nextTileId();
    // For tests: where the id counter stands.
    static void setTileIdCounter(qint64 counter);

    static quint64 gridKey(int column, int row) { return (quint64(quint32(row)) << 32) | quint32(column); }

Q_SIGNALS:
    void tileRequested(int tileId, QSize pageSize, QRect rect);
    void tilesCancelled(QList<int> tileIds);
    void pageIndexChanged();
    void viewportChanged();
    void pooledChanged();
    void paperColorChanged();
    void filterChanged();
    void settleTimeChanged();
    void heldChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void updatePolish() override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void timerEvent(QTimerEvent *event) override;

private Q_SLOTS:
    void schedulePolish() { polish(); }
    void viewportMoved()
    {
        m_still.start();
        polish();
    }

private:
    void requestTileAt(int column, int row, int edge, const QSize &pixelSize);
    void changePixelSize(const QSize &pixelSize);
    void cancelPendingTiles(const TileSet &set);
    static bool isComplete(const TileSet &set, const QRect &range);
    // How far the item's top-left is from the nearest device pixel.
    QPointF pixelGridOffset(qreal dpr) const;
    void keepOnPixelGrid();

    int m_pageIndex = -1;
    QPointer<QQuickItem> m_viewport;
    bool m_pooled = false;
    QColor m_paperColor = Qt::white;
    QVariantMap m_filter;
    int m_settleTime = 0;
    bool m_held = false;
    // Since when the page has been on screen (invalid while it is not).
    QElapsedTimer m_onScreen;
    // Since the viewport last moved (invalid before it did).
    QElapsedTimer m_still;
    QBasicTimer m_settleTimer;

    TileSet m_currentTiles;
    TileSet m_previousTiles;
    QRect m_visibleTiles;
    QList<QMetaObject::Connection> m_viewportConnections;
    // The offset the tiles were last drawn with, and the window's frames
    // it is checked against.
    QPointF m_drawnOffset;
    QMetaObject::Connection m_frameConnection;

    static qint64 s_lastTileId;
};
