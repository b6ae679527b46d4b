// The watch over a book's renderer never signals a process it has not
// checked to be a web engine renderer of this program: a process id handed
// to it that names another process (one of this program's own children, or
// a process that is gone) is not watched, and the process lives on. It
// looks at a renderer often while the page may be decoding pictures, and
// seldom while the page rests. The renderer it ends, and why, is told once.
// What this program takes on goes to the page whose frame the compositor
// draws, as the window its view is in takes the frames in.

#include "readerlayers.h"
#include "renderprocesswatch.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <sys/mman.h>
#include <sys/types.h>

class TestRenderProcessWatch : public QObject
{
    Q_OBJECT

private slots:
    void watchesOnlyRenderersOfThisProgram_data();
    void watchesOnlyRenderersOfThisProgram();
    void watchesARendererWhoseTitleHidesItsArguments();
    void sampledOftenWhilePicturesMayDecode_data();
    void sampledOftenWhilePicturesMayDecode();
    void takenOutWatchesNothing();
    void thisProgramsGrowthChargedToItsPage_data();
    void thisProgramsGrowthChargedToItsPage();
    void growthChargedToThePageWhoseFrameIsDrawn_data();
    void growthChargedToThePageWhoseFrameIsDrawn();
    void compositorTimeChargedToThePageWhoseFrameIsDrawn();
    void surfacesTheCompositorDrawsHeldWhoeverReads_data();
    void surfacesTheCompositorDrawsHeldWhoeverReads();
    void pageAfterAnEndChargedWhatItTakesAsTheOtherGoes_data();
    void pageAfterAnEndChargedWhatItTakesAsTheOtherGoes();
    void pageThatNeverRestsEndedBeforeItSettles();
    void busyPageEndedWhateverItsStateFlips_data();
    void busyPageEndedWhateverItsStateFlips();
    void endToldOnceWithItsReason_data();
    void endToldOnceWithItsReason();
    void settledPageJudgedByWhatItWantsOfBusyProcessors_data();
    void settledPageJudgedByWhatItWantsOfBusyProcessors();
};

// A stand-in for the engine's item in a web view that shows its frames:
// marked for drawing as each frame comes in.
namespace QtWebEngineCore {
class RenderWidgetHostViewQtDelegateItem : public QQuickItem
{
    Q_OBJECT
public:
    explicit RenderWidgetHostViewQtDelegateItem(QQuickItem *parent)
        : QQuickItem(parent)
    {
        setFlag(ItemHasContents);
    }

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override { return node; }
};
} // namespace QtWebEngineCore

namespace {

// Starts a stand-in for a renderer of this program: the engine's helper
// program by its name, titled as a renderer, resting for half a minute.
bool startStandInRenderer(QProcess &child, const QTemporaryDir &dir)
{
    const QString helper = dir.filePath(QStringLiteral("QtWebEngineProcess"));
    if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), helper)
        || !QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        return false;
    // exec: the helper takes the shell's place, a child of this program.
    child.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("exec -a \"$1 --type=renderer --lang=en\" \"$1\" 30"),
                 QStringLiteral("bash"), helper});
    if (!child.waitForStarted())
        return false;
    // Once the shell has made way for the helper, its arguments included:
    // the kernel names the new program before it lays out its arguments,
    // and a watch asked in between sees a renderer without its type.
    const auto isHelper = [&child] {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(child.processId()));
        QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(child.processId()));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QtWebEngineProc"
            && arguments.open(QIODevice::ReadOnly) && arguments.readAll().contains("--type=renderer");
    };
    return QTest::qWaitFor(isHelper, 10000);
}

// This program taking on memory as the engine's compositor does for a page
// (or a book's statistics beside it): `mib` MiB, touched, in steps of 32 MiB
// a tenth of a second apart. Held until given back or the holder goes;
// mapped blocks, so that what is given back leaves this program at once.
class Growth
{
public:
    static constexpr size_t Block = size_t(32) << 20;

