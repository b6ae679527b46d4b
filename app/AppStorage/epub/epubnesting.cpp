#include "epubutils.h"

#include <QtCore/QHash>

#include <algorithm>
#include <cstring>
#include <vector>

// The depth scan reads a document as the parsers that will see it do, and
// where it cannot follow them exactly it errs towards deeper: a level too
// many costs nothing, a level hidden from it is the whole attack (a comment
// that HTML closes at once, a quote in an attribute's name, a title inside a
// drawing each once hid 200,000 levels). Three parsers read what it lets
// through: the chapter-text parser and the engine's HTML parser, which follow
// the HTML rules below, and the XML parsers (the engine's and the reader's),
// which stop at the first error, so that what follows a malformed construct
// is never seen by them (the chapter-text parser, which reads such a
// document as HTML instead, scans it again as HTML).

namespace EpubUtils {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isNameByte(char c)
{
    return !(isSpace(c) || c == '/' || c == '>');
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

quint64 hashOf(const char *name)
{
    quint64 hash = 14695981039346656037ull;
    for (const char *c = name; *c; ++c)
        hash = (hash ^ quint8(*c)) * 1099511628211ull;
    return hash;
}

bool nameIs(QByteArrayView name, const char *const *names)
{
    for (const char *const *n = names; *n; ++n) {
        if (name.size() == qsizetype(std::strlen(*n)) && std::memcmp(name.data(), *n, size_t(name.size())) == 0)
            return true;
    }
    return false;
}

// Elements that HTML never opens a level for, in both HTML parsers. Names
// that one of them nests (an older "command", a removed "keygen") are not
// among them.
const char *const voidElements[] = {"area", "base", "br",     "col",   "embed",    "hr",      "img", "input",
                                    "link", "meta", "param",  "source", "track",   "wbr",     "frame",
                                    "basefont", "bgsound", nullptr};
// Elements that HTML reads as text up to their end tag, outside drawings and
// formulas (where a title or a style is an element like any other).
const char *const rawTextElements[] = {"script", "style",   "textarea", "title", "xmp",
                                       "iframe", "noembed", "noframes", nullptr};
// Elements past which an end tag of another name closes nothing (the
// boundaries of HTML's scopes).
const char *const scopeBoundaries[] = {"applet", "caption", "html", "table", "td", "th", "marquee",
                                       "object", "template", "mi", "mo", "mn", "ms", "mtext",
                                       "annotation-xml", "foreignobject", "desc", "title", nullptr};
// End tags that close their element through whatever was left open in it,
// up to a scope's boundary.
const char *const closingThrough[] = {
    "address", "article", "aside", "blockquote", "button", "center", "details", "dialog", "dir", "div",
    "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "listing", "main", "menu",
    "nav", "ol", "pre", "search", "section", "summary", "ul", "form", "li", "dd", "dt", "p",
    "h1", "h2", "h3", "h4", "h5", "h6", "applet", "marquee", "object", nullptr};
// HTML's special elements: any other end tag closes nothing past one.
const char *const specialElements[] = {
    "address", "applet", "area", "article", "aside", "base", "basefont", "bgsound", "blockquote", "body",
    "br", "button", "caption", "center", "col", "colgroup", "dd", "details", "dir", "div", "dl", "dt",
    "embed", "fieldset", "figcaption", "figure", "footer", "form", "frame", "frameset", "h1", "h2", "h3",
    "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "iframe", "img", "input", "keygen", "li",
    "link", "listing", "main", "marquee", "menu", "meta", "nav", "noembed", "noframes", "noscript",
    "object", "ol", "p", "param", "plaintext", "pre", "script", "search", "section", "select", "source",
    "style", "summary", "table", "tbody", "td", "template", "textarea", "tfoot", "th", "thead", "title",
    "tr", "track", "ul", "wbr", "xmp", "mi", "mo", "mn", "ms", "mtext", "annotation-xml",
    "foreignobject", "desc", nullptr};
// Start tags before which HTML opens no closed formatting element again
// (it does before text and every other element).
const char *const notReopening[] = {
    "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
    "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu", "nav", "ol", "p",
    "search", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6", "pre", "listing", "form", "li",
    "dd", "dt", "plaintext", "table", "hr", "textarea", "iframe", "noembed", "base", "basefont", "bgsound",
    "link", "meta", "noframes", "script", "style", "template", "title", nullptr};
// The parts of a table, which HTML opens only inside one.
const char *const tableParts[] = {"caption", "col", "colgroup", "tbody", "thead", "tfoot", "tr", "td", "th",
                                  nullptr};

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

// One element left open: its name's hash (FNV-1a) and the name itself when
// it is short enough to be one of the names looked for.
struct OpenElement
{
    quint64 hash = 0;
    char name[16] = {};
    qsizetype length = 0;

