// What a page of the PDF table shows against what QtPdf alone draws of it:
// the singleton PagePicture of the module PaperloomPdfTest. The window is
// grabbed as it is (QQuickWindow::grabWindow), the part of the page on
// screen is cut out and compared, block by block, with QPdfDocument::render
// of the page at the size the page is shown, and with the page's whole-page
// image (the picture shown while the sharp one comes) scaled to that size.
#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPdf/QPdfDocument>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Blocks this many device pixels a side are compared one by one: a region
// drawn twice over, or from another scale, is a patch of the page.
constexpr int kBlock = 32;
// The page's outermost pixels are left out: the sheet's edge is drawn over
// them, and the last column or row of a page whose size is not a whole
// number of pixels is partly the background.
constexpr int kEdge = 3;
// Shifts tried against the reference, to tell a copy put a pixel or two off.
constexpr int kShift = 2;

// The whole-page image's size for a page of `size`: the page's own size,
// scaled down to 2^21 pixels at most, as the page image asks for it.
QSize previewSize(const QSizeF &size)
{
    const double area = size.width() * size.height();
    const double cap = 2097152.0;
    return (area > cap ? size * std::sqrt(cap / area) : size).toSize();
}

int grey(QRgb rgb)
{
    return (11 * qRed(rgb) + 16 * qGreen(rgb) + 5 * qBlue(rgb)) / 32;
}

// A grey picture, one byte a pixel, with its size.
struct Grey
{
    int width = 0;
    int height = 0;
    std::vector<quint8> pixels;

    int at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }

    static Grey of(const QImage &image)
    {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        Grey out;
        out.width = rgb.width();
        out.height = rgb.height();
        out.pixels.resize(size_t(out.width) * size_t(out.height));
        for (int y = 0; y < out.height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = 0; x < out.width; ++x)
                out.pixels[size_t(y) * size_t(out.width) + size_t(x)] = quint8(grey(line[x]));
        }
        return out;
    }
};

// The mean difference of the block of `shown` at (x, y) to `reference`
// moved by (dx, dy), in grey levels.
double meanDifference(const Grey &shown, const Grey &reference, const QRect &block, int dx, int dy)
{
    qint64 sum = 0;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x)
            sum += std::abs(shown.at(x, y) - reference.at(x + dx, y + dy));
    }
    return double(sum) / double(block.width() * block.height());
}

// The ink of a block: the mean darkness of its pixels, in grey levels.
double inkOf(const Grey &picture, const QRect &block)
{
    qint64 sum = 0;
    for (int y = block.top(); y <= block.bottom(); ++y) {
        for (int x = block.left(); x <= block.right(); ++x)
            sum += 255 - picture.at(x, y);
    }
    return double(sum) / double(block.width() * block.height());
}

class PagePicture : public QObject
{
    Q_OBJECT
    // Whether the test logs every frame it compares (PAPERLOOM_PAGE_PICTURES_VERBOSE set).
    Q_PROPERTY(bool verbose READ verbose CONSTANT)
public:
    using QObject::QObject;

    bool verbose() const { return qEnvironmentVariableIsSet("PAPERLOOM_PAGE_PICTURES_VERBOSE"); }

