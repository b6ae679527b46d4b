#include "pdfbackend.h"

#include "freedmemory.h"
#include "pdfpagelines.h"

#include <pdfbookmarkmodel.h>

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaEnum>
#include <QtCore/QRegularExpression>
#include <QtGui/QPainter>
#include <QtQml/QQmlFile>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Every level on: only the application's logging rules switch it off.
Q_LOGGING_CATEGORY(lcPdfBackend, "paperloom.pdfbackend")
// A line for every page drawn or read, off below info unless the rules turn
// it on: scrolling passes pages by the hundred, and the program writes every
// line through its ciphered log.
Q_LOGGING_CATEGORY(lcPdfBackendPages, "paperloom.pdfbackend.pages", QtInfoMsg)

namespace {

// The jobs that read a page's text for a view (its rectangles and sentences,
// or its lines for a screen reader): each costs far more than a render, and
// they wait at the end of the queue.
bool isPageText(const PdfBackend::Job &job)
{
    return job.type == PdfBackend::RequestPageParagraphData || job.type == PdfBackend::RequestPageLines;
}

QUrl pageTextUrl(const PdfBackend::Job &job)
{
    if (job.type == PdfBackend::RequestPageLines)
        return static_cast<const PdfBackend::JobRequestPageLines &>(job).url;
    return static_cast<const PdfBackend::JobRequestPageParagraphData &>(job).url;
}

// How long stopping waits for a job in progress before giving up on it; a
// page of a pathological file must not hang the program's exit.
constexpr int stopWaitMs = 5000;

template<typename E>
const char *enumName(E value)
{
    const char *name = QMetaEnum::fromType<E>().valueToKey(int(value));
    return name ? name : "?";
}

bool topsEqual(qreal a, qreal b)
{
    return std::abs(a - b) * 1000000000000.0 <= std::min(std::abs(a), std::abs(b));
}

bool sortsBefore(const QRectF &a, const QRectF &b)
{
    if (topsEqual(a.top(), b.top()))
        return a.left() < b.left();
    return a.top() < b.top();
}

// Outlines nest a handful of levels; a file that claims more gets its deeper
// entries dropped rather than a walk as deep as the file wants.
constexpr int maxOutlineDepth = 256;

void addOutlineEntries(const PdfBookmarkModel &model, const QModelIndex &index,
                       const QSharedPointer<PdfBookmarkNode> &node, int depth)
{
    if (depth >= maxOutlineDepth)
        return;
    const int rows = model.rowCount(index);
    for (int i = 0; i < rows; ++i) {
        const QModelIndex child = model.index(i, 0, index);
        auto entry = QSharedPointer<PdfBookmarkNode>::create(node.toWeakRef());
        entry->title = child.data(int(PdfBookmarkModel::Role::Title)).toString();
        entry->level = child.data(int(PdfBookmarkModel::Role::Level)).toInt();
        entry->pageIndex = child.data(int(PdfBookmarkModel::Role::Page)).toInt();
        entry->location = child.data(int(PdfBookmarkModel::Role::Location)).toPointF();
        entry->zoom = child.data(int(PdfBookmarkModel::Role::Zoom)).toReal();
        node->children.append(entry);
        addOutlineEntries(model, child, entry, depth + 1);
    }
}

// The outline as a tree under a root without content of its own.
QSharedPointer<PdfBookmarkNode> getTableOfContents(QSharedPointer<PdfDocument> document)
{
    auto root = QSharedPointer<PdfBookmarkNode>::create(QWeakPointer<PdfBookmarkNode>());
    PdfBookmarkModel model;
    model.setDocument(document.data());
    addOutlineEntries(model, QModelIndex(), root, 0);
    return root;
}

// Page images and the bands tiles are cut from are megabytes each: made on
// this thread, freed wherever the last view or cache lets go of them. By
// default the C library maps each such block afresh and unmaps it when freed,
// and gives back a thread's heap as soon as it falls free, so every page image
// was drawn into memory the system had to hand over again, page by page:
// thousands of page faults an image, as long as drawing it took (measured on
// a virtual machine, drawing the paper's pages through the store took twice
// QtPdf's own time). Blocks below 32 MB now come from the heap, and a heap
// keeps 64 MB free at its end, so a page reuses the memory of the pages and
// bands let go before it. What stays is at most what they used at their peak,
// and the thread gives it back once it has had no work for a moment (see
// run()). Process-wide, set once.
void keepFreedPixelMemory()
{
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TOP_PAD, 64 * 1024 * 1024);
    });
#endif
}

QSize clampedRenderSize(const QSize &size)
{
    const int largest = std::max(size.width(), size.height());
    if (largest <= PdfBackend::maxRenderDimension)
        return size;
    return size.scaled(PdfBackend::maxRenderDimension, PdfBackend::maxRenderDimension, Qt::KeepAspectRatio)
        .expandedTo(QSize(1, 1));
}

} // namespace

struct PdfBackend::WorkerState
{
    Documents documents;
    QMap<QUrl, QHash<int, QString>> pageTextCache;
    // The sentence data of each page already split, by document and
    // language: every page shown asks for them, and a page shown again
    // should cost nothing.
    QMap<QUrl, QHash<QString, QHash<int, PdfHelpers::PdfPageData>>> sentenceCache;
    // Pages whose sentences are partly done, left to let renders pass.
    QMap<QUrl, QHash<QString, QHash<int, PdfHelpers::PdfPageData>>> sentenceDrafts;
    // The lines of the pages last shown to a screen reader, by document,
    // newest last: a page scrolled away from and back to costs nothing
    // again.
    struct PageLines
    {
        int pageIndex = 0;
        QVariantList lines;
    };
    QMap<QUrl, QList<PageLines>> lineCache;
    static constexpr qsizetype lineCachePages = 16;
    // The last pages rendered, newest last: a view that passes a page and
    // comes back to it, or a holder reused for a page whose render was
    // already under way, asks again before the first answer has come.
    struct RecentPage
    {
        QUrl url;
        int pageIndex = 0;
        QSize imageSize;
        QColor paper;
        QImage image;
    };
    QList<RecentPage> recentPages;
    static constexpr qsizetype recentPageCount = 2;

