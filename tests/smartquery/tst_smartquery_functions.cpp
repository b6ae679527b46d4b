// The six plain functions: argument checks in their order, exact JSON texts
// of every answer, the filter list in both directions with its round trips,
// the guard and the release of texts.

#include "sqtest.h"

#include "ffi/guard.h"

#include <QtTest>
#include <nlohmann/json.hpp>

#include <atomic>
#include <stdexcept>
#include <thread>

using namespace smartquery;
using json = nlohmann::json;

namespace {

// target goes through unchanged, so configFailures() can hand in a null pointer here.
QByteArray configOf(const char *target)
{
    return sqtest::owned(plm_smart_query_config(target));
}

// Expected texts live in variables: raw strings inside test macros upset moc.
const QByteArray EmptyFilters = R"({"errors":[],"filters":[]})";
// No error and yet null: the query is valid but has no form as a filter list. It differs from
// EmptyFilters, where the list exists and is empty, and from a failure, where errors is filled.
const QByteArray Inexpressible = R"({"errors":[],"filters":null})";
// The answer when the list as a whole cannot be read. The error has no index and query is null,
// whereas a fault in a single filter carries its index and leaves query a string.
const QByteArray InvalidFilters = R"({"errors":[{"code":"invalid_filters"}],"query":null})";

// text is the plain query. dump() adds the quotes and JSON escapes, so title:"x" is expected as
// "title:\"x\"" and the rows can stay readable.
QByteArray query(const char *text)
{
    return QByteArray(R"({"errors":[],"query":)") + QByteArray::fromStdString(json(text).dump()) + "}";
}

// Written by captureReport() without a lock. guard() clears it before each faulting call, so a
// report found there cannot be left over from the case before.
std::string g_lastReport;
// The view is copied, since the report is read only after the guarded call has returned and the
// view does not own its buffer.
void captureReport(std::string_view report)
{
    g_lastReport = std::string(report);
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test of its own: it fills the table for the slot of the same name, which then runs once per row
// and reads the columns by name with QFETCH.
class TestSmartQueryFunctions : public QObject
{
    Q_OBJECT

private slots:
    void config();
    void configFailures_data();
    void configFailures();
    void treeArguments_data();
    void treeArguments();
    void treeTexts_data();
    void treeTexts();
    void parseFilters_data();
    void parseFilters();
    void printFilters_data();
    void printFilters();
    void printFiltersTooLong();
    void filterNesting();
    void filtersRoundTrip_data();
    void filtersRoundTrip();
    void queryRoundTrip_data();
    void queryRoundTrip();
    void versionAndRelease();
    void guard();
    void concurrentCalls();
};

// The answer is compared as bytes in a few places and as parsed JSON for the order of the
// properties. The byte checks also fix the order of the keys, which is alphabetical within each
// object.
void TestSmartQueryFunctions::config()
{
    const QByteArray text = configOf("books");
    // The closing comma belongs to the text: it ties these two entries to the start of the list
    // and shows that more follow. The pair also shows how any and the conditions go together:
    // title has any false and lacks set and not_set, summary has any true and offers both.
    const QByteArray head = R"({"config":{"id":"books","properties":[{"aliases":[],"any":false,"filter":{"conditions":["eq","not_eq"],"input":"text"},"list":true,"name":"title","operators":[],"type":"text"},{"aliases":[],"any":true,"filter":{"conditions":["eq","not_eq","not_set","set"],"input":"text"},"list":true,"name":"summary","operators":[],"type":"text"},)";
    QVERIFY2(text.startsWith(head), text.constData());
    // Here errors comes last because "config" sorts before it. In the tree, filters and query
    // answers it comes first for the same reason.
    QVERIFY(text.endsWith(R"(]},"errors":[]})"));
    // Only the presence of the entry is checked here; its place in the list is covered by the
    // comparison of names at the end.
    const QByteArray shelves = R"({"aliases":["bookshelves"],"any":true,"filter":{"conditions":["eq","not_eq","not_set","set"],"input":"multiselect"},"list":true,"name":"shelves","operators":[],"type":"text"})";
    QVERIFY(text.contains(shelves));
    // Four operators but only the conditions gt and lt: this gap is why parseFilters_data()
    // expects progress:>=50 to have no filter form.
    const QByteArray progress = R"({"aliases":[],"any":false,"filter":{"conditions":["gt","lt"],"input":"text"},"list":false,"name":"progress","operators":[">=",">","<=","<"],"type":"number"})";
    QVERIFY(text.contains(progress));
    const QByteArray added = R"({"aliases":[],"any":false,"filter":{"conditions":["gt","lt"],"input":"date"},"list":false,"name":"added","operators":[">=",">","<=","<"],"type":"date"})";
    QVERIFY(text.contains(added));

    const json parsed = json::parse(text.toStdString());
    QStringList names;
    for (const json &p : parsed["config"]["properties"])
        names << QString::fromStdString(p["name"].get<std::string>());
    // The order counts as well as the names, so adding, removing or moving a property in this
    // config has to be matched here.
    QCOMPARE(names, QStringList({"title", "summary", "tags", "authors", "series", "lists", "shelves",
                                 "categories", "language", "progress", "added", "last_read", "file_size",
                                 "highlights_count", "format", "types", "publisher_name", "published",
                                 "privacy", "friend_lists"}));
}

// The null column is needed because constData() of a null QByteArray still points to an empty
// string, so a null pointer cannot be carried by the target column alone.
void TestSmartQueryFunctions::configFailures_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<bool>("null");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("null") << QByteArray() << true
                          << QByteArray(R"({"config":null,"errors":[{"code":"null_argument"}]})");
    // The byte 0xff occurs nowhere in UTF-8. In the literal the escape ends at the o, which is not
    // a hex digit.
    QTest::newRow("not UTF-8") << QByteArray("b\xffooks") << false
                               << QByteArray(R"({"config":null,"errors":[{"code":"invalid_utf8"}]})");
    // Config names are matched with their case, unlike property names, where BOOKSHELVES is
    // accepted.
    QTest::newRow("Books") << QByteArray("Books") << false
                           << QByteArray(R"({"config":null,"errors":[{"code":"unknown_config"}]})");
    // The name is not trimmed before it is looked up.
    QTest::newRow("books and a blank") << QByteArray("books ") << false
                                       << QByteArray(R"({"config":null,"errors":[{"code":"unknown_config"}]})");
}

void TestSmartQueryFunctions::configFailures()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, null);
    QFETCH(QByteArray, answer);
    QCOMPARE(configOf(null ? nullptr : target.constData()), answer);
}

