/*
 * Splits the encrypted local database into an object that runs the SQL and a thread that feeds it.
 * Work goes in as DBJob objects on a deque shared between threads, and answers come back as
 * signals, which the thread declares again under nearly the same names so that callers connect to
 * the thread and not to the DataBase. DataStore::openDatabase shows the order of calls: set the
 * path, start the thread, then queue init. A query that runs before init has succeeded answers
 * with an error signal.
 */
#pragma once

#include "highlightentry.h"
#include "utils/utils.h"

#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QThread>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QSqlQuery;

// Where the local database's keys come from. Each function answers the raw
// key bytes; `current` and `createNew` answer std::nullopt when the key cannot
// be had (the secret store is unreadable), which stops the start-up before the
// file is backed up, recreated or re-keyed. `legacy` answers the key of an
// older version, empty when there is none.
struct DataBaseKeys
{
    std::function<std::optional<QByteArray>()> current;
    std::function<std::optional<QByteArray>()> createNew;
    // Returns a plain QByteArray, so it has no way to report a failure: an empty answer means that
    // there is no older key to try, and it does not stop the start-up.
    std::function<QByteArray()> legacy;
};

// The one object that talks SQL to the encrypted local database. It lives on
// the database thread; callers reach it through queued jobs and it answers
// with signals.
class DataBase : public QObject
{
    Q_OBJECT
public:
    explicit DataBase(const QString &storagePath, QObject *parent = nullptr);
    ~DataBase() override;

    // Process-wide source of the keys; set before the database thread starts.
    // Without one, the keys are AppCapabilities' (tests give their own).
    static void setKeySource(const DataBaseKeys &keys);
    // Answers a copy of the three functions, so a caller holding one keeps its sources even if
    // setKeySource is called later.
    static DataBaseKeys keySource();

    // Connection and file
    bool createConnection(bool createNewKey);
    bool tryMigrateFrom_1_2_1();
    bool backupFileAndReconnect();
    // True once a key could not be had: the file must then be left alone.
    bool keyUnavailable() const { return m_keyUnavailable; }
    bool isInitialised() const { return m_initialised; }
    QString databaseFilePath() const;
    // Answers by return value and not by a signal. DataStore::onSettingsReady therefore calls it
    // inside a queued job and posts the bool back to its own thread.
    bool accountUsed();

    // Schema
    void init();
    // Static and given its connection, so it can run on an open database without a DataBase object
    // around it.
    static bool keepBookmarksByLocalId(QSqlDatabase &db);
    void createShelvesTable(const QStringList &tables);
    void keepNamedSeries();

    // Settings, accounts and reader settings
    void loadSettings();
    void saveGlobalSettings(const QHash<QString, QVariant> &settings);
    // Ends in userMetadataReady or userMetadataError. DataStore becomes ready on either one, so a
    // path that emits neither would leave the application waiting at its start.
    void requestUserMetadata(const QString &token);
    void storeUserMetadata(int userId, const QString &token, const QJsonObject &metadata);
    // Answers with readerSettingsReady, carrying the four groups of settings together. DataStore
    // pairs these answers with its requests in the same way as those of loadSettings.
    void requestReaderSettings(int userId);
    void storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings);
    // The guest session runs under user id 0, and DataStore::adoptGuestSession calls this with an
    // id above 0 only.
    void adoptGuestData(int userId);

    // Bookmarks and the cover cache
    void loadAllBookmarks(int userId);
    void loadBookmarks(int userId, int localBookId);
    void storeBookmarks(int userId, int localBookId, const QJsonArray &bookmarks);
    void requestCover(const QString &url);
    void storeCover(const QString &url, const QByteArray &image);
    void removeCachedCover(const QString &url);

    // Hands out the member itself and not a copy. Qt allows a connection to be used only on the
    // thread that created it, so reach for this from inside a job.
    QSqlDatabase &connection() { return m_db; }

