// The PDF target's structure check. The program runs the check in its
// bounded helper process (pdfstructureprocess.cpp), and so does this target
// first, with the helper of the g++ build beside it: a file that takes the
// check past its limits is refused, as the program refuses it. A file the
// helper answered within a small share of its memory is then checked again here,
// in the fuzzer's own process, where the sanitizers see the check and its
// coverage steers the fuzzer; both answers must agree.
#define checkDocumentStructure boundedDocumentStructure
#include "../../../platform/leafwork/pdfstructureprocess.cpp"
#undef checkDocumentStructure

#include "fuzzcommon.h"

namespace Leafwork {

DocumentStructure checkDocumentStructure(const QString &fileName)
{
    // What a run explores must not depend on how fast the machine is: the
    // helper is held by its memory here (which the same input takes alike
    // on every machine), with processor time to spare.
    Testing::Faults faults = Testing::faults();
    if (faults.structureCheckProcessorMs == 0) {
        faults.structureCheckProcessorMs = 10000;
        Testing::setFaults(faults);
    }
    DocumentStructure bounded = boundedDocumentStructure(fileName);
    const Testing::StructureCheckRun run = Testing::lastStructureCheck();
    // What the sanitizers add to a check's cost must stay within the
    // fuzzer's own limits.
    constexpr qint64 kCheckedHereKb = 128 * 1024;
    if (!run.answered || run.peakKb < 0 || run.peakKb > kCheckedHereKb)
        return bounded;
    DocumentStructure here = readDocumentStructure(fileName);
    FUZZ_CHECK(here.verdict == bounded.verdict, "the check answers the same in its process and here");
    FUZZ_CHECK(here.pageCount == bounded.pageCount, "the check counts the same pages in its process and here");
    FUZZ_CHECK(here.outline.size() == bounded.outline.size(), "the check reads the same outline in its process and here");
    FUZZ_CHECK(here.reachablePagesOnly == bounded.reachablePagesOnly, "the check lays out the same pages in its process and here");
    return here;
}

} // namespace Leafwork