// Rows with two bad arguments fix the order of the checks: target for null and UTF-8, then query
// for both, then now for UTF-8, then the lookup of target, then the form of now, and only then the
// syntax of query. A change of that order changes which code callers see.
void TestSmartQueryFunctions::treeArguments_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<QByteArray>("code");
    // "NULL" stands for a null pointer.
    QTest::newRow("null target beats bad query") << QByteArray("NULL") << QByteArray("\xff") << QByteArray("NULL") << QByteArray("null_argument");
    // target is checked completely before query is looked at, so its bad byte wins over the null
    // query.
    QTest::newRow("bad target before null query") << QByteArray("\xff") << QByteArray("NULL") << QByteArray("NULL") << QByteArray("invalid_utf8");
    QTest::newRow("null query") << QByteArray("books") << QByteArray("NULL") << QByteArray("NULL") << QByteArray("null_argument");
    // 0xc3 opens a two-byte sequence and the text ends before the second byte.
    QTest::newRow("query not UTF-8") << QByteArray("books") << QByteArray("a:\xc3") << QByteArray("NULL") << QByteArray("invalid_utf8");
    // c0 80 would decode to U+0000 in two bytes where one is enough.
    QTest::newRow("overlong") << QByteArray("books") << QByteArray("a:\xc0\x80") << QByteArray("NULL") << QByteArray("invalid_utf8");
    // ed a0 80 would decode to U+D800, half of a surrogate pair and not a character.
    QTest::newRow("surrogate") << QByteArray("books") << QByteArray("a:\xed\xa0\x80") << QByteArray("NULL") << QByteArray("invalid_utf8");
    // f4 90 80 80 would decode to U+110000, one past the last code point.
    QTest::newRow("above U+10FFFF") << QByteArray("books") << QByteArray("a:\xf4\x90\x80\x80") << QByteArray("NULL") << QByteArray("invalid_utf8");
    QTest::newRow("now not UTF-8 before target") << QByteArray("nope") << QByteArray("a:1") << QByteArray("\xff") << QByteArray("invalid_utf8");
    QTest::newRow("unknown target before bad now") << QByteArray("nope") << QByteArray("a:1") << QByteArray("yesterday") << QByteArray("unknown_config");
    // The blank between date and time is what is refused; treeTexts_data() passes the same form
    // with a T and gets a resolved range.
    QTest::newRow("bad now") << QByteArray("books") << QByteArray("a:1") << QByteArray("2024-03-15 10:20:30") << QByteArray("invalid_now");
    // An empty now is not the same as a null one: null is allowed and means that no time is given,
    // an empty text is a malformed time. It is reported before the lone parenthesis in the query.
    QTest::newRow("bad now, bad query") << QByteArray("books") << QByteArray("(") << QByteArray("") << QByteArray("invalid_now");
}

void TestSmartQueryFunctions::treeArguments()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, now);
    QFETCH(QByteArray, code);
    // The argument is taken by reference and the pointer leads into the fetched array, which lives
    // until the test function returns, so it stays valid during the call.
    auto arg = [](const QByteArray &a) { return a == "NULL" ? nullptr : a.constData(); };
    const QByteArray answer = sqtest::owned(plm_smart_query_tree(arg(target), arg(query), arg(now)));
    // Comparing the whole text also proves that only one error is reported and that argument
    // errors carry no start or end.
    QCOMPARE(answer, QByteArray(R"({"errors":[{"code":")") + code + R"("}],"tree":null})");
}

