#include "renderprocesswatch.h"

#include "freedmemory.h"
#include "readerlayers.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QLoggingCategory>
#include <QtCore/QCoreApplication>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>

#include <deque>

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcRenderWatch, "paperloom.renderwatch")
Q_LOGGING_CATEGORY(lcRenderWatchFrames, "paperloom.renderwatch.frames", QtWarningMsg)

namespace {

// What /proc/<pid>/stat tells of a process.
struct ProcessStat
{
    bool valid = false;
    qint64 parent = 0;
    qint64 busyTicks = 0;   // user and system time, in clock ticks
    qint64 startTicks = 0;  // when it started, after boot
    qint64 residentPages = 0;
};

ProcessStat readStat(qint64 pid)
{
    ProcessStat stat;
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return stat;
    const QByteArray line = file.read(4096);
    // "pid (name) state ppid ...": the name may hold blanks and
    // parentheses, so the fields are read after the last ")".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return stat;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 22)
        return stat;
    stat.parent = fields.at(1).toLongLong();
    stat.busyTicks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    stat.startTicks = fields.at(19).toLongLong();
    stat.residentPages = fields.at(21).toLongLong();
    stat.valid = true;
    return stat;
}

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    return file.read(4096);
}

// The arguments a process was started with. The engine's helpers set their
// title over their arguments (one string, its words apart by blanks), so
// both NULs and blanks part them.
QList<QByteArray> processArguments(qint64 pid)
{
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> arguments;
    for (const QByteArray &part : cmdline.read(1 << 16).split('\0'))
        arguments << part.split(' ');
    return arguments;
}

// Whether `pid` is a web engine renderer started (through the engine's
// helpers) by this program: a process of the engine's helper program below
// this one, either told to be a renderer or forked as one from the engine's
// zygote (whose command line it keeps: the zygotes are this program's own
// children, what they fork lies a level further down).
bool isOwnRenderer(qint64 pid)
{
    if (readSmallFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() != "QtWebEngineProc")
        return false;
    const QList<QByteArray> arguments = processArguments(pid);
    const bool renderer = arguments.contains(QByteArrayLiteral("--type=renderer"));
    if (!renderer && !arguments.contains(QByteArrayLiteral("--type=zygote")))
        return false;
    const qint64 self = qint64(::getpid());
    qint64 at = pid;
    for (int depth = 1; depth <= 8; ++depth) {
        const ProcessStat stat = readStat(at);
        if (!stat.valid || stat.parent <= 1)
            return false;
        if (stat.parent == self)
            return renderer || depth >= 2;
        at = stat.parent;
    }
    return false;
}

// What a process is, for the log: its name, its kind, and the processes it
// descends from.
QString describeProcess(qint64 pid)
{
    QStringList parts;
    qint64 at = pid;
    for (int depth = 0; depth < 8 && at > 1; ++depth) {
        const QByteArray comm = readSmallFile(QStringLiteral("/proc/%1/comm").arg(at)).trimmed();
        QByteArray type;
        for (const QByteArray &argument : processArguments(at)) {
            if (argument.startsWith("--type="))
                type = argument.mid(7);
        }
        parts << QStringLiteral("%1 %2%3").arg(at).arg(QString::fromUtf8(comm),
                                                   type.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(QString::fromUtf8(type)));
        at = readStat(at).parent;
    }
    parts << QStringLiteral("this program %1").arg(qint64(::getpid()));
    return parts.join(QStringLiteral(" < "));
}

