// The reader page with its chapter scripts over real books: offsets of the
// book data read back from the laid-out chapters, EPUB CFIs read by their
// grammar and resolved by walking the page, highlights, selection, links,
// styles, fonts, spreads, right-to-left pages and page slides.

#include "readerpagehost.h"

#include "bookschemehandler.h"
#include "epubstore.h"
#include "qzip/qzip.h"
#include "readerchromiumflags.h"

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

QString corpusDir()
{
    const QString env = qEnvironmentVariable("PAPERLOOM_CORPUS_DIR");
    for (const QString &c : {env, QStringLiteral(PAPERLOOM_SOURCE_DIR "/../shared/corpus"),
                             QStringLiteral(PAPERLOOM_SOURCE_DIR "/../../shared/corpus"),
                             QStringLiteral("/work/shared/corpus")})
        if (!c.isEmpty() && QFileInfo(c + QStringLiteral("/epub")).isDir())
            return QDir(c).absolutePath() + QStringLiteral("/epub");
    return {};
}

QStringList corpusBooks()
{
    const QString dir = corpusDir();
    if (dir.isEmpty())
        return {};
    return QDir(dir).entryList({QStringLiteral("*.epub")}, QDir::Files, QDir::Name);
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
                   "<p id=\"w3\">Stop. Hello there.</p><p id=\"w4\">He said (hello).</p>")},
        {"links.xhtml",
         xhtml({}, "<p><a id=\"internal\" href=\"offsets.xhtml#p2\">in</a> <a id=\"external\" href=\"https://example.org/x\">web</a> "
                   "<a id=\"relative-web\" href=\"//example.org/y\">web2</a> <a id=\"mail\" href=\"mailto:a@example.org\">mail</a> "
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
    void offsetsOfAFixture_data();
    void offsetsOfAFixture();
    void corpusParagraphOffsets_data();
    void corpusParagraphOffsets();
    void cfiGrammar_data();
    void cfiGrammar();
    void cfiRefusedTextIsReported();
    void cfiIds_data();
    void cfiIds();
    void cfiWritten_data();
    void cfiWritten();
    void cfiRoundTripsOnCorpus_data();
    void cfiRoundTripsOnCorpus();
    void navigationCfisResolve();

private:
    bool openFixture();
    bool openCorpus(const QString &file);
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
    m_host->extraProperties.clear();
    return m_host->loadPage();
}

bool TestReaderPage::openCorpus(const QString &file)
{
    const QString path = corpusDir() + QLatin1Char('/') + file;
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
    m_host->extraProperties.clear();
    return m_host->loadPage();
}

void TestReaderPage::pageStartsUp()
{
    QVERIFY(openFixture());
    QCOMPARE(m_host->run("document.title").toString(), QString("EPUB Host"));
    QCOMPARE(m_host->run("document.body.children.length").toInt(), 2);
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
    // Every member of the namespace is there, and FuturePress stays off the window.
    QCOMPARE(chapter(0, "['Common','Audio','Bookmarks','CFI','Font','Highlights','Links','MediaOverlay','Navigation',"
                        "'RangeOffsetUtils','Search','TapHandler'].filter(function(m){return !Paperloom[m]}).join()")
                 .toString(),
             QString());
    QCOMPARE(chapter(0, "typeof FuturePress.CFI.EpubCFI + typeof window.FuturePress + typeof Paperloom.Fixed").toString(),
             QString("functionundefinedundefined"));
    QCOMPARE(m_host->bridge()->count("error"), 0);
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

void TestReaderPage::corpusParagraphOffsets_data()
{
    QTest::addColumn<QString>("book");
    for (const QString &book : corpusBooks())
        QTest::newRow(qPrintable(book)) << book;
}

// Every sentence the book data gives, at its offsets, reads back from the
// laid-out chapter as the same text (white space compared as spaces: the
// book data reads line breaks as spaces and pads between paragraphs).
void TestReaderPage::corpusParagraphOffsets()
{
    QFETCH(QString, book);
    if (corpusDir().isEmpty())
        QSKIP("No sample books here");
    QVERIFY(openCorpus(book));
    const int chapters = m_host->model()->chaptersCount();
    int checked = 0;
    for (int index = 0; index < chapters; ++index) {
        QVERIFY2(m_host->loadChapter(index), qPrintable(QStringLiteral("chapter %1").arg(index)));
        const QString path = m_host->model()->chapterPathForSpineIndex(index);
        QVERIFY(m_nodes.contains(path));
        const ParagraphData data = m_nodes.value(path).paragraphData;
        const QString plain = data.plainText();
        const QList<int> starts = data.sentenceOffsets();
        QVariantList pairs;
        for (int i = 0; i < starts.size(); ++i) {
            const int s = starts.at(i);
            const int e = i + 1 < starts.size() ? starts.at(i + 1) : int(plain.size());
            pairs.append(QVariant(QVariantList{s, e}));
        }
        const QVariantList texts = chapter(index, QStringLiteral(
            "(function(){return %1.map(function(p){var r=Paperloom.RangeOffsetUtils.createRangeByOffsets(p[0],p[1]);"
            "return r?r.toString().replace(/\\s/g,' '):null;})})()").arg(jsonText(pairs))).toList();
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
        m_host->removeChapter(index);
    }
    qInfo() << book << ":" << checked << "sentences in" << chapters << "chapters";
    QCOMPARE(m_host->bridge()->count("error"), 0);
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
        "(function(){var c;try{c=new FuturePress.CFI.EpubCFI(%1);}catch(e){return ['refused',e.message];}"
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

void TestReaderPage::cfiRoundTripsOnCorpus_data()
{
    QTest::addColumn<QString>("book");
    for (const QString &book : corpusBooks())
        QTest::newRow(qPrintable(book)) << book;
}

// Random ranges of every chapter: written as CFIs that match the grammar,
// read back, and resolved to the same offsets.
void TestReaderPage::cfiRoundTripsOnCorpus()
{
    QFETCH(QString, book);
    if (corpusDir().isEmpty())
        QSKIP("No sample books here");
    QVERIFY(openCorpus(book));
    QRandomGenerator random(4242);
    const int chapters = m_host->model()->chaptersCount();
    int checked = 0;
    for (int index = 0; index < chapters; ++index) {
        QVERIFY(m_host->loadChapter(index));
        chapter(index, QStringLiteral("Paperloom.CFI.setCFIBasePath(%1)")
                           .arg(jsonText(m_host->model()->cfiPathForChapterIndex(index))));
        const int length = chapter(index, "document.body.textContent.length").toInt();
        if (length == 0) {
            m_host->removeChapter(index);
            continue;
        }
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
        QCOMPARE(answers.size(), pairs.size());
        for (int i = 0; i < pairs.size(); ++i) {
            const QVariantList answer = answers.at(i).toList();
            const QVariantList pair = pairs.at(i).toList();
            QVERIFY2(matchesCfiGrammar(answer.at(0).toString()), qPrintable(answer.at(0).toString()));
            QVERIFY(answer.at(0).toString().startsWith("epubcfi(" + m_host->model()->cfiPathForChapterIndex(index)
                                                                         .section('[', 0, 0)));
            QVERIFY2(answer.at(1).toInt() == pair.at(0).toInt() && answer.at(2).toInt() == pair.at(1).toInt(),
                     qPrintable(QStringLiteral("%1-%2 came back as %3-%4 from %5")
                                    .arg(pair.at(0).toInt()).arg(pair.at(1).toInt())
                                    .arg(answer.at(1).toInt()).arg(answer.at(2).toInt()).arg(answer.at(0).toString())));
            ++checked;
        }
        m_host->removeChapter(index);
    }
    qInfo() << book << ":" << checked << "ranges";
    QCOMPARE(m_host->bridge()->count("error"), 0);
}

// The navigation of the sample book names places by CFIs, two of them with
// the text before and after the place: each resolves, and where the text is
// given, to that text.
void TestReaderPage::navigationCfisResolve()
{
    if (corpusDir().isEmpty())
        QSKIP("No sample books here");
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

int main(int argc, char **argv)
{
    // The program's own registration of the scheme and its engine flags.
    BookSchemeHandler::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    TestReaderPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readerpage.moc"
