#include "pdfsearch.h"

#include "pdfstore.h"

std::atomic<quint64> PdfSearch::nextRequestId{0};

PdfSearch::PdfSearch(QObject *parent)
    : ReaderSearch(parent)
{
    connect(PdfStore::instance(), &PdfStore::searchResultsReady, this, &PdfSearch::takeResults);
}

PdfSearch::~PdfSearch() = default;

void PdfSearch::setSource(const QUrl &source)
{
    if (m_source == source)
        return;
    m_source = source;
    clear();
    Q_EMIT sourceChanged();
}

void PdfSearch::requestHits(quint64 generation, const QString &normalizedQuery, int start, int limit)
{
    if (m_source.isEmpty()) {
        appendHits(generation, {}, -1);
        return;
    }
    m_pendingRequestId = ++nextRequestId;
    m_pendingGeneration = generation;
    PdfStore::instance()->search(m_source, m_pendingRequestId, normalizedQuery, start, limit);
}

void PdfSearch::cancelPendingHits()
{
    m_pendingRequestId = 0;
}

void PdfSearch::takeResults(const QUrl &url, qulonglong requestId, const QList<TextSearch::Hit> &hits, int nextPage)
{
    if (m_pendingRequestId == 0 || requestId != m_pendingRequestId || url != m_source)
        return;
    m_pendingRequestId = 0;
    appendHits(m_pendingGeneration, hits, nextPage);
}
