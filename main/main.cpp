// The program's entry: identity, the web engine's settings, one instance per
// user, the URL scheme, logging, crash reports, the QML engine and its singletons.

#include "accessibilityevents.h"
#include "crashreporting.h"
#include "instancemessages.h"
#include "loggingsetup.h"
#include "quitsignals.h"
#include "texturememory.h"
#include "urlscheme.h"

#include "splashscreen.h"
#include "taskbaricon.h"
#include "touchpadscrolling.h"
#include "appcapabilities.h"
#include "AppStorage/datastore.h"
#include "AppStorage/pdf/pdfstore.h"
#include "readerchromiumflags.h"
#include "freedmemory.h"
#include "imageproviders/imageproviders.h"
#include "localttsmodelscontroller.h"
#include "remotetts.h"
#include "supertonictts.h"
#include "utils/englishtexts.h"
#include "utils/logger.h"

#ifdef PAPERLOOM_TEST_LAYERS_OUT
#include "layersout.h"
#endif

#include <kdsingleapplication.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QUrl>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuick/QQuickWindow>

#include <unistd.h>

// The program's own QML modules are linked in statically.
Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(TtsPlugin)
Q_IMPORT_QML_PLUGIN(EpubReaderPlugin)
Q_IMPORT_QML_PLUGIN(LoginWizardPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)

