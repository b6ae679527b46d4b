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
}

void LogRecorder::handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    {
        QMutexLocker lock(&s_mutex);
        if (s_instance)
            s_instance->m_messages.append(QString::fromLatin1(context.category ? context.category : "default")
                                          + QStringLiteral(": ") + text);
    }
    if (s_previous)
        s_previous(type, context, text);
}
