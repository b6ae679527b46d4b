// The search list model through a subclass that answers as each test says:
// the states of a search, loads of at least a hundred hits, late answers of
// earlier searches, and what QML may create.

#include "models/epubsearch.h"
#include "models/pdfsearch.h"
#include "models/readersearch.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QtTest>

#include <memory>

// A statically linked QML plugin has to be imported by name, or the engine in qmlTypes() can't
// find the PaperloomDesktop types.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)

namespace {

// One call the model made to its source. Count requests come without a limit and are stored with
// 0.
struct Request
{
    quint64 generation = 0;
    QString query;
    int start = 0;
    int limit = 0;
};

// Records every request and answers only when the test tells it to, or at
// once with nothing left to search when it has no book.
class ScriptedSearch : public ReaderSearch
{
public:
    using ReaderSearch::ReaderSearch;

    // Answers request `index` with `n` hits from chapter `chapter` on.
    void answer(qsizetype index, int n, int next, int chapter = 0)
    {
        // Copied, not referenced: appendHits() can lead straight back into requestHits(), which
        // appends to this list and may move its storage.
        const Request r = requests.at(index);
        QList<TextSearch::Hit> hits;
        for (int i = 0; i < n; ++i)
            hits.append(TextSearch::Hit{chapter, i, i + 1, QStringLiteral("<b>%1</b>").arg(i), {}});
        // The answer goes out under the generation of its own request, not the current one. That
        // lets a test deliver it late, after a newer search or a clear, and see it refused.
        appendHits(r.generation, hits, next);
    }
    void answerLast(int n, int next) { answer(requests.size() - 1, n, next); }
    // For hits a test makes up itself, with any generation.
    void feed(quint64 generation, const QList<TextSearch::Hit> &hits, int next) { appendHits(generation, hits, next); }
    quint64 currentGeneration() const { return generation(); }

    // Answers count request `index` with `n` hits, the next start `next`.
    void answerCount(qsizetype index, int n, int next) { countHits(counts.at(index).generation, n, next); }

    QList<Request> requests;
    QList<Request> counts;
    int cancels = 0;
    // While set, requestHits() answers from within the call, so the search is over before search()
    // returns.
    bool noBook = false;
    // Off by default: count requests are then neither recorded nor answered, and tests that don't
    // look at the total can ignore them.
    bool counts_ = false;

protected:
    void requestHits(quint64 generation, const QString &query, int start, int limit) override
    {
        requests.append({generation, query, start, limit});
        // A next start of -1 means that nothing is left to search.
        if (noBook)
            appendHits(generation, {}, -1);
    }
    void cancelPendingHits() override { ++cancels; }
    void requestCount(quint64 generation, const QString &query, int start) override
    {
        if (counts_)
            counts.append({generation, query, start, 0});
    }
};

// The model has no such enum; stateOf() derives it from the properties. Paused means that a load
// has ended with more of the book still to search.
enum class State { Empty, Searching, Paused, Complete };

// The query is looked at last, because it only separates the two states in which neither flag is
// set: with a query the search is paused, without one there is no search.
State stateOf(const ReaderSearch &search)
{
    if (search.complete())
        return State::Complete;
    if (search.searching())
        return State::Searching;
    return search.query().isEmpty() ? State::Empty : State::Paused;
}

} // namespace

// The test table stores its columns as metatypes. The macro specialises a template of Qt, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(State)

class TestReaderSearch : public QObject
{
    Q_OBJECT

private slots:
    void stateTable_data();
    void stateTable();
    void newSearchDropsLateAnswers();
    void clearDropsLateAnswers();
    void answersWhileNotSearchingAreDropped();
    void signalsOnlyOnChange();
    void clearOnEmptyModelIsQuiet();
    void queryKeptAsTyped();
    void nothingToSearchCompletesAtOnce();
    void listenerClearingMidAnswer();
    void rowsAndRoles();
    void totalCountedBehindTheLoads();
    void qmlTypes();
};

