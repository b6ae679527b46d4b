#include "programdriver.h"

#include "fakeservice.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusPendingCall>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QtTest>

#include <algorithm>
#include <csignal>
#include <optional>
#include <utility>
#include <vector>

#include <sys/prctl.h>

#include <xcb/xcb.h>

namespace ProgramDriver {

namespace {

// What a tool prints within a time, or that it did not end in it. The
// test's event loop keeps running meanwhile: the fake service lives on it,
// and a program whose requests went unanswered while a tool ran (a focus
// change waits for the window) would see a service that stalls.
QByteArray toolOutput(const QString &program, const QStringList &arguments, int timeoutMs)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForStarted(10000))
        return program.toUtf8() + " did not start\n";
    QDeadlineTimer deadline(timeoutMs);
    while (tool.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    QByteArray output = tool.readAll();
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished(2000);
        output += program.toUtf8() + " did not end within " + QByteArray::number(timeoutMs) + " ms\n";
    }
    return output;
}

void xdotool(const QStringList &arguments)
{
    toolOutput(QStringLiteral("xdotool"), arguments, 15000);
}

} // namespace

SessionBus::~SessionBus()
{
    if (daemon.state() == QProcess::NotRunning)
        return;
    // The bus ends on TERM, and the accessibility bus it started ends with
    // it.
    daemon.terminate();
    if (!daemon.waitForFinished(5000)) {
        daemon.kill();
        daemon.waitForFinished(5000);
    }
}

namespace {

QProcessEnvironment profileEnvironment(const Profile &profile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), profile.home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), profile.home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), profile.dataHome);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), profile.home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), profile.home.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    return env;
}

// Starts the profile's own session bus (the accessibility bus comes when
// first asked for, below the profile's runtime folder).
bool startSessionBus(Profile &profile)
{
    QProcess &daemon = profile.bus.daemon;
    QProcessEnvironment env = profileEnvironment(profile);
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    daemon.setProcessEnvironment(env);
    daemon.setProcessChannelMode(QProcess::SeparateChannels);
    daemon.setStandardErrorFile(QProcess::nullDevice());
    daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(10000))
        return false;
    QDeadlineTimer deadline(10000);
    while (!daemon.canReadLine() && daemon.state() == QProcess::Running && !deadline.hasExpired())
        daemon.waitForReadyRead(200);
    profile.bus.address = QString::fromUtf8(daemon.readLine().trimmed());
    return !profile.bus.address.isEmpty();
}

} // namespace

QProcessEnvironment environment(const Profile &profile)
{
    QProcessEnvironment env = profileEnvironment(profile);
    if (!profile.bus.address.isEmpty()) {
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), profile.bus.address);
        // Qt's accessibility bridge otherwise waits for a screen reader to
        // be announced by the desktop's settings.
        if (profile.accessible)
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    }
    if (!profile.accessible)
        env.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    return env;
}

void prepare(Profile &profile, const FakeService &fake)
{
    QVERIFY(profile.home.isValid());
    profile.dataHome = profile.home.filePath(QStringLiteral("data"));
    const QString runtime = profile.home.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSettings settings(profile.home.filePath(QStringLiteral("config/Paperloom/Paperloom.conf")),
                       QSettings::IniFormat);
    settings.setValue(QStringLiteral("service/apiUrl"), fake.url().toString());
    settings.setValue(QStringLiteral("service/webUrl"), fake.url().toString());
    settings.setValue(QStringLiteral("updates/feedUrl"), fake.url(QStringLiteral("updates")).toString());
    settings.sync();
    QCOMPARE(settings.status(), QSettings::NoError);
    QVERIFY2(startSessionBus(profile), "dbus-daemon starts a session bus");
}

void start(QProcess &app, const Profile &profile, const QStringList &arguments)
{
    start(app, profile, QStringLiteral(PAPERLOOM_APP_PATH), arguments);
}

void start(QProcess &app, const Profile &profile, const QString &program, const QStringList &arguments)
{
    app.setProcessEnvironment(environment(profile));
    app.setProcessChannelMode(QProcess::MergedChannels);
    // A test that ends abruptly (a fatal error, its time-out) takes its
    // program with it: a program left running would stand in the next
    // test's way on the shared X server.
    app.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    app.start(program, arguments);
    QVERIFY2(app.waitForStarted(10000), qPrintable(app.errorString()));
}

bool waitForOutput(QProcess &app, QByteArray &seen, const QByteArray &text, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!seen.contains(text)) {
        if (deadline.hasExpired() || app.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(50);
        seen += app.readAll();
    }
    return true;
}

bool signalProgram(const QProcess &app, int signalNumber)
{
    const qint64 pid = app.processId();
    return pid > 0 && app.state() != QProcess::NotRunning && ::kill(pid_t(pid), signalNumber) == 0;
}

void stop(QProcess &app)
{
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished(5000);
    }
}

namespace {
// The session whose program was started last: steps that take no session
// read what it shows through it.
Session *s_running = nullptr;
} // namespace

Session::~Session()
{
    if (s_running == this)
        s_running = nullptr;
    if (app.state() != QProcess::NotRunning)
        stop(app);
}

void Session::begin()
{
    QVERIFY(fake.start());
    prepare(profile, fake);
}

void Session::start(const QStringList &arguments)
{
    ProgramDriver::start(app, profile, profile.program, arguments);
    s_running = this;
}

void Session::restart()
{
    stop(app);
    seen.clear();
    start();
    QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
    settle(waitForVisibleWindow(), 1000);
}

void Session::restartMoved()
{
    stop(app);
    seen.clear();
    // A new place each time, one folder deeper than the last.
    const QString place = QFileInfo(profile.dataHome).absolutePath() + QStringLiteral("/restored");
    QVERIFY(QDir().mkpath(place));
    const QString moved = place + QStringLiteral("/data");
    QVERIFY2(QDir().rename(profile.dataHome, moved), qPrintable(profile.dataHome));
    profile.dataHome = moved;
    start();
    QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 90000), seen.constData());
    settle(waitForVisibleWindow(), 1000);
}

QString Session::startWithSignInLink(int userId)
{
    const QString token = fake.issueLinkToken(userId);
    start({QStringLiteral("--url"), QStringLiteral("paperloom://login/") + token});
    return token;
}

WId visibleWindow()
{
    QProcess search;
    search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                             QStringLiteral("--name"), QStringLiteral("^Paperloom$")});
    QDeadlineTimer deadline(10000);
    while (search.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    if (search.state() != QProcess::NotRunning) {
        search.kill();
        search.waitForFinished(2000);
        return 0;
    }
    if (search.exitStatus() != QProcess::NormalExit || search.exitCode() != 0)
        return 0;
    const QList<QByteArray> ids = search.readAllStandardOutput().trimmed().split('\n');
    return ids.isEmpty() ? 0 : WId(ids.last().trimmed().toULongLong());
}

namespace {

// Tells, once for each run of the program, why its window was not found:
// whether the program still runs, whether the X server answers and which
// windows it has, and where each of the program's threads stands.
void explainMissingWindow()
{
    static qint64 explained = -1;
    QProcess *app = s_running ? &s_running->app : nullptr;
    const qint64 pid = app ? app->processId() : 0;
    if (pid == explained && pid != 0)
        return;
    explained = pid;
    QByteArray report = "no visible window named Paperloom.\n";
    if (!app) {
        report += "no program started\n";
    } else if (app->state() == QProcess::NotRunning) {
        report += "the program has ended: " + QByteArray(app->exitStatus() == QProcess::CrashExit ? "crashed" : "exited")
                  + ", code " + QByteArray::number(app->exitCode()) + "\n";
        s_running->seen += app->readAll();
    } else {
        report += "the program runs as process " + QByteArray::number(pid) + "\n";
    }
    const QByteArray tree = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, 10000);
    report += "the X server's windows:\n" + tree;
    // Whether each of the program's windows is mapped, which the tree leaves out.
    static const QRegularExpression named(QStringLiteral("^\\s*(0x[0-9a-f]+) \"Paperloom\""),
                                          QRegularExpression::MultilineOption);
    for (auto match = named.globalMatch(QString::fromUtf8(tree)); match.hasNext();) {
        const QString id = match.next().captured(1);
        const QByteArray info = toolOutput(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, 10000);
        const qsizetype at = info.indexOf("Map State:");
        report += id.toUtf8() + ": " + (at < 0 ? info.trimmed() : info.mid(at, info.indexOf('\n', at) - at)) + "\n";
    }
    if (app && app->state() != QProcess::NotRunning)
        report += "the program's threads:\n"
                  + toolOutput(QStringLiteral("gdb"),
                               {QStringLiteral("-batch"), QStringLiteral("-iex"), QStringLiteral("set print thread-events off"),
                                QStringLiteral("-p"), QString::number(pid),
                                QStringLiteral("-ex"), QStringLiteral("thread apply all bt 12")},
                               60000);
    qWarning().noquote() << report;
}

} // namespace

WId waitForVisibleWindow(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    WId window = 0;
    while (!(window = visibleWindow()) && !deadline.hasExpired())
        QTest::qWait(200);
    if (!window)
        explainMissingWindow();
    return window;
}

void focusWindow(WId window)
{
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    // The X server says which window has the keyboard.
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        QProcess focus;
        focus.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
        while (focus.state() != QProcess::NotRunning && !deadline.hasExpired())
            QTest::qWait(20);
        if (focus.readAllStandardOutput().trimmed().toULongLong() == window)
            break;
        QTest::qWait(100);
    }
    QTest::qWait(100);
}

bool settle(WId window, int atLeastMs, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    QImage previous = grab(window);
    int still = 0;
    while (clock.elapsed() < timeoutMs) {
        QTest::qWait(150);
        const QImage now = grab(window);
        still = !now.isNull() && differingShare(now, previous) < 0.002 ? still + 1 : 0;
        previous = now;
        if (still >= 2 && clock.elapsed() >= atLeastMs)
            return true;
    }
    return false;
}

