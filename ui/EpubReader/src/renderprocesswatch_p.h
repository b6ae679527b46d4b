#pragma once

// What the files of the watch over a book's renderer share (the watch
// itself, the object the view sets up, is renderprocesswatch.cpp): the
// reading of processes from /proc and their signalling through a process
// handle (renderprocessreading.cpp), the compositor's thread and the ledger
// of what this program takes on beside the renderers
// (renderwatchledger.cpp), and the sampler that looks at one renderer on
// the watch's thread and ends it past a bound (renderprocesssampler.cpp);
// the logging categories are defined by renderprocesswatch.cpp.
// Takes: the watch's bounds and the state it shares with its sampler
// (renderprocesswatch.h). Gives: RenderWatch's reading of processes and
// ledger, RenderProcessSampler, lcRenderWatch and lcRenderWatchFrames.

#include "renderprocesswatch.h"

#include <QtCore/QByteArray>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <deque>
#include <memory>
#include <utility>

class QTimer;

Q_DECLARE_LOGGING_CATEGORY(lcRenderWatch)
Q_DECLARE_LOGGING_CATEGORY(lcRenderWatchFrames)

namespace RenderWatch {

// ---- Processes as /proc tells of them (renderprocessreading.cpp) ---------------

// What /proc/<pid>/stat tells of a process.
struct ProcessStat
{
    bool valid = false;
    qint64 parent = 0;
    qint64 busyTicks = 0;   // user and system time, in clock ticks
    qint64 startTicks = 0;  // when it started, after boot
    qint64 residentPages = 0;
};

ProcessStat readStat(qint64 pid);

// The time the threads of a process have spent ready to run and kept
// waiting for a processor, from their scheduler statistics: on processors
// busy with other work, what a process wants of them is what it got and
// this. Each thread is followed from look to look, counted from the first
// look that finds it, so a thread that ends takes nothing back of what was
// counted. Without the statistics (a kernel built without them) nothing is
// counted.
class ThreadWaits
{
public:
    // The waiting of `pid`'s threads counted since the first look, in ns.
    qint64 totalNs(qint64 pid);
    // The same as last counted, without a look.
    qint64 totalNs() const { return m_total; }
    // The threads forgotten, the count kept: the next look counts from
    // there (what they waited meanwhile is not counted).
    void forgetThreads() { m_lastByThread.clear(); }
    void clear();

private:
    QHash<qint64, qint64> m_lastByThread;
    qint64 m_total = 0;
};
QByteArray readSmallFile(const QString &path);
// Whether `pid` is a web engine renderer started (through the engine's
// helpers) by this program.
bool isOwnRenderer(qint64 pid);
// What a process is, for the log.
QString describeProcess(qint64 pid);
int openProcessHandle(qint64 pid);
bool signalThroughHandle(int handle, int signal);

// ---- What this program takes on beside the renderers (renderwatchledger.cpp) ----

// The processor time of this program's display compositor thread: with
// the engine's GPU work in this process (in-process-gpu) and
// drawing in software, it is where a page's filters, shadows and blurs are
// drawn, frame after frame, while the renderer itself idles.
class CompositorThread
{
public:
    qint64 busyNs();

private:
    static qint64 threadNs(qint64 tid);

    qint64 m_tid = 0;
    qint64 m_base = 0;
    qint64 m_last = 0;
};

// What this program and its display compositor thread took on, charged to
// the pages shown (why and how: renderwatchledger.cpp).
class OwnLedger
{
public:
    struct Share
    {
        qint64 ownPages = 0;     // this program's growth charged to the page
        // ...of which it took on while the compositor was drawing the
        // page (not the accessibility tree a screen reader has it keep)
        qint64 drawnPages = 0;
        qint64 compositorMs = 0; // the compositor's time charged to it
        bool counted = true;     // false while a page that went is being finished
    };

    static OwnLedger &instance();

    void join(const void *page);
    void leave(const void *page);
    // A page went (ended, or its book closed).
    void pageWent();

    // A sample of `page`: whether it is in play and on the screen, and its
    // renderer's busy ticks; what it is charged.
    Share sample(const void *page, bool inPlay, bool visible, qint64 rendererTicks);

    // The compositor handed these pages a frame each, just now.
    void presented(const QList<const void *> &pages);

    static qint64 tick();

private:
    OwnLedger();