signals:
    // These signals are carried between threads, where Qt copies each argument into an event. A
    // signal with a new argument type needs that type registered as a meta-type, or the queued
    // delivery fails at run time.
    void error(QString errorName);
    void settingsReady(QHash<QString, QVariant> globalSettings);
    void coverReady(QString id, QByteArray buffer);
    void userMetadataError();
    void userMetadataReady(int id, QString token, QJsonObject metadata);
    void booksFromSearchReady(QJsonArray augmentedBooks, qlonglong requestId);
    void localBooksFound(QJsonArray books, int page, int perPage, int total, qlonglong requestId);
    void localGroupsFound(QJsonArray groups, qlonglong requestId);
    void localFacetsReady(int userId, QJsonObject facets);
    void highlightsPageReady(QJsonArray highlights, int page, int perPage, int total, qlonglong requestId);
    void localHighlightColorsReady(int userId, QStringList colors);
    void localHighlightFacetsReady(int userId, QJsonObject facets);
    void reviewsPageReady(QJsonArray reviews, int page, int perPage, int total, qlonglong requestId);
    void booksReviewsReady(int userId, qlonglong requestId, QJsonArray reviews);
    void reviewsToSendReady(int userId, QJsonArray reviews);
    void downloadedBookIdsReady(int userId, QList<int> remoteIds);
    // Emitted on failure too, with an empty list. An empty list thus means either that no book is
    // due or that the query could not run.
    void booksToSyncReady(int userId, QList<int> remoteIds);
    void highlightsToSyncReady(int userId, qlonglong requestId, QJsonArray books);
    void bookUpated(QJsonObject bookLocal);
    void bookFileAdded(QJsonObject book);
    void bookFileNotAdded(QString fileName, QString reason);
    void pendingUploadsReady(int userId, QJsonArray books);
    // The map holds local_id, timestamp (milliseconds, cut to whole seconds), sync_status and
    // metadata, as DataBase::storeReadingPosition builds it.
    void readingPositionForBookUpdated(int localBookId, QVariantMap readingPosition);
    void readingPositionForBookDoesNotExist(int localBookId);
    void readingPositionForSyncFound(QJsonObject book, QJsonObject readingPosition);
    void bookChangesForSyncFound(QJsonObject book, QJsonObject changes);
    void localShelvesReady(int userId, QJsonArray shelves);
    void seriesReady(int userId, QJsonArray series);
    void seriesAdded(int userId, int id);
    void seriesForSyncFound(int userId, QJsonArray series);
    void seriesLinked(int userId, int id, int remoteId);
    void shelvesReady(int userId, QJsonArray shelves);
    void shelfAdded(int userId, int id);
    void shelvesForSyncFound(int userId, QJsonArray shelves);
    void readingTimeForSyncFound(int userId, QJsonArray records);
    void highlightsReady(int localBookId, QList<HighlightEntry> highlights);
    // The entry's localId tells whether a row was made: DataStore treats 0 or less as a failed
    // insert and reports an error in its place.
    void highlightAddedSuccessfully(int localBookId, HighlightEntry highlight);
    // The first map is keyed by the highlight's local row id. DataStore drops key 0, since that
    // stands for a highlight without a row.
    void highlightsForSyncFound(int localBookId, QHash<int, QJsonObject> highlights,
                                QMap<int, int> idsToRemoveRemotely);
    void highlightReadyForUpdate(int localBookId, int highlightLocalId, int highlightRemoteId,
                                 QJsonObject highlightPartForUpdate);
    void highlightUpdated(int localBookId, HighlightEntry highlight);
    void highlightReadyForRemoval(int localBookId, int localHighlightId, int highlightRemoteId);
    void highlightColorsReady(int userId, QJsonArray colors);
    void bookmarksLoaded(int userId, int localBookId, QJsonArray bookmarks);
    void allBookmarksLoaded(int userId, QJsonObject bookmarksByBook);
    void readerSettingsReady(int userId, QJsonObject pdfSettings, QJsonObject epubReflowableSettings,
                             QJsonObject epubFixedLayoutSettings, QJsonObject comicSettings);

protected:
    // The guard of every query method that callers reach: false, after
    // emitting error("DB is not initialized"), while init has not run.
    bool checkInitialised();

