// The query language's reader: trees, precedence, keywords, spans and every
// parse error with its exact byte span.

#include "sqtest.h"

#include "language/query.h"
#include "language/text.h"

#include <QtTest>

using namespace smartquery;

// Qt Test runs the private slots as tests. A slot whose name ends in _data supplies rows instead,
// and its twin then runs once for each row. The two halves meet only at run time, so the slot
// names and the column names given to addColumn and QFETCH must match exactly.
class TestSmartQueryParser : public QObject
{
    Q_OBJECT

private slots:
    void trees_data();
    void trees();
    void spans_data();
    void spans();
    void errors_data();
    void errors();
    void nesting_data();
    void nesting();
    void lengthLimit();
    void utf16Positions();
};

// The tree column holds the text form made by sqtest::describe: values in single quotes, the bare
// asterisk without quotes, lists in parentheses, groups as and(…), or(…) and not(…). Values appear
// after unescaping and are not escaped again, so a:'x"y' stands for a value of three characters.
void TestSmartQueryParser::trees_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("tree");

    QTest::newRow("single") << QByteArray("title:foo") << QByteArray("title:'foo'");
    QTest::newRow("juxtaposed") << QByteArray("a:1 b:2") << QByteArray("and(a:'1', b:'2')");
    QTest::newRow("and") << QByteArray("a:1 and b:2") << QByteArray("and(a:'1', b:'2')");
    QTest::newRow("AND") << QByteArray("a:1 AND b:2") << QByteArray("and(a:'1', b:'2')");
    QTest::newRow("and binds tighter than or")
        << QByteArray("a:1 and b:2 or c:3") << QByteArray("or(and(a:'1', b:'2'), c:'3')");
    // Together with the row above this pins precedence on both sides of the or. A plain
    // left-to-right reading would pass the row above but give and(or(a:'1', b:'2'), c:'3') here.
    QTest::newRow("juxtaposition binds tighter than or")
        << QByteArray("a:1 or b:2 c:3") << QByteArray("or(a:'1', and(b:'2', c:'3'))");
    QTest::newRow("Or in any case") << QByteArray("a:1 oR b:2") << QByteArray("or(a:'1', b:'2')");
    QTest::newRow("not binds tightest") << QByteArray("not a:1 b:2") << QByteArray("and(not(a:'1'), b:'2')");
    QTest::newRow("not before group")
        << QByteArray("not (a:1 or b:2)") << QByteArray("not(or(a:'1', b:'2'))");
    // A group of the same kind as its parent is folded into it, so the three clauses become direct
    // children of one node. A group of the other kind, as in the next row, has to stay a child
    // because folding it would change the meaning.
    QTest::newRow("and-group merges") << QByteArray("(a:1 b:2) c:3") << QByteArray("and(a:'1', b:'2', c:'3')");
    QTest::newRow("or-group inside and")
        << QByteArray("(a:1 or b:2) c:3") << QByteArray("and(or(a:'1', b:'2'), c:'3')");
    QTest::newRow("or-group merges")
        << QByteArray("(a:1 or b:2) or c:3") << QByteArray("or(a:'1', b:'2', c:'3')");
    QTest::newRow("not is never merged") << QByteArray("not not a:1") << QByteArray("not(not(a:'1'))");
    QTest::newRow("parentheses leave no node") << QByteArray("((a:1))") << QByteArray("a:'1'");
    QTest::newRow("blanks around") << QByteArray(" \t a:1 \r\n") << QByteArray("a:'1'");
    // An opening parenthesis ends a bare value, so the group needs no blank before it. Directly
    // after the colon or the operator the same character begins a list instead.
    QTest::newRow("group after clause") << QByteArray("a:1(b:2)") << QByteArray("and(a:'1', b:'2')");

    QTest::newRow("any") << QByteArray("a:*") << QByteArray("a:*");
    // Quotes take away the asterisk's special meaning: this is the one-character value *, not the
    // any clause of the row above.
    QTest::newRow("quoted asterisk") << QByteArray("a:\"*\"") << QByteArray("a:'*'");
    QTest::newRow("blanks before operator and value") << QByteArray("a : >= 5") << QByteArray("a:>='5'");
    QTest::newRow("operators") << QByteArray("a:>1 b:<2 c:<=3 d:>=4 e:>*")
                               << QByteArray("and(a:>'1', b:<'2', c:<='3', d:>='4', e:>*)");
    // An equals sign is no operator, so it becomes the first character of the value. Likewise only
    // the first colon separates name and value, and a later one belongs to the value.
    QTest::newRow("equals is a value") << QByteArray("a:=5") << QByteArray("a:'=5'");
    QTest::newRow("colon in value") << QByteArray("a:x:y") << QByteArray("a:'x:y'");
    QTest::newRow("non-ASCII value") << QByteArray("a:caf\xc3\xa9") << QByteArray("a:'caf\xc3\xa9'");

    QTest::newRow("or as property") << QByteArray("or:1") << QByteArray("or:'1'");
    QTest::newRow("and as property") << QByteArray("and:1") << QByteArray("and:'1'");
    QTest::newRow("not as property") << QByteArray("not:1") << QByteArray("not:'1'");
    // A keyword followed by a colon is a property name, even with blanks between them, so the
    // reader has to look past blanks before it decides. That is why the or in "a:1 or : 2" joins
    // nothing: it starts a second clause, and the two are combined by juxtaposition.
    QTest::newRow("not blank colon") << QByteArray("not : x") << QByteArray("not:'x'");
    QTest::newRow("keywords as properties")
        << QByteArray("or:1 or and:1") << QByteArray("or(or:'1', and:'1')");
    QTest::newRow("or followed by colon is a clause")
        << QByteArray("a:1 or : 2") << QByteArray("and(a:'1', or:'2')");
    QTest::newRow("words starting with keywords")
        << QByteArray("andy:1 notes:1 orb:2") << QByteArray("and(andy:'1', notes:'1', orb:'2')");
    QTest::newRow("keywords as values") << QByteArray("a:and b:or c:not")
                                        << QByteArray("and(a:'and', b:'or', c:'not')");

    QTest::newRow("list") << QByteArray("tags:(sci-fi, fantasy)") << QByteArray("tags:('sci-fi','fantasy')");
    // One comma after the last value is accepted. A list with a single value gives the same tree
    // as a plain clause, so a:(x,) and a:x cannot be told apart afterwards.
    QTest::newRow("list trailing comma") << QByteArray("a:(x,)") << QByteArray("a:'x'");
    QTest::newRow("list of one") << QByteArray("a:( x )") << QByteArray("a:'x'");
    QTest::newRow("list with quoted asterisk")
        << QByteArray("a:(x, \"*\")") << QByteArray("a:('x','*')");
    QTest::newRow("list with quoted blanks")
        << QByteArray("a:(\" x \" , \"y,z\",)") << QByteArray("a:(' x ','y,z')");
    QTest::newRow("list with operator") << QByteArray("a:>(1,2)") << QByteArray("a:>('1','2')");

    QTest::newRow("escaped quote") << QByteArray(R"(a:"x\"y")") << QByteArray("a:'x\"y'");
    QTest::newRow("escaped backslash") << QByteArray(R"(a:"x\\y")") << QByteArray("a:'x\\y'");
    // A backslash escapes only a quote or another backslash. Before any other character it is
    // kept, so this value has four characters: x, backslash, n, y.
    QTest::newRow("other escape stays") << QByteArray(R"(a:"x\ny")") << QByteArray("a:'x\\ny'");
    // Escapes are taken in pairs from the left: two backslashes give one backslash, the next
    // backslash and quote give a quote, and only the last quote closes the value.
    QTest::newRow("backslash before escaped quote")
        << QByteArray(R"(a:"\\\"")") << QByteArray("a:'\\\"'");
    QTest::newRow("empty quoted") << QByteArray(R"(a:"")") << QByteArray("a:''");
    QTest::newRow("quoted date words")
        << QByteArray("added:>\"3 days ago\"") << QByteArray("added:>'3 days ago'");
}

