#pragma once

// What the depth scan's files (epubnesting*.cpp) share: the classes of
// bytes and the name hash both scans read with, the names HTML's tree
// building treats apart, the elements the HTML scan keeps and the tags
// it is given, and the HTML scan itself, whose work the files part by
// concern: the tokenizer (epubnestingtokenizer.cpp), the stack of open
// elements, its scopes and the formatting elements
// (epubnestingtreebuilder.cpp), the insertion modes
// (epubnestingmodes*.cpp) and foreign content (epubnestingforeign.cpp).
// The XML scan is epubnestingxml.cpp; the entry point, nestingDepth, is
// epubnesting.cpp.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <unordered_set>
#include <vector>

namespace EpubUtils::Nesting {

inline bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline bool isNameByte(char c)
{
    return !(isSpace(c) || c == '/' || c == '>');
}

inline char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

constexpr quint64 FnvStart = 14695981039346656037ull;

inline quint64 hashStep(quint64 hash, char c)
{
    return (hash ^ quint8(c)) * 1099511628211ull;
}

// Whether `d` at `at` begins with `what` (ASCII lower case), ignoring case.
inline bool startsIgnoringCase(QByteArrayView d, qsizetype at, QByteArrayView what)
{
    if (at + what.size() > d.size())
        return false;
    for (qsizetype i = 0; i < what.size(); ++i) {
        if (lowered(d[at + i]) != what[i])
            return false;
    }
    return true;
}

// The depth of an XML document's tree as the XML parsers read it, read no
// further than past `limit` (epubnestingxml.cpp).
int xmlDepth(QByteArrayView d, int limit);

// ---------------------------------------------------------------------------
// HTML.

// The names HTML's tree building treats apart.
#define PAPERLOOM_HTML_TAGS(X)                                                                                         \
    X(a) X(address) X(applet) X(area) X(article) X(aside) X(b) X(base) X(basefont) X(bgsound) X(big) X(blockquote)     \
    X(body) X(br) X(button) X(caption) X(center) X(code) X(col) X(colgroup) X(dd) X(details) X(dialog) X(dir) X(div)   \
    X(dl) X(dt) X(em) X(embed) X(fieldset) X(figcaption) X(figure) X(font) X(footer) X(form) X(frame) X(frameset)     \
    X(h1) X(h2) X(h3) X(h4) X(h5) X(h6) X(head) X(header) X(hgroup) X(hr) X(html) X(i) X(iframe) X(image) X(img)      \
    X(input) X(isindex) X(keygen) X(li) X(link) X(listing) X(main) X(marquee) X(math) X(menu) X(menuitem) X(meta)     \
    X(nav) X(nobr) X(noembed) X(noframes) X(noscript) X(object) X(ol) X(optgroup) X(option) X(p) X(param)             \
    X(plaintext) X(pre) X(rb) X(rp) X(rt) X(rtc) X(ruby) X(s) X(script) X(search) X(section) X(select) X(small)       \
    X(source) X(span) X(strike) X(strong) X(style) X(sub) X(summary) X(sup) X(svg) X(table) X(tbody) X(td)           \
    X(template) X(textarea) X(tfoot) X(th) X(thead) X(title) X(tr) X(track) X(tt) X(u) X(ul) X(var) X(wbr) X(xmp)    \
    X(mi) X(mo) X(mn) X(ms) X(mtext) X(mglyph) X(malignmark) X(desc) X(foreignobject)

enum Tag : quint8 {
    Other,
#define PAPERLOOM_TAG_ENUM(name) T_##name,
    PAPERLOOM_HTML_TAGS(PAPERLOOM_TAG_ENUM)
#undef PAPERLOOM_TAG_ENUM
        T_annotation_xml,
    TagCount
};

using TagSet = std::array<bool, TagCount>;

inline TagSet setOf(std::initializer_list<Tag> members)
{
    TagSet set{};
    for (Tag t : members)
        set[t] = true;
    return set;
}

enum Namespace : quint8 { Html, Svg, MathMl };

// The ways the two HTML parsers part that move the depth: one is read,
// and where the document meets another, the scan is run again for it.
enum VariantBit : unsigned {
    Quirks = 1,       // no doctype, or one that makes a table stay in an open paragraph
    OlderRules = 2,   // the chapter-text parser's version of HTML's rules
};

struct Element
{
    Tag tag = Other;
    Namespace ns = Html;
    bool htmlIntegration = false; // an annotation-xml that holds HTML
    bool unknownToOlder = false;  // a name the older parser has no tag for
    quint64 name = 0;             // the name's hash, for names of no tag of their own
    quint64 written = 0;          // its start tag's text as the older parser matches end tags to it
    quint64 attributes = 0;       // for telling formatting elements apart
    quint32 id = 0;
    // Its level in the tree, which is not its place in the stack: an
    // element taken out of the stack (a form, a link) keeps the levels it
    // made. And the deepest level of what was closed inside it, for when
    // HTML moves its children.
    int depth = 0;
    int inside = 0;