// Each step: "search <text>", "answer <hits> <next>" (to the last request),
// "loadMore", "clear"; after every step the state, the row count and the
// number of requests made so far are checked.
void TestReaderSearch::stateTable_data()
{
    // The four lists run in parallel, with one entry per step.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<State>>("states");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<int>>("requestCounts");

    using S = State;
    // A load goes on by itself while it has fewer than a hundred hits: 30 hits with next start 2
    // bring the second request at once. The -1 then completes the search, after which loadMore()
    // asks for nothing.
    QTest::newRow("few hits complete in one load")
        << QStringList{"search word", "answer 30 2", "answer 20 -1", "loadMore"}
        << QList<S>{S::Searching, S::Searching, S::Complete, S::Complete} << QList<int>{0, 30, 50, 50}
        << QList<int>{1, 2, 2, 2};
    // 60 and 50 hits make 110. The load pauses once the hundred is reached, but the ten hits above
    // it are kept. The third request comes only with loadMore().
    QTest::newRow("a load ends at a hundred hits")
        << QStringList{"search word", "answer 60 1", "answer 50 3", "loadMore", "answer 0 -1", "loadMore"}
        << QList<S>{S::Searching, S::Searching, S::Paused, S::Searching, S::Complete, S::Complete}
        << QList<int>{0, 60, 110, 110, 110, 110} << QList<int>{1, 2, 2, 3, 3, 3};
    // A single answer above the limit is taken whole as well. The limit holds for each load and
    // not for the list, so loadMore() can still ask with 250 rows present.
    QTest::newRow("one batch over the limit")
        << QStringList{"search word", "answer 250 4", "loadMore", "answer 3 -1"}
        << QList<S>{S::Searching, S::Paused, S::Searching, S::Complete} << QList<int>{0, 250, 250, 253}
        << QList<int>{1, 1, 2, 2};
    // An answer without hits still moves the search on; only the -1 ends it, here with no rows at
    // all.
    QTest::newRow("chapters without hits keep the load going")
        << QStringList{"search word", "answer 0 1", "answer 0 2", "answer 0 -1"}
        << QList<S>{S::Searching, S::Searching, S::Searching, S::Complete} << QList<int>{0, 0, 0, 0}
        << QList<int>{1, 2, 3, 3};
    // Exactly 100 hits are enough to pause. While a request is open, further calls of loadMore()
    // add none.
    QTest::newRow("loadMore while searching starts nothing")
        << QStringList{"search word", "loadMore", "loadMore", "answer 100 2", "loadMore", "loadMore"}
        << QList<S>{S::Searching, S::Searching, S::Searching, S::Paused, S::Searching, S::Searching}
        << QList<int>{0, 0, 0, 100, 100, 100} << QList<int>{1, 1, 1, 1, 2, 2};
    // The model gets three blanks. It keeps no query for them, so the state is Empty and not
    // Paused, and loadMore() has nothing to go on with.
    QTest::newRow("only spaces search nothing")
        << QStringList{"search    ", "loadMore"} << QList<S>{S::Empty, S::Empty} << QList<int>{0, 0}
        << QList<int>{0, 0};
    QTest::newRow("loadMore without a search") << QStringList{"loadMore"} << QList<S>{S::Empty} << QList<int>{0}
                                               << QList<int>{0};
    // Searching, Paused and Complete all lead back to Empty without rows, and clearing never makes
    // a request.
    QTest::newRow("clear from every state")
        << QStringList{"search a", "clear", "search b", "answer 100 1", "clear", "search c", "answer 1 -1", "clear"}
        << QList<S>{S::Searching, S::Empty, S::Searching, S::Paused, S::Empty, S::Searching, S::Complete, S::Empty}
        << QList<int>{0, 0, 0, 100, 0, 0, 1, 0} << QList<int>{1, 1, 2, 2, 2, 3, 3, 3};
    // The same phrase again is a new search: the 120 rows go away and a new request is made.
    QTest::newRow("search again starts over")
        << QStringList{"search word", "answer 120 5", "search word", "answer 5 -1"}
        << QList<S>{S::Searching, S::Paused, S::Searching, S::Complete} << QList<int>{0, 120, 0, 5}
        << QList<int>{1, 1, 2, 2};
}

