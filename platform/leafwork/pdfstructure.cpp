// qpdf: use its modern smart-pointer interface only.
#define POINTERHOLDER_TRANSITION 4

#include "pdfstructure.h"

#include <QtCore/QFile>
#include <QtCore/QHash>
#include <QtCore/QScopeGuard>
#include <QtCore/QSet>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/InputSource.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>
#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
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

// The keys a page takes from the nearest node above it that has them.
const char *const inheritableKeys[] = {"/Resources", "/MediaBox", "/CropBox", "/Rotate"};

// Walks the page tree as PDFium does (a node with /Kids is an inner node,
// any other dictionary a page) and numbers the pages. A kid that is its own
// ancestor is left out with what lies below it, as other readers leave it,
// so the pages that can be reached are read; a tree that reaches none of
// them that way, one deeper than PDFium walks (it would walk on without
// end), or one with more leaves or visits than PDFium would ever take makes
// the document damaged.
bool walkPages(QPDFObjectHandle pages, PageIndex &index, int &pageCount, QString &problem, PageTreeWalk &walk)
{
    struct Level
    {
        QPDFObjectHandle node;
        int nextKid = 0;
        // What a page below inherits, by inheritableKeys: the nearest
        // node's value, null where none above has it (gathered only when
        // the walk is asked to).
        std::array<QPDFObjectHandle, std::size(inheritableKeys)> inherits{};
    };
    if (!pages.isDictionary())
        return true;  // no pages: PDFium opens it with none
    const auto levelOf = [&walk](QPDFObjectHandle node, const Level *parent) {
        Level level{node, 0, {}};
        if (walk.gatherInherited) {
            for (size_t k = 0; k < std::size(inheritableKeys); ++k)
                level.inherits[k] = node.hasKey(inheritableKeys[k]) ? node.getKey(inheritableKeys[k])
                                    : parent ? parent->inherits[k] : QPDFObjectHandle();
        }
        return level;
    };
    std::vector<Level> path{levelOf(pages, nullptr)};
    std::set<QPDFObjGen> onPath;
    if (pages.isIndirect())
        onPath.insert(pages.getObjGen());
    qint64 visits = 0;
    // What a page lacks and inherits, from the nearest node above it.
    const auto inheritedBy = [](QPDFObjectHandle page, const Level &parent) {
        QPDFObjectHandle inherited = QPDFObjectHandle::newDictionary();
        for (size_t k = 0; k < std::size(inheritableKeys); ++k) {
            if (!page.hasKey(inheritableKeys[k]) && parent.inherits[k].isInitialized())
                inherited.replaceKey(inheritableKeys[k], parent.inherits[k]);
        }
        return inherited;
    };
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
                walk.loops = true;
                continue;
            }
            if (int(path.size()) >= kMaxPageTreeDepth) {
                problem = QStringLiteral("the page tree is deeper than any document's");
                return false;
            }
            if (kid.isIndirect())
                onPath.insert(kid.getObjGen());
            path.push_back(levelOf(kid, &path.back()));
            continue;
        }
        if (kid.isIndirect() && !index.contains(key(kid.getObjGen())))
            index.insert(key(kid.getObjGen()), pageCount);
        if (walk.gatherInherited)
            walk.pages.push_back({kid, inheritedBy(kid, path.back())});
        ++pageCount;
    }
    if (walk.loops && pageCount == 0) {
        problem = QStringLiteral("the page tree holds itself");
        return false;
    }
    return true;
}

