#include "accessibilityevents.h"
#include "crashreporting.h"
#include "instancemessages.h"
#include "loggingsetup.h"
#include "urlscheme.h"

#include <kdsingleapplication.h>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QLockFile>
#include <QtCore/QLoggingCategory>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QUrl>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtTest/QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <poll.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages.append(QStringLiteral("%1|%2|%3").arg(int(type)).arg(QLatin1String(context.category), message));
}

struct CaptureLog
{
    CaptureLog()
    {
        g_messages.clear();
        g_previous = qInstallMessageHandler(capture);
    }
    ~CaptureLog() { qInstallMessageHandler(g_previous); }
};

QList<QJsonObject> eventsIn(const QString &database)
{
    QList<QJsonObject> out;
    QDirIterator it(database + QStringLiteral("/events"), {QStringLiteral("*.json")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.append(QJsonDocument::fromJson(f.readAll()).object());
    }
    return out;
}

// Stands for the platform's accessibility bridge: it asks each event's object
// what a screen reader's bridge asks (its role and states), and counts the
// events that reached it and those of objects on their way out.
struct BridgeStandIn
{
    int told = 0;
    int toldOfTheDying = 0;
};
BridgeStandIn g_bridge;

void askAsABridgeDoes(QAccessibleEvent *event)
{
    ++g_bridge.told;
    if (Startup::isOnItsWayOut(event->object()))
        ++g_bridge.toldOfTheDying;
    if (QAccessibleInterface *iface = event->accessibleInterface()) {
        if (iface->isValid()) {
            iface->role();
            iface->state();
        }
    }
}

void callLogger(sentry_level_t level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    Startup::sentryQtLogger(level, format, args, nullptr);
    va_end(args);
}

// Leaves a socket file as a killed process leaves it: bound, then gone,
// nobody listening on it any more.
bool leaveDeadSocket(const QString &path)
{
    QFile::remove(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= qsizetype(sizeof(address.sun_path))) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), name.size());
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFileInfo::exists(path);
}

// Where an instance of that name keeps its lock and its socket.
std::pair<QString, QString> instanceFiles(const QString &name)
{
    KDSingleApplication probe(name);
    return {probe.lockFilePath(), probe.socketName()};
}

// Sets or clears the file's immutable flag: as the superuser too, such a
// file cannot be removed or replaced, as on a folder that cannot be written.
bool setImmutable(const QString &path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}


// A process of another user (uid and gid 65534) that made folders, holds
// locks and listens on sockets, all named relative to a folder it entered
// while it was still the superuser (the test's own folders are closed to
// others), and counts every byte that reaches it.
class OtherUsersListener
{
public:
    static constexpr uid_t User = 65534;

    ~OtherUsersListener() { stop(); }