bool closeWindow(WId window)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const auto atom = [connection](const char *name) {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = atom("WM_DELETE_WINDOW");
    bool sent = false;
    if (protocols != XCB_ATOM_NONE && deleteWindow != XCB_ATOM_NONE) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = xcb_window_t(window);
        event.type = protocols;
        event.data.data32[0] = deleteWindow;
        event.data.data32[1] = XCB_CURRENT_TIME;
        const xcb_void_cookie_t cookie = xcb_send_event_checked(connection, 0, xcb_window_t(window),
                                                                XCB_EVENT_MASK_NO_EVENT,
                                                                reinterpret_cast<const char *>(&event));
        xcb_generic_error_t *failure = xcb_request_check(connection, cookie);
        sent = !failure;
        free(failure);
    }
    xcb_disconnect(connection);
    return sent;
}

QStringList crashRecords(const Profile &profile)
{
    // The reporter keeps its records below the cache location, which is
    // the profile's XDG_CACHE_HOME with the organisation and program names.
    const QDir events(profile.home.filePath(QStringLiteral("cache/Paperloom/Paperloom/sentry-native/events")));
    QStringList found;
    const QStringList names = events.entryList({QStringLiteral("*.crash"), QStringLiteral("*.json")}, QDir::Files);
    for (const QString &name : names) {
        if (name.endsWith(QLatin1String(".crash"))) {
            found << name;
            continue;
        }
        QFile file(events.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject event = QJsonDocument::fromJson(file.readAll()).object();
        if (event.value(QLatin1String("level")).toString() == QLatin1String("fatal"))
            found << name;
    }
    return found;
}

void resizeWindow(WId window, QSize size)
{
    // Kept on the screen, centred as it opened: what lies past the screen's
    // edge is never drawn, nor can it be grabbed.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    xdotool({QStringLiteral("windowmove"), QString::number(window),
             QString::number(qMax(0, (screen.width() - size.width()) / 2)),
             QString::number(qMax(0, (screen.height() - size.height()) / 2))});
    xdotool({QStringLiteral("windowsize"), QString::number(window), QString::number(size.width()),
             QString::number(size.height())});
}

void dragWindowThrough(WId window, const QList<QSize> &sizes, int pauseMs)
{
    QStringList arguments;
    for (const QSize &size : sizes) {
        if (!arguments.isEmpty())
            arguments << QStringLiteral("sleep") << QString::number(pauseMs / 1000.0, 'f', 3);
        arguments << QStringLiteral("windowsize") << QString::number(window) << QString::number(size.width())
                  << QString::number(size.height());
    }
    if (!arguments.isEmpty())
        xdotool(arguments);
}

void takeWindow(WId &window, QSize &size)
{
    window = waitForVisibleWindow();
    QVERIFY(window);
    const QImage picture = grab(window);
    QVERIFY(!picture.isNull());
    size = picture.size();
    focusWindow(window);
}

void pressKeys(const QStringList &keys, int pauseMs)
{
    for (const QString &key : keys) {
        xdotool({QStringLiteral("key"), key});
        QTest::qWait(pauseMs);
    }
}

void typeText(const QString &text, int delayMs)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QString::number(delayMs), text});
}

void movePointer(WId window, QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
             QString::number(at.x()), QString::number(at.y())});
    QTest::qWait(100);
}

void click(WId window, QPoint at)
{
    movePointer(window, at);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void rightClick(WId window, QPoint at)
{
    movePointer(window, at);
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
}

void turnWheel(WId window, QPoint at, int notches)
{
    movePointer(window, at);
    // X reports the wheel as buttons: 4 away from the person, 5 towards.
    for (int i = 0; i < qAbs(notches); ++i) {
        xdotool({QStringLiteral("click"), notches > 0 ? QStringLiteral("5") : QStringLiteral("4")});
        QTest::qWait(50);
    }
}

void clickAndSee(WId window, QPoint at, const char *what, double share)
{
    const QImage before = grab(window);
    click(window, at);
    QVERIFY2(waitForChange(window, before, share, 30000), what);
    settle(window);
}

void drag(WId window, QPoint from, QPoint to, int steps)
{
    // Two moves, so that what follows the hovering pointer sees it arrive.
    movePointer(window, from - QPoint(3, 0));
    QTest::qWait(50);
    movePointer(window, from);
    QTest::qWait(300);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    QTest::qWait(150);
    // The pointer travels in steps, as a hand moves it, rather than jumps.
    steps = qMax(1, steps);
    for (int i = 1; i <= steps; ++i)
        movePointer(window, from + (to - from) * i / steps);
    QTest::qWait(250);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

QImage grab(WId window)
{
    return window ? QGuiApplication::primaryScreen()->grabWindow(window).toImage() : QImage();
}

double differingShare(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            if (qAbs(qRed(p[col]) - qRed(q[col])) > 40 || qAbs(qGreen(p[col]) - qGreen(q[col])) > 40
                || qAbs(qBlue(p[col]) - qBlue(q[col])) > 40)
                ++differing;
        }
    }
    return double(differing) / double(qint64(x.width()) * x.height());
}

Seen watchWindow(QProcess &app, QByteArray &seen, const std::function<bool(const QImage &)> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    Seen result;
    QImage previous;
    qint64 previousMs = -1;
    while (clock.elapsed() < timeoutMs) {
        seen += app.readAll();
        const qint64 grabbedMs = clock.elapsed();
        const QImage now = grab(visibleWindow());
        if (!now.isNull()) {
            const bool settled = differingShare(now, previous) < 0.002;
            if (!settled)
                previousMs = grabbedMs;
            previous = now;
            result.picture = now;
            if (settled && done(now)) {
                result.ms = clock.elapsed();
                result.firstMs = previousMs;
                return result;
            }
        }
        QTest::qWait(100);
    }
    return result;
}

bool turnedFrom(const QImage &now, const QImage &before, const QRect &area)
{
    return differingShare(now.copy(area), before.copy(area)) > 0.01;
}

bool sameAs(const QImage &now, const QImage &before, const QRect &area)
{
    return differingShare(now.copy(area), before.copy(area)) < 0.002;
}

namespace {

// The window's picture and the program's output kept under the step's
// name, and told with the failure, since `from` in the output (a run
// elsewhere keeps only what the test printed): whether the page was drawn
// at all, and what the program said meanwhile, its last lines, cut short,
// without the render watch's accounts of each frame.
void failKeeping(QProcess &app, QByteArray &seen, qsizetype from, WId window, const QRect &area,
                 const QString &failure, const char *what)
{
    const QString name = QString::fromLatin1(what).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString kept = QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name;
    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
    const QImage now = grab(window);
    now.save(kept + QStringLiteral(".png"));
    seen += app.readAll();
    QFile log(kept + QStringLiteral(".log"));
    if (log.open(QIODevice::WriteOnly))
        log.write(seen);
    QList<QByteArray> lines;
    for (const QByteArray &line : seen.mid(qBound(qsizetype(0), from, seen.size())).split('\n')) {
        if (!line.contains("OwnLedger::account"))
            lines << line.left(220);
    }
    const QString told = QStringLiteral("%1%2 (ink on %3% of the page)\nThe program's last lines since:\n%4")
                             .arg(failure, QString::fromLatin1(what))
                             .arg(inkShare(now, area) * 100, 0, 'f', 2)
                             .arg(QString::fromUtf8(lines.mid(qMax(0, int(lines.size()) - 90)).join('\n')));
    QTest::qFail(qPrintable(told), __FILE__, __LINE__);
}

} // namespace

QImage pageTurned(QProcess &app, QByteArray &seen, WId window, const QImage &before, const QRect &area, double ink,
                  const char *what)
{
    const qsizetype from = seen.size();
    const Seen after = watchWindow(
        app, seen, [&](const QImage &now) { return turnedFrom(now, before, area) && inkShare(now, area) > ink; },
        30000);
    if (after.ms < 0) {
        failKeeping(app, seen, from, window, area, QStringLiteral("the page did not turn: "), what);
        return {};
    }
    // The view takes the next turn once it has settled on this one.
    settle(window, 1500);
    return after.picture;
}

void pageCameBack(QProcess &app, QByteArray &seen, WId window, const QImage &page, const QRect &area,
                  const char *what)
{
    const qsizetype from = seen.size();
    const Seen after = watchWindow(app, seen, [&](const QImage &now) { return sameAs(now, page, area); }, 30000);
    if (after.ms < 0) {
        failKeeping(app, seen, from, window, area, QStringLiteral("the page did not come back: "), what);
        return;
    }
    settle(window, 1200);
}

bool waitForChange(WId window, const QImage &before, double share, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(150);
        if (differingShare(grab(window), before) > share)
            return true;
    }
    return false;
}

namespace {

// The text of a property read by org.freedesktop.DBus.Properties.Get (a
// variant in the reply), trimmed.
QString propertyText(const QDBusMessage &reply)
{
    return reply.arguments().value(0).value<QDBusVariant>().variant().toString().trimmed();
}

// An object of the accessibility tree: the bus name of the program that
// holds it and its path there.
struct Accessible
{
    QString service;
    QString path;
};

// A connection of this test to the accessibility bus of a profile's session
// bus, under names of its own, let go when it ends.
class AccessibilityBus
{
public:
    explicit AccessibilityBus(const QString &sessionBus)
        : m_session(QStringLiteral("paperloom-test-session-%1").arg(++s_connections))
        , m_accessibility(QStringLiteral("paperloom-test-accessibility-%1").arg(s_connections))
    {
        if (sessionBus.isEmpty())
            return;
        QDBusConnection session = QDBusConnection::connectToBus(sessionBus, m_session);
        if (!session.isConnected())
            return;
        // The desktop's launcher answers where the accessibility bus is
        // (starting it when nothing has asked before).
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, callTimeoutMs);
        const QString address = reply.arguments().value(0).toString();
        if (address.isEmpty()) {
            // Said once: without the launcher (at-spi2-core) nothing can be
            // read, and every wait would end the same way.
            static bool said = false;
            if (!std::exchange(said, true))
                qWarning().noquote() << "no accessibility bus:" << reply.errorMessage();
            return;
        }
        m_bus = QDBusConnection::connectToBus(address, m_accessibility);
    }