    // The document held for a URL when it can serve a job; otherwise the code
    // to report: its error when one is held, -1 when none.
    QSharedPointer<PdfDocument> ready(const QUrl &url, int *code) const
    {
        const QSharedPointer<PdfDocument> document = documents.value(url);
        if (document && document->status() == PdfDocument::Status::Ready)
            return document;
        *code = document ? int(document->error()) : -1;
        return {};
    }
};

PdfBackend::JobReadFileInfo::~JobReadFileInfo()
{
    if (!promise.isFinished()) {
        promise.cancel();
        promise.reportFinished();
    }
}

PdfBackend::PdfBackend(QObject *parent)
    : QThread(parent)
{
    setObjectName(QStringLiteral("PdfBackend"));
}

PdfBackend::~PdfBackend()
{
    qDebug() << "Destroying Pdf Backend";
    stopThread();
    if (isRunning()) {
        // Destroying a running thread aborts the process; waiting longer is
        // the lesser evil.
        qWarning() << "PdfBackend still busy at destruction, waiting for it";
        wait();
    }
    std::deque<std::shared_ptr<Job>> dropped;
    {
        std::lock_guard lock(m_mutex);
        dropped.swap(m_jobs);
    }
    dropped.clear();
}

void PdfBackend::startThread()
{
    qDebug() << "Starting PdfBackend thread";
    keepFreedPixelMemory();
    m_running = true;
    start(QThread::NormalPriority);
}

void PdfBackend::stopThread()
{
    qDebug() << "Stopping RenderWorker thread";
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_condition.notify_all();
    if (!wait(QDeadlineTimer(stopWaitMs)))
        qWarning() << "PdfBackend thread did not stop within" << stopWaitMs << "ms";
}

void PdfBackend::pushJob(std::shared_ptr<Job> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_condition.notify_all();
}

QList<std::shared_ptr<const PdfBackend::Job>> PdfBackend::queuedJobs() const
{
    std::lock_guard lock(m_mutex);
    return QList<std::shared_ptr<const Job>>(m_jobs.begin(), m_jobs.end());
}

void PdfBackend::run()
{
    // QtPdf starts the PDF library with its first document and stops it
    // with its last, and each start looks the system's fonts up again: an
    // import, which opens and closes one book file after another, paid that
    // for every PDF (a fifth to nine tenths of reading one). A document held
    // for the thread's life keeps the library, and what it found, started.
    const PdfDocument keepsLibraryStarted;
    WorkerState state;
    // Nothing to give back before the first job.
    bool handedBack = true;
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [this] { return !m_jobs.empty() || !m_running; };
            if (!handedBack && !m_condition.wait_for(lock, std::chrono::milliseconds(idleTrimMs), ready)) {
                lock.unlock();
                // The heap kept above, and what the last pages left free
                // in the middle of it: a book read page by page otherwise
                // holds the memory of its largest pages while it is open.
                FreedMemory::handBack();
                handedBack = true;
                continue;
            }
            m_condition.wait(lock, ready);
            if (!m_running)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        process(state, job);
        handedBack = false;
    }
}

QSharedPointer<PdfDocument> PdfBackend::readyOrReport(const WorkerState &state, const QUrl &url, const char *warning)
{
    int code = -1;
    const QSharedPointer<PdfDocument> document = state.ready(url, &code);
    if (!document) {
        qWarning() << warning;
        Q_EMIT error(url, code);
    }
    return document;
}

void PdfBackend::process(WorkerState &state, const std::shared_ptr<Job> &job)
{
    switch (job->type) {
    case OpenDoc:
        openDocument(state, static_cast<const JobOpenDoc &>(*job));
        break;
    case CloseDoc:
        closeDocumentJob(state, static_cast<const JobCloseDoc &>(*job));
        break;
    case RenderPage:
        renderPage(state, static_cast<const JobRenderPage &>(*job));
        break;
    case RenderTile:
        renderTile(state, static_cast<const JobRenderTile &>(*job));
        break;
    case RequestTextSelection:
        textSelection(state, static_cast<const JobRequestTextSelection &>(*job));
        break;
    case RequestPageParagraphData:
        pageParagraphData(state, job);
        break;
    case RequestPageLines:
        pageLines(state, job);
        break;
    case RequestOffsetForLocation:
        offsetForLocation(state, static_cast<const JobRequestOffsetForLocation &>(*job));
        break;
    case RequestRectsForPlainTextOffsets:
        rectsForPlainTextOffsets(state, static_cast<const JobRequestRectsForPlainTextOffsets &>(*job));
        break;
    case RequestTableOfContents:
        tableOfContents(state, static_cast<const JobRequestTableOfContents &>(*job));
        break;
    case Search:
        searchJob(state, static_cast<const JobSearch &>(*job));
        break;
    case ReadFileInfo:
        readFileInfoJob(static_cast<JobReadFileInfo &>(*job));
        break;
    default:
        qWarning() << "Unknown job type: " << job->type;
        break;
    }
}

// ---- Opening, closing, file information ----------------------------------

void PdfBackend::requestDocument(const QUrl &url)
{
    // A book being opened waits for no page's sentences, of this book or
    // another: the view shows nothing until it is open.
    insertAheadOfPageData(std::make_shared<JobOpenDoc>(url));
}

void PdfBackend::closeDocument(const QUrl &url)
{
    // The sentences the views of the document asked for its pages shown are
    // no use to anyone once it closes: left waiting, they held the close, and
    // every open behind it, for seconds a page. Read-aloud's requests stay and
    // are answered before the close.
    dropQueued([&url](const Job &job) {
        if (job.type == RequestPageLines)
            return static_cast<const JobRequestPageLines &>(job).url == url;
        return job.type == RequestPageParagraphData
            && static_cast<const JobRequestPageParagraphData &>(job).shownPage
            && static_cast<const JobRequestPageParagraphData &>(job).url == url;
    });
    insertAheadOfPageData(std::make_shared<JobCloseDoc>(url), url);
}

