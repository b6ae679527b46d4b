// The book lists' two hot paths beside jq doing the same work on the same
// JSON: refreshing one page in place over 1,000 and 5,000 shown books (1 %
// of them changed, 5 % moved), merged by remote id; and one changed book
// handed to the catalogue while 20 lists of 1,000 books are live, replaced
// in every list. jq reads its input from text on each run, so its figure
// includes parsing and start-up; ours starts from records in memory.

#include "models/bookcatalog.h"
#include "models/booksearchmodel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QJsonDocument>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

const QVariantMap SearchQuery{{"sort", "added_at-desc"}};

QJsonObject generatedBook(int i)
{
    const QDateTime base(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
    return QJsonObject{
        {"remote_id", i + 1},
        {"local_id", i + 100001},
        {"title", QStringLiteral("Book %1 of the long shelf").arg(i)},
        {"authors", QJsonArray{QJsonObject{{"name", QStringLiteral("Author %1").arg(i % 300)}}}},
        {"tags", QJsonArray{"fiction"}},
        {"added_at", base.addSecs(qint64(i) * 3600).toString(Qt::ISODateWithMs)},
        {"reading_position", QJsonObject{{"percentage", double(i % 101)}}},
    };
}

// The page as the service first gave it (newest first), and the same page
// later: every 100th book changed, every 20th swapped with its neighbour.
QJsonArray firstPage(int count)
{
    QJsonArray page;
    for (int i = count - 1; i >= 0; --i)
        page.append(generatedBook(i));
    return page;
}

QJsonArray laterPage(int count)
{
    QJsonArray page = firstPage(count);
    for (int i = 0; i < count; i += 100) {
        QJsonObject book = page.at(i).toObject();
        book.insert("summary", QStringLiteral("Changed %1").arg(i));
        page.replace(i, book);
    }
    for (int i = 10; i + 1 < count; i += 20) {
        const QJsonValue a = page.at(i);
        page.replace(i, page.at(i + 1));
        page.replace(i + 1, a);
    }
    return page;
}

void writeJson(const QString &path, const QJsonDocument &document)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(document.toJson(QJsonDocument::Compact));
}

void ourRefresh(benchmark::State &state, int count)
{
    const QJsonArray pages[2] = {firstPage(count), laterPage(count)};
    BookSearchModel model;
    model.setSearchQuery(SearchQuery);
    model.resetAndRequestBooks();
    model.addBooksPage(pages[0], 1, count, count, model.requestChainId());
    int which = 1;
    for (auto _ : state) {
        // Alternating between the two pages makes every run the same work.
        model.refreshBooks();
        model.addBooksPage(pages[which], 1, count, count, model.requestChainId());
        which = 1 - which;
    }
    state.counters["rows"] = model.rowCount();
}

void jqRefresh(benchmark::State &state, const QString &path)
{
    // [old rows, new page]: each answered book keeps the shown record when
    // equal, else takes the new one; rows no longer answered go.
    const QString filter = QStringLiteral(
        ". as [$old, $new] | ($old | map({key: (.remote_id | tostring), value: .}) | from_entries) as $shown"
        " | $new | map(. as $b | ($shown[($b.remote_id | tostring)]) as $o | if $o == $b then $o else $b end)"
        " | length");
    runPeerTool(state, QStringLiteral("jq"), {filter, path}, "jq is not installed");
}

void ourCatalogUpdate(benchmark::State &state)
{
    const int models = 20;
    const int count = 1000;
    const QJsonArray page = firstPage(count);
    std::vector<std::unique_ptr<BookSearchModel>> lists;
    for (int i = 0; i < models; ++i) {
        auto model = std::make_unique<BookSearchModel>();
        model->setSearchQuery(SearchQuery);
        model->resetAndRequestBooks();
        model->addBooksPage(page, 1, count, count, model->requestChainId());
        lists.push_back(std::move(model));
    }
    // A book in the middle of every list, its summary changed each time.
    QJsonObject book = page.at(count / 2).toObject();
    int edit = 0;
    for (auto _ : state) {
        book.insert("summary", QStringLiteral("Edit %1").arg(++edit));
        BookCatalog::instance()->updateBook(book);
    }
}

void jqCatalogUpdate(benchmark::State &state, const QString &path)
{
    // {book, lists}: the book replaces the record of its remote id in every
    // list.
    const QString filter = QStringLiteral(
        ".book as $b | .lists | map(map(if .remote_id == $b.remote_id then $b else . end)) | length");
    runPeerTool(state, QStringLiteral("jq"), {filter, path}, "jq is not installed");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The catalogue logs each book that no list shows; keep the table clean.
    QLoggingCategory::setFilterRules(QStringLiteral("paperloom.*.debug=false"));
    QTemporaryDir dir;
    const QList<int> sizes = {1000, 5000};
    for (int size : sizes) {
        const QString path = dir.filePath(QStringLiteral("refresh-%1.json").arg(size));
        writeJson(path, QJsonDocument(QJsonArray{firstPage(size), laterPage(size)}));
        const std::string label = std::to_string(size);
        benchmark::RegisterBenchmark(("ours/refreshBooks/" + label).c_str(), ourRefresh, size)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("jq/refreshBooks/" + label).c_str(), jqRefresh, path)
            ->Unit(benchmark::kMillisecond);
    }
    {
        QJsonArray lists;
        const QJsonArray page = firstPage(1000);
        for (int i = 0; i < 20; ++i)
            lists.append(page);
        QJsonObject book = page.at(500).toObject();
        book.insert("summary", "Edit");
        const QString path = dir.filePath(QStringLiteral("catalog.json"));
        writeJson(path, QJsonDocument(QJsonObject{{"book", book}, {"lists", lists}}));
        benchmark::RegisterBenchmark("ours/catalogUpdate/20x1000", ourCatalogUpdate)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("jq/catalogUpdate/20x1000", jqCatalogUpdate, path)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // A peer that did not run leaves no time: the line says so and why.
    const bool haveJq = !QStandardPaths::findExecutable(QStringLiteral("jq")).isEmpty();
    const auto line = [&](const QString &name, const char *what) {
        const double ours = reporter.times.value(QStringLiteral("ours/") + name, -1);
        const double peer = reporter.times.value(QStringLiteral("jq/") + name, -1);
        printComparison(what, ours, haveJq ? "jq" : "jq (not installed)", peer, "ms");
    };
    std::printf("\n");
    line(QStringLiteral("refreshBooks/1000"), "refreshBooks, 1,000 rows");
    line(QStringLiteral("refreshBooks/5000"), "refreshBooks, 5,000 rows");
    line(QStringLiteral("catalogUpdate/20x1000"), "updateBook, 20 lists of 1,000");
    benchmark::Shutdown();
    return 0;
}
