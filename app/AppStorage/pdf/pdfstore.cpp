/*
 * Fronts the PDF worker for the rest of the program: requests are counted and handed to the
 * backend, and its answers come back as this object's own signals. In between sits a cache of
 * rendered pages, ordered from the least to the most recently used. A page request is answered
 * from that cache when document, page, size and paper all match, and goes to the backend
 * otherwise; each rendering that comes back is stored before it is announced. init() starts the
 * worker's thread and shutdown() stops it, so requests belong between the two.
 */
#include "pdfstore.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaObject>
#include <QtQml/QJSEngine>

#include <algorithm>

namespace {

// Only an opaque colour is drawn under a page; any other stands for none.
QColor opaquePaper(const QColor &paper)
{
    return paper.isValid() && paper.alpha() == 255 ? paper : QColor();
}

// The key of the cache. Size is part of it, so a page kept at 400x600 does not answer for
// 800x1200. The paper must have gone through opaquePaper() first, as stored entries have: a half
// transparent colour and no colour then both compare as the invalid QColor.
bool samePage(const PdfStore::RenderedPage &entry, const QUrl &url, int pageIndex, const QSize &size,
              const QColor &paper)
{
    return entry.pageIndex == pageIndex && entry.size.width() == size.width()
        && entry.size.height() == size.height() && entry.paper == paper && entry.url == url;
}

} // namespace

// The backend is a child of the store and is deleted with it. Each connection names the store as
// receiver, so what the worker's thread emits is delivered in the store's thread, and the cache is
// not touched from the worker by way of these lambdas.
PdfStore::PdfStore(QObject *parent)
    : QObject(parent)
    , m_backend(new PdfBackend(this))
{
    setObjectName(QStringLiteral("PdfStore"));

    connect(m_backend, &PdfBackend::tileRendered, this, &PdfStore::tileRendered);
    connect(m_backend, &PdfBackend::tableOfContentsReady, this, &PdfStore::tableOfContentsReady);
    connect(m_backend, &PdfBackend::searchResultsReady, this, &PdfStore::searchResultsReady);
    connect(m_backend, &PdfBackend::textSelectionExtentionsReadyForDebug, this,
            &PdfStore::textSelectionExtentionsReadyForDebug);

    // The backend speaks of states as plain ints; the cast turns them into the Status that the
    // store's listeners know.
    connect(m_backend, &PdfBackend::documentReady, this, [this](const QUrl &url, const QVariantMap &data, int status) {
        Q_EMIT documentReady(url, data, Status(status));
    });
    connect(m_backend, &PdfBackend::documentLoading, this,
            [this](const QUrl &url, int status) { Q_EMIT documentLoading(url, Status(status)); });
    connect(m_backend, &PdfBackend::pageRendered, this,
            [this](const QUrl &url, int pageIndex, const QSize &size, const QImage &image, qlonglong timestamp,
                   const QColor &paper) {
                // Stored before the signal, so a listener that calls hasCachedPage() or
                // cachedPage() while handling it already finds the page. The paper is used for the
                // key only and is not passed on.
                storeRenderedPage(url, pageIndex, size, image, paper);
                Q_EMIT pageRendered(url, pageIndex, size, image, timestamp);
            });
    connect(m_backend, &PdfBackend::pageRectsReady, this,
            [this](const QUrl &url, int pageIndex, const PdfSelection &selection) {
                Q_EMIT pageRectsReady(url, pageIndex, selection);
            });
    connect(m_backend, &PdfBackend::pageLinesReady, this, &PdfStore::pageLinesReady);
    connect(m_backend, &PdfBackend::pageSentencesDataReady, this,
            [this](const QUrl &url, int pageIndex, const PdfHelpers::PdfPageData &data) {
                Q_EMIT pageSentencesDataReady(url, pageIndex, data);
            });
    connect(m_backend, &PdfBackend::textSelectionRectsReady, this,
            [this](const QUrl &url, int pageIndex, QPointF start, QPointF end, const PdfSelection &selection) {
                Q_EMIT textSelectionRectsReady(url, pageIndex, start, end, selection);
            });
    connect(m_backend, &PdfBackend::textSelectionHighlightReady, this,
            [this](const QUrl &url, int pageIndex, int highlightId, QPointF start, QPointF end,
                   const PdfSelection &selection) {
                Q_EMIT textSelectionHighlightReady(url, pageIndex, highlightId, start, end, selection);
            });
    connect(m_backend, &PdfBackend::offsetForLocationReady, this,
            [this](const QUrl &url, int pageIndex, QPointF location, int offset) {
                Q_EMIT offsetForLocationReady(url, pageIndex, location, offset);
            });
    connect(m_backend, &PdfBackend::rectsForPlainTextOffsetsReady, this,
            [this](const QUrl &url, int pageIndex, const QMap<std::pair<int, int>, QList<QRectF>> &rects) {
                Q_EMIT rectsForPlainTextOffsetsReady(url, pageIndex, rects);
            });
    // The document's error code goes on as it is: listeners compare it with
    // the error state and report it.
    connect(m_backend, &PdfBackend::error, this,
            [this](const QUrl &url, int docError) { Q_EMIT error(url, Status(docError)); });
}

