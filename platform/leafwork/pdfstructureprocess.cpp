#include "pdfstructureprocess.h"

#include "leafworktesting.h"
#include "pdfstructureanswer.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

Q_DECLARE_LOGGING_CATEGORY(lcLeafwork)

namespace Leafwork {
namespace Testing {
namespace {
std::atomic<quint64> checksStarted{0};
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

void resetStructureChecks()
{
    checksStarted.store(0, std::memory_order_relaxed);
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

DocumentStructure refused(const QString &why)
{
    DocumentStructure out;
    out.verdict = DocumentStructure::Verdict::Damaged;
    out.problem = why;
    return out;
}

// What the answer may take in this process: the structure of any real
// document, and a page tree laid out anew, which the check makes no larger
// than kMaxRepairedCopy.
constexpr qint64 kMaxAnswer = kMaxRepairedCopy + (qint64(64) << 20);

struct Run
{
    QByteArray answer;
    int status = 0;
    rusage usage{};
    bool tooLong = false;    // past the wall-clock deadline
    bool tooLarge = false;   // an answer past kMaxAnswer
};

// Starts the helper on the file, reads its answer until it ends (or ends
// it), and reaps it. False when it could not be started.
bool runHelper(const QByteArray &helper, const QString &fileName, int processorMs, qint64 memory, Run &run)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The program's threads may block or ignore signals the limits are held
    // by; the helper starts with none blocked and every one as the system
    // has it.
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

    QByteArray file = QFile::encodeName(fileName);
    QByteArray ms = QByteArray::number(processorMs);
    QByteArray bytes = QByteArray::number(memory);
    QByteArray program = helper;
    char *argv[] = {program.data(), file.data(), ms.data(), bytes.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.constData(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        errno = spawned;
        return false;
    }
    Testing::checksStarted.fetch_add(1, std::memory_order_relaxed);

    const QDeadlineTimer deadline(kStructureCheckWallMs);
    char buffer[1 << 16];
    for (;;) {
        pollfd fd{pipeFds[0], POLLIN, 0};
        const int ready = poll(&fd, 1, int(qMin<qint64>(deadline.remainingTime(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0) {
            if (deadline.hasExpired()) {
                run.tooLong = true;
                break;
            }
            continue;
        }
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        if (run.answer.size() + got > kMaxAnswer) {
            run.tooLarge = true;
            break;
        }
        run.answer.append(buffer, got);
    }
    close(pipeFds[0]);
    if (run.tooLong || run.tooLarge)
        kill(pid, SIGKILL);
    while (wait4(pid, &run.status, 0, &run.usage) < 0 && errno == EINTR) {
    }
    return true;
}

int processorMsOf(const rusage &usage)
{
    return int((usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
               + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000);
}

} // namespace

DocumentStructure checkDocumentStructure(const QString &fileName)
{
    const QByteArray helper = helperPath();
    const Testing::Faults faults = Testing::faults();
    const int processorMs = faults.structureCheckProcessorMs > 0 ? faults.structureCheckProcessorMs
                                                                 : kStructureCheckProcessorMs;
    const qint64 memory = (faults.structureCheckMemory > 0 ? faults.structureCheckMemory : kStructureCheckMemory)
                          + qMax<qint64>(0, QFileInfo(fileName).size());
    Run run;
    if (helper.isEmpty() || !runHelper(helper, fileName, processorMs, memory, run)) {
        const QString why = QStringLiteral("the structure check could not be started (%1)").arg(qt_error_string(errno));
        qCWarning(lcLeafwork) << why << QString::fromLocal8Bit(helper);
        return refused(why);
    }
    const std::optional<StructureAnswer> answer =
        WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0 ? decodeStructureAnswer(run.answer) : std::nullopt;
    {
        Testing::StructureCheckRun record;
        record.processorMs = processorMsOf(run.usage);
        record.signal = WIFSIGNALED(run.status) ? WTERMSIG(run.status) : 0;
        record.exitCode = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
        record.answered = answer.has_value();
        record.peakKb = answer ? answer->peakKb : -1;
        QMutexLocker lock(&Testing::lastCheckMutex);
        Testing::lastCheck = record;
    }
    if (answer)
        return answer->structure;
    // Ended past its limits, or by a fault of its own: either way its
    // answer cannot be trusted, and the same file would end it again.
    QString why;
    if (run.tooLong)
        why = QStringLiteral("the structure check did not end within %1 s").arg(kStructureCheckWallMs / 1000);
    else if (run.tooLarge)
        why = QStringLiteral("the structure check answered more than any document's structure");
    else if (WIFSIGNALED(run.status))
        why = QStringLiteral("the structure check was ended past its limits (signal %1, %2 ms of processor time)")
                  .arg(WTERMSIG(run.status))
                  .arg(processorMsOf(run.usage));
    else
        why = QStringLiteral("the structure check gave no answer (exit status %1)").arg(WEXITSTATUS(run.status));
    return refused(why);
}

} // namespace Leafwork
