#include "epubutils.h"
#include "epubutils_p.h"
#include "readerlayers.h"

#include <QtCore/QHash>

#include <gumbo.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_set>
#include <vector>

// The depth scan reads a document as the parsers that will see it do, and
// where they differ from one another it reads it as each of them would and
// answers the deepest: a level too many costs nothing, a level hidden from
// it is the whole attack. Hand-written shortcuts over HTML were fooled again
// and again (a comment that HTML closes at once, a quote in an attribute's
// name, a title inside a drawing, "<p><div>", "<math><span></math>", a
// CDATA section inside a drawing read only to its first ">"), each
// time by a rule of HTML's tree building the scan did not follow, so the
// HTML scan follows those rules themselves: the insertion modes, the scopes,
// what each start and end tag closes, the formatting elements HTML opens
// again and moves, and foreign content with its integration points. It keeps
// the stack of open elements and no tree, so it runs in linear time and
// small memory, and it stops as soon as the stack is past the bound.
//
// Three parsers read what it lets through: the chapter-text parser and the
// engine's HTML parser, which follow HTML's rules in two versions (the
// differences that move the depth are read both ways), and the XML parsers
// (the engine's and the reader's), which stop at the first error, so that
// what follows a malformed construct is never seen by them (the chapter-text
// parser, which reads such a document as HTML instead, scans it again as
// HTML).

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

constexpr quint64 FnvStart = 14695981039346656037ull;

quint64 hashStep(quint64 hash, char c)
{
    return (hash ^ quint8(c)) * 1099511628211ull;
}

// Whether `d` at `at` begins with `what` (ASCII lower case), ignoring case.
bool startsIgnoringCase(QByteArrayView d, qsizetype at, QByteArrayView what)
{
    if (at + what.size() > d.size())
        return false;
    for (qsizetype i = 0; i < what.size(); ++i) {
        if (lowered(d[at + i]) != what[i])
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// XML: an element opens a level until its own end tag; an empty one opens
// none. An end tag other than the open element's own is an error at which
// the XML parsers stop: closing nothing reads on deeper than they would.

int xmlDepth(QByteArrayView d, int limit)
{
    const qsizetype n = d.size();
    std::vector<quint64> open;
    int deepest = 0;
    // Comments, character data, processing instructions and declarations
    // run to their own terminator whatever they hold: `i` moves past it, or
    // -1 where the document ends inside.
    const auto skipConstruct = [&d](qsizetype i, qsizetype opening, QByteArrayView terminator) {
        const qsizetype end = d.indexOf(terminator, i + opening);
        return end < 0 ? -1 : end + terminator.size();
    };
    for (qsizetype i = d.indexOf('<'); i >= 0 && i + 1 < n; i = d.indexOf('<', i)) {
        const QByteArrayView rest = d.sliced(i);
        qsizetype skipped = 0;
        if (rest.startsWith("<!--"))
            skipped = skipConstruct(i, 4, "-->");
        else if (rest.startsWith("<![CDATA["))
            skipped = skipConstruct(i, 9, "]]>");
        else if (rest.startsWith("<?"))
            skipped = skipConstruct(i, 2, "?>");
        else if (d[i + 1] == '!')
            skipped = skipConstruct(i, 2, ">");
        if (skipped < 0)
            break;
        if (skipped > 0) {
            i = skipped;
            continue;
        }
        const bool endTag = d[i + 1] == '/';
        qsizetype at = i + (endTag ? 2 : 1);
        if (at >= n || !isAsciiLetter(d[at])) {
            ++i;
            continue;
        }
        quint64 hash = FnvStart;
        while (at < n && isNameByte(d[at]))
            hash = hashStep(hash, d[at++]);
        // The tag's end: quotes hold a ">" only after an "=".
        qsizetype close = -1;
        bool selfClosing = false;
        for (qsizetype j = at; j < n; ++j) {
            const char c = d[j];
            if (c == '>') {
                close = j;
                selfClosing = j > at && d[j - 1] == '/';
                break;
            }
            if ((c == '"' || c == '\'') && j > at && d.sliced(at, j - at).trimmed().endsWith('=')) {
                const qsizetype q = d.indexOf(c, j + 1);
                if (q < 0)
                    break;
                j = q;
            }
        }
        if (close < 0)
            break;
        i = close + 1;
        if (endTag) {
            if (!open.empty() && open.back() == hash)
                open.pop_back();
            continue;
        }
        if (selfClosing)
            continue;
        open.push_back(hash);
        deepest = std::max(deepest, int(open.size()));
        if (deepest > limit)
            return deepest;
    }
    return deepest;
}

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

const char *const tagNames[] = {
    "",
#define PAPERLOOM_TAG_NAME(name) #name,
    PAPERLOOM_HTML_TAGS(PAPERLOOM_TAG_NAME)
#undef PAPERLOOM_TAG_NAME
        "annotation-xml",
};

Tag tagOf(QByteArrayView lowerName)
{
    static const QHash<QByteArray, Tag> tags = [] {
        QHash<QByteArray, Tag> t;
        for (int i = 1; i < TagCount; ++i)
            t.insert(QByteArray(tagNames[i]), Tag(i));
        return t;
    }();
    if (lowerName.size() > 14)
        return Other;
    return tags.value(QByteArray::fromRawData(lowerName.data(), lowerName.size()), Other);
}

using TagSet = std::array<bool, TagCount>;

TagSet setOf(std::initializer_list<Tag> members)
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

bool HtmlDepthScan::boundary(const Element &e, Scope scope) const
{
    if (scope == Scope::Select)
        return !(e.is(T_optgroup) || e.is(T_option));
    if (e.ns == MathMl)
        return scope != Scope::Table
               && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext
                   || e.tag == T_annotation_xml);
    if (e.ns == Svg)
        return scope != Scope::Table && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title);
    switch (e.tag) {
    case T_html:
    case T_table:
    case T_template:
        return true;
    case T_applet:
    case T_caption:
    case T_td:
    case T_th:
    case T_marquee:
    case T_object:
        return scope != Scope::Table;
    case T_ol:
    case T_ul:
        return scope == Scope::ListItem;
    case T_button:
        return scope == Scope::Button;
    default:
        return false;
    }
}

bool HtmlDepthScan::inScope(const TagSet &tags, Scope scope) const
{
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (it->ns == Html && tags[it->tag])
            return true;
        if (boundary(*it, scope))
            return false;
    }
    return false;
}

bool HtmlDepthScan::special(const Element &e) const
{
    if (e.ns == MathMl)
        return e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext
               || e.tag == T_annotation_xml;
    if (e.ns == Svg)
        return e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title;
    static const TagSet both = setOf(
        {T_address, T_applet, T_area, T_article, T_aside, T_base, T_basefont, T_bgsound, T_blockquote, T_body, T_br,
         T_button, T_caption, T_center, T_col, T_colgroup, T_dd, T_details, T_dir, T_div, T_dl, T_dt, T_embed,
         T_fieldset, T_figcaption, T_figure, T_footer, T_form, T_frame, T_frameset, T_h1, T_h2, T_h3, T_h4, T_h5,
         T_h6, T_head, T_header, T_hgroup, T_hr, T_html, T_iframe, T_img, T_input, T_li, T_link, T_listing,
         T_marquee, T_menu, T_meta, T_nav, T_noembed, T_noframes, T_noscript, T_object, T_ol, T_p, T_param,
         T_plaintext, T_pre, T_script, T_section, T_select, T_source, T_style, T_summary, T_table, T_tbody, T_td,
         T_template, T_textarea, T_tfoot, T_th, T_thead, T_title, T_tr, T_track, T_ul, T_wbr, T_xmp});
    // What each version adds.
    static const TagSet olderOnly = setOf({T_isindex});
    static const TagSet newerOnly = setOf({T_keygen, T_main, T_search});
    return both[e.tag] || (older() ? olderOnly[e.tag] : newerOnly[e.tag]);
}

