/*
 * Follows the lock state and sleep announcements of one login session over D-Bus and passes them
 * on as Qt signals. subscribe() must succeed first: it asks the login manager for the session's
 * object path, connects four D-Bus signals and then reads the current lock state. From then on the
 * slots feed setLocked(), which drops repeats, while sleep notices are passed straight on. A
 * non-empty m_sessionPath marks that there are connections to undo, and unsubscribe() relies on
 * it.
 */
#include "logindsession.h"

#include <QtDBus/QDBusInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusReply>
#include <QtDBus/QDBusVariant>

#include <unistd.h>

namespace {

const QString Service = QStringLiteral("org.freedesktop.login1");
const QString ManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString ManagerInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString SessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString PropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// Asked while a window is shown: a login manager that does not answer soon
// is treated as absent rather than holding the interface up.
constexpr int CallTimeout = 1000;

} // namespace

LogindSession::LogindSession(QObject *parent)
    : LogindSession(QDBusConnection::systemBus(), parent)
{
}

LogindSession::LogindSession(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
}

LogindSession::~LogindSession()
{
    unsubscribe();
}

bool LogindSession::subscribe(QString *errorText)
{
    // A repeated call keeps the existing connections and leaves errorText untouched.
    if (isSubscribed())
        return true;
    const auto fail = [errorText](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (!m_bus.isConnected())
        return fail(m_bus.lastError().isValid() ? m_bus.lastError().message()
                                                : QStringLiteral("the system bus is not reachable"));

    // The session that this process belongs to: by the session id the login
    // put into the environment, else by our process id.
    const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
    QDBusMessage call = sessionId.isEmpty()
                            ? QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface,
                                                             QStringLiteral("GetSessionByPID"))
                            : QDBusMessage::createMethodCall(Service, ManagerPath, ManagerInterface,
                                                             QStringLiteral("GetSession"));
    // The argument's type has to match the method chosen above: GetSessionByPID takes an unsigned
    // 32-bit number, GetSession a string.
    if (sessionId.isEmpty())
        call << quint32(::getpid());
    else
        call << sessionId;
    // Blocks the calling thread for up to CallTimeout; the property read further down can block as
    // long again.
    const QDBusReply<QDBusObjectPath> reply = m_bus.call(call, QDBus::Block, CallTimeout);
    if (!reply.isValid())
        return fail(reply.error().name() + QLatin1String(": ") + reply.error().message());
    const QString path = reply.value().path();

    // The chain stops at the first connection that fails, so the earlier ones may already be in
    // place and have to be undone.
    const bool connected =
        m_bus.connect(Service, path, SessionInterface, QStringLiteral("Lock"), this, SLOT(onLock()))
        && m_bus.connect(Service, path, SessionInterface, QStringLiteral("Unlock"), this, SLOT(onUnlock()))
        && m_bus.connect(Service, path, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                         SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)))
        && m_bus.connect(Service, ManagerPath, ManagerInterface, QStringLiteral("PrepareForSleep"), this,
                         SLOT(onPrepareForSleep(bool)));
    if (!connected) {
        // The error is read first, since the disconnects may replace it. The path is set only
        // because unsubscribe() returns at once when it is empty.
        const QString text = m_bus.lastError().message();
        m_sessionPath = path;
        unsubscribe();
        return fail(text.isEmpty() ? QStringLiteral("cannot listen to the login manager") : text);
    }
    m_sessionPath = path;

    // A session already locked when we start listening.
    QDBusMessage get = QDBusMessage::createMethodCall(Service, path, PropertiesInterface, QStringLiteral("Get"));
    get << SessionInterface << QStringLiteral("LockedHint");
    // Read after connecting, so that a lock falling between the two steps still arrives as a
    // signal. If the read fails, the session counts as unlocked and subscribing still succeeds.
    const QDBusReply<QDBusVariant> locked = m_bus.call(get, QDBus::Block, CallTimeout);
    // Starting from false lets setLocked(true) emit, so a listener connected before subscribe()
    // hears of an existing lock during the call.
    m_locked = false;
    if (locked.isValid() && locked.value().variant().toBool())
        setLocked(true);
    return true;
}

void LogindSession::unsubscribe()
{
    if (m_sessionPath.isEmpty())
        return;
    const QString path = m_sessionPath;
    m_sessionPath.clear();
    // Reset without lockedChanged: a listener last told that the session is locked hears nothing
    // here.
    m_locked = false;
    // These arguments must mirror those in subscribe(), or the connection stays.
    m_bus.disconnect(Service, path, SessionInterface, QStringLiteral("Lock"), this, SLOT(onLock()));
    m_bus.disconnect(Service, path, SessionInterface, QStringLiteral("Unlock"), this, SLOT(onUnlock()));
    m_bus.disconnect(Service, path, PropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                     SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.disconnect(Service, ManagerPath, ManagerInterface, QStringLiteral("PrepareForSleep"), this,
                     SLOT(onPrepareForSleep(bool)));
}

void LogindSession::onLock()
{
    setLocked(true);
}

void LogindSession::onUnlock()
{
    setLocked(false);
}

// logind sends true before the system sleeps and false after it wakes; the lock state is left
// alone.
void LogindSession::onPrepareForSleep(bool start)
{
    emit sleepingChanged(start);
}

void LogindSession::onPropertiesChanged(const QString &interfaceName, const QVariantMap &changed,
                                        const QStringList &)
{
    // This signal serves every interface of the session object, so others are filtered out.
    if (interfaceName != SessionInterface)
        return;
    const auto it = changed.constFind(QStringLiteral("LockedHint"));
    if (it != changed.cend())
        setLocked(it->toBool());
}

void LogindSession::setLocked(bool locked)
{
    // One lock can be reported twice: after onLock() sets true, a LockedHint of true finds no
    // change and emits nothing.
    if (m_locked == locked)
        return;
    m_locked = locked;
    emit lockedChanged(locked);
}