// The document with its page tree laid out anew as one node over the pages
// the walk reached, each carrying what it inherited: what PDFium is given in
// place of a tree that leads back into itself, on which it would count pages
// that cannot be reached, or walk without end. Empty when it cannot be
// written, or would be larger than the file may be held in memory.
QByteArray withReachablePagesOnly(QPDF &pdf, PageTreeWalk &walk, qint64 fileSize)
{
    if (fileSize > kMaxRepairedCopy)
        return {};
    for (PageTreeWalk::Reached &reached : walk.pages) {
        if (reached.inherited.isDictionary()) {
            for (const std::string &key : reached.inherited.getKeys()) {
                if (!reached.page.hasKey(key))
                    reached.page.replaceKey(key, reached.inherited.getKey(key));
            }
        }
    }
    QPDFObjectHandle kids = QPDFObjectHandle::newArray();
    QPDFObjectHandle root = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
    for (PageTreeWalk::Reached &reached : walk.pages) {
        kids.appendItem(reached.page);
        reached.page.replaceKey("/Parent", root);
    }
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Pages"));
    root.replaceKey("/Kids", kids);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(qint64(walk.pages.size())));
    pdf.getRoot().replaceKey("/Pages", root);
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    // The streams as they are: nothing is decoded or compressed again.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.setCompressStreams(false);
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    const std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
    if (!buffer || qint64(buffer->getSize()) > 2 * kMaxRepairedCopy)
        return {};
    return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// Where `needle` next stands in `bytes` at or after `from`, or -1. One of
// its bytes (a capital, rare in a PDF's text, else its last) is looked for
// with memchr, which goes many bytes at a time: Qt's search, and glibc's
// memmem for short words, took half the time of opening a paper of a
// megabyte.
qsizetype find(QByteArrayView bytes, QByteArrayView needle, qsizetype from = 0)
{
    qsizetype anchor = needle.size() - 1;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (needle[i] >= 'A' && needle[i] <= 'Z') {
            anchor = i;
            break;
        }
    }
    const qsizetype last = bytes.size() - needle.size();  // the last place it may start
    for (qsizetype at = std::max<qsizetype>(from, 0); at <= last;) {
        const void *hit = std::memchr(bytes.data() + at + anchor, needle[anchor], size_t(last - at + 1));
        if (!hit)
            return -1;
        at = qsizetype(static_cast<const char *>(hit) - bytes.data()) - anchor;
        if (std::memcmp(bytes.data() + at, needle.data(), size_t(needle.size())) == 0)
            return at;
        ++at;
    }
    return -1;
}

// Where `needle` last stands in `bytes`, or -1. (Qt 6.4's lastIndexOf reads
// before the start of a view shorter than what it looks for.)
qsizetype findLast(QByteArrayView bytes, QByteArrayView needle)
{
    for (qsizetype end = bytes.size() - needle.size() + 1; end > 0;) {
        const void *hit = memrchr(bytes.data(), needle[0], size_t(end));
        if (!hit)
            return -1;
        const qsizetype at = qsizetype(static_cast<const char *>(hit) - bytes.data());
        if (std::memcmp(bytes.data() + at, needle.data(), size_t(needle.size())) == 0)
            return at;
        end = at;
    }
    return -1;
}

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

StreamData streamData(QByteArrayView bytes, qsizetype streamAt, qint64 length = -1)
{
    qsizetype start = streamAt + 6;
    if (start < bytes.size() && bytes[start] == '\r')
        ++start;
    if (start < bytes.size() && bytes[start] == '\n')
        ++start;
    qsizetype end = find(bytes, "endstream", start);
    if (end < 0)
        end = bytes.size();
    if (length > 0 && length <= bytes.size() - start)
        end = std::max<qsizetype>(end, start + length);
    return {start, end};
}

// Reads "<number> <number> <word>" backwards from just before `end` (the
// position of the word): false when they are not there.
bool objectNumbersBefore(QByteArrayView bytes, qsizetype end, qint64 &number, qint64 &generation)
{
    qsizetype i = end - 1;
    auto skipSpaces = [&] { while (i >= 0 && isSpace(bytes[i])) --i; };
    auto readNumber = [&]() -> qint64 {
        const qsizetype last = i;
        while (i >= 0 && isDigit(bytes[i]))
            --i;
        if (i == last || last - i > 10)
            return -1;
        return bytes.sliced(i + 1, last - i).toLongLong();
    };
    skipSpaces();
    generation = readNumber();
    if (generation < 0)
        return false;
    skipSpaces();
    number = readNumber();
    return number >= 0;
}

// The first of "<number> <number> <word>" before `end`, or -1.
qint64 objectNumberBefore(QByteArrayView bytes, qsizetype end)
{
    qint64 number = -1;
    qint64 generation = -1;
    return objectNumbersBefore(bytes, end, number, generation) ? number : -1;
}

