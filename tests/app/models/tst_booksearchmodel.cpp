/*
 * Runs a book shelf model and the shared catalog behind it through paging, refreshing, uploads,
 * edits, deletions and role lookups. The tests play the owner's part: a request signal gives a
 * page number and a chain id, and the test answers by handing the model a page with that chain id.
 * Rows are then compared by title, and totals and signals by count. The catalog is one instance
 * for the whole process, so it is emptied before each test function and data row, while models
 * live inside a single test. Most tests set a query sorted by title, which makes the place of a
 * waiting or edited book predictable from its name.
 */
#include "models/bookcatalog.h"
#include "models/booksearchmodel.h"

#include "fetchlessmodeltester.h"
#include "messagelog.h"

#include <QtCore/QRegularExpression>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>

namespace {

// A book of the service (remoteId above 0) or one waiting for upload
// (remoteId -1: no "remote_id" key at all).
QJsonObject book(int remoteId, int localId, const QString &title, const QJsonObject &extra = {})
{
    // The default tag is the one byTitle() filters on, so a plain book matches that query. A test
    // that needs a mismatch has to replace the tags through extra.
    QJsonObject object{{"title", title}, {"tags", QJsonArray{"fiction"}},
                       {"added_at", "2024-01-01T00:00:00.000Z"}};
    // Leaving the key out differs from storing -1: the model has to cope with a record that has no
    // such key. Any other number, 0 included, is written as it is.
    if (remoteId != -1)
        object.insert("remote_id", remoteId);
    if (localId != -1)
        object.insert("local_id", localId);
    // Copied last, so extra wins over the defaults: {"tags": ["poetry"]} replaces ["fiction"]
    // rather than adding to it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// The query decides two things in these tests: where a row belongs (title, ascending) and whether
// a book belongs on the shelf at all (the tag). Without a query the model shows no waiting
// uploads, so tests about them have to set this first.
QVariantMap byTitle()
{
    return {{"sort", "title-asc"}, {"tags", QStringList{"fiction"}}};
}

// Reads row by row through data(), as a view would, so a comparison covers the order and the
// number of the rows as well as their text.
QStringList titles(const BookSearchModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), BookSearchModel::TitleRole).toString());
    return out;
}

QJsonArray page(std::initializer_list<QJsonObject> books)
{
    QJsonArray out;
    for (const QJsonObject &b : books)
        out.append(b);
    return out;
}

// A model under the item-model tester, with the owner's side recorded.
struct Shelf
{
    Shelf()
        : tester(&model)
        , requests(&model, &BookSearchModel::requestNextPage)
    {
    }
    // Asks the model anew on each call, because a refresh starts another chain. A test that wants
    // to play a late answer has to save the old id before refreshing.
    qint64 chain() const { return model.requestChainId(); }
    // Has to stay the first member: tester and requests take its address in the constructor.
    // Members are destroyed in reverse order, so both are gone before the model is.
    BookSearchModel model;
    FetchlessModelTester tester;
    QSignalSpy requests;
};

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot named like a test plus
// _data fills the table for that test. A new test has to be declared among these slots, or it
// compiles and is not run.
class TestBookSearchModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void chainIdsAreUniqueAndIncreasing();
    void pageAcceptance_data();
    void pageAcceptance();
    void pageOfChainZeroWhileNeverFetched();
    void canFetchMoreFollowsPagesAndLimit();
    void refreshKeepsStayingRows();
    void refreshWithoutRowsResets();
    void waitingUploadsPlacedOnceAllPagesAreIn();
    void finishedUploadLeavesOrStays();
    void uploadedBookIsOneRow_data();
    void uploadedBookIsOneRow();
    void emptyQueryShowsNoUploads();
    void updateBook_data();
    void updateBook();
    void markBookAsDeletedOfZeroChangesNothing();
    void markBookAsDeletedKeepsTotals();
    void clearBooksSignals();
    void catalogReachesEveryLiveModel();
    void catalogLocalIdAnswersLastRemembered_data();
    void catalogLocalIdAnswersLastRemembered();
    void catalogStoresOnlyBooksWithRemoteId();
    void roles_data();
    void roles();
    void unsupportedFormatIsDebugOnly();
    void unknownRoleWarns();
};

// Qt Test calls this before each test function and again before each data row. Without it, books
// remembered under ids such as 1 or 50 would still be in the catalog when the next case uses the
// same ids.
void TestBookSearchModel::init()
{
    BookCatalog::instance()->clear();
}

// Two models alive together must not share a chain id, since the id is what ties an arriving page
// to the request it answers. Here the model that asks later gets the greater id.
void TestBookSearchModel::chainIdsAreUniqueAndIncreasing()
{
    Shelf a, b;
    a.model.fetchMore();
    b.model.fetchMore();
    QVERIFY(a.chain() > 0);
    QVERIFY(b.chain() > a.chain());
    // A lower bound on the scale of milliseconds since the epoch: ids counted up from 1 would fail
    // here. The minute of slack means the id need not equal the current time.
    QVERIFY(a.chain() >= QDateTime::currentMSecsSinceEpoch() - 60000);
    // Asked twice, the same page of the same chain.
    a.model.fetchMore();
    // No page arrived between the two calls, so the second fetchMore() neither moves on to page 2
    // nor starts a chain. It sends the first request again; argument 0 is the page number and
    // argument 1 the chain id.
    QCOMPARE(a.requests.count(), 2);
    QCOMPARE(a.requests.at(1).at(0).toInt(), 1);
    QCOMPARE(a.requests.at(1).at(1).toLongLong(), a.chain());
}

