#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include <atomic>
#include <memory>

class QQuickWindow;
class QThread;
class RenderProcessSampler;

// What the page of one open book makes its web engine renderer take, read
// from /proc a few times a second on a thread of its own: the memory it
// holds and the time it keeps a processor busy. Counting what a book serves
// cannot tell what the engine makes of it (a picture of a few kilobytes
// that declares 20,000 by 20,000 pixels, ten million SVG instances in a
// kilobyte of markup, a blur that never stops drawing), so this watches
// what is actually taken, whatever the bytes. Past a bound the renderer is
// ended, and the view shows a notice in place of the chapter at fault.
//
// What is the book's: its renderer's memory and its share of what this
// program's own process took on (the engine's display compositor and GPU
// work run here, drawing in software, and keep a layer for each filtered or
// blended box of a page), and the processor time of its renderer and its
// share of this program's display compositor thread, where the engine draws
// a page's filters and shadows frame after frame while the renderer idles.
// This program and its compositor serve every book open and more (a book's
// statistics), so each page is charged only what grew while it was in play
// (loading, just begun, moved or shown, not settled, or drawn), shared
// among such pages by their renderers' work, and the compositor's time in
// equal parts among the pages shown; after a page is ended or its book
// closed, nothing is charged to any page until the compositor has finished
// with it. A chapter loading is charged its renderer's time alone.
// Decoded pictures, style and layout are the renderer's.
//
// The view hands in the renderer's process id (the web view's
// renderProcessPid), whether a chapter is loading (not yet ready), whether
// the page is settled (shown, nothing loading, turning or scrolling) and
// whether it is on the screen at all. Only a process that is the renderer of a web view of this
// program is watched (its command line, a process below this one), and it
// is held by a process handle from then on, so that the signal never
// reaches another process that took the id.
class RenderProcessWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 pid READ pid WRITE setPid NOTIFY pidChanged)
    Q_PROPERTY(bool loading READ loading WRITE setLoading NOTIFY loadingChanged)
    Q_PROPERTY(bool settled READ settled WRITE setSettled NOTIFY settledChanged)
    Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
    // The web view the page is drawn in: each frame the engine's compositor
    // hands it is told to the ledger, which charges what the compositor took
    // on to the page whose frame it drew.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged)
    // Whether a screen reader reads the program: the engine then builds and
    // keeps an accessibility tree of every node of the chapters held, and
    // the renderer is given more room.
    Q_PROPERTY(bool readByAssistiveTechnology READ readByAssistiveTechnology WRITE setReadByAssistiveTechnology
                   NOTIFY readByAssistiveTechnologyChanged)
    // Whether the renderer is watched at all; tests take the watch out
    // (ReaderLayers::ProcessWatch).
    Q_PROPERTY(bool active READ active CONSTANT)
    // The share of a processor past which a settled page is taken to draw
    // something endless (BusySharePercent), for the view's own judgement of
    // a chapter shown alone.
    Q_PROPERTY(int busySharePercent READ busySharePercent CONSTANT)
    // The last sample, for diagnostics and tests.
    Q_PROPERTY(qint64 residentBytes READ residentBytes NOTIFY sampled)
    Q_PROPERTY(qint64 busyMs READ busyMs NOTIFY sampled)
    // The time the renderer's threads were kept waiting for a processor
    // while the page was settled (from the kernel's scheduler statistics;
    // 0 without them): with busyMs, what a settled page wants of the
    // processors, however busy they are.
    Q_PROPERTY(qint64 waitingMs READ waitingMs NOTIFY sampled)
    // Whether busyMs counts what the compositor draws for the page: not for
    // a while after a page was ended (the compositor then finishes what it
    // was drawing for the page that went), up to 15 s when it never rests.
    Q_PROPERTY(bool compositorCounted READ compositorCounted NOTIFY sampled)