// The processor time of this program's display compositor thread: with
// the engine's GPU work in this process (in-process-gpu) and
// drawing in software, it is where a page's filters, shadows and blurs are
// drawn, frame after frame, while the renderer itself idles.
class CompositorThread
{
public:
    // Its busy time in nanoseconds (the scheduler's own count, finer than
    // clock ticks: a frame of a plain page takes it a millisecond or two),
    // going on from where it was when the engine starts the thread anew.
    qint64 busyNs()
    {
        qint64 ns = m_tid > 0 ? threadNs(m_tid) : -1;
        if (ns < 0) {
            m_tid = 0;
            m_base = m_last;
            const QStringList tasks =
                QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            for (const QString &task : tasks) {
                const qint64 tid = task.toLongLong();
                if (readSmallFile(QStringLiteral("/proc/self/task/%1/comm").arg(tid)).trimmed() == "VizCompositorTh") {
                    ns = threadNs(tid);
                    if (ns >= 0) {
                        m_tid = tid;
                        m_base -= ns;
                    }
                    break;
                }
            }
        }
        if (ns >= 0)
            m_last = qMax(m_last, m_base + ns);
        return m_last;
    }

private:
    static qint64 threadNs(qint64 tid)
    {
        const QByteArray name = readSmallFile(QStringLiteral("/proc/self/task/%1/comm").arg(tid)).trimmed();
        if (name != "VizCompositorTh")
            return -1;
        const QByteArray line = readSmallFile(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
        bool ok = false;
        const qint64 ns = line.left(line.indexOf(' ')).toLongLong(&ok);
        if (ok)
            return ns;
        // No scheduler statistics in this kernel: its ticks.
        const QByteArray stat = readSmallFile(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
        if (fields.size() <= 12)
            return -1;
        static const qint64 tick = qMax<qint64>(1, ::sysconf(_SC_CLK_TCK));
        return (fields.at(11).toLongLong() + fields.at(12).toLongLong()) * (qint64(1000000000) / tick);
    }

    qint64 m_tid = 0;
    qint64 m_base = 0;
    qint64 m_last = 0;
};

// The resident memory of this program's own process, in pages.
qint64 ownResidentPages()
{
    // "size resident shared ...", in pages.
    const QList<QByteArray> fields = readSmallFile(QStringLiteral("/proc/self/statm")).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

// What this program takes on is shared by every page it shows and by what
// else it does (a book's statistics, the library), and so is its display
// compositor thread's time: each book's watch is charged only its page's
// share. The compositor draws the frames of every page shown, one after
// another on its one thread, and what it takes on as it draws a frame (a
// surface for each box drawn apart, the tiles of a picture it reads) is
// the page's whose frame it is: so what this program took on and what the
// compositor spent since it last handed a frame over are charged to the
// pages whose frames it hands over next (their views tell it as each frame
// comes in). Once a page on the screen tells its frames, what is taken on
// between two hand-overs is held, and charged with the frames handed over
// next, however the watch's looks fell between them; held for long (a
// frame that never ends) or past a page's bound, it is shared as where no
// page tells its frames. There, the growth goes to the pages in play when
// it grew (a chapter loading, a page
// just begun, moved or shown, one that is not settled or that the
// compositor is busy drawing), shared among them by what their renderers
// did meanwhile; growth while no page is in play (the statistics reading
// beside a resting page) is nobody's, and the compositor's time goes to the
// pages on the screen, in equal shares. After a renderer is ended or a book
// is closed the compositor still finishes what it was drawing for that
// page, so neither counts against any page until this program has stopped
// growing and the compositor rests: a book opened right after inherits
// none of it.
class OwnLedger
{
public:
    struct Share
    {
        qint64 ownPages = 0;     // this program's growth charged to the page
        qint64 compositorMs = 0; // the compositor's time charged to it
        bool counted = true;     // false while a page that went is being finished
    };

    static OwnLedger &instance()
    {
        static OwnLedger ledger;
        return ledger;
    }

    void join(const void *page)
    {
        QMutexLocker lock(&m_mutex);
        m_pages[page] = Page{};
        account({});
    }
    void leave(const void *page)
    {
        QMutexLocker lock(&m_mutex);
        m_pages.remove(page);
    }
    // A page went (ended, or its book closed).
    void pageWent()
    {
        QMutexLocker lock(&m_mutex);
        account({});
        m_afterEndMs = m_lastRiseMs = m_clock.elapsed();
    }

    // A sample of `page`: whether it is in play and on the screen, and its
    // renderer's busy ticks; what it is charged.
    Share sample(const void *page, bool inPlay, bool visible, qint64 rendererTicks)
    {
        QMutexLocker lock(&m_mutex);
        auto found = m_pages.find(page);
        if (found == m_pages.end())
            return {};
        Page &self = *found;
        self.inPlay = inPlay;
        self.visible = visible;
        if (self.lastRendererTicks >= 0)
            self.recentTicks += qMax<qint64>(0, rendererTicks - self.lastRendererTicks);
        self.lastRendererTicks = rendererTicks;
        account({});
        return {self.ownPages, self.compositorNs / 1000000, m_afterEndMs < 0};
    }

    // The compositor handed these pages a frame each, just now.
    void presented(const QList<const void *> &pages)
    {
        QMutexLocker lock(&m_mutex);
        QList<const void *> known;
        for (const void *page : pages) {
            auto found = m_pages.find(page);
            if (found == m_pages.end())
                continue;
            found->framesTold = true;
            known << page;
        }
        if (!known.isEmpty())
            account(known);
    }

    static qint64 tick()
    {
        static const qint64 value = qMax<qint64>(1, ::sysconf(_SC_CLK_TCK));
        return value;
    }

private:
    OwnLedger() { m_clock.start(); }

    struct Page
    {
        bool inPlay = false;
        bool visible = false;
        bool framesTold = false;
        qint64 lastRendererTicks = -1;
        qint64 recentTicks = 0; // since the last growth was shared
        qint64 ownPages = 0;
        qint64 compositorNs = 0;
    };
    static constexpr qint64 AfterEndQuietMs = 1000;
    static constexpr qint64 AfterEndLongestMs = 15000;
    // The compositor busy for more than this share of the time draws for
    // the pages on the screen: a resting page it draws is in play.
    static constexpr int DrawingPercent = 25;
    // How long, and how much, what the compositor takes on for a frame it
    // has not handed over yet is held.
    static constexpr qint64 HeldLongestMs = 3000;
    static constexpr qint64 HeldMostBytes = RenderProcessWatch::MaxResidentBytes;

    static qint64 pageSize()
    {
        static const qint64 value = qMax<qint64>(1, ::sysconf(_SC_PAGESIZE));
        return value;
    }

    // What this program and its compositor did since the last look, shared
    // out; `presenting`: the pages whose frames the compositor hands over
    // now.
    void account(const QList<const void *> &presenting)
    {
        const qint64 now = m_clock.elapsed();
        const qint64 own = ownResidentPages();
        const qint64 compositor = m_compositor.busyNs();
        if (m_lastOwnPages < 0) {
            m_lastOwnPages = own;
            m_lastCompositorNs = compositor;
            m_lastMs = now;
            return;
        }
        const qint64 growth = own - m_lastOwnPages;
        const qint64 drawn = qMax<qint64>(0, compositor - m_lastCompositorNs);
        const qint64 interval = qMax<qint64>(1, now - m_lastMs);
        m_lastOwnPages = own;
        m_lastCompositorNs = compositor;
        m_lastMs = now;
        const bool drawing = drawn * 100 > DrawingPercent * interval * 1000000;
        if (m_afterEndMs >= 0) {
            if (growth > 0 || drawn * 2 > interval * 1000000)
                m_lastRiseMs = now;
            if (now - m_lastRiseMs >= AfterEndQuietMs || now - m_afterEndMs >= AfterEndLongestMs)
                m_afterEndMs = -1;
            m_heldPages = m_heldNs = 0;
            m_heldSinceMs = -1;
            giveBack(growth);
            for (Page &page : m_pages)
                page.recentTicks = 0;
            return;
        }
        if (!presenting.isEmpty()) {
            // What the compositor did and took on since it last handed a
            // frame over was for the frames it hands over now.
            const qint64 ns = drawn + m_heldNs;
            const qint64 pages = growth + m_heldPages;
            m_heldPages = m_heldNs = 0;
            m_heldSinceMs = -1;
            qCDebug(lcRenderWatchFrames).noquote()
                << "frames of" << presenting.size() << "pages handed over:" << ns / 1000000 << "ms drawn,"
                << pages * pageSize() / (1 << 20) << "MiB taken on; this program" << own * pageSize() / (1 << 20)
                << "MiB";
            for (const void *key : presenting) {
                Page &page = m_pages[key];
                page.compositorNs += ns / presenting.size();
                if (pages > 0)
                    page.ownPages += pages / presenting.size();
            }
            if (pages < 0)
                giveBack(pages);
            for (Page &page : m_pages)
                page.recentTicks = 0;
            return;
        }
        bool told = false;
        for (const Page &page : std::as_const(m_pages))
            told = told || (page.visible && page.framesTold);
        if (told) {
            // Frames are told: what this program takes on and what the
            // compositor spends from one hand-over to the next go with the
            // frames handed over next, whichever look of the watch's saw
            // them. Whether the compositor's thread happened to run between
            // two looks is no sign of what it is drawing: on a busy machine
            // it often does not, and growth seen in such a gap went to the
            // pages in play instead (a plain page loading beside one whose
            // frames the compositor drew was charged the other's boxes).
            if (m_heldSinceMs < 0)
                m_heldSinceMs = now;
            m_heldNs += drawn;
            m_heldPages += growth;
            if (now - m_heldSinceMs < HeldLongestMs && m_heldPages * pageSize() <= HeldMostBytes)
                return;
            qCDebug(lcRenderWatchFrames).noquote()
                << "no frame handed over for" << now - m_heldSinceMs << "ms," << m_heldPages * pageSize() / (1 << 20)
                << "MiB taken on meanwhile: shared by what the pages did";
            // Drawing, as over one look, by what the compositor spent in
            // the while it was held.
            const qint64 heldFor = qMax<qint64>(1, now - m_heldSinceMs);
            shareAmongShown(m_heldNs);
            shareByPlay(m_heldPages, m_heldNs * 100 > DrawingPercent * heldFor * 1000000);
            m_heldPages = m_heldNs = 0;
            m_heldSinceMs = -1;
            return;
        }
        shareAmongShown(drawn);
        shareByPlay(growth, drawing);
    }
    // The compositor's time, to the pages on the screen.
    void shareAmongShown(qint64 ns)
    {
        int onScreen = 0;
        for (const Page &page : std::as_const(m_pages))
            onScreen += page.visible ? 1 : 0;
        if (onScreen == 0)
            return;
        for (Page &page : m_pages) {
            if (page.visible)
                page.compositorNs += ns / onScreen;
        }
    }
    // This program's growth, to the pages in play, by their renderers'
    // work. A page that rests while the compositor is busy shares it only
    // by what its renderer did: the compositor draws for every page on the
    // screen, and a resting page whose renderer did nothing did not make it
    // grow while another was being read in. Only when no page on the screen
    // is in play or working is the growth the resting pages' alike (a page
    // that made surfaces and settled).
    void shareByPlay(qint64 growth, bool drawing)
    {
        if (growth <= 0) {
            giveBack(growth);
            return;
        }
        const auto weight = [drawing](const Page &page, bool alike) -> qint64 {
            if (!page.visible)
                return 0;
            if (page.inPlay)
                return 1 + page.recentTicks;
            return drawing ? (alike ? 1 : page.recentTicks) : 0;
        };
        qint64 weights = 0;
        for (const Page &page : std::as_const(m_pages))
            weights += weight(page, false);
        const bool alike = weights == 0;
        if (alike) {
            for (const Page &page : std::as_const(m_pages))
                weights += weight(page, true);
        }
        if (weights > 0) {
            for (Page &page : m_pages)
                page.ownPages += growth * weight(page, alike) / weights;
        }
        for (Page &page : m_pages)
            page.recentTicks = 0;
    }
    // What this program gave back lowers what each page was charged, in
    // proportion.
    void giveBack(qint64 growth)
    {
        if (growth >= 0)
            return;
        qint64 charged = 0;
        for (const Page &page : std::as_const(m_pages))
            charged += page.ownPages;
        if (charged <= 0)
            return;
        for (Page &page : m_pages)
            page.ownPages = qMax<qint64>(0, page.ownPages + growth * page.ownPages / charged);
    }

    QMutex m_mutex;
    QElapsedTimer m_clock;
    QHash<const void *, Page> m_pages;
    CompositorThread m_compositor;
    qint64 m_lastOwnPages = -1;
    qint64 m_lastCompositorNs = 0;
    qint64 m_lastMs = 0;
    qint64 m_afterEndMs = -1;
    qint64 m_lastRiseMs = 0;
    // What the compositor did and took on since it last handed a frame over.
    qint64 m_heldPages = 0;
    qint64 m_heldNs = 0;
    qint64 m_heldSinceMs = -1;
};

// Which pages' frames the compositor has just handed over, told to the
// ledger as a window takes them in: the engine's item in a web view that
// shows its frames is marked for drawing as each frame comes, and the
// window takes the marked items in at its next synchronisation (where this
// looks, the items still marked). One for each window that shows pages.
class PresentedFrames : public QObject
{
public:
    static void add(QQuickItem *view, const void *page)
    {
        QQuickWindow *window = view->window();
        if (!window)
            return;
        auto *frames = of(window);
        if (!frames)
            frames = new PresentedFrames(window);
        QMutexLocker lock(&frames->m_mutex);
        frames->m_views.append({view, page});
    }
    static void remove(QQuickWindow *window, const void *page)
    {
        if (!window)
            return;
        auto *frames = of(window);
        if (!frames)
            return;
        QMutexLocker lock(&frames->m_mutex);
        frames->m_views.removeIf([page](const View &view) { return view.page == page; });
    }

private:
    static constexpr const char *Name = "paperloomPresentedFrames";
    static PresentedFrames *of(QQuickWindow *window)
    {
        return static_cast<PresentedFrames *>(
            window->findChild<QObject *>(QLatin1String(Name), Qt::FindDirectChildrenOnly));
    }
    explicit PresentedFrames(QQuickWindow *window)
        : QObject(window)
    {
        setObjectName(QLatin1String(Name));
        // On the thread that synchronises, while the window's items hold
        // still.
        connect(window, &QQuickWindow::beforeSynchronizing, this, &PresentedFrames::synchronizing,
                Qt::DirectConnection);
    }

    void synchronizing()
    {
        QList<const void *> pages;
        {
            QMutexLocker lock(&m_mutex);
            for (const View &view : std::as_const(m_views)) {
                if (view.view && framePending(view.view))
                    pages << view.page;
            }
        }
        if (!pages.isEmpty())
            OwnLedger::instance().presented(pages);
    }
    static bool framePending(QQuickItem *view)
    {
        const QList<QQuickItem *> items = view->childItems();
        for (QQuickItem *item : items) {
            if (item->inherits("QtWebEngineCore::RenderWidgetHostViewQtDelegateItem")
                && (QQuickItemPrivate::get(item)->dirtyAttributes & QQuickItemPrivate::Content))
                return true;
        }
        return false;
    }

    struct View
    {
        QPointer<QQuickItem> view;
        const void *page = nullptr;
    };
    QMutex m_mutex;
    QList<View> m_views;
};

// What the heaps of this program freed, given back to the system a few
// times over the seconds after a page went: the engine's compositor lets go
// of a page's layers as it hears the page is gone, and the C library keeps
// what was freed in its heaps (hundreds of megabytes of them) unless asked.
void handBackFreedMemoryLater()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return;
    for (const int ms : {500, 1500, 3000, 6000}) {
        QTimer::singleShot(ms, application, [] { QThreadPool::globalInstance()->start([] { FreedMemory::handBack(); }); });
    }
}

int openProcessHandle(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

bool signalThroughHandle(int handle, int signal)
{
#ifdef SYS_pidfd_send_signal
    return ::syscall(SYS_pidfd_send_signal, handle, signal, nullptr, 0) == 0;
#else
    Q_UNUSED(handle);
    Q_UNUSED(signal);
    return false;
#endif
}

} // namespace

// Samples one renderer on the watch's thread and ends it past a bound.
class RenderProcessSampler : public QObject
{
    Q_OBJECT
public:
    explicit RenderProcessSampler(std::shared_ptr<RenderProcessWatch::Shared> shared)
        : m_shared(std::move(shared))
    {
    }
    ~RenderProcessSampler() override { release(); }

public slots:
    void start()
    {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        m_timer->setInterval(RenderProcessWatch::SampleMs);
        connect(m_timer, &QTimer::timeout, this, &RenderProcessSampler::sample);
        m_clock.start();
    }
    void watch(qint64 pid)
    {
        release();
        if (pid <= 0)
            return;
        // The handle first, then the checks: what /proc tells afterwards is
        // of the process the handle holds as long as it still answers.
        const int handle = openProcessHandle(pid);
        const ProcessStat stat = readStat(pid);
        if (!stat.valid || !isOwnRenderer(pid) || (handle >= 0 && !signalThroughHandle(handle, 0))) {
            qCWarning(lcRenderWatch) << "Not a renderer of this program, not watched:" << pid << describeProcess(pid);
            if (handle >= 0)
                ::close(handle);
            return;
        }
        qCDebug(lcRenderWatch) << "Watching the renderer" << pid << (handle >= 0 ? "by its handle" : "by its id");
        m_pid = pid;
        m_handle = handle;
        m_startTicks = stat.startTicks;
        m_lastResident = 0;
        // What this program takes on from here is shared out among the
        // pages it shows (OwnLedger).
        OwnLedger::instance().join(this);
        m_quickUntilMs = m_clock.elapsed() + RenderProcessWatch::QuickAfterChangeMs;
        sample();
    }
    void hurry()
    {
        m_quickUntilMs = m_clock.elapsed() + RenderProcessWatch::QuickAfterChangeMs;
        if (m_pid > 0 && m_timer->remainingTime() > RenderProcessWatch::QuickSampleMs)
            m_timer->start(RenderProcessWatch::QuickSampleMs);
    }

signals:
    void sampled(qint64 pid, qint64 residentBytes, qint64 busyMs, bool compositorCounted);
    void ended(qint64 pid, const QString &reason);

private:
    void release()
    {
        if (m_timer)
            m_timer->stop();
        if (m_handle >= 0)
            ::close(m_handle);
        if (m_pid > 0)
            OwnLedger::instance().leave(this);
        m_handle = -1;
        m_pid = 0;
        m_loadStartMs = -1;
        m_betweenStartMs = -1;
        m_window.clear();
        m_recent.clear();
        m_recentBusy.clear();
    }

    void sample()
    {
        if (m_pid <= 0)
            return;
        const ProcessStat stat = readStat(m_pid);
        if (!stat.valid || stat.startTicks != m_startTicks) {
            // Gone; the view tells of the next one.
            release();
            return;
        }
        static const qint64 tick = qMax<qint64>(1, ::sysconf(_SC_CLK_TCK));
        static const qint64 page = qMax<qint64>(1, ::sysconf(_SC_PAGESIZE));
        const qint64 now = m_clock.elapsed();
        const qint64 lastSampleMs = m_lastSampleMs;
        m_lastSampleMs = now;
        Q_UNUSED(lastSampleMs)
        // In play: a chapter loading, the page just begun, moved or shown,
        // or not settled. What this program took on meanwhile and what the
        // compositor drew for it are the page's share (OwnLedger).
        const bool inPlay = m_shared->loading.load() || now < m_quickUntilMs || !m_shared->settled.load();
        const OwnLedger::Share share =
            OwnLedger::instance().sample(this, inPlay, m_shared->visible.load(), stat.busyTicks);
        const qint64 busy = stat.busyTicks * 1000 / tick + share.compositorMs;
        // What the renderer itself spent: a chapter loading is its work (its
        // frame is hidden until it is measured, so the compositor draws
        // nothing of it meanwhile).
        const qint64 rendererBusy = stat.busyTicks * 1000 / tick;
        // The renderer's memory, and what this program took on for the
        // page: where OpenGL is drawn by the processor, the engine's
        // display compositor and GPU work run in this process and keep a
        // layer for each filtered or blended box of the page there.
        // While a screen reader reads, the engine hands this program the
        // accessibility tree of every node of the chapters held (built and
        // kept here): that much of its growth is the reading's.
        const qint64 ownAllowance = m_shared->read.load() ? RenderProcessWatch::OwnGrowthAllowanceRead : 0;
        const qint64 ownGrowth = qMax<qint64>(0, share.ownPages * page - ownAllowance);
        const qint64 resident = stat.residentPages * page + ownGrowth;
        // Sampled more often while the page may be decoding pictures (a
        // picture of 20,000 by 20,000 pixels takes its renderer from a
        // hundred megabytes past the bound within a quarter of a second),
        // near the bound, or while the memory grows fast.
        const bool read = m_shared->read.load();
        const qint64 maxResident = read ? RenderProcessWatch::MaxResidentBytesRead : RenderProcessWatch::MaxResidentBytes;
        const qint64 maxLoadingBusy = read ? RenderProcessWatch::MaxLoadingBusyMsRead
                                           : RenderProcessWatch::MaxLoadingBusyMs;
        const bool quick = m_shared->loading.load() || now < m_quickUntilMs || resident > maxResident / 2
                           || resident - m_lastResident > (qint64(16) << 20);
        m_lastResident = resident;
        m_timer->start(quick ? RenderProcessWatch::QuickSampleMs : RenderProcessWatch::SampleMs);
        emit sampled(m_pid, resident, busy, share.counted);

        // The page's recent samples, whatever it does: how busy it kept a
        // processor just before a chapter began to load.
        m_recent.push_back({now, rendererBusy});
        while (m_recent.size() > 2 && now - m_recent[1].first >= RecentMs)
            m_recent.pop_front();
        // A chapter loading: the time since it began, less what the page
        // took at the pace it kept before (a page that keeps drawing goes
        // on drawing while the chapter beside it loads, and that is the
        // page's doing, not the chapter's).
        const int loads = m_shared->loads.load();
        if (!m_shared->loading.load()) {
            if (m_loadStartMs >= 0)
                qCDebug(lcRenderWatch).noquote() << "The book's renderer" << m_pid << "loaded its chapters with"
                                                 << rendererBusy - m_loadStartMs << "ms busy in"
                                                 << now - m_loadStartClockMs << "ms";
            m_loadStartMs = -1;
        } else if (m_loadStartMs < 0 || loads != m_loads) {
            m_loadStartMs = rendererBusy;
            m_loadStartClockMs = now;
            const auto &first = m_recent.front();
            m_pagePermille = now - first.first >= RecentMs / 2
                                 ? qBound(qint64(0), (rendererBusy - first.second) * 1000 / (now - first.first),
                                          qint64(4000))
                                 : 0;
        }
        m_loads = loads;
        const qint64 loadingBusy = m_loadStartMs < 0
                                       ? -1
                                       : qMax<qint64>(0, rendererBusy - m_loadStartMs
                                                             - m_pagePermille * (now - m_loadStartClockMs) / 1000);
        // Between those (a chapter loaded and not yet shown, a page moved,
        // turning or hidden): what the page took since it last rested, the
        // count starting again with each move and each chapter loaded. One
        // that never rests (a processor half busy, over its last samples)
        // is held to what a chapter may take to load: a page drawing
        // without end past loaded is ended within seconds, not once it has
        // settled at last.
        const int moves = m_shared->moves.load();
        m_recentBusy.push_back({now, busy});
        while (m_recentBusy.size() > 2 && now - m_recentBusy[1].first >= RecentMs)
            m_recentBusy.pop_front();
        const bool between = !m_shared->loading.load() && !m_shared->settled.load();
        const auto &paced = m_recentBusy.front();
        const bool rested = now - paced.first >= RecentMs / 2
                            && (busy - paced.second) * 100
                                   < qint64(RenderProcessWatch::BusySharePercent) * (now - paced.first);
        if (!between || m_betweenStartMs < 0 || moves != m_moves || loads != m_betweenLoads || rested)
            m_betweenStartMs = busy;
        m_betweenLoads = loads;
        const qint64 betweenBusy = between ? busy - m_betweenStartMs : -1;
        // A settled page: its samples since it settled, the count starting
        // again with each move.
        if (!m_shared->settled.load() || moves != m_moves)
            m_window.clear();
        m_moves = moves;
        if (m_shared->settled.load()) {
            m_window.push_back({now, busy});
            while (m_window.size() > 1 && now - m_window[1].first >= RenderProcessWatch::BusyWindowMs)
                m_window.pop_front();
        }

        int reason = 0;
        if (resident > maxResident)
            reason = 1;
        else if (loadingBusy > maxLoadingBusy)
            reason = 2;
        else if (betweenBusy > maxLoadingBusy)
            reason = 3;
        else if (m_window.size() > 1 && now - m_window.front().first >= RenderProcessWatch::BusyWindowMs
                 && (busy - m_window.front().second) * 100
                        >= qint64(RenderProcessWatch::BusySharePercent) * (now - m_window.front().first))
            reason = 3;
        if (reason == 0)
            return;

        // Told before the signal goes: the view learns why the renderer
        // ended from the watch, whichever news comes first.
        const qint64 pid = m_pid;
        qCWarning(lcRenderWatch).noquote() << "The book's renderer" << pid << "is past its bound for"
                                           << RenderProcessWatch::endReasonName(reason)
                                           << "(" << resident / (1 << 20) << "MiB," << ownGrowth / (1 << 20)
                                           << "MiB of them taken on by this program," << busy << "ms busy"
                                           << (loadingBusy >= 0 ? QStringLiteral(", %1 ms of them the chapter loading's")
                                                                        .arg(loadingBusy)
                                               : betweenBusy >= 0 ? QStringLiteral(", %1 ms of them since it last rested, not settled")
                                                                        .arg(betweenBusy)
                                                                  : QString())
                                           << "); ended";
        m_shared->endReason = reason;
        m_shared->endLoadingMs = loadingBusy;
        m_shared->endedPid = pid;
        bool signalled = false;
        if (m_handle >= 0) {
            signalled = signalThroughHandle(m_handle, SIGKILL);
        } else {
            // No process handles in this kernel: the same process, by the
            // time it started, just before.
            const ProcessStat again = readStat(pid);
            signalled = again.valid && again.startTicks == m_startTicks && ::kill(pid_t(pid), SIGKILL) == 0;
        }
        release();
        if (signalled)
            OwnLedger::instance().pageWent();
        if (!signalled) {
            m_shared->endedPid = 0;
            return;
        }
        emit ended(pid, RenderProcessWatch::endReasonName(reason));
    }

    std::shared_ptr<RenderProcessWatch::Shared> m_shared;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_pid = 0;
    int m_handle = -1;
    qint64 m_startTicks = 0;
    qint64 m_loadStartMs = -1;
    qint64 m_loadStartClockMs = 0;
    // The page's pace before the chapter loading began, in thousandths of
    // a processor, over its samples of the last while.
    static constexpr qint64 RecentMs = 1500;
    qint64 m_pagePermille = 0;
    std::deque<std::pair<qint64, qint64>> m_recent;  // (when, busy ms)
    // The same with what the compositor drew for it, and where the count of
    // a page neither loading nor settled began (-1 for none).
    std::deque<std::pair<qint64, qint64>> m_recentBusy;
    qint64 m_betweenStartMs = -1;
    int m_betweenLoads = 0;
    qint64 m_lastResident = 0;
    qint64 m_lastSampleMs = 0;
    qint64 m_quickUntilMs = 0;
    int m_loads = 0;
    int m_moves = 0;
    std::deque<std::pair<qint64, qint64>> m_window;  // (when, busy ms)
};

RenderProcessWatch::RenderProcessWatch(QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    if (!ReaderLayers::holds(ReaderLayers::ProcessWatch))
        return;
    m_thread = new QThread(this);
    m_thread->setObjectName(QStringLiteral("RenderProcessWatch"));
    m_sampler = new RenderProcessSampler(m_shared);
    m_sampler->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_sampler, &QObject::deleteLater);
    connect(m_sampler, &RenderProcessSampler::sampled, this, &RenderProcessWatch::onSampled);
    connect(m_sampler, &RenderProcessSampler::ended, this, &RenderProcessWatch::onEnded);
    m_thread->start();
    QMetaObject::invokeMethod(m_sampler, &RenderProcessSampler::start, Qt::QueuedConnection);
}

RenderProcessWatch::~RenderProcessWatch()
{
    unhookView();
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
        // The book is closed: the compositor finishes what it drew for it,
        // which is no other page's doing, and what its page held in this
        // program goes back.
        OwnLedger::instance().pageWent();
        handBackFreedMemoryLater();
    }
}