// A definition of an object as written: its number and its bytes, a view
// into the file or into an inflated object stream (never a copy).
using DefinitionVisitor = std::function<bool(qint64 number, QByteArrayView bytes)>;

// Hands every "<number> <generation> obj" written at the top level of the
// file to `visit`, in the file's order, with the bytes from its header to
// the next one. False as soon as `visit` answers false.
bool forEachWrittenDefinition(QByteArrayView file, const DefinitionVisitor &visit)
{
    qsizetype previous = -1;   // position of the last "obj" keyword
    qint64 previousNumber = -1;
    for (qsizetype at = find(file, "obj"); at >= 0; at = find(file, "obj", at + 3)) {
        if (at + 3 < file.size() && !isSpace(file[at + 3]) && file[at + 3] != '<' && file[at + 3] != '[')
            continue;
        if (at > 0 && !isSpace(file[at - 1]))
            continue;  // "endobj"
        const qint64 number = objectNumberBefore(file, at);
        if (number < 0)
            continue;
        if (previous >= 0 && !visit(previousNumber, file.sliced(previous, at - previous)))
            return false;
        previous = at;
        previousNumber = number;
    }
    return previous < 0 || visit(previousNumber, file.sliced(previous));
}

// What the check of one file's written structure holds and has read: the
// object stream it is reading (inflated) and the page tree's references
// together stay within kMaxStructureMemory, the object streams read within
// kMaxInflatedObjectStreams, and the definitions within
// kMaxObjectDefinitions.
struct StructureBudget
{
    qint64 streamHeld = 0;          // bytes of the object stream being read
    qint64 referencesHeld = 0;      // bytes reserved for the page tree's references
    qint64 streamsRead = 0;         // bytes of object streams read so far
    qint64 definitions = 0;

    qint64 available() const { return kMaxStructureMemory - streamHeld - referencesHeld; }
};

// A damaged file, one whose cross-reference table had to be rebuilt, can
// define an object more than once, and which definition wins is up to each
// reader's repair: qpdf may keep a sound one where PDFium keeps one whose
// /Kids lead back to itself. For such files every /Kids array written
// anywhere in the file counts, and a loop through any of them refuses it.
// The references are kept as (node, kid) pairs, sorted once all are in.
class WrittenPageTree
{
public:
    explicit WrittenPageTree(StructureBudget &budget) : m_budget(budget) {}

    // Adds what one definition's /Kids arrays refer to. Linear in its bytes:
    // an array is read up to its end once, however many /Kids it holds.
    bool add(qint64 number, QByteArrayView bytes, QString &problem);
    // Whether some node of the written page tree is its own descendant.
    bool loops();

private:
    bool addReference(qint64 node, qint64 kid, QString &problem);
    // The references of the array opened at `open`, up to its end: answers
    // where the array ends (the end of `bytes` when it does not).
    qsizetype addArray(qint64 node, QByteArrayView bytes, qsizetype open, QString &problem, bool &ok);

    StructureBudget &m_budget;
    std::vector<std::pair<qint64, qint64>> m_references;
};

bool WrittenPageTree::addReference(qint64 node, qint64 kid, QString &problem)
{
    if (m_references.size() == m_references.capacity()) {
        // Grown by hand, so that what it holds is what the budget counts.
        const size_t grown = std::max<size_t>(1024, m_references.capacity() * 2);
        const qint64 bytes = qint64(grown * sizeof(decltype(m_references)::value_type));
        if (bytes - m_budget.referencesHeld > m_budget.available()) {
            problem = QStringLiteral("the page tree is written with more references than any document could");
            return false;
        }
        m_references.reserve(grown);
        m_budget.referencesHeld = bytes;
    }
    m_references.emplace_back(node, kid);
    return true;
}

