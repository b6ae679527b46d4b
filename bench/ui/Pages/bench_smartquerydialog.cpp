// The smart-query dialog's queries over a library of realistic size: 50,000
// generated books stored through DataStore in an encrypted database. For each
// query the dialog can print (a multiselect list, a text value, a relative
// date, a negation, and one grouped by authors) it times one page of 30
// (searchLocalBooks, from the call to its answer) and the groups
// (requestLocalGroups) beside jq running the same filter, sort and slice, or
// grouping, over the same records exported as JSON. Before timing, both must
// give the same ids, groups and counts. Apart from that, the dialog's work on
// every keystroke (errors, parseFilters, printFilters) on each query and on a
// 2000-character one.

#include "AppStorage/database/databasebackend.h"
#include "AppStorage/datastore.h"
#include "models/smartqueries.h"
#include "models/smartquery.h"

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <cstdio>
#include <future>

namespace {

// Turns the store's asynchronous requests into calls that wait, so that a benchmark can time them
// from request to answer. Library opens and fills the database; main then exports the store's own
// search answer as JSON, which gives jq exactly the records the search sees. Each query runs once
// on both sides, and only those whose answers agree are registered. The report finds the times
// again by benchmark name, so the names used at registration and in the final lookups have to
// change together.
constexpr int BookCount = 50000;
// The UPDATE in Library::fill has this number written into its SQL, so the two must stay equal.
constexpr int UserId = 1;
// Used by the store's request and by jq's slice alike; both must cut at the same length for their
// ids to compare equal.
constexpr int PerPage = 30;
const QByteArray Key(32, '\x37');

// The label also names the benchmarks and marks the queries that agree, so it has to be unique.
struct DialogQuery
{
    std::string label;
    QString text;     // as the dialog prints it
    QString jqSelect; // the same condition for jq, over one book
    QString groupBy;  // empty: not grouped
};

// The jq condition of a relative date is filled in from the query's own
// resolved range, so both sides compare against the same moment.
QList<DialogQuery> dialogQueries()
{
    // The jq conditions put an empty list in place of a missing field, since not every book has
    // shelves. The text value is matched as a run of whole words: "Author 12" becomes author, 12
    // and is found in "Author 12" but not in "Author 120". RANGE is only a marker, which main
    // replaces with the result of rangeSelect.
    return {
        {"multiselect list", QStringLiteral("tags:(fantasy, history)"),
         QStringLiteral("((.tags // []) | any(. == \"fantasy\" or . == \"history\"))"), {}},
        {"text value", QStringLiteral("authors:\"Author 12\""),
         QStringLiteral("((.authors // []) | any(.name | ascii_downcase | split(\" \") | index([\"author\", \"12\"])"
                        " != null))"),
         {}},
        {"relative date", QStringLiteral("added:>\"3 months ago\""), QStringLiteral("RANGE"), {}},
        {"negation", QStringLiteral("not shelves:*"),
         QStringLiteral("(((.bookshelves // []) | map(select(.smart != true)) | length) == 0)"), {}},
        {"grouped by authors", QStringLiteral("tags:poetry"),
         QStringLiteral("((.tags // []) | any(. == \"poetry\"))"), QStringLiteral("authors")},
    };
}

// A book as the service sends it, added every 15 minutes going back from now,
// so that relative dates split the library.
QJsonObject generatedBook(int i, const QDateTime &now)
{
    // The first tag changes with every book and the second with every fifth, so 25 books go
    // through all pairs. Book 7 gets "science fiction" and "history"; book 6 gets "history" twice.
    // A given tag is on 9 of 25 books, so 18,000 of the 50,000 have "poetry".
    static const QStringList tags = {"fantasy", "history", "science fiction", "poetry", "travel"};
    // No two books share an added_at, so newest first has a single right order and both sides can
    // be compared id by id. The time is written with a literal Z, so now has to be in UTC. With
    // 50,000 books the oldest lies about 520 days back.
    QJsonObject book{
        {"id", i + 1},
        {"title", QStringLiteral("Book %1 of the long shelf").arg(i)},
        {"summary", QStringLiteral("A summary with a few words about book %1.").arg(i)},
        {"authors", QJsonArray{QJsonObject{{"id", i % 300}, {"name", QStringLiteral("Author %1").arg(i % 300)}}}},
        {"tags", QJsonArray{tags.at(i % tags.size()), tags.at((i / 5) % tags.size())}},
        {"added_at", now.addSecs(-qint64(i) * 900).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000Z"))},
        {"type", "book"},
        {"updated_at", "2024-05-01T10:00:00.000Z"},
        {"metadata_version", 2},
    };
    // The other books get no bookshelves field at all, which is what the negation query looks for:
    // 33,333 of 50,000.
    if (i % 3 == 0)
        book.insert("bookshelves", QJsonArray{QJsonObject{{"id", 1 + i % 20}, {"name", "Shelf"}}});
    return book;
}

// The condition node of a one-condition query's tree.
QJsonObject conditionNode(const QJsonObject &node)
{
    // Searches depth first and returns the first node with a "typed" member, or an empty object if
    // there is none. With several conditions the later ones would be ignored.
    if (node.contains(QLatin1String("typed")))
        return node;
    for (const QString &key : {QStringLiteral("tree"), QStringLiteral("child"), QStringLiteral("root")}) {
        if (node.value(key).isObject()) {
            const QJsonObject found = conditionNode(node.value(key).toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray()) {
        const QJsonObject found = conditionNode(child.toObject());
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The jq test of a relative date: the range the query resolves to now.
QString rangeSelect(const QString &query)
{
    // The result is a jq condition with the start included and the end excluded; a bound that is
    // missing or can't be read adds no test.
    const QJsonObject range =
        conditionNode(SmartQuery::smartQueryTree(query, QDateTime::currentDateTimeUtc())).value("typed").toObject().value("range")
            .toObject();
    QStringList tests;
    const auto seconds = [](const QJsonValue &value) {
        const QDateTime t = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        // The text names no zone, so it is parsed as local time; the same date and clock time are
        // then taken as UTC. Otherwise a machine two hours ahead of UTC would shift the bound by
        // two hours.
        return t.isValid() ? QString::number(QDateTime(t.date(), t.time(), Qt::UTC).toSecsSinceEpoch()) : QString();
    };
    const QString start = seconds(range.value("start"));
    const QString end = seconds(range.value("end"));
    // jq's fromdateiso8601 takes whole seconds only, so the fraction is cut first:
    // 2024-05-01T10:00:00.000Z becomes 2024-05-01T10:00:00Z, which is 1714557600.
    const QString date = QStringLiteral("(.added_at | sub(\"\\\\.[0-9]+Z$\"; \"Z\") | fromdateiso8601)");
    if (!start.isEmpty())
        tests << date + QStringLiteral(" >= ") + start;
    if (!end.isEmpty())
        tests << date + QStringLiteral(" < ") + end;
    // Without any bound the condition selects no book, so an unresolved date can't pass for one
    // that matches the whole library.
    return tests.isEmpty() ? QStringLiteral("false") : QStringLiteral("(") + tests.join(" and ") + ")";
}

QString jqPageFilter(const QString &select)
{
    // The timestamps share one format, so sorting them as text sorts them by time. The condition
    // is put in before the page size, so it must not contain a marker such as %1 itself: the
    // second arg would fill that one.
    return QStringLiteral("[.[] | select(%1)] | sort_by(.added_at) | reverse | .[0:%2] | map(.local_id)")
        .arg(select)
        .arg(PerPage);
}

QString jqGroupsFilter(const QString &select)
{
    // Every author of a selected book gives one name, and the length of a group is its count. The
    // objects are compared whole with the store's, so the member names key and count matter. The
    // poetry query gives 108 of the 300 authors, well under the cut at 500.
    return QStringLiteral("[.[] | select(%1) | (.authors // [])[].name] | group_by(.)"
                          " | map({key: .[0], count: length}) | sort_by(.key) | .[0:500]")
        .arg(select);
}

QVariantMap pageParameters(const DialogQuery &q)
{
    return {{"smart_query", q.text}, {"sort", "added_at-desc"}, {"per_page", PerPage}};
}

QVariantMap groupParameters(const DialogQuery &q)
{
    return {{"smart_query", q.text}, {"group_by", q.groupBy}};
}

// Handles one request at a time: page and groups share the id counter and the answered flag, and
// each runs the event loop until the answer with its own id arrives.
class Library
{
public:
    bool open(const QString &dir)
    {
        // Opening an encrypted database needs its key, so the source is set before openDatabase.
        DataBase::setKeySource({[] { return std::optional<QByteArray>(Key); },
                                [] { return std::optional<QByteArray>(Key); }, [] { return QByteArray(); }});
        store->openDatabase(dir);
        if (!runUntil([this] { return store->ready(); }))
            return false;
        // The handlers stay connected for all later requests and drop answers with another id.
        // They hold this object's address while their context is the store, so the Library must
        // live as long as answers can arrive.
        QObject::connect(store, &DataStore::localBooksFound, store,
                         [this](QJsonArray books, int, int, int, qlonglong id) {
                             if (id == waitingFor) {
                                 answerBooks = books;
                                 answered = true;
                             }
                         });
        QObject::connect(store, &DataStore::localGroupsFound, store, [this](QJsonArray groups, qlonglong id) {
            if (id == waitingFor) {
                answerGroups = groups;
                answered = true;
            }
        });
        return true;
    }

    // Stores the generated books as pages of the service's answers, then gives
    // each a file here, as a download would.
    bool fill(int count)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        int pages = 0;
        int stored = 0;
        QObject::connect(store, &DataStore::booksFromSearchReady, store, [&stored] { ++stored; });
        // 50,000 books make 50 pages, numbered from 1; qMin shortens the last one when the count
        // is no multiple of 1000.
        for (int first = 0; first < count; first += 1000) {
            QJsonArray page;
            for (int i = first; i < qMin(count, first + 1000); ++i)
                page.append(generatedBook(i, now));
            store->storeBooksFromSearch(page, UserId, ++pages);
        }
        // Every page must be reported stored before the UPDATE below, which changes only the rows
        // that exist when it runs.
        if (!runUntil([&] { return stored == pages; }))
            return false;
        std::promise<bool> done;
        // A Qt SQL connection may be used only on the thread that made it, so the statement is
        // handed to the database thread. The wait on the future also keeps the promise alive until
        // that thread has set it.
        store->databaseThread()->call([&done](DataBase *db) {
            QSqlQuery query(db->connection());
            done.set_value(query.exec(QStringLiteral(
                "UPDATE books SET path = 'books/' || local_id || '.epub' WHERE user_id = 1;")));
        });
        return done.get_future().get();
    }

    QJsonArray page(const QVariantMap &parameters, int pageNumber = 1)
    {
        // Cleared before the request goes out, or the flag left by the previous answer would end
        // the wait at once.
        answered = false;
        waitingFor = ++lastId;
        store->searchLocalBooks(UserId, parameters, pageNumber, waitingFor);
        runUntil([this] { return answered; });
        return answerBooks;
    }

    QJsonArray groups(const QVariantMap &parameters)
    {
        answered = false;
        // The counter goes on from the page requests, so an answer to one of those never has the
        // id awaited here.
        waitingFor = ++lastId;
        store->requestLocalGroups(UserId, parameters, waitingFor);
        runUntil([this] { return answered; });
        return answerGroups;
    }

    // The shared instance, not owned here. It is first asked for when main creates its Library,
    // after the application object and test mode are set up.
    DataStore *store = DataStore::instance();

private:
    qlonglong lastId = 0;
    // Ids start at 1, so -1 matches no request made here.
    qlonglong waitingFor = -1;
    bool answered = false;
    QJsonArray answerBooks;
    QJsonArray answerGroups;
};

Library *library = nullptr;
QString exportPath;

// Empty output stands for a missing jq, a failed start or an exit code other than 0; main takes it
// as no agreement.
QByteArray runJq(const QString &filter)
{
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty())
        return {};
    QProcess p;
    // The arguments go to jq without a shell, so the filter's quotes and bars need no escaping. -c
    // prints the result on one line.
    p.start(jq, {QStringLiteral("-c"), filter, exportPath});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed();
}

// Keeps the order of the books, so the comparison with jq covers the sorting as well as the
// selection.
QJsonArray idsOf(const QJsonArray &books)
{
    QJsonArray ids;
    for (const QJsonValue &book : books)
        ids.append(book.toObject().value("local_id"));
    return ids;
}

void ourPage(benchmark::State &state, const DialogQuery &q)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(library->page(pageParameters(q)));
}

void ourGroups(benchmark::State &state, const DialogQuery &q)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(library->groups(groupParameters(q)));
}

void keystroke(benchmark::State &state, const QString &query)
{
    SmartQueries queries;
    for (auto _ : state) {
        benchmark::DoNotOptimize(queries.errors(query));
        // The parsed filters are what printFilters takes, so one iteration covers the way from
        // text to filters and back.
        const QJsonObject filters = queries.parseFilters(query);
        benchmark::DoNotOptimize(queries.printFilters(filters.value("filters").toArray()));
    }
}

// A long query of the kind a user might paste: the dialog's queries over and
// over, joined by "or", cut to 2000 characters at a whole condition.
QString longQuery()
{
    QStringList parts;
    QString text;
    for (int i = 0; text.size() < 2000; ++i) {
        parts << QStringLiteral("tags:(fantasy, history) or authors:\"Author %1\"").arg(i);
        // The longer text is measured before it is accepted, so the result never ends inside a
        // condition. Here 40 parts give 1986 characters, and one more would make 2036.
        const QString next = parts.join(QStringLiteral(" or "));
        if (next.size() > 2000)
            break;
        text = next;
    }
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Sends the standard writable locations to test folders. It comes before the Library, whose
    // creation first asks for the store.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir dir;
    Library lib;
    library = &lib;
    std::printf("storing %d generated books into the encrypted database...\n", BookCount);
    std::fflush(stdout);
    if (!lib.open(dir.path()) || !lib.fill(BookCount)) {
        std::fprintf(stderr, "could not store the generated books\n");
        return 1;
    }

    // The records as the search sees them, for jq.
    exportPath = dir.filePath(QStringLiteral("books.json"));
    {
        // With no smart_query the search returns the whole library, here as a single page. The
        // size check stops the run if the answer was cut short, as jq would then work on fewer
        // books.
        const QJsonArray all = lib.page({{"sort", "added_at-desc"}, {"per_page", BookCount}});
        if (all.size() != BookCount) {
            std::fprintf(stderr, "the search gives %lld books, not %d\n", qlonglong(all.size()), BookCount);
            return 1;
        }
        // The file is closed at the end of this block, so its content is fully written before jq
        // first reads it.
        QFile file(exportPath);
        if (!file.open(QIODevice::WriteOnly)
            || file.write(QJsonDocument(all).toJson(QJsonDocument::Compact)) <= 0)
            return 1;
    }

    QList<DialogQuery> queries = dialogQueries();
    QStringList agreeing;
    for (DialogQuery &q : queries) {
        // The loop changes the query in place, so the benchmarks registered later use the same
        // resolved range as this check.
        if (q.jqSelect == QLatin1String("RANGE"))
            q.jqSelect = rangeSelect(q.text);
        // Both sides must give the same answer before their times mean anything.
        const QJsonArray ours = idsOf(lib.page(pageParameters(q)));
        const QByteArray theirs = runJq(jqPageFilter(q.jqSelect));
        // Empty output parses to an empty array, which would equal an empty answer from the store;
        // it is ruled out first.
        bool same = !theirs.isEmpty() && QJsonDocument::fromJson(theirs).array() == ours;
        if (same && !q.groupBy.isEmpty())
            same = QJsonDocument::fromJson(runJq(jqGroupsFilter(q.jqSelect))).array() == lib.groups(groupParameters(q));
        std::printf("%-20s %s: %s\n", q.label.c_str(), qPrintable(q.text),
                    theirs.isEmpty() ? "jq missing or failed"
                    : same           ? "same ids and groups as jq"
                                     : "DIFFERENT from jq");
        if (same)
            agreeing << QString::fromStdString(q.label);
    }
    std::fflush(stdout);

    for (const DialogQuery &q : std::as_const(queries)) {
        if (!agreeing.contains(QString::fromStdString(q.label)))
            continue;
        const std::string name = q.label;
        // The store's work runs on its own thread, which this thread's CPU time would miss, so
        // elapsed time is measured. UseRealTime also adds "/real_time" to the name, as the lookups
        // below expect.
        benchmark::RegisterBenchmark(("ours/page/" + name).c_str(), ourPage, q)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("jq/page/" + name).c_str(),
                                     [filter = jqPageFilter(q.jqSelect)](benchmark::State &state) {
                                         runPeerTool(state, QStringLiteral("jq"), {filter, exportPath},
                                                     "jq is not installed");
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        if (!q.groupBy.isEmpty()) {
            benchmark::RegisterBenchmark(("ours/groups/" + name).c_str(), ourGroups, q)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("jq/groups/" + name).c_str(),
                                         [filter = jqGroupsFilter(q.jqSelect)](benchmark::State &state) {
                                             runPeerTool(state, QStringLiteral("jq"), {filter, exportPath},
                                                         "jq is not installed");
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        // This work runs on the calling thread, so CPU time serves and the name gets no suffix.
        benchmark::RegisterBenchmark(("keystroke/" + name).c_str(), keystroke, q.text)
            ->Unit(benchmark::kMicrosecond);
    }
    const QString longText = longQuery();
    benchmark::RegisterBenchmark("keystroke/2000 characters", keystroke, longText)->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nthe smart-query dialog's queries over %d books in the encrypted database"
                " (goal: under 100 ms a page)\n", BookCount);
    for (const DialogQuery &q : std::as_const(queries)) {
        const QString label = QString::fromStdString(q.label);
        if (!agreeing.contains(label)) {
            std::printf("ratio: page of 30, %s: not compared (the answers differ or jq is missing)\n",
                        q.label.c_str());
            continue;
        }
        // A benchmark that did not run, for instance because of a filter, has no time under its
        // name and is passed on as -1.
        printComparison("page of 30, " + q.label, reporter.times.value("ours/page/" + label + "/real_time", -1), "jq",
                        reporter.times.value("jq/page/" + label + "/real_time", -1), "ms");
        if (!q.groupBy.isEmpty())
            printComparison("groups, " + q.label, reporter.times.value("ours/groups/" + label + "/real_time", -1), "jq",
                            reporter.times.value("jq/groups/" + label + "/real_time", -1), "ms");
        std::printf("keystroke (errors, parseFilters, printFilters), %s: %.1f us\n", q.label.c_str(),
                    reporter.times.value("keystroke/" + label, -1));
    }
    std::printf("keystroke (errors, parseFilters, printFilters), %lld characters: %.1f us\n",
                qlonglong(longText.size()), reporter.times.value("keystroke/2000 characters", -1));
    benchmark::Shutdown();
    // The store's thread ends before the application's statics go.
    DataStore::instance()->databaseThread()->stopThread();
    return 0;
}
