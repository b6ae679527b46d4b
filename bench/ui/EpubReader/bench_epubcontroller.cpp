// One trivial script at a time through the EPUB controller's job queue, into
// the reader page's main frame and into a chapter's frame (Moby-Dick's first
// chapter with text, loaded through the book scheme), beside the web
// engine's bare runJavaScript round trip on the same page. Each figure is the
// median and the 95th percentile of 1000 jobs. Runs on an X server
// (xvfb-run), as root with QTWEBENGINE_DISABLE_SANDBOX=1.

#include "pageviewitem.h"
#include "readerpagehost.h"

#include "bookschemehandler.h"
#include "epubcontroller.h"
#include "readerchromiumflags.h"

#include <QtCore/QElapsedTimer>
#include <QtQml/QQmlEngine>
#include <QtTest/QtTest>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <QtWidgets/QApplication>

#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

// Posts one script at a time and runs the event loop until its answer is back, so a figure is a
// whole round trip and holds no wait behind earlier jobs of the benchmark. setUp fills the shared
// pointers and sets controller last, which the queue benchmarks check before they start. Each
// benchmark appends its times in milliseconds to samples under its own key, and main takes the
// percentiles from there after the run.
const int jobs = 1000;
ReaderPageHost *host = nullptr;
QQmlEngine *engine = nullptr;
PageViewItem *viewItem = nullptr;
EpubController *controller = nullptr;
int chapterIndex = -1;
QHash<QString, std::vector<double>> samples;

bool setUp()
{
    const QString book = corpusFile(QStringLiteral("epub/moby-dick.epub"));
    if (book.isEmpty())
        return false;
    host = new ReaderPageHost(41);
    if (!host->openBook(book) || !host->loadPage())
        return false;
    chapterIndex = 2;
    if (!host->loadChapter(chapterIndex))
        return false;
    engine = new QQmlEngine;
    viewItem = new PageViewItem(host, engine);
    // An object without a parent that newQObject wraps would otherwise belong to the garbage
    // collector, while main deletes this one itself. The wrapping ties the item to this engine, so
    // that qjsEngine() finds the engine from it.
    QJSEngine::setObjectOwnership(viewItem, QJSEngine::CppOwnership);
    engine->newQObject(viewItem);
    controller = new EpubController;
    controller->setMainWebView(viewItem);
    controller->setJobQueueEnabled(true);
    return true;
}

// Sorts its own copy, so the caller's samples keep the order they were taken in.
double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest index instead of interpolating. With 1000 values, 0.95 gives 949.05 +
    // 0.5, cut to index 949, and 0.5 gives 499.5 + 0.5, index 500.
    const size_t at = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values.at(at);
}

void throughQueue(benchmark::State &state, const QString &frame, const char *key)
{
    if (!controller) {
        state.SkipWithError("moby-dick.epub or the reader page is missing");
        return;
    }
    // The reference stays valid through the loop because nothing is inserted into samples while it
    // runs; an insertion could move the vectors.
    std::vector<double> &times = samples[QString::fromLatin1(key)];
    for (auto _ : state) {
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        controller->postJsJob(frame, QStringLiteral("1 + 1"), [&done](const QVariant &) { done = true; });
        // The answer comes through this thread's event loop, so the wait has to keep running it.
        // Ten seconds without an answer ends the wait.
        while (!done && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        // The library takes seconds, while samples holds milliseconds, the unit main prints.
        times.push_back(seconds * 1e3);
        if (!done) {
            state.SkipWithError("a job never completed");
            return;
        }
    }
}

void mainFrame(benchmark::State &state) { throughQueue(state, QString(), "main"); }
void chapterFrame(benchmark::State &state) { throughQueue(state, ReaderPageHost::frameName(chapterIndex), "chapter"); }

void bareRunJavaScript(benchmark::State &state)
{
    if (!host) {
        state.SkipWithError("moby-dick.epub or the reader page is missing");
        return;
    }
    std::vector<double> &times = samples[QStringLiteral("bare")];
    for (auto _ : state) {
        bool done = false;
        QElapsedTimer timer;
        timer.start();
        // World 0 is the page's own JavaScript world.
        host->page()->runJavaScript(QStringLiteral("1 + 1"), 0, [&done](const QVariant &) { done = true; });
        while (!done && timer.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        times.push_back(seconds * 1e3);
    }
}

} // namespace

int main(int argc, char **argv)
{
    BookSchemeHandler::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    // As the program does: as root the engine starts without its sandbox.
    turnOffWebEngineSandboxForSuperuser();
    // This attribute and the engine's initialisation must come before the application object is
    // made.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    if (!setUp()) {
        delete controller;
        controller = nullptr;
    }
    // A fixed count spares the library its trial runs to find one, which would otherwise add their
    // times to samples.
    benchmark::RegisterBenchmark("epubcontroller/job into the main frame", mainFrame)
        ->UseManualTime()->Iterations(jobs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("epubcontroller/job into a chapter frame", chapterFrame)
        ->UseManualTime()->Iterations(jobs)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("webengine/bare runJavaScript round trip", bareRunJavaScript)
        ->UseManualTime()->Iterations(jobs)->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A benchmark left out by a filter has no entry here; its vector is then empty and its
    // percentiles are 0.
    const auto bare = samples.value(QStringLiteral("bare"));
    for (const auto &[key, what] : {std::pair{"main", "job into the main frame"},
                                    std::pair{"chapter", "job into a chapter frame"}}) {
        const auto ours = samples.value(QString::fromLatin1(key));
        printComparison(std::string(what) + " (median)", percentile(ours, 0.5), "bare runJavaScript",
                        percentile(bare, 0.5), "ms");
        printComparison(std::string(what) + " (95th percentile)", percentile(ours, 0.95), "bare runJavaScript",
                        percentile(bare, 0.95), "ms");
    }
    // The controller goes before the view item it was given, and the host last, since the item was
    // built on it.
    delete controller;
    delete viewItem;
    delete engine;
    delete host;
    return 0;
}