// Each row describes the answer to a request for page 2, sent while A, B and C are shown. An empty
// warning also means that the page is accepted, provided it is of the model's own chain; the total
// checks rely on this.
void TestBookSearchModel::pageAcceptance_data()
{
    QTest::addColumn<bool>("ownChain");
    QTest::addColumn<int>("pageNumber");
    QTest::addColumn<QJsonArray>("books");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("stillFetching");
    QTest::addColumn<QString>("warning");

    const QJsonArray second = page({book(4, -1, "D"), book(5, -1, "E")});
    QTest::newRow("next page appended") << true << 2 << second << QStringList{"A", "B", "C", "D", "E"} << false
                                        << QString();
    // The model still waits afterwards: a page of a foreign chain does not answer its request, so
    // it must not end the fetch.
    QTest::newRow("page of another chain") << false << 2 << second << QStringList{"A", "B", "C"} << true
                                           << QString();
    // Unlike a foreign page, this one carries the right chain. It therefore ends the fetch, though
    // its books are not taken and a warning is logged.
    QTest::newRow("page out of order") << true << 1 << second << QStringList{"A", "B", "C"} << false
                                       << "Page is out of order";
    // Book 3 is already on the shelf from page 1, as happens when the library's list shifts
    // between two requests. Only F is added, and the page still counts as accepted.
    QTest::newRow("repeated book not shown twice")
        << true << 2 << page({book(3, -1, "C"), book(6, -1, "F")}) << QStringList{"A", "B", "C", "F"} << false
        << QString();
}

void TestBookSearchModel::pageAcceptance()
{
    QFETCH(bool, ownChain);
    QFETCH(int, pageNumber);
    QFETCH(QJsonArray, books);
    QFETCH(QStringList, expected);
    QFETCH(bool, stillFetching);
    QFETCH(QString, warning);

    Shelf shelf;
    shelf.model.setSearchQuery(byTitle());
    shelf.model.resetAndRequestBooks();
    // After the books come the page number, the page size, the library's total and the chain id.
    // Three of seven books are loaded, so a second page is due.
    shelf.model.addBooksPage(page({book(1, -1, "A"), book(2, -1, "B"), book(3, -1, "C")}), 1, 3, 7, shelf.chain());
    QCOMPARE(shelf.model.totalBooks(), 7);
    shelf.model.fetchMore();
    QCOMPARE(shelf.requests.last().at(0).toInt(), 2);
    // One more than the current id is enough to make the page foreign to this model.
    const qint64 chain = ownChain ? shelf.chain() : shelf.chain() + 1;
    // Created after page 1, so that it counts only what the page under test changes.
    QSignalSpy totals(&shelf.model, &BookSearchModel::totalBooksChanged);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // The total goes from 7 to 9 so that the checks below can tell whether this page's figure was
    // taken over.
    shelf.model.addBooksPage(books, pageNumber, 3, 9, chain);
    QCOMPARE(titles(shelf.model), expected);
    QCOMPARE(shelf.model.isFetching(), stillFetching);
    // Another chain's page changes nothing at all; an accepted page's total
    // shows at once when it was appended, at the next recount when not.
    QCOMPARE(shelf.model.totalBooks(), (ownChain && warning.isEmpty()) ? 9 : 7);
    QCOMPARE(totals.count(), (ownChain && warning.isEmpty()) ? 1 : 0);
}

// A model that has not asked for anything has chain id 0, and a page marked 0 matches it. The role
// tests below depend on this to load a record without a request first.
void TestBookSearchModel::pageOfChainZeroWhileNeverFetched()
{
    Shelf shelf;
    shelf.model.addBooksPage(page({book(1, -1, "A")}), 1, 25, 1, 0);
    QCOMPARE(titles(shelf.model), QStringList{"A"});
    QCOMPARE(shelf.model.serverTotal(), 1);
}

// Follows one model through the states that decide whether more can be loaded: nothing asked yet,
// a request under way, a full page in, the page limit reached, all books in, and a request that
// failed.
void TestBookSearchModel::canFetchMoreFollowsPagesAndLimit()
{
    Shelf shelf;
    QVERIFY(!shelf.model.canFetchMore());
    shelf.model.resetAndRequestBooks();
    // ignoreMessage() also demands the message: the test fails if the line is not logged. The
    // refusal during a fetch is thus checked together with its debug line.
    QTest::ignoreMessage(QtDebugMsg, "Already fetching");
    QVERIFY(!shelf.model.canFetchMore());
    QJsonArray first, second;
    // Exactly one full page of 25 out of 30, so the model has reason to expect a second page.
    for (int i = 1; i <= 25; ++i)
        first.append(book(i, -1, QString::number(i)));
    for (int i = 26; i <= 30; ++i)
        second.append(book(i, -1, QString::number(i)));
    shelf.model.addBooksPage(first, 1, 25, 30, shelf.chain());
    QVERIFY(shelf.model.canFetchMore());
    // One page is loaded, so a limit of 1 is already reached, although 5 of the 30 books are still
    // to come.
    shelf.model.setMaximumPages(1);
    {
        // The block keeps this log to the one call below. Refusing because of the limit has to be
        // silent, unlike refusing because a fetch is under way.
        MessageLog log;
        QVERIFY(!shelf.model.canFetchMore());
        QVERIFY(MessageLog::entries().isEmpty());
    }
    // 0 stands for no limit: the second page can now be loaded and brings the shelf to 30 rows.
    shelf.model.setMaximumPages(0);
    shelf.model.fetchMore();
    shelf.model.addBooksPage(second, 2, 25, 30, shelf.chain());
    QVERIFY(!shelf.model.canFetchMore());
    QCOMPARE(shelf.model.rowCount(), 30);
    // A failed request keeps the chain: the next ask is for the same page.
    shelf.model.fetchMore();
    shelf.model.stopFetchingBecauseOfNetworkErrors();
    QVERIFY(!shelf.model.isFetching());
    shelf.model.fetchMore();
    QCOMPARE(shelf.requests.last().at(0).toInt(), 3);
    QCOMPARE(shelf.requests.last().at(1).toLongLong(), shelf.chain());
}

