#pragma once

#include "smilchapterentry.h"

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>
#include <QtQml/QQmlListProperty>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class EpubScriptRunner;
#include "ttscontroller.h"

Q_DECLARE_LOGGING_CATEGORY(lcEpubController)

// Runs every script of the reader page, one at a time and in the order
// posted, either in the page's main frame or in one chapter's frame, and
// keeps the book's media-overlay clips per chapter to choose the clip that
// plays next. The QML layer (EpubController.qml) builds on it.
//
// The web engine of this Qt has no frame objects: every job runs in the main
// frame, in the reader's own script world (ReaderPageScripts), and a
// chapter job finds its frame by name from there and evaluates the guarded
// script in the frame's window (the same world of that frame).
class EpubController : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EpubCppController)
    Q_CLASSINFO("RegisterEnumClassesUnscoped", "false")
    // The QML layer declares its helpers (timers, connections) as children.
    Q_CLASSINFO("DefaultProperty", "data")
    Q_PROPERTY(QQmlListProperty<QObject> data READ data CONSTANT FINAL)
    Q_PROPERTY(bool jobQueueEnabled READ jobQueueEnabled WRITE setJobQueueEnabled NOTIFY jobQueueEnabledChanged FINAL)
    Q_PROPERTY(QObject *mainWebView READ mainWebView WRITE setMainWebView NOTIFY webViewChanged FINAL)
    Q_PROPERTY(bool isVerticalScrollingEnabled READ isVerticalScrollingEnabled WRITE setIsVerticalScrollingEnabled
                   NOTIFY isVerticalScrollingEnabledChanged FINAL)
    Q_PROPERTY(double scrollPositionX READ scrollPositionX WRITE setScrollPositionX NOTIFY scrollPositionXChanged FINAL)
    Q_PROPERTY(double scrollPositionY READ scrollPositionY WRITE setScrollPositionY NOTIFY scrollPositionYChanged FINAL)
    Q_PROPERTY(TtsController *ttsController READ ttsController CONSTANT FINAL)

