// Normalising, validating and printing query trees, and the round trip:
// printed text parses back into the same tree.

#include "sqtest.h"

#include "language/printer.h"

#include <QtTest>

using namespace smartquery;
using K = Node::Kind;

namespace {

// Builds the node directly, without the parser, so the tests can also make trees that no query
// text yields, such as a clause with an empty name.
Node clause(const char *name, const char *value, Operator op = Operator::None)
{
    return Node::singleClause(name, op, value);
}

// Wraps inner in count negations, one level each; a count of 0 returns it unchanged.
Node nots(int count, Node inner)
{
    for (int i = 0; i < count; ++i)
        inner = Node::negation(std::move(inner));
    return inner;
}

// Ends the whole test program when the text does not parse. QVERIFY is no choice here, since it
// leaves the function without returning a value.
Node parsed(const std::string &text)
{
    auto r = parseQuery(text);
    if (!std::holds_alternative<ParsedQuery>(r))
        qFatal("does not parse: %s", text.c_str());
    return std::get<ParsedQuery>(r).root;
}

} // namespace

class TestSmartQueryPrinter : public QObject
{
    Q_OBJECT

private slots:
    void printing();
    void normalising();
    void validating();
    void roundTrip_data();
    void roundTrip();
};

void TestSmartQueryPrinter::printing()
{
    const Node tree = Node::group(K::And, {
        Node::listClause("tags", Operator::None, {"sci-fi", "space opera"}),
        clause("progress", "50", Operator::Greater),
        Node::negation(Node::anyClause("shelves")),
    });
    // The printer quotes each value, even a plain number, and writes "and" out between clauses.
    // The outermost group gets no parentheses.
    const std::string text = printQuery(tree);
    QCOMPARE(QByteArray::fromStdString(text),
             QByteArray("tags:(\"sci-fi\",\"space opera\") and progress:>\"50\" and not shelves:*"));
    QVERIFY(parsed(text) == tree);

    // Quotes and backslashes inside a value each get a backslash in front, which the parser
    // removes again.
    QCOMPARE(printQuery(clause("a", "x\"y\\z")), std::string("a:\"x\\\"y\\\\z\""));
    QCOMPARE(printQuery(clause("a", "")), std::string("a:\"\""));
    QCOMPARE(printQuery(Node::anyClause("a", Operator::AtMost)), std::string("a:<=*"));
    // The inner and-group is put in parentheses although precedence alone would give the same
    // tree. Nesting depth therefore depends on the groups, whatever their kind.
    QCOMPARE(printQuery(Node::group(K::Or, {Node::group(K::And, {clause("a", "1"), clause("b", "2")}),
                                            clause("c", "3")})),
             std::string("(a:\"1\" and b:\"2\") or c:\"3\""));
    QCOMPARE(printQuery(Node::negation(Node::group(K::Or, {clause("a", "1"), clause("b", "2")}))),
             std::string("not (a:\"1\" or b:\"2\")"));
    // An empty group prints as empty text, which the parser rejects, so such a tree has no round
    // trip.
    QCOMPARE(printQuery(Node::group(K::And, {})), std::string());
}

void TestSmartQueryPrinter::normalising()
{
    const Node a = clause("a", "1");
    // Normalising can leave no tree at all; the word "nothing" stands for that result in the
    // comparisons.
    auto norm = [](const Node &n) {
        auto r = normaliseQuery(n);
        return r ? sqtest::describe(*r) : std::string("nothing");
    };
    // The empty or-group is dropped, which leaves the and-group with one child, and a group of one
    // is replaced by its child.
    QCOMPARE(norm(Node::group(K::And, {Node::group(K::Or, {}), a})), std::string("a:'1'"));
    QCOMPARE(norm(Node::negation(Node::group(K::And, {}))), std::string("nothing"));
    QCOMPARE(norm(Node::group(K::Or, {Node::negation(Node::group(K::And, {}))})), std::string("nothing"));
    QCOMPARE(norm(Node::group(K::And, {Node::group(K::And, {a, clause("b", "2")}), clause("c", "3")})),
             std::string("and(a:'1', b:'2', c:'3')"));
    // Children have to be settled before their parent: the and-group shrinks to its only child, an
    // or-group, and only then can that be folded into the outer or-group.
    QCOMPARE(norm(Node::group(K::Or, {Node::group(K::And, {Node::group(K::Or, {a, clause("b", "2")})}),
                                      clause("c", "3")})),
             std::string("or(a:'1', b:'2', c:'3')"));
    QCOMPARE(norm(Node::listClause("t", Operator::Greater, {"x"})), std::string("t:>'x'"));
    QCOMPARE(norm(Node::listClause("t", Operator::None, {"x", "y"})), std::string("t:('x','y')"));
    // An empty list is neither dropped nor changed, so validateQuery can still report it.
    QCOMPARE(norm(Node::listClause("t", Operator::None, {})), std::string("t:()"));
}

