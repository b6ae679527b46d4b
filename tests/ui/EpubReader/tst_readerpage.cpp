// The reader page with its chapter scripts over real books: offsets of the
// book data read back from the laid-out chapters, EPUB CFIs read by their
// grammar and resolved by walking the page, highlights, selection, links,
// styles, fonts, spreads, right-to-left pages and page slides.

#include "../../samplebooks.h"
#include "readerpagehost.h"

#include "bookschemehandler.h"
#include "epubstore.h"
#include "qzip/qzip.h"
#include "readerchromiumflags.h"
#include "readerpagescripts.h"

#include <QtCore/QDir>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <QtWebEngineWidgets/QWebEngineView>
#include <QtWidgets/QApplication>

namespace {

// The sample books' EPUB folder.
QString sampleEpubDir()
{
    return SampleBooks::path(QStringLiteral("epub"));
}

QStringList corpusBooks()
{
    return QDir(sampleEpubDir()).entryList({QStringLiteral("*.epub")}, QDir::Files, QDir::Name);
}

// The function over every chapter of every sample book runs as a test of
// its own (tst_readerpage_corpus) that CTest runs beside the rest.
bool corpusRun()
{
    return qEnvironmentVariableIsSet("PAPERLOOM_TEST_CORPUS");
}

// A row for each sample book.
void addCorpusRows()
{
    QTest::addColumn<QString>("book");
    // Without rows the test would run once with nothing to fetch.
    const QStringList books = corpusBooks();
    QVERIFY(!books.isEmpty());
    for (const QString &book : books)
        QTest::newRow(qPrintable(book)) << book;
}

// The CFI grammar, as a check of what the page writes: "epubcfi(" path
// [range] ")", with ids as escaped assertion values. Written CFIs carry no
// parameters, text-location or temporal parts.
bool matchesCfiGrammar(const QString &cfi)
{
    static const QString integer = QStringLiteral("(?:0|[1-9][0-9]*)");
    static const QString value = QStringLiteral("(?:[^\\^\\[\\](),;=]|\\^[\\^\\[\\](),;=])+");
    static const QString step = QStringLiteral("/%1(?:\\[%2\\])?").arg(integer, value);
    static const QString offset = QStringLiteral(":%1(?:\\[%2?(?:,%2?)?\\])?").arg(integer, value);
    static const QString localPath = QStringLiteral("(?:%1)+(?:%2)?").arg(step, offset);
    static const QString path = QStringLiteral("(?:%1)+!(?:%2)").arg(step, localPath);
    static const QRegularExpression grammar(
        QStringLiteral("^epubcfi\\(%1(?:,%2,%2)?\\)$").arg(path, localPath));
    return grammar.match(cfi).hasMatch();
}

struct FixtureChapter
{
    QByteArray file;
    QByteArray content;
};

QByteArray xhtml(const QByteArray &head, const QByteArray &body, const QByteArray &bodyAttributes = {})
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><head><title>t</title>"
           + head + "</head><body" + bodyAttributes + ">" + body + "</body></html>";
}

// Small chapters for what the sample books do not show plainly.
QList<FixtureChapter> fixtureChapters()
{
    return {
        {"offsets.xhtml", xhtml({}, "<p>ab</p><p>cd</p>")},
        {"ids.xhtml",
         xhtml({}, "<p id=\"a b\">Space in the id.</p><p id=\"it's\">Apostrophe in the id.</p>"
                   "<p id='say\"hi\"'>Quotes in the id.</p><p id=\"x^y[z]\">Brackets in the id.</p>"
                   "<p id=\"mixed\">One <em>two</em> three <b>four</b> five</p>")},
        {"words.xhtml",
         xhtml({}, "<p id=\"w1\">hello world</p><p id=\"w2\">He said (hello) twice</p>"
                   "<p id=\"w3\">Stop. Hello there.</p><p id=\"w4\">He said (hello).</p>"
                   "<p id=\"w5\" style=\"font-size: 40px\">He was charitable and kind.</p>")},
        {"links.xhtml",
         xhtml({}, "<p><a id=\"internal\" href=\"offsets.xhtml#p2\">in</a> <a id=\"external\" href=\"https://example.org/x\">web</a> "
                   "<a id=\"relative-web\" href=\"//example.org/y\">web2</a> <a id=\"mail\" href=\"mailto:a@example.org\">mail</a> "
                   "<a id=\"phone\" href=\" TEL:+1-555-0100\">call</a> "
                   "<a id=\"script\" href=\"javascript:top.qtBridge.log('ran')\">js</a> <a id=\"empty\" href=\"\">none</a> "
                   "<a id=\"fragment\" href=\"#mixed\"><span id=\"inside\">frag</span></a></p>")},
        {"styles.xhtml",
         xhtml("<link rel=\"stylesheet\" type=\"text/css\" href=\"book.css\"/>"
               "<link rel=\"alternate stylesheet\" title=\"alt\" type=\"text/css\" href=\"alt.css\"/>"
               "<style>p.own { color: rgb(0, 128, 0); }</style>",
               "<p id=\"s1\" class=\"own\" style=\"font-size: 30px\">Styled</p>"
               "<div id=\"s2\" class=\"plm-mine\" style=\"color: blue\"><span id=\"s3\" style=\"color: red\">mine</span></div>"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><style>rect{fill:red}</style>"
               "<rect id=\"s4\" style=\"fill: blue\" width=\"10\" height=\"10\"/></svg>")},
        {"hostile.xhtml",
         xhtml("<script src=\"x.js\"></script><script>top.qtBridge.log('inline head')</script>",
               "<p id=\"p1\">Hostile chapter</p><img src=\"missing.png\" onerror=\"top.qtBridge.log('handler')\"/>"
               "<a id=\"link\" href=\"javascript:top.qtBridge.log('link')\">go</a>"
               "<script>top.qtBridge.log('inline body')</script>")},
        {"media.xhtml",
         xhtml({}, "<p id=\"a\">xy</p>\n<p id=\"b\">z</p><div style=\"display:none\"><span id=\"hidden\">h</span></div>",
               " id=\"bodyid\"")},
        {"blank.xhtml", xhtml({}, "\n   \n  ")},
    };
}

QMap<QString, QByteArray> fixtureEntries()
{
    QByteArray manifest;
    QByteArray spine;
    QMap<QString, QByteArray> entries;
    int n = 0;
    for (const FixtureChapter &chapter : fixtureChapters()) {
        const QByteArray id = "c" + QByteArray::number(++n);
        manifest += "<item id=\"" + id + "\" href=\"" + chapter.file + "\" media-type=\"application/xhtml+xml\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        entries["OEBPS/" + chapter.file] = chapter.content;
    }
    manifest += "<item id=\"css\" href=\"book.css\" media-type=\"text/css\"/>"
                "<item id=\"alt\" href=\"alt.css\" media-type=\"text/css\"/>"
                "<item id=\"js\" href=\"x.js\" media-type=\"text/javascript\"/>";
    entries["OEBPS/book.css"] = "p { font-family: serif; margin-left: 17px; }";
    entries["OEBPS/alt.css"] = "p { margin-left: 33px; }";
    entries["OEBPS/x.js"] = "top.qtBridge.log('external')";
    entries["META-INF/container.xml"] =
        "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>";
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Fixtures</dc:title>"
        "<dc:language>en</dc:language></metadata><manifest>"
        + manifest + "</manifest><spine>" + spine + "</spine></package>";
    return entries;
}

int fixtureIndex(const QByteArray &file)
{
    const auto chapters = fixtureChapters();
    for (int i = 0; i < chapters.size(); ++i)
        if (chapters.at(i).file == file)
            return i;
    return -1;
}

} // namespace

class TestReaderPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageStartsUp();
    void softwareRenderers_data();
    void softwareRenderers();
    void loadingDotsAsDrawn();
    void offsetsOfAFixture_data();
    void offsetsOfAFixture();
    void corpusChapters_data();
    void corpusChapters();
    void cfiGrammar_data();
    void cfiGrammar();
    void cfiRefusedTextIsReported();
    void cfiIds_data();
    void cfiIds();
    void cfiWritten_data();
    void cfiWritten();
    void navigationCfisResolve();

    void highlightsAndSearchMark();
    void selectionMessages();
    void widenToWords_data();
    void widenToWords();
    void selectionEndsOnWords_data();
    void selectionEndsOnWords();
    void dragEndingMidWord_data();
    void dragEndingMidWord();
    void fragmentOffsetsOfAFixture();
    void narrationMarksOfTheBook();
    void fragmentOffsetsOfNarratedChapters();
    void links();
    void bookStylesSetAsideAndBack();
    void styleMarkers();
    void everyShippedFace();
    void hostileChapter();
    void overlayScrollBar();
    void twoColumnsOfPages();
    void pageTextAddsNoPage();
    void rightToLeftPages();
    void fixedLayoutSpreads();
    void pageReadKeptInView();
    void ownScrollsAndTextInView();
    void slidesUnderAControlledClock();
    void slideToAPageGoesThereFromASlideUnderWay();

private:
    bool grabAndSave(const QString &name, QImage *image);
    int longestChapter();
    bool pagesUnderAControlledClock();
    bool openFixture();
    bool openCorpus(const QString &file);
    int checkSentenceOffsets(int index);
    int checkCfiRoundTrips(int index, QRandomGenerator &random);
    QVariant chapter(int index, const QString &script) { return m_host->runInChapter(index, script); }

    QTemporaryDir m_dir;
    QString m_fixture;
    ReaderPageHost *m_host = nullptr;
    QString m_open;
    QHash<QString, EpubChapterParseNode> m_nodes;
};

void TestReaderPage::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fixture = m_dir.filePath(QStringLiteral("fixtures.epub"));
    {
        Helpers::QZipWriter writer(m_fixture);
        writer.addFile(QStringLiteral("mimetype"), "application/epub+zip");
        const auto entries = fixtureEntries();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            writer.addFile(it.key(), it.value());
        writer.close();
    }
    m_host = new ReaderPageHost(21, this);
}

void TestReaderPage::cleanupTestCase()
{
    delete m_host;
    m_host = nullptr;
}

bool TestReaderPage::openFixture()
{
    if (m_open != m_fixture) {
        if (!m_host->openBook(m_fixture))
            return false;
        m_open = m_fixture;
    }
    m_host->layout = ReaderPageHost::Layout::Scrolled;
    m_host->rtl = false;
    m_host->twoColumns = false;
    m_host->readingChapter = -1;
    m_host->viewWidth = 1000;
    m_host->viewHeight = 700;
    // The book's own colours unless a test chooses a scheme.
    m_host->extraProperties = {{"--PLM__theme", "paperloom-theme-default"}};
    return m_host->loadPage();
}

bool TestReaderPage::openCorpus(const QString &file)
{
    const QString path = sampleEpubDir() + QLatin1Char('/') + file;
    if (m_open != path) {
        m_nodes.clear();
        if (!m_host->openBook(path))
            return false;
        connect(m_host->model(), &EpubDataModel::chapterReady, this,
                [this](const QString &chapterPath, const EpubChapterParseNode &node) { m_nodes.insert(chapterPath, node); });
        m_open = path;
    }
    m_host->layout = ReaderPageHost::Layout::Scrolled;
    m_host->rtl = false;
    m_host->twoColumns = false;
    m_host->readingChapter = -1;
    m_host->viewWidth = 1000;
    m_host->viewHeight = 700;
    // The book's own colours unless a test chooses a scheme.
    m_host->extraProperties = {{"--PLM__theme", "paperloom-theme-default"}};
    return m_host->loadPage();
}