qsizetype WrittenPageTree::addArray(qint64 node, QByteArrayView bytes, qsizetype open, QString &problem, bool &ok)
{
    const qsizetype close = bytes.indexOf(']', open);
    const QByteArrayView array = bytes.first(close < 0 ? bytes.size() : close);
    for (qsizetype r = array.indexOf('R', open); ok && r >= 0; r = array.indexOf('R', r + 1)) {
        const qint64 target = objectNumberBefore(bytes, r);
        if (target >= 0)
            ok = addReference(node, target, problem);
    }
    return array.size();
}

bool WrittenPageTree::add(qint64 number, QByteArrayView bytes, QString &problem)
{
    const qsizetype end = bytes.size();
    bool ok = true;
    // An array written as an object of its own may be some node's /Kids.
    qsizetype body = bytes.startsWith("obj") ? 3 : 0;
    while (body < end && isSpace(bytes[body]))
        ++body;
    if (body < end && bytes[body] == '[') {
        addArray(number, bytes, body, problem, ok);
        return ok;
    }
    for (qsizetype at = find(bytes, "/Kids"); ok && at >= 0; at = find(bytes, "/Kids", at)) {
        qsizetype i = at + 5;
        while (i < end && isSpace(bytes[i]))
            ++i;
        at = i;
        if (i < end && isDigit(bytes[i])) {
            // "/Kids 12 0 R": the array is object 12.
            qsizetype r = i;
            while (r < end && (isDigit(bytes[r]) || isSpace(bytes[r])))
                ++r;
            if (r < end && bytes[r] == 'R') {
                const qint64 target = objectNumberBefore(bytes, r);
                if (target >= 0)
                    ok = addReference(number, target, problem);
            }
            at = r;
        } else if (i < end && bytes[i] == '[') {
            at = addArray(number, bytes, i, problem, ok);
        }
    }
    return ok;
}

bool WrittenPageTree::loops()
{
    std::sort(m_references.begin(), m_references.end());
    m_references.erase(std::unique(m_references.begin(), m_references.end()), m_references.end());
    // The nodes that have kids, in order, and where each one's kids start.
    std::vector<qint64> nodes;
    std::vector<size_t> firstKid;
    for (size_t e = 0; e < m_references.size(); ++e) {
        if (nodes.empty() || nodes.back() != m_references[e].first) {
            nodes.push_back(m_references[e].first);
            firstKid.push_back(e);
        }
    }
    firstKid.push_back(m_references.size());
    const auto indexOf = [&](qint64 node) -> qsizetype {
        const auto found = std::lower_bound(nodes.begin(), nodes.end(), node);
        return found != nodes.end() && *found == node ? found - nodes.begin() : -1;
    };
    // Depth-first search for a node met again while it is still on the path.
    enum Mark : unsigned char { Unseen, OnPath, Done };
    std::vector<unsigned char> marks(nodes.size(), Unseen);
    struct Frame { size_t node; size_t next; };
    std::vector<Frame> path;
    for (size_t start = 0; start < nodes.size(); ++start) {
        if (marks[start] != Unseen)
            continue;
        path.push_back({start, firstKid[start]});
        marks[start] = OnPath;
        while (!path.empty()) {
            Frame &frame = path.back();
            if (frame.next >= firstKid[frame.node + 1]) {
                marks[frame.node] = Done;
                path.pop_back();
                continue;
            }
            const qsizetype kid = indexOf(m_references[frame.next++].second);
            if (kid < 0 || marks[kid] == Done)
                continue;  // a leaf, or a subtree already found sound
            if (marks[kid] == OnPath)
                return true;
            marks[kid] = OnPath;
            path.push_back({size_t(kid), firstKid[kid]});
        }
    }
    return false;
}

// The value of a direct integer entry of a dictionary written as text, or -1.
qint64 integerEntry(QByteArrayView dictionary, const char *key)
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
    return dictionary.sliced(start, i - start).toLongLong();
}

enum class Inflated { Whole, TooLarge, NotZlib };

