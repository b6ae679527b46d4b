// A book's styles never give the web engine what makes it draw a box into a
// surface of its own: filters on and behind boxes, blending and isolation,
// will-change, 3D transforms and perspective, masks and clip paths, and so
// animations and transitions of any of them (a keyframe's declarations are
// filtered like any other). Where OpenGL is drawn by the processor, the
// engine's display compositor holds those surfaces in this program's own
// process, each as large as its box, and keeps the last frame's for as long
// as the program runs: a thousand page-sized boxes take gigabytes while the
// renderer holds a hundred megabytes. Counting such boxes on a chapter's
// elements was beaten by every way CSS has of making a box or a value later
// (pseudo-elements, shadow roots, animations), so the declarations are left
// out of the bytes served instead, wherever they are written.
//
// The CSS is read as the engine reads it, by CSS Syntax's tokenizer
// (escapes, strings, comments, URLs, blocks): a declaration is a property
// name, as its escapes spell it, followed by a colon at the top of a block
// (or of a style attribute), and it runs to the next semicolon at that
// level. Every block is searched, whatever its prelude says, so an at-rule
// the engine knows and this file does not is searched too. A declaration of
// one of those properties is cut out, from its name to its semicolon; nothing
// else of a style changes, and a book that uses none of them is served as it
// is, byte for byte.
//
// In a document the CSS is in style elements and style attributes, which are
// found as the document's parser finds them (XML: exactly; HTML: also inside
// elements whose text the parser does not read as markup, since inside a
// drawing it does), and read after the document's character references (and
// in XML a style element's comments, CDATA sections and child elements) are
// taken as the parser takes them. Declarative shadow roots are not made (the
// attribute that asks for one is left out), and style sheets that would not
// come through the book scheme (data: addresses of style sheets, frames,
// objects and SVG references, and style-sheet instructions naming them) are
// left out.
//
// An SVG drawing keeps its own filters, clip paths and masks given as
// attributes (filter="url(#f)"): the engine draws them into the drawing's
// tiles, within the drawing's box, without a surface of the compositor
// unless something else composites the element, which these styles no
// longer can.

#include "epubutils.h"

#include <QtCore/QVarLengthArray>

#include <QtCore/QHash>
#include <QtCore/QSet>

#include <algorithm>

namespace EpubUtils {

namespace {

using Range = std::pair<qsizetype, qsizetype>;

// ---- CSS Syntax tokens ---------------------------------------------------------

enum class Tok { Whitespace, Comment, String, BadString, Url, BadUrl, Ident, Function, AtKeyword, Hash, Number,
                 Delim, Colon, Semicolon, Comma, OpenParen, CloseParen, OpenSquare, CloseSquare, OpenCurly,
                 CloseCurly, Cdo, Cdc };

// Kept small: a style sheet of megabytes has millions. A token's value
// (a name as its escapes spell it, a string's or URL's text) is read again
// from its place when it is needed.
struct Token
{
    Tok type;
    qint32 begin;
    qint32 end;
};

bool isNewline(char c)
{
    return c == '\n' || c == '\r' || c == '\f';
}
bool isCssSpace(char c)
{
    return c == ' ' || c == '\t' || isNewline(c);
}
bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}
bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80
           || c == '\0';
}
bool isNameChar(char c)
{
    return isNameStart(c) || isDigit(c) || c == '-';
}

void appendUtf8(QByteArray &out, char32_t cp)
{
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView css) : s(css), n(css.size()) {}

    QList<Token> tokens()
    {
        QList<Token> out;
        while (i < n)
            out.append(next());
        return out;
    }
    // The value of the token at `begin`.
    QByteArray valueAt(qsizetype begin)
    {
        i = begin;
        if (i < n)
            next();
        return value;
    }