void TestReaderPage::pageStartsUp()
{
    QVERIFY(openFixture());
    QCOMPARE(m_host->run("document.title").toString(), QString("EPUB Host"));
    // The page holds its markup alone: its script comes from the engine, in
    // the reader's own world, and the page's main world holds nothing of it.
    QCOMPARE(m_host->run("document.body.children.length").toInt(), 1);
    QCOMPARE(m_host->run("document.scripts.length").toInt(), 0);
    QCOMPARE(m_host->run("typeof qtBridge + typeof setSizeForFrame + typeof QWebChannel").toString(),
             QString("objectfunctionfunction"));
    QCOMPARE(m_host->runInMainWorld("typeof qtBridge + typeof setSizeForFrame + typeof QWebChannel + typeof qt")
                 .toString(),
             QString("undefinedundefinedundefinedundefined"));
    QCOMPARE(m_host->bridge()->count("rootHtmlReady"), 1);
    QVERIFY(m_host->loadChapter(fixtureIndex("offsets.xhtml")));
    // Asked for its properties, reported itself laid out, and was sized.
    QCOMPARE(m_host->bridge()->count("initChapterProperties"), 1);
    QCOMPARE(m_host->bridge()->count("didLoadDocument"), 1);
    const QVariantMap info = m_host->bridge()->callsOf("didLoadDocument").first().argument.toMap();
    QCOMPARE(info.value("name").toString(), ReaderPageHost::frameName(0));
    QVERIFY(info.value("url").toString().endsWith("/OEBPS/offsets.xhtml"));
    QCOMPARE(info.value("isVerticalWritingMode").toBool(), false);
    QCOMPARE(m_host->run("document.getElementById('chapter-frame-0').style.visibility").toString(), QString("visible"));
    QCOMPARE(m_host->run("document.getElementsByClassName('sk-three-bounce').length").toInt(), 0);
    QCOMPARE(m_host->run("document.getElementById('content').className").toString(), QString("bottom-padding"));
    // Loading it again answers -1 and inserts nothing.
    QCOMPARE(m_host->run("loadChapterIndexAtBottomAndReturnHeight({frameName: 'chapter-frame-0', chapterUrl: 'x'})")
                 .toInt(),
             -1);
    QCOMPARE(m_host->run("document.querySelectorAll('iframe').length").toInt(), 1);
    // Every member of the namespace is there, and FuturePress stays off the
    // window (the reader keeps it in its namespace).
    QCOMPARE(chapter(0, "['Common','Audio','Bookmarks','CFI','Font','Highlights','Links','MediaOverlay','Navigation',"
                        "'RangeOffsetUtils','Search','TapHandler'].filter(function(m){return !Paperloom[m]}).join()")
                 .toString(),
             QString());
    QCOMPARE(chapter(0, "typeof Paperloom.FuturePress.CFI.EpubCFI + typeof window.FuturePress + typeof Paperloom.Fixed").toString(),
             QString("functionundefinedundefined"));
    QCOMPARE(m_host->bridge()->count("error"), 0);
}

void TestReaderPage::softwareRenderers_data()
{
    QTest::addColumn<QByteArray>("renderer");
    QTest::addColumn<bool>("software");
    QTest::newRow("Mesa's llvmpipe") << QByteArray("llvmpipe (LLVM 15.0.6, 256 bits)") << true;
    QTest::newRow("Mesa's softpipe") << QByteArray("softpipe") << true;
    QTest::newRow("SwiftShader") << QByteArray("Google SwiftShader") << true;
    QTest::newRow("Windows without a driver") << QByteArray("GDI Generic") << true;
    QTest::newRow("Windows' basic driver") << QByteArray("Microsoft Basic Render Driver") << true;
    QTest::newRow("Mesa's classic rasterizer") << QByteArray("Software Rasterizer") << true;
    QTest::newRow("Intel") << QByteArray("Mesa Intel(R) UHD Graphics 620 (KBL GT2)") << false;
    QTest::newRow("NVIDIA") << QByteArray("NVIDIA GeForce RTX 3060/PCIe/SSE2") << false;
    // Mesa names the compiler of a real graphics processor's driver too.
    QTest::newRow("AMD, compiled by LLVM") << QByteArray("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)") << false;
    QTest::newRow("a virtual machine's graphics passed through") << QByteArray("virgl (Intel(R) Xe Graphics)") << false;
}

void TestReaderPage::softwareRenderers()
{
    QFETCH(QByteArray, renderer);
    QFETCH(bool, software);
    QCOMPARE(ReaderPageScripts::isSoftwareRenderer(renderer), software);
}

// A chapter coming in shows its loading dots, which grow and shrink
// smoothly where a graphics processor draws the page, and in steps where
// the program draws in software.
void TestReaderPage::loadingDotsAsDrawn()
{
    QVERIFY(openFixture());
    const QVariantList dots = m_host->run(QStringLiteral(
        "(function(){var h=createChapter('dots-probe','paperloom://reader/0/none.xhtml');"
        "document.getElementById('content').appendChild(h);"
        "var d=document.querySelectorAll('#dots-probe-loading-animation .sk-child');"
        "var out=Array.prototype.map.call(d,function(e){var s=getComputedStyle(e);"
        "return s.animationName+' '+s.animationDuration+' '+s.animationTimingFunction});"
        "h.parentNode.removeChild(h);return out})()")).toList();
    const QString timing = ReaderPageScripts::drawsInSoftware() ? "steps(3)" : "ease-in-out";
    QCOMPARE(dots.size(), 3);
    for (const QVariant &dot : dots)
        QCOMPARE(dot.toString(), "sk-threeBounceDelay 1.4s " + timing);
}

void TestReaderPage::offsetsOfAFixture_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("startPoint");
    QTest::newRow("first character") << 0 << 1 << "a" << "#text:ab:0";
    QTest::newRow("border between nodes") << 2 << 3 << "c" << "#text:cd:0";
    QTest::newRow("across paragraphs") << 1 << 3 << "bc" << "#text:ab:1";
    QTest::newRow("to the end") << 3 << 4 << "d" << "#text:cd:1";
    QTest::newRow("empty at the end") << 4 << 4 << "" << "body:-:2";
    QTest::newRow("past the end") << 0 << 5 << "null" << "";
    QTest::newRow("negative") << -1 << 2 << "null" << "";
}

void TestReaderPage::offsetsOfAFixture()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, startPoint);
    QVERIFY(openFixture());
    const int index = fixtureIndex("offsets.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QString script = QStringLiteral(
        "(function(){var r=Paperloom.RangeOffsetUtils.createRangeByOffsets(%1,%2);if(!r)return ['null',''];"
        "var n=r.startContainer;var o=Paperloom.RangeOffsetUtils.findOffsetsByRange(r);"
        "return [r.toString(), n.nodeName+':'+(n.data||'-')+':'+r.startOffset, o.startOffset, o.endOffset];})()")
                               .arg(start)
                               .arg(end);
    const QVariantList answer = chapter(index, script).toList();
    QVERIFY(!answer.isEmpty());
    QCOMPARE(answer.at(0).toString(), text);
    if (text == "null")
        return;
    QCOMPARE(answer.at(1).toString(), startPoint);
    // And back: the range's offsets are the ones asked for.
    QCOMPARE(answer.at(2).toInt(), start);
    QCOMPARE(answer.at(3).toInt(), end);
}

void TestReaderPage::corpusChapters_data()
{
    if (!corpusRun())
        QSKIP("every chapter of every sample book: run as tst_readerpage_corpus");
    addCorpusRows();
}

// Every chapter of the book laid out once, and read back two ways: its
// sentences at the book data's offsets, and random ranges written as CFIs.
void TestReaderPage::corpusChapters()
{
    QFETCH(QString, book);
    QVERIFY(openCorpus(book));
    QRandomGenerator random(4242);
    const int chapters = m_host->model()->chaptersCount();
    int sentences = 0;
    int ranges = 0;
    for (int index = 0; index < chapters; ++index) {
        QVERIFY2(m_host->loadChapter(index), qPrintable(QStringLiteral("chapter %1").arg(index)));
        sentences += checkSentenceOffsets(index);
        if (QTest::currentTestFailed())
            return;
        ranges += checkCfiRoundTrips(index, random);
        if (QTest::currentTestFailed())
            return;
        m_host->removeChapter(index);
    }
    qInfo() << book << ":" << sentences << "sentences and" << ranges << "ranges in" << chapters << "chapters";
    QCOMPARE(m_host->bridge()->count("error"), 0);
}

// Every sentence the book data gives, at its offsets, reads back from the
// laid-out chapter as the same text (white space compared as spaces: the
// book data reads line breaks as spaces and pads between paragraphs).
// Answers how many were checked.
int TestReaderPage::checkSentenceOffsets(int index)
{
    const QString path = m_host->model()->chapterPathForSpineIndex(index);
    [&] { QVERIFY(m_nodes.contains(path)); }();
    if (QTest::currentTestFailed())
        return 0;
    const ParagraphData data = m_nodes.value(path).paragraphData;
    const QString plain = data.plainText();
    const QList<int> starts = data.sentenceOffsets();
    QVariantList pairs;
    for (int i = 0; i < starts.size(); ++i) {
        const int s = starts.at(i);
        const int e = i + 1 < starts.size() ? starts.at(i + 1) : int(plain.size());
        pairs.append(QVariant(QVariantList{s, e}));
    }
    // In slices, so that no one script runs long on a busy machine.
    QVariantList texts;
    for (int from = 0; from < pairs.size(); from += 200) {
        texts += m_host->runInChapter(index, QStringLiteral(
            "(function(){return %1.map(function(p){var r=Paperloom.RangeOffsetUtils.createRangeByOffsets(p[0],p[1]);"
            "return r?r.toString().replace(/\\s/g,' '):null;})})()").arg(jsonText(pairs.mid(from, 200))), 120000)
                     .toList();
    }
    int checked = 0;
    [&] {
        QCOMPARE(texts.size(), pairs.size());
        for (int i = 0; i < pairs.size(); ++i) {
            const int s = pairs.at(i).toList().at(0).toInt();
            const int e = pairs.at(i).toList().at(1).toInt();
            QString expected = plain.mid(s, e - s);
            for (QChar &c : expected)
                if (c.isSpace())
                    c = QLatin1Char(' ');
            QVERIFY2(!texts.at(i).isNull(), qPrintable(QStringLiteral("chapter %1, %2-%3").arg(index).arg(s).arg(e)));
            QCOMPARE(texts.at(i).toString(), expected);
            ++checked;
        }
        // The offsets of the body's whole text end where the page's text ends.
        QVERIFY(chapter(index, "document.body.textContent.length").toInt() >= plain.size());
    }();
    return checked;
}

// Random ranges of the chapter: written as CFIs that match the grammar, read
// back, and resolved to the same offsets. Answers how many were checked.
int TestReaderPage::checkCfiRoundTrips(int index, QRandomGenerator &random)
{
    chapter(index, QStringLiteral("Paperloom.CFI.setCFIBasePath(%1)")
                       .arg(jsonText(m_host->model()->cfiPathForChapterIndex(index))));
    const int length = chapter(index, "document.body.textContent.length").toInt();
    if (length == 0)
        return 0;
    QVariantList pairs;
    for (int i = 0; i < 20; ++i) {
        const int a = random.bounded(length + 1);
        const int b = random.bounded(length + 1);
        pairs.append(QVariant(QVariantList{std::min(a, b), i % 4 == 0 ? std::min(a, b) : std::max(a, b)}));
    }
    const QVariantList answers = chapter(index, QStringLiteral(
        "(function(){return %1.map(function(p){var c='';try{"
        "var r=Paperloom.RangeOffsetUtils.createRangeByOffsets(p[0],p[1]);"
        "c=Paperloom.CFI.getCFI(r).toString();var back=Paperloom.CFI.getCFI(c).toRange();"
        "var o=Paperloom.RangeOffsetUtils.findOffsetsByRange(back);return [c,o.startOffset,o.endOffset];"
        "}catch(e){return [c+' '+e.message,-1,-1];}})})()")
                                              .arg(jsonText(pairs)))
                                     .toList();
    int checked = 0;
    [&] {
        QCOMPARE(answers.size(), pairs.size());
        const QString base = "epubcfi(" + m_host->model()->cfiPathForChapterIndex(index).section('[', 0, 0);
        for (int i = 0; i < pairs.size(); ++i) {
            const QVariantList answer = answers.at(i).toList();
            const QVariantList pair = pairs.at(i).toList();
            QVERIFY2(matchesCfiGrammar(answer.at(0).toString()), qPrintable(answer.at(0).toString()));
            QVERIFY(answer.at(0).toString().startsWith(base));
            QVERIFY2(answer.at(1).toInt() == pair.at(0).toInt() && answer.at(2).toInt() == pair.at(1).toInt(),
                     qPrintable(QStringLiteral("%1-%2 came back as %3-%4 from %5")
                                    .arg(pair.at(0).toInt()).arg(pair.at(1).toInt())
                                    .arg(answer.at(1).toInt()).arg(answer.at(2).toInt()).arg(answer.at(0).toString())));
            ++checked;
        }
    }();
    return checked;
}

