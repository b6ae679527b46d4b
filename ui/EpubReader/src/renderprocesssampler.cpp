// The sampler of one book's renderer, on the watch's thread: the renderer
// taken on once it is checked to be one of this program's, looked at often
// while the page may decode or draw and seldom while it rests, its memory
// with its page's share of what this program took on, its processor time
// with its share of the compositor's, and the watch's bounds held: past
// its memory, a chapter loading past what it may take, a page that takes
// more than that over any stretch of its samples whatever it does
// meanwhile, a settled page that keeps a processor busy. The renderer past
// one is ended through its handle, and why is told to the watch before the
// signal goes.
// Takes: the reading of processes (renderprocessreading.cpp), the ledger
// (renderwatchledger.cpp), the watch's shared state and bounds
// (renderprocesswatch.h). Gives: RenderProcessSampler
// (renderprocesswatch_p.h), to the watch (renderprocesswatch.cpp).

#include "renderprocesswatch_p.h"

#include <QtCore/QTimer>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace RenderWatch;

void RenderProcessSampler::start()
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(RenderProcessWatch::SampleMs);
    connect(m_timer, &QTimer::timeout, this, &RenderProcessSampler::sample);
    m_clock.start();
}

void RenderProcessSampler::watch(qint64 pid)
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

void RenderProcessSampler::hurry()
{
    m_quickUntilMs = m_clock.elapsed() + RenderProcessWatch::QuickAfterChangeMs;
    if (m_pid > 0 && m_timer->remainingTime() > RenderProcessWatch::QuickSampleMs)
        m_timer->start(RenderProcessWatch::QuickSampleMs);
}

void RenderProcessSampler::release()
{
    if (m_timer)
        m_timer->stop();
    if (m_handle >= 0)
        ::close(m_handle);
    if (m_pid > 0) {
        OwnLedger::instance().leave(this);
        qCDebug(lcRenderWatch).noquote() << "No longer watching the renderer" << m_pid
                                         << ": this program took on at most" << m_mostOwn / (1 << 20)
                                         << "MiB for its page," << m_mostDrawn / (1 << 20)
                                         << "MiB as it drew the page";
    }
    m_mostOwn = m_mostDrawn = 0;
    m_handle = -1;
    m_pid = 0;
    m_loadStartMs = -1;
    m_window.clear();
    m_recent.clear();
    m_span.clear();
    m_waits.clear();
}

void RenderProcessSampler::sample()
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
    // kept here): that much of its growth is the reading's, but not what
    // it took on while its compositor drew the page (the surfaces of its
    // boxes: with the allowance over all of it, boxes of moving words
    // took the program from 370 to 675 MB before their page was ended,
    // most of it uncounted).
    const bool read = m_shared->read.load();
    const qint64 ownAllowance = read ? RenderProcessWatch::OwnGrowthAllowanceRead : 0;
    const qint64 drawnGrowth = share.drawnPages * page;
    const qint64 ownGrowth = drawnGrowth + qMax<qint64>(0, (share.ownPages - share.drawnPages) * page - ownAllowance);
    const qint64 resident = stat.residentPages * page + ownGrowth;
    m_mostOwn = qMax(m_mostOwn, share.ownPages * page);
    m_mostDrawn = qMax(m_mostDrawn, drawnGrowth);
    // Sampled more often while the page may be decoding pictures (a
    // picture of 20,000 by 20,000 pixels takes its renderer from a
    // hundred megabytes past the bound within a quarter of a second),
    // near the bound, or while the memory grows fast.
    const qint64 maxResident = read ? RenderProcessWatch::MaxResidentBytesRead : RenderProcessWatch::MaxResidentBytes;
    const qint64 maxLoadingBusy = read ? RenderProcessWatch::MaxLoadingBusyMsRead
                                       : RenderProcessWatch::MaxLoadingBusyMs;
    const bool quick = m_shared->loading.load() || now < m_quickUntilMs || resident > maxResident / 2
                       || resident - m_lastResident > (qint64(16) << 20);
    m_lastResident = resident;
    m_timer->start(quick ? RenderProcessWatch::QuickSampleMs : RenderProcessWatch::SampleMs);
    // What the renderer's threads were kept waiting for a processor: on
    // processors busy with other work, a page that keeps drawing gets less
    // than it wants of them, and what it wants is what it would take
    // wherever it is read. Only a settled page is judged by it, so only a
    // settled page's threads are looked at (not every 20 ms while a chapter
    // loads).
    if (m_shared->settled.load())
        m_waits.totalNs(m_pid);
    else
        m_waits.forgetThreads();
    const qint64 waiting = m_waits.totalNs() / 1000000;
    emit sampled(m_pid, resident, busy, waiting, share.counted);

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
    // Whatever the page does: the processor time it took over the last
    // stretch of busySpanMs(), from samples that no change of its state
    // clears (a chapter loading or loaded, the page settled, moved or
    // hidden). Every count that starts again with a change can be kept
    // from its bound by changes: a page of drawings animated as pictures,
    // settled for a moment now and then, kept the renderer busy for 29.5 s
    // of processor time in 11 s where each count looked for 12 s. The
    // samples are kept for the longer stretch of a page read by a screen
    // reader, which may begin or end at any moment.
    static constexpr qint64 keptMs = RenderProcessWatch::busySpanMs(RenderProcessWatch::MaxLoadingBusyMsRead);
    m_span.push_back({now, busy});
    while (m_span.size() > 1 && now - m_span.front().first > keptMs)
        m_span.pop_front();
    const qint64 spanMs = RenderProcessWatch::busySpanMs(maxLoadingBusy);
    const auto spanStart = std::lower_bound(m_span.begin(), m_span.end(), now - spanMs,
                                            [](const std::pair<qint64, qint64> &sample, qint64 from) {
                                                return sample.first < from;
                                            });
    const qint64 spanBusy = busy - spanStart->second;
    // A settled page: its samples since it settled, the count starting
    // again with each move (a quicker judgement of a page that should rest
    // than the stretch above), of what it took and what it was kept
    // waiting for together. A page that rests wants nothing of a processor
    // however busy the others are, where one that keeps drawing on two
    // processors shared with busy work got 40 % of one, under the share,
    // and went on for minutes.
    const int moves = m_shared->moves.load();
    if (!m_shared->settled.load() || moves != m_moves)
        m_window.clear();
    m_moves = moves;
    if (m_shared->settled.load()) {
        m_window.push_back({now, busy + waiting});
        while (m_window.size() > 1 && now - m_window[1].first >= RenderProcessWatch::BusyWindowMs)
            m_window.pop_front();
    }

    int reason = 0;
    if (resident > maxResident || drawnGrowth > RenderProcessWatch::MaxDrawnOwnBytes)
        reason = 1;
    else if (loadingBusy > maxLoadingBusy)
        reason = 2;
    else if (spanBusy > maxLoadingBusy)
        reason = 3;
    else if (m_window.size() > 1 && now - m_window.front().first >= RenderProcessWatch::BusyWindowMs
             && (busy + waiting - m_window.front().second) * 100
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
                                       << "MiB of them taken on by this program," << drawnGrowth / (1 << 20)
                                       << "MiB of those as it drew the page," << busy << "ms busy,"
                                       << waiting << "ms kept waiting for a processor"
                                       << (loadingBusy >= 0 ? QStringLiteral(", %1 ms of them the chapter loading's")
                                                                    .arg(loadingBusy)
                                                            : QString())
                                       << QStringLiteral(", %1 ms in the last %2 ms")
                                              .arg(spanBusy)
                                              .arg(now - spanStart->first)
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
