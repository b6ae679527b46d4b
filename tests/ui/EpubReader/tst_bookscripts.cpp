// A book's own scripts never run beside the reader, in the real reader page
// under the program's own scheme registration: each chapter below tries one
// way to run a script of the book, which would mark the reader page and call
// its bridge; the reader's own scripts (the engine's user scripts of the
// reader's world) must run and reach the bridge in the same chapter.

#include "AppStorage/epub/epubutils.h"
#include "bookschemehandler.h"
#include "epubstore.h"
#include "models/epubdatamodel.h"
#include "qzip/qzip.h"
#include "readerlayers.h"
#include "readerpagescripts.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineQuick/QtWebEngineQuick>

// The object the reader page publishes as "jsBridge".
class TestBridge : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    bool pageReady = false;
    QStringList readerCalls;
    QStringList bookCalls;

    Q_INVOKABLE void rootHtmlReady(double) { pageReady = true; }
    Q_INVOKABLE void rootHtmlUnloaded() {}
    Q_INVOKABLE void rootHtmlUpdateScroll(double, double, bool, double, double) {}
    // The reader's chapter scripts ask for their start-up properties as the
    // chapter loads: proof that they ran in it. (This page has no view, so
    // it never paints and the later report of the laid-out chapter, which
    // waits for a frame, does not come.)
    Q_INVOKABLE QVariantMap initChapterProperties()
    {
        readerCalls.append(QStringLiteral("initChapterProperties"));
        return {{QStringLiteral("isReflowableLayoutPaginatedMode"), false}, {QStringLiteral("cssProps"), QVariantMap()}};
    }
    Q_INVOKABLE void didLoadDocument(const QVariantMap &) {}
    Q_INVOKABLE void log(const QVariant &) {}
    Q_INVOKABLE void bookScriptRan(const QString &tag) { bookCalls.append(tag); }
};

// The reader page, with what its documents tell the console kept.
class ConsolePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    QStringList messages;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int, const QString &) override
    {
        messages.append(message);
    }
};

