// The database thread: started and stopped, its queue of jobs run one
// batch after another on the one DataBase it owns, the library opened at
// its start (tried again while it is locked or unreadable, migrated or set
// aside only for a wrong key) and each job handed to its DataBase call; a
// job that changes the library runs through DataBase::keepChange, the one
// path of changes.
// The calls that make the jobs, and the signals relayed from DataBase, are
// in databasethreadcalls.cpp.
// Takes: the library's folder (setDbPath). Gives: startThread(),
// stopThread(), finishQueuedJobsAndStop(), pushJob(), setOpenRetryTime(),
// and the error signals of opening.

#include "databasebackend.h"
#include "exitorder.h"

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QScopeGuard>
#include <QtCore/QSignalBlocker>

#include <algorithm>
#include <atomic>
#include <chrono>

DataBaseThread::DataBaseThread(QObject *parent)
    : QThread(parent)
{
    // The argument types of the relayed signals need no registration here:
    // the meta-object carries them and queued delivery registers each on its
    // first use.
    setObjectName(QStringLiteral("DataBaseThreadedStorage"));
}

DataBaseThread::~DataBaseThread()
{
    stopThread();
}

void DataBaseThread::setDbPath(const QString &path)
{
    dbPath = path;
}

void DataBaseThread::startThread()
{
    running = true;
    start(QThread::InheritPriority);
}

void DataBaseThread::stopThread()
{
    qDebug() << "Stopping DB thread";
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        running = false;
    }
    jobsCondition.notify_all();
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void DataBaseThread::finishQueuedJobsAndStop()
{
    qDebug() << "Finishing the DB thread's jobs";
    // The last job ends the loop: what was queued before it runs first, in
    // order. A thread that never started or stopped already has nothing to
    // run them, and the wait returns at once.
    call([this](DataBase *) {
        std::lock_guard<std::mutex> lock(jobsMutex);
        running = false;
    });
    wait(QDeadlineTimer(QDeadlineTimer::Forever));
}

void DataBaseThread::pushJob(std::shared_ptr<DBJob> job)
{
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        jobs.push_back(std::move(job));
    }
    jobsCondition.notify_all();
}

namespace {

std::atomic<int> openRetryMilliseconds{30000};
// A disk that failed a read is given a moment more, not the patience a lock
// gets: a disk that fails every read must be said within seconds.
constexpr int ReadRetryMilliseconds = 2000;

// What the user reads when the library is left alone; the detail is SQLite's.
QString plainOpenFailure(DataBase::OpenFailure failure, const QString &detail)
{
    switch (failure) {
    case DataBase::OpenFailure::Busy:
        return QStringLiteral("The library is in use by another program (%1). Nothing was changed: close the other "
                              "program and start again.").arg(detail);
    case DataBase::OpenFailure::Unreadable:
        return QStringLiteral("The library file cannot be read or written (%1). Nothing was changed: check the file "
                              "and its folder, then start again.").arg(detail);
    case DataBase::OpenFailure::DiskFailing:
        return QStringLiteral("The library file could not be read from the disk (%1). Nothing was changed: check "
                              "the disk, then start again.").arg(detail);
    case DataBase::OpenFailure::Damaged:
        return QStringLiteral("The library file is damaged (%1). It was left as it is, with its key.").arg(detail);
    default:
        return detail;
    }
}

} // namespace

void DataBaseThread::setOpenRetryTime(int milliseconds)
{
    openRetryMilliseconds = std::max(0, milliseconds);
}

