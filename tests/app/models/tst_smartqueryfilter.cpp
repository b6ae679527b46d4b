/*
 * Runs queries against a fixed set of books at a fixed moment and compares the ids that match,
 * then covers error reports, time zones, grouping keys and the speed of wildcards. A filter is
 * built from query text and a present moment, then asked about one book at a time. Friend list
 * names are resolved through a table shared by the test functions, so those that replace it put
 * the usual entries back at the end. Clauses can be true, false or unknown, and many expected
 * results exist to tell the last two apart.
 */
#include "AppStorage/settings.h"
#include "bookfixture.h"
#include "models/smartqueryfilter.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtTest/QtTest>

namespace {

// A constant moment keeps results independent of the day the tests run.
QDateTime now()
{
    return QDateTime(QDate(2024, 6, 15), QTime(12, 0), Qt::UTC);
}

// Returns the local ids of matching books, joined by commas in fixture order. An empty string may
// mean false, unknown or an invalid query, so the data rows use negation to tell these cases
// apart.
QString matchedIds(const QString &query)
{
    const SmartQueryFilter filter(query, now());
    QStringList ids;
    for (const QJsonValue &book : fixtureBooks()) {
        if (filter.matches(book.toObject()))
            ids.append(QString::number(book.toObject().value(QLatin1String("local_id")).toInt()));
    }
    return ids.join(QLatin1Char(','));
}

} // namespace

