/*
 * Asks for, keeps and draws the tiles of one page in two stages. On the GUI thread the setters,
 * the timer and the change handlers mostly just schedule a polish; updatePolish then works out
 * which tiles are needed, drops distant ones and emits requests, whose answers come back through
 * setTile by id. During scene-graph synchronisation, updatePaintNode turns the loaded images of
 * the previous and current tile sets into nodes, reusing nodes by tile id so that an image becomes
 * a texture once. A tile with a null image is one still waited for; cancelling, completeness and
 * drawing all rest on that.
 */
#include "pdfpagetiles.h"

#include "asyncpdfpageimage.h"

#include <QtCore/QTimerEvent>
#include <QtCore/QtMath>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGMaterial>
#include <QtQuick/QSGMaterialShader>
#include <QtQuick/QSGRectangleNode>
#include <QtQuick/QSGRendererInterface>
#include <QtQuick/QSGTexture>
#include <QtQuick/private/qquickflickable_p.h>
#include <QtQuick/private/qquicktableview_p.h>

#include <climits>
#include <cstring>

// Shared by all items, so two pages do not wait for the same id until the counter wraps. It is 64
// bits wide so that counting past INT_MAX can be detected instead of overflowing.
qint64 PdfPageTiles::s_lastTileId = 0;

namespace {

// --- Scene-graph side --------------------------------------------------------

class TileMaterialShader : public QSGMaterialShader
{
public:
    TileMaterialShader()
    {
        setShaderFileName(VertexStage, QStringLiteral(":/qt/qml/Controls/resources/shaders/pdftile.vert.qsb"));
        setShaderFileName(FragmentStage,
                          QStringLiteral(":/qt/qml/Controls/resources/shaders/readingfilter.frag.qsb"));
    }

    bool updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *oldMaterial) override;
    void updateSampledImage(RenderState &state, int binding, QSGTexture **texture, QSGMaterial *newMaterial,
                            QSGMaterial *oldMaterial) override;
};

// Draws one tile's texture through the reading filter. It owns the texture, and the geometry node
// owns the material, so deleting the node frees all three.
class TileMaterial : public QSGMaterial
{
public:
    explicit TileMaterial(QSGTexture *texture)
        : m_texture(texture)
    {
        // The texture is created with an alpha channel; blending lets the paper rectangle beneath
        // show through.
        setFlag(Blending);
    }
    ~TileMaterial() override { delete m_texture; }

    QSGMaterialType *type() const override
    {
        // The scene graph tells materials apart by this address, so it has to be one object for
        // the whole class. The cast in compare() relies on it, as only materials of equal type are
        // compared.
        static QSGMaterialType type;
        return &type;
    }
    QSGMaterialShader *createShader(QSGRendererInterface::RenderMode) const override
    {
        return new TileMaterialShader;
    }
    int compare(const QSGMaterial *other) const override
    {
        const auto *o = static_cast<const TileMaterial *>(other);
        // Tiles with different textures must not compare equal, or the renderer could draw them in
        // one batch with a single texture. The filter decides only when the texture is the same.
        const qint64 d = m_texture->comparisonKey() - o->m_texture->comparisonKey();
        if (d != 0)
            return d < 0 ? -1 : 1;
        return std::memcmp(m_filter, o->m_filter, sizeof(m_filter));
    }

    QSGTexture *m_texture = nullptr;
    // Sepia, invert, contrast and brightness, starting at the values that change nothing. A new
    // tile under a neutral filter therefore needs no material update in sync().
    float m_filter[4] = {0, 0, 1, 1};
};

bool TileMaterialShader::updateUniformData(RenderState &state, QSGMaterial *newMaterial, QSGMaterial *)
{
    QByteArray *buf = state.uniformData();
    // The layout must match the shaders' uniform block: the matrix in bytes 0 to 63, the opacity
    // in 64 to 67 and four filter floats in 68 to 83, which makes 84 bytes.
    Q_ASSERT(buf->size() >= 84);
    const QMatrix4x4 m = state.combinedMatrix();
    std::memcpy(buf->data(), m.constData(), 64);
    const float opacity = state.opacity();
    std::memcpy(buf->data() + 64, &opacity, 4);
    std::memcpy(buf->data() + 68, static_cast<TileMaterial *>(newMaterial)->m_filter, 16);
    return true;
}

