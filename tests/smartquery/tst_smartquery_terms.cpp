// The property table and the term check, seen through the tree answer: what
// each clause is typed as, or which error it carries, and the date ranges
// that each operator picks.

#include "sqtest.h"

#include "language/properties.h"

#include <QtTest>
#include <nlohmann/json.hpp>

using namespace smartquery;
using json = nlohmann::json;

// Feeds search clauses through the parser and term check and compares the JSON answer with literal
// expected text. Two table-driven tests work on that answer: one checks each clause's typed object
// or error code, the other fixes the current time and checks the date range. The remaining tests
// call the property table and the first-error search directly, without going through JSON.
// Expected objects must list their keys alphabetically and without spaces, because nlohmann's
// default object type sorts keys and the comparison is on dumped text.
class TestSmartQueryTerms : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus `_data` and runs the data slot
    // first, so the two names must change together.
    void typed_data();
    void typed();
    void operatorRanges_data();
    void operatorRanges();
    void propertyLookup();
    void firstError();
};

void TestSmartQueryTerms::typed_data()
{
    QTest::addColumn<QByteArray>("clause");
    QTest::addColumn<QByteArray>("outcome"); // the "typed" object, or the error code

    // The clause doubles as the row's name, so a failure shows the query that caused it.
    auto row = [](const char *clause, const char *outcome) {
        QTest::newRow(clause) << QByteArray(clause) << QByteArray(outcome);
    };
    row("TITLE:x", R"({"type":"text"})");
    row("bookshelves:x", R"({"type":"text"})");
    row("Bookshelves:x", R"({"type":"text"})");
    // An unknown property is not an error: the clause is typed "unknown" even with an operator and
    // a star that a known property could refuse.
    row("nope:x", R"({"type":"unknown"})");
    row("nope:>*", R"({"type":"unknown"})");
    row("title:>x", "operator_not_allowed");
    // This clause breaks two rules, since `title:*` alone gives any_not_allowed. The operator is
    // reported, so that check must come first.
    row("title:>*", "operator_not_allowed");
    row("tags:<=(a,b)", "operator_not_allowed");
    row("title:*", "any_not_allowed");
    row("format:*", "any_not_allowed");
    row("progress:*", "any_not_allowed");
    row("summary:*", R"({"type":"any"})");
    row("language:*", R"({"type":"any"})");
    row("tags:*", R"({"type":"any"})");
    row("progress:(1, 2)", "list_not_allowed");
    row("added:(today, yesterday)", "list_not_allowed");
    row("tags:(a, b)", R"({"type":"text"})");
    row("title:(a, b)", R"({"type":"text"})");

    // Numbers are doubles and dump with a decimal point (50.0), while the integer property further
    // down dumps a bare 7; the literals tell the two types apart.
    row("progress:50", R"({"type":"number","value":50.0})");
    row("progress:>=50", R"({"type":"number","value":50.0})");
    row("progress:50.5", R"({"type":"number","value":50.5})");
    row("progress:\"50,5\"", R"({"type":"number","value":50.5})");
    row("progress:\" 50 \"", R"({"type":"number","value":50.0})");
    row("progress:007.250", R"({"type":"number","value":7.25})");
    row("progress:0.1", R"({"type":"number","value":0.1})");
    // A vertical tab is not trimmed, unlike the spaces above and the tab in the highlights_count
    // row.
    row("progress:\"\v50\"", "invalid_number");
    row("progress:.5", "invalid_number");
    row("progress:5.", "invalid_number");
    row("progress:1e3", "invalid_number");
    row("progress:-5", "invalid_number");
    row("progress:+5", "invalid_number");
    row("progress:1.2.3", "invalid_number");
    row("progress:\"\"", "invalid_number");
    row("progress:abc", "invalid_number");
    // Too large for a double, yet not an error: the value becomes null, as JSON has no way to
    // write infinity.
    row("progress:1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
        R"({"type":"number","value":null})");

    row("highlights_count:7", R"({"type":"integer","value":7})");
    row("highlights_count:\" 7\t\"", R"({"type":"integer","value":7})");
    // The largest unsigned 64-bit value must survive exactly; one more, in the next row, is an
    // error and does not wrap round to 0.
    row("highlights_count:18446744073709551615", R"({"type":"integer","value":18446744073709551615})");
    row("highlights_count:18446744073709551616", "invalid_number");
    row("highlights_count:+10", "invalid_number");
    row("highlights_count:1.5", "invalid_number");

    row("file_size:10", R"({"bytes":10.0,"type":"size"})");
    row("file_size:10b", R"({"bytes":10.0,"type":"size"})");
    row("file_size:10B", R"({"bytes":10.0,"type":"size"})");
    // Units are powers of 1024 and their letter case does not matter: 10 kb is 10 * 1024 = 10240,
    // and 1,5 MB is 1.5 * 1024 * 1024 = 1572864.
    row("file_size:10kb", R"({"bytes":10240.0,"type":"size"})");
    row("file_size:10k", R"({"bytes":10240.0,"type":"size"})");
    row("file_size:\"10 KB\"", R"({"bytes":10240.0,"type":"size"})");
    row("file_size:\"1,5 MB\"", R"({"bytes":1572864.0,"type":"size"})");
    row("file_size:1.5gb", R"({"bytes":1610612736.0,"type":"size"})");
    row("file_size:b", "invalid_size");
    row("file_size:kb", "invalid_size");
    row("file_size:10tb", "invalid_size");
    // A space may stand between number and unit, but not inside the unit.
    row("file_size:\"10 k b\"", "invalid_size");
    row("file_size:10bb", "invalid_size");

    // No current time is passed for these rows, so the date stays symbolic and the typed object
    // has no range.
    row("added:yesterday", R"({"date":{"form":"period","offset":-1,"unit":"day"},"type":"date"})");
    row("last_read:0", R"({"date":{"form":"start_of_today"},"type":"date"})");
    row("published:\"next to nothing\"", "invalid_date");
}