    // Its attributes' hash, for telling formatting elements apart.
    quint64 attributes = 0;

    QByteArrayView shortName() const { return QByteArrayView(name, length); }
    bool is(const char *const *names) const { return length > 0 && nameIs(shortName(), names); }
};

// Formatting elements, which HTML opens again where they were closed only
// because something around them was (its list of active formatting
// elements), and the elements that begin a fresh list.
const char *const formattingElements[] = {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small",
                                          "strike", "strong", "tt", "u", nullptr};
const char *const formattingMarkers[] = {"applet", "marquee", "object", "template", "td", "th", "caption",
                                         nullptr};

// The end of the tag whose attributes start at `at`, as HTML's tokenizer
// finds it: a quote opens a value only after an attribute's "=" (one in a
// name is part of the name), and an unquoted value ends at a blank. The
// position of its ">", or -1 when the document ends first; `selfClosing`
// says whether it ended in "/>".
qsizetype tagEnd(QByteArrayView d, qsizetype at, bool &selfClosing)
{
    selfClosing = false;
    const qsizetype n = d.size();
    for (;;) {
        while (at < n && isSpace(d[at]))
            ++at;
        if (at >= n)
            return -1;
        if (d[at] == '>')
            return at;
        if (d[at] == '/') {
            if (at + 1 < n && d[at + 1] == '>') {
                selfClosing = true;
                return at + 1;
            }
            ++at;
            continue;
        }
        // The attribute's name: its first character may be anything, "="
        // and quotes included.
        ++at;
        while (at < n && !isSpace(d[at]) && d[at] != '/' && d[at] != '>' && d[at] != '=')
            ++at;
        while (at < n && isSpace(d[at]))
            ++at;
        if (at >= n)
            return -1;
        if (d[at] != '=')
            continue;
        ++at;
        while (at < n && isSpace(d[at]))
            ++at;
        if (at >= n)
            return -1;
        if (d[at] == '"' || d[at] == '\'') {
            const qsizetype close = d.indexOf(d[at], at + 1);
            if (close < 0)
                return -1;
            at = close + 1;
            continue;
        }
        while (at < n && !isSpace(d[at]) && d[at] != '>')
            ++at;
    }
}

} // namespace

int nestingDepth(QByteArrayView d, DocumentSyntax syntax, int limit)
{
    const bool xml = syntax == DocumentSyntax::Xml;
    const qsizetype n = d.size();
    // The open elements, and how many of each name are open. No name is
    // copied beyond the short ones: this runs over every document served.
    std::vector<OpenElement> open;
    QHash<quint64, int> openCount;
    int deepest = 0;
    const quint64 svgHash = hashOf("svg");
    const quint64 mathHash = hashOf("math");
    const quint64 tableHash = hashOf("table");
    const auto isOpen = [&](quint64 hash) { return openCount.contains(hash); };
    // Formatting elements closed only because an element around them was,
    // which HTML opens again before the next element (at most three alike,
    // as it keeps them), each with the number of fresh lists begun when it
    // was closed: a list's end forgets what was closed inside it.
    struct Closed
    {
        OpenElement element;
        int markers = 0;
    };
    std::vector<Closed> closedFormatting;
    int markers = 0;
    const auto pop = [&](bool explicitly) {
        const OpenElement element = open.back();
        const auto it = openCount.find(element.hash);
        if (--*it == 0)
            openCount.erase(it);
        open.pop_back();
        if (element.is(formattingMarkers)) {
            --markers;
            while (!closedFormatting.empty() && closedFormatting.back().markers > markers)
                closedFormatting.pop_back();
        } else if (!explicitly && element.is(formattingElements)) {
            const auto alike = std::count_if(closedFormatting.begin(), closedFormatting.end(), [&](const Closed &c) {
                return c.markers == markers && c.element.hash == element.hash
                       && c.element.attributes == element.attributes;
            });
            if (alike < 3)
                closedFormatting.push_back({element, markers});
        }
    };
    // Pops the elements above the one at `index`, then it.
    const auto popTo = [&](size_t index) {
        while (open.size() > index + 1)
            pop(false);
        pop(true);
    };
    // Pops up to and with the nearest open element of `hash`, unless one of
    // `stoppers` (or, without them, none) stands before it; whether it did.
    const auto closeThrough = [&](quint64 hash, const char *const *stoppers, const char *const *alsoStoppers) {
        if (!isOpen(hash))
            return false;
        for (auto it = open.rbegin(); it != open.rend(); ++it) {
            if (it->hash == hash) {
                popTo(size_t(open.rend() - it) - 1);
                return true;
            }
            if ((stoppers && it->is(stoppers)) || (alsoStoppers && it->is(alsoStoppers)))
                return false;
        }
        return false;
    };
    const auto push = [&](const OpenElement &element) {
        open.push_back(element);
        ++openCount[element.hash];
        if (element.is(formattingMarkers))
            ++markers;
        deepest = std::max(deepest, int(open.size()));
    };
    for (qsizetype i = d.indexOf('<'); i >= 0 && i + 1 < n; i = d.indexOf('<', i)) {
        const QByteArrayView rest = d.sliced(i);
        // Inside a drawing or a formula as far as the scan can tell (it may
        // believe so where the parser left it already, never the other way
        // round): no raw text, no void or self-closing rules of HTML's own.
        const bool foreign = !xml && (isOpen(svgHash) || isOpen(mathHash));
        if (rest.startsWith("<!--")) {
            qsizetype end;
            if (xml) {
                // XML's comment runs to "-->", whatever begins it.
                end = d.indexOf("-->", i + 4);
                end = end < 0 ? -1 : end + 3;
            } else if (rest.startsWith("<!-->")) {
                // HTML closes "<!-->" and "<!--->" at once.
                end = i + 5;
            } else if (rest.startsWith("<!--->")) {
                end = i + 6;
            } else {
                // ...and any other at "-->" or "--!>".
                const qsizetype plain = d.indexOf("-->", i + 4);
                const qsizetype bang = d.indexOf("--!>", i + 4);
                if (plain < 0 && bang < 0)
                    end = -1;
                else if (bang < 0 || (plain >= 0 && plain < bang))
                    end = plain + 3;
                else
                    end = bang + 4;
            }
            if (end < 0)
                break; // the rest of the document is the comment
            i = end;
            continue;
        }
        if (xml && rest.startsWith("<![CDATA[")) {
            const qsizetype end = d.indexOf("]]>", i + 9);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        if (xml && rest.startsWith("<?")) {
            // A processing instruction ends at "?>".
            const qsizetype end = d.indexOf("?>", i + 2);
            if (end < 0)
                break;
            i = end + 2;
            continue;
        }
        const char next = d[i + 1];
        if (next == '!' || next == '?') {
            // HTML: a declaration, a bogus comment, and CDATA too (a section
            // in a drawing runs to "]]>", which holds this ">", so the scan
            // reads no less of it than the parser does); XML: a declaration.
            const qsizetype end = d.indexOf('>', i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        const bool endTag = next == '/';
        qsizetype at = i + (endTag ? 2 : 1);
        if (at >= n)
            break;
        if (!isAsciiLetter(d[at])) {
            if (endTag && !xml) {
                // "</>" is dropped, "</ ..." a bogus comment to its ">".
                const qsizetype end = d[at] == '>' ? at : d.indexOf('>', at);
                if (end < 0)
                    break;
                i = end + 1;
            } else {
                ++i;
            }
            continue;
        }
        OpenElement element;
        element.hash = 14695981039346656037ull;
        qsizetype length = 0;
        while (at < n && isNameByte(d[at])) {
            const char c = xml ? d[at] : lowered(d[at]);
            element.hash = (element.hash ^ quint8(c)) * 1099511628211ull;
            if (length < qsizetype(sizeof element.name) - 1)
                element.name[length] = c;
            ++length;
            ++at;
        }
        // Names too long to be looked for are known by their hash alone.
        element.length = length < qsizetype(sizeof element.name) ? length : 0;
        bool selfClosing = false;
        const qsizetype close = tagEnd(d, at, selfClosing);
        if (close < 0)
            break; // a tag the document never ends is dropped
        element.attributes = qHash(d.sliced(at, close - at));
        i = close + 1;
        if (endTag) {
            if (xml) {
                // An end tag other than the open element's own is an error
                // at which the XML parsers stop: closing nothing reads on
                // deeper than they would.
                if (!open.empty() && open.back().hash == element.hash)
                    pop(true);
                continue;
            }
            const QByteArrayView name = element.shortName();
            if (!foreign && element.is(tableParts) && !isOpen(tableHash))
                continue; // no table: HTML drops the end tag of its parts
            if (name == "body" || name == "html")
                continue; // these stay open to the document's end
            if (!isOpen(element.hash)) {
                // A formatting element closed before: HTML forgets it.
                for (auto it = closedFormatting.rbegin(); it != closedFormatting.rend(); ++it) {
                    if (it->element.hash == element.hash) {
                        closedFormatting.erase(std::next(it).base());
                        break;
                    }
                }
                continue;
            }
            static const char *const tableScope[] = {"table", "template", "html", nullptr};
            static const char *const listItemScope[] = {"ol", "ul", nullptr};
            static const char *const buttonScope[] = {"button", nullptr};
            if (name == "table")
                closeThrough(element.hash, tableScope + 1, nullptr);
            else if (element.is(tableParts))
                closeThrough(element.hash, tableScope, nullptr);
            else if (!foreign && name == "li")
                closeThrough(element.hash, scopeBoundaries, listItemScope);
            else if (!foreign && name == "p")
                closeThrough(element.hash, scopeBoundaries, buttonScope);
            else if (!foreign && element.is(closingThrough))
                closeThrough(element.hash, scopeBoundaries, nullptr);
            else
                closeThrough(element.hash, scopeBoundaries, specialElements);
            continue;
        }
        if (!xml && !closedFormatting.empty() && !element.is(notReopening)) {
            // What HTML opens again before this element.
            const std::vector<Closed> reopened = std::move(closedFormatting);
            closedFormatting.clear();
            for (const Closed &c : reopened)
                push(c.element);
            if (deepest > limit)
                return deepest;
        }
        if (xml) {
            // An empty element opens no level.
            if (selfClosing)
                continue;
        } else if (foreign) {
            // A drawing's or a formula's own elements close themselves with
            // "/>"; nothing else of HTML's rules holds there.
            if (selfClosing)
                continue;
        } else {
            if (element.is(voidElements))
                continue;
            // HTML opens the parts of a table only in one, and a row's body
            // where the table has none.
            if (element.is(tableParts) && !isOpen(tableHash))
                continue;
            if ((element.shortName() == "tr" || element.shortName() == "td" || element.shortName() == "th")
                && open.back().hash == tableHash) {
                OpenElement body;
                std::memcpy(body.name, "tbody", 5);
                body.length = 5;
                body.hash = hashOf("tbody");
                push(body);
            }
            // What a new element of its kind closes, as HTML does.
            const QByteArrayView name = element.shortName();
            if (name == "p") {
                static const char *const buttonScope[] = {"button", nullptr};
                closeThrough(element.hash, scopeBoundaries, buttonScope);
            } else if (name == "li" || name == "dd" || name == "dt") {
                static const char *const notStopping[] = {"address", "div", "p", nullptr};
                const quint64 dd = hashOf("dd");
                const quint64 dt = hashOf("dt");
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    const bool same = name == "li" ? it->hash == element.hash : (it->hash == dd || it->hash == dt);
                    if (same) {
                        popTo(size_t(open.rend() - it) - 1);
                        break;
                    }
                    if (it->is(specialElements) && !it->is(notStopping))
                        break;
                }
            } else if (name == "td" || name == "th" || name == "tr") {
                // A cell or a row closes the one before it in its table.
                static const char *const tableScope[] = {"table", "template", "html", nullptr};
                const quint64 td = hashOf("td");
                const quint64 th = hashOf("th");
                const quint64 tr = hashOf("tr");
                for (auto it = open.rbegin(); it != open.rend(); ++it) {
                    const bool same = name == "tr" ? it->hash == tr : (it->hash == td || it->hash == th);
                    if (same) {
                        popTo(size_t(open.rend() - it) - 1);
                        break;
                    }
                    if (it->is(tableScope) || (name != "tr" && it->hash == tr))
                        break;
                }
            } else if (!open.empty() && open.back().hash == element.hash
                       && (name == "option" || name == "a" || name == "nobr" || name == "button")) {
                pop(true);
            }
        }
        push(element);
        if (deepest > limit)
            return deepest;
        // HTML's text elements run to their end tag (outside drawings; the
        // scan ends them at the first "</name", no later than the parser).
        if (!xml && !foreign && element.is(rawTextElements)) {
            const qsizetype end = findIgnoringCase(d, QByteArray("</") + element.shortName().toByteArray(), i);
            if (end < 0)
                break;
            i = end;
        }
    }
    return deepest;
}

} // namespace EpubUtils
