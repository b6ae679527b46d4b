// The time from inserting Moby-Dick's largest chapter into the reader page
// to the chapter's report that it is laid out (didLoadDocument), with the
// reader's scripts, style sheets and a chosen font, served by the book model
// through the book scheme; beside headless Chromium loading the same
// chapter, extracted from the book, bare, at the same window size (its time
// includes starting the browser). Runs on an X server (xvfb-run), as root
// with QTWEBENGINE_DISABLE_SANDBOX=1.

#include "readerpagehost.h"

#include "bookschemehandler.h"
#include "qzip/qzip.h"
#include "readerchromiumflags.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <QtWidgets/QApplication>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

namespace {

const int width = 1000;
const int height = 700;

QString mobyDick()
{
    return corpusFile(QStringLiteral("epub/moby-dick.epub"));
}

ReaderPageHost *host = nullptr;
int chapterIndex = -1;
QTemporaryDir *extracted = nullptr;
QString extractedChapter;

bool setUp()
{
    const QString book = mobyDick();
    if (book.isEmpty())
        return false;
    host = new ReaderPageHost(31);
    host->viewWidth = width;
    host->viewHeight = height;
    host->extraProperties = {{"--PLM__theme", "paperloom-theme-default"}, {"--PLM__fontFamily", "\"Lora\""}};
    if (!host->openBook(book) || !host->loadPage())
        return false;
    // The largest chapter, by its stored size in the book.
    Helpers::QZipReader zip(book);
    qint64 largest = 0;
    QString largestPath;
    for (const auto &info : zip.fileInfoList()) {
        if (info.path.endsWith(".xhtml") && info.size > largest
            && host->model()->spineIndexForChapterPath(info.path) >= 0) {
            largest = info.size;
            largestPath = info.path;
        }
    }
    chapterIndex = host->model()->spineIndexForChapterPath(largestPath);
    extracted = new QTemporaryDir;
    extractedChapter = extracted->filePath("chapter.xhtml");
    QFile file(extractedChapter);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(zip.fileData(largestPath));
    return chapterIndex >= 0;
}

void readerPage(benchmark::State &state)
{
    if (!host) {
        state.SkipWithError("moby-dick.epub or the reader page is missing");
        return;
    }
    for (auto _ : state) {
        host->removeChapter(chapterIndex);
        const int before = host->bridge()->count("didLoadDocument");
        QElapsedTimer timer;
        timer.start();
        host->run(QStringLiteral("loadChapterIndexAtBottomAndReturnHeight({frameName: '%1', chapterUrl: '%2'})")
                      .arg(ReaderPageHost::frameName(chapterIndex), host->chapterUrl(chapterIndex)));
        while (host->bridge()->count("didLoadDocument") == before && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (host->bridge()->count("didLoadDocument") == before) {
            state.SkipWithError("the chapter never reported itself laid out");
            return;
        }
        // The view's sizing, outside the time.
        QTest::qWait(50);
    }
}

void headlessChromium(benchmark::State &state)
{
    QString program = QStandardPaths::findExecutable("chromium");
    if (program.isEmpty() || extractedChapter.isEmpty()) {
        state.SkipWithError("chromium is not installed (apt-get install chromium)");
        return;
    }
    const QStringList arguments{"--headless", "--no-sandbox", "--disable-gpu",
                                QStringLiteral("--window-size=%1,%2").arg(width).arg(height), "--dump-dom",
                                QUrl::fromLocalFile(extractedChapter).toString()};
    runPeerTool(state, "chromium", arguments, "chromium is not installed");
}

} // namespace

int main(int argc, char **argv)
{
    BookSchemeHandler::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    // As the program does: as root the engine starts without its sandbox.
    turnOffWebEngineSandboxForSuperuser();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    if (!setUp()) {
        delete host;
        host = nullptr;
    }
    benchmark::RegisterBenchmark("readerpage/largest chapter to didLoadDocument", readerPage)
        ->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("chromium/headless load of the bare chapter", headlessChromium)
        ->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double ours = reporter.times.value("readerpage/largest chapter to didLoadDocument/iterations:10/manual_time");
    const double theirs = reporter.times.value("chromium/headless load of the bare chapter/iterations:5/real_time");
    printComparison("Moby-Dick's largest chapter laid out", ours, "headless chromium (with start-up)", theirs, "ms");
    delete host;
    delete extracted;
    return 0;
}
