/*
 * Checks that a search over local books returns the right books, in the right order, on the right
 * page, with the right facets and groups. Most tests are tables: a _data slot lists parameter maps
 * beside the local ids they must give, and the slot of the same name runs once per row. Ids are
 * joined into one string such as "5,3,1", so a single comparison covers both membership and order.
 * Two ways of searching are also held against each other: plainMatches filters and sorts the JSON
 * book by book, while matchingBooks answers from records built once by localBookRecords. The tests
 * build their books afresh, so no slot depends on another having run.
 */
#include "bookfixture.h"
#include "models/booksort.h"
#include "models/localbooksearch.h"
#include "models/smartqueryfilter.h"

#include <QtTest/QtTest>

#include <optional>

namespace {

// The local id is written last, so it replaces any local_id held in fields. Nested variant maps
// and lists turn into JSON objects and arrays, which is why the tables can be written as plain
// initialiser lists.
QJsonObject book(int localId, const QVariantMap &fields)
{
    QJsonObject out = QJsonObject::fromVariantMap(fields);
    out.insert(QStringLiteral("local_id"), localId);
    return out;
}

// The list comes by value because sortBooks orders it in place; the caller's books keep their own
// order.
QString sortedIds(QList<QJsonObject> books, const QVariantMap &parameters)
{
    sortBooks(books, bookSortSpec(parameters));
    return localIdsOf(books);
}

// Books made only for the order tests (none expire).
QList<QJsonObject> sortBooksFixture()
{
    // The values are chosen to collide. Books 1 and 4 share the title Banana, so remote ids 10 and
    // 30 must decide; books 1, 4 and 5 share series index 2; book 2 gives its index as the text
    // 2.5 and book 3 as the text nan. Progress comes in three forms: the fraction 0.42, the
    // percentage 80 and membership of the completed list. Changing one value here can shift
    // several rows of sortOrder_data.
    return {
        book(1, {{"title", "Banana"}, {"remote_id", 10}, {"added_at", "2024-01-02T00:00:00Z"},
                 {"authors", QVariantList{QVariantMap{{"name", "Zed"}}}}, {"download_size", 30},
                 {"series", QVariantList{QVariantMap{{"id", 7}, {"index", 2}}}},
                 {"reading_position", QVariantMap{{"page_position_in_book", 0.42}}}}),
        book(2, {{"title", "apple"}, {"remote_id", 20}, {"added_at", "2024-01-01T00:00:00Z"},
                 {"summary", "a garden"}, {"last_read_at", "2024-03-01T00:00:00Z"},
                 {"series", QVariantList{QVariantMap{{"id", 7}, {"index", "2.5"}}}},
                 {"lists", QVariantList{"completed"}}}),
        book(3, {{"title", "zebra Garden"}, {"remote_id", 5}, {"added_at", "2024-01-03T00:00:00Z"},
                 {"series", QVariantList{QVariantMap{{"id", 7}, {"index", "nan"}}}},
                 {"reading_position", QVariantMap{{"percentage", 80}}}}),
        book(4, {{"title", "Banana"}, {"remote_id", 30}, {"added_at", "2023-01-01T00:00:00Z"},
                 {"series", QVariantList{QVariantMap{{"id", 7}, {"index", 2}}}},
                 {"last_read_at", "2024-02-01T00:00:00Z"}, {"download_size", 50}}),
        book(5, {{"title", "Cherry"}, {"remote_id", 0}, {"added_at", "2024-01-04T00:00:00Z"},
                 {"series", QVariantList{QVariantMap{{"id", 7}, {"index", 2}}}}}),
    };
}

QJsonArray generatedBooks(int count)
{
    QJsonArray books;
    for (int i = 1; i <= count; ++i) {
        // Each book is added one second after the one before it, so no two tie: book 1 at
        // 00:00:01, book 25 at 00:00:25. Newest first is then simply descending id, which the
        // expected pages of paging_data rely on.
        books.append(QJsonObject{{"local_id", i},
                                 {"remote_id", i},
                                 {"title", QStringLiteral("Book %1").arg(i)},
                                 {"added_at", QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC).addSecs(i).toString(Qt::ISODate)}});
    }
    return books;
}

