// What this program and its display compositor thread take on beside the
// renderers, and to which page each part of it is charged: the
// compositor's busy time, this program's resident memory, and the ledger
// that shares them out among the pages shown as the watch looks and as
// their frames are handed over.
// Takes: readSmallFile() (renderprocessreading.cpp), /proc/self.
// Gives: CompositorThread and OwnLedger (renderprocesswatch_p.h), to the
// sampler (renderprocesssampler.cpp) and to the watch and its frames
// (renderprocesswatch.cpp).

#include "renderprocesswatch_p.h"

#include <QtCore/QDir>
#include <QtCore/QStringList>

#include <unistd.h>

namespace RenderWatch {

// Its busy time in nanoseconds (the scheduler's own count, finer than
// clock ticks: a frame of a plain page takes it a millisecond or two),
// going on from where it was when the engine starts the thread anew.
qint64 CompositorThread::busyNs()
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

qint64 CompositorThread::threadNs(qint64 tid)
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

namespace {

// The resident memory of this program's own process, in pages.
qint64 ownResidentPages()
{
    // "size resident shared ...", in pages.
    const QList<QByteArray> fields = readSmallFile(QStringLiteral("/proc/self/statm")).split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() : 0;
}

} // namespace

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
// page, so neither counts against the pages already there until this
// program has stopped growing and the compositor rests; a page that joins
// meanwhile (a book opened right after, a chapter loaded again alone) and
// that the compositor keeps drawing is charged what this program holds
// past where it stood without the page that went, beyond what finishing
// that page's frame may take on, and so inherits none of it. What a page
// is charged while the compositor was drawing it (busy for more than its
// share of the while, or for longer than a frame lasts) is told apart:
// that is the page's surfaces, never the accessibility tree a screen
// reader has this program keep, and the sampler holds it by itself.

OwnLedger &OwnLedger::instance()
{
    static OwnLedger ledger;
    return ledger;
}

void OwnLedger::join(const void *page)
{
    QMutexLocker lock(&m_mutex);
    account({});
    Page joined;
    if (m_floorPages >= 0) {
        joined.bornAfterEndMs = m_lastMs;
        joined.bornCompositorNs = m_lastCompositorNs;
    }
    m_pages[page] = joined;
}

void OwnLedger::leave(const void *page)
{
    QMutexLocker lock(&m_mutex);
    auto found = m_pages.find(page);
    if (found == m_pages.end())
        return;
    m_leftPages = found->ownPages;
    m_leftMs = m_clock.elapsed();
    m_pages.erase(found);
}

void OwnLedger::pageWent()
{
    QMutexLocker lock(&m_mutex);
    account({});
    const qint64 now = m_clock.elapsed();
    // The page that went has just left (its watch leaves, then tells),
    // and what it was charged goes with it, in time.
    const qint64 gone = m_leftMs >= 0 && now - m_leftMs <= LeftLatelyMs ? m_leftPages : 0;
    m_leftPages = 0;
    m_leftMs = -1;
    const qint64 floor = qMax<qint64>(0, m_lastOwnPages - gone);
    m_floorPages = m_floorPages >= 0 ? qMin(m_floorPages, floor) : floor;
    m_afterEndMs = m_lastRiseMs = m_floorSinceMs = now;
}

OwnLedger::Share OwnLedger::sample(const void *page, bool inPlay, bool visible, qint64 rendererTicks)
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
    return {self.ownPages, self.drawnPages, self.compositorNs / 1000000, m_afterEndMs < 0};
}

void OwnLedger::presented(const QList<const void *> &pages)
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

qint64 OwnLedger::tick()
{
    static const qint64 value = qMax<qint64>(1, ::sysconf(_SC_CLK_TCK));
    return value;
}

OwnLedger::OwnLedger()
{
    m_clock.start();
}

qint64 OwnLedger::pageSize()
{
    static const qint64 value = qMax<qint64>(1, ::sysconf(_SC_PAGESIZE));
    return value;
}

void OwnLedger::account(const QList<const void *> &presenting)
{
    const qint64 now = m_clock.elapsed();
    const qint64 own = ownResidentPages();
    const qint64 compositor = m_compositor.busyNs();
    shareOut(presenting, now, own, compositor);
    chargeBornAfterEnd(own, compositor, now);
}