void TestSmartQueryParser::trees()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, tree);
    const ParseResult r = parseQuery(query.toStdString());
    // QFAIL returns from the function, so the std::get below is reached only when the query
    // parsed. With an error in the variant it would throw, and the error's text would not be
    // reported.
    if (const auto *e = std::get_if<ParseError>(&r))
        QFAIL(qPrintable(QString::fromUtf8(errorCodeText(e->code).data())));
    QCOMPARE(QByteArray::fromStdString(sqtest::describe(std::get<ParsedQuery>(r).root)), tree);
}

void TestSmartQueryParser::spans_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QList<int>>("spans"); // start, end, start, end …

    QTest::newRow("single") << QByteArray("title:foo") << QList<int>{0, 9};
    // Ends are exclusive. The quoted clause covers bytes 0 to 6 including its closing quote, the
    // list runs from 8 to its closing parenthesis at 15, and c:* takes 17 to 19.
    QTest::newRow("three kinds")
        << QByteArray("a:\"x y\" b:(1, 2) c:*") << QList<int>{0, 7, 8, 16, 17, 20};
    // Each clause gets its own span in reading order, without the surrounding parentheses or the
    // not. Blanks inside a clause do count: "b : > 2" starts at 12 and ends at 19.
    QTest::newRow("inside groups and not")
        << QByteArray("(a:1 or not b : > 2) c:x") << QList<int>{1, 4, 12, 19, 21, 24};
}