void TestReaderPage::cfiGrammar_data()
{
    QTest::addColumn<QString>("cfi");
    // What the parser makes of it: "start|end" offsets of the range it
    // resolves to in the ids chapter, or "refused".
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("parsed");
    // ids chapter: body is /4; its paragraphs /2 ... /10.
    QTest::newRow("offset in text") << "epubcfi(/6/4[c2]!/4/10[mixed]/1:2)" << "75|75" << "";
    QTest::newRow("id percent-encoded") << "epubcfi(/6/4[c2]!/4/2[a%20b]/1:0)" << "0|0" << "a b";
    QTest::newRow("id with circumflex escapes") << "epubcfi(/6/4[c2]!/4/8[x^^y^[z^]]/1:1)" << "55|55" << "x^y[z]";
    QTest::newRow("side bias parameter split off") << "epubcfi(/6/4[c2]!/4/2[a%20b;s=b]/1:3)" << "3|3" << "a b";
    QTest::newRow("parameter on the offset's assertion") << "epubcfi(/6/4[c2]!/4/2[a%20b]/1:3[;s=a])" << "3|3" << "a b";
    QTest::newRow("text-location assertion ignored") << "epubcfi(/6/4[c2]!/4/2/1:5[Space,%20in])" << "5|5" << "";
    QTest::newRow("text-location assertion with escaped comma") << "epubcfi(/6/4[c2]!/4/2/1:5[a^,b,c])" << "5|5"
                                                                 << "";
    QTest::newRow("temporal offset after a character offset") << "epubcfi(/6/4[c2]!/4/2/1:5~3.5)" << "refused" << "";
    QTest::newRow("temporal on an element") << "epubcfi(/6/4[c2]!/4/2~3.5)" << "0|0" << "";
    QTest::newRow("spatial point ignored") << "epubcfi(/6/4[c2]!/4/2@20:30)" << "0|0" << "";
    QTest::newRow("range") << "epubcfi(/6/4[c2]!/4/10[mixed],/1:0,/5:2)" << "73|93" << "";
    QTest::newRow("range with text assertions") << "epubcfi(/6/4[c2]!/4/10[mixed],/1:0[,One],/5:2[fo,ur])"
                                                << "73|93" << "";
    QTest::newRow("text step counts text nodes") << "epubcfi(/6/4[c2]!/4/10/3:1)" << "81|81" << "";
    QTest::newRow("text step found below an element without that text") << "epubcfi(/6/4[c2]!/4/3:1)" << "81|81" << "";
    QTest::newRow("id of another element names nothing") << "epubcfi(/6/4[c2]!/4/2[mixed]/1:0)" << "none" << "";
    QTest::newRow("no wrapper") << "/6/4[c2]!/4/2/1:0" << "refused" << "";
    QTest::newRow("base of one step") << "epubcfi(/6!/4/2/1:0)" << "refused" << "";
    QTest::newRow("step without a number") << "epubcfi(/6/4[c2]!/4/x/1:0)" << "refused" << "";
    QTest::newRow("leading zero") << "epubcfi(/6/4[c2]!/4/02/1:0)" << "refused" << "";
    QTest::newRow("unescaped bracket in an id") << "epubcfi(/6/4[c2]!/4/2[a[b]/1:0)" << "refused" << "";
    QTest::newRow("bad percent escape") << "epubcfi(/6/4[c2]!/4/2[a%zz]/1:0)" << "refused" << "";
    QTest::newRow("text after the end") << "epubcfi(/6/4[c2]!/4/2/1:0 )" << "refused" << "";
    QTest::newRow("dangling circumflex") << "epubcfi(/6/4[c2]!/4/2[a^]/1:0)" << "refused" << "";
    QTest::newRow("range of two parts") << "epubcfi(/6/4[c2]!/4/2,/1:0)" << "refused" << "";
    QTest::newRow("no indirection") << "epubcfi(/6/4/4/2/1:0)" << "refused" << "";
    QTest::newRow("offset without digits") << "epubcfi(/6/4[c2]!/4/2/1:)" << "refused" << "";
}

void TestReaderPage::cfiGrammar()
{
    QFETCH(QString, cfi);
    QFETCH(QString, expected);
    QFETCH(QString, parsed);
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QVariantList answer = chapter(index, QStringLiteral(
        "(function(){var c;try{c=new Paperloom.FuturePress.CFI.EpubCFI(%1);}catch(e){return ['refused',e.message];}"
        "var r=c.toRange(document);if(!r)return ['none'];var o=Paperloom.RangeOffsetUtils.findOffsetsByRange(r);"
        "var ids=c.path.steps.concat(c.start?c.start.steps:[]).map(function(s){return s.id}).filter(function(i){return i});"
        "return [o.startOffset+'|'+o.endOffset, ids.length?ids[ids.length-1]:''];})()").arg(jsonText(cfi))).toList();
    QVERIFY(!answer.isEmpty());
    QCOMPARE(answer.at(0).toString(), expected);
    if (expected != "refused" && expected != "none" && !parsed.isEmpty())
        QCOMPARE(answer.at(1).toString(), parsed);
}

// Through the program's interface, text outside the grammar is reported
// with the CFI error code and the call gives no result.
void TestReaderPage::cfiRefusedTextIsReported()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    chapter(index, "Paperloom.CFI.setCFIBasePath('/6/4[c2]!')");
    const QStringList bad{"/4/2", "epubcfi(/6/4!/4/x)", "epubcfi(/6/4!/4/2[a'b)"};
    for (const QString &cfi : bad) {
        const int before = m_host->bridge()->count("error");
        const QVariant answer = chapter(index, QStringLiteral("Paperloom.CFI.getPositionForCFI(%1)").arg(jsonText(cfi)));
        QVERIFY(!answer.isValid() || answer.isNull());
        QTRY_COMPARE(m_host->bridge()->count("error"), before + 1);
        const QVariantMap report = m_host->bridge()->callsOf("error").last().argument.toMap();
        QCOMPARE(report.value("code").toInt(), 101);
        QCOMPARE(report.value("userInfo").toMap().value("PLMInvalidCFI").toString(), cfi);
        QCOMPARE(report.value("userInfo").toMap().value("PLMCFIBasePath").toString(), QString("/6/4[c2]!"));
        QVERIFY(report.value("url").toString().endsWith("ids.xhtml"));
        QVERIFY(!report.value("stack").toString().isEmpty());
    }
    // An empty CFI gives a null offset without a report.
    const int before = m_host->bridge()->count("error");
    QVERIFY(chapter(index, "Paperloom.CFI.getOffsetForCFI('') === null").toBool());
    QTest::qWait(100);
    QCOMPARE(m_host->bridge()->count("error"), before);
}

void TestReaderPage::cfiIds_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("written");
    QTest::newRow("space") << "a b" << "a%20b";
    QTest::newRow("apostrophe") << "it's" << "it%27s";
    QTest::newRow("quotes") << "say\"hi\"" << "say%22hi%22";
    QTest::newRow("brackets and circumflex") << "x^y[z]" << "x%5Ey%5Bz%5D";
}

// An element's id is written percent-encoded and read back; an apostrophe
// or a quote resolves like any other character.
void TestReaderPage::cfiIds()
{
    QFETCH(QString, id);
    QFETCH(QString, written);
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    chapter(index, "Paperloom.CFI.setCFIBasePath('/6/4[c2]!')");
    const QString cfi = chapter(index, QStringLiteral("Paperloom.CFI.getCFI(document.getElementById(%1)).toString()")
                                           .arg(jsonText(id)))
                            .toString();
    QVERIFY2(cfi.contains("[" + written + "]"), qPrintable(cfi));
    QVERIFY2(matchesCfiGrammar(cfi), qPrintable(cfi));
    const QString resolved = chapter(index, QStringLiteral(
        "(function(){var r=Paperloom.CFI.getCFI(%1).toRange();var n=r.startContainer;"
        "if(n.nodeType!==1)n=n.parentNode;return n.id;})()").arg(jsonText(cfi))).toString();
    QCOMPARE(resolved, id);
    // A text offset in the same paragraph, made and read back.
    const QVariantList back = chapter(index, QStringLiteral(
        "(function(){var e=document.getElementById(%1);var o=Paperloom.RangeOffsetUtils.getElementOffset(e)+3;"
        "var c=Paperloom.CFI.getCFIForOffset(o);return [c, Paperloom.CFI.getOffsetForCFI(c), o];})()")
                                                  .arg(jsonText(id)))
                                   .toList();
    QCOMPARE(back.size(), 3);
    QVERIFY2(matchesCfiGrammar(back.at(0).toString()), qPrintable(back.at(0).toString()));
    QCOMPARE(back.at(1).toInt(), back.at(2).toInt());
    QCOMPARE(m_host->bridge()->count("error"), 0);
}

void TestReaderPage::cfiWritten_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("cfi");
    QTest::newRow("collapsed at the start of a text")
        << "var r=document.createRange();r.setStart(document.getElementById('mixed').firstChild,0);r"
        << "epubcfi(/6/4[c2]!/4/10[mixed]/1)";
    QTest::newRow("collapsed inside a text")
        << "var r=document.createRange();r.setStart(document.getElementById('mixed').firstChild,2);r"
        << "epubcfi(/6/4[c2]!/4/10[mixed]/1:2)";
    QTest::newRow("collapsed in an element with text first")
        << "var r=document.createRange();r.setStart(document.getElementById('mixed'),3);r"
        << "epubcfi(/6/4[c2]!/4/10[mixed]/1:3)";
    QTest::newRow("text after an inline element")
        << "var r=document.createRange();r.setStart(document.getElementById('mixed').childNodes[2],1);r"
        << "epubcfi(/6/4[c2]!/4/10[mixed]/3:1)";
    QTest::newRow("range within one text")
        << "var r=document.createRange();var t=document.getElementById('a b').firstChild;r.setStart(t,2);r.setEnd(t,6);r"
        << "epubcfi(/6/4[c2]!/4/2[a%20b],/1:2,/1:6)";
    QTest::newRow("range across paragraphs")
        << "var r=document.createRange();r.setStart(document.getElementById('a b').firstChild,1);"
           "r.setEnd(document.getElementById('mixed').childNodes[1].firstChild,2);r"
        << "epubcfi(/6/4[c2]!/4,/2[a%20b]/1:1,/10[mixed]/2/1:2)";
    QTest::newRow("node") << "document.getElementById('mixed').childNodes[3]"
                          << "epubcfi(/6/4[c2]!/4/10[mixed]/4)";
}

void TestReaderPage::cfiWritten()
{
    QFETCH(QString, script);
    QFETCH(QString, cfi);
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    chapter(index, "Paperloom.CFI.setCFIBasePath('/6/4[c2]!')");
    const QString written =
        chapter(index, QStringLiteral("Paperloom.CFI.getCFI(eval(%1)).toString()").arg(jsonText(script))).toString();
    QCOMPARE(written, cfi);
    QVERIFY(matchesCfiGrammar(written));
}

