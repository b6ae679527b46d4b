#include "kdsingleapplication.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDataStream>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QtEndian>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr quint32 MaxMessageSize = 1024 * 1024;

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString safeName(const QString &name)
{
    QString out;
    for (QChar c : name)
        out += (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') ? c : QChar(u'_');
    return out.isEmpty() ? QStringLiteral("app") : out;
}

} // namespace

KDSingleApplication::KDSingleApplication(QObject *parent)
    : KDSingleApplication(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), parent)
{
}

KDSingleApplication::KDSingleApplication(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    QDir().mkpath(runtimeFolder());
    // The lock is the kernel's, held on an open file: it goes with its
    // process however that ends, so a killed first instance never holds it,
    // and the file itself needs neither removing nor writing (a full or
    // read-only runtime folder keeps the one a dead process left, which
    // still locks). Not inherited by the processes this one starts.
    const QByteArray path = QFile::encodeName(lockFilePath());
    m_lockFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0 && errno != ENOENT && errno != ELOOP)
        m_lockFd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_lockFd < 0) {
        const int error = errno;
        m_lockError = QStringLiteral("the lock %1 cannot be opened: %2")
                          .arg(lockFilePath(), QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    int locked;
    do {
        locked = ::flock(m_lockFd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked == 0) {
        becomePrimary();
        return;
    }
    if (const int error = errno; error != EWOULDBLOCK) {
        m_lockError = QStringLiteral("the lock %1 cannot be taken: %2")
                          .arg(lockFilePath(), QString::fromLocal8Bit(std::strerror(error)));
        ::close(m_lockFd);
        m_lockFd = -1;
    }
    // Held: a process that is alive holds it.
}

KDSingleApplication::~KDSingleApplication()
{
    if (m_server)
        m_server->close();
    if (m_client) {
        m_client->disconnectFromServer();
        if (m_client->state() != QLocalSocket::UnconnectedState)
            m_client->waitForDisconnected(1000);
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString KDSingleApplication::socketName() const
{
    return QDir(runtimeFolder()).filePath(QStringLiteral("%1-%2.socket").arg(safeName(m_name)).arg(getuid()));
}

QString KDSingleApplication::lockFilePath() const
{
    return QDir(runtimeFolder()).filePath(QStringLiteral("%1-%2.lock").arg(safeName(m_name)).arg(getuid()));
}

void KDSingleApplication::becomePrimary()
{
    m_primary = true;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file that is still there was left by a
    // process that died: take its place.
    QLocalServer::removeServer(socketName());
    if (!m_server->listen(socketName()))
        qWarning() << "Single instance: cannot listen on" << socketName() << m_server->errorString();
    connect(m_server, &QLocalServer::newConnection, this, &KDSingleApplication::acceptConnection);
}

void KDSingleApplication::acceptConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            auto buffer = socket->property("pending").toByteArray();
            buffer += socket->readAll();
            while (buffer.size() >= 4) {
                const quint32 size = qFromBigEndian<quint32>(buffer.constData());
                if (size > MaxMessageSize) {
                    socket->abort();
                    return;
                }
                if (quint32(buffer.size()) - 4 < size)
                    break;
                const QByteArray message = buffer.mid(4, size);
                buffer.remove(0, 4 + size);
                emit messageReceived(message);
            }
            socket->setProperty("pending", buffer);
        });
    }
}

bool KDSingleApplication::sendMessage(const QByteArray &message)
{
    return sendMessageWithTimeout(message, 5000);
}

bool KDSingleApplication::sendMessageWithTimeout(const QByteArray &message, int timeoutMs)
{
    if (m_primary || quint32(message.size()) > MaxMessageSize)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    auto remaining = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };

    // All messages of this process travel on one connection, so they arrive
    // in the order they were sent.
    if (!m_client || m_client->state() != QLocalSocket::ConnectedState) {
        m_client = std::make_unique<QLocalSocket>();
        // The first process may still be setting up its socket: retry until
        // the deadline.
        while (true) {
            m_client->connectToServer(socketName());
            if (m_client->waitForConnected(remaining()))
                break;
            if (deadline.hasExpired()) {
                m_client.reset();
                return false;
            }
            QThread::msleep(50);
        }
    }
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(message.size()), frame.data());
    frame += message;
    m_client->write(frame);
    while (m_client->bytesToWrite() > 0) {
        if (!m_client->waitForBytesWritten(remaining()))
            return false;
    }
    return true;
}