namespace {

void loadFonts()
{
    static const struct
    {
        const char *resource;
        const char *text;
    } fonts[] = {
        {":/qt/qml/PaperloomDesktop/app/resources/fonts/OpenSans-Regular.ttf", "loading font OpenSans. id: "},
        {":/qt/qml/PaperloomDesktop/app/resources/fonts/OpenSans-SemiBold.ttf", "loading font OpenSans-SemiBold. id: "},
        {":/qt/qml/PaperloomDesktop/app/resources/fonts/Quicksand-VariableFont_wght.ttf",
         "loading font Quicksand-VariableFont_wght. id: "},
        {":/qt/qml/PaperloomDesktop/app/resources/fonts/Montserrat-VariableFont_wght.ttf",
         "loading font Montserrat-VariableFont_wgh. id: "},
        {":/qt/qml/PaperloomDesktop/app/resources/fonts/plm-icons.ttf", "loading font plm-icons.ttf id: "},
    };
    for (const auto &font : fonts)
        qDebug() << font.text << QFontDatabase::addApplicationFont(QString::fromLatin1(font.resource));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setOrganizationName(QStringLiteral("Paperloom"));
    QCoreApplication::setApplicationName(AppCapabilities::productName());
    QCoreApplication::setOrganizationDomain(QStringLiteral(PAPERLOOM_ORGANIZATION_DOMAIN));
    QCoreApplication::setApplicationVersion(AppCapabilities::buildVersion());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The web engine is loaded with the first EPUB view (the plug-in
    // ReaderEngine, which also registers the book scheme then); what it reads
    // as it starts is set here. Its own initialisation asks for nothing more
    // than OpenGL for the windows and a context shared with them, which
    // AA_ShareOpenGLContexts above makes the application create.
#ifdef PAPERLOOM_TEST_LAYERS_OUT
    // Built for the tests of the running program alone (tests/main), never
    // shipped: the layers of the reader's defences that the test names are
    // taken out, to show what the others hold without them.
    ReaderLayers::takeOutForTests(layersOutOfTheEnvironment());
#endif
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    letAssistiveTechnologyReadPages();
    FreedMemory::giveLargeBlocksBack();
    if (turnOffWebEngineSandboxForSuperuser())
        qWarning("Running as the superuser: the web engine runs without its sandbox");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    Startup::boundTextureAtlas();

    QGuiApplication app(argc, argv);
    Startup::keepObjectsOnTheirWayOutFromAccessibility();
    TouchpadScrolling::install(&app);
    KDSingleApplication singleApplication;
    registerCustomUrlSchemeOsLevel::registerUrlScheme();

    QByteArray pendingUrl = Startup::pendingUrlFromArguments(QCoreApplication::arguments());
    if (!singleApplication.isPrimaryInstance())
        return Startup::handOverToPrimaryInstance(singleApplication, pendingUrl);

    TaskbarIcon taskbarIcon;
    SplashScreen splash;
    splash.present();

    Logger *logger = Logger::instance();
    Startup::setupLogging();
    logger->start();

    loadFonts();
    if (!EnglishTexts::install())
        qWarning("The English plural forms could not be loaded");
    QQuickWindow::setTextRenderType(QQuickWindow::NativeTextRendering);
    QFont font = QGuiApplication::font();
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);

    Startup::setupCrashReporting(QCoreApplication::applicationDirPath());
    QCoreApplication::addLibraryPath(QStringLiteral("%1/plugins").arg(QCoreApplication::applicationDirPath()));

    // Declared before the engine, so that it runs once the engine and all
    // its QML are gone and before the application object goes: the
    // library's last writes, those of pages closing included, reach the
    // database, whose connection then closes while Qt's SQL still stands.
    const auto closeLibrary = qScopeGuard([] { DataStore::instance()->closeDatabase(); });
    QQmlApplicationEngine engine;
    AppCapabilities *capabilities = AppCapabilities::instance();
    const QString versionDescription =
        QStringLiteral("%1 (%2)").arg(QCoreApplication::applicationVersion(), QLatin1String(Startup::BuildId));
    capabilities->setVersionDescription(versionDescription);
    qDebug() << "Paperloom" << versionDescription;
    QObject::connect(&engine, &QQmlEngine::quit, capabilities, &QObject::deleteLater);
    // A session's end or a shutdown asks the program to end with SIGTERM
    // (a closed terminal with SIGHUP): it quits as by its own Quit, so that
    // the books on their way in are kept and the library closes.
    Startup::quitOnSignals(&engine, [&engine] { emit engine.quit(); });
    QObject::connect(capabilities, &QObject::destroyed, capabilities, [] { qDebug() << "Destroyed cppInterface"; });

    // Plug-ins (Core, Controls, Themes, PaperloomStyle) live in qml/ beside the
    // program; the style also answers to its own folder there.
    const QString appDir = QCoreApplication::applicationDirPath();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImportPath(appDir + QStringLiteral("/qml"));
    engine.addImportPath(QStringLiteral("%1/PaperloomStyle").arg(appDir));

    // Covers, placeholders and comic pages are asked of these providers from
    // the first screen on.
    ImageProviders::registerOn(&engine, capabilities->networkAccessManager());

    // The capabilities object goes away with the engine's quit; a link that
    // arrives after that has nobody to go to.
    QPointer<AppCapabilities> linkTarget(capabilities);
    const auto openUrl = [linkTarget](const QUrl &url) {
        if (linkTarget)
            linkTarget->openUrl(url);
    };
    QObject::connect(&singleApplication, &KDSingleApplication::messageReceived, &app,
                     [&app, openUrl](const QByteArray &message) {
                         Startup::handleInstanceMessage(message, &app, openUrl);
                     });
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &engine,
                     [&pendingUrl, openUrl](QObject *object, const QUrl &) {
                         if (!object || object->objectName() != QLatin1String("root"))
                             return;
                         qDebug() << "Root object created";
                         if (pendingUrl.isEmpty())
                             return;
                         openUrl(QUrl(QString::fromUtf8(pendingUrl), QUrl::TolerantMode));
                         pendingUrl.clear();
                     });
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(-1); }, Qt::QueuedConnection);

    // The library comes first: its database opens on its own thread while
    // the rest starts, and QML finds the same store as its singleton.
    DataStore *dataStore = engine.singletonInstance<DataStore *>(qmlTypeId("PaperloomDesktop", 1, 0, "DataStore"));
    if (!dataStore)
        dataStore = DataStore::instance();
    // A start that waits on a slow disk says so on the splash.
    splash.followStart(dataStore);
    dataStore->openDatabase(capabilities->storeDbPath());
    QObject::connect(dataStore, &DataStore::error, dataStore, &Startup::reportDataStoreError);
    // The splash of the next start shows the user's appearance.
    splash.mirrorAppearance(dataStore);
    Settings *settings = dataStore->settings();
    Startup::setUpdateChannelTag(settings->updateChannel());
    QObject::connect(settings, &Settings::updateChannelChanged, settings,
                     [settings] { Startup::setUpdateChannelTag(settings->updateChannel()); });

    // The PDF thread runs before any QML can ask it for a document.
    PdfStore *pdfStore = engine.singletonInstance<PdfStore *>(qmlTypeId("PaperloomDesktop", 1, 0, "PdfStore"));
    if (!pdfStore)
        pdfStore = PdfStore::instance();
    pdfStore->init();
    QObject::connect(pdfStore, &PdfStore::error, pdfStore,
                     [](const QUrl &url, PdfStore::Status status) { Startup::reportPdfStoreError(url, int(status)); });
    // Speech: the voice-model controller cleans up after downloads that
    // never ended and takes the service's engine; the data store asks its
    // voice list whether a local provider's models are on disk.
    auto *ttsModels = engine.singletonInstance<LocalTtsModelsController *>(
        qmlTypeId("Tts", 1, 0, "LocalTtsModelsController"));
    if (!ttsModels)
        ttsModels = LocalTtsModelsController::instance();
    ttsModels->init();
    ttsModels->registerTtsEngine(new RemoteTts(capabilities));
    qDebug() << "Speech engine for \"remote\":" << (ttsModels->ttsEngineForProvider(QStringLiteral("remote")) ? "ready" : "missing");
    // The local neural voice: its thread loads ONNX Runtime and the models on
    // the first request; registering it starts its first metadata check.
    ttsModels->registerTtsEngine(new SupertonicTts(capabilities));
    qDebug() << "Speech engine for \"supertonic\":"
             << (ttsModels->ttsEngineForProvider(QStringLiteral("supertonic")) ? "ready" : "missing");
    DataStore::setProviderDownloadedCheck([ttsModels](const QString &providerName) {
        return ttsModels->metaDataModel()->isProviderDownloaded(providerName);
    });

    // No web profile is made here: making one starts the web engine's helper
    // processes (some 100 MB), which a reader of PDFs and comics never needs.
    // The EPUB store makes it, with the book scheme served on it, when the
    // first EPUB view asks for it (EpubStore::readerProfile).

    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/PaperloomDesktop/Main.qml")));
    const int exitCode = app.exec();
    // Books still being added get their records; a PDF's details come from
    // the PDF thread, so before it stops.
    DataStore::instance()->finishBooksInProgress();
    // The store is a static object that outlives the application; its thread
    // must not.
    pdfStore->shutdown();
    // Likewise the speech controller's download and metadata threads.
    DataStore::setProviderDownloadedCheck({});
    ttsModels->shutdown();
    return exitCode;
}