public:
    enum class TypeOfChapterLoading { Top = 0, Bottom = 1, Paginated = 2 };
    Q_ENUM(TypeOfChapterLoading)

    struct ScriptJob
    {
        QString frameName;
        QString script;
        QJSValue callback;
        // Native completion, used by C++ callers (benchmarks, the controller itself).
        std::function<void(const QVariant &)> nativeCallback;
    };

    explicit EpubController(QObject *parent = nullptr);
    ~EpubController() override;

    bool jobQueueEnabled() const { return m_jobQueueEnabled; }
    void setJobQueueEnabled(bool enabled);
    QObject *mainWebView() const { return m_mainWebView.data(); }
    void setMainWebView(QObject *view);
    bool isVerticalScrollingEnabled() const { return m_isVerticalScrollingEnabled; }
    void setIsVerticalScrollingEnabled(bool enabled);
    double scrollPositionX() const { return m_scrollPositionX; }
    void setScrollPositionX(double value);
    double scrollPositionY() const { return m_scrollPositionY; }
    void setScrollPositionY(double value);
    TtsController *ttsController() const { return m_ttsController; }
    QQmlListProperty<QObject> data() { return QQmlListProperty<QObject>(this, &m_data); }

    // The seam to the page; the web view runner unless a test gives another.
    void setScriptRunner(std::unique_ptr<EpubScriptRunner> runner);

    // State of the queue, for tests and diagnostics.
    bool isJobRunning() const { return m_jobRunning; }
    int queuedJobCount() const { return int(m_jobQueue.size()); }
    // The page went: the scripts still queued for it are dropped unanswered
    // (the view forgets what it had asked of that page, and asks the new
    // one afresh), so that none of them runs in the page loaded after it.
    Q_INVOKABLE void dropQueuedJobs();

    Q_INVOKABLE void postJsJob(const QString &frameName, const QString &script, const QJSValue &callback);
    Q_INVOKABLE void postJsJob(const QString &frameName, const QString &script);
    void postJsJob(const QString &frameName, const QString &script, std::function<void(const QVariant &)> callback);
    Q_INVOKABLE QString frameNameFromIndex(int index) const;
    Q_INVOKABLE int indexForFrameName(const QString &frameName) const;

    // The one way scripts are written: a fixed function name called with
    // every argument serialised as JSON, so values never become code. A name
    // that is not a dotted identifier gives an empty script and a warning.
    Q_INVOKABLE QString scriptCall(const QString &functionName, const QVariantList &arguments = {}) const;
    static QString buildScriptCall(const QString &functionName, const QVariantList &arguments);
    // JSON text of one value (objects, arrays, strings, numbers, booleans, null).
    static QString jsonText(const QVariant &value);
    // Whether a frame name is one a job may name: "" or "chapter-frame-<int>".
    static bool isValidFrameName(const QString &frameName);
    static QString guardedScript(const QString &script);
    // The script that runs a chapter job from the main frame (see the class comment).
    static QString chapterDispatchScript(const QString &frameName, const QString &script);

    // A list of numbers of any list type (the book model's 64-bit counts
    // included, which QML would otherwise see as an opaque value) as a list
    // that QML reads as an array.
    Q_INVOKABLE QVariantList numberList(const QVariant &list) const;

    // Media overlays.
    Q_INVOKABLE void setSmilEntriesForChapterIndex(int chapterIndex, const QList<SmilChapterEntry> &entries);
    Q_INVOKABLE void requestMediaPlay(const SmilChapterEntry &entry);
    Q_INVOKABLE void continueMediaPlay(const SmilChapterEntry &entry);
    Q_INVOKABLE void findAndRequestNextMediaPlay(const SmilChapterEntry &currentEntry, bool resetPlayerToClipStart);
    Q_INVOKABLE void findAndRequestPreviousMediaPlay(const SmilChapterEntry &currentEntry,
                                                     bool resetPlayerToClipStart);
    Q_INVOKABLE bool hasMediaOverlayForChapter(int chapterIndex) const;
    Q_INVOKABLE void setSmilFragmentOffsets(int chapterIndex, const QVariantMap &offsetsByFragmentId);
    Q_INVOKABLE bool hasSmilFragmentOffsets(int chapterIndex) const;
    Q_INVOKABLE QStringList smilFragmentIds(int chapterIndex) const;
    Q_INVOKABLE int smilEntryOffset(const SmilChapterEntry &entry) const;
    Q_INVOKABLE SmilChapterEntry smilEntryAtOffset(int chapterIndex, int offset) const;

signals:
    void webViewChanged();
    void jobQueueEnabledChanged();
    void playMediaErrorOccurred(QString errorMessage);
    void mediaPlayWithParamsRequested(SmilChapterEntry entry, bool resetPlayerToClipStart);
    void narrationEndReached(SmilChapterEntry lastEntry);
    void isVerticalScrollingEnabledChanged();
    void scrollPositionXChanged();
    void scrollPositionYChanged();

private slots:
    void onViewRenderProcessTerminated();
    void onViewLoadingChanged();
    void onViewDestroyed(QObject *view);

private:
    void tryRunningNextCommand();
    void finishJob(quint64 serial, const QVariant &result, bool skipped);
    void abandonRunningJob(const char *why);
    void callBack(const ScriptJob &job, const QVariant &result, bool hasResult);
    void connectView(QObject *view);
    bool playable(const SmilChapterEntry &entry);

    QList<QObject *> m_data;
    QPointer<QObject> m_mainWebView;
    QList<ScriptJob> m_jobQueue;
    double m_scrollPositionX = 0;
    double m_scrollPositionY = 0;
    bool m_jobRunning = false;
    bool m_jobQueueEnabled = false;
    bool m_isVerticalScrollingEnabled = true;
    // The page's render process ended: jobs wait for the page to load again.
    bool m_pageGone = false;
    QMap<int, QList<SmilChapterEntry>> m_smilEntriesByChapter;
    QHash<int, QHash<QString, int>> m_smilFragmentOffsetsByChapter;
    TtsController *m_ttsController = nullptr;

    // The job being run, its number and the view it runs in.
    ScriptJob m_runningJob;
    quint64 m_runningSerial = 0;
    quint64 m_nextSerial = 1;
    QPointer<QObject> m_runningView;
    std::unique_ptr<EpubScriptRunner> m_runner;
};
