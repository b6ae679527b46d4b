#pragma once

#include "leafwork_global.h"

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

} // namespace Leafwork::Testing
