#pragma once

// Fatal signals: a handler that writes what it can of the crash (signal, the
// raw stack and the process's memory map) with async-signal-safe calls only,
// and the reading of those dumps on the next start into ordinary event files.

#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

namespace CrashHandler {

// Installs the handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT;
// a crash then writes <eventsDir>/<eventId>.crash and the process ends as it
// would have without the handler (the handler that was there before runs).
void install(const QString &eventsDir, const QString &eventId);
// Puts the handlers that were there before back.
void remove();

// The dumps in eventsDir as events (level "fatal", the signal, the stack as
// text lines), each with the event id of its file name. Dumps read are
// deleted with removeDump once their event is written.
struct Dump
{
    QString path;
    QJsonObject event;
};
QList<Dump> readDumps(const QString &eventsDir);

// The file suffix of a dump.
inline constexpr char dumpSuffix[] = ".crash";

} // namespace CrashHandler
