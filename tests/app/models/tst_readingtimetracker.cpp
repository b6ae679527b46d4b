/*
 * Tests ReadingTimeTracker on a clock moved by hand: a test makes a tracker, opens a book by id,
 * advances m_now and compares the emitted records, whose durations are in seconds. Closing the
 * book with id -1 ends the current span and flushes what is left. Lock and sleep come over D-Bus
 * from fake login objects on a thread of their own, connected to a private bus that main starts
 * and announces as the system bus before the application exists.
 */
#include "models/readingtimetracker.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// The manager's lookups, the registration of the session object and the hand-made
// PropertiesChanged signal must agree on this path.
const QString SessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

} // namespace

// The login manager as logind offers it, reduced to what the tracker's
// layer uses: finding the session, its Lock and Unlock signals and its
// LockedHint, and PrepareForSleep before and after sleep.
class FakeLoginManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    int lookups = 0;

public slots:
    QDBusObjectPath GetSessionByPID(uint)
    {
        ++lookups;
        return QDBusObjectPath(SessionPath);
    }
    QDBusObjectPath GetSession(const QString &)
    {
        ++lookups;
        return QDBusObjectPath(SessionPath);
    }

signals:
    void PrepareForSleep(bool start);
};

// The class info fixes the D-Bus interface name; otherwise Qt would derive one from the class
// name, and a client asking for the login1 interface would find nothing.
class FakeLoginSession : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool LockedHint READ lockedHint)
public:
    bool locked = false;
    bool lockedHint() const { return locked; }

signals:
    void Lock();
    void Unlock();
};

// Null when main could not start a bus; initTestCase then skips the whole class. It points to a
// local of main, which outlives the test run.
static QProcess *busDaemon = nullptr;

// Around each test, init and cleanup give a fresh window and reset the clock. The fake login
// manager is shared, so a test that changes it has to restore it.
class TestReadingTimeTracker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void readingCutIntoMinutes();
    void shortSpans_data();
    void shortSpans();
    void readingStopsAfterIdle();
    void refreshGapAddsAtMostFifteenSeconds();
    void bookOpenedWhileIdleWaitsForInput();
    void synthesisedInputIgnored();
    void hidingWindow_data();
    void hidingWindow();
    void listeningStartsWhileReading();
    void switchingBooks();
    void windowsMessagesKeepTheirTable();
    void lockThroughLoginManager();
    void sleepThroughLoginManager();
    void withoutLoginManager();
    void recordAtQuit();

private:
    // keyClick goes through the window system layer, so the key arrives like a real one. sendEvent
    // would not do, as synthesisedInputIgnored shows.
    void input() { QTest::keyClick(m_window.get(), Qt::Key_A); }
    void advance(qint64 ms) { m_now += ms; }
    // Runs the periodic refresh every 10 s up to the given time.
    void refreshUntil(ReadingTimeTracker &tracker, qint64 until)
    {
        // Steps stay below the 15 s that one refresh may add, so no time is lost to that cap. A
        // rest shorter than 10 s before the given time is left unadvanced.
        while (m_now + 10000 <= until) {
            advance(10000);
            tracker.refresh();
        }
    }
    std::unique_ptr<ReadingTimeTracker> makeTracker();
    QList<int> durations(const QSignalSpy &spy) const
    {
        QList<int> out;
        for (const QList<QVariant> &args : spy)
            out.append(args.at(0).toJsonObject().value("duration").toInt());
        return out;
    }
    // Runs work on the thread that owns the fakes and waits for it, so references captured by the
    // lambda stay valid. Calling it from that same thread would deadlock.
    void onManagerThread(const std::function<void()> &work)
    {
        QMetaObject::invokeMethod(m_manager, work, Qt::BlockingQueuedConnection);
    }
    // Sends on the connection that owns the login1 name, so the message has the sender a
    // subscriber to that service expects.
    void sendFromManager(const QDBusMessage &message)
    {
        onManagerThread([&] { QDBusConnection(QStringLiteral("fake-logind")).send(message); });
    }

    qint64 m_now = 0;
    std::unique_ptr<QWindow> m_window;
    // Gives the fakes their own event loop, so they can answer even while the test thread is
    // blocked in a D-Bus call.
    QThread m_thread;
    FakeLoginManager *m_manager = nullptr;
    FakeLoginSession *m_session = nullptr;
};

