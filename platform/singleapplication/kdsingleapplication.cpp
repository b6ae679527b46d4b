#include "kdsingleapplication.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaMethod>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QtEndian>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr quint32 MaxMessageSize = 1024 * 1024;
// The first instance's answer to each message it took.
constexpr char Taken = '\x06';

QString safeName(const QString &name)
{
    QString out;
    for (QChar c : name)
        out += (c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.') ? c : QChar(u'_');
    return out.isEmpty() ? QStringLiteral("app") : out;
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why the folder may not hold the lock and the socket, or empty when it may:
// it is a folder itself (not a link to one), this user's, and nobody else
// may enter it. Asked of the folder as it stands, not taken from who made it.
QString unfitFolder(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("there is none");
    struct stat status = {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return errorText(errno);
    if (S_ISLNK(status.st_mode))
        return QStringLiteral("it is a link");
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("it is not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("it belongs to the user %1").arg(status.st_uid);
    if (status.st_mode & (S_IRWXG | S_IRWXO))
        return QStringLiteral("others may enter it");
    return {};
}

// The user's own folder for the single instance in the cache folder, made
// for nobody else; one of ours that others may enter is closed to them.
QString ownFolder(const QString &name)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        return {};
    QDir().mkpath(cache);
    const QString path = cache + QLatin1Char('/') + safeName(name) + QStringLiteral("-instance");
    const QByteArray encoded = QFile::encodeName(path);
    ::mkdir(encoded.constData(), 0700);
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat status = {};
        if (::fstat(fd, &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & (S_IRWXG | S_IRWXO)))
            ::fchmod(fd, 0700);
        ::close(fd);
    }
    return path;
}

bool socketPathFits(const QString &folder, const QString &fileName)
{
    return QFile::encodeName(folder + QLatin1Char('/') + fileName).size() < qsizetype(sizeof(sockaddr_un::sun_path));
}

// The user of the process at the other end of a connected local socket, by
// the kernel's credentials of the connection; -1 when they cannot be had.
qint64 peerUser(qintptr descriptor)
{
    struct ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof(credentials))
        return -1;
    return qint64(credentials.uid);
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
    // The lock and the socket are a rendezvous with our own processes only:
    // in a shared folder another user's lock would pass for a running first
    // instance and their listener would be handed this user's links. The
    // runtime folder is used when it is this user's alone; else (no
    // XDG_RUNTIME_DIR, and its stand-in in the shared temporary folder made
    // first by someone else) a folder of the user's own.
    const QString socketFile = QStringLiteral("%1-%2.socket").arg(safeName(m_name)).arg(::geteuid());
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString runtimeUnfit = unfitFolder(runtime);
    if (runtimeUnfit.isEmpty() && socketPathFits(runtime, socketFile)) {
        m_folder = runtime;
    } else {
        const QString own = ownFolder(m_name);
        const QString ownUnfit = unfitFolder(own);
        if (ownUnfit.isEmpty() && socketPathFits(own, socketFile)) {
            m_folder = own;
        } else {
            m_lockError = QStringLiteral("no folder of this user's own can hold its lock: the runtime folder %1 (%2), "
                                         "nor %3 (%4)")
                              .arg(runtime, runtimeUnfit.isEmpty() ? QStringLiteral("its path is too long") : runtimeUnfit,
                                   own, ownUnfit.isEmpty() ? QStringLiteral("its path is too long") : ownUnfit);
            return;
        }
    }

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
        m_lockError = QStringLiteral("the lock %1 cannot be opened: %2").arg(lockFilePath(), errorText(error));
        return;
    }
    struct stat status = {};
    if (::fstat(m_lockFd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
        m_lockError = QStringLiteral("the lock %1 is not a file of this user's own").arg(lockFilePath());
        ::close(m_lockFd);
        m_lockFd = -1;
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
        m_lockError = QStringLiteral("the lock %1 cannot be taken: %2").arg(lockFilePath(), errorText(error));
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
    if (m_folder.isEmpty())
        return {};
    return QDir(m_folder).filePath(QStringLiteral("%1-%2.socket").arg(safeName(m_name)).arg(::geteuid()));
}

QString KDSingleApplication::lockFilePath() const
{
    if (m_folder.isEmpty())
        return {};
    return QDir(m_folder).filePath(QStringLiteral("%1-%2.lock").arg(safeName(m_name)).arg(::geteuid()));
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
        // Only this user's own processes are listened to.
        if (const qint64 user = peerUser(socket->socketDescriptor()); user != qint64(::geteuid())) {
            qWarning().noquote() << "Single instance: refused a connection of the user" << user;
            socket->abort();
            socket->deleteLater();
            continue;
        }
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
                take(socket, message);
            }
            socket->setProperty("pending", buffer);
        });
    }
}

void KDSingleApplication::take(QLocalSocket *socket, const QByteArray &message)
{
    // The later start counts its message as handed over only on this; it is
    // said before the message is handled, which may take its time.
    if (socket->state() == QLocalSocket::ConnectedState) {
        socket->write(&Taken, 1);
        socket->flush();
    }
    // Read while the program is still starting (a splash screen runs the
    // event loop before the handler is connected): kept for the handler.
    if (m_held.isEmpty() && isSignalConnected(QMetaMethod::fromSignal(&KDSingleApplication::messageReceived)))
        emit messageReceived(message);
    else
        m_held.append(message);
}

void KDSingleApplication::connectNotify(const QMetaMethod &signal)
{
    // Given once the connection is made and the connecting code has gone on.
    if (signal == QMetaMethod::fromSignal(&KDSingleApplication::messageReceived) && !m_held.isEmpty())
        QMetaObject::invokeMethod(this, &KDSingleApplication::deliverHeld, Qt::QueuedConnection);
}

void KDSingleApplication::deliverHeld()
{
    while (!m_held.isEmpty() && isSignalConnected(QMetaMethod::fromSignal(&KDSingleApplication::messageReceived)))
        emit messageReceived(m_held.takeFirst());
}

bool KDSingleApplication::sendMessage(const QByteArray &message)
{
    return sendMessageWithTimeout(message, 5000);
}

bool KDSingleApplication::sendMessageWithTimeout(const QByteArray &message, int timeoutMs)
{
    if (m_primary || m_folder.isEmpty() || quint32(message.size()) > MaxMessageSize)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    auto remaining = [&deadline] { return int(qMax<qint64>(1, deadline.remainingTime())); };
    const auto failed = [this] {
        m_client.reset();
        return false;
    };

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
            if (deadline.hasExpired())
                return failed();
            QThread::msleep(50);
        }
        // Nothing, a link above all, is handed to a process of another user.
        if (const qint64 user = peerUser(m_client->socketDescriptor()); user != qint64(::geteuid())) {
            m_peerError = QStringLiteral("the process at %1 is not this user's (its user: %2)")
                              .arg(socketName())
                              .arg(user);
            m_client->abort();
            return failed();
        }
    }
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(message.size()), frame.data());
    frame += message;
    m_client->write(frame);
    while (m_client->bytesToWrite() > 0) {
        if (!m_client->waitForBytesWritten(remaining()))
            return failed();
    }
    // Written is not taken: a first instance that is stopped, or busy for
    // good, never reads it. Handed over only once it answers.
    while (m_client->bytesAvailable() < 1) {
        if (m_client->state() != QLocalSocket::ConnectedState || deadline.hasExpired()
            || !m_client->waitForReadyRead(remaining()))
            return failed();
    }
    char answer = 0;
    if (!m_client->getChar(&answer) || answer != Taken)
        return failed();
    return true;
}
