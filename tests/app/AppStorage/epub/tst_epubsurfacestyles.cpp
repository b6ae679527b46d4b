// What makes the engine's compositor draw a box into a surface of its own
// (filters, blending, isolation, will-change, 3D transforms, masks, clip
// paths) is left out of every style a book serves, read as CSS reads it:
// escapes, comments, strings, URLs and blocks; in documents, as the
// document's parser gives its style elements and attributes. A book that
// uses none of it is served byte for byte as it was.

#include "epubtestbooks.h"
#include "AppStorage/epub/epubutils.h"
#include "AppStorage/epub/readerlayers.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QStringEncoder>
#include <QtTest/QtTest>

using namespace EpubUtils;

// Checks the surface-style filter at rising levels: bare style sheets, declaration lists, whole
// documents, and finally books written as archives and read back the way the reader serves them.
// Qt Test calls a slot once per row of the _data function that shares its name, so most
// expectations are input and output pairs in those tables. The book tests build small archives in
// one temporary directory, parse them and ask for single entries. Two of them also read with the
// filter switched off through ReaderLayers::takeOutForTests, a setting that outlives the call, and
// have to set it back to 0 before they compare. The last two tests give up exact outputs and check
// that a second pass changes nothing, on random soups and on documents of megabytes.
class TestEpubSurfaceStyles : public QObject
{
    Q_OBJECT

private slots:
    void styleSheets_data();
    void styleSheets();
    void styleAttributes_data();
    void styleAttributes();
    void documents_data();
    void documents();
    void bookServedUnchanged();
    void bookServedFiltered();
    void sheetsReadAsTheEngineDecodes_data();
    void sheetsReadAsTheEngineDecodes();
    void entriesAskedForAsSheets_data();
    void entriesAskedForAsSheets();
    void framedDocumentInUtf16();
    void soupsLeaveNothingToTakeOut();
    void manyStylesReadAtOnce_data();
    void manyStylesReadAtOnce();

private:
    // Shared by the tests that write books, so a book needs a file name of its own here. The
    // directory and what is in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

void TestEpubSurfaceStyles::styleSheets_data()
{
    QTest::addColumn<QByteArray>("css");
    QTest::addColumn<QByteArray>("served");

    // For input the filter has to leave alone: the same bytes fill both columns, which also turns
    // on the extra comparison in styleSheets() for rows whose two columns are equal.
    const auto same = [](const char *tag, const QByteArray &css) { QTest::newRow(tag) << css << css; };
    // Styles that make no surface, however near they come.
    same("plain", "body { margin: 0 5%; font-family: serif }\np.first::first-letter { float: left; font-size: 3em }\n"
                  "img { max-width: 100%; opacity: 0.9 }\n.x { transform: rotate(2deg) translate(1px, 2px) }");
    // A name counts only where a declaration stands. "filter:hover" looks like one up to the
    // colon, and only the brace that follows shows it to be part of a selector.
    same("names in selectors", "mask, .filter, #will-change, filter:hover { color: red }");
    // A custom property is a name of its own and draws nothing by itself. Its value matters only
    // where var() brings it into a real property, and the declaration of that property is judged
    // in its own place.
    same("a custom property", "p { --filter: blur(2px); --mask: x }");
    same("in a string", "p::before { content: \"; filter: blur(2px); \" }");
    // The escaped quote does not end the string. Were it taken as the end, "; filter: blur(2px)"
    // would read as a declaration and be cut out of the middle of the text.
    same("in an escaped string", "p::before { content: 'a\\'; filter: blur(2px)' }");
    // After an unquoted url( the text up to the closing bracket is one token, so the semicolon
    // inside it starts no new declaration.
    same("in a URL", "p { background: url(a;filter:blur(2px)) }");
    same("in a comment", "p { color: red /* ; filter: blur(2px) */ }");
    // The condition only asks whether the engine knows the property and sets nothing, so it stays.
    same("a condition", "@supports (backdrop-filter: blur(2px)) { p { color: red } }");
    // The newline breaks off the string but not the declaration: what follows still belongs to the
    // value of content, up to the semicolon. So "filter: blur(2px)" is part of a broken value
    // there, not a declaration.
    same("a string cut by a newline", "p { content: \"a\n filter: blur(2px); color: red }");
    // A CSS comment parts tokens, so this is the two words "fil" and "ter" and no property. A
    // markup comment inside an XML style element does the opposite, as a row of documents_data()
    // shows.
    same("a comment spelling the name apart", "p { fil/**/ter: blur(2px) }");
    // A relative address names another entry of the book, which goes through the filter when it is
    // served itself. Imports of data addresses, further down, have no such second chance.
    same("an import of the book", "@import \"other.css\";\np { color: red }");
    same("background blending, drawn with the box", "p { background-blend-mode: multiply }");

    const auto row = [](const char *tag, const QByteArray &css, const QByteArray &served) {
        QTest::newRow(tag) << css << served;
    };
    // Sets the rule for white space: a declaration goes with its semicolon and the space after it,
    // while the space before it stays. That leaves one space between "red;" and "margin".
    row("filter", "p { color: red; filter: blur(2px); margin: 0 }", "p { color: red; margin: 0 }");
    // The last declaration may lack a semicolon. It then ends at the brace, which must stay or the
    // rule would run on into the next one.
    row("the last declaration", "p{color:red;filter:blur(2px)}", "p{color:red;}");
    row("backdrop", "div { backdrop-filter: blur(2px) }", "div { }");
    row("prefixed", "div { -webkit-backdrop-filter: blur(2px); -webkit-filter: blur(1px) }", "div { }");
    row("blending and isolation", "div { mix-blend-mode: multiply; isolation: isolate; color: red }",
        "div { color: red }");
    row("will-change", "div { will-change: transform }", "div { }");
    row("3D", "div { transform-style: preserve-3d; perspective: 100px; backface-visibility: hidden;"
              " perspective-origin: 0 0 }",
        "div { }");
    // A transform is judged by its value, not its name: translateZ() and rotateX() go even with a
    // zero argument, while the flat rotate() stays.
    row("3D transforms", "a { transform: translateZ(0) } b { transform: rotateX(9deg) } c { transform: rotate(9deg) }",
        "a { } b { } c { transform: rotate(9deg) }");
    // What --t holds can't be told from this declaration, since another rule may set it to a 3D
    // function. An unknown value is therefore treated like a 3D one.
    row("a transform of a custom property", "a { transform: var(--t) }", "a { }");
    // Here the number and kind of values decide: an axis makes rotate 3D, a third length does so
    // for translate, and the single number of scale stays flat.
    row("individual 3D transforms", "a { rotate: x 9deg } b { translate: 1px 2px 3px } c { scale: 2 }",
        "a { } b { } c { scale: 2 }");
    // The mask properties go as a family, longhands and prefixed forms included, so mask-size is
    // taken out although it masks nothing alone.
    row("masks and clip paths", "a { mask: url(#m); -webkit-mask-image: linear-gradient(red, blue);"
                                " mask-size: 2px; clip-path: circle(50%); -webkit-box-reflect: below }",
        "a { }");
    row("capitals", "A { FILTER: blur(2px); Mix-Blend-Mode: screen }", "A { }");
    // A hexadecimal escape takes one white space after it as its end. "\74 " is the letter t
    // (0x74), so the name reads "fil" + "t" + "er", without a gap.
    row("an escaped letter", "p { fil\\74 er: blur(2px) }", "p { }");
    row("an escaped first letter", "p { \\66 ilter: blur(2px) }", "p { }");
    // An escape holds at most six digits, so "\000066" is a whole f and "ilter" follows directly.
    // Reading on for more digits, or waiting for a space, would miss the name.
    row("six hex digits", "p { \\000066ilter: blur(2px) }", "p { }");
    // The letter i is no hexadecimal digit, so the backslash just stands for the letter after it
    // and the name is plain "filter".
    row("an escaped ordinary letter", "p { f\\ilter: blur(2px) }", "p { }");
    row("an escaped prefix", "p { \\2d webkit-filter: blur(2px) }", "p { }");
    // The comment before the name lies outside the declaration and stays; the ones after the name,
    // the colon and the value lie inside it and go. The semicolon in the last one doesn't end the
    // declaration, the one behind it does.
    row("comments in the declaration", "p { /*a*/filter/*b*/:/*c*/blur(2px)/*;*/; color: red }",
        "p { /*a*/color: red }");
    row("important", "p { filter: blur(2px) !important }", "p { }");
    row("pseudo-elements", "p::before { content: ''; backdrop-filter: blur(2px) } p::after { filter: blur(1px) }",
        "p::before { content: ''; } p::after { }");
    row("media", "@media screen { @media (min-width: 1px) { p { filter: blur(2px) } } }",
        "@media screen { @media (min-width: 1px) { p { } } }");
    // The same words stand in the condition and in the block. Only the declaration goes, and the
    // rule is left with an empty block.
    row("supports", "@supports (filter: blur(2px)) { p { filter: blur(2px) } }", "@supports (filter: blur(2px)) { p { } }");
    row("layer", "@layer a { p { will-change: filter } } @layer b;", "@layer a { p { } } @layer b;");
    row("container", "@container (min-width: 1px) { p { mix-blend-mode: screen } }", "@container (min-width: 1px) { p { } }");
    // The block of an unknown at-rule may hold rules, declarations or both, so it is read for
    // both: the nested declaration goes, and so does the one directly in the block.
    row("an at-rule this reader does not know", "@future x { p { filter: blur(2px) } filter: blur(3px); }",
        "@future x { p { } }");
    // A frame that loses its last declaration keeps its selector and braces; other declarations in
    // the frames, such as opacity here, stay as they are.
    row("keyframes", "@keyframes k { from { filter: blur(0) } to { filter: blur(9px); opacity: 1 } }",
        "@keyframes k { from { } to { opacity: 1 } }");
    row("prefixed keyframes", "@-webkit-keyframes k { 50% { -webkit-filter: blur(9px) } }",
        "@-webkit-keyframes k { 50% { } }");
    row("a growing box's animation", "@keyframes g { to { width: 95vw; backdrop-filter: blur(2px) } }",
        "@keyframes g { to { width: 95vw; } }");
    // Inside round brackets a closing brace is an ordinary token. The rule is still open after "(
    // } )", so the filter behind it is a live declaration of p.
    row("a closing brace in brackets", "p { x: ( } ); filter: blur(2px) }", "p { x: ( } ); }");
    // Counterpart of the row above: with no closing bracket the value of x runs to the end of the
    // sheet, and the filter is swallowed by it. Nothing is left to take out.
    same("a bracket never closed", "p { x: ( } ; filter: blur(2px) }");
    row("a nested rule", "p { color: red; & span { filter: blur(2px) } }", "p { color: red; & span { } }");
    // CSS skips these two markers at the top level of a sheet and applies the rules between them,
    // so they must not hide a rule as a real comment would.
    row("markup comments around the sheet", "<!-- p { filter: blur(2px) } -->", "<!-- p { } -->");
    // A sheet in a data address is never asked for as an entry of the book, so it would reach the
    // engine unfiltered. The whole import goes up to its semicolon; unlike after a declaration,
    // the newline behind it stays.
    row("an import of a data address", "@import url(data:text/css,p%7Bfilter:blur(2px)%7D);\np { color: red }",
        "\np { color: red }");
    // The scheme is compared without regard to case, and the media list after the address belongs
    // to the rule, so nothing remains of this sheet.
    row("an import of a quoted data address", "@import \"DATA:text/css,x\" screen;", "");
    row("an import of a data address in url()", "@import url(\"data:text/css,x\");", "");
    // The end of the sheet closes whatever is still open, and the engine applies the declarations
    // read so far. The filter has to take the end of input as the end of a declaration too.
    row("an unclosed block", "p { color: red; filter: blur(2px)", "p { color: red; ");
}

// Compares whole bytes, so a row fails on a lost or surplus space as well as on a declaration left
// in place.
void TestEpubSurfaceStyles::styleSheets()
{
    QFETCH(QByteArray, css);
    QFETCH(QByteArray, served);
    const QByteArray result = withoutSurfaceStyles(css);
    QCOMPARE(result, served);
    if (css == served)
        QCOMPARE(result.constData(), css.constData()); // not even copied
    // What is left names nothing that is left out.
    QCOMPARE(withoutSurfaceStyles(result), result);
}

void TestEpubSurfaceStyles::styleAttributes_data()
{
    // The bare content of a style attribute, without selector or braces: reading begins inside a
    // declaration list, not at the top level of a sheet.
    QTest::addColumn<QByteArray>("declarations");
    QTest::addColumn<QByteArray>("served");
    QTest::newRow("plain") << QByteArray("color: red; margin: 0") << QByteArray("color: red; margin: 0");
    QTest::newRow("filter") << QByteArray("color: red; filter: blur(2px)") << QByteArray("color: red; ");
    QTest::newRow("first") << QByteArray("will-change: filter; filter: blur(2px); color: red")
                           << QByteArray("color: red");
    // "\77 " is the letter w, which makes the name will-change. With its only declaration gone the
    // result is empty, which is a valid attribute value.
    QTest::newRow("escaped") << QByteArray("\\77 ill-change: transform") << QByteArray("");
    // A style attribute's importance comes before the reader's own guard:
    // what it animates or moves is left out with it.
    QTest::newRow("important animation") << QByteArray("animation: fade 1s infinite !important; color: red")
                                         << QByteArray("color: red");
    // A transition goes even without !important and behind a prefix. This holds for attributes
    // only: bookServedUnchanged() expects animation and transition in a sheet to stay.
    QTest::newRow("transition") << QByteArray("color: red; -webkit-transition: opacity 1s")
                                << QByteArray("color: red; ");
    QTest::newRow("animation name") << QByteArray("animation-name: spin; margin: 0") << QByteArray("margin: 0");
}

void TestEpubSurfaceStyles::styleAttributes()
{
    QFETCH(QByteArray, declarations);
    QFETCH(QByteArray, served);
    QCOMPARE(withoutSurfaceStylesInDeclarations(declarations), served);
}

void TestEpubSurfaceStyles::documents_data()
{
    QTest::addColumn<QByteArray>("document");
    // Chooses the syntax to read by. The same bytes can differ in meaning: a style element's
    // content is raw text in HTML but ordinary parsed text in XML.
    QTest::addColumn<bool>("html");
    // What must be gone from it, and what must stay.
    QTest::addColumn<QByteArrayList>("gone");
    QTest::addColumn<QByteArrayList>("kept");

    // Holds exactly one newline, right after the XML declaration. Rows that need a prolog of their
    // own cut the head off up to that newline and put theirs in its place.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">";
    const auto xhtml = [&](const QByteArray &inHead, const QByteArray &body) {
        return head + "<head><title>t</title>" + inHead + "</head><body>" + body + "<p>Kept text.</p></body></html>";
    };
    const auto html = [](const QByteArray &inHead, const QByteArray &body) {
        return "<!DOCTYPE html><html><head><title>t</title>" + inHead + "</head><body>" + body
               + "<p>Kept text.</p></body></html>";
    };
    // Added to what each row must keep, so a filter that lost the rest of the document after a cut
    // would fail even where a row names nothing else to keep.
    const QByteArrayList kept{"Kept text."};
    const auto row = [&](const char *tag, const QByteArray &document, bool isHtml, const QByteArrayList &gone,
                         const QByteArrayList &alsoKept = {}) {
        QTest::newRow(tag) << document << isHtml << gone << (kept + alsoKept);
    };
    row("a style element", xhtml("<style>p::before { content: ''; backdrop-filter: blur(2px) }</style>", ""), false,
        {"blur"}, {"content: ''"});
    row("a style attribute", xhtml("", "<div style=\"color: red; filter: blur(2px)\">x</div>"), false, {"blur"},
        {"style=\"color: red; \""});
    row("a single-quoted attribute", xhtml("", "<div style='will-change: filter'>x</div>"), false, {"will-change"});
    // The parser resolves references before CSS sees the value: &#116; is t, so the engine reads
    // "filter". Searching the raw bytes for the name would miss it.
    row("a character reference in a name", xhtml("", "<div style=\"fil&#116;er: blur(2px)\">x</div>"), false,
        {"blur"});
    row("a hexadecimal reference", xhtml("", "<div style=\"fil&#x74;er: blur(2px)\">x</div>"), false, {"blur"});
    // Two decodings in a row: &bsol; becomes a backslash, and the value "fil\74 er" then holds a
    // CSS escape for t. The markup has to be resolved first and the CSS read from the result.
    row("a reference that makes an escape", html("", "<div style=\"fil&bsol;74 er: blur(2px)\">x</div>"), true,
        {"blur"});
    // An HTML parser ends a decimal reference at the first character that is no digit. "&#116er"
    // is therefore t followed by "er".
    row("a reference without its semicolon", html("", "<div style=\"fil&#116er: blur(2px)\">x</div>"), true,
        {"blur"});
    row("a reference to a colon", html("", "<div style=\"filter&colon; blur(2px)\">x</div>"), true, {"blur"});
    // Here the comment belongs to the markup and not to the CSS. The parser makes it a node of its
    // own, and the text on both sides joins to "filter".
    row("a comment in an XML style element", xhtml("<style>p { fil<!-- x -->ter: blur(2px) }</style>", ""), false,
        {"blur"});
    // The section's markers are markup and stay in place, while the text between them is filtered
    // like the rest of the sheet.
    row("a CDATA section", xhtml("<style><![CDATA[p { filter: blur(2px) }]]></style>", ""), false, {"blur"},
        {"<![CDATA[p { }]]>"});
    row("a reference in an XML style element", xhtml("<style>p { &#102;ilter: blur(2px) }</style>", ""), false,
        {"blur"});
    // The sheet is made of the style element's own text. What the child element holds is no part
    // of it, so "fil" and "ter" meet.
    row("a child element in an XML style element",
        xhtml("<style>p { fil<b>ignored</b>ter: blur(2px) }</style>", ""), false, {"blur"});
    // XML tells capitals apart, yet the names are expected to match in any case here too, for the
    // element as well as for the attribute.
    row("capitals", xhtml("<STYLE>p { filter: blur(2px) }</STYLE>", "<div STYLE=\"filter: blur(3px)\"/>"), false,
        {"blur"});
    // The prefix h is bound to the XHTML namespace, so this is a real style element. A match on
    // the literal tag "style" would not see it.
    row("a prefixed element", xhtml("<h:style xmlns:h=\"http://www.w3.org/1999/xhtml\">p { filter: blur(2px) }"
                                    "</h:style>", ""), false, {"blur"});
    row("an HTML style element", html("<style>p::after { mix-blend-mode: multiply; color: red }</style>", ""), true,
        {"multiply"}, {"color: red"});
    // An HTML style element is raw text: &amp; is five characters of the string, not an ampersand,
    // and has to be served unresolved.
    row("an HTML style element's references are its text",
        html("<style>p::after { content: \"&amp;\"; filter: blur(2px) }</style>", ""), true, {"blur"},
        {"content: \"&amp;\""});
    // Inside an svg element HTML parses style like any other element, so references are resolved
    // here, unlike in the row above.
    row("a drawing's style element in HTML",
        html("", "<svg><style>p { fil&#116;er: blur(2px) }</style></svg>"), true, {"blur"});
    // An HTML title holds nothing but text, but the title of a drawing can hold elements. Skipping
    // it as text would leave this style element unread.
    row("a style element in a drawing's title in HTML",
        html("", "<svg><title><style>p { filter: blur(2px) }</style></title></svg>"), true, {"blur"});
    // Within a script "<!--" opens no markup comment, and the first </script> still ends the
    // element. The div is a real tag, and the closing "-->" is mere text; a reader that looked for
    // the comment's end would pass over the div.
    row("a tag after a comment in a script",
        html("", "<script><!--</script><div style=\"filter: blur(2px)\">x</div>-->"), true, {"blur"});
    row("an unquoted attribute", html("", "<div style=filter:blur(2px)>x</div>"), true, {"blur"});
    // The HTML parser goes on to the next attribute even without a space between the two, so style
    // has to be found directly behind the closing quote.
    row("an attribute right after another", html("", "<div title=\"a\"style=\"filter:blur(2px)\">x</div>"), true,
        {"blur"});
    // The attribute is what makes the parser attach the content as a shadow tree. A template
    // without it is inert, and its content is not drawn.
    row("a declarative shadow root", html("", "<div><template shadowroot=\"open\"><style>p{color:red}</style>"
                                              "<slot></slot></template>x</div>"), true, {"shadowroot"});
    // The check is by substring, so "shadowroot" covers both longer names: neither shadowrootmode
    // nor shadowrootdelegatesfocus may be left.
    row("a declarative shadow root by its newer name",
        xhtml("", "<div><template shadowrootmode=\"open\" shadowrootdelegatesfocus=\"\">y</template></div>"), false,
        {"shadowroot"});
    // The value is a whole document, escaped once more. The attribute's name must be gone as well,
    // so filtering the markup inside it would not be enough.
    row("a frame of markup in an attribute", html("", "<iframe srcdoc=\"&lt;p style='filter:blur(2px)'&gt;\">"
                                                      "</iframe>"), true, {"srcdoc", "blur"});
    // White space before an address is ignored when it is resolved, so this is a data address
    // despite the leading space. The link keeps its other attributes.
    row("a style sheet of a data address",
        xhtml("<link rel=\"stylesheet\" href=\" data:text/css,p%7Bfilter:blur(2px)%7D\"/>", ""), false,
        {"data:"}, {"rel=\"stylesheet\""});
    row("a frame of a data address", html("", "<iframe src=\"DATA:text/html,x\"></iframe>"), true, {"DATA:"});
    row("a drawing's reference to a data address",
        xhtml("", "<svg xmlns=\"http://www.w3.org/2000/svg\"><use href=\"data:image/svg+xml,x#a\"/></svg>"),
        false, {"data:"});
    // The instruction has to stand before the root element, hence the prolog of its own: mid()
    // drops the head's XML declaration and newline, and the new one goes in front.
    row("a style-sheet instruction of a data address",
        "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/css\" href=\"data:text/css,p%7Bfilter:blur(2px)%7D\"?>"
            + xhtml("", "").mid(head.indexOf('\n') + 1),
        false, {"xml-stylesheet"});
    // The default gives each div a style attribute that its tag doesn't show. There is nothing to
    // find at the element, so the declaration in the doctype has to go.
    row("an attribute default in the doctype",
        "<?xml version=\"1.0\"?><!DOCTYPE html [<!ATTLIST div style CDATA \"filter: blur(2px)\">]>"
            + xhtml("", "<div>x</div>").mid(head.indexOf('\n') + 1),
        false, {"ATTLIST", "blur"});
    // The name comes into being only when the parser expands the entity. Neither the attribute nor
    // the doctype holds a declaration that could be recognised alone.
    row("an entity that spells a name",
        "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY f \"filter\">]>"
            + xhtml("", "<div style=\"&f;: blur(2px)\">x</div>").mid(head.indexOf('\n') + 1),
        false, {"&f;"});
    // &#60; becomes "<" when the entity is declared, so expanding &d; in the body yields a real
    // div with a style attribute.
    row("an entity that holds markup",
        "<?xml version=\"1.0\"?><!DOCTYPE html [<!ENTITY d \"&#60;div style='filter: blur(2px)'>x&#60;/div>\">]>"
            + xhtml("", "&d;").mid(head.indexOf('\n') + 1),
        false, {"blur"});
    // These are SVG attributes of their own, not CSS in a style attribute. The list of what must
    // go is empty, so documents() compares the whole document byte for byte.
    row("a drawing's own filters and clip paths stay",
        xhtml("", "<svg xmlns=\"http://www.w3.org/2000/svg\"><defs><filter id=\"f\"><feGaussianBlur "
                  "stdDeviation=\"2\"/></filter><clipPath id=\"c\"><rect width=\"9\" height=\"9\"/></clipPath>"
                  "</defs><rect filter=\"url(#f)\" clip-path=\"url(#c)\" mask=\"url(#m)\" width=\"9\" height=\"9\"/>"
                  "</svg>"),
        false, {}, {"filter=\"url(#f)\"", "clip-path=\"url(#c)\"", "mask=\"url(#m)\""});
    row("the text about styles stays", xhtml("", "<p>Set filter: blur(2px); in a style.</p><!-- filter: x -->"),
        false, {}, {"<p>Set filter: blur(2px); in a style.</p>", "<!-- filter: x -->"});
}

// Looks for pieces of text instead of a whole result, since the filter may be free in how it
// writes the rest. An empty list of what must go is the strict case, where the output must equal
// the input.
void TestEpubSurfaceStyles::documents()
{
    QFETCH(QByteArray, document);
    QFETCH(bool, html);
    QFETCH(QByteArrayList, gone);
    QFETCH(QByteArrayList, kept);
    const QByteArray served =
        withoutSurfaceStylesInDocument(document, html ? DocumentSyntax::Html : DocumentSyntax::Xml);
    for (const QByteArray &text : std::as_const(gone))
        QVERIFY2(!served.contains(text), served.constData());
    for (const QByteArray &text : std::as_const(kept))
        QVERIFY2(served.contains(text), served.constData());
    if (gone.isEmpty())
        QCOMPARE(served, document);
}

namespace {

// A book of a chapter that links a style sheet, has a style element and
// style attributes, and a picture, written the way `styles` says.
QString styledBook(const QTemporaryDir &dir, const QString &name, const QByteArray &sheet, const QByteArray &inline_)
{
    // Paths inside the archive, mapped to their bytes. The hrefs in the package document are
    // relative to its own folder, so "c.xhtml" there is "OEBPS/c.xhtml" here.
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    entries["OEBPS/content.opf"] =
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/><manifest>"
        "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"n\" href=\"n.xhtml\" media-type=\"application/xhtml+xml\"/>"
        "<item id=\"s\" href=\"s.css\" media-type=\"text/css\"/>"
        "<item id=\"t\" href=\"t.txt\" media-type=\"text/plain\"/></manifest>"
        "<spine><itemref idref=\"c\"/></spine></package>";
    // The declarations go in twice, once as a rule of the style element and once as an attribute.
    // They are pasted in unescaped, so they must not contain a double quote, "<" or "&".
    const QByteArray chapter =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title>"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"s.css\"/><style>h1 { " + inline_ + " }</style></head>"
        "<body><h1 style=\"" + inline_ + "\">A heading</h1><p>Some text: filter, mask and blend.</p>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><rect filter=\"url(#f)\" width=\"9\" "
        "height=\"9\"/></svg></body></html>";
    entries["OEBPS/c.xhtml"] = chapter;
    // The same bytes as the chapter, but listed only in the manifest and not in the spine. This
    // covers both ways options() can set isSpineItem.
    entries["OEBPS/n.xhtml"] = chapter;
    entries["OEBPS/s.css"] = sheet;
    // The style sheet again, declared as plain text. bookServedFiltered() expects the filter to
    // work on this entry as well.
    entries["OEBPS/t.txt"] = sheet;
    return EpubTest::writeEpub(dir, name, entries);
}

ReadEpubArchiveOptions options(const QString &file, const OpfMetadata &opf, const QString &path)
{
    ReadEpubArchiveOptions options;
    options.bookUrl = QUrl::fromLocalFile(file);
    options.chapterPath = path;
    // Two lookups: the path inside the archive gives the manifest id, and the id gives the item
    // with its media type.
    options.manifestContents = opf.manifest.value(opf.manifestIdsByHref.value(path));
    options.manifest = opf.manifest;
    options.isSpineItem = opf.chapterPaths.contains(path);
    // A fixed value, so that two reads of one chapter don't differ by their nonce and can be
    // compared byte for byte.
    options.scriptNonce = QStringLiteral("n0nce");
    return options;
}

// What the book scheme serves of each of the book's files.
QMap<QString, QByteArray> served(const QString &file)
{
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    QMap<QString, QByteArray> out;
    // The entries that styledBook() writes, by name, so this helper fits its books only.
    for (const QString &path : {QStringLiteral("OEBPS/c.xhtml"), QStringLiteral("OEBPS/n.xhtml"),
                                QStringLiteral("OEBPS/s.css"), QStringLiteral("OEBPS/t.txt")})
        out[path] = readEpubArchive(options(file, opf, path)).content;
    return out;
}

} // namespace

// A book whose styles make no surface is served as it would be without the
// filter, its style sheet byte for byte as the book holds it.
void TestEpubSurfaceStyles::bookServedUnchanged()
{
    // Near misses on purpose: text-transform contains the name transform, the rotation is flat,
    // and animation and transition are kept in a sheet.
    const QByteArray sheet = "@media screen { p { margin: 0; text-transform: uppercase } }\n"
                             "@keyframes fade { from { opacity: 0 } to { opacity: 1 } }\n"
                             "h1 { transform: rotate(1deg); animation: fade 1s; transition: opacity 1s }\n";
    const QString file = styledBook(m_dir, "plain.epub", sheet, "color: #336; letter-spacing: 0.1em");
    const QMap<QString, QByteArray> filtered = served(file);
    // Both reads are finished and the setting is back at 0 before the first comparison. A failing
    // QCOMPARE returns from the function at once, and a reset after it would be skipped, leaving
    // the filter off for the tests that follow.
    ReaderLayers::takeOutForTests(ReaderLayers::SurfaceStyles);
    const QMap<QString, QByteArray> unfiltered = served(file);
    ReaderLayers::takeOutForTests(0);
    QCOMPARE(filtered["OEBPS/s.css"], sheet);
    QCOMPARE(filtered["OEBPS/t.txt"], sheet);
    for (auto it = unfiltered.cbegin(); it != unfiltered.cend(); ++it) {
        // Two failed reads would both be empty and compare equal, so emptiness is ruled out first.
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        QCOMPARE(filtered[it.key()], it.value());
    }
}

// The same book with page-sized boxes over a filter: nothing the book
// serves names them any more, and the rest of its styles stay.
void TestEpubSurfaceStyles::bookServedFiltered()
{
    const QByteArray sheet = "h1::before { content: ''; position: absolute; width: 95vw; height: 95vh;"
                             " backdrop-filter: blur(2px) }\n"
                             "@keyframes late { 99% { width: 1px } to { width: 95vw; -webkit-filter: blur(4px) } }\n";
    const QString file = styledBook(m_dir, "boxes.epub", sheet, "color: #336; will-change: filter; filter: blur(2px)");
    const QMap<QString, QByteArray> filtered = served(file);
    for (auto it = filtered.cbegin(); it != filtered.cend(); ++it) {
        // Looks for "blur" and not for "filter", because the word filter rightly stays in the
        // paragraph and in the rect's attribute, as checked below.
        QVERIFY2(!it.value().contains("blur"), qPrintable(it.key() + ": " + QString::fromUtf8(it.value())));
        QVERIFY2(!it.value().contains("will-change"), qPrintable(it.key()));
    }
    QVERIFY(filtered["OEBPS/s.css"].contains("height: 95vh;"));
    // Both declarations after the colour go, and the space in front of the first one stays, which
    // explains the space before the closing quote.
    QVERIFY(filtered["OEBPS/c.xhtml"].contains("style=\"color: #336; \""));
    QVERIFY(filtered["OEBPS/c.xhtml"].contains("<p>Some text: filter, mask and blend.</p>"));
    QVERIFY(filtered["OEBPS/c.xhtml"].contains("filter=\"url(#f)\""));
}

namespace {

// The start of a rule, left open: a test appends the last declaration and the brace. Finding this
// text whole in the output shows that the sheet was decoded properly and that nothing but the
// appended part was touched.
const QByteArray boxes = ".b::before { content: ''; position: absolute; width: 95vw; height: 95vh; ";

// A book of a chapter and the entries given (path -> media type, bytes).
QString bookOf(const QTemporaryDir &dir, const QString &name, const QList<std::tuple<QString, QString, QByteArray>> &items)
{
    QMap<QString, QByteArray> entries;
    entries["META-INF/container.xml"] = EpubTest::container("OEBPS/content.opf");
    // The chapter c.xhtml is part of each book, as the only item of the spine. Its entry is
    // written after the given ones, so an item with the same path would be overwritten.
    QByteArray manifest = "<item id=\"c\" href=\"c.xhtml\" media-type=\"application/xhtml+xml\"/>";
    int id = 0;
    for (const auto &[path, type, bytes] : items) {
        manifest += "<item id=\"i" + QByteArray::number(id++) + "\" href=\"" + path.toUtf8() + "\" media-type=\""
                    + type.toUtf8() + "\"/>";
        entries["OEBPS/" + path] = bytes;
    }
    entries["OEBPS/content.opf"] = "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\"><metadata/>"
                                   "<manifest>" + manifest + "</manifest><spine><itemref idref=\"c\"/></spine></package>";
    entries["OEBPS/c.xhtml"] = "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title></head>"
                               "<body><p>c</p></body></html>";
    return EpubTest::writeEpub(dir, name, entries);
}

// Reads one entry and returns the whole node, for tests that also check status and media type.
// With asStyleSheet the entry is requested as the engine would for a style sheet, whatever its
// declared type.
EpubChapterParseNode servedEntry(const QString &file, const QString &path, bool asStyleSheet)
{
    const OpfMetadata opf = parseEpubArchive(QUrl::fromLocalFile(file));
    ReadEpubArchiveOptions read = options(file, opf, path);
    read.asStyleSheet = asStyleSheet;
    return readEpubArchive(read);
}

} // namespace

// A style sheet is decoded as the engine decodes it (its mark, else an
// @charset rule at its start, else UTF-8), and guarded and served as the
// UTF-8 it was made into, under a charset that outranks everything else
// but a mark: what is guarded is what the engine reads. Bytes that read as
// an escape, a comment or UTF-16 in one encoding are characters in another.
void TestEpubSurfaceStyles::sheetsReadAsTheEngineDecodes_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QString>("text"); // the sheet's text, as served (without the filter)