// A refresh must carry rows over instead of resetting the model, so that anything holding an index
// to a book keeps pointing at that book. Page one of the new chain is compared with the rows
// shown, and the difference arrives as removals, moves, changes and insertions.
void TestBookSearchModel::refreshKeepsStayingRows()
{
    Shelf shelf;
    shelf.model.setSearchQuery(byTitle());
    shelf.model.resetAndRequestBooks();
    shelf.model.addBooksPage(page({book(1, -1, "A"), book(2, -1, "B"), book(3, -1, "C"), book(4, -1, "D")}), 1, 4,
                             4, shelf.chain());
    // Saved before the refresh, because chain() answers with the new id afterwards and the late
    // page below needs the old one.
    const qint64 oldChain = shelf.chain();
    // Persistent indexes follow their rows through moves but turn invalid on a reset or removal.
    // That makes them proof that A, C and D were kept rather than removed and inserted again.
    QPersistentModelIndex a(shelf.model.index(0)), c(shelf.model.index(2)), d(shelf.model.index(3));
    QSignalSpy resets(&shelf.model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&shelf.model, &QAbstractItemModel::dataChanged);
    QSignalSpy refreshes(&shelf.model, &BookSearchModel::shelfRefreshRequested);

    shelf.model.refreshBooks();
    QVERIFY(shelf.chain() != oldChain);
    QCOMPARE(shelf.requests.last().at(0).toInt(), 1);
    // The signal is for a refresh that finds no rows; with four rows shown, the model asks for
    // page 1 itself and leaves it at that.
    QCOMPARE(refreshes.count(), 0);
    // The rows stay until page one arrives; a late page of the old chain is
    // dropped.
    QCOMPARE(shelf.model.rowCount(), 4);
    shelf.model.addBooksPage(page({book(5, -1, "E")}), 2, 4, 5, oldChain);
    QCOMPARE(shelf.model.rowCount(), 4);

    // B is gone, D moved to the front, C changed, E is new.
    shelf.model.addBooksPage(page({book(4, -1, "D"), book(1, -1, "A"), book(3, -1, "C2"), book(5, -1, "E")}), 1, 4,
                             4, shelf.chain());
    QCOMPARE(titles(shelf.model), (QStringList{"D", "A", "C2", "E"}));
    QCOMPARE(resets.count(), 0);
    // From A, B, C, D to D, A, C2, E: A goes from row 0 to 1, C stays at 2 and D goes from 3 to 0.
    QCOMPARE(a.row(), 1);
    QCOMPARE(c.row(), 2);
    QCOMPARE(d.row(), 0);
    // One change, for C2 alone. Books that only moved have the same content, so they must not be
    // reported as changed.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 2);
    // The page also refreshed the catalog's copy, so a lookup by remote id gives the new title and
    // not the one from the first load.
    QCOMPARE(BookCatalog::instance()->metadataForRemoteId(3).value("title").toString(), "C2");
}

// With no rows there is nothing to carry over. The model then emits shelfRefreshRequested once and
// still sends a single page request of its own.
void TestBookSearchModel::refreshWithoutRowsResets()
{
    Shelf shelf;
    QSignalSpy refreshes(&shelf.model, &BookSearchModel::shelfRefreshRequested);
    shelf.model.refreshBooks();
    QCOMPARE(refreshes.count(), 1);
    QCOMPARE(shelf.requests.count(), 1);
}

// A waiting book may be shown only where its place is certain. Between loaded rows it is; after
// the last loaded row it is not until the last page is in, because books of later pages could sort
// before it.
void TestBookSearchModel::waitingUploadsPlacedOnceAllPagesAreIn()
{
    Shelf shelf;
    shelf.model.setSearchQuery(byTitle());
    shelf.model.setPendingUploads(page({book(-1, 101, "Bb"), book(-1, 102, "Zed")}));
    QCOMPARE(shelf.model.totalBooks(), 0); // nothing known before a page
    shelf.model.resetAndRequestBooks();
    shelf.model.addBooksPage(page({book(1, -1, "A"), book(2, -1, "C")}), 1, 2, 4, shelf.chain());
    // Bb sorts before the page's last book; Zed belongs after rows not
    // loaded yet.
    QCOMPARE(titles(shelf.model), (QStringList{"A", "Bb", "C"}));
    // The library's 4 plus both waiting books. Zed is counted though it has no row yet, while
    // serverTotal() leaves the uploads out.
    QCOMPARE(shelf.model.totalBooks(), 6);
    QCOMPARE(shelf.model.serverTotal(), 4);
    shelf.model.fetchMore();
    shelf.model.addBooksPage(page({book(3, -1, "D"), book(4, -1, "E")}), 2, 2, 4, shelf.chain());
    QCOMPARE(titles(shelf.model), (QStringList{"A", "Bb", "C", "D", "E", "Zed"}));

    // An empty last page also places a waiting book.
    Shelf other;
    other.model.setSearchQuery(byTitle());
    other.model.setPendingUploads(page({book(-1, 103, "Zoo")}));
    other.model.resetAndRequestBooks();
    // One book of two is loaded, so Zoo, which sorts after A, has to wait.
    other.model.addBooksPage(page({book(1, -1, "A")}), 1, 1, 2, other.chain());
    QCOMPARE(titles(other.model), QStringList{"A"});
    other.model.fetchMore();
    QTest::ignoreMessage(QtDebugMsg, "No books in page");
    // The library now reports 1 book, and 1 is loaded. Even with nothing to append, this page
    // settles that all pages are in, and Zoo gets its place at the end.
    other.model.addBooksPage({}, 2, 1, 1, other.chain());
    QCOMPARE(titles(other.model), (QStringList{"A", "Zoo"}));
}

// A book drops out of the waiting list either because its upload finished or because it is no
// longer waiting. The remote id tells the two apart: B1 has received one by the time the list
// empties, B2 has not.
void TestBookSearchModel::finishedUploadLeavesOrStays()
{
    Shelf shelf;
    shelf.model.setSearchQuery(byTitle());
    shelf.model.setPendingUploads(page({book(-1, 101, "B1"), book(-1, 102, "B2")}));
    shelf.model.resetAndRequestBooks();
    shelf.model.addBooksPage(page({book(1, -1, "A"), book(2, -1, "C")}), 1, 2, 2, shelf.chain());
    QCOMPARE(titles(shelf.model), (QStringList{"A", "B1", "B2", "C"}));
    // B1's upload finished and the database gave it its remote id.
    QVERIFY(BookCatalog::instance()->metadataForLocalId(101).isEmpty());
    // Set up after the page, so it counts the link alone. It must still read 1 at the end, since
    // emptying the waiting list does not change the library's count.
    QSignalSpy serverTotals(&shelf.model, &BookSearchModel::serverTotalChanged);
    // The local id 101 matches the row that is waiting, so the update gives that row its remote id
    // instead of adding a second one.
    shelf.model.updateBook(book(50, 101, "B1"));
    QCOMPARE(shelf.model.metadataForRemoteId(50).value("local_id").toInt(), 101);
    // Linked, B1 is one of the library's books at once.
    QCOMPARE(shelf.model.serverTotal(), 3);
    QCOMPARE(shelf.model.totalBooks(), 4);
    QCOMPARE(serverTotals.count(), 1);
    shelf.model.setPendingUploads({});
    // B1 has a remote id and stays as a book of the library; B2 has none and
    // goes.
    QCOMPARE(titles(shelf.model), (QStringList{"A", "B1", "C"}));
    QCOMPARE(shelf.model.serverTotal(), 3);
    QCOMPARE(shelf.model.totalBooks(), 3);
    QCOMPARE(serverTotals.count(), 1);
}

