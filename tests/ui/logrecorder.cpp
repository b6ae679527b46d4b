/*
 * Records log messages through a process-wide Qt message handler, which reaches the current
 * recorder through a static pointer. Logging can come from any thread, so one static mutex guards
 * the recorded list and the hold-back state. Constructing a recorder installs the handler, and
 * destroying it puts the previous one back.
 */
#include "logrecorder.h"

LogRecorder::LogRecorder(QObject *parent) : QObject(parent)
{
    s_instance = this;
    s_previous = qInstallMessageHandler(&LogRecorder::handle);
}

LogRecorder::~LogRecorder()
{
    qInstallMessageHandler(s_previous);
    s_instance = nullptr;
}

QStringList LogRecorder::messages() const
{
    QMutexLocker lock(&s_mutex);
    return m_messages;
}

void LogRecorder::clear()
{
    QMutexLocker lock(&s_mutex);
    m_messages.clear();
    m_holdBack = QRegularExpression();
    m_holdBackFirst.clear();
    m_holdBackLimit = 0;
    m_heldBack = 0;
}

void LogRecorder::holdBackRepeatsOf(const QString &pattern, int limit)
{
    QMutexLocker lock(&s_mutex);
    // A default expression has an empty pattern, which handle() takes as nothing to hold back.
    m_holdBack = pattern.isEmpty() ? QRegularExpression() : QRegularExpression(pattern);
    m_holdBackFirst.clear();
    m_holdBackLimit = limit;
    m_heldBack = 0;
}

int LogRecorder::heldBack() const
{
    QMutexLocker lock(&s_mutex);
    return m_heldBack;
}

void LogRecorder::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    QString endWith;
    int repeats = 0;
    {
        QMutexLocker lock(&s_mutex);
        if (LogRecorder *recorder = s_instance) {
            // Fatal messages are exempt: the one raised below quotes the first match, so it could
            // match the pattern itself and be swallowed.
            const bool held = !recorder->m_holdBack.pattern().isEmpty() && type != QtFatalMsg
                              && recorder->m_holdBack.match(text).hasMatch();
            if (held && !recorder->m_holdBackFirst.isEmpty()) {
                ++recorder->m_heldBack;
                // With a limit of 3, the first match is recorded, repeats 1 and 2 return here, and
                // repeat 3 ends the run. With 0 this never ends it, as the count is already at
                // least 1.
                if (recorder->m_heldBack != recorder->m_holdBackLimit)
                    return;
                endWith = recorder->m_holdBackFirst;
                repeats = recorder->m_heldBack;
            } else {
                if (held)
                    recorder->m_holdBackFirst = text;
                recorder->m_messages.append(QString::fromLatin1(context.category ? context.category : "default")
                                            + QStringLiteral(": ") + text);
            }
        }
    }
    // Outside the lock: the fatal message comes through here again.
    if (!endWith.isEmpty())
        qFatal("Ended after %d repeats of: %s", repeats, qPrintable(endWith));
    if (s_previous)
        s_previous(type, context, text);
}