    ~AccessibilityBus()
    {
        QDBusConnection::disconnectFromBus(m_accessibility);
        QDBusConnection::disconnectFromBus(m_session);
    }

    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    QDBusConnection &bus() { return m_bus; }

    static constexpr int callTimeoutMs = 3000;

private:
    static inline int s_connections = 0;
    QString m_session;
    QString m_accessibility;
    QDBusConnection m_bus{QString()};
};

class AccessibilityReader
{
public:
    explicit AccessibilityReader(const QString &sessionBus)
        : m_connection(sessionBus)
    {
    }

    // Each showing item, in the tree's order, from every program the
    // registry knows. The tree is read a level at a time, the questions of
    // a level all sent before the first answer is awaited: the walk then
    // takes a few round trips per level instead of a few per item.
    QList<ShownItem> shownItems(QList<Accessible> *objects = nullptr)
    {
        QList<ShownItem> shown;
        if (!m_bus.isConnected())
            return shown;
        const Accessible desktop{QStringLiteral("org.a11y.atspi.Registry"),
                                 QStringLiteral("/org/a11y/atspi/accessible/root")};
        std::vector<Item> items;
        // Never grown past this, so that references into it hold.
        items.reserve(maxItems);
        QList<int> level;
        for (const Accessible &program : children(desktop)) {
            if (int(items.size()) >= maxItems / 2)
                break;
            level << int(items.size());
            items.push_back({program, {}, {}, {}});
        }
        const int programs = int(items.size());
        for (int depth = 0; !level.isEmpty() && depth < maxDepth && int(items.size()) < maxItems; ++depth) {
            struct Questions
            {
                QDBusPendingCall state, name, role, children;
            };
            QList<Questions> asked;
            for (int index : level) {
                const Accessible &item = items[index].object;
                asked.push_back({ask(item, accessibleInterface, QStringLiteral("GetState")),
                                 ask(item, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                     {accessibleInterface, QStringLiteral("Name")}),
                                 ask(item, accessibleInterface, QStringLiteral("GetRoleName")),
                                 ask(item, accessibleInterface, QStringLiteral("GetChildren"))});
            }
            QList<int> next;
            QList<QPair<int, QDBusPendingCall>> fields;
            QList<QPair<int, QDBusPendingCall>> descriptions;
            for (int i = 0; i < level.size(); ++i) {
                Item &item = items[level[i]];
                Questions &answers = asked[i];
                answers.state.waitForFinished();
                // What is not on screen is not read, nor anything inside it.
                const quint64 words = stateWords(answers.state.reply());
                const uint state = uint(words);
                item.shown = (state & stateShowing) && (state & stateVisible);
                if (!item.shown)
                    continue;
                item.focused = state & stateFocused;
                item.states = words;
                answers.name.waitForFinished();
                item.name = propertyText(answers.name.reply());
                answers.role.waitForFinished();
                const QString role = answers.role.reply().arguments().value(0).toString();
                item.role = role;
                item.field = role == QLatin1String("text") || role == QLatin1String("entry")
                    || role == QLatin1String("password text");
                // A field's name is its label; what is typed in it is its
                // text (a password's is never read).
                if (role == QLatin1String("text") || role == QLatin1String("entry")
                    || role == QLatin1String("paragraph")) {
                    fields.push_back({level[i], ask(item.object, QStringLiteral("org.a11y.atspi.Text"),
                                                    QStringLiteral("GetText"), {0, -1})});
                }
                if (role == QLatin1String("slider") || role == QLatin1String("dialog")) {
                    descriptions.push_back({level[i], ask(item.object, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"),
                                                          {accessibleInterface, QStringLiteral("Description")})});
                }
                answers.children.waitForFinished();
                for (const Accessible &child : references(answers.children.reply())) {
                    if (int(items.size()) >= maxItems)
                        break;
                    items[level[i]].children << int(items.size());
                    next << int(items.size());
                    items.push_back({child, {}, {}, {}});
                }
            }
            for (auto &[index, text] : fields) {
                text.waitForFinished();
                items[index].text = text.reply().arguments().value(0).toString().trimmed();
            }
            for (auto &[index, description] : descriptions) {
                description.waitForFinished();
                items[index].description = propertyText(description.reply());
            }
            level = next;
        }
        // In the tree's order: each item before what it holds.
        std::function<void(int)> read = [&](int index) {
            const Item &item = items[index];
            if (!item.shown)
                return;
            shown.push_back({item.name, item.text, item.field, item.focused, item.role, item.states, item.description});
            if (objects)
                objects->push_back(item.object);
            for (int child : item.children)
                read(child);
        };
        for (int program = 0; program < programs; ++program)
            read(program);
        return shown;
    }

    // The shown item that has the keyboard (the last in the tree's order,
    // should the window say so of itself too) and its extents in its
    // window.
    std::optional<FocusedItem> focusedItem()
    {
        return lastPlace([](const ShownItem &item) { return item.focused; });
    }

    std::optional<FocusedItem> placeOf(const QString &name)
    {
        return lastPlace([&name](const ShownItem &item) { return item.name == name; });
    }

    // What the text interface hands out of the last shown field of that
    // name, read as a client reads it.
    std::optional<TextReading> textOf(const QString &name)
    {
        QList<Accessible> objects;
        const QList<ShownItem> shown = shownItems(&objects);
        for (qsizetype i = shown.size() - 1; i >= 0; --i) {
            if (!shown[i].field || shown[i].name != name)
                continue;
            const QString text = QStringLiteral("org.a11y.atspi.Text");
            QDBusPendingCall whole = ask(objects[i], text, QStringLiteral("GetText"), {0, -1});
            QDBusPendingCall line = ask(objects[i], text, QStringLiteral("GetTextAtOffset"), {0, lineStart});
            QDBusPendingCall count = ask(objects[i], QStringLiteral("org.freedesktop.DBus.Properties"),
                                         QStringLiteral("Get"), {text, QStringLiteral("CharacterCount")});
            whole.waitForFinished();
            line.waitForFinished();
            count.waitForFinished();
            TextReading reading;
            reading.role = shown[i].role;
            reading.text = whole.reply().arguments().value(0).toString();
            reading.line = line.reply().arguments().value(0).toString();
            reading.characters = count.reply().arguments().value(0).value<QDBusVariant>().variant().toInt();
            return reading;
        }
        return std::nullopt;
    }

    // The last shown item that `wanted` picks, with its place in the window.
    std::optional<FocusedItem> lastPlace(const std::function<bool(const ShownItem &)> &wanted)
    {
        QList<Accessible> objects;
        const QList<ShownItem> shown = shownItems(&objects);
        for (qsizetype i = shown.size() - 1; i >= 0; --i) {
            if (!wanted(shown[i]))
                continue;
            // Qt 6.4's bridge moves only the top-left corner of an extent
            // into window coordinates and leaves the bottom-right on the
            // screen's: the corner is taken from the one, the size from the
            // other.
            QDBusPendingCall inWindow = ask(objects[i], componentInterface, QStringLiteral("GetExtents"),
                                            {QVariant::fromValue(coordsInWindow)});
            QDBusPendingCall onScreen = ask(objects[i], componentInterface, QStringLiteral("GetExtents"),
                                            {QVariant::fromValue(coordsOnScreen)});
            inWindow.waitForFinished();
            onScreen.waitForFinished();
            return FocusedItem{shown[i].name,
                               QRect(extents(inWindow.reply()).topLeft(), extents(onScreen.reply()).size())};
        }
        return std::nullopt;
    }

private:
    // AT-SPI's coordinates on the screen and in the item's top-level window.
    static constexpr uint coordsOnScreen = 0;
    static constexpr uint coordsInWindow = 1;
    // AT-SPI's text boundary of a line, from its start (a "say line").
    static constexpr int lineStart = 5;
    static inline const QString componentInterface = QStringLiteral("org.a11y.atspi.Component");

    // GetExtents' answer: a structure of x, y, width and height.
    static QRect extents(const QDBusMessage &reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        const QDBusArgument box = reply.arguments().constFirst().value<QDBusArgument>();
        int x = 0, y = 0, width = 0, height = 0;
        box.beginStructure();
        box >> x >> y >> width >> height;
        box.endStructure();
        return QRect(x, y, width, height);
    }

    // Bounds that keep a walk short even over a large page.
    static constexpr int callTimeoutMs = AccessibilityBus::callTimeoutMs;
    static constexpr int maxItems = 4000;
    static constexpr int maxDepth = 64;
    // AT-SPI's state bits (of the first word of GetState's answer).
    static constexpr uint stateFocused = 1u << 12;
    static constexpr uint stateShowing = 1u << 25;
    static constexpr uint stateVisible = 1u << 30;
    static inline const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");

    struct Item
    {
        Accessible object;
        QString name;
        QString text;
        QString role;
        QString description;
        QList<int> children;
        bool shown = false;
        bool field = false;
        bool focused = false;
        quint64 states = 0;
    };

    QDBusPendingCall ask(const Accessible &item, const QString &interface, const QString &method,
                         const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(item.service, item.path, interface, method);
        message.setArguments(arguments);
        return m_bus.asyncCall(message, callTimeoutMs);
    }

    QList<Accessible> children(const Accessible &item)
    {
        QDBusPendingCall call = ask(item, accessibleInterface, QStringLiteral("GetChildren"));
        call.waitForFinished();
        return references(call.reply());
    }

