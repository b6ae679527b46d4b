#pragma once

#include "pdfbackend.h"
#include "pdfstoretypes.h"

#include <QtCore/QFuture>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

// The one door of the PDF service for QML and native code: requests go to the
// PDF thread, its answers come back as this object's signals on the GUI
// thread. Recently rendered pages are kept so that a page shown again is not
// rendered again.
class PdfStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Status { Null = 0, Loading = 1, Ready = 2, Unloading = 3, Error = 4 };
    Q_ENUM(Status)

    using FileInfo = PdfFileInfo;

    // A page drawn on a paper colour is another image than the same page
    // without one: the colour is part of what is looked up.
    struct RenderedPage
    {
        QUrl url;
        int pageIndex = 0;
        QSize size;
        QImage image;
        QColor paper;
    };

    // The budget of the rendered-page cache, counted over the pages only the
    // store holds; the newest page always stays. A page a view shows or
    // draws ahead is held by that view's image (and, shown, by its texture)
    // whether the store keeps it or not, so keeping it costs nothing; what
    // the store adds is the pages the views let go. 8 MiB: one of the
    // largest page images (2 megapixels), or the two pages just passed at
    // 900 pixels wide, so that turning back finds them drawn. Counted over
    // every page kept, 32 MiB held four pages read past on top of the ones
    // the views hold.
    static constexpr qsizetype cacheBudgetBytes = 8388608;

    // No default: QML makes a default-constructible singleton with `new`
    // and never asks create(), and that second store's PDF thread never ran.
    explicit PdfStore(QObject *parent);
    ~PdfStore() override;

    static PdfStore *instance();
    static PdfStore *create(QQmlEngine *, QJSEngine *);

    void init();
    // Stops the PDF thread; the program calls it before its application
    // object goes away, since the store itself outlives it.
    void shutdown();

    QFuture<FileInfo> readFileInfo(const QString &filePath, const QSize &coverSize);
    // One batch of a search; searchResultsReady repeats the caller's id.
    void search(const QUrl &url, qulonglong requestId, const QString &query, int startPage, int maxHits);

    PdfBackend *backend() const { return m_backend; }

    // What the views have asked of the store since it was made: pages
    // (those answered from the cache among them), tiles, page data and
    // cancellations. Read by the benchmarks that scroll the views.
    struct RequestCounts
    {
        quint64 pages = 0;
        quint64 cachedPages = 0;
        quint64 tiles = 0;
        quint64 pageData = 0;
        quint64 pageRects = 0;
        quint64 pageLines = 0;
        quint64 pageCancels = 0;
        quint64 tileCancels = 0;
        quint64 pageDataCancels = 0;
    };
    RequestCounts requestCounts() const { return m_counts; }
    QList<RenderedPage> renderedPages() const { return m_renderedPages; }

    Q_INVOKABLE void requestDocument(int localBookId, int remoteBookId, const QUrl &url);
    Q_INVOKABLE void closeDocument(const QUrl &url);
    // `ahead`: a page drawn before it is shown (beside the page shown), which
    // waits behind the pages shown and their tiles. `paper`: an opaque colour
    // to draw the page on (the views' paper where no reading filter is laid
    // over the page); any other colour leaves the page transparent.
    Q_INVOKABLE void requestPage(const QUrl &url, int pageIndex, const QSize &imageSize, qlonglong timestamp,
                                 bool ahead = false, const QColor &paper = QColor());
    // Whether requestPage with these arguments would be answered from the
    // pages kept, and that page (its entry made the newest, as a request
    // makes it), or a null image: a view that has the page at hand shows it
    // in the frame it asks for it, instead of one frame later with the
    // answer that requestPage queues.
    Q_INVOKABLE bool hasCachedPage(const QUrl &url, int pageIndex, const QSize &imageSize,
                                   const QColor &paper = QColor()) const;
    Q_INVOKABLE QImage cachedPage(const QUrl &url, int pageIndex, const QSize &imageSize,
                                  const QColor &paper = QColor());
    Q_INVOKABLE void requestTile(const QUrl &url, int pageIndex, const QSize &pageSize, const QRect &tileRect,
                                 int tileId);
    Q_INVOKABLE void cancelTiles(const QUrl &url, const QList<int> &tileIds);
    // `shownPage`: asked for because a view shows the page, so that passing
    // the page (cancelPageRequest) drops the request.
    Q_INVOKABLE void requestPageData(const QUrl &url, const QString &localeName, int pageIndex,
                                     bool shownPage = false);
    // The text rectangles of a page a view shows, without its sentences
    // (pageRectsReady alone); passing the page drops the request.
    Q_INVOKABLE void requestPageRects(const QUrl &url, int pageIndex);
    // The lines of a page a view shows, for a screen reader (pageLinesReady);
    // passing the page drops the request.
    Q_INVOKABLE void requestPageLines(const QUrl &url, int pageIndex);
    Q_INVOKABLE void cancelPageRequest(const QUrl &url, int pageIndex, qlonglong timestamp);
    // A page passed whose image had come: its shown page's data still wait.
    Q_INVOKABLE void cancelPageData(const QUrl &url, int pageIndex);
    Q_INVOKABLE void requestTableOfContents(const QUrl &url);
    Q_INVOKABLE void requestTextSelection(const QUrl &url, int pageIndex, QPointF start, QPointF end,
                                          const QList<QRectF> &paragraphRects);
    Q_INVOKABLE void requestWordSelection(const QUrl &url, int pageIndex, QPointF start,
                                          const QList<QRectF> &paragraphRects);
    Q_INVOKABLE void requestRowSelection(const QUrl &url, int pageIndex, QPointF start,
                                         const QList<QRectF> &paragraphRects);
    Q_INVOKABLE void requestHighlightSelection(const QUrl &url, int pageIndex, int highlightId, QPointF start,
                                               QPointF end, const QList<QRectF> &paragraphRects);
    Q_INVOKABLE void requestOffsetForLocation(const QUrl &url, int pageIndex, QPointF location);
    Q_INVOKABLE void requestRectsForPlainTextOffsets(const QUrl &url, int pageIndex,
                                                     const QList<std::pair<int, int>> &plainTextOffsets,
                                                     const PdfHelpers::PdfPageData &pageData);