private:
    QByteArrayView s;
    qsizetype n;
    qsizetype i = 0;
    QByteArray value; // of the last token read

    Token make(Tok type, qsizetype begin, qsizetype end, const QByteArray &text = {})
    {
        value = text;
        return {type, qint32(begin), qint32(end)};
    }

    char at(qsizetype k) const { return k < n ? s.at(k) : '\x7f'; }
    bool atEnd(qsizetype k) const { return k >= n; }
    bool validEscape(qsizetype k) const { return at(k) == '\\' && !atEnd(k) && !(k + 1 < n && isNewline(s.at(k + 1))); }
    bool startsIdent(qsizetype k) const
    {
        if (atEnd(k))
            return false;
        const char c = s.at(k);
        if (c == '-')
            return (k + 1 < n && (isNameStart(s.at(k + 1)) || s.at(k + 1) == '-')) || validEscape(k + 1);
        if (isNameStart(c))
            return true;
        return c == '\\' && validEscape(k);
    }
    bool startsNumber(qsizetype k) const
    {
        char c = at(k);
        if (c == '+' || c == '-') {
            if (isDigit(at(k + 1)) && !atEnd(k + 1))
                return true;
            return at(k + 1) == '.' && isDigit(at(k + 2)) && !atEnd(k + 2);
        }
        if (c == '.')
            return isDigit(at(k + 1)) && !atEnd(k + 1);
        return isDigit(c) && !atEnd(k);
    }
    // After the backslash.
    void escape(QByteArray &out)
    {
        if (atEnd(i)) {
            appendUtf8(out, 0xFFFD);
            return;
        }
        if (isHexDigit(s.at(i))) {
            char32_t cp = 0;
            int digits = 0;
            while (digits < 6 && i < n && isHexDigit(s.at(i))) {
                cp = cp * 16 + char32_t(hexValue(s.at(i)));
                ++i;
                ++digits;
            }
            if (i < n && isCssSpace(s.at(i))) {
                if (s.at(i) == '\r' && i + 1 < n && s.at(i + 1) == '\n')
                    ++i;
                ++i;
            }
            appendUtf8(out, cp);
            return;
        }
        // The character itself, all of its UTF-8 bytes.
        out += s.at(i++);
        while (i < n && (static_cast<unsigned char>(s.at(i)) & 0xC0) == 0x80)
            out += s.at(i++);
    }
    QByteArray name()
    {
        QByteArray out;
        while (i < n) {
            if (isNameChar(s.at(i))) {
                out += s.at(i++);
            } else if (validEscape(i)) {
                ++i;
                escape(out);
            } else {
                break;
            }
        }
        return out;
    }
    void number()
    {
        if (at(i) == '+' || at(i) == '-')
            ++i;
        while (i < n && isDigit(s.at(i)))
            ++i;
        if (at(i) == '.' && isDigit(at(i + 1)) && !atEnd(i + 1)) {
            i += 2;
            while (i < n && isDigit(s.at(i)))
                ++i;
        }
        if ((at(i) == 'e' || at(i) == 'E')
            && ((isDigit(at(i + 1)) && !atEnd(i + 1))
                || ((at(i + 1) == '+' || at(i + 1) == '-') && isDigit(at(i + 2)) && !atEnd(i + 2)))) {
            i += 2;
            while (i < n && isDigit(s.at(i)))
                ++i;
        }
        if (startsIdent(i))
            name();
        else if (at(i) == '%')
            ++i;
    }
    Token url(qsizetype begin)
    {
        QByteArray value;
        while (i < n && isCssSpace(s.at(i)))
            ++i;
        while (i < n) {
            const char c = s.at(i);
            if (c == ')') {
                ++i;
                return make(Tok::Url, begin, i, value);
            }
            if (isCssSpace(c)) {
                while (i < n && isCssSpace(s.at(i)))
                    ++i;
                if (i >= n)
                    break;
                if (s.at(i) == ')') {
                    ++i;
                    return make(Tok::Url, begin, i, value);
                }
                return badUrl(begin, value);
            }
            if (c == '"' || c == '\'' || c == '(' || (static_cast<unsigned char>(c) < 0x20 && c != '\t')
                || c == '\x7f') {
                return badUrl(begin, value);
            }
            if (c == '\\') {
                if (!validEscape(i))
                    return badUrl(begin, value);
                ++i;
                escape(value);
                continue;
            }
            value += c;
            ++i;
        }
        return make(Tok::Url, begin, n, value);
    }
    Token badUrl(qsizetype begin, const QByteArray &value)
    {
        while (i < n) {
            if (s.at(i) == ')') {
                ++i;
                break;
            }
            if (validEscape(i)) {
                ++i;
                QByteArray ignored;
                escape(ignored);
            } else {
                ++i;
            }
        }
        return make(Tok::BadUrl, begin, i, value);
    }
    Token string(qsizetype begin, char quote)
    {
        QByteArray value;
        while (i < n) {
            const char c = s.at(i);
            if (c == quote) {
                ++i;
                return make(Tok::String, begin, i, value);
            }
            if (isNewline(c))
                return make(Tok::BadString, begin, i, value); // the newline is not consumed
            if (c == '\\') {
                if (i + 1 >= n) {
                    ++i;
                    continue;
                }
                if (isNewline(s.at(i + 1))) {
                    i += (s.at(i + 1) == '\r' && i + 2 < n && s.at(i + 2) == '\n') ? 3 : 2;
                    continue;
                }
                ++i;
                escape(value);
                continue;
            }
            value += c;
            ++i;
        }
        return make(Tok::String, begin, n, value);
    }
    Token identLike(qsizetype begin)
    {
        QByteArray value = name();
        if (value.compare("url", Qt::CaseInsensitive) == 0 && at(i) == '(' && !atEnd(i)) {
            ++i;
            qsizetype k = i;
            while (k < n && isCssSpace(s.at(k)))
                ++k;
            if (k < n && (s.at(k) == '"' || s.at(k) == '\''))
                return make(Tok::Function, begin, i, value);
            return url(begin);
        }
        if (at(i) == '(' && !atEnd(i)) {
            ++i;
            return make(Tok::Function, begin, i, value);
        }
        return make(Tok::Ident, begin, i, value);
    }
    Token next()
    {
        const qsizetype begin = i;
        const char c = s.at(i);
        if (c == '/' && at(i + 1) == '*' && !atEnd(i + 1)) {
            const qsizetype close = QByteArrayView(s).indexOf("*/", i + 2);
            i = close < 0 ? n : close + 2;
            return make(Tok::Comment, begin, i);
        }
        if (isCssSpace(c)) {
            while (i < n && isCssSpace(s.at(i)))
                ++i;
            return make(Tok::Whitespace, begin, i);
        }
        if (c == '"' || c == '\'') {
            ++i;
            return string(begin, c);
        }
        if (c == '#') {
            ++i;
            if ((i < n && isNameChar(s.at(i))) || validEscape(i))
                name();
            return make(i == begin + 1 ? Tok::Delim : Tok::Hash, begin, i);
        }
        const auto single = [&](Tok type) {
            ++i;
            return make(type, begin, i);
        };
        switch (c) {
        case '(': return single(Tok::OpenParen);
        case ')': return single(Tok::CloseParen);
        case '[': return single(Tok::OpenSquare);
        case ']': return single(Tok::CloseSquare);
        case '{': return single(Tok::OpenCurly);
        case '}': return single(Tok::CloseCurly);
        case ',': return single(Tok::Comma);
        case ':': return single(Tok::Colon);
        case ';': return single(Tok::Semicolon);
        default: break;
        }
        if (startsNumber(i)) {
            number();
            return make(Tok::Number, begin, i);
        }
        if (c == '-') {
            if (startsIdent(i))
                return identLike(begin);
            if (at(i + 1) == '-' && at(i + 2) == '>' && !atEnd(i + 2)) {
                i += 3;
                return make(Tok::Cdc, begin, i);
            }
            return single(Tok::Delim);
        }
        if (c == '<' && QByteArrayView(s).sliced(i).startsWith("<!--")) {
            i += 4;
            return make(Tok::Cdo, begin, i);
        }
        if (c == '@') {
            ++i;
            if (startsIdent(i)) {
                const QByteArray value = name();
                return make(Tok::AtKeyword, begin, i, value);
            }
            return make(Tok::Delim, begin, i);
        }
        if (c == '\\') {
            if (validEscape(i))
                return identLike(begin);
            return single(Tok::Delim);
        }
        if (isNameStart(c))
            return identLike(begin);
        // A delimiter: a whole UTF-8 character cannot be one (its lead byte
        // starts a name), so one byte.
        return single(Tok::Delim);
    }
};

// ---- Which declarations ----------------------------------------------------------

