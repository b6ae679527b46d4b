// Imports 100 books (EPUB, PDF, comic zip and RAR, from the sample books)
// through the book import as the program runs it (importBooks on a pool of
// three threads), and, as the floor, copies the same files with cp
// and hashes them with sha256sum; prints both times and their ratio. The
// import copies, hashes and reads every file and renders a cover for each,
// so it cannot beat the floor: the ratio says what the reading costs.
// Each PDF's structure is checked in a process apart from the program's; the
// import also says how many such processes its checks started.

#include "AppStorage/library/bookimport.h"
#include "AppStorage/pdf/pdfstore.h"
#include "leafworktesting.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThreadPool>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>

#include <unistd.h>

namespace {

constexpr int bookCount = 100;

QStringList sampleBooks()
{
    QStringList dirs{QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/zip"), QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/comic"),
                     QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/pdf"), SampleBooks::path(QStringLiteral("epub"))};
    QStringList books;
    for (const QString &dir : dirs) {
        const QFileInfoList files =
            QDir(dir).entryInfoList({"*.epub", "*.pdf", "*.cbz", "*.cbr"}, QDir::Files, QDir::Name);
        for (const QFileInfo &file : files) {
            // Only books the import takes: no broken or locked samples.
            if (!file.fileName().startsWith("empty") && !file.fileName().startsWith("not-a")
                && !file.fileName().startsWith("truncated") && !file.fileName().startsWith("encrypted")
                && !file.fileName().startsWith("repaired"))
                books << file.absoluteFilePath();
        }
    }
    return books;
}

// bookCount files, the samples in turn, each under a name of its own.
QStringList makeBooks(const QTemporaryDir &dir)
{
    const QStringList samples = sampleBooks();
    QStringList books;
    QDir().mkpath(dir.filePath("books"));
    for (int i = 0; i < bookCount && !samples.isEmpty(); ++i) {
        const QString sample = samples.at(i % samples.size());
        const QString path = dir.filePath(QStringLiteral("books/book-%1.%2")
                                              .arg(i, 3, 10, QLatin1Char('0'))
                                              .arg(QFileInfo(sample).suffix()));
        QFile::copy(sample, path);
        books << path;
    }
    return books;
}

// The import leaves each cover's flush to the disk running on Qt's global
// pool when it returns, as the program does. Those of a run end before the
// next timing starts, ours or the peer's: otherwise they ran inside it (and
// the removal of the last run's folder raced them).
void settle()
{
    QThreadPool::globalInstance()->waitForDone();
}

// The last run's files are removed, and what is waiting for the disk gets
// there, before a timing starts. The import flushes each copy to the disk;
// on ext4 that flush waits for the journal, which carried the removal of the
// last run's files and whatever the set-up and the floor's cp had left
// unwritten (the 100 books the set-up copies, 50 MB of the floor's copies):
// the set-up's writes were timed as the import's. cp never waits for the
// disk, so the floor starts from the same settled disk.
void removeSettled(const QString &path)
{
    QDir(path).removeRecursively();
    ::sync();
}

qint64 importAll(const QStringList &books)
{
    settle();
    removeSettled(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation));
    QList<QUrl> files;
    for (const QString &book : books)
        files << QUrl::fromLocalFile(book);
    // As the program imports: a pool of three threads, the results handed
    // back to this thread in order.
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    QObject context;
    int answered = 0;
    int imported = 0;
    QElapsedTimer timer;
    timer.start();
    BookImport::importBooks(&pool, &context, 1, files, [&](const BookImport::ImportedBook &book) {
        ++answered;
        imported += book.reason.isEmpty() ? 1 : 0;
    });
    while (answered < files.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 elapsed = timer.nsecsElapsed();
    if (imported != books.size())
        std::fprintf(stderr, "only %d of %lld books imported\n", imported, qlonglong(books.size()));
    return elapsed;
}

qint64 copyAndHash(const QStringList &books, const QTemporaryDir &dir)
{
    const QString target = dir.filePath("cp");
    settle();
    removeSettled(target);
    QDir().mkpath(target);
    QElapsedTimer timer;
    timer.start();
    QProcess::execute("cp", QStringList(books) << target);
    QProcess sha;
    sha.setStandardOutputFile(QProcess::nullDevice());
    sha.start("sha256sum", books);
    sha.waitForFinished(-1);
    return timer.nsecsElapsed();
}

QTemporaryDir *workDir = nullptr;
QStringList *workBooks = nullptr;

void BM_ImportBooks(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(importAll(*workBooks) / 1e9);
    state.SetLabel("ours: importBooks of 100 books");
}

void BM_CpAndSha256sum(benchmark::State &state)
{
    for (auto _ : state)
        state.SetIterationTime(copyAndHash(*workBooks, *workDir) / 1e9);
    state.SetLabel("floor: cp + sha256sum of the same files");
}

} // namespace

BENCHMARK(BM_ImportBooks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CpAndSha256sum)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    PdfStore::instance()->init();
    QTemporaryDir dir;
    QStringList books = makeBooks(dir);
    if (books.isEmpty()) {
        std::fprintf(stderr, "no sample books found\n");
        return 1;
    }
    workDir = &dir;
    workBooks = &books;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    qint64 bytes = 0;
    for (const QString &book : books)
        bytes += QFileInfo(book).size();
    importAll(books); // warm the caches alike for both
    Leafwork::Testing::resetStructureChecks();
    const qint64 ours = importAll(books);
    const quint64 checks = Leafwork::Testing::structureChecks();
    const quint64 processes = Leafwork::Testing::structureCheckProcesses();
    copyAndHash(books, dir);
    const qint64 floor = copyAndHash(books, dir);
    char what[96];
    std::snprintf(what, sizeof what, "importing %lld books (%.1f MB)", qlonglong(books.size()), bytes / 1e6);
    printComparison(what, ours / 1e6, "cp + sha256sum", floor / 1e6, "ms");
    std::printf("of it %llu PDF structure checks, %llu processes started for them (those started before answer on)\n", (unsigned long long)checks,
                (unsigned long long)processes);

    // The same by kind of book, to show where the time goes.
    for (const char *suffix : {"epub", "pdf", "cbz", "cbr"}) {
        QStringList kind;
        qint64 kindBytes = 0;
        for (const QString &book : books) {
            if (book.endsWith(QLatin1Char('.') + QLatin1String(suffix))) {
                kind << book;
                kindBytes += QFileInfo(book).size();
            }
        }
        if (kind.isEmpty())
            continue;
        importAll(kind);
        const qint64 kindOurs = importAll(kind);
        copyAndHash(kind, dir);
        const qint64 kindFloor = copyAndHash(kind, dir);
        std::snprintf(what, sizeof what, "of them the %lld %s files (%.1f MB)", qlonglong(kind.size()), suffix,
                      kindBytes / 1e6);
        printComparison(what, kindOurs / 1e6, "cp + sha256sum", kindFloor / 1e6, "ms");
    }

    QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).removeRecursively();
    PdfStore::instance()->shutdown();
    benchmark::Shutdown();
    return 0;
}
