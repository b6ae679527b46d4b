// Every operation that changes the library, whichever object offers it (the
// data store, its bookmark store, its settings; the sync's jobs reach the
// library through these), against a library that refuses writes (its disk
// full, its folder not writable, its reads failing, every read or one read
// in N) and against one that takes them: refused, each says so once with
// its kind and the ids it was asked with, and the library read back from
// its file holds nothing of it; taken, each answers that it was kept, and
// the file holds it. A read that fails now and then either refuses the
// change as a whole or lets it be kept as a whole, never half.
// The table holds by construction: the objects that change the library are
// one list (changingObjects), which every object the store hands out and
// every source that runs a change of the library must be on, and every
// invokable method of each is either a row here or named as one that
// changes nothing of the library, so a new operation without a row fails
// the test.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "AppStorage/bookmarkstore.h"
#include "AppStorage/settings.h"
#include "database/faultvfs.h"
#include "library/fulldisk.h"
#include "../../samplebooks.h"
#include "storesql.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QMetaProperty>
#include <QtCore/QRegularExpression>
#include <QtCore/QFile>
#include <QtCore/QMetaMethod>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtTest/QtTest>

#include <functional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <map>
#include <memory>

using StoreSql::settle;
using StoreSql::sql;

namespace {

const QByteArray Key(32, '\x33');

// Methods of the store that change nothing of the library, each with why.
const QHash<QString, const char *> &unchanging()
{
    // The keys are bare method names, without an object's prefix, and everyMethodHasARow looks
    // them up for a method that has no row. The texts are for the maintainer; the test reads the
    // keys alone. A method that starts to write to the library must leave this list and get a row
    // in rows().
    static const QHash<QString, const char *> methods{
        {"setAsideLibraryTold", "tells the store the user was told; nothing is written"},
        {"requestCover", "reads"},
        {"storeCover", "the cover cache keeps copies of the service's pictures, fetched again when refused"},
        {"searchLocalBooks", "reads"},
        {"requestLocalGroups", "reads"},
        {"searchLocalHighlights", "reads"},
        {"requestLocalHighlightColors", "reads"},
        {"requestLocalHighlightFacets", "reads"},
        {"searchLocalReviews", "reads"},
        {"requestBookReview", "reads"},
        {"requestReviewsToSend", "reads"},
        {"requestLocalFacets", "reads"},
        {"requestDownloadedBookIds", "reads"},
        {"requestBooksToSync", "reads"},
        {"requestPendingUploads", "reads"},
        {"requestBookChangesForSync", "reads"},
        {"requestLocalShelves", "reads"},
        {"requestSeries", "reads"},
        {"requestSeriesForSync", "reads"},
        {"requestShelves", "reads"},
        {"requestShelvesForSync", "reads"},
        {"requestReadingPositionForBook", "reads"},
        {"requestReadingPositionsForSync", "reads"},
        {"requestReadingTimeForSync", "reads"},
        {"requestHighlights", "reads"},
        {"requestHighlightsToSync", "reads"},
        {"requestReaderSettings", "reads"},
        {"storeHighlightsFromSearch", "answers the service's page with what is kept here of it; writes nothing"},
        {"keepHighlightImage", "writes a picture file and answers its path, or none when refused"},
        {"readFailureTold", "marks the notice of a failing disk as said"},
        {"calculateVoiceParameters", "computes"},
        {"canReadAloud", "computes"},
    };
    return methods;
}

// Methods of the bookmark store that change nothing of the library.
const QHash<QString, const char *> &bookmarksUnchanging()
{
    // Kept apart from the store's own list because names are looked up without their prefix: a
    // name excused here does not excuse a method of the same name on another object.
    static const QHash<QString, const char *> methods{
        {"bookmarks", "answers what is in memory"},
        {"key", "computes"},
        {"open", "reads the book's stored list and asks the service for its own"},
        {"sendPending", "reads every stored list and asks the service for what waits; the mark of a record "
                        "sent is written by the same write as the rows of its book"},
        {"notRefreshed", "forgets a refresh asked for; nothing is written"},
        {"notCreated", "forgets a create on its way; nothing is written"},
        {"notDeleted", "forgets a delete on its way; nothing is written"},
    };
    return methods;
}

// Invokable methods of the settings that change nothing of the library.
const QHash<QString, const char *> &settingsUnchanging()
{
    // Getters stand here and their setters are rows of the table: bookshelfSort is named here,
    // settings.setBookshelfSort has a row.
    static const QHash<QString, const char *> methods{
        {"combinedEpubFixedSettings", "computes"},
        {"combinedEpubReflowableSettings", "computes"},
        {"combinedPdfSettings", "computes"},
        {"combinedComicSettings", "computes"},
        {"scaleModeFromString", "computes"},
        {"ttsVoiceIdentifierForLanguage", "answers what is in memory"},
        {"ttsProviderNameForLanguage", "answers what is in memory"},
        {"bookshelfSort", "answers what is in memory"},
        {"bookshelfContentType", "answers what is in memory"},
        {"audioSource", "answers what is in memory"},
        {"readingDirection", "answers what is in memory"},
        {"scrollingMode", "answers what is in memory"},
        {"refreshReaderPresets", "asks the service for its presets"},
        {"readerPresetKey", "computes"},
        {"readerPresetNotCreated", "forgets a request on its way; nothing is written"},
        {"readerPresetNotDeleted", "forgets a request on its way; nothing is written"},
        {"readerPresetEntries", "computes"},
        {"readerPresetFields", "computes"},
        {"readerPresetModified", "computes"},
    };
    return methods;
}

// The objects that change the library: the store and what it hands out. A
// new object that changes the library joins this list (the test fails on
// an object the store hands out, or a source that runs a change, that is
// not on it), with the methods of it that change nothing.
struct ChangingObject
{
    // Put before a method's name to form the name a row must carry: "bookmarks." and "add" give
    // "bookmarks.add".
    const char *prefix; // of its rows' names: "" for the store itself
    const QMetaObject *meta;
    const QHash<QString, const char *> &(*unchanging)();
    // Taken from methodOffset(), so the loop over the methods starts after those inherited from
    // the base class, and a slot such as deleteLater needs no row.
    int firstMethod; // the methods of its own, not of QObject's
};

// Read by both checks of completeness: everyMethodHasARow walks the methods of these objects, and
// everyChangingObjectIsListed compares their class names with what the store hands out and with
// the program's sources.
const QList<ChangingObject> &changingObjects()
{
    static const QList<ChangingObject> objects{
        {"", &DataStore::staticMetaObject, &unchanging, DataStore::staticMetaObject.methodOffset()},
        {"bookmarks.", &BookmarkStore::staticMetaObject, &bookmarksUnchanging,
         BookmarkStore::staticMetaObject.methodOffset()},
        {"settings.", &Settings::staticMetaObject, &settingsUnchanging, Settings::staticMetaObject.methodOffset()},
    };
    return objects;
}

// The method a row is for: its name up to a space ("bookmarks.add (book away)").
QString methodOf(const char *row)
{
    const QString name = QString::fromLatin1(row);
    // A name without a space comes back whole. "bookmarks.add (its list not read yet)" gives
    // "bookmarks.add", so several rows can try one method under different conditions while their
    // test names stay distinct.
    return name.section(QLatin1Char(' '), 0, 0);
}

// One operation and what it must answer. changes() runs it in each column, compares the kinds of
// the answers in order, and checks the subject of the first answer.
struct Row
{
    const char *method;
    QStringList kinds;   // the changes it makes, in order
    // Just the keys given here are compared; the store may tell more. An empty map leaves the
    // subject unchecked, as in the rows for the global settings.
    QVariantMap subject; // what the first one is told by (its keys and values)
    // Runs on a store that library() has filled, with the folder of that library. It starts the
    // change and returns; changes() waits for the answer.
    std::function<void(DataStore *, const QString &dir)> change;
    // The changes kept where they differ: a highlight's colour is recorded
    // once the highlight is kept, not after a refusal.
    QStringList keptKinds = {};
};

// Lets a row write its subject in place as pairs. A key given twice would keep its last value,
// since insert replaces.
QVariantMap subjectOf(std::initializer_list<std::pair<const char *, QVariant>> values)
{
    QVariantMap subject;
    for (const auto &[key, value] : values)
        subject.insert(QLatin1String(key), value);
    return subject;
}

// The library's fixture (made once per column, see library()): user 1 with
// books 1 and 2 here (service ids 11 and 22), book 3 of the service without
// a file (33), a synced highlight 1 on book 1, a review of book 2, a shelf
// (-1 to -6) and series (-1 to -3 here, 504 to 506 of the service), a
// guest's record of reading time (1) and two of the user's (2, 3).
const QList<Row> &rows()
{
    // The order of the rows matters. The rows of one column share one library, so where changes
    // are kept a row meets what the rows before it left: bookmarks.setRemote stores bookmark 663,
    // bookmarks.remove then removes it, and bookmarks.deleted brings the answer to that. Where
    // changes are refused, the file a row meets is still the fixture. The table is static, so the
    // indexes that changes_data hands out keep pointing at the same rows.
    static const QList<Row> table{
        {"storeUserMetadata", {"account"}, subjectOf({{"userId", 7}}),
         [](DataStore *s, const QString &) { s->storeUserMetadata(7, "tok-7", {{"name", "Seven"}}); }},
        {"storeBooksFromSearch", {"sync"}, subjectOf({{"userId", 1}, {"operation", "storeBooksFromSearch"}}),
         [](DataStore *s, const QString &) {
             // No book of the fixture has the service id 44, so keeping this answer has something
             // to add to the file.
             s->storeBooksFromSearch({QJsonObject{{"id", 44}, {"title", "Found"}}}, 1, 3);
         }},
        {"removeBooksNotFound", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) { s->removeBooksNotFound(1, {33}, {}); }},
        {"addLocalBookPath", {"download"}, subjectOf({{"remoteBookId", 57}, {"userId", 1}}),
         [](DataStore *s, const QString &dir) {
             // The path is that of a file library() has put in the books folder, while no book
             // with the service id 57 exists there yet.
             s->addLocalBookPath(57, 1, dir + "/books/1/fifty-seven.epub", {{"id", 57}, {"title", "Downloaded"}});
         }},
        {"removeLocalBookPath", {"book removal"}, subjectOf({{"localBookId", 2}}),
         [](DataStore *s, const QString &) { s->removeLocalBookPath(2, {}, false); }},
        {"addBookFiles", {"book"}, subjectOf({{"userId", 1}, {"fileName", "added.epub"}}),
         [](DataStore *s, const QString &dir) { s->addBookFiles(1, {QUrl::fromLocalFile(dir + "/added.epub")}); }},
        {"linkUploadedBook", {"upload"}, subjectOf({{"localBookId", 4}}),
         [](DataStore *s, const QString &) {
             // Book 4 is stored without a service id and with a pending upload, so the link has
             // both to settle. Book 7 is in the same state for setUploadState, which runs after
             // this row and could no longer use book 4 once it is linked.
             s->linkUploadedBook(4, {{"id", 404}, {"title", "Mine"}}, {});
         }},
        {"setUploadState", {"upload"}, subjectOf({{"localBookId", 7}}),
         [](DataStore *s, const QString &) { s->setUploadState(7, {{"state", "failed"}, {"error", "x"}}); }},
        {"editBook", {"book edit"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) { s->editBook(1, {{"title", "Retitled"}}); }},
        {"storeEditedBook", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) { s->storeEditedBook(1, {{"id", 11}, {"title", "From service"}}, {}); }},
        {"dropBookChanges", {"sync"}, subjectOf({{"localBookId", 5}}),
         [](DataStore *s, const QString &) {
             // The value given is the one book 5 holds under local_changes, "Edited", so the call
             // names an edit that is really waiting.
             s->dropBookChanges(5, {{"title", "Edited"}});
         }},
        {"storeReviewsFromSearch", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             // The review points at its book by the service's id: 11 is local book 1.
             // storeBooksReviews below names the same book through book_id instead.
             s->storeReviewsFromSearch(1, {QJsonObject{{"id", 808}, {"book", QJsonObject{{"id", 11}}}, {"text", "found"}}}, {}, 1, 20,
                                       1, 5);
         }},
        {"storeBooksReviews", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeBooksReviews(1, {11}, {QJsonObject{{"id", 707}, {"book_id", 11}, {"text", "theirs"}}}, 6);
         }},
        {"saveReview", {"review"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) { s->saveReview(1, {{"text", "Mine"}, {"rating", 4}}); }},
        {"removeReview", {"review removal"}, subjectOf({{"localBookId", 2}, {"remoteId", 202}}),
         [](DataStore *s, const QString &) { s->removeReview(2, 202); }},
        {"storeSentReview", {"sync"}, subjectOf({{"localBookId", 6}}),
         [](DataStore *s, const QString &) {
             // The timestamp is that of the unsent review the fixture gives book 6, and the text
             // is the same too. forgetSentReview, the next row, asks with the same 1000.
             s->storeSentReview(6, 1000, {{"id", 606}, {"text", "Sent"}});
         }},
        {"forgetSentReview", {"sync"}, subjectOf({{"localBookId", 6}}),
         [](DataStore *s, const QString &) { s->forgetSentReview(6, 1000); }},
        {"replaceShelf", {"shelf change"}, subjectOf({{"userId", 1}, {"localShelfId", -1}}),
         [](DataStore *s, const QString &) { s->replaceShelf(1, -1, {{"id", 77}, {"name", "Kept"}}); }},
        {"addSeries", {"series"}, subjectOf({{"userId", 1}, {"title", "New saga"}}),
         [](DataStore *s, const QString &) { s->addSeries(1, "New saga"); }},
        {"renameSeries", {"series change"}, subjectOf({{"userId", 1}, {"id", -1}}),
         [](DataStore *s, const QString &) { s->renameSeries(1, -1, "Renamed saga"); }},
        {"deleteSeries", {"series removal"}, subjectOf({{"userId", 1}, {"id", -2}}),
         [](DataStore *s, const QString &) { s->deleteSeries(1, -2); }},
        {"storeLibrarySeries", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             // Series 501 is new to the library, whose service series are 504 to 506, so the
             // answer adds something to the file.
             s->storeLibrarySeries(1, {QJsonObject{{"id", 501}, {"title", "Theirs"}}}, 0);
         }},
        {"storeCreatedSeries", {"sync"}, subjectOf({{"userId", 1}, {"id", -3}}),
         [](DataStore *s, const QString &) { s->storeCreatedSeries(1, -3, {{"id", 503}, {"title", "Third"}}, "Third"); }},
        {"storeRenamedSeries", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             // Series 504 is stored as "Fourth", so the title in this answer differs from the one
             // in the file, and a kept change shows.
             s->storeRenamedSeries(1, {{"id", 504}, {"title", "Fourth, theirs"}}, "Fourth, theirs");
         }},
        {"dropSeriesRename", {"sync"}, subjectOf({{"userId", 1}, {"id", 505}}),
         [](DataStore *s, const QString &) { s->dropSeriesRename(1, 505); }},
        {"forgetSeries", {"sync"}, subjectOf({{"userId", 1}, {"id", 506}}),
         [](DataStore *s, const QString &) { s->forgetSeries(1, 506); }},
        {"addShelf", {"shelf"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) { s->addShelf(1, {{"name", "New shelf"}}); }},
        {"changeShelf", {"shelf change"}, subjectOf({{"userId", 1}, {"id", -2}}),
         [](DataStore *s, const QString &) { s->changeShelf(1, -2, {{"name", "Changed shelf"}}); }},
        {"deleteShelf", {"shelf removal"}, subjectOf({{"userId", 1}, {"id", -3}}),
         [](DataStore *s, const QString &) { s->deleteShelf(1, -3); }},
        {"storeLibraryShelves", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             // Shelf 601 matches none of the fixture's shelves, whose service ids are 604, 605 and
             // 606.
             s->storeLibraryShelves(1, {QJsonObject{{"id", 601}, {"name", "Theirs"}}}, 0);
         }},
        {"storeSavedShelf", {"sync"}, subjectOf({{"userId", 1}, {"localId", 4}}),
         [](DataStore *s, const QString &) {
             // The answer carries 604 because the fixture gives shelf 4 the service id 600 + 4.
             // The last argument repeats the name the shelf was created with.
             s->storeSavedShelf(1, 4, {{"id", 604}, {"name", "Fourth shelf"}}, {{"name", "Fourth shelf"}});
         }},
        {"dropShelfChange", {"sync"}, subjectOf({{"userId", 1}, {"localId", 5}}),
         [](DataStore *s, const QString &) { s->dropShelfChange(1, 5); }},
        {"forgetShelf", {"sync"}, subjectOf({{"userId", 1}, {"localId", 6}}),
         [](DataStore *s, const QString &) { s->forgetShelf(1, 6); }},
        {"storeReadingPosition", {"reading position"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeReadingPosition(1, Utils::UpdatePending,
                                     {{"progress", 0.333}, {"updated_at", "2030-01-01T00:00:00.000Z"}});
         }},
        {"addReadingTime", {"reading time"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->addReadingTime(1, {{"local_book_id", 1}, {"logged_at", "2030-01-01T00:00:00.000Z"},
                                   {"duration", 60}, {"online", true}, {"foreground", true}});
         }},
        {"removeReadingTime", {"sync"}, subjectOf({{"operation", "removeReadingTime"}}),
         [](DataStore *s, const QString &) { s->removeReadingTime({2}); }},
        {"markReadingTimeOffline", {"sync"}, subjectOf({{"operation", "markReadingTimeOffline"}}),
         [](DataStore *s, const QString &) { s->markReadingTimeOffline({3}); }},
        {"storeHighlightChanges", {"sync"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             HighlightChanges changes;
             // Book 66 of the service is local book 6, which has no highlights in the fixture, so
             // 910 arrives there as a new one.
             changes.changes = {QJsonObject{{"id", 910}, {"book_id", 66}, {"book", QJsonObject{{"id", 66}}},
                                            {"text", "theirs"}, {"updated_at", "2030-01-01T00:00:00.000Z"}}};
             s->storeHighlightChanges(1, {66}, QString(), changes, "2030-01-01T00:00:00.000Z");
         }},
        {"storeUpdatedHighlight", {"sync"}, subjectOf({{"localHighlightId", 1}}),
         [](DataStore *s, const QString &) {
             // 101 is the service id of highlight 1, and the text is as stored. The note is what
             // differs, so a kept answer shows in the file.
             s->storeUpdatedHighlight(1, Utils::Synced, {{"id", 101}, {"text", "quote"}, {"note", "theirs"}});
         }},
        {"dropHighlightEdit", {"sync"}, subjectOf({{"localHighlightId", 2}}),
         [](DataStore *s, const QString &) { s->dropHighlightEdit(2, {{"note", "edited"}}); }},
        {"addNewHighlight", {"highlight"}, subjectOf({{"localBookId", 1}}),
         [](DataStore *s, const QString &) {
             // Kept, this answers twice, first for the highlight and then for its colour. Refused,
             // it answers once, for the highlight.
             s->addNewHighlight(1, Utils::UpdatePending, {{"text", "new"}, {"color", "#ff0000"}});
         },
         {"highlight", "highlight colours"}},
        {"updateHighlightEntry", {"highlight change"}, subjectOf({{"localBookId", 1}, {"localHighlightId", 1}}),
         [](DataStore *s, const QString &) { s->updateHighlightEntry(1, 1, Utils::UpdatePending, {{"note", "mine"}}); }},
        {"markHighlightEntryLocallyRemoved", {"highlight removal"},
         subjectOf({{"localBookId", 1}, {"localHighlightId", 1}}),
         [](DataStore *s, const QString &) { s->markHighlightEntryLocallyRemoved(1, 1, Utils::LocallyRemoved); }},
        {"removeHighlightEntry", {"highlight removal"}, subjectOf({{"localHighlightId", 3}}),
         [](DataStore *s, const QString &) { s->removeHighlightEntry(3); }},
        {"storeHighlightColors", {"highlight colours"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             s->storeHighlightColors(1, {QJsonObject{{"color", "#00ff00"}, {"used_at", "2030-01-01T00:00:00.000Z"}}});
         }},
        // The bookmarks, through the store's bookmark store: a book whose
        // stored list is in memory (2, 6), and books whose list was never
        // read (1, 5), which the change must read first.
        {"bookmarks.add", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 2}}),
         [](DataStore *s, const QString &) { s->bookmarks()->add(2, {{"title", "Marked"}, {"page", 3}}); }},
        {"bookmarks.add (its list not read yet)", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 1}}),
         [](DataStore *s, const QString &) { s->bookmarks()->add(1, {{"title", "Marked first"}, {"page", 4}}); }},
        {"bookmarks.remove (its list not read yet)", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 5}}),
         [](DataStore *s, const QString &) { s->bookmarks()->remove(5, QStringLiteral("505")); }},
        // The service's answers, as the bookmarks' sync hands them on.
        {"bookmarks.setRemote", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 6}}),
         [](DataStore *s, const QString &) {
             // Book 66 is local book 6. Its stored list holds 661, waiting to be deleted, then 663
             // and a mark made here. The answer leaves out 661, repeats 663 and brings 662, so it
             // differs from the stored list in both directions.
             s->bookmarks()->setRemote(1, 66,
                                       {QJsonObject{{"id", 663}, {"title", "Theirs too"}, {"page", 3}},
                                        QJsonObject{{"id", 662}, {"title", "Theirs"}, {"page", 5}}});
         }},
        {"bookmarks.remove", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 6}}),
         [](DataStore *s, const QString &) { s->bookmarks()->remove(6, QStringLiteral("663")); }},
        {"bookmarks.created", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 6}}),
         [](DataStore *s, const QString &) {
             // No bookmark here has this key, as when one is removed while its create is on its
             // way. Even so the answer brings 664, which the service now holds, and the row
             // expects a write of the book's list.
             s->bookmarks()->created(1, 66, QStringLiteral("gone-before-its-answer"),
                                     {{"id", 664}, {"title", "Made there"}, {"page", 7}});
         }},
        {"bookmarks.deleted", {"bookmark"}, subjectOf({{"userId", 1}, {"localBookId", 6}}),
         [](DataStore *s, const QString &) { s->bookmarks()->deleted(1, 66, 663); }},
        // The settings: a reader's, and the global ones.
        {"settings.updatePdfSettingsWithEntries", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 0}}),
         [](DataStore *s, const QString &) { s->settings()->updatePdfSettingsWithEntries({{"zoom_factor", 1.7}}); }},
        {"settings.updatePdfZoomMode", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 0}}),
         [](DataStore *s, const QString &) { s->settings()->updatePdfZoomMode(Settings::Fill_Width); }},
        {"settings.updateScrollingModePdf", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 0}}),
         [](DataStore *s, const QString &) {
             // The value is turned round from what the store now answers, so the write differs
             // from the stored one whatever the rows before left. A fixed true or false could
             // equal it, and a kept change would then leave the file as it was.
             s->settings()->updateScrollingModePdf(!s->settings()->combinedPdfSettings().value("scrolling_view").toBool());
         }},
        {"settings.updatePdfColorScheme", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 0}}),
         [](DataStore *s, const QString &) { s->settings()->updatePdfColorScheme("sepia-of-the-test"); }},
        {"settings.updateEpubReflowableSettingsWithEntries", {"reader settings"},
         subjectOf({{"userId", 1}, {"readerType", 1}}),
         [](DataStore *s, const QString &) {
             // The entry has a name of the test's own, so the fixture cannot already hold it with
             // this value.
             s->settings()->updateEpubReflowableSettingsWithEntries({{"font_size_of_the_test", 23}});
         }},
        {"settings.updateEpubSettingsWithEntries", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 2}}),
         [](DataStore *s, const QString &) {
             // In the rows that pass a flag as last argument, it goes with the reader the change
             // is told for: true with readerType 2, false with readerType 1.
             s->settings()->updateEpubSettingsWithEntries({{"margin_of_the_test", 3}}, true);
         }},
        {"settings.updateEpubZoomSetting", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 1}}),
         [](DataStore *s, const QString &) { s->settings()->updateEpubZoomSetting(1.37, false); }},
        {"settings.updateEpubColumnMode", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 1}}),
         [](DataStore *s, const QString &) {
             // The setting may be absent or not a boolean. True becomes false, false becomes true,
             // and a value of another type becomes true, so the call hands over something new in
             // each case.
             const QJsonValue now = s->settings()->combinedEpubReflowableSettings().value("two_columns");
             s->settings()->updateEpubColumnMode(now.isBool() ? QJsonValue(!now.toBool()) : QJsonValue(true), false);
         }},
        {"settings.updateScrollingModeEpub", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 2}}),
         [](DataStore *s, const QString &) {
             s->settings()->updateScrollingModeEpub(
                 !s->settings()->combinedEpubFixedSettings().value("scrolling_view").toBool(), true);
         }},
        {"settings.updateEpubTurnPagesAutomatically", {"reader settings"},
         subjectOf({{"userId", 1}, {"readerType", 1}}),
         [](DataStore *s, const QString &) {
             s->settings()->updateEpubTurnPagesAutomatically(
                 !s->settings()->combinedEpubReflowableSettings().value("auto_turn_pages").toBool(), false);
         }},
        {"settings.updateEpubFixedLayoutZoomMode", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 2}}),
         [](DataStore *s, const QString &) { s->settings()->updateEpubFixedLayoutZoomMode(Settings::Fill_Width); }},
        {"settings.updateEpubColorScheme", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 2}}),
         [](DataStore *s, const QString &) { s->settings()->updateEpubColorScheme("night-of-the-test", true); }},
        {"settings.updateEpubCustomColor", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 1}}),
         [](DataStore *s, const QString &) { s->settings()->updateEpubCustomColor("background", "#123456"); }},
        {"settings.updateComicSettingsWithEntries", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 3}}),
         [](DataStore *s, const QString &) { s->settings()->updateComicSettingsWithEntries({{"gap_of_the_test", 5}}); }},
        {"settings.updateComicZoomMode", {"reader settings"}, subjectOf({{"userId", 1}, {"readerType", 3}}),
         [](DataStore *s, const QString &) { s->settings()->updateComicZoomMode(Settings::Page_Fit); }},
        {"settings.setTtsVoiceIdentifierForLanguage", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->setTtsVoiceIdentifierForLanguage("voice-7", "en", "local"); }},
        {"settings.setBookshelfSort", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->setBookshelfSort("all", "title_of_the_test"); }},
        {"settings.setSmartShelvesAllowed", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->setSmartShelvesAllowed(1, false); }},
        {"settings.setFriendLists", {"settings"}, {},
         [](DataStore *s, const QString &) {
             s->settings()->setFriendLists(1, {QJsonObject{{"id", 5}, {"name", "Friends"}}});
         }},
        {"settings.setBookshelfContentType", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->setBookshelfContentType("article"); }},
        {"settings.setAudioSource", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->setAudioSource(1, "tts"); }},
        {"settings.setReadingDirection", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->setReadingDirection(1, "rtl"); }},
        {"settings.setScrollingMode", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->setScrollingMode(1, "scrolled"); }},
        // The presets, and the service's answers about them (user 1 holds
        // 901 changed here, 902 removed here and 903, all of the service).
        {"settings.saveReaderPreset", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->saveReaderPreset("Made here", QString(), {}); }},
        {"settings.deleteReaderPreset", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->deleteReaderPreset("903"); }},
        {"settings.setReaderPresets", {"settings"}, {},
         [](DataStore *s, const QString &) {
             // The service's list names 901 and 902, which wait here with a change and a removal,
             // and 903, which the row before removes where it is kept. 905 is unknown to the
             // fixture, so the list differs from the stored one in each column.
             s->settings()->setReaderPresets(1, {QJsonObject{{"id", 901}, {"name", "First"}},
                                                 QJsonObject{{"id", 902}, {"name", "Second"}},
                                                 QJsonObject{{"id", 903}, {"name", "Third"}},
                                                 QJsonObject{{"id", 905}, {"name", "Fifth, theirs"}}});
         }},
        {"settings.readerPresetCreated", {"settings"}, {},
         [](DataStore *s, const QString &) {
             // As with bookmarks.created, the key belongs to no preset here, while 906 is a preset
             // the library does not hold yet.
             s->settings()->readerPresetCreated(1, "gone-before-its-answer", {{"id", 906}, {"name", "Sixth"}});
         }},
        {"settings.readerPresetUpdated", {"settings"}, {},
         [](DataStore *s, const QString &) {
             // The answer is built from preset 901 as the store now holds it, without its
             // "pending" entry, so it agrees with the change made in the fixture. The search
             // compares numbers: toInt() gives 0 for an id that is a string, so a preset that has
             // no service number yet cannot match.
             const QJsonArray presets = s->settings()->readerPresets();
             QJsonObject first;
             for (const QJsonValue &preset : presets) {
                 if (preset.toObject().value("id").toInt() == 901)
                     first = preset.toObject();
             }
             first.remove("pending");
             s->settings()->readerPresetUpdated(1, first);
         }},
        {"settings.readerPresetDeleted", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->readerPresetDeleted(1, 902); }},
        {"settings.readerPresetNotUpdated", {"settings"}, {},
         [](DataStore *s, const QString &) { s->settings()->readerPresetNotUpdated(1, 901, true); }},
        {"adoptGuestSession", {"account", "settings"}, subjectOf({{"userId", 1}}),
         [](DataStore *s, const QString &) {
             // Two changes are asked for at once, and both answer whether they are kept or
             // refused, so the row needs no separate keptKinds. The subject is that of the first
             // one, the account.
             s->adoptGuestSession(1);
         }},
        // From a session with an account: where the row before was refused,
        // the screen went back to the guest's session the library keeps, and
        // starting it again would change nothing. Put on the screen as if
        // kept, so that nothing is written before the change itself.
        {"startGuestSession", {"settings"}, {},
         [](DataStore *s, const QString &) {
             QHash<QString, QVariant> kept = s->settings()->globalSettingsHash();
             kept.insert(QStringLiteral("guest_session"), false);
             s->settings()->takeBackGlobalSettings(kept);
             s->startGuestSession();
         },
         // Kept, the guest's reader settings are written under the guest
         // as they are read (the rows above changed the user's).
         {"settings", "reader settings", "reader settings", "reader settings", "reader settings"}},
    };
    return table;
}

} // namespace