// Inflates a zlib stream into at most `limit` bytes. A stream cut short
// gives what it has, as PDF readers take it.
Inflated inflateInto(QByteArrayView data, qint64 limit, QByteArray &out)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Inflated::NotZlib;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = uInt(std::min<qsizetype>(data.size(), std::numeric_limits<uInt>::max()));
    char chunk[16384];
    Inflated answer = Inflated::Whole;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk);
        stream.avail_out = sizeof chunk;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof chunk - stream.avail_out);
        if (produced > limit - out.size()) {
            answer = Inflated::TooLarge;
            break;
        }
        out.append(chunk, produced);
        if (result == Z_STREAM_END)
            break;
        if (result == Z_OK)
            continue;
        // The data ended early or went bad: what came out of it stands.
        if (out.isEmpty())
            answer = Inflated::NotZlib;
        break;
    }
    inflateEnd(&stream);
    return answer;
}

// The filters a stream dictionary written as text names after /Filter, one
// or an array of them, in order; at most kMaxFilters + 1 are read.
constexpr int kMaxFilters = 8;

QList<QByteArrayView> filterNames(QByteArrayView dictionary)
{
    QList<QByteArrayView> names;
    const qsizetype filterAt = dictionary.indexOf("/Filter");
    if (filterAt < 0)
        return names;
    qsizetype i = filterAt + 7;
    while (i < dictionary.size() && isSpace(dictionary[i]))
        ++i;
    const bool array = i < dictionary.size() && dictionary[i] == '[';
    for (qsizetype j = array ? i + 1 : i; j < dictionary.size() && names.size() <= kMaxFilters;) {
        while (j < dictionary.size() && isSpace(dictionary[j]))
            ++j;
        if (j >= dictionary.size() || dictionary[j] != '/')
            break;
        qsizetype k = j + 1;
        while (k < dictionary.size() && !isSpace(dictionary[k]) && !QByteArrayView("/[]<>()").contains(dictionary[k]))
            ++k;
        names.append(dictionary.sliced(j, k - j));
        j = k;
        if (!array)
            break;
    }
    return names;
}

bool isDeflate(QByteArrayView name)
{
    return name == "/FlateDecode" || name == "/Fl";
}

// Whether an object stream's dictionary names exactly one filter, Flate,
// without a predictor: the only encoding besides none that is checked.
bool plainFlate(QByteArrayView dictionary)
{
    const QList<QByteArrayView> names = filterNames(dictionary);
    return names.size() == 1 && isDeflate(names.first()) && integerEntry(dictionary, "/Predictor") <= 1;
}

// What a stream's filters may make of its bytes: the deflate layers, which
// are inflated here to learn their size, and the most the other filters
// could grow the data by.
struct FilterChain
{
    int deflateLayers = 0;
    qint64 growth = 1;
    bool tooLong = false;    // more filters than any writer uses
};

constexpr qint64 kDeflateGrowth = 1032;       // deflate packs at most 1032 bytes into one
constexpr qint64 kSaturated = qint64(1) << 62;

qint64 saturatedProduct(qint64 a, qint64 b)
{
    return b != 0 && a > kSaturated / b ? kSaturated : a * b;
}

FilterChain filterChainOf(const QList<QByteArrayView> &names)
{
    FilterChain chain;
    chain.tooLong = names.size() > kMaxFilters;
    for (const QByteArrayView name : names) {
        if (isDeflate(name))
            ++chain.deflateLayers;
        else if (name == "/LZWDecode" || name == "/LZW")
            chain.growth = saturatedProduct(chain.growth, 4096);   // a code of 9 bits or more, a string of 4096 bytes
        else if (name == "/RunLengthDecode" || name == "/RL")
            chain.growth = saturatedProduct(chain.growth, 64);     // two bytes, 128 out
        else if (name == "/ASCII85Decode" || name == "/A85")
            chain.growth = saturatedProduct(chain.growth, 4);      // "z", four zero bytes
    }
    return chain;
}

qint64 largestDecodedSize(qint64 raw, const FilterChain &chain)
{
    qint64 size = saturatedProduct(raw, chain.growth);
    for (int i = 0; i < chain.deflateLayers; ++i)
        size = saturatedProduct(size, kDeflateGrowth);
    return size;
}

