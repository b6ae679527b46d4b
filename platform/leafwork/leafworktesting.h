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

} // namespace Leafwork::Testing