    const QString rule = QString::fromUtf8(boxes) + QStringLiteral("backdrop-filter: blur(2px) }");
    const auto encoded = [](const QString &text, const char *encoding) {
        // The flag makes the encoder write the byte order mark first. Without it nothing in the
        // bytes would announce UTF-16.
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        return QByteArray(encoder.encode(text));
    };
    QTest::newRow("UTF-16 LE behind its mark") << encoded(rule, "UTF-16LE") << rule;
    QTest::newRow("UTF-16 BE behind its mark") << encoded(rule, "UTF-16BE") << rule;
    // To a reading in UTF-8 the backslash escapes the semicolon, and the
    // filter's declaration is inside a longer one that means nothing.
    QTest::newRow("gbk") << QByteArray("@charset \"gbk\";\n" + boxes + "x\x81\\; backdrop-filter: blur(2px) }")
                         << QStringLiteral("\n") + QString::fromUtf8(boxes) + QStringLiteral("x\u4E57; backdrop-filter: blur(2px) }");
    QTest::newRow("shift_jis") << QByteArray("@charset \"shift_jis\";\n" + boxes + "x\x81\\; backdrop-filter: blur(2px) }")
                               << QStringLiteral("\n") + QString::fromUtf8(boxes) + QStringLiteral("x\u2015; backdrop-filter: blur(2px) }");
    // To a reading in UTF-8 the declaration is inside a comment.
    QTest::newRow("iso-2022-jp") << QByteArray("@charset \"iso-2022-jp\";\n" + boxes
                                               + "\x1b$B/*\x1b(B; backdrop-filter: blur(2px); \x1b$B*/\x1b(B }")
                                 << QString();
    QTest::newRow("label in another case, as the engine reads labels")
        << QByteArray("@charset \"GBK\";" + boxes + "x\x81\\; backdrop-filter: blur(2px) }") << QString();
    // A rule that can be read as ASCII can't stand in a UTF-16 sheet, so the label is overridden
    // with UTF-8. Here the @charset rule stays in the expected text, unlike in the rows above.
    QTest::newRow("UTF-16 named in ASCII is UTF-8")
        << QByteArray("@charset \"utf-16\";" + boxes + "backdrop-filter: blur(2px) }")
        << QStringLiteral("@charset \"utf-16\";") + rule;
}