void TestSmartQueryParser::spans()
{
    QFETCH(QByteArray, query);
    QFETCH(QList<int>, spans);
    const ParseResult r = parseQuery(query.toStdString());
    QVERIFY(std::holds_alternative<ParsedQuery>(r));
    // The pairs are flattened to match the column, so a missing or extra clause shows up as a
    // different list length.
    QList<int> got;
    for (const Span &s : std::get<ParsedQuery>(r).spans)
        got << int(s.start) << int(s.end);
    QCOMPARE(got, spans);
}

// Spans are half-open byte ranges. When something is missing at the end of the text the span is
// empty and lies at the query's length; when a wrong character stands in its place the span covers
// that whole character, which may be several bytes.
void TestSmartQueryParser::errors_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");

    QTest::newRow("empty") << QByteArray("") << QByteArray("empty_query") << 0 << 0;
    QTest::newRow("blanks") << QByteArray(" \t\v\f\r\n") << QByteArray("empty_query") << 0 << 6;
    QTest::newRow("name alone") << QByteArray("title") << QByteArray("expected_colon") << 5 << 5;
    QTest::newRow("name then other") << QByteArray("title =x") << QByteArray("expected_colon") << 6 << 7;
    QTest::newRow("no value") << QByteArray("title:") << QByteArray("expected_value") << 6 << 6;
    // Blanks are skipped before the value is missed, so the error lies at 7, after the blank, and
    // not at 6 behind the colon.
    QTest::newRow("no value, blank") << QByteArray("title: ") << QByteArray("expected_value") << 7 << 7;
    QTest::newRow("operator, no value") << QByteArray("a:>=") << QByteArray("expected_value") << 4 << 4;
    QTest::newRow("value is )") << QByteArray("a:)") << QByteArray("expected_value") << 2 << 3;
    QTest::newRow("value is ,") << QByteArray("a:,") << QByteArray("expected_value") << 2 << 3;
    QTest::newRow("colon first") << QByteArray(":x") << QByteArray("expected_clause") << 0 << 1;
    QTest::newRow("or at end") << QByteArray("a:1 or") << QByteArray("expected_clause") << 6 << 6;
    QTest::newRow("and at end") << QByteArray("a:1 and ") << QByteArray("expected_clause") << 8 << 8;
    QTest::newRow("not alone") << QByteArray("not") << QByteArray("expected_clause") << 3 << 3;
    QTest::newRow("non-ASCII first") << QByteArray("\xc3\xa9:1") << QByteArray("expected_clause") << 0 << 2;
    QTest::newRow("unclosed group") << QByteArray("(a:1") << QByteArray("unclosed_parenthesis") << 0 << 1;
    // The only closing parenthesis belongs to the inner group opened at byte 5, so the one left
    // open is at byte 4. The error points at that opening parenthesis and not at the end of the
    // text.
    QTest::newRow("unclosed inner group")
        << QByteArray("a:1 ((b:2)") << QByteArray("unclosed_parenthesis") << 4 << 5;
    QTest::newRow("extra )") << QByteArray("(a:1))")
                             << QByteArray("unexpected_closing_parenthesis") << 5 << 6;
    QTest::newRow("extra ) after clause")
        << QByteArray("title:foo)") << QByteArray("unexpected_closing_parenthesis") << 9 << 10;
    QTest::newRow("square bracket") << QByteArray("a:1 ]") << QByteArray("unexpected_character") << 4 << 5;
    QTest::newRow("minus") << QByteArray("a:1 -b:2") << QByteArray("unexpected_character") << 4 << 5;
    QTest::newRow("inside group") << QByteArray("(a:1 ]") << QByteArray("unexpected_character") << 5 << 6;
    QTest::newRow("multi-byte left over")
        << QByteArray("a:1 \xf0\x9f\x98\x80") << QByteArray("unexpected_character") << 4 << 8;
    // The quote ends the bare value x but cannot start a new clause, so it is reported as a
    // left-over character.
    QTest::newRow("quote after bare value")
        << QByteArray("a:x\"y\"") << QByteArray("unexpected_character") << 3 << 4;
    // The span takes in both parentheses and any blanks between them: bytes 2 and 3 here, 2 to 4
    // in the next row.
    QTest::newRow("empty list") << QByteArray("a:()") << QByteArray("empty_list") << 2 << 4;
    QTest::newRow("empty list, blank") << QByteArray("a:( )") << QByteArray("empty_list") << 2 << 5;
    QTest::newRow("missing comma") << QByteArray("a:(x y)") << QByteArray("expected_comma") << 5 << 6;
    QTest::newRow("leading comma") << QByteArray("a:(,x)") << QByteArray("expected_value") << 3 << 4;
    // Only a comma before the closing parenthesis may lack a value after it. Here the second
    // comma, at byte 5, stands where a value has to begin.
    QTest::newRow("double comma") << QByteArray("a:(x,,y)") << QByteArray("expected_value") << 5 << 6;
    QTest::newRow("nested list") << QByteArray("a:(x,(y))") << QByteArray("expected_value") << 5 << 6;
    QTest::newRow("any in list") << QByteArray("a:(x,*)") << QByteArray("any_in_list") << 5 << 6;
    QTest::newRow("unclosed list") << QByteArray("a:(x") << QByteArray("unclosed_parenthesis") << 2 << 3;
    QTest::newRow("unclosed list after comma")
        << QByteArray("a:(x, ") << QByteArray("unclosed_parenthesis") << 2 << 3;
    QTest::newRow("unterminated") << QByteArray("a:\"xy") << QByteArray("unterminated_string") << 2 << 5;
    // The backslash makes the last quote part of the value, so nothing closes the string. The span
    // runs from the opening quote at 2 to the end of the text at 6.
    QTest::newRow("unterminated, escaped last quote")
        << QByteArray(R"(a:"x\")") << QByteArray("unterminated_string") << 2 << 6;
    // Both the string and the list are left open. The string's error is the one reported, starting
    // at the quote and not at the parenthesis.
    QTest::newRow("unterminated in list")
        << QByteArray("a:(\"x") << QByteArray("unterminated_string") << 3 << 5;
    // The bare value ends at the blank after 3, so "days" is read as the next property name. The
    // reader then wants a colon and finds the a of "ago" at byte 14.
    QTest::newRow("date words unquoted")
        << QByteArray("added:>3 days ago") << QByteArray("expected_colon") << 14 << 15;
}

