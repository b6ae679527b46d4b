#include "appearancesource.h"

#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVariant>
#include <QtGui/QGuiApplication>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <memory>

// The desktop portal's settings interface as the portal offers it: Read
// answers the value wrapped twice (as portals before version 2 do), and
// SettingChanged carries namespace, key and value.
class FakePortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint colorScheme = 0;

public slots:
    QDBusVariant Read(const QString &nameSpace, const QString &key)
    {
        if (nameSpace == u"org.freedesktop.appearance" && key == u"color-scheme")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(colorScheme)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
    }
    void announce(const QString &nameSpace, const QString &key, uint value)
    {
        // The stored value changes before the signal goes out, so a Read made in answer to the
        // notice gets the new scheme.
        if (key == u"color-scheme")
            colorScheme = value;
        emit SettingChanged(nameSpace, key, QDBusVariant(value));
    }

signals:
    void SettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
};

// A private session bus for the run, with the fake portal served from its
// own thread so that the source's blocking read gets its answer.
static QProcess *busDaemon = nullptr;

class TestPortalAppearance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!busDaemon)
            QSKIP("no dbus-daemon on this machine");
        m_thread.start();
        // It has no parent, since an object with one cannot be moved to another thread, and its
        // scheme is set before the move, while this thread still owns it.
        m_portal = new FakePortal;
        m_portal->colorScheme = 1;
        m_portal->moveToThread(&m_thread);
        bool registered = false;
        // Blocking keeps the captured local alive while the lambda writes to it, and the portal's
        // name is on the bus before any source is made. The thread must already be running, or
        // this call would never return.
        QMetaObject::invokeMethod(
            m_portal,
            [&] {
                // A named connection of its own keeps the portal apart from Qt's shared session
                // bus connection.
                QDBusConnection bus = QDBusConnection::connectToBus(
                    qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("fake-portal"));
                registered = bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))
                             && bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_portal,
                                                   QDBusConnection::ExportAllSlots
                                                       | QDBusConnection::ExportAllSignals);
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(registered);
    }

    void cleanupTestCase()
    {
        // After a skipped initTestCase the portal is null and the thread never started; quit and
        // wait then return at once.
        if (m_portal) {
            // The portal is deleted in the thread it lives in, and before quit, because the queued
            // call needs that thread's event loop.
            QMetaObject::invokeMethod(m_portal, [this] { delete m_portal; }, Qt::BlockingQueuedConnection);
            m_portal = nullptr;
        }
        m_thread.quit();
        m_thread.wait();
    }

    void readsAndFollowsThePortal()
    {
        PortalAppearanceSource source;
        QCOMPARE(source.isDark(), true);
        QSignalSpy spy(&source, &AppearanceSource::changed);

        announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 2);
        // The notice crosses a thread and the bus, so the count is waited for instead of read at
        // once.
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(source.isDark(), false);

        // Another setting of the namespace says nothing about the scheme.
        announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"), 1);
        announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), 1);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(source.isDark(), true);
    }

private:
    void announce(const QString &nameSpace, const QString &key, uint value)
    {
        // The portal lives in another thread, so the call is queued and returns at once. The
        // lambda holds copies of the arguments, and successive announcements keep their order.
        QMetaObject::invokeMethod(m_portal, [=] { m_portal->announce(nameSpace, key, value); });
    }

    QThread m_thread;
    FakePortal *m_portal = nullptr;
};

int main(int argc, char **argv)
{
    // The bus must be known before Qt first asks for the session bus.
    QProcess daemon;
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (!exe.isEmpty()) {
        // The address is printed to standard output, where it is read below. Without forking, the
        // daemon stays the child that this QProcess can stop.
        daemon.start(exe, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                           QStringLiteral("--print-address=1")});
        // If the daemon does not start or prints nothing within five seconds for each wait,
        // busDaemon stays null and initTestCase skips.
        if (daemon.waitForStarted(5000) && daemon.waitForReadyRead(5000)) {
            qputenv("DBUS_SESSION_BUS_ADDRESS", daemon.readLine().trimmed());
            busDaemon = &daemon;
        }
    }
    int status = 0;
    {
        // The inner scope ends the application and the test before their bus is taken down.
        QGuiApplication app(argc, argv);
        TestPortalAppearance test;
        status = QTest::qExec(&test, argc, argv);
    }
    if (busDaemon) {
        daemon.terminate();
        if (!daemon.waitForFinished(3000))
            daemon.kill();
    }
    return status;
}

#include "tst_portalappearance.moc"
