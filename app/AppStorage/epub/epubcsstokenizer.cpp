// CSS Syntax's tokenizer, as the engine reads a style: escapes, strings,
// comments, URLs and blocks. Takes the bytes of a style sheet or of a style
// attribute's declarations; gives their tokens, each with where it begins
// and ends, and the value of the token at a place (a name as its escapes
// spell it, a string's or a URL's text), read again when it is asked for.
// The surface-style filter (epubcsssurfaces.cpp) reads styles by it.

#include "epubcsssurfaces_p.h"

namespace EpubUtils::Surfaces {

// The length follows from the size of `cp`: each byte after the first carries six bits under the
// mark 0x80, and the first byte's high bits tell how many follow. For example, U+20AC gives 0xE0 |
// 0x2, 0x80 | 0x02 and 0x80 | 0x2C, so the bytes E2 82 AC.
void appendUtf8(QByteArray &out, char32_t cp)
{
    // An escape's six digits can spell zero, a surrogate or a number past the last code point,
    // none of which may go into the UTF-8 as it stands.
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

// Runs on from wherever `i` stands, so it gives the whole text only on a tokenizer that has read
// nothing yet. The tokens leave no gaps, comments and blanks included: each begins where the one
// before it ended.
QList<Token> Tokenizer::tokens()
{
    QList<Token> out;
    while (i < n)
        out.append(next());
    return out;
}

// The value of the token at `begin`.
QByteArray Tokenizer::valueAt(qsizetype begin)
{
    // Reading a single token again works because next() depends on nothing but the bytes and `i`.
    // `begin` has to be the start of a token, or the bytes there may read as something else. It
    // moves `i`, which is why the filter keeps one tokenizer for the list and another for values.
    i = begin;
    if (i < n)
        next();
    return value;
}

Token Tokenizer::make(Tok type, qsizetype begin, qsizetype end, const QByteArray &text)
{
    // Set for every token, so one made without text (a comment, a number, a hash) leaves an empty
    // value and not that of the token before it.
    value = text;
    return {type, qint32(begin), qint32(end)};
}

// Past the end this gives a byte that is no digit, name character, quote or blank, so looking
// ahead needs no bounds check of its own. The same byte can occur in the text, hence atEnd().
char Tokenizer::at(qsizetype k) const { return k < n ? s.at(k) : '\x7f'; }

bool Tokenizer::atEnd(qsizetype k) const { return k >= n; }

// A backslash as the last byte counts as an escape, which escape() then reads as U+FFFD; one
// before a newline does not.
bool Tokenizer::validEscape(qsizetype k) const { return at(k) == '\\' && !atEnd(k) && !(k + 1 < n && isNewline(s.at(k + 1))); }

bool Tokenizer::startsIdent(qsizetype k) const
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

// A sign or a point counts only with a digit behind it: "+.5" and "-3" start numbers, "+a" and
// "-.x" do not.
bool Tokenizer::startsNumber(qsizetype k) const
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
void Tokenizer::escape(QByteArray &out)
{
    if (atEnd(i)) {
        appendUtf8(out, 0xFFFD);
        return;
    }
    // At most six digits, then one blank that belongs to the escape, with "\r\n" taken as one. So
    // "\66 ilter" spells "filter": 0x66 is "f" and the space is swallowed.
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

QByteArray Tokenizer::name()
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

void Tokenizer::number()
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
    // The "e" is an exponent only when digits follow, with or without a sign: "1e3" ends after the
    // 3, while in "1em" the "em" is left to be read as a unit.
    if ((at(i) == 'e' || at(i) == 'E')
        && ((isDigit(at(i + 1)) && !atEnd(i + 1))
            || ((at(i + 1) == '+' || at(i + 1) == '-') && isDigit(at(i + 2)) && !atEnd(i + 2)))) {
        i += 2;
        while (i < n && isDigit(s.at(i)))
            ++i;
    }
    // A unit or a percent sign is part of the number's token, so "10px" is one token and not a
    // number and a name.
    if (startsIdent(i))
        name();
    else if (at(i) == '%')
        ++i;
}

Token Tokenizer::url(qsizetype begin)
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
        // Blanks may stand only before the closing parenthesis: "url( a.png )" has the value
        // "a.png", but "url(a b)" is a bad URL.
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

// Skips to the closing parenthesis, so braces and semicolons on the way do not become tokens; an
// escaped ")" does not end it. The value read before the fault is kept, since the filter also
// looks at a bad URL's address in an import.
Token Tokenizer::badUrl(qsizetype begin, const QByteArray &value)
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

Token Tokenizer::string(qsizetype begin, char quote)
{
    QByteArray value;
    while (i < n) {
        const char c = s.at(i);
        if (c == quote) {
            ++i;
            return make(Tok::String, begin, i, value);
        }
        // Left in place, the newline becomes a whitespace token and reading goes on from there.
        if (isNewline(c))
            return make(Tok::BadString, begin, i, value); // the newline is not consumed
        if (c == '\\') {
            if (i + 1 >= n) {
                ++i;
                continue;
            }
            // A backslash before a newline continues the string on the next line and adds nothing
            // to its value.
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

Token Tokenizer::identLike(qsizetype begin)
{
    QByteArray value = name();
    // Compared after escapes are read, so "\75rl(" is a URL too.
    if (value.compare("url", Qt::CaseInsensitive) == 0 && at(i) == '(' && !atEnd(i)) {
        ++i;
        qsizetype k = i;
        while (k < n && isCssSpace(s.at(k)))
            ++k;
        // With a quoted address it is an ordinary function: only `k` looked ahead, so the blanks,
        // the string and the ")" follow as tokens of their own.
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

// Reads one token at `i`, which must be before the end, and moves `i` past it by at least one
// byte; tokens() ends because of that.
Token Tokenizer::next()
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
    // Brackets are not paired here: a stray closing one is a token like any other, and the filter
    // matches them up.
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
    // Tried before "-" and the delimiters, or the sign of "-5px" and the point of ".5" would be
    // split off.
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
            // The value leaves out the "@", so the filter compares plain names such as "import".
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

} // namespace EpubUtils::Surfaces