QByteArray lowerAscii(const QByteArray &name)
{
    QByteArray out = name;
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    }
    return out;
}

// A property's name without a vendor's prefix (-webkit-filter is filter).
QByteArray unprefixed(const QByteArray &lowerName)
{
    if (lowerName.size() > 2 && lowerName.at(0) == '-' && lowerName.at(1) != '-') {
        const qsizetype dash = lowerName.indexOf('-', 1);
        if (dash > 1)
            return lowerName.mid(dash + 1);
    }
    return lowerName;
}

bool isSurfaceName(const QByteArray &name)
{
    static const QSet<QByteArray> names{
        "filter", "backdrop-filter", "mix-blend-mode", "isolation", "will-change", "transform-style", "perspective",
        "perspective-origin", "backface-visibility", "box-reflect", "clip-path",
    };
    return names.contains(name) || name.startsWith("mask");
}

// Animations and transitions, which a style attribute's importance would
// otherwise run on the compositor.
bool isMotionName(const QByteArray &name)
{
    return name.startsWith("animation") || name.startsWith("transition");
}

bool isThreeDFunction(const QByteArray &lowerName)
{
    static const QSet<QByteArray> names{"translate3d", "translatez", "scale3d", "scalez", "rotate3d",
                                        "rotatex",     "rotatey",    "matrix3d", "perspective"};
    return names.contains(lowerName);
}

// Whether a declaration `name: value` (tokens [from, to)) gives the engine
// what makes a surface of its own.
template<typename ValueOf>
bool isSurfaceDeclaration(const QByteArray &lowerName, const QList<Token> &t, qsizetype from, qsizetype to,
                          ValueOf valueOf)
{
    const QByteArray name = unprefixed(lowerName);
    if (isSurfaceName(name))
        return true;
    const bool transform = name == "transform";
    const bool individual = name == "translate" || name == "scale" || name == "rotate";
    if (!transform && !individual)
        return false;
    int depth = 0;
    int components = 0;
    for (qsizetype k = from; k < to; ++k) {
        const Token &token = t.at(k);
        if (token.type == Tok::Function) {
            const QByteArray function = lowerAscii(valueOf(k));
            // A custom property's value may be a 3D transform: not known here.
            if (function == "var" || function == "env" || function == "attr" || isThreeDFunction(function))
                return true;
        }
        if (token.type == Tok::Function || token.type == Tok::OpenParen || token.type == Tok::OpenSquare
            || token.type == Tok::OpenCurly) {
            if (depth == 0)
                ++components;
            ++depth;
        } else if (token.type == Tok::CloseParen || token.type == Tok::CloseSquare
                   || token.type == Tok::CloseCurly) {
            depth = qMax(0, depth - 1);
        } else if (depth == 0 && token.type != Tok::Whitespace && token.type != Tok::Comment) {
            ++components;
            if (individual && token.type == Tok::Ident) {
                const QByteArray axis = lowerAscii(valueOf(k));
                if (axis == "x" || axis == "y" || axis == "z")
                    return true;
            }
        }
    }
    // translate: x y z, scale: x y z, rotate: x y z angle.
    return individual && components >= 3;
}

bool namesOutsideBook(const QByteArray &address)
{
    QByteArray url;
    for (const char c : address) {
        if (c != '\t' && c != '\n' && c != '\r')
            url += c;
    }
    qsizetype k = 0;
    while (k < url.size() && static_cast<unsigned char>(url.at(k)) <= 0x20)
        ++k;
    const QByteArray scheme = lowerAscii(url.mid(k, 5));
    return scheme == "data:" || scheme == "blob:";
}

enum class Block { Rules, Declarations };

Block blockOfAtRule(const QByteArray &lowerName)
{
    static const QSet<QByteArray> ruleLists{"media",    "supports", "layer",     "container", "document",
                                            "scope",    "keyframes", "starting-style"};
    return ruleLists.contains(unprefixed(lowerName)) ? Block::Rules : Block::Declarations;
}

class DeclarationFilter
{
public:
    // `attribute`: the declarations of a style attribute, whose important
    // ones come before the reader's own guard in the engine's cascade: its
    // animations and transitions are left out too.
    DeclarationFilter(QByteArrayView css, bool attribute = false)
        : t(Tokenizer(css).tokens()), values(css), m_attribute(attribute)
    {
        // Each block's end: the token that closes it (or the end).
        ends.resize(t.size());
        QList<qsizetype> open;
        for (qsizetype k = 0; k < t.size(); ++k) {
            const Tok type = t.at(k).type;
            if (type == Tok::OpenParen || type == Tok::OpenSquare || type == Tok::OpenCurly || type == Tok::Function) {
                open.append(k);
            } else if (!open.isEmpty() && closes(t.at(open.last()).type, type)) {
                ends[open.takeLast()] = k;
            }
        }
        for (const qsizetype k : std::as_const(open))
            ends[k] = t.size();
    }