    struct Page
    {
        bool inPlay = false;
        bool visible = false;
        bool framesTold = false;
        qint64 lastRendererTicks = -1;
        qint64 recentTicks = 0; // since the last growth was shared
        qint64 ownPages = 0;
        qint64 drawnPages = 0;
        qint64 compositorNs = 0;
        // Joined while a page that went was being finished: when, and the
        // compositor's count then.
        qint64 bornAfterEndMs = -1;
        qint64 bornCompositorNs = 0;
    };
    static constexpr qint64 AfterEndQuietMs = 1000;
    static constexpr qint64 AfterEndLongestMs = 15000;
    // What the compositor may still take on to finish the frame of a page
    // that went (10 to 37 MB for a thousand boxes of the window's size).
    static constexpr qint64 AfterEndFinishBytes = qint64(48) << 20;
    // How long after a page went what it held is given back: the heaps are
    // handed back 0.5 and 1.5 s after it went (and later again).
    static constexpr qint64 AfterEndSettleMs = 2000;
    // A page's watch leaves the ledger just before it tells that the page
    // went.
    static constexpr qint64 LeftLatelyMs = 1000;
    // The compositor busy for more than this share of the time draws for
    // the pages on the screen: a resting page it draws is in play.
    static constexpr int DrawingPercent = 25;
    // Whether the compositor, `ns` busy over `ms`, drew for more than that
    // share of the while.
    static bool drewMostOf(qint64 ns, qint64 ms) { return ns * 100 > DrawingPercent * ms * 1000000; }
    // ...or it drew one frame for longer than a frame lasts at 60 a second.
    static constexpr qint64 LongFrameMs = 16;
    // How long, and how much, what the compositor takes on for a frame it
    // has not handed over yet is held.
    static constexpr qint64 HeldLongestMs = 3000;
    static constexpr qint64 HeldMostBytes = RenderProcessWatch::MaxResidentBytes;

    static qint64 pageSize();

    // What this program and its compositor did since the last look, shared
    // out; `presenting`: the pages whose frames the compositor hands over
    // now.
    void account(const QList<const void *> &presenting);
    // The sharing out, from this program's pages and the compositor's
    // count as account() read them.
    void shareOut(const QList<const void *> &presenting, qint64 now, qint64 own, qint64 compositor);
    // The compositor's time, to the pages on the screen.
    void shareAmongShown(qint64 ns);
    // This program's growth, to the pages in play, by their renderers'
    // work.
    void shareByPlay(qint64 growth, bool drawing);
    // `pages` of growth charged to `page`, taken on while the compositor
    // drew (`drawing`) or not.
    static void charge(Page &page, qint64 pages, bool drawing);
    // What this program gave back lowers what each page was charged, in
    // proportion.
    void giveBack(qint64 growth);
    // While a page that went is being finished: what this program holds
    // past where it stood without that page, charged to the pages that
    // joined since and that the compositor draws.
    void chargeBornAfterEnd(qint64 own, qint64 compositorNs, qint64 now);

    QMutex m_mutex;
    QElapsedTimer m_clock;
    QHash<const void *, Page> m_pages;
    CompositorThread m_compositor;
    qint64 m_lastOwnPages = -1;
    qint64 m_lastCompositorNs = 0;
    qint64 m_lastMs = 0;
    qint64 m_afterEndMs = -1;
    qint64 m_lastRiseMs = 0;
    // Where this program would stand without the pages that went, while
    // they are being finished (-1: none is).
    qint64 m_floorPages = -1;
    qint64 m_floorSinceMs = -1;
    // What the page that left last was charged, and when it left.
    qint64 m_leftPages = 0;
    qint64 m_leftMs = -1;
    // What the compositor did and took on since it last handed a frame over.
    qint64 m_heldPages = 0;
    qint64 m_heldNs = 0;
    qint64 m_heldSinceMs = -1;
    // When the compositor last handed a frame over.
    qint64 m_handedOverMs = -1;
};

} // namespace RenderWatch

// ---- The sampler (renderprocesssampler.cpp) ------------------------------------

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
    void start();
    void watch(qint64 pid);
    void hurry();

signals:
    void sampled(qint64 pid, qint64 residentBytes, qint64 busyMs, qint64 waitingMs, bool compositorCounted);
    void ended(qint64 pid, const QString &reason);

private:
    void release();

    void sample();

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
    // The page's samples with what the compositor drew for it, over the
    // longest stretch judged whatever the page does (busySpanMs); no
    // change of the page's state clears them.
    std::deque<std::pair<qint64, qint64>> m_span;  // (when, busy ms)
    qint64 m_lastResident = 0;
    qint64 m_quickUntilMs = 0;
    int m_loads = 0;
    int m_moves = 0;
    // A settled page's samples since it settled: what it took and was
    // kept waiting for (ThreadWaits) together.
    std::deque<std::pair<qint64, qint64>> m_window;  // (when, wanted ms)
    RenderWatch::ThreadWaits m_waits;
    // The most this program took on for the page, and of it as its
    // compositor drew the page, for the log.
    qint64 m_mostOwn = 0;
    qint64 m_mostDrawn = 0;
};
