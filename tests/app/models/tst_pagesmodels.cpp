/*
 * Checks the paged list models for libraries, lending books, highlights and reviews, which ask
 * their owner for pages by signal and take the answers through a method call. The tests play the
 * owner: load, loadMore or refresh emits pageRequested with a page, a request id and a query, and
 * the test answers with addPage or pageFailed, quoting that id. An answer with any other id must
 * change nothing, so nearly every test goes through Paged, which records the requests. The rest of
 * the checks cover how JSON fields turn into role values, including absent and wrongly typed ones.
 * Request ids are counted across all models in the process, and the time zone is process-wide too,
 * so slot order and scopes matter in places.
 */
#include "models/lendingbooksmodel.h"
#include "models/lendinglibrariesmodel.h"
#include "models/libraryhighlightsmodel.h"
#include "models/libraryreviewsmodel.h"

#include "fetchlessmodeltester.h"

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <ctime>

namespace {

QJsonObject record(int id, const QString &name, const QJsonObject &extra = {})
{
    QJsonObject object{{"id", id}, {"name", name}};
    // Extra fields go in after id and name, so an extra of the same key replaces the default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

// Both ends are included, so records(1, 4) gives four rows named 1 to 4; a last below first gives
// an empty page.
QJsonArray records(int first, int last)
{
    QJsonArray out;
    for (int id = first; id <= last; ++id)
        out.append(record(id, QString::number(id)));
    return out;
}

// Reads the rows back through the model's own data(), so the order checked is the one a view would
// see.
QStringList names(const LendingLibrariesModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out.append(model.data(model.index(row), LendingLibrariesModel::NameRole).toString());
    return out;
}

// A model under the item-model tester, with the owner's side recorded.
template<typename Model>
struct Paged
{
    // The tester and the spy take the model's address, so model has to be declared before them. It
    // is then built first and destroyed last, and both are listening before any test calls load.
    Paged()
        : tester(&model)
        , requests(&model, &PagesModel::pageRequested)
    {
    }
    // The id exceeds 32 bits, so it has to be read as a 64-bit number. These three helpers look at
    // the newest request and need at least one to have been made.
    qint64 lastId() const { return requests.last().at(1).toLongLong(); }
    int lastPage() const { return requests.last().at(0).toInt(); }
    QVariantMap lastQuery() const { return requests.last().at(2).toMap(); }
    Model model;
    FetchlessModelTester tester;
    QSignalSpy requests;
};

// Changes the time zone for one scope. TZ belongs to the whole process, so an object of this type
// must be a named local: an unnamed temporary would end, and undo the change, before the next
// statement.
class TimeZone
{
public:
    explicit TimeZone(const QByteArray &zone)
        : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library caches the zone; without tzset the new TZ might not be noticed by local
        // time conversions.
        tzset();
    }
    ~TimeZone()
    {
        qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

} // namespace

class TestPagesModels : public QObject
{
    Q_OBJECT

private slots:
    // Must stay the first slot. Qt Test runs slots in the order they are declared, and any load
    // made earlier would use up the ids this test expects.
    void firstRequestIdOfTheProcess();
    void answerOfAnotherRequestChangesNothing();
    void refreshSupersedesPageRequest();
    void refreshCoversShownPagesAndMerges();
    void refreshOfOnePageAsksDefaultSize();
    void repeatedRefreshKeepsPageCount();
    void failedRefreshKeepsRows();
    void hasMore_data();
    void hasMore();
    void appendedDuplicatesInsertNothing();
    void clearDuringRequest();
    void pageFailedOffline();
    void loadMoreRules();
    void loadsOnlyWhenAsked();
    void updateAndRemoveRows();
    void libraryRoles_data();
    void libraryRoles();
    void lendingBookRolesAndDetails();
    void highlightRoles_data();
    void highlightRoles();
    void reviewRoles();
    void addedAtUnderTwoZones_data();
    void addedAtUnderTwoZones();
};

void TestPagesModels::firstRequestIdOfTheProcess()
{
    Paged<LendingLibrariesModel> a;
    Paged<LibraryReviewsModel> b;
    a.model.load({});
    b.model.load({});
    // Two models of different types draw from one counter, which starts above 3000000000000. An id
    // therefore names one request of one model, and that is what lets a model recognise its own
    // answers.
    QCOMPARE(a.lastId(), 3000000000001LL);
    QCOMPARE(b.lastId(), 3000000000002LL);
}

void TestPagesModels::answerOfAnotherRequestChangesNothing()
{
    Paged<LendingLibrariesModel> a;
    Paged<LendingLibrariesModel> b;
    a.model.load({{"q", "x"}});
    b.model.load({{"q", "x"}});
    // Created after load, so it counts only what the foreign answers cause, which must be nothing.
    QSignalSpy fetching(&a.model, &PagesModel::isFetchingChanged);
    // One search object's answer handed to both models: only b takes it.
    a.model.addPage(records(1, 2), 1, 2, 2, b.lastId());
    b.model.addPage(records(1, 2), 1, 2, 2, b.lastId());
    a.model.pageFailed(b.lastId(), true);
    QCOMPARE(a.model.rowCount(), 0);
    QVERIFY(a.model.isFetching());
    QVERIFY(!a.model.loaded());
    QVERIFY(!a.model.failed());
    QCOMPARE(fetching.count(), 0);
    QCOMPARE(b.model.rowCount(), 2);
    QVERIFY(b.model.loaded());
}

void TestPagesModels::refreshSupersedesPageRequest()
{
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    p.model.addPage(records(1, 2), 1, 2, 10, p.lastId());
    p.model.loadMore();
    p.model.addPage(records(3, 4), 2, 2, 10, p.lastId());
    p.model.loadMore();
    QCOMPARE(p.lastPage(), 3);
    // Page 3 is left unanswered on purpose, so that its answer can arrive after the refresh has
    // taken its place.
    const qint64 pageThree = p.lastId();
    p.model.refresh();
    const qint64 refresh = p.lastId();
    QCOMPARE(p.lastPage(), 1);
    // Two pages of 2 rows are shown, so the refresh asks for a single page of 4 that covers them
    // both.
    QCOMPARE(p.lastQuery().value("per_page").toInt(), 4);
    // The late page 3 is dropped; if it were taken, the count would be 6.
    p.model.addPage(records(5, 6), 3, 2, 10, pageThree);
    QCOMPARE(p.model.count(), 4);
    p.model.addPage(records(1, 4), 1, 4, 10, refresh);
    QCOMPARE(names(p.model), (QStringList{"1", "2", "3", "4"}));
    QVERIFY(!p.model.isFetching());
    p.model.loadMore();
    // The answer came as one page of 4, yet the model still counts two pages of 2, so the next
    // page is 3. Had it adopted the page size of the refresh, it would ask for page 2 here.
    QCOMPARE(p.lastPage(), 3);
}

void TestPagesModels::refreshCoversShownPagesAndMerges()
{
    Paged<LendingLibrariesModel> p;
    const QVariantMap query{{"joined", true}};
    p.model.load(query);
    QJsonArray first;
    for (int id = 1; id <= 20; ++id)
        first.append(record(id, QString::number(id)));
    QJsonArray second;
    for (int id = 21; id <= 40; ++id)
        second.append(record(id, QString::number(id)));
    p.model.addPage(first, 1, 20, 50, p.lastId());
    p.model.loadMore();
    p.model.addPage(second, 2, 20, 50, p.lastId());
    QCOMPARE(p.model.count(), 40);

    // All spies are set up after the first two pages, so they see only what the refresh does to
    // the rows.
    QSignalSpy resets(&p.model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&p.model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&p.model, &PagesModel::countChanged);
    QSignalSpy queries(&p.model, &PagesModel::queryChanged);
    // Persistent indexes follow their rows only if the model announces moves, insertions and
    // removals properly. Watching ids 3 and 40 therefore shows that rows are moved rather than
    // rebuilt.
    QPersistentModelIndex three(p.model.index(2)), forty(p.model.index(39));
    p.model.load(query); // the shown search again: a refresh in place
    QCOMPARE(p.lastPage(), 1);
    QCOMPARE(p.lastQuery().value("per_page").toInt(), 40);
    QCOMPARE(p.model.query(), query); // the override is not stored
    QCOMPARE(queries.count(), 0);
    QCOMPARE(p.model.count(), 40);

    // 2 is gone, 40 moved to the front, 5 changed, 99 is new at 2's place.
    QJsonArray answer;
    answer.append(record(40, "40"));
    answer.append(record(1, "1"));
    answer.append(record(99, "new"));
    for (int id = 3; id <= 39; ++id)
        answer.append(record(id, id == 5 ? QStringLiteral("five") : QString::number(id)));
    // Forty rows again, in the order 40, 1, new, 3, 4, five, 6 and so on. Id 3 slips from row 2 to
    // row 3 and id 40 jumps from row 39 to row 0.
    p.model.addPage(answer, 1, 40, 51, p.lastId());
    QCOMPARE(resets.count(), 0);
    QCOMPARE(p.model.count(), 40);
    QCOMPARE(names(p.model).mid(0, 6), (QStringList{"40", "1", "new", "3", "4", "five"}));
    QCOMPARE(three.row(), 3);
    QCOMPARE(forty.row(), 0);
    // Only id 5 has new content, so one change is reported, at its new row. Moved rows with the
    // same content must not count as changed.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 5);
    QCOMPARE(counts.count(), 0); // as many rows as before
    QVERIFY(p.model.hasMore()); // 2 × 20 < 51
    p.model.loadMore();
    // Page 3 follows the two pages of 20 that the refresh stood for.
    QCOMPARE(p.lastPage(), 3);
}

void TestPagesModels::refreshOfOnePageAsksDefaultSize()
{
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    // The page size is 20 though only 3 rows came. With one page shown, the refresh needs no size
    // of its own and repeats the plain query.
    p.model.addPage(records(1, 3), 1, 20, 3, p.lastId());
    p.model.refresh();
    QVERIFY(!p.lastQuery().contains("per_page"));
}

void TestPagesModels::repeatedRefreshKeepsPageCount()
{
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    p.model.addPage(records(1, 2), 1, 2, 6, p.lastId());
    p.model.loadMore();
    p.model.addPage(records(3, 4), 2, 2, 6, p.lastId());
    p.model.refresh();
    QCOMPARE(p.lastQuery().value("per_page").toInt(), 4);
    // A second refresh before the first one's answer still covers both
    // pages shown, so its answer keeps every row.
    p.model.refresh();
    QCOMPARE(p.lastQuery().value("per_page").toInt(), 4);
    p.model.addPage(records(1, 4), 1, 4, 6, p.lastId());
    QCOMPARE(p.model.count(), 4);
    p.model.loadMore();
    QCOMPARE(p.lastPage(), 3);
}

void TestPagesModels::failedRefreshKeepsRows()
{
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    p.model.addPage(records(1, 2), 1, 2, 4, p.lastId());
    p.model.loadMore();
    p.model.addPage(records(3, 4), 2, 2, 4, p.lastId());
    // All 4 rows of 4 are shown, so there is nothing more to load until the refresh fails.
    QVERIFY(!p.model.hasMore());
    p.model.refresh();
    QSignalSpy failures(&p.model, &PagesModel::failedChanged);
    p.model.pageFailed(p.lastId());
    QCOMPARE(p.model.count(), 4);
    QVERIFY(p.model.failed());
    QVERIFY(!p.model.offline());
    // The failure makes hasMore true although the rows shown reach the total, which leaves
    // loadMore usable as a retry. canFetchMore stays false meanwhile, so a scrolling view does not
    // repeat the failing request by itself.
    QVERIFY(p.model.hasMore());
    QCOMPARE(failures.count(), 1);
    QVERIFY(!p.model.canFetchMore({})); // failed: views wait
    p.model.loadMore();
    QVERIFY(!p.model.failed());
    // The retry goes on after the two pages shown and does not repeat the refresh. Its empty
    // answer brings hasMore back to false, as 3 × 2 is not below 4.
    QCOMPARE(p.lastPage(), 3);
    QSignalSpy counts(&p.model, &PagesModel::countChanged);
    p.model.addPage({}, 3, 2, 4, p.lastId());
    QVERIFY(!p.model.hasMore());
    QCOMPARE(counts.count(), 0);
}

void TestPagesModels::hasMore_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("expected");
    QTest::newRow("more to come") << 2 << 20 << 41 << true;
    QTest::newRow("last page") << 2 << 20 << 40 << false;
    // 2 × 0 is below 40, and so is 2 × -5 in the next row, so the comparison alone would promise
    // more for ever. A page size that is not positive must mean no more pages.
    QTest::newRow("page size 0") << 2 << 0 << 40 << false;
    QTest::newRow("negative page size") << 2 << -5 << 40 << false;
    // A total of -1 stands for unknown, and no product of page and size falls below it.
    QTest::newRow("unknown total") << 2 << 20 << -1 << false;
    // 3 × 1e9 overflows 32 bits into a negative number.
    QTest::newRow("product beyond 32 bits") << 3 << 1000000000 << 2000000000 << false;
    // 2 × 1073741823 is 2147483646, one short of the total, so this is the tightest case that
    // still has more.
    QTest::newRow("largest page before the end") << 2 << 1073741823 << 2147483647 << true;
}

void TestPagesModels::hasMore()
{
    QFETCH(int, page);
    QFETCH(int, perPage);
    QFETCH(int, total);
    QFETCH(bool, expected);
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    // The generous total of 100 only makes sure that loadMore sends a request, so that the row
    // under test has an id to answer.
    p.model.addPage(records(1, 1), 1, 1, 100, p.lastId());
    p.model.loadMore();
    // Page, size and total come from the table row and need not fit the request; hasMore has to
    // follow the numbers in the answer.
    p.model.addPage(records(2, 2), page, perPage, total, p.lastId());
    QCOMPARE(p.model.hasMore(), expected);
    QCOMPARE(p.model.total(), total);
}

void TestPagesModels::appendedDuplicatesInsertNothing()
{
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    p.model.addPage(records(1, 2), 1, 2, 6, p.lastId());
    p.model.loadMore();
    QSignalSpy counts(&p.model, &PagesModel::countChanged);
    // Page 2 brings the ids already shown, as can happen when rows shift on the server between two
    // requests. No row is added, but the new total of 7 counts and the page is used up, so the
    // next request is for page 3 and not for page 2 again.
    p.model.addPage(records(1, 2), 2, 2, 7, p.lastId());
    QCOMPARE(p.model.count(), 2);
    QCOMPARE(counts.count(), 0);
    QCOMPARE(p.model.total(), 7);
    QVERIFY(p.model.hasMore());
    p.model.loadMore();
    QCOMPARE(p.lastPage(), 3);
}

void TestPagesModels::clearDuringRequest()
{
    Paged<LendingLibrariesModel> p;
    const QVariantMap query{{"q", "a"}};
    p.model.load(query);
    p.model.addPage(records(1, 2), 1, 2, 4, p.lastId());
    p.model.loadMore();
    // Kept so that the answer can be delivered after clear has given the request up.
    const qint64 late = p.lastId();
    QSignalSpy loaded(&p.model, &PagesModel::loadedChanged);
    QSignalSpy counts(&p.model, &PagesModel::countChanged);
    p.model.clear();
    QVERIFY(!p.model.isFetching());
    // The total returns to -1, meaning unknown, while the query survives, so the same search can
    // be loaded again.
    QCOMPARE(p.model.total(), -1);
    QVERIFY(!p.model.loaded());
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(p.model.query(), query);
    // Both a late page and a late failure of the abandoned request must leave the cleared model as
    // it is.
    p.model.addPage(records(3, 4), 2, 2, 4, late);
    p.model.pageFailed(late, true);
    QCOMPARE(p.model.count(), 0);
    QVERIFY(!p.model.failed());
    QVERIFY(!p.model.loaded());
    // After clear the same search loads afresh, not as a refresh.
    p.model.load(query);
    QVERIFY(!p.lastQuery().contains("per_page"));
}

void TestPagesModels::pageFailedOffline()
{
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    QSignalSpy failures(&p.model, &PagesModel::failedChanged);
    p.model.pageFailed(p.lastId(), true);
    QVERIFY(p.model.failed());
    QVERIFY(p.model.offline());
    QCOMPARE(failures.count(), 1);
    QVERIFY(!p.model.hasMore()); // a failed first page: only load asks again
    p.model.loadMore();
    // Still one request: with no first page there is nothing for loadMore to continue from.
    QCOMPARE(p.requests.count(), 1);
    p.model.refresh();
    QVERIFY(!p.model.failed());
    QVERIFY(!p.model.offline());
    // Failed and offline are cleared together, and that is announced once, the first count being
    // the failure itself.
    QCOMPARE(failures.count(), 2);
}

void TestPagesModels::loadMoreRules()
{
    Paged<LendingLibrariesModel> p;
    p.model.loadMore(); // nothing loaded yet
    QCOMPARE(p.requests.count(), 0);
    p.model.load({});
    p.model.loadMore(); // still fetching
    QCOMPARE(p.requests.count(), 1);
    p.model.addPage(records(1, 2), 1, 2, 6, p.lastId());
    QVERIFY(p.model.canFetchMore({}));
    // The list is flat, so a row has no children to fetch; only the root can ask for more.
    QVERIFY(!p.model.canFetchMore(p.model.index(0)));
    p.model.fetchMore({});
    QCOMPARE(p.lastPage(), 2);
    // A failed page does not advance the page count, so the next loadMore clears the failure and
    // asks for page 2 again.
    p.model.pageFailed(p.lastId());
    p.model.loadMore();
    QVERIFY(!p.model.failed());
    QCOMPARE(p.lastPage(), 2);
}

void TestPagesModels::loadsOnlyWhenAsked()
{
    Paged<LibraryReviewsModel> reviews;
    reviews.model.load({});
    reviews.model.addPage(records(1, 2), 1, 2, 6, reviews.lastId());
    // There are more reviews, 2 × 1 being below 6, but views may not fetch them on their own;
    // loadMore still works when called directly.
    QVERIFY(!reviews.model.canFetchMore({}));
    reviews.model.loadMore();
    QCOMPARE(reviews.lastPage(), 2);

    Paged<LendingBooksModel> books;
    books.model.load({});
    books.model.addPage(records(1, 2), 1, 2, 6, books.lastId());
    QVERIFY(books.model.canFetchMore({}));
    QSignalSpy changed(&books.model, &LendingBooksModel::loadsMoreAsAskedChanged);
    books.model.setLoadsMoreAsAsked(true);
    // Setting the same value twice must signal once. The switch works at run time and in both
    // directions without loading anything itself.
    books.model.setLoadsMoreAsAsked(true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!books.model.canFetchMore({}));
    books.model.setLoadsMoreAsAsked(false);
    QVERIFY(books.model.canFetchMore({}));
}

void TestPagesModels::updateAndRemoveRows()
{
    Paged<LibraryHighlightsModel> p;
    p.model.load({});
    QJsonArray rows{
        QJsonObject{{"id", 9}, {"local_id", 1}, {"note", "a"}, {"color", "#111111"}},
        QJsonObject{{"id", 5}, {"local_id", 2}, {"note", "b"}},
        QJsonObject{{"id", 6}, {"local_id", 7}, {"note", "c"}},
    };
    p.model.addPage(rows, 1, 3, 3, p.lastId());
    QSignalSpy changes(&p.model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&p.model, &PagesModel::countChanged);
    const auto note = [&](int row) { return p.model.data(p.model.index(row), LibraryHighlightsModel::NoteRole); };

    // The earlier row matching by "id" wins over a later one by local id.
    p.model.updateHighlight(7, 9, {{"note", "changed"}});
    QCOMPARE(note(0).toString(), "changed");
    QCOMPARE(note(2).toString(), "c");
    // The given fields are merged into the row, so the colour that was not mentioned survives.
    QCOMPARE(p.model.data(p.model.index(0), LibraryHighlightsModel::ColorRole).toString(), "#111111");
    // A null clears the note, which then reads as empty text. The 0 passed as local id matches no
    // row.
    p.model.updateHighlight(0, 5, {{"note", QJsonValue::Null}});
    QCOMPARE(note(1).toString(), QString());
    p.model.updateHighlight(0, -1, {{"note", "nobody"}});
    // Two changes for three calls: the one that found no row must not signal.
    QCOMPARE(changes.count(), 2);

    // Row 2 goes by its local id 7 alone. The total stays at 3, because it is the figure from the
    // last answer and not a count of the rows held.
    p.model.removeHighlight(7, 0);
    QCOMPARE(p.model.count(), 2);
    QCOMPARE(counts.count(), 1);
    QCOMPARE(p.model.total(), 3);
    // Ids of 0 identify nothing, so this removes no row.
    p.model.removeHighlight(0, 0);
    QCOMPARE(p.model.count(), 2);

    Paged<LendingBooksModel> books;
    books.model.load({});
    books.model.addPage(records(1, 2), 1, 2, 2, books.lastId());
    QSignalSpy bookChanges(&books.model, &QAbstractItemModel::dataChanged);
    books.model.updateBook(3, {{"title", "x"}});
    QCOMPARE(bookChanges.count(), 0);
    books.model.updateBook(2, {{"title", "x"}});
    QCOMPARE(books.model.data(books.model.index(1), LendingBooksModel::TitleRole).toString(), "x");

    Paged<LibraryReviewsModel> reviews;
    reviews.model.load({});
    reviews.model.addPage(QJsonArray{QJsonObject{{"id", 3}, {"local_book_id", 12}, {"rating", 4.5}}}, 1, 20, 1,
                          reviews.lastId());
    QCOMPARE(reviews.model.data(reviews.model.index(0), LibraryReviewsModel::RatingRole).toDouble(), 4.5);
    // Reviews are found by the local id of their book, here 12. A null rating reads as 0.0 and not
    // as an invalid value.
    reviews.model.updateReview(12, 0, {{"rating", QJsonValue::Null}, {"text", "ok"}});
    QCOMPARE(reviews.model.data(reviews.model.index(0), LibraryReviewsModel::RatingRole).toDouble(), 0.0);
    reviews.model.removeReview(12, 0);
    QCOMPARE(reviews.model.count(), 0);
    QCOMPARE(reviews.model.total(), 1);
}

void TestPagesModels::libraryRoles_data()
{
    QTest::addColumn<QJsonObject>("library");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    const QJsonObject full{{"id", 4},          {"slug", "city"},    {"name", "City"},   {"joined", true},
                           {"can_join", true}, {"book_count", 12},  {"logo_url", "l"},  {"type", "public"},
                           {"description", "d"}, {"disclaimer", "x"}};
    // The name is a number on purpose: a field of the wrong type must read like an absent one,
    // giving empty text and not "3".
    const QJsonObject bare{{"name", 3}};
    QTest::newRow("id") << full << int(LendingLibrariesModel::IdRole) << QVariant(4);
    // An absent id reads as -1, so it cannot be taken for an id of 0; an absent count, further
    // down, does read as 0.
    QTest::newRow("id absent") << bare << int(LendingLibrariesModel::IdRole) << QVariant(-1);
    QTest::newRow("slug") << full << int(LendingLibrariesModel::SlugRole) << QVariant("city");
    QTest::newRow("name") << full << int(LendingLibrariesModel::NameRole) << QVariant("City");
    QTest::newRow("name as number") << bare << int(LendingLibrariesModel::NameRole) << QVariant(QString());
    QTest::newRow("joined") << full << int(LendingLibrariesModel::JoinedRole) << QVariant(true);
    QTest::newRow("joined absent") << bare << int(LendingLibrariesModel::JoinedRole) << QVariant(false);
    QTest::newRow("can join absent") << bare << int(LendingLibrariesModel::CanJoinRole) << QVariant(false);
    QTest::newRow("book count") << full << int(LendingLibrariesModel::BookCountRole) << QVariant(12);
    QTest::newRow("book count absent") << bare << int(LendingLibrariesModel::BookCountRole) << QVariant(0);
    QTest::newRow("logo") << full << int(LendingLibrariesModel::LogoUrlRole) << QVariant("l");
    QTest::newRow("type") << full << int(LendingLibrariesModel::TypeRole) << QVariant("public");
    QTest::newRow("description") << full << int(LendingLibrariesModel::DescriptionRole) << QVariant("d");
    QTest::newRow("disclaimer") << full << int(LendingLibrariesModel::DisclaimerRole) << QVariant("x");
    QTest::newRow("library") << bare << int(LendingLibrariesModel::LibraryRole) << QVariant(bare);
    QTest::newRow("unknown role") << full << int(Qt::DisplayRole) << QVariant();
}

void TestPagesModels::libraryRoles()
{
    QFETCH(QJsonObject, library);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    Paged<LendingLibrariesModel> p;
    p.model.load({});
    p.model.addPage(QJsonArray{library}, 1, 20, 1, p.lastId());
    // Compared as variants, so an unknown role has to give an invalid variant and not an empty
    // string.
    QCOMPARE(p.model.data(p.model.index(0), role), expected);
    QCOMPARE(p.model.roleNames().value(LendingLibrariesModel::IdRole), QByteArray("libraryId"));
    QCOMPARE(p.model.roleNames().size(), 11);
}

void TestPagesModels::lendingBookRolesAndDetails()
{
    const QJsonObject book{
        {"id", 8},
        {"title", "T"},
        {"authors", QJsonArray{QJsonObject{{"name", "A"}}, QJsonObject{{"name", ""}}, QJsonObject{{"name", "B"}}}},
        {"cover", QJsonObject{{"url", "u"}, {"blurhash", "h"}}},
        {"bookshelf_book_id", 31},
        {"language", "en"},
        {"published_at", "2021-03-05T23:30:00Z"},
    };
    Paged<LendingBooksModel> p;
    p.model.load({});
    p.model.addPage(QJsonArray{book, QJsonObject{{"id", 9}}}, 1, 20, 2, p.lastId());
    const auto at = [&](int row, int role) { return p.model.data(p.model.index(row), role); };
    QCOMPARE(at(0, LendingBooksModel::IdRole).toInt(), 8);
    QCOMPARE(at(0, LendingBooksModel::AuthorRole).toString(), "A, B");
    QCOMPARE(at(0, LendingBooksModel::CoverUrlRole).toString(), "u");
    QCOMPARE(at(0, LendingBooksModel::BlurhashRole).toString(), "h");
    QCOMPARE(at(0, LendingBooksModel::BookshelfBookIdRole).toInt(), 31);
    QCOMPARE(at(1, LendingBooksModel::BookshelfBookIdRole).toInt(), -1);
    QCOMPARE(at(1, LendingBooksModel::CoverUrlRole).toString(), QString());
    QCOMPARE(at(1, LendingBooksModel::AuthorRole).toString(), QString());
    QCOMPARE(at(0, LendingBooksModel::BookRole).toJsonObject(), book);
    // There are two rows, so row 2 is out of range; its index is invalid and data() has to answer
    // with an invalid variant.
    QVERIFY(!at(2, LendingBooksModel::TitleRole).isValid());

    // 23:30 UTC on 5 March is already 13:30 on 6 March in Kiritimati, but still 15:30 on the 5th
    // in Los Angeles. Expecting March 05 in both shows that the date is taken in UTC and not in
    // local time.
    for (const QByteArray zone : {"Pacific/Kiritimati", "America/Los_Angeles"}) {
        TimeZone scope(zone);
        const QVariantMap details = p.model.details(book);
        QCOMPARE(details.value("authorName").toString(), "A, B");
        QCOMPARE(details.value("language").toString(), "English");
        QCOMPARE(details.value("publishedAt").toString(), "March 05, 2021");
    }
    // An unreadable date and an absent language both give empty text.
    const QVariantMap bare = p.model.details(QJsonObject{{"published_at", "soon"}});
    QCOMPARE(bare.value("publishedAt").toString(), QString());
    QCOMPARE(bare.value("language").toString(), QString());
}

void TestPagesModels::highlightRoles_data()
{
    QTest::addColumn<QJsonObject>("highlight");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");
    const QJsonObject book{{"local_id", 3},
                           {"id", 30},
                           {"title", "B"},
                           {"authors", QJsonArray{QJsonObject{{"name", "X"}}}},
                           {"cover", QJsonObject{{"url", "c"}, {"blurhash", "bh"}}},
                           {"type", "Article"},
                           {"path", "/p"}};
    const QJsonObject full{{"local_id", 1},        {"id", 10},          {"local_book_id", 3},
                           {"quote_text", "q"},     {"quote_image_url", "img"}, {"quote_image_width", 12.5},
                           {"note", "n"},           {"color", ""},       {"tags", QJsonArray{"a", 4, "b"}},
                           {"share_url", "s"},      {"open_url", "o"},   {"book", book}};
    const QJsonObject bare{{"color", 5}, {"quote_text", "only text"}, {"book", QJsonObject{{"path", ""}}}};
    using M = LibraryHighlightsModel;
    QTest::newRow("local id") << full << int(M::LocalIdRole) << QVariant(1);
    QTest::newRow("remote id") << full << int(M::RemoteIdRole) << QVariant(10);
    QTest::newRow("remote id absent") << bare << int(M::RemoteIdRole) << QVariant(-1);
    QTest::newRow("book local id") << full << int(M::LocalBookIdRole) << QVariant(3);
    QTest::newRow("quote") << full << int(M::QuoteTextRole) << QVariant("q");
    QTest::newRow("image") << full << int(M::QuoteImageUrlRole) << QVariant("img");
    QTest::newRow("image width") << full << int(M::QuoteImageWidthRole) << QVariant(12.5);
    QTest::newRow("image height absent") << full << int(M::QuoteImageHeightRole) << QVariant(0.0);
    // The highlight with an image counts as an area highlight, although it has quote text as well;
    // the one with text alone does not.
    QTest::newRow("area") << full << int(M::IsAreaHighlightRole) << QVariant(true);
    QTest::newRow("not area") << bare << int(M::IsAreaHighlightRole) << QVariant(false);
    QTest::newRow("note") << full << int(M::NoteRole) << QVariant("n");
    QTest::newRow("empty colour") << full << int(M::ColorRole) << QVariant(QString(""));
    QTest::newRow("colour not text") << bare << int(M::ColorRole) << QVariant("#fed000");
    QTest::newRow("tags") << full << int(M::TagsRole) << QVariant(QStringList{"a", "", "b"});
    QTest::newRow("no tags") << bare << int(M::TagsRole) << QVariant(QStringList());
    QTest::newRow("share") << full << int(M::ShareUrlRole) << QVariant("s");
    QTest::newRow("open") << full << int(M::OpenUrlRole) << QVariant("o");
    QTest::newRow("highlight") << bare << int(M::HighlightRole) << QVariant(bare);
    QTest::newRow("book local") << full << int(M::BookLocalIdRole) << QVariant(3);
    QTest::newRow("book remote") << full << int(M::BookRemoteIdRole) << QVariant(30);
    QTest::newRow("book remote absent") << bare << int(M::BookRemoteIdRole) << QVariant(-1);
    QTest::newRow("book title") << full << int(M::BookTitleRole) << QVariant("B");
    QTest::newRow("book author") << full << int(M::BookAuthorRole) << QVariant("X");
    QTest::newRow("book cover") << full << int(M::BookCoverUrlRole) << QVariant("c");
    QTest::newRow("book blurhash") << full << int(M::BookBlurhashRole) << QVariant("bh");
    // The type is compared with case, so "Article" is not taken for an article; reviewRoles has
    // the matching case in lower case.
    QTest::newRow("article only in lower case") << full << int(M::BookIsArticleRole) << QVariant(false);
    QTest::newRow("on computer") << full << int(M::BookOnComputerRole) << QVariant(true);
    // An empty path counts as no file, just like an absent one.
    QTest::newRow("empty path") << bare << int(M::BookOnComputerRole) << QVariant(false);
}

void TestPagesModels::highlightRoles()
{
    QFETCH(QJsonObject, highlight);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    Paged<LibraryHighlightsModel> p;
    p.model.load({});
    p.model.addPage(QJsonArray{highlight}, 1, 20, 1, p.lastId());
    QCOMPARE(p.model.data(p.model.index(0), role), expected);
    QCOMPARE(p.model.roleNames().size(), 23);
    QCOMPARE(p.model.roleNames().value(LibraryHighlightsModel::BookOnComputerRole), QByteArray("bookOnComputer"));
    // Custom roles start right after Qt::UserRole, which is 256, so 23 roles run from 257 to 279.
    // A role inserted or dropped before the last one would show here.
    QCOMPARE(int(LibraryHighlightsModel::BookOnComputerRole), 279);
}

void TestPagesModels::reviewRoles()
{
    Paged<LibraryReviewsModel> p;
    p.model.load({});
    const QJsonObject review{{"local_book_id", 4}, {"id", 40}, {"text", "good"}, {"rating", 4.5},
                             {"book", QJsonObject{{"type", "article"}, {"title", "T"}}}};
    p.model.addPage(QJsonArray{review}, 1, 20, 1, p.lastId());
    const auto at = [&](int role) { return p.model.data(p.model.index(0), role); };
    QCOMPARE(at(LibraryReviewsModel::LocalBookIdRole).toInt(), 4);
    QCOMPARE(at(LibraryReviewsModel::RemoteIdRole).toInt(), 40);
    QCOMPARE(at(LibraryReviewsModel::TextRole).toString(), "good");
    QCOMPARE(at(LibraryReviewsModel::RatingRole).toDouble(), 4.5);
    // An absent time gives 0, the same value as an unreadable one in addedAtUnderTwoZones_data.
    QCOMPARE(at(LibraryReviewsModel::AddedAtRole).toLongLong(), 0);
    QCOMPARE(at(LibraryReviewsModel::ReviewRole).toJsonObject(), review);
    QCOMPARE(at(LibraryReviewsModel::BookIsArticleRole).toBool(), true);
    QCOMPARE(at(LibraryReviewsModel::BookTitleRole).toString(), "T");
    // The review names its book by local_book_id 4, but this role reads the nested book, which has
    // no local id here, and so gives -1.
    QCOMPARE(at(LibraryReviewsModel::BookLocalIdRole).toInt(), -1);
    QCOMPARE(p.model.roleNames().size(), 14);
    // Fourteen roles after 256 end at 270.
    QCOMPARE(int(LibraryReviewsModel::BookOnComputerRole), 270);
}

void TestPagesModels::addedAtUnderTwoZones_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QString>("addedAt");
    QTest::addColumn<qint64>("expected");
    const qint64 utc = QDateTime(QDate(2024, 3, 5), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    for (const QByteArray zone : {QByteArray("Europe/Berlin"), QByteArray("America/New_York")}) {
        QTest::newRow(zone + " with Z") << zone << "2024-03-05T10:00:00Z" << utc;
        // 12:00 at two hours ahead of UTC is 10:00 UTC, so only the 250 milliseconds are added.
        // With Z or an offset in the text, the process's own zone must not matter.
        QTest::newRow(zone + " with offset and ms") << zone << "2024-03-05T12:00:00.250+02:00" << utc + 250;
        QTest::newRow(zone + " unreadable") << zone << "yesterday" << qint64(0);
    }
    // Without a zone the time is local: an hour before UTC in Berlin, five
    // hours after it in New York (standard time in March before the 10th).
    QTest::newRow("local time in Berlin") << QByteArray("Europe/Berlin") << "2024-03-05T10:00:00"
                                          << utc - 3600 * 1000;
    QTest::newRow("local time in New York") << QByteArray("America/New_York") << "2024-03-05T10:00:00"
                                            << utc + 5 * 3600 * 1000;
}

void TestPagesModels::addedAtUnderTwoZones()
{
    QFETCH(QByteArray, zone);
    QFETCH(QString, addedAt);
    QFETCH(qint64, expected);
    // Set before any model exists and restored only after both are gone, so the whole path from
    // JSON text to role value runs in the zone of this row.
    TimeZone scope(zone);
    Paged<LibraryHighlightsModel> highlights;
    highlights.model.load({});
    highlights.model.addPage(QJsonArray{QJsonObject{{"added_at", addedAt}}}, 1, 20, 1, highlights.lastId());
    QCOMPARE(highlights.model.data(highlights.model.index(0), LibraryHighlightsModel::AddedAtRole).toLongLong(),
             expected);
    // The same times go through the reviews model as well, so both models have to read dates
    // alike.
    Paged<LibraryReviewsModel> reviews;
    reviews.model.load({});
    reviews.model.addPage(QJsonArray{QJsonObject{{"added_at", addedAt}}}, 1, 20, 1, reviews.lastId());
    QCOMPARE(reviews.model.data(reviews.model.index(0), LibraryReviewsModel::AddedAtRole).toLongLong(), expected);
}

QTEST_GUILESS_MAIN(TestPagesModels)
#include "tst_pagesmodels.moc"