    Growth() = default;
    Growth(const Growth &) = delete;
    Growth &operator=(const Growth &) = delete;
    ~Growth()
    {
        for (void *block : m_blocks)
            ::munmap(block, Block);
    }
    // `step`, if given, after each block (a frame handed over).
    void grow(int mib, const std::function<void()> &step = {})
    {
        for (int done = 0; done < mib; done += 32) {
            void *block = ::mmap(nullptr, Block, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            QVERIFY(block != MAP_FAILED);
            std::memset(block, 1, Block);
            m_blocks.push_back(block);
            QTest::qWait(100);
            if (step)
                step();
        }
    }
    // One block given back, if any is held.
    void giveBackBlock()
    {
        if (m_blocks.empty())
            return;
        ::munmap(m_blocks.back(), Block);
        m_blocks.pop_back();
    }

private:
    std::vector<void *> m_blocks;
};

// The engine's display compositor thread of this program drawing without
// a pause, as it does for a page of filtered boxes: a thread under its name
// that keeps a processor busy until the holder goes.
class BusyCompositor
{
public:
    BusyCompositor()
        : m_thread([this] {
              pthread_setname_np(pthread_self(), "VizCompositorTh");
              while (!m_stop.load(std::memory_order_relaxed)) {
              }
          })
    {
    }
    ~BusyCompositor()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The engine's display compositor thread drawing a frame now and then, as
// it does when frames are paced (a frame drawn, then nothing until the
// next is due): a thread under its name that keeps a processor busy for a
// few milliseconds each time it is asked, and rests in between. What the
// program takes on meanwhile (the tiles its workers raster, on other
// threads) comes while it rests.
class PacedCompositor
{
public:
    PacedCompositor()
        : m_thread([this] {
              pthread_setname_np(pthread_self(), "VizCompositorTh");
              std::unique_lock lock(m_mutex);
              for (;;) {
                  m_changed.wait(lock, [this] { return m_stop || m_asked > m_drawn; });
                  if (m_stop)
                      return;
                  lock.unlock();
                  // Its own processor time, however long a busy machine
                  // keeps it waiting for a processor.
                  const clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
                  timespec start{};
                  clock_gettime(clock, &start);
                  for (timespec now = start;
                       (now.tv_sec - start.tv_sec) * 1000000000LL + (now.tv_nsec - start.tv_nsec) < 5000000;) {
                      clock_gettime(clock, &now);
                  }
                  lock.lock();
                  ++m_drawn;
                  m_changed.notify_all();
              }
          })
    {
    }
    ~PacedCompositor()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    // Draws one frame, and returns once it is drawn.
    void drawFrame()
    {
        std::unique_lock lock(m_mutex);
        const int frame = ++m_asked;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_drawn >= frame; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_asked = 0;
    int m_drawn = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// A watch over a stand-in renderer as the view sets one up: shown, and
// either loading a chapter or settled and rested past the while after a
// change that is looked at closely.
struct WatchedPage
{
    QTemporaryDir dir;
    QProcess child;
    RenderProcessWatch watch;
    QString endedFor;

    // `counted`: once what the program does is counted again.
    bool start(bool loading, bool counted = true)
    {
        if (!dir.isValid() || !startStandInRenderer(child, dir))
            return false;
        QObject::connect(&watch, &RenderProcessWatch::ended, &watch,
                         [this](qint64, const QString &reason) { endedFor = reason; });
        QSignalSpy sampled(&watch, &RenderProcessWatch::sampled);
        watch.setVisible(true);
        watch.setLoading(loading);
        watch.setSettled(!loading);
        watch.setPid(child.processId());
        // Once what the program does is counted again: after a page goes
        // (the tests before this one closed theirs), nothing is counted
        // until the program has stopped growing for a while.
        return QTest::qWaitFor([&] { return sampled.count() > 0 && (!counted || watch.compositorCounted()); }, 20000);
    }
    void rest() { QTest::qWait(RenderProcessWatch::QuickAfterChangeMs + 500); }
    // The compositor hands the page a frame it drew for it, as the view's
    // window tells the watch (by name: a watch that hears of no frames
    // charges as before).
    void framePresented() { QMetaObject::invokeMethod(&watch, "framePresented"); }
    ~WatchedPage()
    {
        child.kill();
        child.waitForFinished();
    }
};

} // namespace

void TestRenderProcessWatch::watchesOnlyRenderersOfThisProgram_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a child of this program that is no renderer") << QStringLiteral("child");
    QTest::newRow("this program itself") << QStringLiteral("self");
    QTest::newRow("a process that is gone") << QStringLiteral("gone");
}

void TestRenderProcessWatch::watchesOnlyRenderersOfThisProgram()
{
    QFETCH(QString, kind);
    QProcess child;
    qint64 pid = 0;
    if (kind == QLatin1String("self")) {
        pid = QCoreApplication::applicationPid();
    } else {
        child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(child.waitForStarted());
        pid = child.processId();
        if (kind == QLatin1String("gone")) {
            child.kill();
            QVERIFY(child.waitForFinished());
        }
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not a renderer of this program")));

    RenderProcessWatch watch;
    QVERIFY(watch.active());
    QSignalSpy sampled(&watch, &RenderProcessWatch::sampled);
    QSignalSpy ended(&watch, &RenderProcessWatch::ended);
    // As the view would hand it over, with the page loading and then
    // settled: the most the watch could make of it.
    watch.setLoading(true);
    watch.setPid(pid);
    QTest::qWait(1000);
    watch.setLoading(false);
    watch.setSettled(true);
    QTest::qWait(500);
    QCOMPARE(sampled.count(), 0);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(watch.residentBytes(), 0);
    QVERIFY(watch.takeEnd().isEmpty());
    if (kind == QLatin1String("child")) {
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        child.waitForFinished();
    }
}

// The engine's helpers set their title over their arguments, as the program
// starts them: one string, its words apart by blanks. Such a renderer is
// watched all the same (a program whose renderers went unwatched held no
// bound at all).
void TestRenderProcessWatch::watchesARendererWhoseTitleHidesItsArguments()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startStandInRenderer(child, dir));

