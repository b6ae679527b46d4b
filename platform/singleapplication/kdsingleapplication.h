#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayList>
#include <QtCore/QObject>

#include <memory>

class QLocalServer;
class QLocalSocket;

class KDSingleApplication : public QObject
{
    Q_OBJECT

public:
    explicit KDSingleApplication(QObject *parent = nullptr);
    explicit KDSingleApplication(const QString &name, QObject *parent = nullptr);
    ~KDSingleApplication() override;

    QString name() const { return m_name; }
    bool isPrimaryInstance() const { return m_primary; }
    // Empty when the instance was decided; otherwise why neither role could
    // be taken (no folder of this user's own for the lock, or the lock could
    // not be opened at all): such a process is not a later start of a
    // running one and must not act as one.
    QString lockError() const { return m_lockError; }

    // Hands the message to the first instance: true only once it answered
    // that it took the message, within the time given (5000 ms for
    // sendMessage). Nothing is handed to a process of another user.
    bool sendMessage(const QByteArray &message);
    bool sendMessageWithTimeout(const QByteArray &message, int timeoutMs);
    // Why the last message was not handed over, when the process on the
    // socket is another user's: empty otherwise.
    QString peerError() const { return m_peerError; }

    // Where the lock and the socket live: a folder of this user's own that
    // nobody else may enter (the runtime folder when it is one, else one in
    // the user's cache folder). Empty when there is none. Exposed for tests.
    QString folder() const { return m_folder; }
    QString socketName() const;
    QString lockFilePath() const;

signals:
    // A message of a later start. Messages that come before anything is
    // connected here are kept and given to the first connection.
    void messageReceived(const QByteArray &message);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    void becomePrimary();
    void acceptConnection();
    void take(QLocalSocket *socket, const QByteArray &message);
    void deliverHeld();

    QString m_name;
    QString m_folder;
    bool m_primary = false;
    int m_lockFd = -1;
    QString m_lockError;
    QString m_peerError;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLocalSocket> m_client;
    QByteArrayList m_held;
};
