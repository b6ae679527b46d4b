#pragma once

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class LogindSession;

// The layout of a Windows message as the native event filter receives it
// for the event type "windows_generic_MSG".
struct WindowsMessage
{
    void *hwnd = nullptr;
    quint32 message = 0;
    quintptr wParam = 0;
    qintptr lParam = 0;
    quint32 time = 0;
    qint32 x = 0;
    qint32 y = 0;
};

// Measures the time the user spends reading or listening to the open book
// and emits it as records of at most a minute for one book. What counts
// follows from the state it is given (the book, what reads aloud, the main
// window) and from what it observes: input anywhere in the program, the
// window shown or minimised, the session locked, the system asleep, the
// program quitting.
class ReadingTimeTracker : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int localBookId READ localBookId WRITE setLocalBookId NOTIFY localBookIdChanged FINAL)
    Q_PROPERTY(QString listening READ listening WRITE setListening NOTIFY listeningChanged FINAL)
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged FINAL)

public:
    explicit ReadingTimeTracker(QObject *parent = nullptr);
    ~ReadingTimeTracker() override;

    int localBookId() const { return m_localBookId; }
    void setLocalBookId(int id);
    QString listening() const { return m_listening; }
    void setListening(const QString &listening);
    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);

    // Replaceable clocks: every duration and input time is read from the
    // monotonic one, the time stamp of a record from the UTC one.
    void setMonotonicClock(std::function<qint64()> clock) { m_monotonicClock = std::move(clock); }
    void setUtcClock(std::function<QDateTime()> clock) { m_utcClock = std::move(clock); }

    // The one step that counts time: run on every change and every 10 s.
    void refresh();
    void setSessionLocked(bool locked);
    void setSuspended(bool suspended);

    bool eventFilter(QObject *watched, QEvent *event) override;
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
    void localBookIdChanged();
    void listeningChanged();
    void windowChanged();
    void recorded(const QJsonObject &record);

private:
    struct ReadingSpan
    {
        int localBookId = -1;
        bool foreground = true;
        QString listening;
        double seconds = 0;

        bool sameKind(const ReadingSpan &other) const
        {
            return localBookId == other.localBookId && foreground == other.foreground
                   && listening == other.listening;
        }
    };

    bool isIdle(qint64 now) const;
    std::optional<ReadingSpan> wantedSpan(qint64 now) const;
    void emitRecord(const ReadingSpan &span, double seconds);
    void noteUserInput();
    void registerSessionNotifications();
    void unregisterSessionNotifications();

    int m_localBookId = -1;
    QString m_listening;
    QPointer<QWindow> m_window;
    bool m_sessionLocked = false;
    bool m_suspended = false;
    bool m_quitting = false;
    WId m_notificationWindow = 0;
    std::optional<qint64> m_lastInputAt;
    qint64 m_lastRefreshAt = 0;
    std::optional<ReadingSpan> m_span;
    QTimer m_refreshTimer;
    std::function<qint64()> m_monotonicClock;
    std::function<QDateTime()> m_utcClock;
    LogindSession *m_session = nullptr;
};