bool RenderProcessWatch::active() const
{
    return m_sampler != nullptr;
}

void RenderProcessWatch::setPid(qint64 pid)
{
    if (m_pid == pid)
        return;
    m_pid = pid;
    emit pidChanged();
    if (m_sampler)
        QMetaObject::invokeMethod(m_sampler, [sampler = m_sampler, pid] { sampler->watch(pid); },
                                  Qt::QueuedConnection);
}

void RenderProcessWatch::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    unhookView();
    m_view = view;
    hookView();
    emit viewChanged();
}

void RenderProcessWatch::hookView()
{
    if (!m_sampler || !m_view)
        return;
    m_viewWindow = m_view->window();
    if (m_viewWindow)
        PresentedFrames::add(m_view, m_sampler);
    m_windowChange = connect(m_view, &QQuickItem::windowChanged, this, [this] {
        unhookView();
        hookView();
    });
}

void RenderProcessWatch::unhookView()
{
    disconnect(m_windowChange);
    if (m_viewWindow)
        PresentedFrames::remove(m_viewWindow, m_sampler);
    m_viewWindow = nullptr;
}

void RenderProcessWatch::framePresented()
{
    if (m_sampler)
        OwnLedger::instance().presented({m_sampler});
}

void RenderProcessWatch::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (loading)
        ++m_shared->loads;
    m_shared->loading = loading;
    hurry();
    emit loadingChanged();
}