void TestSmartQueryTerms::typed()
{
    QFETCH(QByteArray, clause);
    QFETCH(QByteArray, outcome);
    const json answer = json::parse(sqtest::tree(clause).toStdString());
    const json &node = answer["tree"];
    QVERIFY2(node.is_object(), answer.dump().c_str());
    // A leading brace marks an expected typed object; any other outcome is an error code. A node
    // must carry one or the other, never both.
    if (outcome.startsWith('{')) {
        QVERIFY(!node.contains("error"));
        QCOMPARE(QByteArray::fromStdString(node["typed"].dump()), outcome);
        QVERIFY(answer["errors"].empty());
    } else {
        QVERIFY(!node.contains("typed"));
        QCOMPARE(QByteArray::fromStdString(node["error"].get<std::string>()), outcome);
        // The error list must hold exactly one entry, with the same span as the node. The offsets
        // themselves are not checked here but in firstError().
        const json expected = json::array({json{{"code", outcome.toStdString()},
                                                {"end", node["end"]},
                                                {"start", node["start"]}}});
        QCOMPARE(QByteArray::fromStdString(answer["errors"].dump()), QByteArray::fromStdString(expected.dump()));
    }
}

// Ranges are half-open, with null for an open side. For the day 2024-05-09, `>` starts where the
// day ends (05-10) and `<` ends where it starts (05-09), while `>=` and `<=` include the day
// itself.
void TestSmartQueryTerms::operatorRanges_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("range");
    const char *day = R"({"end":"2024-05-10T00:00:00","start":"2024-05-09T00:00:00"})";
    QTest::newRow("none") << QByteArray("added:2024-05-09") << QByteArray(day);
    QTest::newRow(">=") << QByteArray("added:>=2024-05-09")
                        << QByteArray(R"({"end":null,"start":"2024-05-09T00:00:00"})");
    QTest::newRow(">") << QByteArray("added:>2024-05-09")
                       << QByteArray(R"({"end":null,"start":"2024-05-10T00:00:00"})");
    QTest::newRow("<=") << QByteArray("added:<=2024-05-09")
                        << QByteArray(R"({"end":"2024-05-10T00:00:00","start":null})");
    QTest::newRow("<") << QByteArray("added:<2024-05-09")
                       << QByteArray(R"({"end":"2024-05-09T00:00:00","start":null})");
    // The fixed now, 2024-05-15, is a Wednesday, so the week runs from Monday the 13th up to
    // Monday the 20th.
    QTest::newRow("this week") << QByteArray("added:\"this week\"")
                               << QByteArray(R"({"end":"2024-05-20T00:00:00","start":"2024-05-13T00:00:00"})");
    // The end lies one second after now (10:20:30), which keeps the current second inside the
    // half-open range.
    QTest::newRow("last 1 month") << QByteArray("last_read:\"last 1 month\"")
                                  << QByteArray(R"({"end":"2024-05-15T10:20:31","start":"2024-04-15T10:20:30"})");
    QTest::newRow("start of today") << QByteArray("published:0")
                                    << QByteArray(R"({"end":"2024-05-15T00:00:01","start":"2024-05-15T00:00:00"})");
    // An instant counts as one second wide: three days ago is 05-12T10:20:30, so "later than"
    // begins at 10:20:31.
    QTest::newRow("> ago") << QByteArray("added:>\"3 days ago\"")
                           << QByteArray(R"({"end":null,"start":"2024-05-12T10:20:31"})");
}

