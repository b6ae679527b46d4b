// The PDF worker's thread and its queue: the thread started and stopped,
// jobs taken one at a time and handed to the part that does their work, and
// the ways a request finds its place in the queue (ahead of the page text,
// taken up by a job already waiting, dropped, put back after stepping
// aside). What each job does is in pdfbackend*.cpp by concern: documents,
// pages (renders and tiles), selection (text selection and geometry), page
// text (rectangles and sentences), lines (for a screen reader), outline and
// search.
// Takes: the jobs the request functions make. Gives: PdfBackend's thread,
// pushJob(), queuedJobs() and the queue's helpers the parts use.

#include "pdfbackend_p.h"

#include "exitorder.h"
#include "freedmemory.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QScopeGuard>

#include <chrono>
#include <mutex>

using namespace PdfJobs;

// Every level on: only the application's logging rules switch it off.
Q_LOGGING_CATEGORY(lcPdfBackend, "paperloom.pdfbackend")
// A line for every page drawn or read, off below info unless the rules turn
// it on: scrolling passes pages by the hundred, and the program writes every
// line through its ciphered log.
Q_LOGGING_CATEGORY(lcPdfBackendPages, "paperloom.pdfbackend.pages", QtInfoMsg)

namespace {

// How long stopping waits for a job in progress before giving up on it; a
// page of a pathological file must not hang the program's exit.
constexpr int stopWaitMs = 5000;

} // namespace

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
    // Stopped before the library's statics go, should the program be ended
    // by exit() while the thread runs (its documents are freed into it).
    const ExitOrder::StoppedBeforeStaticsGo stoppedAtExit([this] { stopThread(); });
    WorkerState state;
    // Page images and the bands tiles are cut from are megabytes each: made
    // on this thread, freed wherever the last view or cache lets go of them.
    // Mapped afresh for each and unmapped when freed, as the program's large
    // blocks are, every page image is drawn into memory the system has to
    // hand over again, page by page: thousands of page faults an image, as
    // long as drawing it took (on a virtual machine, drawing the paper's
    // pages through the store took twice QtPdf's own time, and still a
    // fifth to a third longer with blocks of a mebibyte or more mapped).
    // So while it has work the thread keeps them in the heaps, and a page
    // reuses the memory of the pages and bands let go before it; once it
    // has had none for a moment the program's way comes back and what was
    // kept is handed back. Kept only meanwhile: the setting is the whole
    // process's, and the reader's pages drawn in software make and free a
    // bitmap of the view's size every frame: kept in the heaps, they took
    // the program another 12 MiB with nearly every frame of a page of
    // moving boxes as it loaded at 2560 by 1440, 120 MiB where it now
    // takes 34.
    bool keeping = false;
    const auto stopKeeping = qScopeGuard([&keeping] {
        if (keeping)
            FreedMemory::stopKeepingLargeBlocks();
    });
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(m_mutex);
            const auto ready = [this] { return !m_jobs.empty() || !m_running; };
            if (keeping && !m_condition.wait_for(lock, std::chrono::milliseconds(idleTrimMs), ready)) {
                lock.unlock();
                // The heap kept above, and what the last pages left free
                // in the middle of it: a book read page by page otherwise
                // holds the memory of its largest pages while it is open.
                FreedMemory::stopKeepingLargeBlocks();
                keeping = false;
                FreedMemory::handBack();
                continue;
            }
            m_condition.wait(lock, ready);
            if (!m_running)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (!keeping) {
            FreedMemory::keepLargeBlocks();
            keeping = true;
        }
        process(state, job);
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