private:
    std::optional<QByteArray> keyBytes(bool createNewKey);
    void dropConnection(bool close);
    bool execStep(QSqlQuery &query, const QString &sql, const QString &failureText, bool emitError);

    // QSqlDatabase is a handle, and copies of it share one connection. Qt can remove a connection
    // cleanly only once the handles and queries that use it are gone.
    QSqlDatabase m_db;
    QString m_storagePath;
    // Qt looks connections up by name in a process-wide list, and adding one under a name already
    // in use replaces the older one. Two DataBase objects therefore need different names.
    QString m_connectionName;
    bool m_initialised = false;
    bool m_keyUnavailable = false;
};

// The database thread: owns the DataBase, runs its jobs one at a time in the
// order they were queued, and relays its answers to the owner's thread.
class DataBaseThread : public QThread
{
    Q_OBJECT
public:
    // The base has no virtual functions, so a job's real type is known by its number alone and
    // cannot be found with dynamic_cast. Create jobs with std::make_shared of the derived type:
    // the shared_ptr then remembers the right destructor, even when it is held as
    // shared_ptr<DBJob>.
    struct DBJob
    {
        explicit DBJob(int type = 0) : type(type) {}
        // Must match the struct that was built, since it decides what the job is cast to. The
        // numbers 1, 2, 3, 6, 7, 23, 24 and 25 are taken by the structs below, and 0 is the
        // default of a plain DBJob.
        int type;
    };
    struct DBJobSetGlobalSettings : DBJob
    {
        explicit DBJobSetGlobalSettings(QHash<QString, QVariant> s) : DBJob(1), settings(std::move(s)) {}
        QHash<QString, QVariant> settings;
    };
    struct DBJobStoreCover : DBJob
    {
        DBJobStoreCover(QString i, QByteArray b) : DBJob(2), id(std::move(i)), buffer(std::move(b)) {}
        QString id;
        QByteArray buffer;
    };
    struct DBJobRequestCover : DBJob
    {
        explicit DBJobRequestCover(QString i) : DBJob(3), id(std::move(i)) {}
        QString id;
    };
    struct DBJobStoreUserMetadata : DBJob
    {
        DBJobStoreUserMetadata(int i, QString t, QJsonObject m)
            : DBJob(6), id(i), token(std::move(t)), metadata(std::move(m)) {}
        int id;
        QString token;
        QJsonObject metadata;
    };
    struct DBJobRequestUserMetadata : DBJob
    {
        explicit DBJobRequestUserMetadata(QString t) : DBJob(7), token(std::move(t)) {}
        QString token;
    };
    struct DBJobRequestReaderSettings : DBJob
    {
        explicit DBJobRequestReaderSettings(int u) : DBJob(23), userId(u) {}
        int userId;
    };
    struct DBJobStoreReaderSettings : DBJob
    {
        DBJobStoreReaderSettings(Utils::ReaderType r, int u, QJsonObject s)
            : DBJob(24), readerType(r), userId(u), settings(std::move(s)) {}
        Utils::ReaderType readerType;
        int userId;
        QJsonObject settings;
    };
    // Carries arbitrary work, so a new operation needs no struct of its own. The function runs
    // later and on the database thread: capture values and not references to the caller's locals.
    struct DBJobCall : DBJob
    {
        explicit DBJobCall(std::function<void(DataBase *)> f) : DBJob(25), function(std::move(f)) {}
        std::function<void(DataBase *)> function;
    };

    explicit DataBaseThread(QObject *parent = nullptr);
    ~DataBaseThread() override;

    // Call it before startThread, as DataStore::openDatabase does. The path is a plain QString
    // that the new thread reads.
    void setDbPath(const QString &path);
    void startThread();
    void stopThread();
    // The queue shares ownership of the job, which lets the caller drop its pointer at once. Leave
    // the fields alone after pushing, because the database thread may already be reading them.
    void pushJob(std::shared_ptr<DBJob> job);

    // job makers
    void init();
    void pushGlobalSettings(QHash<QString, QVariant> settings);
    void storeCover(const QString &id, const QByteArray &buffer);
    void requestCover(const QString &id);
    void storeUserMetadata(int id, const QString &token, const QJsonObject &metadata);
    void requestUserMetadata(const QString &token);
    void requestReaderSettings(int userId);
    void storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings);
    void call(std::function<void(DataBase *)> function);