// The navigation of the sample book names places by CFIs, two of them with
// the text before and after the place: each resolves, and where the text is
// given, to that text.
void TestReaderPage::navigationCfisResolve()
{
    QVERIFY(openCorpus("georgia-cfi.epub"));
    const int index = m_host->model()->spineIndexForChapterPath("EPUB/georgia.xhtml");
    QVERIFY(index >= 0);
    QVERIFY(m_host->loadChapter(index));
    const QStringList cfis{
        "epubcfi(/6/4[ct]!/4/2[d10e42]/12[d10e85]/6[d10e93]/1:1552[Bryan,%20and])",
        "epubcfi(/6/4[ct]!/4/2[d10e42]/18[d10e150]/4[d10e155]/1:35)",
        "epubcfi(/6/4[ct]!/4/2[d10e42]/24[d10e209]/4[d10e214]/3:2180[for,%20taxation])",
        "epubcfi(/6/4[ct]!/4/2[d10e42]/26[d10e271]/4[d10e276]/3:1054)",
        "epubcfi(/6/4[ct]!/4/2[d10e42]/30[d10e304]/14[d10e345]/1:505)",
        "epubcfi(/6/4[ct]!/4/2[d10e42]/30[d10e304]/22[d10e386]/1:2032)",
        "epubcfi(/6/4[ct]!/4/2[d10e42]/30[d10e304]/34/2[d10e432]/1:0)"};
    static const QRegularExpression assertion(QStringLiteral(":\\d+\\[([^,\\]]*),([^\\]]*)\\]\\)$"));
    for (const QString &cfi : cfis) {
        const QVariantList answer = chapter(index, QStringLiteral(
            "(function(){var r=Paperloom.CFI.getCFI(%1).toRange();if(!r)return null;var n=r.startContainer;"
            "return [n.nodeType, n.data.substring(0,r.startOffset), n.data.substring(r.startOffset),"
            "Paperloom.CFI.getPositionForCFI(%1), Paperloom.CFI.getOffsetForCFI(%1)];})()").arg(jsonText(cfi)))
                                        .toList();
        QVERIFY2(answer.size() == 5, qPrintable(cfi));
        QCOMPARE(answer.at(0).toInt(), 3);
        const auto match = assertion.match(cfi);
        if (match.hasMatch()) {
            QVERIFY2(answer.at(1).toString().endsWith(QUrl::fromPercentEncoding(match.captured(1).toUtf8())),
                     qPrintable(answer.at(1).toString().right(40)));
            QVERIFY2(answer.at(2).toString().startsWith(QUrl::fromPercentEncoding(match.captured(2).toUtf8())),
                     qPrintable(answer.at(2).toString().left(40)));
        }
        QVERIFY(answer.at(3).toDouble() >= 0);
        QVERIFY(answer.at(4).toInt() > 0);
    }
    QCOMPARE(m_host->bridge()->count("error"), 0);
}


int TestReaderPage::longestChapter()
{
    QDeadlineTimer deadline(20000);
    while (m_host->model()->characterCountsPerChapter().isEmpty() && !deadline.hasExpired())
        QTest::qWait(20);
    const QList<quint64> counts = m_host->model()->characterCountsPerChapter();
    int index = -1;
    quint64 longest = 0;
    for (int i = 0; i < counts.size(); ++i) {
        if (counts.at(i) > longest) {
            longest = counts.at(i);
            index = i;
        }
    }
    return index;
}

bool TestReaderPage::grabAndSave(const QString &name, QImage *image)
{
    // Two frames painted since the last change.
    QTest::qWait(300);
    *image = m_host->view()->grab().toImage();
    const QString dir = QDir::currentPath() + QStringLiteral("/readerpage-grabs");
    QDir().mkpath(dir);
    image->save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
    return !image->isNull();
}

namespace {

// Share of pixels in a rectangle of the image that are dark (text, pictures).
double inkShare(const QImage &image, const QRect &rect)
{
    int dark = 0;
    int total = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2) {
            ++total;
            if (qGray(image.pixel(x, y)) < 160)
                ++dark;
        }
    return total ? double(dark) / total : 0;
}

} // namespace

void TestReaderPage::highlightsAndSearchMark()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    chapter(index, "Paperloom.CFI.setCFIBasePath('/6/4[c2]!')");
    const auto rects = [&](const QString &selector) {
        return chapter(index, QStringLiteral("document.querySelectorAll(%1).length").arg(jsonText(selector))).toInt();
    };
    // One line of one text node; one line over three text nodes.
    chapter(index, "Paperloom.Highlights.setHighlights([{id: 5, range: {startOffset: 0, endOffset: 16}, style: "
                   "{backgroundColor: '#fed000'}}, {id: 6, range: {startOffset: 73, endOffset: 87}, style: {}}])");
    QCOMPARE(rects(".plm-highlight-rect.plm-highlight"), 4);
    QCOMPARE(chapter(index, "document.body.lastElementChild.className").toString(), QString("plm-highlights-layer"));
    QCOMPARE(chapter(index, "getComputedStyle(document.querySelector('.plm-highlight-rect')).backgroundColor").toString(),
             QString("rgb(254, 208, 0)"));
    QCOMPARE(chapter(index, "getComputedStyle(document.querySelector('.plm-highlight-rect')).opacity").toString(),
             QString("0.5"));
    // Drawn over the text it covers.
    QVERIFY(chapter(index, "(function(){var r=document.querySelector('.plm-highlight-rect').getBoundingClientRect();"
                           "var t=document.getElementById('a b').getBoundingClientRect();"
                           "return Math.abs(r.top-t.top)<3 && Math.abs(r.left-t.left)<3})()").toBool());
    // The same id again replaces its entry; the selection is cleared.
    const int cleared = m_host->bridge()->count("didClearSelection");
    chapter(index, "Paperloom.Highlights.addHighlight(5, {startOffset: 16, endOffset: 20}, {})");
    chapter(index, "Paperloom.Highlights.addHighlight(5, {startOffset: 16, endOffset: 21}, {})");
    QCOMPARE(rects(".plm-highlight-rect.plm-highlight"), 4);
    QTRY_COMPARE(m_host->bridge()->count("didClearSelection"), cleared + 2);
    // Read aloud with -1 and -1: nothing drawn, still a cleared selection.
    chapter(index, "Paperloom.Audio.highlightSpeechPosition({startOffset: 37, endOffset: 43}, {backgroundColor: 'red'})");
    QCOMPARE(rects(".tts-highlight"), 1);
    chapter(index, "Paperloom.Audio.highlightSpeechPosition({startOffset: -1, endOffset: -1}, {})");
    QCOMPARE(rects(".tts-highlight"), 0);
    QTRY_COMPARE(m_host->bridge()->count("didClearSelection"), cleared + 4);
    // Equal offsets with a CFI: drawn by the CFI; without one: not drawn.
    chapter(index, "Paperloom.Highlights.addHighlight(7, {startOffset: 3, endOffset: 3, "
                   "cfi: 'epubcfi(/6/4[c2]!/4/10[mixed]/1:2)'}, {})");
    chapter(index, "Paperloom.Highlights.addHighlight(8, {startOffset: 3, endOffset: 3}, {})");
    QCOMPARE(rects(".plm-highlight-rect.plm-highlight"), 5);
    // A click on a highlight tells its numeric id.
    chapter(index, "document.querySelectorAll('.plm-highlight-rect')[0].click()");
    QTRY_COMPARE(m_host->bridge()->count("didSelectHighlight"), 1);
    const QVariantMap clicked = m_host->bridge()->callsOf("didSelectHighlight").first().argument.toMap();
    QCOMPARE(clicked.value("id").toInt(), 6);
    QCOMPARE(clicked.value("frameName").toString(), ReaderPageHost::frameName(index));
    // The search mark, apart from the highlights.
    chapter(index, "Paperloom.Search.setTerms([{startOffset: 54, endOffset: 62}])");
    QCOMPARE(rects(".plm-search-term"), 1);
    QCOMPARE(chapter(index, "getComputedStyle(document.querySelector('.plm-search-term')).pointerEvents").toString(),
             QString("none"));
    chapter(index, "Paperloom.Highlights.setHighlights([])");
    QCOMPARE(rects(".plm-highlight-rect.plm-highlight"), 0);
    QCOMPARE(rects(".plm-search-term"), 1);
    chapter(index, "Paperloom.Search.setTerms([])");
    QCOMPARE(rects(".plm-highlight-rect"), 0);
    // Offsets that make no range are reported without a code.
    chapter(index, "Paperloom.Highlights.addHighlight(9, {startOffset: 5, endOffset: 100000}, {})");
    QTRY_VERIFY(m_host->bridge()->count("error") >= 1);
    const QVariantMap report = m_host->bridge()->callsOf("error").last().argument.toMap();
    QCOMPARE(report.value("message").toString(), QString("Invalid range 5-100000"));
    QVERIFY(!report.contains("code"));
}

void TestReaderPage::selectionMessages()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QString select = QStringLiteral(
        "(function(){var t=document.getElementById('mixed').firstChild;var r=document.createRange();r.setStart(t,1);"
        "r.setEnd(t,4);var s=getSelection();s.removeAllRanges();s.addRange(r);})()");
    const QString release = QStringLiteral("document.dispatchEvent(new PointerEvent('pointerup', {bubbles: true}))");
    chapter(index, select);
    QTRY_VERIFY(chapter(index, "document.documentElement.classList.contains('plm-has-text-selection')").toBool());
    QVERIFY(chapter(index, "Paperloom.Highlights.hasSelection()").toBool());
    chapter(index, release);
    QTRY_COMPARE(m_host->bridge()->count("didFinishSelectText"), 1);
    const QVariantMap message = m_host->bridge()->callsOf("didFinishSelectText").first().argument.toMap();
    // Its start cut "One": the release widens it to the whole word.
    QCOMPARE(message.value("endOffset").toInt() - message.value("startOffset").toInt(), 4);
    QCOMPARE(message.value("startOffset").toInt(), 73);
    QCOMPARE(message.value("text").toString(), QString("One "));
    QCOMPARE(message.value("html").toString(), QString("One "));
    QCOMPARE(message.value("frameName").toString(), ReaderPageHost::frameName(index));
    QVERIFY(message.value("width").toDouble() > 0);
    // Nothing selected: the release says so.
    chapter(index, "getSelection().removeAllRanges()");
    QTRY_VERIFY(!chapter(index, "Paperloom.Highlights.hasSelection()").toBool());
    chapter(index, release);
    QTRY_COMPARE(m_host->bridge()->count("didFinishSelectText"), 2);
    QVERIFY(m_host->bridge()->callsOf("didFinishSelectText").last().argument.isNull());
    // Refused selection: emptied, and no message.
    chapter(index, "Paperloom.Common.setProperty('--PLM__textSelectionMode', 'paperloom-text-selection-disabled')");
    chapter(index, select);
    QTRY_COMPARE(chapter(index, "getSelection().toString()").toString(), QString());
    chapter(index, select + ";" + release);
    QTest::qWait(200);
    QCOMPARE(m_host->bridge()->count("didFinishSelectText"), 2);
    QCOMPARE(chapter(index, "getSelection().toString()").toString(), QString());
}

void TestReaderPage::widenToWords_data()
{
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    QTest::newRow("caret in a word") << "w1" << "ell" << 0 << "hello";
    QTest::newRow("part of a word") << "w1" << "wor" << 3 << "world";
    QTest::newRow("brackets") << "w2" << "ell" << 3 << "(hello)";
    QTest::newRow("sentence after a full stop") << "w3" << "ello ther" << 9 << "Hello there.";
    QTest::newRow("brackets before a full stop") << "w4" << "ello" << 4 << "(hello)";
}

