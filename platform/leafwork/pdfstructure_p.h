#pragma once

// What the parts of the structure check share, and nobody else: the types
// they hand each other and the calls each part gives the others, in
// Leafwork::StructureCheck. readDocumentStructure() (pdfstructure.cpp) puts
// them together; each part is a file of its own: the page tree
// (pdfstructurepages.cpp), the file read as written (pdfstructurescan.cpp),
// inflating and filters (pdfstructureinflate.cpp), the bounds of the
// streams the structure is read from (pdfstructurestreams.cpp), the page
// tree as written in a repaired file (pdfstructurewritten.cpp) and the
// outline (pdfstructureoutline.cpp).
// Takes: the limits of pdfstructure.h. Gives: the declarations below.

// qpdf: use its modern smart-pointer interface only.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif

#include "pdfstructure.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QSet>
#include <QtCore/QString>

#include <qpdf/InputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Leafwork::StructureCheck {

// ---- The page tree (pdfstructurepages.cpp) ----

using PageIndex = QHash<QPair<int, int>, int>;

inline QPair<int, int> key(const QPDFObjGen &og)
{
    return {og.getObj(), og.getGen()};
}

// What a walk of the page tree found besides the pages' numbers.
struct PageTreeWalk
{
    // Whether what each page inherits is gathered (for the copy made of a
    // tree that loops).
    bool gatherInherited = false;
    // Kids that lead back to one of their own ancestors, left out of the
    // walk; and every page reached, in order, with what it inherits.
    bool loops = false;
    struct Reached
    {
        QPDFObjectHandle page;
        QPDFObjectHandle inherited;  // a dictionary of the inheritable keys the page lacks
    };
    std::vector<Reached> pages;
};

// Numbers the pages of the tree as PDFium walks it; false, with the reason,
// for a tree that makes the document damaged.
bool walkPages(QPDFObjectHandle pages, PageIndex &index, int &pageCount, QString &problem, PageTreeWalk &walk);
// The document written anew over the pages a walk reached, or empty.
QByteArray withReachablePagesOnly(QPDF &pdf, PageTreeWalk &walk, qint64 fileSize);

// ---- The file read as written (pdfstructurescan.cpp) ----

inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Where `needle` next stands in `bytes` at or after `from`, or -1.
qsizetype find(QByteArrayView bytes, QByteArrayView needle, qsizetype from = 0);
// Where `needle` last stands in `bytes`, or -1.
qsizetype findLast(QByteArrayView bytes, QByteArrayView needle);

// The data of a stream whose "stream" keyword stands at `streamAt`: from
// after the keyword's end of line to "endstream" (or the end of the bytes).
// qpdf reads as much as /Length says where it can, so a `length` that stays
// within the bytes carries the end further: the larger of the two is what
// may be decoded.
struct StreamData
{
    qsizetype start;
    qsizetype end;
};

StreamData streamData(QByteArrayView bytes, qsizetype streamAt, qint64 length = -1);
// "<number> <number> <word>" read backwards from just before `end`.
bool objectNumbersBefore(QByteArrayView bytes, qsizetype end, qint64 &number, qint64 &generation);
qint64 objectNumberBefore(QByteArrayView bytes, qsizetype end);

// A definition of an object as written: its number and its bytes, a view
// into the file or into an inflated object stream (never a copy).
using DefinitionVisitor = std::function<bool(qint64 number, QByteArrayView bytes)>;

// Every definition written at the top level of the file, in order.
bool forEachWrittenDefinition(QByteArrayView file, const DefinitionVisitor &visit);
// The value of a direct integer entry of a dictionary written as text, or -1.
qint64 integerEntry(QByteArrayView dictionary, const char *key);

// ---- Inflating and filters (pdfstructureinflate.cpp) ----

enum class Inflated { Whole, TooLarge, NotZlib };

// Inflates a zlib stream into at most `limit` bytes.
Inflated inflateInto(QByteArrayView data, qint64 limit, QByteArray &out);

// The filters a stream dictionary written as text names after /Filter, one
// or an array of them, in order; at most kMaxFilters + 1 are read.
inline constexpr int kMaxFilters = 8;

QList<QByteArrayView> filterNames(QByteArrayView dictionary);
// Exactly one filter, Flate, without a predictor.
bool plainFlate(QByteArrayView dictionary);

// What a stream's filters may make of its bytes: the deflate layers, which
// are inflated here to learn their size, and the most the other filters
// could grow the data by.
struct FilterChain
{
    int deflateLayers = 0;
    qint64 growth = 1;
    bool tooLong = false;    // more filters than any writer uses
};

FilterChain filterChainOf(const QList<QByteArrayView> &names);
// The same of a dictionary qpdf parsed.
QList<QByteArray> filterNames(QPDFObjectHandle dictionary);
FilterChain filterChainOf(const QList<QByteArray> &names);
// The most a chain of filters could make of `raw` bytes.
qint64 largestDecodedSize(qint64 raw, const FilterChain &chain);
// The size of `data` inflated `layers` times over, nullopt past `limit`.
std::optional<qint64> inflatedSize(QByteArrayView data, int layers, qint64 limit);

// ---- The streams the structure is read from (pdfstructurestreams.cpp) ----

// What the streams that the document's structure is read from (its
// cross-reference streams and object streams) decode to, and the entries
// the cross-reference streams list. qpdf here, and PDFium after it, decode
// them whole before any page is drawn and keep what they read of them, so a
// few kilobytes deflated in layers, or a cross-reference stream listing
// millions of objects, would have them hold gigabytes. A stream whose
// written size bounds it well enough is counted at that bound; the others
// are inflated (nothing kept) and counted as they are. Each tally stays
// within its limit, so both together within twice it.
struct StructureStreams
{
    qint64 measured = 0;
    qint64 bounded = 0;
    qint64 entriesMeasured = 0;
    qint64 entriesBounded = 0;
    QSet<qsizetype> seenData;     // where the data of each stream measured in the file starts
};

// Every structure stream written in the file, checked.
bool structureStreamsBounded(QByteArrayView file, StructureStreams &seen, QString &problem);
// The cross-reference streams a reader follows from startxref, checked.
bool crossReferenceChainBounded(QByteArrayView file, const std::shared_ptr<InputSource> &source,
                                StructureStreams &seen, QString &problem);
// The object streams qpdf's cross-reference names, checked.
bool objectStreamsBounded(QPDF &pdf, QString &problem);

// ---- The page tree as written, in a repaired file (pdfstructurewritten.cpp) ----

// Whether no definition of the page tree, as written, holds itself.
bool writtenStructureSafe(QByteArrayView file, QString &problem);

// ---- The outline (pdfstructureoutline.cpp) ----

// The outline, with every entry's page and place.
void readOutline(QPDF &pdf, const PageIndex &pages, int pageCount, DocumentStructure &out);

} // namespace Leafwork::StructureCheck
