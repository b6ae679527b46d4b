/*
 * Feeds HTML fragments to HtmlSanitizer and compares the exact markup that comes back, so even a
 * harmless change in the output's form shows up here. Most checks are table rows: input and
 * expected output for the plain mode, and both outputs side by side for the mode that keeps
 * headings. Two more tests put bounds on time and memory for very deep or error-laden input. The
 * last table covers the web link check on its own.
 */
#include "htmlsanitizer.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>

#include <sys/resource.h>

class tst_HtmlSanitizer : public QObject
{
    Q_OBJECT

private slots:
    void sanitize_data();
    void sanitize();
    void withHeadings_data();
    void withHeadings();
    void deepNestingIsBounded();
    void parseErrorsAreNotKept();
    void isWebLink_data();
    void isWebLink();
};

// The rows fall into three kinds: tags that are kept without their attributes, tags that vanish
// while their text stays, and elements that go together with their content.
void tst_HtmlSanitizer::sanitize_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << "" << "";
    // The output is markup again, so a decoded < or & has to be escaped once more; otherwise text
    // could turn into a tag.
    QTest::newRow("plain text is escaped again") << "a < b & c" << "a &lt; b &amp; c";
    QTest::newRow("entities decode and re-escape") << "Tom &amp; Jerry &lt;3" << "Tom &amp; Jerry &lt;3";
    QTest::newRow("kept tags")
        << "<p>One<br>two</p><ul><li><b>bold</b></li><li><i>it</i></li></ul><ol><li>x</li></ol>"
        << "<p>One<br>two</p><ul><li><b>bold</b></li><li><i>it</i></li></ul><ol><li>x</li></ol>";
    QTest::newRow("strong and em become b and i") << "<strong>s</strong><em>e</em>" << "<b>s</b><i>e</i>";
    QTest::newRow("attributes are dropped")
        << "<p style=\"color:red\" onclick=\"x()\" class=\"c\">t</p>" << "<p>t</p>";
    QTest::newRow("web link kept")
        << "<a href=\"https://example.org/a?b=1&amp;c=2\" target=\"_blank\">site</a>"
        << "<a href=\"https://example.org/a?b=1&amp;c=2\">site</a>";
    QTest::newRow("javascript link becomes text")
        << "<a href=\"javascript:alert(1)\">click</a>" << "click";
    QTest::newRow("file link becomes text") << "<a href=\"file:///etc/passwd\">f</a>" << "f";
    QTest::newRow("own scheme link becomes text") << "<a href=\"paperloom://reader/1\">r</a>" << "r";
    QTest::newRow("relative link becomes text") << "<a href=\"/local\">l</a>" << "l";
    // Two neighbouring rows: a raw quote in the address costs the link, leaving its text, while
    // the same character written as %22 is kept as it stands.
    QTest::newRow("link with a quote becomes text")
        << "<a href='https://e.org/\"onmouseover=\"x'>q</a>" << "q";
    QTest::newRow("link with an encoded quote stays encoded")
        << "<a href='https://e.org/%22x'>q</a>" << "<a href=\"https://e.org/%22x\">q</a>";
    QTest::newRow("image is dropped") << "<p>a<img src=\"http://127.0.0.1:1/x.png\">b</p>" << "<p>ab</p>";
    QTest::newRow("picture and source dropped")
        << "<picture><source srcset=\"http://x/y.png\"><img src=\"http://x/y.png\"></picture>t" << "t";
    QTest::newRow("script dropped with content") << "<script>alert(1)</script>ok" << "ok";
    QTest::newRow("style dropped with content") << "<style>p{background:url(http://x)}</style>ok" << "ok";
    QTest::newRow("svg dropped with content")
        << "<svg><image href=\"http://x/y.png\"/><text>t</text></svg>ok" << "ok";
    QTest::newRow("iframe dropped") << "<iframe src=\"http://x\">inner</iframe>ok" << "ok";
    QTest::newRow("comment dropped") << "a<!-- <img src=x> -->b" << "ab";
    QTest::newRow("unknown tags keep their text") << "<span>in</span><font color=red>f</font>" << "inf";
    // The break stands between the two blocks only; none leads or trails.
    QTest::newRow("divs separate their text") << "<div>one</div><div>two</div>" << "one<br>two";
    QTest::newRow("unclosed tags are closed") << "<p><b>open" << "<p><b>open</b></p>";
    QTest::newRow("stray closing tags vanish") << "</p></b>text</i>" << "text";
    QTest::newRow("qt's own style block does not pass") << "<style>div{}</style><div>x</div>" << "x";
    // "<p <b>" is read as one p tag with an odd attribute, so no b is ever opened and its closing
    // tag is stray. The a tag never ends and is lost, leaving "x " in a closed p.
    QTest::newRow("broken markup") << "<p <b>x</b> <a href=\"http://e.org\"" << "<p>x </p>";
}

void tst_HtmlSanitizer::sanitize()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(HtmlSanitizer::sanitize(html), expected);
}

