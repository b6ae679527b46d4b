#pragma once

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtDBus/QDBusConnection>

// Follows the login manager (logind, on the system bus) for this process's
// session: whether the session is locked, and the announcements before and
// after the system sleeps. subscribe() finds the session and listens;
// unsubscribe() stops listening. Nothing is polled.
class LogindSession : public QObject
{
    Q_OBJECT

public:
    explicit LogindSession(QObject *parent = nullptr);
    // A connection other than the system bus (tests run their own).
    LogindSession(const QDBusConnection &bus, QObject *parent = nullptr);
    ~LogindSession() override;

    // False, with the reason in errorText, when the login manager cannot be
    // reached or does not know this process's session. Subscribing again
    // while subscribed does nothing and answers true.
    bool subscribe(QString *errorText = nullptr);
    void unsubscribe();
    bool isSubscribed() const { return !m_sessionPath.isEmpty(); }
    QString sessionPath() const { return m_sessionPath; }

signals:
    void lockedChanged(bool locked);
    // true before the system sleeps, false once it has woken.
    void sleepingChanged(bool sleeping);

private slots:
    void onLock();
    void onUnlock();
    void onPrepareForSleep(bool start);
    void onPropertiesChanged(const QString &interfaceName, const QVariantMap &changed,
                             const QStringList &invalidated);

private:
    void setLocked(bool locked);

    QDBusConnection m_bus;
    QString m_sessionPath;
    bool m_locked = false;
};
