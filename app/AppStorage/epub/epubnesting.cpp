#include "epubnesting_p.h"
#include "epubutils.h"
#include "epubutils_p.h"
#include "readerlayers.h"

#include <algorithm>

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
//
// Its parts are in files of their own (epubnesting_p.h tells which): the
// XML scan, and of the HTML scan the tokenizer, the tree building's stack
// and formatting elements, its insertion modes and foreign content. This
// file runs them.

namespace EpubUtils {

using namespace Nesting;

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