// Books of every shape the search conditions look at: the fixture and a few
// hundred generated ones, some expired, some expiring later, with and without
// each field, in mixed case and with accents.
QJsonArray variedBooks()
{
    QJsonArray books = fixtureBooks();
    static const QStringList titles = {"The Garden", "garden of Stones", QString::fromUtf8("CAFÉ Stories"), "Book 12",
                                       "Untitled", ""};
    static const QStringList tags = {"fantasy", "Fantasy", "history", "science fiction"};
    static const QStringList lists = {"completed", "favorites", "currently_reading", "planned_to_read"};
    const QDateTime base(QDate(2021, 3, 1), QTime(12, 0), Qt::UTC);
    // Fields are switched on by different remainders of i, so they meet in many combinations, and
    // the same books come out on every run, which keeps a failure repeatable.
    for (int i = 0; i < 400; ++i) {
        // Local ids start at 100 to stay clear of the fixture's low ones. The appended digit means
        // that even the empty title ends up with text: i = 5 gives the title "5", while i = 0
        // gives "The Garden0".
        QJsonObject book{{"local_id", 100 + i}, {"title", titles.at(i % titles.size()) + QString::number(i % 7)}};
        // A fifth of the books have no remote id, and some of the rest carry -1. The others never
        // share one, because 37 and 400 have no common factor: i = 1 gives 1037, i = 12 gives
        // 1044.
        if (i % 5 != 0)
            book.insert("remote_id", i % 11 == 0 ? -1 : 1000 + (i * 37) % 400);
        // The dates repeat every 50 books, so ties are common: i = 1 and i = 101 are both added on
        // 2 March 2021 at noon. Both ways of searching must then settle ties alike.
        if (i % 3 != 0)
            book.insert("added_at", base.addSecs(qint64(i % 50) * 86400).toString(Qt::ISODateWithMs));
        if (i % 4 == 0)
            book.insert("summary", QStringLiteral("A summary about gardens, book %1").arg(i));
        if (i % 6 == 1)
            book.insert("publisher_name", "Garden Press");
        if (i % 2 == 0)
            book.insert("authors", QJsonArray{QJsonObject{{"name", QStringLiteral("Author %1").arg(i % 9)}},
                                              QJsonObject{{"name", i % 8 == 0 ? "Jane Garden" : "Ann Other"}}});
        // The two picks never coincide. i = 1 gets Fantasy and fantasy, i = 7 gets science fiction
        // and history, so exact matching has to tell tags apart that differ only in case.
        if (i % 3 == 1)
            book.insert("tags", QJsonArray{tags.at(i % tags.size()), tags.at((i / 3) % tags.size())});
        if (i % 7 == 2)
            book.insert("categories", QJsonArray{QJsonObject{{"id", 1 + i % 3}, {"name", "Garden Things"}}});
        // Only four index values are shared out within one series, so a search by series 7 meets
        // equal indexes as well as different ones.
        if (i % 9 == 3)
            book.insert("series", QJsonArray{QJsonObject{{"id", 7}, {"title", "Stones"}, {"index", i % 4}}});
        if (i % 4 == 1)
            book.insert("bookshelves", QJsonArray{QJsonObject{{"id", 1 + i % 3}, {"name", "Shelf"}}});
        if (i % 5 == 2)
            book.insert("lists", QJsonArray{lists.at(i % lists.size())});
        // Covers both ends of the scale: i = 2 gives 2, i = 200 gives 99, and i = 101 wraps round
        // to 0.
        if (i % 3 == 2)
            book.insert("reading_position", QJsonObject{{"percentage", double(i % 101)}});
        if (i % 10 == 4)
            book.insert("type", "article");
        // Expiry comes in four forms: long past, far ahead and written with milliseconds,
        // unreadable, and, for most books, absent.
        if (i % 13 == 5)
            book.insert("expires_at", "2001-01-01T00:00:00Z");
        if (i % 13 == 6)
            book.insert("expires_at", "2999-01-01T00:00:00.000Z");
        if (i % 13 == 7)
            book.insert("expires_at", "not a date");
        if (i % 2 == 1)
            book.insert("metadata_version", 2);
        books.append(book);
    }
    return books;
}

