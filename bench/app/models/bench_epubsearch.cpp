// Searches the whole of a sample book with EpubSearch (search, then loadMore
// at every pause until complete), cold (a new search object, so every
// chapter is read and extracted) and warm (the chapter cache of the same
// object), and the time to the first rows; beside it, the peer: unzip -p of
// every XHTML entry piped into grep -i -c (rg when ripgrep is installed).
// The peer counts lines, so the two counts differ.

#include "models/epubdatamodel.h"
#include "models/epubsearch.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QSignalSpy>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

QString corpusBook()
{
    return corpusFile(QStringLiteral("epub/moby-dick.epub"));
}

EpubDataModel *openBook()
{
    static EpubDataModel *model = nullptr;
    if (!model) {
        model = new EpubDataModel;
        QSignalSpy ready(model, &EpubDataModel::dataReady);
        model->setSource(QUrl::fromLocalFile(corpusBook()));
        ready.wait(60000);
    }
    return model;
}

// Runs the whole book; returns the rows, and the time to the first rows.
int searchWholeBook(EpubSearch &search, const QString &word, qint64 *firstRowsNs = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    search.search(word);
    bool first = false;
    while (!search.complete()) {
        if (!first && search.count() > 0) {
            first = true;
            if (firstRowsNs)
                *firstRowsNs = timer.nsecsElapsed();
        }
        if (!search.searching())
            search.loadMore();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return search.count();
}

QMap<QString, int> rows;

void BM_Cold(benchmark::State &state, const char *word)
{
    EpubDataModel *book = openBook();
    qint64 firstNs = 0;
    for (auto _ : state) {
        EpubSearch search;
        search.setBook(book);
        rows[word] = searchWholeBook(search, QString::fromLatin1(word), &firstNs);
    }
    state.counters["first_rows_ms"] = double(firstNs) / 1e6;
    state.counters["rows"] = rows[word];
}

void BM_Warm(benchmark::State &state, const char *word)
{
    EpubSearch search;
    search.setBook(openBook());
    searchWholeBook(search, QString::fromLatin1(word));
    qint64 firstNs = 0;
    for (auto _ : state)
        rows[word] = searchWholeBook(search, QString::fromLatin1(word), &firstNs);
    state.counters["first_rows_ms"] = double(firstNs) / 1e6;
}

QMap<QString, int> peerCounts;

void BM_Peer(benchmark::State &state, const char *word)
{
    const bool rg = !QStandardPaths::findExecutable("rg").isEmpty();
    const QString command = QStringLiteral("unzip -p '%1' '*.xhtml' | %2 -i -c %3")
                                .arg(corpusBook(), rg ? QStringLiteral("rg") : QStringLiteral("grep"),
                                     QString::fromLatin1(word));
    if (QStandardPaths::findExecutable("unzip").isEmpty()) {
        state.SkipWithError("unzip is not installed");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        p.start("sh", {"-c", command});
        p.waitForFinished(-1);
        peerCounts[word] = p.readAllStandardOutput().trimmed().toInt();
    }
    state.counters["lines"] = peerCounts[word];
}

} // namespace

BENCHMARK_CAPTURE(BM_Cold, ambergris, "ambergris")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Warm, ambergris, "ambergris")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Peer, ambergris, "ambergris")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Cold, whale, "whale")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_Warm, whale, "whale")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Peer, whale, "whale")->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (corpusBook().isEmpty()) {
        std::printf("moby-dick.epub is not among the sample books; nothing to measure\n");
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string peerName = QStandardPaths::findExecutable("rg").isEmpty() ? "unzip -p | grep -i -c"
                                                                                : "unzip -p | rg -i -c";
    for (const char *word : {"ambergris", "whale"}) {
        const QString w = QString::fromLatin1(word);
        const double peer = reporter.times.value("BM_Peer/" + w + "/iterations:5");
        for (const char *kind : {"Cold", "Warm"}) {
            const QString name = QStringLiteral("BM_%1/%2/iterations:%3").arg(kind, w).arg(kind[0] == 'C' ? 3 : 5);
            // The peer counts lines holding the word, EpubSearch every
            // occurrence, so the two counts differ.
            const std::string what = std::string("whole book, ") + (kind[0] == 'C' ? "cold" : "warm") + ", \""
                + word + "\" (" + std::to_string(rows.value(w)) + " rows; the peer " + std::to_string(peerCounts.value(w))
                + " lines)";
            printComparison(what, reporter.times.value(name), peerName, peer, "ms");
        }
    }
    return 0;
}