void TestReadingTimeTracker::initTestCase()
{
    if (!busDaemon)
        QSKIP("no dbus-daemon on this machine");
    m_thread.start();
    m_manager = new FakeLoginManager;
    m_session = new FakeLoginSession;
    m_manager->moveToThread(&m_thread);
    m_session->moveToThread(&m_thread);
    bool registered = false;
    onManagerThread([&] {
        // The name fake-logind lets later code fetch this same connection. The result goes into a
        // flag because QVERIFY belongs on the test thread.
        QDBusConnection bus = QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"),
                                                            QStringLiteral("fake-logind"));
        registered = bus.registerService(QStringLiteral("org.freedesktop.login1"))
                     && bus.registerObject(QStringLiteral("/org/freedesktop/login1"), m_manager,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
                     && bus.registerObject(SessionPath, m_session,
                                           QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties);
    });
    QVERIFY(registered);
}

void TestReadingTimeTracker::cleanupTestCase()
{
    // Null after a skip in initTestCase, since this function still runs then; the thread was not
    // started either, and quit and wait return at once.
    if (m_manager) {
        onManagerThread([this] {
            delete m_manager;
            delete m_session;
        });
        m_manager = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
}

void TestReadingTimeTracker::init()
{
    // makeTracker subtracts the same base, so this value reads as 12:00:00 UTC.
    m_now = 1000000;
    m_window = std::make_unique<QWindow>();
    m_window->resize(200, 200);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestReadingTimeTracker::cleanup()
{
    m_window.reset();
}

std::unique_ptr<ReadingTimeTracker> TestReadingTimeTracker::makeTracker()
{
    auto tracker = std::make_unique<ReadingTimeTracker>();
    // Both clocks read m_now at each call, so advance() needs no notice to the tracker; an m_now
    // of 1060000 gives 12:01:00 UTC. They are set before the window is attached.
    tracker->setMonotonicClock([this] { return m_now; });
    tracker->setUtcClock([this] {
        return QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC).addMSecs(m_now - 1000000);
    });
    tracker->setWindow(m_window.get());
    return tracker;
}

void TestReadingTimeTracker::readingCutIntoMinutes()
{
    auto tracker = makeTracker();
    QSignalSpy records(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setLocalBookId(3);
    // Fifteen steps of 10 s make 150 s: two full minutes are recorded by refresh as they fill up,
    // and the remaining 30 s when the book is closed.
    for (int i = 0; i < 15; ++i) {
        advance(10000);
        if (i % 5 == 0)
            input();
        tracker->refresh();
    }
    QCOMPARE(durations(records), (QList<int>{60, 60}));
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(records), (QList<int>{60, 60, 30}));
    const QJsonObject first = records.at(0).at(0).toJsonObject();
    QCOMPARE(first.value("local_book_id").toInt(), 3);
    QCOMPARE(first.value("foreground").toBool(), true);
    // isNull() is false for a missing key, so the record must hold an explicit null.
    QVERIFY(first.value("listening").isNull());
    // logged_at is the end of a span, not its start: 60 s after noon here, 150 s for the third
    // record.
    QCOMPARE(first.value("logged_at").toString(), "2024-03-05T12:01:00Z");
    QCOMPARE(records.at(2).at(0).toJsonObject().value("logged_at").toString(), "2024-03-05T12:02:30Z");
}

// The cases fit rounding to whole seconds first, then a minimum of 10: 9.4 s becomes 9 and is
// dropped, 9.5 s becomes 10 and stays. The lengths lie below the 15 s cap, so no refresh is
// needed.
void TestReadingTimeTracker::shortSpans_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("9.4 s dropped") << qint64(9400) << QList<int>{};
    QTest::newRow("9.5 s is 10") << qint64(9500) << QList<int>{10};
    QTest::newRow("10.49 s is 10") << qint64(10490) << QList<int>{10};
    QTest::newRow("14.5 s is 15") << qint64(14500) << QList<int>{15};
}

