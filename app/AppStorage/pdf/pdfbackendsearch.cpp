// Search on the PDF worker: one batch of hits of a folded query from a
// page on, pages' search text kept for the next batch, the place where the
// next batch starts.
// Takes: the queue (pdfbackend.cpp), the worker's state and TextSearch.
// Gives: search() and its job.

#include "pdfbackend_p.h"

#include <QtCore/QElapsedTimer>

using namespace PdfJobs;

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