void TestEpubSurfaceStyles::sheetsReadAsTheEngineDecodes()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QString, text);
    // The name is built from the row's tag, with spaces turned into dashes. The read further down
    // builds the same name again to find the file, so the two have to be changed together.
    const QString file = bookOf(m_dir, QStringLiteral("%1.epub").arg(QTest::currentDataTag()).replace(' ', '-'),
                                {{QStringLiteral("s.css"), QStringLiteral("text/css"), sheet}});
    // Once by its type in the manifest and once as a requested style sheet: both ways must give
    // the same decoding.
    for (const bool asStyleSheet : {false, true}) {
        const EpubChapterParseNode node = servedEntry(file, QStringLiteral("OEBPS/s.css"), asStyleSheet);
        QCOMPARE(node.statusCode, 200);
        QCOMPARE(servedContentType(node.mimeType), QByteArray("text/css; charset=utf-8"));
        QByteArray served = node.content;
        if (served.startsWith("\xEF\xBB\xBF"))
            served.remove(0, 3);
        // The rule is whole, and the filter took its declaration out.
        const QString decoded = QString::fromUtf8(served);
        QVERIFY2(decoded.contains(QString::fromUtf8(boxes)), qPrintable(decoded));
        QVERIFY2(!decoded.contains(QLatin1String("blur")), qPrintable(decoded));
        // In UTF-16 an ASCII character has a zero byte. Any zero left in the output would mean the
        // bytes were passed on without being converted.
        QVERIFY2(!decoded.contains(QChar(0)), "served in UTF-8");
    }
    if (text.isEmpty())
        return;
    // With the filter off the whole decoded text can be compared, the blur included. The setting
    // is put back before the comparison, which may leave the function.
    ReaderLayers::takeOutForTests(ReaderLayers::SurfaceStyles);
    QByteArray served = servedEntry(QDir(m_dir.path()).filePath(QStringLiteral("%1.epub").arg(QTest::currentDataTag()).replace(' ', '-')),
                                    QStringLiteral("OEBPS/s.css"), true).content;
    ReaderLayers::takeOutForTests(0);
    if (served.startsWith("\xEF\xBB\xBF"))
        served.remove(0, 3);
    QCOMPARE(QString::fromUtf8(served), text);
}