    // Compares what the window shows of `pageItem` (the page's image item,
    // showing `page` of the document at `url`, drawn on `paper`) inside
    // `viewport` with QtPdf's drawing of that page at the item's size.
    // Answers:
    // - blocks: the blocks with ink compared;
    // - exact: those that match QtPdf's drawing;
    // - preview: those that match the whole-page image scaled instead;
    // - shifted: those that are QtPdf's drawing moved by a pixel or two;
    // - blended: those that match none of these (drawn twice over, mixed,
    //   or from another scale);
    // - worst: a line on the worst block, for the failure message.
    // With `savePrefix`, the grab and the references are saved as PNGs
    // named after it, for a person to look at.
    Q_INVOKABLE QVariantMap compare(QQuickItem *pageItem, QQuickItem *viewport, const QUrl &url, int page,
                                    const QColor &paper, const QString &savePrefix = QString())
    {
        QVariantMap answer;
        if (!pageItem || !pageItem->window() || !viewport) {
            answer.insert(QStringLiteral("error"), QStringLiteral("no item or window"));
            return answer;
        }
        QQuickWindow *window = pageItem->window();
        const QImage grabbed = window->grabWindow();
        const qreal dpr = window->effectiveDevicePixelRatio();
        const QSizeF itemSize = pageItem->size();
        const QSize pixelSize = (itemSize * dpr).toSize();
        QPdfDocument *document = documentAt(url);
        if (!document || pixelSize.isEmpty() || grabbed.isNull()) {
            answer.insert(QStringLiteral("error"), QStringLiteral("no document, page size or grab"));
            return answer;
        }

        // The reference: QtPdf's own drawing at the size shown, on the paper.
        // What the page shows before its sharp picture: its whole-page
        // image, capped in pixels, fitted to the page.
        const QSize capped = previewSize(itemSize);
        const QString key = QStringLiteral("%1 %2 %3x%4 %5").arg(url.toString()).arg(page).arg(pixelSize.width())
                                .arg(pixelSize.height()).arg(paper.name(QColor::HexArgb));
        if (key != m_referenceKey) {
            m_referenceKey = key;
            m_exact = onPaper(document->render(page, pixelSize), paper);
            m_small = onPaper(document->render(page, capped), paper);
        }
        const QImage &exact = m_exact;

        // Where the page's pixels are in the grab: the item's top-left to the
        // nearest device pixel, and the part of it inside the viewport.
        const QPointF origin = pageItem->mapToScene(QPointF(0, 0)) * dpr;
        const QPoint at(qRound(origin.x()), qRound(origin.y()));
        const QRectF viewportInScene = viewport->mapRectToScene(QRectF(0, 0, viewport->width(), viewport->height()));
        const QRect viewportPixels = QRectF(viewportInScene.topLeft() * dpr, viewportInScene.size() * dpr)
                                         .toAlignedRect()
                                         .adjusted(kEdge, kEdge, -kEdge, -kEdge)
                                     & grabbed.rect();
        const QRect pageInGrab = QRect(at, pixelSize).adjusted(kEdge, kEdge, -kEdge, -kEdge) & viewportPixels;
        if (pageInGrab.width() < kBlock || pageInGrab.height() < kBlock) {
            answer.insert(QStringLiteral("error"), QStringLiteral("the page is not on screen"));
            return answer;
        }
        const Grey shown = Grey::of(grabbed.copy(pageInGrab));
        const QRect inPage = pageInGrab.translated(-at);
        // The references with room around the part shown for the shifts.
        const QRect around = inPage.adjusted(-kShift, -kShift, kShift, kShift);
        const auto cut = [&around](const QImage &image) {
            QImage out(around.size(), QImage::Format_RGB32);
            out.fill(Qt::white);
            QPainter painter(&out);
            painter.drawImage(QPoint(0, 0), image, around);
            return Grey::of(out);
        };
        const Grey exactGrey = cut(exact);
        // The preview as the graphics card draws it: the whole-page image
        // fitted to the item (its aspect kept, centred), where the item lies
        // between pixels, each screen pixel sampled at its centre between
        // the image's four nearest pixels.
        // Where exactly the item lays its picture between pixels is its own
        // arithmetic: the preview is tried a quarter of a pixel apart
        // around where it should be.
        const QString previewKey = QStringLiteral("%1 %2 %3 %4 %5 %6").arg(m_referenceKey).arg(origin.x()).arg(origin.y())
                                       .arg(around.x()).arg(around.y()).arg(around.width() * 100000 + around.height());
        if (previewKey != m_previewKey) {
            m_previewKey = previewKey;
            m_previews.clear();
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    const QPointF at2 = (origin + QPointF(dx, dy) * 0.25) / dpr;
                    m_previews.append(Grey::of(drawnAsFitted(m_small, itemSize, at2, dpr, around.translated(at), paper)));
                }
            }
        }
        const QImage preview = drawnAsFitted(m_small, itemSize, origin / dpr, dpr, around.translated(at), paper);

        int blocks = 0, exactBlocks = 0, previewBlocks = 0, blended = 0, shifted = 0;
        double worstScore = -1;
        QString worst;
        // Blocks on the page's own grid of 32 pixels, which the tiles' edges
        // follow: a block is all of one tile, or all of the preview.
        const int firstX = (kBlock - inPage.x() % kBlock) % kBlock;
        const int firstY = (kBlock - inPage.y() % kBlock) % kBlock;
        for (int by = firstY; by + kBlock <= shown.height; by += kBlock) {
            for (int bx = firstX; bx + kBlock <= shown.width; bx += kBlock) {
                const QRect block(bx, by, kBlock, kBlock);
                const QRect inReference = block.translated(kShift, kShift);
                const double ink = inkOf(exactGrey, inReference);
                // Bare paper says nothing of glyphs.
                if (ink < 4)
                    continue;
                ++blocks;
                const double toExact = meanDifference(shown, exactGrey, block, kShift, kShift);
                // The preview is a magnified, filtered picture laid between
                // pixels.
                double toPreview = 1e9;
                for (const Grey &previewGrey : std::as_const(m_previews))
                    toPreview = std::min(toPreview, meanDifference(shown, previewGrey, block, kShift, kShift));
                double bestShift = toExact;
                QPoint bestAt;
                for (int dy = -kShift; dy <= kShift; ++dy) {
                    for (int dx = -kShift; dx <= kShift; ++dx) {
                        if (dx == 0 && dy == 0)
                            continue;
                        const double d = meanDifference(shown, exactGrey, block, kShift + dx, kShift + dy);
                        if (d < bestShift) {
                            bestShift = d;
                            bestAt = QPoint(dx, dy);
                        }
                    }
                }
                // A match is a difference small beside the block's ink: a
                // glyph drawn twice, or put off by a pixel, differs by about
                // as much ink as it has.
                const double allowed = 2 + 0.2 * ink;
                const bool isExact = toExact <= allowed;
                // The preview as drawn here is the renderer's within a
                // level or two: the bound is well under half a glyph's ink,
                // which a sharp picture laid half through over it adds.
                const bool isPreview = !isExact && toPreview <= 2 + 0.1 * ink;
                // QtPdf's sharp drawing, whole, put a pixel or two off.
                const bool isShifted = !isExact && !bestAt.isNull() && bestShift <= 2 + 0.05 * ink && bestShift < 0.5 * toPreview;
                if (isExact)
                    ++exactBlocks;
                else if (isShifted)
                    ++shifted;
                else if (isPreview)
                    ++previewBlocks;
                else
                    ++blended;
                // A block put off is worse than any other.
                const double score = isShifted ? 1e6 + ink : std::min(toExact, toPreview) / allowed;
                if (score > worstScore) {
                    worstScore = score;
                    worst = QStringLiteral("block at (%1, %2) of the page: %3 grey levels off QtPdf's drawing, "
                                           "%4 off the scaled preview, %5 allowed for QtPdf's, ink %6; best shift (%7, %8) "
                                           "at %9")
                                .arg(inPage.x() + bx)
                                .arg(inPage.y() + by)
                                .arg(toExact, 0, 'f', 1)
                                .arg(toPreview, 0, 'f', 1)
                                .arg(allowed, 0, 'f', 1)
                                .arg(ink, 0, 'f', 1)
                                .arg(bestAt.x())
                                .arg(bestAt.y())
                                .arg(bestShift, 0, 'f', 1);
                }
            }
        }
        if (!savePrefix.isEmpty()) {
            grabbed.copy(pageInGrab).save(savePrefix + QStringLiteral("-shown.png"));
            exact.copy(inPage).save(savePrefix + QStringLiteral("-qtpdf.png"));
            preview.save(savePrefix + QStringLiteral("-preview.png"));
        }
        answer.insert(QStringLiteral("blocks"), blocks);
        answer.insert(QStringLiteral("exact"), exactBlocks);
        answer.insert(QStringLiteral("preview"), previewBlocks);
        answer.insert(QStringLiteral("blended"), blended);
        answer.insert(QStringLiteral("shifted"), shifted);
        answer.insert(QStringLiteral("worst"), worst);
        answer.insert(QStringLiteral("pixelSize"), pixelSize);
        answer.insert(QStringLiteral("previewSize"), capped);
        return answer;
    }

