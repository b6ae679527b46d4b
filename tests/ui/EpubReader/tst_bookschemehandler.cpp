/*
 * Drives the reader's real book scheme handler through an off-screen web engine page and compares
 * what the page receives with what the handler asked its data source for. Requests go from the
 * page to the handler, which serves the reader page and fonts itself and emits a signal for files
 * of a book; the fixture logs that signal and, where a test has set an answer function, replies
 * through it. The page, the handler and the log are shared by the whole run, so tests that cause
 * such signals empty the log at their end, and some tests send their requests from a page loaded
 * earlier.
 */
#include "AppStorage/epub/epubutils.h"
#include "epubstore.h"

#include <QtCore/QEventLoop>
#include <QtGui/QGuiApplication>
#include <QtTest/QtTest>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineCore/QWebEngineUrlScheme>
#include <QtWebEngineQuick/QtWebEngineQuick>

class TestBookSchemeHandler : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the slots in the order declared here, and that order matters: the font and
    // refused-URL tests load no page themselves and send their requests from the one readerPage()
    // left open.
    void initTestCase();
    void schemeGrantsNoLocalAccess();
    void readerPage();
    void fonts_data();
    void fonts();
    void refusedUrls_data();
    void refusedUrls();
    void chapterFromTheBook();
    void failedReadFailsTheRequest();
    void lateAnswerIsOnlyLogged();
    void refusedChapterIsTheBooksNotice();

private:
    // An invalid QVariant comes back when the script has not answered within 20 seconds, so a
    // timeout shows up as a failed comparison in the caller.
    QVariant run(const QString &script);
    bool load(const QUrl &url);
    QString xhr(const QString &url);

    QWebEnginePage *m_page = nullptr;
    BookSchemeHandler *m_handler = nullptr;
    // Book id, full URL and decoded path of each request the handler passed on, in order of
    // arrival. An empty list proves that the handler settled the request on its own.
    QList<std::tuple<int, QUrl, QString>> m_asked;
    // Set only while a test expects requests. The lambdas stored here capture by reference, some
    // of them locals of the test, so each test resets it before those locals go out of scope.
    std::function<void(int, QUrl, QString)> m_answer;
};

void TestBookSchemeHandler::initTestCase()
{
    m_handler = EpubStore::instance()->bookSchemeHandler();
    QVERIFY(m_handler);
    QWebEngineProfile::defaultProfile()->installUrlSchemeHandler("paperloom", m_handler);
    // The request is logged before it is answered, so the log is complete even when the answer is
    // given inside the signal.
    connect(m_handler, &BookSchemeHandler::dataRequested, this, [this](int id, const QUrl &url, const QString &path) {
        m_asked.append({id, url, path});
        if (m_answer)
            m_answer(id, url, path);
    });
    m_page = new QWebEnginePage(QWebEngineProfile::defaultProfile(), this);
}

// The book's pages are no local content: a local scheme, or one allowed
// local access, would let a page read and show the user's files whatever
// else stops it.
void TestBookSchemeHandler::schemeGrantsNoLocalAccess()
{
    const QWebEngineUrlScheme scheme = QWebEngineUrlScheme::schemeByName("paperloom");
    QCOMPARE(scheme.name(), QByteArray("paperloom"));
    QVERIFY(!(scheme.flags() & QWebEngineUrlScheme::LocalScheme));
    QVERIFY(!(scheme.flags() & QWebEngineUrlScheme::LocalAccessAllowed));
    QVERIFY(scheme.flags() & QWebEngineUrlScheme::SecureScheme);
    // No page of the book registers a service worker, which would answer for
    // the reader page the next time the book opens.
    QVERIFY(!(scheme.flags() & QWebEngineUrlScheme::ServiceWorkersAllowed));
}

QVariant TestBookSchemeHandler::run(const QString &script)
{
    QVariant result;
    bool done = false;
    m_page->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    // runJavaScript() delivers its result through the event loop, so the loop has to keep turning
    // while the script is awaited.
    QDeadlineTimer deadline(20000);
    while (!done && !deadline.hasExpired())
        QTest::qWait(10);
    return result;
}

bool TestBookSchemeHandler::load(const QUrl &url)
{
    // The spy exists before the load starts, so a load that finishes quickly is not missed.
    QSignalSpy finished(m_page, &QWebEnginePage::loadFinished);
    m_page->load(url);
    if (!finished.wait(30000))
        return false;
    return finished.first().first().toBool();
}