// The size of `data` inflated `layers` times over (one at least), each layer
// feeding the next, nothing kept: nullopt once it would pass `limit`. A
// layer whose data ends early or goes bad gives what came out of it, as
// readers take it.
std::optional<qint64> inflatedSize(QByteArrayView data, int layers, qint64 limit)
{
    struct Layer
    {
        z_stream stream{};
        bool done = false;
        std::vector<char> out = std::vector<char>(16384);
    };
    std::vector<Layer> chain(size_t(std::max(layers, 1)));
    for (Layer &layer : chain) {
        if (inflateInit(&layer.stream) != Z_OK)
            layer.done = true;
    }
    qint64 total = 0;
    // Every layer's output counts against time, not only the last one's.
    qint64 work = 0;
    const qint64 workLimit = saturatedProduct(std::max<qint64>(limit, 1), 4);
    bool over = false;
    const std::function<void(size_t, const char *, qsizetype)> feed = [&](size_t level, const char *in, qsizetype size) {
        if (over)
            return;
        if (level == chain.size()) {
            total += size;
            over = total > limit;
            return;
        }
        Layer &layer = chain[level];
        if (layer.done)
            return;
        layer.stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in));
        layer.stream.avail_in = uInt(size);
        for (;;) {
            layer.stream.next_out = reinterpret_cast<Bytef *>(layer.out.data());
            layer.stream.avail_out = uInt(layer.out.size());
            const int result = inflate(&layer.stream, Z_NO_FLUSH);
            const qsizetype produced = qsizetype(layer.out.size() - layer.stream.avail_out);
            work += produced;
            if (work > workLimit) {
                over = true;
                return;
            }
            feed(level + 1, layer.out.data(), produced);
            if (over)
                return;
            if (result == Z_STREAM_END || (result != Z_OK && result != Z_BUF_ERROR)) {
                layer.done = true;
                return;
            }
            if (layer.stream.avail_in == 0 && produced == 0)
                return;
        }
    };
    for (qsizetype at = 0; at < data.size() && !over;) {
        const qsizetype chunk = std::min<qsizetype>(data.size() - at, 1 << 20);
        feed(0, data.data() + at, chunk);
        at += chunk;
    }
    for (Layer &layer : chain)
        inflateEnd(&layer.stream);
    if (over)
        return std::nullopt;
    return total;
}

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

// The filters a parsed stream dictionary names, in order.
QList<QByteArray> filterNames(QPDFObjectHandle dictionary)
{
    QList<QByteArray> names;
    QPDFObjectHandle filter = dictionary.getKey("/Filter");
    if (filter.isName()) {
        names.append(QByteArray::fromStdString(filter.getName()));
    } else if (filter.isArray()) {
        for (int i = 0; i < filter.getArrayNItems() && names.size() <= kMaxFilters; ++i) {
            QPDFObjectHandle name = filter.getArrayItem(i);
            if (name.isName())
                names.append(QByteArray::fromStdString(name.getName()));
        }
    }
    return names;
}

FilterChain filterChainOf(const QList<QByteArray> &names)
{
    return filterChainOf(QList<QByteArrayView>(names.cbegin(), names.cend()));
}

qint64 directInteger(QPDFObjectHandle dictionary, const char *key)
{
    QPDFObjectHandle value = dictionary.getKey(key);
    return value.isInteger() ? value.getIntValue() : -1;
}

// Cross-reference sections a reader follows from startxref, through /Prev
// and /XRefStm, at most; past them the rest is not looked at here.
constexpr int kMaxCrossReferenceSections = 256;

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

