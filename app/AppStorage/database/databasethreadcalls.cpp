// What the database thread is asked from other threads: each call made a
// job on its queue (or a function run on the thread with call()), and the
// signals of its DataBase relayed as the thread's own.
// Takes: the thread's queue (databasethread.cpp). Gives: the DataBaseThread
// calls that forward to DataBase, and relaySignals().

#include "databasebackend.h"

// Waits in the queue until run() has opened the library, so it may be pushed before the thread
// starts. It belongs ahead of the changes: keepChange answers a change that runs while the
// DataBase is not initialised with changeNotKept. If opening fails, the loop ends before any
// queued job runs.
void DataBaseThread::init() { pushJob(std::make_shared<DBJob>(0)); }

// Runs as the change "settings" with an empty subject, so a listener to changeKept or
// changeNotKept has only that name to go by.
void DataBaseThread::pushGlobalSettings(QHash<QString, QVariant> settings)
{
    pushJob(std::make_shared<DBJobSetGlobalSettings>(std::move(settings)));
}

// runJob hands this straight to DataBase, without the keepChange wrapping that the other stores
// here get.
void DataBaseThread::storeCover(const QString &id, const QByteArray &buffer)
{
    pushJob(std::make_shared<DBJobStoreCover>(id, buffer));
}

void DataBaseThread::requestCover(const QString &id) { pushJob(std::make_shared<DBJobRequestCover>(id)); }

// Becomes storeLocalBookPath on the worker, as the change "download". That name is not among those
// keepsFilesBesideItsRows lists, so the rows are held in keepChange's own savepoint.
void DataBaseThread::addLocalBookPath(int remoteBookId, int userId, const QString &localPath,
                                      const QJsonObject &metadata)
{
    pushJob(std::make_shared<DBJobStoreLocalBooksPath>(remoteBookId, userId, localPath, metadata));
}

// The job takes the metadata first, unlike this call. It runs as "book removal", for which
// keepChange opens no savepoint, because the file work must follow the commit of its rows.
void DataBaseThread::removeLocalBookPath(int localBookId, const QJsonObject &metadata, bool deleted)
{
    pushJob(std::make_shared<DBJobRemoveLocalBooksPath>(metadata, localBookId, deleted));
}

// The subject carries the requestId and an operation name. The name tells this change from
// removeBooksNotFound, which also runs as "sync".
void DataBaseThread::storeBooksFromSearch(const QJsonArray &books, int userId, qint64 requestId)
{
    pushJob(std::make_shared<DBJobStoreBooksFromSearch>(books, userId, requestId));
}

void DataBaseThread::searchLocalBooks(int userId, const QVariantMap &query, int page, qint64 requestId)
{
    pushJob(std::make_shared<DBJobSearchLocalBooks>(userId, query, page, requestId));
}

void DataBaseThread::requestLocalFacets(int userId) { pushJob(std::make_shared<DBJobRequestLocalFacets>(userId)); }

void DataBaseThread::requestDownloadedBookIds(int userId)
{
    pushJob(std::make_shared<DBJobRequestDownloadedBookIds>(userId));
}

void DataBaseThread::requestBooksToSync(int userId, qint64 syncedBefore)
{
    pushJob(std::make_shared<DBJobRequestBooksToSync>(userId, syncedBefore));
}

// Both lists have the same type, so swapping them would still compile; the order must stay the
// same here, in the job's constructor and in the DataBase call.
void DataBaseThread::removeBooksNotFound(int userId, const QList<int> &remoteIds, const QList<int> &foundRemoteIds)
{
    pushJob(std::make_shared<DBJobRemoveBooksNotFound>(userId, remoteIds, foundRemoteIds));
}

void DataBaseThread::requestReadingPositionForBook(int localBookId)
{
    pushJob(std::make_shared<DBJobRequestReadingPositionForBook>(localBookId));
}

// The subject names the book and the syncStatus but not the position itself, so a refusal does not
// hand the position back.
void DataBaseThread::storeReadingPosition(int localBookId, int syncStatus, const QJsonObject &readingPosition)
{
    pushJob(std::make_shared<DBJobStoreReadingPosition>(localBookId, syncStatus, readingPosition));
}

