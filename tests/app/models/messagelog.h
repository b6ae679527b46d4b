#pragma once

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QtGlobal>

// Collects the log messages of its lifetime instead of printing them, so a
// test can tell what was logged at which level. The item-model tester reads
// Qt's own roles, which the models report as unknown: those lines are left
// out.
class MessageLog
{
public:
    struct Entry
    {
        QtMsgType type;
        QString text;
    };

    MessageLog() { s_previous = qInstallMessageHandler(&MessageLog::handle); entries().clear(); }
    ~MessageLog() { qInstallMessageHandler(s_previous); }

    static QList<Entry> &entries()
    {
        static QList<Entry> list;
        return list;
    }
    QStringList of(QtMsgType type) const
    {
        QStringList out;
        for (const Entry &entry : entries())
            if (entry.type == type)
                out.append(entry.text);
        return out;
    }
    // Warnings and worse.
    QStringList warnings() const
    {
        QStringList out;
        for (const Entry &entry : entries())
            if (entry.type != QtDebugMsg && entry.type != QtInfoMsg)
                out.append(entry.text);
        return out;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (!text.startsWith(QLatin1String("Unknown role: ")) || type != QtWarningMsg || !s_skipUnknownRoles)
            entries().append({type, text});
    }

public:
    static inline bool s_skipUnknownRoles = true;

private:
    static inline QtMessageHandler s_previous = nullptr;
};
