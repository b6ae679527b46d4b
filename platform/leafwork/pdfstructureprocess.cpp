#include "pdfstructureprocess.h"

#include "leafworktesting.h"
#include "pdfstructureanswer.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QWaitCondition>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

Q_DECLARE_LOGGING_CATEGORY(lcLeafwork)

namespace Leafwork {
namespace Testing {
namespace {
std::atomic<quint64> checksStarted{0};
std::atomic<quint64> processesStarted{0};
QMutex lastCheckMutex;
StructureCheckRun lastCheck;
} // namespace

quint64 structureChecks()
{
    return checksStarted.load(std::memory_order_relaxed);
}

StructureCheckRun lastStructureCheck()
{
    QMutexLocker lock(&lastCheckMutex);
    return lastCheck;
}

quint64 structureCheckProcesses()
{
    return processesStarted.load(std::memory_order_relaxed);
}

void resetStructureChecks()
{
    checksStarted.store(0, std::memory_order_relaxed);
    processesStarted.store(0, std::memory_order_relaxed);
    QMutexLocker lock(&lastCheckMutex);
    lastCheck = StructureCheckRun();
}
} // namespace Testing

namespace {

// The helper is built beside this library (both in the program's folder).
QByteArray helperPath()
{
    static const QByteArray path = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void *>(&checkDocumentStructure), &info) == 0 || !info.dli_fname)
            return QByteArray();
        return QFile::encodeName(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath())
               + "/paperloom-pdfcheck";
    }();
    return path;
}

DocumentStructure refused(const QString &why,
                          DocumentStructure::Verdict verdict = DocumentStructure::Verdict::Damaged)
{
    DocumentStructure out;
    out.verdict = verdict;
    out.problem = why;
    return out;
}

// What the answer may take in this process: the structure of any real
// document, and a page tree laid out anew, which the check makes no larger
// than kMaxRepairedCopy.
constexpr qint64 kMaxAnswer = kMaxRepairedCopy + (qint64(64) << 20);

// Helpers that stay, at most: checks that run side by side (the import and
// the reader) each have one.
constexpr int kMaxServers = 3;