// Status and content type of a same-origin request from the page.
QString TestBookSchemeHandler::xhr(const QString &url)
{
    // The request is synchronous, so one script call yields the result. A request the handler
    // fails makes send() throw, which gives "failed" instead of a status; a served font gives "200
    // font/ttf".
    return run(QStringLiteral("(function(){var x=new XMLHttpRequest();try{x.open('GET','%1',false);x.send();}"
                              "catch(e){return 'failed';}return x.status+' '+x.getResponseHeader('content-type');})()")
                   .arg(url))
        .toString();
}

void TestBookSchemeHandler::readerPage()
{
    QVERIFY(load(QUrl("paperloom://reader/12/qt/qml/EpubReader/resources/root.html")));
    QCOMPARE(run("document.title").toString(), QString("EPUB Host"));
    QVERIFY(run("!!document.getElementById('content')").toBool());
    QVERIFY(m_asked.isEmpty());
    // The query is no part of the file looked up: with "?v=2" the same page is still served.
    QCOMPARE(xhr("/12/qt/qml/EpubReader/resources/root.html?v=2"), QString("200 text/html; charset=utf-8"));
}

void TestBookSchemeHandler::fonts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("answer");
    QTest::newRow("app font") << "/12/qt/qml/PaperloomDesktop/app/resources/fonts/OpenSans-Regular.ttf"
                              << "200 font/ttf";
    QTest::newRow("reader font") << "/12/qt/qml/EpubReader/resources/fonts/NotoSerif-Regular.ttf" << "200 font/ttf";
    QTest::newRow("reader font from a web package") << "/12/qt/qml/EpubReader/resources/fonts/Lora-Bold.ttf"
                                                    << "200 font/ttf";
    QTest::newRow("reader OpenType font") << "/12/qt/qml/EpubReader/resources/fonts/OpenDyslexic-Italic.otf"
                                          << "200 font/otf";
    QTest::newRow("missing font") << "/12/qt/qml/EpubReader/resources/fonts/Nothing-Regular.ttf" << "failed";
}

void TestBookSchemeHandler::fonts()
{
    QFETCH(QString, path);
    QFETCH(QString, answer);
    // The expected warning is announced before the request that causes it; Qt Test also fails the
    // case if the warning never comes.
    if (answer == "failed")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No reader font at"));
    QCOMPARE(xhr(path), answer);
    QVERIFY(m_asked.isEmpty());
}

void TestBookSchemeHandler::refusedUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("warning");
    QTest::newRow("no slash") << "/12" << "missing slash";
    QTest::newRow("empty entry") << "/12/" << "missing chapter path in URL: ";
    QTest::newRow("letters") << "/abc/x" << "Invalid local book ID in URL: ";
    // 99999999999 is all digits but exceeds 2147483647, the largest 32-bit int, so it is turned
    // down with the same warning as letters.
    QTest::newRow("too large") << "/99999999999/x" << "Invalid local book ID in URL: ";
}

void TestBookSchemeHandler::refusedUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, warning);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^" + QRegularExpression::escape(warning)));
    QCOMPARE(xhr(url), QString("failed"));
    QVERIFY(m_asked.isEmpty());
}

void TestBookSchemeHandler::chapterFromTheBook()
{
    const QByteArray chapter = "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title>"
                               "</head><body><p id=\"p1\">Chapter text</p>"
                               "<script>document.body.setAttribute('data-ran','1')</script>"
                               "<img src=\"x.png\" onerror=\"document.body.setAttribute('data-handler','1')\"/></body></html>";
    m_answer = [&](int id, const QUrl &url, const QString &path) {
        EpubChapterParseNode node;
        node.statusCode = 200;
        if (path == "OEBPS/My Chapter.xhtml") {
            node.content = EpubUtils::injectScriptsIntoHead(chapter, false, "n0nce");
            node.mimeType = "application/xhtml+xml";
        } else {
            // Four bytes of a PNG signature are no decodable picture, so the image fails to load
            // and its onerror handler would run if the page's policy let it.
            node.content = QByteArray("\x89PNG", 4);
            node.mimeType = "image/png";
        }
        // Answered at once, as the model does without a book.
        m_handler->setChapterData(id, url, node);
    };
    QVERIFY(load(QUrl("paperloom://reader/12/OEBPS/My%20Chapter.xhtml")));
    m_answer = {};
    // The log holds the picture's request as well as the chapter's, hence the look at the first
    // entry rather than at a count. "My%20Chapter.xhtml" in the URL arrives as a path with a plain
    // space.
    QVERIFY(!m_asked.isEmpty());
    QCOMPARE(std::get<0>(m_asked.first()), 12);
    QCOMPARE(std::get<2>(m_asked.first()), QString("OEBPS/My Chapter.xhtml"));
    QCOMPARE(run("document.getElementById('p1').textContent").toString(), QString("Chapter text"));
    // The book's own scripts do not run beside the reader's.
    QTRY_VERIFY(run("document.querySelectorAll('img').length").toInt() == 1);
    // Both attributes would be set by the book's own code: the inline script, which lacks the
    // nonce "n0nce", and the image's handler.
    QVERIFY(run("document.body.getAttribute('data-ran')").isNull());
    QVERIFY(run("document.body.getAttribute('data-handler')").isNull());
    QCOMPARE(m_handler->pendingJobCount(), 0);
    m_asked.clear();
}