void HtmlDepthScan::generateImpliedEndTags(Tag except, bool thoroughly)
{
    static const TagSet implied = setOf({T_dd, T_dt, T_li, T_optgroup, T_option, T_p, T_rb, T_rp, T_rt, T_rtc});
    static const TagSet thorough = setOf({T_caption, T_colgroup, T_dd, T_dt, T_li, T_optgroup, T_option, T_p, T_rb,
                                          T_rp, T_rt, T_rtc, T_tbody, T_td, T_tfoot, T_th, T_thead, T_tr});
    const TagSet &set = thoroughly ? thorough : implied;
    while (m_open.size() > 2 && top().ns == Html && set[top().tag] && top().tag != except)
        pop();
}

void HtmlDepthScan::pushFormatting(const Element &e)
{
    // At most three alike after the last marker: the earliest goes.
    int alike = 0;
    auto earliest = m_formatting.end();
    for (auto it = m_formatting.end(); it != m_formatting.begin();) {
        --it;
        if (it->id == 0)
            break;
        if (it->sameKind(e) && it->attributes == e.attributes) {
            ++alike;
            earliest = it;
        }
    }
    if (alike >= 3)
        m_formatting.erase(earliest);
    m_formatting.push_back(e);
}

void HtmlDepthScan::reconstructFormatting()
{
    if (m_formatting.empty())
        return;
    const Element &last = m_formatting.back();
    if (last.id == 0 || isOpen(last.id))
        return;
    size_t i = m_formatting.size() - 1;
    while (i > 0) {
        const Element &before = m_formatting[i - 1];
        if (before.id == 0 || isOpen(before.id))
            break;
        --i;
    }
    for (; i < m_formatting.size(); ++i) {
        Element again = m_formatting[i];
        push(again);
        m_formatting[i].id = m_open.back().id;
        if (past())
            return;
    }
}

// HTML's adoption agency: what closing a formatting element does to the
// elements opened inside it. False when the end tag is to be read as any
// other.
bool HtmlDepthScan::adoptionAgency(const Token &t)
{
    const auto subject = [&t](const Element &e) { return e.ns == Html && e.tag == t.tag; };
    if (subject(top())
        && std::none_of(m_formatting.begin(), m_formatting.end(), [this](const Element &f) { return f.id == top().id; })) {
        pop();
        return true;
    }
    for (int outer = 0; outer < 8; ++outer) {
        // The last such element in the list, after its last marker.
        int f = -1;
        for (int j = int(m_formatting.size()) - 1; j >= 0 && m_formatting[size_t(j)].id != 0; --j) {
            if (subject(m_formatting[size_t(j)])) {
                f = j;
                break;
            }
        }
        if (f < 0)
            return outer > 0;
        const quint32 fid = m_formatting[size_t(f)].id;
        const int fs = indexOf(fid);
        if (fs < 0) {
            m_formatting.erase(m_formatting.begin() + f);
            return true;
        }
        bool scoped = false;
        for (int j = int(m_open.size()) - 1; j >= 0; --j) {
            if (j == fs) {
                scoped = true;
                break;
            }
            if (boundary(m_open[size_t(j)], Scope::Default))
                break;
        }
        if (!scoped)
            return true;
        int fb = -1;
        for (int j = fs + 1; j < int(m_open.size()); ++j) {
            if (special(m_open[size_t(j)])) {
                fb = j;
                break;
            }
        }
        if (fb < 0) {
            while (int(m_open.size()) > fs)
                pop();
            m_formatting.erase(m_formatting.begin() + f);
            return true;
        }
        int bookmark = f;
        int node = fb;
        int lastNode = fb;
        std::vector<quint32> copies;
        for (int inner = 1;; ++inner) {
            --node;
            if (node == fs)
                break;
            const quint32 nid = m_open[size_t(node)].id;
            int ni = -1;
            for (int j = 0; j < int(m_formatting.size()); ++j) {
                if (m_formatting[size_t(j)].id == nid) {
                    ni = j;
                    break;
                }
            }
            if (inner > 3 && ni >= 0) {
                m_formatting.erase(m_formatting.begin() + ni);
                if (ni < bookmark)
                    --bookmark;
                if (older()) {
                    // This version leaves such an element open.
                    m_met |= OlderRules;
                    continue;
                }
                m_met |= OlderRules;
                ni = -1;
            }
            if (ni < 0) {
                eraseOpen(size_t(node));
                --fb;
                --lastNode;
                continue;
            }
            // Its copy takes its place in both.
            Element copy = m_open[size_t(node)];
            copy.id = ++m_nextId;
            copy.inside = copy.depth;
            copies.push_back(copy.id);
            replaceOpen(size_t(node), copy);
            m_formatting[size_t(ni)] = copy;
            if (lastNode == fb)
                bookmark = ni + 1;
            lastNode = node;
        }
        // The copies, outermost first, go into the common ancestor, the
        // furthest block into the innermost, and the formatting element's
        // copy into the furthest block, with all its children: what is
        // open inside the furthest block moves with them.
        int level = m_open[size_t(fs) - 1].depth;
        for (int j = fs + 1; j < fb; ++j) {
            Element &e = m_open[size_t(j)];
            if (std::find(copies.begin(), copies.end(), e.id) != copies.end())
                e.depth = e.inside = ++level;
        }
        Element &block = m_open[size_t(fb)];
        const int shift = level + 1 - block.depth;
        const int below = block.inside - block.depth;
        block.depth = level + 1;
        Element copy = m_formatting[size_t(f)];
        copy.id = ++m_nextId;
        copy.depth = block.depth + 1;
        copy.inside = copy.depth + below;
        block.inside = copy.inside;
        for (size_t j = size_t(fb) + 1; j < m_open.size(); ++j) {
            m_open[j].depth += shift + 1;
            m_open[j].inside += shift + 1;
            reached(m_open[j].inside);
        }
        reached(block.inside);
        m_formatting.insert(m_formatting.begin() + bookmark, copy);
        m_formatting.erase(m_formatting.begin() + (bookmark <= f ? f + 1 : f));
        insertOpen(size_t(fb) + 1, copy);
        m_open[size_t(fs)].inside = m_open[size_t(fs)].depth; // what it held stays where it is
        eraseOpen(size_t(fs));
    }
    return true;
}

void HtmlDepthScan::resetMode()
{
    // The older parser reads a drawing's or a formula's elements of those
    // names ("tr", "tfoot", ...) as HTML's here.
    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
        if (it->ns != Html) {
            if (it->tag != Other)
                m_met |= OlderRules;
            if (!older())
                continue;
        }
        switch (it->tag) {
        case T_select: {
            m_mode = Mode::Select;
            for (auto up = it + 1; up != m_open.rend(); ++up) {
                if (up->is(T_template))
                    break;
                if (up->is(T_table)) {
                    m_mode = Mode::SelectInTable;
                    break;
                }
            }
            return;
        }
        case T_td:
        case T_th:
            m_mode = Mode::Cell;
            return;
        case T_tr:
            m_mode = Mode::Row;
            return;
        case T_tbody:
        case T_thead:
        case T_tfoot:
            m_mode = Mode::TableBody;
            return;
        case T_caption:
            m_mode = Mode::Caption;
            return;
        case T_colgroup:
            m_mode = Mode::ColumnGroup;
            return;
        case T_table:
            m_mode = Mode::Table;
            return;
        case T_template:
            m_mode = m_templateModes.empty() ? Mode::Body : m_templateModes.back();
            return;
        case T_body:
            m_mode = Mode::Body;
            return;
        case T_head:
            m_mode = Mode::Head;
            return;
        case T_html:
            // Only a formula's or a drawing's "html", read by the older
            // parser: as though the head had just ended.
            m_mode = Mode::AfterHead;
            return;
        case T_frameset:
            m_mode = Mode::Frameset;
            return;
        default:
            break;
        }
    }
    m_mode = Mode::Body;
}