// A book added here and uploaded while the shelf loads: the news of it come
// in any order (the list of waiting books, the database's link, pages of the
// search stored before or after the link, a list from before the link
// arriving late), and at no step does the shelf hold it twice.
void TestBookSearchModel::uploadedBookIsOneRow_data()
{
    // Names of steps, played in order by the test below. Every row ends with "listed", the emptied
    // waiting list, so that all of them can be held to the same final shelf.
    QTest::addColumn<QStringList>("steps");
    // Steps after which two rows titled B are accepted. Rows sharing a local or a remote id are
    // not accepted even then.
    QTest::addColumn<QStringList>("doubleAllowedAfter");

    QTest::newRow("the first page brings it linked while the list still waits it")
        << QStringList{"waiting", "page+linked", "listed"} << QStringList{};
    QTest::newRow("linked on the shelf, then a refresh before the list")
        << QStringList{"waiting", "page", "link", "refresh+linked", "listed"} << QStringList{};
    QTest::newRow("a list from before the link comes late")
        << QStringList{"waiting", "page", "link", "stale", "listed"} << QStringList{};
    QTest::newRow("the first page brings it linked, then a late list")
        << QStringList{"waiting", "page+linked", "stale", "listed"} << QStringList{};
    QTest::newRow("the link comes before any page")
        << QStringList{"waiting", "link", "page+linked", "stale", "listed"} << QStringList{};
    // Stored by a search before the link, the library's copy has a local id
    // of its own; the link makes it the same book at once.
    QTest::newRow("a search stored the library's copy before the link")
        << QStringList{"waiting", "page", "refresh+copy", "link", "stale", "listed"} << QStringList{"refresh+copy"};
    // The first page holds 2 of 4 books. B is linked while page 2 is still to come, and that page
    // then brings B again, which must not add a row.
    QTest::newRow("a later page brings it linked")
        << QStringList{"waiting", "half", "link", "stale", "second+linked", "listed"} << QStringList{};
}

// Plays the steps against one shelf and checks it after each of them, so a double that a later
// step would clear away is still caught.
void TestBookSearchModel::uploadedBookIsOneRow()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, doubleAllowedAfter);

    const QJsonObject a = book(1, 11, "A");
    const QJsonObject c = book(3, 13, "C");
    const QJsonObject d = book(4, 14, "D");
    // Four records of one book. The waiting one knows only local id 101, the linked one has both
    // 101 and remote id 50, and the copy has 50 with local id 777. Waiting and copy share no id,
    // so nothing identifies them as one book until the linked record arrives.
    const QJsonObject waiting = book(-1, 101, "B", {{"upload", QJsonObject{{"status", "waiting"}}}});
    // The same ids as the waiting record but other upload details, so the late list is not merely
    // a repeat of the list already set.
    const QJsonObject uploading = book(-1, 101, "B", {{"upload", QJsonObject{{"status", "waiting"}, {"note", 1}}}});
    const QJsonObject linked = book(50, 101, "B");
    const QJsonObject copy = book(50, 777, "B");

    Shelf shelf;
    shelf.model.setSearchQuery(byTitle());
    shelf.model.resetAndRequestBooks();
    for (const QString &step : std::as_const(steps)) {
        if (step == "waiting") {
            shelf.model.setPendingUploads(page({waiting}));
        } else if (step == "stale") {
            shelf.model.setPendingUploads(page({uploading}));
        } else if (step == "listed") {
            shelf.model.setPendingUploads({});
        } else if (step == "link") {
            shelf.model.updateBook(linked);
        } else if (step == "page") {
            shelf.model.addBooksPage(page({a, c, d}), 1, 3, 3, shelf.chain());
        } else if (step == "page+linked") {
            shelf.model.addBooksPage(page({a, linked, c, d}), 1, 4, 4, shelf.chain());
        } else if (step == "half") {
            shelf.model.addBooksPage(page({a, c}), 1, 2, 4, shelf.chain());
        } else if (step == "second+linked") {
            // The second page has to be asked for first, so that page 2 is the one the model
            // expects.
            shelf.model.fetchMore();
            shelf.model.addBooksPage(page({d, linked}), 2, 2, 4, shelf.chain());
        } else if (step == "refresh+linked" || step == "refresh+copy") {
            shelf.model.refreshBooks();
            shelf.model.addBooksPage(page({a, step == "refresh+linked" ? linked : copy, c, d}), 1, 4, 4,
                                     shelf.chain());
        } else {
            // A misspelt step in the table fails the test here; otherwise it would be skipped and
            // the row would check less than it claims.
            QFAIL(qPrintable("unknown step " + step));
        }

        // Built anew after each step, as they describe the shelf at that moment only.
        QSet<int> localIds;
        QSet<int> remoteIds;
        for (int row = 0; row < shelf.model.rowCount(); ++row) {
            const QModelIndex at = shelf.model.index(row);
            const int localId = at.data(BookSearchModel::LocalIdRole).toInt();
            const int remoteId = at.data(BookSearchModel::RemoteIdRole).toInt();
            // -1 is the answer for a missing id. Several rows may lack one, so it does not count
            // as a repeat.
            QVERIFY2(localId == -1 || !localIds.contains(localId), qPrintable("two rows of one local id after " + step));
            QVERIFY2(remoteId == -1 || !remoteIds.contains(remoteId), qPrintable("two rows of one remote id after " + step));
            localIds.insert(localId);
            remoteIds.insert(remoteId);
        }
        // Kept apart from the id checks because two rows of the same book can have entirely
        // different ids, as the waiting record and the copy do.
        if (!doubleAllowedAfter.contains(step))
            QVERIFY2(titles(shelf.model).count("B") <= 1, qPrintable("the book shown twice after " + step));
    }
    // Sorted by title, the shelf whose pages are all in: A, B, C, D.
    QCOMPARE(titles(shelf.model), (QStringList{"A", "B", "C", "D"}));
    // The link's local id has to win, also in the case where a search had stored remote id 50
    // under 777 before.
    QCOMPARE(shelf.model.metadataForRemoteId(50).value("local_id").toInt(), 101);
    QCOMPARE(shelf.model.totalBooks(), 4);
    QCOMPARE(shelf.model.serverTotal(), 4);
}