void TestSmartQueryParser::errors()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, code);
    QFETCH(int, start);
    QFETCH(int, end);
    const ParseResult r = parseQuery(query.toStdString());
    const auto *e = std::get_if<ParseError>(&r);
    // This check must come before the lines that dereference e, which is null when the query
    // parsed.
    QVERIFY2(e, "the query parsed");
    QCOMPARE(QByteArray(errorCodeText(e->code).data()), code);
    QCOMPARE(int(e->span.start), start);
    QCOMPARE(int(e->span.end), end);
}

// Sixteen levels are allowed, and each not and each group parenthesis takes one. The error points
// at the token that opens the 17th: after 16 times the four bytes of "not " that is byte 64, after
// 16 parentheses byte 16.
void TestSmartQueryParser::nesting_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("errorStart"); // -1: parses

    QTest::newRow("16 not") << QByteArray("not ").repeated(16) + "a:1" << -1;
    QTest::newRow("17 not") << QByteArray("not ").repeated(17) + "a:1" << 64;
    QTest::newRow("16 parentheses")
        << QByteArray("(").repeated(16) + "a:1" + QByteArray(")").repeated(16) << -1;
    QTest::newRow("17 parentheses")
        << QByteArray("(").repeated(17) + "a:1" + QByteArray(")").repeated(17) << 16;
    QTest::newRow("not ( counts two, 16")
        << QByteArray("not (").repeated(8) + "a:1" + QByteArray(")").repeated(8) << -1;
    // Eight times "not (" uses up all 16 levels in 40 bytes, so the next not, at byte 40, is one
    // too many.
    QTest::newRow("not ( counts two, 17")
        << QByteArray("not (").repeated(8) + "not a:1" + QByteArray(")").repeated(8) << 40;
    // The limit is on depth, not on the total: 48 nots pass because each clause gives its 16
    // levels back before the next one starts.
    QTest::newRow("levels are released")
        << (QByteArray("not ").repeated(16) + "a:1 ") .repeated(3) << -1;
    QTest::newRow("list parentheses are no level")
        << QByteArray("not ").repeated(16) + "a:(1,2)" << -1;
}