    RenderProcessWatch watch;
    QSignalSpy sampled(&watch, &RenderProcessWatch::sampled);
    QSignalSpy ended(&watch, &RenderProcessWatch::ended);
    watch.setPid(child.processId());
    QTRY_VERIFY(sampled.count() > 0);
    QVERIFY(watch.residentBytes() > 0);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(child.state(), QProcess::Running);
    child.kill();
    child.waitForFinished();
}

// The engine decodes a page's pictures as a chapter loads and as the page
// is first drawn, shown or moved, and a picture of 20,000 by 20,000 pixels
// takes its renderer from a hundred megabytes to past the bound within a
// quarter of a second: looked at only four times a second then, it was
// ended at 700 MiB where its bound is 448. The middle of the gaps between
// samples is judged, so that one late wake of a busy machine does not
// count.
void TestRenderProcessWatch::sampledOftenWhilePicturesMayDecode_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("quick");
    QTest::newRow("the renderer just watched") << QStringLiteral("start") << true;
    QTest::newRow("a chapter begins loading") << QStringLiteral("loading") << true;
    QTest::newRow("the page moved") << QStringLiteral("moved") << true;
    QTest::newRow("the page settled") << QStringLiteral("settled") << true;
    QTest::newRow("the page shown") << QStringLiteral("shown") << true;
    QTest::newRow("the page resting") << QStringLiteral("none") << false;
}

void TestRenderProcessWatch::sampledOftenWhilePicturesMayDecode()
{
    QFETCH(QString, change);
    QFETCH(bool, quick);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startStandInRenderer(child, dir));

    RenderProcessWatch watch;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> times;
    connect(&watch, &RenderProcessWatch::sampled, &watch, [&] { times << clock.elapsed(); });
    watch.setPid(child.processId());
    if (change != QLatin1String("start")) {
        // Past the while after the start that is looked at closely.
        QTest::qWait(RenderProcessWatch::QuickAfterChangeMs + 500);
        times.clear();
        if (change == QLatin1String("loading"))
            watch.setLoading(true);
        else if (change == QLatin1String("moved"))
            watch.pageMoved();
        else if (change == QLatin1String("settled"))
            watch.setSettled(true);
        else if (change == QLatin1String("shown"))
            watch.setVisible(true);
    }
    const qint64 from = clock.elapsed();
    QTest::qWait(1500);
    QVERIFY2(times.size() >= 3, qPrintable(QString::number(times.size())));
    QList<qint64> gaps{times.first() - from};
    for (qsizetype i = 1; i < times.size(); ++i)
        gaps << times.at(i) - times.at(i - 1);
    std::sort(gaps.begin(), gaps.end());
    const qint64 middle = gaps.at(gaps.size() / 2);
    qDebug() << change << "samples" << times.size() << "gaps from" << gaps.first() << "to" << gaps.last()
             << "middle" << middle;
    if (quick)
        QVERIFY2(middle <= 2 * RenderProcessWatch::QuickSampleMs, qPrintable(QString::number(middle)));
    else
        QVERIFY2(middle >= RenderProcessWatch::SampleMs * 4 / 5, qPrintable(QString::number(middle)));
    child.kill();
    child.waitForFinished();
}

void TestRenderProcessWatch::takenOutWatchesNothing()
{
    ReaderLayers::takeOutForTests(ReaderLayers::ProcessWatch);
    RenderProcessWatch watch;
    ReaderLayers::takeOutForTests(0);
    QVERIFY(!watch.active());
    QSignalSpy sampled(&watch, &RenderProcessWatch::sampled);
    watch.setPid(QCoreApplication::applicationPid());
    QTest::qWait(600);
    QCOMPARE(sampled.count(), 0);
}

// What this program takes on is charged to the page that made it take it
// on: a page loading when it grew, not a plain page resting beside it,
// not a page resting while something else of the program (a book's
// statistics) grows, and not a page that begins just after another was
// ended, while the compositor still finishes what it drew for that one.
void TestRenderProcessWatch::thisProgramsGrowthChargedToItsPage_data()
{
    QTest::addColumn<QString>("row");
    QTest::newRow("a page loading alone is charged") << QStringLiteral("alone");
    QTest::newRow("a plain page resting beside one loading") << QStringLiteral("beside");
    // The compositor draws for every page on the screen, the resting one
    // too; what it took on while the other loaded is the other's.
    QTest::newRow("a plain page resting beside one loading while the compositor draws")
        << QStringLiteral("beside drawn");
    QTest::newRow("a plain page resting while the program grows") << QStringLiteral("resting");
    QTest::newRow("a plain page loading right after another was ended") << QStringLiteral("after");
}

