#pragma once

#include "bookmarkstore.h"
#include "highlightentry.h"
#include "highlightchanges.h"
#include "settings.h"
#include "voicemetadata.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QThreadPool>
#include <QtCore/QUrl>
#include <QtCore/QVariantMap>
#include <QtGui/QImage>
#include <QtQml/qqml.h>

#include <deque>
#include <functional>

class DataBase;
class DataBaseThread;
class QJSEngine;
class QQmlEngine;

// The one door of the local library for QML and native code. Every request is
// copied into a job for the database thread and returns at once; the answer
// comes back later as one of this object's signals, on the GUI thread, in the
// order the jobs ran. The store owns the database thread, the settings and the
// two one-thread pools that import book files and prepare edited books.
class DataStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged FINAL)
    Q_PROPERTY(Settings *settings READ settings CONSTANT FINAL)
    Q_PROPERTY(BookmarkStore *bookmarks READ bookmarks CONSTANT FINAL)
    Q_PROPERTY(bool accountUsed READ accountUsed NOTIFY accountUsedChanged FINAL)
    // The whole path of the copy that a library its key no longer opened
    // was kept under at this start, a fresh one made in its place; empty
    // when that did not happen or once the user was told.
    Q_PROPERTY(QString setAsideLibrary READ setAsideLibrary NOTIFY setAsideLibraryChanged FINAL)
    // The sentence that tells the user of it, with the kept file's name and
    // folder; empty as the path is.
    Q_PROPERTY(QString setAsideLibraryNotice READ setAsideLibraryNotice NOTIFY setAsideLibraryChanged FINAL)
    // The sentence that tells the user the disk failed to read the library
    // while it was open; said once a run, empty until then and once told.
    Q_PROPERTY(QString readFailureNotice READ readFailureNotice NOTIFY readFailureNoticeChanged FINAL)

public:
    ~DataStore() override;

    static DataStore *instance();
    static DataStore *create(QQmlEngine *, QJSEngine *);

    // Gives the database its folder, starts its thread and queues its opening;
    // the program's start-up calls it once.
    void openDatabase(const QString &path);
    // Finishes the books being added and the edits being prepared, their
    // records queued for the database; files not begun yet are left where
    // they are, and no more are begun. The program calls it as its window
    // goes, while the PDF thread still answers (a PDF's details come from
    // it); closeDatabase calls it too.
    void finishBooksInProgress();
    // Finishes the books in progress, then lets the database thread write
    // everything asked of it so far and end, closing the connection on it.
    // The store is a static object that outlives the application, and Qt's
    // SQL connections do not: the program calls this once its QML is gone
    // and before the application object goes.
    void closeDatabase();

    bool ready() const { return m_ready; }
    Settings *settings() const { return m_settings; }
    BookmarkStore *bookmarks() const { return m_bookmarks; }
    bool accountUsed() const { return m_accountUsed; }
    QString setAsideLibrary() const { return m_setAsideLibrary; }
    QString setAsideLibraryNotice() const;
    // The user was told of the library set aside: it is said once.
    Q_INVOKABLE void setAsideLibraryTold();
    QString readFailureNotice() const { return m_readFailureNotice; }
    // The user was told that the disk failed to read the library.
    Q_INVOKABLE void readFailureTold();
    DataBaseThread *databaseThread() const { return m_thread; }

    // Whether the local voices of a provider are on this computer. The local
    // voice models answer it once they exist; until one is set every local
    // provider counts as missing.
    using ProviderDownloadedCheck = std::function<bool(const QString &providerName)>;
    static void setProviderDownloadedCheck(ProviderDownloadedCheck check);

    // The words that tell the user of a change not kept (what and why as
    // the database names them), e.g. "The bookmark couldn't be kept: the
    // disk is full."; a book added names its file from the subject.
    static QString notKeptNotice(const QString &what, const QString &why, const QVariantMap &subject = {});

