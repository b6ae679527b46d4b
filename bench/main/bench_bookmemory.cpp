// The memory the running program holds while a book is read, beside a
// reader a user would pick instead: a guest's fresh program with the 14-page
// paper (then, in a fresh program again, the CBZ comic) on its shelf, the
// book opened from the shelf and turned on 20 times with Page Down; the
// resident memory of the program and of every process it started, summed,
// read every 50 ms from the press on "Read" to a moment after the last turn,
// and the largest sum printed. Beside it okular opening the same file, turned
// on as many times and read the same way (its processes summed too). Runs on
// an X server (xvfb-run) with xdotool, as the program's journeys do.

#include "programdriver.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>

#include "peerbenchmark.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using namespace ProgramDriver;

namespace {

constexpr int turns = 20;
constexpr int turnPauseMs = 500;

struct Book
{
    const char *file;
    const char *what;
    // What the peer's window title holds.
    const char *windowName;
};
const Book books[] = {
    {"pdf/compressed.tracemonkey-pldi-09.pdf", "the 14-page paper", "tracemonkey"},
    {"comic/Captain_Science__001.cbz", "the CBZ comic", "Captain_Science"},
};
constexpr int bookCount = int(std::size(books));

// The largest resident memory of a process and its descendants, summed,
// read every 50 ms on a thread of its own while it lives (the driver's waits
// block the test's thread).
class PeakMemory
{
public:
    explicit PeakMemory(qint64 pid)
        : m_thread([this, pid] {
              while (!m_stop.load()) {
                  const qint64 now = residentMemory(pid);
                  m_peak.store(std::max(m_peak.load(), now));
                  std::this_thread::sleep_for(std::chrono::milliseconds(50));
              }
          })
    {
    }
    ~PeakMemory() { stop(); }
    // Stops reading; answers the peak in megabytes (MiB).
    double stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        return double(m_peak.load()) / (1024.0 * 1024.0);
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::thread m_thread;
};

// Each process of the tree with its resident memory, its private part
// (anonymous) in parentheses, in MiB.
QString describeTree(qint64 pid)
{
    QStringList parts;
    for (const ProcessEntry &entry : processTree(pid)) {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(entry.pid));
        qint64 rss = 0, anonymous = 0;
        if (rollup.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : rollup.readAll().split('\n')) {
                const QList<QByteArray> fields = line.simplified().split(' ');
                if (fields.size() >= 2 && fields.at(0) == "Rss:")
                    rss = fields.at(1).toLongLong();
                else if (fields.size() >= 2 && fields.at(0) == "Anonymous:")
                    anonymous = fields.at(1).toLongLong();
            }
        }
        parts << QStringLiteral("%1 %2 (%3)").arg(entry.name).arg(rss / 1024).arg(anonymous / 1024);
    }
    return parts.join(QStringLiteral(", "));
}

double ours[bookCount] = {};
QTemporaryDir *folder = nullptr;

QString copied(const Book &book)
{
    const QString target = folder->filePath(QFileInfo(QString::fromLatin1(book.file)).fileName());
    if (!QFileInfo::exists(target))
        QFile::copy(dataFile(QString::fromLatin1(book.file)), target);
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return target;
}

void turnOn(WId window)
{
    focusWindow(window);
    for (int turn = 0; turn < turns; ++turn)
        pressKeys({QStringLiteral("Page_Down")}, turnPauseMs);
    // The last turn's page drawn.
    settle(window, 1000);
}

class BookMemory : public QObject
{
    Q_OBJECT

private slots:
    void readsEachBook_data()
    {
        QTest::addColumn<int>("book");
        for (int i = 0; i < bookCount; ++i)
            QTest::newRow(books[i].what) << i;
    }

    void readsEachBook()
    {
        QFETCH(int, book);
        Session session;
        WId window = 0;
        QSize size;
        guestWithBooks(session, window, size, {copied(books[book])});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(settle(window, 1000));
        PeakMemory peak(session.app.processId());
        QImage details;
        openFromShelf(window, 0, false, nullptr, &details);
        if (QTest::currentTestFailed())
            return;
        const Seen first = bookOpens(session.app, session.seen, details, pageDrawn, 30000);
        QVERIFY2(first.ms >= 0, books[book].what);
        settle(window, 1000);
        turnOn(window);
        ours[book] = peak.stop();
        std::printf("  %s: the program's peak %.0f MiB; at the end, by process, resident (private) MiB: %s\n",
                    books[book].what, ours[book],
                    qPrintable(describeTree(session.app.processId())));
        std::fflush(stdout);
        stop(session.app);
    }
};

// The peer opening the book in a home of its own (as the program's profile
// is fresh), turned on as often; its peak in MiB, or 0 when it is missing or
// shows no window.
double peerPeak(const QString &program, const Book &book)
{
    if (QStandardPaths::findExecutable(program).isEmpty())
        return 0;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    QProcess peer;
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(program, {copied(book)});
    if (!peer.waitForStarted(10000))
        return 0;
    PeakMemory peak(peer.processId());
    WId window = 0;
    QElapsedTimer clock;
    clock.start();
    while (!window && clock.elapsed() < 30000 && peer.state() == QProcess::Running) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), QString::fromLatin1(book.windowName)});
        search.waitForFinished(5000);
        const QByteArray ids = search.readAllStandardOutput().trimmed();
        if (!ids.isEmpty())
            window = WId(ids.split('\n').last().trimmed().toULongLong());
        else
            QTest::qWait(100);
    }
    double result = 0;
    if (window) {
        settle(window, 2000);
        turnOn(window);
        result = peak.stop();
    }
    peak.stop();
    peer.terminate();
    if (!peer.waitForFinished(5000)) {
        peer.kill();
        peer.waitForFinished(5000);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir copies;
    folder = &copies;
    BookMemory bench;
    // The driver's own flags only: the benchmark flags of scripts/bench are
    // not the test runner's.
    char *runnerArguments[] = {argv[0], const_cast<char *>("-silent")};
    const int failed = QTest::qExec(&bench, 2, runnerArguments);

    for (int i = 0; i < bookCount; ++i) {
        const double peer = peerPeak(QStringLiteral("okular"), books[i]);
        printComparison(std::string("peak memory reading ") + books[i].what + ", opened and turned on "
                            + std::to_string(turns) + " times (every process summed)",
                        ours[i], "okular", peer, "MiB");
    }
    folder = nullptr;
    return failed == 0 ? 0 : 1;
}

#include "bench_bookmemory.moc"