void TileMaterialShader::updateSampledImage(RenderState &state, int binding, QSGTexture **texture,
                                            QSGMaterial *newMaterial, QSGMaterial *)
{
    if (binding != 1)
        return;
    QSGTexture *t = static_cast<TileMaterial *>(newMaterial)->m_texture;
    // A texture made from an image uploads its pixels only here, so this must come before the
    // shader samples it.
    t->commitTextureOperations(state.rhi(), state.resourceUpdateBatch());
    *texture = t;
}

class TileNode : public QSGNode
{
public:
    TileNode(QQuickWindow *window, const QImage &image)
    {
        // Added first, so the paper colour is painted under the tile's image.
        m_rectangleNode = window->createRectangleNode();
        appendChildNode(m_rectangleNode);
        QSGTexture *texture = window->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel);
        texture->setFiltering(QSGTexture::Linear);
        // The software renderer cannot run custom materials, so it gets a plain image node, to
        // which sync() passes no filter. Either way one owner is set for the texture: the image
        // node here, the material in the other branch.
        if (window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
            m_imageNode = window->createImageNode();
            m_imageNode->setTexture(texture);
            m_imageNode->setOwnsTexture(true);
            m_imageNode->setSourceRect(QRectF(QPointF(0, 0), texture->textureSize()));
            m_imageNode->setFiltering(QSGTexture::Linear);
            appendChildNode(m_imageNode);
        } else {
            m_material = new TileMaterial(texture);
            m_geometryNode = new QSGGeometryNode;
            auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4, 0,
                                             QSGGeometry::UnsignedShortType);
            geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
            m_geometryNode->setGeometry(geometry);
            m_geometryNode->setMaterial(m_material);
            m_geometryNode->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
            appendChildNode(m_geometryNode);
        }
    }

    void sync(const QRectF &target, const QColor &paper, const QVector4D &filter)
    {
        // A new node's null rectangle forces the first update. Later calls leave the vertices
        // alone unless the tile moved or changed size.
        if (m_rect.isNull() || target.topLeft() != m_rect.topLeft() || target.size() != m_rect.size()) {
            m_rect = target;
            m_rectangleNode->setRect(target);
            if (m_imageNode) {
                m_imageNode->setRect(target);
            } else {
                // The texture is created without the atlas flag, so coordinates 0 to 1 cover the
                // whole of it. The vertices are rewritten in place, which the renderer notices
                // only through the dirty mark below.
                QSGGeometry::updateTexturedRectGeometry(m_geometryNode->geometry(), target, QRectF(0, 0, 1, 1));
                m_geometryNode->markDirty(QSGNode::DirtyGeometry);
            }
        }
        m_rectangleNode->setColor(paper);
        if (m_material) {
            const float values[4] = {filter.x(), filter.y(), filter.z(), filter.w()};
            bool changed = false;
            for (int i = 0; i < 4; ++i) {
                // NaN compares unequal, so it always counts as a change.
                if (!(values[i] == m_material->m_filter[i]))
                    changed = true;
            }
            if (changed) {
                std::memcpy(m_material->m_filter, values, sizeof(values));
                m_geometryNode->markDirty(QSGNode::DirtyMaterial);
            }
        }
    }

private:
    QSGRectangleNode *m_rectangleNode = nullptr;
    QSGImageNode *m_imageNode = nullptr;
    QSGGeometryNode *m_geometryNode = nullptr;
    TileMaterial *m_material = nullptr;
    QRectF m_rect;
};

// The root node. Its map finds the node of a tile by id from one frame to the next, while the
// child list gives the drawing order.
class TilesNode : public QSGNode
{
public:
    QHash<int, TileNode *> m_nodes;
};

} // namespace

// --- PdfPageTiles ------------------------------------------------------------

PdfPageTiles::PdfPageTiles(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag the scene graph would not call updatePaintNode().
    setFlag(ItemHasContents);
}

PdfPageTiles::~PdfPageTiles() = default;

int PdfPageTiles::nextTileId()
{
    ++s_lastTileId;
    // The id after 2147483647 is 1; a counter set below zero also comes back to 1.
    if (s_lastTileId > INT_MAX || s_lastTileId < 1)
        s_lastTileId = 1;
    return int(s_lastTileId);
}

void PdfPageTiles::setTileIdCounter(qint64 counter)
{
    // The counter holds the last id given out: after 41 the next id is 42, after INT_MAX it is 1.
    s_lastTileId = counter;
}

