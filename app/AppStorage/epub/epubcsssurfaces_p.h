#pragma once

// What the files of the surface-style filter share (the filter itself, and
// why it reads styles as it does, is epubcsssurfaces.cpp): CSS Syntax's
// tokens and tokenizer (epubcsstokenizer.cpp), which declarations make a
// surface and which addresses lie outside the book
// (epubcsssurfaceforms.cpp), the filter's cut of a style sheet or of a
// style attribute's declarations (epubcsssurfaces.cpp), a document's text
// and tags as its parser gives them (epubcssmarkup.cpp); the filter of a
// whole document, its style elements and style attributes, is
// epubcssdocument.cpp.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QVarLengthArray>

#include <functional>
#include <utility>

namespace EpubUtils::Surfaces {

// Bytes [first, second) of a style or a document.
using Range = std::pair<qsizetype, qsizetype>;

// ---- CSS Syntax tokens (epubcsstokenizer.cpp) -----------------------------------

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

inline bool isNewline(char c)
{
    return c == '\n' || c == '\r' || c == '\f';
}
inline bool isCssSpace(char c)
{
    return c == ' ' || c == '\t' || isNewline(c);
}
inline bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline int hexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}
inline bool isNameStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || static_cast<unsigned char>(c) >= 0x80
           || c == '\0';
}
inline bool isNameChar(char c)
{
    return isNameStart(c) || isDigit(c) || c == '-';
}

// `cp` in UTF-8 after `out`; U+FFFD for what is no character.
void appendUtf8(QByteArray &out, char32_t cp);

class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView css) : s(css), n(css.size()) {}

    QList<Token> tokens();
    // The value of the token at `begin`.
    QByteArray valueAt(qsizetype begin);

private:
    QByteArrayView s;
    qsizetype n;
    qsizetype i = 0;
    QByteArray value; // of the last token read

    Token make(Tok type, qsizetype begin, qsizetype end, const QByteArray &text = {});
    char at(qsizetype k) const;
    bool atEnd(qsizetype k) const;
    bool validEscape(qsizetype k) const;
    bool startsIdent(qsizetype k) const;
    bool startsNumber(qsizetype k) const;
    void escape(QByteArray &out);
    QByteArray name();
    void number();
    Token url(qsizetype begin);
    Token badUrl(qsizetype begin, const QByteArray &value);
    Token string(qsizetype begin, char quote);
    Token identLike(qsizetype begin);
    Token next();
};

// ---- Which declarations (epubcsssurfaceforms.cpp) -------------------------------

QByteArray lowerAscii(const QByteArray &name);
// A property's name without a vendor's prefix (-webkit-filter is filter).
QByteArray unprefixed(const QByteArray &lowerName);
// Animations and transitions, which a style attribute's importance would
// otherwise run on the compositor.
bool isMotionName(const QByteArray &name);
// Whether a declaration `name: value` (tokens [from, to), each token's value
// given by `valueOf`) gives the engine what makes a surface of its own.
bool isSurfaceDeclaration(const QByteArray &lowerName, const QList<Token> &t, qsizetype from, qsizetype to,
                          const std::function<QByteArray(qsizetype)> &valueOf);
// Whether an address names what does not come through the book scheme
// (data:, blob:).
bool namesOutsideBook(const QByteArray &address);

// ---- The cut of a style (epubcsssurfaces.cpp) -----------------------------------

// What a list of tokens holds: rules (a style sheet, @media) or
// declarations (a rule's block, a style attribute).
enum class Block { Rules, Declarations };

// The byte ranges of `css` to leave out, read from a list of `top`;
// `attribute`: the declarations of a style attribute.
QList<Range> cssRemovals(QByteArrayView css, Block top, bool attribute = false);
// `bytes` without `ranges`; `bytes` itself, not copied, when there are none.
QByteArray withRangesOut(const QByteArray &bytes, QList<Range> ranges);

// ---- A document's text and tags (epubcssmarkup.cpp) -----------------------------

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

    void literal(qsizetype raw, qsizetype size, const QByteArray &d);
    void reference(qsizetype raw, qsizetype rawSize, const QByteArray &value);
    // What the text's ranges came from, in the document.
    QList<Range> rawRanges(const QList<Range> &ranges) const;
};

struct ReferenceRules
{
    bool html = true;        // HTML's references (and its legacy ones without ";"), else XML's
    bool attribute = false;  // in an attribute's value (HTML reads "&amp=" there as text)
    bool dropUnknown = false; // XML with entities of its own: what they hold is not known
};

// The text of `d` [from, to) as the parser reads it, after what `out` holds.
void decodeText(Decoded &out, const QByteArray &d, qsizetype from, qsizetype to, ReferenceRules rules);

inline bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isMarkupSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
inline bool startsAt(const QByteArray &d, qsizetype at, const char *what, Qt::CaseSensitivity cs = Qt::CaseSensitive)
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
StartTag readTag(const QByteArray &d, qsizetype at);

} // namespace EpubUtils::Surfaces
