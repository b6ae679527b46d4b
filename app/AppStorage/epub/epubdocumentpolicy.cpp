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
// the document: as HTML (text/html), at its start whatever it holds, or as
// XML (XHTML, SVG, other XML), in the head its root begins with. The
// scanners (epubdocumenttokens.cpp) read the start of a document the way
// that parser does, token by token, so that a comment, a processing
// instruction, a doctype or an attribute value that merely looks like a head
// tag is not taken for one.
//
// Nothing here adds or removes text of the document's body: the chapter's
// text offsets stay those of the book's file. The scanners read the UTF-8
// the document is served as (epubdocumentencoding.cpp), so no encoding the
// book declares or a frame passes on makes the web engine read other
// characters than they do.
//
// The reader's guard over what the compositor would draw apart goes in
// with the policy, by the same path, in every document served: first of
// the styles, and (XML) ahead of the prolog. A document it does not lead
// once prepared is not served.
//
// This file takes a document's bytes, how it is parsed, the reader's nonce
// and the reader's blocks; it gives the document with the policy, the guard
// and those blocks in place (prepareDocument, withScriptPolicy, which the chapter's
// preparation in epubchapterprep.cpp serves by), the syntax a media type or
// a document's start gives, and the type a document is served under. Where
// they go is found by epubdocumentplacement.cpp; what the files share is
// epubdocumentpolicy_p.h.

#include "epubutils.h"

#include "epubchapterprep_p.h"
#include "epubdocumentpolicy_p.h"
#include "epubutils_p.h"
#include "readerlayers.h"

#include <QtCore/QRegularExpression>

#include <optional>

namespace EpubUtils {

using namespace DocumentPolicy;

namespace {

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
        // The head (HTML's at the document's start): the policy first, then
        // the style sheets; the scripts go last in it, or, in a head whose
        // end never comes (everything after is in it), after the styles.
        if (withReader) {
            const qsizetype end = xml ? xmlHeadEnd(document, placement.headContentAt)
                                      : htmlHeadEnd(document, placement.headContentAt);
            result.insert(end < 0 ? placement.headContentAt : end, scripts);
        }
        result.insert(placement.headContentAt, policy + styles);
        return result;
    }
    // XML: a head of our own as the root's first child; the reader's blocks
    // go there too, the book having no head that could take them.
    result.insert(placement.policyAt, ownHead(policy + styles + scripts) + (withReader ? "\n" : ""));
    return result;
}

QByteArray withScriptPolicy(const QByteArray &document, DocumentSyntax syntax, const QString &nonce)
{
    if (syntax == DocumentSyntax::None)
        return document;
    const QByteArray decoded = Private::documentAsUtf8(document, syntax);
    return placeInDocument(decoded, syntax == DocumentSyntax::Xml, nonce, QByteArray(), QByteArray());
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

// Whether the reader's guard leads the prepared document where its parser
// meets it first, read afresh from the prepared bytes: HTML's first element
// is the policy (where that layer holds) and the guard's link after it;
// XML's first instruction after its declaration names the guard.
static bool guardLeads(const QByteArray &prepared, bool xml, const QByteArray &lead)
{
    // (A blank before the first tag is no token of its own there.)
    return startsWithAt(prepared, xml ? xmlPrologAt(prepared) : htmlLeadAt(prepared), lead.trimmed().constData());
}

QByteArray Private::prepareDocument(const QByteArray &source, DocumentSyntax syntax, const QString &nonce,
                                    const QByteArray &styles, const QByteArray &scripts)
{
    if (syntax == DocumentSyntax::None)
        return source;
    // Read as the web engine will read it: the UTF-8 it is served as, and
    // (whoever prepared it before) without what the engine moves by itself.
    const QByteArray document = withStillMarquees(documentAsUtf8(source, syntax), syntax);
    const bool xml = syntax == DocumentSyntax::Xml;
    // The reader's guard leads every document, whoever prepares it: first of
    // the styles in the head, and (XML) ahead of everything the document
    // holds but its declaration, since the engine takes the style sheets of
    // the instructions of its prolog ahead of its head's. That one goes in
    // last, every other insertion lying after the declaration.
    const QByteArray guard = ChapterPrep::guardLink();
    const QByteArray instruction = xml ? ChapterPrep::guardInstruction() : QByteArray();
    QByteArray prepared = placeInDocument(document, xml, nonce, guard + styles, scripts);
    if (!instruction.isEmpty())
        prepared.insert(xmlPrologAt(document), instruction);
    // Fails closed: a document the guard does not lead is not served.
    const QByteArray lead = xml ? instruction
                                : (ReaderLayers::holds(ReaderLayers::BytePolicy) ? policyMeta(nonce) : QByteArray()) + guard;
    if (!lead.isEmpty() && !guardLeads(prepared, xml, lead)) {
        qCWarning(lcEpub) << "The reader's guard could not lead a document: it is not served";
        return QByteArray();
    }
    return prepared;
}

} // namespace EpubUtils
