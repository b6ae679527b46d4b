// Opens a book with EpubDataModel until dataReady, and serves every entry of
// it through requestData, on the largest sample EPUB and on a generated book
// of 2000 chapters; also every chapter's paragraphs alone through
// requestParagraphs, as read-aloud asks for a chapter not shown. bsdtar -xOf
// (libarchive) extracting every entry is the peer. Prints the times and the
// ratios.

#include "epubtestbooks.h"
#include "models/epubdatamodel.h"
#include "qzip/qzip.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QMap>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

QString largestSampleEpub()
{
    return largestCorpusEpub();
}

// The book lies inside tmp, so the caller has to keep tmp alive for as long as the path is used.
QString generatedBook(const QTemporaryDir &tmp)
{
    const QString path = tmp.filePath("2000-chapters.epub");
    Helpers::QZipWriter writer(path);
    writer.setCompressionPolicy(Helpers::QZipWriter::CompressAuto);
    // The EPUB container format wants mimetype as the first entry, so it is added before the map,
    // whose entries follow in key order.
    writer.addFile("mimetype", "application/epub+zip");
    const QMap<QString, QByteArray> entries = EpubTest::manyChaptersEntries();
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        writer.addFile(it.key(), it.value());
    // Closing writes the zip directory, without which a reader could not open the file.
    writer.close();
    return path;
}

// Directory entries are left out. The size of this list is also the number of answers
// serveEveryEntry waits for.
QStringList entriesOf(const QString &book)
{
    QStringList entries;
    Helpers::QZipReader reader(book);
    for (const auto &info : reader.fileInfoList())
        if (info.isFile)
            entries << info.path;
    return entries;
}

// A new model per iteration makes every run open the book from the start; its construction and
// destruction are timed too.
void dataReady(benchmark::State &state, const QString &book)
{
    for (auto _ : state) {
        EpubDataModel model;
        QEventLoop loop;
        QObject::connect(&model, &EpubDataModel::dataReady, &loop, &QEventLoop::quit);
        // Without this connection a book that fails to open would leave exec waiting.
        QObject::connect(&model, &EpubDataModel::error, &loop, &QEventLoop::quit);
        model.setSource(QUrl::fromLocalFile(book));
        loop.exec();
    }
}

// Listing the entries and opening the book happen before the timed loop, so the figure covers
// requests and answers alone.
void serveEveryEntry(benchmark::State &state, const QString &book)
{
    const QStringList entries = entriesOf(book);
    EpubDataModel model;
    {
        QEventLoop loop;
        QObject::connect(&model, &EpubDataModel::dataReady, &loop, &QEventLoop::quit);
        model.setSource(QUrl::fromLocalFile(book));
        loop.exec();
    }
    for (auto _ : state) {
        qsizetype answered = 0;
        QEventLoop loop;
        // Counts answers and quits on the last one: with 3 entries, the third chapterReady ends
        // the wait. This needs one signal per request, and the last of them must arrive while exec
        // runs, since a quit before exec has no effect.
        auto connection = QObject::connect(&model, &EpubDataModel::chapterReady, &loop, [&] {
            if (++answered == entries.size())
                loop.quit();
        });
        for (const QString &entry : entries)
            model.requestData(entry);
        loop.exec();
        // The lambda refers to this iteration's counter and loop, so it must not outlive them on
        // the longer-lived model.
        QObject::disconnect(connection);
    }
}

// Works like serveEveryEntry, with one model opened outside the timing, but waits for as many
// paragraphsReady signals as the model has chapters.
void paragraphsOfEveryChapter(benchmark::State &state, const QString &book)
{
    EpubDataModel model;
    {
        QEventLoop loop;
        QObject::connect(&model, &EpubDataModel::dataReady, &loop, &QEventLoop::quit);
        model.setSource(QUrl::fromLocalFile(book));
        loop.exec();
    }
    for (auto _ : state) {
        int answered = 0;
        QEventLoop loop;
        auto connection = QObject::connect(&model, &EpubDataModel::paragraphsReady, &loop, [&] {
            if (++answered == model.chaptersCount())
                loop.quit();
        });
        // Requests are queued up for the whole spine before the loop runs, so the time is that of
        // the batch and not of single round trips.
        for (int i = 0; i < model.chaptersCount(); ++i)
            model.requestParagraphs(model.chapterPathForSpineIndex(i));
        loop.exec();
        QObject::disconnect(connection);
    }
}

void bsdtar(benchmark::State &state, const QString &book)
{
    // With -O the entries go to standard output, so the peer's time includes no writing of
    // extracted files.
    runPeerTool(state, QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), book},
                "bsdtar is not installed (libarchive-tools)");
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString epub = largestSampleEpub();
    const QString generated = generatedBook(tmp);
    // The labels end up in the benchmark names and are used again to look up the times, so both
    // loops read this one list.
    const QList<QPair<QString, QString>> inputs = {{"largest-epub", epub}, {"2000-chapters", generated}};
    for (const auto &[label, path] : inputs) {
        // Without a sample EPUB the generated book is still measured; the report below then finds
        // no times under the sample's label and gets -1.
        if (path.isEmpty())
            continue;
        benchmark::RegisterBenchmark(("dataReady/" + label).toStdString().c_str(), dataReady, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("serveEveryEntry/" + label).toStdString().c_str(), serveEveryEntry, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("paragraphs/" + label).toStdString().c_str(), paragraphsOfEveryChapter, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("bsdtar/" + label).toStdString().c_str(), bsdtar, path)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nopening and serving a book (%s)\n", qPrintable(epub));
    for (const auto &[label, path] : inputs) {
        const double ready = reporter.times.value("dataReady/" + label, -1);
        const double serve = reporter.times.value("serveEveryEntry/" + label, -1);
        const double peer = reporter.times.value("bsdtar/" + label, -1);
        char opened[48];
        // A time of 12.345 gives " (dataReady after 12.345 ms)". A missing one is formatted as
        // -1.000 too, but the ready > 0 test below keeps it out of the line.
        std::snprintf(opened, sizeof opened, " (dataReady after %.3f ms)", ready);
        printComparison(label.toStdString() + ": every entry served" + (ready > 0 ? opened : ""), serve, "bsdtar",
                        peer, "ms");
        // The peer figure is again the extraction of the whole archive, the same number as in the
        // line before.
        printComparison(label.toStdString() + ": every chapter's paragraphs alone, for read-aloud",
                        reporter.times.value("paragraphs/" + label, -1), "bsdtar", peer, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