// With no query set, a waiting book is neither shown nor counted: the total is 1, not 2.
void TestBookSearchModel::emptyQueryShowsNoUploads()
{
    Shelf shelf;
    shelf.model.setPendingUploads(page({book(-1, 101, "B")}));
    shelf.model.resetAndRequestBooks();
    shelf.model.addBooksPage(page({book(1, -1, "A")}), 1, 25, 1, shelf.chain());
    QCOMPARE(titles(shelf.model), QStringList{"A"});
    QCOMPARE(shelf.model.totalBooks(), 1);
}

void TestBookSearchModel::updateBook_data()
{
    // All rows start from A, B, C and E. The answer column is what updateBook() returns, false
    // meaning that the book was not taken up and the shelf stays as it was.
    QTest::addColumn<QJsonObject>("update");
    QTest::addColumn<bool>("allPages");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("expected");
    // Written as if the library started with 4 books; the test compares only the difference, so 3
    // means one fewer and 5 one more.
    QTest::addColumn<int>("serverTotal");

    const QJsonObject changes{{"local_changes", QJsonObject{{"title", true}}}};
    // Dz sorts between C and E, both loaded, so the row can move there at once.
    QTest::newRow("renamed moves") << book(1, 11, "Dz") << false << true << QStringList{"B", "C", "Dz", "E"} << 4;
    // Zz sorts after E while books are still to be loaded, so its place is unknown and the row
    // goes. The book is still the library's, hence the count stays at 4.
    QTest::newRow("renamed past the loaded rows leaves")
        << book(1, 11, "Zz") << false << true << QStringList{"B", "C", "E"} << 4;
    QTest::newRow("renamed last with all pages in")
        << book(1, 11, "Zz") << true << true << QStringList{"B", "C", "E", "Zz"} << 4;
    // With its tag changed the book no longer fits the query, so it also leaves the count, unlike
    // a book that merely moved out of the loaded range.
    QTest::newRow("no longer matching leaves and counts")
        << book(1, 11, "A", {{"tags", QJsonArray{"poetry"}}}) << false << true << QStringList{"B", "C", "E"} << 3;
    QTest::newRow("unchanged key stays in place")
        << book(3, 13, "C", {{"summary", "new"}}) << false << true << QStringList{"A", "B", "C", "E"} << 4;
    // A book not on the shelf is taken up only if it carries local changes, matches the query and
    // has a place among the loaded rows. The four rows from here meet all three conditions or miss
    // one of them.
    QTest::newRow("new book with local changes inserted")
        << book(9, 19, "D", changes) << false << true << QStringList{"A", "B", "C", "D", "E"} << 5;
    QTest::newRow("new book without local changes refused")
        << book(9, 19, "D") << false << false << QStringList{"A", "B", "C", "E"} << 4;
    QTest::newRow("new book not matching refused")
        << book(9, 19, "D", {{"local_changes", true}, {"tags", QJsonArray{"poetry"}}}) << false << false
        << QStringList{"A", "B", "C", "E"} << 4;
    QTest::newRow("new book past the loaded rows refused")
        << book(9, 19, "Zz", changes) << false << false << QStringList{"A", "B", "C", "E"} << 4;
}

void TestBookSearchModel::updateBook()
{
    QFETCH(QJsonObject, update);
    QFETCH(bool, allPages);
    QFETCH(bool, answer);
    QFETCH(QStringList, expected);
    QFETCH(int, serverTotal);

    Shelf shelf;
    shelf.model.setSearchQuery(byTitle());
    shelf.model.resetAndRequestBooks();
    // A total of 4 makes E the last book of all; a total of 8 leaves four more to load after it.
    // That alone decides what becomes of a book sorting after E.
    shelf.model.addBooksPage(page({book(1, 11, "A"), book(2, 12, "B"), book(3, 13, "C"), book(5, 15, "E")}), 1, 4,
                             allPages ? 4 : 8, shelf.chain());
    const int before = shelf.model.serverTotal();
    QCOMPARE(shelf.model.updateBook(update), answer);
    QCOMPARE(titles(shelf.model), expected);
    // For the row that stops matching with 8 books in the library: 7 - 8 is -1, and so is 3 - 4.
    QCOMPARE(shelf.model.serverTotal() - before, serverTotal - 4);
}

// A waiting book has no remote id, and RemoteIdRole answers -1 for it. Deleting by 0 or -1 must
// not be taken as a match for such a row, neither directly on the model nor through the catalog.
void TestBookSearchModel::markBookAsDeletedOfZeroChangesNothing()
{
    Shelf shelf;
    shelf.model.setSearchQuery(byTitle());
    shelf.model.setPendingUploads(page({book(-1, 101, "Bb")}));
    shelf.model.resetAndRequestBooks();
    shelf.model.addBooksPage(page({book(1, -1, "A"), book(2, -1, "C")}), 1, 2, 2, shelf.chain());
    QCOMPARE(titles(shelf.model), (QStringList{"A", "Bb", "C"}));
    QSignalSpy removals(&shelf.model, &QAbstractItemModel::rowsRemoved);

    shelf.model.markBookAsDeleted(0);
    BookCatalog::instance()->markBookAsDeleted(0);
    BookCatalog::instance()->markBookAsDeleted(-1);
    QCOMPARE(removals.count(), 0);
    QCOMPARE(titles(shelf.model), (QStringList{"A", "Bb", "C"}));
    // The waiting book is still known as shown: setting the same uploads
    // again neither duplicates nor drops it.
    shelf.model.setPendingUploads(page({book(-1, 101, "Bb"), book(-1, 102, "Bc")}));
    QCOMPARE(titles(shelf.model), (QStringList{"A", "Bb", "Bc", "C"}));
    QCOMPARE(BookCatalog::instance()->metadataForRemoteId(1).value("title").toString(), "A");
}

