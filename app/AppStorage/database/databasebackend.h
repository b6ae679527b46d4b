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
#include <QtSql/QSqlError>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct LocalBookRecord;

class QSqlQuery;

// Where the local database's keys come from. Each function answers the raw
// key bytes; `current` and `createNew` answer std::nullopt when the key cannot
// be had (the secret store is unreadable), which stops the start-up before the
// file is backed up, recreated or re-keyed. `legacy` answers the key of an
// older version, empty when there is none. `keepForBackup` keeps the secret
// behind the current key under the name of a backup file before a new key
// replaces it, so that the backup stays openable; it answers false when it
// could not, and the file is then not replaced. Without it nothing is kept.
struct DataBaseKeys
{
    std::function<std::optional<QByteArray>()> current;
    std::function<std::optional<QByteArray>()> createNew;
    std::function<QByteArray()> legacy;
    std::function<bool(const QString &backupFileName)> keepForBackup;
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
    static DataBaseKeys keySource();

    // Connection and file
    bool createConnection(bool createNewKey);
    bool tryMigrateFrom_1_2_1();
    bool backupFileAndReconnect();
    // Why the last attempt to open the file failed. Only WrongKey (SQLCipher
    // says "not a database" and no page of the file verifies under the key
    // tried) allows a backup and a fresh file; the others leave the file and
    // its key alone.
    // DiskFailing: the disk failed to read the file (SQLITE_IOERR), which
    // says nothing of what the file holds.
    enum class OpenFailure { None, WrongKey, Busy, Unreadable, DiskFailing, Damaged, KeyUnavailable, Other };
    OpenFailure openFailure() const { return m_openFailure; }
    // Whether the failure may pass by itself (a lock, a failing read), so
    // that the start-up tries again for a while before it says so.
    bool openFailureMayPass() const { return m_openMayPass; }
    QString openError() const { return m_openError; }
    // True once a key could not be had: the file must then be left alone.
    bool keyUnavailable() const { return m_keyUnavailable; }
    // The copy that a library no key opens was kept under when a fresh one
    // replaced it at this start (settings.db_old_...); empty otherwise.
    QString setAsideFile() const { return m_setAsideFile; }
    bool isInitialised() const { return m_initialised; }
    // Told, on the database's thread, what opening the library goes on to
    // do that may take long on a slow disk ("checking": the check of the
    // whole file).
    void setStartSteps(std::function<void(const char *step)> told) { m_startStep = std::move(told); }
    QString databaseFilePath() const;
    bool accountUsed();

    // Schema
    void init();
    static bool keepBookmarksByLocalId(QSqlDatabase &db);
    void createShelvesTable(const QStringList &tables);
    void keepNamedSeries();

