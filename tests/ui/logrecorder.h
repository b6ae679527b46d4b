#pragma once

// Every message logged while a test runs, as "<category>: <text>", for
// checking what was (or was never) written to the log. The handler before it
// still gets every message, but for the repeats of one held back.

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

class LogRecorder : public QObject
{
    Q_OBJECT

public:
    explicit LogRecorder(QObject *parent = nullptr);
    ~LogRecorder() override;

    Q_INVOKABLE QStringList messages() const;
    Q_INVOKABLE QString text() const { return messages().join(QLatin1Char('\n')); }
    Q_INVOKABLE void clear();

    // Messages matching `pattern` (a regular expression) after the first
    // are only counted: neither recorded nor handed on. A polish loop
    // repeats its warnings thousands of times a frame, which would flood
    // the test's log for minutes; the first still reaches it (and a
    // failOnWarning() there). Past `limit` repeats (0: none) the run ends
    // with a fatal message naming the first: such a loop can go on inside
    // one frame without end, and the test would only stop at its time-out.
    // An empty pattern holds nothing back; clear() forgets the pattern and
    // the count.
    Q_INVOKABLE void holdBackRepeatsOf(const QString &pattern, int limit = 0);
    Q_INVOKABLE int heldBack() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QStringList m_messages;
    QRegularExpression m_holdBack;
    QString m_holdBackFirst;
    int m_holdBackLimit = 0;
    int m_heldBack = 0;
    static inline LogRecorder *s_instance = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
};