void PdfPageTiles::setPageIndex(int pageIndex)
{
    if (m_pageIndex == pageIndex)
        return;
    // Done before the index changes, so the old page's requests are cancelled while pageIndex()
    // still names that page, and none of its images stay under the new one.
    clear();
    m_pageIndex = pageIndex;
    polish();
    Q_EMIT pageIndexChanged();
}

void PdfPageTiles::setViewport(QQuickItem *viewport)
{
    if (m_viewport == viewport)
        return;
    for (const auto &c : std::as_const(m_viewportConnections))
        disconnect(c);
    m_viewportConnections.clear();
    m_viewport = viewport;
    if (viewport) {
        // A resize only schedules a polish, whereas a move of the content also restarts the
        // stillness clock that the settle time is measured against.
        m_viewportConnections << connect(viewport, &QQuickItem::widthChanged, this, &PdfPageTiles::schedulePolish);
        m_viewportConnections << connect(viewport, &QQuickItem::heightChanged, this, &PdfPageTiles::schedulePolish);
        if (auto *flickable = qobject_cast<QQuickFlickable *>(viewport)) {
            m_viewportConnections << connect(flickable, &QQuickFlickable::contentXChanged, this,
                                             &PdfPageTiles::viewportMoved);
            m_viewportConnections << connect(flickable, &QQuickFlickable::contentYChanged, this,
                                             &PdfPageTiles::viewportMoved);
        }
        // Qt 6.4's table view has no layoutChanged(); the PDF table declares
        // its own, so it is found by name.
        if (qobject_cast<QQuickTableView *>(viewport)
            && viewport->metaObject()->indexOfSignal("layoutChanged()") >= 0) {
            m_viewportConnections << connect(viewport, SIGNAL(layoutChanged()), this, SLOT(schedulePolish()));
        }
    }
    polish();
    Q_EMIT viewportChanged();
}

void PdfPageTiles::setPooled(bool pooled)
{
    if (m_pooled == pooled)
        return;
    m_pooled = pooled;
    // updatePolish() clears the tiles of a pooled item, and asks for them again once it is back in
    // use.
    polish();
    Q_EMIT pooledChanged();
}

void PdfPageTiles::setPaperColor(const QColor &color)
{
    if (m_paperColor == color)
        return;
    m_paperColor = color;
    // Paper colour and filter are applied when drawing, so a repaint is enough and no tile has to
    // be asked for again.
    update();
    Q_EMIT paperColorChanged();
}

void PdfPageTiles::setFilter(const QVariantMap &filter)
{
    if (m_filter == filter)
        return;
    m_filter = filter;
    update();
    Q_EMIT filterChanged();
}

void PdfPageTiles::setSettleTime(int milliseconds)
{
    if (m_settleTime == milliseconds)
        return;
    m_settleTime = milliseconds;
    polish();
    Q_EMIT settleTimeChanged();
}

void PdfPageTiles::setHeld(bool held)
{
    if (m_held == held)
        return;
    m_held = held;
    // Letting go must polish, because an earlier updatePolish() may have stopped short of its
    // requests while the page was held.
    polish();
    Q_EMIT heldChanged();
}

void PdfPageTiles::clear()
{
    // The ids to cancel are read from the set, so this has to come before the reset.
    cancelPendingTiles(m_currentTiles);
    m_currentTiles.reset();
    m_previousTiles.reset();
    m_visibleTiles = QRect();
    // The settle time starts from zero when the page is next found on screen.
    m_onScreen.invalidate();
    m_settleTimer.stop();
    update();
}

void PdfPageTiles::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_settleTimer.timerId()) {
        QQuickItem::timerEvent(event);
        return;
    }
    // A basic timer repeats until stopped. The polish measures the wait afresh and starts the
    // timer again if the viewport has moved in the meantime.
    m_settleTimer.stop();
    polish();
}

void PdfPageTiles::setTile(int tileId, const QImage &image)
{
    // An answer for a tile that was cancelled or dropped finds no match here and is ignored.
    for (auto it = m_currentTiles.tiles.begin(); it != m_currentTiles.tiles.end(); ++it) {
        if (it->id != tileId)
            continue;
        it->image = image;
        // The visible tiles are enough; the old size need not stay until the ring around them is
        // loaded too.
        if (isComplete(m_currentTiles, m_visibleTiles))
            m_previousTiles.reset();
        update();
        return;
    }
}