void DataBaseThread::storeHighlightColors(int userId, const QJsonArray &colors)
{
    pushJob(std::make_shared<DBJobStoreHighlightColors>(userId, colors));
}

// No local highlight id is passed in, so the subject carries the whole highlight as a map; a
// listener to changeNotKept can tell from it which one was refused.
void DataBaseThread::addNewHighlight(int localBookId, int syncStatus, const QJsonObject &highlight)
{
    pushJob(std::make_shared<DBJobAddNewHighlight>(localBookId, syncStatus, highlight));
}

void DataBaseThread::updateHighlightEntry(int localBookId, int localHighlightId, int syncStatus,
                                          const QJsonObject &highlightDelta)
{
    pushJob(std::make_shared<DBJobUpdateHighlightEntry>(localBookId, localHighlightId, syncStatus, highlightDelta));
}

// Shares the change name "highlight removal" with removeHighlightEntry. Only this one puts
// localBookId in the subject, so a listener must not count on finding it.
void DataBaseThread::markHighlightAsDeleted(int localBookId, int localHighlightId, int syncStatus)
{
    pushJob(std::make_shared<DBJobMarkHighlightLocallyRemoved>(localBookId, localHighlightId, syncStatus));
}

void DataBaseThread::removeHighlightEntry(int localHighlightId)
{
    pushJob(std::make_shared<DBJobRemoveHighlightEntry>(localHighlightId));
}

// Only the id goes into the subject; the token stays out of the changeKept and changeNotKept
// signals.
void DataBaseThread::storeUserMetadata(int id, const QString &token, const QJsonObject &metadata)
{
    pushJob(std::make_shared<DBJobStoreUserMetadata>(id, token, metadata));
}

void DataBaseThread::requestUserMetadata(const QString &token)
{
    pushJob(std::make_shared<DBJobRequestUserMetadata>(token));
}

void DataBaseThread::requestReaderSettings(int userId)
{
    pushJob(std::make_shared<DBJobRequestReaderSettings>(userId));
}

void DataBaseThread::storeReaderSettings(const Utils::ReaderType &readerType, int userId, const QJsonObject &settings)
{
    pushJob(std::make_shared<DBJobStoreReaderSettings>(readerType, userId, settings));
}

// The function runs later, on the worker, or not at all if the thread stops first, so whatever it
// captures by reference must live until then. It must not be empty, and must not keep the DataBase
// pointer, which run() deletes at its end. runJob adds no keepChange here: a function that changes
// the library has to call it itself.
void DataBaseThread::call(std::function<void(DataBase *)> function)
{
    pushJob(std::make_shared<DBJobCall>(std::move(function)));
}

