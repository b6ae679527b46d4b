/*
 * Keeps the list model of one book's search and steers the batches that fill it. A search clears
 * the old state, then asks the subclass for hits through requestHits; each answer enters through
 * appendHits, which pauses the load, asks for the rest of it, or ends the search. The generation
 * number ties the two sides together: clear raises it, and an answer carrying an older one is
 * dropped. Signals run listeners at once, and these may call back in, so the methods compare the
 * generation again after emitting.
 */
#include "readersearch.h"

#include <QtCore/QRectF>

ReaderSearch::ReaderSearch(QObject *parent)
    : QAbstractListModel(parent)
{
}

ReaderSearch::~ReaderSearch() = default;

int ReaderSearch::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

QVariant ReaderSearch::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes, rows past the end and indexes with a parent, so the at() below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    const TextSearch::Hit &hit = m_hits.at(index.row());
    switch (role) {
    case ChapterIndex:
        return hit.chapterIndex;
    case StartOffset:
        return hit.startOffset;
    case EndOffset:
        return hit.endOffset;
    case Snippet:
    case Qt::DisplayRole:
        return hit.snippet;
    case Rects: {
        QVariantList rects;
        rects.reserve(hit.rects.size());
        for (const QRectF &rect : hit.rects)
            rects.append(rect);
        return rects;
    }
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> ReaderSearch::roleNames() const
{
    return {
        {ChapterIndex, "chapterIndex"}, {StartOffset, "startOffset"}, {EndOffset, "endOffset"},
        {Snippet, "snippet"},           {Rects, "rects"},
    };
}

void ReaderSearch::search(const QString &query)
{
    // Clearing comes before the check for an empty phrase, so a query that normalizes to nothing
    // leaves an empty, idle list.
    clear();
    const QString normalized = TextSearch::normalize(query);
    if (normalized.isEmpty())
        return;
    m_normalizedQuery = normalized;
    m_query = query;
    const quint64 current = m_generation;
    setSearching(true);
    Q_EMIT queryChanged();
    // A listener may have started another search or cleared this one.
    if (current != m_generation || !m_searching)
        return;
    requestHits(m_generation, m_normalizedQuery, 0, hitsPerLoad);
}

void ReaderSearch::loadMore()
{
    // A load needs a paused search: none running, hits still to come, and a start left by the last
    // answer. After clear the start is -1, so nothing is requested.
    if (m_searching || m_complete || m_normalizedQuery.isEmpty() || m_nextStart < 0)
        return;
    // Each load gathers its own hundred, whatever earlier loads brought.
    m_hitsThisLoad = 0;
    const quint64 current = m_generation;
    setSearching(true);
    if (current != m_generation || !m_searching)
        return;
    requestHits(m_generation, m_normalizedQuery, m_nextStart, hitsPerLoad);
}

void ReaderSearch::clear()
{
    // Raised before any signal below, so a listener already sees the new generation and late
    // answers to the old search no longer match.
    ++m_generation;
    cancelPendingHits();
    m_normalizedQuery.clear();
    m_nextStart = -1;
    m_hitsThisLoad = 0;
    m_counted = 0;
    m_counting = false;
    const bool hadQuery = !m_query.isEmpty();
    m_query.clear();
    if (!m_hits.isEmpty()) {
        beginResetModel();
        m_hits.clear();
        endResetModel();
        Q_EMIT countChanged();
    }
    if (hadQuery)
        Q_EMIT queryChanged();
    setSearching(false);
    setComplete(false);
    // -1 means not known, which differs from a finished search with 0 hits.
    setTotal(-1);
}

QVariantMap ReaderSearch::get(int row) const
{
    // An out-of-range row gives an empty map. A valid one gives the same keys as roleNames.
    if (row < 0 || row >= m_hits.size())
        return {};
    const TextSearch::Hit &hit = m_hits.at(row);
    QVariantList rects;
    rects.reserve(hit.rects.size());
    for (const QRectF &rect : hit.rects)
        rects.append(rect);
    return {
        {QStringLiteral("chapterIndex"), hit.chapterIndex},
        {QStringLiteral("startOffset"), hit.startOffset},
        {QStringLiteral("endOffset"), hit.endOffset},
        {QStringLiteral("snippet"), hit.snippet},
        {QStringLiteral("rects"), rects},
    };
}

void ReaderSearch::cancelPendingHits()
{
}

void ReaderSearch::requestCount(quint64, const QString &, int)
{
}

void ReaderSearch::countHits(quint64 generation, int hits, int nextStart)
{
    // Once appendHits has reached the book's end the total is known, and count answers still under
    // way are ignored.
    if (generation != m_generation || !m_counting || m_normalizedQuery.isEmpty() || m_total >= 0)
        return;
    // Adds to the rows listed when counting began: with 120 listed, batches of 30 and 12 give a
    // total of 162.
    m_counted += qMax(0, hits);
    if (nextStart < 0)
        setTotal(m_counted);
    else
        requestCount(m_generation, m_normalizedQuery, nextStart);
}

void ReaderSearch::appendHits(quint64 generation, const QList<TextSearch::Hit> &hits, int nextStart)
{
    if (generation != m_generation || !m_searching)
        return;
    const int n = int(hits.size());
    if (n > 0) {
        const int first = int(m_hits.size());
        // The last row is inclusive: 20 hits added to 100 rows announce rows 100 to 119.
        beginInsertRows(QModelIndex(), first, first + n - 1);
        m_hits.append(hits);
        endInsertRows();
        Q_EMIT countChanged();
        // A listener of the new rows may have started another search.
        if (generation != m_generation || !m_searching)
            return;
    }
    // Both fields are stored before the signals below, so a listener that calls loadMore continues
    // from the right place.
    m_hitsThisLoad += n;
    m_nextStart = nextStart;
    if (nextStart < 0) {
        // Every hit is listed: that is the total, whatever the count says.
        setTotal(int(m_hits.size()));
        if (generation != m_generation)
            return;
        // Set while searching is still true, so whoever hears that the search stopped finds it
        // complete already.
        setComplete(true);
        if (generation == m_generation)
            setSearching(false);
    } else if (m_hitsThisLoad >= hitsPerLoad) {
        setSearching(false);
        // The rest of the book is counted from where the first load paused,
        // a batch at a time, while the list waits for its end to come into
        // view: the total is the rows listed so far and what the count finds.
        if (generation == m_generation && !m_counting && m_total < 0) {
            // Stays set until the next clear, so pauses of later loads do not start a second
            // count.
            m_counting = true;
            m_counted = int(m_hits.size());
            requestCount(m_generation, m_normalizedQuery, nextStart);
        }
    } else {
        // Asks only for what the load lacks: after 30 hits the limit is 70.
        requestHits(m_generation, m_normalizedQuery, nextStart, hitsPerLoad - m_hitsThisLoad);
    }
}

void ReaderSearch::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    Q_EMIT searchingChanged();
}

void ReaderSearch::setTotal(int total)
{
    if (m_total == total)
        return;
    m_total = total;
    Q_EMIT totalChanged();
}

void ReaderSearch::setComplete(bool complete)
{
    if (m_complete == complete)
        return;
    m_complete = complete;
    Q_EMIT completeChanged();
}