    // GetChildren's answer: an array of (bus name, object path).
    static QList<Accessible> references(const QDBusMessage &reply)
    {
        QList<Accessible> found;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return found;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Accessible child;
            QDBusObjectPath path;
            list.beginStructure();
            list >> child.service >> path;
            list.endStructure();
            child.path = path.path();
            if (!child.service.isEmpty() && !child.path.isEmpty() && child.path != QLatin1String("/org/a11y/atspi/null"))
                found << child;
        }
        list.endArray();
        return found;
    }

    // Both words of GetState's answer, the first the low one.
    static quint64 stateWords(const QDBusMessage &reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return 0;
        const QVariant states = reply.arguments().constFirst();
        QList<uint> all;
        if (states.canConvert<QDBusArgument>()) {
            const QDBusArgument words = states.value<QDBusArgument>();
            words.beginArray();
            while (!words.atEnd()) {
                uint word = 0;
                words >> word;
                all << word;
            }
            words.endArray();
        } else {
            all = states.value<QList<uint>>();
        }
        return quint64(all.value(0)) | (quint64(all.value(1)) << 32);
    }

    AccessibilityBus m_connection;
    QDBusConnection &m_bus = m_connection.bus();
};

// What hears the events: every signal of the event interfaces on the bus.
// The object each focus event names is read at once, as a screen reader
// reads it to say where the keyboard went: its name and role.
class ScreenReaderEars : public QObject
{
    Q_OBJECT

public:
    int heard = 0;
    QDBusConnection *bus = nullptr;
    QList<ShownItem> focuses;
    bool everything = false;
    QList<HeardEvent> events;

    // The name and role of an object named by an event, read at once.
    void read(const QString &service, const QString &path, QString &name, QString &role)
    {
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        QDBusMessage nameCall = QDBusMessage::createMethodCall(service, path,
                                                               QStringLiteral("org.freedesktop.DBus.Properties"),
                                                               QStringLiteral("Get"));
        nameCall.setArguments({accessible, QStringLiteral("Name")});
        const QDBusMessage roleCall = QDBusMessage::createMethodCall(service, path, accessible,
                                                                     QStringLiteral("GetRoleName"));
        name = propertyText(bus->call(nameCall, QDBus::Block, AccessibilityBus::callTimeoutMs));
        role = bus->call(roleCall, QDBus::Block, AccessibilityBus::callTimeoutMs).arguments().value(0).toString();
    }

    // The names of the nearest dialog, list and menu the object is in
    // (itself not counted), as a screen reader tells the box a control is
    // in, the list an entry is of and the menu an item is of; empty when
    // none.
    void holdersOf(const QString &service, QString path, QString &dialog, QString &list, QString &menu)
    {
        for (int up = 0; up < 24 && !path.isEmpty() && path != QLatin1String("/org/a11y/atspi/null"); ++up) {
            if (up > 0) {
                QString name, role;
                read(service, path, name, role);
                if (role == QLatin1String("dialog") && dialog.isEmpty()) {
                    dialog = name;
                    return;
                }
                if (role == QLatin1String("popup menu") && menu.isEmpty())
                    menu = name;
                if (role == QLatin1String("list") && list.isEmpty())
                    list = name;
            }
            QDBusMessage parent = QDBusMessage::createMethodCall(service, path,
                                                                 QStringLiteral("org.freedesktop.DBus.Properties"),
                                                                 QStringLiteral("Get"));
            parent.setArguments({QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Parent")});
            const QDBusMessage reply = bus->call(parent, QDBus::Block, AccessibilityBus::callTimeoutMs);
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                return;
            const QDBusArgument reference = reply.arguments().constFirst().value<QDBusVariant>().variant()
                                                .value<QDBusArgument>();
            QString owner;
            QDBusObjectPath next;
            reference.beginStructure();
            reference >> owner >> next;
            reference.endStructure();
            if (owner != service)
                return;
            path = next.path();
        }
    }

public slots:
    void hear(const QDBusMessage &message)
    {
        ++heard;
        if (!bus)
            return;
        const bool focus = message.interface() == QLatin1String("org.a11y.atspi.Event.Focus");
        if (focus) {
            ShownItem item;
            item.focused = true;
            read(message.service(), message.path(), item.name, item.role);
            focuses.append(item);
        }
        if (!everything)
            return;
        HeardEvent event;
        event.kind = message.interface().section(QLatin1Char('.'), -1) + QLatin1Char(':') + message.member();
        event.detail = message.arguments().value(0).toString();
        event.value = message.arguments().value(1).toInt();
        // What a screen reader says: where the keys went, a window, a state
        // of a thing, a name that changed; not every item that comes and
        // goes as a page is drawn.
        const bool told = focus || message.interface() == QLatin1String("org.a11y.atspi.Event.Window")
            || (message.member() == QLatin1String("StateChanged")
                && (event.detail != QLatin1String("showing") || event.value == 1))
            || (message.member() == QLatin1String("PropertyChange")
                && event.detail == QLatin1String("accessible-name"));
        if (!told)
            return;
        read(message.service(), message.path(), event.name, event.role);
        if (focus)
            holdersOf(message.service(), message.path(), event.dialog, event.list, event.menu);
        events.append(event);
    }
};

} // namespace

struct ScreenReaderListener::Ears
{
    explicit Ears(const QString &sessionBus)
        : connection(sessionBus)
    {
    }
    AccessibilityBus connection;
    ScreenReaderEars ears;
    bool listening = false;
};

namespace {

// What every screen reader asks the registry for, in its words.
const QStringList screenReaderEvents{QStringLiteral("focus:"), QStringLiteral("object:state-changed"),
                                     QStringLiteral("window:"), QStringLiteral("object:announcement")};
const QStringList eventInterfaces{QStringLiteral("org.a11y.atspi.Event.Focus"),
                                  QStringLiteral("org.a11y.atspi.Event.Object"),
                                  QStringLiteral("org.a11y.atspi.Event.Window")};

QDBusMessage registryCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                                       QStringLiteral("/org/a11y/atspi/registry"),
                                                       QStringLiteral("org.a11y.atspi.Registry"), method);
    call.setArguments(arguments);
    return call;
}

} // namespace

ScreenReaderListener::ScreenReaderListener(const Session &session)
    : m_ears(std::make_unique<Ears>(session.profile.bus.address))
{
    QDBusConnection &bus = m_ears->connection.bus();
    if (!bus.isConnected())
        return;
    m_ears->ears.bus = &bus;
    for (const QString &interface : eventInterfaces)
        bus.connect(QString(), QString(), interface, QString(), &m_ears->ears, SLOT(hear(QDBusMessage)));
    bool all = true;
    for (const QString &event : screenReaderEvents) {
        // From every program: a bus name as the last argument would narrow
        // the registration to that one.
        const QDBusMessage reply = bus.call(
            registryCall(QStringLiteral("RegisterEvent"), {event, QStringList(), QString()}), QDBus::Block,
            AccessibilityBus::callTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage) {
            qWarning().noquote() << "the registry refused" << event << reply.errorMessage();
            all = false;
        }
    }
    m_ears->listening = all;
}

ScreenReaderListener::~ScreenReaderListener()
{
    QDBusConnection &bus = m_ears->connection.bus();
    if (!bus.isConnected())
        return;
    for (const QString &event : screenReaderEvents)
        bus.call(registryCall(QStringLiteral("DeregisterEvent"), {event}), QDBus::Block, AccessibilityBus::callTimeoutMs);
}

bool ScreenReaderListener::isListening() const
{
    return m_ears->listening;
}

int ScreenReaderListener::eventsHeard() const
{
    return m_ears->ears.heard;
}

QList<ShownItem> ScreenReaderListener::focusesHeard() const
{
    return m_ears->ears.focuses;
}

void ScreenReaderListener::hearEverything()
{
    m_ears->ears.everything = true;
}

QList<HeardEvent> ScreenReaderListener::eventsTold() const
{
    return m_ears->ears.events;
}

QString describe(const std::optional<FocusedItem> &item)
{
    if (!item)
        return QStringLiteral("nothing shown");
    return QStringLiteral("\"%1\" at %2,%3 %4x%5")
        .arg(item->name)
        .arg(item->place.x())
        .arg(item->place.y())
        .arg(item->place.width())
        .arg(item->place.height());
}

int tabTo(Session &session, const QString &name, int presses, const QRect &within, const QString &key)
{
    QStringList passed;
    for (int i = 1; i <= presses; ++i) {
        pressKeys({key}, 250);
        const auto item = focusedItem(session);
        if (item && item->name == name && (within.isNull() || within.contains(item->place.center())))
            return i;
        passed << describe(item);
    }
    qWarning().noquote() << "Tab went through" << passed.join(QStringLiteral(", ")) << "and not to" << name;
    return -1;
}

qsizetype alertsSaid(const ScreenReaderListener &listener, qsizetype from, const QString &words, bool within)
{
    const QList<HeardEvent> told = listener.eventsTold();
    qsizetype count = 0;
    for (qsizetype i = from; i < told.size(); ++i) {
        const HeardEvent &event = told[i];
        if (event.role == QLatin1String("alert message") && event.kind == QLatin1String("Object:StateChanged")
            && event.detail == QLatin1String("showing") && event.value == 1
            && (within ? event.name.contains(words) : event.name == words))
            ++count;
    }
    return count;
}

QString describeEvents(const QList<HeardEvent> &events, qsizetype from)
{
    QStringList said;
    for (qsizetype i = from; i < events.size(); ++i) {
        const HeardEvent &event = events[i];
        said << QStringLiteral("%1 %2=%3 on %4 \"%5\"%6")
                    .arg(event.kind, event.detail)
                    .arg(event.value)
                    .arg(event.role, event.name,
                         event.dialog.isEmpty() ? event.menu.isEmpty() ? QString()
                                                                       : QStringLiteral(" in menu \"%1\"").arg(event.menu)
                                                : QStringLiteral(" in \"%1\"").arg(event.dialog));
    }
    return said.isEmpty() ? QStringLiteral("nothing") : said.join(QStringLiteral("; "));
}