// start and end form a half-open range counted in UTF-16 units. A clause that passes its checks
// has typed, one that fails has error in its place. A null now column stands for a null pointer.
void TestSmartQueryFunctions::treeTexts_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("now");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("any") << QByteArray("tags:*") << QByteArray()
        << QByteArray(R"({"errors":[],"tree":{"any":true,"end":6,"operator":null,"property":"tags","start":0,"type":"clause","typed":{"type":"any"},"values":[]}})");
    // The values keep the order of the query, b before a. The range covers the closing
    // parenthesis: 5 units for tags: and 6 for the list give 11.
    QTest::newRow("list") << QByteArray("tags:(b, a)") << QByteArray()
        << QByteArray(R"({"errors":[],"tree":{"any":false,"end":11,"operator":null,"property":"tags","start":0,"type":"clause","typed":{"type":"text"},"values":["b","a"]}})");
    // A clause that fails its type check does not cost the caller the tree: the code stands both
    // in errors, with the range, and on the clause itself.
    QTest::newRow("list error") << QByteArray("progress:(1, 2)") << QByteArray()
        << QByteArray(R"({"errors":[{"code":"list_not_allowed","end":15,"start":0}],"tree":{"any":false,"end":15,"error":"list_not_allowed","operator":null,"property":"progress","start":0,"type":"clause","values":["1","2"]}})");
    // The second clause starts at 21, after the not, and the not and or nodes have no range of
    // their own. A number is printed as 50.0 and an integer as 3, so the two types stay apart in
    // the text.
    QTest::newRow("operators and groups") << QByteArray("progress:>=50 or not highlights_count:>3") << QByteArray()
        << QByteArray(R"({"errors":[],"tree":{"children":[{"any":false,"end":13,"operator":">=","property":"progress","start":0,"type":"clause","typed":{"type":"number","value":50.0},"values":["50"]},{"child":{"any":false,"end":40,"operator":">","property":"highlights_count","start":21,"type":"clause","typed":{"type":"integer","value":3},"values":["3"]},"type":"not"}],"type":"or"}})");
    // The tree keeps the property as it was typed, here the alias Bookshelves, while
    // parseFilters() answers with the name shelves. The valid clause in the middle does not stop
    // the later error from being found.
    QTest::newRow("errors in text order") << QByteArray("title:>x Bookshelves:y progress:z") << QByteArray()
        << QByteArray(R"({"errors":[{"code":"operator_not_allowed","end":8,"start":0},{"code":"invalid_number","end":33,"start":23}],"tree":{"children":[{"any":false,"end":8,"error":"operator_not_allowed","operator":">","property":"title","start":0,"type":"clause","values":["x"]},{"any":false,"end":22,"operator":null,"property":"Bookshelves","start":9,"type":"clause","typed":{"type":"text"},"values":["y"]},{"any":false,"end":33,"error":"invalid_number","operator":null,"property":"progress","start":23,"type":"clause","values":["z"]}],"type":"and"}})");
    // The emoji takes 4 bytes but 2 UTF-16 units, the é 2 bytes but 1 unit. So the first clause
    // ends at 6 + 1 + 2 + 1 + 1 = 11; counted in bytes it would be 14.
    QTest::newRow("UTF-16 positions") << QByteArray("title:\"\xf0\x9f\x98\x80\xc3\xa9\" tags:x") << QByteArray()
        << QByteArray("{\"errors\":[],\"tree\":{\"children\":[{\"any\":false,\"end\":11,\"operator\":null,\"property\":\"title\",\"start\":0,\"type\":\"clause\",\"typed\":{\"type\":\"text\"},\"values\":[\"\xf0\x9f\x98\x80\xc3\xa9\"]},{\"any\":false,\"end\":18,\"operator\":null,\"property\":\"tags\",\"start\":12,\"type\":\"clause\",\"typed\":{\"type\":\"text\"},\"values\":[\"x\"]}],\"type\":\"and\"}}");
    // The range starts at the opening quote, unit 2, and runs to the end of the text: the quote is
    // 1 unit and the emoji 2, which gives 5. After a syntax error there is no tree.
    QTest::newRow("parse error in UTF-16") << QByteArray("t:\"\xf0\x9f\x98\x80") << QByteArray()
        << QByteArray(R"({"errors":[{"code":"unterminated_string","end":5,"start":2}],"tree":null})");
    // The range counts the query as written, backslashes included, which gives 17, while values
    // holds the text with the escapes resolved. The tab is a real one in the query and is escaped
    // only by the JSON.
    QTest::newRow("escapes in values") << QByteArray("title:\"a\\\"b\\\\c\td\"") << QByteArray()
        << QByteArray(R"({"errors":[],"tree":{"any":false,"end":17,"operator":null,"property":"title","start":0,"type":"clause","typed":{"type":"text"},"values":["a\"b\\c\td"]}})");
    // 2024-03-15 is a Friday, so last monday is 2024-03-11. The operator < leaves start open and
    // puts the moment itself, 17:00, at the end.
    QTest::newRow("date with now") << QByteArray("added:<\"last monday at 5pm\"") << QByteArray("2024-03-15T10:20:30")
        << QByteArray(R"({"errors":[],"tree":{"any":false,"end":27,"operator":"<","property":"added","start":0,"type":"clause","typed":{"date":{"day":{"form":"weekday","next":false,"weekday":"monday"},"form":"at","time":"17:00:00"},"range":{"end":"2024-03-11T17:00:00","start":null},"type":"date"},"values":["last monday at 5pm"]}})");
    // Without now the date is still recognised and described, but there is no range, as it could
    // not be worked out.
    QTest::newRow("date without now") << QByteArray("added:march") << QByteArray()
        << QByteArray(R"({"errors":[],"tree":{"any":false,"end":11,"operator":null,"property":"added","start":0,"type":"clause","typed":{"date":{"form":"month_name","month":"march","which":"latest"},"type":"date"},"values":["march"]}})");
    // The units are binary: 1.5 * 1024 * 1024 * 1024 = 1610612736. The value is printed as a
    // floating-point number.
    QTest::newRow("size") << QByteArray("file_size:<1.5gb") << QByteArray()
        << QByteArray(R"({"errors":[],"tree":{"any":false,"end":16,"operator":"<","property":"file_size","start":0,"type":"clause","typed":{"bytes":1610612736.0,"type":"size"},"values":["1.5gb"]}})");
    // An error here, although parseFilters() answers the same kind of text with an empty list.
    QTest::newRow("empty query") << QByteArray(" ") << QByteArray()
        << QByteArray(R"({"errors":[{"code":"empty_query","end":1,"start":0}],"tree":null})");
}

void TestSmartQueryFunctions::treeTexts()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, now);
    QFETCH(QByteArray, answer);
    // isNull() tells a column left as QByteArray() from an empty text; isEmpty() would turn both
    // into a null pointer.
    QCOMPARE(sqtest::tree(query, now.isNull() ? nullptr : now.constData()), answer);
}