void TestReadingTimeTracker::shortSpans()
{
    QFETCH(qint64, length);
    QFETCH(QList<int>, expected);
    auto tracker = makeTracker();
    QSignalSpy records(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setLocalBookId(1);
    advance(length);
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(records), expected);
}

void TestReadingTimeTracker::readingStopsAfterIdle()
{
    auto tracker = makeTracker();
    QSignalSpy records(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    const qint64 inputAt = m_now;
    tracker->setLocalBookId(1);
    refreshUntil(*tracker, inputAt + 200000);
    // 180 s after the input, in three full minutes; nothing after that.
    QCOMPARE(durations(records), (QList<int>{60, 60, 60}));
    input(); // 200 s: a new span from now on
    advance(10000);
    tracker->refresh();
    // 15 s is the most one step may add, so 10 + 15 counts in full; the 20 s between the idle
    // limit and the new input stay uncounted.
    advance(15000);
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(records), (QList<int>{60, 60, 60, 25}));
}

void TestReadingTimeTracker::refreshGapAddsAtMostFifteenSeconds()
{
    auto tracker = makeTracker();
    QSignalSpy records(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setLocalBookId(1);
    advance(40000);
    tracker->refresh();
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(records), QList<int>{15});
}

void TestReadingTimeTracker::bookOpenedWhileIdleWaitsForInput()
{
    auto tracker = makeTracker();
    QSignalSpy records(tracker.get(), &ReadingTimeTracker::recorded);
    tracker->setLocalBookId(1); // no input known
    refreshUntil(*tracker, m_now + 30000);
    input();
    advance(12000);
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(records), QList<int>{12});
}

void TestReadingTimeTracker::synthesisedInputIgnored()
{
    auto tracker = makeTracker();
    QSignalSpy records(tracker.get(), &ReadingTimeTracker::recorded);
    tracker->setLocalBookId(1);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &move);
    QCoreApplication::sendEvent(m_window.get(), &press);
    QCoreApplication::sendEvent(m_window.get(), &key);
    advance(20000);
    tracker->refresh();
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(records), QList<int>{});

    // A shortcut counts however it came.
    tracker->setLocalBookId(1);
    QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_B, Qt::ControlModifier);
    QCoreApplication::sendEvent(m_window.get(), &shortcut);
    advance(20000);
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(records), QList<int>{15}); // one refresh step of at most 15 s
}

void TestReadingTimeTracker::hidingWindow_data()
{
    QTest::addColumn<QString>("listening");
    QTest::addColumn<bool>("detach");
    // Records in total after the book is closed: the foreground one, plus a background one if
    // listening goes on.
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("backgroundCounted");
    QTest::newRow("reading, hidden") << QString() << false << 1 << false;
    QTest::newRow("reading, window gone") << QString() << true << 1 << false;
    QTest::newRow("listening, hidden") << "tts" << false << 2 << true;
    QTest::newRow("listening, window gone") << "tts" << true << 2 << true;
}