QList<ShownItem> shownItems(const Session &session)
{
    if (session.app.state() != QProcess::Running)
        return {};
    AccessibilityReader reader(session.profile.bus.address);
    return reader.shownItems();
}

std::optional<FocusedItem> focusedItem(const Session &session)
{
    if (session.app.state() != QProcess::Running)
        return std::nullopt;
    AccessibilityReader reader(session.profile.bus.address);
    return reader.focusedItem();
}

std::optional<TextReading> shownFieldText(const Session &session, const QString &name)
{
    if (session.app.state() != QProcess::Running)
        return std::nullopt;
    AccessibilityReader reader(session.profile.bus.address);
    return reader.textOf(name);
}

std::optional<FocusedItem> shownItemPlace(const Session &session, const QString &name)
{
    if (session.app.state() != QProcess::Running)
        return std::nullopt;
    AccessibilityReader reader(session.profile.bus.address);
    return reader.placeOf(name);
}

std::optional<FocusedItem> shownControlPlace(const Session &session, const QString &name)
{
    if (session.app.state() != QProcess::Running)
        return std::nullopt;
    AccessibilityReader reader(session.profile.bus.address);
    return reader.lastPlace(
        [&name](const ShownItem &item) { return item.name == name && item.role != QLatin1String("label"); });
}

std::optional<FocusedItem> restingControlPlace(const Session &session, const QString &name, int timeoutMs)
{
    std::optional<FocusedItem> there = shownControlPlace(session, name);
    QElapsedTimer still;
    still.start();
    for (;;) {
        QTest::qWait(500);
        const std::optional<FocusedItem> now = shownControlPlace(session, name);
        if (now && there && now->place == there->place)
            return now;
        if (still.elapsed() > timeoutMs)
            return std::nullopt;
        there = now;
    }
}

QStringList shownTexts(const Session &session)
{
    QStringList texts;
    for (const ShownItem &item : shownItems(session)) {
        if (!item.name.isEmpty())
            texts << item.name;
        if (!item.text.isEmpty() && item.text != item.name)
            texts << item.text;
    }
    return texts;
}

namespace {

// The shown field of that name (without a name: the one that has the
// keyboard), or none.
std::optional<ShownItem> shownField(Session &session, const QString &name)
{
    session.seen += session.app.readAll();
    for (const ShownItem &item : shownItems(session)) {
        if (item.field && (name.isEmpty() ? item.focused : item.name == name))
            return item;
    }
    return std::nullopt;
}

} // namespace

bool waitForItemFocus(Session &session, const QString &name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        session.seen += session.app.readAll();
        bool shown = false;
        for (const ShownItem &item : shownItems(session)) {
            if (item.name != name)
                continue;
            shown = true;
            if (item.focused)
                return true;
        }
        if (deadline.hasExpired() || session.app.state() != QProcess::Running) {
            qWarning().noquote() << "the item" << name << (shown ? "is shown without the keyboard" : "is not shown");
            return false;
        }
        QTest::qWait(100);
    }
}

bool waitForFieldFocus(Session &session, const QString &name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const std::optional<ShownItem> field = shownField(session, name);
        if (field && field->focused)
            return true;
        if (deadline.hasExpired() || session.app.state() != QProcess::Running) {
            qWarning().noquote() << "the field" << name << (field ? "is shown without the keyboard" : "is not shown");
            return false;
        }
        QTest::qWait(100);
    }
}

QString fieldText(Session &session, const QString &name)
{
    const std::optional<ShownItem> field = shownField(session, name);
    return field ? field->text : QString();
}

void typeIntoField(Session &session, const QString &name, const QString &text, const QString &shown)
{
    QVERIFY2(waitForFieldFocus(session, name),
             qPrintable(QStringLiteral("the field \"%1\" has the keyboard").arg(name)));
    typeText(text);
    // What was typed is in the field before anything acts on it.
    const QString expected = shown.isNull() ? text : shown;
    QString now;
    QDeadlineTimer deadline(15000);
    while ((now = fieldText(session, name)) != expected && !deadline.hasExpired())
        QTest::qWait(100);
    QVERIFY2(now == expected, qPrintable(QStringLiteral("the field \"%1\" holds \"%2\" instead of \"%3\"")
                                            .arg(name, now, expected)));
}

KeyboardLayout::KeyboardLayout(const QString &layout)
{
    QProcess query;
    query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
    query.waitForFinished(10000);
    for (const QByteArray &line : query.readAllStandardOutput().split('\n')) {
        if (line.startsWith("layout:"))
            m_previous = QString::fromLatin1(line.mid(7).trimmed());
    }
    if (m_previous.isEmpty())
        m_previous = QStringLiteral("us");
    m_set = QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), layout}) == 0;
}

KeyboardLayout::~KeyboardLayout()
{
    if (m_set)
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), m_previous});
}

bool showsItem(Session &session, const QString &role, const QString &name, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList shown;
    for (;;) {
        session.seen += session.app.readAll();
        shown.clear();
        for (const ShownItem &item : shownItems(session)) {
            if (item.role == role && item.name == name)
                return true;
            if (!item.name.isEmpty())
                shown << item.role + QLatin1Char(':') + item.name;
        }
        if (deadline.hasExpired() || session.app.state() != QProcess::Running)
            break;
        QTest::qWait(250);
    }
    qWarning().noquote() << "expected to be shown:" << role << name << "\nshown:" << shown.join(QStringLiteral(" | "));
    return false;
}

bool showsTexts(Session &session, const QStringList &texts, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QStringList shown;
    for (;;) {
        session.seen += session.app.readAll();
        shown = shownTexts(session);
        const bool all = std::all_of(texts.cbegin(), texts.cend(),
                                     [&](const QString &text) { return shown.contains(text); });
        if (all)
            return true;
        if (deadline.hasExpired() || session.app.state() != QProcess::Running)
            break;
        QTest::qWait(250);
    }
    qWarning().noquote() << "expected to be shown:" << texts.join(QStringLiteral(" | "))
                         << "\nshown:" << shown.join(QStringLiteral(" | "));
    return false;
}

void compareWithReference(QProcess &app, QByteArray &seen, const QString &name, double tolerance)
{
    const QString reference = QStringLiteral(PAPERLOOM_REFERENCE_DIR "/") + name + QStringLiteral(".png");
    const QString artefact = QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".png");
    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
    const QImage expected(reference);
    const bool renew = qEnvironmentVariableIntValue("PAPERLOOM_RENEW_REFERENCES") == 1;
    QImage picture;
    double share = 1.0;
    QDeadlineTimer deadline(renew ? 20000 : 60000);
    while (!deadline.hasExpired()) {
        QTest::qWait(1000);
        seen += app.readAll();
        const QImage now = grab(visibleWindow());
        if (!now.isNull())
            picture = now;
        share = differingShare(picture, expected);
        if (!renew && share < tolerance)
            break;
    }
    QFile output(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".log"));
    if (output.open(QIODevice::WriteOnly))
        output.write(seen);
    if (picture.isNull())
        explainMissingWindow();
    QVERIFY2(!picture.isNull(), "the window could be grabbed");
    QVERIFY(picture.save(artefact));
    if (renew) {
        QVERIFY(picture.save(reference));
        qInfo() << "reference renewed:" << reference;
        return;
    }
    QVERIFY2(!expected.isNull(), qPrintable(QStringLiteral("no reference picture; this run's is ") + artefact));
    QVERIFY2(share < tolerance, qPrintable(QStringLiteral("%1% of the pixels differ; see %2")
                                               .arg(share * 100, 0, 'f', 2)
                                               .arg(artefact)));
}

bool regionMatchesReference(WId window, const QString &name, const QRect &region, double tolerance, int timeoutMs)
{
    if (qEnvironmentVariableIntValue("PAPERLOOM_RENEW_REFERENCES") == 1)
        return true;
    const QImage expected(QStringLiteral(PAPERLOOM_REFERENCE_DIR "/") + name + QStringLiteral(".png"));
    if (expected.isNull())
        return false;
    // What was asked for may still be on its way (a list read after a
    // restart, a mark drawn after a page): the region is read again until
    // it matches or the wait is over.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const QImage now = grab(window);
        if (now.size() == expected.size() && differingShare(now.copy(region), expected.copy(region)) < tolerance)
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(200);
    }
}

} // namespace ProgramDriver

// ---- What the journeys through the program share.