// Qt Test runs the slots in the order they are declared: first the two checks that the table is
// whole, then changes() once for each column and row. The rows of a column share the library kept
// in m_libraries, so running a single row by its name starts from the fixture and not from what
// the rows before it would have left.
class tst_EveryChange : public QObject
{
    Q_OBJECT

    // A small file system of its own under a folder (a tmpfs, where this
    // process may mount one), filled to its last byte when asked.
    struct SmallDisk
    {
        QString path;
        // True while this object has a file system mounted on path. It decides whether the
        // destructor unmounts, and in changes() whether the disk is really filled or FullDisk
        // plays the full disk.
        bool mounted = false;
        // Set by changes(), not by fill(), and also where nothing was mounted, so that the filling
        // is tried once for a library.
        bool filled = false;
        // A process that may not mount gets false and a message, not a failed test. The path is
        // set either way, but the destructor uses it after a mount that worked.
        bool mount(const QString &folder, qint64 bytes)
        {
            // For 16 MiB this gives "size=16777216,mode=0700": the limit that fill() runs into,
            // and a folder for its owner alone.
            const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
            mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                              options.constData())
                      == 0;
            if (!mounted)
                qInfo("No small disk of its own (%s): the full disk is the test's file system layer",
                      std::strerror(errno));
            path = folder;
            return mounted;
        }
        // Answers true when the disk has no block left. The filler file is left in place, so the
        // disk stays full for the rest of the column.
        bool fill() const
        {
            const QByteArray filler = QFile::encodeName(path + QStringLiteral("/filler"));
            const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
            if (fd < 0)
                return false;
            const QByteArray chunk(64 * 1024, 'x');
            // Writes 65536 bytes at a time until the disk refuses, then halves the size: 32768,
            // 16384 and so on down to 1, and at 0 the loop ends. A write that takes just part of
            // the chunk counts as taken and the same size is tried again, so the remainder is
            // found by the smaller sizes.
            for (qsizetype size = chunk.size(); size > 0;) {
                if (::write(fd, chunk.constData(), size_t(size)) < 0) {
                    // A full disk is the expected end; another error means that the filling itself
                    // failed, and the caller's check then stops the row.
                    if (errno != ENOSPC) {
                        ::close(fd);
                        return false;
                    }
                    size /= 2; // to the last byte
                }
            }
            ::close(fd);
            // Asks the file system itself, since writes that end in ENOSPC do not by themselves
            // show that no block is free.
            struct statvfs stats{};
            return ::statvfs(QFile::encodeName(path).constData(), &stats) == 0 && stats.f_bavail == 0;
        }
        ~SmallDisk()
        {
            // MNT_DETACH takes the file system out of the folder at once, even if a file on it is
            // still open; the kernel lets go of it when the last one closes. A plain unmount would
            // fail as busy in that case.
            if (mounted)
                ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
        }
    };

    // The order of the members is the order of the clean-up, reversed: the store goes first, then
    // the small disk is unmounted, and last the temporary folder is removed. With the folder
    // declared after the disk, its removal would be tried while the disk is still mounted on it.
    struct Library
    {
        std::unique_ptr<QTemporaryDir> dir;
        // On the heap so that its address stays the same when the Library is moved into the map.
        // The reference below is copied by that move and would otherwise point into the object
        // moved from.
        std::unique_ptr<SmallDisk> diskOwner = std::make_unique<SmallDisk>();
        SmallDisk &disk = *diskOwner;
        std::unique_ptr<DataStore> store;
    };
    // Holds one library at most, under its column's name: library() clears the map before it makes
    // the next.
    std::map<QString, Library> m_libraries;

    // The rows of every table of the library, read from its file through a
    // connection of its own: what was committed, and nothing else.
    static QStringList fileContents(const QString &dir)
    {
        QStringList dump;
        // A connection of its own name leaves the store's untouched. The block below ends the
        // lives of the database and query objects before removeDatabase, which needs the
        // connection to be out of use.
        const QString name = QStringLiteral("reader");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLCIPHER"), name);
            db.setDatabaseName(dir + "/settings.db");
            if (!db.open())
                return {QStringLiteral("cannot open")};
            QSqlQuery query(db);
            // SQLCipher needs the key before the first read of the file, so this comes ahead of
            // the list of tables. The x'...' form hands over the 64 hex digits as the raw key
            // instead of a passphrase to derive one from.
            query.exec(QStringLiteral("PRAGMA key=\"x'%1'\";").arg(QString::fromLatin1(Key.toHex())));
            QStringList tables;
            query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;"));
            while (query.next())
                tables << query.value(0).toString();
            for (const QString &table : std::as_const(tables)) {
                // The cached covers are copies that can be fetched again and do not count as
                // library content, and the sqlite_ tables are SQLite's own bookkeeping. A change
                // in these alone is not seen as a change of the library.
                if (table == QLatin1String("cover_image") || table.startsWith(QLatin1String("sqlite_")))
                    continue;
                QSqlQuery rows(db);
                rows.exec(QStringLiteral("SELECT * FROM \"%1\";").arg(table));
                QStringList lines;
                while (rows.next()) {
                    QStringList values;
                    for (int i = 0; i < rows.record().count(); ++i)
                        values << rows.value(i).toString();
                    // The table's name leads each line, as in "table: value|value", so equal rows
                    // of two tables stay different lines.
                    lines << table + QLatin1String(": ") + values.join(QLatin1Char('|'));
                }
                // A select without ORDER BY promises no order. Sorted lines, with the tables taken
                // by name, make two dumps equal exactly when their lines are, which changes()
                // relies on.
                lines.sort();
                dump << lines;
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return dump;
    }

    // Writes the row straight into the table, so a book can start in a state that would otherwise
    // take several operations, such as a pending upload. The user is 1. A remoteId of zero or less
    // is stored as NULL, as for book 4 with -1, and so is an empty path, as for book 3.
    static void addBook(DataStore *store, int localId, int remoteId, const QString &path, const QByteArray &metadata)
    {
        sql(store, "INSERT INTO books (local_id, remote_id, user_id, path, metadata) VALUES (:l, :r, 1, :p, :m);",
            {{":l", localId},
             {":r", remoteId > 0 ? QVariant(remoteId) : QVariant()},
             {":p", path.isEmpty() ? QVariant() : QVariant(path)},
             {":m", metadata}});
    }

    // The column's library, made on its first row.
    Library *library(const QString &column)
    {
        // The rows of a column follow one another, so the fixture is built on the first and found
        // on the others. When building fails, nullptr comes back and nothing is put in the map, so
        // the next row of the column tries again from the start.
        auto found = m_libraries.find(column);
        if (found != m_libraries.end())
            return &found->second;
        // The program has one connection to its library: the column before
        // closes its own.
        for (auto &[other, open] : m_libraries)
            open.store->closeDatabase();
        // Clearing destroys the previous store, its disk and its folder, so it has to follow the
        // closing of the databases above.
        m_libraries.clear();
        Library library;
        library.dir = std::make_unique<QTemporaryDir>();
        const QString dir = library.dir->path();
        // The full disk's library lies on a small disk of its own, with
        // room for the library and its books until it is filled.
        if (column == QLatin1String("full"))
            library.disk.mount(dir, 16 * 1024 * 1024);
        // What follows writes into the folder and so has to come after the mount, which would hide
        // files already there. The books folder is set through the class and not the store, so it
        // is set anew for each library, before the store opens it.
        DataBase::setBooksFolder(dir + "/books");
        QDir(dir).mkpath("books/1");
        library.store.reset(new DataStore());
        DataStore *s = library.store.get();
        // Opening goes on after the call returns. The fixture may not be written until the store
        // says it is ready, for which it has 10 seconds.
        s->openDatabase(dir);
        if (!QTest::qWaitFor([&] { return s->ready(); }, 10000))
            return nullptr;
        // The rows expect their changes to be told for user 1, and the bookmark and settings calls
        // take the user from here, not from an argument.
        s->settings()->setUserId(1);
        // Placeholders that give the paths of the books something to point at. The file for
        // adding, copied below, is a real sample book.
        for (const char *name : {"one.epub", "two.epub", "fifty-seven.epub"}) {
            QFile file(dir + "/books/1/" + name);
            file.open(QIODevice::WriteOnly);
            file.write("not read");
        }
        QFile::copy(SampleBooks::path("epub/moby-dick.epub"), dir + "/added.epub");
        addBook(s, 1, 11, dir + "/books/1/one.epub", R"({"id":11,"title":"One"})");
        // This book carries shelf -1 inside its own metadata, the shelf that the replaceShelf row
        // exchanges for 77, so there is a book which the replacement concerns.
        addBook(s, 8, 88, dir + "/books/1/one.epub", R"({"id":88,"title":"Shelved","bookshelves":[{"id":-1,"name":"Shelf 1"}]})");
        addBook(s, 2, 22, dir + "/books/1/two.epub", R"({"id":22,"title":"Two"})");
        addBook(s, 3, 33, QString(), R"({"id":33,"title":"Three"})");
        addBook(s, 4, -1, dir + "/books/1/one.epub",
                R"({"title":"Mine","upload":{"state":"pending","digest":"abc"}})");
        // The edit is stored with the value it replaced, "Old", which gives dropBookChanges a
        // waiting edit with something before it.
        addBook(s, 5, 55, dir + "/books/1/two.epub",
                R"({"id":55,"title":"Edited","local_changes":{"fields":{"title":"Edited"},"previous":{"title":"Old"},"edited_at":"2029-01-01T00:00:00.000Z"}})");
        addBook(s, 7, -1, dir + "/books/1/two.epub",
                R"({"title":"Also mine","upload":{"state":"pending","digest":"def"}})");
        addBook(s, 6, 66, dir + "/books/1/two.epub", R"({"id":66,"title":"Reviewed"})");
        // Highlight 1 is known to the service and takes the service's update, then the user's
        // change and removal. Highlight 2 carries a local edit of its note, which
        // dropHighlightEdit names. Highlight 3 has no service id and is kept for
        // removeHighlightEntry, so the row that removes it takes nothing from the others.
        sql(s, "INSERT INTO highlights (local_id, remote_id, timestamp, added_at, sync_status, local_book_id, metadata) "
               "VALUES (1, 101, 1, 1, 0, 1, '{\"id\":101,\"text\":\"quote\"}'), "
               "(2, 102, 1, 1, 1, 1, '{\"id\":102,\"text\":\"edited\",\"local_changes\":{\"fields\":{\"note\":\"edited\"},\"edited_at\":{\"note\":\"2029-01-01T00:00:00.000Z\"}}}'), "
               "(3, NULL, 1, 1, 1, 1, '{\"text\":\"third\"}');");
        // The review of book 2 is the service's, with the id 202 that removeReview passes. The one
        // of book 6 has no service id and the timestamp 1000, by which storeSentReview and
        // forgetSentReview ask for it.
        sql(s, "INSERT INTO reviews (local_id, remote_id, timestamp, sync_status, metadata) "
               "VALUES (2, 202, 1, 0, '{\"id\":202,\"text\":\"Theirs\"}'), "
               "(6, NULL, 1000, 1, '{\"text\":\"Sent\"}');");
        // The table is still empty, so the shelves get the local ids 1 to 6 in this order. Rows
        // name them as -1 to -6 or by the local id, and the updates below count on these numbers.
        // Another shelf added first would shift them all.
        for (int i = 1; i <= 6; ++i)
            s->addShelf(1, {{"name", QStringLiteral("Shelf %1").arg(i)}});
        for (int i = 1; i <= 3; ++i)
            s->addSeries(1, QStringLiteral("Saga %1").arg(i));
        // One series for each of three rows: 504 for storeRenamedSeries, 505, which also carries
        // its previous title, for dropSeriesRename, and 506 for forgetSeries.
        sql(s, "INSERT INTO series (user_id, remote_id, metadata, sync_status) VALUES "
               "(1, 504, '{\"id\":504,\"title\":\"Fourth\"}', 1), (1, 505, '{\"id\":505,\"title\":\"Fifth\",\"previous_title\":\"Five\"}', 1), "
               "(1, 506, '{\"id\":506,\"title\":\"Sixth\"}', 2);");
        // Shelf 4 becomes 604 and shelf 5 becomes 605. Shelves 1 to 3 keep no service id and serve
        // the rows of the user's own changes.
        sql(s, "UPDATE shelves SET remote_id = 600 + local_id, sync_status = 1 WHERE local_id IN (4, 5);");
        sql(s, "UPDATE shelves SET remote_id = 606, sync_status = 2 WHERE local_id = 6;");
        // Inserted before the other two so that it takes the id 1 and they take 2 and 3. Record 3
        // is stored as online, so markReadingTimeOffline has something to change in it.
        sql(s, "INSERT INTO reading_time (user_id, local_book_id, logged_at, duration, online, foreground) "
               "VALUES (0, 1, '2029-01-03T00:00:00.000Z', 5, 0, 1);");
        s->addReadingTime(1, {{"local_book_id", 1}, {"logged_at", "2029-01-01T00:00:00.000Z"}, {"duration", 30},
                              {"online", false}, {"foreground", true}});
        s->addReadingTime(1, {{"local_book_id", 1}, {"logged_at", "2029-01-02T00:00:00.000Z"}, {"duration", 30},
                              {"online", true}, {"foreground", true}});
        sql(s, "INSERT INTO bookmarks (user_id, local_book_id, bookmarks) VALUES "
               "(1, 6, '[{\"id\":661,\"title\":\"Gone there\",\"page\":1,\"pending\":\"delete\"},"
               "{\"id\":663,\"title\":\"Theirs too\",\"page\":3}]'), "
               "(1, 5, '[{\"id\":505,\"title\":\"Kept there\",\"page\":1}]');");
        // The stored lists must be in the table before this, as open reads book 6 from there.
        // Books 1 and 5 are left unopened on purpose: their rows test a change to a list that has
        // to be read first.
        s->bookmarks()->open(6, 66);
        if (!settle(s))
            return nullptr;
        s->bookmarks()->add(6, {{"title", "Kept mark"}, {"page", 2}});
        s->bookmarks()->open(2);
        s->settings()->setReaderPresets(1, {QJsonObject{{"id", 901}, {"name", "First"}},
                                            QJsonObject{{"id", 902}, {"name", "Second"}},
                                            QJsonObject{{"id", 903}, {"name", "Third"}}});
        // The presets have to be in the store before these two calls can act on them. 901 is left
        // with a change waiting for the service and 902 with a removal, which the rows about the
        // service's answers build on.
        s->settings()->saveReaderPreset(QString(), "901", {{"font_size", 30}});
        s->settings()->deleteReaderPreset("902");
        // Gives the adoptGuestSession row a guest's session to take over.
        s->settings()->setGuestSession(true);
        if (!settle(s))
            return nullptr;
        // Just a library that is complete enters the map. A std::map does not move its elements,
        // so the pointer stays good until the next column clears the map.
        return &m_libraries.emplace(column, std::move(library)).first->second;
    }

private slots:
    void initTestCase()
    {
        // Sends the standard folders to Qt's test locations, so a run leaves the user's own
        // settings and data alone. This and the two installs come before the first library is
        // opened.
        QStandardPaths::setTestModeEnabled(true);
        FullDisk::install();
        FaultVfs::install();
        // The store gets its key from these functions and not from the system, so fileContents can
        // open the same file with the constant.
        DataBase::setKeySource({[] { return std::optional<QByteArray>(Key); },
                                [] { return std::optional<QByteArray>(Key); }, [] { return QByteArray(); }});
    }

    // Closes the last column's database before its store is destroyed; clearing the map then
    // unmounts the small disk, if there is one, and removes the folder.
    void cleanupTestCase()
    {
        for (auto &[column, library] : m_libraries)
            library.store->closeDatabase();
        m_libraries.clear();
    }

    // A new invokable method of an object that changes the library is
    // either a row of the table below or named as one that changes nothing.
    void everyMethodHasARow()
    {
        QStringList missing;
        // Takes in the name of each public method and slot met, with or without a row, so that the
        // second half of the test can look for rows whose method no longer exists.
        QSet<QString> seen;
        for (const ChangingObject &object : changingObjects()) {
            const QMetaObject &meta = *object.meta;
            for (int i = object.firstMethod; i < meta.methodCount(); ++i) {
                const QMetaMethod method = meta.method(i);
                // Signals are left out, as emitting is not an operation that a caller asks for.
                // The next check leaves out slots that are not public.
                if (method.methodType() != QMetaMethod::Method && method.methodType() != QMetaMethod::Slot)
                    continue;
                if (method.access() != QMetaMethod::Public)
                    continue;
                const QString name = QString::fromLatin1(method.name());
                const QString row = QLatin1String(object.prefix) + name;
                seen.insert(row);
                // Matched by name alone, so one row answers for the overloads of a method and for
                // the shorter forms moc lists when arguments have defaults.
                const bool hasRow = std::any_of(rows().cbegin(), rows().cend(),
                                                [&row](const Row &r) { return methodOf(r.method) == row; });
                if (!hasRow && !object.unchanging().contains(name))
                    missing << row;
            }
        }
        QVERIFY2(missing.isEmpty(), qPrintable("No row for: " + missing.join(", ")));
        // The other direction: a row's name is plain text that the compiler does not check against
        // the method its lambda calls, so a misspelt or outdated name shows up here.
        for (const Row &r : rows())
            QVERIFY2(seen.contains(methodOf(r.method)), qPrintable("A row for no method: " + methodOf(r.method)));
    }

    // The list of objects that change the library is whole: every object the
    // store hands out is on it, and so is the object of every source of the
    // program that runs a change through the library's one path.
    void everyChangingObjectIsListed()
    {
        QSet<QByteArray> listed;
        for (const ChangingObject &object : changingObjects())
            listed.insert(object.meta->className());
        const QMetaObject &store = DataStore::staticMetaObject;
        // Starts after the inherited properties. A property whose type is a pointer to an object
        // has a meta object, whose class name must be on the list; a plain type such as bool has
        // none and is passed over.
        for (int i = store.propertyOffset(); i < store.propertyCount(); ++i) {
            const QMetaObject *handed = store.property(i).metaType().metaObject();
            if (handed)
                QVERIFY2(listed.contains(handed->className()),
                         qPrintable(QStringLiteral("DataStore hands out %1, which is on no list of objects that "
                                                   "change the library")
                                        .arg(QLatin1String(handed->className()))));
        }
        const QString sources = QStringLiteral(PAPERLOOM_SOURCE_DIR);
        // The library's own code (app/AppStorage/database) is the path itself.
        const QRegularExpression runsAChange(QStringLiteral(R"(->keepChange\(|\bDATABASE_CHANGE\()"));
        // Finds the class of a member function defined in a source: from "void
        // Settings::setAudioSource(" it captures "Settings". The multiline option lets ^ match at
        // the start of each line and not just at the start of the text.
        const QRegularExpression ownClass(QStringLiteral(R"(^\w[\w\s:<>*&,]*?\b([A-Z]\w*)::\w+\()"),
                                          QRegularExpression::MultilineOption);
        int found = 0;
        for (const char *folder : {"app", "ui", "main", "Core"}) {
            QDirIterator files(sources + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp")}, QDir::Files,
                               QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (path.contains(QLatin1String("/AppStorage/database/")))
                    continue;
                QFile file(path);
                QVERIFY(file.open(QIODevice::ReadOnly));
                const QString text = QString::fromUtf8(file.readAll());
                if (!runsAChange.match(text).hasMatch())
                    continue;
                ++found;
                bool onTheList = false;
                // One listed class in the source is enough, and the search stops there, so helper
                // classes defined beside it do no harm.
                for (auto it = ownClass.globalMatch(text); it.hasNext() && !onTheList;)
                    onTheList = listed.contains(it.next().captured(1).toLatin1());
                QVERIFY2(onTheList, qPrintable(path + QStringLiteral(" changes the library, and its object is on no "
                                                                     "list of objects that do")));
            }
        }
        // Without this the test would pass on an empty search, as when the source folder is wrong
        // or the call that runs a change has been renamed and the pattern matches nothing.
        QVERIFY(found >= 2);
    }

    void changes_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("row");
        // The column is the outer loop because library() keeps one library at a time; with the
        // loops exchanged, the fixture would be rebuilt for each row. The names are more than
        // labels: changes() compares them, takes the number out of "one read in 3 fails", and
        // expects "full" and "unwritable" as reasons.
        for (const char *column : {"full", "unwritable", "failing reads", "one read in 2 fails", "one read in 3 fails",
                                   "one read in 10 fails", "writable"}) {
            for (int i = 0; i < rows().size(); ++i)
                QTest::addRow("%s: %s", column, rows().at(i).method) << QString::fromLatin1(column) << i;
        }
    }

    // Brings the store to rest, dumps the file, switches on the column's fault, runs the row's
    // change, waits for its answers, switches the fault off and dumps the file again. Refusing
    // columns must answer changeNotKept and leave both dumps equal; the writable one must answer
    // changeKept and leave them different. Columns with occasional failures allow either and are
    // judged in a branch of their own.
    void changes()
    {
        QFETCH(QString, column);
        QFETCH(int, row);
        const Row &r = rows().at(row);
        Library *lib = library(column);
        QVERIFY(lib);
        DataStore *s = lib->store.get();
        const QString dir = lib->dir->path();
        // Work left from the row before must be finished here, or it would reach the file between
        // the two dumps and be taken for this row's change.
        QVERIFY(settle(s));
        // Counted from 0, the words of "one read in 10 fails" have 10 at place 3. Other columns
        // give 0, which stands for no occasional failure.
        const int oneIn = column.startsWith(QLatin1String("one read in ")) ? column.section(u' ', 3, 3).toInt() : 0;
        const bool full = column == QLatin1String("full");
        // The disk fills as a user's does: once the library holds its rows,
        // a file of its own takes the rest of the small disk under it.
        if (full && !lib->disk.filled) {
            if (lib->disk.mounted)
                QVERIFY2(lib->disk.fill(), "the small disk was filled to its last byte");
            lib->disk.filled = true;
        }
        // Taken before the faults are switched on, since this reader opens the same file and would
        // meet them too.
        const QStringList before = fileContents(dir);

        const bool refusing = column != QLatin1String("writable") && oneIn == 0;
        FullDisk::file = QFile::encodeName(QDir::toNativeSeparators(dir + "/settings.db"));
        // The simulated full journal steps in where no small disk could be mounted; on a mounted
        // one the filler file has already used up the space.
        FullDisk::journalFull = full && !lib->disk.mounted;
        FullDisk::noJournal = column == QLatin1String("unwritable");
        if (column == QLatin1String("failing reads"))
            FaultVfs::failReads(dir + "/settings.db");
        if (oneIn > 0)
            FaultVfs::failOneReadIn(dir + "/settings.db", oneIn);
        // The faults are static and outlive this call. A QVERIFY that fails returns from the
        // function at once, so a guard restores them on each way out; otherwise the next row would
        // begin with this one's faults.
        const auto restore = qScopeGuard([] {
            FullDisk::journalFull = false;
            FullDisk::noJournal = false;
            FaultVfs::clear();
        });
        // The spies exist before the change runs, so an answer given during the call itself is
        // counted as well.
        QSignalSpy notKept(s, &DataStore::changeNotKept);
        QSignalSpy kept(s, &DataStore::changeKept);
        QSignalSpy notAdded(s, &DataStore::bookFileNotAdded);
        QSignalSpy added(s, &DataStore::bookFileAdded);

        r.change(s, dir);
        // Every change answers, one way or the other.
        const QStringList expected = refusing || r.keptKinds.isEmpty() ? r.kinds : r.keptKinds;
        // With occasional failures it is open whether the follow-up changes come, so the wait is
        // for as many answers as kinds has. For addNewHighlight that is 1, against 2 in the
        // writable column, where the colours must follow the highlight.
        QTRY_VERIFY_WITH_TIMEOUT(kept.size() + notKept.size() >= (oneIn > 0 ? r.kinds.size() : expected.size()),
                                 10000);
        // Answers beyond the number waited for can still arrive here, so the counts checked below
        // are complete.
        QVERIFY(settle(s));
        QVERIFY(settle(s));
        // The file is read back as it is, once the disk reads again.
        FaultVfs::clear();
        const QStringList after = fileContents(dir);

        if (oneIn > 0) {
            // A disk that fails now and then: each change kept whole or
            // refused whole, a refusal said as the disk.
            QStringList keptKinds;
            for (const QList<QVariant> &answer : std::as_const(kept))
                keptKinds << answer.at(0).toString();
            QStringList refusedKinds;
            for (const QList<QVariant> &answer : std::as_const(notKept)) {
                refusedKinds << answer.at(0).toString();
                const QString notice = answer.at(1).toString();
                QVERIFY2(notice.contains(QLatin1String("couldn't be")), qPrintable(notice));
                // Adding a book file has its own wording for a refusal, hence the second phrase.
                QVERIFY2(notice.contains(QLatin1String("the library could not be read from the disk"))
                             || notice.contains(QLatin1String("couldn't be added")),
                         qPrintable(notice));
            }
            qInfo("kept: %s; refused: %s", qPrintable(keptKinds.join(", ")), qPrintable(refusedKinds.join(", ")));
            // With no refusal the row must end as in the writable column: the same kinds in the
            // same order, and a file that differs.
            if (refusedKinds.isEmpty()) {
                QCOMPARE(keptKinds, r.keptKinds.isEmpty() ? r.kinds : r.keptKinds);
                QVERIFY2(after != before, "the file holds nothing of the change");
            } else {
                // The first change must have been answered, one way or the other. A row of several
                // changes can be mixed: startGuestSession may have "settings" kept and a later
                // "reader settings" refused.
                QVERIFY2(!refusedKinds.isEmpty() && refusedKinds.first() == r.kinds.first()
                             || !keptKinds.isEmpty() && keptKinds.first() == r.kinds.first(),
                         qPrintable(refusedKinds.join(", ")));
                // The file must be unchanged when nothing was kept. In a mixed row the kept
                // changes are rightly in it, so there the dumps are not compared.
                if (keptKinds.isEmpty())
                    QCOMPARE(after, before);
                // The disk's failing is said too, once a run.
                QVERIFY(!s->readFailureNotice().isEmpty());
            }
            // The checks below expect one certain outcome, which these columns do not have.
            return;
        }

        // One set of checks serves both outcomes: the spy that should have the answers is compared
        // with the expected kinds, and the other must be empty.
        QSignalSpy &answers = refusing ? notKept : kept;
        QStringList kinds;
        for (const QList<QVariant> &answer : std::as_const(answers))
            kinds << answer.at(0).toString();
        QCOMPARE(kinds, expected);
        QCOMPARE((refusing ? kept : notKept).size(), 0);
        // The subject is argument 2 of changeNotKept, after the kind and the notice, and argument
        // 1 of changeKept, which has no notice.
        const QVariantMap subject = answers.first().at(refusing ? 2 : 1).toMap();
        for (auto it = r.subject.cbegin(); it != r.subject.cend(); ++it)
            QVERIFY2(subject.value(it.key()) == it.value(),
                     qPrintable(QStringLiteral("%1: %2, not %3")
                                    .arg(it.key(), subject.value(it.key()).toString(), it.value().toString())));
        if (refusing) {
            const QString notice = notKept.first().at(1).toString();
            // Why a failing read refused it is told by the notice's own words.
            const QString why = full                                    ? QStringLiteral("the disk is full")
                : column == QLatin1String("unwritable") ? QStringLiteral("the library folder cannot be written")
                                                        : QStringLiteral("the library could not be read from the disk");
            QVERIFY2(!notice.isEmpty() && notice.contains(why), qPrintable(notice));
            if (column == QLatin1String("failing reads"))
                QVERIFY(!s->readFailureNotice().isEmpty());
            // Holds for the whole file and not just the tables the change is about, so a refusal
            // that left part of its work behind in another table is found.
            QCOMPARE(after, before);
            if (QLatin1String(r.method) == QLatin1String("addBookFiles") && !why.isEmpty()
                && column != QLatin1String("failing reads")) {
                QCOMPARE(added.size(), 0);
                QCOMPARE(notAdded.size(), 1);
                // The reason the store gives is the very word that names the column, "full" or
                // "unwritable", so renaming a column breaks this comparison.
                QCOMPARE(notAdded.first().at(1).toString(), column);
                QCOMPARE(notice, QStringLiteral("“added.epub” couldn't be added: %1.").arg(why));
            }
        } else {
            // A row whose change equals what is already stored would fail here, so the values in
            // the table have to differ from the fixture and from what earlier rows leave.
            QVERIFY2(after != before, "the file holds nothing of the change");
        }
    }
};

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(tst_EveryChange)
#include "tst_everychange.moc"
