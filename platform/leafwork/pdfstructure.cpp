// qpdf: use its modern smart-pointer interface only.
#define POINTERHOLDER_TRANSITION 4

#include "pdfstructure.h"

#include <QtCore/QFile>
#include <QtCore/QHash>

#include <qpdf/QPDF.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFSystemError.hh>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <limits>
#include <memory>
#include <set>
#include <vector>

namespace Leafwork {
namespace {

// The file as qpdf reads it. qpdf's own file source goes through stdio and
// seeks before nearly every read, which empties stdio's buffer: reading the
// cross-reference table of a paper of a thousand objects took some six
// thousand system calls, nine tenths of the time of the whole check, for
// every PDF opened or imported. This one keeps the last few blocks it read
// and reads a large span (a stream's data) straight into the caller's
// buffer; otherwise it behaves as qpdf's file source does.
class CachedFileSource final : public InputSource
{
public:
    explicit CachedFileSource(const QString &fileName)
        : m_name(QFile::encodeName(fileName).toStdString())
        , m_file(fileName)
    {
    }

    bool open()
    {
        if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return false;
        m_size = m_file.size();
        return true;
    }
    QString errorString() const { return m_file.errorString(); }

    qpdf_offset_t findAndSkipNextEOL() override
    {
        for (;;) {
            const qpdf_offset_t start = m_position;
            std::array<char, 4096> chunk;
            const size_t got = read(chunk.data(), chunk.size());
            if (got == 0)
                return m_position;
            const auto end = chunk.begin() + qsizetype(got);
            const auto eol = std::find_if(chunk.begin(), end, [](char c) { return c == '\r' || c == '\n'; });
            if (eol == end)
                continue;
            const qpdf_offset_t found = start + (eol - chunk.begin());
            m_position = found + 1;
            char c = 0;
            while (read(&c, 1) == 1) {
                if (c != '\r' && c != '\n') {
                    unreadCh(c);
                    break;
                }
            }
            return found;
        }
    }

    std::string const &getName() const override { return m_name; }

    qpdf_offset_t tell() override { return m_position; }

    void seek(qpdf_offset_t offset, int whence) override
    {
        const qpdf_offset_t base = whence == SEEK_CUR ? m_position : whence == SEEK_END ? m_size : 0;
        if ((offset > 0 && base > std::numeric_limits<qpdf_offset_t>::max() - offset) || base + offset < 0)
            throw QPDFSystemError(m_name + ": seek", EINVAL);
        m_position = base + offset;
    }

    void rewind() override { m_position = 0; }

    size_t read(char *buffer, size_t length) override
    {
        last_offset = m_position;
        size_t done = 0;
        while (done < length && m_position < m_size) {
            const qint64 wanted = qint64(std::min<quint64>(length - done, quint64(m_size - m_position)));
            qint64 got = 0;
            if (wanted >= blockSize) {
                got = readAt(m_position, buffer + done, wanted);
            } else {
                const Block &block = blockAt(m_position);
                const qint64 from = m_position - block.start;
                got = std::min<qint64>(wanted, block.length - from);
                if (got > 0)
                    std::copy_n(block.bytes.data() + from, got, buffer + done);
            }
            if (got <= 0)
                break; // the file is shorter than it was when opened
            done += size_t(got);
            m_position += got;
        }
        return done;
    }

    void unreadCh(char) override
    {
        if (m_position > 0)
            --m_position;
    }

private:
    static constexpr qint64 blockSize = 16 * 1024;
    struct Block
    {
        qint64 start = -1;
        qint64 length = 0;
        quint64 used = 0;
        std::array<char, blockSize> bytes;
    };

    qint64 readAt(qint64 position, char *into, qint64 length)
    {
        const qint64 got = m_file.seek(position) ? m_file.read(into, length) : -1;
        if (got < 0)
            throw QPDFExc(qpdf_e_system, m_name, "", position, "read failed: " + m_file.errorString().toStdString());
        return got;
    }

    const Block &blockAt(qint64 position)
    {
        const qint64 start = position - position % blockSize;
        Block *oldest = &m_blocks.front();
        for (Block &block : m_blocks) {
            if (block.start == start) {
                block.used = ++m_uses;
                return block;
            }
            if (block.used < oldest->used)
                oldest = &block;
        }
        oldest->start = -1;
        oldest->length = readAt(start, oldest->bytes.data(), blockSize);
        oldest->start = start;
        oldest->used = ++m_uses;
        return *oldest;
    }