// The search done the plain way, book by book from the JSON: what the
// records read once must answer.
QList<QJsonObject> plainMatches(const QJsonArray &books, const QVariantMap &parameters)
{
    // The spec supplies both the text to match and the order to sort by, so filtering and sorting
    // work from one reading of the parameters.
    const BookSortSpec sortSpec = bookSortSpec(parameters);
    std::optional<SmartQueryFilter> filter;
    const QString smartQuery = parameters.value(QStringLiteral("smart_query")).toString();
    // A blank smart query counts as none, and filter stays empty. One that has text but does not
    // parse yields no books at all, not an unfiltered list.
    if (!smartQuery.trimmed().isEmpty()) {
        // The current time is handed over once, when the filter is made, and not again for each
        // book.
        filter.emplace(smartQuery, QDateTime::currentDateTimeUtc());
        if (!filter->isValid())
            return {};
    }
    QList<QJsonObject> kept;
    for (const QJsonValue &value : books) {
        const QJsonObject book = value.toObject();
        // A null pointer tells bookMatchesQuery that there is no smart query. Otherwise it points
        // into the optional above, so it must not outlive this function.
        if (!isBookExpired(book) && bookMatchesQuery(book, parameters, sortSpec.query, filter ? &*filter : nullptr))
            kept.append(book);
    }
    sortBooks(kept, sortSpec);
    return kept;
}

} // namespace

class TestLocalBookSearch : public QObject
{
    Q_OBJECT

private slots:
    void sortOrder_data()
    {
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<QString>("ids");

        QTest::newRow("default: newest added") << QVariantMap{} << "5,3,1,2,4";
        // The query counts without its outer blanks and its case. Book 3 has the word in its title
        // and comes before book 2, which has it only in the summary; books 5, 1 and 4 do not match
        // and follow newest first. Sorting by itself drops nothing.
        QTest::newRow("relevance") << QVariantMap{{"query", "  GARDEN "}} << "3,2,5,1,4";
        // Case is ignored, so apple comes before Banana. The two Bananas are settled by remote id,
        // 30 before 10, hence 4 before 1.
        QTest::newRow("title ascending, ties by higher remote id")
            << QVariantMap{{"sort", "title-asc"}} << "2,4,1,5,3";
        // A sort value has to be spelt exactly. This row and the next three differ from title-asc
        // by a lost direction, a changed case or a trailing blank, and each falls back to newest
        // added instead of failing.
        QTest::newRow("no direction is the default") << QVariantMap{{"sort", "title"}} << "5,3,1,2,4";
        QTest::newRow("direction case counts") << QVariantMap{{"sort", "title-ASC"}} << "5,3,1,2,4";
        QTest::newRow("key case counts") << QVariantMap{{"sort", "TITLE-asc"}} << "5,3,1,2,4";
        QTest::newRow("trailing blank") << QVariantMap{{"sort", "title-asc "}} << "5,3,1,2,4";
        QTest::newRow("series index only from a series")
            << QVariantMap{{"sort", "series_index-asc"}} << "5,3,1,2,4";
        // Books 1, 4 and 5 tie at index 2. Here the lower remote id goes first, 10 before 30, the
        // reverse of the tie rule for titles, and book 5 with id 0 comes after both. Index 2.5 is
        // read from text, and nan cannot be placed, so book 3 ends the list.
        QTest::newRow("series: by index, positive remote ids first, nan last")
            << QVariantMap{{"series_id", 7}} << "1,4,5,2,3";
        // An explicit sort replaces the series order. Descending turns the titles round but not
        // the tie rule: 4 with remote id 30 still precedes 1 with 10.
        QTest::newRow("series with an explicit sort")
            << QVariantMap{{"series_id", 7}, {"sort", "title-desc"}} << "3,5,4,1,2";
        QTest::newRow("created is added") << QVariantMap{{"sort", "created_at-desc"}} << "5,3,1,2,4";
        // Sizes 50 and 30 lead. Books 2, 3 and 5 all count as 0 and fall in order of remote id:
        // 20, 5, 0.
        QTest::newRow("file size, missing is 0") << QVariantMap{{"sort", "file_size-desc"}} << "4,1,2,3,5";
        // Book 2 counts as 100 through the completed list alone, book 3 as 80, and book 1 as 42
        // from its fraction 0.42. Books 4 and 5 have no progress and stay at the end in both
        // directions, so the ascending row is not a mirror of this one.
        QTest::newRow("progress: completed 100, fraction, none last")
            << QVariantMap{{"sort", "reading_progress-desc"}} << "2,3,1,4,5";
        QTest::newRow("progress ascending, none still last")
            << QVariantMap{{"sort", "reading_progress-asc"}} << "1,3,2,4,5";
        QTest::newRow("never read last") << QVariantMap{{"sort", "last_read_at-asc"}} << "4,2,1,3,5";
        // Books without authors sort under a placeholder that falls before Zed, so they lead when
        // ascending and trail when descending. Among themselves they keep remote id order, 30, 20,
        // 5, 0, both times.
        QTest::newRow("author: no authors is unknown") << QVariantMap{{"sort", "author-asc"}} << "4,2,3,5,1";
        QTest::newRow("author descending") << QVariantMap{{"sort", "author-desc"}} << "1,4,2,3,5";
    }