// Each row gives one input and two results. Without headings, h1 to h4 turn into text separated by
// breaks; h5 and h6 do so in both modes.
void tst_HtmlSanitizer::withHeadings_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("withHeadings");

    QTest::newRow("h1 to h4 kept")
        << "<h1>a</h1><h2>b</h2><h3>c</h3><h4>d</h4>"
        << "a<br>b<br>c<br>d"
        << "<h1>a</h1><h2>b</h2><h3>c</h3><h4>d</h4>";
    QTest::newRow("h5 and h6 only separate") << "<h5>e</h5><h6>f</h6>" << "e<br>f" << "e<br>f";
    QTest::newRow("heading attributes dropped")
        << "<h2 style=\"background:url(http://127.0.0.1:1/x)\" id=\"n\">New</h2>"
        << "New" << "<h2>New</h2>";
    QTest::newRow("image inside a heading dropped")
        << "<h3>New<img src=\"http://127.0.0.1:1/x.png\"></h3>" << "New" << "<h3>New</h3>";
    // No break follows "T" in the plain result, because the paragraph after it already starts a
    // new block.
    QTest::newRow("everything else as before")
        << "<h1>T</h1><p>x <a href=\"file:///etc\">f</a> <a href=\"https://e.org\">w</a></p>"
        << "T<p>x f <a href=\"https://e.org\">w</a></p>"
        << "<h1>T</h1><p>x f <a href=\"https://e.org\">w</a></p>";
}

void tst_HtmlSanitizer::withHeadings()
{
    QFETCH(QString, html);
    QFETCH(QString, plain);
    QFETCH(QString, withHeadings);
    QCOMPARE(HtmlSanitizer::sanitize(html), plain);
    QCOMPARE(HtmlSanitizer::sanitizeWithHeadings(html), withHeadings);
}

void tst_HtmlSanitizer::deepNestingIsBounded()
{
    // Deep enough to pass the serialiser's depth limit, cut by the tag limit,
    // and quick.
    const int depth = 30000;
    QString html;
    // Each round opens two elements and closes none, so the input holds 60,000 open tags before
    // the text.
    for (int i = 0; i < depth; ++i)
        html += QLatin1String("<div><p>");
    html += QLatin1String("deep<img src=\"http://127.0.0.1:1/x.png\">");
    QElapsedTimer timer;
    timer.start();
    const QString out = HtmlSanitizer::sanitize(html);
    // Five seconds is a generous ceiling meant to catch run-away growth, not to measure speed.
    QVERIFY2(timer.elapsed() < 5000, "nesting must not hold the interface");
    QVERIFY(!out.contains(QLatin1String("img")));
    // The divs leave no tag of their own, so the first kept tag is the p.
    QVERIFY(out.startsWith(QLatin1String("<p>")));

    // Just under the tag limit the text survives, flattened below the depth
    // limit.
    QString shallow;
    // Nothing is closed here either: 1,500 divs, all open around the one word.
    for (int i = 0; i < 1500; ++i)
        shallow += QLatin1String("<div>");
    shallow += QLatin1String("deep");
    QVERIFY(HtmlSanitizer::sanitize(shallow).contains(QLatin1String("deep")));
}

namespace {
// The highest resident memory of this process so far. Linux gives ru_maxrss in kilobytes, so
// 204800 becomes 200.
long peakMemoryMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}
} // namespace

void tst_HtmlSanitizer::parseErrorsAreNotKept()
{
    // Within the input and tag bounds: zero characters deep inside, each a
    // parse error that the parser's defaults keep with a copy of the 1,500
    // open elements (about a gigabyte for these).
    const QString html = QStringLiteral("<div>").repeated(1500) + QString(80000, QChar(u'\0')) + QLatin1String("text");
    // The peak never falls, so the difference counts only memory beyond the highest point reached
    // before. The input is built first to keep its own size out of it.
    const long before = peakMemoryMb();
    const QString out = HtmlSanitizer::sanitize(html);
    // The text after the zeros has to survive; an early stop at the errors would keep memory low
    // but lose content.
    QVERIFY(out.contains(QLatin1String("text")));
    const long grown = peakMemoryMb() - before;
    QVERIFY2(grown < 64, qPrintable(QStringLiteral("the sanitiser took %1 MB more").arg(grown)));
}

void tst_HtmlSanitizer::isWebLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("web");
    QTest::newRow("https") << "https://example.org/x" << true;
    QTest::newRow("http upper case") << "HTTP://example.org" << true;
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("mailto") << "mailto:a@b.c" << false;
    QTest::newRow("file") << "file:///tmp/x" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("own scheme") << "paperloom://reader/1/x.html" << false;
    QTest::newRow("protocol-relative") << "//example.org" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_HtmlSanitizer::isWebLink()
{
    QFETCH(QString, link);
    QFETCH(bool, web);
    QCOMPARE(HtmlSanitizer::isWebLink(link), web);
}

QTEST_MAIN(tst_HtmlSanitizer)
#include "tst_htmlsanitizer.moc"
