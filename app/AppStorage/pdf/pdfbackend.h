#pragma once

#include "models/textsearch.h"
#include "pdfbookmarknode.h"
#include "pdfstoretypes.h"

#include <pdfdocument.h>
#include <pdfhelpers.h>
#include <pdfselection.h>

#include <QtCore/QFuture>
#include <QtCore/QFutureInterface>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSharedPointer>
#include <QtCore/QSize>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QImage>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

// The PDF worker: one thread that owns every open PDF document. Requests from
// any thread become jobs in one queue; the worker runs them one at a time and
// answers with signals, which reach PdfStore queued on the GUI thread.
class PdfBackend : public QThread
{
    Q_OBJECT

public:
    enum JobType {
        OpenDoc = 0,
        CloseDoc = 2,
        RenderPage = 3,
        RenderTile = 4,
        RequestTableOfContents = 6,
        RequestTextSelection = 7,
        RequestPageParagraphData = 8,
        RequestOffsetForLocation = 9,
        RequestRectsForPlainTextOffsets = 10,
        Search = 11,
        ReadFileInfo = 12,
        RequestPageLines = 13,
    };

    enum TextSelectionType { Text = 0, Highlight = 1, Word = 2, Row = 3 };

    struct Job
    {
        explicit Job(int jobType) : type(jobType) {}
        virtual ~Job() = default;
        int type;
    };

    struct JobOpenDoc : Job
    {
        explicit JobOpenDoc(const QUrl &u) : Job(OpenDoc), url(u) {}
        QUrl url;
    };

    struct JobCloseDoc : Job
    {
        explicit JobCloseDoc(const QUrl &u) : Job(CloseDoc), url(u) {}
        QUrl url;
    };

    struct JobRenderPage : Job
    {
        JobRenderPage() : Job(RenderPage) {}
        QUrl url;
        int pageIndex = 0;
        QSize imageSize;
        qint64 timestamp = 0;
        // Drawn ahead of need (a page beside the one shown): waits behind
        // the pages shown and their tiles.
        bool ahead = false;
        // An opaque colour the page is drawn on (the reader's paper), or
        // none: the page keeps its transparency.
        QColor paper;
    };

    struct JobRenderTile : Job
    {
        JobRenderTile() : Job(RenderTile) {}
        QUrl url;
        int pageIndex = 0;
        QSize pageSize;
        QRect tileRect;
        int tileId = 0;
    };

    struct JobRequestTableOfContents : Job
    {
        explicit JobRequestTableOfContents(const QUrl &u) : Job(RequestTableOfContents), url(u) {}
        QUrl url;
    };

    struct JobRequestTextSelection : Job
    {
        JobRequestTextSelection() : Job(RequestTextSelection) {}
        QUrl url;
        int pageIndex = 0;
        QPointF start;
        QPointF end;
        int highlightId = -1;
        QList<QRectF> paragraphRects;
        int selectionType = Text;
    };

    struct JobRequestPageParagraphData : Job
    {
        JobRequestPageParagraphData() : Job(RequestPageParagraphData) {}
        QUrl url;
        QString localeName;
        int pageIndex = 0;
        // Asked for because a view shows the page: dropped with the page's
        // render when the view passes the page. Read-aloud asks without it.
        bool shownPage = false;
        // False: the page's rectangles alone (one text load), for a page
        // drawn while nothing reads it aloud; its sentences cost a text call
        // each and wait until read-aloud asks for them.
        bool withSentences = true;
        // Set once the page's rectangles went out: a job put back in the
        // queue to let renders pass does not send them again.
        bool rectsSent = false;
    };

    // The lines of a page a view shows, for a screen reader. Dropped as a
    // shown page's data are.
    struct JobRequestPageLines : Job
    {
        JobRequestPageLines() : Job(RequestPageLines) {}
        QUrl url;
        int pageIndex = 0;
        // The texts of drawn lines already asked of the library, by the
        // points asked about: a job put back in the queue to let renders
        // pass asks nothing twice.
        QHash<QString, QString> asked;
    };

    struct JobRequestOffsetForLocation : Job
    {
        JobRequestOffsetForLocation() : Job(RequestOffsetForLocation) {}
        QUrl url;
        int pageIndex = 0;
        QPointF location;
    };

    struct JobRequestRectsForPlainTextOffsets : Job
    {
        JobRequestRectsForPlainTextOffsets() : Job(RequestRectsForPlainTextOffsets) {}
        QUrl url;
        int pageIndex = 0;
        QList<std::pair<int, int>> plainTextOffsets;
        PdfHelpers::PdfPageData pageData;
    };

    struct JobSearch : Job
    {
        JobSearch() : Job(Search) {}
        QUrl url;
        qulonglong requestId = 0;
        QString query;
        int startPage = 0;
        int maxHits = 0;
    };

    struct JobReadFileInfo : Job
    {
        JobReadFileInfo() : Job(ReadFileInfo) {}
        // A job dropped unrun still wakes whoever waits on its future.
        ~JobReadFileInfo() override;
        QString filePath;
        QSize coverSize;
        QFutureInterface<PdfFileInfo> promise;
    };