void PdfBackend::insertAheadOfPageData(std::shared_ptr<Job> job, const QUrl &notPast)
{
    {
        std::lock_guard lock(m_mutex);
        auto at = m_jobs.end();
        while (at != m_jobs.begin()) {
            const Job &previous = **std::prev(at);
            // The import's questions about book files wait too: it asks
            // about a few books ahead, and a reader waits for this.
            const bool passed = previous.type == ReadFileInfo
                || (isPageText(previous) && (notPast.isEmpty() || pageTextUrl(previous) != notPast));
            if (!passed)
                break;
            --at;
        }
        m_jobs.insert(at, std::move(job));
    }
    m_condition.notify_all();
}

QFuture<PdfFileInfo> PdfBackend::readFileInfo(const QString &filePath, const QSize &coverSize)
{
    auto job = std::make_shared<JobReadFileInfo>();
    job->filePath = filePath;
    job->coverSize = coverSize;
    job->promise.reportStarted();
    QFuture<PdfFileInfo> future = job->promise.future();
    pushJob(std::move(job));
    return future;
}

void PdfBackend::openDocument(WorkerState &state, const JobOpenDoc &job)
{
    qDebug() << "Opening document: " << job.url;
    Documents &documents = state.documents;
    if (const QSharedPointer<PdfDocument> held = documents.value(job.url)) {
        if (held->status() == PdfDocument::Status::Ready)
            return;
        held->close();
        const auto removed = documents.remove(job.url);
        qDebug() << "removing not ready document: " << job.url << " removed count: " << removed;
    }

    QSharedPointer<PdfDocument> document(new PdfDocument);
    document->setObjectName(job.url.toString());
    const QWeakPointer<PdfDocument> weak = document;
    const QUrl url = job.url;
    connect(document.data(), &PdfDocument::statusChanged, document.data(),
            [this, &documents, url, weak](PdfDocument::Status status) {
                handleDocumentStatus(documents, url, weak, status);
            },
            Qt::DirectConnection);

    const PdfDocument::Error result = document->load(QQmlFile::urlToLocalFileOrQrc(job.url));
    if (result != PdfDocument::Error::None) {
        qWarning() << "Could not load the document";
        documents.remove(job.url);
        document.reset();
        // The error code itself went out with error() when the document
        // reported its error status; the view learns here that loading ended
        // in the error state.
        Q_EMIT documentReady(job.url, QVariantMap(), int(PdfDocument::Status::Error));
    }
}

void PdfBackend::handleDocumentStatus(Documents &documents, const QUrl &url,
                                      const QWeakPointer<PdfDocument> &weak, PdfDocument::Status status)
{
    qDebug() << "Document status changed: " << enumName(status);
    const QSharedPointer<PdfDocument> document = weak.toStrongRef();
    if (!document)
        return;
    switch (status) {
    case PdfDocument::Status::Ready: {
        documents.insert(url, document);
        const QVariantMap data = documentData(document.data());
        qCDebug(lcPdfBackend) << "About to emit documentReady.";
        Q_EMIT documentReady(url, data, int(PdfDocument::Status::Ready));
        break;
    }
    case PdfDocument::Status::Error:
        Q_EMIT error(url, int(document->error()));
        break;
    case PdfDocument::Status::Loading:
        Q_EMIT documentLoading(url, int(PdfDocument::Status::Loading));
        break;
    default:
        break;
    }
}

QVariantMap PdfBackend::documentData(PdfDocument *document)
{
    const int count = document->pageCount();
    QList<QSizeF> sizes;
    sizes.reserve(count);
    for (int i = 0; i < count; ++i)
        sizes.append(document->pagePointSize(i));
    return documentData(sizes);
}

QVariantMap PdfBackend::documentData(const QList<QSizeF> &sizes)
{
    const int count = int(sizes.size());
    qreal maxWidth = 0;
    qreal maxHeight = 0;
    for (const QSizeF &size : sizes) {
        maxWidth = std::max(maxWidth, size.width());
        maxHeight = std::max(maxHeight, size.height());
    }
    const auto width = [&sizes](int i) { return i >= 0 && i < sizes.size() ? sizes.at(i).width() : 0.0; };
    qreal oddSpread = 0;
    qreal evenSpread = 0;
    for (int k = 0; k <= count / 2; ++k) {
        oddSpread = std::max(oddSpread, width(2 * k) + width(2 * k + 1));
        evenSpread = std::max(evenSpread, width(2 * k - 1) + width(2 * k));
    }

    QVariantMap data;
    data.insert(QStringLiteral("pageCount"), count);
    // A document without pages has no first page: an empty size stands in.
    data.insert(QStringLiteral("firstPagePointSize"), sizes.isEmpty() ? QSizeF() : sizes.first());
    data.insert(QStringLiteral("maxPageWidth"), double(maxWidth));
    data.insert(QStringLiteral("maxPageHeight"), double(maxHeight));
    data.insert(QStringLiteral("pageSizes"), QVariant::fromValue(sizes));
    data.insert(QStringLiteral("maxOddSpreadPagesWidth"), double(oddSpread));
    data.insert(QStringLiteral("maxEvenSpreadPagesWidth"), double(evenSpread));
    return data;
}

void PdfBackend::closeDocumentJob(WorkerState &state, const JobCloseDoc &job)
{
    qDebug() << "Closing document: " << job.url;
    const QSharedPointer<PdfDocument> document = state.documents.value(job.url);
    if (!document) {
        qWarning() << "Could not find document to close";
        return;
    }
    const auto removed = state.documents.remove(job.url);
    qDebug() << "Removed documents count: " << removed;
    state.pageTextCache.remove(job.url);
    state.recentPages.removeIf([&job](const WorkerState::RecentPage &recent) { return recent.url == job.url; });
    state.sentenceCache.remove(job.url);
    state.sentenceDrafts.remove(job.url);
    state.lineCache.remove(job.url);
    document->close();
}