// run() calls this on the worker before opening the library, so errors of the start-up are relayed
// too. The DataBase lives on the worker and this object on the thread that made it, so each signal
// is queued to that thread's event loop and emitted again there, in order. A DataBase signal
// without a line here does not leave through this object.
void DataBaseThread::relaySignals(DataBase *db)
{
    // openDatabase blocks the DataBase's signals during its attempts with the current key, then
    // emits the outcome itself.
    connect(db, &DataBase::error, this, &DataBaseThread::error);
    // An outermost keepChange ends in either this or changeKept; a nested one emits neither. Both
    // come after the work has run, so answers the work emitted arrive before the verdict.
    connect(db, &DataBase::changeNotKept, this, &DataBaseThread::changeNotKept);
    connect(db, &DataBase::readFailed, this, &DataBaseThread::libraryReadFailed);
    connect(db, &DataBase::changeKept, this, &DataBaseThread::changeKept);
    connect(db, &DataBase::settingsReady, this, &DataBaseThread::settingsReady);
    connect(db, &DataBase::coverReady, this, &DataBaseThread::coverReady);
    connect(db, &DataBase::userMetadataError, this, &DataBaseThread::userMetadataError);
    connect(db, &DataBase::userMetadataReady, this, &DataBaseThread::userMetadataReady);
    connect(db, &DataBase::booksFromSearchReady, this, &DataBaseThread::booksFromSearchReady);
    connect(db, &DataBase::localBooksFound, this, &DataBaseThread::localBooksFound);
    connect(db, &DataBase::localGroupsFound, this, &DataBaseThread::localGroupsFound);
    connect(db, &DataBase::localFacetsReady, this, &DataBaseThread::localFacetsReady);
    connect(db, &DataBase::highlightsPageReady, this, &DataBaseThread::highlightsPageReady);
    connect(db, &DataBase::localHighlightColorsReady, this, &DataBaseThread::localHighlightColorsReady);
    connect(db, &DataBase::localHighlightFacetsReady, this, &DataBaseThread::localHighlightFacetsReady);
    connect(db, &DataBase::reviewsPageReady, this, &DataBaseThread::reviewsPageReady);
    connect(db, &DataBase::booksReviewsReady, this, &DataBaseThread::booksReviewsReady);
    connect(db, &DataBase::reviewsToSendReady, this, &DataBaseThread::reviewsToSendReady);
    connect(db, &DataBase::downloadedBookIdsReady, this, &DataBaseThread::downloadedBookIdsReady);
    connect(db, &DataBase::booksToSyncReady, this, &DataBaseThread::booksToSyncReady);
    connect(db, &DataBase::highlightsToSyncReady, this, &DataBaseThread::highlightsToSyncReady);
    // The two names are spelled differently; each must match its own class's declaration.
    connect(db, &DataBase::bookUpated, this, &DataBaseThread::bookUpdated);
    connect(db, &DataBase::bookFileAdded, this, &DataBaseThread::bookFileAdded);
    connect(db, &DataBase::bookFileNotAdded, this, &DataBaseThread::bookFileNotAdded);
    connect(db, &DataBase::pendingUploadsReady, this, &DataBaseThread::pendingUploadsReady);
    connect(db, &DataBase::readingPositionForBookUpdated, this, &DataBaseThread::readingPositionForBookUpdated);
    connect(db, &DataBase::readingPositionForBookDoesNotExist, this, &DataBaseThread::readingPositionForBookDoesNotExist);
    connect(db, &DataBase::readingPositionForSyncFound, this, &DataBaseThread::readingPositionForSyncFound);
    connect(db, &DataBase::bookChangesForSyncFound, this, &DataBaseThread::bookChangesForSyncFound);
    connect(db, &DataBase::localShelvesReady, this, &DataBaseThread::localShelvesReady);
    connect(db, &DataBase::seriesReady, this, &DataBaseThread::seriesReady);
    connect(db, &DataBase::seriesAdded, this, &DataBaseThread::seriesAdded);
    connect(db, &DataBase::seriesForSyncFound, this, &DataBaseThread::seriesForSyncFound);
    connect(db, &DataBase::seriesLinked, this, &DataBaseThread::seriesLinked);
    connect(db, &DataBase::shelvesReady, this, &DataBaseThread::shelvesReady);
    connect(db, &DataBase::shelfAdded, this, &DataBaseThread::shelfAdded);
    connect(db, &DataBase::shelvesForSyncFound, this, &DataBaseThread::shelvesForSyncFound);
    connect(db, &DataBase::readingTimeForSyncFound, this, &DataBaseThread::readingTimeForSyncFound);
    connect(db, &DataBase::highlightsReady, this, &DataBaseThread::highlightsReady);
    connect(db, &DataBase::highlightAddedSuccessfully, this, &DataBaseThread::highlightAddedSuccessfully);
    connect(db, &DataBase::highlightsForSyncFound, this, &DataBaseThread::highlightsForSyncFound);
    connect(db, &DataBase::highlightReadyForUpdate, this, &DataBaseThread::highlightReadyForUpdate);
    connect(db, &DataBase::highlightUpdated, this, &DataBaseThread::highlightUpdated);
    connect(db, &DataBase::highlightReadyForRemoval, this, &DataBaseThread::highlightReadyForRemoval);
    connect(db, &DataBase::highlightColorsReady, this, &DataBaseThread::highlightColorsReady);
    connect(db, &DataBase::bookmarksLoaded, this, &DataBaseThread::bookmarksLoaded);
    connect(db, &DataBase::bookmarksNotLoaded, this, &DataBaseThread::bookmarksNotLoaded);
    connect(db, &DataBase::allBookmarksLoaded, this, &DataBaseThread::allBookmarksLoaded);
    connect(db, &DataBase::bookFolded, this, &DataBaseThread::bookFolded);
    connect(db, &DataBase::readerSettingsReady, this, &DataBaseThread::readerSettingsReady);
}
