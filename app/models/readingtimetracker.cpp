/*
 * Turns observed state into reading time and sends it out as records. Every change of book,
 * listening, window, lock or sleep stores its new value and then calls refresh, as does a timer
 * while a book is open. refresh first credits the time since its last run to the open span, then
 * compares that span with the one the new state calls for, closing and opening as needed. Because
 * crediting comes first, time before a change goes to the old state. Input events mostly just move
 * the time of last input.
 */
#include "readingtimetracker.h"

#include "logindsession.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QLoggingCategory>

#include <algorithm>
#include <chrono>
#include <cmath>

Q_LOGGING_CATEGORY(lcReadingTime, "paperloom.readingtime")

namespace {

constexpr qint64 IdleAfterMs = 180000;
// The most a single refresh may credit. It lies above the timer's 10 s, so normal ticks count in
// full, while a long gap, as when the program was stalled, adds 15 s at most.
constexpr qint64 LongestStepMs = 15000;
constexpr int RefreshIntervalMs = 10000;
constexpr double RecordSeconds = 60.0;
constexpr int ShortestRecordSeconds = 10;

// Windows' session change and power messages, as the native event filter
// reads them.
constexpr quint32 WmWtsSessionChange = 0x02B1;
constexpr quint32 WmPowerBroadcast = 0x0218;
constexpr quintptr WtsSessionLock = 7;
constexpr quintptr WtsSessionUnlock = 8;
constexpr quintptr PbtApmSuspend = 4;
constexpr quintptr PbtApmResumeSuspend = 7;
constexpr quintptr PbtApmResumeAutomatic = 18;

// Steady time never runs backwards and ignores changes to the system's clock, so durations stay
// right when the user sets the time.
qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

ReadingTimeTracker::ReadingTimeTracker(QObject *parent)
    : QObject(parent)
    , m_monotonicClock(steadyMilliseconds)
    , m_utcClock([] { return QDateTime::currentDateTimeUtc(); })
{
    m_refreshTimer.setInterval(RefreshIntervalMs);
    connect(&m_refreshTimer, &QTimer::timeout, this, &ReadingTimeTracker::refresh);
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // A filter on the application object sees the events of every object in the main thread,
        // so input in any window or popup counts.
        app->installEventFilter(this);
        app->installNativeEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // Set before refresh, so that wantedSpan wants nothing and the open span is closed and
            // recorded while listeners still exist.
            m_quitting = true;
            refresh();
            m_refreshTimer.stop();
        });
    }
}

ReadingTimeTracker::~ReadingTimeTracker()
{
    unregisterSessionNotifications();
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

void ReadingTimeTracker::setLocalBookId(int id)
{
    if (m_localBookId == id)
        return;
    m_localBookId = id;
    // A negative id means no book. The timer then rests, and the refresh below closes the last
    // book's span.
    if (id >= 0)
        m_refreshTimer.start();
    else
        m_refreshTimer.stop();
    refresh();
    emit localBookIdChanged();
}

void ReadingTimeTracker::setListening(const QString &listening)
{
    if (m_listening == listening)
        return;
    m_listening = listening;
    refresh();
    emit listeningChanged();
}

void ReadingTimeTracker::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
    // Has to come before the window changes: registering does nothing while the old registration
    // is still marked.
    unregisterSessionNotifications();
    if (m_window)
        disconnect(m_window, nullptr, this, nullptr);
    m_window = window;
    if (window) {
        // A window may get its native handle only when it is first shown, so registration is tried
        // again at every visibility change.
        connect(window, &QWindow::visibilityChanged, this, [this] {
            registerSessionNotifications();
            refresh();
        });
        registerSessionNotifications();
    }
    refresh();
    emit windowChanged();
}

bool ReadingTimeTracker::isIdle(qint64 now) const
{
    // Without any input so far the reader counts as idle, so opening a book does not start the
    // time by itself.
    return !m_lastInputAt || now - *m_lastInputAt >= IdleAfterMs;
}

std::optional<ReadingTimeTracker::ReadingSpan> ReadingTimeTracker::wantedSpan(qint64 now) const
{
    if (m_localBookId < 0 || m_suspended || m_quitting)
        return std::nullopt;
    // Reading needs a shown window and an unlocked session. Listening goes on without them, and
    // this value is then recorded as foreground.
    const bool shown = m_window && m_window->isVisible() && m_window->visibility() != QWindow::Minimized
                       && !m_sessionLocked;
    if (!m_listening.isEmpty())
        return ReadingSpan{m_localBookId, shown, m_listening, 0};
    if (!shown || isIdle(now))
        return std::nullopt;
    return ReadingSpan{m_localBookId, true, QString(), 0};
}

void ReadingTimeTracker::refresh()
{
    const qint64 now = m_monotonicClock();
    if (m_span) {
        // With the last input at 100000 and refreshes at 275000 and 285000, the end is 280000 and
        // the step 5000, so 5 s count and not 10.
        qint64 end = now;
        // Reading stops counting when input stops, even before the refresh
        // that notices it; listening does not need input.
        if (m_span->listening.isEmpty() && m_lastInputAt)
            end = std::min(now, *m_lastInputAt + IdleAfterMs);
        // The end can lie before the last refresh once the reader is idle; the lower bound keeps
        // that from taking time away.
        const qint64 step = std::clamp(end - m_lastRefreshAt, qint64(0), LongestStepMs);
        m_span->seconds += step / 1000.0;
    }
    m_lastRefreshAt = now;
    // Full minutes leave at once and the rest stays in the span: 65 s give a record of 60 and keep
    // 5.
    while (m_span && m_span->seconds >= RecordSeconds) {
        emitRecord(*m_span, RecordSeconds);
        m_span->seconds -= RecordSeconds;
    }
    const std::optional<ReadingSpan> wanted = wantedSpan(now);
    if (m_span && (!wanted || !m_span->sameKind(*wanted))) {
        // The span is copied and reset before the record goes out, so a listener that causes
        // another refresh cannot record it twice.
        const ReadingSpan ended = *m_span;
        m_span.reset();
        emitRecord(ended, ended.seconds);
    }
    // The new span starts at 0 s and counts from this refresh on.
    if (!m_span && wanted)
        m_span = wanted;
}