private:
    static QImage onPaper(const QImage &drawn, const QColor &paper)
    {
        QImage out(drawn.size(), QImage::Format_RGB32);
        out.fill(paper.isValid() && paper.alpha() == 255 ? paper : QColor(Qt::white));
        QPainter painter(&out);
        painter.drawImage(QPoint(0, 0), drawn);
        return out;
    }

    // The screen pixels of `pixels` (device pixels of the window) of an image
    // fitted into an item of `itemSize` at `itemAt` (logical, in the scene),
    // sampled bilinearly at each pixel's centre as a texture is.
    static QImage drawnAsFitted(const QImage &image, const QSizeF &itemSize, const QPointF &itemAt, qreal dpr,
                                const QRect &pixels, const QColor &paper)
    {
        QImage out(pixels.size(), QImage::Format_RGB32);
        out.fill(paper.isValid() && paper.alpha() == 255 ? paper : QColor(Qt::white));
        if (image.isNull())
            return out;
        const QImage source = image.convertToFormat(QImage::Format_RGB32);
        const qreal scale = std::min(itemSize.width() / source.width(), itemSize.height() / source.height());
        const QSizeF fitted = QSizeF(source.size()) * scale;
        const QPointF corner((itemSize.width() - fitted.width()) / 2, (itemSize.height() - fitted.height()) / 2);
        const auto texel = [&source](int x, int y) {
            x = std::clamp(x, 0, source.width() - 1);
            y = std::clamp(y, 0, source.height() - 1);
            return reinterpret_cast<const QRgb *>(source.constScanLine(y))[x];
        };
        for (int y = 0; y < pixels.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            const qreal itemY = (pixels.top() + y + 0.5) / dpr - itemAt.y() - corner.y();
            if (itemY < 0 || itemY >= fitted.height())
                continue;
            const qreal ty = itemY / fitted.height() * source.height() - 0.5;
            const int y0 = int(std::floor(ty));
            const qreal fy = ty - y0;
            for (int x = 0; x < pixels.width(); ++x) {
                const qreal itemX = (pixels.left() + x + 0.5) / dpr - itemAt.x() - corner.x();
                if (itemX < 0 || itemX >= fitted.width())
                    continue;
                const qreal tx = itemX / fitted.width() * source.width() - 0.5;
                const int x0 = int(std::floor(tx));
                const qreal fx = tx - x0;
                const QRgb a = texel(x0, y0), b = texel(x0 + 1, y0), c = texel(x0, y0 + 1), d = texel(x0 + 1, y0 + 1);
                const auto mix = [&](int (*channel)(QRgb)) {
                    const qreal top = channel(a) * (1 - fx) + channel(b) * fx;
                    const qreal bottom = channel(c) * (1 - fx) + channel(d) * fx;
                    return qBound(0, int(std::lround(top * (1 - fy) + bottom * fy)), 255);
                };
                line[x] = qRgb(mix(qRed), mix(qGreen), mix(qBlue));
            }
        }
        return out;
    }

    QPdfDocument *documentAt(const QUrl &url)
    {
        const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
        auto it = m_documents.find(path);
        if (it != m_documents.end())
            return it->get();
        auto document = std::make_unique<QPdfDocument>();
        if (document->load(path) != QPdfDocument::Error::None)
            return nullptr;
        return m_documents.insert(path, std::shared_ptr<QPdfDocument>(std::move(document)))->get();
    }

    QHash<QString, std::shared_ptr<QPdfDocument>> m_documents;
    // The references of the last page compared, kept while the same page is
    // compared frame after frame.
    QString m_referenceKey;
    QImage m_exact;
    QImage m_small;
    QString m_previewKey;
    QList<Grey> m_previews;
};

void registerPagePicture()
{
    qmlRegisterSingletonType<PagePicture>("PaperloomPdfTest", 1, 0, "PagePicture",
                                          [](QQmlEngine *, QJSEngine *) -> QObject * { return new PagePicture; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(registerPagePicture)

#include "pagepicture.moc"