// Opens the file with the current key. Only when SQLCipher says that no key
// it knows opens the file does the start-up go on to the legacy key and then
// to a backup and a fresh file. A file that is locked, unreadable or damaged
// is tried again for a while and then reported, left as it is with its key.
bool DataBaseThread::openDatabase(DataBase *db)
{
    using Failure = DataBase::OpenFailure;
    // A lock or a failing read may pass; a file found damaged, read-only or
    // in a folder that cannot be written is said at once.
    QElapsedTimer clock;
    const auto tryAgain = [db, &clock](Failure failure) {
        const int patience = failure == Failure::DiskFailing
            ? std::min(ReadRetryMilliseconds, openRetryMilliseconds.load())
            : openRetryMilliseconds.load();
        return failure != Failure::None && db->openFailureMayPass() && clock.elapsed() < patience;
    };
    clock.start();
    bool connected = false;
    db->setStartSteps([this](const char *step) { emit startStep(QString::fromLatin1(step)); });
    const auto stepsSaid = qScopeGuard([db] { db->setStartSteps({}); });
    emit startStep(QStringLiteral("opening"));
    {
        // The attempts stay quiet: the owner hears how the start-up ends.
        const QSignalBlocker quiet(db);
        connected = db->createConnection(false);
        while (!connected && tryAgain(db->openFailure())) {
            emit startStep(db->openFailure() == Failure::Busy ? QStringLiteral("waiting") : QStringLiteral("retrying"));
            std::unique_lock<std::mutex> lock(jobsMutex);
            if (jobsCondition.wait_for(lock, std::chrono::milliseconds(500), [this] { return !running; }))
                break;
            lock.unlock();
            connected = db->createConnection(false);
        }
    }
    if (connected)
        return true;
    if (db->openFailure() != Failure::WrongKey) {
        qWarning().noquote() << "The database was left as it is:" << db->openError();
        emit error(plainOpenFailure(db->openFailure(), db->openError()));
        return false;
    }
    emit error(db->openError());
    qDebug() << "Current key failed — attempting legacy key migration";
    if (db->tryMigrateFrom_1_2_1())
        return true;
    if (db->keyUnavailable())
        return false;
    if (db->openFailure() != Failure::WrongKey) {
        emit error(plainOpenFailure(db->openFailure(), db->openError()));
        return false;
    }
    qDebug() << "Migration failed. Backing up and creating a fresh database";
    const bool fresh = db->backupFileAndReconnect();
    if (fresh && !db->setAsideFile().isEmpty())
        emit librarySetAside(db->setAsideFile());
    return fresh;
}

void DataBaseThread::run()
{
    QString path;
    {
        std::lock_guard<std::mutex> lock(jobsMutex);
        path = dbPath;
    }
    auto *db = new DataBase(path);
    relaySignals(db);

    if (!openDatabase(db)) {
        qWarning() << "Failed to create DB connection";
        // Emitted here, on the worker: receivers on the owner's thread get it
        // queued behind the relayed errors of the attempts.
        emit error(QStringLiteral("Failed to create DB connection"));
        std::lock_guard<std::mutex> lock(jobsMutex);
        running = false;
    }
    // Should the program be ended by exit() while the thread runs, what was
    // queued is written and the connection closed before the SQL module's
    // statics, made as it was opened, go.
    const ExitOrder::StoppedBeforeStaticsGo stoppedAtExit([this] { finishQueuedJobsAndStop(); });

    for (;;) {
        std::deque<std::shared_ptr<DBJob>> batch;
        {
            std::unique_lock<std::mutex> lock(jobsMutex);
            jobsCondition.wait(lock, [this] { return !jobs.empty() || !running; });
            if (!running)
                break;
            batch.swap(jobs);
        }
        while (!batch.empty()) {
            std::shared_ptr<DBJob> job = std::move(batch.front());
            batch.pop_front();
            runJob(db, job);
        }
    }
    qDebug() << "DB thread finished";
    delete db;
}

namespace {

// The record of a job, from the code its constructor set.
template<typename Record>
const Record &as(const std::shared_ptr<DataBaseThread::DBJob> &job)
{
    return *std::static_pointer_cast<Record>(job);
}

} // namespace