signals:
    void error(QString errorName);
    void settingsReady(QHash<QString, QVariant> settings);
    void coverReady(QString id, QByteArray buffer);
    void userMetadataReady(int id, QString token, QJsonObject metadata);
    void userMetadataError();
    void booksFromSearchReady(QJsonArray augmentedBooks, qlonglong requestId);
    void localBooksFound(QJsonArray books, int page, int perPage, int total, qlonglong requestId);
    void localGroupsFound(QJsonArray groups, qlonglong requestId);
    void localFacetsReady(int userId, QJsonObject facets);
    void highlightsPageReady(QJsonArray highlights, int page, int perPage, int total, qlonglong requestId);
    void localHighlightColorsReady(int userId, QStringList colors);
    void localHighlightFacetsReady(int userId, QJsonObject facets);
    void reviewsPageReady(QJsonArray reviews, int page, int perPage, int total, qlonglong requestId);
    void booksReviewsReady(int userId, qlonglong requestId, QJsonArray reviews);
    void reviewsToSendReady(int userId, QJsonArray reviews);
    void downloadedBookIdsReady(int userId, QList<int> remoteIds);
    void booksToSyncReady(int userId, QList<int> remoteIds);
    void highlightsToSyncReady(int userId, qlonglong requestId, QJsonArray books);
    void bookUpdated(QJsonObject bookLocal);
    void bookFileAdded(QJsonObject book);
    void bookFileNotAdded(QString fileName, QString reason);
    void pendingUploadsReady(int userId, QJsonArray books);
    void readingPositionForBookUpdated(int localBookId, QVariantMap readingPosition);
    void readingPositionForBookDoesNotExist(int localBookId);
    void readingPositionForSyncFound(QJsonObject book, QJsonObject readingPosition);
    void bookChangesForSyncFound(QJsonObject book, QJsonObject changes);
    void localShelvesReady(int userId, QJsonArray shelves);
    void seriesReady(int userId, QJsonArray series);
    void seriesAdded(int userId, int id);
    void seriesForSyncFound(int userId, QJsonArray series);
    void seriesLinked(int userId, int id, int remoteId);
    void shelvesReady(int userId, QJsonArray shelves);
    void shelfAdded(int userId, int id);
    void shelvesForSyncFound(int userId, QJsonArray shelves);
    void readingTimeForSyncFound(int userId, QJsonArray records);
    void highlightsReady(int localBookId, QList<HighlightEntry> highlights);
    void highlightAddedSuccessfully(int localBookId, HighlightEntry highlight);
    void highlightsForSyncFound(int localBookId, QHash<int, QJsonObject> highlightsForSync,
                                QMap<int, int> idsToRemoveRemotely);
    void highlightReadyForUpdate(int localBookId, int highlightLocalId, int highlightRemoteId,
                                 QJsonObject highlightPartForUpdate);
    void highlightUpdated(int localBookId, HighlightEntry highlight);
    void highlightReadyForRemoval(int localBookId, int localHighlightId, int highlightRemoteId);
    void highlightColorsReady(int userId, QJsonArray colors);
    void bookmarksLoaded(int userId, int localBookId, QJsonArray bookmarks);
    void allBookmarksLoaded(int userId, QJsonObject bookmarksByBook);
    void readerSettingsReady(int userId, QJsonObject pdfSettings, QJsonObject epubReflowableSettings,
                             QJsonObject epubFixedLayoutSettings, QJsonObject comicSettings);

protected:
    // Runs on the new thread, while the DataBaseThread object itself belongs to the thread that
    // created it. A DataBase has to be created in here to belong to the database thread.
    void run() override;

private:
    void relaySignals(DataBase *db);
    void runJob(DataBase *db, const std::shared_ptr<DBJob> &job);

    QString dbPath;
    std::deque<std::shared_ptr<DBJob>> jobs;
    // Waits can wake without cause, so a waiter has to look at the deque again under jobsMutex
    // before it takes a job.
    std::condition_variable jobsCondition;
    // Guards jobs, which callers fill from their threads while the database thread empties it.
    std::mutex jobsMutex;
    // Atomic because one thread sets it while another one reads it.
    std::atomic<bool> running{false};
};

// Registers the meta-types that the database's signals carry across threads.
void registerDataBaseMetaTypes();