void TestReaderSearch::stateTable()
{
    QFETCH(QStringList, steps);
    QFETCH(QList<State>, states);
    QFETCH(QList<int>, counts);
    QFETCH(QList<int>, requestCounts);

    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        // Splitting serves for the verb and the numbers only. A phrase is cut from the whole step
        // after "search ", because its blanks matter.
        const QStringList words = steps.at(i).split(QLatin1Char(' '));
        const QString &verb = words.front();
        if (verb == QLatin1String("search"))
            search.search(steps.at(i).mid(7));
        else if (verb == QLatin1String("answer"))
            search.answerLast(words.at(1).toInt(), words.at(2).toInt());
        else if (verb == QLatin1String("loadMore"))
            search.loadMore();
        else if (verb == QLatin1String("clear"))
            search.clear();
        else
            QFAIL("unknown step");
        const QByteArray where = QByteArray::number(i) + ": " + steps.at(i).toUtf8();
        QVERIFY2(stateOf(search) == states.at(i), where.constData());
        QVERIFY2(search.count() == counts.at(i), (where + " count " + QByteArray::number(search.count())).constData());
        QVERIFY2(search.rowCount() == counts.at(i), where.constData());
        QVERIFY2(search.requests.size() == requestCounts.at(i),
                 (where + " requests " + QByteArray::number(search.requests.size())).constData());
    }

    // Holds for every row of the table: a request asks for at least one hit, for no more than one
    // load, and never with an empty phrase. After 60 hits, for instance, the next request may
    // still ask for 40.
    for (const Request &r : std::as_const(search.requests)) {
        QVERIFY(r.limit > 0 && r.limit <= ReaderSearch::hitsPerLoad);
        QVERIFY(!r.query.isEmpty());
    }
}

void TestReaderSearch::newSearchDropsLateAnswers()
{
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    search.search(QStringLiteral("first"));
    search.search(QStringLiteral("Second"));
    QCOMPARE(search.requests.size(), 2);
    // The generation grows with each search, which is how a late answer is told from a current
    // one.
    QVERIFY(search.requests.at(1).generation > search.requests.at(0).generation);
    // The request carries the phrase in folded form, not as typed.
    QCOMPARE(search.requests.at(1).query, QStringLiteral("second"));
    QCOMPARE(search.requests.at(1).start, 0);
    QCOMPARE(search.requests.at(1).limit, 100);

    QSignalSpy inserted(&search, &QAbstractItemModel::rowsInserted);
    // If these were taken, seven rows would appear and the -1 would complete the search. The old
    // generation makes the model refuse the answer as a whole, rows and state alike.
    search.answer(0, 7, -1); // the first phrase's answer comes late
    QCOMPARE(search.count(), 0);
    QCOMPARE(inserted.count(), 0);
    QVERIFY(search.searching());
    QVERIFY(!search.complete());

    search.answer(1, 3, 2, 9);
    QCOMPARE(search.count(), 3);
    QCOMPARE(search.get(0).value("chapterIndex").toInt(), 9);
    // The load goes on from where the answer said, asking for the rest.
    QCOMPARE(search.requests.size(), 3);
    QCOMPARE(search.requests.at(2).start, 2);
    // The load wanted 100 hits and has 3, so 97 are left to ask for.
    QCOMPARE(search.requests.at(2).limit, 97);
    // A follow-up request belongs to the same search and so keeps its generation.
    QCOMPARE(search.requests.at(2).generation, search.requests.at(1).generation);
    // The first phrase's second late answer changes nothing either.
    search.answer(0, 50, 4);
    QCOMPARE(search.count(), 3);
    QCOMPARE(search.requests.size(), 3);
}

void TestReaderSearch::clearDropsLateAnswers()
{
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    search.search(QStringLiteral("word"));
    // Pauses the search, so that loadMore() opens a second request that is still unanswered when
    // clear() comes.
    search.answerLast(100, 3);
    QCOMPARE(stateOf(search), State::Paused);
    search.loadMore();
    // Earlier calls may have cancelled too, so only the difference shows what clear() does.
    const int cancelsBefore = search.cancels;
    search.clear();
    QCOMPARE(search.cancels, cancelsBefore + 1);
    // This source answers in spite of the cancel, so the model has to refuse the 20 hits by
    // itself.
    search.answerLast(20, -1);
    QCOMPARE(search.count(), 0);
    QCOMPARE(stateOf(search), State::Empty);
    QCOMPARE(search.requests.size(), 2);
}

