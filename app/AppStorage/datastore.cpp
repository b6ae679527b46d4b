/*
 * Gives QML and native code one object through which they read and change the local library.
 * Requests are queued on the database thread, and its signals are passed on, filtered or turned
 * into state such as readiness and notices. Changes run through DataBase::keepChange, so a refused
 * one comes back as changeNotKept and is put into words here. File work runs on two pools first,
 * and its results are then queued like other changes. openDatabase must come before requests can
 * be answered, and closeDatabase finishes pool work before it stops the thread.
 */
#include "datastore.h"

#include <QtCore/QScopedValueRollback>

#include "bookimport.h"
#include "databasebackend.h"
#include "keptpictures.h"
#include "storedpaths.h"

#include <utils/futureresult.h>

#include <QtConcurrent/QtConcurrentRun>
#include <QtCore/QFileInfo>
#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QFuture>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtQml/QJSEngine>
#include <QtQml/QQmlEngine>

#include <utility>

Q_LOGGING_CATEGORY(lcDataStore, "paperloom.datastore")

namespace {

// Guards the function held by providerCheck(), which setProviderDownloadedCheck may replace while
// canReadAloud reads it.
QMutex providerCheckMutex;
DataStore::ProviderDownloadedCheck &providerCheck()
{
    // Built on the first call, so it does not depend on the order in which globals are
    // initialised. Until a check is set it is an empty function, which canReadAloud takes as "not
    // downloaded".
    static DataStore::ProviderDownloadedCheck check;
    return check;
}

QString nowIso()
{
    // In UTC, so stamps made in different time zones, or on both sides of a clock change, still
    // sort by when they happened.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The types that QML and the queued answers carry besides Qt's own. Done once,
// before the store exists, so QML sees the containers as sequences and maps.
void registerValueTypes()
{
    // The names given as text are what string-based lookups use. They must be spelled in Qt's
    // normalised form, so there is no space after the comma in "QHash<int,QJsonObject>".
    qRegisterMetaType<HighlightEntry>("HighlightEntry");
    qRegisterMetaType<QList<HighlightEntry>>("QList<HighlightEntry>");
    qRegisterMetaType<VoiceMetaData>("VoiceMetaData");
    qRegisterMetaType<HighlightChanges>("HighlightChanges");
    qRegisterMetaType<QList<int>>("QList<int>");
    qRegisterMetaType<QList<QUrl>>("QList<QUrl>");
    qRegisterMetaType<QHash<int, QJsonObject>>("QHash<int,QJsonObject>");
    qRegisterMetaType<QMap<int, int>>("QMap<int,int>");
    qRegisterMetaType<Settings *>("Settings*");
    qRegisterMetaType<BookmarkStore *>("BookmarkStore*");
}

// An operation that this build's database does not have yet answers with an
// error instead of silence, so the caller is not left waiting unknowingly.
void missingOperation(DataBase *db, const char *name)
{
    // Runs on the database thread. The error goes out through the DataBase's own signal and so
    // reaches the store's error handler by the same way as a failed query.
    qCWarning(lcDataStore).noquote() << "The local database has no operation" << name;
    emit db->error(QStringLiteral("Not supported operation: %1").arg(QLatin1String(name)));
}

} // namespace

// Runs DataBase::operation with the arguments, or answers that it is missing.
#define DATABASE_RUN(db, operation, ...)                                                                           \
    do {                                                                                                           \
        if constexpr (requires { db->operation(__VA_ARGS__); })                                                    \
            db->operation(__VA_ARGS__);                                                                            \
        else                                                                                                       \
            missingOperation(db, #operation);                                                                      \
    } while (false)

// Queues one call job that runs DataBase::operation with copies of the
// arguments, in the order given. Only for what reads the library: a change
// goes through DATABASE_CHANGE.
#define DATABASE_CALL(operation, ...) m_thread->call([=](auto *db) { DATABASE_RUN(db, operation, __VA_ARGS__); })

// Queues the change `what` of the library, told by the ids of `subject`:
// the operation runs through the one path of every change, which answers
// changeKept or changeNotKept once it has ended (DataBase::keepChange).
#define DATABASE_CHANGE(what, subject, operation, ...)                                                             \
    m_thread->call([=](auto *db) {                                                                                 \
        db->keepChange(QStringLiteral(what), subject, [&] { DATABASE_RUN(db, operation, __VA_ARGS__); });          \
    })

namespace {

// What the service sent or received, kept here: named by the operation.
QVariantMap syncIds(const char *operation, std::initializer_list<std::pair<const char *, QVariant>> values)
{
    // The operation is inserted last, so it would replace a value given under the same key. A call
    // for storeEditedBook with user 7 yields userId 7 and operation "storeEditedBook". The kind
    // "sync" is shared by many operations, and this key is what tells them apart.
    QVariantMap subject = changeSubject(values);
    subject.insert(QStringLiteral("operation"), QLatin1String(operation));
    return subject;
}

QVariantList idList(const QList<int> &values)
{
    // Built one by one so that the result is a real QVariantList. A QList<int> wrapped whole in a
    // QVariant would stay a single value of another type.
    QVariantList list;
    for (int value : values)
        list.append(value);
    return list;
}

} // namespace

// ---------------------------------------------------------------------------
// Pictures the library keeps: highlight images and chosen covers
// (keptpictures.cpp).

namespace {

// The edit as it will be stored: a cover picked on this computer is first
// kept among the library's covers; a cover that cannot be kept leaves the
// edit. Every other key passes unchanged.
QJsonObject preparedEdit(QJsonObject changes)
{
    // An edit without a cover gives an empty object, then an empty string and an empty URL, so it
    // returns unchanged below. A cover with a web address returns unchanged too, because its URL
    // is not a local file.
    const QJsonValue cover = changes.value(QStringLiteral("cover"));
    const QUrl url(cover.toObject().value(QStringLiteral("url")).toString(), QUrl::TolerantMode);
    if (url.isEmpty() || !url.isLocalFile())
        return changes;
    const QJsonObject kept = KeptPictures::keptCover(url.toLocalFile());
    // An empty result means that the picture could not be kept. If the cover was the edit's only
    // key, the edit is now empty and editBook stores nothing.
    if (kept.isEmpty())
        changes.remove(QStringLiteral("cover"));
    else
        changes.insert(QStringLiteral("cover"), kept);
    return changes;
}

} // namespace

QString DataStore::keepHighlightImage(QImage image)
{
    return KeptPictures::keepHighlightImage(image);
}

// ---------------------------------------------------------------------------
// Book files added from this computer (bookimport.cpp).
//
// The import of one file runs on importPool and touches only the file system;
// its result comes back to the GUI thread, which either reports the refusal at
// once or stores the book through the database.

void DataStore::addBookFiles(int userId, QList<QUrl> files)
{
    // The last argument lets the import ask whether the store is closing. The callback queues a
    // database job for a book, which is why finishBooksInProgress has to deliver these callbacks
    // before the thread is stopped.
    BookImport::importBooks(&importPool, this, userId, files, [this, userId](const BookImport::ImportedBook &imported) {
        // A non-empty reason marks a refused file. It has no book to store, so it is answered here
        // and does not reach the database.
        if (!imported.reason.isEmpty()) {
            emit bookFileNotAdded(imported.fileName, imported.reason);
            return;
        }
        // The queued job copies the variables it names. With these three locals it copies just
        // what it uses and holds no reference to `imported`, which is gone when the job runs.
        const QString fileName = imported.fileName;
        const QString path = imported.path;
        const QJsonObject book = imported.book;
        DATABASE_CHANGE("book", changeSubject({{"userId", userId}, {"fileName", fileName}}), addBookFile, userId, fileName,
                        path, book);
    }, [this] { return m_closing; });
}

// The books added here are what the shelf shows of this computer's own. One
// kept without its cover (the disk or the books folder was full as it came,
// or its picture has gone since) has it drawn again from its copy, once a
// run: a book whose file has no cover is not read again and again.
void DataStore::seekMissingCovers(int userId, const QJsonArray &books)
{
    // Late answers can still arrive while finishBooksInProgress delivers results. Starting new
    // drawings then would prolong the closing.
    if (m_closing)
        return;
    for (const QJsonValue &value : books) {
        const QJsonObject book = value.toObject();
        // A record without local_id gives -1 and is skipped below, so an id that is 0 or negative
        // does not enter m_coversSought.
        const int localId = book.value(QStringLiteral("local_id")).toInt(-1);
        const QString path = book.value(QStringLiteral("path")).toString();
        const QString url = book.value(QStringLiteral("cover")).toObject().value(QStringLiteral("url")).toString();
        // A cover from the web is the book's, whether it is here yet or not.
        if (localId < 1 || path.isEmpty() || (!url.isEmpty() && !QUrl(url).isLocalFile())
            || m_coversSought.contains(localId))
            continue;
        // Marked before the drawing starts and not after it. pendingUploadsReady can arrive again
        // while the pool is still busy, and the same book would then be drawn twice.
        m_coversSought.insert(localId);
        const QString digest =
            book.value(QStringLiteral("upload")).toObject().value(QStringLiteral("digest")).toString();
        // (the cover, and whether to look again when the book is next
        // shown: it had its cover after all, or there was no room for it)
        const auto drawn = QtConcurrent::run(&importPool, [book, path, digest, userId]() -> std::pair<QJsonObject, bool> {
            // Drawn only beside a copy the import made.
            const QString added = StoredPaths::cleanAbsolute(DataBase::booksFolder()) + QLatin1Char('/')
                + QString::number(userId) + QStringLiteral("/added");
            // For user 7 the path has to lie in "<books folder>/7/added". A file elsewhere gets no
            // cover, and the false keeps its id in m_coversSought, so it is not tried again in
            // this run.
            if (!StoredPaths::liesIn(path, added))
                return {QJsonObject(), false};
            // The book has its cover after all. The true takes its id out of m_coversSought again,
            // so a cover that disappears later in the run can still be noticed.
            if (!DataBase::lacksItsCover(book))
                return {QJsonObject(), true};
            // Tells a picture that was drawn but could not be written from a file that has no
            // cover. The first is worth another try later; the second is not.
            bool unwritten = false;
            const QJsonObject cover = BookImport::coverOfKeptBook(path, digest, &unwritten);
            return {cover, unwritten};
        });
        // This part changes m_coversSought, which has no lock, so it must run on the store's
        // thread and not in the pool.
        whenFinished(drawn, this, [this, userId, localId, book](const std::pair<QJsonObject, bool> &found) {
            if (found.second)
                m_coversSought.remove(localId);
            if (!found.first.isEmpty())
                DATABASE_CALL(giveShownBookItsCover, userId, book, found.first);
        });
    }
}

void DataStore::editBook(int localBookId, QJsonObject changes)
{
    // Preparing an edit may copy a picture file, so it runs on the pool. The queued change is made
    // only when the prepared edit comes back, and the record therefore does not name a cover that
    // has not been kept yet.
    whenFinished(QtConcurrent::run(&editPool, [changes] { return preparedEdit(changes); }), this,
                 [this, localBookId](const QJsonObject &prepared) {
                     // Nothing is left to store, either because the edit was empty or because its
                     // only key was a cover that could not be kept. No change is queued, so
                     // neither changeKept nor changeNotKept follows.
                     if (prepared.isEmpty())
                         return;
                     DATABASE_CHANGE("book edit", changeSubject({{"localBookId", localBookId}}), editBook, localBookId,
                                     prepared);
                 });
}

// ---------------------------------------------------------------------------
// The object

DataStore::DataStore(QObject *parent)
    : QObject(parent)
    , m_thread(new DataBaseThread(this))
    , m_settings(new Settings(this))
    , m_bookmarks(new BookmarkStore(m_thread, this))
{
    // One book is copied while the covers of others are drawn.
    importPool.setMaxThreadCount(3);
    // With a single thread the edits are prepared in the order they were asked for. With more, a
    // small picture chosen first could be overtaken by, or overtake, another edit of the same
    // book, and the older choice might be stored last.
    editPool.setMaxThreadCount(1);

    // BookmarkStore holds a user id of its own, so it has to be told of each switch, including the
    // switch to the guest's id 0.
    connect(m_settings, &Settings::userIdChanged, this, [this] { m_bookmarks->setUserId(m_settings->userId()); });

    connectDatabaseThread();
    // Fires for settings changed by the user and also for those that onReaderSettingsReady puts in
    // place. storeReaderSettings tells the two apart by m_applyingKeptReaderSettings.
    connect(m_settings, &Settings::readerSettingsChanged, this, &DataStore::storeReaderSettings);
    connect(this, &QObject::destroyed, m_thread, &QObject::deleteLater);
    // Global settings go straight from Settings to the thread. A refusal comes back as
    // changeNotKept with the kind "settings".
    connect(m_settings, &Settings::globalSettingsUpdated, m_thread, &DataBaseThread::pushGlobalSettings);
}

DataStore::~DataStore() = default;

DataStore *DataStore::instance()
{
    // The comma expression runs the registration once, and statics in a function are initialised
    // in the order they are reached. The types are therefore known before the constructor of
    // `store` makes its connections; swapping the two statics would undo that.
    static const bool registered = (registerValueTypes(), true);
    Q_UNUSED(registered);
    // Created by the first caller, and a QObject belongs to the thread that creates it. The first
    // call should come from the GUI thread, because queued answers are delivered to the store's
    // own thread.
    static DataStore store;
    return &store;
}

DataStore *DataStore::create(QQmlEngine *, QJSEngine *)
{
    // Both engine arguments are ignored, so a second engine gets the same object as the first.
    DataStore *store = instance();
    // QML and native code share the one store; no engine may delete it.
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

void DataStore::openDatabase(const QString &path)
{
    // The path has to be in place before the thread runs. init is a queued job like others, so
    // requests queued after this method returns run behind it and find the tables ready.
    m_thread->setDbPath(path);
    m_thread->startThread();
    m_thread->init();
}

void DataStore::finishBooksInProgress()
{
    // A book whose copy is made gets its record, instead of a copy no row
    // names. The pools' answers come back by whenFinished, and the answer
    // to a book's first half starts its second.
    m_closing = true;
    // One turn waits for the workers, delivers their results and then handles calls still posted
    // to this object. A delivered result may start more pool work, so the loop ends only when no
    // worker is busy after a delivery. It blocks the calling thread for as long as the copies
    // take.
    do {
        importPool.waitForDone();
        editPool.waitForDone();
        deliverFinishedResults();
        // Limited to this object and to queued calls, so that input, paint and timer events are
        // not handled in the middle of closing.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    } while (importPool.activeThreadCount() > 0 || editPool.activeThreadCount() > 0);
}

void DataStore::closeDatabase()
{
    // Must come first: the results it delivers queue the jobs that store the books, and the thread
    // below finishes what is queued before it stops. In the other order a copied file would be
    // left without its record.
    finishBooksInProgress();
    m_thread->finishQueuedJobsAndStop();
}

QString DataStore::setAsideLibraryNotice() const
{
    if (m_setAsideLibrary.isEmpty())
        return {};
    const QFileInfo kept(m_setAsideLibrary);
    // Both values go into one arg call, which replaces the markers in a single pass. A file name
    // that contains "%2" therefore stays as it is. For /data/old.db the notice names "old.db" in
    // "/data".
    return tr("Paperloom couldn't open the library on this computer with its key, so it kept that library as “%1” in "
              "%2 and started a new, empty one.")
        .arg(kept.fileName(), kept.absolutePath());
}

QString DataStore::notKeptNotice(const QString &what, const QString &why, const QVariantMap &subject)
{
    // Each kind the library's changes are named by (datastore.h) has its
    // own words; an unknown kind is still said, in general words.
    static const QHash<QString, const char *> changes{
        {QStringLiteral("review"), QT_TR_NOOP("The review couldn't be kept")},
        {QStringLiteral("review removal"), QT_TR_NOOP("The review couldn't be removed")},
        {QStringLiteral("shelf"), QT_TR_NOOP("The shelf couldn't be kept")},
        {QStringLiteral("shelf change"), QT_TR_NOOP("The change to the shelf couldn't be kept")},
        {QStringLiteral("shelf removal"), QT_TR_NOOP("The shelf couldn't be removed")},
        {QStringLiteral("series"), QT_TR_NOOP("The series couldn't be kept")},
        {QStringLiteral("series change"), QT_TR_NOOP("The change to the series couldn't be kept")},
        {QStringLiteral("series removal"), QT_TR_NOOP("The series couldn't be removed")},
        {QStringLiteral("book edit"), QT_TR_NOOP("The change to the book couldn't be kept")},
        {QStringLiteral("book removal"), QT_TR_NOOP("The book couldn't be removed")},
        {QStringLiteral("download"), QT_TR_NOOP("The downloaded book couldn't be kept")},
        {QStringLiteral("upload"), QT_TR_NOOP("The book's upload couldn't be kept")},
        {QStringLiteral("reading position"), QT_TR_NOOP("The place you read to couldn't be kept")},
        {QStringLiteral("reading time"), QT_TR_NOOP("The reading time couldn't be kept")},
        {QStringLiteral("highlight colours"), QT_TR_NOOP("The highlight colours couldn't be kept")},
        {QStringLiteral("sync"), QT_TR_NOOP("What the library received from your account couldn't be kept")},
    };
    // "book" is tested first because its sentence needs the file name from the subject. The table
    // holds untranslated texts, and tr is applied at this point, so the words follow the language
    // in use when the notice is made.
    QString change;
    if (what == QLatin1String("book"))
        change = tr("“%1” couldn't be added").arg(subject.value(QStringLiteral("fileName")).toString());
    else if (changes.contains(what))
        change = tr(changes.value(what));
    else if (what == QLatin1String("highlight"))
        change = tr("The highlight couldn't be kept");
    else if (what == QLatin1String("highlight change"))
        change = tr("The change to the highlight couldn't be kept");
    else if (what == QLatin1String("highlight removal"))
        change = tr("The highlight couldn't be removed");
    else if (what == QLatin1String("bookmark"))
        change = tr("The bookmark couldn't be kept");
    else if (what == QLatin1String("reader settings"))
        change = tr("The reader setting couldn't be kept");
    else if (what == QLatin1String("account"))
        change = tr("The sign-in couldn't be kept on this computer");
    else if (what == QLatin1String("settings"))
        change = tr("The setting couldn't be kept");
    else
        change = tr("The change couldn't be kept");
    // An unknown or empty code falls to the last, general reason, so the sentence is complete in
    // every case.
    QString reason;
    if (why == QLatin1String("full"))
        reason = tr("the disk is full");
    else if (why == QLatin1String("unwritable"))
        reason = tr("the library folder cannot be written");
    else if (why == QLatin1String("disk"))
        reason = tr("the library could not be read from the disk");
    else
        reason = tr("the library could not be written");
    // For "book edit" and "full" this gives "The change to the book couldn't be kept: the disk is
    // full." Using one arg call matters here as well, since `change` may hold a file name with a
    // percent sign and a digit.
    return tr("%1: %2.").arg(change, reason);
}

void DataStore::readFailureTold()
{
    // The early return keeps a second call from emitting the signal for nothing. Clearing the text
    // leaves m_readFailureSaid set, so the notice does not return in this run.
    if (m_readFailureNotice.isEmpty())
        return;
    m_readFailureNotice.clear();
    emit readFailureNoticeChanged();
}

void DataStore::setAsideLibraryTold()
{
    if (m_setAsideLibrary.isEmpty())
        return;
    // Emptying the path is what removes the notice, because setAsideLibraryNotice builds its text
    // from this field on each call.
    m_setAsideLibrary.clear();
    emit setAsideLibraryChanged();
}

void DataStore::setProviderDownloadedCheck(ProviderDownloadedCheck check)
{
    QMutexLocker lock(&providerCheckMutex);
    // Replaces the former check. Passing an empty function takes it away, and canReadAloud then
    // answers false for providers other than "remote".
    providerCheck() = std::move(check);
}

void DataStore::connectDatabaseThread()
{
    // A lambda stands where the store logs, keeps state or filters an answer; the other
    // connections pass the signal on or hand it to a member function. Naming `this` as the
    // receiver ends each connection with the store and runs the handlers on its thread.
    DataBaseThread *t = m_thread;
    connect(t, &DataBaseThread::error, this, [this](const QString &errorName) {
        qCWarning(lcDataStore).noquote() << "Error from DB storage:" << errorName;
        emit error(errorName);
    });
    connect(t, &DataBaseThread::changeNotKept, this,
            [this](const QString &what, const QString &why, const QVariantMap &subject) {
                // Settings refused are read again, and what the library
                // keeps goes back on the screen.
                if (what == QLatin1String("reader settings"))
                    readReaderSettingsBack(subject.value(QStringLiteral("userId")).toInt());
                // Reads the library again because the screen already shows the value that was
                // refused. "reader settings" above is a kind of its own, kept for each user, and
                // needs the user id from the subject.
                if (what == QLatin1String("settings"))
                    readSettingsBack();
                // The codes in `what` and `why` become one translated sentence, which is the text
                // that changeNotKept hands to its listeners.
                const QString notice = notKeptNotice(what, why, subject);
                qCWarning(lcDataStore).noquote() << "Not kept:" << notice;
                // A book added is told with the import's other refusals too.
                if (what == QLatin1String("book"))
                    emit bookFileNotAdded(subject.value(QStringLiteral("fileName")).toString(), why);
                // Sent for a refused book too, after bookFileNotAdded. That first signal carries
                // the bare code, such as "full", while this one carries the sentence, so a
                // listener to both hears of one failure twice.
                emit changeNotKept(what, notice, subject);
            });
    connect(t, &DataBaseThread::changeKept, this, &DataStore::changeKept);
    connect(t, &DataBaseThread::startStep, this, &DataStore::startStepChanged);
    connect(t, &DataBaseThread::libraryReadFailed, this, [this] {
        // Said once a run: every read after it may fail as well.
        if (m_readFailureSaid)
            return;
        // Kept apart from the notice text, which readFailureTold empties. Testing the text in its
        // place would bring the message back at the next failed read.
        m_readFailureSaid = true;
        m_readFailureNotice = tr("The library could not be read from the disk: some of what it holds may be missing "
                                 "here, and changes may not be kept. Check the disk, then start Paperloom again.");
        qCWarning(lcDataStore).noquote() << "The disk failed to read the library";
        emit readFailureNoticeChanged();
    });
    connect(t, &DataBaseThread::librarySetAside, this, [this](const QString &keptFile) {
        qCWarning(lcDataStore).noquote() << "The library could not be opened with its key; it was kept as" << keptFile;
        m_setAsideLibrary = keptFile;
        emit setAsideLibraryChanged();
    });
    connect(t, &DataBaseThread::settingsReady, this, &DataStore::onSettingsReady);
    connect(t, &DataBaseThread::coverReady, this, &DataStore::coverReady);
    connect(t, &DataBaseThread::booksFromSearchReady, this, &DataStore::booksFromSearchReady);
    connect(t, &DataBaseThread::localBooksFound, this, &DataStore::localBooksFound);
    connect(t, &DataBaseThread::localGroupsFound, this, &DataStore::localGroupsFound);
    connect(t, &DataBaseThread::highlightsPageReady, this, &DataStore::highlightsPageReady);
    connect(t, &DataBaseThread::localHighlightColorsReady, this, &DataStore::localHighlightColorsReady);
    connect(t, &DataBaseThread::localHighlightFacetsReady, this, &DataStore::localHighlightFacetsReady);
    connect(t, &DataBaseThread::reviewsPageReady, this, &DataStore::reviewsPageReady);
    connect(t, &DataBaseThread::booksReviewsReady, this, &DataStore::booksReviewsReady);
    connect(t, &DataBaseThread::reviewsToSendReady, this, &DataStore::reviewsToSendReady);
    connect(t, &DataBaseThread::localFacetsReady, this, &DataStore::localFacetsReady);
    connect(t, &DataBaseThread::downloadedBookIdsReady, this, &DataStore::downloadedBookIdsReady);
    connect(t, &DataBaseThread::booksToSyncReady, this, &DataStore::booksToSyncReady);
    connect(t, &DataBaseThread::highlightsToSyncReady, this, &DataStore::highlightsToSyncReady);
    connect(t, &DataBaseThread::bookUpdated, this, &DataStore::bookUpdatedInDb);
    connect(t, &DataBaseThread::bookFileAdded, this, &DataStore::bookFileAdded);
    connect(t, &DataBaseThread::bookFileNotAdded, this, &DataStore::bookFileNotAdded);
    connect(t, &DataBaseThread::pendingUploadsReady, this, &DataStore::pendingUploadsReady);
    // The same signal is connected twice on purpose. Qt calls receivers in the order of
    // connection, so listeners get the books first and the search for missing covers starts
    // afterwards.
    connect(t, &DataBaseThread::pendingUploadsReady, this, &DataStore::seekMissingCovers);
    // The metadata goes out before ready turns true, so code that reacts to readyChanged can rely
    // on having been given it. The error answer below keeps the same order.
    connect(t, &DataBaseThread::userMetadataReady, this, [this](int id, const QString &token, const QJsonObject &metadata) {
        emit userMetadataReady(id, token, metadata);
        setReady(true);
    });
    connect(t, &DataBaseThread::userMetadataError, this, [this] {
        emit userMetadataMissing();
        setReady(true);
    });
    connect(t, &DataBaseThread::readingPositionForBookUpdated, this, &DataStore::readingPositionForBookUpdated);
    connect(t, &DataBaseThread::readingPositionForBookDoesNotExist, this,
            &DataStore::readingPositionForBookDoesNotExist);
    connect(t, &DataBaseThread::readingPositionForSyncFound, this, &DataStore::readingPositionForSyncFound);
    connect(t, &DataBaseThread::bookChangesForSyncFound, this, &DataStore::bookChangesForSyncFound);
    connect(t, &DataBaseThread::localShelvesReady, this, &DataStore::localShelvesReady);
    connect(t, &DataBaseThread::seriesReady, this, &DataStore::seriesReady);
    connect(t, &DataBaseThread::seriesAdded, this, &DataStore::seriesAdded);
    connect(t, &DataBaseThread::seriesForSyncFound, this, &DataStore::seriesForSyncFound);
    connect(t, &DataBaseThread::seriesLinked, this, &DataStore::seriesLinked);
    connect(t, &DataBaseThread::shelvesReady, this, &DataStore::shelvesReady);
    connect(t, &DataBaseThread::shelfAdded, this, &DataStore::shelfAdded);
    connect(t, &DataBaseThread::shelvesForSyncFound, this, &DataStore::shelvesForSyncFound);
    connect(t, &DataBaseThread::readingTimeForSyncFound, this, &DataStore::readingTimeForSyncFound);
    connect(t, &DataBaseThread::highlightsReady, this, &DataStore::highlightsReady);
    connect(t, &DataBaseThread::highlightUpdated, this, &DataStore::highlightUpdated);
    connect(t, &DataBaseThread::highlightReadyForRemoval, this, &DataStore::highlightReadyForRemoval);
    connect(t, &DataBaseThread::highlightReadyForUpdate, this, &DataStore::highlightReadyForUpdate);
    connect(t, &DataBaseThread::highlightsForSyncFound, this,
            [this](int localBookId, const QHash<int, QJsonObject> &forSync, const QMap<int, int> &toRemove) {
                // A highlight that has no row cannot be uploaded: its answer
                // could never be tied back to it.
                if (forSync.contains(0)) {
                    // The answer is shared and const, so the entry is removed from a copy. With
                    // keys 0 and 5, only 5 is passed on.
                    QHash<int, QJsonObject> kept = forSync;
                    kept.remove(0);
                    // With just key 0 and nothing to remove, no signal is sent at all. An answer
                    // that was empty from the beginning has no key 0 and is passed on below.
                    if (kept.isEmpty() && toRemove.isEmpty())
                        return;
                    emit highlightsForSyncFound(localBookId, kept, toRemove);
                    return;
                }
                emit highlightsForSyncFound(localBookId, forSync, toRemove);
            });
    connect(t, &DataBaseThread::highlightAddedSuccessfully, this, [this](int localBookId, const HighlightEntry &highlight) {
        // A highlight the database could not insert has no row: it is a
        // failure, not an addition.
        if (highlight.localId <= 0) {
            const QString text = QStringLiteral("Could not add the highlight");
            qCWarning(lcDataStore).noquote() << "Error from DB storage:" << text;
            emit error(text);
            return;
        }
        emit highlightAddedSuccessfully(localBookId, highlight);
    });
    connect(t, &DataBaseThread::highlightColorsReady, this, &DataStore::highlightColorsReady);
    connect(t, &DataBaseThread::readerSettingsReady, this, &DataStore::onReaderSettingsReady);
}

// Serves two kinds of answer. With a marker in m_settingsTakenBack it is a re-reading after a
// refused write; without one it is the reading at the start, which goes on to the guest session,
// the account check and the sign-in data.
void DataStore::onSettingsReady(const QHash<QString, QVariant> &settings)
{
    // Read again after a write was refused: only put back on the screen,
    // the start's steps were taken long ago. Nothing read (no row, or a
    // read that failed, which the answer does not tell apart) leaves the
    // screen as it is rather than empty it of the sign-in too.
    if (!m_settingsTakenBack.empty()) {
        // Jobs run in the order they were queued, so the oldest marker belongs to this answer. It
        // is taken off before the tests below, because a marker left behind by an early return
        // would be matched with the wrong answer next time.
        const quint64 asked = m_settingsTakenBack.front();
        m_settingsTakenBack.pop_front();
        if (settings.isEmpty())
            return;
        // A setting changed since this reading was asked for went to the
        // library after it: the reading is older than the screen, and put
        // back it would undo that change on the screen (and in the library
        // at the next write). The library is read again behind the change.
        if (asked != m_settings->globalChanges()) {
            // Say the reading was asked for at count 3 and the user then changed a setting, which
            // makes it 4. The answer is dropped and a new reading is asked for at 4. If another
            // marker is still waiting, its reading comes later and passes the same test, so no
            // further one is queued.
            if (m_settingsTakenBack.empty())
                readSettingsBack();
            return;
        }
        m_settings->takeBackGlobalSettings(settings);
        return;
    }
    // Has to come before the lines below, which read guest() and token() from the settings that
    // this call fills in.
    m_settings->setGlobalSettings(settings);
    if (m_settings->guest())
        startGuestSession();
    // The query runs on the database thread, but m_accountUsed and its signal belong to the
    // store's thread. The queued invokeMethod carries the bool back there.
    m_thread->call([this](DataBase *db) {
        const bool used = db->accountUsed();
        QMetaObject::invokeMethod(this, [this, used] { setAccountUsed(used); }, Qt::QueuedConnection);
    });
    // This answer, found or not, is what turns ready on. It is queued behind the account check, so
    // the database does that one first.
    m_thread->requestUserMetadata(m_settings->token());
}

void DataStore::readSettingsBack()
{
    // Queued behind every write handed over so far: the reading is of the
    // library as those writes left it.
    m_settingsTakenBack.push_back(m_settings->globalChanges());
    m_thread->call([](DataBase *db) { db->loadSettings(); });
}

void DataStore::onReaderSettingsReady(int userId, const QJsonObject &pdf, const QJsonObject &epubReflowable,
                                      const QJsonObject &epubFixedLayout, const QJsonObject &comic)
{
    if (!m_settings) {
        qCWarning(lcDataStore).noquote() << "Settings missing ";
        return;
    }
    // Read again after a write was refused, the answer is what the database
    // keeps: it is not written back (it would be refused again, and said
    // twice). Every other answer is written under the settings' user.
    const bool takenBack = !m_readerSettingsTakenBack.empty();
    // An answer without a marker comes from an ordinary request, for example when a user's
    // settings are first loaded, and skips the age test.
    if (takenBack) {
        const quint64 asked = m_readerSettingsTakenBack.front();
        m_readerSettingsTakenBack.pop_front();
        // Older than a reader setting changed since it was asked for (see
        // onSettingsReady): read again behind that change.
        if (asked != m_readerSettingsWritten) {
            // As with the global settings, a reading that is still waiting makes another request
            // needless: it was asked for later and is tested when it arrives.
            if (m_readerSettingsTakenBack.empty())
                readReaderSettingsBack(userId);
            return;
        }
    }
    // Sets the flag for the rest of this method and restores it on leaving. The setters below can
    // emit readerSettingsChanged, which calls storeReaderSettings directly, so the flag must be
    // set before the first of them and hold until the last.
    const QScopedValueRollback applying(m_applyingKeptReaderSettings, takenBack);
    m_settings->setPdfSettings(pdf);
    m_settings->setEpubReflowableSettings(epubReflowable);
    m_settings->setEpubFixedLayoutSettings(epubFixedLayout);
    m_settings->setComicSettings(comic);
}

void DataStore::storeReaderSettings(Utils::ReaderType readerType, int userId, QJsonObject settings)
{
    // Returns before the counter is raised. Counting settings that were merely put back would make
    // a reading still under way look out of date.
    if (m_applyingKeptReaderSettings)
        return;
    // Counts the writes handed over. onReaderSettingsReady compares this number with the one in
    // its marker, so each real change has to raise it, whichever reader it belongs to.
    ++m_readerSettingsWritten;
    m_thread->storeReaderSettings(readerType, userId, settings);
}

void DataStore::readReaderSettingsBack(int userId)
{
    // As readSettingsBack: behind every write handed over so far.
    m_readerSettingsTakenBack.push_back(m_readerSettingsWritten);
    m_thread->requestReaderSettings(userId);
}

void DataStore::setReady(bool value)
{
    // Later metadata answers call this again with true. The test keeps readyChanged to real
    // changes.
    if (m_ready == value)
        return;
    m_ready = value;
    emit readyChanged();
}

void DataStore::setAccountUsed(bool value)
{
    if (m_accountUsed == value)
        return;
    m_accountUsed = value;
    emit accountUsedChanged();
}

// ---------------------------------------------------------------------------
// Accounts, covers and reader settings

void DataStore::requestCover(QString id) { m_thread->requestCover(id); }

void DataStore::storeCover(QString id, QByteArray buffer) { m_thread->storeCover(id, buffer); }

void DataStore::storeUserMetadata(int id, QString token, QJsonObject metadata)
{
    // The subject is handed to listeners of changeKept and changeNotKept. It carries the user id
    // and leaves out the token and the metadata.
    DATABASE_CHANGE("account", changeSubject({{"userId", id}}), storeUserMetadata, id, token, metadata);
}

void DataStore::startGuestSession()
{
    // Id 0 stands for the guest. Setting it first also moves the bookmark store to that id through
    // userIdChanged, before the reader settings of the same id are asked for.
    m_settings->setUserId(0);
    requestReaderSettings(0);
    m_settings->setGuestSession(true);
}

void DataStore::adoptGuestSession(int userId)
{
    // Does nothing for a user who was signed in already, and refuses 0 and negative ids, since 0
    // is the guest itself.
    if (!m_settings->guestSession() || userId <= 0)
        return;
    // Runs in queue order, so readings for this user that are queued later see the library after
    // the guest's data has been taken over.
    DATABASE_CHANGE("account", changeSubject({{"userId", userId}}), adoptGuestData, userId);
    // The presets held by Settings are separate from the database rows and are moved here, from id
    // 0 to the new one.
    m_settings->moveReaderPresets(0, userId);
    m_settings->setGuestSession(false);
    setAccountUsed(true);
}

void DataStore::requestReaderSettings(int userId) { m_thread->requestReaderSettings(userId); }

// ---------------------------------------------------------------------------
// Library books and local search

void DataStore::storeBooksFromSearch(QJsonArray books, int userId, qlonglong requestId)
{
    // The request id travels in the subject, so a caller who waits for booksFromSearchReady can
    // tell from changeNotKept which request has failed.
    DATABASE_CHANGE("sync", syncIds("storeBooksFromSearch", {{"userId", userId}, {"requestId", requestId}}),
                    storeBooksFromSearch, books, userId, requestId);
}

void DataStore::searchLocalBooks(int userId, QVariantMap query, int page, qlonglong requestId)
{
    m_thread->searchLocalBooks(userId, query, page, requestId);
}

void DataStore::requestLocalGroups(int userId, QVariantMap query, qlonglong requestId)
{
    DATABASE_CALL(requestLocalGroups, userId, query, requestId);
}

void DataStore::requestLocalFacets(int userId) { m_thread->requestLocalFacets(userId); }

void DataStore::requestDownloadedBookIds(int userId) { m_thread->requestDownloadedBookIds(userId); }

void DataStore::requestBooksToSync(int userId, qlonglong syncedBefore)
{
    m_thread->requestBooksToSync(userId, syncedBefore);
}

void DataStore::removeBooksNotFound(int userId, QList<int> remoteIds, QList<int> foundRemoteIds)
{
    DATABASE_CHANGE("sync", syncIds("removeBooksNotFound", {{"userId", userId}}), removeBooksNotFound, userId,
                    remoteIds, foundRemoteIds);
}

void DataStore::addLocalBookPath(int remoteBookId, int userId, QString localPath, QJsonObject metadata)
{
    // Named by the service's id and the user, not by a local id: a local id means something to
    // this computer alone, and a download is asked for by the service's.
    DATABASE_CHANGE("download", changeSubject({{"remoteBookId", remoteBookId}, {"userId", userId}}), storeLocalBookPath,
                    remoteBookId, userId, localPath, metadata);
}

void DataStore::removeLocalBookPath(int localBookId, QJsonObject metadata, bool deleted)
{
    // `deleted` is part of the subject, so a listener can tell the two kinds of removal apart
    // although both are called "book removal".
    DATABASE_CHANGE("book removal", changeSubject({{"localBookId", localBookId}, {"deleted", deleted}}), removeLocalBookPath,
                    localBookId, metadata, deleted);
}

// ---------------------------------------------------------------------------
// Uploads and edited books

void DataStore::requestPendingUploads(int userId) { DATABASE_CALL(requestPendingUploads, userId); }

void DataStore::linkUploadedBook(int localBookId, QJsonObject book, QJsonObject sent)
{
    // The linked record also reaches QML through bookUpdatedInDb; the
    // returned copy is not needed here.
    DATABASE_CHANGE("upload", changeSubject({{"localBookId", localBookId}}), linkUploadedBook, localBookId, book, sent);
}

void DataStore::setUploadState(int localBookId, QJsonObject upload)
{
    // Shares the kind "upload" with linkUploadedBook. Both refusals read the same to the user, and
    // their subjects hold the same single key.
    DATABASE_CHANGE("upload", changeSubject({{"localBookId", localBookId}}), setUploadState, localBookId, upload);
}

void DataStore::requestBookChangesForSync(int userId) { DATABASE_CALL(requestBookChangesForSync, userId); }

void DataStore::storeEditedBook(int userId, QJsonObject book, QJsonObject sent)
{
    DATABASE_CHANGE("sync", syncIds("storeEditedBook", {{"userId", userId}}), storeEditedBook, userId, book, sent);
}

void DataStore::dropBookChanges(int localBookId, QJsonObject sent)
{
    DATABASE_CHANGE("sync", syncIds("dropBookChanges", {{"localBookId", localBookId}}), dropBookChanges, localBookId,
                    sent);
}

// ---------------------------------------------------------------------------
// Highlight and review searches, reviews

void DataStore::searchLocalHighlights(int userId, QVariantMap query, int page, qlonglong requestId)
{
    DATABASE_CALL(searchLocalHighlights, userId, query, page, requestId);
}

void DataStore::storeHighlightsFromSearch(int userId, QJsonArray highlights, QVariantMap query, int page, int perPage,
                                          int total, qlonglong requestId)
{
    // Named for what it answers: the page found by the service, with what is
    // kept here of it; it writes nothing.
    DATABASE_CALL(storeHighlightsFromSearch, userId, highlights, query, page, perPage, total, requestId);
}

void DataStore::requestLocalHighlightColors(int userId) { DATABASE_CALL(requestLocalHighlightColors, userId); }

void DataStore::requestLocalHighlightFacets(int userId) { DATABASE_CALL(requestLocalHighlightFacets, userId); }

void DataStore::searchLocalReviews(int userId, QVariantMap query, int page, qlonglong requestId)
{
    DATABASE_CALL(searchLocalReviews, userId, query, page, requestId);
}

void DataStore::storeReviewsFromSearch(int userId, QJsonArray reviews, QVariantMap query, int page, int perPage,
                                       int total, qlonglong requestId)
{
    // Goes through the path for changes, unlike storeHighlightsFromSearch, so a page of reviews
    // that cannot be kept is reported with its request id.
    DATABASE_CHANGE("sync", syncIds("storeReviewsFromSearch", {{"userId", userId}, {"requestId", requestId}}),
                    storeReviewsFromSearch, userId, reviews, query, page, perPage, total, requestId);
}

void DataStore::storeBooksReviews(int userId, QList<int> remoteIds, QJsonArray reviews, qlonglong requestId)
{
    DATABASE_CHANGE("sync", syncIds("storeBooksReviews", {{"userId", userId}, {"requestId", requestId}}),
                    storeBooksReviews, userId, remoteIds, reviews, requestId);
}

void DataStore::requestBookReview(int userId, int localBookId, qlonglong requestId)
{
    DATABASE_CALL(requestBookReview, userId, localBookId, requestId);
}

void DataStore::saveReview(int localBookId, QJsonObject review)
{
    DATABASE_CHANGE("review", changeSubject({{"localBookId", localBookId}}), saveReview, localBookId, review);
}

void DataStore::removeReview(int localBookId, int remoteId)
{
    // Both ids are in the subject because a review may be known to the service, to this computer
    // or to both.
    DATABASE_CHANGE("review removal", changeSubject({{"localBookId", localBookId}, {"remoteId", remoteId}}), removeReview,
                    localBookId, remoteId);
}

void DataStore::requestReviewsToSend(int userId) { DATABASE_CALL(requestReviewsToSend, userId); }

void DataStore::storeSentReview(int localBookId, qlonglong timestamp, QJsonObject review)
{
    DATABASE_CHANGE("sync", syncIds("storeSentReview", {{"localBookId", localBookId}}), storeSentReview, localBookId,
                    timestamp, review);
}

void DataStore::forgetSentReview(int localBookId, qlonglong timestamp)
{
    DATABASE_CHANGE("sync", syncIds("forgetSentReview", {{"localBookId", localBookId}}), forgetSentReview,
                    localBookId, timestamp);
}

// ---------------------------------------------------------------------------
// Shelves and series

void DataStore::requestLocalShelves(int userId) { DATABASE_CALL(requestLocalShelves, userId); }

void DataStore::replaceShelf(int userId, int localShelfId, QJsonObject shelf)
{
    // The shelf is named by localShelfId here but by id in changeShelf, and both are called "shelf
    // change". A listener that wants the shelf has to look for both keys.
    DATABASE_CHANGE("shelf change", changeSubject({{"userId", userId}, {"localShelfId", localShelfId}}), replaceShelf, userId,
                    localShelfId, shelf);
}

void DataStore::requestSeries(int userId) { DATABASE_CALL(requestSeries, userId); }

void DataStore::addSeries(int userId, QString title)
{
    // A new series has no id yet, so the title names it in the subject. The id arrives with
    // seriesAdded.
    DATABASE_CHANGE("series", changeSubject({{"userId", userId}, {"title", title}}), addSeries, userId, title);
}

void DataStore::renameSeries(int userId, int id, QString title)
{
    DATABASE_CHANGE("series change", changeSubject({{"userId", userId}, {"id", id}}), renameSeries, userId, id, title);
}

void DataStore::deleteSeries(int userId, int id)
{
    DATABASE_CHANGE("series removal", changeSubject({{"userId", userId}, {"id", id}}), deleteSeries, userId, id);
}

void DataStore::requestSeriesForSync(int userId) { DATABASE_CALL(requestSeriesForSync, userId); }

void DataStore::storeLibrarySeries(int userId, QJsonArray series, qlonglong askedAt)
{
    DATABASE_CHANGE("sync", syncIds("storeLibrarySeries", {{"userId", userId}}), storeLibrarySeries, userId, series,
                    askedAt);
}

void DataStore::storeCreatedSeries(int userId, int id, QJsonObject series, QString sentTitle)
{
    DATABASE_CHANGE("sync", syncIds("storeCreatedSeries", {{"userId", userId}, {"id", id}}), storeCreatedSeries,
                    userId, id, series, sentTitle);
}

void DataStore::storeRenamedSeries(int userId, QJsonObject series, QString sentTitle)
{
    DATABASE_CHANGE("sync", syncIds("storeRenamedSeries", {{"userId", userId}}), storeRenamedSeries, userId, series,
                    sentTitle);
}

void DataStore::dropSeriesRename(int userId, int id)
{
    DATABASE_CHANGE("sync", syncIds("dropSeriesRename", {{"userId", userId}, {"id", id}}), dropSeriesRename, userId,
                    id);
}

void DataStore::forgetSeries(int userId, int id)
{
    DATABASE_CHANGE("sync", syncIds("forgetSeries", {{"userId", userId}, {"id", id}}), forgetSeries, userId, id);
}

void DataStore::requestShelves(int userId) { DATABASE_CALL(requestShelves, userId); }

void DataStore::addShelf(int userId, QJsonObject shelf)
{
    DATABASE_CHANGE("shelf", changeSubject({{"userId", userId}}), addShelf, userId, shelf);
}

void DataStore::changeShelf(int userId, int id, QJsonObject shelf)
{
    DATABASE_CHANGE("shelf change", changeSubject({{"userId", userId}, {"id", id}}), changeShelf, userId, id, shelf);
}

void DataStore::deleteShelf(int userId, int id)
{
    DATABASE_CHANGE("shelf removal", changeSubject({{"userId", userId}, {"id", id}}), deleteShelf, userId, id);
}

void DataStore::requestShelvesForSync(int userId) { DATABASE_CALL(requestShelvesForSync, userId); }

void DataStore::storeLibraryShelves(int userId, QJsonArray shelves, qlonglong askedAt)
{
    DATABASE_CHANGE("sync", syncIds("storeLibraryShelves", {{"userId", userId}}), storeLibraryShelves, userId,
                    shelves, askedAt);
}

void DataStore::storeSavedShelf(int userId, int localId, QJsonObject shelf, QJsonObject sent)
{
    DATABASE_CHANGE("sync", syncIds("storeSavedShelf", {{"userId", userId}, {"localId", localId}}), storeSavedShelf,
                    userId, localId, shelf, sent);
}

void DataStore::dropShelfChange(int userId, int localId)
{
    DATABASE_CHANGE("sync", syncIds("dropShelfChange", {{"userId", userId}, {"localId", localId}}), dropShelfChange,
                    userId, localId);
}

void DataStore::forgetShelf(int userId, int localId)
{
    DATABASE_CHANGE("sync", syncIds("forgetShelf", {{"userId", userId}, {"localId", localId}}), forgetShelf, userId,
                    localId);
}

// ---------------------------------------------------------------------------
// Reading positions and reading time

void DataStore::requestReadingPositionForBook(int localBookId, int userId)
{
    // A book's local id names it across users.
    Q_UNUSED(userId);
    m_thread->requestReadingPositionForBook(localBookId);
}

void DataStore::requestReadingPositionsForSync(int userId) { DATABASE_CALL(requestReadingPositionsForSync, userId); }

void DataStore::storeReadingPosition(int localBookId, int syncStatus, QJsonObject readingPosition)
{
    // The status decides more than a column: DataBase::storeReadingPosition deletes the row again
    // when it is 0 and the book has no file here. An older position than the stored one is skipped
    // there without an error signal.
    DATABASE_CHANGE("reading position", changeSubject({{"localBookId", localBookId}, {"syncStatus", syncStatus}}),
                    storeReadingPosition, localBookId, syncStatus, readingPosition);
}

void DataStore::addReadingTime(int userId, QJsonObject record)
{
    DATABASE_CHANGE("reading time", changeSubject({{"userId", userId}}), addReadingTime, userId, record);
}

void DataStore::requestReadingTimeForSync(int userId) { DATABASE_CALL(requestReadingTimeForSync, userId); }

void DataStore::removeReadingTime(QList<int> records)
{
    // The subject gets the ids as a QVariantList, which listeners can read, while the operation
    // gets the original QList<int>.
    DATABASE_CHANGE("sync", syncIds("removeReadingTime", {{"ids", idList(records)}}), removeReadingTime, records);
}

void DataStore::markReadingTimeOffline(QList<int> records)
{
    DATABASE_CHANGE("sync", syncIds("markReadingTimeOffline", {{"ids", idList(records)}}), markReadingTimeOffline,
                    records);
}

// ---------------------------------------------------------------------------
// Highlights and highlight colours

void DataStore::requestHighlights(int localBookId) { DATABASE_CALL(requestHighlights, localBookId); }

void DataStore::requestHighlightsToSync(int userId, QList<int> remoteIds, qlonglong requestId, bool pendingOnly)
{
    DATABASE_CALL(requestHighlightsToSync, userId, remoteIds, requestId, pendingOnly);
}

void DataStore::storeHighlightChanges(int userId, QList<int> remoteIds, QString since, HighlightChanges changes,
                                      QString nextSince)
{
    // Taken out so that the queued job copies just this array and not the whole HighlightChanges
    // value.
    const QJsonArray changed = changes.changes;
    DATABASE_CHANGE("sync", syncIds("storeHighlightChanges", {{"userId", userId}}), storeHighlightChanges, userId,
                    remoteIds, since, changed, nextSince);
}

void DataStore::storeUpdatedHighlight(int localHighlightId, int syncStatus, QJsonObject highlight, QJsonObject sent)
{
    DATABASE_CHANGE("sync", syncIds("storeUpdatedHighlight", {{"localHighlightId", localHighlightId}}),
                    storeUpdatedHighlight, localHighlightId, syncStatus, highlight, sent);
}

void DataStore::dropHighlightEdit(int localHighlightId, QJsonObject sent)
{
    DATABASE_CHANGE("sync", syncIds("dropHighlightEdit", {{"localHighlightId", localHighlightId}}),
                    dropHighlightEdit, localHighlightId, sent);
}

void DataStore::addNewHighlight(int localBookId, int syncStatus, QJsonObject highlight)
{
    // The highlight has no row id yet, so its full content goes into the subject. If it is
    // refused, a listener to changeNotKept still has what the reader marked.
    const QVariantMap subject =
        changeSubject({{"localBookId", localBookId}, {"syncStatus", syncStatus}, {"highlight", highlight.toVariantMap()}});
    // Prepared on the caller's thread because it reads m_settings. The job below only runs the
    // finished function.
    const std::function<void(DataBase *)> colorUsed = colorUsedWrite(highlight);
    m_thread->call([=](DataBase *db) {
        // Written without DATABASE_CHANGE because the result is needed: keepChange answers whether
        // the highlight was kept, and the colour is stored only if it was.
        if (db->keepChange(QStringLiteral("highlight"), subject,
                           [&] { db->addNewHighlight(localBookId, syncStatus, highlight); }))
            colorUsed(db);
    });
}

void DataStore::updateHighlightEntry(int localBookId, int localHighlightId, int syncStatus, QJsonObject highlightDelta)
{
    const QVariantMap subject = changeSubject({{"localBookId", localBookId}, {"localHighlightId", localHighlightId}});
    // A change that does not touch the colour, such as one to the note alone, yields a function
    // that does nothing, and the colour list stays as it is.
    const std::function<void(DataBase *)> colorUsed = colorUsedWrite(highlightDelta);
    m_thread->call([=](DataBase *db) {
        if (db->keepChange(QStringLiteral("highlight change"), subject, [&] {
                db->updateHighlightEntry(localBookId, localHighlightId, syncStatus, highlightDelta);
            }))
            colorUsed(db);
    });
}

// The colour just used moves to the front of the user's colour list, once
// the highlight itself has been kept: a highlight refused is said once, not
// once more for its colour.
std::function<void(DataBase *)> DataStore::colorUsedWrite(const QJsonObject &highlight) const
{
    // Works for a whole highlight and for a partial change alike: a missing key reads as an empty
    // string and counts as no colour used.
    const QString color = highlight.value(QStringLiteral("color")).toString();
    // Answers a function that does nothing and not an empty std::function, since calling an empty
    // one throws and both callers call it without a test.
    if (color.isEmpty())
        return [](DataBase *) {};
    // Read now and copied into the job, because the user may have changed by the time the job
    // runs.
    const int userId = m_settings->userId();
    // used_at is the moment of the request, not of the write, so colours used in quick succession
    // keep their order even when the queue is slow.
    const QJsonArray used{QJsonObject{{QStringLiteral("color"), color}, {QStringLiteral("used_at"), nowIso()}}};
    // Captures values and no `this`, as it runs on the database thread. It is a change of its own
    // with its own answer: a colour that cannot be kept does not undo the highlight stored before
    // it.
    return [userId, used](DataBase *db) {
        db->keepChange(QStringLiteral("highlight colours"), changeSubject({{"userId", userId}}),
                       [&] { db->storeHighlightColors(userId, used); });
    };
}

void DataStore::markHighlightEntryLocallyRemoved(int localBookId, int localHighlightId, int syncStatus)
{
    // Shares its kind with removeHighlightEntry, but the subject here also names the book. A
    // listener cannot expect localBookId in each "highlight removal".
    DATABASE_CHANGE("highlight removal", changeSubject({{"localBookId", localBookId}, {"localHighlightId", localHighlightId}}),
                    markHighlightAsDeleted, localBookId, localHighlightId, syncStatus);
}

void DataStore::removeHighlightEntry(int localHighlightId)
{
    DATABASE_CHANGE("highlight removal", changeSubject({{"localHighlightId", localHighlightId}}), removeHighlightEntry,
                    localHighlightId);
}

void DataStore::storeHighlightColors(int userId, QJsonArray colors)
{
    DATABASE_CHANGE("highlight colours", changeSubject({{"userId", userId}}), storeHighlightColors, userId, colors);
}

// ---------------------------------------------------------------------------
// Reading aloud

namespace {

// The first voice of the list that speaks the language, else the first
// English one (as English), else none.
std::pair<QString, QString> firstVoiceSpeakingLanguage(const QJsonArray &voices, const QString &code)
{
    // Stays a pair of empty strings when no voice fits and none speaks English, or when the list
    // is empty.
    std::pair<QString, QString> fallback;
    bool haveFallback = false;
    for (const QJsonValue &value : voices) {
        const QJsonObject voice = value.toObject();
        const QString lang = voice.value(QStringLiteral("lang")).toString();
        QStringList langs;
        for (const QJsonValue &l : voice.value(QStringLiteral("langs")).toArray())
            langs << l.toString();
        const QString identifier = voice.value(QStringLiteral("identifier")).toString();
        // Returns at once, so the first matching voice in list order wins, even over an English
        // one met earlier. Say voice a speaks English and voice b German: asked for "de" the
        // answer is ("de", b), and asked for "fr" it is ("en", a).
        if (Utils::voiceSpeaksLanguageCpp(lang, langs, code))
            return {code, identifier};
        // The flag keeps the first English voice. Testing the identifier for emptiness would not
        // do, since a voice without one would be replaced by a later voice.
        if (!haveFallback && Utils::voiceSpeaksLanguageCpp(lang, langs, QStringLiteral("en"))) {
            fallback = {QStringLiteral("en"), identifier};
            haveFallback = true;
        }
    }
    return fallback;
}

} // namespace

VoiceMetaData DataStore::calculateVoiceParameters(QJsonArray availableVoices, QString languageCode) const
{
    // A voice chosen by the user for this language is taken as it is and is not looked up in
    // availableVoices. The list matters only when there is no choice.
    QString voice = m_settings->ttsVoiceIdentifierForLanguage(languageCode);
    QString provider = m_settings->ttsProviderNameForLanguage(languageCode);
    if (voice.isEmpty()) {
        const auto [code, identifier] = firstVoiceSpeakingLanguage(availableVoices, languageCode);
        // The language can change here: to "en" when only an English voice was found, or to an
        // empty string when there is none. Callers should use the code in the result and not the
        // one they passed.
        languageCode = code;
        voice = identifier;
        // The stored provider belongs to a chosen voice, and there is none. Cleared, it becomes
        // "remote" below if a voice was found in the list.
        provider.clear();
    }
    // With no voice at all the provider stays empty, and canReadAloud then answers false for the
    // result.
    if (provider.isEmpty() && !voice.isEmpty())
        provider = QStringLiteral("remote");
    VoiceMetaData result;
    result.voice = voice;
    result.languageCode = languageCode;
    result.providerName = provider;
    result.speed = m_settings->ttsSpeed();
    return result;
}

bool DataStore::canReadAloud(VoiceMetaData voice) const
{
    // Covers the result of calculateVoiceParameters when no voice was found, where both fields are
    // empty.
    if (voice.voice.isEmpty() || voice.providerName.isEmpty())
        return false;
    // A remote voice needs no files on this computer, so the check for downloaded providers is not
    // asked.
    if (voice.providerName == QLatin1String("remote"))
        return true;
    ProviderDownloadedCheck check;
    {
        QMutexLocker lock(&providerCheckMutex);
        // Copied under the lock and called after it is released. A slow check then does not block
        // setProviderDownloadedCheck, and a check that sets a new one does not lock the same mutex
        // twice.
        check = providerCheck();
    }
    // The first half guards against an empty function, which would throw when called; without a
    // check, a provider other than "remote" counts as not downloaded.
    return check && check(voice.providerName);
}
