// Pages and tiles on the PDF worker: where a page shown, a page drawn
// ahead and a tile take their place in the queue, what a view passing a
// page drops, and the drawing: a page (the last ones kept for a view that
// asks again) and a burst of tiles of one page from one rendering.
// Takes: the queue (pdfbackend.cpp) and the worker's state. Gives:
// requestPage(), requestTile(), the cancel calls and the render jobs.

#include "pdfbackend_p.h"

#include <chrono>
#include <mutex>
#include <vector>

using namespace PdfJobs;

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