    // Settings, accounts and reader settings
    void loadSettings();
    void saveGlobalSettings(const QHash<QString, QVariant> &settings);
    void requestUserMetadata(const QString &token);
    void storeUserMetadata(int userId, const QString &token, const QJsonObject &metadata);
    void requestReaderSettings(int userId);
    void storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings);
    void adoptGuestData(int userId);

    // Bookmarks and the cover cache
    void loadAllBookmarks(int userId);
    void loadBookmarks(int userId, int localBookId);
    // A book's stored array (empty without a row); nullopt when it could not be read.
    std::optional<QJsonArray> storedBookmarks(int userId, int localBookId);
    // False when the bookmarks were not kept.
    bool storeBookmarks(int userId, int localBookId, const QJsonArray &bookmarks);
    void requestCover(const QString &url);
    void storeCover(const QString &url, const QByteArray &image);
    void removeCachedCover(const QString &url);

    // Books and reading positions
    void requestDownloadedBookIds(int userId);
    void requestBooksToSync(int userId, qint64 syncedBefore);
    void storeReadingPosition(int localBookId, int syncStatus, const QJsonObject &readingPosition);
    void requestReadingPositionForBook(int localBookId);
    void requestReadingPositionsForSync(int userId);
    QJsonArray downloadedBooks(int userId);
    // The same books read for the local search: each converted as it is read.
    QList<LocalBookRecord> downloadedBookRecords(int userId);
    void storeBooksFromSearch(const QJsonArray &books, int userId, qint64 requestId);
    void storeEditedBook(int userId, QJsonObject book, const QJsonObject &sent);
    void storeLocalBookPath(int remoteBookId, int userId, const QString &localPath, QJsonObject metadata);
    bool storeMetadata(int localId, const QJsonObject &metadata);
    static QJsonObject strippedMetadata(QJsonObject record);

    // Files the program keeps: the "books" folder of the local data location
    // (tests point it elsewhere). Only files inside it are ever deleted.
    static QString booksFolder();
    static void setBooksFolder(const QString &folder);
    static QString appOwnedCoverPath(const QJsonObject &book);
    static bool coverFileIsPending(const QJsonObject &book, const QString &path);
    static bool removeOwnedFile(const QString &path);
    // Deletes only what the program made for one book of userId: its book
    // file (one recorded as made for the book localId when the program wrote
    // it: a download or an import's copy, of any account or of the guest; or,
    // for rows from before that record, the copy in "books/<userId>" that the
    // row names), named by no other row ...
    bool removeBookFile(int userId, const QString &path, bool checkRows = true, int localId = -1);
    // ... and its cover: the picture the import kept beside that copy
    // ("<copy>.<digest>.jpg"), or a cover the user chose ("books/covers")
    // that no other book names. Anything else is logged and kept.
    bool removeCoverFile(int userId, int localId, const QString &bookPath, const QString &coverPath);
    // Once per database: a cover the import kept beside a book's copy that is
    // black all over, where the book's own cover picture is see-through, was
    // written without its background; it is drawn again on white, and the
    // cached bytes of the old picture go.
    void mendBlackCovers();
    // What imports ended by a kill left: their copies that no row names go.
    void sweepUnfinishedImports();
    // What downloads of books ended by a kill left: their partial files
    // that no row names go.
    void sweepUnfinishedDownloads();
    // Whether a book row names the file, as its book file (and with covers
    // as its kept cover too), however the row and the asker spell the
    // folders on its way; true when the rows cannot be read.
    bool aRowNames(const QString &path, bool covers);
    // At each start: the paths the rows store (book files, kept covers,
    // highlight pictures, the record of made files, the cover cache's keys)
    // that point into an earlier place of the books folder, moved or
    // restored whole, are brought to the same files below today's folder,
    // where they are found (StoredPaths). Anything else is left as stored.
    void followBooksFolder();
    // The record of files the program wrote for a book row ("made_files").
    void recordMadeFile(const QString &path, int localId);
    bool madeFor(const QString &path, int localId);
    bool removeImportedCopy(int userId, const QString &path, const QString &coverPath, bool checkRows);
    // A book added again whose row was kept without its cover (the disk or
    // the books folder was full as it came): the cover this import made is
    // moved beside the row's own copy and named in the row. False, and
    // nothing changed, when the row has a cover or cannot take this one.
    bool giveCoverToCoverless(int userId, const QJsonObject &kept, const QString &copyPath,
                              const QJsonObject &metadata);
    // A book of this computer shown without its cover (its row names none,
    // or a file of ours that is gone): the cover drawn again from its file,
    // written beside its copy as the import writes it, is named in the row,
    // which is told again with the books waiting for upload. A row that has
    // a cover by then keeps it, and the picture made for it goes.
    void giveShownBookItsCover(int userId, const QJsonObject &shown, const QJsonObject &cover);
    // Whether the book names no cover, or a file of ours that is not there.
    static bool lacksItsCover(const QJsonObject &book);

    // Uploads of books imported here
    QJsonArray pendingUploads(int userId);
    void requestPendingUploads(int userId);
    void setUploadState(int localBookId, const QJsonObject &upload);
    QJsonObject linkUploadedBook(int localBookId, QJsonObject book, const QJsonObject &sent);

    // Search over the books with a file here
    void searchLocalBooks(int userId, QVariantMap query, int page, qint64 requestId);
    void requestLocalFacets(int userId);
    void requestLocalGroups(int userId, QVariantMap query, qint64 requestId);

    // Shelves named in book records, and edits of a book's details
    QJsonArray localShelves(int userId);
    void requestLocalShelves(int userId);
    void replaceShelf(int userId, int localShelfId, const QJsonObject &shelf);
    void editBook(int localBookId, const QJsonObject &changes);
    void dropBookChanges(int localBookId, const QJsonObject &sent);
    void requestBookChangesForSync(int userId);

    // Adding and forgetting book files
    void addBookFile(int userId, const QString &fileName, const QString &path, QJsonObject metadata);
    void removeLocalBookPath(int localBookId, QJsonObject metadata, bool deleted);
    void removeBooksNotFound(int userId, const QList<int> &remoteIds, const QList<int> &foundRemoteIds);
    // Whether the book holds anything the user made here that the service
    // has not received (true also when that cannot be told).
    bool holdsUnsentData(int localBookId);

    // ---- Highlights, reading time, reviews, series and shelves ----

    // One book of the user and its review as kept here, for the merges of the
    // service's reviews.
    struct KeptReview
    {
        int localBookId = -1;
        QString path;
        bool hasReview = false;
        int remoteId = -1;
        int syncStatus = 0;
        qint64 timestamp = 0;
        QJsonObject metadata;
    };
    // The further conditions under which a book's review row is deleted. A
    // fixed set: no SQL text ever reaches deleteReview from outside.
    enum class ReviewRowCondition {
        Any,      // whatever the row holds
        Synced,   // only a row the service has as it is here
        SentAt,   // only while the row's timestamp is still the one sent
    };

    // highlights
    void addNewHighlight(int localBookId, int syncStatus, const QJsonObject &highlight);
    void requestHighlights(int localBookId);
    void dropHighlightEdit(int localHighlightId, const QJsonObject &sent);
    void markHighlightAsDeleted(int localBookId, int localHighlightId, int syncStatus);
    void removeHighlightEntry(int localHighlightId);
    void searchLocalHighlights(int userId, const QVariantMap &query, int page, qlonglong requestId);
    void requestLocalHighlightColors(int userId);
    void requestLocalHighlightFacets(int userId);
    QList<QJsonObject> localHighlights(int userId);
    QList<HighlightEntry> bookHighlights(int localBookId);
    void mergeHighlights(int localBookId, const QJsonArray &highlights, qint64 fullListTime, bool bookOnComputer);
    void forgetSyncedOffComputer(int localBookId);
    void emitHighlightsForSync(int localBookId, QHash<int, QJsonObject> highlights,
                               const QMap<int, int> &idsToRemoveRemotely);
    void requestHighlightsToSync(int userId, const QList<int> &remoteIds, qlonglong requestId, bool pendingOnly = false);
    void storeHighlightChanges(int userId, const QList<int> &remoteIds, const QString &since,
                               const QJsonArray &changes, const QString &nextSince);
    void storeHighlightsFromSearch(int userId, const QJsonArray &highlights, const QVariantMap &query, int page,
                                   int perPage, int total, qlonglong requestId);
    void updateHighlightEntry(int localBookId, int localHighlightId, int syncStatus, const QJsonObject &highlightDelta);
    void storeUpdatedHighlight(int localHighlightId, int syncStatus, const QJsonObject &highlight, const QJsonObject &sent);
    void storeHighlightColors(int userId, const QJsonArray &colors);

    // reading time
    void addReadingTime(int userId, const QJsonObject &record);
    void requestReadingTimeForSync(int userId);
    void removeReadingTime(const QList<int> &ids);
    void markReadingTimeOffline(const QList<int> &ids);

    // reviews
    void saveReview(int localBookId, const QJsonObject &review);
    void removeReview(int localBookId, int remoteId);
    void forgetSentReview(int localBookId, qint64 timestamp);
    void requestBookReview(int userId, int localBookId, qint64 requestId);
    void requestReviewsToSend(int userId);
    void searchLocalReviews(int userId, const QVariantMap &query, int page, qint64 requestId);
    void storeBooksReviews(int userId, const QList<int> &remoteIds, const QJsonArray &reviews, qlonglong requestId);
    void storeReviewsFromSearch(int userId, const QJsonArray &reviews, const QVariantMap &query, int page, int perPage,
                                int total, qlonglong requestId);
    void storeSentReview(int localBookId, qlonglong timestamp, const QJsonObject &review);
    void deleteReview(int localBookId, ReviewRowCondition condition = ReviewRowCondition::Any, qint64 timestamp = 0);
    QList<QJsonObject> localReviews(int userId);
    QHash<int, KeptReview> keptReviews(int userId, const QList<int> &remoteIds);
    QJsonObject shownLibraryReview(QJsonObject review, const KeptReview *kept, bool *hidden);
    void storeLibraryReview(int localBookId, const QJsonObject &review);

    // series
    void requestSeries(int userId);
    void addSeries(int userId, const QString &title);
    void renameSeries(int userId, int id, const QString &title);
    void deleteSeries(int userId, int id);
    void dropSeriesRename(int userId, int id);
    void forgetSeries(int userId, int id);
    void requestSeriesForSync(int userId);
    void storeCreatedSeries(int userId, int id, const QJsonObject &series, const QString &sentTitle);
    void storeRenamedSeries(int userId, const QJsonObject &series, const QString &sentTitle);
    void storeLibrarySeries(int userId, const QJsonArray &series, qlonglong askedAt);
    QJsonArray seriesList(int userId);
    void changeBooksSeries(int userId, const std::function<QJsonArray(const QJsonArray &)> &change);
    QJsonArray withStoredSeries(int userId, QJsonArray series);

    // shelves
    void requestShelves(int userId);
    void requestShelvesForSync(int userId);
    void addShelf(int userId, const QJsonObject &shelf);
    void changeShelf(int userId, int id, const QJsonObject &shelf);
    void deleteShelf(int userId, int id);
    void dropShelfChange(int userId, int localId);
    void forgetShelf(int userId, int localId);
    void storeSavedShelf(int userId, int localId, const QJsonObject &shelf, const QJsonObject &sent);
    void storeLibraryShelves(int userId, const QJsonArray &shelves, qlonglong askedAt);
    QJsonArray shelvesList(int userId);
    QJsonArray offlineShelves(int userId);
    QJsonArray withShelfIds(int userId, QJsonArray shelves);

    QSqlDatabase &connection() { return m_db; }

    // The one path of every change the library is asked to make. `work`
    // runs the change's operation while every failure of the connection is
    // watched (the statements, their reads and their commits, whatever code
    // runs them), inside a savepoint of its own: any failure takes back all
    // the work wrote, so a change is kept whole or not at all. Then exactly
    // one answer follows: changeNotKept(what, why,
    // subject) when anything failed or the library is not open, with the
    // kind a step of the work named through notKept where it did; else
    // changeKept(what, subject). A transaction the work left open (a commit
    // SQLite refused) is taken back first, so that no later change nests in
    // it and is lost. Nested calls run their work inside the outer change,
    // which answers for both. True when the change was kept (nested: when
    // nothing of the outer one was refused so far).
    bool keepChange(const QString &what, const QVariantMap &subject, const std::function<void()> &work);

