#pragma once

// A sound server of a test's own: pulseaudio with one null sink, on a socket
// below the test's folder, so that sound played by the test (or by the
// program it starts) goes nowhere and no desktop's server is touched.

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtTest/QTest>

namespace PrivateSoundServer {

// Empty where pulseaudio is not installed.
inline QString program()
{
    return QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
}

// Starts the server in `folder` (a short path: it holds the socket) and
// points this process, and what it starts afterwards, at it. False when it
// does not come up within ten seconds.
inline bool start(QProcess &server, const QString &folder)
{
    const QString socket = folder + QStringLiteral("/native");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"HOME", "XDG_RUNTIME_DIR", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"})
        env.insert(QString::fromLatin1(name), folder);
    server.setProcessEnvironment(env);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(program(), {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                             "--log-target=stderr", "--log-level=error",
                             "-L", "module-native-protocol-unix socket=" + socket + " auth-anonymous=1",
                             "-L", "module-null-sink sink_name=speaker"});
    if (!server.waitForStarted(5000))
        return false;
    const QDeadlineTimer deadline(10000);
    while (!QFileInfo::exists(socket)) {
        if (deadline.hasExpired() || server.state() != QProcess::Running)
            return false;
        QTest::qWait(20);
    }
    qputenv("PULSE_SERVER", ("unix:" + socket).toLocal8Bit());
    return true;
}

// Ends a server `start` brought up, if it still runs.
inline void stop(QProcess &server)
{
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(5000))
        server.kill();
}

} // namespace PrivateSoundServer