Q_SIGNALS:
    void documentReady(QUrl url, QVariantMap data, PdfStore::Status status);
    void documentLoading(QUrl url, PdfStore::Status status);
    void pageRendered(QUrl url, int pageIndex, QSize size, QImage image, qlonglong timestamp);
    void tileRendered(QUrl url, int pageIndex, int tileId, QImage image);
    void pageRectsReady(QUrl url, int pageIndex, PdfSelection customSelectionData);
    void pageSentencesDataReady(QUrl url, int pageIndex, PdfHelpers::PdfPageData sentencesSelectionData);
    // Maps of "text" and "rect" (page points), in reading order.
    void pageLinesReady(QUrl url, int pageIndex, QVariantList lines);
    void tableOfContentsReady(QUrl url, QSharedPointer<PdfBookmarkNode> toc);
    void textSelectionRectsReady(QUrl url, int pageIndex, QPointF start, QPointF end,
                                 PdfSelection customSelectionData);
    void textSelectionHighlightReady(QUrl url, int pageIndex, int highlightId, QPointF start, QPointF end,
                                     PdfSelection customSelectionData);
    void textSelectionExtentionsReadyForDebug(QUrl url, int pageIndex, QList<QRectF> rects);
    void offsetForLocationReady(QUrl url, int pageIndex, QPointF location, int offset);
    void rectsForPlainTextOffsetsReady(QUrl url, int pageIndex, QMap<std::pair<int, int>, QList<QRectF>> rectsMap);
    void searchResultsReady(QUrl url, qulonglong requestId, QList<TextSearch::Hit> hits, int nextPage);
    void error(QUrl url, PdfStore::Status status);

private:
    void storeRenderedPage(const QUrl &url, int pageIndex, const QSize &size, const QImage &image,
                           const QColor &paper);
    void dropPagesOverBudget();

    PdfBackend *m_backend = nullptr;
    QList<RenderedPage> m_renderedPages;
    RequestCounts m_counts;
};
