#pragma once

#include "textsearch.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>

// The list of one open book's search: the phrase, the hits found so far and
// the state of the search. It does not search by itself: a subclass is asked
// for batches through requestHits and answers through appendHits. Hits are
// handed out in loads of at least a hundred; the panel asks for the next load
// with loadMore when the end of its list comes into view.
class ReaderSearch : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A book's search is an EpubSearch or a PdfSearch")
    Q_PROPERTY(QString query READ query NOTIFY queryChanged FINAL)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged FINAL)
    Q_PROPERTY(bool complete READ complete NOTIFY completeChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    // The hits of the whole book, counted on behind the loads the list asks
    // for; -1 until the count has reached the book's end.
    Q_PROPERTY(int total READ total NOTIFY totalChanged FINAL)

public:
    enum Role {
        ChapterIndex = Qt::UserRole,
        StartOffset,
        EndOffset,
        Snippet,
        Rects,
    };
    Q_ENUM(Role)

    // The hits a load gathers before the search pauses.
    static constexpr int hitsPerLoad = 100;

    explicit ReaderSearch(QObject *parent = nullptr);
    ~ReaderSearch() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString query() const { return m_query; }
    bool searching() const { return m_searching; }
    bool complete() const { return m_complete; }
    int count() const { return int(m_hits.size()); }
    int total() const { return m_total; }

    Q_INVOKABLE void search(const QString &query);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void clear();
    Q_INVOKABLE QVariantMap get(int row) const;

Q_SIGNALS:
    void queryChanged();
    void searchingChanged();
    void completeChanged();
    void countChanged();
    void totalChanged();

protected:
    // Starts one batch from chapter or page `start` on, gathering about
    // `limit` hits (all of a chapter or page once begun); the answer comes
    // through appendHits under the same generation, now or later.
    virtual void requestHits(quint64 generation, const QString &normalizedQuery, int start, int limit) = 0;
    // Forgets or stops the running batch.
    virtual void cancelPendingHits();
    // Counts the hits of one batch from chapter or page `start` on, without
    // listing them; the answer comes through countHits under the same
    // generation. Asked once the first load pauses, from where it paused. A
    // search that cannot count leaves it, and its total is known once its
    // loads reach the end.
    virtual void requestCount(quint64 generation, const QString &normalizedQuery, int start);

    // The only way hits enter the list. An answer under another generation,
    // or one that comes while no load runs, is dropped. `nextStart` is where
    // the next batch begins, or below 0 when the whole book was searched.
    void appendHits(quint64 generation, const QList<TextSearch::Hit> &hits, int nextStart);
    // The count's answer, as appendHits for the loads.
    void countHits(quint64 generation, int hits, int nextStart);
    // Grows at every clear: every search, every new book or source.
    quint64 generation() const { return m_generation; }

private:
    void setSearching(bool searching);
    void setComplete(bool complete);
    void setTotal(int total);

    QList<TextSearch::Hit> m_hits;
    QString m_query;
    QString m_normalizedQuery;
    quint64 m_generation = 0;
    int m_nextStart = -1;
    int m_hitsThisLoad = 0;
    int m_counted = 0;
    bool m_counting = false;
    int m_total = -1;
    bool m_searching = false;
    bool m_complete = false;
};