void TestReadingTimeTracker::hidingWindow()
{
    QFETCH(QString, listening);
    QFETCH(bool, detach);
    QFETCH(int, records);
    QFETCH(bool, backgroundCounted);
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setListening(listening);
    tracker->setLocalBookId(2);
    // 12 s before and 14 s after differ so the two spans can be told apart, and both lie between
    // the 10 s minimum and the 15 s cap.
    advance(12000);
    if (detach)
        tracker->setWindow(nullptr);
    else
        m_window->hide();
    // Checked without running the event loop: hiding or detaching has to end the span at once.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("foreground").toBool(), true);
    advance(14000);
    tracker->setLocalBookId(-1);
    QCOMPARE(spy.count(), records);
    if (backgroundCounted) {
        const QJsonObject background = spy.at(1).at(0).toJsonObject();
        QCOMPARE(background.value("foreground").toBool(), false);
        QCOMPARE(background.value("listening").toString(), listening);
        QCOMPARE(background.value("duration").toInt(), 14);
    }
}

void TestReadingTimeTracker::listeningStartsWhileReading()
{
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setLocalBookId(2);
    advance(11000);
    tracker->setListening("media_overlay");
    QCOMPARE(spy.count(), 1);
    QVERIFY(spy.at(0).at(0).toJsonObject().value("listening").isNull());
    // Listening needs no input: it outlasts the idle limit.
    refreshUntil(*tracker, m_now + 250000);
    // 250 s is 70 s past the idle limit. Cut by the minute it leaves a rest of 10 s, just enough
    // to be recorded when listening ends. The loop starts at 1 to skip the reading record.
    tracker->setListening(QString());
    int listened = 0;
    for (int i = 1; i < spy.count(); ++i) {
        QCOMPARE(spy.at(i).at(0).toJsonObject().value("listening").toString(), "media_overlay");
        listened += spy.at(i).at(0).toJsonObject().value("duration").toInt();
    }
    QCOMPARE(listened, 250);
}

void TestReadingTimeTracker::switchingBooks()
{
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setLocalBookId(2);
    advance(13000);
    // Switching closes the first book's span at 13 s and opens the next without new input, since
    // the key press is still recent.
    tracker->setLocalBookId(5);
    advance(11000);
    tracker->setLocalBookId(-1);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("local_book_id").toInt(), 2);
    QCOMPARE(spy.at(1).at(0).toJsonObject().value("local_book_id").toInt(), 5);
    QCOMPARE(durations(spy), (QList<int>{13, 11}));
}

void TestReadingTimeTracker::windowsMessagesKeepTheirTable()
{
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    const auto deliver = [](quint32 message, quintptr wParam) {
        WindowsMessage msg;
        msg.message = message;
        msg.wParam = wParam;
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("windows_generic_MSG", &msg, &result);
    };
    input();
    tracker->setLocalBookId(1);
    advance(20000);
    deliver(0x02B1, 7); // session locked
    QCOMPARE(durations(spy), QList<int>{15});
    // This input counts nothing while locked, but at the unlock it is 20 s old, so reading resumes
    // at once and gives the 12 s.
    input();
    advance(20000);
    tracker->refresh();
    QCOMPARE(spy.count(), 1); // nothing counts while locked
    deliver(0x02B1, 5); // another session change: ignored
    deliver(0x02B1, 8); // unlocked
    advance(12000);
    deliver(0x0218, 4); // suspend
    QCOMPARE(durations(spy), (QList<int>{15, 12}));
    advance(60000);
    deliver(0x0218, 18); // resumed
    advance(30000);
    // The last input is 122 s old, still within the idle limit, so an unchanged count shows that a
    // resume disregards earlier input, unlike an unlock.
    tracker->refresh();
    QCOMPARE(spy.count(), 2); // reading needs new input after a resume
    input();
    advance(10000);
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(spy), (QList<int>{15, 12, 10}));
}

