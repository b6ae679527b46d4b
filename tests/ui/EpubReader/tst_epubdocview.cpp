// The document view under the X server with the real web engine: a Qt Quick
// Test run over docview/, started the way the program starts the engine (the
// book scheme registered and the engine's flags set before the application
// exists), with the shared QML test host and the program's own modules.
// The tests also get where the sample books are, a way to end the page's
// render process, and the program's log as it was written.

#include "bookschemehandler.h"
#include "epubstore.h"
#include "qmltesthost.h"
#include "readerchromiumflags.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutex>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineQuick/QtWebEngineQuick>

#include <csignal>
#include <sys/types.h>

Q_IMPORT_QML_PLUGIN(PaperloomDesktopPlugin)
Q_IMPORT_QML_PLUGIN(EpubReaderPlugin)
Q_IMPORT_QML_PLUGIN(PagesPlugin)
Q_IMPORT_QML_PLUGIN(LoginWizardPlugin)
Q_IMPORT_QML_PLUGIN(TtsPlugin)

namespace {

QString corpusDir()
{
    const QString env = qEnvironmentVariable("PAPERLOOM_CORPUS_DIR");
    for (const QString &c : {env, QStringLiteral(PAPERLOOM_SOURCE_DIR "/../shared/corpus"),
                             QStringLiteral(PAPERLOOM_SOURCE_DIR "/../../shared/corpus")})
        if (!c.isEmpty() && QFileInfo(c + QStringLiteral("/epub")).isDir())
            return QDir(c + QStringLiteral("/epub")).absolutePath();
    return {};
}

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        QMutexLocker lock(&logMutex);
        logLines.append(message);
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

// What the tests need beyond QML: the program's log, and ending a process.
class DocViewTestTools : public QObject
{
    Q_OBJECT
public:
    // Starts keeping the log, from inside a running test: after the test
    // framework's own handler, which then still gets every message.
    Q_INVOKABLE void startRecording()
    {
        static bool installed = false;
        if (!installed) {
            installed = true;
            previousHandler = qInstallMessageHandler(recordMessage);
        }
    }
    Q_INVOKABLE int logCount() const
    {
        QMutexLocker lock(&logMutex);
        return int(logLines.size());
    }
    // Whether any line written since `from` holds the text.
    Q_INVOKABLE bool logHas(const QString &text, int from = 0) const
    {
        QMutexLocker lock(&logMutex);
        for (qsizetype i = from; i < logLines.size(); ++i)
            if (logLines.at(i).contains(text))
                return true;
        return false;
    }
    Q_INVOKABLE bool kill(qint64 pid) const { return pid > 0 && ::kill(pid_t(pid), SIGKILL) == 0; }
};

class DocViewSetup : public PaperloomQmlTestSetup
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        PaperloomQmlTestSetup::qmlEngineAvailable(engine);

        engine->rootContext()->setContextProperty(QStringLiteral("corpusDir"), corpusDir());
        engine->rootContext()->setContextProperty(QStringLiteral("testDataDir"),
                                                  QStringLiteral(PAPERLOOM_TEST_DATA_DIR));
        engine->rootContext()->setContextProperty(QStringLiteral("testTools"), &m_tools);
        // As start-up does: the book scheme served by the EPUB store's handler.
        QWebEngineProfile::defaultProfile()->installUrlSchemeHandler(BookSchemeHandler::schemeName(),
                                                                     EpubStore::instance()->bookSchemeHandler());
    }

private:
    DocViewTestTools m_tools;
};

// The same start-up serves the book view loader's run over the real views.
#ifndef PAPERLOOM_DOCVIEW_TEST_NAME
#define PAPERLOOM_DOCVIEW_TEST_NAME "tst_epubdocview"
#endif

int main(int argc, char **argv)
{
    BookSchemeHandler::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    DocViewSetup setup;
    return quick_test_main_with_setup(argc, argv, PAPERLOOM_DOCVIEW_TEST_NAME, PAPERLOOM_DOCVIEW_QML_DIR, &setup);
}

#include "tst_epubdocview.moc"
