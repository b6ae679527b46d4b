#include "programdriver.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <QtCore/QTemporaryDir>
#include <QtCore/QRegularExpression>
#include <QtTest/QtTest>

#include <signal.h>
#include <unistd.h>

// Runs the real program on the test X server: first start, a second start
// handing over a link, and a start after a crash.
class StartupTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
        return env;
    }

    void start(QProcess &app, const QStringList &arguments = {})
    {
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(QStringLiteral(PAPERLOOM_APP_PATH), arguments);
        QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
    }

    // Waits until the program's output holds the text, or it ends.
    static bool waitForOutput(QProcess &app, QByteArray &seen, const QByteArray &text, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!seen.contains(text)) {
            if (deadline.hasExpired() || app.state() == QProcess::NotRunning)
                return false;
            app.waitForReadyRead(100);
            seen += app.readAll();
        }
        return true;
    }

    static void stop(QProcess &app)
    {
        app.terminate();
        if (!app.waitForFinished(5000)) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QDir().mkpath(m_home.filePath(QStringLiteral("runtime")));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void secondStartHandsOverItsLink()
    {
        QProcess first;
        start(first);
        QByteArray seen;
        QVERIFY2(waitForOutput(first, seen, "Splash shown", 90000), seen.constData());
        // No QML error on the way: the engine reports them as
        // "qrc:/qt/qml/<file>.qml:<line>[:<column>]: ...Error...". The
        // program's own log lines name their QML source too, in brackets,
        // and may well speak of an error (an update check that failed).
        static const QRegularExpression qmlError(QStringLiteral("qrc:/qt/qml/\\S+\\.qml:\\d+(:\\d+)?: [^\\n]*rror"));
        const QRegularExpressionMatch found = qmlError.match(QString::fromUtf8(seen));
        QVERIFY2(!found.hasMatch(), qPrintable(found.captured()));

        QProcess second;
        start(second, {QStringLiteral("--url"), QStringLiteral("paperloom://login/TOKENTOKEN")});
        QVERIFY(second.waitForFinished(60000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QVERIFY2(waitForOutput(first, seen, "Opening app link from another instance", 60000), seen.constData());
        QVERIFY(seen.contains("Activating existing instance"));
        // The sign-in token never reaches the output.
        QVERIFY(!seen.contains("TOKENTOKEN"));
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }

    // Covers and placeholders are asked for by the very first screen, so the
    // providers must be on the engine before the root is made.
    void imageProvidersComeBeforeTheRoot()
    {
        QProcess app;
        start(app);
        QByteArray seen;
        QVERIFY2(waitForOutput(app, seen, "Root object created", 90000), seen.constData());
        const qsizetype providers = seen.indexOf("Image providers registered: cached, blurhash, comic");
        QVERIFY2(providers >= 0, seen.constData());
        QVERIFY(providers < seen.indexOf("Root object created"));
        stop(app);
    }

    // Read-aloud with the service's voices and the local voice needs their
    // engines from the start.
    void remoteSpeechEngineIsThere()
    {
        QProcess app;
        start(app);
        QByteArray seen;
        QVERIFY2(waitForOutput(app, seen, "Root object created", 90000), seen.constData());
        QVERIFY2(seen.contains("Speech engine for \"remote\": ready"), seen.constData());
        // The local voice comes right after it.
        const qsizetype local = seen.indexOf("Speech engine for \"supertonic\": ready");
        QVERIFY2(local > seen.indexOf("Speech engine for \"remote\": ready"), seen.constData());
        stop(app);
    }

    // The web engine waits for the first EPUB: a start makes no web profile
    // (the book scheme's handler goes on it with the first EPUB view), starts
    // none of the engine's helper processes, which cost some 100 MB, and
    // maps none of the engine's libraries (some 20 MB resident). That EPUB
    // pages are still served the journeys that read them show.
    void startsWithoutTheWebEngine()
    {
        QProcess app;
        start(app);
        QByteArray seen;
        QVERIFY2(waitForOutput(app, seen, "Root object created", 90000), seen.constData());
        // What would start at once with a profile has had time to.
        QTest::qWait(3000);
        seen += app.readAll();
        QVERIFY2(!seen.contains("WebEngine URL scheme handler installed successfully"), seen.constData());
        QStringList helpers;
        for (const ProgramDriver::ProcessEntry &helper : ProgramDriver::webEngineProcesses(app.processId()))
            helpers << QStringLiteral("%1 %2").arg(helper.pid).arg(helper.name);
        QVERIFY2(helpers.isEmpty(), qPrintable(helpers.join(QStringLiteral(", "))));
        const QStringList libraries = ProgramDriver::webEngineLibraries(app.processId());
        QVERIFY2(libraries.isEmpty(), qPrintable(QStringLiteral("mapped: ") + libraries.join(QStringLiteral(", "))));
        stop(app);
    }

    // The first instance frozen (SIGSTOP) takes nothing: a later start with
    // a link says so and fails within the few seconds it waits.
    void aFrozenFirstInstanceIsSaid()
    {
        QProcess first;
        start(first);
        QByteArray seen;
        QVERIFY2(waitForOutput(first, seen, "Root object created", 90000), seen.constData());
        ProgramDriver::signalProgram(first, SIGSTOP);
        const auto thaw = qScopeGuard([&first] { ProgramDriver::signalProgram(first, SIGCONT); });
        QProcess second;
        QElapsedTimer took;
        took.start();
        start(second, {QStringLiteral("--url"), QStringLiteral("paperloom://login/TOKENTOKEN")});
        QVERIFY(second.waitForFinished(60000));
        const QByteArray said = second.readAll();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() != 0, said.constData());
        QVERIFY2(said.contains("Paperloom is running already but does not answer"), said.constData());
        QVERIFY2(took.elapsed() < 30000, qPrintable(QString::number(took.elapsed())));
        ProgramDriver::signalProgram(first, SIGCONT);
        stop(first);
    }

    // Two starts at the same moment: one program, and the other's request,
    // which reaches it while its splash screen runs the event loop before
    // the handler is connected, is handled.
    void twoStartsAtOnceLeaveOneProgramThatTakesTheLink()
    {
        QProcess a;
        QProcess b;
        start(a, {QStringLiteral("--url"), QStringLiteral("paperloom://login/TOKENTOKEN")});
        start(b, {QStringLiteral("--url"), QStringLiteral("paperloom://login/TOKENTOKEN")});
        QDeadlineTimer deadline(90000);
        const auto ended = [](QProcess &app) { return app.state() == QProcess::NotRunning || app.waitForFinished(25); };
        while (!ended(a) && !ended(b) && !deadline.hasExpired()) {
        }
        QProcess &later = a.state() == QProcess::NotRunning ? a : b;
        QProcess &first = &later == &a ? b : a;
        QCOMPARE(later.state(), QProcess::NotRunning);
        const QByteArray laterSaid = later.readAll();
        QCOMPARE(later.exitStatus(), QProcess::NormalExit);
        QVERIFY2(later.exitCode() == 0, laterSaid.constData());
        QByteArray seen;
        QVERIFY2(waitForOutput(first, seen, "Opening app link from another instance", 60000), seen.constData());
        QVERIFY(seen.contains("Activating existing instance"));
        QVERIFY(!seen.contains("TOKENTOKEN"));
        stop(first);
    }

    // A later start that reaches the first one while it is still starting:
    // the first frozen (SIGSTOP) as soon as it listens, before its handler
    // is connected, and let go once the later start has sent. The request
    // is kept for the handler and handled, and the later start says it
    // handed over only then.
    void aRequestBeforeTheHandlerIsKeptAndHandled()
    {
        const QString socket = m_home.filePath(QStringLiteral("runtime/%1-%2.socket"))
                                   .arg(QFileInfo(QStringLiteral(PAPERLOOM_APP_PATH)).fileName())
                                   .arg(::geteuid());
        QFile::remove(socket);
        QProcess first;
        start(first);
        QDeadlineTimer listening(90000);
        while (!QFileInfo::exists(socket) && !listening.hasExpired() && first.state() != QProcess::NotRunning)
            QThread::usleep(200);
        QVERIFY(QFileInfo::exists(socket));
        ProgramDriver::signalProgram(first, SIGSTOP);
        const auto thaw = qScopeGuard([&first] { ProgramDriver::signalProgram(first, SIGCONT); });
        QProcess second;
        start(second, {QStringLiteral("--url"), QStringLiteral("paperloom://login/TOKENTOKEN")});
        // Sent (or, handed to no one, gone already) by then.
        second.waitForFinished(1500);
        ProgramDriver::signalProgram(first, SIGCONT);
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(60000));
        const QByteArray said = second.readAll();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == 0, said.constData());
        QByteArray seen;
        QVERIFY2(waitForOutput(first, seen, "Opening app link from another instance", 60000), seen.constData());
        QVERIFY(seen.contains("Activating existing instance"));
        stop(first);
    }

    void crashedInstanceDoesNotBlockTheNextStart()
    {
        QProcess crashed;
        start(crashed);
        QByteArray seen;
        QVERIFY2(waitForOutput(crashed, seen, "Splash shown", 90000), seen.constData());
        ProgramDriver::signalProgram(crashed, SIGKILL);
        QVERIFY(crashed.waitForFinished(5000));

        // Its lock and socket are still there; the next start is the first
        // instance all the same and stays up.
        QProcess next;
        start(next);
        QByteArray nextSeen;
        QVERIFY2(waitForOutput(next, nextSeen, "Splash shown", 90000), nextSeen.constData());
        QVERIFY(!next.waitForFinished(1000));
        stop(next);
    }
};

QTEST_GUILESS_MAIN(StartupTest)
#include "tst_startup.moc"
