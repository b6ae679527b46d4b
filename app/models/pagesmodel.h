#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QLatin1String>
#include <QtCore/QList>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

// The base of the lists that show one search of the service a page at a
// time. It asks its owner for each page with pageRequested and a request id,
// and takes only the answer (addPage or pageFailed) that carries the id it
// issued last, so one search object's answers may go to several models. A
// repeated load of the shown search refreshes it in place with one request
// covering every page shown, keeping the rows that are still there.
class PagesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(bool isFetching READ isFetching NOTIFY isFetchingChanged FINAL)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged FINAL)
    Q_PROPERTY(bool offline READ offline NOTIFY failedChanged FINAL)
    Q_PROPERTY(int total READ total NOTIFY totalChanged FINAL)
    Q_PROPERTY(QVariantMap query READ query NOTIFY queryChanged FINAL)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged FINAL)

public:
    PagesModel(QLatin1String rowKey, int loadsMoreOnlyWhenAsked, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override = 0;
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;

    int count() const { return int(m_rows.size()); }
    bool isFetching() const { return m_isFetching; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return m_failed; }
    bool offline() const { return m_offline; }
    int total() const { return m_total; }
    QVariantMap query() const { return m_query; }
    bool hasMore() const { return m_hasMore; }

    Q_INVOKABLE void load(const QVariantMap &query);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void addPage(const QJsonArray &items, int page, int perPage, int total, qlonglong requestId);
    Q_INVOKABLE void pageFailed(qlonglong requestId, bool offline);
    Q_INVOKABLE void pageFailed(qlonglong requestId);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void clear();

signals:
    void pageRequested(int page, qlonglong requestId, const QVariantMap &query);
    void countChanged();
    void isFetchingChanged();
    void loadedChanged();
    void failedChanged();
    void totalChanged();
    void queryChanged();
    void hasMoreChanged();

protected:
    // Unchecked: data() checks the row against rowCount first.
    const QJsonObject &recordAt(int row) const { return m_rows.at(row); }
    void updateRow(int keyValue, int id, const QJsonObject &fields);
    void removeRow(int keyValue, int id);
    void setLoadsMoreOnlyWhenAsked(int value) { m_loadsMoreOnlyWhenAsked = value; }
    static QString authorLine(const QJsonObject &record);

private:
    void requestPage(int page, int perPageOverride);
    int findRow(int keyValue, int id) const;
    bool sameRecord(const QJsonObject &row, const QJsonObject &record) const;
    void mergeRefresh(const QList<QJsonObject> &records);
    void setFetching(bool fetching);
    void setFailed(bool failed, bool offline);
    void setHasMore(bool hasMore);
    void setTotal(int total);

    QLatin1String m_rowKey;
    int m_loadsMoreOnlyWhenAsked = 0;
    QList<QJsonObject> m_rows;
    QVariantMap m_query;
    qint64 m_currentRequestId = 0;
    int m_pagesLoaded = 0;
    int m_perPage = 0;
    bool m_refreshing = false;
    int m_refreshPages = 1;
    bool m_hasMore = false;
    bool m_isFetching = false;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_offline = false;
    int m_total = -1;

    static qint64 s_lastRequestId;
};
