// Documents on the PDF worker: a book opened and closed for its views, what
// documentReady tells of it (its pages' sizes and spreads), and a book
// file's title, author and cover for the import, read on a document of its
// own.
// Takes: the queue (pdfbackend.cpp) and the worker's state. Gives:
// requestDocument(), closeDocument(), readFileInfo(), documentData() and
// the jobs that carry them out.

#include "pdfbackend_p.h"

#include <QtGui/QPainter>
#include <QtQml/QQmlFile>

using namespace PdfJobs;

PdfBackend::JobReadFileInfo::~JobReadFileInfo()
{
    if (!promise.isFinished()) {
        promise.cancel();
        promise.reportFinished();
    }
}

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
    // a damaged file from one locked with a password and from one too large
    // or too complex to open here.
    PdfFileInfo failed;
    failed.unopenable = true;
    failed.locked = loaded == PdfDocument::Error::IncorrectPassword
        || loaded == PdfDocument::Error::UnsupportedSecurityScheme;
    failed.tooComplex = loaded == PdfDocument::Error::TooComplex;
    job.promise.reportResult(failed);
    job.promise.reportFinished();
}
