#include "pdfdocument.h"

#include "leafworktesting.h"
#include "pdfstructureprocess.h"

#include <coreutils.h>

#include <QtCore/QBuffer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QThread>
#include <QtCore/QTimerEvent>
#include <QtPdf/QPdfDocument>
#include <QtPdf/QPdfDocumentRenderOptions>
#include <QtPdf/QPdfLink>
#include <QtPdf/QPdfSearchModel>
#include <QtPdf/QPdfSelection>

#include <algorithm>
#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

Q_LOGGING_CATEGORY(lcLeafwork, "paperloom.leafwork")

namespace {
std::atomic<quint64> textLoads{0};
std::atomic<quint64> renders{0};
std::atomic<quint64> pixelsRendered{0};

// Every QtPdf call that reads a page's text loads the page for it.
void countTextLoad()
{
    textLoads.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

namespace Leafwork::Testing {
namespace {
QMutex faultsMutex;
Faults currentFaults;
} // namespace

quint64 pageTextLoads()
{
    return textLoads.load(std::memory_order_relaxed);
}

void resetPageTextLoads()
{
    textLoads.store(0, std::memory_order_relaxed);
}

quint64 pageRenders()
{
    return renders.load(std::memory_order_relaxed);
}

quint64 renderedPixels()
{
    return pixelsRendered.load(std::memory_order_relaxed);
}

void resetPageRenders()
{
    renders.store(0, std::memory_order_relaxed);
    pixelsRendered.store(0, std::memory_order_relaxed);
}

void setFaults(const Faults &faults)
{
    QMutexLocker lock(&faultsMutex);
    currentFaults = faults;
}

Faults faults()
{
    QMutexLocker lock(&faultsMutex);
    return currentFaults;
}
} // namespace Leafwork::Testing

namespace {

// Render sizes beyond this many pixels a side are refused rather than
// handed to PDFium, which would try to allocate them.
constexpr int kMaxRenderSide = 16384;
// The renderings kept to cut tiles from hold this many pixels at most
// together, and none is larger; at most this many are kept.
constexpr qint64 kMaxTileSourcePixels = 16 * 1024 * 1024;
constexpr int kMaxTileSources = 4;
// Glyphs cut by the edge of a clipped rendering are drawn differently, so a
// band or tile drawn alone is drawn this much larger and cut.
constexpr int kClipMargin = 16;

qint64 pixelsOf(const QRect &rect)
{
    return qint64(rect.width()) * rect.height();
}

// The part of a rendering a tile is, without copying it: the tile's image
// points into the rendering and keeps it alive while it lives. A caller that
// writes to the tile gets a copy of its own, as with any shared image.
QImage sharedPart(const QImage &rendering, const QRect &part)
{
    auto *kept = new QImage(rendering);
    const uchar *first = kept->constBits() + qsizetype(part.y()) * kept->bytesPerLine()
                         + qsizetype(part.x()) * (kept->depth() / 8);
    return QImage(
        first, part.width(), part.height(), kept->bytesPerLine(), kept->format(),
        [](void *image) { delete static_cast<QImage *>(image); }, kept);
}

// A page QtPdf drew in straight alpha laid onto an opaque colour, in place:
// each channel c * a + paper * (255 - a), over 255, and an opaque pixel.
// One pass, as the conversion to premultiplied alpha it takes the place of.
void layOnto(QImage &image, QRgb paper)
{
    const auto over = [paper](quint32 pixel) {
        const quint32 alpha = pixel >> 24;
        const quint32 rest = 255 - alpha;
        quint32 out = 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const quint32 t = ((pixel >> shift) & 0xff) * alpha + ((paper >> shift) & 0xff) * rest;
            out |= (((t + (t >> 8) + 128) >> 8) & 0xff) << shift;
        }
        return out;
    };
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        int x = 0;
#ifdef __SSE2__
        // Two pixels per half, each channel in 16 bits, with the same
        // rounding as above; the products fit: c * a + p * (255 - a) is at
        // most 255 * 255.
        const __m128i zero = _mm_setzero_si128();
        const __m128i paper16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(paper)), zero);
        const __m128i full = _mm_set1_epi16(255);
        const __m128i half = _mm_set1_epi16(128);
        const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
        const auto laid = [&](__m128i channels) {
            // Each pixel's alpha in all four of its 16-bit channels.
            const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(channels, 0xff), 0xff);
            const __m128i t = _mm_add_epi16(_mm_mullo_epi16(channels, alpha),
                                            _mm_mullo_epi16(paper16, _mm_sub_epi16(full, alpha)));
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
        };
        const __m128i paper4 = _mm_set1_epi32(int(paper | 0xff000000u));
        for (; x + 4 <= width; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i *>(line + x));
            // Most of a page is bare paper, where QtPdf drew nothing, and
            // most of the rest is ink drawn opaque: four pixels of either
            // kind come out as the sum below gives them (the paper, or the
            // pixels as they are) without working it out.
            const __m128i alpha = _mm_and_si128(pixels, opaque);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, zero)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i *>(line + x), paper4);
                continue;
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaque)) == 0xffff)
                continue;
            const __m128i low = laid(_mm_unpacklo_epi8(pixels, zero));
            const __m128i high = laid(_mm_unpackhi_epi8(pixels, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(line + x),
                             _mm_or_si128(_mm_packus_epi16(low, high), opaque));
        }