void TestReaderPage::widenToWords()
{
    QFETCH(QString, element);
    QFETCH(QString, selected);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QVERIFY(openFixture());
    const int index = fixtureIndex("words.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QString widened = chapter(index, QStringLiteral(
        "(function(){var e=document.getElementById(%1);var s=Paperloom.RangeOffsetUtils.getElementOffset(e)"
        "+e.textContent.indexOf(%2);var o=Paperloom.RangeOffsetUtils.expandToBalancedOffsets({startOffset:s,"
        "endOffset:s+%3});return Paperloom.RangeOffsetUtils.createRangeByOffsets(o.startOffset,o.endOffset)"
        ".toString();})()").arg(jsonText(element), jsonText(selected)).arg(length)).toString();
    QCOMPARE(widened, expected);
}

// Where a dragged selection's ends go when it is snapped to whole words: the
// text, the selection as [start, end) into it, and the snapped selection.
void TestReaderPage::selectionEndsOnWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("expected");
    const QString kind = QStringLiteral("He was charitable and kind.");
    QTest::newRow("end in a word") << kind << 7 << 16 << "charitable";
    QTest::newRow("start in a word") << kind << 9 << 17 << "charitable";
    QTest::newRow("both in words") << kind << 4 << 12 << "was charitable";
    QTest::newRow("on the edges") << kind << 7 << 17 << "charitable";
    QTest::newRow("spaces at both ends") << kind << 6 << 18 << " charitable ";
    QTest::newRow("at the text's ends") << kind << 0 << kind.size() << kind;
    QTest::newRow("one letter") << kind << 3 << 4 << "was";
    QTest::newRow("before the full stop") << kind << 22 << 25 << "kind";
    QTest::newRow("apostrophe inside") << QStringLiteral("I don't know") << 2 << 4 << "don't";
    QTest::newRow("right single quote inside") << QStringLiteral("l\u2019homme seul") << 0 << 1 << "l\u2019homme";
    QTest::newRow("closing quote is not the word's")
        << QStringLiteral("'hello' she said") << 1 << 4 << "hello";
    QTest::newRow("digits") << QStringLiteral("in 1984 we") << 3 << 5 << "1984";
    QTest::newRow("accented letter") << QStringLiteral("un caf\u00e9 noir") << 3 << 5 << "caf\u00e9";
    QTest::newRow("combining mark") << QStringLiteral("un cafe\u0301 noir") << 3 << 7 << "cafe\u0301";
    QTest::newRow("hyphen ends a word") << QStringLiteral("a well-known man") << 2 << 4 << "well";
    QTest::newRow("no letters") << QStringLiteral("a -- b") << 2 << 3 << "-";
}

void TestReaderPage::selectionEndsOnWords()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, expected);
    QVERIFY(openFixture());
    const int index = fixtureIndex("words.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QString snapped = chapter(index, QStringLiteral(
        "(function(){var t=%1;var u=Paperloom.RangeOffsetUtils;"
        "return t.substring(u.wordStartAt(t,%2),u.wordEndAt(t,%3));})()")
                                               .arg(jsonText(text)).arg(start).arg(end)).toString();
    QCOMPARE(snapped, expected);
}

// A selection dragged with the mouse from inside one word to inside another
// holds both words whole: in the page, and in what the page reports (what
// the note dialog and the highlights are made from). Either way round.
void TestReaderPage::dragEndingMidWord_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("forwards") << false;
    QTest::newRow("backwards") << true;
}

void TestReaderPage::dragEndingMidWord()
{
    QFETCH(bool, backwards);
    QVERIFY(openFixture());
    const int index = fixtureIndex("words.xhtml");
    QVERIFY(m_host->loadChapter(index));
    // The paragraph in sight first: measuring must not scroll.
    chapter(index, "document.getElementById('w5').scrollIntoView()");
    QTest::qWait(100);
    // The middle of a character of the paragraph, in the view's coordinates.
    const auto pointAt = [&](int at) {
        const QVariantMap frame = m_host->run(QStringLiteral(
            "(function(){var r=document.querySelector('iframe[name=\"%1\"]').getBoundingClientRect();"
            "return {x:r.left,y:r.top};})()").arg(ReaderPageHost::frameName(index))).toMap();
        const QVariantMap box = chapter(index, QStringLiteral(
            "(function(){var e=document.getElementById('w5');var r=document.createRange();"
            "r.setStart(e.firstChild,%1);r.setEnd(e.firstChild,%2);var b=r.getBoundingClientRect();"
            "return {x:(b.left+b.right)/2,y:(b.top+b.bottom)/2};})()").arg(at).arg(at + 1)).toMap();
        return QPoint(qRound(frame.value("x").toDouble() + box.value("x").toDouble()),
                      qRound(frame.value("y").toDouble() + box.value("y").toDouble()));
    };
    // "He was charitable and kind.": inside "was" (its "a") to inside
    // "charitable" (its "b").
    QPoint from = pointAt(4);
    QPoint to = pointAt(14);
    if (backwards)
        std::swap(from, to);
    QWidget *input = m_host->view()->focusProxy();
    QVERIFY(input);
    const int before = m_host->bridge()->count("didFinishSelectText");
    QTest::mousePress(input, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 8; ++step) {
        QTest::mouseMove(input, from + (to - from) * step / 8);
        QTest::qWait(20);
    }
    QTest::mouseRelease(input, Qt::LeftButton, {}, to);
    QTRY_COMPARE(m_host->bridge()->count("didFinishSelectText"), before + 1);
    const QVariantMap message = m_host->bridge()->callsOf("didFinishSelectText").last().argument.toMap();
    QCOMPARE(message.value("text").toString(), QString("was charitable"));
    QCOMPARE(message.value("endOffset").toInt() - message.value("startOffset").toInt(), 14);
    QCOMPARE(chapter(index, "getSelection().toString()").toString(), QString("was charitable"));
    chapter(index, "getSelection().removeAllRanges()");
}

void TestReaderPage::fragmentOffsetsOfAFixture()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("media.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QVariantMap offsets =
        chapter(index, "Paperloom.MediaOverlay.fragmentOffsets(['a', 'b', 'c', 'bodyid', 'hidden'])").toMap();
    QCOMPARE(offsets.value("a").toInt(), 0);
    QCOMPARE(offsets.value("b").toInt(), 3);
    QVERIFY(!offsets.contains("c"));
    QCOMPARE(offsets.value("bodyid").toInt(), 0);
    QCOMPARE(offsets.value("hidden").toInt(), 4);
    chapter(index, "Paperloom.MediaOverlay.highlightActiveAudio('a')");
    chapter(index, "Paperloom.MediaOverlay.highlightActiveAudio('b')");
    QCOMPARE(chapter(index, "Array.prototype.map.call(document.getElementsByClassName('-epub-media-overlay-active'),"
                            "function(e){return e.id}).join()").toString(),
             QString("b"));
    chapter(index, "Paperloom.MediaOverlay.highlightActiveAudio('nothing')");
    QCOMPARE(chapter(index, "document.getElementsByClassName('-epub-media-overlay-active').length").toInt(), 0);
}

// The narrated element is marked by the book's own class where the package
// names one (and by the reader's mark beside it), and the root carries the
// book's playback class while narration plays; the reader's mark shows where
// the book has no class of its own.
void TestReaderPage::narrationMarksOfTheBook()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("media.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const auto marked = [this, index](const QString &cls) {
        return chapter(index, QStringLiteral("Array.prototype.map.call(document.getElementsByClassName(%1),"
                                             "function(e){return e.id}).join()").arg(jsonText(cls))).toString();
    };
    const QString background = "getComputedStyle(document.getElementById('a')).backgroundColor";
    const QString paper = chapter(index, "getComputedStyle(document.getElementById('b')).backgroundColor").toString();
    // The reader's own mark, seen without any class of the book's.
    chapter(index, "Paperloom.MediaOverlay.highlightActiveAudio('a')");
    QCOMPARE(marked("plm-media-overlay-active"), QString("a"));
    QCOMPARE(marked("-epub-media-overlay-active"), QString("a"));
    QVERIFY2(chapter(index, background).toString() != paper, qPrintable(chapter(index, background).toString()));
    // The book's class: what is marked takes it at once, the reader's colour
    // gives way to the book's styles.
    chapter(index, "Paperloom.MediaOverlay.setMediaActiveClass('now-read')");
    QCOMPARE(marked("now-read"), QString("a"));
    QCOMPARE(marked("-epub-media-overlay-active"), QString());
    QCOMPARE(chapter(index, background).toString(), paper);
    chapter(index, "Paperloom.MediaOverlay.highlightActiveAudio('b')");
    QCOMPARE(marked("now-read"), QString("b"));
    chapter(index, "Paperloom.MediaOverlay.unhighlightActiveAudio()");
    QCOMPARE(marked("now-read"), QString());
    QCOMPARE(marked("plm-media-overlay-active"), QString());
    // The root's class while narration plays, set before or after it starts.
    const QString rootHas = "document.documentElement.classList.contains('reading-aloud')";
    chapter(index, "Paperloom.MediaOverlay.setPlaybackActive(true)");
    chapter(index, "Paperloom.MediaOverlay.setMediaPlaybackActiveClass('reading-aloud')");
    QVERIFY(chapter(index, rootHas).toBool());
    chapter(index, "Paperloom.MediaOverlay.setPlaybackActive(false)");
    QVERIFY(!chapter(index, rootHas).toBool());
    chapter(index, "Paperloom.MediaOverlay.setPlaybackActive(true)");
    QVERIFY(chapter(index, rootHas).toBool());
}

// Every narrated fragment of the sample book with media overlays: its offset
// is where its element's text starts in the chapter.
void TestReaderPage::fragmentOffsetsOfNarratedChapters()
{
    QVERIFY(openCorpus("moby-dick-mo.epub"));
    int checked = 0;
    for (int index = 0; index < m_host->model()->chaptersCount(); ++index) {
        QVERIFY(m_host->loadChapter(index));
        const QString path = m_host->model()->chapterPathForSpineIndex(index);
        QStringList ids;
        for (const SmilChapterEntry &entry : m_nodes.value(path).smilEntries) {
            const QString fragment = entry.fragmentId;
            if (!fragment.isEmpty())
                ids.append(fragment);
        }
        if (ids.isEmpty()) {
            m_host->removeChapter(index);
            continue;
        }
        const QVariantList wrong = chapter(index, QStringLiteral(
            "(function(){var ids=%1;var o=Paperloom.MediaOverlay.fragmentOffsets(ids);var bad=[];"
            "ids.forEach(function(id){var e=document.getElementById(id);if(!e){bad.push('missing '+id);return;}"
            "var t=e.textContent;var r=Paperloom.RangeOffsetUtils.createRangeByOffsets(o[id],o[id]+t.length);"
            "if(o[id]!==Paperloom.RangeOffsetUtils.getElementOffset(e)||!r||r.toString()!==t)bad.push(id);});"
            "return bad;})()").arg(jsonText(ids))).toList();
        QVERIFY2(wrong.isEmpty(), qPrintable(jsonText(wrong)));
        checked += ids.size();
        m_host->removeChapter(index);
    }
    qInfo() << checked << "fragments";
    QVERIFY(checked >= 20);
}

