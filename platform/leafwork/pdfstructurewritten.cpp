// The page tree as written, for a file whose cross-reference had to be
// rebuilt: every definition, written plainly or in an object stream, read
// where it lies within a budget, and a loop through any /Kids refuses it.
// Takes: the file's bytes. Gives: writtenStructureSafe().

#include "pdfstructure_p.h"

#include <QtCore/QScopeGuard>

#include <algorithm>

namespace Leafwork::StructureCheck {

namespace {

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

} // namespace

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

} // namespace Leafwork::StructureCheck
