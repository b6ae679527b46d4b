#pragma once

#include "readersearch.h"

#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>

// The search of a PDF document. The PDF service owns the open documents and
// searches their pages on its own thread; this sends it one request per batch
// and takes only the answer to the request it waits for.
class PdfSearch : public ReaderSearch
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged FINAL)

public:
    explicit PdfSearch(QObject *parent = nullptr);
    ~PdfSearch() override;

    QUrl source() const { return m_source; }
    void setSource(const QUrl &source);

Q_SIGNALS:
    void sourceChanged();

protected:
    void requestHits(quint64 generation, const QString &normalizedQuery, int start, int limit) override;
    void cancelPendingHits() override;
    void requestCount(quint64 generation, const QString &normalizedQuery, int start) override;

private:
    void takeResults(const QUrl &url, qulonglong requestId, const QList<TextSearch::Hit> &hits, int nextPage);

    QUrl m_source;
    quint64 m_pendingRequestId = 0;
    quint64 m_pendingGeneration = 0;
    quint64 m_countRequestId = 0;
    quint64 m_countGeneration = 0;

    // One counter for the whole process: every listener of the service sees
    // every answer, so no two requests, of whichever search, share an id.
    static std::atomic<quint64> nextRequestId;
};