    bool is(Tag t) const { return ns == Html && tag == t; }
    bool sameKind(const Element &other) const
    {
        return ns == other.ns && tag == other.tag && (tag != Other || name == other.name);
    }
};

// One tag as the tokenizer gives it.
struct Token
{
    bool end = false;
    bool selfClosing = false;
    Tag tag = Other;
    quint64 name = 0;
    // The older parser matches an end tag in a drawing or a formula to an
    // open element by neither one's name but by what each tag's text as
    // written holds: an end tag's is all between its "</" and its ">"
    // (blanks, attributes and a "/" included), a start tag's runs from its
    // "<" to a blank or a "/" (a vertical tab is a blank here, though it is
    // part of the name). And a tag's text begins at the "</>" that were
    // dropped right before it, as though it were an end tag: no end tag
    // then matches it, and such an end tag matches nothing.
    quint64 written = 0;
    quint64 attributes = 0;
    bool unknownToOlder = false;
    bool fontBreaksOut = false;  // a font with color, face or size
    bool hiddenInput = false;    // type=hidden
    bool holdsHtml = false;      // encoding text/html or application/xhtml+xml
};

enum class Mode {
    Head, HeadNoscript, AfterHead, Body, Table, TableBody, Row, Cell, Caption, ColumnGroup, Select, SelectInTable, Template, Frameset,
    AfterFrameset
};

enum class RawText { None, Rcdata, Raw, Script, Plaintext };

class HtmlDepthScan
{
public:
    HtmlDepthScan(QByteArrayView d, int limit, unsigned variant)
        : m_d(d), m_limit(limit), m_variant(variant)
    {
    }

    int run();
    // Makes the run write the document without the end tags of names the
    // older parser knows no element of, where no element of such a name
    // is ever opened: each walks its whole stack of open elements for
    // nothing (three million of them inside 250 levels kept it busy for 8
    // s), and leaving them out changes neither its tree nor its text.
    void stripIgnoredEndTags(QByteArray *out) { m_stripped = out; }
    // The variant bits the document met a difference of.
    unsigned met() const { return m_met; }
    // Whether the document's doctype says for itself whether it is in quirks mode.
    bool quirksKnown() const { return m_quirksKnown; }

private:
    bool older() const { return m_variant & OlderRules; }
    bool quirks() const { return m_variant & Quirks; }

    // The stack, with how many of each name it holds.
    Element &top() { return m_open.back(); }
    bool past() const { return m_deepest > m_limit; }
    void count(const Element &e, int by)
    {
        m_tagCount[e.tag] += by;
        if (e.ns == Html)
            m_htmlCount[e.tag] += by;
        if (e.tag == Other) {
            m_otherCount[e.name] += by;
            if (e.ns == Html && e.unknownToOlder)
                m_unknownHtmlCount += by;
        }
        if (e.ns != Html && e.written != e.name) {
            m_writtenCount[e.written] += by;
            m_met |= OlderRules;
        }
        if (by > 0)
            m_openIds.insert(e.id);
        else
            m_openIds.erase(e.id);
    }
    void reached(int depth) { m_deepest = std::max(m_deepest, depth); }
    void insertOpen(size_t index, const Element &e)
    {
        m_open.insert(m_open.begin() + qsizetype(index), e);
        count(e, 1);
        reached(e.inside);
    }
    // What was closed inside an element counts for the one below it.
    void eraseOpen(size_t index)
    {
        const Element gone = m_open[index];
        count(gone, -1);
        m_open.erase(m_open.begin() + qsizetype(index));
        if (index > 0)
            m_open[index - 1].inside = std::max(m_open[index - 1].inside, gone.inside);
    }
    void replaceOpen(size_t index, const Element &e)
    {
        count(m_open[index], -1);
        m_open[index] = e;
        count(e, 1);
    }
    void push(Element e)
    {
        e.id = ++m_nextId;
        e.depth = e.inside = m_open.empty() ? 1 : top().depth + 1;
        insertOpen(m_open.size(), e);
    }
    // An element inserted and left at once (void, self-closing, text
    // elements): one level below the current node in the tree.
    void leaf(int levels = 1)
    {
        top().inside = std::max(top().inside, top().depth + levels);
        reached(top().inside);
    }
    void pop() { eraseOpen(m_open.size() - 1); }
    void popUntil(Tag t)
    {
        while (m_open.size() > 2) {
            const bool found = top().is(t);
            pop();
            if (found)
                return;
        }
    }
    void popUntilAnyOf(const TagSet &tags)
    {
        while (m_open.size() > 2) {
            const bool found = top().ns == Html && tags[top().tag];
            pop();
            if (found)
                return;
        }
    }
    bool isOpen(quint32 id) const { return m_openIds.count(id) > 0; }
    bool onStack(Tag t) const { return m_htmlCount[t] > 0; }
    int indexOf(quint32 id) const
    {
        // An element no longer open is told at once: looking for it through
        // the whole stack, once for each of ten million links under 240
        // levels, kept the scan of one chapter busy for seconds.
        if (!isOpen(id))
            return -1;
        for (int j = int(m_open.size()) - 1; j >= 0; --j) {
            if (m_open[size_t(j)].id == id)
                return j;
        }
        return -1;
    }

