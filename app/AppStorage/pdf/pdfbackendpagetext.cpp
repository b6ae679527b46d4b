// A page's text on the PDF worker, for the views and read-aloud: the
// rectangles of its text, and its sentences, split one text call at a time
// with other jobs let through between them and kept for a page shown again.
// Takes: the queue (pdfbackend.cpp) and the worker's state. Gives:
// requestPageRects(), requestPageData() and the job that answers them.

#include "pdfbackend_p.h"

#include <QtCore/QElapsedTimer>

using namespace PdfJobs;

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
