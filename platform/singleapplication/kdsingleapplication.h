#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QObject>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

class KDSingleApplication : public QObject
{
    Q_OBJECT

public:
    explicit KDSingleApplication(QObject *parent = nullptr);
    explicit KDSingleApplication(const QString &name, QObject *parent = nullptr);
    ~KDSingleApplication() override;

    QString name() const { return m_name; }
    bool isPrimaryInstance() const { return m_primary; }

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
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
    std::unique_ptr<QLocalSocket> m_client;
};