void RenderProcessWatch::setSettled(bool settled)
{
    if (m_settled == settled)
        return;
    m_settled = settled;
    ++m_shared->moves;
    m_shared->settled = settled;
    hurry();
    emit settledChanged();
}

void RenderProcessWatch::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    m_shared->visible = visible;
    hurry();
    emit visibleChanged();
}

void RenderProcessWatch::setReadByAssistiveTechnology(bool read)
{
    if (m_readByAssistiveTechnology == read)
        return;
    m_readByAssistiveTechnology = read;
    m_shared->read = read;
    emit readByAssistiveTechnologyChanged();
}

void RenderProcessWatch::pageMoved()
{
    ++m_shared->moves;
    hurry();
}

void RenderProcessWatch::hurry()
{
    if (m_sampler)
        QMetaObject::invokeMethod(m_sampler, &RenderProcessSampler::hurry, Qt::QueuedConnection);
}

QString RenderProcessWatch::endReasonName(int reason)
{
    switch (reason) {
    case 1:
        return QStringLiteral("memory");
    case 2:
        return QStringLiteral("loading");
    case 3:
        return QStringLiteral("busy");
    default:
        return {};
    }
}

QVariantMap RenderProcessWatch::takeEnd()
{
    if (m_shared->endedPid.exchange(0) == 0)
        return {};
    return {{QStringLiteral("reason"), endReasonName(m_shared->endReason.load())},
            {QStringLiteral("loadingMs"), m_shared->endLoadingMs.load()}};
}

void RenderProcessWatch::onSampled(qint64 pid, qint64 residentBytes, qint64 busyMs, bool compositorCounted)
{
    if (pid != m_pid)
        return;
    m_residentBytes = residentBytes;
    m_busyMs = busyMs;
    m_compositorCounted = compositorCounted;
    emit sampled();
}

void RenderProcessWatch::onEnded(qint64 pid, const QString &reason)
{
    handBackFreedMemoryLater();
    emit ended(pid, reason);
}

#include "renderprocesswatch.moc"
