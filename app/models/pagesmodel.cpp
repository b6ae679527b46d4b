/*
 * Keeps a list of JSON records that grows page by page, and asks for pages by signal instead of
 * fetching them itself. Each request gets a new id and is emitted as pageRequested; the answer
 * comes back through addPage or pageFailed, and one that doesn't carry the current id is dropped.
 * Loading the same query again is a refresh: all pages shown are asked for as one large page and
 * merged row by row, so a view isn't reset. A new query leaves the old rows in place until its
 * first page replaces them.
 */
#include "pagesmodel.h"

#include "recordvalues.h"

#include <algorithm>

// Shared by every paged model of the process, so that no two requests carry
// the same id and an answer meant for one model is never taken by another.
qint64 PagesModel::s_lastRequestId = 3000000000000LL;

namespace {

int intOf(const QJsonObject &record, QLatin1String key, int fallback)
{
    return RecordValues::wholeNumber(record.value(key), fallback);
}

} // namespace

PagesModel::PagesModel(QLatin1String rowKey, int loadsMoreOnlyWhenAsked, QObject *parent)
    : QAbstractListModel(parent)
    , m_rowKey(rowKey)
    , m_loadsMoreOnlyWhenAsked(loadsMoreOnlyWhenAsked)
{
}

int PagesModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is a row, has no children.
    return parent.isValid() ? 0 : count();
}

bool PagesModel::canFetchMore(const QModelIndex &parent) const
{
    // After a failure the view stops asking by itself, which prevents an endless run of failing
    // requests; loadMore is the way to try again.
    return !parent.isValid() && m_loadsMoreOnlyWhenAsked == 0 && m_loaded && m_hasMore && !m_isFetching
           && !m_failed;
}

void PagesModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        requestPage(m_pagesLoaded + 1, 0);
}

void PagesModel::load(const QVariantMap &query)
{
    const bool refresh = m_loaded && query == m_query && !m_rows.isEmpty();
    if (query != m_query) {
        m_query = query;
        emit queryChanged();
    }
    // A refresh that supersedes a running one keeps the page count that the
    // running one covers: its pagesLoaded reads 0 until the answer comes.
    const bool supersedesRefresh = refresh && m_refreshing;
    m_refreshing = refresh;
    if (!supersedesRefresh)
        m_refreshPages = (refresh && m_perPage > 0) ? std::max(1, m_pagesLoaded) : 1;
    m_pagesLoaded = 0;
    setHasMore(false);
    setFailed(false, false);
    // With three pages of 16 shown, a refresh asks for page 1 with 48 per page. Otherwise 0 leaves
    // the page size of the query as it is.
    requestPage(1, m_refreshPages > 1 ? m_refreshPages * m_perPage : 0);
}

void PagesModel::refresh()
{
    load(m_query);
}

void PagesModel::addPage(const QJsonArray &items, int page, int perPage, int total, qlonglong requestId)
{
    // Only the newest request counts. A late answer to an earlier query would otherwise mix its
    // rows into the present list.
    if (requestId != m_currentRequestId)
        return;
    QList<QJsonObject> records;
    records.reserve(items.size());
    for (const QJsonValue &item : items)
        records.append(item.toObject());

    bool hasMore = false;
    // Records can shift between two requests, so a later page may repeat rows already shown; those
    // are left out.
    if (page > 1) {
        QList<QJsonObject> fresh;
        for (const QJsonObject &record : std::as_const(records))
            if (findRow(intOf(record, m_rowKey, -1), intOf(record, QLatin1String("id"), -1)) == -1)
                fresh.append(record);
        if (!fresh.isEmpty()) {
            beginInsertRows({}, count(), count() + int(fresh.size()) - 1);
            m_rows.append(fresh);
            endInsertRows();
            emit countChanged();
        }
        m_pagesLoaded = page;
        m_perPage = perPage;
        // With 16 per page and a total of 40, page 2 leaves more to load (32 < 40) and page 3
        // doesn't (48).
        hasMore = perPage > 0 && qint64(page) * perPage < total;
    } else if (m_refreshing) {
        mergeRefresh(records);
        m_refreshing = false;
        // m_perPage is left alone here, because the answer's page size may be the enlarged one.
        // With the normal size kept, the next loadMore continues at the right page.
        m_pagesLoaded = m_refreshPages;
        hasMore = m_perPage > 0 && qint64(m_refreshPages) * m_perPage < total;
    } else {
        beginResetModel();
        m_rows = records;
        endResetModel();
        emit countChanged();
        m_pagesLoaded = page;
        m_perPage = perPage;
        hasMore = perPage > 0 && qint64(page) * perPage < total;
    }
    // Comes before fetching is switched off, so a handler of hasMoreChanged can't start another
    // request while this answer is still being taken in.
    setHasMore(hasMore);
    setTotal(total);
    setFetching(false);
    if (!m_loaded) {
        m_loaded = true;
        emit loadedChanged();
    }
}

void PagesModel::pageFailed(qlonglong requestId, bool offline)
{
    if (requestId != m_currentRequestId)
        return;
    if (m_refreshing) {
        // The rows of every page shown stay, so the count of pages does too.
        m_pagesLoaded = m_refreshPages;
        m_refreshing = false;
        setHasMore(true);
    }
    setFetching(false);
    setFailed(true, offline);
}

