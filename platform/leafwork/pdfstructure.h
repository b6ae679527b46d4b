#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>

// What the program needs of a PDF file's object structure before PDFium sees
// it: whether the page tree can be walked at all, and the outline. Both are
// read here, with every reference checked, because PDFium follows them
// blindly: a page tree that holds itself makes it spin without end and an
// outline whose entries lead back to each other overflows the stack of the
// thread that asks for it.
namespace Leafwork {

struct OutlineEntry
{
    QString title;
    int parent = -1;         // index of the parent entry, -1 for the top level
    int level = 0;           // 0 for the top level
    QList<int> children;     // indices, in the file's order
    int page = -1;           // 0-based page in the page tree's order, -1 for none
    // The entry's /XYZ destination, in PDF user space (y up); absent parts
    // keep the view as it is.
    std::optional<double> left;
    std::optional<double> top;
    std::optional<double> zoom;
};

struct DocumentStructure
{
    enum class Verdict {
        Sound,       // safe to hand to PDFium
        Damaged,     // refused: the page tree loops or is absurdly large, or the file is no PDF at all
        Unopened,    // not opened (missing, unreadable, or encrypted with a password we do
                     // not have): PDFium tells which error it is
        // Refused: its check ran past the bounds the system holds it to
        // (its processor time, its memory, its time in all), which no
        // damage is needed for: a sound file of a few hundred thousand
        // pages takes it there. The program alone tells this, from how the
        // check ended; no answer of the check says it.
        PastBounds,
    };
    Verdict verdict = Verdict::Sound;
    QString problem;                 // why, for the log
    int pageCount = 0;               // leaves of the page tree, in its order
    QList<OutlineEntry> outline;     // every entry; top-level ones have parent -1
    QList<int> topLevel;             // indices of the top-level entries, in order
    // For a page tree that leads back into itself beside pages it reaches:
    // the document written anew with those pages only, which PDFium reads in
    // place of the file. Empty for every other file.
    QByteArray reachablePagesOnly;
};

// Limits that keep a hostile file's walk bounded. Outlines nest a handful of
// levels; deeper entries are left out.
constexpr int kMaxOutlineDepth = 256;
constexpr int kMaxOutlineEntries = 100000;
// PDFium refuses more pages than this, and walks no deeper page tree.
constexpr int kMaxPages = 0xFFFFF;
constexpr int kMaxPageTreeDepth = 1024;
// The largest file whose looping page tree is laid out anew in memory;
// a larger one is refused as damaged.
constexpr qint64 kMaxRepairedCopy = 256 * 1024 * 1024;
// Bounds of the check of a file whose cross-reference had to be rebuilt,
// whose every definition is read as written: what it may hold at once (the
// object stream it is reading, inflated, and the page tree's references
// gathered so far), what it may read of object streams in all, and how many
// definitions of objects it takes. A file past any of them is refused as
// damaged: no real document comes near.
constexpr qint64 kMaxStructureMemory = 128 * 1024 * 1024;
// What one stream that the document's structure is read from (a
// cross-reference stream or an object stream) may decode to, checked for
// every file before qpdf or PDFium read it: both decode such streams whole.
// They all together may decode to kMaxInflatedObjectStreams, and the
// cross-reference streams list at most kMaxObjectDefinitions entries.
constexpr qint64 kMaxStructureStream = 64 * 1024 * 1024;
constexpr qint64 kMaxInflatedObjectStreams = 256 * 1024 * 1024;
constexpr qint64 kMaxObjectDefinitions = 2 * 1024 * 1024;

DocumentStructure readDocumentStructure(const QString &fileName);

} // namespace Leafwork