// What the engine asks for as a style sheet is served as one, whatever the
// manifest says it is: a document of quirks mode takes any of them.
void TestEpubSurfaceStyles::entriesAskedForAsSheets_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray rule = boxes + "backdrop-filter: blur(2px) }";
    QTest::newRow("image/png") << "s.png" << "image/png" << rule;
    QTest::newRow("font/woff") << "s.woff" << "font/woff" << rule;
    // Read as CSS, the markup in front is the selector of a rule that "{}" closes at once. The box
    // rule then starts afresh, so its filter is a live declaration although the entry is a
    // document.
    QTest::newRow("an XHTML document") << "d.xhtml" << "application/xhtml+xml"
                                       << QByteArray("<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>d</title>"
                                                     "</head><body><p>{} " + rule + "</p></body></html>");
    QTest::newRow("an SVG document") << "d.svg" << "image/svg+xml"
                                     << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"><text>{} " + rule
                                                   + "</text></svg>");
    // Without bytes no item is added, since bookOf() writes c.xhtml itself. The row checks that
    // even a chapter of the spine is treated as a sheet when it is requested as one.
    QTest::newRow("a chapter of the spine") << "c.xhtml" << "application/xhtml+xml" << QByteArray();
}

void TestEpubSurfaceStyles::entriesAskedForAsSheets()
{
    QFETCH(QString, path);
    QFETCH(QString, type);
    QFETCH(QByteArray, bytes);
    QList<std::tuple<QString, QString, QByteArray>> items;
    if (!bytes.isEmpty())
        items.append({path, type, bytes});
    const QString file = bookOf(m_dir, QStringLiteral("as-sheet-%1.epub").arg(path), items);
    const EpubChapterParseNode node = servedEntry(file, QStringLiteral("OEBPS/") + path, true);
    QCOMPARE(node.statusCode, 200);
    QCOMPARE(servedContentType(node.mimeType), QByteArray("text/css; charset=utf-8"));
    QVERIFY2(!node.content.contains("blur"), node.content.constData());
    // Not made into a page of the reader's: the entry as it is, less the
    // filter's declarations.
    QVERIFY2(!node.content.contains("Paperloom"), node.content.constData());
    if (!bytes.isEmpty())
        QVERIFY2(node.content.contains(boxes), node.content.constData());
}