    enum class Scope { Default, ListItem, Button, Table, Select };
    bool boundary(const Element &e, Scope scope) const;
    bool inScope(const TagSet &tags, Scope scope) const;
    bool inScope(Tag t, Scope scope = Scope::Default) const
    {
        return m_htmlCount[t] > 0 && inScope(setOf({t}), scope);
    }
    bool special(const Element &e) const;

    void generateImpliedEndTags(Tag except = Other, bool thoroughly = false);
    void closeParagraphInButtonScope()
    {
        if (inScope(T_p, Scope::Button)) {
            generateImpliedEndTags(T_p);
            popUntil(T_p);
        }
    }

    // The list of active formatting elements; a marker has id 0.
    void pushFormatting(const Element &e);
    void reconstructFormatting();
    void clearFormattingToMarker()
    {
        while (!m_formatting.empty()) {
            const bool marker = m_formatting.back().id == 0;
            m_formatting.pop_back();
            if (marker)
                return;
        }
    }
    void insertMarker() { m_formatting.push_back(Element{}); }
    bool adoptionAgency(const Token &t);

    void resetMode();
    void clearStackBackTo(const TagSet &tags)
    {
        while (m_open.size() > 1 && !(top().ns == Html && tags[top().tag]))
            pop();
    }

    Element elementFor(const Token &t, Namespace ns) const
    {
        Element e;
        e.tag = t.tag;
        e.ns = ns;
        e.name = t.name;
        e.attributes = t.attributes;
        e.htmlIntegration = ns == MathMl && t.tag == T_annotation_xml && t.holdsHtml;
        e.unknownToOlder = t.unknownToOlder;
        e.written = t.written;
        return e;
    }
    void insert(const Token &t) { push(elementFor(t, Html)); }
    void text(bool blank);
    void token(const Token &t);
    void foreign(const Token &t);
    void body(const Token &t);
    void bodyStart(const Token &t);
    void bodyEnd(const Token &t);
    void head(const Token &t);
    void table(const Token &t);
    void tableBody(const Token &t);
    void row(const Token &t);
    void cell(const Token &t);
    void caption(const Token &t);
    void columnGroup(const Token &t);
    void select(const Token &t);
    void selectInTable(const Token &t);
    void templateContent(const Token &t);
    void frameset(const Token &t);
    void beforeBody(const Token &t);
    void leaveHead();
    void dispatch(const Token &t);
    void closeCell()
    {
        generateImpliedEndTags();
        popUntilAnyOf(setOf({T_td, T_th}));
        clearFormattingToMarker();
        m_mode = Mode::Row;
    }

    QByteArrayView m_d;
    int m_limit;
    unsigned m_variant;
    unsigned m_met = 0;
    bool m_quirksKnown = false;
    std::vector<Element> m_open;
    std::array<int, TagCount> m_tagCount{};
    std::array<int, TagCount> m_htmlCount{};
    QHash<quint64, int> m_otherCount;
    // Of the elements of drawings and formulas whose text as written is not
    // their name.
    QHash<quint64, int> m_writtenCount;
    int m_unknownHtmlCount = 0;
    std::unordered_set<quint32> m_openIds;
    std::vector<Element> m_formatting;
    std::vector<Mode> m_templateModes;
    Mode m_mode = Mode::Head;
    bool m_framesetOk = true;
    bool m_formOpen = false; // the form element pointer is set
    quint32 m_formId = 0;
    int m_deepest = 0;
    quint32 m_nextId = 0;
    QByteArray *m_stripped = nullptr;
    bool m_keepAll = false;
    qsizetype m_copied = 0;
    RawText m_rawText = RawText::None;
    QByteArray m_rawTextName;
    bool m_reprocess = false;
};

} // namespace EpubUtils::Nesting