    void sortOrder()
    {
        QFETCH(QVariantMap, parameters);
        QFETCH(QString, ids);
        QCOMPARE(sortedIds(sortBooksFixture(), parameters), ids);
        // The pairwise comparison agrees with the list sort.
        QList<QJsonObject> books = sortBooksFixture();
        // bookSortLessThan has to be a strict weak ordering, or the behaviour of std::stable_sort
        // is undefined. The stable sort also leaves books that compare equal in fixture order.
        std::stable_sort(books.begin(), books.end(), [&](const QJsonObject &a, const QJsonObject &b) {
            return bookSortLessThan(a, b, parameters);
        });
        QCOMPARE(localIdsOf(books), ids);
    }

    void sortKeepsEqualBooksInOrder()
    {
        QList<QJsonObject> books;
        // Title and remote id are equal and there is no date, so no key can separate these books;
        // only a stable sort returns 1,2,3,4.
        for (int i = 1; i <= 4; ++i)
            books.append(book(i, {{"title", "Same"}, {"remote_id", 0}}));
        QCOMPARE(sortedIds(books, {{"sort", "title-asc"}}), QStringLiteral("1,2,3,4"));
    }

    void search_data()
    {
        QTest::addColumn<QVariantMap>("parameters");
        QTest::addColumn<QString>("ids");

        // The baseline for the table. A later row that expects this same string shows a parameter
        // that narrows nothing, such as an empty ids list, a null shelf, a blank smart query or
        // group_by without a group.
        QTest::newRow("everything unexpired") << QVariantMap{} << "2,1,5,4";
        QTest::newRow("series") << QVariantMap{{"series_id", 12}} << "1";
        QTest::newRow("local series by negative id") << QVariantMap{{"series_id", -3}} << "2";
        QTest::newRow("ids empty list") << QVariantMap{{"ids", QVariantList{}}} << "2,1,5,4";
        // Expiry outranks a direct request: naming the id does not bring an expired book back.
        QTest::newRow("expired id") << QVariantMap{{"ids", QVariantList{5}}} << "";
        QTest::newRow("ids as text") << QVariantMap{{"ids", QVariantList{"101"}}} << "1";
        QTest::newRow("local ids") << QVariantMap{{"local_ids", QVariantList{4, 5}}} << "5,4";
        QTest::newRow("planned without completed") << QVariantMap{{"list", "planned_to_read"}} << "2";
        QTest::newRow("completed") << QVariantMap{{"list", "completed"}} << "1,4";
        QTest::newRow("other list value") << QVariantMap{{"list", "downloaded"}} << "2,1,5,4";
        // A book without a type counts as a book, so only the article, book 4, drops out.
        QTest::newRow("types book takes missing type") << QVariantMap{{"types", QVariantList{"book"}}} << "2,1,5";
        QTest::newRow("types article") << QVariantMap{{"types", QVariantList{"article"}}} << "4";
        QTest::newRow("shelf") << QVariantMap{{"bookshelf_id", 5}} << "1,4";
        QTest::newRow("null shelf") << QVariantMap{{"bookshelf_id", QVariant()}} << "2,1,5,4";
        QTest::newRow("tags exact") << QVariantMap{{"tags", QVariantList{"fantasy"}}} << "1";
        // The search text is split into words, which may come in another order, case and spacing
        // than the name; the next row shows that part of a word is enough. Text of blanks alone
        // holds no word and matches nobody, where it might be expected to match everybody.
        QTest::newRow("author words any order")
            << QVariantMap{{"authors", QVariantList{"  jane   austen "}}} << "4";
        QTest::newRow("author part of a word") << QVariantMap{{"authors", QVariantList{"aus"}}} << "4";
        QTest::newRow("author of spaces") << QVariantMap{{"authors", QVariantList{"   "}}} << "";
        // One matching id is enough: 4 finds book 2 although 99 finds nothing.
        QTest::newRow("categories") << QVariantMap{{"category_ids", QVariantList{4, 99}}} << "2";
        QTest::newRow("text trimmed, lowercased") << QVariantMap{{"query", QString::fromUtf8("  CAFÉ ")}} << "5";
        QTest::newRow("text keeps accents") << QVariantMap{{"query", "cafe"}} << "";
        QTest::newRow("group") << QVariantMap{{"group_by", "tags"}, {"group", "Fantasy"}} << "2";
        // Asking for a group without saying what to group by, or by a key that is not known, gives
        // nothing. This is stricter than an unknown list or sort value, which is passed over.
        QTest::newRow("group without grouping") << QVariantMap{{"group", "Fantasy"}} << "";
        QTest::newRow("group by unknown") << QVariantMap{{"group_by", "colour"}, {"group", "x"}} << "";
        QTest::newRow("grouping alone") << QVariantMap{{"group_by", "tags"}} << "2,1,5,4";
        QTest::newRow("smart query of blanks") << QVariantMap{{"smart_query", "   "}} << "2,1,5,4";
        QTest::newRow("smart query") << QVariantMap{{"smart_query", "progress:>=50"}} << "2,1,4";
        QTest::newRow("smart query with an error")
            << QVariantMap{{"smart_query", "foo:x"}, {"list", ""}} << "";
        QTest::newRow("smart query and filters")
            << QVariantMap{{"smart_query", "shelves:\"to read\""}, {"types", QVariantList{"article"}}} << "4";
    }

