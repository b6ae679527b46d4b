#include "accessibilityevents.h"
#include "crashreporting.h"
#include "instancemessages.h"
#include "loggingsetup.h"
#include "urlscheme.h"

#include <kdsingleapplication.h>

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
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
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

} // namespace

class StartupPiecesTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", m_home.filePath(QStringLiteral("etc")).toUtf8());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("runtime")).toUtf8());
        QDir().mkpath(m_home.filePath(QStringLiteral("runtime")));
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
