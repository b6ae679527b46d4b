// The script policy of every document a book serves, and where it goes.
//
// A book's own scripts must never run beside the reader (its bridge object
// reaches the program). This is the last of the layers that keep them from
// it: the frames of a book are sandboxed without scripts, and the reader's
// scripts live in a script world of their own (ReaderPageScripts); the
// policy here holds even where those would not. The web engine only honours a policy given in a
// <meta http-equiv> that stands in a head element, and only for what the
// parser meets after it; so the policy has to come before anything of the
// book that can run. Where that is depends on how the web engine will parse
// the document: as HTML (text/html) or as XML (XHTML, SVG, other XML). The
// scanners below read the start of a document the way that parser does,
// token by token, so that a comment, a processing instruction, a doctype or
// an attribute value that merely looks like a head tag is not taken for one.
//
// Nothing here adds or removes text of the document's body: the chapter's
// text offsets stay those of the book's file. The scanners read the UTF-8
// the document is served as (epubdocumentencoding.cpp), so no encoding the
// book declares or a frame passes on makes the web engine read other
// characters than they do.

#include "epubutils.h"
#include "epubutils_p.h"
#include "readerlayers.h"

#include <QtCore/QRegularExpression>

#include <optional>

namespace EpubUtils {

namespace {

const QByteArray xhtmlNamespace = QByteArrayLiteral("http://www.w3.org/1999/xhtml");

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// HTML's blanks (the tokenizer's "whitespace"); XML's lack the form feed.
bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool startsWithAt(const QByteArray &d, qsizetype pos, const char *text, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const QByteArrayView what(text);
    if (pos < 0 || pos + what.size() > d.size())
        return false;
    const QByteArrayView here(d.constData() + pos, what.size());
    return cs == Qt::CaseSensitive ? here == what : here.compare(what, Qt::CaseInsensitive) == 0;
}

// Position just after the first `what` at or after `from`, or -1.
qsizetype after(const QByteArray &d, const char *what, qsizetype from)
{
    const qsizetype at = d.indexOf(what, from);
    return at < 0 ? -1 : at + qsizetype(qstrlen(what));
}

qsizetype skipUtf8Bom(const QByteArray &d)
{
    return d.startsWith("\xEF\xBB\xBF") ? 3 : 0;
}

enum class TokenKind {
    End,     // nothing more
    Skip,    // blanks, comments, doctypes and the like: they run nothing
    StartTag,
    EndTag,
    Content, // text, or anything else that the document goes on with
};

struct Token
{
    TokenKind kind = TokenKind::End;
    qsizetype begin = 0;
    qsizetype end = 0;        // just after the token
    QByteArray name;          // tag name: lower-cased for HTML, as written for XML
    bool selfClosing = false; // XML "<x/>"
    qsizetype selfClosingAt = -1;
    QList<std::pair<QByteArray, QByteArray>> attributes; // XML start tags only
    bool wellFormed = true;   // XML start tags: attributes read as XML has them
    bool declaresAttributeDefaults = false; // XML doctype with an ATTLIST
    // XML doctype: the processing instructions of its internal subset, each
    // from its "<?" to just after its "?>". The parser hands them to the
    // document as it does those outside the doctype.
    QList<std::pair<qsizetype, qsizetype>> subsetInstructions;
    // XML: a comment, processing instruction or doctype without its end;
    // the parser stops there, and nothing after it is read as markup.
    bool unterminated = false;
};

// ---- HTML, as its tokenizer reads the start of a document ----

// A start tag at `pos` ("<" and a letter), read through the tokenizer's tag
// and attribute states. Without its ">" before the end of the document the
// tag is no token at all: the answer is then Content.
Token htmlStartTag(const QByteArray &d, qsizetype pos)
{
    enum State { TagName, BeforeName, Name, AfterName, BeforeValue, DoubleQuoted, SingleQuoted, Unquoted,
                 AfterQuoted, SelfClosing };
    Token token;
    token.begin = pos;
    State state = TagName;
    qsizetype i = pos + 1;
    const qsizetype n = d.size();
    while (i < n) {
        const char c = d.at(i);
        switch (state) {
        case TagName:
            if (isHtmlSpace(c))
                state = BeforeName;
            else if (c == '/')
                state = SelfClosing;
            else if (c == '>') {
                token.kind = TokenKind::StartTag;
                token.end = i + 1;
                return token;
            } else
                token.name += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
            ++i;
            break;
        case BeforeName:
            if (isHtmlSpace(c))
                ++i;
            else if (c == '/' || c == '>')
                state = AfterName;
            else {
                state = Name;
                ++i; // "=" here starts a name too
            }
            break;
        case Name:
            if (isHtmlSpace(c) || c == '/' || c == '>')
                state = AfterName;
            else {
                if (c == '=')
                    state = BeforeValue;
                ++i;
            }
            break;
        case AfterName:
            if (isHtmlSpace(c))
                ++i;
            else if (c == '/') {
                state = SelfClosing;
                ++i;
            } else if (c == '=') {
                state = BeforeValue;
                ++i;
            } else if (c == '>') {
                token.kind = TokenKind::StartTag;
                token.end = i + 1;
                return token;
            } else
                state = Name;
            break;
        case BeforeValue:
            if (isHtmlSpace(c))
                ++i;
            else if (c == '"') {
                state = DoubleQuoted;
                ++i;
            } else if (c == '\'') {
                state = SingleQuoted;
                ++i;
            } else if (c == '>') {
                token.kind = TokenKind::StartTag;
                token.end = i + 1;
                return token;
            } else
                state = Unquoted;
            break;
        case DoubleQuoted:
        case SingleQuoted: {
            const qsizetype close = d.indexOf(state == DoubleQuoted ? '"' : '\'', i);
            if (close < 0)
                i = n;
            else {
                i = close + 1;
                state = AfterQuoted;
            }
            break;
        }
        case Unquoted:
            if (isHtmlSpace(c))
                state = BeforeName;
            else if (c == '>') {
                token.kind = TokenKind::StartTag;
                token.end = i + 1;
                return token;
            }
            ++i;
            break;
        case AfterQuoted:
            if (isHtmlSpace(c)) {
                state = BeforeName;
                ++i;
            } else if (c == '/') {
                state = SelfClosing;
                ++i;
            } else if (c == '>') {
                token.kind = TokenKind::StartTag;
                token.end = i + 1;
                return token;
            } else
                state = BeforeName;
            break;
        case SelfClosing:
            if (c == '>') {
                token.kind = TokenKind::StartTag;
                token.end = i + 1;
                return token;
            }
            state = BeforeName;
            break;
        }
    }
    token.kind = TokenKind::Content;
    token.end = n;
    return token;
}

// What both syntaxes read alike at a token's start: the end of the input,
// a run of white space (skipped), or one byte of content, which the caller
// widens into a tag where it opens one. True when the token is complete.
template<typename IsSpace>
bool leadingToken(const QByteArray &d, qsizetype pos, IsSpace isSpace, Token &token)
{
    token.begin = pos;
    const qsizetype n = d.size();
    if (pos >= n) {
        token.end = n;
        return true;
    }
    if (isSpace(d.at(pos))) {
        qsizetype i = pos;
        while (i < n && isSpace(d.at(i)))
            ++i;
        token.kind = TokenKind::Skip;
        token.end = i;
        return true;
    }
    token.kind = TokenKind::Content;
    token.end = pos + 1;
    return false;
}

Token htmlToken(const QByteArray &d, qsizetype pos)
{
    Token token;
    if (leadingToken(d, pos, isHtmlSpace, token))
        return token;
    const qsizetype n = d.size();
    const char c = d.at(pos);
    if (c != '<' || pos + 1 >= n)
        return token;
    const char next = d.at(pos + 1);
    if (next == '!') {
        token.kind = TokenKind::Skip;
        if (startsWithAt(d, pos, "<!--")) {
            // "<!-->" and "<!--->" end at once; otherwise "-->" or "--!>".
            const qsizetype end = after(d, "-->", pos + 2);
            const qsizetype to = end < 0 ? n : end;
            // "--!>" counts only before that "-->" (searched no further, so
            // that many comments cost no more than one pass).
            const qsizetype bang = pos + 4 <= to ? QByteArrayView(d).sliced(pos + 4, to - pos - 4).indexOf("--!>") : -1;
            token.end = bang >= 0 ? pos + 4 + bang + 4 : to;
        } else {
            // A doctype, or a bogus comment: both end at the first ">".
            const qsizetype end = after(d, ">", pos + 2);
            token.end = end < 0 ? n : end;
        }
        return token;
    }
    if (next == '?') {
        token.kind = TokenKind::Skip;
        const qsizetype end = after(d, ">", pos + 2);
        token.end = end < 0 ? n : end;
        return token;
    }
    if (next == '/') {
        if (pos + 2 >= n)
            return token; // "</" at the end is text
        const char third = d.at(pos + 2);
        if (isAsciiAlpha(third)) {
            token.kind = TokenKind::EndTag;
            qsizetype i = pos + 2;
            while (i < n && !isHtmlSpace(d.at(i)) && d.at(i) != '/' && d.at(i) != '>') {
                const char t = d.at(i);
                token.name += char(t >= 'A' && t <= 'Z' ? t + 32 : t);
                ++i;
            }
            const qsizetype end = after(d, ">", i);
            token.end = end < 0 ? n : end;
            return token;
        }
        token.kind = TokenKind::Skip; // "</>" is dropped, "</ ..." a bogus comment
        const qsizetype end = after(d, ">", pos + 2);
        token.end = end < 0 ? n : end;
        return token;
    }
    if (isAsciiAlpha(next))
        return htmlStartTag(d, pos);
    return token;
}

// ---- XML, as a conforming parser reads a well-formed document ----
//
// Where the document is not well-formed the web engine's XML parser stops
// at the fault and runs nothing after it; these readers need only agree
// with it on documents that are.

bool isXmlNameStart(char c)
{
    return isAsciiAlpha(c) || c == '_' || c == ':' || (static_cast<unsigned char>(c) >= 0x80);
}

// The internal subset of a doctype, from just after its "[" to just after
// its "]", or -1. Declarations may hold quoted literals with "]" or ">".
// Its processing instructions are noted in `instructions`. One pass: every
// step moves past what it read.
qsizetype xmlInternalSubsetEnd(const QByteArray &d, qsizetype pos, bool *declaresAttributeDefaults,
                               QList<std::pair<qsizetype, qsizetype>> *instructions)
{
    const qsizetype n = d.size();
    qsizetype i = pos;
    while (i < n) {
        const char c = d.at(i);
        if (c == ']')
            return i + 1;
        if (startsWithAt(d, i, "<!--")) {
            i = after(d, "-->", i + 4);
        } else if (startsWithAt(d, i, "<?")) {
            const qsizetype begin = i;
            i = after(d, "?>", i + 2);
            if (i >= 0)
                instructions->append({begin, i});
        } else if (startsWithAt(d, i, "<!")) {
            if (startsWithAt(d, i, "<!ATTLIST"))
                *declaresAttributeDefaults = true;
            // A declaration: to its ">", past quoted literals.
            qsizetype j = i + 2;
            while (j < n && d.at(j) != '>') {
                if (d.at(j) == '"' || d.at(j) == '\'') {
                    const qsizetype close = d.indexOf(d.at(j), j + 1);
                    if (close < 0)
                        return -1;
                    j = close + 1;
                } else {
                    ++j;
                }
            }
            i = j < n ? j + 1 : -1;
        } else {
            ++i; // blanks, parameter-entity references
        }
        if (i < 0)
            return -1;
    }
    return -1;
}

// A start tag at `pos` ("<" and a name character), with its attributes.
Token xmlStartTag(const QByteArray &d, qsizetype pos)
{
    Token token;
    token.begin = pos;
    const qsizetype n = d.size();
    qsizetype i = pos + 1;
    while (i < n && !isXmlSpace(d.at(i)) && d.at(i) != '/' && d.at(i) != '>')
        token.name += d.at(i++);
    for (;;) {
        while (i < n && isXmlSpace(d.at(i)))
            ++i;
        if (i >= n)
            break;
        if (d.at(i) == '>') {
            token.kind = TokenKind::StartTag;
            token.end = i + 1;
            return token;
        }
        if (startsWithAt(d, i, "/>")) {
            token.kind = TokenKind::StartTag;
            token.selfClosing = true;
            token.selfClosingAt = i;
            token.end = i + 2;
            return token;
        }
        QByteArray name;
        while (i < n && !isXmlSpace(d.at(i)) && d.at(i) != '=' && d.at(i) != '>' && d.at(i) != '/'
               && d.at(i) != '"' && d.at(i) != '\'')
            name += d.at(i++);
        while (i < n && isXmlSpace(d.at(i)))
            ++i;
        if (name.isEmpty() || i >= n || d.at(i) != '=') {
            token.wellFormed = false;
            break;
        }
        ++i;
        while (i < n && isXmlSpace(d.at(i)))
            ++i;
        if (i >= n || (d.at(i) != '"' && d.at(i) != '\'')) {
            token.wellFormed = false;
            break;
        }
        const qsizetype close = d.indexOf(d.at(i), i + 1);
        if (close < 0) {
            token.wellFormed = false;
            break;
        }
        token.attributes.append({name, d.mid(i + 1, close - i - 1)});
        i = close + 1;
    }
    // Not as XML has it: the parser stops in this tag. Find where a quote-
    // aware reading would end it, so that nothing is inserted inside it.
    token.wellFormed = false;
    qsizetype j = pos + 1;
    while (j < n && d.at(j) != '>') {
        if (d.at(j) == '"' || d.at(j) == '\'') {
            const qsizetype close = d.indexOf(d.at(j), j + 1);
            j = close < 0 ? n : close + 1;
        } else {
            ++j;
        }
    }
    token.kind = j < n ? TokenKind::StartTag : TokenKind::Content;
    token.end = j < n ? j + 1 : n;
    return token;
}

Token xmlToken(const QByteArray &d, qsizetype pos)
{
    Token token;
    if (leadingToken(d, pos, isXmlSpace, token))
        return token;
    const qsizetype n = d.size();
    const char c = d.at(pos);
    if (c != '<')
        return token;
    if (startsWithAt(d, pos, "<!--")) {
        const qsizetype end = after(d, "-->", pos + 4);
        if (end >= 0) {
            token.kind = TokenKind::Skip;
            token.end = end;
        }
        token.unterminated = end < 0;
        return token;
    }
    if (startsWithAt(d, pos, "<?")) {
        const qsizetype end = after(d, "?>", pos + 2);
        if (end >= 0) {
            token.kind = TokenKind::Skip;
            token.end = end;
        }
        token.unterminated = end < 0;
        return token;
    }
    if (startsWithAt(d, pos, "<!DOCTYPE")) {
        qsizetype i = pos + 9;
        while (i >= 0 && i < n && d.at(i) != '>') {
            const char t = d.at(i);
            if (t == '"' || t == '\'') {
                const qsizetype close = d.indexOf(t, i + 1);
                i = close < 0 ? -1 : close + 1;
            } else if (t == '[') {
                i = xmlInternalSubsetEnd(d, i + 1, &token.declaresAttributeDefaults, &token.subsetInstructions);
            } else {
                ++i;
            }
        }
        if (i >= 0 && i < n) {
            token.kind = TokenKind::Skip;
            token.end = i + 1;
        }
        token.unterminated = !(i >= 0 && i < n);
        return token;
    }
    if (startsWithAt(d, pos, "<![CDATA[")) {
        const qsizetype end = after(d, "]]>", pos + 9);
        token.end = end < 0 ? n : end;
        return token;
    }
    if (startsWithAt(d, pos, "</")) {
        token.kind = TokenKind::EndTag;
        qsizetype i = pos + 2;
        while (i < n && !isXmlSpace(d.at(i)) && d.at(i) != '>')
            token.name += d.at(i++);
        const qsizetype end = after(d, ">", i);
        token.end = end < 0 ? n : end;
        return token;
    }
    if (pos + 1 < n && isXmlNameStart(d.at(pos + 1)))
        return xmlStartTag(d, pos);
    return token;
}

QByteArray attribute(const Token &tag, const QByteArray &name)
{
    for (const auto &[key, value] : tag.attributes)
        if (key == name)
            return value;
    return {};
}

bool hasAttribute(const Token &tag, const QByteArray &name)
{
    for (const auto &attribute : tag.attributes)
        if (attribute.first == name)
            return true;
    return false;
}

// ---- Where the policy and the reader's blocks go ----

struct Placement
{
    // Where the policy goes; -1 when the document has nothing that could run
    // (an XML document without a root element).
    qsizetype policyAt = -1;
    // The policy needs a head of its own there (XML: the root's first child
    // is not a head the web engine takes for one).
    bool ownHead = false;
    // The book's head, when it is the document's head: just after its start
    // tag, and (XML) the "/>" of a head written empty.
    qsizetype headContentAt = -1;
    qsizetype emptyHeadAt = -1;
    // An HTML document that starts with a body or its html tag: the reader's
    // blocks go into a head of their own at policyAt.
    bool headForReader = false;
    // XML: style-sheet instructions that would transform the document
    // (XSLT): their targets, to be renamed so that nothing is transformed.
    QList<qsizetype> transforms;
};

} // namespace

// Read as the web engine reads the data, by parsing it as the attributes of an
// element of its own ("<attrs DATA/>"): anything else in it (a '>' or a '/'
// that closes that element and opens another, an entity that spells a type,
// a name twice) could give the engine a type that is not the one read here.
std::optional<QList<std::pair<QByteArray, QByteArray>>> Private::pseudoAttributes(QByteArrayView data)
{
    static const QList<QByteArrayView> known{"href", "type", "title", "media", "charset", "alternate"};
    QList<std::pair<QByteArray, QByteArray>> attributes;
    const qsizetype n = data.size();
    qsizetype i = 0;
    for (;;) {
        const qsizetype blanks = i;
        while (i < n && isXmlSpace(data.at(i)))
            ++i;
        if (i >= n)
            return attributes;
        if (i == blanks && !attributes.isEmpty())
            return std::nullopt; // values and names need blanks between them
        const qsizetype nameStart = i;
        while (i < n && data.at(i) >= 'a' && data.at(i) <= 'z')
            ++i;
        const QByteArrayView name = data.sliced(nameStart, i - nameStart);
        if (!known.contains(name))
            return std::nullopt;
        for (const auto &attribute : std::as_const(attributes))
            if (attribute.first == name)
                return std::nullopt;
        while (i < n && isXmlSpace(data.at(i)))
            ++i;
        if (i >= n || data.at(i) != '=')
            return std::nullopt;
        ++i;
        while (i < n && isXmlSpace(data.at(i)))
            ++i;
        if (i >= n || (data.at(i) != '"' && data.at(i) != '\''))
            return std::nullopt;
        const char quote = data.at(i);
        const qsizetype close = data.indexOf(quote, i + 1);
        if (close < 0)
            return std::nullopt;
        const QByteArrayView value = data.sliced(i + 1, close - i - 1);
        if (value.contains('<') || value.contains('>') || value.contains('&'))
            return std::nullopt;
        attributes.append({name.toByteArray(), value.toByteArray()});
        i = close + 1;
    }
}

namespace {

// Whether a token is an <?xml-stylesheet?> instruction that is not plainly a
// CSS style sheet: its data not a plain list of pseudo-attributes (above), or
// a type other than exactly "text/css". Any of those could name an XSLT
// style sheet, and the page a transform makes is a new document without the
// policy, where the book's style sheet can put scripts. Without a type the
// web engine takes the style sheet for CSS, which runs nothing.
bool isStyleSheetOtherThanCss(const QByteArray &d, qsizetype begin, qsizetype end)
{
    static const QByteArrayView target("<?xml-stylesheet");
    if (!startsWithAt(d, begin, "<?xml-stylesheet"))
        return false;
    const qsizetype dataStart = begin + target.size();
    const qsizetype dataEnd = end - 2; // before "?>"
    if (dataStart >= dataEnd)
        return false; // "<?xml-stylesheet?>": no style sheet at all
    if (!isXmlSpace(d.at(dataStart)))
        return false; // another target, such as "xml-stylesheets"
    const auto attributes = Private::pseudoAttributes(QByteArrayView(d).sliced(dataStart, dataEnd - dataStart));
    if (!attributes)
        return true;
    for (const auto &[name, value] : *attributes) {
        if (name == "type")
            return value != "text/css";
    }
    return false;
}

// Every <?xml-stylesheet?> of the document that is not plainly CSS: where
// its target starts. Read token by token through the whole document, so
// that the same letters in a comment, a CDATA section, an attribute value or
// text are left alone, and one after the root element or inside the
// doctype's internal subset is found too.
QList<qsizetype> styleSheetsOtherThanCss(const QByteArray &d)
{
    QList<qsizetype> found;
    // Only where the bytes spell the instruction's target can one stand: most
    // documents are spared reading every tag.
    if (!d.contains("<?xml-stylesheet"))
        return found;
    qsizetype pos = skipUtf8Bom(d);
    const qsizetype n = d.size();
    while (pos < n) {
        const qsizetype next = d.indexOf('<', pos);
        if (next < 0)
            break;
        const Token token = xmlToken(d, next);
        if (token.kind == TokenKind::Skip && isStyleSheetOtherThanCss(d, token.begin, token.end))
            found.append(token.begin + 2);
        // Those of a subset that ends badly too: the parser may have handed
        // them on before it finds the fault.
        for (const auto &[begin, end] : token.subsetInstructions) {
            if (isStyleSheetOtherThanCss(d, begin, end))
                found.append(begin + 2);
        }
        // Nothing after it is markup; reading on from the next "<" would
        // read the rest of the document again for each one.
        if (token.unterminated)
            break;
        if (token.kind == TokenKind::StartTag && !token.wellFormed)
            break; // the parser stops here
        pos = std::max(token.end, next + 1);
    }
    return found;
}

Placement htmlPlacement(const QByteArray &d)
{
    Placement placement;
    qsizetype pos = skipUtf8Bom(d);
    Token token = htmlToken(d, pos);
    while (token.kind == TokenKind::Skip)
        token = htmlToken(d, token.end);
    if (token.kind == TokenKind::StartTag && token.name == "head") {
        placement.policyAt = placement.headContentAt = token.end;
        return placement;
    }
    if (token.kind != TokenKind::StartTag || token.name != "html") {
        // Whatever comes first, the policy comes before it: a <meta> here
        // opens the head itself.
        placement.policyAt = token.begin;
        placement.headForReader = token.kind == TokenKind::StartTag && token.name == "body";
        return placement;
    }
    const qsizetype htmlEnd = token.end;
    token = htmlToken(d, htmlEnd);
    while (token.kind == TokenKind::Skip)
        token = htmlToken(d, token.end);
    if (token.kind == TokenKind::StartTag && token.name == "head") {
        placement.policyAt = placement.headContentAt = token.end;
        return placement;
    }
    placement.policyAt = htmlEnd;
    placement.headForReader = true;
    return placement;
}

Placement xmlPlacement(const QByteArray &d)
{
    Placement placement;
    qsizetype pos = skipUtf8Bom(d);
    bool declaresAttributeDefaults = false;
    Token token = xmlToken(d, pos);
    while (token.kind == TokenKind::Skip) {
        declaresAttributeDefaults = declaresAttributeDefaults || token.declaresAttributeDefaults;
        token = xmlToken(d, token.end);
    }
    placement.transforms = styleSheetsOtherThanCss(d);
    if (token.kind != TokenKind::StartTag || token.selfClosing) {
        // No root to put anything in: either not well-formed (the parser
        // stops here) or a root that is empty.
        if (token.kind == TokenKind::StartTag && token.selfClosing)
            return placement;
        placement.policyAt = token.begin;
        placement.ownHead = true;
        return placement;
    }
    const Token root = token;
    placement.policyAt = root.end;
    placement.ownHead = true;
    token = xmlToken(d, root.end);
    while (token.kind == TokenKind::Skip)
        token = xmlToken(d, token.end);
    // The book's head serves only when the parser surely makes it an HTML
    // head: named "head" without a prefix, in the XHTML namespace by an
    // explicit declaration, and no doctype that could give it other
    // attributes by default.
    if (token.kind != TokenKind::StartTag || token.name != "head" || !token.wellFormed || !root.wellFormed
        || declaresAttributeDefaults)
        return placement;
    const QByteArray ns = hasAttribute(token, "xmlns") ? attribute(token, "xmlns") : attribute(root, "xmlns");
    if (ns != xhtmlNamespace)
        return placement;
    placement.ownHead = false;
    if (token.selfClosing) {
        placement.policyAt = token.selfClosingAt;
        placement.emptyHeadAt = token.selfClosingAt;
    } else {
        placement.policyAt = placement.headContentAt = token.end;
    }
    return placement;
}

// The end of the head whose content starts at `from`: HTML's explicit end
// tag or the first thing that ends the head implicitly; XML's end tag.
qsizetype htmlHeadEnd(const QByteArray &d, qsizetype from)
{
    static const QList<QByteArray> inHead{"base", "basefont", "bgsound", "link", "meta", "title", "noscript",
                                          "noframes", "style", "script", "template"};
    static const QList<QByteArray> rawText{"script", "style", "title", "noscript", "noframes",
                                           "textarea", "xmp", "iframe", "noembed"};
    const QByteArray lower = d.toLower();
    qsizetype pos = from;
    for (;;) {
        const Token token = htmlToken(d, pos);
        switch (token.kind) {
        case TokenKind::End:
            return -1;
        case TokenKind::Skip:
            break;
        case TokenKind::EndTag:
            if (token.name == "head")
                return token.begin;
            break;
        case TokenKind::Content:
            return token.begin;
        case TokenKind::StartTag:
            if (!inHead.contains(token.name))
                return token.begin;
            if (rawText.contains(token.name)) {
                // Its text runs to its own end tag, whatever it holds.
                const QByteArray close = "</" + token.name;
                qsizetype at = token.end;
                for (;;) {
                    at = lower.indexOf(close, at);
                    if (at < 0)
                        return -1;
                    const qsizetype next = at + close.size();
                    if (next >= d.size() || isHtmlSpace(d.at(next)) || d.at(next) == '/' || d.at(next) == '>')
                        break;
                    at = next;
                }
                const qsizetype end = after(d, ">", at);
                if (end < 0)
                    return -1;
                pos = end;
                continue;
            }
            break;
        }
        pos = token.end;
    }
}

qsizetype xmlHeadEnd(const QByteArray &d, qsizetype from)
{
    qsizetype pos = from;
    int depth = 0;
    for (;;) {
        const Token token = xmlToken(d, pos);
        // Without its end, everything after is inside it.
        if (token.kind == TokenKind::End || token.unterminated)
            return -1;
        if (token.kind == TokenKind::StartTag && !token.selfClosing)
            ++depth;
        if (token.kind == TokenKind::EndTag) {
            if (depth == 0)
                return token.name == "head" ? token.begin : -1;
            --depth;
        }
        pos = token.end;
    }
}

QByteArray policyMeta(const QString &nonce)
{
    // The reader page evaluates code in its chapters, hence 'unsafe-eval';
    // nothing runs there without the reader's nonce. Without a nonce
    // nothing runs at all.
    const QString sources = nonce.isEmpty() ? QStringLiteral("'none'")
                                            : QStringLiteral("'nonce-%1' 'unsafe-eval'").arg(nonce);
    return QStringLiteral("<meta xmlns=\"http://www.w3.org/1999/xhtml\" http-equiv=\"Content-Security-Policy\" "
                          "content=\"script-src %1\"/>")
        .arg(sources)
        .toUtf8();
}

QByteArray ownHead(const QByteArray &content)
{
    return "<head xmlns=\"" + xhtmlNamespace + "\">" + content + "</head>";
}

} // namespace

DocumentSyntax documentSyntaxForMediaType(const QString &mediaType)
{
    const QString essence = mediaType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    if (essence == QLatin1String("text/html"))
        return DocumentSyntax::Html;
    if (essence == QLatin1String("text/xml") || essence == QLatin1String("application/xml")
        || essence == QLatin1String("text/xsl") || essence.endsWith(QLatin1String("+xml")))
        return DocumentSyntax::Xml;
    return DocumentSyntax::None;
}

QString servedMediaType(const QString &mediaType)
{
    const QString essence = mediaType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    // Types that invite the web engine to guess, possibly a document.
    if (essence.isEmpty() || essence == QLatin1String("unknown/unknown") || essence == QLatin1String("application/unknown")
        || essence == QLatin1String("*/*") || !essence.contains(QLatin1Char('/')))
        return QStringLiteral("application/octet-stream");
    // A document is served under the type that chose how it was prepared.
    if (documentSyntaxForMediaType(essence) != DocumentSyntax::None)
        return essence;
    return mediaType;
}

DocumentSyntax guessDocumentSyntax(const QByteArray &document)
{
    // Read by the encoding an XML document would have: a mark, or UTF-16
    // told by how "<?" is written.
    const QByteArray start = Private::documentAsUtf8(document.left(64), DocumentSyntax::Xml);
    return startsWithAt(start, skipUtf8Bom(start), "<?xml") ? DocumentSyntax::Xml : DocumentSyntax::Html;
}

QByteArray withScriptPolicy(const QByteArray &document, DocumentSyntax syntax, const QString &nonce)
{
    return Private::prepareDocument(document, syntax, nonce, QByteArray(), QByteArray());
}

static QByteArray placeInDocument(const QByteArray &document, bool xml, const QString &nonce, const QByteArray &styles,
                           const QByteArray &scripts)
{
    const Placement placement = xml ? xmlPlacement(document) : htmlPlacement(document);
    const bool withReader = !styles.isEmpty() || !scripts.isEmpty();
    // Tests take this layer out to show that the others hold without it.
    const bool policed = ReaderLayers::holds(ReaderLayers::BytePolicy);
    const QByteArray policy = policed ? policyMeta(nonce) : QByteArray();
    QByteArray result = document;
    // Same length, so that no position found above moves.
    for (const qsizetype target : placement.transforms) {
        if (policed)
            result.replace(target, 14, "ignored-styles");
    }
    if (placement.policyAt < 0)
        return result;
    if (placement.emptyHeadAt >= 0) {
        // "<head/>": written out, holding the policy and the reader's blocks.
        result.replace(placement.emptyHeadAt, 2, ">" + policy + styles + scripts + "</head>");
        return result;
    }
    if (placement.headContentAt >= 0) {
        // The book's own head: the policy first, then the style sheets; the
        // scripts go last in it.
        if (withReader) {
            const qsizetype end = xml ? xmlHeadEnd(document, placement.headContentAt)
                                      : htmlHeadEnd(document, placement.headContentAt);
            if (end < 0) {
                qCWarning(lcEpub) << "Missing head";
                qCWarning(lcEpub) << "Warning: Could not find injection point (<head>, <body>, or <html>). No scripts "
                                     "injected.";
            } else {
                result.insert(end, scripts);
            }
        }
        result.insert(placement.headContentAt, policy + styles);
        return result;
    }
    if (xml) {
        // A head of our own as the root's first child; the reader's blocks
        // go there too, the book having no head that could take them.
        result.insert(placement.policyAt, ownHead(policy + styles + scripts) + (withReader ? "\n" : ""));
        return result;
    }
    if (placement.headForReader || !withReader) {
        result.insert(placement.policyAt,
                      withReader ? "<head>" + policy + styles + scripts + "</head>\n" : policy);
        return result;
    }
    // Neither head, html nor body: the policy alone.
    qCWarning(lcEpub) << "Missing head";
    qCWarning(lcEpub) << "Warning: Could not find injection point (<head>, <body>, or <html>). No scripts injected.";
    result.insert(placement.policyAt, policy);
    return result;
}

// Where what must come before everything an XML document holds goes: just
// after its XML declaration (which nothing may precede), else at its start.
static qsizetype xmlPrologAt(const QByteArray &d)
{
    const qsizetype start = skipUtf8Bom(d);
    if (!startsWithAt(d, start, "<?xml") || d.size() <= start + 5 || !isXmlSpace(d.at(start + 5)))
        return start;
    const qsizetype end = after(d, "?>", start + 5);
    return end < 0 ? start : end;
}

QByteArray Private::prepareDocument(const QByteArray &source, DocumentSyntax syntax, const QString &nonce,
                           const QByteArray &styles, const QByteArray &scripts, const QByteArray &prolog)
{
    if (syntax == DocumentSyntax::None)
        return source;
    // Read as the web engine will read it: the UTF-8 it is served as.
    const QByteArray document = documentAsUtf8(source, syntax);
    const bool xml = syntax == DocumentSyntax::Xml;
    // Before anything else of the document (every other insertion lies
    // after its XML declaration, so this one goes in last): the engine reads
    // the style-sheet instructions of its prolog ahead of its head.
    const auto withProlog = [&](QByteArray &&prepared) {
        if (xml && !prolog.isEmpty())
            prepared.insert(xmlPrologAt(document), prolog);
        return std::move(prepared);
    };
    return withProlog(placeInDocument(document, xml, nonce, styles, scripts));
}

} // namespace EpubUtils
