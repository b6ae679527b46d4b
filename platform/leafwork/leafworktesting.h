#pragma once

#include "leafwork_global.h"

#include <QtCore/QList>
#include <QtCore/QString>

// Faults that tests can switch on to see how callers cope with a failing PDF
// library. They hold for every PdfDocument of the process until cleared.
namespace Leafwork::Testing {

struct Faults
{
    // render() and renderTile() answer a null image and error() turns Unknown.
    bool nullRender = false;
    // When not 0, load() ends in the error status with this error code
    // (a PdfDocument::Error value) after signalling loading, for any file.
    int loadError = 0;
    // Every read of a page's text waits this long first.
    int pageTextDelayMs = 0;
    // When not 0, the structure check's process runs under this much
    // processor time or address space (bytes) instead of its own limits.
    int structureCheckProcessorMs = 0;
    qint64 structureCheckMemory = 0;
    // When not empty, the program started for each structure check in
    // place of the program's own helper (a stand-in that answers as the
    // test wants), run as a check of its own under the limits above.
    QString structureCheckHelper;
};

LEAFWORK_EXPORT void setFaults(const Faults &faults);
LEAFWORK_EXPORT Faults faults();
inline void clearFaults() { setFaults(Faults()); }

// How many times, process-wide, a page's text has been loaded inside QtPdf
// (each of its text calls and each find on a page loads the page again), so
// that tests can see what a call costs and that cached answers cost nothing.
LEAFWORK_EXPORT quint64 pageTextLoads();
LEAFWORK_EXPORT void resetPageTextLoads();

// How many times, process-wide, QtPdf has been asked to draw (a whole page,
// a band of one or a tile alone), and how many pixels those drawings had, so
// that tests can see how many renders a set of tiles cost.
LEAFWORK_EXPORT quint64 pageRenders();
LEAFWORK_EXPORT quint64 renderedPixels();
LEAFWORK_EXPORT void resetPageRenders();

// The structure checks this process has run in their own process,
// process-wide: how many were started, and what the last one took and how
// it ended, as the system reports it of that process.
struct StructureCheckRun
{
    int processorMs = -1;   // user and system time of the check's process
    qint64 peakKb = -1;     // its own peak resident memory, as it reported it; -1 when it gave no answer
    int signal = 0;         // the signal that ended it, 0 when it exited
    int exitCode = 0;
    bool answered = false;  // it gave one whole answer
};
LEAFWORK_EXPORT quint64 structureChecks();
// The checks' processes started (a process answers check after check), and
// the ids of those that wait for the next.
LEAFWORK_EXPORT quint64 structureCheckProcesses();
LEAFWORK_EXPORT QList<qint64> idleStructureCheckProcesses();
LEAFWORK_EXPORT StructureCheckRun lastStructureCheck();
LEAFWORK_EXPORT void resetStructureChecks();

} // namespace Leafwork::Testing
