// libFuzzer target over the depth scan, against the HTML parser the
// program reads chapter text with (the scan must never count shallower than
// the tree that parser builds): the input is a piece of tag soup, and
// the document is that piece written 300 times over, as a book that nests
// by repetition is. Whenever the scan lets a document through (no deeper
// than the bound), the parser's tree is no deeper than the scan said, nor
// is its tree of the document less the end tags the scan leaves out for it.
//
// An input whose first byte is 1 is read as a list of tags instead, one
// byte each from the table below, so that runs explore soups of tags that
// mean something to HTML's tree building rather than of letters.

#include "epubfuzz.h"
#include "epubutils_p.h"
#include "gumboarena.h"

#include <gumbo.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

const char *const soupTags[] = {
    "<p>", "</p>", "<div>", "</div>", "<span>", "</span>", "<ul>", "</ul>", "<li>", "</li>", "<ol>", "<dl>", "<dd>",
    "<dt>", "<pre>", "<listing>", "<main>", "<section>", "<h1>", "</h1>", "<h2>", "<table>", "</table>", "<tr>",
    "</tr>", "<td>", "</td>", "<th>", "<tbody>", "</tbody>", "<caption>", "</caption>", "<colgroup>", "<col>",
    "<a>", "</a>", "<b>", "</b>", "<i>", "</i>", "<nobr>", "</nobr>", "<font color=1>", "</font>", "<em>",
    "<strong>", "<button>", "</button>", "<form>", "</form>", "<select>", "</select>", "<option>", "<optgroup>",
    "<math>", "</math>", "<svg>", "</svg>", "<mi>", "</mi>", "<mtext>", "<annotation-xml>",
    "<annotation-xml encoding=text/html>", "</annotation-xml>", "<foreignObject>", "</foreignObject>", "<desc>",
    "<title>", "</title>", "<g>", "</g>", "<rect/>", "<template>", "</template>", "<object>", "</object>",
    "<applet>", "<marquee>", "<frameset>", "</frameset>", "<frame>", "<body>", "</body>", "<html>", "</html>",
    "<head>", "</head>", "<br>", "</br>", "<hr>", "<img>", "<input>", "<input type=hidden>", "<textarea>x</textarea>",
    "<script>x</script>", "<style>x</style>", "<xmp>x</xmp>", "<iframe>x</iframe>", "<noscript>", "</noscript>",
    "<ruby>", "<rt>", "<rp>", "<rb>", "<rtc>", "<x>", "</x>", "<y>", "</y>", "<search>", "</search>",
    "<menuitem>", "</menuitem>", "<isindex>", "<keygen>", "<plaintext>", "<!DOCTYPE html>", "x", " ", "<!-- -->",
    "<center>", "<address>", "<details>", "<summary>", "<figure>", "<fieldset>", "<blockquote>", "</blockquote>",
    "<article>", "</article>", "<aside>", "<nav>", "<header>", "<footer>", "<menu>", "<dir>", "<dialog>",
    "<thead>", "</thead>", "<tfoot>", "<code>", "</code>", "<s>", "<u>", "<tt>", "<small>", "<big>", "<strike>",
    "<sub>", "<sup>", "<var>", "<label>", "</label>", "<abbr>", "<q>", "</q>", "<mglyph>", "<malignmark>",
    "<ms>", "<mo>", "<mn>", "</mo>", "<svg/>", "<math/>", "<image>", "<wbr>", "<embed>", "<area>", "<param>",
    "</>", "</svg >", "</math/>", "</g a=1>", "<p<div>", "</p<div>", "<g\v>", "</g\v>", "<</x>",
    // Markup declarations, each of which the tokenizer reads to an end of
    // its own: CDATA (a section in a drawing or a formula, a bogus comment
    // elsewhere), comments in every form HTML closes them, doctypes,
    // processing instructions and other bogus comments.
    "<![CDATA[", "]]>", "<![CDATA[>", "<![CDATA[x]]>", "<![cdata[", "<!--", "-->", "<!-->", "<!--->", "--!>",
    "<!-- x --!>", "<!---->", "<!-", "<!doctype html>", "<!DOCTYPE x PUBLIC \"a>b\">", "<!DOCTYPE>", "<!>",
    "<!x>", "<?", "<?x>", "<?x ?>", "</ ", "</ x>", "</3>", "</-->", ">",
};

// The depth of the parser's tree, counting elements from the html element.
int treeDepth(const GumboNode *root)
{
    int deepest = 0;
    std::vector<std::pair<const GumboNode *, int>> pending{{root, 0}};
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            ++depth;
            deepest = std::max(deepest, depth);
            const GumboVector &children = node->v.element.children;
            for (unsigned i = 0; i < children.length; ++i)
                pending.push_back({static_cast<const GumboNode *>(children.data[i]), depth});
        } else if (node->type == GUMBO_NODE_DOCUMENT) {
            const GumboVector &children = node->v.document.children;
            for (unsigned i = 0; i < children.length; ++i)
                pending.push_back({static_cast<const GumboNode *>(children.data[i]), depth});
        }
    }
    return deepest;
}

constexpr int Repetitions = 300;
constexpr size_t MaxPiece = 512;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray piece;
    if (size > 0 && data[0] == 1) {
        for (size_t i = 1; i < size && i <= 64; ++i)
            piece += soupTags[data[i] % (sizeof soupTags / sizeof *soupTags)];
    } else {
        piece = QByteArray(reinterpret_cast<const char *>(data), qsizetype(std::min(size, MaxPiece)));
    }
    const QByteArray document = piece.repeated(Repetitions);
    const int scanned = EpubUtils::nestingDepth(document, EpubUtils::DocumentSyntax::Html);
    if (scanned > EpubUtils::MaxNestingDepth)
        return 0; // refused: no parser sees it
    // What the program parses is the document less the end tags the scan
    // found it may leave out: the scan bounds that one's tree as well.
    const QByteArray stripped = EpubUtils::Private::withoutIgnoredEndTags(document);
    for (const QByteArray *parsed : {&document, &stripped}) {
        // Built and freed in an arena, as the program parses: a tree the
        // scan let through far deeper than it said is a finding of its
        // depth, not an overflow of the parser's recursive free.
        GumboArena::Arena arena(std::size_t(128) << 20, 60000);
        const GumboOutput *output = arena.parse(parsed->constData(), std::strlen(parsed->constData()));
        if (!output)
            return 0; // a tree past what the program would build: refused there
        const int tree = treeDepth(output->document);
        if (tree > scanned)
            std::fprintf(stderr, "the tree%s is %d deep, the scan said %d\n",
                         parsed == &document ? "" : " of the document less its ignored end tags", tree, scanned);
        FUZZ_CHECK(tree <= scanned, "the scan counts no shallower than the parser's tree");
        if (stripped == document)
            break;
    }
    return 0;
}