// Deleting through the catalog removes the row from the model and the record from the catalog. The
// total stays at 2 all the same, so it can be greater than the number of rows until a later page
// brings a new figure.
void TestBookSearchModel::markBookAsDeletedKeepsTotals()
{
    Shelf shelf;
    shelf.model.resetAndRequestBooks();
    shelf.model.addBooksPage(page({book(1, -1, "A"), book(2, -1, "B")}), 1, 2, 2, shelf.chain());
    QTest::ignoreMessage(QtDebugMsg, "Marking book as deleted: 2");
    BookCatalog::instance()->markBookAsDeleted(2);
    QCOMPARE(titles(shelf.model), QStringList{"A"});
    QCOMPARE(shelf.model.totalBooks(), 2);
    QVERIFY(BookCatalog::instance()->metadataForRemoteId(2).isEmpty());
}

void TestBookSearchModel::clearBooksSignals()
{
    Shelf shelf;
    shelf.model.resetAndRequestBooks();
    shelf.model.addBooksPage(page({book(1, -1, "A")}), 1, 1, 3, shelf.chain());
    // Leaves a request open, so that clearing has a fetch to end and isFetchingChanged is emitted
    // along with the others.
    shelf.model.fetchMore();
    QStringList order;
    connect(&shelf.model, &BookSearchModel::totalBooksChanged, this, [&] { order << "total"; });
    connect(&shelf.model, &BookSearchModel::serverTotalChanged, this, [&] { order << "server"; });
    connect(&shelf.model, &BookSearchModel::isFetchingChanged, this, [&] { order << "fetching"; });
    connect(&shelf.model, &BookSearchModel::requestChainIdChanged, this, [&] { order << "chain"; });
    shelf.model.clearBooks();
    // The order is part of what is checked, since a listener may read other properties from its
    // handler. A signal emitted twice would fail as well.
    QCOMPARE(order, (QStringList{"total", "server", "fetching", "chain"}));
    QCOMPARE(shelf.model.rowCount(), 0);
    // -1 is the unknown total, distinct from a library of 0 books, and chain 0 is the state of a
    // model that has not fetched yet.
    QCOMPARE(shelf.model.serverTotal(), -1);
    QCOMPARE(shelf.model.requestChainId(), 0);
}

// Updates and deletions given to the catalog have to reach the models that exist at that moment,
// and must not touch one already destroyed.
void TestBookSearchModel::catalogReachesEveryLiveModel()
{
    Shelf first;
    // Held by pointer so that this shelf can be destroyed halfway through while the other lives
    // on.
    auto second = std::make_unique<Shelf>();
    for (Shelf *shelf : {&first, second.get()}) {
        shelf->model.setSearchQuery(byTitle());
        shelf->model.resetAndRequestBooks();
        shelf->model.addBooksPage(page({book(1, 11, "A"), book(2, 12, "B")}), 1, 2, 2, shelf->chain());
    }
    {
        MessageLog log;
        // Renaming A to C moves the row behind B, so both shelves must show the change and the new
        // order.
        BookCatalog::instance()->updateBook(book(1, 11, "C"));
        QCOMPARE(log.of(QtDebugMsg).filter("No model shows").size(), 0);
        QCOMPARE(log.warnings(), QStringList());
    }
    QCOMPARE(titles(first.model), (QStringList{"B", "C"}));
    QCOMPARE(titles(second->model), (QStringList{"B", "C"}));

    second.reset(); // unregisters
    {
        MessageLog log;
        // The remaining shelf does not take up book 77, which is unknown to it and has no local
        // changes. The catalog then logs one line with both ids; the record has no local id, which
        // is printed as undefined.
        BookCatalog::instance()->updateBook(book(77, -1, "X"));
        const QStringList lines = log.of(QtDebugMsg).filter("No model shows the book to update:");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains("77") && lines.first().contains("undefined"), qPrintable(lines.first()));
    }
    // Remembering a book does not depend on a model showing it.
    QCOMPARE(BookCatalog::instance()->metadataForRemoteId(77).value("title").toString(), "X");
    BookCatalog::instance()->markBookAsDeleted(2);
    QCOMPARE(titles(first.model), QStringList{"C"});

    // Clearing empties the catalog's records only: the row for C stays on the shelf.
    BookCatalog::instance()->clear();
    QVERIFY(BookCatalog::instance()->metadataForRemoteId(1).isEmpty());
    QCOMPARE(first.model.rowCount(), 1);
}

void TestBookSearchModel::catalogLocalIdAnswersLastRemembered_data()
{
    QTest::addColumn<QList<int>>("remoteIds");
    // Rising, falling and mixed orders, so that neither the smallest nor the greatest id can pass
    // for the last one. In {9, 900, 90, 9} the first id comes again and has to count as the
    // latest.
    for (const QList<int> &ids : QList<QList<int>>{{5, 3}, {3, 5}, {1000, 7, 42}, {42, 7, 1000}, {9, 900, 90, 9}})
        QTest::newRow(qPrintable(QStringLiteral("%1").arg(QVariant::fromValue(ids).toStringList().join(u','))))
            << ids;
}

// Several remote ids may be remembered under one local id. The lookup by local id answers with the
// record stored last: after 1000, 7 and 42 it gives 42.
void TestBookSearchModel::catalogLocalIdAnswersLastRemembered()
{
    QFETCH(QList<int>, remoteIds);
    BookCatalog *catalog = BookCatalog::instance();
    for (int remoteId : remoteIds)
        catalog->rememberBook(book(remoteId, 8, QString::number(remoteId)));
    QCOMPARE(catalog->metadataForLocalId(8).value("remote_id").toInt(), remoteIds.last());
    // The other direction loses nothing: the id remembered first still leads to local id 8.
    QCOMPARE(catalog->localIdForRemoteId(remoteIds.first()), 8);
    QVERIFY(catalog->metadataForLocalId(-1).isEmpty());
}

// A book without a remote id is not stored, so its local id finds nothing. The second lookup uses
// 4 as a remote id, which is unknown and gives -1.
void TestBookSearchModel::catalogStoresOnlyBooksWithRemoteId()
{
    BookCatalog *catalog = BookCatalog::instance();
    catalog->rememberBook(book(-1, 4, "local only"));
    QVERIFY(catalog->metadataForLocalId(4).isEmpty());
    QCOMPARE(catalog->localIdForRemoteId(4), -1);
}