// A document shown in a frame is decoded before its styles are guarded.
void TestEpubSurfaceStyles::framedDocumentInUtf16()
{
    const QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                                            "<head><title>f</title><style>")
                             + QString::fromUtf8(boxes) + QStringLiteral("backdrop-filter: blur(2px) }</style></head>"
                                                                         "<body><p class=\"b\">Framed.</p></body></html>");
    // Both byte orders, told apart by the mark alone, as the XML declaration says just "UTF-16" in
    // either case.
    for (const char *encoding : {"UTF-16LE", "UTF-16BE"}) {
        QStringEncoder encoder(encoding, QStringEncoder::Flag::WriteBom);
        const QString file = bookOf(m_dir, QStringLiteral("frame-%1.epub").arg(QLatin1String(encoding)),
                                    {{QStringLiteral("f.xhtml"), QStringLiteral("application/xhtml+xml"),
                                      QByteArray(encoder.encode(document))}});
        const EpubChapterParseNode node = servedEntry(file, QStringLiteral("OEBPS/f.xhtml"), false);
        QCOMPARE(node.statusCode, 200);
        QCOMPARE(servedContentType(node.mimeType), QByteArray("application/xhtml+xml; charset=utf-8"));
        const QString served = QString::fromUtf8(node.content);
        QVERIFY2(served.contains(QLatin1String("<p class=\"b\">Framed.</p>")), qPrintable(served));
        QVERIFY2(served.contains(QString::fromUtf8(boxes)), qPrintable(served));
        QVERIFY2(!served.contains(QLatin1String("blur")), qPrintable(served));
        // With the reader's guard of what the compositor would draw apart.
        QVERIFY2(served.contains(QLatin1String("Paperloom-guard.css")), qPrintable(served));
    }
}

