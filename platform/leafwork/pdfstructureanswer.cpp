#include "pdfstructureanswer.h"

#include <cstring>

namespace Leafwork {
namespace {

constexpr char kStart[] = "paperloom structure 2\n";
constexpr char kEnd[] = "\nend of structure\n";

// Numbers in a fixed width and order; texts and lists carry their length.
class Writer
{
public:
    explicit Writer(QByteArray &out) : m_out(out) {}
    template<typename T> void number(T value) { m_out.append(reinterpret_cast<const char *>(&value), sizeof value); }
    void bytes(QByteArrayView data)
    {
        number<qint64>(data.size());
        m_out.append(data);
    }
    void text(const QString &value) { bytes(value.toUtf8()); }
    void list(const QList<int> &values)
    {
        number<qint64>(values.size());
        for (int v : values)
            number<qint32>(v);
    }
    void optional(const std::optional<double> &value)
    {
        number<quint8>(value ? 1 : 0);
        number<double>(value.value_or(0.0));
    }

private:
    QByteArray &m_out;
};

// Reads what Writer wrote; every length is checked against what is left
// before anything is taken for it, so that no answer makes this process
// hold more than the answer itself.
class Reader
{
public:
    explicit Reader(QByteArrayView in) : m_in(in) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_at == m_in.size(); }

    template<typename T> T number()
    {
        T value{};
        if (!take(sizeof value))
            return value;
        std::memcpy(&value, m_in.data() + m_at - qsizetype(sizeof value), sizeof value);
        return value;
    }
    QByteArray bytes()
    {
        const qint64 size = number<qint64>();
        if (!m_ok || size < 0 || size > m_in.size() - m_at || !take(size))
            return fail(), QByteArray();
        return m_in.sliced(m_at - size, size).toByteArray();
    }
    QString text() { return QString::fromUtf8(bytes()); }
    QList<int> list()
    {
        const qint64 count = number<qint64>();
        if (!m_ok || count < 0 || count > (m_in.size() - m_at) / qint64(sizeof(qint32)))
            return fail(), QList<int>();
        QList<int> values;
        values.reserve(count);
        for (qint64 i = 0; i < count; ++i)
            values.append(number<qint32>());
        return values;
    }
    std::optional<double> optional()
    {
        const bool present = number<quint8>() != 0;
        const double value = number<double>();
        return present ? std::optional<double>(value) : std::nullopt;
    }

private:
    bool take(qint64 size)
    {
        if (!m_ok || size > m_in.size() - m_at)
            return fail(), false;
        m_at += size;
        return true;
    }
    void fail() { m_ok = false; }

    QByteArrayView m_in;
    qsizetype m_at = 0;
    bool m_ok = true;
};

} // namespace

QByteArray encodeStructureAnswer(const StructureAnswer &answer)
{
    const DocumentStructure &structure = answer.structure;
    QByteArray bytes(kStart);
    Writer out(bytes);
    out.number<quint64>(answer.request);
    out.number<qint32>(qint32(structure.verdict));
    out.text(structure.problem);
    out.number<qint32>(structure.pageCount);
    out.number<qint64>(structure.outline.size());
    for (const OutlineEntry &entry : structure.outline) {
        out.text(entry.title);
        out.number<qint32>(entry.parent);
        out.number<qint32>(entry.level);
        out.list(entry.children);
        out.number<qint32>(entry.page);
        out.optional(entry.left);
        out.optional(entry.top);
        out.optional(entry.zoom);
    }
    out.list(structure.topLevel);
    out.bytes(structure.reachablePagesOnly);
    out.number<qint64>(answer.peakKb);
    out.number<qint64>(answer.processorMs);
    out.number<qint64>(answer.processTotalMs);
    out.number<quint8>(answer.closing ? 1 : 0);
    bytes += kEnd;
    return bytes;
}

std::optional<StructureAnswer> decodeStructureAnswer(QByteArrayView bytes)
{
    const QByteArrayView start(kStart);
    const QByteArrayView end(kEnd);
    if (bytes.size() < start.size() + end.size() || !bytes.startsWith(start) || !bytes.endsWith(end))
        return std::nullopt;
    Reader in(bytes.sliced(start.size(), bytes.size() - start.size() - end.size()));
    StructureAnswer answer;
    DocumentStructure &s = answer.structure;
    answer.request = in.number<quint64>();
    const qint32 verdict = in.number<qint32>();
    s.problem = in.text();
    s.pageCount = in.number<qint32>();
    const qint64 entries = in.number<qint64>();
    // PastBounds is told by the program from how a check ended, never by
    // the check.
    if (!in.ok() || verdict < int(DocumentStructure::Verdict::Sound)
        || verdict > int(DocumentStructure::Verdict::Unopened) || s.pageCount < 0 || entries < 0
        || entries > kMaxOutlineEntries)
        return std::nullopt;
    s.verdict = DocumentStructure::Verdict(verdict);
    for (qint64 i = 0; i < entries && in.ok(); ++i) {
        OutlineEntry entry;
        entry.title = in.text();
        entry.parent = in.number<qint32>();
        entry.level = in.number<qint32>();
        entry.children = in.list();
        entry.page = in.number<qint32>();
        entry.left = in.optional();
        entry.top = in.optional();
        entry.zoom = in.optional();
        s.outline.append(std::move(entry));
    }
    s.topLevel = in.list();
    s.reachablePagesOnly = in.bytes();
    answer.peakKb = in.number<qint64>();
    answer.processorMs = in.number<qint64>();
    answer.processTotalMs = in.number<qint64>();
    answer.closing = in.number<quint8>() != 0;
    if (!in.ok() || !in.atEnd())
        return std::nullopt;
    // The outline is walked by index, and each listing of an entry is
    // built as a node of its own: the answer must be a tree whatever the
    // helper wrote. Every index names an entry, every entry is listed
    // exactly once, under the entry it names as its parent (or at the top
    // level), each parent comes before its children and each level is its
    // parent's and one, so that what is built is never more than the
    // entries (an entry listed twice as its parent's child doubled the
    // tree at each level: 22 entries made four million nodes), holds no
    // loop and nests no deeper than the check reads. A page must be one of
    // the document's.
    const auto inRange = [&](int index) { return index >= 0 && index < s.outline.size(); };
    QList<bool> listed(s.outline.size(), false);
    const auto listOnce = [&](int index) {
        if (listed[index])
            return false;
        listed[index] = true;
        return true;
    };
    for (int top : std::as_const(s.topLevel)) {
        if (!inRange(top) || s.outline[top].parent != -1 || !listOnce(top))
            return std::nullopt;
    }
    for (qsizetype i = 0; i < s.outline.size(); ++i) {
        const OutlineEntry &entry = s.outline[i];
        if (entry.page != -1 && (entry.page < 0 || entry.page >= s.pageCount))
            return std::nullopt;
        if (entry.parent == -1 ? entry.level != 0
                               : (entry.parent < 0 || entry.parent >= i
                                  || entry.level != s.outline[entry.parent].level + 1))
            return std::nullopt;
        if (entry.level >= kMaxOutlineDepth)
            return std::nullopt;
        for (int child : entry.children) {
            if (!inRange(child) || s.outline[child].parent != i || !listOnce(child))
                return std::nullopt;
        }
    }
    if (listed.contains(false))
        return std::nullopt;
    return answer;
}

} // namespace Leafwork
