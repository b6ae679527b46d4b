#include "epubutils.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cstring>
#include <vector>

namespace EpubUtils {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isNameByte(char c)
{
    return !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>');
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool nameIs(QByteArrayView name, const char *const *names)
{
    for (const char *const *n = names; *n; ++n) {
        if (name.size() == qsizetype(std::strlen(*n)) && std::memcmp(name.data(), *n, size_t(name.size())) == 0)
            return true;
    }
    return false;
}

// Elements that HTML never opens a level for.
const char *const voidElements[] = {"area",  "base", "br",   "col",   "embed",   "hr",       "img",
                                    "input", "link", "meta", "param", "source",  "track",    "wbr",
                                    "frame", "keygen", "basefont", "bgsound", "command", nullptr};
// Elements that HTML closes when another of their own kind opens beside
// them (a paragraph, a list item, a table cell, a link).
const char *const closedBySibling[] = {"p",  "li", "dt", "dd",       "option", "optgroup", "tr", "td",
                                       "th", "rb", "rt", "rp", "a", "nobr",   "button",   nullptr};
// Elements whose content HTML reads as text up to their end tag.
const char *const rawTextElements[] = {"script",  "style",    "textarea", "title", "xmp",
                                       "iframe", "noembed", "noframes", nullptr};

// Where `what` (ASCII) next stands at or after `from`, ignoring case; -1.
qsizetype findIgnoringCase(QByteArrayView d, QByteArrayView what, qsizetype from)
{
    for (qsizetype at = from; at + what.size() <= d.size(); ++at) {
        qsizetype i = 0;
        while (i < what.size() && lowered(d[at + i]) == what[i])
            ++i;
        if (i == what.size())
            return at;
    }
    return -1;
}

} // namespace

int nestingDepth(QByteArrayView d, DocumentSyntax syntax, int limit)
{
    const bool xml = syntax == DocumentSyntax::Xml;
    // The open elements by their names' hashes, and how many of each are
    // open: an end tag closes up to the nearest open element of its name,
    // as HTML closes those left open inside it, and is ignored when none is
    // open. No name is copied: this runs over every document served.
    std::vector<quint64> open;
    QHash<quint64, int> openCount;
    const auto pop = [&] {
        const auto it = openCount.find(open.back());
        if (--*it == 0)
            openCount.erase(it);
        open.pop_back();
    };
    int deepest = 0;
    for (qsizetype i = d.indexOf('<'); i >= 0 && i + 1 < d.size(); i = d.indexOf('<', i)) {
        const QByteArrayView rest = d.sliced(i);
        if (rest.startsWith("<!--")) {
            const qsizetype end = d.indexOf("-->", i + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        if (rest.startsWith("<![CDATA[")) {
            const qsizetype end = d.indexOf("]]>", i + 9);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        const char next = d[i + 1];
        if (next == '!' || next == '?') {
            const qsizetype end = d.indexOf('>', i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        const bool endTag = next == '/';
        qsizetype at = i + (endTag ? 2 : 1);
        if (at >= d.size() || !isAsciiLetter(d[at])) {
            ++i;
            continue;
        }
        // The name's hash (FNV-1a), and the name itself when it is short
        // enough to be one of the names looked for.
        quint64 hash = 14695981039346656037ull;
        char shortName[16];
        qsizetype length = 0;
        while (at < d.size() && isNameByte(d[at])) {
            const char c = xml ? d[at] : lowered(d[at]);
            hash = (hash ^ quint8(c)) * 1099511628211ull;
            if (length < qsizetype(sizeof shortName))
                shortName[length] = c;
            ++length;
            ++at;
        }
        const QByteArrayView name(shortName, std::min<qsizetype>(length, sizeof shortName - 1));
        const bool known = length < qsizetype(sizeof shortName);
        // The tag's end, past quoted attribute values.
        char quote = 0;
        while (at < d.size() && (quote || d[at] != '>')) {
            if (quote && d[at] == quote)
                quote = 0;
            else if (!quote && (d[at] == '"' || d[at] == '\''))
                quote = d[at];
            ++at;
        }
        if (at >= d.size())
            break;
        const bool selfClosing = d[at - 1] == '/';
        i = at + 1;
        if (endTag) {
            if (openCount.contains(hash)) {
                while (open.back() != hash)
                    pop();
                pop();
            }
            continue;
        }
        if (!xml && known && nameIs(name, voidElements))
            continue;
        // HTML reads "<div/>" as "<div>"; XML as an empty element.
        if (xml && selfClosing)
            continue;
        if (!xml && known && !open.empty() && open.back() == hash && nameIs(name, closedBySibling))
            pop();
        open.push_back(hash);
        ++openCount[hash];
        deepest = std::max(deepest, int(open.size()));
        if (deepest > limit)
            return deepest;
        if (!xml && known && nameIs(name, rawTextElements)) {
            const qsizetype end = findIgnoringCase(d, QByteArray("</") + name.toByteArray(), i);
            if (end < 0)
                break;
            i = end;
        }
    }
    return deepest;
}

} // namespace EpubUtils