// Three outcomes are told apart: a list, null without errors for a valid query that filters cannot
// express, and null with errors.
void TestSmartQueryFunctions::parseFilters_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("answer");

    QTest::newRow("empty") << QByteArray("") << EmptyFilters;
    QTest::newRow("three blanks") << QByteArray("   ") << EmptyFilters;
    // A vertical tab is not among the blanks that make an empty list, so this text ends in the
    // empty_query error.
    QTest::newRow("vertical tab") << QByteArray("\v")
        << QByteArray(R"({"errors":[{"code":"empty_query","end":1,"start":0}],"filters":null})");
    // The and between terms leaves no trace in the list, and not is folded into the condition, eq
    // becoming not_eq.
    QTest::newRow("title and not tags") << QByteArray("title:foo and not tags:(a, b)")
        << QByteArray(R"({"errors":[],"filters":[{"condition":"eq","date":null,"property":"title","values":["foo"]},{"condition":"not_eq","date":null,"property":"tags","values":["a","b"]}]})");
    QTest::newRow("alias in capitals") << QByteArray("BOOKSHELVES:x")
        << QByteArray(R"({"errors":[],"filters":[{"condition":"eq","date":null,"property":"shelves","values":["x"]}]})");
    // Terms side by side are joined like terms with and. An any clause becomes set, or not_set
    // under not, and has no values.
    QTest::newRow("set and not set") << QByteArray("tags:* not Series:*")
        << QByteArray(R"({"errors":[],"filters":[{"condition":"set","date":null,"property":"tags","values":[]},{"condition":"not_set","date":null,"property":"series","values":[]}]})");
    QTest::newRow("progress >") << QByteArray("progress:>50")
        << QByteArray(R"({"errors":[],"filters":[{"condition":"gt","date":null,"property":"progress","values":["50"]}]})");
    QTest::newRow("progress >=") << QByteArray("progress:>=50") << Inexpressible;
    // Without an operator the clause would need the condition eq, which progress does not offer.
    QTest::newRow("progress, no operator") << QByteArray("progress:50") << Inexpressible;
    // Negation is folded in only for eq and set; there is no condition for a negated gt.
    QTest::newRow("not progress >") << QByteArray("not progress:>50") << Inexpressible;
    // The amount goes into date as a count and a singular unit, and values stays empty.
    QTest::newRow("added < ago") << QByteArray("added:<\"3 weeks ago\"")
        << QByteArray(R"({"errors":[],"filters":[{"condition":"lt","date":{"count":3,"unit":"week"},"property":"added","values":[]}]})");
    // The article counts as 1.
    QTest::newRow("added > a week ago") << QByteArray("last_read:>\"a week ago\"")
        << QByteArray(R"({"errors":[],"filters":[{"condition":"gt","date":{"count":1,"unit":"week"},"property":"last_read","values":[]}]})");
    // A date filter holds only a count and a unit, so a named day has no place in it even though
    // the query is valid.
    QTest::newRow("added < period") << QByteArray("added:<yesterday") << Inexpressible;
    QTest::newRow("added eq") << QByteArray("added:\"3 weeks ago\"") << Inexpressible;
    QTest::newRow("or-group") << QByteArray("title:x or title:y") << Inexpressible;
    QTest::newRow("or-group inside") << QByteArray("title:x (tags:a or tags:b)") << Inexpressible;
    QTest::newRow("not not") << QByteArray("not not title:x") << Inexpressible;
    QTest::newRow("not group") << QByteArray("not (title:x tags:y)") << Inexpressible;
    QTest::newRow("any on title") << QByteArray("title:*")
        << QByteArray(R"({"errors":[{"code":"any_not_allowed","end":7,"start":0}],"filters":null})");
    // é cannot begin a clause, and the syntax error at 11 is the only one reported: title:* and
    // progress:x, which other rows show to be errors, are not mentioned.
    QTest::newRow("every failing term") << QByteArray("title:* or \xc3\xa9t:x and progress:x")
        << QByteArray(R"({"errors":[{"code":"expected_clause","end":12,"start":11}],"filters":null})");
    // This one parses, so each clause is checked and both errors appear. They win over the
    // or-group, which alone would give null without errors, and nope:x adds no error of its own.
    QTest::newRow("failing terms in text order") << QByteArray("title:* or (nope:x and progress:x)")
        << QByteArray(R"({"errors":[{"code":"any_not_allowed","end":7,"start":0},{"code":"invalid_number","end":33,"start":23}],"filters":null})");
    // The same shape with tags gives a filter; with lists it is valid but has no filter form.
    QTest::newRow("lists with a list") << QByteArray("lists:(a, b)") << Inexpressible;
    QTest::newRow("language any") << QByteArray("language:*") << Inexpressible;
    // Not an error in this direction, while printFilters() reports unknown_property for the same
    // name.
    QTest::newRow("unknown property") << QByteArray("nope:x") << Inexpressible;
    // Repeated properties are neither merged nor dropped, and the quotes do not reach the value.
    QTest::newRow("same property twice") << QByteArray("title:a title:\"b\"")
        << QByteArray(R"({"errors":[],"filters":[{"condition":"eq","date":null,"property":"title","values":["a"]},{"condition":"eq","date":null,"property":"title","values":["b"]}]})");
    // The range marks the parenthesis that was left open, not the end of the text where this is
    // noticed.
    QTest::newRow("parse error") << QByteArray("(title:x")
        << QByteArray(R"({"errors":[{"code":"unclosed_parenthesis","end":1,"start":0}],"filters":null})");
}

void TestSmartQueryFunctions::parseFilters()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, answer);
    QCOMPARE(sqtest::parseFilters(query), answer);
}