PdfStore::~PdfStore()
{
    qDebug() << "Destroying Pdf Store";
    m_renderedPages.clear();
}

// Built on the first call, and living in the thread that makes it: the backend's answers are
// delivered there, so that thread needs a running event loop.
PdfStore *PdfStore::instance()
{
    static PdfStore store(nullptr);
    return &store;
}

// The factory the QML engine calls for a singleton. The object is static, so ownership stays with
// C++; an engine that took it over would try to delete it.
PdfStore *PdfStore::create(QQmlEngine *, QJSEngine *)
{
    PdfStore *store = instance();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

void PdfStore::init()
{
    qDebug() << "Starting Pdf Store thread";
    m_backend->startThread();
}

void PdfStore::shutdown()
{
    m_backend->stopThread();
}

// Answers through the returned future rather than through a signal.
QFuture<PdfStore::FileInfo> PdfStore::readFileInfo(const QString &filePath, const QSize &coverSize)
{
    return m_backend->readFileInfo(filePath, coverSize);
}

// The answer carries the page to pass as startPage for the next batch, or -1 when there is nothing
// more to search. maxHits is checked between pages, so it can be exceeded: with a limit of 50, 48
// hits so far and 10 on the next page give 58.
void PdfStore::search(const QUrl &url, qulonglong requestId, const QString &query, int startPage, int maxHits)
{
    m_backend->search(url, requestId, query, startPage, maxHits);
}

void PdfStore::requestDocument(int, int, const QUrl &url)
{
    m_backend->requestDocument(url);
}

void PdfStore::closeDocument(const QUrl &url)
{
    // Kept pages go with their document, so a later request for the same url is not answered with
    // old pictures. A view that holds a copy of an image keeps it.
    m_renderedPages.removeIf([&url](const RenderedPage &entry) { return entry.url == url; });
    m_backend->closeDocument(url);
}

// Answers with pageRendered in either case, carrying the caller's timestamp. An empty size is
// dropped without a signal or a count.
void PdfStore::requestPage(const QUrl &url, int pageIndex, const QSize &imageSize, qlonglong timestamp, bool ahead,
                           const QColor &paperColor)
{
    if (imageSize.width() <= 0 || imageSize.height() <= 0)
        return;
    ++m_counts.pages;
    const QColor paper = opaquePaper(paperColor);
    for (qsizetype i = 0; i < m_renderedPages.size(); ++i) {
        if (!samePage(m_renderedPages.at(i), url, pageIndex, imageSize, paper))
            continue;
        ++m_counts.cachedPages;
        // Taking the entry out and appending it marks it as the most recently used, so it is
        // dropped last. The list has changed under the loop by then, which is why the branch must
        // return.
        const RenderedPage entry = m_renderedPages.takeAt(i);
        m_renderedPages.append(entry);
        // Answered later, like a rendering would be, never inside the call.
        QMetaObject::invokeMethod(
            this,
            [this, entry, timestamp] { Q_EMIT pageRendered(entry.url, entry.pageIndex, entry.size, entry.image, timestamp); },
            Qt::QueuedConnection);
        return;
    }
    m_backend->requestPage(url, pageIndex, imageSize, timestamp, ahead, paper);
}

// Only looks: neither the order of use nor the counts change.
bool PdfStore::hasCachedPage(const QUrl &url, int pageIndex, const QSize &imageSize, const QColor &paper) const
{
    const QColor kept = opaquePaper(paper);
    return std::any_of(m_renderedPages.cbegin(), m_renderedPages.cend(), [&](const RenderedPage &entry) {
        return samePage(entry, url, pageIndex, imageSize, kept);
    });
}

// Answers at once, with a null image when the page is not kept. Only a hit is counted, so a miss
// followed by requestPage() counts as one request.
QImage PdfStore::cachedPage(const QUrl &url, int pageIndex, const QSize &imageSize, const QColor &paper)
{
    const QColor kept = opaquePaper(paper);
    for (qsizetype i = 0; i < m_renderedPages.size(); ++i) {
        if (!samePage(m_renderedPages.at(i), url, pageIndex, imageSize, kept))
            continue;
        ++m_counts.pages;
        ++m_counts.cachedPages;
        const RenderedPage entry = m_renderedPages.takeAt(i);
        m_renderedPages.append(entry);
        return entry.image;
    }
    return {};
}

void PdfStore::storeRenderedPage(const QUrl &url, int pageIndex, const QSize &size, const QImage &image,
                                 const QColor &paperColor)
{
    const QColor paper = opaquePaper(paperColor);
    // At most one entry per key: a new rendering replaces the old one, and the lookups can stop at
    // the first match.
    m_renderedPages.removeIf([&](const RenderedPage &entry) { return samePage(entry, url, pageIndex, size, paper); });
    m_renderedPages.append(RenderedPage{url, pageIndex, size, image, paper});
    dropPagesOverBudget();
}

// Run after each store. Pages that views still show cost the budget nothing, as their memory would
// stay in use even if the cache let them go. The page just stored is still shared with the
// caller's argument, so its bytes count from a later run on.
void PdfStore::dropPagesOverBudget()
{
    // An image no one else shares is one the views have let go (or never
    // took): only those take the store's budget, the oldest going first.
    const auto heldAlone = [](const RenderedPage &entry) { return entry.image.isDetached(); };
    // Entries are read by const reference here; a copy would share the image and make it look
    // taken.
    qsizetype alone = 0;
    for (const RenderedPage &entry : std::as_const(m_renderedPages)) {
        if (heldAlone(entry))
            alone += entry.image.sizeInBytes();
    }
    // Walks from the least recently used entry and spares the last one, even when it alone is over
    // the budget. With a budget of 100 and lone images of 60, 70 and 30, the sum is 160; dropping
    // the first leaves 100, which is not over, and the loop ends.
    for (qsizetype i = 0; alone > cacheBudgetBytes && i < m_renderedPages.size() - 1;) {
        if (!heldAlone(m_renderedPages.at(i))) {
            ++i;
            continue;
        }
        alone -= m_renderedPages.at(i).image.sizeInBytes();
        // No step forward here: the next entry has moved into place i.
        m_renderedPages.removeAt(i);
    }
}

// Tiles are not kept by the store, so each request goes to the backend.
void PdfStore::requestTile(const QUrl &url, int pageIndex, const QSize &pageSize, const QRect &tileRect, int tileId)
{
    ++m_counts.tiles;
    m_backend->requestTile(url, pageIndex, pageSize, tileRect, tileId);
}

void PdfStore::cancelTiles(const QUrl &url, const QList<int> &tileIds)
{
    // Counts tiles, not calls: a list of five ids adds 5.
    m_counts.tileCancels += quint64(tileIds.size());
    m_backend->cancelTiles(url, tileIds);
}

void PdfStore::requestPageData(const QUrl &url, const QString &localeName, int pageIndex, bool shownPage)
{
    ++m_counts.pageData;
    m_backend->requestPageData(url, localeName, pageIndex, shownPage);
}

void PdfStore::requestPageRects(const QUrl &url, int pageIndex)
{
    ++m_counts.pageRects;
    m_backend->requestPageRects(url, pageIndex);
}

void PdfStore::requestPageLines(const QUrl &url, int pageIndex)
{
    ++m_counts.pageLines;
    m_backend->requestPageLines(url, pageIndex);
}

void PdfStore::cancelPageRequest(const QUrl &url, int pageIndex, qlonglong timestamp)
{
    // Counts the cancels asked for, whether or not a rendering was still waiting.
    ++m_counts.pageCancels;
    m_backend->cancelPageRequest(url, pageIndex, timestamp);
}

void PdfStore::cancelPageData(const QUrl &url, int pageIndex)
{
    ++m_counts.pageDataCancels;
    m_backend->cancelPageData(url, pageIndex);
}

void PdfStore::requestTableOfContents(const QUrl &url)
{
    m_backend->requestTableOfContents(url);
}

// A newer selection request for the same page may take over this one while it waits, so an answer
// may come for the latest points only. Compare the start and end in the signal with those asked
// for.
void PdfStore::requestTextSelection(const QUrl &url, int pageIndex, QPointF start, QPointF end,
                                    const QList<QRectF> &paragraphRects)
{
    m_backend->requestTextSelection(url, pageIndex, start, end, paragraphRects, PdfBackend::Text);
}

// The signal carries the widened points, not the press itself: for a press at (100, 200), start is
// (98, 202) and end is (102, 198). The same holds for requestRowSelection().
void PdfStore::requestWordSelection(const QUrl &url, int pageIndex, QPointF start, const QList<QRectF> &paragraphRects)
{
    m_backend->requestWordSelection(url, pageIndex, start, paragraphRects);
}

void PdfStore::requestRowSelection(const QUrl &url, int pageIndex, QPointF start, const QList<QRectF> &paragraphRects)
{
    m_backend->requestRowSelection(url, pageIndex, start, paragraphRects);
}

// Answered by textSelectionHighlightReady with the same highlightId, and not replaced by later
// selections.
void PdfStore::requestHighlightSelection(const QUrl &url, int pageIndex, int highlightId, QPointF start, QPointF end,
                                         const QList<QRectF> &paragraphRects)
{
    m_backend->requestHighlightSelection(url, pageIndex, highlightId, start, end, paragraphRects);
}

void PdfStore::requestOffsetForLocation(const QUrl &url, int pageIndex, QPointF location)
{
    m_backend->requestOffsetForLocation(url, pageIndex, location);
}

void PdfStore::requestRectsForPlainTextOffsets(const QUrl &url, int pageIndex,
                                               const QList<std::pair<int, int>> &plainTextOffsets,
                                               const PdfHelpers::PdfPageData &pageData)
{
    // An empty list ends here with a warning and no signal, so a caller must not wait for an
    // answer to it.
    if (plainTextOffsets.isEmpty()) {
        qWarning() << "No plain text offsets provided for page: " << pageIndex;
        return;
    }
    m_backend->requestRectsForPlainTextOffsets(url, pageIndex, plainTextOffsets, pageData);
}