void TestReaderPage::links()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("links.xhtml");
    QVERIFY(m_host->loadChapter(index));
    // A mark on the chapter's document: gone if a click made the frame load
    // a document again.
    chapter(index, "document.documentElement.setAttribute('data-kept', 'yes')");
    const QStringList clicked{"internal", "external", "relative-web", "mail", "phone", "script", "empty", "inside"};
    for (const QString &id : clicked)
        chapter(index, QStringLiteral("document.getElementById(%1).click()").arg(jsonText(id)));
    // A link whose click the book cancels itself is left alone.
    chapter(index, "document.getElementById('internal').addEventListener('click', function(e){e.preventDefault()});"
                   "document.getElementById('internal').click()");
    // Six reports, however long a busy machine takes to bring them, and
    // no seventh a moment after.
    QTRY_COMPARE_WITH_TIMEOUT(m_host->bridge()->count("didClickLink"), 6, 10000);
    QTest::qWait(300);
    const auto calls = m_host->bridge()->callsOf("didClickLink");
    QCOMPARE(calls.size(), 6);
    const QString base = QStringLiteral("paperloom://reader/21/OEBPS/");
    QCOMPARE(calls.at(0).argument.toMap().value("url").toString(), base + "offsets.xhtml#p2");
    QCOMPARE(calls.at(0).argument.toMap().value("external").toBool(), false);
    QCOMPARE(calls.at(1).argument.toMap().value("url").toString(), QString("https://example.org/x"));
    QCOMPARE(calls.at(1).argument.toMap().value("external").toBool(), true);
    QCOMPARE(calls.at(2).argument.toMap().value("external").toBool(), true);
    // Mail and telephone links go to the program too: a sandboxed chapter
    // follows none.
    QCOMPARE(calls.at(3).argument.toMap().value("url").toString(), QString("mailto:a@example.org"));
    QCOMPARE(calls.at(3).argument.toMap().value("external").toBool(), true);
    QCOMPARE(calls.at(4).argument.toMap().value("url").toString(), QString("tel:+1-555-0100"));
    QCOMPARE(calls.at(4).argument.toMap().value("external").toBool(), true);
    QCOMPARE(calls.at(5).argument.toMap().value("url").toString(), base + "links.xhtml#mixed");
    QCOMPARE(calls.at(5).argument.toMap().value("external").toBool(), false);
    // javascript: ran nothing, and the chapter never navigated: not even
    // the empty link, which names the chapter itself, loaded it again.
    QCOMPARE(m_host->bridge()->count("log"), 0);
    QVERIFY(chapter(index, "document.URL").toString().endsWith("links.xhtml"));
    QCOMPARE(chapter(index, "document.documentElement.getAttribute('data-kept')").toString(), QString("yes"));
    const QStringList kinds = chapter(index, "['', ' ', '#a', 'a.xhtml', '//x.org', 'HTTPS://x', 'http://x', "
                                             "'mailto:a', 'tel:1', 'javascript:x', 'data:x', 'c:/x'].map("
                                             "Paperloom.Links.kindOf)")
                                  .toStringList();
    QCOMPARE(kinds, QStringList({"ignore", "ignore", "internal", "internal", "external", "external", "external",
                                 "ignore", "ignore", "ignore", "ignore", "ignore"}));
}

void TestReaderPage::bookStylesSetAsideAndBack()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("styles.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QString look = QStringLiteral(
        "(function(){var p=document.getElementById('s1');var c=getComputedStyle(p);"
        "return [c.marginLeft, c.color, c.fontSize, p.getAttribute('style'), document.getElementById('s2').getAttribute('style'),"
        "document.getElementById('s3').getAttribute('style'), document.getElementById('s4').getAttribute('style'),"
        "Array.prototype.map.call(document.styleSheets,function(s){return s.disabled?'off':'on'}).join()];})()");
    const QVariantList before = chapter(index, look).toList();
    QCOMPARE(before.value(0).toString(), QString("17px"));
    QCOMPARE(before.value(1).toString(), QString("rgb(0, 128, 0)"));
    QCOMPARE(before.value(2).toString(), QString("30px"));
    chapter(index, "Paperloom.Common.setProperty('--PLM__bookStyles', 'paperloom-book-styles-off')");
    chapter(index, "Paperloom.Common.setProperty('--PLM__bookStyles', 'paperloom-book-styles-off')");
    const QVariantList aside = chapter(index, look).toList();
    QCOMPARE(aside.value(0).toString(), QString("0px"));
    QVERIFY(aside.value(1).toString() != "rgb(0, 128, 0)");
    QVERIFY(aside.value(2).toString() != "30px");
    QVERIFY(aside.value(3).isNull());
    // The reader's own elements and drawings keep their styles.
    QCOMPARE(aside.value(4), before.value(4));
    QCOMPARE(aside.value(5), before.value(5));
    QCOMPARE(aside.value(6), before.value(6));
    QVERIFY(chapter(index, "document.querySelectorAll('[data-plm-disabled]').length").toInt() >= 2);
    chapter(index, "Paperloom.Common.removeProperty('--PLM__bookStyles')");
    const QVariantList after = chapter(index, look).toList();
    QCOMPARE(after, before);
    QCOMPARE(chapter(index, "document.querySelectorAll('[data-plm-disabled], [data-plm-style]').length").toInt(), 0);
}

void TestReaderPage::styleMarkers()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const auto computed = [&](const QString &selector, const QString &property) {
        return chapter(index, QStringLiteral("getComputedStyle(document.querySelector(%1))[%2]")
                                  .arg(jsonText(selector), jsonText(property)))
            .toString();
    };
    // Scrolled: no columns, as wide as the screen, as tall as its content.
    QCOMPARE(computed(":root", "columnWidth"), QString("auto"));
    QCOMPARE(computed(":root", "width"), QString("1000px"));
    // Text settings and the held size.
    chapter(index, "Paperloom.Common.getContentSize()");
    chapter(index, "document.body.appendChild(document.createElement('p')).textContent='x';"
                   "Paperloom.Common.setProperty('--PLM__textColor', 'rgb(1, 2, 3)')");
    const int held = chapter(index, "Paperloom.Common.getContentSize().height").toInt();
    chapter(index, "Paperloom.Common.setProperties({'--PLM__lineHeight': '3', '--PLM__fontFamily': '\"Lora\"'})");
    QVERIFY(chapter(index, "Paperloom.Common.getContentSize().height").toInt() > held);
    QCOMPARE(computed("#mixed", "fontFamily"), QString("Lora"));
    QCOMPARE(computed("#mixed", "color"), QString("rgb(1, 2, 3)"));
    QCOMPARE(computed("#mixed", "lineHeight"), computed("body", "lineHeight"));
    // A scheme that takes the book's colours away keeps the highlights'.
    chapter(index, "Paperloom.Highlights.addHighlight(1, {startOffset: 0, endOffset: 5}, {backgroundColor: 'rgb(254, 208, 0)'});"
                   "document.getElementById('mixed').style.backgroundColor='rgb(9, 9, 9)';"
                   "Paperloom.Common.setProperty('--PLM__theme', 'paperloom-theme-sepia')");
    QCOMPARE(computed("#mixed", "backgroundColor"), QString("rgba(0, 0, 0, 0)"));
    QCOMPARE(computed(".plm-highlight-rect", "backgroundColor"), QString("rgb(254, 208, 0)"));
    // Dark paper blends highlights lighter.
    chapter(index, "Paperloom.Common.setProperty('--PLM__backgroundBrightness', 'paperloom-color-brightness-dark')");
    QCOMPARE(computed(".plm-highlight-rect", "mixBlendMode"), QString("screen"));
    // In pages: columns as wide as the screen; vertical writing read right to left.
    chapter(index, "Paperloom.Common.setProperty('--PLM__scrollMode', 'paperloom-scroll-off')");
    QCOMPARE(computed(":root", "columnWidth"), QString("1000px"));
    QVERIFY(!chapter(index, "Paperloom.Common.isVerticalScroll()").toBool());
    chapter(index, "Paperloom.Common.setProperties({'--PLM__writingMode': 'paperloom-writing-mode-vertical-rl',"
                   "'--PLM__paragraphSpacing': '7px'})");
    QCOMPARE(computed(":root", "writingMode"), QString("vertical-rl"));
    QCOMPARE(computed(":root", "transformOrigin").split(' ').first(), QString("1000px"));
    QCOMPARE(computed("#mixed", "marginLeft"), QString("7px"));
    QVERIFY(chapter(index, "Paperloom.Common.isRTL()").toBool());
}

void TestReaderPage::everyShippedFace()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("ids.xhtml");
    QVERIFY(m_host->loadChapter(index));
    const QStringList shipped{"OpenDyslexic", "Open Sans", "PT Sans", "PT Serif", "Source Sans Pro",
                              "Volkhov", "Liberation Mono", "Lora", "Noto Serif", "Noticia Text"};
    const QStringList notShipped{"Audrey", "Bookerly"};
    for (const QString &family : shipped + notShipped + QStringList{"Montserrat", "Nothing Such"}) {
        chapter(index, QStringLiteral("Paperloom.Common.setProperty('--PLM__fontFamily', %1)")
                           .arg(jsonText(QStringLiteral("\"%1\"").arg(family))));
    }
    // Set twice: added once.
    chapter(index, "Paperloom.Common.setProperty('--PLM__fontFamily', '\"Lora\"')");
    const QString states = QStringLiteral(
        "(function(){var m={};document.fonts.forEach(function(f){var k=f.family.replace(/\"/g,'');"
        "(m[k]=m[k]||[]).push(f.status+'/'+f.weight+'/'+f.style);});return m;})()");
    QTRY_VERIFY_WITH_TIMEOUT(!jsonText(chapter(index, states)).contains("loading"), 20000);
    const QVariantMap faces = chapter(index, states).toMap();
    // Families shipped by script have a face per subset, each loaded.
    const QHash<QString, int> subsets{{"Lora", 7}, {"Source Sans Pro", 7}, {"Noticia Text", 3}, {"Volkhov", 1}};
    for (const QString &family : shipped) {
        const QStringList list = faces.value(family).toStringList();
        const int count = subsets.value(family, 1);
        QCOMPARE(list.size(), 4 * count);
        for (int i = 0; i < list.size(); i += count) {
            for (int j = 1; j < count; ++j)
                QCOMPARE(list.at(i + j), list.at(i));
        }
        QStringList distinct = list;
        distinct.removeDuplicates();
        QCOMPARE(distinct, QStringList({"loaded/normal/normal", "loaded/bold/normal", "loaded/normal/italic",
                                        "loaded/bold/italic"}));
    }
    QStringList montserrat;
    for (int weight = 100; weight <= 900; weight += 100) {
        for (int subset = 0; subset < 5; ++subset)
            montserrat << QStringLiteral("loaded/%1/normal").arg(weight);
    }
    QCOMPARE(faces.value("Montserrat").toStringList(), montserrat);
    // A Cyrillic, Greek or Vietnamese chapter keeps the chosen face: a
    // loaded face of the family covers the letter by its own subset.
    const auto covered = [&](const QString &family, int codePoint) {
        const QString script = QStringLiteral(
            "(function(family,cp){var found=false;document.fonts.forEach(function(f){"
            "if(f.family.replace(/\"/g,'')!==family||f.status!=='loaded')return;"
            "f.unicodeRange.split(',').forEach(function(r){var p=r.trim().replace(/^U\\+/i,'').split('-');"
            "var a=parseInt(p[0],16),b=p.length>1?parseInt(p[1],16):a;"
            "if(cp>=a&&cp<=b&&!(a===0&&b===0x10ffff))found=true;});});return found;})(%1,%2)")
                                   .arg(jsonText(family))
                                   .arg(codePoint);
        return chapter(index, script).toBool();
    };
    QVERIFY(covered("Lora", 0x416));            // Ж
    QVERIFY(covered("Source Sans Pro", 0x3b1)); // α
    QVERIFY(covered("Noticia Text", 0x1ea1));   // ạ
    QVERIFY(covered("Montserrat", 0x416));
    QVERIFY(!covered("Volkhov", 0x416));        // Latin only
    for (const QString &family : notShipped) {
        QCOMPARE(faces.value(family).toStringList().size(), 4);
        QVERIFY(faces.value(family).toStringList().first().startsWith("error"));
        bool logged = false;
        for (const auto &call : m_host->bridge()->callsOf("log"))
            logged = logged || call.argument.toString().startsWith("Font " + family + " not loaded:");
        QVERIFY2(logged, qPrintable(family));
    }
    QVERIFY(!faces.contains("Nothing Such"));
    // The root still names a family it has no files for.
    QCOMPARE(chapter(index, "Paperloom.Common.getProperty('--PLM__fontFamily')").toString(), QString("\"Lora\""));
}

