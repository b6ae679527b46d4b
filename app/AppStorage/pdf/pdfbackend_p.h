#pragma once

// What the parts of the PDF worker share, and nobody else: the state the
// worker thread keeps between jobs, its logging categories and the small
// helpers several parts ask.
// Takes: the job types of pdfbackend.h. Gives: PdfBackend::WorkerState,
// lcPdfBackend / lcPdfBackendPages and the helpers of PdfJobs.

#include "pdfbackend.h"

#include <QtCore/QHash>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaEnum>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPdfBackend)
Q_DECLARE_LOGGING_CATEGORY(lcPdfBackendPages)

namespace PdfJobs {

// The jobs that read a page's text for a view (its rectangles and sentences,
// or its lines for a screen reader): each costs far more than a render, and
// they wait at the end of the queue.
inline bool isPageText(const PdfBackend::Job &job)
{
    return job.type == PdfBackend::RequestPageParagraphData || job.type == PdfBackend::RequestPageLines;
}

inline QUrl pageTextUrl(const PdfBackend::Job &job)
{
    if (job.type == PdfBackend::RequestPageLines)
        return static_cast<const PdfBackend::JobRequestPageLines &>(job).url;
    return static_cast<const PdfBackend::JobRequestPageParagraphData &>(job).url;
}

template<typename E>
inline const char *enumName(E value)
{
    const char *name = QMetaEnum::fromType<E>().valueToKey(int(value));
    return name ? name : "?";
}

inline QSize clampedRenderSize(const QSize &size)
{
    const int largest = std::max(size.width(), size.height());
    if (largest <= PdfBackend::maxRenderDimension)
        return size;
    return size.scaled(PdfBackend::maxRenderDimension, PdfBackend::maxRenderDimension, Qt::KeepAspectRatio)
        .expandedTo(QSize(1, 1));
}

} // namespace PdfJobs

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
