#pragma once

#include "readersearch.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <list>
#include <memory>
#include <utility>

#include "epubdatamodel.h"
#include "textsearch.h"

// The search of an EPUB book: chapters are read from the book file and
// searched in reading order, in batches on Qt's global thread pool, each
// bounded by the hits asked for and by about 150 ms of work. Chapter texts
// are extracted once and kept for later searches, up to a bound of bytes
// for the book: past it the texts used longest ago are let go, and read
// again when a search comes back to them.
class EpubSearch : public ReaderSearch
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(EpubDataModel *book READ book WRITE setBook NOTIFY bookChanged FINAL)

public:
    // What the running batches share with the search, one per book.
    struct BookText
    {
        QUrl source;
        // The book's archive, opened once and shared with its chapter reads.
        std::shared_ptr<EpubUtils::EpubArchive> archive;
        // Per spine item: the chapter's path in the archive and its media type.
        QList<std::pair<QString, QString>> spine;
        // The generation a batch must carry to go on; 0 when none may.
        std::atomic<quint64> generation{0};
        QMutex mutex;
        // Chapter index to searchable text, folded once for every search;
        // empty for chapters that cannot be searched or read. Guarded by
        // mutex, as are the rest.
        QHash<int, TextSearch::PreparedText> chapterTexts;
        // The chapters kept, the one used longest ago first (with where
        // each one stands in that order), and what their texts hold, within
        // textLimit.
        std::list<int> recentChapters;
        QHash<int, std::list<int>::iterator> recentPlaces;
        qint64 textBytes = 0;
        qint64 textLimit = DefaultTextLimit;
    };

    // What one book's kept chapter texts may hold: a long novel's whole
    // text, folded and with its offsets, takes some tens of megabytes.
    static constexpr qint64 DefaultTextLimit = qint64(64) << 20;
    // What a kept chapter text holds.
    static qint64 bytesOf(const TextSearch::PreparedText &text);

    explicit EpubSearch(QObject *parent = nullptr);
    ~EpubSearch() override;

    EpubDataModel *book() const { return m_book; }
    void setBook(EpubDataModel *book);

    // The bound of the kept chapter texts (DefaultTextLimit unless set), and
    // what they hold now.
    void setTextLimit(qint64 bytes);
    qint64 keptTextBytes() const;

Q_SIGNALS:
    void bookChanged();

protected:
    void requestHits(quint64 generation, const QString &normalizedQuery, int start, int limit) override;
    void cancelPendingHits() override;
    void requestCount(quint64 generation, const QString &normalizedQuery, int start) override;

private:
    void prepareBookText();

    QPointer<EpubDataModel> m_book;
    std::shared_ptr<BookText> m_bookText;
    qint64 m_textLimit = DefaultTextLimit;
};