namespace {

const int bookId = 7;

// A document served as the book scheme never serves one, without the
// reader's guard: page-sized boxes whose children move by an animation, and
// a box of a pseudo-element that animates (no inline value reaches one).
const QByteArray unguardedDocument =
    "<!DOCTYPE html><html><head><style>@keyframes move { from { transform: translateX(0) } to { transform: "
    "translateX(10px) } }\n.b { width: 50px; height: 50px; animation: move 1s infinite alternate }\n"
    ".p::before { content: 'x'; display: block; animation: move 1s infinite alternate }</style></head>"
    "<body><p id=\"p1\">Chapter text</p><div class=\"b\"></div><div class=\"p\"></div></body></html>";

// What a book's script does when it runs: marks the reader page and calls
// the bridge. Neither '<' nor '&', so it reads the same in HTML and XML.
QByteArray mark(const QByteArray &tag)
{
    return "try{top.document.documentElement.setAttribute('data-ran-" + tag
           + "','1')}catch(e){}try{top.qtBridge.bookScriptRan('" + tag + "')}catch(e){}";
}

QByteArray xhtml(const QByteArray &head, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
           + head + "</head><body><p id=\"p1\">Chapter text</p>" + body + "</body></html>";
}

QByteArray html(const QByteArray &head, const QByteArray &body)
{
    return "<!DOCTYPE html>\n<html><head><title>t</title>" + head + "</head><body><p id=\"p1\">Chapter text</p>" + body
           + "</body></html>";
}

struct Chapter
{
    QByteArray file;
    QByteArray mediaType;
    QByteArray content;
};

QList<Chapter> chapters()
{
    return {
        // A script file of the book, same scheme as the chapter.
        {"script-file.xhtml", "application/xhtml+xml", xhtml("<script src=\"x.js\"></script>", {})},
        {"script-file.html", "text/html", html("<script src=\"x.js\"></script>", {})},
        // A head tag in a comment before the real head.
        {"commented-head.xhtml", "application/xhtml+xml",
         "<?xml version=\"1.0\"?>\n<!-- <head> -->\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
         "</head><body><p id=\"p1\">Chapter text</p><script>" + mark("commented-head") + "</script></body></html>"},
        {"commented-head.html", "text/html",
         "<!DOCTYPE html>\n<!-- <head> -->\n<html><head><title>t</title></head><body><p id=\"p1\">Chapter text</p>"
         "<script>" + mark("commented-head") + "</script></body></html>"},
        // A script between the html tag and the head.
        {"before-head.xhtml", "application/xhtml+xml",
         "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><script>" + mark("before-head")
             + "</script><head><title>t</title></head><body><p id=\"p1\">Chapter text</p></body></html>"},
        {"before-head.html", "text/html",
         "<html><script>" + mark("before-head") + "</script><head><title>t</title></head><body><p id=\"p1\">Chapter "
         "text</p></body></html>"},
        // A head tag inside an attribute value of the html tag.
        {"head-in-attribute.html", "text/html",
         "<html title=\"<head>\"><script>" + mark("head-in-attribute") + "</script><body><p id=\"p1\">Chapter "
         "text</p></body></html>"},
        // Documents of the book outside the spine, in frames of the chapter.
        {"frame-xhtml.xhtml", "application/xhtml+xml", xhtml({}, "<iframe id=\"inner\" src=\"loose.xhtml\"></iframe>")},
        {"frame-html.html", "text/html", html({}, "<iframe id=\"inner\" src=\"loose.html\"></iframe>")},
        {"frame-svg.xhtml", "application/xhtml+xml", xhtml({}, "<iframe id=\"inner\" src=\"picture.svg\"></iframe>")},
        {"frame-xslt.xhtml", "application/xhtml+xml", xhtml({}, "<iframe id=\"inner\" src=\"styled.xml\"></iframe>")},
        // Inline handlers, javascript: links and scripts in inline SVG.
        {"handler.xhtml", "application/xhtml+xml",
         xhtml({}, "<img src=\"missing.png\" onerror=\"" + mark("handler") + "\"/>")},
        {"handler.html", "text/html", html({}, "<img src=\"missing.png\" onerror=\"" + mark("handler") + "\">")},
        {"link.xhtml", "application/xhtml+xml",
         xhtml({}, "<a id=\"link\" href=\"javascript:" + mark("link") + "\">go</a>")},
        {"link.html", "text/html", html({}, "<a id=\"link\" href=\"javascript:" + mark("link") + "\">go</a>")},
        {"inline-svg.xhtml", "application/xhtml+xml",
         xhtml({}, "<svg xmlns=\"http://www.w3.org/2000/svg\"><script>" + mark("inline-svg") + "</script></svg>")},
        {"inline-svg.html", "text/html",
         html({}, "<svg><script>" + mark("inline-svg") + "</script></svg>")},
        // A frame sandboxed without 'allow-same-origin', whose document may
        // read nothing of the chapter's.
        {"frame-sandboxed.html", "text/html",
         html({}, "<iframe id=\"inner\" sandbox=\"\" src=\"unguarded-framed.html\"></iframe>")},
    };
}

QMap<QString, QByteArray> bookEntries()
{
    QByteArray manifest;
    QByteArray spine;
    QMap<QString, QByteArray> entries;
    int n = 0;
    for (const Chapter &chapter : chapters()) {
        const QByteArray id = "c" + QByteArray::number(++n);
        manifest += "<item id=\"" + id + "\" href=\"" + chapter.file + "\" media-type=\"" + chapter.mediaType + "\"/>";
        spine += "<itemref idref=\"" + id + "\"/>";
        entries["OEBPS/" + chapter.file] = chapter.content;
    }
    manifest += "<item id=\"js\" href=\"x.js\" media-type=\"text/javascript\"/>"
                "<item id=\"lx\" href=\"loose.xhtml\" media-type=\"application/xhtml+xml\"/>"
                "<item id=\"lh\" href=\"loose.html\" media-type=\"text/html\"/>"
                "<item id=\"svg\" href=\"picture.svg\" media-type=\"image/svg+xml\"/>"
                "<item id=\"xml\" href=\"styled.xml\" media-type=\"application/xml\"/>"
                "<item id=\"xsl\" href=\"page.xsl\" media-type=\"text/xsl\"/>";
    // An XML document that a style sheet of the book turns into a page.
    entries["OEBPS/styled.xml"] = "<?xml version=\"1.0\"?>\n<?xml-stylesheet type=\"text/xsl\" href=\"page.xsl\"?>\n"
                                  "<doc>Loose</doc>";
    entries["OEBPS/page.xsl"] =
        "<?xml version=\"1.0\"?>\n<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
        "<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><head><title>t</title></head><body>"
        "<p id=\"p2\"><xsl:value-of select=\"doc\"/></p><script>" + mark("xslt") + "</script></body></html>"
        "</xsl:template></xsl:stylesheet>";
    entries["OEBPS/x.js"] = mark("script-file");
    entries["OEBPS/loose.xhtml"] = xhtml({}, "<p id=\"p2\">Loose</p><script>" + mark("loose-xhtml") + "</script>");
    entries["OEBPS/loose.html"] = html({}, "<p id=\"p2\">Loose</p><script>" + mark("loose-html") + "</script>");
    entries["OEBPS/picture.svg"] = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" "
                                   "height=\"10\"><rect id=\"r\" width=\"10\" height=\"10\"/><script>"
                                   + mark("svg-document") + "</script></svg>";
    entries["META-INF/container.xml"] =
        "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>";
    entries["OEBPS/content.opf"] =
        "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Scripts</dc:title>"
        "<dc:language>en</dc:language></metadata><manifest>"
        + manifest + "</manifest><spine>" + spine + "</spine></package>";
    return entries;
}

} // namespace

class TestBookScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bookScriptsDoNotRun_data();
    void bookScriptsDoNotRun();
    void uncheckedDocumentsFailClosed_data();
    void uncheckedDocumentsFailClosed();
    void readerScriptsJoined();

private:
    void loadChapter(const QString &path);
    QVariant run(const QString &script);

    QTemporaryDir m_dir;
    ConsolePage *m_page = nullptr;
    TestBridge *m_bridge = nullptr;
    EpubDataModel *m_model = nullptr;
    QMultiHash<QString, QUrl> m_waiting;
};

QVariant TestBookScripts::run(const QString &script)
{
    QVariant result;
    bool done = false;
    m_page->runJavaScript(script, ReaderPageScripts::world(), [&](const QVariant &v) {
        result = v;
        done = true;
    });
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(10);
    return result;
}

void TestBookScripts::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const QString file = m_dir.filePath("scripts.epub");
    {
        Helpers::QZipWriter writer(file);
        writer.addFile(QStringLiteral("mimetype"), "application/epub+zip");
        const auto entries = bookEntries();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            writer.addFile(it.key(), it.value());
        writer.close();
    }

    // The book's entries come from the open book's model, as in the reader.
    m_model = new EpubDataModel(this);
    QSignalSpy ready(m_model, &EpubDataModel::dataReady);
    m_model->setLocalId(bookId);
    m_model->setSource(QUrl::fromLocalFile(file));
    QVERIFY(ready.wait(10000));
    QCOMPARE(m_model->chaptersCount(), int(chapters().size()));

    BookSchemeHandler *handler = EpubStore::instance()->bookSchemeHandler();
    handler->installOn(QWebEngineProfile::defaultProfile());
    connect(handler, &BookSchemeHandler::dataRequested, this, [this, handler](int id, const QUrl &url,
                                                                             const QString &path) {
        if (id != bookId)
            return;
        // Served without the reader's guard, as nothing of the program
        // serves a document.
        if (path.startsWith(QLatin1String("OEBPS/unguarded"))) {
            EpubChapterParseNode node;
            node.statusCode = 200;
            node.mimeType = QStringLiteral("text/html");
            node.content = unguardedDocument;
            handler->setChapterData(bookId, url, node);
            return;
        }
        const bool asked = m_waiting.contains(path);
        m_waiting.insert(path, url);
        if (!asked)
            m_model->requestData(path);
    });
    connect(m_model, &EpubDataModel::chapterReady, this, [this, handler](const QString &path, const EpubChapterParseNode &node) {
        const QList<QUrl> urls = m_waiting.values(path);
        m_waiting.remove(path);
        for (const QUrl &url : urls)
            handler->setChapterData(bookId, url, node);
    });

    m_page = new ConsolePage(QWebEngineProfile::defaultProfile(), this);
    m_bridge = new TestBridge(this);
    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("jsBridge"), m_bridge);
    ReaderPageScripts::installOn(m_page, channel);
}