void TestRenderProcessWatch::thisProgramsGrowthChargedToItsPage()
{
    QFETCH(QString, row);
    if (row != QLatin1String("resting"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("past its bound for memory")));
    const int past = int(RenderProcessWatch::MaxResidentBytes >> 20) + 96;
    Growth growth;
    if (row == QLatin1String("alone")) {
        WatchedPage heavy;
        QVERIFY(heavy.start(true));
        growth.grow(past);
        QTRY_COMPARE_WITH_TIMEOUT(heavy.endedFor, QStringLiteral("memory"), 10000);
        return;
    }
    if (row.startsWith(QLatin1String("beside"))) {
        WatchedPage plain;
        QVERIFY(plain.start(false));
        plain.rest();
        std::unique_ptr<BusyCompositor> compositor;
        if (row.endsWith(QLatin1String("drawn")))
            compositor = std::make_unique<BusyCompositor>();
        WatchedPage heavy;
        QVERIFY(heavy.start(true));
        growth.grow(past);
        QTRY_COMPARE_WITH_TIMEOUT(heavy.endedFor, QStringLiteral("memory"), 10000);
        QTest::qWait(1000);
        QCOMPARE(plain.endedFor, QString());
        QCOMPARE(plain.child.state(), QProcess::Running);
        return;
    }
    if (row == QLatin1String("resting")) {
        WatchedPage plain;
        QVERIFY(plain.start(false));
        plain.rest();
        growth.grow(past);
        QTest::qWait(1500);
        QCOMPARE(plain.endedFor, QString());
        QCOMPARE(plain.child.state(), QProcess::Running);
        QVERIFY2(plain.watch.residentBytes() < (qint64(64) << 20), qPrintable(QString::number(plain.watch.residentBytes())));
        return;
    }
    // The page that was ended goes on growing the program for a while (the
    // compositor finishing its frame) as the next book's page loads.
    auto heavy = std::make_unique<WatchedPage>();
    QVERIFY(heavy->start(true));
    growth.grow(past);
    QTRY_COMPARE_WITH_TIMEOUT(heavy->endedFor, QStringLiteral("memory"), 10000);
    heavy.reset();
    WatchedPage next;
    QVERIFY(next.start(true, false));
    growth.grow(past);
    QTest::qWait(1500);
    QCOMPARE(next.endedFor, QString());
    QCOMPARE(next.child.state(), QProcess::Running);
}

// The compositor draws the frames of every page shown, one after another,
// and what it takes on as it draws a frame is the page's whose frame it is:
// not a plain page's that is loading beside it (a plain book with one large
// photograph, loading beside a book of a thousand boxes drawn apart, was
// ended "past its bound for memory (461 MiB, 290 MiB of them taken on by
// this program)" while the other was never ended), nor a page's whose
// frame it handed over just before it began on the other's. What the
// program took on between two frames goes with the next, whether or not
// the compositor's thread ran as the watch looked: where it draws its
// frames in short bursts (or a busy machine gives it a processor only now
// and then), growth seen while it rested went to the plain page loading,
// and the other was never ended.
void TestRenderProcessWatch::growthChargedToThePageWhoseFrameIsDrawn_data()
{
    QTest::addColumn<QString>("row");
    QTest::newRow("a plain page loading beside one whose frames the compositor draws") << QStringLiteral("beside");
    QTest::newRow("a plain page loading beside one whose frames the compositor draws now and then")
        << QStringLiteral("paced");
    QTest::newRow("a plain page whose frame was handed over before the other's was drawn")
        << QStringLiteral("before");
    // As the reader shows it: the frames told by the window the other's
    // view is in, as it takes each in.
    QTest::newRow("a plain page loading beside one whose frames its view's window takes in")
        << QStringLiteral("window");
}

void TestRenderProcessWatch::growthChargedToThePageWhoseFrameIsDrawn()
{
    QFETCH(QString, row);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("past its bound for memory")));
    const int past = int(RenderProcessWatch::MaxResidentBytes >> 20) + 96;
    Growth growth;
    WatchedPage heavy;
    QVERIFY(heavy.start(false));
    heavy.rest();
    std::unique_ptr<BusyCompositor> busy;
    std::unique_ptr<PacedCompositor> paced;
    if (row == QLatin1String("paced"))
        paced = std::make_unique<PacedCompositor>();
    else
        busy = std::make_unique<BusyCompositor>();
    std::unique_ptr<QQuickWindow> window;
    QtWebEngineCore::RenderWidgetHostViewQtDelegateItem *frames = nullptr;
    std::atomic<int> synchronized{0};
    if (row == QLatin1String("window")) {
        window = std::make_unique<QQuickWindow>();
        window->resize(200, 200);
        auto *view = new QQuickItem(window->contentItem());
        frames = new QtWebEngineCore::RenderWidgetHostViewQtDelegateItem(view);
        connect(window.get(), &QQuickWindow::afterSynchronizing, window.get(), [&synchronized] { ++synchronized; },
                Qt::DirectConnection);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        heavy.watch.setView(view);
    }
    // The plain page loads a chapter (a large photograph) throughout.
    WatchedPage plain;
    QVERIFY(plain.start(true));
    if (row == QLatin1String("before")) {
        // The plain page's frame comes first; the compositor then takes on
        // the other's boxes as it draws their frame, handed over once drawn.
        plain.framePresented();
        growth.grow(256);
        heavy.framePresented();
    }
    growth.grow(past, [&] {
        if (paced)
            paced->drawFrame();
        if (frames) {
            // A frame comes in, and the window takes it in.
            const int before = synchronized.load();
            frames->update();
            (void)QTest::qWaitFor([&] { return synchronized.load() > before; }, 2000);
        } else {
            heavy.framePresented();
        }
    });
    // Charged as the frames were handed over: the heavy page is past its
    // bound by now, and ended at its next look, however late that comes.
    QTRY_COMPARE_WITH_TIMEOUT(heavy.endedFor, QStringLiteral("memory"), 30000);
    QTest::qWait(1000);
    QCOMPARE(plain.endedFor, QString());
    QCOMPARE(plain.child.state(), QProcess::Running);
    QVERIFY2(plain.watch.residentBytes() < (qint64(128) << 20), qPrintable(QString::number(plain.watch.residentBytes())));
}