void TestSmartQueryParser::nesting()
{
    QFETCH(QByteArray, query);
    QFETCH(int, errorStart);
    const ParseResult r = parseQuery(query.toStdString());
    if (errorStart < 0) {
        QVERIFY(std::holds_alternative<ParsedQuery>(r));
        return;
    }
    const auto *e = std::get_if<ParseError>(&r);
    QVERIFY(e);
    QCOMPARE(e->code, ErrorCode::NestingTooDeep);
    QCOMPARE(int(e->span.start), errorStart);
    // The span covers just the offending token, one byte for a parenthesis or three for "not"
    // without its blank.
    const int len = query.mid(errorStart, 1) == "(" ? 1 : 3;
    QCOMPARE(int(e->span.end), errorStart + len);
}

void TestSmartQueryParser::lengthLimit()
{
    // The name and colon take two characters, so 1998 more make exactly 2000, the longest query
    // accepted.
    const QByteArray ok = "a:" + QByteArray(1998, 'x');
    QVERIFY(std::holds_alternative<ParsedQuery>(parseQuery(ok.toStdString())));

    const QByteArray over = ok + "x";
    auto r = parseQuery(over.toStdString());
    QVERIFY(std::holds_alternative<ParseError>(r));
    QCOMPARE(std::get<ParseError>(r).code, ErrorCode::QueryTooLong);
    QCOMPARE(int(std::get<ParseError>(r).span.start), 2000);
    QCOMPARE(int(std::get<ParseError>(r).span.end), 2001);

    // Characters, not bytes: 2000 two-byte characters pass, the 2001st starts at byte 4000.
    QByteArray wide = "a:";
    for (int i = 0; i < 1998; ++i)
        wide += "\xc3\xa9";
    QVERIFY(std::holds_alternative<ParsedQuery>(parseQuery(wide.toStdString())));
    // The accepted text is 2 + 1998 × 2 = 3998 bytes long, so the first surplus character starts
    // at byte 3998. The error covers everything from there to the end, not only that one
    // character, which the added clause makes visible.
    wide += "\xc3\xa9 b:1";
    r = parseQuery(wide.toStdString());
    QCOMPARE(std::get<ParseError>(r).code, ErrorCode::QueryTooLong);
    QCOMPARE(int(std::get<ParseError>(r).span.start), 3998);
    QCOMPARE(int(std::get<ParseError>(r).span.end), wide.size());

    // The length test comes before everything else.
    r = parseQuery(std::string(2001, '('));
    // Without the early length test these two inputs would run into the nesting limit and the
    // empty-query error.
    QCOMPARE(std::get<ParseError>(r).code, ErrorCode::QueryTooLong);
    r = parseQuery(std::string(2001, ' '));
    QCOMPARE(std::get<ParseError>(r).code, ErrorCode::QueryTooLong);
}

void TestSmartQueryParser::utf16Positions()
{
    const std::string text = "a\xc3\xa9\xf0\x9f\x98\x80z"; // a, é (2 bytes), 😀 (4 bytes), z
    QCOMPARE(utf16Position(text, 0), std::size_t(0));
    QCOMPARE(utf16Position(text, 1), std::size_t(1));
    QCOMPARE(utf16Position(text, 3), std::size_t(2));
    QCOMPARE(utf16Position(text, 7), std::size_t(4)); // 😀 counts twice
    QCOMPARE(utf16Position(text, 8), std::size_t(5));
    // An offset that is not on a character boundary, or lies beyond the text, gives 0. That equals
    // the result for the real start, so a caller cannot tell them apart. The text's own length, 8,
    // is still a valid offset.
    QCOMPARE(utf16Position(text, 2), std::size_t(0)); // inside é
    QCOMPARE(utf16Position(text, 5), std::size_t(0)); // inside 😀
    QCOMPARE(utf16Position(text, 9), std::size_t(0)); // past the end
}

// This main sets up no GUI application, so the tests run without a display. The .moc file has to
// be included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSmartQueryParser)
#include "tst_smartquery_parser.moc"