void PdfPageTiles::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    polish();
}

void PdfPageTiles::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // Visibility and the window decide whether tiles are wanted, and the pixel ratio decides their
    // size.
    if (change == ItemSceneChange || change == ItemVisibleHasChanged || change == ItemDevicePixelRatioHasChanged)
        polish();
    if (change == ItemSceneChange) {
        // The item may move to another window, whose frames are then the ones to follow;
        // value.window is null when it leaves a scene.
        disconnect(m_frameConnection);
        if (value.window)
            m_frameConnection = connect(value.window, &QQuickWindow::afterAnimating, this, &PdfPageTiles::keepOnPixelGrid);
    }
}

void PdfPageTiles::cancelPendingTiles(const TileSet &set)
{
    // The set itself is left as it is, so a caller must also remove these tiles, or a later call
    // would cancel the same ids again.
    QList<int> ids;
    for (const Tile &tile : set.tiles) {
        if (tile.image.isNull())
            ids << tile.id;
    }
    if (!ids.isEmpty())
        Q_EMIT tilesCancelled(ids);
}

bool PdfPageTiles::isComplete(const TileSet &set, const QRect &range)
{
    if (range.isEmpty())
        return true;
    for (int row = range.top(); row <= range.bottom(); ++row) {
        for (int column = range.left(); column <= range.right(); ++column) {
            const auto it = set.tiles.constFind(gridKey(column, row));
            if (it == set.tiles.cend() || it->image.isNull())
                return false;
        }
    }
    return true;
}

void PdfPageTiles::changePixelSize(const QSize &pixelSize)
{
    cancelPendingTiles(m_currentTiles);
    bool anyLoaded = false;
    for (const Tile &tile : std::as_const(m_currentTiles.tiles)) {
        if (!tile.image.isNull()) {
            anyLoaded = true;
            break;
        }
    }
    if (anyLoaded) {
        // m_visibleTiles still describes the old size's grid here, since updatePolish() recomputes
        // it afterwards. Zooming from 1000 to 1200 to 1400 pixels before the 1200 tiles cover the
        // view keeps the 1000 tiles, rather than replacing them with a set that has gaps.
        const bool keepPrevious =
                !m_previousTiles.tiles.isEmpty() && !isComplete(m_currentTiles, m_visibleTiles);
        if (!keepPrevious) {
            TileSet previous;
            previous.pixelSize = m_currentTiles.pixelSize;
            for (auto it = m_currentTiles.tiles.cbegin(); it != m_currentTiles.tiles.cend(); ++it) {
                // The copies keep their ids, so updatePaintNode() goes on using their nodes and
                // only stretches them.
                if (!it->image.isNull())
                    previous.tiles.insert(it.key(), *it);
            }
            m_previousTiles = previous;
        }
    }
    m_currentTiles.tiles.clear();
    m_currentTiles.pixelSize = pixelSize;
}

void PdfPageTiles::requestTileAt(int column, int row, int edge, const QSize &pixelSize)
{
    const int id = nextTileId();
    // Tiles at the right and bottom edges are cut to the page: with an edge of 384 and a page 1000
    // pixels wide, column 2 starts at 768 and is 232 wide.
    const QRect rect = QRect(column * edge, row * edge, edge, edge) & QRect(QPoint(0, 0), pixelSize);
    // Stored before the signal, so that a handler answering at once through setTile() finds the
    // tile.
    m_currentTiles.tiles.insert(gridKey(column, row), Tile{id, rect, QImage()});
    Q_EMIT tileRequested(id, pixelSize, rect);
}