    void search()
    {
        QFETCH(QVariantMap, parameters);
        QFETCH(QString, ids);
        QCOMPARE(localIdsOf(matchingBooks(fixtureBooks(), parameters)), ids);
    }

    void recordsAnswerAsThePlainSearch_data()
    {
        QTest::addColumn<QVariantMap>("parameters");

        QTest::newRow("everything") << QVariantMap{};
        QTest::newRow("text, relevance") << QVariantMap{{"query", " Garden "}};
        QTest::newRow("text in a summary only") << QVariantMap{{"query", "gardens, book 1"}};
        QTest::newRow("text with an accent") << QVariantMap{{"query", QString::fromUtf8("café")}};
        QTest::newRow("text, newest first") << QVariantMap{{"query", "stone"}, {"sort", "added_at-desc"}};
        QTest::newRow("text, title ascending") << QVariantMap{{"query", "o"}, {"sort", "title-asc"}};
        QTest::newRow("author order") << QVariantMap{{"sort", "author-desc"}};
        QTest::newRow("progress order") << QVariantMap{{"sort", "reading_progress-asc"}};
        QTest::newRow("last read") << QVariantMap{{"sort", "last_read_at-desc"}};
        QTest::newRow("file size") << QVariantMap{{"sort", "file_size-asc"}};
        QTest::newRow("series") << QVariantMap{{"series_id", 7}};
        QTest::newRow("shelf and list") << QVariantMap{{"bookshelf_id", 2}, {"list", "favorites"}};
        QTest::newRow("planned, not completed") << QVariantMap{{"list", "planned_to_read"}};
        QTest::newRow("types and tags") << QVariantMap{{"types", QVariantList{"article"}}, {"tags", QVariantList{"Fantasy"}}};
        QTest::newRow("authors") << QVariantMap{{"authors", QVariantList{"garden jane", "author 3"}}};
        QTest::newRow("categories") << QVariantMap{{"category_ids", QVariantList{2, 3}}};
        QTest::newRow("ids and local ids") << QVariantMap{{"ids", QVariantList{1010, 1047, 101}},
                                                          {"local_ids", QVariantList{1, 110, 147, 200}}};
        QTest::newRow("group") << QVariantMap{{"group_by", "tags"}, {"group", "fantasy"}};
        QTest::newRow("smart query") << QVariantMap{{"smart_query", "tags:fantasy and progress:>=50 and not shelves:*"}};
        QTest::newRow("smart query and text")
            << QVariantMap{{"smart_query", "title:garden or authors:jane"}, {"query", "the"}, {"sort", "title-desc"}};
        QTest::newRow("smart query that does not read") << QVariantMap{{"smart_query", "title:("}};
    }

