// Where in a document the script policy and the reader's blocks go, read
// as the web engine will parse it. Takes a document's bytes; gives the
// place of the policy (HTML: the document's start, whatever it holds; XML:
// the book's head when the parser surely takes it for the document's head,
// else where a head of its own must go), the end of that head, and (XML) the style-sheet instructions that could transform
// the document, to be renamed. Reads the document by its tokens
// (epubdocumenttokens.cpp); epubdocumentpolicy.cpp places the policy by it,
// and the spine's documents (epubspineitems.cpp) read their instructions'
// pseudo-attributes as it does.

#include "epubdocumentpolicy_p.h"
#include "epubutils_p.h"

namespace EpubUtils {

using DocumentPolicy::isXmlSpace;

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

namespace DocumentPolicy {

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
} // namespace

// The reader's blocks in an HTML document go at its start, never where a
// tag was found: HTML needs none of html, head or body, and a chapter that
// opens with its <meta>, <title>, <link> or <style> (or with text) has none
// to find. The parser puts a <meta>, <link> or <style> it meets before any
// element into the head it makes, ahead of everything the book wrote: a
// later <html> only lends that element its attributes, a later <head> is
// dropped, and the book's own head content follows in the same head. What
// may come before any element stays first: blanks, comments and the
// doctype (after which the document would be drawn in quirks mode) are
// met before the html element is made. One left open runs to the end of
// the document and would take the blocks into itself: they go before it.
qsizetype htmlLeadAt(const QByteArray &d)
{
    qsizetype pos = skipUtf8Bom(d);
    for (;;) {
        const Token token = htmlToken(d, pos);
        if (token.kind != TokenKind::Skip || token.unterminated)
            return pos;
        pos = token.end;
    }
}

Placement htmlPlacement(const QByteArray &d)
{
    Placement placement;
    placement.policyAt = placement.headContentAt = htmlLeadAt(d);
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
    // An <html> in the head lends the root its attributes and a <head>
    // there is dropped: neither ends the head.
    static const QList<QByteArray> inHead{"base", "basefont", "bgsound", "link", "meta", "title", "noscript",
                                          "noframes", "style", "script", "template", "html", "head"};
    static const QList<QByteArray> endsHead{"head", "body", "html", "br"};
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
            if (endsHead.contains(token.name))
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

} // namespace DocumentPolicy

} // namespace EpubUtils
