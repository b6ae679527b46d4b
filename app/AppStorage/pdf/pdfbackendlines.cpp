// A page's lines for a screen reader on the PDF worker: each line's text
// and place, the lines of a drawn page paired with the text the library
// gives, other jobs let through between the text calls, the last pages'
// lines kept with their document.
// Takes: the queue (pdfbackend.cpp), the worker's state and PdfPageLines.
// Gives: requestPageLines() and the job that answers it.

#include "pdfbackend_p.h"

#include "pdfpagelines.h"

#include <QtCore/QElapsedTimer>

using namespace PdfJobs;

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