signals:
    void error(QString errorName);
    // Every operation below that changes the library takes one path
    // (DataBase::keepChange) and answers exactly once: changeKept when the
    // library has committed the change, changeNotKept when it refused it
    // (a full disk, a folder that cannot be written, a failing read, the
    // library not open), `notice` then saying so in plain words. A screen
    // closes on changeKept, not before; on changeNotKept it shows what the
    // library holds again. Existing handlers of (what, notice) keep working.
    //
    // `what`, the kind, and `subject`, the ids the call was made with:
    //   "account"            storeUserMetadata, adoptGuestSession   {userId}
    //   "settings"           a global setting (Settings)            {}
    //   "reader settings"    a reader's settings (Settings)         {userId, readerType}
    //   "bookmark"           a book's bookmarks (BookmarkStore)     {userId, localBookId}
    //   "book"               addBookFiles, per file                 {userId, fileName}
    //                        (also told by bookFileNotAdded(fileName, why))
    //   "book edit"          editBook                               {localBookId}
    //   "book removal"       removeLocalBookPath                    {localBookId, deleted}
    //   "download"           addLocalBookPath                       {remoteBookId, userId}
    //   "upload"             linkUploadedBook, setUploadState       {localBookId}
    //   "review"             saveReview                             {localBookId}
    //   "review removal"     removeReview                           {localBookId, remoteId}
    //   "shelf"              addShelf                               {userId}
    //   "shelf change"       changeShelf                            {userId, id}
    //                        replaceShelf                           {userId, localShelfId}
    //   "shelf removal"      deleteShelf                            {userId, id}
    //   "series"             addSeries                              {userId, title}
    //   "series change"      renameSeries                           {userId, id}
    //   "series removal"     deleteSeries                           {userId, id}
    //   "reading position"   storeReadingPosition                   {localBookId, syncStatus}
    //   "reading time"       addReadingTime                         {userId}
    //   "highlight"          addNewHighlight                        {localBookId, syncStatus, highlight}
    //   "highlight change"   updateHighlightEntry                   {localBookId, localHighlightId}
    //   "highlight removal"  markHighlightEntryLocallyRemoved       {localBookId, localHighlightId}
    //                        removeHighlightEntry                   {localHighlightId}
    //   "highlight colours"  storeHighlightColors, and the colour a
    //                        highlight used                         {userId}
    //   "sync"               what the service sent or received kept
    //                        here: storeBooksFromSearch,
    //                        removeBooksNotFound, storeEditedBook,
    //                        dropBookChanges, storeReviewsFromSearch,
    //                        storeBooksReviews,
    //                        storeSentReview, forgetSentReview,
    //                        storeLibrarySeries, storeCreatedSeries,
    //                        storeRenamedSeries, dropSeriesRename,
    //                        forgetSeries, storeLibraryShelves,
    //                        storeSavedShelf, dropShelfChange, forgetShelf,
    //                        removeReadingTime, markReadingTimeOffline,
    //                        storeHighlightChanges, storeUpdatedHighlight,
    //                        dropHighlightEdit                      {operation, and its ids}
    // A step of an operation may name its refusal more closely (a sign-in
    // token among the global settings is an "account"). The cover cache
    // (storeCover) keeps copies of the service's pictures, fetched again
    // when refused, and is not a change of the user's.
    void changeNotKept(QString what, QString notice, QVariantMap subject);
    void changeKept(QString what, QVariantMap subject);
    void readyChanged();
    // What the start is doing until the store is ready (DataBaseThread's
    // startStep).
    void startStepChanged(QString step);
    void accountUsedChanged();
    void setAsideLibraryChanged();
    void readFailureNoticeChanged();
    void coverReady(QString id, QByteArray buffer);
    void userMetadataReady(int id, QString token, QJsonObject metadata);
    void userMetadataMissing();
    void booksFromSearchReady(QJsonArray augmentedBooks, qlonglong requestId);
    void localBooksFound(QJsonArray books, int page, int perPage, int total, qlonglong requestId);
    void localGroupsFound(QJsonArray groups, qlonglong requestId);
    void highlightsPageReady(QJsonArray highlights, int page, int perPage, int total, qlonglong requestId);
    void localHighlightColorsReady(int userId, QStringList colors);
    void localHighlightFacetsReady(int userId, QJsonObject facets);
    void reviewsPageReady(QJsonArray reviews, int page, int perPage, int total, qlonglong requestId);
    void booksReviewsReady(int userId, qlonglong requestId, QJsonArray reviews);
    void reviewsToSendReady(int userId, QJsonArray reviews);
    void localFacetsReady(int userId, QJsonObject facets);
    void downloadedBookIdsReady(int userId, QList<int> remoteIds);
    void booksToSyncReady(int userId, QList<int> remoteIds);
    void highlightsToSyncReady(int userId, qlonglong requestId, QJsonArray books);
    void bookUpdatedInDb(QJsonObject bookLocal);
    void bookFileAdded(QJsonObject book);
    void bookFileNotAdded(QString fileName, QString reason);
    void pendingUploadsReady(int userId, QJsonArray books);
    void readingPositionForBookUpdated(int localBookId, QVariantMap readingPosition);
    void readingPositionForBookDoesNotExist(int localBookId);
    void readingPositionForSyncFound(QJsonObject book, QJsonObject readingPosition);
    void readingPositionsRemoved(QList<int> localIds);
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