    std::string m_name;
    QFile m_file;
    qint64 m_size = 0;
    qpdf_offset_t m_position = 0;
    quint64 m_uses = 0;
    std::array<Block, 4> m_blocks;
};

using PageIndex = QHash<QPair<int, int>, int>;

QPair<int, int> key(const QPDFObjGen &og)
{
    return {og.getObj(), og.getGen()};
}

// Walks the page tree as PDFium does (a node with /Kids is an inner node,
// any other dictionary a page) and numbers the pages. A node that is its own
// ancestor, or a tree with more leaves or visits than PDFium would ever take,
// makes the document damaged.
bool walkPages(QPDFObjectHandle pages, PageIndex &index, int &pageCount, QString &problem)
{
    struct Level
    {
        QPDFObjectHandle node;
        int nextKid = 0;
    };
    if (!pages.isDictionary())
        return true;  // no pages: PDFium opens it with none
    std::vector<Level> path{{pages, 0}};
    std::set<QPDFObjGen> onPath;
    if (pages.isIndirect())
        onPath.insert(pages.getObjGen());
    qint64 visits = 0;
    while (!path.empty()) {
        Level &level = path.back();
        QPDFObjectHandle kids = level.node.getKey("/Kids");
        if (!kids.isArray() || level.nextKid >= kids.getArrayNItems()) {
            if (level.node.isIndirect())
                onPath.erase(level.node.getObjGen());
            path.pop_back();
            continue;
        }
        QPDFObjectHandle kid = kids.getArrayItem(level.nextKid++);
        if (++visits > kMaxPages) {
            problem = QStringLiteral("the page tree has more nodes than any document could");
            return false;
        }
        if (!kid.isDictionary())
            continue;
        if (kid.hasKey("/Kids")) {
            if (kid.isIndirect() && onPath.count(kid.getObjGen())) {
                problem = QStringLiteral("the page tree holds itself");
                return false;
            }
            if (int(path.size()) >= kMaxPageTreeDepth)
                continue;
            if (kid.isIndirect())
                onPath.insert(kid.getObjGen());
            path.push_back({kid, 0});
            continue;
        }
        if (kid.isIndirect() && !index.contains(key(kid.getObjGen())))
            index.insert(key(kid.getObjGen()), pageCount);
        ++pageCount;
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Reads "<number> <number> <word>" backwards from just before `end` (the
// position of the word). Answers the first number, or -1.
qint64 objectNumberBefore(const QByteArray &bytes, qsizetype end)
{
    qsizetype i = end - 1;
    auto skipSpaces = [&] { while (i >= 0 && isSpace(bytes[i])) --i; };
    auto readNumber = [&]() -> qint64 {
        const qsizetype last = i;
        while (i >= 0 && isDigit(bytes[i]))
            --i;
        if (i == last || last - i > 10)
            return -1;
        return bytes.mid(i + 1, last - i).toLongLong();
    };
    skipSpaces();
    if (readNumber() < 0)
        return -1;
    skipSpaces();
    return readNumber();
}

// One definition of an object as written in the file: its number and the
// bytes from its header to the next definition.
struct Definition
{
    qint64 number;
    QByteArray bytes;
};

// Every "<number> <generation> obj" written at the top level of the file,
// in the file's order. The bytes are shared with `file`, not copied.
QList<Definition> writtenDefinitions(const QByteArray &file)
{
    QList<qsizetype> headers;   // positions of each "obj" keyword
    QList<qint64> numbers;
    for (qsizetype at = file.indexOf("obj"); at >= 0; at = file.indexOf("obj", at + 3)) {
        if (at + 3 < file.size() && !isSpace(file[at + 3]) && file[at + 3] != '<' && file[at + 3] != '[')
            continue;
        if (at > 0 && !isSpace(file[at - 1]))
            continue;  // "endobj"
        const qint64 number = objectNumberBefore(file, at);
        if (number < 0)
            continue;
        headers.append(at);
        numbers.append(number);
    }
    QList<Definition> definitions;
    definitions.reserve(headers.size());
    for (qsizetype h = 0; h < headers.size(); ++h) {
        const qsizetype end = h + 1 < headers.size() ? headers[h + 1] : file.size();
        definitions.append({numbers[h], QByteArray::fromRawData(file.constData() + headers[h], end - headers[h])});
    }
    return definitions;
}

// A damaged file, one whose cross-reference table had to be rebuilt, can
// define an object more than once, and which definition wins is up to each
// reader's repair: qpdf may keep a sound one where PDFium keeps one whose
// /Kids lead back to itself. For such files every /Kids array written
// anywhere in the file counts, and a loop through any of them refuses it.
bool writtenPageTreeLoops(const QList<Definition> &definitions)
{
    // Object number -> numbers its /Kids arrays name, over every definition.
    QHash<qint64, QList<qint64>> kids;
    for (const Definition &definition : definitions) {
        const QByteArray &bytes = definition.bytes;
        const qsizetype end = bytes.size();
        // The objects an array opened at `open` refers to, up to its end.
        const auto addArrayReferences = [&](qsizetype open) {
            const qsizetype close = bytes.indexOf(']', open);
            const qsizetype stop = close < 0 ? end : close;
            for (qsizetype r = bytes.indexOf('R', open); r >= 0 && r < stop; r = bytes.indexOf('R', r + 1)) {
                const qint64 target = objectNumberBefore(bytes, r);
                if (target >= 0)
                    kids[definition.number].append(target);
            }
        };
        // An array written as an object of its own may be some node's /Kids.
        qsizetype body = bytes.startsWith("obj") ? 3 : 0;
        while (body < end && isSpace(bytes[body]))
            ++body;
        if (body < end && bytes[body] == '[') {
            addArrayReferences(body);
            continue;
        }
        for (qsizetype at = bytes.indexOf("/Kids"); at >= 0; at = bytes.indexOf("/Kids", at + 5)) {
            qsizetype i = at + 5;
            while (i < end && isSpace(bytes[i]))
                ++i;
            if (i < end && isDigit(bytes[i])) {
                // "/Kids 12 0 R": the array is object 12.
                qsizetype r = i;
                while (r < end && (isDigit(bytes[r]) || isSpace(bytes[r])))
                    ++r;
                if (r < end && bytes[r] == 'R') {
                    const qint64 target = objectNumberBefore(bytes, r);
                    if (target >= 0)
                        kids[definition.number].append(target);
                }
                continue;
            }
            if (i < end && bytes[i] == '[')
                addArrayReferences(i);
        }
    }
    // Depth-first search for a node met again while it is still on the path.
    enum class Mark { OnPath, Done };
    QHash<qint64, Mark> marks;
    for (auto start = kids.cbegin(); start != kids.cend(); ++start) {
        if (marks.contains(start.key()))
            continue;
        struct Frame { qint64 node; qsizetype next; };
        std::vector<Frame> path{{start.key(), 0}};
        marks.insert(start.key(), Mark::OnPath);
        while (!path.empty()) {
            Frame &frame = path.back();
            const QList<qint64> &children = kids[frame.node];
            if (frame.next >= children.size()) {
                marks.insert(frame.node, Mark::Done);
                path.pop_back();
                continue;
            }
            const qint64 child = children[frame.next++];
            const auto mark = marks.constFind(child);
            if (mark != marks.cend()) {
                if (*mark == Mark::OnPath)
                    return true;
                continue;
            }
            marks.insert(child, Mark::OnPath);
            path.push_back({child, 0});
        }
    }
    return false;
}

// The value of a direct integer entry of a dictionary written as text, or -1.
qint64 integerEntry(const QByteArray &dictionary, const char *key)
{
    const qsizetype at = dictionary.indexOf(key);
    if (at < 0)
        return -1;
    qsizetype i = at + qsizetype(qstrlen(key));
    while (i < dictionary.size() && isSpace(dictionary[i]))
        ++i;
    const qsizetype start = i;
    while (i < dictionary.size() && isDigit(dictionary[i]))
        ++i;
    if (i == start || i - start > 10)
        return -1;
    // "5 0 R" names another object: not a value we can take from here.
    qsizetype j = i;
    while (j < dictionary.size() && isSpace(dictionary[j]))
        ++j;
    if (j < dictionary.size() && isDigit(dictionary[j]))
        return -1;
    return dictionary.mid(start, i - start).toLongLong();
}

// Inflates a zlib stream into at most `budget` bytes. A stream cut short
// gives what it has, as PDF readers take it; false when the data is not
// zlib at all or would grow past the budget.
bool inflateInto(QByteArrayView data, qint64 &budget, QByteArray &out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(std::min<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
    char chunk[16384];
    bool ok = true;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        if (produced > budget) {
            ok = false;
            break;
        }
        budget -= produced;
        out.append(chunk, produced);
        if (result == Z_STREAM_END)
            break;
        if (result == Z_OK)
            continue;
        // The data ended early or went bad: what came out of it stands.
        ok = !out.isEmpty();
        break;
    }
    inflateEnd(&stream);
    return ok;
}

// The objects that the file's object streams hold, as definitions of their
// own. Only what PDFium could read matters here: streams unfiltered or
// deflated. False, with the reason, for an object stream that cannot be
// read (another filter, a predictor, data that is not zlib, or more
// inflated bytes than a sane file holds): its objects cannot be checked.
bool compressedDefinitions(const QList<Definition> &written, QList<Definition> &out, QString &problem)
{
    qint64 budget = kMaxInflatedObjectStreams;
    for (const Definition &definition : written) {
        const QByteArray &bytes = definition.bytes;
        const qsizetype streamAt = bytes.indexOf("stream");
        if (streamAt < 0)
            continue;
        const QByteArray dictionary = QByteArray::fromRawData(bytes.constData(), streamAt);
        if (!dictionary.contains("/ObjStm"))
            continue;
        qsizetype dataStart = streamAt + 6;
        if (dataStart < bytes.size() && bytes[dataStart] == '\r')
            ++dataStart;
        if (dataStart < bytes.size() && bytes[dataStart] == '\n')
            ++dataStart;
        qsizetype dataEnd = bytes.indexOf("endstream", dataStart);
        if (dataEnd < 0)
            dataEnd = bytes.size();
        const QByteArrayView data(bytes.constData() + dataStart, dataEnd - dataStart);

        const qsizetype filterAt = dictionary.indexOf("/Filter");
        const bool deflated = filterAt >= 0;
        if (deflated) {
            qsizetype i = filterAt + 7;
            while (i < dictionary.size() && isSpace(dictionary[i]))
                ++i;
            const bool array = i < dictionary.size() && dictionary[i] == '[';
            QList<QByteArray> names;
            for (qsizetype j = array ? i + 1 : i; j < dictionary.size();) {
                while (j < dictionary.size() && isSpace(dictionary[j]))
                    ++j;
                if (j >= dictionary.size() || dictionary[j] != '/')
                    break;
                qsizetype k = j + 1;
                while (k < dictionary.size() && !isSpace(dictionary[k]) && !QByteArrayView("/[]<>()").contains(dictionary[k]))
                    ++k;
                names.append(dictionary.mid(j, k - j));
                j = k;
                if (!array)
                    break;
            }
            const bool flate = names.size() == 1 && (names.first() == "/FlateDecode" || names.first() == "/Fl");
            if (!flate || integerEntry(dictionary, "/Predictor") > 1) {
                problem = QStringLiteral("an object stream is written in a way that cannot be checked");
                return false;
            }
        }
        QByteArray decoded;
        if (deflated) {
            if (!inflateInto(data, budget, decoded)) {
                problem = QStringLiteral("an object stream cannot be inflated within bounds");
                return false;
            }
        } else {
            if (data.size() > budget) {
                problem = QStringLiteral("the object streams hold more than any document could");
                return false;
            }
            budget -= data.size();
            decoded = data.toByteArray();
        }

        const qint64 count = integerEntry(dictionary, "/N");
        const qint64 first = integerEntry(dictionary, "/First");
        if (count < 0 || first < 0 || first > decoded.size()) {
            problem = QStringLiteral("an object stream does not say where its objects are");
            return false;
        }
        // The header: pairs of object number and offset from /First.
        QList<std::pair<qint64, qint64>> entries;
        qsizetype i = 0;
        auto readNumber = [&]() -> qint64 {
            while (i < first && isSpace(decoded[i]))
                ++i;
            const qsizetype start = i;
            while (i < first && isDigit(decoded[i]))
                ++i;
            return i == start || i - start > 10 ? -1 : decoded.mid(start, i - start).toLongLong();
        };
        for (qint64 n = 0; n < count; ++n) {
            const qint64 number = readNumber();
            const qint64 offset = readNumber();
            if (number < 0 || offset < 0)
                break;
            entries.append({number, offset});
        }
        for (qsizetype e = 0; e < entries.size(); ++e) {
            const qint64 start = first + entries[e].second;
            const qint64 end = e + 1 < entries.size() ? first + entries[e + 1].second : decoded.size();
            if (start < first || start > decoded.size() || end < start)
                continue;
            out.append({entries[e].first, decoded.mid(start, std::min<qint64>(end, decoded.size()) - start)});
        }
    }
    return true;
}

// Whether a file whose structure was repaired, by qpdf or by PDFium, is
// safe to hand to PDFium: no definition of the page tree, written plainly
// or in an object stream, may hold itself.
bool writtenStructureSafe(const QByteArray &file, QString &problem)
{
    QList<Definition> definitions = writtenDefinitions(file);
    QList<Definition> compressed;
    if (!compressedDefinitions(definitions, compressed, problem))
        return false;
    definitions += compressed;
    if (writtenPageTreeLoops(definitions)) {
        problem = QStringLiteral("the repaired file has a definition of its page tree that holds itself");
        return false;
    }
    return true;
}

// A file qpdf could not make out: its cross-reference table or stream is
// damaged past qpdf's repair. PDFium repairs more (it finds the objects of
// a cross-reference stream whose offsets went wrong, as mutool does), so
// such a file goes to PDFium unless it is no PDF at all or its page tree,
// as written, holds itself. It has no outline: only qpdf's reading gives
// one that is safe to follow.
DocumentStructure repairableStructure(const QString &fileName, const QString &qpdfProblem)
{
    DocumentStructure out;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = file.errorString();
        return out;
    }
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    const QByteArray bytes = mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size)
                                    : file.readAll();
    // PDFium looks for the header in the first kilobyte, and so do we.
    const qsizetype header = bytes.indexOf("%PDF-");
    if (header < 0 || header > 1024 - 5) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        out.problem = QStringLiteral("not a PDF file (%1)").arg(qpdfProblem);
        return out;
    }
    QString problem;
    if (!writtenStructureSafe(bytes, problem)) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        out.problem = problem;
        return out;
    }
    out.problem = QStringLiteral("left to the PDF library's repair: %1").arg(qpdfProblem);
    return out;
}

// A named destination: /Dests of the catalogue for a name, its /Names tree
// for a string. A dictionary found there holds the destination under /D.
QPDFObjectHandle resolveNamed(QPDF &pdf, QPDFObjectHandle dest)
{
    QPDFObjectHandle found;
    if (dest.isName()) {
        QPDFObjectHandle dests = pdf.getRoot().getKey("/Dests");
        if (dests.isDictionary())
            found = dests.getKey(dest.getName());
    } else if (dest.isString()) {
        QPDFObjectHandle names = pdf.getRoot().getKey("/Names");
        if (names.isDictionary()) {
            QPDFObjectHandle tree = names.getKey("/Dests");
            if (tree.isDictionary()) {
                QPDFNameTreeObjectHelper helper(tree, pdf, false);
                helper.findObject(dest.getUTF8Value(), found);
            }
        }
    } else {
        return dest;
    }
    if (found.isDictionary())
        found = found.getKey("/D");
    return found;
}

std::optional<double> numberAt(QPDFObjectHandle array, int i)
{
    if (i >= array.getArrayNItems())
        return std::nullopt;
    QPDFObjectHandle item = array.getArrayItem(i);
    if (!item.isNumber())
        return std::nullopt;
    return item.getNumericValue();
}

void readDestination(QPDF &pdf, QPDFObjectHandle item, const PageIndex &pages, int pageCount, OutlineEntry &entry)
{
    QPDFObjectHandle dest = item.getKey("/Dest");
    if (dest.isNull()) {
        QPDFObjectHandle action = item.getKey("/A");
        if (action.isDictionary()) {
            QPDFObjectHandle kind = action.getKey("/S");
            if (kind.isName() && kind.getName() == "/GoTo")
                dest = action.getKey("/D");
        }
    }
    dest = resolveNamed(pdf, dest);
    if (!dest.isArray() || dest.getArrayNItems() < 1)
        return;
    QPDFObjectHandle target = dest.getArrayItem(0);
    int page = -1;
    if (target.isIndirect())
        page = pages.value(key(target.getObjGen()), -1);
    else if (target.isInteger())
        page = target.getIntValueAsInt();
    entry.page = page >= 0 && page < pageCount ? page : -1;
    if (dest.getArrayNItems() >= 2) {
        QPDFObjectHandle mode = dest.getArrayItem(1);
        if (mode.isName() && mode.getName() == "/XYZ") {
            entry.left = numberAt(dest, 2);
            entry.top = numberAt(dest, 3);
            entry.zoom = numberAt(dest, 4);
        }
    }
}

// The outline, breadth first over sibling chains. An entry met a second time
// (a /Next or /First leading back) ends the chain it was met in.
void readOutline(QPDF &pdf, const PageIndex &pages, int pageCount, DocumentStructure &out)
{
    QPDFObjectHandle outlines = pdf.getRoot().getKey("/Outlines");
    if (!outlines.isDictionary())
        return;
    struct Chain
    {
        QPDFObjectHandle first;
        int parent;
        int level;
    };
    std::vector<Chain> chains{{outlines.getKey("/First"), -1, 0}};
    std::set<QPDFObjGen> seen;
    if (outlines.isIndirect())
        seen.insert(outlines.getObjGen());
    for (size_t c = 0; c < chains.size(); ++c) {
        const Chain chain = chains[c];
        for (QPDFObjectHandle item = chain.first; item.isDictionary(); item = item.getKey("/Next")) {
            if (out.outline.size() >= kMaxOutlineEntries)
                return;
            if (item.isIndirect() && !seen.insert(item.getObjGen()).second)
                break;
            OutlineEntry entry;
            entry.parent = chain.parent;
            entry.level = chain.level;
            QPDFObjectHandle title = item.getKey("/Title");
            if (title.isString())
                entry.title = QString::fromStdString(title.getUTF8Value());
            readDestination(pdf, item, pages, pageCount, entry);
            const int at = int(out.outline.size());
            out.outline.append(entry);
            if (chain.parent < 0)
                out.topLevel.append(at);
            else
                out.outline[chain.parent].children.append(at);
            if (chain.level + 1 < kMaxOutlineDepth)
                chains.push_back({item.getKey("/First"), at, chain.level + 1});
        }
    }
}

} // namespace