namespace ProgramDriver {

namespace Points {

namespace {
// Theme.size.header, Theme.spacing.l, the user button (Theme.size.avatar).
constexpr int header = 64;
constexpr int gap = 24;
constexpr int userButton = 40;
// Buttons as wide as their labels in the shipped face, measured on the
// drawn header: "Add Books" and "Sign In".
constexpr int addBooksButton = 104;
constexpr int signInButton = 76;
} // namespace

QPoint selectFiles(QSize window)
{
    // The dialog (Modal) hangs from Theme.size.modalTop, centred; its
    // drop zone's button sits 172 below its top edge.
    return {window.width() / 2, 50 + 172};
}

QPoint headerAddBooks(QSize window, bool guest)
{
    const int right = window.width() - gap - userButton - gap - (guest ? signInButton + gap : 0);
    return {right - addBooksButton / 2, header / 2};
}

} // namespace Points

void continueAsGuest(Session &session)
{
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    QVERIFY2(waitForOutput(app, seen, "Window shown: sign-in window", 90000), seen.constData());
    // The window is mapped a moment after the program says it is shown.
    const WId window = waitForVisibleWindow();
    QVERIFY(window);
    focusWindow(window);
    // The window takes keys once its e-mail field has the keyboard.
    QVERIFY2(waitForFieldFocus(session, QStringLiteral("Email"), 60000), "the sign-in window takes keys");
    pressKeys({QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    QVERIFY2(waitForOutput(app, seen, "Window shown: main window", 60000), seen.constData());
    // The shelf takes its first clicks once the window has drawn.
    settle(waitForVisibleWindow(), 1000);
    seen += app.readAll();
}


void chooseInFilePicker(Session &session, WId window, const QString &path)
{
    settle(window, 300);
    // The path bar turns into a field holding the folder's path, all of it
    // selected: what is typed replaces it.
    pressKeys({QStringLiteral("ctrl+l")}, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(fieldText(session, QString()).startsWith(QLatin1Char('/')),
                              "the path field has the keyboard", 30000);
    typeIntoField(session, QString(), path);
    const QImage files = grab(window);
    pressKeys({QStringLiteral("Return")}, 0);
    QVERIFY2(waitForChange(window, files, 0.03, 30000), "the file dialog closes");
}

bool dialogShown(const Session &session, const QString &title)
{
    const QList<ShownItem> items = shownItems(session);
    return std::any_of(items.cbegin(), items.cend(), [&title](const ShownItem &item) {
        return item.role == QLatin1String("dialog") && item.name == title;
    });
}

namespace {

// Whether the Add Books dialog shows.
bool addBooksShown(const Session &session)
{
    return dialogShown(session, QStringLiteral("Add Books"));
}

// Whether the window tells of the file by its name in a notice (a refusal).
bool noticeNames(const Session &session, const QString &fileName)
{
    const QList<ShownItem> items = shownItems(session);
    return std::any_of(items.cbegin(), items.cend(), [&fileName](const ShownItem &item) {
        return item.role == QLatin1String("alert message") && item.name.contains(fileName);
    });
}

} // namespace

void addBooks(Session &session, WId window, const QStringList &paths)
{
    QProcess &app = session.app;
    QByteArray &seen = session.seen;
    QVERIFY(window);
    focusWindow(window);
    const QImage shelf = grab(window);
    QVERIFY(!shelf.isNull());
    for (const QString &path : paths) {
        QVERIFY2(QFileInfo(path).isAbsolute(), qPrintable(path));
        // The dialog goes once a book chosen in it is added; it stays
        // beside the notice of a file refused.
        if (!addBooksShown(session)) {
            const QImage before = grab(window);
            click(window, Points::headerAddBooks(shelf.size()));
            QVERIFY2(waitForChange(window, before, 0.05, 30000), "the Add Books dialog opens");
            settle(window, 300);
            // Announced as a dialog by its title.
            QVERIFY2(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Add Books")),
                     "the Add Books dialog is a dialog named by its title");
        }
        const QImage dialog = grab(window);
        click(window, Points::selectFiles(dialog.size()));
        QVERIFY2(waitForChange(window, dialog, 0.03, 30000), "the file dialog opens");
        chooseInFilePicker(session, window, path);
        if (QTest::currentTestFailed())
            return;
        // Whether the dialog went is the caller's to check: the next file
        // opens it again if it has gone.
        const QString fileName = QFileInfo(path).fileName();
        QElapsedTimer waited;
        waited.start();
        while (addBooksShown(session) && !noticeNames(session, fileName) && waited.elapsed() < 10000)
            QTest::qWait(200);
        settle(window, 500);
        seen += app.readAll();
    }
    if (addBooksShown(session))
        pressKeys({QStringLiteral("Escape")}, 0);
    movePointer(window, Points::restingPlace(shelf.size()));
    settle(window, 300);
    seen += app.readAll();
}

void addAllInFolder(Session &session, WId window, const QString &folder, bool guest)
{
    const QImage shelf = grab(window);
    click(window, Points::headerAddBooks(shelf.size(), guest));
    QVERIFY2(waitForChange(window, shelf, 0.05, 30000), "the Add Books dialog opens");
    settle(window, 300);
    QVERIFY(showsItem(session, QStringLiteral("dialog"), QStringLiteral("Add Books")));
    const QImage dialog = grab(window);
    click(window, Points::selectFiles(dialog.size()));
    QVERIFY2(waitForChange(window, dialog, 0.03, 30000), "the file picker opens");
    settle(window, 300);
    pressKeys({QStringLiteral("ctrl+l")}, 0);
    QTRY_VERIFY2_WITH_TIMEOUT(fieldText(session, QString()).startsWith(QLatin1Char('/')),
                              "the location field has the keyboard", 30000);
    typeIntoField(session, QString(), folder);
    pressKeys({QStringLiteral("Return")}, 0);
    // The folder's files are listed by name.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    QVERIFY2(showsTexts(session, names, 20000), "the picker lists the folder's files");
    settle(window, 300);
    const QImage listed = grab(window);
    // Down takes the keyboard from the location field to the files.
    pressKeys({QStringLiteral("Down"), QStringLiteral("ctrl+a")}, 300);
    pressKeys({QStringLiteral("Return")}, 0);
    QVERIFY2(waitForChange(window, listed, 0.03, 30000), "the file picker closes");
    settle(window, 500);
    if (dialogShown(session, QStringLiteral("Add Books")))
        pressKeys({QStringLiteral("Escape")}, 0);
    movePointer(window, Points::restingPlace(shelf.size()));
    settle(window, 300);
}

void guestWithBooks(Session &session, WId &window, QSize &size, const QStringList &books)
{
    session.begin();
    session.start();
    continueAsGuest(session);
    takeWindow(window, size);
    addBooks(session, window, books);
}

} // namespace ProgramDriver

namespace ProgramDriver {
namespace Points {

namespace {
// The side column (248) and the shelf's insets (32 + 24).
constexpr int gridLeft = 304;
constexpr int gridTop = 168;
constexpr int tileStep = 154 + 24;
constexpr int rowStep = 322;
constexpr int coverWidth = 154;
constexpr int coverHeight = 220;
} // namespace

QPoint shelfTile(int index, QSize window, bool continueRow)
{
    // The "Continue" row's cards and their margins.
    constexpr int continueRowHeight = 239;
    const int columns = qMax(1, (window.width() - gridLeft + 24) / tileStep);
    return {gridLeft + (index % columns) * tileStep + coverWidth / 2,
            gridTop + (continueRow ? continueRowHeight : 0) + (index / columns) * rowStep + coverHeight / 2};
}

QPoint shelfCover(QRect card)
{
    return {card.right() - coverWidth / 2, card.top() + coverHeight / 2};
}

QPoint restingPlace(QSize window)
{
    // Low in the side column, below its entries.
    return {60, window.height() - 20};
}

QPoint readerBack()
{
    // Theme.spacing.l in, on the header's middle line.
    return {30, header / 2};
}

QPoint readerSettings(QSize window)
{
    // Right to left: Theme.spacing.l, the full-screen button
    // (Theme.size.toolButton), Theme.spacing.l, then this button's middle.
    return {window.width() - 24 - 32 - 24 - 16, header / 2};
}

namespace {
// ReaderToolButton's size (Theme.size.toolButton); Back's place and the gap
// after it (Theme.size.backButtonX, backButtonGap).
constexpr int toolButton = 32;
constexpr int backButtonX = 14;
constexpr int backButtonGap = 9;
// The page-turn arrows: 16 wide, Theme.toolBarLeftMargin in from the edge,
// from the header down to the footer (Theme.size.readerFooter).
constexpr int arrowInset = 16;
constexpr int arrowWidth = 16;
constexpr int readerFooter = 78;
} // namespace

QPoint readerSearch()
{
    return {backButtonX + toolButton + backButtonGap + toolButton / 2, header / 2};
}

QPoint readerContents(bool hasSearch)
{
    // After search, Theme.spacing.l apart; else where search would be.
    const int left = backButtonX + toolButton + backButtonGap + (hasSearch ? toolButton + gap : 0);
    return {left + toolButton / 2, header / 2};
}

QPoint readerLeftArrow(QSize window)
{
    return {arrowInset + arrowWidth / 2, (header + window.height() - readerFooter) / 2};
}

QPoint readerRightArrow(QSize window)
{
    return {window.width() - arrowInset - arrowWidth / 2, (header + window.height() - readerFooter) / 2};
}

QPoint contentsEntry(int row)
{
    // The tree starts below the tabs (measured on the drawn panel: the
    // first title's middle 151 down); each title is a line of the contents
    // style (27) and Theme.spacing.m above every entry but the first.
    return {120, 151 + row * (27 + 16)};
}

QPoint searchResult(int index, bool titled)
{
    // Below the search field, its line and the search's total, drawn once
    // the book is searched through (30; measured on the drawn panel: the
    // first result's middle 202 down); each result is a chapter's title
    // over a line of text with Theme.size.searchResultPadding (15) above and
    // below, 70 apart. Untitled (SearchPanel.qml without a chapter title) a
    // result is its line alone: the first one's middle 190 down, 47 apart.
    if (!titled)
        return {170, 190 + index * 47};
    return {170, 202 + index * 70};
}

namespace {
// Theme.size.settingsSheet wide against the right edge, Theme.spacing.l of
// padding; the rows' heights measured on the drawn sheet under the font
// choice: the colour schemes' middle 159 down, the text size's 226.
constexpr int settingsSheet = 248;
constexpr int sheetPadding = 24;
constexpr int schemesY = 159;
constexpr int textSizeY = 226;

// How much higher the rows stand on a fixed-layout book's sheet, which
// leaves out the font choice (FontPicker and the Theme.spacing.l below it):
// measured on the drawn sheets.
constexpr int fontPickerRows = 56;

int sheetRowY(int y, bool fixedLayout)
{
    return fixedLayout ? y - fontPickerRows : y;
}
} // namespace

QPoint settingsTextSmaller(QSize window, bool fixedLayout)
{
    // The small "A" and the big one stand at a third and two thirds of the
    // row.
    const int left = window.width() - settingsSheet + sheetPadding;
    return {left + 200 / 3, sheetRowY(textSizeY, fixedLayout)};
}

QPoint settingsTextLarger(QSize window, bool fixedLayout)
{
    const int left = window.width() - settingsSheet + sheetPadding;
    return {left + 2 * 200 / 3, sheetRowY(textSizeY, fixedLayout)};
}

QPoint settingsColorScheme(QSize window, int index, bool fixedLayout)
{
    // Six swatches (Theme.size.colorSwatch, 30) spread over the 200 wide
    // content: 34 apart.
    const int left = window.width() - settingsSheet + sheetPadding;
    return {left + 15 + index * 34, sheetRowY(schemesY, fixedLayout)};
}

QPoint settingsScaleSection(QSize window)
{
    // ScaleSettingsSection's title row, below the rows above it, the preset
    // choice and "Page Animation" (measured on the drawn sheet of a
    // fixed-layout book: its middle line 450 down).
    return {window.width() - sheetPadding - 100, 450};
}

QPoint settingsPageFit(QSize window)
{
    // The section's SettingsSwitch spreads its three choices ("Page Fit",
    // "Width Fill", "Auto") over the content's width; opened, its middle
    // line lies 519 down.
    const int left = window.width() - settingsSheet + sheetPadding;
    return {left + 200 / 6, 519};
}

namespace {
// PdfSettingsPopup.qml starts with the colour schemes (no font choice above
// them), then the zoom row: their middle lines measured on the drawn sheet.
constexpr int pdfSchemesY = 102;
constexpr int pdfZoomY = 170;
} // namespace

QPoint pdfSettingsColorScheme(QSize window, int index)
{
    // The same six swatches as the EPUB sheet's, spread over its content.
    return {settingsColorScheme(window, index).x(), pdfSchemesY};
}

QPoint pdfSettingsZoomOut(QSize window)
{
    // SettingsZoomRow.qml: the small and the big "A" spread evenly, as the
    // EPUB sheet's text size row.
    return {settingsTextSmaller(window).x(), pdfZoomY};
}

QPoint pdfSettingsZoomIn(QSize window)
{
    return {settingsTextLarger(window).x(), pdfZoomY};
}

namespace {
// Below the zoom row, the PDF sheet's columns row, then "Vertical
// Scrolling", the page animation and the scale section (measured on the
// drawn sheet).
constexpr int pdfColumnsY = 230;
constexpr int pdfScaleSectionY = 400;
constexpr int pdfScaleChoicesY = 460;
} // namespace

QPoint pdfSettingsTwoPages(QSize window)
{
    // ReaderSettingTextColumnsOption: two buttons with fillers around and
    // between them, the second at two thirds of the content.
    const int left = window.width() - settingsSheet + sheetPadding;
    return {left + 2 * 200 / 3, pdfColumnsY};
}

QPoint pdfSettingsScaleSection(QSize window)
{
    return {window.width() - sheetPadding - 100, pdfScaleSectionY};
}

QPoint pdfSettingsWidthFill(QSize window)
{
    // The section's three choices ("Page Fit", "Width Fill", "Auto") share
    // the content's width.
    const int left = window.width() - settingsSheet + sheetPadding;
    return {left + 200 / 2, pdfScaleChoicesY};
}

QPoint pdfSettingsAuto(QSize window)
{
    const int left = window.width() - settingsSheet + sheetPadding;
    return {left + 5 * 200 / 6, pdfScaleChoicesY};
}

namespace {
// The reader page's footer (bookreader/ReaderFooter.qml): the pagination
// column starts right of the read-aloud and options buttons (measured on
// the drawn footer: 120 in) and ends 57 short of the window's right edge;
// the slider's handle (16) stays within the track, whose middle line lies
// 44 above the window's bottom; the history labels' line 25 above it.
constexpr int paginationLeft = 120;
constexpr int paginationRightInset = 57;
constexpr int sliderHandle = 16;
constexpr int sliderFromBottom = 44;
constexpr int historyFromBottom = 25;
} // namespace

QPoint readerProgressSlider(QSize window, int page, int pages)
{
    const int first = paginationLeft + sliderHandle / 2;
    const int last = window.width() - paginationRightInset - sliderHandle / 2;
    const int x = pages > 1 ? first + (last - first) * (page - 1) / (pages - 1) : first;
    return {x, window.height() - sliderFromBottom};
}

QPoint readerReadAloud(QSize window)
{
    // The footer's first button, Theme.spacing.l in, a button of 48 on the
    // footer's middle line.
    return {48, window.height() - 38};
}

QPoint readerHistoryBack(QSize window)
{
    // "Back" is the row's first label, its middle 13 in.
    return {paginationLeft + 13, window.height() - historyFromBottom};
}

QPoint readerRestingPlace(QSize window)
{
    // The right arrow stands Theme.toolBarLeftMargin (16) in; the settings
    // sheet and the panels close before the pointer rests.
    return {window.width() - 125, window.height() * 3 / 4};
}

QPoint readerVerticalScrolling(QSize window)
{
    // The switch ends its row flush with the sheet's content and is 32
    // wide. The row comes after the colour schemes, the zoom row and the
    // columns row, each of a fixed height: on the drawn sheet its middle
    // line lies 287 below the window's top.
    return {window.width() - sheetPadding - 16, 287};
}

QPoint readerHighlights(QSize window)
{
    // The settings button's left neighbour, Theme.spacing.l and a
    // Theme.size.toolButton further left (the rightGroup of the reader's
    // header, bookreader/ReaderHeader.qml).
    return readerSettings(window) - QPoint(24 + 32, 0);
}

QPoint readerBookmark(QSize window)
{
    // The footer (Theme.size.readerFooter, 78) lays its row out
    // Theme.spacing.l in from the right and Theme.spacing.m down; the
    // ribbon is Theme.size.bookmarkButtonWidth (16) wide, 40 tall, last in
    // the row.
    return {window.width() - 24 - 8 - 1, window.height() - 78 + 16 + 7};
}

QPoint panelBookmarksTab()
{
    // The contents panel opens at the left under the header; its tabs
    // ("Contents", "Bookmarks") share the top line, the second one right of
    // the first (TableOfContentsPanel.qml).
    return {240, 95};
}

QPoint panelFirstBookmark()
{
    // The list starts under the tabs' line.
    return {240, 160};
}

QPoint highlightsPanelFirstNote(QSize window)
{
    // HighlightsPanel.qml: the list is a centred column Theme.size.
    // highlightList (900) wide plus Theme.spacing.l each side; an entry's
    // buttons stand at its right end, an icon (16) wide, the note's first,
    // on the quote's line below the entry's time (169 down the window).
    const int column = 900 + 2 * 24;
    return {(window.width() + column) / 2 - 24 - 8, 169};
}

QPoint noteDialogUpdate(QSize window, int quoteLines)
{
    // NoteCreateEditPopup.qml in a "wide" Modal (Theme.size.modalWide, 600,
    // hanging Theme.size.modalTop, 50, from the top, padded
    // Theme.spacing.xl): "Update" is the left half of the last row, below
    // the title, the quote and the note's field. The quote wraps, each
    // further line of it (Theme.typography.highlightQuote, 24) pushing the
    // row down.
    const int inner = 600 - 2 * 32;
    return {window.width() / 2 - 300 + 32 + (inner - 8) / 4, 50 + 306 + (quoteLines - 1) * 24};
}

} // namespace Points

namespace {

// A viewer's window shows a page once a fair part of it differs from the
// colour of its corner, which lies in the backdrop round the page: a
// window only filled with its backdrop (grey carries ink too) does not.
bool pageOverBackground(const QImage &window)
{
    const QImage image = window.convertToFormat(QImage::Format_RGB32);
    const QRgb corner = image.pixel(0, 0);
    qint64 away = 0;
    for (int row = 0; row < image.height(); ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int col = 0; col < image.width(); ++col) {
            away += qAbs(qRed(line[col]) - qRed(corner)) > 24 || qAbs(qGreen(line[col]) - qGreen(corner)) > 24
                || qAbs(qBlue(line[col]) - qBlue(corner)) > 24;
        }
    }
    return double(away) / (double(image.width()) * image.height()) > 0.05;
}

} // namespace

qint64 peerFirstPage(const QString &program, const QStringList &arguments, const QString &windowName)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return -1;
    QProcess peer;
    QElapsedTimer clock;
    clock.start();
    peer.start(program, arguments);
    if (!peer.waitForStarted(10000))
        return -1;
    qint64 ms = -1;
    while (clock.elapsed() < 30000 && peer.state() == QProcess::Running) {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), windowName});
        search.waitForFinished(5000);
        const QByteArray ids = search.readAllStandardOutput().trimmed();
        if (!ids.isEmpty()) {
            const QImage picture = grab(WId(ids.split('\n').last().trimmed().toULongLong()));
            if (!picture.isNull() && inkShare(picture, picture.rect()) > 0.01 && pageOverBackground(picture)) {
                ms = clock.elapsed();
                break;
            }
        }
        QTest::qWait(20);
    }
    peer.terminate();
    if (!peer.waitForFinished(5000)) {
        peer.kill();
        peer.waitForFinished(5000);
    }
    return ms;
}