signals:
    void error(QString errorName);
    // A change that the database did not keep: `what` names its kind (the
    // kinds and subjects are listed in datastore.h), `why` says why ("full":
    // the disk is full; "unwritable": the library's file or folder cannot
    // be written; "failed": anything else), `subject` the ids it was asked
    // with (empty for a change made outside keepChange). A change that
    // failed because the disk failed to read the library has "disk" as
    // its `why`.
    void changeNotKept(QString what, QString why, QVariantMap subject);
    // A change made through keepChange was committed.
    void changeKept(QString what, QVariantMap subject);
    // The disk failed to read the library while it was open (said once a
    // connection): what was asked for came back empty or not at all.
    void readFailed();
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
    void booksToSyncReady(int userId, QList<int> remoteIds);
    void highlightsToSyncReady(int userId, qlonglong requestId, QJsonArray books);
    void bookUpated(QJsonObject bookLocal);
    void bookFileAdded(QJsonObject book);
    void bookFileNotAdded(QString fileName, QString reason);
    void pendingUploadsReady(int userId, QJsonArray books);
    void readingPositionForBookUpdated(int localBookId, QVariantMap readingPosition);
    void readingPositionForBookDoesNotExist(int localBookId);
    void readingPositionForSyncFound(QJsonObject book, QJsonObject readingPosition);
    void bookChangesForSyncFound(int userId, QJsonObject book, QJsonObject changes);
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
    void highlightsForSyncFound(int localBookId, QHash<int, QJsonObject> highlights,
                                QMap<int, int> idsToRemoveRemotely);
    void highlightReadyForUpdate(int localBookId, int highlightLocalId, int highlightRemoteId,
                                 QJsonObject highlightPartForUpdate);
    void highlightUpdated(int localBookId, HighlightEntry highlight);
    void highlightReadyForRemoval(int localBookId, int localHighlightId, int highlightRemoteId);
    void highlightColorsReady(int userId, QJsonArray colors);
    void bookmarksLoaded(int userId, int localBookId, QJsonArray bookmarks);
    // A load that failed, told apart from a book without bookmarks.
    void bookmarksNotLoaded(int userId, int localBookId);
    void allBookmarksLoaded(int userId, QJsonObject bookmarksByBook);
    // A link folded the user's row of a book into another row of the same
    // book (the one that stays): what is kept for the first is the second's
    // now.
    void bookFolded(int userId, int localBookId, int intoLocalBookId);
    void readerSettingsReady(int userId, QJsonObject pdfSettings, QJsonObject epubReflowableSettings,
                             QJsonObject epubFixedLayoutSettings, QJsonObject comicSettings);

