// The watch over a book's renderer as the view sets it up (what it
// watches, and why, is told in renderprocesswatch.h): the sampler on a
// thread of its own, what the view hands in passed on to it, the frames
// its web view is handed told to the ledger through the window it is in,
// what this program's heaps freed given back after a page went, and the
// end of a renderer, with its reason, told to the view once. The logging
// categories of the watch are defined here.
// Takes: the sampler (renderprocesssampler.cpp), the ledger
// (renderwatchledger.cpp), ReaderLayers, FreedMemory. Gives:
// RenderProcessWatch, to the reader's page (BookPage.qml).

#include "renderprocesswatch.h"

#include "freedmemory.h"
#include "readerlayers.h"
#include "renderprocesswatch_p.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMutex>
#include <QtCore/QThread>
#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuick/private/qquickitem_p.h>

Q_LOGGING_CATEGORY(lcRenderWatch, "paperloom.renderwatch")
Q_LOGGING_CATEGORY(lcRenderWatchFrames, "paperloom.renderwatch.frames", QtWarningMsg)

using namespace RenderWatch;

namespace {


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

} // namespace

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

void RenderProcessWatch::onSampled(qint64 pid, qint64 residentBytes, qint64 busyMs, qint64 waitingMs,
                                   bool compositorCounted)
{
    if (pid != m_pid)
        return;
    m_residentBytes = residentBytes;
    m_busyMs = busyMs;
    m_waitingMs = waitingMs;
    m_compositorCounted = compositorCounted;
    emit sampled();
}

void RenderProcessWatch::onEnded(qint64 pid, const QString &reason)
{
    handBackFreedMemoryLater();
    emit ended(pid, reason);
}