public:
    // Accounts and covers
    Q_INVOKABLE void requestCover(QString id);
    Q_INVOKABLE void storeCover(QString id, QByteArray buffer);
    Q_INVOKABLE void storeUserMetadata(int id, QString token, QJsonObject metadata);
    Q_INVOKABLE void startGuestSession();
    Q_INVOKABLE void adoptGuestSession(int userId);

    // Library books and local search
    Q_INVOKABLE void storeBooksFromSearch(QJsonArray books, int userId, qlonglong requestId);
    Q_INVOKABLE void searchLocalBooks(int userId, QVariantMap query, int page, qlonglong requestId);
    Q_INVOKABLE void requestLocalGroups(int userId, QVariantMap query, qlonglong requestId);

    // Highlight and review searches
    Q_INVOKABLE void searchLocalHighlights(int userId, QVariantMap query, int page, qlonglong requestId);
    Q_INVOKABLE void storeHighlightsFromSearch(int userId, QJsonArray highlights, QVariantMap query, int page,
                                               int perPage, int total, qlonglong requestId);
    Q_INVOKABLE void requestLocalHighlightColors(int userId);
    Q_INVOKABLE void requestLocalHighlightFacets(int userId);
    Q_INVOKABLE void searchLocalReviews(int userId, QVariantMap query, int page, qlonglong requestId);
    Q_INVOKABLE void storeReviewsFromSearch(int userId, QJsonArray reviews, QVariantMap query, int page,
                                            int perPage, int total, qlonglong requestId);

    // Reviews
    Q_INVOKABLE void storeBooksReviews(int userId, QList<int> remoteIds, QJsonArray reviews, qlonglong requestId);
    Q_INVOKABLE void requestBookReview(int userId, int localBookId, qlonglong requestId);
    Q_INVOKABLE void saveReview(int localBookId, QJsonObject review);
    Q_INVOKABLE void removeReview(int localBookId, int remoteId);
    Q_INVOKABLE void requestReviewsToSend(int userId);
    Q_INVOKABLE void storeSentReview(int localBookId, qlonglong timestamp, QJsonObject review);
    Q_INVOKABLE void forgetSentReview(int localBookId, qlonglong timestamp);

    // Books on this computer
    Q_INVOKABLE void requestLocalFacets(int userId);
    Q_INVOKABLE void requestDownloadedBookIds(int userId);
    Q_INVOKABLE void requestBooksToSync(int userId, qlonglong syncedBefore);
    Q_INVOKABLE void removeBooksNotFound(int userId, QList<int> remoteIds, QList<int> foundRemoteIds);
    Q_INVOKABLE void addLocalBookPath(int remoteBookId, int userId, QString localPath, QJsonObject metadata);
    Q_INVOKABLE void removeLocalBookPath(int localBookId, QJsonObject metadata, bool deleted = false);

    // Uploads and edited books
    Q_INVOKABLE void addBookFiles(int userId, QList<QUrl> files);
    Q_INVOKABLE void requestPendingUploads(int userId);
    Q_INVOKABLE void linkUploadedBook(int localBookId, QJsonObject book, QJsonObject sent);
    Q_INVOKABLE void editBook(int localBookId, QJsonObject changes);
    Q_INVOKABLE void setUploadState(int localBookId, QJsonObject upload);
    Q_INVOKABLE void requestBookChangesForSync(int userId);
    Q_INVOKABLE void storeEditedBook(int userId, QJsonObject book, QJsonObject sent);
    Q_INVOKABLE void dropBookChanges(int localBookId, QJsonObject sent);

    // Shelves and series
    Q_INVOKABLE void requestLocalShelves(int userId);
    Q_INVOKABLE void replaceShelf(int userId, int localShelfId, QJsonObject shelf);
    Q_INVOKABLE void requestSeries(int userId);
    Q_INVOKABLE void addSeries(int userId, QString title);
    Q_INVOKABLE void renameSeries(int userId, int id, QString title);
    Q_INVOKABLE void deleteSeries(int userId, int id);
    Q_INVOKABLE void requestSeriesForSync(int userId);
    Q_INVOKABLE void storeLibrarySeries(int userId, QJsonArray series, qlonglong askedAt);
    Q_INVOKABLE void storeCreatedSeries(int userId, int id, QJsonObject series, QString sentTitle);
    Q_INVOKABLE void storeRenamedSeries(int userId, QJsonObject series, QString sentTitle);
    Q_INVOKABLE void dropSeriesRename(int userId, int id);
    Q_INVOKABLE void forgetSeries(int userId, int id);
    Q_INVOKABLE void requestShelves(int userId);
    Q_INVOKABLE void addShelf(int userId, QJsonObject shelf);
    Q_INVOKABLE void changeShelf(int userId, int id, QJsonObject shelf);
    Q_INVOKABLE void deleteShelf(int userId, int id);
    Q_INVOKABLE void requestShelvesForSync(int userId);
    Q_INVOKABLE void storeLibraryShelves(int userId, QJsonArray shelves, qlonglong askedAt);
    Q_INVOKABLE void storeSavedShelf(int userId, int localId, QJsonObject shelf, QJsonObject sent);
    Q_INVOKABLE void dropShelfChange(int userId, int localId);
    Q_INVOKABLE void forgetShelf(int userId, int localId);

    // Reading positions and reading time
    Q_INVOKABLE void requestReadingPositionForBook(int localBookId, int userId);
    Q_INVOKABLE void requestReadingPositionsForSync(int userId);
    Q_INVOKABLE void storeReadingPosition(int localBookId, int syncStatus, QJsonObject readingPosition);
    Q_INVOKABLE void addReadingTime(int userId, QJsonObject record);
    Q_INVOKABLE void requestReadingTimeForSync(int userId);
    Q_INVOKABLE void removeReadingTime(QList<int> ids);
    Q_INVOKABLE void markReadingTimeOffline(QList<int> ids);

    // Highlights and highlight colours
    Q_INVOKABLE void requestHighlights(int localBookId);
    Q_INVOKABLE void requestHighlightsToSync(int userId, QList<int> remoteIds, qlonglong requestId,
                                             bool pendingOnly = false);
    Q_INVOKABLE void storeHighlightChanges(int userId, QList<int> remoteIds, QString since, HighlightChanges changes,
                                           QString nextSince);
    Q_INVOKABLE void storeUpdatedHighlight(int localHighlightId, int syncStatus, QJsonObject highlight,
                                           QJsonObject sent = QJsonObject());
    Q_INVOKABLE void dropHighlightEdit(int localHighlightId, QJsonObject sent);
    Q_INVOKABLE void addNewHighlight(int localBookId, int syncStatus, QJsonObject highlight);
    Q_INVOKABLE QString keepHighlightImage(QImage image);
    Q_INVOKABLE void updateHighlightEntry(int localBookId, int localHighlightId, int syncStatus,
                                          QJsonObject highlightDelta);
    Q_INVOKABLE void markHighlightEntryLocallyRemoved(int localBookId, int localHighlightId, int syncStatus);
    Q_INVOKABLE void removeHighlightEntry(int localHighlightId);
    Q_INVOKABLE void storeHighlightColors(int userId, QJsonArray colors);

    // Reader settings
    Q_INVOKABLE void requestReaderSettings(int userId);

    // Reading aloud
    Q_INVOKABLE VoiceMetaData calculateVoiceParameters(QJsonArray availableVoices, QString languageCode) const;
    Q_INVOKABLE bool canReadAloud(VoiceMetaData voice) const;