std::optional<QRect> shelfCardPlace(const Session &session, const QString &title)
{
    // The card is named by its book's title, and its author where it has one.
    QString name;
    QDeadlineTimer deadline(20000);
    while (name.isEmpty() && !deadline.hasExpired()) {
        for (const ShownItem &item : shownItems(session)) {
            if (item.role != QLatin1String("label")
                && (item.name == title || item.name.startsWith(title + QLatin1String(" by ")))) {
                name = item.name;
            }
        }
        if (name.isEmpty())
            QTest::qWait(200);
    }
    if (name.isEmpty()) {
        qWarning("the shelf shows no card of %s", qPrintable(title));
        return std::nullopt;
    }
    const std::optional<FocusedItem> card = restingControlPlace(session, name);
    if (!card) {
        qWarning("the card of %s does not stay in one place", qPrintable(name));
        return std::nullopt;
    }
    return card->place;
}

bool clickShelfCard(const Session &session, WId window, const QString &title)
{
    const std::optional<QRect> card = shelfCardPlace(session, title);
    if (card)
        click(window, Points::shelfCover(*card));
    return card.has_value();
}

void openShownFromShelf(Session &session, WId window, const QString &title)
{
    QVERIFY(window);
    QVERIFY2(clickShelfCard(session, window, title),
             qPrintable(QStringLiteral("the shelf shows a card of %1, and it stays in one place").arg(title)));
    QVERIFY2(waitForItemFocus(session, QStringLiteral("Read")),
             qPrintable(QStringLiteral("the details of %1: their \"Read\" has the keyboard").arg(title)));
    pressKeys({QStringLiteral("space")});
}