void TestBookScripts::bookScriptsDoNotRun_data()
{
    QTest::addColumn<QString>("file");
    // The document of the book that the chapter's own frame shows.
    QTest::addColumn<QString>("inner");
    QTest::addColumn<bool>("clickLink");
    QTest::newRow("script file, XHTML") << "script-file.xhtml" << QString() << false;
    QTest::newRow("script file, HTML") << "script-file.html" << QString() << false;
    QTest::newRow("head tag in a comment, XHTML") << "commented-head.xhtml" << QString() << false;
    QTest::newRow("head tag in a comment, HTML") << "commented-head.html" << QString() << false;
    QTest::newRow("script before the head, XHTML") << "before-head.xhtml" << QString() << false;
    QTest::newRow("script before the head, HTML") << "before-head.html" << QString() << false;
    QTest::newRow("head tag in an attribute, HTML") << "head-in-attribute.html" << QString() << false;
    QTest::newRow("XHTML outside the spine in a frame") << "frame-xhtml.xhtml" << "loose.xhtml" << false;
    QTest::newRow("HTML outside the spine in a frame") << "frame-html.html" << "loose.html" << false;
    QTest::newRow("SVG document in a frame") << "frame-svg.xhtml" << "picture.svg" << false;
    QTest::newRow("XML page made by a style sheet in a frame") << "frame-xslt.xhtml" << "styled.xml" << false;
    QTest::newRow("inline handler, XHTML") << "handler.xhtml" << QString() << false;
    QTest::newRow("inline handler, HTML") << "handler.html" << QString() << false;
    QTest::newRow("javascript: link, XHTML") << "link.xhtml" << QString() << true;
    QTest::newRow("javascript: link, HTML") << "link.html" << QString() << true;
    QTest::newRow("inline SVG script, XHTML") << "inline-svg.xhtml" << QString() << false;
    QTest::newRow("inline SVG script, HTML") << "inline-svg.html" << QString() << false;
}

// A fresh reader page with the chapter at `path` in its first frame, as the
// reader page makes it, loaded.
void TestBookScripts::loadChapter(const QString &path)
{
    m_bridge->pageReady = false;
    m_bridge->readerCalls.clear();
    m_bridge->bookCalls.clear();
    m_page->messages.clear();
    QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
    m_page->load(QUrl(QStringLiteral("paperloom://reader/%1/qt/qml/EpubReader/resources/root.html").arg(bookId)));
    QVERIFY(loaded.wait(30000));
    QVERIFY(loaded.first().first().toBool());
    QTRY_VERIFY_WITH_TIMEOUT(m_bridge->pageReady, 10000);
    run(QStringLiteral("window.chapterLoaded = false;"
                       "loadChapterIndexAtBottomAndReturnHeight({frameName: 'chapter-frame-0', chapterUrl: '/%1/%2'});"
                       "document.getElementById('chapter-frame-0').addEventListener('load', function () {"
                       " window.chapterLoaded = true; }); true")
            .arg(bookId)
            .arg(path));
    QTRY_VERIFY_WITH_TIMEOUT(run("window.chapterLoaded").toBool(), 20000);
}