    bool start(const QString &where, const QByteArrayList &folders, const QByteArrayList &locks,
               const QByteArrayList &sockets)
    {
        const QByteArray folder = QFile::encodeName(where);
        int ready[2];
        if (::pipe(m_control) != 0 || ::pipe(m_report) != 0 || ::pipe(ready) != 0)
            return false;
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            // Only calls that are safe after fork() from here on.
            ::close(m_control[1]);
            ::close(m_report[0]);
            ::close(ready[0]);
            if (::chdir(folder.constData()) != 0 || ::setgroups(0, nullptr) != 0 || ::setgid(User) != 0
                || ::setuid(User) != 0)
                ::_exit(2);
            for (const QByteArray &name : folders)
                ::mkdir(name.constData(), 0700);
            for (const QByteArray &name : locks) {
                const int fd = ::open(name.constData(), O_RDWR | O_CREAT, 0644);
                if (fd < 0 || ::fchmod(fd, 0644) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                    ::_exit(3);
            }
            pollfd polled[16] = {};
            nfds_t count = 0;
            polled[count++] = {m_control[0], POLLIN, 0};
            for (const QByteArray &name : sockets) {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address = {};
                address.sun_family = AF_UNIX;
                if (fd < 0 || name.size() >= qsizetype(sizeof(address.sun_path)))
                    ::_exit(4);
                std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
                ::unlink(name.constData());
                if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
                    || ::chmod(name.constData(), 0777) != 0 || ::listen(fd, 16) != 0)
                    ::_exit(5);
                polled[count++] = {fd, POLLIN, 0};
            }
            const nfds_t listeners = count;
            if (::write(ready[1], "r", 1) != 1)
                ::_exit(6);
            qint64 received = 0;
            // Until told to stop, and then on until nothing more comes: what
            // was sent before the stop is counted.
            bool stopping = false;
            while (true) {
                const int events = ::poll(polled, count, stopping ? 200 : -1);
                if (events < 0)
                    continue;
                if (stopping && events == 0)
                    break;
                if (polled[0].revents) {
                    stopping = true;
                    polled[0].fd = -1;
                }
                for (nfds_t i = 1; i < count; ++i) {
                    if (!(polled[i].revents & (POLLIN | POLLHUP)))
                        continue;
                    if (i < listeners) {
                        const int accepted = ::accept(polled[i].fd, nullptr, nullptr);
                        if (accepted >= 0 && count < 16)
                            polled[count++] = {accepted, POLLIN, 0};
                    } else {
                        char bytes[4096];
                        const ssize_t read = ::read(polled[i].fd, bytes, sizeof(bytes));
                        if (read > 0)
                            received += read;
                        else
                            polled[i].fd = -1;
                    }
                }
            }
            [[maybe_unused]] const ssize_t told = ::write(m_report[1], &received, sizeof(received));
            ::_exit(0);
        }
        ::close(m_control[0]);
        ::close(m_report[1]);
        ::close(ready[1]);
        char answer = 0;
        const bool started = ::read(ready[0], &answer, 1) == 1;
        ::close(ready[0]);
        return started;
    }

    // Ends it; how many bytes reached it, -1 when it cannot tell.
    qint64 stop()
    {
        if (m_pid <= 0)
            return m_received;
        ::close(m_control[1]);
        qint64 received = -1;
        if (::read(m_report[0], &received, sizeof(received)) != sizeof(received))
            received = -1;
        ::close(m_report[0]);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_received = received;
        return received;
    }

private:
    pid_t m_pid = -1;
    int m_control[2] = {-1, -1};
    int m_report[2] = {-1, -1};
    qint64 m_received = -1;
};

// A stand-in for the program's start, in a process of its own (this test
// run again, for its instanceChild function): a later start hands over
// "activate" and the link in PAPERLOOM_INSTANCE_URL and says its exit code;
// a first one runs the event loop for a while, as its splash screen does,
// before it connects to the messages, then says each message it took.
QProcess *startInstance(const QString &name, const QByteArray &url = {})
{
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PAPERLOOM_INSTANCE_CHILD"), name);
    env.insert(QStringLiteral("PAPERLOOM_INSTANCE_URL"), QString::fromUtf8(url));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own: the test runner's group is shared by every test,
    // and a signal one of them sends its whole group (a stopped process
    // continued) must not reach an instance frozen here.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("instanceChild")});
    return process;
}

// Whether every thread of the process is stopped (by SIGSTOP), as the
// kernel tells it.
bool isStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty())
        return false;
    for (const QString &thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The state follows the command's name, which is in parentheses.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'T')
            return false;
    }
    return true;
}

// Waits until the child said the line (or ended); what it said so far.
bool waitForLine(QProcess *process, QByteArray &said, const QByteArray &line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!said.contains("\n" + line + "\n")) {
        if (deadline.hasExpired())
            return false;
        if (process->state() == QProcess::NotRunning) {
            said += process->readAll();
            return said.contains("\n" + line + "\n");
        }
        process->waitForReadyRead(100);
        said += process->readAll();
    }
    return true;
}

} // namespace

class StartupPiecesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;
    static bool child() { return !qEnvironmentVariableIsEmpty("PAPERLOOM_INSTANCE_CHILD"); }

