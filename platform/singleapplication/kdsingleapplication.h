#pragma once

#include <QtCore/QByteArray>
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
    // be taken (the lock could not be opened at all): such a process is not
    // a later start of a running one and must not act as one.
    QString lockError() const { return m_lockError; }

    bool sendMessage(const QByteArray &message);
    bool sendMessageWithTimeout(const QByteArray &message, int timeoutMs);

    // Where the lock and the socket live; exposed for tests.
    QString socketName() const;
    QString lockFilePath() const;

signals:
    void messageReceived(const QByteArray &message);

private:
    void becomePrimary();
    void acceptConnection();

    QString m_name;
    bool m_primary = false;
    int m_lockFd = -1;
    QString m_lockError;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLocalSocket> m_client;
};