void OwnLedger::shareOut(const QList<const void *> &presenting, qint64 now, qint64 own, qint64 compositor)
{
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
    const bool drawing = drewMostOf(drawn, interval);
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
        // frame over was for the frames it hands over now; taken on while
        // it drew them if it was busy for more than its share of that
        // while (frames drawn one after another) or for longer than a
        // frame lasts (the first frame of a page of boxes drawn apart,
        // after the page was hidden while it loaded: 51 to 83 ms, and 75 to
        // 117 MiB taken on, in a third of a second). A page of text takes
        // it a millisecond or two a frame.
        const qint64 ns = drawn + m_heldNs;
        const qint64 pages = growth + m_heldPages;
        const qint64 sinceHandedOver = m_handedOverMs >= 0 ? qMax<qint64>(1, now - m_handedOverMs) : interval;
        const bool drewThem = drewMostOf(ns, sinceHandedOver) || ns > LongFrameMs * 1000000;
        m_heldPages = m_heldNs = 0;
        m_heldSinceMs = -1;
        m_handedOverMs = now;
        qCDebug(lcRenderWatchFrames).noquote()
            << "frames of" << presenting.size() << "pages handed over:" << ns / 1000000 << "ms drawn in"
            << sinceHandedOver << "ms," << pages * pageSize() / (1 << 20) << "MiB taken on; this program"
            << own * pageSize() / (1 << 20) << "MiB";
        for (const void *key : presenting) {
            Page &page = m_pages[key];
            page.compositorNs += ns / presenting.size();
            if (pages > 0)
                charge(page, pages / presenting.size(), drewThem);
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
        shareByPlay(m_heldPages, drewMostOf(m_heldNs, heldFor));
        m_heldPages = m_heldNs = 0;
        m_heldSinceMs = -1;
        return;
    }
    shareAmongShown(drawn);
    shareByPlay(growth, drawing);
}

void OwnLedger::shareAmongShown(qint64 ns)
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
void OwnLedger::shareByPlay(qint64 growth, bool drawing)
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
            charge(page, growth * weight(page, alike) / weights, drawing);
    }
    for (Page &page : m_pages)
        page.recentTicks = 0;
}

void OwnLedger::charge(Page &page, qint64 pages, bool drawing)
{
    page.ownPages += pages;
    if (drawing)
        page.drawnPages += pages;
}

// A page that joins while one that went is being finished (the chapter
// loaded again alone after its page was ended, the notice, the next book)
// may make this program grow as the other's memory goes back, and that
// growth is no part of what the finishing took on: a page of boxes loaded
// again alone after its page was ended kept the compositor drawing, so the
// while went on for its 15 s, and the surfaces it took on under what the
// page before gave back were charged nothing (the program held 600 MB for
// those 15 s while its page was charged 3 MiB, and the page was ended only
// for the processor time it took). So a newcomer whose own frames the
// compositor has handed over, and drawn for most of the while since it
// joined, is charged as drawn what this program holds past where it stood
// without the pages that went, beyond what finishing their frame may take
// on, once the heaps have been handed back (AfterEndSettleMs), in equal
// shares of the newcomers; on every look while the while lasts, and
// once more at its end. What the pages that went still hold by then is
// taken for theirs. A newcomer that rests, or whose frames have not come
// (a notice, a plain chapter loading), is charged only what it takes on
// once the while is over, as before: the page that went is never blamed
// on it.
void OwnLedger::chargeBornAfterEnd(qint64 own, qint64 compositorNs, qint64 now)
{
    if (m_floorPages < 0 || now - m_floorSinceMs < AfterEndSettleMs)
        return;
    int born = 0;
    for (const Page &page : std::as_const(m_pages))
        born += page.bornAfterEndMs >= 0 ? 1 : 0;
    const qint64 past = own - m_floorPages - AfterEndFinishBytes / pageSize();
    if (born > 0 && past > 0) {
        for (Page &page : m_pages) {
            if (page.bornAfterEndMs < 0)
                continue;
            const qint64 more = past / born - page.ownPages;
            const bool drawn = page.framesTold
                               && drewMostOf(compositorNs - page.bornCompositorNs,
                                             qMax<qint64>(1, now - page.bornAfterEndMs));
            if (more > 0 && drawn)
                charge(page, more, true);
        }
    }
    if (m_afterEndMs >= 0)
        return;
    // Counted again from here as every page is.
    m_floorPages = -1;
    for (Page &page : m_pages)
        page.bornAfterEndMs = -1;
}

void OwnLedger::giveBack(qint64 growth)
{
    if (growth >= 0)
        return;
    qint64 charged = 0;
    for (const Page &page : std::as_const(m_pages))
        charged += page.ownPages;
    if (charged <= 0)
        return;
    for (Page &page : m_pages) {
        const qint64 was = page.ownPages;
        page.ownPages = qMax<qint64>(0, was + growth * was / charged);
        // What was taken on while drawing, in proportion.
        if (was > 0)
            page.drawnPages = page.drawnPages * page.ownPages / was;
    }
}

} // namespace RenderWatch