void TestSmartQueryTerms::operatorRanges()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, range);
    // The expected ranges for relative dates all depend on this fixed time; changing it means
    // recalculating them.
    const json answer = json::parse(sqtest::tree(query, "2024-05-15T10:20:30").toStdString());
    QCOMPARE(QByteArray::fromStdString(answer["tree"]["typed"]["range"].dump()), range);
}

void TestSmartQueryTerms::propertyLookup()
{
    const PropertyTable books = booksPropertyTable();
    QCOMPARE(books.size(), std::size_t(20));
    // Two aliases in different letter case must give the same entry. Two failed lookups would also
    // compare equal, so the next line checks that the entry exists.
    QCOMPARE(findProperty(books, "SHELVES"), findProperty(books, "bookShelves"));
    QVERIFY(findProperty(books, "shelves"));
    QVERIFY(!findProperty(books, "shelve"));
    QVERIFY(!findProperty(books, "shelvess"));
    QVERIFY(!findProperty(books, ""));
    QVERIFY(!findProperty(books, "t\xc4\xb1tle")); // dotless i is not folded
    // The entry keeps the table's own spelling, not the one that was asked for.
    QCOMPARE(findProperty(books, "Last_Read")->name, std::string_view("last_read"));
}

void TestSmartQueryTerms::firstError()
{
    const PropertyTable books = booksPropertyTable();
    // std::get throws if the query does not parse, so only queries with valid syntax belong here.
    auto first = [&](const char *q) {
        auto r = parseQuery(q);
        return firstTermError(books, std::get<ParsedQuery>(r));
    };
    QVERIFY(!first("title:x nope:>* tags:(a,b)"));
    // The search goes into groups and negations and stops at the first error in text order:
    // `nope:*` is passed over, and the later `title:*` is not reported.
    auto e = first("title:x or (nope:* not progress:abc) title:*");
    QVERIFY(e);
    QCOMPARE(e->code, ErrorCode::InvalidNumber);
    // The span covers `progress:abc` without the `not` before it: it starts at offset 23 and is 12
    // characters long, so the exclusive end is 35.
    QCOMPARE(int(e->span.start), 23);
    QCOMPARE(int(e->span.end), 35);

    // Spans that run out end the search.
    ParsedQuery pq{Node::singleClause("progress", Operator::None, "abc"), {}};
    // The same term gave InvalidNumber above; with an empty span list, no error is returned for
    // it.
    QVERIFY(!firstTermError(books, pq));
}

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSmartQueryTerms)
#include "tst_smartquery_terms.moc"