// The compositor's time, likewise: a page whose frames it keeps drawing is
// charged it, not a settled page shown beside it whose frames it draws none
// of (each was charged half).
void TestRenderProcessWatch::compositorTimeChargedToThePageWhoseFrameIsDrawn()
{
    WatchedPage plain;
    QVERIFY(plain.start(false));
    WatchedPage drawn;
    QVERIFY(drawn.start(false));
    plain.rest();
    const qint64 plainFrom = plain.watch.busyMs();
    const qint64 drawnFrom = drawn.watch.busyMs();
    {
        BusyCompositor compositor;
        for (int i = 0; i < 30; ++i) {
            QTest::qWait(100);
            drawn.framePresented();
        }
    }
    QTest::qWait(600);
    const qint64 plainBusy = plain.watch.busyMs() - plainFrom;
    const qint64 drawnBusy = drawn.watch.busyMs() - drawnFrom;
    qDebug() << "compositor's time charged: to the page drawn" << drawnBusy << "ms, to the plain page" << plainBusy
             << "ms";
    // However little of a processor the compositor got on a busy machine.
    QVERIFY2(drawnBusy >= 300, qPrintable(QString::number(drawnBusy)));
    QVERIFY2(plainBusy * 10 <= drawnBusy, qPrintable(QStringLiteral("%1 %2").arg(plainBusy).arg(drawnBusy)));
}

// What this program takes on while its compositor draws a page (the
// surfaces of its boxes) is held by itself, however little the renderer
// holds, and whether or not a screen reader reads: the room this program
// is given for the accessibility tree it keeps then is not for it (boxes
// of moving words took the program from 370 to 675 MB before their page
// was ended, all but 39 MiB of its growth uncounted). What it takes on
// while nothing is drawn (a chapter loading, and its tree as a screen
// reader reads) is still counted as before: with the renderer, and the
// tree's room left out.
void TestRenderProcessWatch::surfacesTheCompositorDrawsHeldWhoeverReads_data()
{
    QTest::addColumn<bool>("read");
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<bool>("ended");
    QTest::newRow("surfaces drawn, a screen reader reading") << true << true << true;
    QTest::newRow("surfaces drawn, no screen reader") << false << true << true;
    QTest::newRow("a chapter loading, a screen reader reading") << true << false << false;
    QTest::newRow("a chapter loading, no screen reader") << false << false << false;
}

void TestRenderProcessWatch::surfacesTheCompositorDrawsHeldWhoeverReads()
{
    QFETCH(bool, read);
    QFETCH(bool, drawn);
    QFETCH(bool, ended);
    if (ended)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("past its bound for memory")));
    // Past what may be drawn, well within the page's bound with its
    // renderer (a few megabytes) and within the tree's room.
    const int mib = int(RenderProcessWatch::MaxDrawnOwnBytes >> 20) + 64;
    QVERIFY(qint64(mib) << 20 < RenderProcessWatch::OwnGrowthAllowanceRead);
    QVERIFY(qint64(mib + 64) << 20 < RenderProcessWatch::MaxResidentBytes);
    Growth growth;
    WatchedPage page;
    page.watch.setReadByAssistiveTechnology(read);
    QVERIFY(page.start(!drawn));
    if (drawn) {
        page.rest();
        BusyCompositor compositor;
        growth.grow(mib, [&] { page.framePresented(); });
        QTest::qWait(1000);
    } else {
        growth.grow(mib);
        QTest::qWait(1000);
    }
    QCOMPARE(page.endedFor, ended ? QStringLiteral("memory") : QString());
    QCOMPARE(page.child.state(), ended ? QProcess::NotRunning : QProcess::Running);
}

// A page ended (or its book closed) and another come in its place at once,
// as the reader loads the chapter again alone, shows the notice or opens
// the next book: the newcomer is charged what it takes on, however much
// the page that went gives back meanwhile, and nothing the page that went
// still holds or gave back. A page of boxes loaded again alone after its
// page was ended took its surfaces as the first one's went back; the
// compositor drew it without a rest, so nothing was counted for 15 s, and
// the program held 600 MB for those 15 s while its page was charged 3 MiB.
void TestRenderProcessWatch::pageAfterAnEndChargedWhatItTakesAsTheOtherGoes_data()
{
    QTest::addColumn<bool>("drawing");      // the compositor drawing the newcomer without a rest
    QTest::addColumn<bool>("givenBack");    // the page that went gives its memory back
    QTest::addColumn<bool>("takes");        // the newcomer takes as much on as it goes
    QTest::addColumn<bool>("ended");
    QTest::newRow("surfaces taken on as the other's go back, drawn") << true << true << true << true;
    QTest::newRow("surfaces taken on as the other's go back, resting") << false << true << true << false;
    QTest::newRow("nothing taken on, the other's given back, drawn") << true << true << false << false;
    QTest::newRow("nothing taken on, the other's still held, resting") << false << false << false << false;
}

