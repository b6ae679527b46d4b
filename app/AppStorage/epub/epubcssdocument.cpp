// The styles in a book's documents that make the web engine draw a box into
// a surface of its own (epubcsssurfaces.cpp says which and why), left out
// of the bytes served. Takes a document's bytes and how it is parsed; gives
// the document without those declarations in its style elements and style
// attributes (their text and tags read by epubcssmarkup.cpp, their CSS cut
// by epubcsssurfaces.cpp), without declarative shadow roots and without
// what would load a style sheet, a frame or a drawing from outside the book
// scheme; or nothing, for a document made to keep the filter reading.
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

#include "epubcsssurfaces_p.h"

#include <QtCore/QHash>

namespace EpubUtils {

using namespace Surfaces;

namespace {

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
