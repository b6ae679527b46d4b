// The offline bookshelf over 1,000, 10,000 and 50,000 generated books: books
// matched per second by a smart query alone, and the time of one page of the
// local book search (smart query, text filter, sort, paging) over records read
// once, beside jq doing the same selection, sort and slice over the same
// records, and their ratio. The books are read once per load and every page
// of a search works over what was read, so the page is timed apart from the
// reading; reading the records (parsing their text and converting them for
// the search) is timed on its own and compared with the same jq run, which
// reads its text each time.

#include "models/localbooksearch.h"
#include "models/smartqueryfilter.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QString SmartQueryText = QStringLiteral("tags:fantasy and progress:>=50 and not shelves:*");
const QString TextQuery = QStringLiteral("book 1");

QJsonArray generatedBooks(int count)
{
    static const QStringList tags = {"fantasy", "history", "science fiction", "poetry", "travel"};
    QJsonArray books;
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        QJsonObject book{
            {"local_id", i + 1},
            {"remote_id", i % 7 == 0 ? -1 : i + 1000},
            {"title", QStringLiteral("Book %1 of the long shelf").arg(i)},
            {"summary", QStringLiteral("A summary with a few words about book %1.").arg(i)},
            {"authors", QJsonArray{QJsonObject{{"name", QStringLiteral("Author %1").arg(i % 300)}}}},
            {"tags", QJsonArray{tags.at(i % tags.size()), tags.at((i / 5) % tags.size())}},
            {"reading_position", QJsonObject{{"percentage", double(i % 101)}}},
            {"added_at", base.addSecs(qint64(i) * 3600).toString(Qt::ISODateWithMs)},
            {"metadata_version", 2},
        };
        if (i % 3 == 0)
            book.insert("bookshelves", QJsonArray{QJsonObject{{"id", 1 + i % 20}, {"name", "Shelf"}}});
        books.append(book);
    }
    return books;
}

const QJsonArray &booksFor(int count)
{
    static QMap<int, QJsonArray> cache;
    if (!cache.contains(count))
        cache.insert(count, generatedBooks(count));
    return cache[count];
}

QString booksFile(QTemporaryDir &dir, int count)
{
    const QString path = dir.filePath(QStringLiteral("books-%1.json").arg(count));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QJsonDocument(booksFor(count)).toJson(QJsonDocument::Compact));
    return path;
}

void matchedPerSecond(benchmark::State &state)
{
    const QJsonArray &books = booksFor(int(state.range(0)));
    const SmartQueryFilter filter(SmartQueryText, QDateTime::currentDateTimeUtc());
    std::int64_t matched = 0;
    std::int64_t tested = 0;
    for (auto _ : state) {
        for (const QJsonValue &book : books) {
            matched += filter.matches(book.toObject()) ? 1 : 0;
            ++tested;
        }
    }
    benchmark::DoNotOptimize(matched);
    state.counters["books_per_second"] = benchmark::Counter(double(tested), benchmark::Counter::kIsRate);
}

const QVariantMap &pageParameters()
{
    static const QVariantMap parameters{{"smart_query", SmartQueryText}, {"query", TextQuery},
                                        {"sort", "added_at-desc"}, {"per_page", 25}};
    return parameters;
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reading the books: their text parsed and every record converted for the
// search, as once per load.
void ourRead(benchmark::State &state, const QString &path)
{
    const QByteArray text = fileText(path);
    if (text.isEmpty()) {
        state.SkipWithError("cannot read the generated books");
        return;
    }
    qsizetype count = 0;
    for (auto _ : state) {
        const LocalBookRecords records = localBookRecords(QJsonDocument::fromJson(text).array());
        count = records.size();
    }
    state.counters["books"] = double(count);
}

// One page of the search over the records read once.
void ourPage(benchmark::State &state, const QString &path)
{
    const LocalBookRecords records = localBookRecords(QJsonDocument::fromJson(fileText(path)).array());
    if (records.isEmpty()) {
        state.SkipWithError("cannot read the generated books");
        return;
    }
    int total = 0;
    for (auto _ : state)
        total = localBooksPage(records, pageParameters(), 2).total;
    state.counters["matches"] = total;
}

void jqPage(benchmark::State &state, const QString &path)
{
    // The same selection: tag, progress, no shelf, text in the title, newest
    // first, the second page of 25.
    const QString filter = QStringLiteral(
        "[.[] | select((.tags | index(\"fantasy\")) and (.reading_position.percentage >= 50)"
        " and ((.bookshelves // []) | length == 0) and (.title | ascii_downcase | contains(\"book 1\")))]"
        " | sort_by(.added_at) | reverse | .[25:50] | length");
    runPeerTool(state, QStringLiteral("jq"), {filter, path}, "jq is not installed");
}
} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QList<int> sizes = {1000, 10000, 50000};
    benchmark::RegisterBenchmark("matched_per_second", matchedPerSecond)
        ->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
    for (int size : sizes) {
        const QString path = booksFile(dir, size);
        const std::string label = std::to_string(size);
        benchmark::RegisterBenchmark(("ours/localBooksPage/" + label).c_str(), ourPage, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ours/read/" + label).c_str(), ourRead, path)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jq/" + label).c_str(), jqPage, path)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\none page of the local book search (filter, sort, page) over records read once,"
                " and reading the records\n");
    for (int size : sizes) {
        const double ours = reporter.times.value(QStringLiteral("ours/localBooksPage/%1").arg(size), -1);
        const double read = reporter.times.value(QStringLiteral("ours/read/%1").arg(size), -1);
        const double peer = reporter.times.value(QStringLiteral("jq/%1").arg(size), -1);
        printComparison("one page of " + std::to_string(size) + " books", ours, "jq", peer, "ms");
        printComparison("reading " + std::to_string(size) + " books", read, "jq", peer, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