#endif
        for (; x < width; ++x)
            line[x] = over(line[x]);
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

// Every drawing goes through here, so that tests can count them. QtPdf
// answers straight alpha, which every painter and texture upload converts
// to premultiplied alpha, on the GUI or render thread, each time the image
// is used: it is converted here once, in place, on the caller's thread, or
// laid onto the opaque background asked for.
QImage drawPage(QPdfDocument *document, int page, QSize imageSize, const QPdfDocumentRenderOptions &options,
                const QColor &background)
{
    renders.fetch_add(1, std::memory_order_relaxed);
    pixelsRendered.fetch_add(quint64(imageSize.width()) * quint64(imageSize.height()), std::memory_order_relaxed);
    QImage image = document->render(page, imageSize, options);
    if (image.format() == QImage::Format_ARGB32) {
        if (background.isValid() && background.alpha() == 255)
            layOnto(image, background.rgb());
        else
            image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

QPdfDocumentRenderOptions toQt(const PdfDocumentRenderOptions &options)
{
    QPdfDocumentRenderOptions out;
    out.setRotation(QPdfDocumentRenderOptions::Rotation(int(options.rotation())));
    if (options.renderAnnotations())
        out.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
    return out;
}

void waitForPageTextFault()
{
    const int delay = Leafwork::Testing::faults().pageTextDelayMs;
    if (delay > 0)
        QThread::msleep(ulong(delay));
}

// Whether b comes after a in reading order (y down, then x).
bool isAfter(QPointF point, const QRectF &run)
{
    if (run.top() > point.y())
        return true;
    return run.bottom() >= point.y() && run.right() >= point.x();
}

// The rectangles of a QtPdf selection, as PdfSelection keeps them.
QList<QRectF> rectsOf(const QList<QRectF> &rects)
{
    QList<QRectF> out;
    out.reserve(rects.size());
    for (const QRectF &rect : rects)
        out.append(QPolygonF(rect).boundingRect());
    return out;
}

} // namespace

// QtPdf's search model, used for its find on one page at a time: one find
// loads the page once and answers the rectangles of every occurrence of a
// text on it, where a selection per occurrence would load the page each time.
class PdfPageFinder : public QPdfSearchModel
{
public:
    PdfPageFinder(QPdfDocument *document, QObject *parent)
        : QPdfSearchModel(parent)
    {
        setDocument(document);
    }

    QList<QPdfLink> find(int page, const QString &text)
    {
        // The model keeps the results of the pages it searched for the
        // current text; a new text starts afresh.
        if (text != searchString()) {
            setSearchString(text);
            m_searched.clear();
        }
        if (!m_searched.contains(page)) {
            countTextLoad();
            updatePage(page);
            m_searched.insert(page);
        }
        return resultsOnPage(page);
    }

protected:
    // The model would go on to search every page from a timer of its own;
    // here only the page asked for is searched.
    void timerEvent(QTimerEvent *event) override { killTimer(event->timerId()); }

private:
    QSet<int> m_searched;
};

PdfDocument::PdfDocument(QObject *parent)
    : QObject(parent)
    , m_doc(new QPdfDocument(this))
{
}

PdfDocument::~PdfDocument()
{
    // The finder searches m_doc; it goes first.
    dropFinder();
}

void PdfDocument::setStatus(Status status)
{
    if (m_status == status)
        return;
    m_status = status;
    Q_EMIT statusChanged(status);
}

PdfDocument::Error PdfDocument::load(const QString &fileName)
{
    dropFinder();
    m_pageTexts.clear();
    m_tileSources.clear();
    if (m_status != Status::Null)
        close();
    m_error = Error::None;
    setStatus(Status::Loading);

    const int injected = Leafwork::Testing::faults().loadError;
    if (injected != 0) {
        m_error = Error(injected);
        setStatus(Status::Error);
        return m_error;
    }

    auto structure = std::make_shared<Leafwork::DocumentStructure>(Leafwork::checkDocumentStructure(fileName));
    if (structure->verdict == Leafwork::DocumentStructure::Verdict::Damaged
        || structure->verdict == Leafwork::DocumentStructure::Verdict::PastBounds) {
        qCDebug(lcLeafwork) << "refused" << fileName << "because" << structure->problem;
        m_error = structure->verdict == Leafwork::DocumentStructure::Verdict::PastBounds ? Error::TooComplex
                                                                                         : Error::InvalidFileFormat;
        setStatus(Status::Error);
        return m_error;
    }
    m_structure = std::move(structure);

    QPdfDocument::Error result;
    if (!m_structure->reachablePagesOnly.isEmpty()) {
        qCDebug(lcLeafwork) << "read with the pages its tree reaches" << fileName << "because" << m_structure->problem;
        m_copy = new QBuffer(this);
        m_copy->setData(m_structure->reachablePagesOnly);
        m_copy->open(QIODevice::ReadOnly);
        m_doc->load(m_copy);
        result = m_doc->error();
    } else {
        result = m_doc->load(fileName);
    }
    m_error = Error(int(result));
    if (result != QPdfDocument::Error::None || m_doc->status() != QPdfDocument::Status::Ready) {
        if (m_error == Error::None)
            m_error = Error::Unknown;
        qCDebug(lcLeafwork) << "could not load" << fileName << m_error;
        m_doc->close();
        m_structure.reset();
        dropCopy();
        setStatus(Status::Error);
        return m_error;
    }
    Q_EMIT pageCountChanged(pageCount());
    setStatus(Status::Ready);
    return Error::None;
}

void PdfDocument::dropCopy()
{
    delete m_copy;
    m_copy = nullptr;
}

void PdfDocument::close()
{
    if (m_status == Status::Null)
        return;
    setStatus(Status::Unloading);
    dropFinder();
    m_doc->close();
    m_structure.reset();
    dropCopy();
    m_pageTexts.clear();
    m_tileSources.clear();
    m_error = Error::None;
    setStatus(Status::Null);
    Q_EMIT pageCountChanged(0);
}

int PdfDocument::pageCount() const
{
    return m_status == Status::Ready ? m_doc->pageCount() : 0;
}

bool PdfDocument::validPage(int page) const
{
    return m_status == Status::Ready && page >= 0 && page < m_doc->pageCount();
}

QSizeF PdfDocument::pagePointSize(int page) const
{
    return validPage(page) ? m_doc->pagePointSize(page) : QSizeF();
}

QVariant PdfDocument::metaData(MetaDataField field) const
{
    if (m_status != Status::Ready || int(field) < Title || int(field) > ModificationDate)
        return {};
    return m_doc->metaData(QPdfDocument::MetaDataField(int(field)));
}

QImage PdfDocument::render(int page, QSize imageSize, PdfDocumentRenderOptions options)
{
    if (Leafwork::Testing::faults().nullRender) {
        m_error = Error::Unknown;
        return {};
    }
    if (!validPage(page) || imageSize.isEmpty() || imageSize.width() > kMaxRenderSide
        || imageSize.height() > kMaxRenderSide)
        return {};
    return drawPage(m_doc, page, imageSize, toQt(options), options.backgroundColor());
}

QImage PdfDocument::renderTile(int page, QSize pageSize, QRect tile,
                               PdfDocumentRenderOptions options)
{
    return renderTiles(page, pageSize, {tile}, options).constFirst();
}

QList<QImage> PdfDocument::renderTiles(int page, QSize pageSize, const QList<QRect> &tiles,
                                       PdfDocumentRenderOptions options)
{
    QList<QImage> images(tiles.size());
    if (Leafwork::Testing::faults().nullRender) {
        m_error = Error::Unknown;
        return images;
    }
    if (!validPage(page) || pageSize.isEmpty())
        return images;
    // A tile must lie inside the page's rendering; the page itself may be
    // far larger than any whole-page image, since only its tiles are drawn.
    const QRect pageRect(QPoint(0, 0), pageSize);
    const auto drawable = [&pageRect](const QRect &tile) {
        return !tile.isEmpty() && pageRect.contains(tile) && tile.width() <= kMaxRenderSide
            && tile.height() <= kMaxRenderSide;
    };

    // QtPdf's clipped rendering (FPDF_RenderPageBitmapWithMatrix) places
    // glyphs up to a few pixels away from where the whole-page rendering
    // puts them unless it is drawn as drawRegion() does, and each call costs
    // a load of the page besides its pixels. So the tiles that no kept
    // rendering holds are drawn together: the band of rows they lie in,
    // across the page (the tiles beside them on screen come next), or just
    // the rectangle around them where that band would be too large.
    QRect wanted;
    for (const QRect &tile : tiles) {
        if (drawable(tile) && !tileSource(page, pageSize, options, tile))
            wanted |= tile;
    }
    if (!wanted.isEmpty()) {
        const auto fits = [](const QRect &region) {
            return pixelsOf(region) <= kMaxTileSourcePixels && region.width() + 2 * kClipMargin <= kMaxRenderSide
                && region.height() + 2 * kClipMargin <= kMaxRenderSide;
        };
        QRect region(0, wanted.top(), pageSize.width(), wanted.height());
        if (!fits(region))
            region = wanted;
        if (fits(region)) {
            QPoint origin;
            QImage drawn = drawRegion(page, pageSize, region, options, &origin);
            if (!drawn.isNull())
                keepTileSource(TileSource{page, pageSize, options, region, origin, std::move(drawn)});
        }
    }

    for (qsizetype i = 0; i < tiles.size(); ++i) {
        const QRect &tile = tiles.at(i);
        if (!drawable(tile))
            continue;
        if (const TileSource *source = tileSource(page, pageSize, options, tile)) {
            images[i] = sharedPart(source->image, tile.translated(-source->origin));
        } else {
            QPoint origin;
            const QImage drawn = drawRegion(page, pageSize, tile, options, &origin);
            if (!drawn.isNull())
                images[i] = drawn.copy(tile.translated(-origin));
        }
    }
    return images;
}

const PdfDocument::TileSource *PdfDocument::tileSource(int page, QSize pageSize,
                                                       const PdfDocumentRenderOptions &options, const QRect &tile)
{
    for (qsizetype i = m_tileSources.size() - 1; i >= 0; --i) {
        const TileSource &source = m_tileSources.at(i);
        if (source.page == page && source.pageSize == pageSize && source.options == options
            && source.area.contains(tile))
            return &source;
    }
    return nullptr;
}

void PdfDocument::keepTileSource(TileSource source)
{
    // A band inside the new one is of no more use.
    m_tileSources.removeIf([&source](const TileSource &kept) {
        return kept.page == source.page && kept.pageSize == source.pageSize && kept.options == source.options
            && source.area.contains(kept.area);
    });
    m_tileSources.append(std::move(source));
    qint64 total = 0;
    for (const TileSource &kept : std::as_const(m_tileSources))
        total += pixelsOf(kept.area);
    while (m_tileSources.size() > 1 && (total > kMaxTileSourcePixels || m_tileSources.size() > kMaxTileSources)) {
        total -= pixelsOf(m_tileSources.constFirst().area);
        m_tileSources.removeFirst();
    }
}

QImage PdfDocument::drawRegion(int page, QSize pageSize, const QRect &region,
                               const PdfDocumentRenderOptions &options, QPoint *origin)
{
    *origin = QPoint(0, 0);
    if (region == QRect(QPoint(0, 0), pageSize))
        return drawPage(m_doc, page, pageSize, toQt(options), options.backgroundColor());
    // QtPdf maps the clip rectangle onto the image one pixel short of its
    // size, so the page lines up with its whole rendering only when the clip
    // is one pixel larger than the image and the page keeps its own size.
    // Glyphs cut by the clip's edge are drawn differently, so a margin around
    // the region is drawn too, for the caller to leave out.
    const QRect drawnRegion = region.adjusted(-kClipMargin, -kClipMargin, kClipMargin, kClipMargin)
                                  .intersected(QRect(QPoint(0, 0), pageSize));
    QPdfDocumentRenderOptions qtOptions = toQt(options);
    qtOptions.setScaledSize(pageSize);
    qtOptions.setScaledClipRect(QRect(drawnRegion.topLeft(), drawnRegion.size() + QSize(1, 1)));
    *origin = drawnRegion.topLeft();
    return drawPage(m_doc, page, drawnRegion.size(), qtOptions, options.backgroundColor());
}

PdfSelection PdfDocument::wrap(const QPdfSelection &selection) const
{
    QList<QRectF> rects;
    rects.reserve(selection.bounds().size());
    for (const QPolygonF &polygon : selection.bounds())
        rects.append(polygon.boundingRect());
    int start = selection.startIndex();
    int end = selection.endIndex();
    // QtPdf answers 0..0 for "nothing"; we say -1.
    if (rects.isEmpty() && selection.text().isEmpty() && start >= 0 && start == end)
        start = end = -1;
    return PdfSelection(selection.text(), rects, selection.boundingRectangle(), start, end);
}

void PdfDocument::dropFinder()
{
    delete m_finder;
    m_finder = nullptr;
}

PdfDocument::PageText &PdfDocument::pageTextEntry(int page)
{
    auto it = m_pageTexts.find(page);
    if (it == m_pageTexts.end()) {
        waitForPageTextFault();
        countTextLoad();
        PageText entry;
        entry.all = wrap(m_doc->getAllText(page));
        entry.text = entry.all.text();
        entry.runStart = QList<int>(entry.all.bounds().size(), -2);
        it = m_pageTexts.insert(page, entry);
    }
    return *it;
}

PdfSelection PdfDocument::getSelection(int page, QPointF start, QPointF end)
{
    if (!validPage(page))
        return {};
    countTextLoad();
    return wrap(m_doc->getSelection(page, start, end));
}

PdfSelection PdfDocument::getSelectionAtIndex(int page, int start, int length)
{
    if (!validPage(page) || length <= 0 || start < 0)
        return {};
    const int count = int(pageTextEntry(page).text.size());
    if (start >= count)
        return {};
    countTextLoad();
    return wrap(m_doc->getSelectionAtIndex(page, start, std::min(length, count - start)));
}

PdfSelection PdfDocument::getAllText(int page)
{
    if (!validPage(page))
        return {};
    return pageTextEntry(page).all;
}

QString PdfDocument::pageText(int page)
{
    if (!validPage(page))
        return {};
    return pageTextEntry(page).text;
}

QList<QRectF> PdfDocument::selectionBounds(int page, int start, int length)
{
    return getSelectionAtIndex(page, start, length).bounds();
}

// The rectangles of ranges that share one text (ignoring case): one find of
// the text on the page, whose results come in page order, paired with the
// text's occurrences in the page text. The find counts what PDFium counts;
// where the two disagree in number, each range gets a selection of its own.
void PdfDocument::findBounds(int page, PageText &entry, const QString &text,
                             const QList<std::pair<int, int>> &ranges)
{
    if (!m_finder)
        m_finder = new PdfPageFinder(m_doc, this);
    const QList<QPdfLink> results = m_finder->find(page, text);
    QList<int> starts;
    const qsizetype length = text.size();
    for (qsizetype at = entry.text.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
         at = entry.text.indexOf(text, at + length, Qt::CaseInsensitive))
        starts.append(int(at));
    const bool paired = starts.size() == results.size();
    if (!paired)
        qCDebug(lcLeafwork) << "page" << page << "has" << starts.size() << "occurrences of" << text << "but the find"
                            << results.size() << "; asking for each range";
    for (const auto &range : ranges) {
        if (entry.bounds.contains(range))
            continue;
        const auto found = std::lower_bound(starts.cbegin(), starts.cend(), range.first);
        if (paired && found != starts.cend() && *found == range.first)
            entry.bounds.insert(range, rectsOf(results.at(found - starts.cbegin()).rectangles()));
        else
            entry.bounds.insert(range, selectionBounds(page, range.first, range.second - range.first + 1));
    }
}

QList<QList<QRectF>> PdfDocument::textBounds(int page, const QList<std::pair<int, int>> &ranges)
{
    QList<QList<QRectF>> out(ranges.size());
    if (!validPage(page))
        return out;
    PageText &entry = pageTextEntry(page);
    const int count = int(entry.text.size());

    // The ranges not answered yet, by their text ignoring case; a text is
    // found once for all of its ranges.
    QHash<QString, QList<std::pair<int, int>>> byText;
    QStringList texts;
    for (const auto &range : ranges) {
        const auto [first, last] = range;
        if (last < first || first < 0 || first >= count || entry.bounds.contains(range))
            continue;
        const int length = int(std::min<qint64>(qint64(last) - first + 1, count - first));
        const QString text = entry.text.mid(first, length).toLower();
        // A range past the page's end, or a text whose lower case is of
        // another length, cannot be paired with occurrences.
        if (last >= count || text.size() != length) {
            entry.bounds.insert(range, selectionBounds(page, first, length));
            continue;
        }
        auto group = byText.find(text);
        if (group == byText.end()) {
            group = byText.insert(text, {});
            texts.append(text);
        }
        if (!group->contains(range))
            group->append(range);
    }
    for (const QString &text : std::as_const(texts)) {
        const QList<std::pair<int, int>> &group = byText[text];
        if (group.size() == 1)
            entry.bounds.insert(group.first(), selectionBounds(page, group.first().first, int(text.size())));
        else
            findBounds(page, entry, text, group);
    }

    for (qsizetype i = 0; i < ranges.size(); ++i)
        out[i] = entry.bounds.value(ranges.at(i));
    return out;
}

PdfHelpers::PdfPageData PdfDocument::getSentencesSelectionsByOffset(int page,
                                                                    const QString &localeName)
{
    PdfHelpers::PdfPageData data = pageSentences(page, localeName);
    addSentenceSelections(page, data);
    return data;
}

PdfHelpers::PdfPageData PdfDocument::pageSentences(int page, const QString &localeName)
{
    if (!validPage(page))
        return {};
    PdfHelpers::PdfPageData data = PdfHelpers::PdfPageData::fromPdfiumText(pageText(page));
    // The program's own sentence splitter, so that PDF pages and EPUB chapters
    // are read aloud sentence by sentence in the same way.
    data.setSentenceOffsets(CoreUtils::sentencesFromChapter(data.paragraphData().plainText(), localeName, 0));
    return data;
}

bool PdfDocument::addSentenceSelections(int page, PdfHelpers::PdfPageData &data,
                                        const std::function<bool()> &interrupted)
{
    if (!validPage(page))
        return true;
    const QString plain = data.paragraphData().plainText();
    const QList<int> starts = data.paragraphData().sentenceOffsets();
    for (qsizetype k = 0; k < starts.size(); ++k) {
        const int first = starts.at(k);
        if (data.sentenceSelections.contains(first))
            continue;
        int last = (k + 1 < starts.size() ? starts.at(k + 1) : int(plain.size())) - 1;
        while (last > first && plain.at(last).isSpace())
            --last;
        const std::optional<int> from = data.toPdfium(first);
        const std::optional<int> to = data.toPdfium(last);
        if (!from || !to || *to < *from)
            continue;
        if (interrupted && interrupted())
            return false;
        const PdfSelection sentence = getSelectionAtIndex(page, *from, *to - *from + 1);
        data.sentenceSelections.insert(first, sentence);
        data.sentenceRects.insert(first, sentence.bounds());
    }
    return true;
}

int PdfDocument::runFirstCharacter(int page, PageText &entry, int run)
{
    int &cached = entry.runStart[run];
    if (cached != -2)
        return cached;
    const QRectF r = entry.all.bounds().at(run);
    const QPointF probe(r.left() + std::min(1.0, r.width() / 4), r.center().y());
    cached = characterAt(page, entry, run, probe);
    return cached;
}

// The character under `point`, which lies in text run `run`. QtPdf has no
// call for it, but a selection from the point to a character in another run
// starts or ends there.
int PdfDocument::characterAt(int page, PageText &entry, int run, QPointF point)
{
    const QList<QRectF> runs = entry.all.bounds();
    if (runs.size() < 2)
        return runs.isEmpty() ? -1 : entry.all.startIndex();
    const bool last = run == runs.size() - 1;
    const QRectF other = last ? runs.first() : runs.last();
    countTextLoad();
    const QPdfSelection s = m_doc->getSelection(page, point, other.center());
    if (s.startIndex() < 0 || s.endIndex() <= s.startIndex())
        return -1;
    // QtPdf orders the two ends; the end index is the character at the later point.
    return last ? s.endIndex() : s.startIndex();
}

int PdfDocument::getOffsetForLocation(int page, QPointF location)
{
    if (!validPage(page))
        return -1;
    PageText &entry = pageTextEntry(page);
    const QList<QRectF> runs = entry.all.bounds();
    for (int run = 0; run < runs.size(); ++run) {
        if (runs.at(run).adjusted(-0.5, -0.5, 0.5, 0.5).contains(location)) {
            const int at = characterAt(page, entry, run, location);
            return at >= 0 ? at : runFirstCharacter(page, entry, run);
        }
    }
    // Off the text: the first run after the point in reading order.
    for (int run = 0; run < runs.size(); ++run) {
        if (isAfter(location, runs.at(run))) {
            const int at = runFirstCharacter(page, entry, run);
            if (at >= 0)
                return at;
        }
    }
    return -1;
}

QMap<std::pair<int, int>, QList<QRectF>> PdfDocument::getRectsForPlainTextOffsets(
    int page, const QList<std::pair<int, int>> &plainTextOffsets,
    const PdfHelpers::PdfPageData &pageData)
{
    QMap<std::pair<int, int>, QList<QRectF>> out;
    if (!validPage(page))
        return out;
    // Data of another page or none at all would map wrongly: rebuild the map
    // from this page's text when the lengths disagree.
    PdfHelpers::PdfPageData mapping = pageData;
    const QString &text = pageTextEntry(page).text;
    if (mapping.isEmpty() || mapping.pdfiumLength() != text.size())
        mapping = PdfHelpers::PdfPageData::fromPdfiumText(text);
    // Every range's rectangles through one textBounds call, which loads the
    // page once per distinct text rather than once per range.
    QList<std::pair<int, int>> keys;
    QList<std::pair<int, int>> ranges;
    for (const auto &range : plainTextOffsets) {
        const std::optional<int> from = mapping.toPdfium(range.first);
        const std::optional<int> to = mapping.toPdfium(std::max(range.first, range.second));
        if (!from || !to || range.second < range.first) {
            out.insert(range, {});
            continue;
        }
        keys.append(range);
        ranges.append({*from, *from + std::max(1, *to - *from + 1) - 1});
    }
    const QList<QList<QRectF>> bounds = textBounds(page, ranges);
    for (qsizetype i = 0; i < keys.size(); ++i)
        out.insert(keys.at(i), bounds.at(i));
    return out;
}