void PdfBackend::readFileInfoJob(JobReadFileInfo &job)
{
    PdfDocument document;
    const PdfDocument::Error loaded = document.load(job.filePath);
    if (loaded == PdfDocument::Error::None) {
        PdfFileInfo info;
        info.title = document.metaData(PdfDocument::Title).toString();
        info.author = document.metaData(PdfDocument::Author).toString();
        const QSizeF pageSize = document.pageCount() >= 1 ? document.pagePointSize(0) : QSizeF();
        QImage rendered;
        if (pageSize.width() > 0 && pageSize.height() > 0 && !job.coverSize.isEmpty()) {
            const QSize target = clampedRenderSize(pageSize.scaled(QSizeF(job.coverSize), Qt::KeepAspectRatio)
                                                       .toSize()
                                                       .expandedTo(QSize(1, 1)));
            rendered = document.render(0, target, PdfDocumentRenderOptions());
        }
        if (!rendered.isNull()) {
            // Transparent parts of a page show as paper, not as black.
            info.cover = QImage(rendered.size(), QImage::Format_RGB32);
            info.cover.fill(Qt::white);
            QPainter painter(&info.cover);
            painter.drawImage(0, 0, rendered);
        }
        job.promise.reportResult(info);
        // The import waits for the answer, not for the file to be let go.
        job.promise.reportFinished();
        document.close();
        return;
    }
    // A file the reader could never open: the import refuses it, and tells
    // a damaged file from one locked with a password.
    PdfFileInfo failed;
    failed.unopenable = true;
    failed.locked = loaded == PdfDocument::Error::IncorrectPassword
        || loaded == PdfDocument::Error::UnsupportedSecurityScheme;
    job.promise.reportResult(failed);
    job.promise.reportFinished();
}

// ---- Pages and tiles ------------------------------------------------------

void PdfBackend::requestPage(const QUrl &url, int pageIndex, const QSize &imageSize, qlonglong timestamp,
                             bool ahead, const QColor &paper)
{
    auto job = std::make_shared<JobRenderPage>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->imageSize = imageSize;
    job->timestamp = timestamp;
    job->ahead = ahead;
    if (paper.isValid() && paper.alpha() == 255)
        job->paper = paper;
    if (ahead) {
        // Behind everything but the page text jobs at the end of the queue
        // (each costs far more than a render); it never passes an open, a
        // close or a selection.
        insertAheadOfPageData(std::move(job));
        return;
    }
    {
        // A page shown passes the page text, the import's questions about
        // book files, the pages drawn ahead and the tiles waiting at the end
        // of the queue: at a device-pixel ratio above 1 each page asks for
        // its tiles too, and a screen of tiles costs several renders of the
        // page. It stays behind the pages shown asked for before it, and
        // never passes an open, a close or a selection.
        std::lock_guard lock(m_mutex);
        auto at = m_jobs.end();
        while (at != m_jobs.begin()) {
            const Job &previous = **std::prev(at);
            const bool passed = isPageText(previous) || previous.type == RenderTile
                || previous.type == ReadFileInfo
                || (previous.type == RenderPage && static_cast<const JobRenderPage &>(previous).ahead);
            if (!passed)
                break;
            --at;
        }
        m_jobs.insert(at, std::move(job));
    }
    m_condition.notify_all();
}

void PdfBackend::requestTile(const QUrl &url, int pageIndex, const QSize &pageSize, const QRect &tileRect,
                             int tileId)
{
    auto job = std::make_shared<JobRenderTile>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->pageSize = pageSize;
    job->tileRect = tileRect;
    job->tileId = tileId;
    // A view asks for its tiles one call each from its thread's event loop;
    // the burst ends when that loop next runs its posted calls.
    const bool burst = QThread::currentThread() == thread();
    bool burstStarts = false;
    {
        // Behind the run of tiles and pages shown at the front: a page's
        // own picture comes before its tiles.
        std::lock_guard lock(m_mutex);
        const auto firstOther = std::find_if(m_jobs.begin(), m_jobs.end(), [](const std::shared_ptr<Job> &queued) {
            return queued->type != RenderTile
                && !(queued->type == RenderPage && !static_cast<const JobRenderPage &>(*queued).ahead);
        });
        m_jobs.insert(firstOther, std::move(job));
        if (burst && !m_tileBurst) {
            m_tileBurst = true;
            burstStarts = true;
        }
    }
    if (burstStarts)
        QMetaObject::invokeMethod(this, &PdfBackend::endTileBurst, Qt::QueuedConnection);
    m_condition.notify_all();
}

void PdfBackend::endTileBurst()
{
    {
        std::lock_guard lock(m_mutex);
        m_tileBurst = false;
    }
    m_condition.notify_all();
}

void PdfBackend::cancelPageRequest(const QUrl &url, int pageIndex, qlonglong timestamp)
{
    // The page's render up to that request, and the page data a view asked
    // for it: a page passed needs neither.
    dropQueued([&](const Job &job) {
        if (job.type == RequestPageParagraphData) {
            const auto &data = static_cast<const JobRequestPageParagraphData &>(job);
            return data.shownPage && data.url == url && data.pageIndex == pageIndex;
        }
        if (job.type == RequestPageLines) {
            const auto &lines = static_cast<const JobRequestPageLines &>(job);
            return lines.url == url && lines.pageIndex == pageIndex;
        }
        if (job.type != RenderPage)
            return false;
        const auto &page = static_cast<const JobRenderPage &>(job);
        return page.url == url && page.pageIndex == pageIndex && page.timestamp <= timestamp;
    });
}

void PdfBackend::cancelPageData(const QUrl &url, int pageIndex)
{
    dropQueued([&](const Job &job) {
        if (job.type == RequestPageLines) {
            const auto &lines = static_cast<const JobRequestPageLines &>(job);
            return lines.url == url && lines.pageIndex == pageIndex;
        }
        if (job.type != RequestPageParagraphData)
            return false;
        const auto &data = static_cast<const JobRequestPageParagraphData &>(job);
        return data.shownPage && data.url == url && data.pageIndex == pageIndex;
    });
}

void PdfBackend::cancelTiles(const QUrl &url, const QList<int> &tileIds)
{
    dropQueued([&](const Job &job) {
        if (job.type != RenderTile)
            return false;
        const auto &tile = static_cast<const JobRenderTile &>(job);
        return tile.url == url && tileIds.contains(tile.tileId);
    });
}