class TestSmartQueryFilter : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other test functions. Book 1 is shared with list 7, which is why
    // friend_lists:family finds it.
    void initTestCase()
    {
        storeFriendListTable({{7, QStringLiteral("Family")}, {8, QStringLiteral("Book Club")}});
    }

    void matching_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("ids");

        // Words, phrases and wildcards on text properties.
        QTest::newRow("phrase") << "title:\"Harry Potter\"" << "1";
        QTest::newRow("phrase out of order") << "title:\"Potter Harry\"" << "";
        QTest::newRow("whole words only") << "title:\"Harry Potters\"" << "";
        QTest::newRow("word wildcard") << "title:pott*" << "1";
        // The pattern is held against one word at a time, and no single word contains a blank, so
        // this finds nothing although pott* alone finds book 1.
        QTest::newRow("wildcard tried on single words") << "title:\"harry pott*\"" << "";
        QTest::newRow("accents folded") << "title:cafe" << "5";
        QTest::newRow("summary") << "summary:garden" << "2";
        QTest::newRow("author word") << "authors:tolkien" << "2";
        QTest::newRow("any author skips nameless") << "authors:*" << "1,2,3,4";
        // Book 5 has an author entry without a name. That makes authors:* false rather than
        // unknown, so the negation matches.
        QTest::newRow("no author") << "not authors:*" << "5";
        QTest::newRow("series title") << "series:\"harry potter\"" << "1,3";
        QTest::newRow("series word wildcard") << "series:middle*" << "2";
        QTest::newRow("publisher any") << "publisher_name:*" << "1";
        // Tags are compared as written, apart from extra blanks.
        QTest::newRow("tag case counts") << "tags:Fantasy" << "2";
        QTest::newRow("tag with two blanks") << "tags:\"science  fiction\"" << "1";
        QTest::newRow("tag wildcard") << "tags:sci*" << "1";
        // Names: folded, whole, never smart shelves.
        QTest::newRow("shelf name folded") << "shelves:\"to read\"" << "1,3,4";
        QTest::newRow("shelf alias any case") << "Bookshelves:\"TO  READ\"" << "1,3,4";
        QTest::newRow("smart shelf never") << "shelves:smart*" << "";
        QTest::newRow("not a longer name") << "shelves:\"to reader\"" << "";
        QTest::newRow("category") << "categories:Classics" << "2";
        QTest::newRow("list synonym") << "lists:\"Plan to read\"" << "2,4";
        QTest::newRow("unknown list value dropped") << "lists:wishlist" << "";
        // File details need full metadata, else the clause is unknown.
        QTest::newRow("format") << "format:pdf" << "1";
        // Book 1 is a pdf, so the negation is false for it. Book 2 appears in neither this result
        // nor the one for format:pdf: its format is unknown, and negating unknown gives unknown.
        QTest::newRow("format negated stays unknown") << "not format:pdf" << "3,4,5";
        QTest::newRow("format case counts") << "format:PDF" << "";
        QTest::newRow("file size") << "file_size:>1kb" << "1,4";
        // Progress: completed counts as 100, a fraction as percent.
        QTest::newRow("progress at least") << "progress:>=50" << "1,2,4";
        // Books 3 and 5 match neither this nor >=50, so a book without usable progress is not
        // treated as being at 0.
        QTest::newRow("progress below") << "progress:<50" << "";
        QTest::newRow("progress equal") << "progress:50" << "2";
        // Counts: unknown without a number, also under not.
        QTest::newRow("count") << "highlights_count:>1" << "1";
        // For book 1 the count clause is true, so its negation is false; for the others it is
        // unknown and stays so.
        QTest::newRow("count negated") << "not highlights_count:>1" << "";
        // One true member settles an "or": book 5 has no count but matches by title.
        QTest::newRow("or with true member") << "highlights_count:>1 or title:cafe" << "1,5";
        // One false member settles an "and": title:zzz is false for all five books, so the
        // negation is true even where the count is unknown.
        QTest::newRow("and unknown then false") << "not (highlights_count:>1 and title:zzz)" << "1,2,3,4,5";
        // Book 5 has the title but an unknown count, and unknown and true stays unknown.
        QTest::newRow("and unknown then true") << "highlights_count:<1 and title:cafe" << "";
        // Book 1 gives false or false, so the negation matches it. The others give unknown or
        // false, which remains unknown.
        QTest::newRow("or unknown then false") << "not (highlights_count:>100 or title:zzz)" << "1";
        // Dates: the end of a range is excluded.
        QTest::newRow("added day") << "added:2024-05-09" << "1";
        QTest::newRow("last read") << "last_read:2024-06-01" << "1";
        QTest::newRow("published before") << "published:<2001-01-01" << "1";
        // Languages by name, three-letter and two-letter code.
        QTest::newRow("language name") << "language:English" << "1,2,3,4";
        QTest::newRow("language code 3") << "language:eng" << "1,2,3,4";
        QTest::newRow("language code 2") << "language:en" << "1,2,3,4";
        QTest::newRow("language other") << "language:de" << "";
        QTest::newRow("type article") << "types:article" << "4";
        QTest::newRow("type defaults to book") << "types:book" << "1,2,3,5";
        // Privacy: a book without it is unknown.
        QTest::newRow("friend list by name") << "friend_lists:family" << "1";
        QTest::newRow("friend list other") << "friend_lists:\"book club\"" << "";
        // Book 1 is on the list and book 4 is public, so the clause is true and false for them.
        // Books 2, 3 and 5 stay unknown under the negation.
        QTest::newRow("friend list negated") << "not friend_lists:family" << "4";
        QTest::newRow("privacy") << "privacy:public" << "4";
        QTest::newRow("unknown property") << "foo:x" << "";
        // Book 5 would match title:cafe, but an error anywhere in the query makes the whole filter
        // match nothing. This differs from an unknown clause, which an "or" can outweigh.
        QTest::newRow("unknown property in or") << "title:cafe or foo:x" << "";
    }

    void matching()
    {
        QFETCH(QString, query);
        QFETCH(QString, ids);
        QCOMPARE(matchedIds(query), ids);
    }

    void errors()
    {
        const SmartQueryFilter unknown(QStringLiteral("foo:x"), now());
        QVERIFY(!unknown.isValid());
        // The range is half-open: "foo:x" covers units 0 to 4, so end is 5.
        QCOMPARE(unknown.errors(),
                 QJsonArray({QJsonObject{{"code", "unknown_property"}, {"property", "foo"}, {"start", 0}, {"end", 5}}}));

        // The core's error and the filter's own come out ordered by start.
        const SmartQueryFilter two(QStringLiteral("zap:1 title:>x"), now());
        const QJsonArray errors = two.errors();
        QCOMPARE(errors.size(), 2);
        QCOMPARE(errors.at(0)["code"].toString(), QStringLiteral("unknown_property"));
        QCOMPARE(errors.at(1)["code"].toString(), QStringLiteral("operator_not_allowed"));

        const SmartQueryFilter broken(QStringLiteral("title:(a"), now());
        QVERIFY(!broken.isValid());
        QVERIFY(!broken.errors().isEmpty());
        QVERIFY(SmartQueryFilter(QStringLiteral("title:x"), now()).isValid());
    }

    // The name is turned into an id in the constructor. "before" holds id 7, which book 1 carries,
    // while "after" holds 99, which it does not.
    void friendListsAreFixedWhenBuilt()
    {
        const SmartQueryFilter before(QStringLiteral("friend_lists:family"), now());
        storeFriendListTable({{99, QStringLiteral("Family")}});
        const SmartQueryFilter after(QStringLiteral("friend_lists:family"), now());
        // Restoring the table before the checks serves two ends: a lookup at match time would now
        // make "after" match and fail the test, and a failing QVERIFY returns at once, which would
        // leave the wrong table for later tests.
        storeFriendListTable({{7, QStringLiteral("Family")}, {8, QStringLiteral("Book Club")}});
        QVERIFY(before.matches(fixtureBook(1)));
        QVERIFY(!after.matches(fixtureBook(1)));
    }

    void settingsFillTheFriendListTable()
    {
        {
            Settings settings;
            settings.setUserId(42);
            // Storing lists for the current user also fills the shared table. Id 7 now bears
            // another name, so book 1 is found under "neighbours".
            settings.setFriendLists(42, QJsonArray{QJsonObject{{"id", 7}, {"name", "Neighbours"}}});
            const QList<FriendListEntry> table = friendListTable();
            QCOMPARE(table.size(), 1);
            QCOMPARE(table.front().id, 7);
            QCOMPARE(table.front().name, QStringLiteral("Neighbours"));
            QVERIFY(SmartQueryFilter(QStringLiteral("friend_lists:neighbours"), now()).matches(fixtureBook(1)));
            // User 43 has no lists here, so switching must clear the entries of user 42 instead of
            // leaving them in use.
            settings.setUserId(43);
            QVERIFY(friendListTable().isEmpty());
        }
        // The table is empty after the user switch, and later filters expect the entries from
        // initTestCase. The inner block ends the Settings object before they are written back.
        storeFriendListTable({{7, QStringLiteral("Family")}, {8, QStringLiteral("Book Club")}});
    }

    void datesWithoutZoneFollowLocalTime()
    {
        // "2024-01-01T05:00:00" without a zone is local time: still 2024 at UTC,
        // already the evening before in Tokyo.
        const QJsonObject book = fixtureBook(5);
        {
            TimeZoneScope zone("UTC");
            QCOMPARE(groupKeysOfBook(book, QStringLiteral("added_year")), QStringList{"2024"});
            QVERIFY(SmartQueryFilter(QStringLiteral("added:2024-01-01"), now()).matches(book));
        }
        {
            // 05:00 in Tokyo, nine hours ahead, is 20:00 UTC on 31 December 2023. Year and day are
            // both taken in UTC, so they move together. The same book object serves both zones,
            // which shows that its date text is interpreted at the time of the call.
            TimeZoneScope zone("Asia/Tokyo");
            QCOMPARE(groupKeysOfBook(book, QStringLiteral("added_year")), QStringList{"2023"});
            QVERIFY(!SmartQueryFilter(QStringLiteral("added:2024-01-01"), now()).matches(book));
            QVERIFY(SmartQueryFilter(QStringLiteral("added:2023-12-31"), now()).matches(book));
        }
        // An offset in the text wins over the local zone.
        TimeZoneScope zone("America/New_York");
        QCOMPARE(groupKeysOfBook(fixtureBook(4), QStringLiteral("added_year")), QStringList{"2023"});
    }

    void groupKeys_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("groupBy");
        QTest::addColumn<QStringList>("keys");

        QTest::newRow("author") << 1 << "authors" << QStringList{"J. K. Rowling"};
        // A missing author name still yields a group, "Unknown", whereas missing tags, publisher
        // or last read date yield no key, leaving the book out of that grouping.
        QTest::newRow("nameless author") << 5 << "authors" << QStringList{"Unknown"};
        QTest::newRow("tags once each") << 1 << "tags" << QStringList{"fantasy", "science fiction"};
        QTest::newRow("no tags") << 4 << "tags" << QStringList{};
        QTest::newRow("series") << 2 << "series" << QStringList{"Middle-earth"};
        QTest::newRow("publisher") << 1 << "publisher_name" << QStringList{"Bloomsbury"};
        QTest::newRow("no publisher") << 2 << "publisher_name" << QStringList{};
        QTest::newRow("published year") << 1 << "published_year" << QStringList{"2000"};
        QTest::newRow("last read year") << 2 << "last_read_year" << QStringList{};
        QTest::newRow("added in UTC") << 4 << "added_year" << QStringList{"2023"};
        // Grouping names are case-sensitive, unlike property aliases in queries; an unknown one
        // gives an empty list.
        QTest::newRow("unknown grouping") << 1 << "Authors" << QStringList{};
    }

    void groupKeys()
    {
        QFETCH(int, book);
        QFETCH(QString, groupBy);
        QFETCH(QStringList, keys);
        QCOMPARE(groupKeysOfBook(fixtureBook(book), groupBy), keys);
    }

    // Authors of one book form a single joined key, "A, B", not one key each as tags do. The entry
    // without a name is skipped and leaves no stray separator.
    void groupKeysOfTwoAuthors()
    {
        const QJsonObject book{{"authors", QJsonArray{QJsonObject{{"name", "A"}}, QJsonObject{}, QJsonObject{{"name", "B"}}}}};
        QCOMPARE(groupKeysOfBook(book, QStringLiteral("authors")), QStringList{"A, B"});
    }

    void groupOrderAndCap()
    {
        QList<GroupCount> tags;
        QList<GroupCount> years;
        for (int i = 0; i < 700; ++i) {
            // Padding to three digits makes text order equal number order; without it "t10" would
            // sort before "t9".
            tags.append({QStringLiteral("t%1").arg(i, 3, 10, QLatin1Char('0')), 1});
            years.append({QString::number(1300 + i), 1});
        }
        // Starting in descending order shows that sorting comes before the cut: cutting first
        // would keep t699 to t200 instead of t000 to t499.
        std::reverse(tags.begin(), tags.end());
        sortAndCapGroups(tags, QStringLiteral("tags"));
        QCOMPARE(tags.size(), 500);
        QCOMPARE(tags.front().key, QStringLiteral("t000"));
        QCOMPARE(tags.back().key, QStringLiteral("t499"));
        // Years run from 1300 to 1999, are sorted newest first and are not capped, so all 700
        // remain.
        sortAndCapGroups(years, QStringLiteral("added_year"));
        QCOMPARE(years.size(), 700);
        QCOMPARE(years.front().key, QStringLiteral("1999"));

        // Keys compare by character code, so "B" (66) precedes "a" (97). The counts are equal and
        // do not influence the order.
        QList<GroupCount> cased{{"a", 1}, {"B", 1}};
        sortAndCapGroups(cased, QStringLiteral("tags"));
        QCOMPARE(cased.front().key, QStringLiteral("B"));
    }

    void manyStarsStayLinear()
    {
        // 30 stars: a backtracking pattern would take exponential time on
        // tags with many a's and no b; the answer must still be exact.
        QString pattern = QStringLiteral("*");
        for (int i = 0; i < 29; ++i)
            pattern += QStringLiteral("a*");
        pattern += QLatin1Char('b');
        const QString noB(60, QLatin1Char('a'));
        const QString withB = noB + QLatin1Char('b');
        // The pattern asks for at least 29 a's and a final b. This tag has 28, one short, so it
        // catches a matcher that is fast but inexact.
        const QString tooFewAs = QString(28, QLatin1Char('a')) + QLatin1Char('b');

        QJsonArray books;
        for (int i = 0; i < 10000; ++i) {
            // Of every 1000 books one matches, one falls a single "a" short and 998 lack the b.
            // With 10000 books that makes 10 matches.
            const QString tag = i % 1000 == 0 ? withB : i % 1000 == 1 ? tooFewAs : noB;
            books.append(QJsonObject{{"local_id", i}, {"tags", QJsonArray{tag}}});
        }
        const SmartQueryFilter filter(QStringLiteral("tags:\"%1\"").arg(pattern), now());
        // Checked before timing, since an invalid filter would match nothing and say nothing about
        // speed.
        QVERIFY2(filter.isValid(), qPrintable(QJsonDocument(filter.errors()).toJson()));
        QElapsedTimer timer;
        timer.start();
        int matched = 0;
        // as_const keeps the range loop from detaching the shared array and copying it within the
        // timed part.
        for (const QJsonValue &book : std::as_const(books))
            matched += filter.matches(book.toObject()) ? 1 : 0;
        QCOMPARE(matched, 10);
        // Generous: only an exponential blow-up could come near it.
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestSmartQueryFilter)
#include "tst_smartqueryfilter.moc"