    // Over books read once, every search keeps the books, in the order, that
    // the search book by book over their JSON keeps, and pages them alike.
    void recordsAnswerAsThePlainSearch()
    {
        QFETCH(QVariantMap, parameters);
        const QJsonArray books = variedBooks();
        const LocalBookRecords records = localBookRecords(books);
        // Records stand at the same positions as their books, which
        // recordTextScoresAsThePlainScore relies on when it pairs them by index.
        QCOMPARE(records.size(), books.size());

        const QList<QJsonObject> expected = plainMatches(books, parameters);
        const QList<QJsonObject> answered = matchingBooks(records, parameters);
        // The ids are compared first because they give a readable failure; the next check then
        // compares the whole JSON objects.
        QCOMPARE(localIdsOf(answered), localIdsOf(expected));
        QCOMPARE(answered, expected);
        QCOMPARE(matchingBooks(books, parameters), expected);

        // The total must count every match, not just those on the page. With 7 to a page, page 3
        // holds matches 15 to 21; where there are fewer, both sides must give the same short or
        // empty page.
        for (int perPage : {7, 25}) {
            QVariantMap paged = parameters;
            paged.insert("per_page", perPage);
            for (int page = 1; page <= 3; ++page) {
                const LocalBooksPage result = localBooksPage(records, paged, page);
                QCOMPARE(result.total, int(expected.size()));
                QCOMPARE(result.perPage, perPage);
                QCOMPARE(result.items, pageItems(expected, perPage, page));
            }
        }
    }

    void recordTextScoresAsThePlainScore()
    {
        const QJsonArray books = variedBooks();
        const LocalBookRecords records = localBookRecords(books);
        int matched = 0;
        // All of these are already trimmed and in lower case, and the last one is there to match
        // nothing.
        for (const QString &query : {u"garden"_qs, u"the"_qs, u"jane"_qs, u"press"_qs, u"fiction"_qs, u"stones"_qs,
                                     QString::fromUtf8("café"), u"book 1"_qs, u"nothing like it"_qs}) {
            for (qsizetype i = 0; i < books.size(); ++i) {
                const int expected = textMatchScore(books.at(i).toObject(), query);
                QCOMPARE(recordTextMatchScore(records.at(i), query), expected);
                matched += expected > 0 ? 1 : 0;
            }
        }
        // Guards against an empty victory: if every score were 0 on both sides, the comparisons
        // above would pass without having tested anything.
        QVERIFY(matched > 100);
    }

    void paging_data()
    {
        QTest::addColumn<QVariant>("perPage");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("expectedPerPage");
        QTest::addColumn<QString>("ids");

        // 25 books, newest added (highest id) first.
        QTest::newRow("default page size") << QVariant() << 1 << 25 << "";
        // Zero and negative sizes fall back to 25, just as an absent one does. The ids column
        // stays empty in these rows because paging checks only the number of items for them.
        QTest::newRow("zero") << QVariant(0) << 1 << 25 << "";
        QTest::newRow("negative") << QVariant(-5) << 1 << 25 << "";
        // Pages 1 and 2 take ids 25 to 6, which leaves five books for page 3.
        QTest::newRow("last partial page") << QVariant(10) << 3 << 10 << "5,4,3,2,1";
        QTest::newRow("beyond the last") << QVariant(10) << 4 << 10 << "";
        QTest::newRow("page 0 is the first") << QVariant(10) << 0 << 10 << "25,24,23,22,21,20,19,18,17,16";
        QTest::newRow("negative page") << QVariant(10) << -2 << 10 << "25,24,23,22,21,20,19,18,17,16";
        // The start of this page, (INT_MAX - 1) * INT_MAX, does not fit in 32 bits. The answer
        // must be an empty page, with the requested size still reported.
        QTest::newRow("huge page") << QVariant(INT_MAX) << INT_MAX << INT_MAX << "";
        QTest::newRow("text page size") << QVariant("10") << 3 << 10 << "5,4,3,2,1";
    }