DocumentStructure readDocumentStructure(const QString &fileName)
{
    DocumentStructure out;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        auto source = std::make_shared<CachedFileSource>(fileName);
        if (!source->open()) {
            out.verdict = DocumentStructure::Verdict::Unopened;
            out.problem = source->errorString();
            return out;
        }
        pdf.processInputSource(source);
    } catch (const QPDFSystemError &e) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = QString::fromStdString(e.what());
        return out;
    } catch (const QPDFExc &e) {
        // A file that cannot be opened or is locked is PDFium's to report.
        const qpdf_error_code_e code = e.getErrorCode();
        if (code == qpdf_e_password || code == qpdf_e_system) {
            out.verdict = DocumentStructure::Verdict::Unopened;
            out.problem = QString::fromStdString(e.what());
            return out;
        }
        return repairableStructure(fileName, QString::fromStdString(e.what()));
    } catch (const std::exception &e) {
        return repairableStructure(fileName, QString::fromStdString(e.what()));
    }

    PageIndex pages;
    try {
        QPDFObjectHandle root = pdf.getRoot();
        if (!walkPages(root.getKey("/Pages"), pages, out.pageCount, out.problem)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
    } catch (const std::exception &e) {
        return repairableStructure(fileName, QString::fromStdString(e.what()));
    }
    if (pdf.anyWarnings()) {
        QFile file(fileName);
        QString problem;
        if (file.open(QIODevice::ReadOnly) && !writtenStructureSafe(file.readAll(), problem)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            out.problem = problem;
            return out;
        }
    }

    // An outline that cannot be read leaves the document without one.
    try {
        readOutline(pdf, pages, out.pageCount, out);
    } catch (const std::exception &) {
        out.outline.clear();
        out.topLevel.clear();
    }
    return out;
}

} // namespace Leafwork