private slots:
    void initTestCase()
    {
        // A child keeps the folders of the run that started it.
        if (child())
            return;
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath(QStringLiteral("etc")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("runtime")).toUtf8());
        QDir().mkpath(m_home.filePath(QStringLiteral("runtime")));
        // As a session's runtime folder is: its user's alone.
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Command lines that do and do not carry a link to open.
    void pendingUrl_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("pending");
        const QString app = QStringLiteral("app");
        QTest::newRow("link") << QStringList{app, QStringLiteral("--url"), QStringLiteral("paperloom://x/y")}
                              << QByteArray("paperloom://x/y");
        QTest::newRow("option alone") << QStringList{app, QStringLiteral("--url")} << QByteArray();
        QTest::newRow("capitals") << QStringList{app, QStringLiteral("--URL"), QStringLiteral("paperloom://x/y")}
                                  << QByteArray();
        QTest::newRow("equals") << QStringList{app, QStringLiteral("--url=paperloom://x/y")} << QByteArray();
        QTest::newRow("extra option") << QStringList{app, QStringLiteral("--url"), QStringLiteral("paperloom://x/y"),
                                                     QStringLiteral("--appearance=dark")}
                                      << QByteArray();
        QTest::newRow("empty link") << QStringList{app, QStringLiteral("--url"), QString()} << QByteArray();
    }

    void pendingUrl()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, pending);
        QCOMPARE(Startup::pendingUrlFromArguments(arguments), pending);
    }

    void instanceMessages()
    {
        QList<QUrl> opened;
        const auto openUrl = [&opened](const QUrl &url) { opened.append(url); };
        CaptureLog log;
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());

        Startup::handleInstanceMessage("--url", app, openUrl);
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().isEmpty());

        Startup::handleInstanceMessage("--urlpaperloom://login/abc/def", app, openUrl);
        QCOMPARE(opened.last(), QUrl(QStringLiteral("paperloom://login/abc/def")));

        for (const QByteArray &unknown : {QByteArray("Activate"), QByteArray("activate ")}) {
            g_messages.clear();
            Startup::handleInstanceMessage(unknown, app, openUrl);
            QCOMPARE(g_messages.size(), 1);
            QVERIFY(g_messages.first().contains(QStringLiteral("Unknown message received: ")));
        }
        QCOMPARE(opened.size(), 2);
    }

    void bringWindowToFrontPicksTheRightWindow()
    {
        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QQuickWindow hidden;
        QQuickWindow shown;
        QQuickWindow tool;
        tool.setFlags(Qt::Tool);
        tool.show();
        shown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shown));
        Startup::bringWindowToFront(app);
        QVERIFY(shown.isVisible());
        QVERIFY(!hidden.isVisible());

        // A minimised (even maximised before) window comes back normal.
        shown.setWindowStates(Qt::WindowMaximized | Qt::WindowMinimized);
        QQuickWindow *focus = qobject_cast<QQuickWindow *>(QGuiApplication::focusWindow());
        QQuickWindow &target = focus ? *focus : shown;
        target.setWindowState(Qt::WindowMinimized);
        Startup::bringWindowToFront(app);
        QCOMPARE(target.windowState(), Qt::WindowNoState);
    }

    void loggingRules_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("own debug") << QStringLiteral("paperloom.reader") << int(QtDebugMsg) << true;
        QTest::newRow("own info") << QStringLiteral("paperloom.reader") << int(QtInfoMsg) << false;
        QTest::newRow("own warning") << QStringLiteral("paperloom.reader") << int(QtWarningMsg) << true;
        QTest::newRow("qt debug") << QStringLiteral("qt.quick.anything") << int(QtDebugMsg) << false;
        QTest::newRow("qt warning") << QStringLiteral("qt.network") << int(QtWarningMsg) << false;
        QTest::newRow("pdf") << QStringLiteral("pdf.document") << int(QtWarningMsg) << false;
        QTest::newRow("multipageview info") << QStringLiteral("pdf.multipageview") << int(QtInfoMsg) << true;
        QTest::newRow("pdfbackend warning") << QStringLiteral("paperloom.pdfbackend") << int(QtWarningMsg) << false;
        QTest::newRow("touchpad debug") << QStringLiteral("paperloom.touchpad") << int(QtDebugMsg) << false;
        QTest::newRow("touchpad warning") << QStringLiteral("paperloom.touchpad") << int(QtWarningMsg) << true;
        QTest::newRow("single instance debug")
            << QStringLiteral("kdsingleapplication.localsocket") << int(QtDebugMsg) << false;
    }

    void loggingRules()
    {
        QFETCH(QString, category);
        QFETCH(int, type);
        QFETCH(bool, enabled);
        QLoggingCategory::setFilterRules(QString());
        Startup::setupLogging();
        const QByteArray name = category.toUtf8();
        QLoggingCategory cat(name.constData());
        QCOMPARE(cat.isEnabled(QtMsgType(type)), enabled);
    }

    void loggingConfigFiles()
    {
        const QStringList locations = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation);
        QVERIFY(!locations.isEmpty());
        const QString first = locations.first();
        QDir().mkpath(first + QStringLiteral("/sub"));

        // A file in a subfolder does not count.
        QFile nested(first + QStringLiteral("/sub/qtlogging.ini"));
        QVERIFY(nested.open(QIODevice::WriteOnly));
        nested.close();
        QLoggingCategory::setFilterRules(QString());
        Startup::setupLogging();
        QVERIFY(!QLoggingCategory("paperloom.touchpad").isDebugEnabled());

        // A file directly in the first location replaces the built-in rules.
        QFile direct(first + QStringLiteral("/qtlogging.ini"));
        QVERIFY(direct.open(QIODevice::WriteOnly));
        direct.close();
        QLoggingCategory::setFilterRules(QString());
        {
            CaptureLog log;
            Startup::setupLogging();
            QVERIFY(g_messages.join(u'\n').contains(QStringLiteral("using ")));
            QVERIFY(g_messages.join(u'\n').contains(first));
        }
        QVERIFY(QLoggingCategory("paperloom.touchpad").isDebugEnabled());
        QFile::remove(direct.fileName());
        QLoggingCategory::setFilterRules(QString());
        Startup::setupLogging();
    }

    void crashReports()
    {
        Startup::setupCrashReporting(QStringLiteral("/opt/paperloom"));
        const QString database =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/sentry-native");

        Startup::setUpdateChannelTag(QStringLiteral("release"));
        Startup::setUpdateChannelTag(QStringLiteral("canary"));
        Startup::reportDataStoreError(QStringLiteral("DB is not initialized"));
        Startup::reportPdfStoreError(QUrl(QStringLiteral("file:///books/a b.pdf")), 4);

        QMap<QString, QJsonObject> byLogger;
        for (const QJsonObject &e : eventsIn(database))
            byLogger.insert(e.value(QLatin1String("logger")).toString(), e);
        const QJsonObject data = byLogger.value(QStringLiteral("DataStore"));
        QCOMPARE(data.value(QLatin1String("message")).toObject().value(QLatin1String("formatted")).toString(),
                 QStringLiteral("DB is not initialized"));
        QCOMPARE(data.value(QLatin1String("level")).toString(), QStringLiteral("error"));
        QCOMPARE(data.value(QLatin1String("release")).toString(), QStringLiteral("desktop@1.5.46"));
        QCOMPARE(data.value(QLatin1String("dist")).toString(), QStringLiteral("b9b6828fb0"));
        QCOMPARE(data.value(QLatin1String("environment")).toString(), QStringLiteral("production"));
        QCOMPARE(data.value(QLatin1String("tags")).toObject().value(QLatin1String("update_channel")).toString(),
                 QStringLiteral("canary"));
        QVERIFY(data.value(QLatin1String("attachments")).toArray().first().toString().endsWith(QLatin1String(".rot")));
        QCOMPARE(byLogger.value(QStringLiteral("PdfStore"))
                     .value(QLatin1String("message"))
                     .toObject()
                     .value(QLatin1String("formatted"))
                     .toString(),
                 QStringLiteral("Error code: 4 . URL: file:///books/a b.pdf"));
        sentry_close();
    }

    void reporterMessagesBecomeLogLines()
    {
        QLoggingCategory::setFilterRules(Startup::builtInLoggingRules());
        CaptureLog log;
        callLogger(SENTRY_LEVEL_WARNING, "disk %s is full", "C:");
        callLogger(SENTRY_LEVEL_INFO, "just so you know");
        QCOMPARE(g_messages.size(), 1);
        QCOMPARE(g_messages.first(), QStringLiteral("%1|sentry|[ sentry ] disk C: is full").arg(int(QtWarningMsg)));
    }

    void commandLine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("command");
        QTest::newRow("blank") << QStringLiteral("/opt/My Apps/paperloom")
                               << QStringLiteral("\"/opt/My Apps/paperloom\" --url %u");
        QTest::newRow("specials") << QStringLiteral("/opt/a\"b$c`d\\e%f")
                                  << QStringLiteral("\"/opt/a\\\"b\\$c\\`d\\\\e%%f\" --url %u");
    }

    void commandLine()
    {
        QFETCH(QString, path);
        QFETCH(QString, command);
        QCOMPARE(registerCustomUrlSchemeOsLevel::commandLineFor(path), command);
    }

    void urlSchemeRegistration()
    {
        const QString mimeApps = m_home.filePath(QStringLiteral("config/mimeapps.list"));
        QDir().mkpath(m_home.filePath(QStringLiteral("config")));
        QFile existing(mimeApps);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("[Default Applications]\ntext/html=browser.desktop\nx-scheme-handler/paperloom=old.desktop\n"
                       "\n[Added Associations]\nimage/png=viewer.desktop;\n");
        existing.close();

        QVERIFY(registerCustomUrlSchemeOsLevel::registerUrlSchemeFor(QStringLiteral("/opt/My Apps/paperloom"),
                                                                       QStringLiteral("Paperloom")));
        QFile list(mimeApps);
        QVERIFY(list.open(QIODevice::ReadOnly));
        const QByteArray content = list.readAll();
        QCOMPARE(content, QByteArray("[Default Applications]\ntext/html=browser.desktop\n"
                                     "x-scheme-handler/paperloom=paperloom-url-handler.desktop;\n"
                                     "\n[Added Associations]\nimage/png=viewer.desktop;\n"));

        const QString entryPath = m_home.filePath(QStringLiteral("data/applications/paperloom-url-handler.desktop"));
        QFile entry(entryPath);
        QVERIFY(entry.open(QIODevice::ReadOnly));
        const QByteArray desktop = entry.readAll();
        QVERIFY(desktop.contains("Exec=\"/opt/My Apps/paperloom\" --url %u\n"));
        QVERIFY(desktop.contains("MimeType=x-scheme-handler/paperloom;\n"));

        // Written again only when something changed.
        const QDateTime before = QFileInfo(entryPath).lastModified();
        QTest::qWait(20);
        QVERIFY(registerCustomUrlSchemeOsLevel::registerUrlSchemeFor(QStringLiteral("/opt/My Apps/paperloom"),
                                                                       QStringLiteral("Paperloom")));
        QCOMPARE(QFileInfo(entryPath).lastModified(), before);
    }

    void singleInstanceMessages()
    {
        KDSingleApplication first(QStringLiteral("tst-instance"));
        QVERIFY(first.isPrimaryInstance());
        QSignalSpy received(&first, &KDSingleApplication::messageReceived);

        // A later start runs in another thread here; its sends block.
        QThread *later = QThread::create([] {
            KDSingleApplication second(QStringLiteral("tst-instance"));
            if (second.isPrimaryInstance())
                return;
            Startup::sendToPrimaryInstance(second, "paperloom://login/tok");
        });
        later->start();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 2, 10000);
        later->wait();
        delete later;
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("activate"));
        QCOMPARE(received.at(1).at(0).toByteArray(), QByteArray("--urlpaperloom://login/tok"));
    }

    // A dialog's buttons are laid out by another item than the one that
    // holds them, so that each is destroyed while still laid out: Qt Quick
    // then tells accessibility that it shows, from its destructor, where a
    // bridge's questions reach parts of it already destroyed. The program's
    // handler keeps such objects from the bridge; what lives is told as
    // before.
    void accessibilityIsToldOfTheLivingOnly()
    {
        QAccessible::installUpdateHandler(askAsABridgeDoes);
        Startup::keepObjectsOnTheirWayOutFromAccessibility();
        // A screen reader there, as the platform's bridge would say.
        QPlatformAccessibility *platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QQuickWindow window;
        window.resize(400, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "import QtQuick.Controls.Basic\n"
                          "Item {\n"
                          "    anchors.fill: parent\n"
                          "    property alias dialog: dialog\n"
                          "    Dialog { id: dialog; title: \"Remove?\"; standardButtons: Dialog.Ok | Dialog.Cancel }\n"
                          "    Button { text: \"Open\"; Accessible.name: text }\n"
                          "}\n",
                          QUrl::fromLocalFile(m_home.filePath(QStringLiteral("accessibility.qml"))));
        QScopedPointer<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(object.data());
        item->setParentItem(window.contentItem());
        QObject *dialog = object->property("dialog").value<QObject *>();
        QVERIFY(dialog);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QVERIFY2(g_bridge.told > 0, "what shows and hides is told");

        object.reset();
        QCOMPARE(g_bridge.toldOfTheDying, 0);
        // What lives is still told of after that.
        const int told = g_bridge.told;
        QAccessibleEvent shown(&window, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
        QCOMPARE(g_bridge.told, told + 1);
        platform->setActive(false);
    }

    void staleLockAndSocketAreTakenOver()
    {
        const QString name = QStringLiteral("tst-stale");
        QString lockPath;
        QString socketPath;
        {
            KDSingleApplication probe(name);
            lockPath = probe.lockFilePath();
            socketPath = probe.socketName();
        }
        // A lock of a process that is gone, and a socket file left behind.
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("999999\ntst_startuppieces\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QFile socket(socketPath);
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        KDSingleApplication next(name);
        QVERIFY(next.isPrimaryInstance());
    }

    void aStaleLockThatCannotBeRemovedDoesNotMakeASecondInstance()
    {
        // A killed first instance left its lock and its socket file, and the
        // lock cannot be removed (its folder full, or not writable). The next
        // start is the first instance, and a start after it reaches it.
        const QString name = QStringLiteral("tst-unremovable");
        const auto [lockPath, socketPath] = instanceFiles(name);
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write("999999\ntst_startuppieces\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QVERIFY(leaveDeadSocket(socketPath));
        QVERIFY(setImmutable(lockPath, true));
        const auto mutableAgain = qScopeGuard([&lockPath] { setImmutable(lockPath, false); });
        QVERIFY(!QFile::remove(lockPath));

        KDSingleApplication next(name);
        QVERIFY(next.lockError().isEmpty());
        QVERIFY(next.isPrimaryInstance());
        QSignalSpy received(&next, &KDSingleApplication::messageReceived);
        std::atomic<int> exitCode = -1;
        QThread *later = QThread::create([&name, &exitCode] {
            KDSingleApplication again(name);
            exitCode = again.isPrimaryInstance() ? 2 : Startup::handOverToPrimaryInstance(again, QByteArray());
        });
        later->start();
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
        later->wait();
        delete later;
        QCOMPARE(received.at(0).at(0).toByteArray(), QByteArray("activate"));
        QCOMPARE(exitCode.load(), 0);
    }

    void aFirstInstanceThatDoesNotAnswerIsSaid()
    {
        // The lock is held by a process that lives (here this test, through
        // a file description of its own) and does not answer: a later start
        // says so and ends with a failure, never silently with success.
        const QString name = QStringLiteral("tst-silent");
        const auto [lockPath, socketPath] = instanceFiles(name);
        const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        const auto release = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        QVERIFY(leaveDeadSocket(socketPath));

        KDSingleApplication later(name);
        QVERIFY(!later.isPrimaryInstance());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Paperloom is running already but does not answer"));
        QCOMPARE(Startup::handOverToPrimaryInstance(later, QByteArray("paperloom://login/tok")), 1);
    }

    // Without XDG_RUNTIME_DIR, in a shared temporary folder where another
    // user came first: their runtime folder stand-in, their lock held and
    // their listener on the socket names. Nothing reaches them, and the
    // start is the first instance, in a folder of its user's own.
    void aSharedTemporaryFolderHandsNothingToAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("another user's process needs the superuser to be made");
        if (child())
            QSKIP("the child's run");
        const QString name = QStringLiteral("tst-shared");
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        QVERIFY(::chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const passwd *me = ::getpwuid(::geteuid());
        QVERIFY(me);
        const QByteArray runtimeStandIn = QByteArray("runtime-") + me->pw_name;
        const QByteArray own = QStringLiteral("%1-%2").arg(name).arg(::geteuid()).toUtf8();
        OtherUsersListener other;
        QVERIFY(other.start(shared.path(), {runtimeStandIn},
                            {own + ".lock", runtimeStandIn + "/" + own + ".lock"},
                            {own + ".socket", runtimeStandIn + "/" + own + ".socket"}));

        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray temporary = qgetenv("TMPDIR");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", runtime);
            if (temporary.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", temporary);
        });
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        QCOMPARE(QDir::tempPath(), shared.path());
        {
            KDSingleApplication start(name);
            if (!start.isPrimaryInstance())
                Startup::handOverToPrimaryInstance(start, QByteArray("paperloom://login/SIGNINTOKEN"));
            QCOMPARE(other.stop(), 0);
            QVERIFY2(start.lockError().isEmpty(), qPrintable(start.lockError()));
            QVERIFY(start.isPrimaryInstance());
            const QString folder = QFileInfo(start.lockFilePath()).absolutePath();
            QVERIFY2(!folder.startsWith(shared.path()), qPrintable(folder));
            struct stat status = {};
            QVERIFY(::lstat(QFile::encodeName(folder).constData(), &status) == 0);
            QVERIFY(S_ISDIR(status.st_mode));
            QCOMPARE(status.st_uid, ::geteuid());
            QCOMPARE(status.st_mode & 077, 0u);

            // A later start of the same user reaches it there.
            QSignalSpy received(&start, &KDSingleApplication::messageReceived);
            std::atomic<int> exitCode = -1;
            QThread *later = QThread::create([&name, &exitCode] {
                KDSingleApplication again(name);
                exitCode = again.isPrimaryInstance() ? 2 : Startup::handOverToPrimaryInstance(again, QByteArray());
            });
            later->start();
            QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 10000);
            later->wait();
            delete later;
            QCOMPARE(exitCode.load(), 0);
        }
    }

    // A process of another user on the socket of this user's own folder
    // (placed there by the superuser): its credentials say so, and nothing,
    // the sign-in link least of all, is handed to it.
    void aPeerOfAnotherUserIsHandedNothing()
    {
        if (::geteuid() != 0)
            QSKIP("another user's process needs the superuser to be made");
        if (child())
            QSKIP("the child's run");
        const QString name = QStringLiteral("tst-peer");
        const auto [lockPath, socketPath] = instanceFiles(name);
        const int held = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        const auto release = qScopeGuard([held] { ::close(held); });
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);
        QTemporaryDir theirs;
        QVERIFY(theirs.isValid());
        QVERIFY(::chmod(QFile::encodeName(theirs.path()).constData(), 01777) == 0);
        OtherUsersListener other;
        QVERIFY(other.start(theirs.path(), {}, {}, {"peer.socket"}));
        QFile::remove(socketPath);
        QVERIFY(QFile::rename(theirs.filePath(QStringLiteral("peer.socket")), socketPath));

        KDSingleApplication later(name);
        QVERIFY(!later.isPrimaryInstance());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Paperloom cannot start: nothing was handed over"));
        QCOMPARE(Startup::handOverToPrimaryInstance(later, QByteArray("paperloom://login/SIGNINTOKEN")), 1);
        QCOMPARE(other.stop(), 0);
        QFile::remove(socketPath);
    }

    // A first instance that is frozen (SIGSTOP) takes nothing: each later
    // start says so and ends with a failure, within the few seconds it
    // waits, never with success. Ten at once.
    void aFrozenFirstInstanceIsSaid()
    {
        if (child())
            QSKIP("the child's run");
        constexpr int Runs = 10;
        std::vector<std::unique_ptr<QProcess>> firsts;
        std::vector<QByteArray> said(Runs);
        for (int i = 0; i < Runs; ++i)
            firsts.emplace_back(startInstance(QStringLiteral("tst-frozen-%1").arg(i)));
        for (int i = 0; i < Runs; ++i) {
            QVERIFY2(waitForLine(firsts[i].get(), said[i], "listening", 60000), said[i].constData());
            QVERIFY(firsts[i]->processId() > 0);
            QCOMPARE(::kill(pid_t(firsts[i]->processId()), SIGSTOP), 0);
        }
        // Frozen for certain before any later start knocks: the kernel says
        // each first instance is stopped, every thread of it.
        for (int i = 0; i < Runs; ++i)
            QTRY_VERIFY2_WITH_TIMEOUT(isStopped(firsts[i]->processId()), said[i].constData(), 20000);
        const auto thaw = qScopeGuard([&firsts] {
            for (auto &first : firsts) {
                // An ended process has the id 0, and a signal to 0 goes to
                // every process of this group, other tests' included.
                if (first->processId() > 0)
                    ::kill(pid_t(first->processId()), SIGCONT);
                first->kill();
                first->waitForFinished(10000);
            }
        });
        std::vector<std::unique_ptr<QProcess>> laters;
        for (int i = 0; i < Runs; ++i)
            laters.emplace_back(startInstance(QStringLiteral("tst-frozen-%1").arg(i), "paperloom://login/tok"));
        for (int i = 0; i < Runs; ++i) {
            QVERIFY(laters[i]->waitForFinished(60000));
            const QByteArray output = laters[i]->readAll();
            QCOMPARE(laters[i]->exitStatus(), QProcess::NormalExit);
            QVERIFY2(laters[i]->exitCode() != 0,
                     (output + "\nthe first instance, "
                      + (isStopped(firsts[i]->processId()) ? "stopped" : "not stopped") + ", said:\n" + said[i]
                      + firsts[i]->readAll())
                         .constData());
            QVERIFY2(output.contains("Paperloom is running already but does not answer"), output.constData());
        }
    }

    // Two starts at the same moment: one is the first instance, and the
    // other's messages, read while the first still starts (its splash runs
    // the event loop before the handler is connected), are taken and
    // handled; a later start that says it handed over was answered. Ten
    // pairs at once.
    void twoStartsAtOnceHandOverOrSay()
    {
        if (child())
            QSKIP("the child's run");
        constexpr int Runs = 10;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < Runs; ++i) {
            const QString name = QStringLiteral("tst-together-%1").arg(i);
            starts.emplace_back(startInstance(name, "paperloom://login/tok"));
            starts.emplace_back(startInstance(name, "paperloom://login/tok"));
        }
        const auto end = qScopeGuard([&starts] {
            for (auto &start : starts) {
                start->kill();
                start->waitForFinished(10000);
            }
        });
        int handedOver = 0;
        for (int i = 0; i < Runs; ++i) {
            QProcess *a = starts[2 * i].get();
            QProcess *b = starts[2 * i + 1].get();
            QByteArray saidA;
            QByteArray saidB;
            // One of the two ends, having handed over or said why not.
            QDeadlineTimer deadline(60000);
            const auto ended = [](QProcess *start) {
                return start->state() == QProcess::NotRunning || start->waitForFinished(25);
            };
            while (!ended(a) && !ended(b) && !deadline.hasExpired()) {
            }
            QProcess *later = a->state() == QProcess::NotRunning ? a : b;
            QProcess *first = later == a ? b : a;
            QByteArray &laterSaid = later == a ? saidA : saidB;
            QByteArray &firstSaid = later == a ? saidB : saidA;
            QCOMPARE(later->state(), QProcess::NotRunning);
            laterSaid += later->readAll();
            QVERIFY2(laterSaid.contains("\nhanded "), laterSaid.constData());
            QVERIFY(first->state() != QProcess::NotRunning);
            QVERIFY2(waitForLine(first, firstSaid, "first", 60000), firstSaid.constData());
            if (later->exitCode() == 0) {
                QVERIFY2(waitForLine(first, firstSaid, "took activate", 60000), firstSaid.constData());
                QVERIFY2(waitForLine(first, firstSaid, "took --urlpaperloom://login/tok", 60000),
                         firstSaid.constData());
            } else {
                QVERIFY2(laterSaid.contains("Paperloom is running already but does not answer"), laterSaid.constData());
            }
            if (later->exitCode() == 0)
                ++handedOver;
        }
        // The first instances are not frozen here: they answer (a machine
        // too busy to answer within the time may make a pair say so).
        QVERIFY(handedOver > 0);
    }

    // What the start-up stand-in above runs; skipped in an ordinary run.
    void instanceChild()
    {
        if (!child())
            QSKIP("run by the cases above in a process of their own");
        KDSingleApplication instance(qEnvironmentVariable("PAPERLOOM_INSTANCE_CHILD"));
        if (!instance.isPrimaryInstance()) {
            const int code =
                Startup::handOverToPrimaryInstance(instance, qEnvironmentVariable("PAPERLOOM_INSTANCE_URL").toUtf8());
            std::fflush(stderr);
            std::printf("\nhanded %d\n", code);
            std::fflush(stdout);
            ::_exit(code);
        }
        std::printf("\nfirst\n");
        std::fflush(stdout);
        // As the splash screen does before anything is connected.
        QDeadlineTimer splash(500);
        while (!splash.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        connect(&instance, &KDSingleApplication::messageReceived, this, [](const QByteArray &message) {
            std::printf("\ntook %s\n", message.constData());
            std::fflush(stdout);
        });
        std::printf("\nlistening\n");
        std::fflush(stdout);
        QTimer::singleShot(120000, qApp, &QCoreApplication::quit);
        QCoreApplication::exec();
    }

    void aLockThatCannotBeOpenedIsSaid()
    {
        // Where the lock cannot be had at all, the start says why and fails.
        const QString name = QStringLiteral("tst-unopenable");
        const QString lockPath = instanceFiles(name).first;
        QFile::remove(lockPath);
        QVERIFY(QFile::link(lockPath + QStringLiteral(".elsewhere"), lockPath));
        KDSingleApplication start(name);
        QVERIFY(!start.isPrimaryInstance());
        QVERIFY(!start.lockError().isEmpty());
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Paperloom cannot start: .*cannot be opened"));
        QCOMPARE(Startup::handOverToPrimaryInstance(start, QByteArray()), 1);
        QFile::remove(lockPath);
    }
};

QTEST_MAIN(StartupPiecesTest)
#include "tst_startuppieces.moc"