    void paging()
    {
        QFETCH(QVariant, perPage);
        QFETCH(int, page);
        QFETCH(int, expectedPerPage);
        QFETCH(QString, ids);
        QVariantMap parameters;
        // An invalid variant stands for a parameter that was not given, so the key is left out
        // altogether and not inserted as null.
        if (perPage.isValid())
            parameters.insert("per_page", perPage);
        const LocalBooksPage result = localBooksPage(generatedBooks(25), parameters, page);
        QCOMPARE(result.total, 25);
        QCOMPARE(result.perPage, expectedPerPage);
        if (expectedPerPage == 25 && page == 1)
            QCOMPARE(result.items.size(), 25);
        else
            QCOMPARE(localIdsOf(result.items), ids);
    }

    void mergeReadingPosition()
    {
        const QJsonObject position{{"updated_at", "2024-05-01T10:00:00Z"}, {"percentage", 40}};
        // The same instant as in position, written with milliseconds. Times are compared as times
        // and not as text, so the book comes back unchanged and does not take the percentage of
        // 40. An unreadable time changes nothing either.
        const QJsonObject same{{"reading_position", QJsonObject{{"updated_at", "2024-05-01T10:00:00.000Z"}}}};
        QCOMPARE(mergeReadingPositionIntoBook(same, position), same);
        QCOMPARE(mergeReadingPositionIntoBook(same, QJsonObject{{"updated_at", "soon"}}), same);

        const QJsonObject completed{{"lists", QJsonArray{"completed"}},
                                    {"reading_position", QJsonObject{{"updated_at", "2024-04-01T00:00:00Z"}}},
                                    {"last_read_at", "2024-04-01T00:00:00Z"}};
        // A newer position replaces the stored one whole and moves last_read_at forward, now
        // written with milliseconds. The completed list survives: reading on does not put the book
        // back to currently_reading.
        const QJsonObject merged = mergeReadingPositionIntoBook(completed, position);
        QCOMPARE(merged["reading_position"].toObject(), position);
        QCOMPARE(merged["last_read_at"].toString(), QStringLiteral("2024-05-01T10:00:00.000Z"));
        QCOMPARE(merged["lists"].toArray(), QJsonArray{"completed"});

        // With no list to begin with, the book becomes currently_reading. Its last_read_at of June
        // is later than the position's May, so it stays.
        const QJsonObject fresh = mergeReadingPositionIntoBook(QJsonObject{{"last_read_at", "2024-06-01T00:00:00Z"}}, position);
        QCOMPARE(fresh["lists"].toArray(), QJsonArray{"currently_reading"});
        QCOMPARE(fresh["last_read_at"].toString(), QStringLiteral("2024-06-01T00:00:00Z"));
    }

