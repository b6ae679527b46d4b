// A stand-in for the PDF structure check's own process, for the tests of
// what the program makes of its answers: started as the helper is for a
// check of its own (<file> <processor-ms> <address-space-bytes>), it
// answers for the file with an outline as PAPERLOOM_STANDIN_OUTLINE asks
// ("<shape> <entries>"), however wrong, and exits 0. The shapes:
//   once      a chain, each entry the only child of the one before it
//   twice     the same chain, each entry listed twice as its parent's child
//   top twice a chain whose first entry is listed twice at the top level
//   reversed  the chain once, each entry stored before its parent
//   loop      the chain once, and beside it two entries each the other's
//             parent and child, listed by each other only
//   unlisted  the chain once, its last entry missing from its parent's list
// and, answering nothing, "crash 0" ends it by a segmentation fault and
// "fail 0" makes it exit as a check that failed.
// PAPERLOOM_STANDIN_PAGES is the page count it answers (1 by default).

#include "pdfstructureanswer.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

Leafwork::DocumentStructure structureOf(const QByteArray &shape, int entries)
{
    Leafwork::DocumentStructure s;
    const QByteArray pages = qgetenv("PAPERLOOM_STANDIN_PAGES");
    s.pageCount = pages.isEmpty() ? 1 : pages.toInt();
    const bool reversed = shape == "reversed";
    // Entry k of the chain is stored at `at(k)`.
    const auto at = [&](int k) { return reversed ? entries - 1 - k : k; };
    s.outline.resize(entries);
    for (int k = 0; k < entries; ++k) {
        Leafwork::OutlineEntry &entry = s.outline[at(k)];
        entry.title = QStringLiteral("Level %1").arg(k);
        entry.level = k;
        entry.parent = k == 0 ? -1 : at(k - 1);
        entry.page = 0;
        if (k + 1 < entries && !(shape == "unlisted" && k + 2 == entries)) {
            entry.children << at(k + 1);
            if (shape == "twice")
                entry.children << at(k + 1);
        }
    }
    s.topLevel << at(0);
    if (shape == "top twice")
        s.topLevel << at(0);
    if (shape == "loop") {
        const int a = int(s.outline.size());
        const int b = a + 1;
        s.outline.resize(b + 1);
        s.outline[a].title = QStringLiteral("A");
        s.outline[a].parent = b;
        s.outline[a].level = 1;
        s.outline[a].children << b;
        s.outline[b].title = QStringLiteral("B");
        s.outline[b].parent = a;
        s.outline[b].level = 1;
        s.outline[b].children << a;
    }
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const QList<QByteArray> asked = qgetenv("PAPERLOOM_STANDIN_OUTLINE").split(' ');
    const QByteArray shape = asked.mid(0, asked.size() - 1).join(' ');
    if (shape == "crash")
        std::raise(SIGSEGV);
    if (shape == "fail")
        return Leafwork::kStructureCheckFailed;
    Leafwork::StructureAnswer answer;
    answer.structure = structureOf(shape, asked.last().toInt());
    answer.peakKb = 1024;
    answer.processorMs = 1;
    answer.processTotalMs = 1;
    answer.closing = true;
    const QByteArray bytes = Leafwork::encodeStructureAnswer(answer);
    const QByteArray framed = QByteArray::number(bytes.size()) + '\n' + bytes;
    return ::write(STDOUT_FILENO, framed.constData(), size_t(framed.size())) == framed.size() ? 0 : 4;
}