void PagesModel::pageFailed(qlonglong requestId)
{
    pageFailed(requestId, false);
}

void PagesModel::loadMore()
{
    if (!m_loaded || !m_hasMore || m_isFetching)
        return;
    setFailed(false, false);
    // A failed page didn't raise m_pagesLoaded, so this asks for the same page again.
    requestPage(m_pagesLoaded + 1, 0);
}

void PagesModel::clear()
{
    // Request ids come from a counter that starts far above 0, so an answer still on its way no
    // longer matches. The query is kept, and refresh can load it again.
    m_currentRequestId = 0;
    if (!m_rows.isEmpty()) {
        beginResetModel();
        m_rows.clear();
        endResetModel();
        emit countChanged();
    }
    m_pagesLoaded = 0;
    m_perPage = 0;
    m_refreshing = false;
    setHasMore(false);
    setFetching(false);
    setFailed(false, false);
    setTotal(-1);
    if (m_loaded) {
        m_loaded = false;
        emit loadedChanged();
    }
}

void PagesModel::updateRow(int keyValue, int id, const QJsonObject &fields)
{
    const int row = findRow(keyValue, id);
    if (row == -1)
        return;
    // Fields not named in `fields` keep their values.
    QJsonObject &record = m_rows[row];
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        record.insert(it.key(), it.value());
    emit dataChanged(index(row), index(row), {});
}

void PagesModel::removeRow(int keyValue, int id)
{
    const int row = findRow(keyValue, id);
    if (row == -1)
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

QString PagesModel::authorLine(const QJsonObject &record)
{
    return RecordValues::authorLine(record);
}

void PagesModel::requestPage(int page, int perPageOverride)
{
    m_currentRequestId = ++s_lastRequestId;
    setFetching(true);
    QVariantMap query = m_query;
    if (perPageOverride > 0)
        query.insert(QStringLiteral("per_page"), perPageOverride);
    emit pageRequested(page, m_currentRequestId, query);
}

// Finds the first row that matches by either number. Zero and negative values are not compared, so
// records lacking a number are never taken for each other.
int PagesModel::findRow(int keyValue, int id) const
{
    for (int row = 0; row < count(); ++row) {
        const QJsonObject &record = m_rows.at(row);
        if (keyValue > 0 && intOf(record, m_rowKey, 0) == keyValue)
            return row;
        if (id > 0 && intOf(record, QLatin1String("id"), 0) == id)
            return row;
    }
    return -1;
}

bool PagesModel::sameRecord(const QJsonObject &row, const QJsonObject &record) const
{
    const int key = intOf(row, m_rowKey, -1);
    if (key > 0 && intOf(record, m_rowKey, -1) == key)
        return true;
    const int id = intOf(row, QLatin1String("id"), -1);
    return id > 0 && intOf(record, QLatin1String("id"), -1) == id;
}

// Turns the rows into `records` with single removals, inserts and moves, which lets a view keep
// its position and selection. Rows A, B, C refreshed to D, C, A: B is removed, D is inserted at 0,
// and C moves from 2 to 1, ahead of A.
void PagesModel::mergeRefresh(const QList<QJsonObject> &records)
{
    const int before = count();
    // Runs from the end so that a removal doesn't shift the rows still to be checked.
    for (int row = count() - 1; row >= 0; --row) {
        const bool answered = std::any_of(records.cbegin(), records.cend(), [&](const QJsonObject &record) {
            return sameRecord(m_rows.at(row), record);
        });
        if (answered)
            continue;
        beginRemoveRows({}, row, row);
        m_rows.removeAt(row);
        endRemoveRows();
    }
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject &record = records.at(i);
        int found = -1;
        // Rows before i are already final, so the search starts at i and a move only ever goes
        // upwards.
        for (int row = i; row < count(); ++row) {
            if (sameRecord(m_rows.at(row), record)) {
                found = row;
                break;
            }
        }
        if (found == -1) {
            beginInsertRows({}, i, i);
            m_rows.insert(i, record);
            endInsertRows();
            continue;
        }
        if (found > i) {
            beginMoveRows({}, found, found, {}, i);
            m_rows.move(found, i);
            endMoveRows();
        }
        if (m_rows.at(i) != record) {
            m_rows[i] = record;
            emit dataChanged(index(i), index(i), {});
        }
    }
    if (count() != before)
        emit countChanged();
}

void PagesModel::setFetching(bool fetching)
{
    if (m_isFetching == fetching)
        return;
    m_isFetching = fetching;
    emit isFetchingChanged();
}

void PagesModel::setFailed(bool failed, bool offline)
{
    // Offline is kept only as a detail of a failure, so clearing the failure clears it too.
    const bool newOffline = failed && offline;
    if (m_failed == failed && m_offline == newOffline)
        return;
    m_failed = failed;
    m_offline = newOffline;
    emit failedChanged();
}

void PagesModel::setHasMore(bool hasMore)
{
    if (m_hasMore == hasMore)
        return;
    m_hasMore = hasMore;
    emit hasMoreChanged();
}

void PagesModel::setTotal(int total)
{
    if (m_total == total)
        return;
    m_total = total;
    emit totalChanged();
}