void PdfBackend::dropQueued(const std::function<bool(const Job &)> &dropped)
{
    // Destroyed after the lock is let go: a job's destructor may wake a
    // waiter of its own.
    std::deque<std::shared_ptr<Job>> removed;
    {
        std::lock_guard lock(m_mutex);
        const auto firstDropped = std::stable_partition(
            m_jobs.begin(), m_jobs.end(), [&](const std::shared_ptr<Job> &job) { return !dropped(*job); });
        std::move(firstDropped, m_jobs.end(), std::back_inserter(removed));
        m_jobs.erase(firstDropped, m_jobs.end());
    }
    m_condition.notify_all();
}

void PdfBackend::renderPage(WorkerState &state, const JobRenderPage &job)
{
    qCDebug(lcPdfBackendPages) << "Rendering page: " << job.pageIndex;
    int code = -1;
    const QSharedPointer<PdfDocument> document = state.ready(job.url, &code);
    if (!document) {
        qWarning() << "No document available for rendering";
        return;
    }
    for (const WorkerState::RecentPage &recent : std::as_const(state.recentPages)) {
        if (recent.pageIndex == job.pageIndex && recent.imageSize == job.imageSize && recent.paper == job.paper
            && recent.url == job.url) {
            Q_EMIT pageRendered(job.url, job.pageIndex, job.imageSize, recent.image, job.timestamp, job.paper);
            return;
        }
    }
    // On the paper asked for, the page comes opaque, in the pass that would
    // otherwise make its alpha premultiplied.
    PdfDocumentRenderOptions options;
    options.setBackgroundColor(job.paper);
    const QImage image = document->render(job.pageIndex, clampedRenderSize(job.imageSize), options);
    if (image.isNull()) {
        qWarning() << "Could not render page: " << job.pageIndex << "  error code: " << enumName(document->error());
        Q_EMIT error(job.url, int(document->error()));
        return;
    }
    state.recentPages.append({job.url, job.pageIndex, job.imageSize, job.paper, image});
    if (state.recentPages.size() > WorkerState::recentPageCount)
        state.recentPages.removeFirst();
    Q_EMIT pageRendered(job.url, job.pageIndex, job.imageSize, image, job.timestamp, job.paper);
}

void PdfBackend::renderTile(WorkerState &state, const JobRenderTile &job)
{
    int code = -1;
    const QSharedPointer<PdfDocument> document = state.ready(job.url, &code);
    if (!document)
        return;
    // The other tiles of the page at this size waiting in the run of tiles
    // at the front of the queue are drawn with this one: a view asks for a
    // screen of tiles at once, and together they cost one rendering.
    std::vector<std::shared_ptr<Job>> together;
    {
        std::unique_lock lock(m_mutex);
        // The rest of the burst this tile came in is on its way: without it,
        // the first tiles would be drawn alone and the others from a second
        // rendering of the page.
        m_condition.wait_for(lock, std::chrono::milliseconds(tileBurstWaitMs),
                             [this] { return !m_tileBurst || !m_running; });
        auto at = m_jobs.begin();
        while (at != m_jobs.end() && (*at)->type == RenderTile) {
            const auto &tile = static_cast<const JobRenderTile &>(**at);
            if (tile.pageIndex == job.pageIndex && tile.pageSize == job.pageSize && tile.url == job.url) {
                together.push_back(std::move(*at));
                at = m_jobs.erase(at);
            } else {
                ++at;
            }
        }
    }
    QList<QRect> rects{job.tileRect};
    QList<int> ids{job.tileId};
    for (const std::shared_ptr<Job> &taken : together) {
        rects.append(static_cast<const JobRenderTile &>(*taken).tileRect);
        ids.append(static_cast<const JobRenderTile &>(*taken).tileId);
    }
    const QList<QImage> images =
        document->renderTiles(job.pageIndex, job.pageSize, rects, PdfDocumentRenderOptions());
    for (qsizetype i = 0; i < images.size(); ++i) {
        if (images.at(i).isNull()) {
            qWarning() << "Could not render a tile of page: " << job.pageIndex << "  error code: "
                       << enumName(document->error());
            continue;
        }
        Q_EMIT tileRendered(job.url, job.pageIndex, ids.at(i), images.at(i));
    }
}

// ---- Text selection and geometry -----------------------------------------

void PdfBackend::requestTextSelection(const QUrl &url, int pageIndex, QPointF start, QPointF end,
                                      const QList<QRectF> &paragraphRects, int selectionType)
{
    auto job = std::make_shared<JobRequestTextSelection>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->start = start;
    job->end = end;
    job->paragraphRects = paragraphRects;
    job->selectionType = selectionType;
    appendUnlessTakenUp(std::move(job), [&](const std::deque<std::shared_ptr<Job>> &jobs) {
        if (jobs.empty() || jobs.back()->type != RequestTextSelection)
            return false;
        auto &last = static_cast<JobRequestTextSelection &>(*jobs.back());
        // A waiting highlight job must keep its own points, or its
        // highlight would never be answered.
        if (last.url != url || last.pageIndex != pageIndex || last.selectionType == Highlight
            || selectionType == Highlight)
            return false;
        last.start = start;
        last.end = end;
        last.selectionType = selectionType;
        return true;
    });
}

void PdfBackend::appendUnlessTakenUp(std::shared_ptr<Job> job,
                                     const std::function<bool(const std::deque<std::shared_ptr<Job>> &)> &takenUp)
{
    {
        std::lock_guard lock(m_mutex);
        if (takenUp(m_jobs))
            return;
        m_jobs.push_back(std::move(job));
    }
    m_condition.notify_all();
}

void PdfBackend::requestWordSelection(const QUrl &url, int pageIndex, QPointF point,
                                      const QList<QRectF> &paragraphRects)
{
    requestTextSelection(url, pageIndex, QPointF(point.x() - 2, point.y() + 2), QPointF(point.x() + 2, point.y() - 2),
                         paragraphRects, Word);
}