    explicit PdfBackend(QObject *parent = nullptr);
    ~PdfBackend() override;

    void startThread();
    void stopThread();

    void pushJob(std::shared_ptr<Job> job);

    // Opens and closes go ahead of the page data and the questions about
    // book files waiting at the end of the queue. A close drops the waiting
    // page data asked for pages its document's views showed; read-aloud's
    // are answered before it.
    void requestDocument(const QUrl &url);
    void closeDocument(const QUrl &url);
    // A book file's title, author and first page for the import, on a
    // document of its own. Opens, closes and renders go ahead of it: the
    // import asks about a few files ahead, and a reader waits for those.
    QFuture<PdfFileInfo> readFileInfo(const QString &filePath, const QSize &coverSize);

    // A page shown goes ahead of the tiles, the pages drawn ahead (`ahead`)
    // and the page data waiting, behind the pages shown asked for earlier:
    // the first picture of a page never waits for sharper tiles. A page
    // drawn ahead waits behind the tiles too.
    // With an opaque `paper` the page comes drawn on that colour, without an
    // alpha channel, which the views draw as a plain copy instead of
    // blending it over a paper of their own.
    void requestPage(const QUrl &url, int pageIndex, const QSize &imageSize, qlonglong timestamp,
                     bool ahead = false, const QColor &paper = QColor());
    // Tiles go to the front of the queue, behind the pages shown waiting
    // there. The worker draws a tile together with the tiles of the same page and
    // size waiting behind it in the run of tiles at the front of the queue,
    // from one rendering, and answers each. Tiles asked for on the thread
    // this object lives in (the GUI thread) within one pass of its event
    // loop are a burst: the worker waits for the burst's end (at most
    // tileBurstWaitMs) before it starts on them, so that a view's screen of
    // tiles, asked for one by one, comes from one rendering of the page.
    void requestTile(const QUrl &url, int pageIndex, const QSize &pageSize, const QRect &tileRect, int tileId);
    void cancelPageRequest(const QUrl &url, int pageIndex, qlonglong timestamp);
    void cancelTiles(const QUrl &url, const QList<int> &tileIds);
    // The data a view asked for a page it showed (`shownPage`), once the
    // view passes the page whose image had already come.
    void cancelPageData(const QUrl &url, int pageIndex);

    void requestTextSelection(const QUrl &url, int pageIndex, QPointF start, QPointF end,
                              const QList<QRectF> &paragraphRects, int selectionType);
    void requestWordSelection(const QUrl &url, int pageIndex, QPointF point, const QList<QRectF> &paragraphRects);
    void requestRowSelection(const QUrl &url, int pageIndex, QPointF point, const QList<QRectF> &paragraphRects);
    void requestHighlightSelection(const QUrl &url, int pageIndex, int highlightId, QPointF start, QPointF end,
                                   const QList<QRectF> &paragraphRects);
    void requestOffsetForLocation(const QUrl &url, int pageIndex, QPointF location);
    void requestRectsForPlainTextOffsets(const QUrl &url, int pageIndex,
                                         const QList<std::pair<int, int>> &plainTextOffsets,
                                         const PdfHelpers::PdfPageData &pageData);
    // A page's rectangles and sentence data. Splitting a page into sentences
    // takes one text call per sentence, so between sentences it lets any
    // other job waiting ahead of the page data go first (renders, opens,
    // selections; not a close of its document) and then goes on from where
    // it stopped. A request for a page
    // a view shows (`shownPage`) is dropped by cancelPageRequest() for that
    // page, and a second such request while one waits adds nothing.
    void requestPageData(const QUrl &url, const QString &localeName, int pageIndex, bool shownPage = false);
    // The rectangles of the text of a page a view shows (pageRectsReady),
    // without its sentences: what highlights and selection on the page need.
    // Dropped as a shown page's data are; a shown page's data request
    // waiting for the page serves it too.
    void requestPageRects(const QUrl &url, int pageIndex);
    // The lines of the text of a page a view shows, each with its place
    // (pageLinesReady), for a screen reader. A page whose lines need text
    // calls of their own lets any other job waiting go first between
    // them. The lines of the last pages answered are kept with their
    // document. Dropped as a shown page's data are; a second request while
    // one waits adds nothing.
    void requestPageLines(const QUrl &url, int pageIndex);

    void requestTableOfContents(const QUrl &url);
    // One batch of hits of an already folded query, from startPage on; the
    // answer says where the next batch starts (-1: the search is done).
    void search(const QUrl &url, qulonglong requestId, const QString &query, int startPage, int maxHits);

    // A copy of the waiting jobs, front first; for diagnostics and tests.
    QList<std::shared_ptr<const Job>> queuedJobs() const;