protected:
    // The guard of every query method that callers reach: false, after
    // emitting error("DB is not initialized"), while init has not run.
    bool checkInitialised();

private:
    // Names the cover in the row of localId, which must still name copyPath
    // and lack its cover: made is moved to target first when they differ
    // (and back when the row cannot be written), recorded as made for the
    // row, and the row told with bookUpated.
    bool nameCoverInRow(int userId, int localId, const QString &copyPath, const QString &made,
                        const QString &target, QJsonObject cover);
    // Highlights, reading time, reviews, series and shelves: the operations
    // that must not leave their rows half written run as one transaction.
    // Inside it, a failed step marks the whole work failed, and the answers
    // that name what was written wait for the commit (a rollback drops them).
    bool inTransaction(const std::function<void()> &work, bool undoOnFailure = true);
    void stepFailed();
    void announce(std::function<void()> signal);
    void updateReadingTime(const QList<int> &ids, const QString &statement, const QString &failureText);
    // Hands every book of the user that has a file here to `take`, as its
    // record with the row's columns and reading position merged in.
    void readDownloadedBooks(int userId, const std::function<void(QJsonObject &&)> &take);
    // The rows changed on this connection since it opened; -1 when unknown.
    qint64 totalChanges();
    bool m_batchActive = false;
    bool m_batchFailed = false;
    QList<std::function<void()>> m_batchSignals;

    // Says that the change `what` was not kept, from the failure of its write.
    // Inside keepChange the first one names the change's refusal, said once
    // as the change ends.
    void notKept(const QString &what, const QSqlError &failure);
    void refused(const QString &what, const QString &why);
    // Inside keepChange: the failures so far were handled by the work, and
    // keep nothing the change needs from being kept.
    void failuresHandled();
    // Inside keepChange: whether a step of the change failed so far (the
    // failures stay the change's).
    bool changeFailedSoFar();
    // Inside keepChange: the work committed its rows itself, in a
    // transaction of its own that its files follow. The change is kept:
    // what the reads of its answers meet after it is theirs.
    void changeCommitted();
    struct ChangeUnderWay
    {
        bool active = false;
        bool refused = false;
        QString what;
        QString why;
        QList<QSqlError> earlier = {};
    };
    ChangeUnderWay m_change;
    QString storedToken();

    std::optional<QByteArray> keyBytes(bool createNewKey);
    void dropConnection(bool close);
    bool execStep(QSqlQuery &query, const QString &sql, const QString &failureText, bool emitError);

    QSqlDatabase m_db;
    QString m_storagePath;
    QString m_connectionName;
    bool m_initialised = false;
    bool m_keyUnavailable = false;
    QString m_setAsideFile;
    OpenFailure m_openFailure = OpenFailure::None;
    QString m_openError;
    bool m_openMayPass = false;
    bool m_readFailureSaid = false;
    std::function<void(const char *)> m_startStep;
    QSqlError checkedFile();
    QSqlError writeProbe();
    // The start has read what it needs: from now on a read the disk fails
    // counts at once.
    void startRead();
    bool failOpen(const QString &text, OpenFailure failure);
    bool failOpen(const QSqlError &failure, const QByteArray &key);
    OpenFailure causeOf(const QSqlError &error, const QByteArray &key) const;

    // The records of the last user's books read for a search, kept while
    // nothing has been written on the connection since: every page of a
    // search and every keystroke of a query would otherwise read and parse
    // the whole library again. Only this connection writes the database.
    struct SearchRecords
    {
        int userId = 0;
        qint64 changes = -1;
        std::shared_ptr<const QList<LocalBookRecord>> records;
    };
    SearchRecords m_searchRecords;

    // Book rows that a link folded into another row of the same book while
    // the program runs: the folded row's local id and the row that took its
    // place. What is still on its way for the folded row (a position, a
    // highlight, a bookmark or a review of a reader open on it, the service's
    // answer to one sent for it, an edit, reading time) is kept on that row
    // instead of failing on a book that is gone. `what` names it in the log.
    QHash<int, int> m_foldedBooks;
    int bookInPlaceOf(int localBookId, const char *what) const;
};