void PdfBackend::requestRowSelection(const QUrl &url, int pageIndex, QPointF point,
                                     const QList<QRectF> &paragraphRects)
{
    requestTextSelection(url, pageIndex, QPointF(point.x() - 2, point.y() + 2), QPointF(point.x() + 2, point.y() - 2),
                         paragraphRects, Row);
}

void PdfBackend::requestHighlightSelection(const QUrl &url, int pageIndex, int highlightId, QPointF start,
                                           QPointF end, const QList<QRectF> &paragraphRects)
{
    auto job = std::make_shared<JobRequestTextSelection>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->start = start;
    job->end = end;
    job->highlightId = highlightId;
    job->paragraphRects = paragraphRects;
    job->selectionType = Highlight;
    pushJob(std::move(job));
}

void PdfBackend::requestOffsetForLocation(const QUrl &url, int pageIndex, QPointF location)
{
    auto job = std::make_shared<JobRequestOffsetForLocation>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->location = location;
    pushJob(std::move(job));
}

void PdfBackend::requestRectsForPlainTextOffsets(const QUrl &url, int pageIndex,
                                                 const QList<std::pair<int, int>> &plainTextOffsets,
                                                 const PdfHelpers::PdfPageData &pageData)
{
    auto job = std::make_shared<JobRequestRectsForPlainTextOffsets>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->plainTextOffsets = plainTextOffsets;
    job->pageData = pageData;
    pushJob(std::move(job));
}

void PdfBackend::requestPageRects(const QUrl &url, int pageIndex)
{
    auto job = std::make_shared<JobRequestPageParagraphData>();
    job->url = url;
    job->pageIndex = pageIndex;
    job->shownPage = true;
    job->withSentences = false;
    appendUnlessTakenUp(std::move(job), [&](const std::deque<std::shared_ptr<Job>> &jobs) {
        return std::any_of(jobs.cbegin(), jobs.cend(), [&](const std::shared_ptr<Job> &queued) {
            if (queued->type != RequestPageParagraphData)
                return false;
            const auto &data = static_cast<const JobRequestPageParagraphData &>(*queued);
            return data.shownPage && !data.rectsSent && data.pageIndex == pageIndex && data.url == url;
        });
    });
}

void PdfBackend::requestPageLines(const QUrl &url, int pageIndex)
{
    auto job = std::make_shared<JobRequestPageLines>();
    job->url = url;
    job->pageIndex = pageIndex;
    appendUnlessTakenUp(std::move(job), [&](const std::deque<std::shared_ptr<Job>> &jobs) {
        return std::any_of(jobs.cbegin(), jobs.cend(), [&](const std::shared_ptr<Job> &queued) {
            if (queued->type != RequestPageLines)
                return false;
            const auto &lines = static_cast<const JobRequestPageLines &>(*queued);
            return lines.pageIndex == pageIndex && lines.url == url;
        });
    });
}

void PdfBackend::requestPageData(const QUrl &url, const QString &localeName, int pageIndex, bool shownPage)
{
    auto job = std::make_shared<JobRequestPageParagraphData>();
    job->url = url;
    job->localeName = localeName;
    job->pageIndex = pageIndex;
    job->shownPage = shownPage;
    appendUnlessTakenUp(std::move(job), [&](const std::deque<std::shared_ptr<Job>> &jobs) {
        return shownPage && std::any_of(jobs.cbegin(), jobs.cend(), [&](const std::shared_ptr<Job> &queued) {
            if (queued->type != RequestPageParagraphData)
                return false;
            const auto &data = static_cast<const JobRequestPageParagraphData &>(*queued);
            return data.shownPage && data.withSentences && data.pageIndex == pageIndex && data.url == url
                && data.localeName == localeName;
        });
    });
}

bool PdfBackend::urgentJobWaiting(const QUrl &url) const
{
    std::lock_guard lock(m_mutex);
    // Stopping counts too: a page's sentences must not hold up the exit.
    if (!m_running)
        return true;
    if (m_jobs.empty())
        return false;
    // Page data waits its turn, and a close of the document waits for the
    // page (requeuePageData would put it back in front of the close).
    const Job &front = *m_jobs.front();
    return !isPageText(front)
        && !(front.type == CloseDoc && static_cast<const JobCloseDoc &>(front).url == url);
}

void PdfBackend::requeuePageData(std::shared_ptr<Job> job)
{
    const QUrl url = pageTextUrl(*job);
    {
        // Behind the jobs that were waiting ahead of the page data, but
        // before a close of its own document, which would leave it nothing
        // to finish on.
        std::lock_guard lock(m_mutex);
        const auto at = std::find_if(m_jobs.begin(), m_jobs.end(), [&url](const std::shared_ptr<Job> &queued) {
            return isPageText(*queued)
                || (queued->type == CloseDoc && static_cast<const JobCloseDoc &>(*queued).url == url);
        });
        m_jobs.insert(at, std::move(job));
    }
    m_condition.notify_all();
}

PdfSelection PdfBackend::alignSelectionToParagraphs(const PdfSelection &selection, const QList<QRectF> &paragraphRects)
{
    QList<QRectF> result;
    const QList<QRectF> bounds = selection.bounds();
    for (QRectF r : bounds) {
        const auto position = std::lower_bound(result.begin(), result.end(), r, sortsBefore) - result.begin();
        for (const QRectF &q : paragraphRects) {
            if (q.contains(r)) {
                r.setTop(q.top());
                r.setBottom(q.bottom());
            }
            if (q.top() > r.top())
                break;
        }
        result.insert(position, r);
    }
    return PdfSelection(selection.text(), result, selection.boundingRectangle(), selection.startIndex(),
                        selection.endIndex(), false);
}