void openFromShelf(WId window, int index, bool continueRow, QElapsedTimer *readPressed, QImage *details)
{
    QVERIFY(window);
    const QImage shelf = grab(window);
    QVERIFY(!shelf.isNull());
    click(window, Points::shelfTile(index, shelf.size(), continueRow));
    // The details come up and their "Read" takes the keyboard.
    waitForChange(window, shelf, 0.05, 30000);
    settle(window, 700);
    if (s_running) {
        QVERIFY2(waitForItemFocus(*s_running, QStringLiteral("Read")), "the details' \"Read\" has the keyboard");
    }
    if (details)
        *details = grab(window);
    if (readPressed)
        readPressed->start();
    pressKeys({QStringLiteral("space")});
}

ColourSpot findColour(const QImage &picture, const QColor &colour, const QRect &region, int tolerance)
{
    ColourSpot spot;
    const QRect area = region.intersected(picture.rect());
    if (area.isEmpty())
        return spot;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    qint64 sumX = 0;
    qint64 sumY = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int col = area.left(); col <= area.right(); ++col) {
            if (qAbs(qRed(line[col]) - colour.red()) <= tolerance && qAbs(qGreen(line[col]) - colour.green()) <= tolerance
                && qAbs(qBlue(line[col]) - colour.blue()) <= tolerance) {
                ++spot.count;
                sumX += col;
                sumY += row;
            }
        }
    }
    if (spot.count > 0)
        spot.centre = QPoint(int(sumX / spot.count), int(sumY / spot.count));
    return spot;
}

double inkShare(const QImage &picture, const QRect &region)
{
    const QRect area = region.intersected(picture.rect());
    if (area.isEmpty())
        return 0;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    qint64 ink = 0;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(row));
        for (int col = area.left(); col <= area.right(); ++col) {
            if (qGray(line[col]) < 200)
                ++ink;
        }
    }
    return double(ink) / double(qint64(area.width()) * area.height());
}

bool showsShelfFrame(const QImage &now, const QImage &shelf)
{
    if (now.size() != shelf.size())
        return false;
    const QRect header(0, 0, shelf.width(), 64);
    const QRect side(0, 64, 248, 200);
    return differingShare(now.copy(header), shelf.copy(header)) < 0.02
        && differingShare(now.copy(side), shelf.copy(side)) < 0.02;
}

int storedPositions(const QByteArray &seen)
{
    return int(seen.count("updating reading position entry for book"));
}

int lastStoredBook(const QByteArray &seen)
{
    static const QByteArray line = "updating reading position entry for book: ";
    const qsizetype at = seen.lastIndexOf(line);
    if (at < 0)
        return -1;
    qsizetype end = seen.indexOf('\n', at);
    if (end < 0)
        end = seen.size();
    bool ok = false;
    const int id = seen.mid(at + line.size(), end - at - line.size()).trimmed().toInt(&ok);
    return ok ? id : -1;
}

QString dataFile(const QString &name)
{
    return QStringLiteral(PAPERLOOM_TEST_DATA_DIR "/") + name;
}

QRect readingArea(const QImage &window)
{
    return window.rect().adjusted(60, 70, -60, -70);
}

bool pageDrawn(const QImage &window)
{
    return inkShare(window, readingArea(window)) > 0.01;
}

bool titlePageDrawn(const QImage &window)
{
    return inkShare(window, readingArea(window)) > 0.001;
}

void readerComes(QProcess &app, QByteArray &seen, WId window)
{
    const QImage details = grab(window);
    watchWindow(app, seen, [&](const QImage &now) { return differingShare(now, details) > 0.3; }, 60000);
}

Seen bookOpens(QProcess &app, QByteArray &seen, const QImage &details,
               const std::function<bool(const QImage &)> &drawn, int timeoutMs)
{
    // A picture counts once it has held for a while, not over two grabs in
    // a row: grabbed this often, two grabs may fall within one frame of a
    // page still sliding in.
    constexpr qint64 heldMs = 300;
    QElapsedTimer clock;
    clock.start();
    Seen result;
    QImage shown;
    qint64 shownSince = -1;
    while (clock.elapsed() < timeoutMs) {
        seen += app.readAll();
        const qint64 grabbedMs = clock.elapsed();
        const QImage now = grab(visibleWindow());
        if (!now.isNull()) {
            result.picture = now;
            if (shown.isNull() || differingShare(now, shown) >= 0.002) {
                shown = now;
                shownSince = grabbedMs;
            } else if (grabbedMs - shownSince >= heldMs && differingShare(now, details) > 0.3 && drawn(now)) {
                result.ms = clock.elapsed();
                result.firstMs = shownSince;
                return result;
            }
        }
        QTest::qWait(20);
    }
    return result;
}

void openAndWaitForPage(QProcess &app, QByteArray &seen, WId window, int index, bool continueRow, const QRect &area,
                        double ink, int settleMs)
{
    focusWindow(window);
    openFromShelf(window, index, continueRow);
    readerComes(app, seen, window);
    const Seen drawn = watchWindow(app, seen, [&](const QImage &now) { return inkShare(now, area) > ink; }, 60000);
    QVERIFY2(drawn.ms >= 0, "the book's page is drawn");
    // The view takes the keyboard once its page is in.
    settle(window, settleMs);
    focusWindow(window);
}

bool bookmarksTabCurrent(const QImage &window)
{
    // The cursor is the accent, 3 px tall, as wide as the current tab, its
    // bottom 2 px below the bar (Tabs.qml): 29 px below the names' middle
    // line. "Contents" is centred 130 px left of "Bookmarks".
    const QColor cursor(0x2c, 0x7a, 0xff);
    const QPoint bookmarks = Points::panelBookmarksTab();
    const QRect underBookmarks(bookmarks.x() - 30, bookmarks.y() + 22, 60, 14);
    const QRect underContents = underBookmarks.translated(-130, 0);
    return findColour(window, cursor, underBookmarks, 12).count >= underBookmarks.width() * 3 * 9 / 10
           && findColour(window, cursor, underContents, 12).count == 0;
}

void showBookmarksTab(QProcess &app, QByteArray &seen, WId window)
{
    const qsizetype from = seen.size();
    click(window, Points::panelBookmarksTab());
    if (watchWindow(app, seen, bookmarksTabCurrent, 30000).ms < 0) {
        failKeeping(app, seen, from, window, QRect(0, 70, 700, 200),
                    QStringLiteral("the cursor is not under the Bookmarks tab: "), "the bookmarks show");
        return;
    }
    settle(window);
}

void bookmarksListed(QProcess &app, QByteArray &seen, WId window, const QString &name, bool hasSearch)
{
    clickAndSee(window, Points::readerContents(hasSearch), "the contents panel opens", 0.05);
    showBookmarksTab(app, seen, window);
    if (QTest::currentTestFailed())
        return;
    movePointer(window, Points::restingPlace(grab(window).size()));
    settle(window);
    compareWithReference(app, seen, name);
    // The first bookmark's line, below the tabs.
    const QRect firstBookmark(QPoint(0, 140), QPoint(700, 172));
    QVERIFY2(regionMatchesReference(window, name, firstBookmark), "the bookmark is listed");
}

void compareNoticeWithReference(const QImage &window, const QString &name)
{
    const QRect band(window.width() / 2 - 300, window.height() - 70, 600, 70);
    const QImage message = window.copy(band);
    const QString reference = QStringLiteral(PAPERLOOM_REFERENCE_DIR "/") + name + QStringLiteral(".png");
    QDir().mkpath(QStringLiteral(PAPERLOOM_ARTEFACT_DIR));
    message.save(QStringLiteral(PAPERLOOM_ARTEFACT_DIR "/") + name + QStringLiteral(".png"));
    if (qEnvironmentVariableIntValue("PAPERLOOM_RENEW_REFERENCES") == 1) {
        QVERIFY(message.save(reference));
        return;
    }
    const double share = differingShare(message, QImage(reference));
    QVERIFY2(share < 0.03, qPrintable(QStringLiteral("the notice differs in %1% of its pixels").arg(share * 100)));
}

QList<ProcessEntry> webEngineProcesses(qint64 pid)
{
    QList<ProcessEntry> helpers = processTree(pid);
    helpers.removeIf([](const ProcessEntry &entry) { return !entry.name.startsWith(QLatin1String("QtWebEngine")); });
    return helpers;
}

QStringList webEngineLibraries(qint64 pid)
{
    QStringList libraries;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return libraries;
    // "address perms offset dev inode path": the path is the last field.
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        const QString name = path.section(QLatin1Char('/'), -1);
        if ((name.startsWith(QLatin1String("libQt6WebEngine")) || name.startsWith(QLatin1String("libQt6WebChannel")))
            && !libraries.contains(path))
            libraries << path;
    }
    return libraries;
}

QString addedBookCopy(const Profile &profile, const QString &fileName)
{
    QDirIterator it(profile.dataHome, {fileName}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).dir().dirName() == QLatin1String("added"))
            return path;
    }
    return {};
}

} // namespace ProgramDriver

#include "programdriver.moc"