void TestBookSchemeHandler::failedReadFailsTheRequest()
{
    m_answer = [&](int id, const QUrl &url, const QString &path) {
        EpubChapterParseNode node;
        node.error = "Chapter path not found in EPUB file: " + path;
        node.statusCode = 404;
        m_handler->setChapterData(id, url, node);
    };
    QVERIFY(load(QUrl("paperloom://reader/12/qt/qml/EpubReader/resources/root.html")));
    // The page sees a failed request, not a response with status 404: otherwise the result would
    // begin with "404".
    QCOMPARE(xhr("/12/OEBPS/missing.xhtml"), QString("failed"));
    m_answer = {};
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(std::get<0>(m_asked.first()), 12);
    QCOMPARE(std::get<2>(m_asked.first()), QString("OEBPS/missing.xhtml"));
    m_asked.clear();
}

void TestBookSchemeHandler::lateAnswerIsOnlyLogged()
{
    // Book 3 was never requested in this run, so there is no job for the answer to go to.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^No pending job found for localBookId: 3"));
    m_handler->setChapterData(3, QUrl("paperloom://reader/3/a.xhtml"), EpubChapterParseNode());
}

// A chapter refused for what it made the engine take is served as the
// book's own notice, never asked of the book's model: the notice carries the
// book's script nonce, as the reader page evaluates its code in every
// chapter (a notice without it was never laid out). What the notice's
// chapter asks for is refused, until the book is read afresh.
void TestBookSchemeHandler::refusedChapterIsTheBooksNotice()
{
    const QUrl chapter("paperloom://reader/14/OEBPS/Heavy%20One.xhtml");
    const QString policy = "document.querySelector('meta[http-equiv=\"Content-Security-Policy\"]').content";
    // The chapter is announced by its encoded URL but refused by its decoded path; both must lead
    // to the same chapter for the notice to appear.
    m_handler->chapterLoading(14, chapter);
    m_handler->refuseChapter(14, "OEBPS/Heavy One.xhtml");

    // No notice of the book's own yet: a bare one, which runs nothing.
    QVERIFY(load(chapter));
    QCOMPARE(run("document.body.innerText.trim()").toString(), EpubUtils::tooLargeChapterNotice());
    QCOMPARE(run(policy).toString(), QString("script-src 'none'"));

    m_handler->setNoticePage(14, EpubUtils::injectScriptsIntoHead(
                                     EpubUtils::noticePage(EpubUtils::tooLargeChapterNotice(), QSizeF()), false,
                                     "b00k"));
    QVERIFY(load(chapter));
    QCOMPARE(run("document.body.innerText.trim()").toString(), EpubUtils::tooLargeChapterNotice());
    QCOMPARE(run(policy).toString(), QString("script-src 'nonce-b00k' 'unsafe-eval'"));
    // What the refused chapter's page asks for is refused unread.
    QCOMPARE(xhr("/14/OEBPS/plate.png"), QString("failed"));
    // Covers both loads of the notice as well as the picture's request.
    QVERIFY(m_asked.isEmpty());

    // Read afresh, the chapter is the book's again.
    m_handler->bookReadAfresh(14);
    m_answer = [&](int id, const QUrl &url, const QString &) {
        EpubChapterParseNode node;
        node.statusCode = 200;
        node.content = EpubUtils::injectScriptsIntoHead(
            "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title></head>"
            "<body><p>Back</p></body></html>",
            false, "b00k");
        node.mimeType = "application/xhtml+xml";
        m_handler->setChapterData(id, url, node);
    };
    m_handler->chapterLoading(14, chapter);
    QVERIFY(load(chapter));
    m_answer = {};
    // The new chapter refers to no other file, so exactly one request reaches the log, and it
    // shows that the refusal is gone.
    QCOMPARE(m_asked.size(), 1);
    QCOMPARE(run("document.body.innerText.trim()").toString(), QString("Back"));
    m_handler->setNoticePage(14, QByteArray());
    m_asked.clear();
}

int main(int argc, char **argv)
{
    // The program's own registration of the scheme.
    BookSchemeHandler::registerScheme();
    // The order is fixed: custom schemes are registered before the engine starts, and the engine's
    // Quick part is initialized before the application object exists.
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);
    TestBookSchemeHandler test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_bookschemehandler.moc"