    // The data map that documentReady carries for an open document.
    static QVariantMap documentData(PdfDocument *document);
    static QVariantMap documentData(const QList<QSizeF> &pageSizes);
    // Page rectangles sorted into reading order and snapped to the paragraph
    // rows that contain them.
    static PdfSelection alignSelectionToParagraphs(const PdfSelection &selection,
                                                   const QList<QRectF> &paragraphRects);
    // The paragraph rectangles that lie between two points in reading order.
    static QList<QRectF> selectionExtensionRects(QPointF start, QPointF end, const QList<QRectF> &rects);

    // Renders larger than this (in either direction) are scaled down; the
    // views draw high zoom from tiles.
    static constexpr int maxRenderDimension = 8192;
    // A search batch starts no new page after this long, so a long document
    // answers in steps and the view stays responsive.
    static constexpr int searchBatchMs = 150;
    // The longest the worker waits for the rest of a burst of tiles: a
    // rendering of a band takes tens of milliseconds, and the GUI thread
    // ends its pass of the event loop (a frame's polish and sync) well
    // within this.
    static constexpr int tileBurstWaitMs = 8;
    // How long the thread waits without work before it hands the heap freed
    // since its last job back to the system, once. Shorter than a reader's
    // pause on a page, far longer than the gaps between the pages of a
    // scroll, which reuse that memory.
    static constexpr int idleTrimMs = 250;

Q_SIGNALS:
    void documentReady(QUrl url, QVariantMap data, int status);
    void documentLoading(QUrl url, int status);
    // `paper`: the colour the page was drawn on, as asked (invalid: none).
    void pageRendered(QUrl url, int pageIndex, QSize size, QImage image, qlonglong timestamp,
                      QColor paper = QColor());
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
    void offsetForLocationReady(QUrl url, int pageIndex, QPointF location, int offset);
    void searchResultsReady(QUrl url, qulonglong requestId, QList<TextSearch::Hit> hits, int nextPage);
    void rectsForPlainTextOffsetsReady(QUrl url, int pageIndex, QMap<std::pair<int, int>, QList<QRectF>> rectsMap);
    void textSelectionExtentionsReadyForDebug(QUrl url, int pageIndex, QList<QRectF> rects);
    void error(QUrl url, int docError);

protected:
    void run() override;

private:
    using Documents = QMap<QUrl, QSharedPointer<PdfDocument>>;
    struct WorkerState;

    void process(WorkerState &state, const std::shared_ptr<Job> &job);
    // The ready document of a URL; without one, the warning and error(url,
    // code) that the text and outline jobs answer with.
    QSharedPointer<PdfDocument> readyOrReport(const WorkerState &state, const QUrl &url, const char *warning);
    void openDocument(WorkerState &state, const JobOpenDoc &job);
    void handleDocumentStatus(Documents &documents, const QUrl &url, const QWeakPointer<PdfDocument> &document,
                              PdfDocument::Status status);
    void closeDocumentJob(WorkerState &state, const JobCloseDoc &job);
    void readFileInfoJob(JobReadFileInfo &job);
    void renderPage(WorkerState &state, const JobRenderPage &job);
    void renderTile(WorkerState &state, const JobRenderTile &job);
    void textSelection(WorkerState &state, const JobRequestTextSelection &job);
    void pageParagraphData(WorkerState &state, const std::shared_ptr<Job> &job);
    void pageLines(WorkerState &state, const std::shared_ptr<Job> &job);
    // Appends a job to the queue unless `takenUp`, looking at the waiting
    // jobs under the queue's lock, finds one that already serves it (and may
    // bring that one up to date).
    void appendUnlessTakenUp(std::shared_ptr<Job> job,
                             const std::function<bool(const std::deque<std::shared_ptr<Job>> &)> &takenUp);
    // Puts a job ahead of the page data jobs waiting at the end of the queue,
    // but not past one for the document `notPast`.
    void insertAheadOfPageData(std::shared_ptr<Job> job, const QUrl &notPast = {});
    // Takes the waiting jobs `dropped` answers true for out of the queue,
    // the others keeping their order.
    void dropQueued(const std::function<bool(const Job &)> &dropped);
    // Whether a job other than page data or a close of `url` waits at the
    // front of the queue, or the thread stops.
    bool urgentJobWaiting(const QUrl &url) const;
    // Puts a page data job that stepped aside back behind the jobs waiting
    // ahead of the page data, but before a close of its document.
    void requeuePageData(std::shared_ptr<Job> job);
    void offsetForLocation(WorkerState &state, const JobRequestOffsetForLocation &job);
    void rectsForPlainTextOffsets(WorkerState &state, const JobRequestRectsForPlainTextOffsets &job);
    void tableOfContents(WorkerState &state, const JobRequestTableOfContents &job);
    void searchJob(WorkerState &state, const JobSearch &job);

    // Ends a burst of tile requests; posted to this object's thread by the
    // burst's first request.
    void endTileBurst();

    std::deque<std::shared_ptr<Job>> m_jobs;
    // Tiles are being asked for on this object's thread (under m_mutex).
    bool m_tileBurst = false;
    std::condition_variable m_condition;
    mutable std::mutex m_mutex;
    std::atomic<bool> m_running{false};
};