void TestRenderProcessWatch::pageAfterAnEndChargedWhatItTakesAsTheOtherGoes()
{
    QFETCH(bool, drawing);
    QFETCH(bool, givenBack);
    QFETCH(bool, takes);
    QFETCH(bool, ended);
    if (ended)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("past its bound for memory")));
    // Past what a page may take on as it is drawn, with what finishing
    // the other's frame may take on besides, and within a page's whole
    // bound.
    const int mib = int(RenderProcessWatch::MaxDrawnOwnBytes >> 20) + 96;
    QVERIFY(qint64(mib + 64) << 20 < RenderProcessWatch::MaxResidentBytes);
    Growth before;
    Growth after;
    {
        // A chapter loading takes it on, charged to its page, not drawn.
        WatchedPage first;
        QVERIFY(first.start(true));
        before.grow(mib);
        QTest::qWait(500);
        QVERIFY2(first.watch.residentBytes() >= qint64(mib) << 20,
                 qPrintable(QString::number(first.watch.residentBytes() >> 20)));
        QCOMPARE(first.endedFor, QString());
    }
    // Gone: the next page comes at once, while the other is finished.
    WatchedPage next;
    QVERIFY(next.start(false, false));
    std::unique_ptr<BusyCompositor> compositor;
    if (drawing)
        compositor = std::make_unique<BusyCompositor>();
    const auto step = [&] {
        if (givenBack)
            before.giveBackBlock();
        if (drawing)
            next.framePresented();
    };
    if (takes) {
        after.grow(mib, step);
    } else {
        for (int done = 0; done < mib; done += 32) {
            QTest::qWait(100);
            step();
        }
    }
    // Past the while the heaps are handed back in, and a look or two more.
    QTest::qWait(3000);
    QCOMPARE(next.endedFor, ended ? QStringLiteral("memory") : QString());
    QCOMPARE(next.child.state(), ended ? QProcess::NotRunning : QProcess::Running);
    if (!takes && givenBack)
        QVERIFY2(next.watch.residentBytes() < (qint64(64) << 20),
                 qPrintable(QString::number(next.watch.residentBytes() >> 20)));
}

// A stand-in renderer that keeps a processor busy: the shell under the
// engine's helper's name, titled as a renderer, looping (or running the
// loop given).
static bool startBusyStandInRenderer(QProcess &child, const QTemporaryDir &dir,
                                     const QString &loop = QStringLiteral("while :; do :; done"))
{
    const QString helper = dir.filePath(QStringLiteral("QtWebEngineProcess"));
    if (!QFile::copy(QStandardPaths::findExecutable(QStringLiteral("bash")), helper)
        || !QFile::setPermissions(helper, QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        return false;
    child.start(QStringLiteral("bash"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec -a \"$1 --type=renderer --lang=en\" \"$1\" -c \"$2\""),
                 QStringLiteral("bash"), helper, loop});
    if (!child.waitForStarted())
        return false;
    return QTest::qWaitFor([&child] {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(child.processId()));
        QFile arguments(QStringLiteral("/proc/%1/cmdline").arg(child.processId()));
        return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "QtWebEngineProc"
            && arguments.open(QIODevice::ReadOnly) && arguments.readAll().contains("--type=renderer");
    }, 10000);
}

// Waits up to four times the bound for the watch to end the busy stand-in
// (endedFor then says why). True when it did not and the loop got less than
// half a processor: a machine that busy rests it as the watch sees it, so
// there is nothing to tell.
static bool starvedWhileWaitingForEnd(const RenderProcessWatch &watch, const QString &endedFor, qint64 bound)
{
    QElapsedTimer clock;
    clock.start();
    (void)QTest::qWaitFor([&] { return !endedFor.isEmpty(); }, int(4 * bound));
    const qint64 elapsed = clock.elapsed();
    qDebug() << "ended for" << endedFor << "after" << elapsed << "ms, the page busy" << watch.busyMs() << "ms";
    return endedFor.isEmpty() && watch.busyMs() * 2 < elapsed;
}

