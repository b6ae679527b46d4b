/*
 * Turns SIGTERM and SIGHUP into an ordinary quit by way of a pipe. onSignal writes the signal's
 * number to one end; a socket notifier on the other wakes the event loop, where the callback may
 * do what a signal handler must not.
 */
#include "quitsignals.h"

#include <QtCore/QDebug>
#include <QtCore/QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace Startup {

namespace {

int signalPipe[2] = {-1, -1};

// Async-signal-safe: one write, errno kept for whatever the signal cut into.
void onSignal(int number)
{
    const int saved = errno;
    const char byte = char(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool quitOnSignals(QObject *context, std::function<void()> quit)
{
    // The pipe has to exist before the handlers, which write to it. Non-blocking ends keep a full
    // pipe from stalling the handler and let the reading loop below finish.
    if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "SIGTERM and SIGHUP will end the program at once: no pipe for them";
        return false;
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [quit = std::move(quit)] {
        char bytes[16];
        int number = 0;
        // Empties the pipe so that signals close together cause one quit; the last one is named,
        // so SIGHUP then SIGTERM logs "SIGTERM".
        for (ssize_t got; (got = ::read(signalPipe[0], bytes, sizeof bytes)) > 0;)
            number = bytes[got - 1];
        qInfo().noquote() << "Quitting on signal" << (number == SIGHUP ? "SIGHUP" : "SIGTERM");
        quit();
    });
    struct sigaction action = {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGHUP}) {
        if (::sigaction(number, &action, nullptr) != 0) {
            qWarning() << "A signal will end the program at once:" << number;
            return false;
        }
    }
    return true;
}

} // namespace Startup