void ReadingTimeTracker::emitRecord(const ReadingSpan &span, double seconds)
{
    // Rounding comes before the test: 9.5 s become 10 and are recorded, 9.4 s become 9 and are
    // dropped. This also drops a short rest left after full minutes.
    const double rounded = std::round(seconds); // halves away from zero
    if (rounded < ShortestRecordSeconds)
        return;
    emit recorded(QJsonObject{
        {QStringLiteral("local_book_id"), span.localBookId},
        {QStringLiteral("logged_at"), m_utcClock().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"))},
        {QStringLiteral("duration"), int(std::min(rounded, RecordSeconds))},
        {QStringLiteral("foreground"), span.foreground},
        {QStringLiteral("listening"), span.listening.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                               : QJsonValue(span.listening)},
    });
}

bool ReadingTimeTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TabletMove:
    case QEvent::TabletPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
        // Only what came from the window system: events that the program
        // makes itself are no sign of a reader.
        if (event->spontaneous())
            noteUserInput();
        break;
    // A key that triggers a shortcut may never arrive as a key press, so these count as input as
    // well, without the test above.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        noteUserInput();
        break;
    default:
        break;
    }
    // The base class returns false, so the events go on to their receivers.
    return QObject::eventFilter(watched, event);
}

void ReadingTimeTracker::noteUserInput()
{
    const qint64 now = m_monotonicClock();
    // Order matters: with the input time moved first, refresh would take the idle gap for reading
    // and credit up to 15 s of it. So the old span is settled against the old input time, and the
    // second refresh opens the new one.
    if (m_localBookId >= 0 && isIdle(now)) {
        // Settle and close the idle time before the input opens a new span.
        refresh();
        m_lastInputAt = now;
        refresh();
        return;
    }
    // While the reader is active no refresh is needed, which keeps a stream of mouse moves cheap.
    m_lastInputAt = now;
}

bool ReadingTimeTracker::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // The cast below holds only for this event type; on other platforms the message has another
    // layout.
    if (eventType != "windows_generic_MSG" || !message)
        return false;
    const auto *msg = static_cast<const WindowsMessage *>(message);
    if (msg->message == WmWtsSessionChange) {
        if (msg->wParam == WtsSessionLock)
            setSessionLocked(true);
        else if (msg->wParam == WtsSessionUnlock)
            setSessionLocked(false);
    } else if (msg->message == WmPowerBroadcast) {
        if (msg->wParam == PbtApmSuspend)
            setSuspended(true);
        else if (msg->wParam == PbtApmResumeSuspend || msg->wParam == PbtApmResumeAutomatic)
            setSuspended(false);
    }
    // False lets Qt and the other filters handle the message too.
    return false;
}

void ReadingTimeTracker::setSessionLocked(bool locked)
{
    // Both the native event filter and LogindSession report here; a repeated state is ignored.
    if (m_sessionLocked == locked)
        return;
    m_sessionLocked = locked;
    refresh();
}

void ReadingTimeTracker::setSuspended(bool suspended)
{
    if (m_suspended == suspended)
        return;
    // Going to sleep, refresh credits the time up to now and closes the span, even one of
    // listening.
    m_suspended = suspended;
    if (!suspended) {
        // Nothing of the time asleep counts, and reading needs new input.
        m_lastRefreshAt = m_monotonicClock();
        m_lastInputAt.reset();
    }
    refresh();
}

void ReadingTimeTracker::registerSessionNotifications()
{
    // Asking for winId() on a window without a native handle would create one, so the handle is
    // checked first.
    if (m_notificationWindow || !m_window || !m_window->handle())
        return;
    m_notificationWindow = m_window->winId();
    // The id also serves as the mark that a subscription is held, so it must not stay 0; the
    // window's address stands in.
    if (!m_notificationWindow)
        m_notificationWindow = WId(quintptr(m_window.data()));
    // Created once and kept across windows, so its signals are connected only once however often
    // the subscription is renewed.
    if (!m_session) {
        m_session = new LogindSession(this);
        connect(m_session, &LogindSession::lockedChanged, this, &ReadingTimeTracker::setSessionLocked);
        connect(m_session, &LogindSession::sleepingChanged, this, &ReadingTimeTracker::setSuspended);
    }
    QString error;
    if (!m_session->subscribe(&error)) {
        qCWarning(lcReadingTime).noquote() << "ReadingTimeTracker: no session notifications" << error;
        // The next change of the window's visibility tries again.
        m_notificationWindow = 0;
    }
}

void ReadingTimeTracker::unregisterSessionNotifications()
{
    // Without a held subscription there is nothing to give back, so the destructor and setWindow
    // may call this at any time.
    if (!m_notificationWindow)
        return;
    if (m_session)
        m_session->unsubscribe();
    m_notificationWindow = 0;
}