// Soups of the pieces CSS and markup are made of: what is served has
// nothing left to take out when it is read again (what went did not join
// the rest into a new declaration), in a style sheet and in a document, and
// each is read at once.
void TestEpubSurfaceStyles::soupsLeaveNothingToTakeOut()
{
    // Opening and closing pieces come singly, so a soup is mostly unbalanced. Halves such as "fil"
    // and "ter" are there to join into a new name if a cut between them is made carelessly.
    const QList<QByteArray> pieces{
        "p", "{", "}", "(", ")", "[", "]", ";", ":", " ", "\n", "filter", "fil", "ter", "\\74 ", "\\66 ",
        "blur(2px)", "/*", "*/", "\"", "'", "url(", "@media x", "@keyframes k", "@import ", "data:x", "--x",
        "will-change", "-webkit-", "mask", "transform", "rotateX(1deg)", "<!--", "-->", "<![CDATA[", "]]>",
        "<style>", "</style>", "<div style=\"", "<p style='", "\">", "'>", "&#116;", "&#x66;", "&bsol;", "&amp;",
        "&colon;", "&semi;", "<svg>", "</svg>", "<template shadowroot=\"open\">", "<b>", "</b>", "<script>",
        "</script>", "<?x?>", "<!DOCTYPE html [", "<!ENTITY e \"filter\">", "]>", "&e;", "\\", "!important",
    };
    // A fixed seed gives the same soups on each run, so a failure can be repeated.
    QRandomGenerator random(128);
    QElapsedTimer clock;
    clock.start();
    for (int soup = 0; soup < 3000; ++soup) {
        QByteArray text;
        // bounded(60) yields 0 to 59, so a soup has 1 to 60 pieces and is never empty.
        const int length = 1 + int(random.bounded(60));
        for (int i = 0; i < length; ++i)
            text += pieces.at(random.bounded(pieces.size()));
        const QByteArray css = withoutSurfaceStyles(text);
        QVERIFY2(withoutSurfaceStyles(css) == css, text.constData());
        // The same text is read in both syntaxes, which split it at different places: what is raw
        // text in one can be tags or references in the other.
        for (const DocumentSyntax syntax : {DocumentSyntax::Html, DocumentSyntax::Xml}) {
            const QByteArray document = withoutSurfaceStylesInDocument(text, syntax);
            QVERIFY2(withoutSurfaceStylesInDocument(document, syntax) == document, text.constData());
        }
    }
    qDebug() << "3000 soups in" << clock.elapsed() << "ms";
}