int processorMsOf(const rusage &usage)
{
    return int((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
               + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000);
}

// One helper process, its standard input and output one socket here.
struct Helper
{
    pid_t pid = 0;
    int fd = -1;
    qint64 answeredTotalMs = 0;   // its processor time at its last answer
};

// Starts the helper with its arguments, the socket as its standard input
// and output. The program's threads may block or ignore signals the limits
// are held by: the helper starts with none blocked and every one as the
// system has it.
bool start(QList<QByteArray> arguments, Helper &helper)
{
    const QString standIn = Testing::faults().structureCheckHelper;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGPROF, SIGXCPU, SIGSEGV, SIGBUS, SIGABRT, SIGTERM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    QByteArray program = standIn.isEmpty() ? helperPath() : QFile::encodeName(standIn);
    std::vector<char *> argv{program.data()};
    for (QByteArray &a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = program.isEmpty() ? ENOENT
                                          : posix_spawn(&helper.pid, program.constData(), &actions, &attributes,
                                                        argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(sockets[1]);
    if (spawned != 0) {
        close(sockets[0]);
        errno = spawned;
        return false;
    }
    helper.fd = sockets[0];
    Testing::processesStarted.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// Ends the helper (when `kill`, unless it has ended already) and reaps it:
// how it ended, and its processor time in all. Whether this program ended
// it.
bool finish(Helper &helper, bool kill, int &status, rusage &usage)
{
    if (helper.fd >= 0)
        close(helper.fd);
    helper.fd = -1;
    if (kill) {
        pid_t reaped;
        while ((reaped = wait4(helper.pid, &status, WNOHANG, &usage)) < 0 && errno == EINTR) {
        }
        if (reaped == helper.pid)
            return false;
        ::kill(helper.pid, SIGKILL);
    }
    while (wait4(helper.pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return kill;
}

enum class Reading { Answered, Ended, TooLong, TooLarge };

// Reads one framed answer ("<length>\n" and the answer) before the
// deadline.
Reading readAnswer(int fd, const QDeadlineTimer &deadline, QByteArray &answer)
{
    answer.clear();
    qint64 length = -1;
    QByteArray header;
    char buffer[1 << 16];
    for (;;) {
        const qint64 wanted = length < 0 ? 1 : qMin<qint64>(sizeof buffer, length - answer.size());
        if (length >= 0 && wanted == 0)
            return Reading::Answered;
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            return Reading::Ended;
        if (ready <= 0) {
            if (deadline.hasExpired())
                return Reading::TooLong;
            continue;
        }
        const ssize_t got = recv(fd, buffer, size_t(wanted), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return Reading::Ended;
        if (length >= 0) {
            answer.append(buffer, got);
            continue;
        }
        if (buffer[0] != '\n') {
            if (header.size() > 20 || buffer[0] < '0' || buffer[0] > '9')
                return Reading::Ended;
            header.append(buffer[0]);
            continue;
        }
        length = header.toLongLong();
        if (length > kMaxAnswer)
            return Reading::TooLarge;
        answer.reserve(length);
    }
}

bool sendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// The helpers that stay, shared by every thread that checks a file.
class Servers
{
public:
    static Servers &instance()
    {
        static Servers servers;
        return servers;
    }

    // The idle ones read the end of their input and end; none outlives the
    // program.
    ~Servers()
    {
        for (Helper &helper : m_idle) {
            int status = 0;
            rusage usage{};
            finish(helper, false, status, usage);
        }
    }

    QList<qint64> idle()
    {
        QMutexLocker lock(&m_mutex);
        QList<qint64> pids;
        for (const Helper &helper : std::as_const(m_idle))
            pids << helper.pid;
        return pids;
    }

    // An idle helper, started when none is idle; waits while every one is
    // at work.
    bool take(Helper &helper)
    {
        QMutexLocker lock(&m_mutex);
        while (m_idle.isEmpty() && m_running >= kMaxServers)
            m_freed.wait(&m_mutex);
        if (!m_idle.isEmpty()) {
            helper = m_idle.takeLast();
            return true;
        }
        ++m_running;
        lock.unlock();
        const bool started =
            start({"--serve", QByteArray::number(kStructureCheckProcessorMs),
                   QByteArray::number(kStructureCheckMemory + kStructureCheckServedFile)},
                  helper);
        if (!started)
            give(helper, false);
        return started;
    }

    // Hands the helper back: to stay, or gone.
    void give(const Helper &helper, bool stays)
    {
        QMutexLocker lock(&m_mutex);
        if (stays)
            m_idle.append(helper);
        else
            --m_running;
        m_freed.wakeOne();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_freed;
    QList<Helper> m_idle;
    int m_running = 0;
};

struct Outcome
{
    std::optional<StructureAnswer> answer;
    Reading reading = Reading::Ended;
    int status = 0;           // as waitpid() gives it, for a helper that ended
    bool ended = false;
    bool killed = false;      // this program ended it (it gave no answer it could take, or none in time)
    int processorMs = -1;
};

std::atomic<quint64> nextRequest{1};

// One check by a helper that stays. A helper that was gone before it was
// asked (ended since its last answer, as every idle one may have been) is
// replaced: the check had not started.
bool checkServed(const QString &fileName, Outcome &outcome)
{
    const QByteArray name = QFile::encodeName(fileName);
    for (int attempt = 0; attempt < kMaxServers + 2; ++attempt) {
        Helper helper;
        if (!Servers::instance().take(helper))
            return false;
        // Ended while idle (nothing of this program's asked it to): the
        // check has not started.
        int idleStatus = 0;
        if (waitpid(helper.pid, &idleStatus, WNOHANG) == helper.pid) {
            close(helper.fd);
            Servers::instance().give(helper, false);
            continue;
        }
        const quint64 request = nextRequest.fetch_add(1, std::memory_order_relaxed);
        const QByteArray ask = QByteArray::number(request) + ' ' + QByteArray::number(name.size()) + '\n' + name;
        if (!sendAll(helper.fd, ask)) {
            rusage usage{};
            finish(helper, true, outcome.status, usage);
            Servers::instance().give(helper, false);
            continue;
        }
        Testing::checksStarted.fetch_add(1, std::memory_order_relaxed);
        QByteArray bytes;
        outcome.reading = readAnswer(helper.fd, QDeadlineTimer(kStructureCheckWallMs), bytes);
        if (outcome.reading == Reading::Answered) {
            outcome.answer = decodeStructureAnswer(bytes);
            // An answer to another request is no answer.
            if (outcome.answer && outcome.answer->request != request)
                outcome.answer.reset();
        }
        if (outcome.answer && !outcome.answer->closing) {
            helper.answeredTotalMs = outcome.answer->processTotalMs;
            outcome.processorMs = int(outcome.answer->processorMs);
            Servers::instance().give(helper, true);
            return true;
        }
        rusage usage{};
        outcome.killed = finish(helper, !outcome.answer, outcome.status, usage);
        outcome.ended = !outcome.answer;
        outcome.processorMs =
            outcome.answer ? int(outcome.answer->processorMs) : int(processorMsOf(usage) - helper.answeredTotalMs);
        Servers::instance().give(helper, false);
        return true;
    }
    return false;
}

// One check by a helper of its own, held to the limits given.
bool checkAlone(const QString &fileName, int processorMs, qint64 memory, Outcome &outcome)
{
    Helper helper;
    if (!start({QFile::encodeName(fileName), QByteArray::number(processorMs), QByteArray::number(memory)}, helper))
        return false;
    Testing::checksStarted.fetch_add(1, std::memory_order_relaxed);
    QByteArray bytes;
    outcome.reading = readAnswer(helper.fd, QDeadlineTimer(kStructureCheckWallMs), bytes);
    if (outcome.reading == Reading::Answered)
        outcome.answer = decodeStructureAnswer(bytes);
    rusage usage{};
    outcome.killed = finish(helper, outcome.reading != Reading::Answered, outcome.status, usage);
    // Whatever it answered, a helper that did not end well gave no answer.
    if (!WIFEXITED(outcome.status) || WEXITSTATUS(outcome.status) != 0 || (outcome.answer && outcome.answer->request != 0))
        outcome.answer.reset();
    outcome.ended = !outcome.answer;
    outcome.processorMs = processorMsOf(usage);
    return true;
}

} // namespace

QList<qint64> Testing::idleStructureCheckProcesses()
{
    return Servers::instance().idle();
}

DocumentStructure checkDocumentStructure(const QString &fileName)
{
    const Testing::Faults faults = Testing::faults();
    const qint64 fileSize = qMax<qint64>(0, QFileInfo(fileName).size());
    Outcome outcome;
    bool ran;
    if (faults.structureCheckProcessorMs > 0 || faults.structureCheckMemory > 0 || !faults.structureCheckHelper.isEmpty()
        || fileSize > kStructureCheckServedFile) {
        const int processorMs = faults.structureCheckProcessorMs > 0 ? faults.structureCheckProcessorMs
                                                                     : kStructureCheckProcessorMs;
        const qint64 memory =
            (faults.structureCheckMemory > 0 ? faults.structureCheckMemory : kStructureCheckMemory) + fileSize;
        ran = checkAlone(fileName, processorMs, memory, outcome);
    } else {
        ran = checkServed(fileName, outcome);
    }
    if (!ran) {
        const QString why = QStringLiteral("the structure check could not be started (%1)").arg(qt_error_string(errno));
        qCWarning(lcLeafwork) << why << QString::fromLocal8Bit(helperPath());
        return refused(why);
    }
    {
        Testing::StructureCheckRun record;
        record.processorMs = outcome.processorMs;
        record.signal = outcome.ended && WIFSIGNALED(outcome.status) ? WTERMSIG(outcome.status) : 0;
        record.exitCode = outcome.ended && WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : 0;
        record.answered = outcome.answer.has_value();
        record.peakKb = outcome.answer ? outcome.answer->peakKb : -1;
        QMutexLocker lock(&Testing::lastCheckMutex);
        Testing::lastCheck = record;
    }
    if (outcome.answer)
        return std::move(outcome.answer->structure);
    // Ended past its limits, or by a fault of its own: either way its
    // answer cannot be trusted, and the same file would end it again. Past
    // its limits says nothing of the file but that it is more than this
    // program checks (a sound file of 300,000 pages takes the check past
    // its processor time): it is refused as such, not as damaged.
    using Verdict = DocumentStructure::Verdict;
    if (outcome.reading == Reading::TooLong)
        return refused(QStringLiteral("the structure check did not end within %1 s").arg(kStructureCheckWallMs / 1000),
                       Verdict::PastBounds);
    if (outcome.reading == Reading::TooLarge)
        return refused(QStringLiteral("the structure check answered more than any document's structure"),
                       Verdict::PastBounds);
    if (WIFSIGNALED(outcome.status)) {
        // Its processor time (the profiling timer, or the system's limit
        // behind it), or the system ending it for memory: not this
        // program, which ends a check whose answer it does not take.
        const int signal = WTERMSIG(outcome.status);
        const bool bound = signal == SIGPROF || signal == SIGXCPU || (signal == SIGKILL && !outcome.killed);
        const QString how = bound            ? QStringLiteral("was ended past its limits")
                            : outcome.killed ? QStringLiteral("gave no whole answer and was ended")
                                             : QStringLiteral("ended by a fault of its own");
        return refused(QStringLiteral("the structure check %1 (signal %2, %3 ms of processor time)")
                           .arg(how)
                           .arg(signal)
                           .arg(outcome.processorMs),
                       bound ? Verdict::PastBounds : Verdict::Damaged);
    }
    if (WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == kStructureCheckOutOfMemory)
        return refused(QStringLiteral("the structure check ran out of its memory (%1 ms of processor time)")
                           .arg(outcome.processorMs),
                       Verdict::PastBounds);
    const QString why =
        QStringLiteral("the structure check gave no answer (exit status %1)").arg(WEXITSTATUS(outcome.status));
    return refused(why);
}

} // namespace Leafwork