void PdfPageTiles::updatePolish()
{
    update();
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixelSize = (size() * dpr).toSize();

    // Tiles are used only while the page image's capped width is less than the item's width in
    // device pixels.
    const bool eligible = m_pageIndex >= 0 && !m_pooled && m_viewport && isVisible() && !pixelSize.isEmpty()
                          && cappedPageImageSize(size()).width() < pixelSize.width();
    if (!eligible) {
        clear();
        return;
    }

    if (pixelSize != m_currentTiles.pixelSize)
        changePixelSize(pixelSize);

    // The viewport's rectangle in the page's own coordinates, cut to the page; it is empty when
    // the page is scrolled out of view.
    const QRectF visible =
            mapRectFromItem(m_viewport, QRectF(0, 0, m_viewport->width(), m_viewport->height()))
            & QRectF(0, 0, width(), height());
    if (visible.isEmpty()) {
        cancelPendingTiles(m_currentTiles);
        m_currentTiles.tiles.clear();
        m_previousTiles.reset();
        m_visibleTiles = QRect();
        m_onScreen.invalidate();
        m_settleTimer.stop();
        return;
    }

    // A tile covers about 256 logical units at any pixel ratio: 384 pixels at 1.5. The lower bound
    // of 1 keeps the divisions below from dividing by zero.
    const int edge = qMax(1, qRound(256 * dpr));
    // Rounded up so that a partly filled last tile counts: 1000 pixels at an edge of 384 make 3
    // columns.
    const QRect grid(0, 0, (pixelSize.width() + edge - 1) / edge, (pixelSize.height() + edge - 1) / edge);
    const int firstColumn = int(visible.left() * dpr) / edge;
    const int firstRow = int(visible.top() * dpr) / edge;
    // The right end is exclusive. A view ending exactly at pixel 768 gives (768 - 1) / 384 = 1, so
    // column 2 is not counted as visible.
    const int lastColumn = (int(std::ceil(visible.right() * dpr)) - 1) / edge;
    const int lastRow = (int(std::ceil(visible.bottom() * dpr)) - 1) / edge;
    m_visibleTiles = QRect(QPoint(firstColumn, firstRow), QPoint(lastColumn, lastRow)) & grid;
    const QRect ring1 = m_visibleTiles.adjusted(-1, -1, 1, 1) & grid;
    // Tiles are requested within the first ring but kept within the second, so scrolling back and
    // forth over a tile border does not drop and request the same tiles each time.
    const QRect ring2 = m_visibleTiles.adjusted(-2, -2, 2, 2) & grid;

    QList<int> cancelled;
    for (auto it = m_currentTiles.tiles.begin(); it != m_currentTiles.tiles.end();) {
        // Undoes gridKey(): the column is in the low 32 bits, the row in the high ones.
        const int column = int(quint32(it.key() & 0xffffffffu));
        const int row = int(quint32(it.key() >> 32));
        if (ring2.contains(column, row)) {
            ++it;
            continue;
        }
        if (it->image.isNull())
            cancelled << it->id;
        it = m_currentTiles.tiles.erase(it);
    }
    // Sent once the loop is over, so a handler cannot change the hash while it is being walked.
    if (!cancelled.isEmpty())
        Q_EMIT tilesCancelled(cancelled);

    // Started ahead of the held check, so time spent held counts towards the settle time.
    if (m_settleTime > 0 && !m_onScreen.isValid())
        m_onScreen.start();
    if (m_held)
        return;
    if (m_settleTime > 0) {
        qint64 waited = m_onScreen.elapsed();
        // The shorter of the two waits counts. With a settle time of 200 ms, a page on screen for
        // 500 ms in a view that moved 50 ms ago has waited 50, and 150 are left.
        if (m_still.isValid())
            waited = qMin(waited, m_still.elapsed());
        const qint64 left = m_settleTime - waited;
        if (left > 0) {
            if (!m_settleTimer.isActive())
                m_settleTimer.start(int(left), Qt::PreciseTimer, this);
            return;
        }
    }

    // The visible tiles are requested before those around them. The ring contains them as well,
    // but the lookup skips tiles already asked for.
    for (const QRect &range : {m_visibleTiles, ring1}) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            for (int column = range.left(); column <= range.right(); ++column) {
                if (!m_currentTiles.tiles.contains(gridKey(column, row)))
                    requestTileAt(column, row, edge, pixelSize);
            }
        }
    }

    // Needed besides the check in setTile(): after a scroll the visible part may already be
    // covered by loaded tiles, with no further answer to come.
    if (isComplete(m_currentTiles, m_visibleTiles))
        m_previousTiles.reset();
}