private:
    explicit DataStore(QObject *parent = nullptr);
    friend class TestDataStore;
    friend class tst_BookImport;
    friend class tst_ImportEnds;
    friend class tst_EveryChange;

    void connectDatabaseThread();
    void onSettingsReady(const QHash<QString, QVariant> &settings);
    void readSettingsBack();
    void readReaderSettingsBack(int userId);
    void onReaderSettingsReady(int userId, const QJsonObject &pdf, const QJsonObject &epubReflowable,
                               const QJsonObject &epubFixedLayout, const QJsonObject &comic);
    void storeReaderSettings(Utils::ReaderType readerType, int userId, QJsonObject settings);
    // The write that moves a highlight's colour to the front of the user's
    // colours, run once the highlight is kept (nothing without a colour).
    std::function<void(DataBase *)> colorUsedWrite(const QJsonObject &highlight) const;
    void setReady(bool value);
    void setAccountUsed(bool value);
    void seekMissingCovers(int userId, const QJsonArray &books);

    DataBaseThread *m_thread = nullptr;
    Settings *m_settings = nullptr;
    BookmarkStore *m_bookmarks = nullptr;
    QThreadPool importPool;
    QThreadPool editPool;
    bool m_ready = false;
    // Reader settings read again after a refused write, still to come, each
    // with how many were written when it was asked for; how many have been
    // written; and true while one of them is applied.
    std::deque<quint64> m_readerSettingsTakenBack;
    quint64 m_readerSettingsWritten = 0;
    bool m_applyingKeptReaderSettings = false;
    // Global settings read again after a refused write, still to come: for
    // each, how many changes the settings had had when it was asked for.
    std::deque<quint64> m_settingsTakenBack;
    bool m_accountUsed = true;
    bool m_closing = false;
    // The books of this computer whose missing cover was sought this run.
    QSet<int> m_coversSought;
    QString m_setAsideLibrary;
    QString m_readFailureNotice;
    bool m_readFailureSaid = false;
};
