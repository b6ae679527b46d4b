#pragma once

// Every message logged while a test runs, as "<category>: <text>", for
// checking what was (or was never) written to the log. The handler before it
// still gets every message.

#include <QtCore/QMutex>
#include <QtCore/QObject>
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

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text);

    QStringList m_messages;
    static inline LogRecorder *s_instance = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
};
