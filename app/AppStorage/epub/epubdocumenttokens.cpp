// A document's start read token by token, as the web engine's parser reads
// it: HTML as its tokenizer does (tags and their attribute states, comments,
// doctypes, bogus comments), XML as a conforming parser reads a well-formed
// document (comments, processing instructions, a doctype and its internal
// subset, CDATA sections, tags and their attributes). Takes a document's
// bytes and a place in them; gives the token there: what kind, where it
// ends, a tag's name and (XML) its attributes. Where the policy goes
// (epubdocumentplacement.cpp) reads documents by it.

#include "epubdocumentpolicy_p.h"

namespace EpubUtils::DocumentPolicy {

namespace {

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

} // namespace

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
            token.unterminated = end < 0 && bang < 0;
        } else {
            // A doctype, or a bogus comment: both end at the first ">".
            const qsizetype end = after(d, ">", pos + 2);
            token.end = end < 0 ? n : end;
            token.unterminated = end < 0;
        }
        return token;
    }
    if (next == '?') {
        token.kind = TokenKind::Skip;
        const qsizetype end = after(d, ">", pos + 2);
        token.end = end < 0 ? n : end;
        token.unterminated = end < 0;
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
        token.unterminated = end < 0;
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

namespace {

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

} // namespace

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
} // namespace EpubUtils::DocumentPolicy