// Highlights, reviews, series and shelves: plain functions on their records.
HighlightEntry toHighlightEntry(const QSqlQuery &query);
HighlightEntry highlightEntryFromServer(const QJsonObject &highlight, int localBookId);
// The folder where the quote pictures of area highlights are kept.
QString highlightImagesFolder();
// Deletes the old version's quote picture when the new one no longer uses
// it; only a picture that the program itself kept in highlightImagesFolder.
void removeHighlightImage(const QJsonObject &oldHighlight, const QJsonObject &newHighlight);
// The pending edits of a highlight without those made before the service's
// last change of it.
QJsonObject freshLocalChanges(QJsonObject localChanges, const QJsonObject &serverRecord);
QJsonObject withLocalChanges(QJsonObject record, const QJsonObject &localChanges);
QJsonObject reviewMetadata(const QJsonObject &review);
QJsonArray withoutSeriesEntry(QJsonArray series, int id);
QJsonArray retitledSeries(QJsonArray series, int id, const QString &title);
QJsonArray replacedSeriesEntry(QJsonArray series, int id, const QJsonObject &serverSeries);
// The subject of a change (DataBase::keepChange): the ids it was asked with.
QVariantMap changeSubject(std::initializer_list<std::pair<const char *, QVariant>> ids);

// The database thread: owns the DataBase, runs its jobs one at a time in the
// order they were queued, and relays its answers to the owner's thread.
class DataBaseThread : public QThread
{
    Q_OBJECT
public:
    struct DBJob
    {
        explicit DBJob(int type = 0) : type(type) {}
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
    struct DBJobStoreLocalBooksPath : DBJob
    {
        DBJobStoreLocalBooksPath(int r, int u, QString p, QJsonObject m)
            : DBJob(4), remoteBookId(r), userId(u), localPath(std::move(p)), metadata(std::move(m)) {}
        int remoteBookId;
        int userId;
        QString localPath;
        QJsonObject metadata;
    };
    struct DBJobRemoveLocalBooksPath : DBJob
    {
        DBJobRemoveLocalBooksPath(QJsonObject m, int l, bool d)
            : DBJob(5), metadata(std::move(m)), localBookId(l), deleted(d) {}
        QJsonObject metadata;
        int localBookId;
        bool deleted;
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
    struct DBJobStoreBooksFromSearch : DBJob
    {
        DBJobStoreBooksFromSearch(QJsonArray b, int u, qint64 r)
            : DBJob(8), books(std::move(b)), userId(u), requestId(r) {}
        QJsonArray books;
        int userId;
        qint64 requestId;
    };
    struct DBJobSearchLocalBooks : DBJob
    {
        DBJobSearchLocalBooks(int u, QVariantMap q, int p, qint64 r)
            : DBJob(9), userId(u), query(std::move(q)), page(p), requestId(r) {}
        int userId;
        QVariantMap query;
        int page;
        qint64 requestId;
    };
    struct DBJobRequestLocalFacets : DBJob
    {
        explicit DBJobRequestLocalFacets(int u) : DBJob(10), userId(u) {}
        int userId;
    };
    struct DBJobRequestDownloadedBookIds : DBJob
    {
        explicit DBJobRequestDownloadedBookIds(int u) : DBJob(11), userId(u) {}
        int userId;
    };
    struct DBJobRequestBooksToSync : DBJob
    {
        DBJobRequestBooksToSync(int u, qint64 s) : DBJob(12), userId(u), syncedBefore(s) {}
        int userId;
        qint64 syncedBefore;
    };
    struct DBJobRemoveBooksNotFound : DBJob
    {
        DBJobRemoveBooksNotFound(int u, QList<int> r, QList<int> f)
            : DBJob(13), userId(u), remoteIds(std::move(r)), foundRemoteIds(std::move(f)) {}
        int userId;
        QList<int> remoteIds;
        QList<int> foundRemoteIds;
    };
    struct DBJobRequestReadingPositionForBook : DBJob
    {
        explicit DBJobRequestReadingPositionForBook(int l) : DBJob(14), localBookId(l) {}
        int localBookId;
    };
    struct DBJobStoreReadingPosition : DBJob
    {
        DBJobStoreReadingPosition(int l, int s, QJsonObject p)
            : DBJob(15), localBookId(l), syncStatus(s), readingPosition(std::move(p)) {}
        int localBookId;
        int syncStatus;
        QJsonObject readingPosition;
    };
    struct DBJobStoreHighlightColors : DBJob
    {
        DBJobStoreHighlightColors(int u, QJsonArray c) : DBJob(16), userId(u), colors(std::move(c)) {}
        int userId;
        QJsonArray colors;
    };
    struct DBJobAddNewHighlight : DBJob
    {
        DBJobAddNewHighlight(int l, int s, QJsonObject h)
            : DBJob(17), localBookId(l), syncStatus(s), highlight(std::move(h)) {}
        int localBookId;
        int syncStatus;
        QJsonObject highlight;
    };
    struct DBJobUpdateHighlightEntry : DBJob
    {
        DBJobUpdateHighlightEntry(int l, int h, int s, QJsonObject d)
            : DBJob(18), localBookId(l), localHighlightId(h), syncStatus(s), highlightDelta(std::move(d)) {}
        int localBookId;
        int localHighlightId;
        int syncStatus;
        QJsonObject highlightDelta;
    };
    struct DBJobMarkHighlightLocallyRemoved : DBJob
    {
        DBJobMarkHighlightLocallyRemoved(int l, int h, int s)
            : DBJob(19), localBookId(l), localHighlightId(h), syncStatus(s) {}
        int localBookId;
        int localHighlightId;
        int syncStatus;
    };
    struct DBJobRemoveHighlightEntry : DBJob
    {
        explicit DBJobRemoveHighlightEntry(int h) : DBJob(20), localHighlightId(h) {}
        int localHighlightId;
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
    struct DBJobCall : DBJob
    {
        explicit DBJobCall(std::function<void(DataBase *)> f) : DBJob(25), function(std::move(f)) {}
        std::function<void(DataBase *)> function;
    };