// A page neither loading nor settled (its chapter loaded and not shown yet,
// the page moved or hidden) that never rests is held to what a chapter may
// take to load, and ended within seconds: a hundred drawings moved by SVG's
// own animations kept three processors busy for 18 s between loaded and
// settled, where no bound looked.
void TestRenderProcessWatch::pageThatNeverRestsEndedBeforeItSettles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startBusyStandInRenderer(child, dir));
    RenderProcessWatch watch;
    QString endedFor;
    connect(&watch, &RenderProcessWatch::ended, &watch, [&endedFor](qint64, const QString &reason) { endedFor = reason; });
    watch.setVisible(true);
    watch.setLoading(true);
    watch.setPid(child.processId());
    // Loaded at once, and never settled.
    QTest::qWait(200);
    watch.setLoading(false);
    if (starvedWhileWaitingForEnd(watch, endedFor, RenderProcessWatch::MaxLoadingBusyMs))
        QSKIP("the stand-in got less than half a processor");
    child.kill();
    child.waitForFinished();
    QCOMPARE(endedFor, QStringLiteral("busy"));
}

// Whatever a page does meanwhile, its renderer takes no more than a chapter
// may take to load over any stretch the watch looks at: no change of the
// page's state starts the count again. A page of drawings animated as
// pictures, neither loading nor settled but settled for a moment every few
// seconds, took 29.5 s of processor time before it was ended, each flip
// starting the count of a page between again and each flip back clearing
// the settled page's; a page moved now and then, or loading one chapter
// after another, was never ended. A page that rests through the same flips
// is not ended.
void TestRenderProcessWatch::busyPageEndedWhateverItsStateFlips_data()
{
    QTest::addColumn<QString>("flip");
    QTest::addColumn<bool>("busy");
    QTest::newRow("busy, settled for a moment every 2 s") << QStringLiteral("settled") << true;
    QTest::newRow("busy and settled, moved every 2 s") << QStringLiteral("moved") << true;
    QTest::newRow("busy, loading a chapter again every 2 s") << QStringLiteral("loading") << true;
    QTest::newRow("resting, settled for a moment every 2 s") << QStringLiteral("settled") << false;
    QTest::newRow("resting, loading a chapter again every 2 s") << QStringLiteral("loading") << false;
}

void TestRenderProcessWatch::busyPageEndedWhateverItsStateFlips()
{
    QFETCH(QString, flip);
    QFETCH(bool, busy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(busy ? startBusyStandInRenderer(child, dir) : startStandInRenderer(child, dir));
    RenderProcessWatch watch;
    QString endedFor;
    connect(&watch, &RenderProcessWatch::ended, &watch, [&endedFor](qint64, const QString &reason) { endedFor = reason; });
    const bool settled = flip == QLatin1String("moved");
    watch.setVisible(true);
    watch.setLoading(flip == QLatin1String("loading"));
    watch.setSettled(settled);
    watch.setPid(child.processId());
    QTimer flips;
    flips.setInterval(2000);
    connect(&flips, &QTimer::timeout, &watch, [&] {
        if (flip == QLatin1String("settled")) {
            watch.setSettled(true);
            QTimer::singleShot(1, &watch, [&watch] { watch.setSettled(false); });
        } else if (flip == QLatin1String("moved")) {
            watch.pageMoved();
        } else {
            watch.setLoading(false);
            QTimer::singleShot(1, &watch, [&watch] { watch.setLoading(true); });
        }
    });
    flips.start();
    if (!busy) {
        QTest::qWait(6000);
        QCOMPARE(endedFor, QString());
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        child.waitForFinished();
        return;
    }
    if (starvedWhileWaitingForEnd(watch, endedFor, RenderProcessWatch::MaxLoadingBusyMs)) {
        child.kill();
        child.waitForFinished();
        QSKIP("the stand-in got less than half a processor");
    }
    flips.stop();
    QCOMPARE(endedFor, QStringLiteral("busy"));
    // Within the bound: what the renderer took at the sample that ended it
    // (the watch looks at it every 20 ms for a while after each change).
    QVERIFY2(watch.busyMs() <= RenderProcessWatch::MaxLoadingBusyMs + 500, qPrintable(QString::number(watch.busyMs())));
    QTRY_COMPARE(child.state(), QProcess::NotRunning);
}

// The view learns why the renderer that has just gone was ended from the
// watch, once (the notice in place of the chapter at fault, and which
// chapter that is, rest on it): past its bound for memory, a chapter that
// takes longer to load than a chapter may, or a settled page that keeps a
// processor busy. The process itself is ended.
void TestRenderProcessWatch::endToldOnceWithItsReason_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("past its bound for memory") << QStringLiteral("memory");
    QTest::newRow("a chapter loading past what it may take") << QStringLiteral("loading");
    QTest::newRow("a settled page that keeps a processor busy") << QStringLiteral("busy");
}