void TestReaderPage::hostileChapter()
{
    QVERIFY(openFixture());
    const int index = fixtureIndex("hostile.xhtml");
    QVERIFY(m_host->loadChapter(index));
    chapter(index, "document.getElementById('link').click()");
    QTest::qWait(500);
    // Nothing of the book's own reached the bridge; the reader's scripts work.
    QCOMPARE(m_host->bridge()->count("log"), 0);
    QCOMPARE(m_host->bridge()->count("didClickLink"), 0);
    QCOMPARE(m_host->bridge()->count("didLoadDocument"), 1);
    QCOMPARE(chapter(index, "Paperloom.RangeOffsetUtils.createRangeByOffsets(0, 15).toString()").toString(),
             QString("Hostile chapter"));
    QVERIFY(chapter(index, "document.URL").toString().endsWith("hostile.xhtml"));
}

void TestReaderPage::overlayScrollBar()
{
    QVERIFY(openCorpus("moby-dick.epub"));
    QVERIFY(m_host->loadChapter(10));
    QVERIFY(m_host->run("document.documentElement.scrollHeight > window.innerHeight").toBool());
    // The scroll bar takes no room beside the page: it lies over it.
    QCOMPARE(m_host->run("window.innerWidth - document.documentElement.clientWidth").toInt(), 0);
}

void TestReaderPage::twoColumnsOfPages()
{
    QVERIFY(openCorpus("moby-dick.epub"));
    m_host->layout = ReaderPageHost::Layout::Paged;
    m_host->twoColumns = true;
    QVERIFY(m_host->loadPage());
    const int index = longestChapter();
    QVERIFY(m_host->loadChapter(index));
    QCOMPARE(m_host->run("document.getElementById('content').className").toString(),
             QString("no-bottom-padding paginated-common paginated-reflowable-layout"));
    QCOMPARE(m_host->runInChapter(index, "getComputedStyle(document.documentElement).columnWidth").toString(),
             QString("500px"));
    // Laid out again as the view does after loading: whole pages wide, and
    // as high as the view.
    const QVariantMap laidOut = m_host->run(QStringLiteral(
        "updateZoomAndHeightForFrames({frameNames: ['%1'], zoomFactor: 1, screenWidth: 1000, screenHeight: 700, "
        "textColumnWidth: 500, isReflowableLayoutPaginatedMode: true})").arg(ReaderPageHost::frameName(index))).toMap();
    const QVariantMap entry = laidOut.value("updatedFramesHeights").toList().value(0).toMap();
    const int width = entry.value("width").toInt();
    QVERIFY2(width >= 3000, qPrintable(jsonText(laidOut)));
    QCOMPARE(width % 1000, 0);
    QCOMPARE(m_host->run(QStringLiteral("document.getElementById('%1').style.width").arg(ReaderPageHost::frameName(index)))
                 .toString(), QString::number(width) + "px");
    QCOMPARE(m_host->run(QStringLiteral("document.getElementById('%1').style.height").arg(ReaderPageHost::frameName(index)))
                 .toString(), QString("700px"));
    QImage image;
    QVERIFY(grabAndSave("moby-dick-two-columns", &image));
    const double left = inkShare(image, QRect(60, 100, 380, 500));
    const double gutter = inkShare(image, QRect(492, 0, 16, 700));
    const double right = inkShare(image, QRect(560, 100, 380, 500));
    QVERIFY2(left > 0.02 && right > 0.02 && gutter < 0.002,
             qPrintable(QStringLiteral("%1 %2 %3").arg(left).arg(gutter).arg(right)));
}

// The copy of the page a screen reader is given lies over the part shown and
// is none of the chapter's: laid over a chapter's last page, it adds no page
// to the chapter when that is laid out again, wherever its box ends. Pages of
// two columns half a pixel wide (a window of an odd width) made the copy a
// hair wider than the page, and each new layout of the chapter a page
// longer, shown empty.
void TestReaderPage::pageTextAddsNoPage()
{
    QVERIFY(openCorpus("moby-dick.epub"));
    m_host->layout = ReaderPageHost::Layout::Paged;
    m_host->twoColumns = true;
    m_host->viewWidth = 1001;
    QVERIFY(m_host->loadPage());
    // The novel's second chapter, of a few pages here.
    const int index = 7;
    QVERIFY(m_host->loadChapter(index));
    const QString name = ReaderPageHost::frameName(index);
    const QString layOut = QStringLiteral(
        "updateZoomAndHeightForFrames({frameNames: ['%1'], zoomFactor: '1.00', screenWidth: 1001, screenHeight: 700, "
        "textColumnWidth: 500.5, isReflowableLayoutPaginatedMode: true}).updatedFramesHeights[0].width").arg(name);
    const int width = m_host->run(layOut).toInt();
    QVERIFY2(width >= 2002 && width % 1001 == 0, qPrintable(QString::number(width)));
    const QString box = QStringLiteral("document.getElementById('%1').contentDocument.querySelector('.plm-page-text')")
                            .arg(name);
    // Its last page shown, to a screen reader.
    const QString shown = QStringLiteral("setReadingScrollLeft(%1); showToAssistiveTechnology(true); "
                                         "markShownForAssistiveTechnology(); !!%2").arg(width - 1001).arg(box);
    QCOMPARE(m_host->run(shown).toBool(), true);
    QCOMPARE(m_host->run(layOut).toInt(), width);
    // However its box falls: past the chapter's end too.
    m_host->run(QStringLiteral("%1.style.setProperty('width', '1600px', 'important'); 0").arg(box));
    QCOMPARE(m_host->run(layOut).toInt(), width);
    QCOMPARE(m_host->run(QStringLiteral("getComputedStyle(%1).display").arg(box)).toString(), QString("block"));
    QCOMPARE(m_host->run(QStringLiteral("setReadingScrollLeft(%1); readingScrollLeft()").arg(width)).toInt(),
             width - 1001);
    // Laid anew, it lies over the last page, in the chapter's own
    // coordinates, and no further.
    QCOMPARE(m_host->run(QStringLiteral("%1.remove(); ").arg(box) + shown).toBool(), true);
    const QVariantList over = m_host->run(QStringLiteral("(function(){var r=%1.getBoundingClientRect();"
                                                         "return [r.left, r.right]})()").arg(box)).toList();
    QCOMPARE(over.size(), 2);
    QVERIFY2(over.at(0).toDouble() > width - 1001.5 && over.at(1).toDouble() < width + 0.5,
             qPrintable(QStringLiteral("the copy lies at %1..%2 of the chapter's %3")
                            .arg(over.at(0).toDouble()).arg(over.at(1).toDouble()).arg(width)));
}

void TestReaderPage::rightToLeftPages()
{
    QVERIFY(openCorpus("regime-anticancer-arabic.epub"));
    m_host->layout = ReaderPageHost::Layout::Paged;
    m_host->rtl = true;
    m_host->viewWidth = 600;
    m_host->extraProperties.insert("--PLM__direction", "paperloom-direction-rtl");
    m_host->extraProperties.insert("--PLM__pageDirection", "paperloom-pages-rtl");
    QVERIFY(m_host->loadPage());
    int index = -1;
    int longest = 0;
    for (int i = 0; i < m_host->model()->chaptersCount(); ++i) {
        const int count = int(m_host->model()->characterCountsPerChapter().value(i));
        if (count > longest) {
            longest = count;
            index = i;
        }
    }
    QVERIFY(m_host->loadChapter(index));
    QVERIFY(m_host->runInChapter(index, "Paperloom.Common.isRTL()").toBool());
    // Positions grow in reading order while the places lie further left.
    const QVariantList places = m_host->runInChapter(index, QStringLiteral(
        "Array.prototype.filter.call(document.querySelectorAll('p'),function(p){return /\\S/.test(p.textContent)})"
        ".map(function(p){var x=Paperloom.Common.getPositionForElement(p);"
        "return [Math.floor(x*Paperloom.Common.getContentSize().width/600+1e-6), p.getBoundingClientRect().right, x]})")).toList();
    QVERIFY(places.size() > 3);
    // Page by page: each paragraph on the page of the one before or later,
    // and a later page lies further left.
    QCOMPARE(places.first().toList().at(0).toInt(), 0);
    int lastPage = 0;
    double lastRight = 1e9;
    for (const QVariant &place : places) {
        const int page = place.toList().at(0).toInt();
        const double right = place.toList().at(1).toDouble();
        QVERIFY2(page >= lastPage, qPrintable(jsonText(places)));
        if (page > lastPage)
            QVERIFY(right < lastRight);
        lastPage = page;
        lastRight = right;
    }
    QVERIFY(lastPage >= 2);
    QVERIFY(places.last().toList().at(2).toDouble() > 0.3);
    // The reading scroll offset grows leftward from 0.
    m_host->run("scrollToAnotherPage(600, true, false)");
    QCOMPARE(m_host->run("scrollPosition().scrollX").toInt(), 600);
    QCOMPARE(m_host->run("document.getElementById('content').scrollLeft").toInt(), -600);
    const auto scrolls = m_host->bridge()->callsOf("rootHtmlUpdateScroll");
    for (const auto &call : scrolls)
        QVERIFY(call.argument.toList().at(0).toDouble() >= 0);
    m_host->run("scrollToAnotherPage(0, true, false)");
    // The first page: the text starts at the right.
    QImage image;
    QVERIFY(grabAndSave("arabic-right-to-left", &image));
    QVERIFY2(inkShare(image, QRect(420, 0, 160, 200)) > 0.01,
             qPrintable(QString::number(inkShare(image, QRect(420, 0, 160, 200)))));
    const QVariantMap firstWord = m_host->runInChapter(index, QStringLiteral(
        "(function(){var r=Paperloom.FuturePress.EPUB.findStart(document.body,0,600,true,true,true).getBoundingClientRect();"
        "return {left:r.left,right:r.right}})()")).toMap();
    QVERIFY(firstWord.value("right").toDouble() > 450);
}

void TestReaderPage::fixedLayoutSpreads()
{
    QVERIFY(openCorpus("page-blanche.epub"));
    QVERIFY(m_host->isFixedLayout());
    m_host->layout = ReaderPageHost::Layout::Paged;
    m_host->viewWidth = 1200;
    m_host->viewHeight = 800;
    QVERIFY(m_host->loadPage());
    // The first two pages with pictures side by side, the next one hidden.
    QVERIFY(m_host->loadChapter(2));
    QVERIFY(m_host->loadChapter(3));
    QVERIFY(m_host->loadChapter(4, true));
    QCOMPARE(m_host->run("document.getElementById('content').className").toString(),
             QString("no-bottom-padding paginated-common paginated-fixed-layout"));
    const QVariantMap answer = m_host->run("showFixedSpread({left: 'chapter-frame-2', right: 'chapter-frame-3', "
                                           "center: null})").toMap();
    QCOMPARE(answer.value("chapter-frame-2").toBool(), false);
    QCOMPARE(answer.value("chapter-frame-3").toBool(), false);
    QCOMPARE(answer.value("chapter-frame-4").toBool(), true);
    // Out of sight is the holder's: hidden, transparent and moved off the view.
    const auto visibility = [&](int i) {
        return m_host->run(QStringLiteral("(function(){var h=document.getElementById('chapter-frame-%1-holder');"
                                          "var c=getComputedStyle(h);return c.visibility+(c.opacity==='0'&&"
                                          "h.getBoundingClientRect().right<=0?'':' shown')})()").arg(i))
            .toString();
    };
    QCOMPARE(visibility(2), QString("visible shown"));
    QCOMPARE(visibility(3), QString("visible shown"));
    QCOMPARE(visibility(4), QString("hidden"));
    // Side by side, meeting in the middle; scaled down to fit for the picture.
    const QVariantList rects = m_host->run(
        "[2,3].map(function(i){var r=document.getElementById('chapter-frame-'+i).getBoundingClientRect();"
        "return [r.left,r.right,r.top,r.width]})").toList();
    QCOMPARE(rects.size(), 2);
    QVERIFY(qAbs(rects.at(0).toList().at(1).toDouble() - rects.at(1).toList().at(0).toDouble()) < 1);
    QCOMPARE(rects.at(0).toList().at(2).toDouble(), rects.at(1).toList().at(2).toDouble());
    // The page's paint report comes once its pictures are decoded.
    m_host->run("afterNextPaint()");
    QTRY_COMPARE(m_host->bridge()->count("rootHtmlPainted"), 1);
    m_host->page()->setZoomFactor(qMin(1.0, 1200.0 / (rects.at(0).toList().at(3).toDouble() * 2)));
    QTest::qWait(300);
    QImage image;
    QVERIFY(grabAndSave("page-blanche-spread", &image));
    const double leftInk = inkShare(image, QRect(0, 0, image.width() / 2 - 5, image.height()));
    const double rightInk = inkShare(image, QRect(image.width() / 2 + 5, 0, image.width() / 2 - 5, image.height()));
    QVERIFY2(leftInk > 0.01 && rightInk > 0.01, qPrintable(QStringLiteral("%1 %2").arg(leftInk).arg(rightInk)));
    m_host->page()->setZoomFactor(1.0);
    // The cover alone keeps its side: the other page's room beside it.
    QVERIFY(m_host->loadChapter(0, true));
    const QVariantMap lone = m_host->run("showFixedSpread({left: null, right: 'chapter-frame-0', center: null})").toMap();
    QCOMPARE(lone.value("chapter-frame-0").toBool(), false);
    QCOMPARE(lone.value("chapter-frame-2").toBool(), true);
    QCOMPARE(m_host->run("document.getElementById('chapter-frame-0-holder').style.marginLeft").toString(),
             m_host->run("document.getElementById('chapter-frame-0-holder').style.width").toString());
    QCOMPARE(visibility(2), QString("hidden"));
    QCOMPARE(visibility(3), QString("hidden"));
    QCOMPARE(m_host->runInChapter(0, "Paperloom.Fixed.getPageSize().width").toString().isEmpty(), false);
}