    explicit DataBaseThread(QObject *parent = nullptr);
    ~DataBaseThread() override;

    void setDbPath(const QString &path);
    void startThread();
    // Stops at once: jobs still queued are not run.
    void stopThread();
    // Runs every job queued before this call (the writes of the last moments
    // included), then ends the thread, which closes the database on it.
    // Jobs queued afterwards wait and are not run. Returns once the thread
    // has ended.
    void finishQueuedJobsAndStop();
    void pushJob(std::shared_ptr<DBJob> job);

    // job makers
    void init();
    void pushGlobalSettings(QHash<QString, QVariant> settings);
    void storeCover(const QString &id, const QByteArray &buffer);
    void requestCover(const QString &id);
    void addLocalBookPath(int remoteBookId, int userId, const QString &localPath, const QJsonObject &metadata);
    void removeLocalBookPath(int localBookId, const QJsonObject &metadata, bool deleted);
    void storeUserMetadata(int id, const QString &token, const QJsonObject &metadata);
    void requestUserMetadata(const QString &token);
    void storeBooksFromSearch(const QJsonArray &books, int userId, qint64 requestId);
    void searchLocalBooks(int userId, const QVariantMap &query, int page, qint64 requestId);
    void requestLocalFacets(int userId);
    void requestDownloadedBookIds(int userId);
    void requestBooksToSync(int userId, qint64 syncedBefore);
    void removeBooksNotFound(int userId, const QList<int> &remoteIds, const QList<int> &foundRemoteIds);
    void requestReadingPositionForBook(int localBookId);
    void storeReadingPosition(int localBookId, int syncStatus, const QJsonObject &readingPosition);
    void storeHighlightColors(int userId, const QJsonArray &colors);
    void addNewHighlight(int localBookId, int syncStatus, const QJsonObject &highlight);
    void updateHighlightEntry(int localBookId, int localHighlightId, int syncStatus, const QJsonObject &highlightDelta);
    void markHighlightAsDeleted(int localBookId, int localHighlightId, int syncStatus);
    void removeHighlightEntry(int localHighlightId);
    void requestReaderSettings(int userId);
    void storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings);
    void call(std::function<void(DataBase *)> function);
    // How long the start-up keeps trying a file that is locked, unreadable or
    // damaged before it tells the user (tests shorten it).
    static void setOpenRetryTime(int milliseconds);

signals:
    void error(QString errorName);
    // A change that the database did not keep: `what` names its kind (the
    // kinds and subjects are listed in datastore.h), `why` says why ("full":
    // the disk is full; "unwritable": the library's file or folder cannot
    // be written; "failed": anything else), `subject` the ids it was asked
    // with (empty for a change made outside keepChange). A change that
    // failed because the disk failed to read the library has "disk" as
    // its `why`.
    void changeNotKept(QString what, QString why, QVariantMap subject);
    // A change made through keepChange was committed.
    void changeKept(QString what, QVariantMap subject);
    // The disk failed to read the library while it was open.
    void libraryReadFailed();
    // What the start goes on to do before the library is ready: "opening",
    // "waiting" (another program holds it), "retrying" (the disk failed a
    // read), "checking" (the check of the whole file) or "reading" (its
    // tables and settings).
    void startStep(QString step);
    // A library that its key no longer opens was kept as `keptFile` (its
    // whole path) and a fresh one made in its place.
    void librarySetAside(QString keptFile);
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
    void bookChangesForSyncFound(int userId, QJsonObject book, QJsonObject changes);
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
    // A load that failed, told apart from a book without bookmarks.
    void bookmarksNotLoaded(int userId, int localBookId);
    void allBookmarksLoaded(int userId, QJsonObject bookmarksByBook);
    void bookFolded(int userId, int localBookId, int intoLocalBookId);
    void readerSettingsReady(int userId, QJsonObject pdfSettings, QJsonObject epubReflowableSettings,
                             QJsonObject epubFixedLayoutSettings, QJsonObject comicSettings);

protected:
    void run() override;

private:
    void relaySignals(DataBase *db);
    bool openDatabase(DataBase *db);
    void runJob(DataBase *db, const std::shared_ptr<DBJob> &job);

    QString dbPath;
    std::deque<std::shared_ptr<DBJob>> jobs;
    std::condition_variable jobsCondition;
    std::mutex jobsMutex;
    std::atomic<bool> running{false};
};