    // The byte ranges to leave out.
    QList<Range> removals(Block top)
    {
        QList<std::tuple<qsizetype, qsizetype, Block>> work{{0, t.size(), top}};
        while (!work.isEmpty()) {
            const auto [from, to, block] = work.takeLast();
            if (block == Block::Rules)
                rules(from, to, work);
            else
                declarations(from, to, work);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    QList<Token> t;
    Tokenizer values;
    QList<qsizetype> ends;
    bool m_attribute = false;

    QByteArray value(qsizetype k) { return values.valueAt(t.at(k).begin); }
    QList<Range> out;
    using Work = QList<std::tuple<qsizetype, qsizetype, Block>>;

    static bool closes(Tok open, Tok close)
    {
        return ((open == Tok::OpenParen || open == Tok::Function) && close == Tok::CloseParen)
               || (open == Tok::OpenSquare && close == Tok::CloseSquare)
               || (open == Tok::OpenCurly && close == Tok::CloseCurly);
    }
    bool opens(qsizetype k) const
    {
        const Tok type = t.at(k).type;
        return type == Tok::OpenParen || type == Tok::OpenSquare || type == Tok::OpenCurly || type == Tok::Function;
    }
    bool blank(qsizetype k) const
    {
        const Tok type = t.at(k).type;
        return type == Tok::Whitespace || type == Tok::Comment;
    }
    // Past a block opened at k (its closing token included).
    qsizetype past(qsizetype k) const { return ends.at(k) < t.size() ? ends.at(k) + 1 : t.size(); }
    qsizetype byteEnd(qsizetype k, qsizetype to) const { return k < to ? t.at(k).end : t.at(to - 1).end; }
    void block(qsizetype open, qsizetype to, Block kind, Work &work)
    {
        work.append({open + 1, qMin(ends.at(open), to), kind});
    }

    // A list of rules: the top of a style sheet, @media and the like,
    // @keyframes. Nothing here is a declaration; every block is searched.
    void rules(qsizetype from, qsizetype to, Work &work)
    {
        qsizetype k = from;
        while (k < to) {
            if (blank(k) || t.at(k).type == Tok::Cdo || t.at(k).type == Tok::Cdc) {
                ++k;
                continue;
            }
            const qsizetype start = k;
            const bool atRule = t.at(k).type == Tok::AtKeyword;
            const QByteArray name = atRule ? lowerAscii(value(k)) : QByteArray();
            if (atRule)
                ++k;
            bool outside = false;
            while (k < to) {
                if (atRule && t.at(k).type == Tok::Semicolon)
                    break;
                if (t.at(k).type == Tok::OpenCurly)
                    break;
                if (name == "import" && (t.at(k).type == Tok::Url || t.at(k).type == Tok::BadUrl || t.at(k).type == Tok::String))
                    outside = outside || namesOutsideBook(value(k));
                if (opens(k)) {
                    if (name == "import" && t.at(k).type == Tok::Function) {
                        for (qsizetype m = k + 1; m < qMin(ends.at(k), to); ++m) {
                            if (t.at(m).type == Tok::String)
                                outside = outside || namesOutsideBook(value(m));
                        }
                    }
                    k = past(k);
                } else {
                    ++k;
                }
            }
            if (k < to && t.at(k).type == Tok::OpenCurly) {
                block(k, to, atRule ? blockOfAtRule(name) : Block::Declarations, work);
                k = past(k);
            } else if (k < to) {
                ++k; // the semicolon
            }
            if (outside)
                out.append({t.at(start).begin, byteEnd(k - 1, to)});
        }
    }

    // A list of declarations: a rule's block, a style attribute. Also what
    // would be a rule nested in it, or an at-rule: their blocks are searched.
    void declarations(qsizetype from, qsizetype to, Work &work)
    {
        qsizetype k = from;
        while (k < to) {
            if (blank(k) || t.at(k).type == Tok::Semicolon) {
                ++k;
                continue;
            }
            const qsizetype start = k;
            bool declaration = false;
            QByteArray name;
            if (t.at(k).type == Tok::Ident) {
                qsizetype colon = k + 1;
                while (colon < to && blank(colon))
                    ++colon;
                if (colon < to && t.at(colon).type == Tok::Colon) {
                    declaration = true;
                    name = lowerAscii(value(k));
                    k = colon + 1;
                }
            }
            if (declaration) {
                // To the semicolon at this level, blocks and all.
                const qsizetype valueFrom = k;
                QList<qsizetype> blocks;
                while (k < to && t.at(k).type != Tok::Semicolon) {
                    if (opens(k)) {
                        if (t.at(k).type == Tok::OpenCurly)
                            blocks.append(k);
                        k = past(k);
                    } else {
                        ++k;
                    }
                }
                const qsizetype valueTo = qMin(k, to);
                if (!name.startsWith("--")
                    && ((m_attribute && isMotionName(unprefixed(name)))
                        || isSurfaceDeclaration(name, t, valueFrom, valueTo,
                                                [this](qsizetype at) { return value(at); }))) {
                    // With its semicolon and the blank after it.
                    qsizetype last = k < to ? k : to - 1;
                    if (k < to && last + 1 < to && t.at(last + 1).type == Tok::Whitespace)
                        ++last;
                    out.append({t.at(start).begin, t.at(last).end});
                } else {
                    for (const qsizetype open : std::as_const(blocks))
                        block(open, to, Block::Declarations, work);
                }
                if (k < to)
                    ++k;
                continue;
            }
            // Anything else runs to the semicolon, or to the end of the first
            // block in it (a rule or an at-rule), whose contents are searched.
            const bool atRule = t.at(k).type == Tok::AtKeyword;
            const QByteArray atName = atRule ? lowerAscii(value(k)) : QByteArray();
            while (k < to && t.at(k).type != Tok::Semicolon) {
                if (t.at(k).type == Tok::OpenCurly) {
                    block(k, to, atRule ? blockOfAtRule(atName) : Block::Declarations, work);
                    k = past(k);
                    break;
                }
                k = opens(k) ? past(k) : k + 1;
            }
            if (k < to && t.at(k).type == Tok::Semicolon)
                ++k;
            Q_UNUSED(start)
        }
    }
};

// Whether CSS text may name one of those properties at all: with no
// escape in it, only by its letters (most style sheets; the megabytes of
// one are then not read token by token).
bool mayNameSurfaces(QByteArrayView css, bool attribute)
{
    if (css.contains('\\') || css.contains('\0'))
        return true;
    const QByteArray lower = css.toByteArray().toLower();
    if (attribute && (lower.contains("animation") || lower.contains("transition")))
        return true;
    for (const char *word : {"filter", "blend", "isolation", "will-change", "transform", "perspective", "backface",
                             "reflect", "clip", "mask", "translate", "scale", "rotate", "import"}) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

QList<Range> cssRemovals(QByteArrayView css, Block top, bool attribute = false)
{
    if (!mayNameSurfaces(css, attribute))
        return {};
    return DeclarationFilter(css, attribute).removals(top);
}

QByteArray withRangesOut(const QByteArray &bytes, QList<Range> ranges)
{
    if (ranges.isEmpty())
        return bytes;
    std::sort(ranges.begin(), ranges.end());
    QByteArray result;
    result.reserve(bytes.size());
    qsizetype from = 0;
    for (const auto &[begin, end] : std::as_const(ranges)) {
        if (end <= from)
            continue;
        if (begin > from)
            result += QByteArrayView(bytes).sliced(from, begin - from);
        from = qMax(from, end);
    }
    result += QByteArrayView(bytes).sliced(qMin(from, bytes.size()));
    return result;
}

// ---- CSS inside a document ----------------------------------------------------------

// Text as a document's parser gives it (character references decoded,
// markup between its pieces taken out), with where each piece came from.
struct Decoded
{
    struct Piece
    {
        qsizetype text; // where the piece starts in `text`
        qsizetype textSize;
        qsizetype raw; // and where it came from
        qsizetype rawSize;
    };
    QByteArray text;
    QList<Piece> pieces;

    void literal(qsizetype raw, qsizetype size, const QByteArray &d)
    {
        if (size <= 0)
            return;
        if (!pieces.isEmpty()) {
            Piece &last = pieces.last();
            if (last.textSize == last.rawSize && last.raw + last.rawSize == raw
                && last.text + last.textSize == text.size()) {
                last.textSize += size;
                last.rawSize += size;
                text += QByteArrayView(d).sliced(raw, size);
                return;
            }
        }
        pieces.append({text.size(), size, raw, size});
        text += QByteArrayView(d).sliced(raw, size);
    }
    void reference(qsizetype raw, qsizetype rawSize, const QByteArray &value)
    {
        pieces.append({text.size(), value.size(), raw, rawSize});
        text += value;
    }
    // What the text's ranges came from, in the document.
    QList<Range> rawRanges(const QList<Range> &ranges) const
    {
        QList<Range> result;
        for (const auto &[begin, end] : ranges) {
            auto it = std::upper_bound(pieces.cbegin(), pieces.cend(), begin,
                                       [](qsizetype at, const Piece &p) { return at < p.text; });
            if (it != pieces.cbegin())
                --it;
            for (; it != pieces.cend() && it->text < end; ++it) {
                if (it->text + it->textSize <= begin)
                    continue;
                if (it->textSize == it->rawSize) {
                    const qsizetype from = qMax(begin, it->text) - it->text;
                    const qsizetype to = qMin(end, it->text + it->textSize) - it->text;
                    result.append({it->raw + from, it->raw + to});
                } else {
                    result.append({it->raw, it->raw + it->rawSize});
                }
            }
        }
        return result;
    }
};

// Named references whose text is ASCII (the rest give characters that no
// property name and no CSS delimiter is made of).
const QHash<QByteArray, QByteArray> &asciiReferences()
{
    static const QHash<QByteArray, QByteArray> names{
        {"Tab", "\t"},        {"NewLine", "\n"},   {"excl", "!"},     {"quot", "\""},      {"QUOT", "\""},
        {"num", "#"},         {"dollar", "$"},     {"percnt", "%"},   {"amp", "&"},        {"AMP", "&"},
        {"apos", "'"},        {"lpar", "("},       {"rpar", ")"},     {"ast", "*"},        {"midast", "*"},
        {"plus", "+"},        {"comma", ","},      {"period", "."},   {"sol", "/"},        {"colon", ":"},
        {"semi", ";"},        {"lt", "<"},         {"LT", "<"},       {"equals", "="},     {"gt", ">"},
        {"GT", ">"},          {"quest", "?"},      {"commat", "@"},   {"lsqb", "["},       {"lbrack", "["},
        {"bsol", "\\"},       {"rsqb", "]"},       {"rbrack", "]"},   {"Hat", "^"},        {"lowbar", "_"},
        {"UnderBar", "_"},    {"grave", "`"},      {"DiacriticalGrave", "`"},             {"lcub", "{"},
        {"lbrace", "{"},      {"verbar", "|"},     {"vert", "|"},     {"VerticalLine", "|"}, {"rcub", "}"},
        {"rbrace", "}"},      {"fjlig", "fj"},
    };
    return names;
}

struct ReferenceRules
{
    bool html = true;        // HTML's references (and its legacy ones without ";"), else XML's
    bool attribute = false;  // in an attribute's value (HTML reads "&amp=" there as text)
    bool dropUnknown = false; // XML with entities of its own: what they hold is not known
};

// The reference at `at` ("&"): its text and its length, or a length of 0
// when it is text.
std::pair<QByteArray, qsizetype> reference(const QByteArray &d, qsizetype at, qsizetype end, ReferenceRules rules)
{
    qsizetype k = at + 1;
    if (k < end && d.at(k) == '#') {
        ++k;
        const bool hex = k < end && (d.at(k) == 'x' || d.at(k) == 'X');
        if (hex)
            ++k;
        const qsizetype digits = k;
        quint64 value = 0;
        while (k < end && (hex ? isHexDigit(d.at(k)) : isDigit(d.at(k)))) {
            value = qMin<quint64>(value * (hex ? 16 : 10) + quint64(hexValue(d.at(k))), 0x110000);
            ++k;
        }
        if (k == digits)
            return {{}, 0};
        if (k < end && d.at(k) == ';')
            ++k;
        else if (!rules.html)
            return {{}, 0};
        QByteArray text;
        appendUtf8(text, char32_t(value));
        return {text, k - at};
    }
    while (k < end && (isDigit(d.at(k)) || (d.at(k) >= 'a' && d.at(k) <= 'z') || (d.at(k) >= 'A' && d.at(k) <= 'Z')))
        ++k;
    const QByteArray name = d.mid(at + 1, k - at - 1);
    if (name.isEmpty())
        return {{}, 0};
    const bool terminated = k < end && d.at(k) == ';';
    if (terminated) {
        const auto found = asciiReferences().constFind(name);
        if (found != asciiReferences().constEnd())
            return {*found, k + 1 - at};
        if (!rules.html) {
            static const QSet<QByteArray> predefined{"amp", "lt", "gt", "quot", "apos"};
            if (rules.dropUnknown && !predefined.contains(name))
                return {QByteArray(), k + 1 - at};
        }
    }
    if (rules.html) {
        // HTML's legacy references, also without their ";".
        for (const char *legacy : {"AMP", "amp", "QUOT", "quot", "LT", "lt", "GT", "gt"}) {
            const QByteArray prefix(legacy);
            if (!name.startsWith(prefix) || (terminated && name != prefix))
                continue;
            const qsizetype after = at + 1 + prefix.size();
            if (rules.attribute && !terminated && after < end
                && (d.at(after) == '=' || isNameChar(d.at(after)) || isDigit(d.at(after))))
                return {{}, 0};
            return {asciiReferences().value(prefix), after - at + (terminated && name == prefix ? 1 : 0)};
        }
    }
    return {{}, 0};
}

void decodeText(Decoded &out, const QByteArray &d, qsizetype from, qsizetype to, ReferenceRules rules)
{
    qsizetype k = from;
    while (k < to) {
        // Looked for in the text alone, not on to the document's end.
        const qsizetype found = QByteArrayView(d).sliced(k, to - k).indexOf('&');
        const qsizetype amp = found < 0 ? -1 : k + found;
        if (amp < 0) {
            out.literal(k, to - k, d);
            return;
        }
        out.literal(k, amp - k, d);
        const auto [text, length] = reference(d, amp, to, rules);
        if (length == 0) {
            out.literal(amp, 1, d);
            k = amp + 1;
        } else {
            out.reference(amp, length, text);
            k = amp + length;
        }
    }
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isMarkupSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool startsAt(const QByteArray &d, qsizetype at, const char *what, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const qsizetype length = qsizetype(qstrlen(what));
    if (at < 0 || at + length > d.size())
        return false;
    return QByteArrayView(d).sliced(at, length).compare(QByteArrayView(what, length), cs) == 0;
}
// A tag's or an attribute's local name (after its last colon), lower-cased,
// as the filter compares it: the first bytes of it, which say every name
// the filter looks for, kept without a copy of the document's bytes on the
// heap (the filter reads every tag of every chapter served).
struct MarkupName
{
    static constexpr qsizetype Kept = 24;
    char text[Kept];
    qsizetype size = 0; // of the whole local name

    QByteArrayView kept() const { return QByteArrayView(text, qMin(size, Kept)); }
    bool operator==(QByteArrayView other) const { return size <= Kept && kept() == other; }
    bool startsWith(QByteArrayView prefix) const { return prefix.size() <= Kept && kept().startsWith(prefix); }
    QByteArray toByteArray() const { return kept().toByteArray(); }
};

MarkupName localName(const QByteArray &d, qsizetype from, qsizetype to)
{
    MarkupName name;
    const qsizetype colon = QByteArrayView(d).sliced(from, to - from).lastIndexOf(':');
    if (colon >= 0)
        from += colon + 1;
    name.size = to - from;
    const qsizetype kept = qMin(name.size, MarkupName::Kept);
    for (qsizetype k = 0; k < kept; ++k) {
        const char c = d.at(from + k);
        name.text[k] = c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
    }
    return name;
}

struct Attribute
{
    MarkupName name;
    qsizetype begin; // the whole attribute
    qsizetype end;
    qsizetype valueBegin = -1; // its value, without quotes
    qsizetype valueEnd = -1;
};

struct StartTag
{
    MarkupName name;
    QVarLengthArray<Attribute, 8> attributes;
    qsizetype end = -1; // past its ">", or -1 when the document ends in it
    bool selfClosing = false;
};

// A tag at `at` ("<" and a letter, or "</"), read as HTML's tokenizer reads
// one (XML's tags read alike).
StartTag readTag(const QByteArray &d, qsizetype at)
{
    StartTag tag;
    const qsizetype n = d.size();
    qsizetype j = at + 1;
    if (j < n && d.at(j) == '/')
        ++j;
    const qsizetype nameStart = j;
    while (j < n && !isMarkupSpace(d.at(j)) && d.at(j) != '>' && d.at(j) != '/')
        ++j;
    tag.name = localName(d, nameStart, j);
    while (j < n) {
        const char c = d.at(j);
        if (c == '>') {
            tag.end = j + 1;
            return tag;
        }
        if (isMarkupSpace(c)) {
            ++j;
            continue;
        }
        if (c == '/') {
            tag.selfClosing = j + 1 < n && d.at(j + 1) == '>';
            ++j;
            continue;
        }
        tag.selfClosing = false;
        Attribute attribute;
        attribute.begin = j;
        ++j; // the first character of a name may be anything but a blank, "/" or ">"
        while (j < n && !isMarkupSpace(d.at(j)) && d.at(j) != '/' && d.at(j) != '>' && d.at(j) != '=')
            ++j;
        attribute.name = localName(d, attribute.begin, j);
        qsizetype k = j;
        while (k < n && isMarkupSpace(d.at(k)))
            ++k;
        if (k < n && d.at(k) == '=') {
            ++k;
            while (k < n && isMarkupSpace(d.at(k)))
                ++k;
            if (k < n && (d.at(k) == '"' || d.at(k) == '\'')) {
                const qsizetype close = d.indexOf(d.at(k), k + 1);
                if (close < 0)
                    return tag; // the document ends in the tag: the parser drops it
                attribute.valueBegin = k + 1;
                attribute.valueEnd = close;
                j = close + 1;
            } else if (k < n && d.at(k) != '>') {
                attribute.valueBegin = k;
                while (k < n && !isMarkupSpace(d.at(k)) && d.at(k) != '>')
                    ++k;
                attribute.valueEnd = k;
                j = k;
            } else {
                j = k;
            }
        }
        attribute.end = j;
        tag.attributes.append(attribute);
    }
    return tag;
}

class DocumentFilter
{
public:
    DocumentFilter(const QByteArray &document, DocumentSyntax syntax)
        : d(document), n(document.size()), html(syntax == DocumentSyntax::Html)
    {
        dropUnknown = !html && d.contains("<!ENTITY");
        m_styleBudget = 8 * qint64(n) + (qint64(1) << 20);
    }

    QList<Range> removals()
    {
        qsizetype i = 0;
        while (i < n) {
            const qsizetype lt = d.indexOf('<', i);
            if (lt < 0)
                break;
            i = markup(lt);
        }
        return out;
    }

private:
    const QByteArray &d;
    qsizetype n;
    bool html;
    bool dropUnknown = false;
    QList<Range> out;
    QHash<QByteArray, std::pair<qsizetype, qsizetype>> m_rawTextEnds;
    // What reading style elements' text may take in all, a few times the
    // document: style elements inside style elements, each read to its
    // end, would take it far more often.
    qint64 m_styleBudget = 0;

public:
    // Whether the document asked more reading than any real one does.
    bool exhausted() const { return m_styleBudget < 0; }

private:

    qsizetype after(const char *what, qsizetype from) const
    {
        const qsizetype found = d.indexOf(what, from);
        return found < 0 ? n : found + qstrlen(what);
    }

    // Markup at `lt`; where the scan goes on.
    qsizetype markup(qsizetype lt)
    {
        // Most markup is a start tag: told by the character after "<".
        const char next = lt + 1 < n ? d.at(lt + 1) : '\0';
        if (next != '!' && next != '?' && next != '/')
            return startTag(lt, next);
        if (next == '/') {
            if (lt + 2 < n && isAsciiLetter(d.at(lt + 2))) {
                const StartTag tag = readTag(d, lt);
                return tag.end < 0 ? n : tag.end;
            }
            return after(">", lt + 2);
        }
        if (startsAt(d, lt, "<!--")) {
            if (!html)
                return after("-->", lt + 4);
            if (startsAt(d, lt, "<!-->"))
                return lt + 5;
            if (startsAt(d, lt, "<!--->"))
                return lt + 6;
            // The first of "-->" and "--!>", each looked for no further
            // than the other was found.
            const qsizetype a = d.indexOf("-->", lt + 4);
            const qsizetype bEnd = a < 0 ? n : qMin(n, a + 4);
            const qsizetype found = QByteArrayView(d).sliced(lt + 4, bEnd - lt - 4).indexOf("--!>");
            const qsizetype b = found < 0 ? -1 : lt + 4 + found;
            if (a < 0 && b < 0)
                return n;
            return (b < 0 || (a >= 0 && a < b)) ? a + 3 : b + 4;
        }
        if (startsAt(d, lt, "<![CDATA[") && !html)
            return after("]]>", lt + 9);
        if (startsAt(d, lt, "<?")) {
            const qsizetype end = html ? after(">", lt + 2) : after("?>", lt + 2);
            // A style sheet an instruction names is served by the book
            // scheme and filtered there; one of data: is not.
            const QByteArray instruction = d.mid(lt, end - lt);
            if (!html && startsAt(d, lt, "<?xml-stylesheet")
                && (instruction.contains("data:") || lowerAscii(instruction).contains("data:")
                    || lowerAscii(instruction).contains("blob:")))
                out.append({lt, end});
            return end;
        }
        if (startsAt(d, lt, "<!DOCTYPE", Qt::CaseInsensitive) && !html)
            return doctype(lt);
        if (startsAt(d, lt, "<!"))
            return after(">", lt + 2); // HTML: also a CDATA section, which inside a drawing ends later: the scan goes on inside
        return lt + 1;
    }

    qsizetype startTag(qsizetype lt, char next)
    {
        if (lt + 1 >= n || !(isAsciiLetter(next) || (!html && static_cast<unsigned char>(next) >= 0x80)
                             || (!html && (next == '_' || next == ':'))))
            return lt + 1;
        const StartTag tag = readTag(d, lt);
        attributes(tag);
        if (tag.end < 0)
            return n;
        if (tag.selfClosing && !html)
            return tag.end;
        if (tag.name == "style") {
            styleElement(tag.end);
            // HTML reads the rest of the style element as its text, but a
            // drawing's style element holds markup: the scan goes on inside.
        }
        if (html && isRawText(tag.name)) {
            // HTML content goes on after the element's text.
            const QByteArray name = tag.name.toByteArray();
            rawTextInside(tag.end, name);
            return rawTextEnd(tag.end, name);
        }
        return tag.end;
    }

    static bool isRawText(const MarkupName &name)
    {
        for (const char *text : {"script", "style", "xmp", "iframe", "noembed", "noframes", "textarea", "title",
                                 "plaintext"}) {
            if (name == text)
                return true;
        }
        return false;
    }

    // HTML reads the text of a script, a title and the like to its end tag,
    // but inside a drawing the same elements hold markup: tags in that text
    // are read as tags too, without the comments HTML content would see.
    void rawTextInside(qsizetype from, const QByteArray &name)
    {
        qsizetype end = rawTextEnd(from, name);
        qsizetype i = from;
        while (i < end) {
            const qsizetype lt = d.indexOf('<', i);
            if (lt < 0 || lt >= end)
                return;
            if (lt + 1 < n && isAsciiLetter(d.at(lt + 1))) {
                const StartTag tag = readTag(d, lt);
                attributes(tag);
                if (tag.end < 0)
                    return;
                if (tag.name == "style")
                    styleElement(tag.end);
                i = tag.end;
            } else {
                i = lt + 1;
            }
        }
    }

    // Where the text of an element `name` that HTML reads as text ends: its
    // end tag, in any case. The last answer for each name is kept, so that
    // the elements of one name inside another's text are read once.
    qsizetype rawTextEnd(qsizetype from, const QByteArray &name)
    {
        if (name == "plaintext")
            return n;
        const auto cached = m_rawTextEnds.constFind(name);
        if (cached != m_rawTextEnds.constEnd() && cached->first <= from && from <= cached->second)
            return cached->second;
        qsizetype end = n;
        for (qsizetype at = d.indexOf("</", from); at >= 0; at = d.indexOf("</", at + 2)) {
            const qsizetype next = at + 2 + name.size();
            if (next > n || QByteArrayView(d).sliced(at + 2, name.size()).compare(name, Qt::CaseInsensitive) != 0)
                continue;
            if (next == n || isMarkupSpace(d.at(next)) || d.at(next) == '/' || d.at(next) == '>') {
                end = at;
                break;
            }
        }
        m_rawTextEnds.insert(name, {from, end});
        return end;
    }

    // An XML doctype's internal subset: attribute defaults (a style for every
    // element) and entities holding markup or references are left out.
    qsizetype doctype(qsizetype lt)
    {
        qsizetype j = lt + 9;
        while (j < n && d.at(j) != '>' && d.at(j) != '[') {
            if (d.at(j) == '"' || d.at(j) == '\'') {
                const qsizetype close = d.indexOf(d.at(j), j + 1);
                j = close < 0 ? n : close + 1;
            } else {
                ++j;
            }
        }
        if (j >= n || d.at(j) == '>')
            return j < n ? j + 1 : n;
        ++j;
        while (j < n && d.at(j) != ']') {
            if (startsAt(d, j, "<!--")) {
                j = after("-->", j + 4);
            } else if (startsAt(d, j, "<?")) {
                j = after("?>", j + 2);
            } else if (startsAt(d, j, "<!")) {
                const qsizetype begin = j;
                bool markupInLiteral = false;
                j += 2;
                while (j < n && d.at(j) != '>') {
                    if (d.at(j) == '"' || d.at(j) == '\'') {
                        const qsizetype close = d.indexOf(d.at(j), j + 1);
                        const qsizetype end = close < 0 ? n : close;
                        const QByteArrayView literal = QByteArrayView(d).sliced(j, end - j);
                        markupInLiteral = markupInLiteral || literal.contains('<') || literal.contains('&')
                                          || literal.contains('%');
                        j = close < 0 ? n : close + 1;
                    } else {
                        ++j;
                    }
                }
                j = j < n ? j + 1 : n;
                if (startsAt(d, begin, "<!ATTLIST") || (startsAt(d, begin, "<!ENTITY") && markupInLiteral))
                    out.append({begin, j});
            } else {
                ++j;
            }
        }
        return after(">", j);
    }

    void attributes(const StartTag &tag)
    {
        const auto loads = [&tag] {
            for (const char *loader : {"link", "iframe", "frame", "object", "embed", "use", "portal"}) {
                if (tag.name == loader)
                    return true;
            }
            return false;
        };
        for (const Attribute &attribute : tag.attributes) {
            const MarkupName &name = attribute.name;
            // No declarative shadow root: its styles would be the book's
            // as well, kept apart from the page's.
            if (name.startsWith("shadowroot") || name == "srcdoc") {
                out.append({attribute.begin, attribute.end});
                continue;
            }
            if (attribute.valueBegin < 0)
                continue;
            if ((name == "href" || name == "src" || name == "data") && loads()) {
                Decoded value;
                decodeText(value, d, attribute.valueBegin, attribute.valueEnd, {html, true, dropUnknown});
                if (namesOutsideBook(value.text))
                    out.append({attribute.begin, attribute.end});
                continue;
            }
            if (name != "style")
                continue;
            Decoded value;
            decodeText(value, d, attribute.valueBegin, attribute.valueEnd, {html, true, dropUnknown});
            QList<Range> ranges = cssRemovals(value.text, Block::Declarations, true);
            out += value.rawRanges(ranges);
            if (dropUnknown)
                dropped(value);
        }
    }

    // References XML cannot tell the text of are left out with what they were.
    void dropped(const Decoded &value)
    {
        for (const Decoded::Piece &piece : value.pieces) {
            if (piece.textSize == 0 && piece.rawSize > 0 && d.at(piece.raw) == '&')
                out.append({piece.raw, piece.raw + piece.rawSize});
        }
    }

    // A style element's text from `from`, the way each parser that may read
    // it does.
    void styleElement(qsizetype from)
    {
        if (m_styleBudget < 0)
            return;
        if (html) {
            // As HTML's text: to its end tag, read as it stands.
            const qsizetype end = rawTextEnd(from, "style");
            m_styleBudget -= end - from;
            const QByteArray css = d.mid(from, end - from);
            for (const auto &[begin, to] : cssRemovals(css, Block::Rules))
                out.append({from + begin, from + to});
        }
        // As XML's (and a drawing's in HTML): its child text, references,
        // CDATA sections and all, without comments, instructions and child
        // elements.
        Decoded text;
        const ReferenceRules rules{html, false, dropUnknown};
        qsizetype k = from;
        int depth = 0;
        while (k < n && m_styleBudget >= 0) {
            const qsizetype loopStart = k;
            const qsizetype lt = d.indexOf('<', k);
            const qsizetype textEnd = lt < 0 ? n : lt;
            if (depth == 0)
                decodeText(text, d, k, textEnd, rules);
            if (lt < 0)
                break;
            if (startsAt(d, lt, "<!--")) {
                k = after("-->", lt + 4);
            } else if (startsAt(d, lt, "<![CDATA[")) {
                const qsizetype close = d.indexOf("]]>", lt + 9);
                const qsizetype end = close < 0 ? n : close;
                if (depth == 0)
                    text.literal(lt + 9, end - lt - 9, d);
                k = close < 0 ? n : close + 3;
            } else if (startsAt(d, lt, "<?") || startsAt(d, lt, "<!")) {
                k = after(">", lt + 2);
            } else if (lt + 1 < n && d.at(lt + 1) == '/') {
                const StartTag tag = readTag(d, lt);
                k = tag.end < 0 ? n : tag.end;
                if (depth == 0 && tag.name == "style")
                    break;
                if (depth > 0)
                    --depth;
            } else if (lt + 1 < n && (isAsciiLetter(d.at(lt + 1)) || static_cast<unsigned char>(d.at(lt + 1)) >= 0x80
                                      || d.at(lt + 1) == '_' || d.at(lt + 1) == ':')) {
                const StartTag tag = readTag(d, lt);
                k = tag.end < 0 ? n : tag.end;
                if (!tag.selfClosing)
                    ++depth;
            } else {
                if (depth == 0)
                    text.literal(lt, 1, d);
                k = lt + 1;
            }
            m_styleBudget -= qMax<qsizetype>(1, k - loopStart);
        }
        out += text.rawRanges(cssRemovals(text.text, Block::Rules));
        if (dropUnknown)
            dropped(text);
    }
};

} // namespace

QByteArray withoutSurfaceStyles(const QByteArray &css)
{
    return withRangesOut(css, cssRemovals(css, Block::Rules));
}

QByteArray withoutSurfaceStylesInDeclarations(const QByteArray &declarations)
{
    return withRangesOut(declarations, cssRemovals(declarations, Block::Declarations, true));
}

QByteArray withoutSurfaceStylesInDocument(const QByteArray &document, DocumentSyntax syntax)
{
    if (syntax == DocumentSyntax::None)
        return document;
    // Leaving text out may join what was apart into something new (a
    // reference or a tag across what went): read again until nothing goes.
    QByteArray result = document;
    for (int pass = 0; pass < 16; ++pass) {
        DocumentFilter filter(result, syntax);
        const QList<Range> ranges = filter.removals();
        if (filter.exhausted())
            return QByteArray();
        if (ranges.isEmpty())
            return result;
        result = withRangesOut(result, ranges);
    }
    // A document that keeps making new declarations out of old ones is
    // made of nothing else.
    return QByteArray();
}

} // namespace EpubUtils