void TestReaderSearch::answersWhileNotSearchingAreDropped()
{
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    search.search(QStringLiteral("word"));
    search.answerLast(100, 3);
    QCOMPARE(stateOf(search), State::Paused);
    // A second answer to the same request, same generation, while paused.
    search.answerLast(5, -1);
    // The generation matches here, so comparing it is not enough: the model also has to refuse
    // answers while it isn't searching. Otherwise the -1 would complete the search and the rest of
    // the book, from 3 on, would never be searched.
    QCOMPARE(search.count(), 100);
    QCOMPARE(stateOf(search), State::Paused);
    search.loadMore();
    // The start comes from the accepted answer; the refused one left no trace.
    QCOMPARE(search.requests.back().start, 3);
    search.answerLast(0, -1);
    QCOMPARE(stateOf(search), State::Complete);
    search.answerLast(5, -1);
    QCOMPARE(search.count(), 100);
}

void TestReaderSearch::signalsOnlyOnChange()
{
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    QStringList log;
    connect(&search, &ReaderSearch::queryChanged, &search, [&] { log << "query"; });
    // The listeners read the property during its signal, so the log also shows that the new value
    // is in place by then.
    connect(&search, &ReaderSearch::searchingChanged, &search,
            [&] { log << (search.searching() ? "searching" : "idle"); });
    connect(&search, &ReaderSearch::completeChanged, &search,
            [&] { log << (search.complete() ? "complete" : "incomplete"); });
    connect(&search, &ReaderSearch::countChanged, &search, [&] { log << QString::number(search.count()); });
    connect(&search, &QAbstractItemModel::modelReset, &search, [&] { log << "reset"; });

    search.search(QStringLiteral("word"));
    // Rows, count and completeness were already at their starting values, so they stay silent.
    QCOMPARE(log, QStringList({"searching", "query"}));
    log.clear();
    // No rows come and the search goes on, so no property changes, although a further request is
    // made.
    search.answerLast(0, 1);
    QCOMPARE(log, QStringList());
    search.answerLast(2, -1);
    QCOMPARE(log, QStringList({"2", "complete", "idle"}));
    log.clear();
    search.search(QStringLiteral("other"));
    // The old search is cleared first: the rows go, then the count, the query and the complete
    // flag. Only then does the new one start, which is why the query is announced twice.
    QCOMPARE(log, QStringList({"reset", "0", "query", "incomplete", "searching", "query"}));
    log.clear();
    // A blank phrase ends the running search and starts none. No rows had arrived yet, so neither
    // a reset nor a count is announced.
    search.search(QStringLiteral(" \t"));
    QCOMPARE(log, QStringList({"query", "idle"}));
}

void TestReaderSearch::clearOnEmptyModelIsQuiet()
{
    ScriptedSearch search;
    QSignalSpy count(&search, &ReaderSearch::countChanged);
    QSignalSpy query(&search, &ReaderSearch::queryChanged);
    QSignalSpy searching(&search, &ReaderSearch::searchingChanged);
    QSignalSpy complete(&search, &ReaderSearch::completeChanged);
    QSignalSpy reset(&search, &QAbstractItemModel::modelReset);
    const quint64 before = search.currentGeneration();
    search.clear();
    search.clear();
    // Each clear() moves the generation on even when there is nothing to clear, yet none of the
    // five signals is sent.
    QCOMPARE(search.currentGeneration(), before + 2);
    QCOMPARE(count.count() + query.count() + searching.count() + complete.count() + reset.count(), 0);
}

void TestReaderSearch::queryKeptAsTyped()
{
    ScriptedSearch search;
    search.search(QStringLiteral("  \u201CCaf\u00E9\u201D  Noir "));
    // The property returns the phrase untouched, with its blanks, capitals and accents. The
    // request gets plain quotes, folded letters, trimmed ends and single blanks between words.
    QCOMPARE(search.query(), QStringLiteral("  \u201CCaf\u00E9\u201D  Noir "));
    QCOMPARE(search.requests.back().query, QStringLiteral("\"cafe\" noir"));
}

void TestReaderSearch::nothingToSearchCompletesAtOnce()
{
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    // Has to be set before search(), since the answer comes from inside that call.
    search.noBook = true;
    search.search(QStringLiteral("word"));
    QCOMPARE(stateOf(search), State::Complete);
    QCOMPARE(search.count(), 0);
    QCOMPARE(search.query(), QStringLiteral("word"));
    QCOMPARE(search.requests.size(), 1);
}