void TestReadingTimeTracker::lockThroughLoginManager()
{
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    tracker->setListening("tts");
    tracker->setLocalBookId(1);
    advance(12000);
    onManagerThread([this] { emit m_session->Lock(); });
    // The signal comes over the bus, so the check retries with the event loop running; m_now
    // stands still meanwhile and the durations stay exact.
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toJsonObject().value("foreground").toBool(), true);
    advance(11000);
    // Unlocked through the session's LockedHint.
    QDBusMessage changed = QDBusMessage::createSignal(SessionPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    changed << QStringLiteral("org.freedesktop.login1.Session") << QVariantMap{{"LockedHint", false}}
            << QStringList();
    sendFromManager(changed);
    QTRY_COMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toJsonObject().value("foreground").toBool(), false);
    QCOMPARE(spy.at(1).at(0).toJsonObject().value("duration").toInt(), 11);
}

void TestReadingTimeTracker::sleepThroughLoginManager()
{
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setLocalBookId(1);
    advance(14000);
    onManagerThread([this] { emit m_manager->PrepareForSleep(true); });
    QTRY_COMPARE(spy.count(), 1);
    advance(3600000);
    tracker->setListening("tts"); // nothing counts while asleep
    onManagerThread([this] { emit m_manager->PrepareForSleep(false); });
    // The resume makes no record to wait for, so the loop runs for a fixed 300 ms to let the
    // signal arrive; until then nothing would count.
    QTest::qWait(300);
    advance(20000);
    tracker->setLocalBookId(-1);
    // Listening counts at once after the resume; the hour asleep nowhere.
    QCOMPARE(durations(spy), (QList<int>{14, 15}));
}

void TestReadingTimeTracker::withoutLoginManager()
{
    bool released = false;
    onManagerThread([&] {
        released = QDBusConnection(QStringLiteral("fake-logind")).unregisterService("org.freedesktop.login1");
    });
    QVERIFY(released);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^ReadingTimeTracker: no session notifications .*ServiceUnknown"));
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    input();
    tracker->setLocalBookId(1);
    advance(30000);
    tracker->refresh();
    tracker->setLocalBookId(-1);
    QCOMPARE(durations(spy), QList<int>{15});
    bool registered = false;
    onManagerThread([&] {
        // Takes the name back for the tests that run after this one.
        registered = QDBusConnection(QStringLiteral("fake-logind")).registerService("org.freedesktop.login1");
    });
    QVERIFY(registered);
}

void TestReadingTimeTracker::recordAtQuit()
{
    auto tracker = makeTracker();
    QSignalSpy spy(tracker.get(), &ReadingTimeTracker::recorded);
    tracker->setListening("tts");
    tracker->setLocalBookId(1);
    // 40 s in one step count as 15, and the 5 s after it are still open when the application
    // quits, giving 20.
    advance(40000);
    tracker->refresh();
    advance(5000);
    // Emits the signal by name, without really quitting. Afterwards the tracker stays silent, even
    // for a new book.
    QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    QCOMPARE(durations(spy), QList<int>{20});
    tracker->setLocalBookId(2);
    advance(30000);
    tracker->refresh();
    tracker->setLocalBookId(-1);
    QCOMPARE(spy.count(), 1);
}

int main(int argc, char **argv)
{
    // The fake login manager's bus stands in for the system bus; it must be
    // known before Qt first asks for it.
    QProcess daemon;
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (!exe.isEmpty()) {
        // --nofork keeps the daemon a child that can be stopped below, and --print-address=1
        // writes its address to standard output, where the first line is read. The session
        // configuration lets a client own the login1 name.
        daemon.start(exe, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000)) {
            qputenv("DBUS_SYSTEM_BUS_ADDRESS", daemon.readLine().trimmed());
            busDaemon = &daemon;
        }
    }
    // Drops the id of the session the tests are started from, so their outcome does not depend on
    // it.
    qunsetenv("XDG_SESSION_ID");
    int status = 0;
    {
        // The inner scope destroys the test and the application before the bus is stopped.
        QGuiApplication app(argc, argv);
        TestReadingTimeTracker test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (busDaemon) {
        daemon.terminate();
        if (!daemon.waitForFinished(3000))
            daemon.kill();
    }
    return status;
}

#include "tst_readingtimetracker.moc"