void TestBookSearchModel::roles_data()
{
    // Each row names a record, a role and the value data() should give. The expected values also
    // show the form: covers, categories and tags as JSON, uploads and series as Qt maps and lists.
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const QJsonObject pdf{{"name", "PDF"}, {"content_type", "Application/PDF"}, {"download_size", 1234}};
    // full fills the fields with usable values and hides two traps: an author with an empty name,
    // which must not leave a stray comma, and an unsupported format listed before the PDF, which
    // must be passed over.
    const QJsonObject full{
        {"local_id", 7},
        {"remote_id", 70},
        {"title", "Title"},
        {"cover", QJsonObject{{"url", "https://covers/x.jpg"}, {"blurhash", "LKO2"}}},
        {"authors", QJsonArray{QJsonObject{{"name", "A"}}, QJsonObject{{"name", ""}}, QJsonObject{{"name", "B"}}}},
        {"summary", "Sum"},
        {"categories", QJsonArray{"x"}},
        {"language", "de"},
        {"formats", QJsonArray{QJsonObject{{"name", "MOBI"}, {"content_type", "application/x-mobi"}}, pdf}},
        {"tags", QJsonArray{"t"}},
        {"path", "/books/x.pdf"},
        {"expires_at", "2030-01-01"},
        {"published_at", "2024-03-05T23:07:00.000Z"},
        {"publisher_name", "Pub"},
        {"reading_position", QJsonObject{{"page_position_in_book", 0.25}}},
        {"upload", QJsonObject{{"state", "done"}}},
        {"series", QJsonArray{QJsonObject{{"id", 1}}}},
        {"url", "https://source"},
        {"source", QJsonObject{{"name", "Lib"}}},
        {"permissions", QJsonObject{{"return", true}}},
    };
    QJsonObject article = full;
    article.insert("type", "article");
    // Says both completed and 12 percent, so the test can tell which of the two wins.
    QJsonObject completed = full;
    completed.insert("lists", QJsonArray{"completed"});
    completed.insert("reading_position", QJsonObject{{"percentage", 12}});
    // Fields that are present but unusable: a number as title, a fractional id, empty text and an
    // unreadable date. Each role has to fall back to its default instead of passing these on.
    QJsonObject bare{{"title", 5}, {"local_id", 2.5}, {"path", ""}, {"language", ""}, {"published_at", "nonsense"}};

    QTest::newRow("local id") << full << int(BookSearchModel::LocalIdRole) << QVariant(7);
    QTest::newRow("local id not whole") << bare << int(BookSearchModel::LocalIdRole) << QVariant(-1);
    QTest::newRow("remote id") << full << int(BookSearchModel::RemoteIdRole) << QVariant(70);
    QTest::newRow("remote id absent") << bare << int(BookSearchModel::RemoteIdRole) << QVariant(-1);
    QTest::newRow("title") << full << int(BookSearchModel::TitleRole) << QVariant("Title");
    QTest::newRow("title not text") << bare << int(BookSearchModel::TitleRole) << QVariant(QString());
    QTest::newRow("cover") << full << int(BookSearchModel::CoverRole)
                           << QVariant(full.value("cover").toObject());
    QTest::newRow("cover absent") << bare << int(BookSearchModel::CoverRole) << QVariant(QJsonObject());
    QTest::newRow("cover url") << full << int(BookSearchModel::CoverUrlRole) << QVariant("https://covers/x.jpg");
    QTest::newRow("blurhash") << full << int(BookSearchModel::BlurHashRole) << QVariant("LKO2");
    QTest::newRow("authors") << full << int(BookSearchModel::AuthorRole) << QVariant("A, B");
    QTest::newRow("no authors") << bare << int(BookSearchModel::AuthorRole) << QVariant(QString());
    QTest::newRow("summary") << full << int(BookSearchModel::SummaryRole) << QVariant("Sum");
    QTest::newRow("categories") << full << int(BookSearchModel::CategoriesRole) << QVariant(QJsonArray{"x"});
    QTest::newRow("categories absent") << bare << int(BookSearchModel::CategoriesRole) << QVariant(QJsonArray());
    QTest::newRow("language") << full << int(BookSearchModel::LanguageRole) << QVariant("German");
    QTest::newRow("language empty") << bare << int(BookSearchModel::LanguageRole) << QVariant("Unknown");
    QTest::newRow("language code") << full << int(BookSearchModel::LanguageCodeRole) << QVariant("de");
    // The record says "Application/PDF", so the format is found only if case is ignored. The
    // content type in the next row still comes back as written.
    QTest::newRow("format by lower-cased type") << full << int(BookSearchModel::FormatRole) << QVariant("PDF");
    QTest::newRow("content type") << full << int(BookSearchModel::ContentTypeRole) << QVariant("Application/PDF");
    QTest::newRow("download size") << full << int(BookSearchModel::DownloadSizeRole) << QVariant(1234);
    QTest::newRow("tags") << full << int(BookSearchModel::TagsRole) << QVariant(QJsonArray{"t"});
    QTest::newRow("downloaded") << full << int(BookSearchModel::IsDownloadedRole) << QVariant(true);
    QTest::newRow("empty path not downloaded") << bare << int(BookSearchModel::IsDownloadedRole) << QVariant(false);
    QTest::newRow("expires at") << full << int(BookSearchModel::ExpiresAtRole) << QVariant("2030-01-01");
    QTest::newRow("path") << full << int(BookSearchModel::PathRole) << QVariant("/books/x.pdf");
    QTest::newRow("book entry") << bare << int(BookSearchModel::BookEntryRole) << QVariant(bare);
    // Written as given, in UTC, whatever the computer's zone (pinned to
    // Auckland here, where it is already the 6th).
    QTest::newRow("published book") << full << int(BookSearchModel::PublishedAtRole) << QVariant("March 05, 2024");
    QTest::newRow("published article") << article << int(BookSearchModel::PublishedAtRole)
                                       << QVariant("March 05, 2024 11:07 PM");
    QTest::newRow("published unreadable") << bare << int(BookSearchModel::PublishedAtRole) << QVariant(QString());
    QTest::newRow("publisher") << full << int(BookSearchModel::PublisherRole) << QVariant("Pub");
    // The position is a fraction of the book: 0.25 times 100 gives 25.
    QTest::newRow("progress from page position") << full << int(BookSearchModel::ReadingProgressRole)
                                                 << QVariant(25.0);
    QTest::newRow("progress completed") << completed << int(BookSearchModel::ReadingProgressRole)
                                        << QVariant(100.0);
    QTest::newRow("progress percentage") << QJsonObject{{"reading_position", QJsonObject{{"percentage", 12}}}}
                                         << int(BookSearchModel::ReadingProgressRole) << QVariant(12.0);
    // A percentage that is present takes precedence even when it is not a number: the result is 0,
    // not the 50 that the page position would give.
    QTest::newRow("progress percentage not a number")
        << QJsonObject{{"reading_position", QJsonObject{{"percentage", "x"}, {"page_position_in_book", 0.5}}}}
        << int(BookSearchModel::ReadingProgressRole) << QVariant(0.0);
    // -1 means that nothing is known about the progress, as opposed to 0 for a book not begun.
    QTest::newRow("progress unknown") << bare << int(BookSearchModel::ReadingProgressRole) << QVariant(-1.0);
    QTest::newRow("upload") << full << int(BookSearchModel::UploadRole)
                            << QVariant(QVariantMap{{"state", "done"}});
    QTest::newRow("series") << full << int(BookSearchModel::SeriesRole)
                            << QVariant(QVariantList{QVariantMap{{"id", 1}}});
    QTest::newRow("article") << article << int(BookSearchModel::IsArticleRole) << QVariant(true);
    // The type is compared with its case: "Article" is not "article".
    QTest::newRow("not an article") << QJsonObject{{"type", "Article"}} << int(BookSearchModel::IsArticleRole)
                                    << QVariant(false);
    QTest::newRow("source url") << full << int(BookSearchModel::SourceUrlRole) << QVariant("https://source");
    QTest::newRow("loan source") << full << int(BookSearchModel::LoanSourceRole)
                                 << QVariant(QVariantMap{{"name", "Lib"}});
    QTest::newRow("returnable") << full << int(BookSearchModel::ReturnableRole) << QVariant(true);
    QTest::newRow("not returnable") << bare << int(BookSearchModel::ReturnableRole) << QVariant(false);
}

