// The streams the document's structure is read from (cross-reference
// streams and object streams), held to what they may decode to before qpdf
// or PDFium decode them whole: every one written in the file, the chain of
// cross-reference sections a reader follows, and the object streams qpdf's
// cross-reference names.
// Takes: the file's bytes, qpdf's source and reading. Gives:
// structureStreamsBounded(), crossReferenceChainBounded(),
// objectStreamsBounded().

#include "pdfstructure_p.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <cctype>
#include <cstdio>
#include <exception>
#include <new>
#include <set>

namespace Leafwork::StructureCheck {

namespace {

// Checks one structure stream from its filters and its data as stored.
// `entrySize` is a cross-reference stream's bytes per entry (0 for an
// object stream, or when unknown). False with the reason past a bound.
bool structureStreamBounded(QByteArrayView raw, const FilterChain &chain, qint64 entrySize,
                            StructureStreams &seen, QString &problem)
{
    if (chain.tooLong) {
        problem = QStringLiteral("a stream the document's structure is read from has more filters than any "
                                 "writer uses");
        return false;
    }
    const auto entriesOf = [&](qint64 size) { return entrySize > 0 ? size / entrySize : 0; };
    const qint64 largest = largestDecodedSize(raw.size(), chain);
    if (largest <= kMaxStructureStream && seen.bounded + largest <= kMaxInflatedObjectStreams
        && seen.entriesBounded + entriesOf(largest) <= kMaxObjectDefinitions) {
        seen.bounded += largest;
        seen.entriesBounded += entriesOf(largest);
        return true;
    }
    // A stream stored plainly is as large as the file lets it be.
    qint64 size = raw.size();
    if (largest > raw.size()) {
        if (chain.growth > 1) {
            problem = QStringLiteral("a stream the document's structure is read from is written in a way that "
                                     "cannot be checked");
            return false;
        }
        const std::optional<qint64> inflated = inflatedSize(
            raw, chain.deflateLayers, std::min(kMaxStructureStream, kMaxInflatedObjectStreams - seen.measured));
        if (!inflated) {
            problem = QStringLiteral("a stream the document's structure is read from inflates to more than any "
                                     "document's");
            return false;
        }
        size = *inflated;
        seen.measured += size;
    }
    seen.entriesMeasured += entriesOf(size);
    if (seen.entriesMeasured > kMaxObjectDefinitions) {
        problem = QStringLiteral("the cross-reference streams list more objects than any document could");
        return false;
    }
    return true;
}

// The bytes per entry of a cross-reference stream, the sum of its /W as
// written, or 0.
qint64 crossReferenceEntrySize(QByteArrayView dictionary)
{
    const qsizetype at = dictionary.indexOf("/W");
    if (at < 0)
        return 0;
    qsizetype i = at + 2;
    while (i < dictionary.size() && isSpace(dictionary[i]))
        ++i;
    if (i >= dictionary.size() || dictionary[i] != '[')
        return 0;
    qint64 sum = 0;
    for (++i; i < dictionary.size() && dictionary[i] != ']';) {
        const qsizetype start = i;
        while (i < dictionary.size() && isDigit(dictionary[i]))
            ++i;
        if (i == start) {
            ++i;
            continue;
        }
        if (i - start > 2)
            return 0;
        sum += dictionary.sliced(start, i - start).toLongLong();
    }
    return sum;
}

} // namespace

// Finds every stream written in the file that a reader may take for a
// cross-reference stream (by its /Type, or the /W its entries need: qpdf
// and PDFium read one wherever startxref or /Prev points) or for an object
// stream (by its /Type, or the /First its objects need: qpdf reads one
// whatever its /Type says, wherever a cross-reference stream names it,
// even while it repairs a cross-reference), wherever it stands (a repair
// may read any of them), and checks
// each. Each byte of the file is looked at a bounded number of times.
bool structureStreamsBounded(QByteArrayView file, StructureStreams &seen, QString &problem)
{
    // The next "stream" keyword at or after `from` that is no "endstream".
    const auto streamKeyword = [&](qsizetype from) {
        qsizetype at = find(file, "stream", from);
        while (at >= 3 && file.sliced(at - 3, 3) == "end")
            at = find(file, "stream", at + 6);
        return at;
    };
    for (const auto &[name, crossReference] :
         {std::pair{"/XRef", true}, std::pair{"/W", true}, std::pair{"/ObjStm", false}, std::pair{"/First", false}}) {
        const qsizetype nameLength = qsizetype(qstrlen(name));
        // Finds ahead are kept until passed, so that many names in a row do
        // not each search the same stretch.
        qsizetype nextStream = -2;
        qsizetype nextEnd = -2;
        qsizetype nextObj = -2;
        qsizetype objAt = -1;  // the last "obj" before the name
        for (qsizetype at = find(file, name); at >= 0; at = find(file, name, at + nameLength)) {
            const qsizetype after = at + nameLength;
            if (after < file.size() && (std::isalnum(uchar(file[after])) || file[after] == '_'))
                continue;  // "/XRefStm", "/Width": names of their own
            // The object this name is written in: the last header before it.
            for (;;) {
                if (nextObj != -1 && nextObj < objAt + 3)
                    nextObj = find(file, "obj", objAt + 3);
                if (nextObj < 0 || nextObj >= at)
                    break;
                objAt = nextObj;
            }
            if (objAt <= 0 || !isSpace(file[objAt - 1]))
                continue;  // none, or "endobj": the name is outside an object
            if (nextStream != -1 && nextStream < after)
                nextStream = streamKeyword(after);
            if (nextStream < 0)
                break;
            if (nextEnd != -1 && nextEnd < after)
                nextEnd = find(file, "endobj", after);
            if (nextEnd >= 0 && nextEnd < nextStream)
                continue;  // an object without a stream
            const qsizetype streamAt = nextStream;
            const QByteArrayView dictionary = file.sliced(objAt, streamAt - objAt);
            const auto [dataStart, dataEnd] = streamData(file, streamAt, integerEntry(dictionary, "/Length"));
            at = std::max(at, dataEnd - nameLength);
            if (seen.seenData.contains(dataStart))
                continue;
            seen.seenData.insert(dataStart);
            if (!structureStreamBounded(file.sliced(dataStart, dataEnd - dataStart),
                                        filterChainOf(filterNames(dictionary)),
                                        crossReference ? crossReferenceEntrySize(dictionary) : 0, seen, problem))
                return false;
        }
    }
    return true;
}

namespace {

qint64 directInteger(QPDFObjectHandle dictionary, const char *key)
{
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isInteger() ? value.getIntValue() : -1;
}

// Cross-reference sections a reader follows from startxref, through /Prev
// and /XRefStm, at most; past them the rest is not looked at here.
constexpr int kMaxCrossReferenceSections = 256;

} // namespace

// The cross-reference streams qpdf and PDFium read: at the offset the last
// startxref gives, and at those each section's /Prev and /XRefStm give,
// whatever their /Type. Their dictionaries are parsed as qpdf parses them
// (strings, comments and all), not searched as text.
bool crossReferenceChainBounded(QByteArrayView file, const std::shared_ptr<InputSource> &source,
                                StructureStreams &seen, QString &problem)
{
    const qsizetype startxref = findLast(file, "startxref");
    if (startxref < 0)
        return true;
    qsizetype i = startxref + 9;
    while (i < file.size() && isSpace(file[i]))
        ++i;
    const qsizetype digits = i;
    while (i < file.size() && isDigit(file[i]) && i - digits < 19)
        ++i;
    if (i == digits)
        return true;
    // Indirect references in the dictionaries stand for objects of this
    // empty document: they are never followed.
    QPDF context;
    context.setSuppressWarnings(true);
    context.emptyPDF();
    const auto parseAt = [&](qint64 offset) {
        source->seek(offset, SEEK_SET);
        QPDFTokenizer tokenizer;
        bool empty = false;
        return QPDFObjectHandle::parse(source, "cross-reference", tokenizer, empty, nullptr, &context);
    };
    std::vector<qint64> pending{file.sliced(digits, i - digits).toLongLong()};
    std::set<qint64> visited;
    for (int sections = 0; !pending.empty() && sections < kMaxCrossReferenceSections;) {
        qint64 at = pending.back();
        pending.pop_back();
        if (at < 0 || at >= file.size() || !visited.insert(at).second)
            continue;
        ++sections;
        while (at < file.size() && isSpace(file[at]))
            ++at;
        QPDFObjectHandle dictionary;
        try {
            if (file.sliced(at).startsWith("xref")) {
                // A table: its trailer names the sections before it.
                const qsizetype trailer = find(file, "trailer", at);
                if (trailer < 0)
                    continue;
                dictionary = parseAt(trailer + 7);
                if (!dictionary.isDictionary())
                    continue;
                for (const char *key : {"/Prev", "/XRefStm"}) {
                    const qint64 next = directInteger(dictionary, key);
                    if (next >= 0)
                        pending.push_back(next);
                }
                continue;
            }
            // A stream: "<number> <generation> obj", its dictionary, "stream".
            const qsizetype obj = find(file, "obj", at);
            qint64 number = -1;
            qint64 generation = -1;
            if (obj < 0 || obj - at > 32 || !objectNumbersBefore(file, obj, number, generation))
                continue;
            dictionary = parseAt(obj + 3);
        } catch (const std::bad_alloc &) {
            throw;  // no verdict on the file: the check ends
        } catch (const std::exception &) {
            continue;  // not what a reader could take for a section either
        }
        if (!dictionary.isDictionary())
            continue;
        qsizetype streamAt = qsizetype(source->tell());
        while (streamAt < file.size() && isSpace(file[streamAt]))
            ++streamAt;
        if (!file.sliced(streamAt).startsWith("stream"))
            continue;
        const auto [dataStart, dataEnd] = streamData(file, streamAt, directInteger(dictionary, "/Length"));
        qint64 entrySize = 0;
        QPDFObjectHandle widths = dictionary.getKey("/W");
        for (int w = 0; widths.isArray() && w < widths.getArrayNItems(); ++w) {
            QPDFObjectHandle width = widths.getArrayItem(w);
            if (width.isInteger() && width.getIntValue() >= 0 && width.getIntValue() < 100)
                entrySize += width.getIntValue();
        }
        if (!seen.seenData.contains(dataStart)) {
            seen.seenData.insert(dataStart);
            if (!structureStreamBounded(file.sliced(dataStart, dataEnd - dataStart),
                                        filterChainOf(filterNames(dictionary)), entrySize, seen, problem))
                return false;
        }
        const qint64 previous = directInteger(dictionary, "/Prev");
        if (previous >= 0)
            pending.push_back(previous);
    }
    return true;
}

// The object streams qpdf would decode to find objects in them: every
// stream its cross-reference names as holding objects, whatever its /Type
// says, measured from the data qpdf reads (decrypted, in an encrypted file)
// and counted apart from what was measured in the file. What looked like
// one of them there may have been bytes inside another stream.
bool objectStreamsBounded(QPDF &pdf, QString &problem)
{
    std::set<int> streams;
    for (const auto &[og, entry] : pdf.getXRefTable()) {
        if (entry.getType() == 2)
            streams.insert(entry.getObjStreamNumber());
    }
    StructureStreams seen;
    for (const int number : streams) {
        QPDFObjectHandle stream = pdf.getObjectByID(number, 0);
        if (!stream.isStream())
            continue;
        const std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        const QByteArrayView data(reinterpret_cast<const char *>(raw->getBuffer()), qsizetype(raw->getSize()));
        if (!structureStreamBounded(data, filterChainOf(filterNames(stream.getDict())), 0, seen, problem))
            return false;
    }
    return true;
}

} // namespace Leafwork::StructureCheck