void TestRenderProcessWatch::endToldOnceWithItsReason()
{
    QFETCH(QString, reason);
    const auto toldOnce = [&reason](RenderProcessWatch &watch, bool loading) {
        const QVariantMap end = watch.takeEnd();
        QCOMPARE(end.value(QStringLiteral("reason")).toString(), reason);
        // The processor time since the chapter then loading began; -1 for
        // a page that loaded none.
        const qint64 loadingMs = end.value(QStringLiteral("loadingMs"), -2).toLongLong();
        if (reason == QLatin1String("loading"))
            QVERIFY2(loadingMs > RenderProcessWatch::MaxLoadingBusyMs, qPrintable(QString::number(loadingMs)));
        else if (loading)
            QVERIFY2(loadingMs >= 0, qPrintable(QString::number(loadingMs)));
        else
            QCOMPARE(loadingMs, -1);
        QVERIFY(watch.takeEnd().isEmpty());
    };
    if (reason == QLatin1String("memory")) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("past its bound for memory")));
        Growth growth;
        WatchedPage heavy;
        QVERIFY(heavy.start(true));
        QVERIFY(heavy.watch.takeEnd().isEmpty());
        growth.grow(int(RenderProcessWatch::MaxResidentBytes >> 20) + 96);
        QTRY_COMPARE_WITH_TIMEOUT(heavy.endedFor, reason, 10000);
        toldOnce(heavy.watch, true);
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(heavy.child.state(), QProcess::NotRunning);
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    QVERIFY(startBusyStandInRenderer(child, dir));
    RenderProcessWatch watch;
    QString endedFor;
    connect(&watch, &RenderProcessWatch::ended, &watch, [&endedFor](qint64, const QString &why) { endedFor = why; });
    const bool loading = reason == QLatin1String("loading");
    watch.setVisible(true);
    watch.setLoading(loading);
    watch.setSettled(!loading);
    watch.setPid(child.processId());
    const qint64 bound = loading ? RenderProcessWatch::MaxLoadingBusyMs : RenderProcessWatch::BusyWindowMs;
    if (starvedWhileWaitingForEnd(watch, endedFor, bound)) {
        child.kill();
        child.waitForFinished();
        QSKIP("the stand-in got less than half a processor");
    }
    QCOMPARE(endedFor, reason);
    toldOnce(watch, loading);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE(child.state(), QProcess::NotRunning);
}

// On processors busy with other work a page that keeps drawing gets less
// than it wants: beside two busy loops on its processor, a renderer that
// never rests got a third of it, under the share a settled page may keep
// busy, and was never ended (a drawing animated as pictures, tried alone
// on two busy processors, passed as at rest). What its threads were kept
// waiting for counts with what they took. One that draws a little now and
// then waits a little at each turn, and is not ended.
void TestRenderProcessWatch::settledPageJudgedByWhatItWantsOfBusyProcessors_data()
{
    QTest::addColumn<QString>("loop");
    QTest::addColumn<bool>("ended");
    QTest::newRow("never resting, beside two busy loops") << QStringLiteral("while :; do :; done") << true;
    // Some 60 times a second, a few hundred steps of the shell.
    QTest::newRow("drawing a little 60 times a second, beside two busy loops")
        << QStringLiteral("mkfifo f && exec 9<>f; while :; do read -t 0.016 -u 9; i=0; "
                          "while ((i < 200)); do ((i++)); done; done")
        << false;
}

void TestRenderProcessWatch::settledPageJudgedByWhatItWantsOfBusyProcessors()
{
    QFETCH(QString, loop);
    QFETCH(bool, ended);
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QCOMPARE(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    int processor = -1;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &allowed))
            processor = i;
    }
    QVERIFY(processor >= 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    const auto pin = [&one](QProcess &process) {
        return process.waitForStarted() && ::sched_setaffinity(pid_t(process.processId()), sizeof one, &one) == 0;
    };
    QProcess loops[2];
    for (QProcess &busy : loops) {
        busy.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
        QVERIFY(pin(busy));
    }
    const auto endLoops = [&loops] {
        for (QProcess &busy : loops) {
            busy.kill();
            busy.waitForFinished();
        }
    };
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess child;
    child.setWorkingDirectory(dir.path());
    QVERIFY(startBusyStandInRenderer(child, dir, loop));
    QVERIFY(pin(child));
    RenderProcessWatch watch;
    QString endedFor;
    connect(&watch, &RenderProcessWatch::ended, &watch, [&endedFor](qint64, const QString &why) { endedFor = why; });
    watch.setVisible(true);
    watch.setSettled(true);
    watch.setPid(child.processId());
    QElapsedTimer clock;
    clock.start();
    (void)QTest::qWaitFor([&] { return !endedFor.isEmpty(); }, int(2 * RenderProcessWatch::BusyWindowMs));
    const qint64 elapsed = clock.elapsed();
    qDebug() << "ended for" << endedFor << "after" << elapsed << "ms; the page took" << watch.busyMs()
             << "ms and waited" << watch.waitingMs() << "ms";
    endLoops();
    const bool running = child.state() == QProcess::Running;
    child.kill();
    child.waitForFinished();
    if (!ended) {
        QCOMPARE(endedFor, QString());
        QVERIFY(running);
        return;
    }
    // Starved, as the row means: less than the share taken.
    QVERIFY2(watch.busyMs() * 100 < RenderProcessWatch::BusySharePercent * elapsed,
             qPrintable(QStringLiteral("%1 ms taken in %2 ms").arg(watch.busyMs()).arg(elapsed)));
    QCOMPARE(endedFor, QStringLiteral("busy"));
}

QTEST_MAIN(TestRenderProcessWatch)

#include "tst_renderprocesswatch.moc"