// A filter can be printed, be skipped silently while it has no value, or be reported by its index
// while the others go on. A list of the wrong shape is refused as a whole.
void TestSmartQueryFunctions::printFilters_data()
{
    QTest::addColumn<QByteArray>("filters");
    QTest::addColumn<QByteArray>("answer");

    // errors is JSON already and is pasted in as it stands; q is plain text and still has to be
    // escaped.
    auto errs = [](const char *errors, const char *q) {
        return QByteArray(R"({"errors":)") + errors + R"(,"query":)" + QByteArray::fromStdString(json(q).dump()) + "}";
    };

    QTest::newRow("empty list") << QByteArray("[]") << query("");
    QTest::newRow("white space around") << QByteArray(" \r\n[ ]\t") << query("");
    // The values are printed in quotes, even the number, and in parentheses only when there are
    // several. The unit becomes plural with the count, and the alias comes out as shelves.
    QTest::newRow("four filters")
        << QByteArray(R"([{"property":"tags","condition":"eq","values":["sci-fi","space opera"]},{"property":"progress","condition":"gt","values":["50"]},{"property":"added","condition":"lt","date":{"count":3,"unit":"week"}},{"property":"bookshelves","condition":"not_set"}])")
        << query(R"(tags:("sci-fi","space opera") and progress:>"50" and added:<"3 weeks ago" and not shelves:*)");
    // An eq filter without values is left out and is no error, whether values is empty or absent.
    QTest::newRow("no values yet") << QByteArray(R"([{"property":"title","condition":"eq","values":[]},{"property":"tags","condition":"eq"}])") << query("");
    // Values made of white space alone count as absent. The escapes stand in a raw string, so it
    // is the JSON reader that resolves them.
    QTest::newRow("blank values only") << QByteArray(R"([{"property":"summary","condition":"not_eq","values":[""," \t\n\f\r"]}])") << query("");
    // A missing, null or blank count means that no date is given yet. The unit is then not
    // checked, so even fortnight passes.
    QTest::newRow("no count") << QByteArray(R"([{"property":"added","condition":"gt"},{"property":"added","condition":"gt","date":null},{"property":"last_read","condition":"lt","date":{"count":null,"unit":"day"}},{"property":"published","condition":"lt","date":{"count":" ","unit":"fortnight"}}])") << query("");
    // Units are read in the singular only, although the printed query says weeks.
    QTest::newRow("count 3 weeks") << QByteArray(R"([{"property":"added","condition":"gt","date":{"count":3,"unit":"weeks"}}])")
        << errs(R"([{"code":"invalid_date","index":0}])", "");
    QTest::newRow("count without unit") << QByteArray(R"([{"property":"added","condition":"gt","date":{"count":3}}])")
        << errs(R"([{"code":"invalid_date","index":0}])", "");
    QTest::newRow("count +3") << QByteArray(R"([{"property":"added","condition":"gt","date":{"count":"+3","unit":"day"}}])") << query(R"(added:>"3 days ago")");
    // The count is trimmed of Unicode spaces too, here a no-break space and an ideographic space.
    QTest::newRow("count with white space") << QByteArray(R"([{"property":"added","condition":"gt","date":{"count":" 3\u00a0\u3000","unit":"day"}}])") << query(R"(added:>"3 days ago")");
    QTest::newRow("count 1") << QByteArray(R"([{"property":"added","condition":"gt","date":{"count":1,"unit":"day"}}])") << query(R"(added:>"1 day ago")");
    // Only a count of 1 takes the singular, so 0 is printed with years.
    QTest::newRow("count 0") << QByteArray(R"([{"property":"added","condition":"lt","date":{"count":"0","unit":"year"}}])") << query(R"(added:<"0 years ago")");
    // A count is a whole number from 0 to 4294967295, as a number or as text. 4294967296 is one
    // too large, and -0 and 3e0 are refused for how they are written, not for their value. Even an
    // array or object as count is an error of this one filter and does not make the list
    // unreadable.
    for (const char *bad : {R"("-3")", R"("3.5")", "3.5", "-3", "true", "4294967296", R"("4294967296")", "-0", "3e0", "[3]", R"({"n":3})", R"("3 x")"}) {
        QTest::newRow(qPrintable(QStringLiteral("count %1").arg(bad)))
            << (QByteArray(R"([{"property":"added","condition":"gt","date":{"count":)") + bad + R"(,"unit":"day"}}])")
            << errs(R"([{"code":"invalid_date","index":0}])", "");
    }
    // The count itself is still in range and is printed, yet the clause is reported. As with abc
    // on progress below, the query keeps the text along with the error.
    QTest::newRow("largest count") << QByteArray(R"([{"property":"added","condition":"gt","date":{"count":4294967295,"unit":"day"}}])")
        << errs(R"([{"code":"invalid_date","index":0}])", R"(added:>"4294967295 days ago")");
    QTest::newRow("date ignored off date properties") << QByteArray(R"([{"property":"title","condition":"eq","values":["x"],"date":{"count":2,"unit":"day"}}])") << query(R"(title:"x")");
    // The date is read before it is known to be of use: with a valid unit it is ignored for title,
    // as in the row above, but days is an error.
    QTest::newRow("bad date is checked for every property") << QByteArray(R"([{"property":"title","condition":"eq","values":["x"],"date":{"count":2,"unit":"days"}}])")
        << errs(R"([{"code":"invalid_date","index":0}])", "");
    QTest::newRow("names") << QByteArray(R"([{"property":"TITLE","condition":"eq","values":["x"]},{"property":"bookshelves","condition":"set"}])") << query(R"(title:"x" and shelves:*)");
    // Conditions are matched with their case, property names are not.
    QTest::newRow("EQ") << QByteArray(R"([{"property":"title","condition":"EQ","values":["x"]}])") << errs(R"([{"code":"condition_not_allowed","index":0}])", "");
    QTest::newRow("eq on progress") << QByteArray(R"([{"property":"progress","condition":"eq","values":["5"]}])") << errs(R"([{"code":"condition_not_allowed","index":0}])", "");
    QTest::newRow("set on title") << QByteArray(R"([{"property":"title","condition":"set"}])") << errs(R"([{"code":"condition_not_allowed","index":0}])", "");
    QTest::newRow("two values on title") << QByteArray(R"([{"property":"title","condition":"eq","values":["a","b"]}])") << errs(R"([{"code":"too_many_values","index":0}])", "");
    // The blank value is dropped before counting; en and fr remain, and language takes one.
    QTest::newRow("two values on language") << QByteArray(R"([{"property":"language","condition":"not_eq","values":["en"," ","fr"]}])") << errs(R"([{"code":"too_many_values","index":0}])", "");
    QTest::newRow("two values on tags") << QByteArray(R"([{"property":"tags","condition":"not_eq","values":["a","","b"]}])") << query(R"(not tags:("a","b"))");
    QTest::newRow("quote and backslash") << QByteArray(R"([{"property":"title","condition":"eq","values":["say \"hi\\"]}])") << query(R"(title:"say \"hi\\")");
    // White space decides only whether a value is blank; a value that is kept is not trimmed.
    QTest::newRow("blanks kept") << QByteArray(R"([{"property":"title","condition":"eq","values":[" x "]}])") << query(R"(title:" x ")");
    // The filter has the right form, so it is printed; the error comes from the type check of the
    // value, and the caller gets both.
    QTest::newRow("abc on progress") << QByteArray(R"([{"property":"progress","condition":"gt","values":["abc"]}])") << errs(R"([{"code":"invalid_number","index":0}])", R"(progress:>"abc")");
    QTest::newRow("bad size") << QByteArray(R"([{"property":"title","condition":"eq","values":["a"]},{"property":"file_size","condition":"lt","values":["10tb"]}])") << errs(R"([{"code":"invalid_size","index":1}])", R"(title:"a" and file_size:<"10tb")");
    // The last filter has no values but is not skipped: its condition is checked first.
    QTest::newRow("errors by index") << QByteArray(R"([{"property":"nope","condition":"eq","values":["x"]},{"property":"added","condition":"gt","date":{"count":"x","unit":"day"}},{"property":"tags","condition":"nope"}])")
        << errs(R"([{"code":"unknown_property","index":0},{"code":"invalid_date","index":1},{"code":"condition_not_allowed","index":2}])", "");
    // The index is the place in the list given, not in the printed query. The bad filter is left
    // out and its neighbours are joined without a gap.
    QTest::newRow("good and bad") << QByteArray(R"([{"property":"tags","condition":"set"},{"property":"nope","condition":"set"},{"property":"lists","condition":"eq","values":["completed"]}])")
        << errs(R"([{"code":"unknown_property","index":1}])", R"(tags:* and lists:"completed")");
    // The short form lists property, condition, values and date in that order, and the date is a
    // pair of count and unit. Values and date may be left off at the end, and a null date counts
    // as none.
    QTest::newRow("array forms") << QByteArray(R"([["tags","set"],["authors","eq",["a","b"]],["added","lt",[],[3,"week"]],["title","not_eq",["x"],null]])")
        << query(R"(tags:* and authors:("a","b") and added:<"3 weeks ago" and not title:"x")");
    QTest::newRow("unknown keys skipped") << QByteArray(R"([{"extra":{"deep":[1,{"x":null}]},"property":"tags","condition":"set","date":{"other":[],"count":null}}])") << query("tags:*");
    QTest::newRow("escaped key") << QByteArray(R"([{"propert\u0079":"tags","condition":"set"}])") << query("tags:*");

    // Wrong JSON, wrong types, missing property or condition and repeated keys refuse the whole
    // list, even when the repeated key is an unknown one like x. Contrast the unit: 1 is of the
    // wrong type and ends here, while weeks is a text and costs only its own filter.
    for (const char *bad : {"", "{}", "1", "null", "[1]", "[null]", "[[\"tags\"]]", "[] x", "[]]", "[,]",
                            R"([{"property":"tags","condition":"eq","values":[1]}])",
                            R"([{"property":"tags","condition":"eq","values":null}])",
                            R"([{"property":"tags","condition":"eq","values":"a"}])",
                            R"([{"property":"tags"}])",
                            R"([{"condition":"set"}])",
                            R"([{"property":"tags","property":"title","condition":"set"}])",
                            R"([{"property":"tags","condition":"set","x":1,"x":2}])",
                            R"([{"property":"added","condition":"gt","date":{"count":1,"count":2,"unit":"day"}}])",
                            R"([{"property":1,"condition":"set"}])",
                            R"([{"property":"tags","condition":null}])",
                            R"([{"property":"added","condition":"gt","date":3}])",
                            R"([{"property":"added","condition":"gt","date":"3 days"}])",
                            R"([{"property":"added","condition":"gt","date":{"count":3,"unit":1}}])",
                            R"([{"property":"added","condition":"gt","date":[3,"day",null]}])",
                            R"([["tags","eq",["a"],null,null]])",
                            R"([{"property":"tags","condition":"set"}] /* */)",
                            "[{\"property\":\"tags\",\"condition\":\"set\"},]"})
        QTest::newRow(qPrintable(QStringLiteral("unreadable %1").arg(bad))) << QByteArray(bad) << InvalidFilters;
}