// When a written definition is an object stream, hands each object it holds
// to `visit` as a definition of its own. Only what PDFium could read
// matters here: streams unfiltered or deflated. False, with the reason, for
// an object stream that cannot be read (another filter, a predictor, data
// that is not zlib, more inflated bytes than the budget leaves, or objects
// that do not follow each other inside it): its objects cannot be checked.
// The inflated stream is held only while its objects are visited.
bool readObjectStream(QByteArrayView bytes, StructureBudget &budget, const DefinitionVisitor &visit,
                      QString &problem)
{
    const qsizetype streamAt = find(bytes, "stream");
    if (streamAt < 0)
        return true;
    const QByteArrayView dictionary = bytes.first(streamAt);
    if (!dictionary.contains("/ObjStm"))
        return true;
    const StreamData span = streamData(bytes, streamAt);
    const QByteArrayView data = bytes.sliced(span.start, span.end - span.start);

    const qint64 readLeft = kMaxInflatedObjectStreams - budget.streamsRead;
    const QString tooMuchRead = QStringLiteral("the object streams hold more than any document could");
    const qsizetype filterAt = dictionary.indexOf("/Filter");
    QByteArray inflated;
    QByteArrayView decoded = data;
    if (filterAt >= 0) {
        if (!plainFlate(dictionary)) {
            problem = QStringLiteral("an object stream is written in a way that cannot be checked");
            return false;
        }
        const qint64 held = std::min(budget.available(), kMaxStructureStream);
        switch (inflateInto(data, std::min(held, readLeft), inflated)) {
        case Inflated::Whole:
            break;
        case Inflated::TooLarge:
            problem = readLeft < held ? tooMuchRead
                                      : QStringLiteral("an object stream inflates to more than the check may hold");
            return false;
        case Inflated::NotZlib:
            problem = QStringLiteral("an object stream cannot be inflated");
            return false;
        }
        decoded = inflated;
    } else if (data.size() > readLeft) {
        // Read in place: nothing is held, but reading it takes its time.
        problem = tooMuchRead;
        return false;
    }
    budget.streamsRead += decoded.size();
    budget.streamHeld = inflated.size();
    const auto release = qScopeGuard([&] { budget.streamHeld = 0; });

    const qint64 count = integerEntry(dictionary, "/N");
    const qint64 first = integerEntry(dictionary, "/First");
    if (count < 0 || first < 0 || first > decoded.size()) {
        problem = QStringLiteral("an object stream does not say where its objects are");
        return false;
    }
    // The header: pairs of object number and offset from /First. Each
    // object runs to the next one's offset, so the offsets must grow:
    // objects that overlap would make every copy of them the whole rest.
    qsizetype i = 0;
    auto readNumber = [&]() -> qint64 {
        while (i < first && isSpace(decoded[i]))
            ++i;
        const qsizetype start = i;
        while (i < first && isDigit(decoded[i]))
            ++i;
        return i == start || i - start > 10 ? -1 : decoded.sliced(start, i - start).toLongLong();
    };
    qint64 previousNumber = -1;
    qint64 previousStart = -1;
    for (qint64 n = 0; n < count; ++n) {
        const qint64 number = readNumber();
        const qint64 offset = readNumber();
        if (number < 0 || offset < 0)
            break;
        const qint64 start = first + offset;
        if (start >= decoded.size()) {
            problem = QStringLiteral("an object stream does not say where its objects are");
            return false;
        }
        if (start <= previousStart) {
            problem = QStringLiteral("the objects of an object stream overlap");
            return false;
        }
        if (previousStart >= 0 && !visit(previousNumber, decoded.sliced(previousStart, start - previousStart)))
            return false;
        previousNumber = number;
        previousStart = start;
    }
    return previousStart < 0 || visit(previousNumber, decoded.sliced(previousStart));
}

// Whether a file whose structure was repaired, by qpdf or by PDFium, is
// safe to hand to PDFium: no definition of the page tree, written plainly
// or in an object stream, may hold itself. Every definition is read where
// it lies; what the check holds and reads is bounded (StructureBudget).
bool writtenStructureSafe(QByteArrayView file, QString &problem)
{
    StructureBudget budget;
    WrittenPageTree tree(budget);
    const DefinitionVisitor addDefinition = [&](qint64 number, QByteArrayView bytes) {
        if (++budget.definitions > kMaxObjectDefinitions) {
            problem = QStringLiteral("the file defines more objects than any document could");
            return false;
        }
        return tree.add(number, bytes, problem);
    };
    const bool read = forEachWrittenDefinition(file, [&](qint64 number, QByteArrayView bytes) {
        return addDefinition(number, bytes) && readObjectStream(bytes, budget, addDefinition, problem);
    });
    if (!read)
        return false;
    if (tree.loops()) {
        problem = QStringLiteral("the repaired file has a definition of its page tree that holds itself");
        return false;
    }
    return true;
}

