/*
 * Turns each batch the base search asks for into a numbered request to PdfStore and passes the
 * answer back to the base. A load and a count have separate slots, each holding a request id and
 * the generation to answer under, so both can be outstanding together. An id of 0 marks a free
 * slot, and ids start at 1 because the counter is incremented before use.
 */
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

void PdfSearch::requestCount(quint64 generation, const QString &normalizedQuery, int start)
{
    if (m_source.isEmpty()) {
        countHits(generation, 0, -1);
        return;
    }
    // Bounded as a load is, so that the loads the list asks for wait behind
    // one batch of the count at most.
    m_countRequestId = ++nextRequestId;
    m_countGeneration = generation;
    PdfStore::instance()->search(m_source, m_countRequestId, normalizedQuery, start, hitsPerLoad);
}

void PdfSearch::cancelPendingHits()
{
    m_pendingRequestId = 0;
    m_countRequestId = 0;
}

void PdfSearch::takeResults(const QUrl &url, qulonglong requestId, const QList<TextSearch::Hit> &hits, int nextPage)
{
    // Drops late answers about an earlier source.
    if (url != m_source)
        return;
    if (m_countRequestId != 0 && requestId == m_countRequestId) {
        // Freed before the call, so that a request issued during it keeps its new id.
        m_countRequestId = 0;
        countHits(m_countGeneration, int(hits.size()), nextPage);
        return;
    }
    if (m_pendingRequestId == 0 || requestId != m_pendingRequestId)
        return;
    m_pendingRequestId = 0;
    appendHits(m_pendingGeneration, hits, nextPage);
}