void TestSmartQueryFunctions::printFilters()
{
    QFETCH(QByteArray, filters);
    QFETCH(QByteArray, answer);
    QCOMPARE(sqtest::printFilters(filters), answer);
}

void TestSmartQueryFunctions::printFiltersTooLong()
{
    // title:"…" is 8 characters around the value: a value of 1992 prints 2000.
    auto filters = [](int valueLength) {
        // The first filter is bad on purpose: its error has to survive when the whole query is
        // refused for its length. The value of the second ends in é, so it has valueLength
        // characters but one byte more.
        const json list = json::array({json{{"property", "nope"}, {"condition", "eq"}, {"values", {"x"}}},
                                       json{{"property", "title"}, {"condition", "eq"},
                                            {"values", {std::string(valueLength - 1, 'x') + "\xc3\xa9"}}}});
        return QByteArray::fromStdString(list.dump());
    };
    // The query is 2000 characters and 2001 bytes long and is accepted, so the limit counts
    // characters.
    QByteArray answer = sqtest::printFilters(filters(1992));
    QVERIFY(answer.startsWith(R"({"errors":[{"code":"unknown_property","index":0}],"query":"title:)"));
    answer = sqtest::printFilters(filters(1993));
    // One character more and query is empty rather than cut short. The new error has no index, as
    // it concerns the whole text, and follows those of the filters.
    QCOMPARE(answer, QByteArray(R"({"errors":[{"code":"unknown_property","index":0},{"code":"query_too_long"}],"query":""})"));

    const QByteArray errors = sqtest::owned(plm_smart_query_print_filters("books", nullptr));
    QCOMPARE(errors, QByteArray(R"({"errors":[{"code":"null_argument"}],"query":null})"));
    QCOMPARE(sqtest::owned(plm_smart_query_print_filters("\xff", "[]")), QByteArray(R"({"errors":[{"code":"invalid_utf8"}],"query":null})"));
    // Bytes that are not UTF-8 are an argument error, found before the text is read as a list, so
    // the code is not invalid_filters.
    QCOMPARE(sqtest::owned(plm_smart_query_print_filters("books", "[\"\xff\"]")), QByteArray(R"({"errors":[{"code":"invalid_utf8"}],"query":null})"));
    // x is no valid list either; unknown_config shows that the config is looked up first.
    QCOMPARE(sqtest::owned(plm_smart_query_print_filters("Books", "x")), QByteArray(R"({"errors":[{"code":"unknown_config"}],"query":null})"));
    QCOMPARE(sqtest::owned(plm_smart_query_parse_filters("books", nullptr)), QByteArray(R"({"errors":[{"code":"null_argument"}],"filters":null})"));
    QCOMPARE(sqtest::owned(plm_smart_query_parse_filters("books ", "x")), QByteArray(R"({"errors":[{"code":"unknown_config"}],"filters":null})"));
}

void TestSmartQueryFunctions::filterNesting()
{
    // The list is level 1, a filter level 2: k brackets in a skipped value
    // reach level 2 + k; level 128 is refused.
    auto nested = [](int k) {
        return QByteArray(R"([{"property":"tags","condition":"set","x":)") + QByteArray(k, '[')
            + QByteArray(k, ']') + "}]";
    };
    // 125 brackets reach level 127, the deepest that is read; 126 reach 128.
    QCOMPARE(sqtest::printFilters(nested(125)), query("tags:*"));
    QCOMPARE(sqtest::printFilters(nested(126)), InvalidFilters);
    // Input nested this deep has to end in the ordinary refusal instead of using up the stack.
    QCOMPARE(sqtest::printFilters(QByteArray(100000, '[')), InvalidFilters);
}

// The lists are written just as parseFilters() answers them, with date and values present, main
// property names and singular units. Any other spelling would be accepted by the printer but would
// not come back equal.
void TestSmartQueryFunctions::filtersRoundTrip_data()
{
    QTest::addColumn<QByteArray>("filters");
    QTest::newRow("one of each condition")
        << QByteArray(R"([{"condition":"eq","date":null,"property":"title","values":["a \"b\" \\ c"]},{"condition":"not_eq","date":null,"property":"tags","values":["x","y"]},{"condition":"set","date":null,"property":"summary","values":[]},{"condition":"not_set","date":null,"property":"shelves","values":[]},{"condition":"gt","date":null,"property":"progress","values":["50,5"]},{"condition":"lt","date":{"count":3,"unit":"month"},"property":"published","values":[]}])");
    // 1 and 0 cover the singular and the plural of the printed unit, which both have to be read
    // back as the singular.
    QTest::newRow("dates") << QByteArray(R"([{"condition":"gt","date":{"count":1,"unit":"day"},"property":"added","values":[]},{"condition":"lt","date":{"count":0,"unit":"year"},"property":"last_read","values":[]}])");
    QTest::newRow("non-ASCII") << QByteArray("[{\"condition\":\"eq\",\"date\":null,\"property\":\"authors\",\"values\":[\"Bront\xc3\xab\",\"\xf0\x9f\x98\x80\"]}]");
}

