#pragma once

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtQml/qqml.h>

#include <optional>
#include <utility>

class DataBaseThread;

// The user's bookmarks: one array of bookmark records per book, keyed by the
// book's local id, kept in the local database through jobs on the database
// thread and in step with the service through the shell, which turns the
// request signals into calls of the service and hands the answers back.
//
// Every array is kept sorted by `page_position_in_book`. A record is known by
// its key: the service's id once it has one, its local UUID before. Records
// marked `pending` "create" are still to be made on the service, records
// marked "delete" still to be deleted there (and are no longer shown).
// Only the place is sent: the first words of an EPUB page that a record
// made here keeps ("first_words", bounded plain text) stay on this computer.
class BookmarkStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DataStore has the bookmarks")
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)

public:
    explicit BookmarkStore(DataBaseThread *databaseThread = nullptr, QObject *parent = nullptr);

    int revision() const { return m_revision; }
    void setUserId(int userId);

    Q_INVOKABLE QJsonArray bookmarks(int localBookId) const;
    Q_INVOKABLE QString key(const QJsonObject &bookmark) const;
    Q_INVOKABLE void open(int localBookId, int remoteBookId = -1);
    Q_INVOKABLE QString add(int localBookId, const QJsonObject &bookmark);
    Q_INVOKABLE void remove(int localBookId, const QString &key);

    // Synchronisation, driven by the shell.
    Q_INVOKABLE void sendPending();
    Q_INVOKABLE void setRemote(int userId, int remoteBookId, const QJsonArray &bookmarks);
    // A refresh that failed: nothing of the book changes, and its pending
    // creates that wait for the service's list ask for it again at the
    // book's next sending.
    Q_INVOKABLE void notRefreshed(int userId, int remoteBookId);
    Q_INVOKABLE void created(int userId, int remoteBookId, const QString &key, const QJsonObject &bookmark);
    Q_INVOKABLE void notCreated(int userId, int remoteBookId, const QString &key);
    Q_INVOKABLE void deleted(int userId, int remoteBookId, int id);
    Q_INVOKABLE void notDeleted(int userId, int remoteBookId, int id);

signals:
    void changed();
    void refreshRequested(int userId, int remoteBookId);
    void createRequested(int userId, int remoteBookId, QString key, QJsonObject bookmark);
    void deleteRequested(int userId, int remoteBookId, int id);

private:
    // An add or a remove made, or a create answered, while the book's stored
    // array is not in memory; replayed onto the stored array once it arrives.
    struct Change
    {
        QJsonObject added;  // the new record of an add
        QString removedKey; // the key of a remove
        QString createdKey; // the key a create was sent with ...
        QJsonObject created; // ... and the service's record of it
        QString deletedKey; // the key of a record the service deleted
    };

    void onBookmarksLoaded(int userId, int localBookId, const QJsonArray &bookmarks);
    void onBookmarksNotLoaded(int userId, int localBookId);
    void onChangesAnswered(int userId, int localBookId, const std::optional<QJsonArray> &written);
    void onAllBookmarksLoaded(int userId, const QJsonObject &bookmarksByBook);
    void onBookFolded(int userId, int localBookId, int intoLocalBookId);
    // The row that stands for a book: the one a link folded it into, if any.
    int inPlace(int localBookId) const;

    void store(int localBookId, const QJsonArray &bookmarks);
    void notStored(int userId, int localBookId);
    void touch();
    void postLoad(int localBookId);
    void keepChange(int localBookId, const Change &change);
    bool loadAnswered(int userId, int localBookId);
    void takeStoredArray(int localBookId, const QJsonArray &stored, bool announce);
    void keepChangesOfEarlierUser();

    void requestRefresh(int localBookId);
    void sendPendingForBook(int localBookId);
    bool syncableRemoteId(int localBookId) const;
    int localBookOf(int remoteBookId) const;
    static QString inFlight(int localBookId, const QString &key);

    // Whether a record made here and one of the service's mark the same place.
    static bool samePlace(const QJsonObject &local, const QJsonObject &remote);
    // Whether a refresh asked at or after `since` has not been answered yet.
    bool refreshOpenSince(int localBookId, quint64 since) const;
    // A copy of the array in the store's order.
    static QJsonArray sorted(const QJsonArray &bookmarks);
    static bool removeFrom(QJsonArray &bookmarks, const QString &key);
    static bool takeCreated(QJsonArray &bookmarks, const QString &key, const QJsonObject &created);
    static QJsonArray replayed(QJsonArray bookmarks, const QList<Change> &changes);

    QPointer<DataBaseThread> m_databaseThread;
    int m_userId = -1;
    int m_revision = 0;
    QHash<int, QJsonArray> m_bookmarks;
    QHash<int, int> m_remoteIds;
    QSet<int> m_loading;
    QSet<QString> m_inFlight;
    // Loads posted for the current user and not yet answered, by book.
    QHash<int, int> m_loadsOpen;
    int m_allLoadsOpen = 0;
    // Loads posted before a change of user, by user and book (and all-book
    // loads by user): their answers are skipped even if that user is back.
    QHash<std::pair<int, int>, int> m_staleLoads;
    QHash<int, int> m_staleAllLoads;
    // Changes of books whose stored array has not arrived (or failed to).
    QHash<int, QList<Change>> m_waiting;
    // Changes sent with the read of their book's stored array, one job of
    // the database, until it answers (kept or refused).
    QHash<int, QList<Change>> m_sent;
    // Rows of books that a link folded into another row, and that row.
    QHash<int, int> m_foldedInto;

    // A refresh answers with the service's list as it was when it was asked
    // for: what was made, changed or removed here since then is newer than
    // that list. Every change gets the next number, by book and key; every
    // refresh asked for remembers the number current then, oldest first.
    void noteChange(int localBookId, const QString &key);
    quint64 m_changeCount = 0;
    QHash<int, QHash<QString, quint64>> m_changedAt;
    QHash<int, QList<quint64>> m_refreshesAsked;
};