// The bytes of an open file: mapped where it can be, so that a large file is
// not copied into memory, read whole otherwise. Valid while `file` is open.
QByteArray bytesOf(QFile &file)
{
    const qint64 size = file.size();
    uchar *mapped = size > 0 ? file.map(0, size) : nullptr;
    return mapped ? QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), size) : file.readAll();
}

// A file qpdf could not make out: its cross-reference table or stream is
// damaged past qpdf's repair. PDFium repairs more (it finds the objects of
// a cross-reference stream whose offsets went wrong, as mutool does), so
// such a file goes to PDFium unless it is no PDF at all or its page tree,
// as written, holds itself. It has no outline: only qpdf's reading gives
// one that is safe to follow.
DocumentStructure repairableStructure(QByteArrayView bytes, const QString &qpdfProblem)
{
    DocumentStructure out;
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
    // The file as written, for the checks that read it as text: mapped, so
    // that a large file is not copied.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = file.errorString();
        return out;
    }
    const QByteArray bytes = bytesOf(file);
    auto source = std::make_shared<CachedFileSource>(fileName);
    if (!source->open()) {
        out.verdict = DocumentStructure::Verdict::Unopened;
        out.problem = source->errorString();
        return out;
    }
    StructureStreams streams;
    if (!crossReferenceChainBounded(bytes, source, streams, out.problem)
        || !structureStreamsBounded(bytes, streams, out.problem)) {
        out.verdict = DocumentStructure::Verdict::Damaged;
        return out;
    }

    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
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
        return repairableStructure(bytes, QString::fromStdString(e.what()));
    } catch (const std::bad_alloc &) {
        throw;  // no verdict on the file: the check ends
    } catch (const std::exception &e) {
        return repairableStructure(bytes, QString::fromStdString(e.what()));
    }

    PageIndex pages;
    try {
        if (!objectStreamsBounded(pdf, out.problem)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
        QPDFObjectHandle root = pdf.getRoot();
        // A page tree named by an object the cross-reference table does not
        // give as written (another generation, another place) is found by
        // PDFium all the same, where this reading finds nothing to check: it
        // could then walk a tree that leads back into itself without end.
        QPDFObjectHandle named = root.getKey("/Pages");
        if (named.isIndirect() && !named.isDictionary() && QByteArrayView(bytes).indexOf("/Kids") >= 0) {
            out.problem = QStringLiteral("the page tree is not where the cross-reference table says");
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
        PageTreeWalk walk;
        if (!walkPages(root.getKey("/Pages"), pages, out.pageCount, out.problem, walk)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            return out;
        }
        if (walk.loops) {
            out.problem = QStringLiteral("the page tree leads back into itself beside pages it reaches");
            // The outline is read from the tree as the walk numbered it; the
            // copy holds the same pages in the same order.
            walk = PageTreeWalk();
            walk.gatherInherited = true;
            PageIndex again;
            int count = 0;
            walkPages(root.getKey("/Pages"), again, count, out.problem, walk);
            out.reachablePagesOnly = withReachablePagesOnly(pdf, walk, file.size());
            if (out.reachablePagesOnly.isEmpty()) {
                out.problem = QStringLiteral("the page tree holds itself, and the pages it reaches could not be laid out anew");
                out.verdict = DocumentStructure::Verdict::Damaged;
                return out;
            }
        }
    } catch (const std::bad_alloc &) {
        throw;  // no verdict on the file: the check ends
    } catch (const std::exception &e) {
        return repairableStructure(bytes, QString::fromStdString(e.what()));
    }
    if (pdf.anyWarnings()) {
        QString problem;
        if (!writtenStructureSafe(bytes, problem)) {
            out.verdict = DocumentStructure::Verdict::Damaged;
            out.problem = problem;
            return out;
        }
    }

    // An outline that cannot be read leaves the document without one.
    try {
        readOutline(pdf, pages, out.pageCount, out);
    } catch (const std::bad_alloc &) {
        throw;  // no verdict on the file: the check ends
    } catch (const std::exception &) {
        out.outline.clear();
        out.topLevel.clear();
    }
    return out;
}

} // namespace Leafwork