QPointF PdfPageTiles::pixelGridOffset(qreal dpr) const
{
    // Tiles are drawn on whole device pixels: between them, each pixel of
    // a tile would be shared between two on screen. Under a pinch's scale
    // no grid lines up with them anyway.
    const QPointF p0 = mapToScene(QPointF(0, 0));
    // One unit along both axes must still measure one unit in the scene; under a scale or a
    // rotation the tiles get no offset.
    const QPointF p1 = mapToScene(QPointF(1, 1));
    if (!qFuzzyCompare(p1.x() - p0.x(), 1.0) || !qFuzzyCompare(p1.y() - p0.y(), 1.0))
        return {};
    // At a ratio of 2, a page at x = 10.3 starts at pixel 20.6; the nearest is 21, so the tiles
    // shift by 0.4 / 2 = 0.2 units.
    return QPointF((std::round(p0.x() * dpr) - p0.x() * dpr) / dpr, (std::round(p0.y() * dpr) - p0.y() * dpr) / dpr);
}

void PdfPageTiles::keepOnPixelGrid()
{
    // Before the frame's items are synchronised: the tiles of a page that
    // moved by a fraction of a pixel (its row laid out anew, the view
    // scrolled) are put back on the grid in this very frame.
    QQuickWindow *win = window();
    if (!win || (m_currentTiles.tiles.isEmpty() && m_previousTiles.tiles.isEmpty()))
        return;
    const QPointF offset = pixelGridOffset(win->effectiveDevicePixelRatio());
    // The tolerance keeps rounding noise in the mapped position from causing a repaint in every
    // frame.
    if (std::abs(offset.x() - m_drawnOffset.x()) > 1e-6 || std::abs(offset.y() - m_drawnOffset.y()) > 1e-6)
        update();
}

QVector4D PdfPageTiles::readingFilterVector(const QVariantMap &filter)
{
    // A missing key gives the fallback, but a value that does not convert to a number gives 0, for
    // contrast and brightness too.
    const auto value = [&filter](const char *key, float fallback) {
        const auto it = filter.constFind(QLatin1String(key));
        if (it == filter.cend())
            return fallback;
        bool ok = false;
        const float v = it->toFloat(&ok);
        return ok ? v : 0.0f;
    };
    return QVector4D(value("sepia", 0), value("invert", 0), value("contrast", 1), value("brightness", 1));
}

QSGNode *PdfPageTiles::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *root = static_cast<TilesNode *>(oldNode);
    if (!root)
        root = new TilesNode;
    QQuickWindow *win = window();
    if (!win)
        return root;
    const qreal dpr = win->effectiveDevicePixelRatio();
    const QSize currentPixelSize = (size() * dpr).toSize();

    const QPointF pixelOffset = pixelGridOffset(dpr);
    // The GUI thread is blocked during this call, so the member can be written here and read in
    // keepOnPixelGrid().
    m_drawnOffset = pixelOffset;
    const QVector4D filterVector = readingFilterVector(m_filter);

    // The children are detached, not deleted: the map still holds them, and adding them again
    // below sets the drawing order anew.
    while (QSGNode *child = root->firstChild())
        root->removeChildNode(child);
    QHash<int, TileNode *> newNodes;

    const auto addTileNodes = [&](const TileSet &set) {
        if (set.pixelSize.isEmpty())
            return;
        qreal sx = 1 / dpr;
        qreal sy = 1 / dpr;
        // Tiles of another size are stretched over the item. For a set 1000 pixels wide on an item
        // 1000 units wide at a ratio of 2, a 512 pixel tile covers 512 units, whereas one of the
        // current size covers 256.
        if (set.pixelSize != currentPixelSize) {
            sx = width() / set.pixelSize.width();
            sy = height() / set.pixelSize.height();
        }
        for (const Tile &tile : set.tiles) {
            if (tile.image.isNull())
                continue;
            if (newNodes.contains(tile.id))
                continue;
            // Taken out of the old map, so what is left there at the end are the nodes no longer
            // drawn.
            TileNode *node = root->m_nodes.take(tile.id);
            if (!node)
                node = new TileNode(win, tile.image);
            const QRectF target(tile.rect.x() * sx + pixelOffset.x(), tile.rect.y() * sy + pixelOffset.y(),
                                tile.rect.width() * sx, tile.rect.height() * sy);
            node->sync(target, m_paperColor, filterVector);
            root->appendChildNode(node);
            newNodes.insert(tile.id, node);
        }
    };
    // The previous size goes first, so that current tiles cover it as they arrive.
    addTileNodes(m_previousTiles);
    addTileNodes(m_currentTiles);

    // These nodes have no parent any more, so nothing else would delete them; their textures go
    // with them.
    qDeleteAll(root->m_nodes);
    root->m_nodes = newNodes;
    return root;
}