// Documents of megabytes made of what each reading starts again on (style
// elements without an end, comments, tags that never close) are read at
// once, not once for each of their pieces.
void TestEpubSurfaceStyles::manyStylesReadAtOnce_data()
{
    QTest::addColumn<QByteArray>("piece");
    QTest::addColumn<bool>("html");
    // In HTML the first style element's text runs to the end of the document. A reader that
    // searched for the end tag anew at each "<style>" would need time growing with the square of
    // the length.
    QTest::newRow("style elements without an end") << QByteArray("<style>p{color:red}") << true;
    QTest::newRow("style elements in XML without an end") << QByteArray("<style>p{filter:x}") << false;
    QTest::newRow("style elements in capitals") << QByteArray("<STYLE>a") << true;
    QTest::newRow("comments") << QByteArray("<!-- a -->") << true;
    QTest::newRow("scripts") << QByteArray("<script><style>") << true;
    // In HTML "<" can be part of a tag's name, so the first tag swallows the whole document
    // looking for its ">".
    QTest::newRow("tags never closed") << QByteArray("<a<b") << true;
    QTest::newRow("attributes") << QByteArray("<p style=\"filter:x\">") << false;
}

void TestEpubSurfaceStyles::manyStylesReadAtOnce()
{
    QFETCH(QByteArray, piece);
    QFETCH(bool, html);
    // About four megabytes whatever the piece: "<!-- a -->" has 10 bytes, so 4194304 / 10 gives
    // 419430 copies.
    const QByteArray document = piece.repeated(qsizetype(4 << 20) / piece.size());
    QElapsedTimer clock;
    clock.start();
    const QByteArray served =
        withoutSurfaceStylesInDocument(document, html ? DocumentSyntax::Html : DocumentSyntax::Xml);
    // Read once for each piece, this took minutes, past the test's time.
    qDebug() << document.size() << "bytes in" << clock.elapsed() << "ms," << served.size() << "served";
    // A second full pass, which also counts towards the time Qt Test allows for the row, though
    // not towards the time printed above.
    QCOMPARE(withoutSurfaceStylesInDocument(served, html ? DocumentSyntax::Html : DocumentSyntax::Xml), served);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestEpubSurfaceStyles)
#include "tst_epubsurfacestyles.moc"
