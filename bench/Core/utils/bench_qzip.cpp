// Reads every entry of an archive through our zip reader and through
// bsdtar -xOf (libarchive), on the largest sample EPUB and on a generated
// archive of 2000 entries, and prints both times and their ratio.

#include "utils/qzip/qzip.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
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
    return largestCorpusEpub(QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/zip"));
}

// The content depends on the entry's index alone, so each run builds the same entries.
QString generatedArchive(const QTemporaryDir &tmp)
{
    const QString path = tmp.filePath("2000-entries.zip");
    Helpers::QZipWriter writer(path);
    writer.setCompressionPolicy(Helpers::QZipWriter::CompressAuto);
    for (int i = 0; i < 2000; ++i) {
        QByteArray text;
        // Entries grow from 20 lines to 99 and then start over: entry 0 has 20, entry 79 has 99,
        // entry 80 has 20 again.
        for (int line = 0; line < 20 + i % 80; ++line)
            text += QByteArray("entry ") + QByteArray::number(i) + " line " + QByteArray::number(line * 7919 % 10007)
                + '\n';
        // Entry 41 becomes chapter1/page00041.xhtml, so the names are unique and spread over 40
        // folders.
        writer.addFile(QString("chapter%1/page%2.xhtml").arg(i % 40).arg(i, 5, 10, QChar('0')), text);
    }
    // The archive has to be finished here, before either reader opens the path.
    writer.close();
    return path;
}

void ourReader(benchmark::State &state, const QString &archive)
{
    qint64 bytes = 0;
    for (auto _ : state) {
        // The reader is made anew in each iteration, so opening the archive and listing its
        // entries are timed too, as they are for a bsdtar process.
        Helpers::QZipReader reader(archive);
        for (const auto &info : reader.fileInfoList()) {
            if (!info.isFile)
                continue;
            const QByteArray data = reader.fileData(info.path);
            benchmark::DoNotOptimize(data.constData());
            bytes += data.size();
        }
    }
    // The sum runs over all iterations, which is what the library divides by the total time.
    state.SetBytesProcessed(bytes);
}

void bsdtar(benchmark::State &state, const QString &archive)
{
    runPeerTool(state, QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), archive},
                "bsdtar is not installed (libarchive-tools)");
}
} // namespace

int main(int argc, char **argv)
{
    // Deletes its folder when destroyed, so it has to outlive the runs that read the generated
    // archive.
    QTemporaryDir tmp;
    const QString epub = largestSampleEpub();
    const QString generated = generatedArchive(tmp);
    const QList<QPair<QString, QString>> inputs = {{"largest-epub", epub}, {"2000-entries", generated}};
    for (const auto &[label, path] : inputs) {
        // With no sample EPUB only the generated archive is registered.
        if (path.isEmpty())
            continue;
        benchmark::RegisterBenchmark(("ours/" + label).toStdString().c_str(), ourReader, path)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("bsdtar/" + label).toStdString().c_str(), bsdtar, path)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nreading every entry (%s)\n", qPrintable(epub));
    for (const auto &[label, path] : inputs) {
        // The key must equal the registered name, such as ours/2000-entries. A benchmark without a
        // recorded time gives -1.
        const double ours = reporter.times.value("ours/" + label, -1);
        const double peer = reporter.times.value("bsdtar/" + label, -1);
        printComparison("reading every entry of " + label.toStdString(), ours, "bsdtar", peer, "ms");
    }
    benchmark::Shutdown();
    return 0;
}