void TestReaderSearch::listenerClearingMidAnswer()
{
    // A listener that clears the search when the first rows arrive: the
    // answer being taken must not go on to ask for more under the old phrase.
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    search.search(QStringLiteral("word"));
    // The clear changes the count as well and so calls this listener again; the check for rows
    // keeps it from clearing a second time from within the first.
    connect(&search, &ReaderSearch::countChanged, &search, [&search] {
        if (search.count() > 0)
            search.clear();
    });
    // Ten hits with next start 1 would normally bring a follow-up request. The listener clears the
    // search while this answer is still being taken, so the model has to look again after its
    // signals before it asks for more.
    search.answerLast(10, 1);
    QCOMPARE(stateOf(search), State::Empty);
    QCOMPARE(search.count(), 0);
    QCOMPARE(search.requests.size(), 1);
}

// The total: unknown while the book is not counted; a search done in its
// first load knows it at once and counts nothing; one that pauses counts the
// rest of the book from where it paused, a batch at a time, behind the loads
// the list asks for, and knows it at the count's end; a new search or a
// clear forgets it, and drops the old count's late answers.
void TestReaderSearch::totalCountedBehindTheLoads()
{
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    // Without this the count requests would not be recorded and answerCount() would have nothing
    // to answer.
    search.counts_ = true;
    QSignalSpy totals(&search, &ReaderSearch::totalChanged);

    search.search(QStringLiteral("word"));
    QCOMPARE(search.total(), -1);
    search.answerLast(30, -1);
    QCOMPARE(search.total(), 30);
    // The -1 came within the first load, so the 30 rows are already the total and no count is
    // needed.
    QVERIFY(search.counts.isEmpty());

    search.search(QStringLiteral("word"));
    QCOMPARE(search.total(), -1);
    search.answerLast(120, 4);
    QCOMPARE(stateOf(search), State::Paused);
    QCOMPARE(search.counts.size(), 1);
    // The count starts where the load paused, because the 120 hits before that point are known.
    QCOMPARE(search.counts.last().start, 4);
    QCOMPARE(search.total(), -1);
    search.answerCount(0, 50, 7);
    QCOMPARE(search.counts.size(), 2);
    QCOMPARE(search.counts.last().start, 7);
    // The list loads on meanwhile: its rows are not counted twice.
    search.loadMore();
    search.answerLast(100, 6);
    QCOMPARE(search.count(), 220);
    search.answerCount(1, 80, -1);
    // 120 rows at the pause plus 50 and 80 counted give 250. The 100 rows loaded in between lie in
    // the part that the count covers too, so adding to the current 220 rows would be wrong.
    QCOMPARE(search.total(), 250);
    QCOMPARE(stateOf(search), State::Paused);
    // The list's own end agrees with it.
    search.loadMore();
    search.answerLast(30, -1);
    QCOMPARE(search.count(), 250);
    QCOMPARE(search.total(), 250);

    // A new search forgets the total and the old count's answers.
    search.search(QStringLiteral("other"));
    QCOMPARE(search.total(), -1);
    search.answerLast(100, 2);
    // Marks the count request of "other", so that it can be answered after "third" has begun.
    const qsizetype counted = search.counts.size();
    search.search(QStringLiteral("third"));
    search.answerCount(counted - 1, 500, -1);
    QCOMPARE(search.total(), -1);
    search.clear();
    QCOMPARE(search.total(), -1);
    // At least the changes to 30, back to -1, to 250 and back to -1 must be announced; more
    // signals are allowed.
    QVERIFY(totals.count() >= 4);
}