// Text between tags: in a body it opens the formatting elements closed
// around it again; in a table it is moved out of it, which does the same.
void HtmlDepthScan::text(bool blank)
{
    if (m_mode == Mode::Head || m_mode == Mode::HeadNoscript || m_mode == Mode::AfterHead) {
        // Blanks before the body are no part of it; anything else begins it.
        if (blank)
            return;
        leaveHead();
    }
    const Element &e = top();
    const bool html = e.ns == Html || e.htmlIntegration
                      || (e.ns == MathMl
                          && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext))
                      || (e.ns == Svg && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title));
    if (!html) {
        if (!blank)
            m_framesetOk = false;
        return;
    }
    switch (m_mode) {
    case Mode::Body:
    case Mode::Cell:
    case Mode::Caption:
    case Mode::Template:
        reconstructFormatting();
        if (!blank)
            m_framesetOk = false;
        return;
    case Mode::ColumnGroup:
        if (blank || !top().is(T_colgroup))
            return;
        pop();
        m_mode = Mode::Table;
        [[fallthrough]];
    case Mode::Table:
    case Mode::TableBody:
    case Mode::Row: {
        // Text right in a table is moved out of it when it is more than
        // blanks; in what was moved out, it is text of a body.
        const Element &current = top();
        const bool tableItself = current.is(T_table) || current.is(T_tbody) || current.is(T_template)
                                 || current.is(T_tfoot) || current.is(T_thead) || current.is(T_tr);
        if (tableItself && blank)
            return;
        reconstructFormatting();
        if (!blank)
            m_framesetOk = false;
        return;
    }
    default:
        return;
    }
}

void HtmlDepthScan::head(const Token &t)
{
    // Elements of a head, read where they stand.
    if (t.end && t.tag != T_template)
        return;
    switch (t.tag) {
    case T_title:
        m_rawText = RawText::Rcdata;
        break;
    case T_style:
    case T_noframes:
        m_rawText = RawText::Raw;
        break;
    case T_script:
        m_rawText = RawText::Script;
        break;
    case T_template:
        if (t.end) {
            if (!onStack(T_template))
                return;
            generateImpliedEndTags(Other, true);
            popUntil(T_template);
            clearFormattingToMarker();
            if (!m_templateModes.empty())
                m_templateModes.pop_back();
            resetMode();
            return;
        }
        insert(t);
        insertMarker();
        m_framesetOk = false;
        m_mode = Mode::Template;
        m_templateModes.push_back(Mode::Template);
        return;
    default:
        break;
    }
    if (t.end)
        return;
    leaf(); // base, link, meta and the like, or what holds only text
}

void HtmlDepthScan::bodyStart(const Token &t)
{
    static const TagSet closesParagraph =
        setOf({T_address, T_article, T_aside, T_blockquote, T_center, T_details, T_dialog, T_dir, T_div, T_dl,
               T_fieldset, T_figcaption, T_figure, T_footer, T_header, T_hgroup, T_main, T_menu, T_nav, T_ol, T_p,
               T_search, T_section, T_summary, T_ul});
    static const TagSet headings = setOf({T_h1, T_h2, T_h3, T_h4, T_h5, T_h6});
    static const TagSet formatting =
        setOf({T_b, T_big, T_code, T_em, T_font, T_i, T_s, T_small, T_strike, T_strong, T_tt, T_u});
    static const TagSet ignored = setOf({T_caption, T_col, T_colgroup, T_frame, T_head, T_tbody, T_td, T_tfoot,
                                         T_th, T_thead, T_tr});
    const Tag tag = t.tag;
    if (tag == T_search || tag == T_isindex || tag == T_menuitem || tag == T_main)
        m_met |= OlderRules; // elements of one version alone, or special in one
    if (tag == T_html)
        return;
    if (tag == T_base || tag == T_basefont || tag == T_bgsound || tag == T_link || tag == T_meta
        || tag == T_noframes || tag == T_script || tag == T_style || tag == T_template || tag == T_title) {
        head(t);
        return;
    }
    if (tag == T_body) {
        m_framesetOk = false;
        return;
    }
    if (tag == T_frameset) {
        if (!m_framesetOk)
            return;
        while (m_open.size() > 1)
            pop();
        insert(t);
        m_mode = Mode::Frameset;
        return;
    }
    if (closesParagraph[tag] && !(tag == T_search && older())) {
        closeParagraphInButtonScope();
        insert(t);
        return;
    }
    if (headings[tag]) {
        closeParagraphInButtonScope();
        if (top().ns == Html && headings[top().tag])
            pop();
        insert(t);
        return;
    }
    if (tag == T_pre || tag == T_listing) {
        closeParagraphInButtonScope();
        insert(t);
        m_framesetOk = false;
        return;
    }
    if (tag == T_form) {
        if (m_formOpen && !onStack(T_template))
            return;
        closeParagraphInButtonScope();
        insert(t);
        if (!onStack(T_template)) {
            m_formOpen = true;
            m_formId = top().id;
        }
        return;
    }
    if (tag == T_li || tag == T_dd || tag == T_dt) {
        m_framesetOk = false;
        for (auto it = m_open.rbegin(); it != m_open.rend(); ++it) {
            const bool same = tag == T_li ? it->is(T_li) : (it->is(T_dd) || it->is(T_dt));
            if (same) {
                const Tag found = it->tag;
                generateImpliedEndTags(found);
                popUntil(found);
                break;
            }
            if (special(*it) && !it->is(T_address) && !it->is(T_div) && !it->is(T_p))
                break;
        }
        closeParagraphInButtonScope();
        insert(t);
        return;
    }
    if (tag == T_plaintext) {
        closeParagraphInButtonScope();
        insert(t);
        m_rawText = RawText::Plaintext;
        return;
    }
    if (tag == T_button) {
        if (inScope(T_button)) {
            generateImpliedEndTags();
            popUntil(T_button);
        }
        reconstructFormatting();
        insert(t);
        m_framesetOk = false;
        return;
    }
    if (tag == T_a) {
        for (auto it = m_formatting.rbegin(); it != m_formatting.rend() && it->id != 0; ++it) {
            if (it->is(T_a)) {
                const quint32 id = it->id;
                Token end = t;
                end.end = true;
                adoptionAgency(end);
                m_formatting.erase(std::remove_if(m_formatting.begin(), m_formatting.end(),
                                                  [id](const Element &e) { return e.id == id; }),
                                   m_formatting.end());
                if (const int at = indexOf(id); at >= 0)
                    eraseOpen(size_t(at));
                break;
            }
        }
        reconstructFormatting();
        insert(t);
        pushFormatting(top());
        return;
    }
    if (formatting[tag]) {
        reconstructFormatting();
        insert(t);
        pushFormatting(top());
        return;
    }
    if (tag == T_nobr) {
        reconstructFormatting();
        if (inScope(T_nobr)) {
            Token end = t;
            end.end = true;
            adoptionAgency(end);
            reconstructFormatting();
        }
        insert(t);
        pushFormatting(top());
        return;
    }
    if (tag == T_applet || tag == T_marquee || tag == T_object) {
        reconstructFormatting();
        insert(t);
        insertMarker();
        m_framesetOk = false;
        return;
    }
    if (tag == T_table) {
        // Whether a table closes an open paragraph depends on the mode.
        if (inScope(T_p, Scope::Button))
            m_met |= Quirks;
        if (!quirks())
            closeParagraphInButtonScope();
        insert(t);
        m_framesetOk = false;
        m_mode = Mode::Table;
        return;
    }
    if (tag == T_area || tag == T_br || tag == T_embed || tag == T_img || tag == T_image || tag == T_keygen
        || tag == T_wbr || tag == T_input) {
        reconstructFormatting();
        leaf();
        if (tag != T_input || !t.hiddenInput)
            m_framesetOk = false;
        return;
    }
    if (tag == T_param || tag == T_source || tag == T_track || (tag == T_menuitem && older())) {
        leaf();
        return;
    }
    if (tag == T_hr) {
        closeParagraphInButtonScope();
        leaf();
        m_framesetOk = false;
        return;
    }
    if (tag == T_isindex && older()) {
        // Read as a form holding a label, an input and rules, unless a form
        // is open already.
        m_met |= OlderRules;
        if (m_formOpen && !onStack(T_template))
            return;
        closeParagraphInButtonScope();
        m_framesetOk = false;
        leaf(3);
        return;
    }
    if (tag == T_textarea) {
        leaf();
        m_rawText = RawText::Rcdata;
        m_framesetOk = false;
        return;
    }
    if (tag == T_xmp) {
        closeParagraphInButtonScope();
        reconstructFormatting();
        m_framesetOk = false;
        leaf();
        m_rawText = RawText::Raw;
        return;
    }
    if (tag == T_iframe || tag == T_noembed) {
        if (tag == T_iframe)
            m_framesetOk = false;
        leaf();
        m_rawText = RawText::Raw;
        return;
    }
    if (tag == T_select) {
        reconstructFormatting();
        insert(t);
        m_framesetOk = false;
        const bool inTable = m_mode == Mode::Table || m_mode == Mode::Caption || m_mode == Mode::TableBody
                             || m_mode == Mode::Row || m_mode == Mode::Cell;
        m_mode = inTable ? Mode::SelectInTable : Mode::Select;
        return;
    }
    if (tag == T_optgroup || tag == T_option) {
        if (top().is(T_option))
            pop();
        reconstructFormatting();
        insert(t);
        return;
    }
    if (tag == T_rb || tag == T_rtc || tag == T_rp || tag == T_rt) {
        if (inScope(T_ruby))
            generateImpliedEndTags(tag == T_rp || tag == T_rt ? T_rtc : Other);
        insert(t);
        return;
    }
    if (tag == T_math || tag == T_svg) {
        reconstructFormatting();
        if (t.selfClosing) {
            leaf();
            return;
        }
        push(elementFor(t, tag == T_math ? MathMl : Svg));
        return;
    }
    if (ignored[tag])
        return;
    reconstructFormatting();
    insert(t);
}