QList<QRectF> PdfBackend::selectionExtensionRects(QPointF start, QPointF end, const QList<QRectF> &rects)
{
    QList<QRectF> found;
    const qreal sy = start.y();
    const qreal ey = end.y();
    const qreal ex = end.x();
    const qreal limit = std::max(sy, ey);
    for (const QRectF &r : rects) {
        if (ey >= sy) {
            const bool above = sy > r.top() && sy > r.bottom();
            const bool below = r.top() > ey && r.bottom() > ey;
            if (!above && !below && (r.bottom() <= ey || ex >= r.right()))
                found.append(r);
        } else {
            const bool below = r.top() > sy && r.bottom() > sy;
            const bool above = ey > r.top() && ey > r.bottom();
            if (!above && !below && (r.top() >= ey || r.left() >= ex))
                found.append(r);
        }
        if (r.top() > limit)
            break;
    }
    return found;
}

void PdfBackend::textSelection(WorkerState &state, const JobRequestTextSelection &job)
{
    const QList<QRectF> paragraphRects = job.paragraphRects;
    if (lcPdfBackend().isDebugEnabled())
        qCDebug(lcPdfBackend) << "Getting text selection for start / end pos: " << job.start << job.end
                              << "    page: " << job.pageIndex;
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for text selection");
    if (!document)
        return;

    const PdfSelection raw = document->getSelection(job.pageIndex, job.start, job.end);
    PdfSelection result = alignSelectionToParagraphs(raw, paragraphRects);

    switch (job.selectionType) {
    case Word:
    case Row: {
        const QPointF probe(job.start.x() + 2, job.start.y());
        QRectF row;
        for (const QRectF &rect : paragraphRects) {
            if (rect.contains(probe)) {
                row = rect;
                break;
            }
        }
        if (!row.isNull()) {
            const PdfSelection rowSelection = alignSelectionToParagraphs(
                document->getSelection(job.pageIndex, row.topLeft(), row.bottomRight()), paragraphRects);
            if (job.selectionType == Row) {
                result = rowSelection;
            } else {
                const QString text = rowSelection.text();
                const int pos = result.startIndex() - rowSelection.startIndex();
                // A press outside the row's text answers what was under the
                // pointer rather than a word cut at a made-up position.
                if (pos >= 0 && pos < text.size()) {
                    static const QRegularExpression whitespace(QStringLiteral("\\s"));
                    const int wordStart = 1 + int(text.lastIndexOf(whitespace, pos));
                    int wordEnd = int(text.indexOf(whitespace, pos));
                    if (wordEnd < 0)
                        wordEnd = int(text.size());
                    result = alignSelectionToParagraphs(
                        document->getSelectionAtIndex(job.pageIndex, rowSelection.startIndex() + wordStart,
                                                      wordEnd - wordStart),
                        paragraphRects);
                }
            }
        }
        Q_EMIT textSelectionRectsReady(job.url, job.pageIndex, job.start, job.end, result);
        return;
    }
    case Text:
    case Highlight: {
        QList<QRectF> extension;
        if (result.startIndex() == -1 && result.endIndex() != -1) {
            extension = selectionExtensionRects(job.start, job.end, paragraphRects);
            if (!extension.isEmpty()) {
                QPointF p = job.start;
                const bool forward =
                    job.end.y() > job.start.y() || (job.end.y() == job.start.y() && job.end.x() > job.start.x());
                if (forward) {
                    for (const QRectF &r : std::as_const(extension)) {
                        if (r.bottom() > p.y())
                            p = r.bottomRight();
                        else if (r.right() > p.x())
                            p.setX(r.right());
                    }
                } else {
                    for (auto it = extension.crbegin(); it != extension.crend(); ++it) {
                        if (p.y() > it->top())
                            p = it->topLeft();
                        else if (p.x() > it->left())
                            p.setX(it->left());
                    }
                }
                result = alignSelectionToParagraphs(document->getSelection(job.pageIndex, job.start, p),
                                                    paragraphRects);
            }
        }
        Q_EMIT textSelectionExtentionsReadyForDebug(job.url, job.pageIndex, extension);
        if (job.selectionType == Highlight)
            Q_EMIT textSelectionHighlightReady(job.url, job.pageIndex, job.highlightId, job.start, job.end, result);
        else
            Q_EMIT textSelectionRectsReady(job.url, job.pageIndex, job.start, job.end, result);
        return;
    }
    default:
        qWarning() << "Invalid text selection type";
        Q_EMIT textSelectionRectsReady(job.url, job.pageIndex, job.start, job.end, result);
        return;
    }
}

void PdfBackend::pageParagraphData(WorkerState &state, const std::shared_ptr<Job> &queued)
{
    auto &job = static_cast<JobRequestPageParagraphData &>(*queued);
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for page paragraph data");
    if (!document)
        return;
    QElapsedTimer timer;
    timer.start();
    if (!job.rectsSent) {
        const PdfSelection all = document->getAllText(job.pageIndex);
        Q_EMIT pageRectsReady(job.url, job.pageIndex, all);
        job.rectsSent = true;
        qCDebug(lcPdfBackendPages) << "getting all text selection took: " << timer.elapsed() << "ms";
        timer.restart();
    }
    if (!job.withSentences)
        return;
    auto &pages = state.sentenceCache[job.url][job.localeName];
    auto cached = pages.constFind(job.pageIndex);
    if (cached == pages.constEnd()) {
        // Each sentence costs a text call (tens of milliseconds, seconds for
        // a page): between sentences, any other job waiting ahead of the page
        // data (a render, an open, a selection) goes first, and this page
        // goes on afterwards.
        auto &drafts = state.sentenceDrafts[job.url][job.localeName];
        auto draft = drafts.find(job.pageIndex);
        if (draft == drafts.end())
            draft = drafts.insert(job.pageIndex, document->pageSentences(job.pageIndex, job.localeName));
        if (!document->addSentenceSelections(job.pageIndex, *draft, [this, &job] { return urgentJobWaiting(job.url); })) {
            requeuePageData(queued);
            return;
        }
        cached = pages.insert(job.pageIndex, *draft);
        drafts.erase(draft);
    }
    qCDebug(lcPdfBackendPages) << "extracting sentences took " << timer.elapsed() << "ms";
    Q_EMIT pageSentencesDataReady(job.url, job.pageIndex, *cached);
}