public:
    // The memory a renderer (with what this program took on beside it) may
    // hold. A reader page with its neighbouring
    // chapters takes 85 to 135 MB for the sample books of text, and 190 MB
    // for the picture book of full-page plates turned through ten pages;
    // the engine keeps only so many decoded pictures of its own accord, so
    // a book past this makes it hold what no reading needs.
    static constexpr qint64 MaxResidentBytes = qint64(448) << 20;
    // The same while a screen reader reads: a chapter of 40,000 elements
    // takes its renderer to 480 to 530 MB then, where the sample books take
    // 100 to 200.
    static constexpr qint64 MaxResidentBytesRead = qint64(640) << 20;
    // What this program may take on beside the renderer, uncounted, while a
    // screen reader reads (the page's accessibility tree is kept here too:
    // the chapter of 40,000 elements takes some 350 MB of it, so the watch
    // counts 500 to 530 MB for that chapter then).
    // Not what it takes on while its compositor draws the page, though:
    // that is the page's surfaces, whoever reads.
    static constexpr qint64 OwnGrowthAllowanceRead = qint64(256) << 20;
    // What this program may take on while its compositor draws a page
    // (frames drawn one after another, or one frame that takes it longer
    // than a frame lasts), whatever the renderer holds and whoever reads:
    // the sample books' pages and a thousand still translucent boxes take
    // it 8 to 21 MiB at 1920 by 1200 and 2560 by 1440, and this program
    // itself holds 330 to 400 MB with a book open, where a page's
    // surfaces past this took it past 600 MB (the first frame of a page of
    // boxes drawn apart takes on up to 117 MiB at once).
    static constexpr qint64 MaxDrawnOwnBytes = qint64(96) << 20;
    // The processor time a chapter may take before it is ready (what its
    // renderer and the compositor spend from the moment it began loading).
    // The sample books' chapters are ready within a third of a second; a
    // chapter of 40,000 elements takes 3.5 s on a quiet machine and past
    // 6 s on two busy processors.
    static constexpr qint64 MaxLoadingBusyMs = 12000;
    // ...and while a screen reader reads, which makes the engine send the
    // whole of each chapter's tree: that chapter takes 3.7 to 5 s then.
    static constexpr qint64 MaxLoadingBusyMsRead = 20000;
    // A page that is settled (shown, nothing loading, turning or
    // scrolling) and keeps a processor busy for this long, at least this
    // share of the time, draws something endless (busy, or ready to be and
    // kept waiting for a processor busy with other work): reading draws nothing
    // once the page is shown (the sample books take 0 to 2 % of a
    // processor settled; a spinner or a small animation a tenth), and every
    // turn, scroll or chapter loaded starts the count again.
    static constexpr qint64 BusyWindowMs = 10000;
    static constexpr int BusySharePercent = 50;
    // Whatever the page does meanwhile (a chapter loading, the page settled,
    // moved or hidden, or flipping between them), it may take no more
    // processor time than a chapter may take to load (`bound`, the one
    // above or the one while a screen reader reads) over any stretch of
    // this long: twice as long as that takes at BusySharePercent, so a page
    // that keeps half a processor busy or more is ended once it has taken
    // that much. No change of the page starts the stretch again (a page of
    // drawings animated as pictures, settled for a moment now and then,
    // took 29.5 s of processor time in 11 s where counts that began again
    // with each change looked for 12 s).
    static constexpr qint64 busySpanMs(qint64 bound) { return bound * 100 / BusySharePercent; }
    // How often the renderer is sampled while the page rests, and how
    // often while a chapter loads, for a while after the page began,
    // loaded, moved or was shown (when the engine decodes its pictures,
    // taking up to 2.5 GB a second), near the bound of memory or while the
    // memory grows fast.
    static constexpr int SampleMs = 250;
    static constexpr int QuickSampleMs = 20;
    static constexpr int QuickAfterChangeMs = 3000;

    explicit RenderProcessWatch(QObject *parent = nullptr);
    ~RenderProcessWatch() override;

    qint64 pid() const { return m_pid; }
    void setPid(qint64 pid);
    bool loading() const { return m_loading; }
    void setLoading(bool loading);
    bool settled() const { return m_settled; }
    void setSettled(bool settled);
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);
    bool readByAssistiveTechnology() const { return m_readByAssistiveTechnology; }
    void setReadByAssistiveTechnology(bool read);
    bool active() const;
    int busySharePercent() const { return BusySharePercent; }
    qint64 residentBytes() const { return m_residentBytes; }
    qint64 busyMs() const { return m_busyMs; }
    qint64 waitingMs() const { return m_waitingMs; }
    bool compositorCounted() const { return m_compositorCounted; }

    // Something moved the page (a scroll, a turn): what it takes for that
    // is not the book's doing, and the count of a settled page starts again.
    Q_INVOKABLE void pageMoved();
    // The compositor handed the page a frame it drew for it (told by the
    // view's window as it takes the frame in; tests call it themselves).
    Q_INVOKABLE void framePresented();
    // Whether the watch ended the renderer that has just gone, and why:
    // `reason` "memory", "loading" or "busy", and `loadingMs`, the
    // processor time since the chapter then loading began (-1 for none);
    // an empty map when it did not. Told once.
    Q_INVOKABLE QVariantMap takeEnd();

signals:
    void pidChanged();
    void loadingChanged();
    void settledChanged();
    void visibleChanged();
    void viewChanged();
    void readByAssistiveTechnologyChanged();
    void sampled();
    // The watch ended the renderer `pid` for `reason`.
    void ended(qint64 pid, const QString &reason);

private:
    friend class RenderProcessSampler;
    struct Shared
    {
        std::atomic<bool> loading{false};
        std::atomic<bool> settled{false};
        std::atomic<bool> visible{false};
        std::atomic<bool> read{false};
        std::atomic<int> loads{0};
        std::atomic<int> moves{0};
        // The renderer the watch ended and why (an index of endReasons()),
        // set before the signal is sent: the view may hear of the end from
        // the engine before it hears from the watch.
        std::atomic<qint64> endedPid{0};
        std::atomic<int> endReason{0};
        std::atomic<qint64> endLoadingMs{-1};
    };
    static QString endReasonName(int reason);

    void onSampled(qint64 pid, qint64 residentBytes, qint64 busyMs, qint64 waitingMs, bool compositorCounted);
    void onEnded(qint64 pid, const QString &reason);
    // Something changed that may make the page decode or draw: sampled
    // quickly from now on for a while.
    void hurry();
    // The view's frames told to the ledger, through the window it is in.
    void hookView();
    void unhookView();

    qint64 m_pid = 0;
    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_viewWindow;
    QMetaObject::Connection m_windowChange;
    bool m_loading = false;
    bool m_settled = false;
    bool m_visible = false;
    bool m_readByAssistiveTechnology = false;
    qint64 m_residentBytes = 0;
    qint64 m_busyMs = 0;
    qint64 m_waitingMs = 0;
    bool m_compositorCounted = true;
    std::shared_ptr<Shared> m_shared;
    QThread *m_thread = nullptr;
    RenderProcessSampler *m_sampler = nullptr;
};