void DataBaseThread::runJob(DataBase *db, const std::shared_ptr<DBJob> &job)
{
    if (!job) {
        qWarning() << "Job is null";
        return;
    }
    switch (job->type) {
    case 0:
        if (!db->isInitialised())
            emit startStep(QStringLiteral("reading"));
        db->init();
        return;
    case 1:
        db->keepChange(QStringLiteral("settings"), {},
                       [&] { db->saveGlobalSettings(as<DBJobSetGlobalSettings>(job).settings); });
        return;
    case 2: {
        const auto &j = as<DBJobStoreCover>(job);
        db->storeCover(j.id, j.buffer);
        return;
    }
    case 3:
        db->requestCover(as<DBJobRequestCover>(job).id);
        return;
    case 6: {
        const auto &j = as<DBJobStoreUserMetadata>(job);
        db->keepChange(QStringLiteral("account"), changeSubject({{"userId", j.id}}),
                       [&] { db->storeUserMetadata(j.id, j.token, j.metadata); });
        return;
    }
    case 7:
        db->requestUserMetadata(as<DBJobRequestUserMetadata>(job).token);
        return;
    case 4: {
        const auto &j = as<DBJobStoreLocalBooksPath>(job);
        db->keepChange(QStringLiteral("download"),
                       changeSubject({{"remoteBookId", j.remoteBookId}, {"userId", j.userId}}),
                       [&] { db->storeLocalBookPath(j.remoteBookId, j.userId, j.localPath, j.metadata); });
        return;
    }
    case 5: {
        const auto &j = as<DBJobRemoveLocalBooksPath>(job);
        db->keepChange(QStringLiteral("book removal"),
                       changeSubject({{"localBookId", j.localBookId}, {"deleted", j.deleted}}),
                       [&] { db->removeLocalBookPath(j.localBookId, j.metadata, j.deleted); });
        return;
    }
    case 8: {
        const auto &j = as<DBJobStoreBooksFromSearch>(job);
        db->keepChange(QStringLiteral("sync"),
                       changeSubject({{"operation", "storeBooksFromSearch"}, {"userId", j.userId},
                                      {"requestId", j.requestId}}),
                       [&] { db->storeBooksFromSearch(j.books, j.userId, j.requestId); });
        return;
    }
    case 9: {
        const auto &j = as<DBJobSearchLocalBooks>(job);
        db->searchLocalBooks(j.userId, j.query, j.page, j.requestId);
        return;
    }
    case 10:
        db->requestLocalFacets(as<DBJobRequestLocalFacets>(job).userId);
        return;
    case 11:
        db->requestDownloadedBookIds(as<DBJobRequestDownloadedBookIds>(job).userId);
        return;
    case 12: {
        const auto &j = as<DBJobRequestBooksToSync>(job);
        db->requestBooksToSync(j.userId, j.syncedBefore);
        return;
    }
    case 13: {
        const auto &j = as<DBJobRemoveBooksNotFound>(job);
        db->keepChange(QStringLiteral("sync"),
                       changeSubject({{"operation", "removeBooksNotFound"}, {"userId", j.userId}}),
                       [&] { db->removeBooksNotFound(j.userId, j.remoteIds, j.foundRemoteIds); });
        return;
    }
    case 14:
        db->requestReadingPositionForBook(as<DBJobRequestReadingPositionForBook>(job).localBookId);
        return;
    case 15: {
        const auto &j = as<DBJobStoreReadingPosition>(job);
        db->keepChange(QStringLiteral("reading position"),
                       changeSubject({{"localBookId", j.localBookId}, {"syncStatus", j.syncStatus}}),
                       [&] { db->storeReadingPosition(j.localBookId, j.syncStatus, j.readingPosition); });
        return;
    }
    case 16: {
        const auto &j = as<DBJobStoreHighlightColors>(job);
        db->keepChange(QStringLiteral("highlight colours"), changeSubject({{"userId", j.userId}}),
                       [&] { db->storeHighlightColors(j.userId, j.colors); });
        return;
    }
    case 17: {
        const auto &j = as<DBJobAddNewHighlight>(job);
        db->keepChange(QStringLiteral("highlight"),
                       changeSubject({{"localBookId", j.localBookId}, {"syncStatus", j.syncStatus},
                                      {"highlight", j.highlight.toVariantMap()}}),
                       [&] { db->addNewHighlight(j.localBookId, j.syncStatus, j.highlight); });
        return;
    }
    case 18: {
        const auto &j = as<DBJobUpdateHighlightEntry>(job);
        db->keepChange(QStringLiteral("highlight change"),
                       changeSubject({{"localBookId", j.localBookId}, {"localHighlightId", j.localHighlightId}}),
                       [&] {
                           db->updateHighlightEntry(j.localBookId, j.localHighlightId, j.syncStatus,
                                                    j.highlightDelta);
                       });
        return;
    }
    case 19: {
        const auto &j = as<DBJobMarkHighlightLocallyRemoved>(job);
        db->keepChange(QStringLiteral("highlight removal"),
                       changeSubject({{"localBookId", j.localBookId}, {"localHighlightId", j.localHighlightId}}),
                       [&] { db->markHighlightAsDeleted(j.localBookId, j.localHighlightId, j.syncStatus); });
        return;
    }
    case 20: {
        const int localHighlightId = as<DBJobRemoveHighlightEntry>(job).localHighlightId;
        db->keepChange(QStringLiteral("highlight removal"), changeSubject({{"localHighlightId", localHighlightId}}),
                       [&] { db->removeHighlightEntry(localHighlightId); });
        return;
    }
    case 23:
        db->requestReaderSettings(as<DBJobRequestReaderSettings>(job).userId);
        return;
    case 24: {
        const auto &j = as<DBJobStoreReaderSettings>(job);
        // A refusal is told; the store reads the kept settings back.
        db->keepChange(QStringLiteral("reader settings"),
                       changeSubject({{"userId", j.userId}, {"readerType", int(j.readerType)}}),
                       [&] { db->storeReaderSettings(j.readerType, j.userId, j.settings); });
        return;
    }
    case 25:
        as<DBJobCall>(job).function(db);
        return;
    default:
        qWarning().noquote() << "Not supported operation type: " + QString::number(job->type);
        return;
    }
}