void TestBookScripts::bookScriptsDoNotRun()
{
    QFETCH(QString, file);
    QFETCH(QString, inner);
    QFETCH(bool, clickLink);

    const QString path = QStringLiteral("OEBPS/") + file;
    const QStringList readerCall{QStringLiteral("initChapterProperties")};
    loadChapter(path);
    if (QTest::currentTestFailed())
        return;

    // The chapter is there, and the reader's script ran in it and reached
    // the bridge.
    QCOMPARE(run("frames[0].document.getElementById('p1') ? frames[0].document.getElementById('p1').textContent : ''")
                 .toString(),
             QString("Chapter text"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bridge->readerCalls, readerCall, 5000);
    QVERIFY(run("!!(frames[0].Paperloom && frames[0].Paperloom.RangeOffsetUtils && frames[0].Paperloom.CFI)").toBool());
    QCOMPARE(run("frames[0].Paperloom.RangeOffsetUtils.createRangeByOffsets(0, 7).toString()").toString(),
             QString("Chapter"));
    // The frame of the chapter, when it has one, shows the book's document.
    if (!inner.isEmpty())
        QTRY_COMPARE_WITH_TIMEOUT(run("(function(){var w=frames[0].frames[0];return w.document.documentElement"
                                      "? w.location.pathname : ''})()")
                                      .toString(),
                                  QStringLiteral("/%1/OEBPS/%2").arg(bookId).arg(inner), 5000);
    if (clickLink)
        run("frames[0].document.getElementById('link').click(); true");

    // Time for what is late to run: handlers of failed pictures, frames.
    QTest::qWait(500);
    QCOMPARE(run("Array.prototype.filter.call(document.documentElement.attributes,"
                 "function(a){return a.name.indexOf('data-ran-')===0}).map(function(a){return a.name}).join(' ')")
                 .toString(),
             QString());
    QCOMPARE(m_bridge->bookCalls, QStringList());
    QCOMPARE(m_bridge->readerCalls, readerCall);
}

// The reader's check of what the engine computed fails closed: a chapter it
// finds without the guard it was served with is checked as one the guard
// did not reach, and a document in a frame sandboxed without
// 'allow-same-origin' (which may read nothing of the windows around it) is
// checked all the same; what it cannot fix there, with no chapter it may
// tell, is not drawn.
void TestBookScripts::uncheckedDocumentsFailClosed_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a chapter without the guard") << "unguarded-chapter.html";
    QTest::newRow("a sandboxed frame's document without the guard") << "frame-sandboxed.html";
}

void TestBookScripts::uncheckedDocumentsFailClosed()
{
    QFETCH(QString, file);
    if (!ReaderLayers::holds(ReaderLayers::StyleGuard))
        QSKIP("the check goes with the guard");
    loadChapter(QStringLiteral("OEBPS/") + file);
    if (QTest::currentTestFailed())
        return;
    if (file.startsWith(QLatin1String("unguarded"))) {
        // The engine's own answer: the box's animation is stopped.
        QTRY_COMPARE_WITH_TIMEOUT(run("frames[0].getComputedStyle(frames[0].document.querySelector('.b')).animationName")
                                      .toString(),
                                  QString("none"), 10000);
        return;
    }
    // The frame's document shows nothing to the chapter; what it tells the
    // console is all that comes out of it.
    QTRY_VERIFY_WITH_TIMEOUT(m_page->messages.join(QLatin1Char('\n'))
                                 .contains(QLatin1String("no chapter can be told: it is not drawn")),
                             10000);
}