void TestSmartQueryFunctions::filtersRoundTrip()
{
    // filters → query → filters gives the same list back.
    QFETCH(QByteArray, filters);
    const json printed = json::parse(sqtest::printFilters(filters).toStdString());
    // Without this check a filter dropped with an error would show up only as a difference between
    // the lists.
    QVERIFY2(printed["errors"].empty(), printed.dump().c_str());
    const json again = json::parse(sqtest::parseFilters(QByteArray::fromStdString(printed["query"].get<std::string>())).toStdString());
    // Both sides go through dump(), so white space and key order in the row do not matter, while
    // the order of filters and values does.
    QCOMPARE(QByteArray::fromStdString(again["filters"].dump()), QByteArray::fromStdString(json::parse(filters.toStdString()).dump()));
}

// These queries do not come back as they were typed: the alias becomes shelves, and "an month ago"
// and "05 days ago" are reduced to the counts 1 and 5. That is why the test compares lists and not
// queries.
void TestSmartQueryFunctions::queryRoundTrip_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("simple") << QByteArray("title:foo and not tags:(a, b)");
    QTest::newRow("aliases and case") << QByteArray("BOOKSHELVES:x Tags:* progress:<\"7,5\"");
    QTest::newRow("dates") << QByteArray("added:>\"an month ago\" last_read:<\"05 days ago\"");
}