    void facets()
    {
        QJsonArray books = fixtureBooks();
        // An article full of awkward entries: an author differing from a fixture author only in
        // case, empty names, shelves without ids, and one shelf id listed twice under different
        // names.
        books.append(QJsonObject{{"local_id", 6},
                                 {"type", "article"},
                                 {"authors", QJsonArray{QJsonObject{{"name", "austen, jane"}}, QJsonObject{{"name", ""}}}},
                                 {"tags", QJsonArray{"", "Zeta"}},
                                 {"categories", QJsonArray{QJsonObject{{"id", 4}, {"name", "Classics"}}}},
                                 {"bookshelves", QJsonArray{QJsonObject{{"name", "Loose"}}, QJsonObject{{"name", "Loose 2"}},
                                                            QJsonObject{{"id", 6}, {"name", "Favourite Things"}},
                                                            QJsonObject{{"id", 6}, {"name", "Renamed"}}}},
                                 {"series", QJsonArray{QJsonObject{{"id", 40}, {"title", ""}}, QJsonObject{{"title", "Loose Series"}}}}});
        books.append(QJsonObject{{"local_id", 7}, {"series", QJsonArray{QJsonObject{{"title", "Loose Series"}}}}});
        const QJsonObject facets = facetsOfBooks(books);

        const QJsonArray shelves = facets["bookshelves"].toArray();
        QCOMPARE(shelves.size(), 4);
        // Favourite Things twice on one article; the first name stays.
        QCOMPARE(shelves.at(0).toObject(), (QJsonObject{{"id", 6}, {"name", "Favourite Things"}, {"smart", false},
                                                      {"count", 3}, {"articleCount", 2}}));
        // Entries without an id share one facet that carries no id.
        QCOMPARE(shelves.at(1).toObject(), (QJsonObject{{"name", "Loose"}, {"smart", false}, {"count", 2}, {"articleCount", 2}}));
        QCOMPARE(shelves.at(2)["name"].toString(), QStringLiteral("Smart Shelf"));
        QCOMPARE(shelves.at(2)["smart"].toBool(), true);
        // The expired book's shelf entry is not counted.
        QCOMPARE(shelves.at(3).toObject(), (QJsonObject{{"id", 5}, {"name", "To Read"}, {"smart", false}, {"count", 2}, {"articleCount", 1}}));

        // The later book's name wins.
        QCOMPARE(facets["categories"].toArray(), (QJsonArray{QJsonObject{{"id", 4}, {"name", "Classics"}},
                                                             QJsonObject{{"id", 3}, {"name", "Fiction"}}}));
        // Empty names are left out. Spellings that differ in case remain separate entries but are
        // ordered without regard to case, so austen, jane stands before J. K. Rowling.
        QCOMPARE(facets["authors"].toArray(),
                 (QJsonArray{"Austen, Jane", "austen, jane", "J. K. Rowling", "J. R. R. Tolkien"}));
        QCOMPARE(facets["tags"].toArray(), (QJsonArray{"Fantasy", "fantasy", "science fiction", "Zeta"}));
        // Loose Series has no id and is gathered across two books, one of them an article. The
        // series with id 40 has an empty title and is not listed.
        QCOMPARE(facets["series"].toArray(),
                 (QJsonArray{QJsonObject{{"title", "Harry Potter"}, {"id", 12}, {"count", 1}, {"articleCount", 0}},
                             QJsonObject{{"title", "Loose Series"}, {"count", 2}, {"articleCount", 1}},
                             QJsonObject{{"title", "Middle-earth"}, {"id", -3}, {"count", 1}, {"articleCount", 0}}}));
    }

    void groups()
    {
        const QJsonArray years = localGroups(fixtureBooks(), {{"group_by", "published_year"}});
        // Books without a published year form no group of their own.
        QCOMPARE(years, (QJsonArray{QJsonObject{{"key", "2000"}, {"count", 1}}}));

        // The browsed group does not narrow the list; the expired book adds nothing.
        const QJsonArray tags = localGroups(fixtureBooks(), {{"group_by", "tags"}, {"group", "fantasy"}});
        QCOMPARE(tags, (QJsonArray{QJsonObject{{"key", "Fantasy"}, {"count", 1}},
                                   QJsonObject{{"key", "fantasy"}, {"count", 1}},
                                   QJsonObject{{"key", "science fiction"}, {"count", 1}}}));
        QVERIFY(localGroups(fixtureBooks(), {{"group_by", ""}}).isEmpty());
        // As in a search, a smart query that does not parse gives nothing.
        QVERIFY(localGroups(fixtureBooks(), {{"group_by", "tags"}, {"smart_query", "title:("}}).isEmpty());

        QJsonArray many;
        for (int i = 0; i < 600; ++i) {
            // Even numbers give 300 names from Z000 to Z598, odd ones 300 from a001 to a599. Three
            // digits with leading zeros make text order equal to number order.
            const QString name = (i % 2 ? QStringLiteral("a%1") : QStringLiteral("Z%1")).arg(i, 3, 10, QLatin1Char('0'));
            many.append(QJsonObject{{"local_id", i}, {"authors", QJsonArray{QJsonObject{{"name", name}}}}});
        }
        const QJsonArray authors = localGroups(many, {{"group_by", "authors"}});
        // The list stops at 500 groups. Keys are ordered with case here, unlike the facets, so all
        // 300 Z names come first and only 200 of the a names fit: position 499 holds a399.
        QCOMPARE(authors.size(), 500);
        QCOMPARE(authors.at(0)["key"].toString(), QStringLiteral("Z000"));
        QCOMPARE(authors.at(299)["key"].toString(), QStringLiteral("Z598"));
        QCOMPARE(authors.at(300)["key"].toString(), QStringLiteral("a001"));
        QCOMPARE(authors.at(499)["key"].toString(), QStringLiteral("a399"));
    }
};

// Runs the slots without a GUI application. The .moc include below is needed because the Q_OBJECT
// class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLocalBookSearch)
#include "tst_localbooksearch.moc"