void HtmlDepthScan::bodyEnd(const Token &t)
{
    static const TagSet closingThrough =
        setOf({T_address, T_article, T_aside, T_blockquote, T_button, T_center, T_details, T_dialog, T_dir, T_div,
               T_dl, T_fieldset, T_figcaption, T_figure, T_footer, T_header, T_hgroup, T_listing, T_main, T_menu,
               T_nav, T_ol, T_pre, T_search, T_section, T_summary, T_ul});
    static const TagSet headings = setOf({T_h1, T_h2, T_h3, T_h4, T_h5, T_h6});
    static const TagSet formatting = setOf({T_a, T_b, T_big, T_code, T_em, T_font, T_i, T_nobr, T_s, T_small,
                                            T_strike, T_strong, T_tt, T_u});
    const Tag tag = t.tag;
    if (tag == T_template) {
        head(t);
        return;
    }
    if (tag == T_body || tag == T_html)
        return; // both stay open to the document's end
    if (closingThrough[tag] && !(tag == T_search && older())) {
        if (!inScope(tag))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        return;
    }
    if (tag == T_form) {
        // The older parser goes by the form it points to even in a
        // template, where it points to none.
        if (onStack(T_template))
            m_met |= OlderRules;
        if (!onStack(T_template) || older()) {
            // The form the pointer holds, not the nearest: taken out of the
            // stack wherever it stands, when it is in scope.
            const quint32 id = m_formId;
            const bool set = m_formOpen;
            m_formOpen = false;
            if (!set)
                return;
            int at = -1;
            for (int j = int(m_open.size()) - 1; j >= 0; --j) {
                if (m_open[size_t(j)].id == id) {
                    at = j;
                    break;
                }
                if (boundary(m_open[size_t(j)], Scope::Default))
                    break;
            }
            if (at < 0)
                return;
            generateImpliedEndTags();
            eraseOpen(size_t(indexOf(id)));
            return;
        }
        if (!inScope(T_form))
            return;
        generateImpliedEndTags();
        popUntil(T_form);
        return;
    }
    if (tag == T_p) {
        if (!inScope(T_p, Scope::Button)) {
            leaf();
            return;
        }
        generateImpliedEndTags(T_p);
        popUntil(T_p);
        return;
    }
    if (tag == T_li) {
        if (!inScope(T_li, Scope::ListItem))
            return;
        generateImpliedEndTags(T_li);
        popUntil(T_li);
        return;
    }
    if (tag == T_dd || tag == T_dt) {
        if (!inScope(tag))
            return;
        generateImpliedEndTags(tag);
        popUntil(tag);
        return;
    }
    if (headings[tag]) {
        if (!inScope(headings, Scope::Default))
            return;
        generateImpliedEndTags();
        popUntilAnyOf(headings);
        return;
    }
    if (formatting[tag]) {
        if (adoptionAgency(t))
            return;
    }
    if (tag == T_applet || tag == T_marquee || tag == T_object) {
        if (!inScope(tag))
            return;
        generateImpliedEndTags();
        popUntil(tag);
        clearFormattingToMarker();
        return;
    }
    if (tag == T_br) {
        // Read as a line break; the older parser leaves a frameset still
        // allowed after it.
        reconstructFormatting();
        leaf();
        if (m_framesetOk)
            m_met |= OlderRules;
        if (!older())
            m_framesetOk = false;
        return;
    }
    // Any other end tag closes the nearest element of its name, unless an
    // element of HTML's special ones comes first. The older parser knows a
    // name it has no tag for as the same as any other such name.
    if (tag == Other && t.unknownToOlder && m_unknownHtmlCount > 0)
        m_met |= OlderRules;
    const bool alias = older() && tag == Other && t.unknownToOlder;
    if (alias ? m_unknownHtmlCount == 0 : tag == Other ? m_otherCount.value(t.name) == 0 : m_htmlCount[tag] == 0)
        return; // nothing of its name is open
    if (alias)
        m_met |= OlderRules;
    for (size_t i = m_open.size(); i-- > 0;) {
        const Element &e = m_open[i];
        const bool same = e.ns == Html && e.tag == tag
                          && (tag != Other || e.name == t.name || (alias && e.unknownToOlder));
        if (same) {
            while (m_open.size() > i)
                pop();
            return;
        }
        if (special(e))
            return;
    }
}

void HtmlDepthScan::body(const Token &t)
{
    if (t.end)
        bodyEnd(t);
    else
        bodyStart(t);
}

void HtmlDepthScan::table(const Token &t)
{
    static const TagSet context = setOf({T_table, T_template, T_html});
    const Tag tag = t.tag;
    if (!t.end) {
        switch (tag) {
        case T_caption:
            clearStackBackTo(context);
            insertMarker();
            insert(t);
            m_mode = Mode::Caption;
            return;
        case T_colgroup:
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::ColumnGroup;
            return;
        case T_col: {
            clearStackBackTo(context);
            Token group;
            group.tag = T_colgroup;
            insert(group);
            m_mode = Mode::ColumnGroup;
            m_reprocess = true;
            return;
        }
        case T_tbody:
        case T_tfoot:
        case T_thead:
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::TableBody;
            return;
        case T_td:
        case T_th:
        case T_tr: {
            clearStackBackTo(context);
            Token group;
            group.tag = T_tbody;
            insert(group);
            m_mode = Mode::TableBody;
            m_reprocess = true;
            return;
        }
        case T_table:
            if (!inScope(T_table, Scope::Table))
                return;
            popUntil(T_table);
            resetMode();
            m_reprocess = true;
            return;
        case T_style:
        case T_script:
        case T_template:
            head(t);
            return;
        case T_input:
            if (t.hiddenInput) {
                leaf();
                return;
            }
            break;
        case T_form:
            if (onStack(T_template) || m_formOpen)
                return;
            leaf();
            m_formOpen = true;
            m_formId = 0; // popped at once: no end tag finds it open
            return;
        default:
            break;
        }
    } else {
        switch (tag) {
        case T_table:
            if (!inScope(T_table, Scope::Table))
                return;
            popUntil(T_table);
            resetMode();
            return;
        case T_body:
        case T_caption:
        case T_col:
        case T_colgroup:
        case T_html:
        case T_tbody:
        case T_td:
        case T_tfoot:
        case T_th:
        case T_thead:
        case T_tr:
            return;
        case T_template:
            head(t);
            return;
        default:
            break;
        }
    }
    // Anything else is moved out of the table, read as in a body.
    body(t);
}