void TestSmartQueryFunctions::queryRoundTrip()
{
    // query → filters → query → filters: the second list equals the first.
    QFETCH(QByteArray, query);
    const json first = json::parse(sqtest::parseFilters(query).toStdString());
    // A query without a filter form would give null here, and the steps below would go on with the
    // text null.
    QVERIFY(first["filters"].is_array());
    const json printed = json::parse(sqtest::printFilters(QByteArray::fromStdString(first["filters"].dump())).toStdString());
    QVERIFY(printed["errors"].empty());
    const json second = json::parse(sqtest::parseFilters(QByteArray::fromStdString(printed["query"].get<std::string>())).toStdString());
    // The complete answers are compared, so the second reading must be free of errors as well.
    QCOMPARE(QByteArray::fromStdString(second.dump()), QByteArray::fromStdString(first.dump()));
}

void TestSmartQueryFunctions::versionAndRelease()
{
    QCOMPARE(QByteArray(plm_smart_query_version()), QByteArray("0.1.0"));
    QCOMPARE(plm_smart_query_version(), plm_smart_query_version());
    // Releasing a null pointer is allowed and does nothing that the test would have to undo.
    plm_smart_query_free_string(nullptr);
    for (ResultKey key : {ResultKey::Config, ResultKey::Tree, ResultKey::Filters, ResultKey::Query}) {
        // Unlike the other answers, a fallback text is not the caller's to free, but a caller
        // cannot tell and will release it like any other. So the release function has to recognise
        // it.
        const char *fallback = fallbackAnswer(key);
        QVERIFY(isFallbackAnswer(fallback));
        // This constructor copies the bytes, so the comparison after the release is against an
        // independent text.
        const QByteArray before(fallback);
        plm_smart_query_free_string(const_cast<char *>(fallback)); // recognised, not freed
        QCOMPARE(QByteArray(fallback), before);
        // The fallback must stay byte for byte what failureAnswer() builds for internal_error; a
        // change to the form of the answers has to be made in both.
        QCOMPARE(before, QByteArray::fromStdString(failureAnswer(key, "internal_error")));
        QVERIFY(json::parse(before.toStdString())["errors"].is_array());
    }
}

void TestSmartQueryFunctions::guard()
{
    // The logger is shared state, so the previous one is kept and put back at the end, before
    // concurrentCalls() runs.
    const FaultLogger previous = setFaultLogger(&captureReport);
    g_lastReport.clear();
    // The return type is spelled out because the body has no return statement and would otherwise
    // be taken as void.
    QByteArray answer = sqtest::owned(guardedAnswer(ResultKey::Tree, []() -> std::string {
        raiseInternalFault("broken invariant");
    }));
    // The caller sees only the general code; the message goes to the logger alone.
    QCOMPARE(answer, QByteArray(R"({"errors":[{"code":"internal_error"}],"tree":null})"));
    QVERIFY(g_lastReport.find("broken invariant") != std::string::npos);
    QVERIFY(g_lastReport.find("thrown at:") != std::string::npos);
    // 0# is the mark of the first stack frame, so the report must hold a trace and not just its
    // heading.
    QVERIFY(g_lastReport.find("\n 0#") != std::string::npos || g_lastReport.find("\n 0# ") != std::string::npos
            || g_lastReport.find(" 0#") != std::string::npos);

    g_lastReport.clear();
    // An exception from elsewhere is caught as well, and its what() text reaches the report.
    answer = sqtest::owned(guardedAnswer(ResultKey::Config, []() -> std::string {
        throw std::runtime_error("from a library");
    }));
    QCOMPARE(answer, QByteArray(R"({"config":null,"errors":[{"code":"internal_error"}]})"));
    QVERIFY(g_lastReport.find("from a library") != std::string::npos);

    g_lastReport.clear();
    // An int has no message to pass on, so the test asks only that something is reported.
    answer = sqtest::owned(guardedAnswer(ResultKey::Query, []() -> std::string { throw 42; }));
    QCOMPARE(answer, QByteArray(R"({"errors":[{"code":"internal_error"}],"query":null})"));
    QVERIFY(!g_lastReport.empty());

    // Work that succeeds is handed over as it is.
    QCOMPARE(sqtest::owned(guardedAnswer(ResultKey::Filters, [] { return std::string("{}"); })), QByteArray("{}"));
    setFaultLogger(previous);
}

// The expected texts are made first on one thread, then 4 threads repeat the three calls 300 times
// each. Any state shared between calls would show as a differing answer.
void TestSmartQueryFunctions::concurrentCalls()
{
    const QByteArray treeQuery = "tags:(a, b) added:>\"last 3 weeks\" not progress:<50";
    // now is fixed, so the range of the date does not depend on when the test runs.
    const QByteArray expectedTree = sqtest::tree(treeQuery, "2024-03-15T10:20:30");
    const QByteArray filters = R"([{"property":"tags","condition":"eq","values":["a","b"]}])";
    const QByteArray expectedPrint = sqtest::printFilters(filters);
    const QByteArray expectedParse = sqtest::parseFilters(treeQuery);
    // The threads only count, and the check is made once on the main thread after the joins. The
    // counter is atomic because all of them may raise it at the same time.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The captures are references to locals of this function, which is sound only because
        // every thread is joined before it returns. A QVERIFY or QCOMPARE between start and join
        // could return early and destroy running threads, which ends the program.
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                if (sqtest::tree(treeQuery, "2024-03-15T10:20:30") != expectedTree
                    || sqtest::printFilters(filters) != expectedPrint
                    || sqtest::parseFilters(treeQuery) != expectedParse)
                    ++mismatches;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    QCOMPARE(mismatches.load(), 0);
}

// Runs the tests without a GUI application, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSmartQueryFunctions)
#include "tst_smartquery_functions.moc"
