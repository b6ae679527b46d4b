// The time from starting a fresh process to the first chapter of a book
// drawn by the document view (the real view, book model, book scheme,
// controller and reader page in a window of 1000 x 700), for page-blanche
// (the largest sample book, fixed layout) and moby-dick; beside headless
// Chromium started fresh to take a screenshot, at the same window size, of
// the same first chapter extracted from the book. Both are timed from the
// process's start to its end, the view's process ending once the chapter's
// frame has been drawn. Runs on an X server (xvfb-run), as root with
// QTWEBENGINE_DISABLE_SANDBOX=1.

#include "bookschemehandler.h"
#include "epubstore.h"
#include "models/epubdatamodel.h"
#include "qzip/qzip.h"
#include "readerchromiumflags.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickControls2/QQuickStyle>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include "epubfirstchapter.h"
#include "peerbenchmark.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(EpubReaderPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)
Q_IMPORT_QML_PLUGIN(LoginWizardPlugin)
Q_IMPORT_QML_PLUGIN(TtsPlugin)

namespace {

const int width = 1000;
const int height = 700;

const char *viewQml = R"(
import QtQuick
import Controls
import EpubReader
Window {
    width: %1; height: %2; visible: true
    property bool drawn: false
    ReaderPanels { id: panels }
    ListModel { id: colors }
    QtObject {
        id: highlights
        property bool isHighlightsLoaded: true
        signal highlightAdded(int id, var metadata)
        signal highlightEntryReady(int id, var metadata)
        function highlightsForChapterStringified(index) { return "[]" }
        function highlightEntryForLocalId(id) { return null }
    }
    QtObject { id: voices; function voices() { return [] } }
    EpubDocView {
        id: view
        anchors.fill: parent
        source: %3; remoteId: -1; localId: 41; title: ""; languageCode: "en"; index: 0
        highlightsModel: highlights; highlightColorsModel: colors; remoteVoicesModel: voices
        filteredVoicesModel: null; hasTtsCapability: true; panels: panels
        Component.onCompleted: applyReadingPosition({ "chapter_index": 0, "page_position_in_book": 0,
                                                      "percentage": 0, "updated_at": new Date().toISOString() })
    }
    readonly property bool shown: {
        for (let i = 0; i < view.children.length; ++i)
            if (view.children[i].objectName === "pageHolder")
                return view.children[i].readyForDisplay
        return false
    }
}
)";

// The child: opens the book, waits for the first chapter measured and the
// next two frames drawn after it, and ends.
int firstPage(int argc, char **argv, const QString &book)
{
    BookSchemeHandler::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    // As the program does: as root the engine starts without its sandbox.
    turnOffWebEngineSandboxForSuperuser();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QQuickStyle::setStyle(QStringLiteral("PaperloomStyle"));
    QQuickStyle::setFallbackStyle(QStringLiteral("Basic"));
    EpubStore::instance()->bookSchemeHandler()->installOn(QWebEngineProfile::defaultProfile());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImportPath(QStringLiteral(PAPERLOOM_SOURCE_DIR "/build/bin/qml"));
    engine.addImportPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../qml"));
    QQmlComponent component(&engine);
    // The path as a JSON string, so that no character of it reads as QML.
    const QString quoted = QString::fromUtf8(QJsonDocument(QJsonArray{book}).toJson(QJsonDocument::Compact));
    component.setData(QString::fromUtf8(viewQml)
                          .arg(width)
                          .arg(height)
                          .arg(quoted.mid(1, quoted.size() - 2))
                          .toUtf8(),
                      QUrl(QStringLiteral("qrc:/bench/DocViewBench.qml")));
    QObject *root = component.create();
    if (!root) {
        qWarning().noquote() << component.errorString();
        return 2;
    }
    auto *window = qobject_cast<QQuickWindow *>(root);
    int frames = -1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        if (frames < 0 && root->property("shown").toBool())
            frames = 0;
        // Ends at once: the time measured is to the page drawn, not the
        // web engine's teardown.
        if (frames >= 0 && ++frames >= 2) {
            std::fflush(stdout);
            std::_Exit(0);
        }
    });
    QTimer update;
    QObject::connect(&update, &QTimer::timeout, window, &QQuickWindow::update);
    update.start(16);
    QTimer::singleShot(60000, &app, [] { std::_Exit(3); });
    return app.exec();
}

QString self;
QTemporaryDir *extracted = nullptr;

void viewFirstPage(benchmark::State &state, const QString &book)
{
    if (book.isEmpty()) {
        state.SkipWithError("the sample book is missing");
        return;
    }
    for (auto _ : state) {
        QProcess process;
        QElapsedTimer timer;
        timer.start();
        process.start(self, {QStringLiteral("--first-page"), book});
        process.waitForFinished(90000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        if (process.exitCode() != 0) {
            state.SkipWithError(qPrintable(QStringLiteral("the view did not draw the first page: ")
                                           + QString::fromLocal8Bit(process.readAllStandardError().right(400))));
            return;
        }
    }
}

void chromiumFirstPage(benchmark::State &state, const QString &chapter)
{
    if (chapter.isEmpty()) {
        state.SkipWithError("the sample book is missing");
        return;
    }
    const QStringList arguments{"--headless", "--no-sandbox", "--disable-gpu",
                                QStringLiteral("--window-size=%1,%2").arg(width).arg(height),
                                QStringLiteral("--screenshot=%1").arg(extracted->filePath("shot.png")),
                                QUrl::fromLocalFile(chapter).toString()};
    runPeerTool(state, "chromium", arguments, "chromium is not installed (apt-get install chromium)");
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "--first-page")
        return firstPage(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    self = QCoreApplication::applicationFilePath();
    extracted = new QTemporaryDir;
    const QString blanche = corpusFile(QStringLiteral("epub/page-blanche.epub"));
    const QString moby = corpusFile(QStringLiteral("epub/moby-dick.epub"));
    const QString blancheChapter =
        blanche.isEmpty() ? QString() : extractFirstChapter(blanche, extracted->filePath("blanche"));
    const QString mobyChapter = moby.isEmpty() ? QString() : extractFirstChapter(moby, extracted->filePath("moby"));
    benchmark::RegisterBenchmark("docview/page-blanche first page", viewFirstPage, blanche)
        ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("chromium/page-blanche first chapter screenshot", chromiumFirstPage, blancheChapter)
        ->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("docview/moby-dick first page", viewFirstPage, moby)
        ->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("chromium/moby-dick first chapter screenshot", chromiumFirstPage, mobyChapter)
        ->UseRealTime()->Iterations(5)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printComparison("page-blanche, fresh process to the first page drawn",
                    reporter.times.value("docview/page-blanche first page/iterations:5/manual_time"),
                    "headless chromium screenshot",
                    reporter.times.value("chromium/page-blanche first chapter screenshot/iterations:5/real_time"), "ms");
    printComparison("moby-dick, fresh process to the first page drawn",
                    reporter.times.value("docview/moby-dick first page/iterations:5/manual_time"),
                    "headless chromium screenshot",
                    reporter.times.value("chromium/moby-dick first chapter screenshot/iterations:5/real_time"), "ms");
    delete extracted;
    return 0;
}