// Scrolling: a scroll the page makes itself is reported as its own even
// though its scroll event comes a frame later, a scroll of the reader's is
// the reader's, and the first text in view is the one at the view's top.
void TestReaderPage::ownScrollsAndTextInView()
{
    QVERIFY(openCorpus("moby-dick.epub"));
    QVERIFY(m_host->loadPage());
    const int index = longestChapter();
    QVERIFY(m_host->loadChapter(index));
    QVERIFY(m_host->run("document.documentElement.scrollHeight > window.innerHeight + 2000").toBool());
    const auto reportAt = [this](double y) {
        const auto calls = m_host->bridge()->callsOf("rootHtmlUpdateScroll");
        for (const auto &call : calls) {
            const QVariantList arguments = call.argument.toList();
            if (arguments.size() == 3 && qAbs(arguments.at(1).toDouble() - y) < 0.5)
                return arguments;
        }
        return QVariantList();
    };
    // Whether the timer or the frame comes first varies: a few times over.
    for (int y = 300; y <= 1000; y += 100) {
        m_host->run(QStringLiteral("scrollWithoutUpdatingReadingPosition(0, %1)").arg(y));
        QTRY_VERIFY(!reportAt(y).isEmpty());
        QVERIFY2(reportAt(y).at(2).toBool(), qPrintable(QString::number(y)));
    }
    m_host->run("window.scrollTo(0, 1250)");
    QTRY_VERIFY(!reportAt(1250).isEmpty());
    QCOMPARE(reportAt(1250).at(2).toBool(), false);

    // The character found stands at the top, the one before it above.
    const QVariantList found = m_host->run(
        "(function(){var t=firstTextInView();if(!t)return null;var f=document.getElementById(t.frameName);"
        "var u=f.contentWindow.Paperloom.RangeOffsetUtils,top=f.getBoundingClientRect().top;"
        "function middle(o){var b=u.createRangeByOffsets(o,o+1).getBoundingClientRect();return top+(b.top+b.bottom)/2;}"
        "var before=t.offset-1,text=f.contentDocument.body.textContent;"
        "while(before>0&&!/\\S/.test(text[before]))--before;"
        "return [t.frameName,middle(t.offset),middle(before)];})()").toList();
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).toString(), ReaderPageHost::frameName(index));
    QVERIFY2(found.at(1).toDouble() >= 0 && found.at(1).toDouble() < 60, qPrintable(jsonText(found)));
    QVERIFY2(found.at(2).toDouble() < 0, qPrintable(jsonText(found)));
}

void TestReaderPage::pageReadKeptInView()
{
    QVERIFY(openCorpus("moby-dick.epub"));
    m_host->layout = ReaderPageHost::Layout::Paged;
    QVERIFY(m_host->loadPage());
    const int index = longestChapter();
    m_host->readingChapter = index;
    QVERIFY(m_host->loadChapter(index));
    m_host->run("scrollToAnotherPage(2000, true, false)");
    const QVariantList before = m_host->run("chaptersInView(true)").toList();
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.first().toMap().value("frameName").toString(), ReaderPageHost::frameName(index));
    QVERIFY(before.first().toMap().value("startOffset").toInt() > 0);
    // A chapter inserted before: the page read stays in view.
    QVERIFY(m_host->loadChapter(index - 1));
    const QVariantList after = m_host->run("chaptersInView(true)").toList();
    QCOMPARE(after, before);
    const int inserted = m_host->run(QStringLiteral("document.getElementById('%1').getBoundingClientRect().width")
                                         .arg(ReaderPageHost::frameName(index - 1))).toInt();
    QCOMPARE(m_host->run("scrollPosition().scrollX").toInt(), 2000 + inserted);
    // Every scroll the page made itself was reported with the skip flag.
    const auto scrolls = m_host->bridge()->callsOf("rootHtmlUpdateScroll");
    QVERIFY(!scrolls.isEmpty());
    QCOMPARE(scrolls.last().argument.toList().at(2).toBool(), true);
    // Removing it again moves the offset back.
    QVERIFY(m_host->removeChapter(index - 1));
    QCOMPARE(m_host->run("scrollPosition().scrollX").toInt(), 2000);
    QCOMPARE(m_host->run("chaptersInView(true)").toList(), before);
}

// The longest chapter of a book of text in pages, its slides timed by a
// clock the test sets (`clock.t`, in ms).
bool TestReaderPage::pagesUnderAControlledClock()
{
    if (!openCorpus("moby-dick.epub"))
        return false;
    m_host->layout = ReaderPageHost::Layout::Paged;
    if (!m_host->loadPage() || !m_host->loadChapter(longestChapter()))
        return false;
    m_host->run("var clock = {t: 0, now: function(){ return this.t; }}; pageSlideClock = clock;");
    return true;
}

void TestReaderPage::slidesUnderAControlledClock()
{
    QVERIFY(pagesUnderAControlledClock());
    const auto x = [&] { return m_host->run("readingScrollLeft()").toDouble(); };
    QCOMPARE(x(), 0.0);
    m_host->run("slidePage(1)");
    QVERIFY2(m_host->run("pageSlide.target").toInt() == 1000, qPrintable(jsonText(m_host->run("JSON.stringify(pageSlide)"))));
    QCOMPARE(m_host->run("pageSlide.duration").toInt(), 300);
    QTRY_COMPARE(m_host->bridge()->count("rootHtmlPagesSliding"), 1);
    QCOMPARE(m_host->bridge()->callsOf("rootHtmlPagesSliding").first().argument.toBool(), true);
    m_host->run("clock.t = 150");
    // Ease-out cubic: seven eighths of the way at half the time.
    QTRY_COMPARE(x(), 875.0);
    const int reportsBefore = m_host->bridge()->count("rootHtmlUpdateScroll");
    m_host->run("clock.t = 300");
    QTRY_COMPARE(x(), 1000.0);
    QTRY_COMPARE(m_host->bridge()->count("rootHtmlPagesSliding"), 2);
    QCOMPARE(m_host->bridge()->callsOf("rootHtmlPagesSliding").last().argument.toBool(), false);
    QCOMPARE(m_host->bridge()->count("rootHtmlUpdateScroll"), reportsBefore + 1);
    QCOMPARE(m_host->bridge()->callsOf("rootHtmlUpdateScroll").last().argument.toList(),
             QVariantList({1000.0, 0.0, false}));
    QVERIFY(m_host->run("pageSlide === null").toBool());
    // A finger holds the pages: at most a page either way.
    m_host->run("clock.t = 1000; beginPageDrag(); dragPage(-1500)");
    QCOMPARE(x(), 2000.0);
    m_host->run("dragPage(-700)");
    QCOMPARE(x(), 1700.0);
    // Let go: the remaining 30 % of a page takes 40 % of the time.
    m_host->run("slidePage(1)");
    QCOMPARE(m_host->run("pageSlide.duration").toInt(), 120);
    m_host->run("clock.t = 1120");
    QTRY_COMPARE(x(), 2000.0);
    // Half a page back to where it was: 150 ms; within 1 % of the target: at once.
    m_host->run("clock.t = 2000; beginPageDrag(); dragPage(500)");
    QCOMPARE(x(), 1500.0);
    m_host->run("slidePage(0)");
    QCOMPARE(m_host->run("pageSlide.duration").toInt(), 150);
    m_host->run("clock.t = 2150");
    QTRY_COMPARE(x(), 2000.0);
    m_host->run("beginPageDrag(); dragPage(5); slidePage(0)");
    QCOMPARE(x(), 2000.0);
    QVERIFY(m_host->run("pageSlide === null").toBool());
    // Back at the first page, a drag back stays there.
    m_host->run("scrollToAnotherPage(0, true, false); beginPageDrag(); dragPage(400)");
    QCOMPARE(x(), 0.0);
    m_host->run("cancelPageSlide()");
}

// A slide that follows what is read goes to the page that holds it: asked
// again while the slide to that page is still under way (the view not yet
// told of it), it stays on its way there, where a slide by a page goes a
// page further.
void TestReaderPage::slideToAPageGoesThereFromASlideUnderWay()
{
    QVERIFY(pagesUnderAControlledClock());
    const auto x = [&] { return m_host->run("readingScrollLeft()").toDouble(); };
    const auto target = [&] { return m_host->run("pageSlide ? pageSlide.target : null"); };
    QCOMPARE(x(), 0.0);
    m_host->run("slidePage(1)");
    m_host->run("clock.t = 150");
    QTRY_COMPARE(x(), 875.0);
    // Where the view still takes the pages to stand at 0, the page that
    // holds the next place read is 1000.
    m_host->run("slidePageTo(1000)");
    QCOMPARE(target().toInt(), 1000);
    m_host->run("clock.t = 1000");
    QTRY_COMPARE(x(), 1000.0);
    QVERIFY(m_host->run("pageSlide === null").toBool());
    // At rest on that page: asked for it again, nothing slides.
    const int slides = m_host->bridge()->count("rootHtmlPagesSliding");
    m_host->run("slidePageTo(1000)");
    QVERIFY(m_host->run("pageSlide === null").toBool());
    QCOMPARE(m_host->bridge()->count("rootHtmlPagesSliding"), slides);
    // Half way to the next page, a place two pages back: the pages turn
    // back there, past the page they left.
    m_host->run("clock.t = 2000; slidePage(1); clock.t = 2150");
    QTRY_COMPARE(x(), 1875.0);
    m_host->run("slidePageTo(0)");
    QCOMPARE(target().toInt(), 0);
    m_host->run("clock.t = 3000");
    QTRY_COMPARE(x(), 0.0);
    // A slide by a page, by contrast, goes a page on from the one slid to:
    // the reader's own second press.
    m_host->run("clock.t = 4000; slidePage(1); clock.t = 4150");
    QTRY_COMPARE(x(), 875.0);
    m_host->run("slidePage(1)");
    QCOMPARE(target().toInt(), 2000);
    m_host->run("cancelPageSlide()");
}

int main(int argc, char **argv)
{
    return runReaderPageTest<TestReaderPage>(argc, argv);
}

#include "tst_readerpage.moc"