// The chapters' scripts reach every chapter frame as one user script that
// the build joins from the scripts of the reader's resources: every one of
// them is in it, in the order they build on one another; fixed.js comes in a
// script of its own for chapters of the fixed form, and the parts of the
// reader page's own script, in their order, in the page's. All of them run
// in the reader's world. The documents a chapter frames get the reader's
// check of what the engine computed (surfaces.js) in a script of their own,
// where the reader's guard is served.
void TestBookScripts::readerScriptsJoined()
{
    const QString folder = QStringLiteral(":/qt/qml/EpubReader/resources/");
    const auto read = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QHash<QString, QString> sources;
    for (const QWebEngineScript &script : ReaderPageScripts::scripts()) {
        QCOMPARE(script.worldId(), quint32(QWebEngineScript::ApplicationWorld));
        sources.insert(script.name(), script.sourceCode());
    }
    const bool guarded = ReaderLayers::holds(ReaderLayers::StyleGuard);
    QCOMPARE(sources.size(), guarded ? 4 : 3);
    if (guarded) {
        const QString framed = sources.value(QStringLiteral("paperloom-framed-document"));
        QVERIFY(framed.contains(read(folder + QStringLiteral("surfaces.js"))));
        QVERIFY(!framed.contains(read(folder + QStringLiteral("common.js"))));
    }
    const QString all = sources.value(QStringLiteral("paperloom-chapter"));
    QVERIFY(all.contains(read(folder + QStringLiteral("reader-scripts.js"))));
    const QStringList order{"common.js", "surfaces.js", "vertical.js", "futurepress/epub.js", "futurepress/epubcfi.js", "audio.js",
                            "bookmarks.js", "cfi.js", "fontsubsets.js", "font.js", "highlights.js", "links.js",
                            "media-overlay.js", "navigation.js", "pagewords.js", "range-offset-utils.js", "search.js",
                            "tap-handler.js"};
    qsizetype from = 0;
    for (const QString &name : order) {
        const QString script = read(folder + name);
        QVERIFY2(!script.isEmpty(), qPrintable(name));
        const qsizetype at = all.indexOf(script, from);
        QVERIFY2(at >= from, qPrintable(name + QStringLiteral(" is not in its place in the chapters' script")));
        from = at + script.size();
    }
    const QString fixed = read(folder + QStringLiteral("fixed.js"));
    QVERIFY(!all.contains(fixed));
    QVERIFY(sources.value(QStringLiteral("paperloom-chapter-fixed")).contains(fixed));
    // The reader page's own script: each of its parts, in their order.
    const QString page = sources.value(QStringLiteral("paperloom-reader-page"));
    const QStringList parts = ReaderPageScripts::pageParts();
    QVERIFY(parts.size() > 1);
    from = 0;
    for (const QString &name : parts) {
        const QString script = read(folder + name);
        QVERIFY2(!script.isEmpty(), qPrintable(name));
        QVERIFY2(!all.contains(script), qPrintable(name + QStringLiteral(" is in the chapters' script")));
        const qsizetype at = page.indexOf(script, from);
        QVERIFY2(at >= from, qPrintable(name + QStringLiteral(" is not in its place in the reader page's script")));
        from = at + script.size();
    }
    QVERIFY(sources.value(QStringLiteral("paperloom-reader-page")).contains(read(QStringLiteral(":/qtwebchannel/qwebchannel.js"))));
    // No script of the reader's resources is left out.
    QDirIterator scripts(folder, {QStringLiteral("*.js")}, QDir::Files, QDirIterator::Subdirectories);
    while (scripts.hasNext()) {
        const QString path = scripts.next();
        const QString name = path.mid(folder.size());
        if (name == QLatin1String("reader-scripts.js") || name == QLatin1String("fixed.js"))
            continue;
        if (name.startsWith(QLatin1String("readerpage/"))) {
            QVERIFY2(parts.contains(name), qPrintable(name + QStringLiteral(" is not joined into the reader page's script")));
            continue;
        }
        QVERIFY2(order.contains(name), qPrintable(name + QStringLiteral(" is not joined into the reader's scripts")));
    }
}

int main(int argc, char **argv)
{
    // The program's own registration of the scheme.
    BookSchemeHandler::registerScheme();
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestBookScripts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookscripts.moc"