void TestSmartQueryPrinter::validating()
{
    const Node a = clause("a", "1");
    const Node group = Node::group(K::Or, {a, clause("b", "2")});
    auto valid = [](const Node &n) { return validateQuery(n); };

    QCOMPARE(valid(nots(16, a)), std::nullopt);
    QCOMPARE(valid(nots(17, a)), std::optional(ErrorCode::NestingTooDeep));
    // "not (" counts two levels: 15 nots over a group print as 15 "not" and
    // one "(", 16 levels; one more not is a 17th.
    QCOMPARE(valid(nots(15, group)), std::nullopt);
    QVERIFY(std::holds_alternative<ParsedQuery>(parseQuery(printQuery(nots(15, group)))));
    QCOMPARE(valid(nots(16, group)), std::optional(ErrorCode::NestingTooDeep));
    QVERIFY(std::holds_alternative<ParseError>(parseQuery(printQuery(nots(16, group)))));

    // Alternating groups: each inner group prints in parentheses.
    Node deep = a;
    // The 16 passes build 16 nested groups, the outermost an Or from i = 15. That one prints bare,
    // so the text has 15 levels of parentheses.
    for (int i = 0; i < 16; ++i)
        deep = Node::group(i % 2 ? K::Or : K::And, {deep, clause("z", "0")});
    QCOMPARE(valid(deep), std::nullopt);
    QVERIFY(std::holds_alternative<ParsedQuery>(parseQuery(printQuery(deep))));
    deep = Node::group(K::Or, {deep, clause("z", "0")}); // 15 was And: 16 parentheses now
    QCOMPARE(valid(deep), std::nullopt);
    // This is the 18th group, so 17 are printed in parentheses. The Or placed directly inside an
    // Or counts as a level of its own, because neither validating nor printing folds it.
    deep = Node::group(K::And, {deep, clause("z", "0")});
    QCOMPARE(valid(deep), std::optional(ErrorCode::NestingTooDeep));
    QVERIFY(std::holds_alternative<ParseError>(parseQuery(printQuery(deep))));

    QCOMPARE(valid(clause("", "1")), std::optional(ErrorCode::InvalidProperty));
    QCOMPARE(valid(clause("a-b", "1")), std::optional(ErrorCode::InvalidProperty));
    // Names are checked at any depth, and letters outside ASCII are refused in them although
    // values may hold them.
    QCOMPARE(valid(Node::group(K::And, {a, clause("caf\xc3\xa9", "1")})), std::optional(ErrorCode::InvalidProperty));
    QCOMPARE(valid(Node::negation(Node::listClause("t", Operator::None, {}))), std::optional(ErrorCode::EmptyList));
    // The first failure in depth-first order wins.
    QCOMPARE(valid(Node::group(K::And, {Node::listClause("t", Operator::None, {}), clause("", "1")})),
             std::optional(ErrorCode::EmptyList));
}

void TestSmartQueryPrinter::roundTrip_data()
{
    QTest::addColumn<QByteArray>("query");
    // Each query text also serves as its row name, so a failure shows which one broke.
    for (const char *q : {
             "title:foo",
             "tags:(sci-fi, fantasy) and progress:>50 and not shelves:*",
             "a:1 and b:2 or c:3",
             "a:1 or b:2 c:3 or not (d:4 or e:5)",
             "(a:1 or b:2) (c:3 or d:4) not not e:*",
             "title:\"quote \\\" and backslash \\\\ and \\x\"",
             "a:(\" x \", \"\", y) b : >= 5 c:<=x:y",
             "or:1 and:2 not:3 not not:4",
             "Bookshelves:(\"*\", x) added:>\"3 days ago\"",
             "t:caf\xc3\xa9 u:\xf0\x9f\x98\x80",
         })
        QTest::newRow(q) << QByteArray(q);
    // Seven times "not (" makes 14 levels and the two nots inside make 16, the most allowed, so
    // printing must not add a level.
    QTest::newRow("16 levels") << (QByteArray("not (").repeated(7) + "not not a:1 b:2" + QByteArray(")").repeated(7));
}

void TestSmartQueryPrinter::roundTrip()
{
    QFETCH(QByteArray, query);
    const Node tree = parsed(query.toStdString());
    // Whatever the parser accepts must also pass validation, or a stored tree could be refused
    // later.
    QCOMPARE(validateQuery(tree), std::nullopt);
    const std::string text = printQuery(tree);
    const Node again = parsed(text);
    // Comparing the descriptions first gives readable output on a mismatch; the equality check
    // after it also covers differences the description might not show.
    QCOMPARE(QByteArray::fromStdString(sqtest::describe(again)), QByteArray::fromStdString(sqtest::describe(tree)));
    QVERIFY(again == tree);
    QCOMPARE(printQuery(again), text); // printing is stable
}

QTEST_GUILESS_MAIN(TestSmartQueryPrinter)
#include "tst_smartquery_printer.moc"