void TestReaderSearch::rowsAndRoles()
{
    ScriptedSearch search;
    QAbstractItemModelTester tester(&search);
    search.search(QStringLiteral("word"));
    const Request r = search.requests.back();
    TextSearch::Hit hit{4, 10, 14, QStringLiteral("a <b>word</b> b"), {QRectF(1, 2, 3, 4), QRectF(5, 6, 7, 8)}};
    search.feed(r.generation, {hit}, -1);
    QCOMPARE(search.count(), 1);

    const QHash<int, QByteArray> names = search.roleNames();
    // The numbers are written out, starting at Qt::UserRole (256), so a change in the order of the
    // roles fails here.
    QCOMPARE(names.value(256), QByteArray("chapterIndex"));
    QCOMPARE(names.value(257), QByteArray("startOffset"));
    QCOMPARE(names.value(258), QByteArray("endOffset"));
    QCOMPARE(names.value(259), QByteArray("snippet"));
    QCOMPARE(names.value(260), QByteArray("rects"));
    QCOMPARE(names.size(), 5);

    const QModelIndex index = search.index(0);
    QCOMPARE(search.data(index, ReaderSearch::ChapterIndex).toInt(), 4);
    QCOMPARE(search.data(index, ReaderSearch::StartOffset).toInt(), 10);
    QCOMPARE(search.data(index, ReaderSearch::EndOffset).toInt(), 14);
    QCOMPARE(search.data(index, ReaderSearch::Snippet).toString(), hit.snippet);
    QCOMPARE(search.data(index, Qt::DisplayRole).toString(), hit.snippet);
    QCOMPARE(search.data(index, ReaderSearch::Rects).toList(),
             QVariantList({QRectF(1, 2, 3, 4), QRectF(5, 6, 7, 8)}));
    // This is 261, one past the last role.
    QVERIFY(!search.data(index, Qt::UserRole + 5).isValid());
    QVERIFY(!search.data(index, Qt::DecorationRole).isValid());
    // The model has one row, so index(1) is an invalid index and must give no data.
    QVERIFY(!search.data(search.index(1), ReaderSearch::Snippet).isValid());
    QCOMPARE(search.rowCount(index), 0);

    // An index of another model is refused.
    ScriptedSearch other;
    // Two hits make row 1 valid in the other model, while this one has only row 0.
    other.search(QStringLiteral("word"));
    other.feed(other.requests.back().generation, {hit, hit}, -1);
    QVERIFY(!search.data(other.index(1), ReaderSearch::Snippet).isValid());

    const QVariantMap row = search.get(0);
    // QVariantMap sorts its keys, hence the alphabetical order.
    QCOMPARE(row.keys(), QStringList({"chapterIndex", "endOffset", "rects", "snippet", "startOffset"}));
    QCOMPARE(row.value("startOffset").toInt(), 10);
    QCOMPARE(row.value("endOffset").toInt(), 14);
    QCOMPARE(row.value("snippet").toString(), hit.snippet);
    QCOMPARE(row.value("rects").toList().at(1).toRectF(), QRectF(5, 6, 7, 8));
    // Rows outside the list on either side give an empty map.
    QVERIFY(search.get(-1).isEmpty());
    QVERIFY(search.get(1).isEmpty());
}

void TestReaderSearch::qmlTypes()
{
    QQmlEngine engine;
    // Lets the engine find the module in the resources built into the program.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    {
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport PaperloomDesktop\nReaderSearch {}\n",
                          QUrl(QStringLiteral("qrc:/test/Base.qml")));
        // The base type can be named in QML but not created, and the error has to tell the reader
        // which types to use.
        QVERIFY(component.isError());
        QVERIFY2(component.errorString().contains(QLatin1String("A book's search is an EpubSearch or a PdfSearch")),
                 qPrintable(component.errorString()));
    }
    QQmlComponent component(&engine);
    // Although it can't be created, ReaderSearch still works as a property type for both kinds of
    // search and as the scope of the role names.
    component.setData("import QtQml\nimport PaperloomDesktop\n"
                      "QtObject {\n"
                      "  property ReaderSearch epub: EpubSearch {}\n"
                      "  property ReaderSearch pdf: PdfSearch { source: 'file:///nothing.pdf' }\n"
                      "  property int snippetRole: ReaderSearch.Snippet\n"
                      "  function run() { epub.search('word'); return [epub.complete, epub.count, epub.searching] }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/test/Kinds.qml")));
    // create() leaves the object to the caller. Declared after the engine and the component, the
    // pointer frees it before they are destroyed.
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QCOMPARE(probe->property("snippetRole").toInt(), 259);
    auto *pdf = qobject_cast<PdfSearch *>(probe->property("pdf").value<QObject *>());
    QVERIFY(pdf);
    QCOMPARE(pdf->source(), QUrl(QStringLiteral("file:///nothing.pdf")));
    // Without a book the EPUB search completes at once with no rows.
    QVariant result;
    // run() searches and reads the three values in one call, with no event loop in between, so the
    // search must have completed within search() itself.
    QVERIFY(QMetaObject::invokeMethod(probe.get(), "run", Q_RETURN_ARG(QVariant, result)));
    const QVariantList state = result.toList();
    QCOMPARE(state.size(), 3);
    QCOMPARE(state.at(0).toBool(), true);
    QCOMPARE(state.at(1).toInt(), 0);
    QCOMPARE(state.at(2).toBool(), false);
}

QTEST_MAIN(TestReaderSearch)
#include "tst_readersearch.moc"
