#pragma once

// What the files of a document's script policy share (the policy itself,
// and why and where it must stand, is epubdocumentpolicy.cpp): the start of
// a document read token by token as HTML's tokenizer or an XML parser reads
// it (epubdocumenttokens.cpp), and where in it the policy and the reader's
// blocks go (epubdocumentplacement.cpp).

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>

#include <utility>

namespace EpubUtils::DocumentPolicy {

const QByteArray xhtmlNamespace = QByteArrayLiteral("http://www.w3.org/1999/xhtml");

inline bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// HTML's blanks (the tokenizer's "whitespace"); XML's lack the form feed.
inline bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool startsWithAt(const QByteArray &d, qsizetype pos, const char *text,
                         Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    const QByteArrayView what(text);
    if (pos < 0 || pos + what.size() > d.size())
        return false;
    const QByteArrayView here(d.constData() + pos, what.size());
    return cs == Qt::CaseSensitive ? here == what : here.compare(what, Qt::CaseInsensitive) == 0;
}

// Position just after the first `what` at or after `from`, or -1.
inline qsizetype after(const QByteArray &d, const char *what, qsizetype from)
{
    const qsizetype at = d.indexOf(what, from);
    return at < 0 ? -1 : at + qsizetype(qstrlen(what));
}

inline qsizetype skipUtf8Bom(const QByteArray &d)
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
    // the parser stops there, and nothing after it is read as markup. HTML:
    // a comment, doctype or bogus comment that runs to the document's end,
    // taking whatever follows it into itself.
    bool unterminated = false;
};

// ---- Tokens (epubdocumenttokens.cpp) ----

// The token at `pos` of a document parsed as HTML, or as XML.
Token htmlToken(const QByteArray &d, qsizetype pos);
Token xmlToken(const QByteArray &d, qsizetype pos);
// An XML start tag's attribute `name`: its value (empty without it), and
// whether the tag has it.
QByteArray attribute(const Token &tag, const QByteArray &name);
bool hasAttribute(const Token &tag, const QByteArray &name);

// ---- Where the policy and the reader's blocks go (epubdocumentplacement.cpp) ----

struct Placement
{
    // Where the policy goes; -1 when the document has nothing that could run
    // (an XML document without a root element).
    qsizetype policyAt = -1;
    // The policy needs a head of its own there (XML: the root's first child
    // is not a head the web engine takes for one).
    bool ownHead = false;
    // Where the head's content starts: HTML's, the document's start (after
    // what comes before any element), whatever tags the document then has
    // or lacks; XML's, just after the book's head tag when it is the
    // document's head, and the "/>" of a head written empty.
    qsizetype headContentAt = -1;
    qsizetype emptyHeadAt = -1;
    // XML: style-sheet instructions that would transform the document
    // (XSLT): their targets, to be renamed so that nothing is transformed.
    QList<qsizetype> transforms;
};

// Where the policy goes in a document parsed as HTML, or as XML.
Placement htmlPlacement(const QByteArray &d);
// HTML: the document's start, after a byte order mark and whatever comes
// before any element (blanks, comments, a doctype) and is closed.
qsizetype htmlLeadAt(const QByteArray &d);
Placement xmlPlacement(const QByteArray &d);
// The end of the head whose content starts at `from` (HTML, XML), or -1.
qsizetype htmlHeadEnd(const QByteArray &d, qsizetype from);
qsizetype xmlHeadEnd(const QByteArray &d, qsizetype from);

} // namespace EpubUtils::DocumentPolicy