void HtmlDepthScan::tableBody(const Token &t)
{
    static const TagSet context = setOf({T_tbody, T_tfoot, T_thead, T_template, T_html});
    static const TagSet sections = setOf({T_tbody, T_tfoot, T_thead});
    const Tag tag = t.tag;
    if (!t.end) {
        if (tag == T_tr) {
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::Row;
            return;
        }
        if (tag == T_th || tag == T_td) {
            clearStackBackTo(context);
            Token row;
            row.tag = T_tr;
            insert(row);
            m_mode = Mode::Row;
            m_reprocess = true;
            return;
        }
        if (tag == T_caption || tag == T_col || tag == T_colgroup || sections[tag]) {
            if (!inScope(sections, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::Table;
            m_reprocess = true;
            return;
        }
    } else {
        if (sections[tag]) {
            if (!inScope(tag, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::Table;
            return;
        }
        if (tag == T_table) {
            if (!inScope(sections, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::Table;
            m_reprocess = true;
            return;
        }
        if (tag == T_body || tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_html || tag == T_td
            || tag == T_th || tag == T_tr)
            return;
    }
    table(t);
}

void HtmlDepthScan::row(const Token &t)
{
    static const TagSet context = setOf({T_tr, T_template, T_html});
    static const TagSet sections = setOf({T_tbody, T_tfoot, T_thead});
    const Tag tag = t.tag;
    if (!t.end) {
        if (tag == T_th || tag == T_td) {
            clearStackBackTo(context);
            insert(t);
            m_mode = Mode::Cell;
            insertMarker();
            return;
        }
        if (tag == T_caption || tag == T_col || tag == T_colgroup || sections[tag] || tag == T_tr) {
            if (!inScope(T_tr, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::TableBody;
            m_reprocess = true;
            return;
        }
    } else {
        if (tag == T_tr) {
            if (!inScope(T_tr, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::TableBody;
            return;
        }
        if (tag == T_table || sections[tag]) {
            if (sections[tag] && !inScope(tag, Scope::Table))
                return;
            if (!inScope(T_tr, Scope::Table))
                return;
            clearStackBackTo(context);
            pop();
            m_mode = Mode::TableBody;
            m_reprocess = true;
            return;
        }
        if (tag == T_body || tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_html || tag == T_td
            || tag == T_th)
            return;
    }
    table(t);
}

void HtmlDepthScan::cell(const Token &t)
{
    static const TagSet cells = setOf({T_td, T_th});
    const Tag tag = t.tag;
    if (t.end) {
        if (cells[tag]) {
            if (!inScope(tag, Scope::Table))
                return;
            generateImpliedEndTags();
            popUntil(tag);
            clearFormattingToMarker();
            m_mode = Mode::Row;
            return;
        }
        if (tag == T_body || tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_html)
            return;
        if (tag == T_table || tag == T_tbody || tag == T_tfoot || tag == T_thead || tag == T_tr) {
            if (!inScope(tag, Scope::Table))
                return;
            closeCell();
            m_reprocess = true;
            return;
        }
    } else if (tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_tbody || tag == T_td
               || tag == T_tfoot || tag == T_th || tag == T_thead || tag == T_tr) {
        if (!inScope(cells, Scope::Table))
            return;
        closeCell();
        m_reprocess = true;
        return;
    }
    body(t);
}

void HtmlDepthScan::caption(const Token &t)
{
    const Tag tag = t.tag;
    const bool closes = (t.end && (tag == T_caption || tag == T_table))
                        || (!t.end
                            && (tag == T_caption || tag == T_col || tag == T_colgroup || tag == T_tbody
                                || tag == T_td || tag == T_tfoot || tag == T_th || tag == T_thead || tag == T_tr));
    if (closes) {
        if (!inScope(T_caption, Scope::Table))
            return;
        generateImpliedEndTags();
        popUntil(T_caption);
        clearFormattingToMarker();
        m_mode = Mode::Table;
        m_reprocess = !(t.end && tag == T_caption);
        return;
    }
    if (t.end
        && (tag == T_body || tag == T_col || tag == T_colgroup || tag == T_html || tag == T_tbody || tag == T_td
            || tag == T_tfoot || tag == T_th || tag == T_thead || tag == T_tr))
        return;
    body(t);
}

void HtmlDepthScan::columnGroup(const Token &t)
{
    const Tag tag = t.tag;
    if (!t.end && tag == T_html)
        return;
    if (!t.end && tag == T_col) {
        leaf();
        return;
    }
    if (t.end && tag == T_colgroup) {
        if (!top().is(T_colgroup))
            return;
        pop();
        m_mode = Mode::Table;
        return;
    }
    if (t.end && tag == T_col)
        return;
    if (tag == T_template) {
        head(t);
        return;
    }
    if (!top().is(T_colgroup))
        return;
    pop();
    m_mode = Mode::Table;
    m_reprocess = true;
}

void HtmlDepthScan::select(const Token &t)
{
    const Tag tag = t.tag;
    if (!t.end) {
        switch (tag) {
        case T_option:
            if (top().is(T_option))
                pop();
            insert(t);
            return;
        case T_optgroup:
            if (top().is(T_option))
                pop();
            if (top().is(T_optgroup))
                pop();
            insert(t);
            return;
        case T_select:
            if (!inScope(T_select, Scope::Select))
                return;
            popUntil(T_select);
            resetMode();
            return;
        case T_input:
        case T_keygen:
        case T_textarea:
            if (!inScope(T_select, Scope::Select))
                return;
            popUntil(T_select);
            resetMode();
            m_reprocess = true;
            return;
        case T_script:
        case T_template:
            head(t);
            return;
        default:
            return; // nothing else opens in a list of options
        }
    }
    switch (tag) {
    case T_optgroup:
        if (top().is(T_option) && m_open.size() > 1 && m_open[m_open.size() - 2].is(T_optgroup))
            pop();
        if (top().is(T_optgroup))
            pop();
        return;
    case T_option:
        if (top().is(T_option))
            pop();
        return;
    case T_select:
        if (!inScope(T_select, Scope::Select))
            return;
        popUntil(T_select);
        resetMode();
        return;
    case T_template:
        head(t);
        return;
    default:
        return;
    }
}

void HtmlDepthScan::selectInTable(const Token &t)
{
    const Tag tag = t.tag;
    if (tag == T_caption || tag == T_table || tag == T_tbody || tag == T_tfoot || tag == T_thead || tag == T_tr
        || tag == T_td || tag == T_th) {
        if (t.end && !inScope(tag, Scope::Table))
            return;
        popUntil(T_select);
        resetMode();
        m_reprocess = true;
        return;
    }
    select(t);
}

void HtmlDepthScan::templateContent(const Token &t)
{
    const Tag tag = t.tag;
    if (t.end) {
        if (tag == T_template)
            head(t);
        return;
    }
    Mode next = Mode::Body;
    switch (tag) {
    case T_base:
    case T_basefont:
    case T_bgsound:
    case T_link:
    case T_meta:
    case T_noframes:
    case T_script:
    case T_style:
    case T_template:
    case T_title:
        head(t);
        return;
    case T_caption:
    case T_colgroup:
    case T_tbody:
    case T_tfoot:
    case T_thead:
        next = Mode::Table;
        break;
    case T_col:
        next = Mode::ColumnGroup;
        break;
    case T_tr:
        next = Mode::TableBody;
        break;
    case T_td:
    case T_th:
        next = Mode::Row;
        break;
    default:
        break;
    }
    if (!m_templateModes.empty())
        m_templateModes.back() = next;
    m_mode = next;
    m_reprocess = true;
}

void HtmlDepthScan::frameset(const Token &t)
{
    const Tag tag = t.tag;
    if (m_mode == Mode::AfterFrameset) {
        if (!t.end && tag == T_noframes)
            head(t);
        return;
    }
    if (!t.end) {
        if (tag == T_frameset)
            insert(t);
        else if (tag == T_frame)
            leaf();
        else if (tag == T_noframes)
            head(t);
        return;
    }
    if (tag == T_frameset && m_open.size() > 1) {
        pop();
        if (!top().is(T_frameset))
            m_mode = Mode::AfterFrameset;
    }
}

// Leaves the head for the body, which HTML begins with the first element
// or text that has no place in a head.
void HtmlDepthScan::leaveHead()
{
    if (m_mode == Mode::HeadNoscript && top().is(T_noscript))
        pop();
    if (m_mode != Mode::AfterHead && top().is(T_head))
        pop();
    Element bodyElement;
    bodyElement.tag = T_body;
    push(bodyElement);
    m_mode = Mode::Body;
}

// Before the body: the head's elements go into the head (a noscript there
// holds little, and only until something else comes), and whatever else
// comes begins the body.
void HtmlDepthScan::beforeBody(const Token &t)
{
    const Tag tag = t.tag;
    const bool headElement = tag == T_base || tag == T_basefont || tag == T_bgsound || tag == T_link
                             || tag == T_meta || tag == T_title || tag == T_noframes || tag == T_style
                             || tag == T_script || tag == T_template;
    if (m_mode == Mode::HeadNoscript) {
        if (t.end && tag == T_noscript) {
            pop();
            m_mode = Mode::Head;
            return;
        }
        if (!t.end && (tag == T_basefont || tag == T_bgsound || tag == T_link || tag == T_meta
                       || tag == T_noframes || tag == T_style)) {
            head(t);
            return;
        }
        if ((!t.end && (tag == T_html || tag == T_head || tag == T_noscript)) || (t.end && tag != T_br))
            return;
        pop();
        m_mode = Mode::Head;
        m_reprocess = true;
        return;
    }
    if (m_mode == Mode::Head) {
        if (!t.end) {
            if (tag == T_html || tag == T_head)
                return;
            if (tag == T_noscript) {
                insert(t);
                m_mode = Mode::HeadNoscript;
                return;
            }
            if (headElement) {
                head(t);
                return;
            }
        } else {
            if (tag == T_head) {
                if (top().is(T_head))
                    pop();
                m_mode = Mode::AfterHead;
                return;
            }
            if (tag == T_template) {
                head(t);
                return;
            }
            if (tag != T_body && tag != T_html && tag != T_br)
                return;
        }
        if (top().is(T_head))
            pop();
        m_mode = Mode::AfterHead;
    }
    // After the head.
    if (!t.end) {
        if (tag == T_html || tag == T_head)
            return;
        if (headElement) {
            // Read into the head again, as deep as its own elements.
            const size_t at = m_open.size();
            Element headElementAgain;
            headElementAgain.tag = T_head;
            push(headElementAgain);
            head(t);
            eraseOpen(at);
            return;
        }
        if (tag == T_body) {
            insert(t);
            m_framesetOk = false;
            m_mode = Mode::Body;
            return;
        }
        if (tag == T_frameset) {
            insert(t);
            m_mode = Mode::Frameset;
            return;
        }
    } else {
        if (tag == T_template) {
            head(t);
            return;
        }
        if (tag != T_body && tag != T_html && tag != T_br)
            return;
    }
    leaveHead();
    m_reprocess = true;
}

void HtmlDepthScan::dispatch(const Token &t)
{
    switch (m_mode) {
    case Mode::Head:
    case Mode::HeadNoscript:
    case Mode::AfterHead: beforeBody(t); break;
    case Mode::Body: body(t); break;
    case Mode::Table: table(t); break;
    case Mode::TableBody: tableBody(t); break;
    case Mode::Row: row(t); break;
    case Mode::Cell: cell(t); break;
    case Mode::Caption: caption(t); break;
    case Mode::ColumnGroup: columnGroup(t); break;
    case Mode::Select: select(t); break;
    case Mode::SelectInTable: selectInTable(t); break;
    case Mode::Template: templateContent(t); break;
    case Mode::Frameset:
    case Mode::AfterFrameset: frameset(t); break;
    }
}

// Inside a drawing or a formula.
void HtmlDepthScan::foreign(const Token &t)
{
    static const TagSet breakingOut =
        setOf({T_b, T_big, T_blockquote, T_body, T_br, T_center, T_code, T_dd, T_div, T_dl, T_dt, T_em, T_embed,
               T_h1, T_h2, T_h3, T_h4, T_h5, T_h6, T_head, T_hr, T_i, T_img, T_li, T_listing, T_menu, T_meta,
               T_nobr, T_ol, T_p, T_pre, T_ruby, T_s, T_small, T_span, T_strong, T_strike, T_sub, T_sup, T_table,
               T_tt, T_u, T_ul, T_var});
    const auto atIntegrationPoint = [this] {
        const Element &e = top();
        return e.ns == Html || e.htmlIntegration
               || (e.ns == MathMl
                   && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext))
               || (e.ns == Svg && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title));
    };
    if (!t.end) {
        if (breakingOut[t.tag] || (t.tag == T_font && t.fontBreaksOut)) {
            // HTML's own elements end the drawing or formula first.
            while (m_open.size() > 2 && !atIntegrationPoint())
                pop();
            dispatch(t);
            return;
        }
        if (t.selfClosing) {
            leaf();
            return;
        }
        push(elementFor(t, top().ns));
        return;
    }
    if ((t.tag == T_br || t.tag == T_p) && !older()) {
        // The newer version reads these as HTML's, as it does start tags.
        m_met |= OlderRules;
        while (m_open.size() > 2 && !atIntegrationPoint())
            pop();
        dispatch(t);
        return;
    }
    if (t.tag == T_br || t.tag == T_p)
        m_met |= OlderRules;
    // The nearest open element of its name closes, unless an element of
    // HTML's comes first: then HTML's rules read the end tag.
    // (No name holds what an end tag's text holds past its name, nor begins
    // as a dropped "</>" makes it begin.)
    if (t.written != t.name)
        m_met |= OlderRules;
    const bool unnamed = t.tag == Other ? m_otherCount.value(t.name) == 0 : m_tagCount[t.tag] == 0;
    const bool unmatched = older() ? m_writtenCount.value(t.written) == 0 && (t.written != t.name || unnamed) : unnamed;
    if (unmatched) {
        dispatch(t);
        return;
    }
    for (size_t i = m_open.size(); i-- > 1;) {
        const Element &e = m_open[i];
        if (e.ns == Html) {
            dispatch(t);
            return;
        }
        if (older() ? e.written == t.written : e.tag == t.tag && (t.tag != Other || e.name == t.name)) {
            while (m_open.size() > i)
                pop();
            return;
        }
    }
}

void HtmlDepthScan::token(const Token &t)
{
    do {
        m_reprocess = false;
        const Element &e = top();
        const bool html =
            e.ns == Html
            || (!t.end && e.ns == MathMl
                && (e.tag == T_mi || e.tag == T_mo || e.tag == T_mn || e.tag == T_ms || e.tag == T_mtext)
                && t.tag != T_mglyph && t.tag != T_malignmark)
            || (!t.end && e.ns == MathMl && e.tag == T_annotation_xml && t.tag == T_svg)
            || (!t.end && (e.htmlIntegration
                           || (e.ns == Svg && (e.tag == T_foreignobject || e.tag == T_desc || e.tag == T_title))));
        if (html)
            dispatch(t);
        else
            foreign(t);
    } while (m_reprocess && !past());
}

// The end of the tag whose attributes start at `at`, as HTML's tokenizer
// finds it: a quote opens a value only after an attribute's "=" (one in a
// name is part of the name), and an unquoted value ends at a blank. The
// position of its ">", or -1 when the document ends first. What the tree
// building reads of its attributes goes into `token`.
qsizetype readAttributes(QByteArrayView d, qsizetype at, Token &token)
{
    const qsizetype n = d.size();
    // The attributes, as their names and values hash, in the order that
    // does not matter to the parser: each pair's hash summed.
    std::vector<quint64> seen;
    quint64 sum = 0;
    for (;;) {
        while (at < n && isSpace(d[at]))
            ++at;
        if (at >= n)
            return -1;
        if (d[at] == '>') {
            token.attributes = sum;
            return at;
        }
        if (d[at] == '/') {
            if (at + 1 < n && d[at + 1] == '>') {
                token.selfClosing = true;
                token.attributes = sum;
                return at + 1;
            }
            ++at;
            continue;
        }
        // The attribute's name: its first character may be anything, "="
        // and quotes included.
        const qsizetype nameStart = at;
        ++at;
        while (at < n && !isSpace(d[at]) && d[at] != '/' && d[at] != '>' && d[at] != '=')
            ++at;
        const QByteArrayView name = d.sliced(nameStart, at - nameStart);
        while (at < n && isSpace(d[at]))
            ++at;
        if (at >= n)
            return -1;
        QByteArrayView value;
        if (d[at] == '=') {
            ++at;
            while (at < n && isSpace(d[at]))
                ++at;
            if (at >= n)
                return -1;
            if (d[at] == '"' || d[at] == '\'') {
                const qsizetype close = d.indexOf(d[at], at + 1);
                if (close < 0)
                    return -1;
                value = d.sliced(at + 1, close - at - 1);
                at = close + 1;
            } else {
                const qsizetype start = at;
                while (at < n && !isSpace(d[at]) && d[at] != '>')
                    ++at;
                value = d.sliced(start, at - start);
            }
        }
        quint64 nameHash = FnvStart;
        for (char c : name)
            nameHash = hashStep(nameHash, lowered(c));
        // A name given twice keeps its first value.
        if (std::find(seen.begin(), seen.end(), nameHash) != seen.end())
            continue;
        seen.push_back(nameHash);
        quint64 pair = hashStep(nameHash, '=');
        for (char c : value)
            pair = hashStep(pair, c);
        sum += pair * 0x9e3779b97f4a7c15ull + nameHash;
        const auto nameIs = [&name](QByteArrayView what) {
            return name.size() == what.size() && startsIgnoringCase(name, 0, what);
        };
        const auto valueIs = [&value](QByteArrayView what) {
            return value.size() == what.size() && startsIgnoringCase(value, 0, what);
        };
        if (nameIs("color") || nameIs("face") || nameIs("size"))
            token.fontBreaksOut = true;
        if (nameIs("type") && valueIs("hidden"))
            token.hiddenInput = true;
        if (nameIs("encoding") && (valueIs("text/html") || valueIs("application/xhtml+xml")))
            token.holdsHtml = true;
    }
}

// Where the text of a script ends: its end tag, read past the comments and
// the nested script tags HTML's tokenizer reads script text through.
qsizetype scriptEnd(QByteArrayView d, qsizetype i)
{
    enum { Data, Escaped, EscapedDash, EscapedDashDash, Double, DoubleDash, DoubleDashDash } state = Data;
    const qsizetype n = d.size();
    const auto delimited = [&d, n](qsizetype at) {
        return at >= n || isSpace(d[at]) || d[at] == '/' || d[at] == '>';
    };
    while (i < n) {
        const char c = d[i];
        switch (state) {
        case Data:
            if (c == '<') {
                if (startsIgnoringCase(d, i, "</script") && delimited(i + 8))
                    return i;
                if (d.sliced(i).startsWith("<!--")) {
                    state = EscapedDashDash;
                    i += 4;
                    continue;
                }
            }
            break;
        case Escaped:
        case EscapedDash:
        case EscapedDashDash:
            if (c == '-') {
                state = state == Escaped ? EscapedDash : EscapedDashDash;
            } else if (c == '<') {
                if (startsIgnoringCase(d, i, "</script") && delimited(i + 8))
                    return i;
                if (startsIgnoringCase(d, i, "<script") && delimited(i + 7)) {
                    state = Double;
                    i += 7;
                    continue;
                }
                state = Escaped;
            } else if (c == '>' && state == EscapedDashDash) {
                state = Data;
            } else {
                state = Escaped;
            }
            break;
        case Double:
        case DoubleDash:
        case DoubleDashDash:
            if (c == '-') {
                state = state == Double ? DoubleDash : DoubleDashDash;
            } else if (c == '<') {
                if (startsIgnoringCase(d, i, "</script") && delimited(i + 8)) {
                    state = Escaped;
                    i += 8;
                    continue;
                }
                state = Double;
            } else if (c == '>' && state == DoubleDashDash) {
                state = Data;
            } else {
                state = Double;
            }
            break;
        }
        ++i;
    }
    return -1;
}

int HtmlDepthScan::run()
{
    const QByteArrayView d = m_d;
    const qsizetype n = d.size();
    // HTML makes the html, head and body elements whatever the document
    // writes.
    Element root;
    root.tag = T_html;
    push(root);
    Element headElement;
    headElement.tag = T_head;
    push(headElement);
    bool first = true; // no element or text met yet: a doctype may come
    // What comes before any doctype puts the document in quirks mode.
    const auto noDoctype = [&] {
        if (!first)
            return;
        first = false;
        if (!m_quirksKnown) {
            m_quirksKnown = true;
            m_variant |= Quirks;
        }
    };
    const auto textBetween = [&](qsizetype from, qsizetype to) {
        if (from >= to)
            return;
        bool blank = true;
        bool any = false;
        for (qsizetype k = from; k < to; ++k) {
            const char c = d[k];
            if (c == '\0')
                continue; // dropped by the tree building
            any = true;
            if (!isSpace(c)) {
                blank = false;
                break;
            }
        }
        if (!any || (first && blank))
            return;
        noDoctype();
        text(blank);
    };
    qsizetype i = 0;
    // Where the "</>" dropped since the last token begin, which the older
    // parser takes for the beginning of the next tag's text (-1: none).
    qsizetype dropped = -1;
    while (i < n && !past()) {
        if (m_rawText != RawText::None) {
            if (m_rawText == RawText::Plaintext) {
                textBetween(i, n); // the rest of the document is text
                break;
            }
            qsizetype end;
            if (m_rawText == RawText::Script) {
                end = scriptEnd(d, i);
            } else {
                const QByteArray close = "</" + m_rawTextName;
                end = i;
                for (;;) {
                    end = d.indexOf("</", end);
                    if (end < 0 || (startsIgnoringCase(d, end, close)
                                    && (end + close.size() >= n || isSpace(d[end + close.size()])
                                        || d[end + close.size()] == '/' || d[end + close.size()] == '>')))
                        break;
                    end += 2;
                }
            }
            m_rawText = RawText::None;
            if (end < 0)
                break;
            // Its end tag, with whatever attributes it was written with.
            Token ignored;
            const qsizetype close = readAttributes(d, end + 2 + m_rawTextName.size(), ignored);
            if (close < 0)
                break;
            i = close + 1;
            continue;
        }
        const qsizetype lt = d.indexOf('<', i);
        if (lt < 0 || lt + 1 >= n) {
            textBetween(i, n);
            break;
        }
        const QByteArrayView rest = d.sliced(lt);
        const char next = d[lt + 1];
        qsizetype end = -1;
        if (rest.startsWith("<!--")) {
            textBetween(i, lt);
            if (rest.startsWith("<!-->")) {
                end = lt + 5; // HTML closes "<!-->" and "<!--->" at once
            } else if (rest.startsWith("<!--->")) {
                end = lt + 6;
            } else {
                // ...and any other comment at "-->" or "--!>".
                const qsizetype plain = d.indexOf("-->", lt + 4);
                const qsizetype bang = d.indexOf("--!>", lt + 4);
                if (plain < 0 && bang < 0)
                    break; // the rest of the document is the comment
                end = bang < 0 || (plain >= 0 && plain < bang) ? plain + 3 : bang + 4;
            }
            dropped = -1;
            i = end;
            continue;
        }
        if (next == '!' || next == '?') {
            textBetween(i, lt);
            if (rest.startsWith("<![CDATA[") && top().ns != Html) {
                // In a drawing or a formula (the current node not HTML's),
                // a CDATA section runs to "]]>" whatever it holds: what
                // looks like tags inside is text. Read to its first ">"
                // instead, "<svg><![CDATA[><p>]]>" closed the drawing at
                // the "<p>" here, where the parsers nest one drawing in
                // the last again and again (300,000 levels in 16 KB).
                end = d.indexOf("]]>", lt + 9);
                if (end < 0)
                    break; // the rest of the document is the section
                dropped = -1;
                i = end + 3;
                continue;
            }
            // A doctype, a processing instruction or any other bogus
            // comment ("<!" or "<?" that no comment or CDATA section of a
            // drawing begins, CDATA in HTML's own content too), each to its
            // first ">", which a doctype's quotes do not hold either.
            end = d.indexOf('>', lt + 2);
            if (end < 0)
                break;
            if (first && startsIgnoringCase(d, lt, "<!doctype")) {
                // "<!DOCTYPE html>" alone is a document of no quirks; any
                // other is read both ways.
                const QByteArrayView inside = d.sliced(lt + 9, end - lt - 9).trimmed();
                m_quirksKnown = inside.size() == 4 && startsIgnoringCase(inside, 0, "html");
                if (m_quirksKnown)
                    m_variant &= ~unsigned(Quirks);
                first = false;
            }
            dropped = -1;
            i = end + 1;
            continue;
        }
        const bool endTag = next == '/';
        qsizetype at = lt + (endTag ? 2 : 1);
        if (at >= n) {
            textBetween(i, n);
            break;
        }
        if (!isAsciiLetter(d[at])) {
            if (endTag) {
                // "</>" is dropped, "</ ..." a bogus comment to its ">".
                textBetween(i, lt);
                if (i < lt || d[at] != '>')
                    dropped = -1;
                if (d[at] == '>' && dropped < 0)
                    dropped = lt;
                end = d[at] == '>' ? at : d.indexOf('>', at);
                if (end < 0)
                    break;
                i = end + 1;
            } else {
                // A "<" of text.
                textBetween(i, lt + 1);
                dropped = -1;
                i = lt + 1;
            }
            continue;
        }
        // Where the tag's text begins for the older parser.
        const qsizetype from = dropped >= 0 && i == lt ? dropped : lt;
        dropped = -1;
        textBetween(i, lt);
        const bool atStart = first;
        noDoctype();
        Token t;
        t.end = endTag;
        char lower[16];
        qsizetype length = 0;
        t.name = FnvStart;
        const qsizetype nameStart = at;
        qsizetype verticalTab = -1;
        while (at < n && isNameByte(d[at])) {
            if (d[at] == '\v' && verticalTab < 0)
                verticalTab = at;
            const char c = lowered(d[at]);
            t.name = hashStep(t.name, c);
            if (length < qsizetype(sizeof lower))
                lower[length] = c;
            ++length;
            ++at;
        }
        t.tag = length < qsizetype(sizeof lower) ? tagOf(QByteArrayView(lower, length)) : Other;
        // The older parser knows fewer names ("dialog" is none of its),
        // and reads one it does not know as no element of its own.
        t.unknownToOlder = length >= qsizetype(sizeof lower)
                           || gumbo_tagn_enum(lower, unsigned(length)) == GUMBO_TAG_UNKNOWN;
        if (t.unknownToOlder && t.tag != Other) {
            m_met |= OlderRules;
            if (older())
                t.tag = Other;
        }
        end = readAttributes(d, at, t);
        if (end < 0)
            break; // a tag the document never ends is dropped
        i = end + 1;
        // The tag's text as the older parser matches it (see Token): its
        // name, unless that text holds more.
        t.written = t.name;
        qsizetype writtenFrom = nameStart;
        qsizetype writtenTo = at;
        if (from < lt) {
            writtenFrom = from + 2;
            writtenTo = end;
        } else if (endTag)
            writtenTo = end;
        else if (verticalTab >= 0)
            writtenTo = verticalTab;
        if (writtenFrom != nameStart || writtenTo != at) {
            t.written = FnvStart;
            for (qsizetype k = writtenFrom; k < writtenTo; ++k)
                t.written = hashStep(t.written, lowered(d[k]));
        }
        if (endTag)
            t.selfClosing = false;
        // Where a table gathers its text, an end tag parts two runs of it,
        // which HTML may then place apart: those stay.
        const bool tableText = m_mode == Mode::Table || m_mode == Mode::TableBody || m_mode == Mode::Row
                               || m_mode == Mode::ColumnGroup;
        if (m_stripped && !m_keepAll && t.unknownToOlder) {
            if (!endTag) {
                m_keepAll = true; // such an element opens: nothing is left out
            } else if (!atStart && !tableText && t.tag == Other && m_otherCount.value(t.name) == 0
                       && m_writtenCount.value(t.written) == 0 && (from == 0 || d[from - 1] != '<')) {
                // With the "</>" dropped before it, which the next tag's text
                // would begin with instead; and never where the text before
                // it and the tag after would join into a tag ("<</x>p>").
                m_stripped->append(d.sliced(m_copied, from - m_copied));
                m_copied = i;
                continue;
            }
        }
        token(t);
        // What HTML reads as text up to its end tag.
        if (m_rawText != RawText::None)
            m_rawTextName = QByteArray(tagNames[t.tag]);
    }
    if (m_stripped) {
        if (m_copied == 0 || m_keepAll || past())
            *m_stripped = QByteArray(); // nothing left out: the document as it is
        else
            m_stripped->append(d.sliced(m_copied));
    }
    return m_deepest;
}

} // namespace

QByteArray Private::withoutIgnoredEndTags(const QByteArray &document)
{
    QByteArray stripped;
    HtmlDepthScan scan(document, MaxNestingDepth, OlderRules);
    scan.stripIgnoredEndTags(&stripped);
    scan.run();
    return stripped.isEmpty() ? document : stripped;
}

int nestingDepth(QByteArrayView d, DocumentSyntax syntax, int limit)
{
    if (!ReaderLayers::holds(ReaderLayers::DepthScan))
        return 0;
    if (syntax == DocumentSyntax::Xml)
        return std::min(xmlDepth(d, limit), limit + 1);
    // Read as the newer rules, then as each other reading the document met.
    HtmlDepthScan first(d, limit, 0);
    int deepest = first.run();
    if (deepest > limit)
        return limit + 1;
    unsigned met = first.met();
    if (!first.quirksKnown())
        met |= Quirks;
    for (unsigned variant = 1; variant < 4; ++variant) {
        if ((variant & ~met) != 0)
            continue;
        HtmlDepthScan other(d, limit, variant);
        deepest = std::max(deepest, other.run());
        if (deepest > limit)
            return limit + 1;
    }
    return deepest;
}

} // namespace EpubUtils