void TestBookSearchModel::roles()
{
    QFETCH(QJsonObject, record);
    QFETCH(int, role);
    QFETCH(QVariant, expected);

    const QByteArray previousZone = qgetenv("TZ");
    qputenv("TZ", "Pacific/Auckland");
    // Makes the C library read TZ again; changing the variable alone need not affect a zone
    // already loaded.
    tzset();
    Shelf shelf;
    // Chain 0 fits a model that has not fetched, so the record gets in without a request. No query
    // is set either, so records without tags are accepted.
    shelf.model.addBooksPage(QJsonArray{record}, 1, 25, 1, 0);
    const QVariant value = shelf.model.data(shelf.model.index(0), role);
    // Done before the first comparison, because a failing QCOMPARE returns at once and would leave
    // Auckland set for the tests that follow.
    qputenv("TZ", previousZone);
    tzset();
    QCOMPARE(value, expected);
    QVERIFY(shelf.model.roleNames().contains(role));
    // Adding or removing a role means changing this number, and the new role needs a name in
    // roleNames().
    QCOMPARE(shelf.model.roleNames().size(), 28);
    QCOMPARE(shelf.model.roleNames().value(BookSearchModel::ExpiresAtRole), QByteArray("expires_at"));
    // One above Qt::UserRole, which is 256. Inserting a role before this one would shift its
    // number and fail here.
    QCOMPARE(int(BookSearchModel::LocalIdRole), 257);
}

// Format, content type and download size each look for a supported format and have a fallback of
// their own when there is none: "unknown", empty text and -1.
void TestBookSearchModel::unsupportedFormatIsDebugOnly()
{
    Shelf shelf;
    shelf.model.addBooksPage(
        QJsonArray{QJsonObject{{"formats", QJsonArray{QJsonObject{{"name", "MOBI"}, {"content_type", "x/mobi"}}}}}},
        1, 25, 1, 0);
    // Started after the page is in, so only the three reads below are recorded.
    MessageLog log;
    QCOMPARE(shelf.model.data(shelf.model.index(0), BookSearchModel::FormatRole).toString(), "unknown");
    QCOMPARE(shelf.model.data(shelf.model.index(0), BookSearchModel::ContentTypeRole).toString(), QString());
    QCOMPARE(shelf.model.data(shelf.model.index(0), BookSearchModel::DownloadSizeRole).toInt(), -1);
    // One debug line per read, naming the formats; nothing at warning level.
    const QStringList lines = log.of(QtDebugMsg).filter("No supported format found: ");
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.first().contains("x/mobi"));
    MessageLog::s_skipUnknownRoles = false;
    QCOMPARE(log.warnings(), QStringList());
    MessageLog::s_skipUnknownRoles = true;
}

// A number that is no role of the model gives an invalid value and a warning, whether it is one of
// Qt's own roles (Qt::DisplayRole is 0) or lies above Qt::UserRole.
void TestBookSearchModel::unknownRoleWarns()
{
    Shelf shelf;
    shelf.model.addBooksPage(QJsonArray{QJsonObject{}}, 1, 25, 1, 0);
    QTest::ignoreMessage(QtWarningMsg, "Unknown role: 0");
    QVERIFY(!shelf.model.data(shelf.model.index(0), Qt::DisplayRole).isValid());
    QTest::ignoreMessage(QtWarningMsg, "Unknown role: 300");
    QVERIFY(!shelf.model.data(shelf.model.index(0), 300).isValid());
    MessageLog log;
    // The model has one row, so there is no row 3. The role is a known one, and the answer has to
    // be invalid without any message.
    QVERIFY(!shelf.model.data(shelf.model.index(3), BookSearchModel::TitleRole).isValid());
    QVERIFY(MessageLog::entries().isEmpty());
}

// Runs with a QCoreApplication, so no display is needed. The .moc include that follows is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestBookSearchModel)
#include "tst_booksearchmodel.moc"