void PdfBackend::pageLines(WorkerState &state, const std::shared_ptr<Job> &queued)
{
    auto &job = static_cast<JobRequestPageLines &>(*queued);
    // A document closed meanwhile: the view that asked has gone too, and
    // nobody is told of an error for it.
    int code = -1;
    const QSharedPointer<PdfDocument> document = state.ready(job.url, &code);
    if (!document)
        return;
    QList<WorkerState::PageLines> &kept = state.lineCache[job.url];
    const auto known = std::find_if(kept.cbegin(), kept.cend(), [&job](const WorkerState::PageLines &page) {
        return page.pageIndex == job.pageIndex;
    });
    if (known != kept.cend()) {
        const WorkerState::PageLines page = *known;
        kept.erase(known);
        kept.append(page);
        Q_EMIT pageLinesReady(job.url, job.pageIndex, page.lines);
        return;
    }
    // Each drawn line the library's text cannot be paired with costs a text
    // call (tens of milliseconds): between them, any other job waiting (the
    // next page's image) goes first, and this page goes on afterwards from
    // the answers it has.
    QElapsedTimer timer;
    timer.start();
    bool interrupted = false;
    const QList<PdfPageLines::Line> lines = PdfPageLines::linesOf(
        document->getAllText(job.pageIndex), [&](QPointF from, QPointF to) {
            const QString key = QStringLiteral("%1 %2 %3 %4").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
            const auto known = job.asked.constFind(key);
            if (known != job.asked.cend())
                return *known;
            if (interrupted || urgentJobWaiting(job.url)) {
                interrupted = true;
                return QString();
            }
            const QString text = document->getSelection(job.pageIndex, from, to).text();
            job.asked.insert(key, text);
            return text;
        });
    if (interrupted) {
        requeuePageData(queued);
        return;
    }
    qCDebug(lcPdfBackendPages) << "the lines of page" << job.pageIndex << "took" << timer.elapsed() << "ms,"
                               << job.asked.size() << "of them asked for their own text";
    kept.append({job.pageIndex, PdfPageLines::toVariant(lines)});
    if (kept.size() > WorkerState::lineCachePages)
        kept.removeFirst();
    Q_EMIT pageLinesReady(job.url, job.pageIndex, kept.constLast().lines);
}

void PdfBackend::offsetForLocation(WorkerState &state, const JobRequestOffsetForLocation &job)
{
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for offset for location request");
    if (!document)
        return;
    const int offset = document->getOffsetForLocation(job.pageIndex, job.location);
    Q_EMIT offsetForLocationReady(job.url, job.pageIndex, job.location, offset);
}

void PdfBackend::rectsForPlainTextOffsets(WorkerState &state, const JobRequestRectsForPlainTextOffsets &job)
{
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for rects for plain text offsets request");
    if (!document)
        return;
    const auto map = document->getRectsForPlainTextOffsets(job.pageIndex, job.plainTextOffsets, job.pageData);
    Q_EMIT rectsForPlainTextOffsetsReady(job.url, job.pageIndex, map);
}

// ---- Table of contents and search -----------------------------------------

void PdfBackend::requestTableOfContents(const QUrl &url)
{
    pushJob(std::make_shared<JobRequestTableOfContents>(url));
}

void PdfBackend::search(const QUrl &url, qulonglong requestId, const QString &query, int startPage, int maxHits)
{
    auto job = std::make_shared<JobSearch>();
    job->url = url;
    job->requestId = requestId;
    job->query = query;
    job->startPage = startPage;
    job->maxHits = maxHits;
    pushJob(std::move(job));
}

void PdfBackend::tableOfContents(WorkerState &state, const JobRequestTableOfContents &job)
{
    const QSharedPointer<PdfDocument> document = readyOrReport(state, job.url, "No document available for table of contents");
    if (!document)
        return;
    Q_EMIT tableOfContentsReady(job.url, getTableOfContents(document));
}

void PdfBackend::searchJob(WorkerState &state, const JobSearch &job)
{
    QElapsedTimer timer;
    timer.start();
    int code = -1;
    const QSharedPointer<PdfDocument> document = state.ready(job.url, &code);
    if (!document) {
        qWarning() << "No document available for search request";
        Q_EMIT searchResultsReady(job.url, job.requestId, {}, -1);
        return;
    }
    // A caller that asks for no hits would otherwise be told to go on from
    // the same page for ever.
    if (job.maxHits <= 0) {
        Q_EMIT searchResultsReady(job.url, job.requestId, {}, -1);
        return;
    }

    QHash<int, QString> &texts = state.pageTextCache[job.url];
    QList<TextSearch::Hit> hits;
    const int count = document->pageCount();
    int page = std::max(job.startPage, 0);
    // Both limits are checked before a page: a page once begun is searched
    // to its end, so its hits are never split across batches.
    for (; page < count; ++page) {
        if (hits.size() >= job.maxHits || timer.elapsed() >= searchBatchMs)
            break;
        auto cached = texts.constFind(page);
        if (cached == texts.cend())
            cached = texts.insert(page, PdfHelpers::searchTextOf(document->pageText(page)));
        const QList<TextSearch::Match> matches = TextSearch::findMatches(*cached, job.query);
        if (matches.isEmpty())
            continue;
        // Matches end after their last character; Leafwork's ranges name it.
        QList<std::pair<int, int>> ranges;
        ranges.reserve(matches.size());
        for (const TextSearch::Match &match : matches)
            ranges.append({match.start, match.end - 1});
        const QList<QList<QRectF>> bounds = document->textBounds(page, ranges);
        for (qsizetype j = 0; j < matches.size(); ++j) {
            TextSearch::Hit hit;
            hit.chapterIndex = page;
            hit.startOffset = matches.at(j).start;
            hit.endOffset = matches.at(j).end;
            // A word joined across a line end keeps its soft hyphen in the
            // searched text; the snippet shows the word whole.
            hit.snippet = QString(matches.at(j).snippet).remove(QChar(0x00AD));
            hit.rects = bounds.value(j);
            hits.append(hit);
        }
    }
    Q_EMIT searchResultsReady(job.url, job.requestId, hits, page < count ? page : -1);
}
