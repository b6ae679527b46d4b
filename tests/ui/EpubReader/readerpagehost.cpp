/*
 * Shows the reader's page in a real web engine view and serves it a book, so tests can load
 * chapters and look at the outcome. A chapter request from the scheme handler goes to the data
 * model, and the parsed chapter returns to the handler under each URL that waits for it. Calls
 * from the page arrive over the web channel and are recorded; a loaded document also queues the
 * sizing of its frame, which loadChapter() waits for. Open a book first, then load the page, then
 * chapters. The waits run the event loop, so other events are handled inside them.
 */
#include "readerpagehost.h"

#include "bookschemehandler.h"
#include "epubstore.h"
#include "readerpagescripts.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtTest/QtTest>
#include <QtWebChannel/QWebChannel>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>

// Gives text that can be put into a script as a literal, with quotes and line breaks escaped.
QString jsonText(const QVariant &value)
{
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    // A lone value: wrapped in an array and taken out again.
    const QByteArray text = QJsonDocument(QJsonArray{json}).toJson(QJsonDocument::Compact);
    // Cuts off the two brackets: the string ab becomes ["ab"], six bytes, and the middle four are
    // "ab" with its quotes.
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

namespace {

// The page's console lines, for reading failures in the test's log.
class LoggingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        // Errors are printed in every run, other levels only when the variable is set.
        if (qEnvironmentVariableIsSet("PAPERLOOM_PAGE_LOG") || level == ErrorMessageLevel)
            qDebug().noquote() << "webengine:" << message << source << line;
    }
};

} // namespace

RecordingBridge::RecordingBridge(ReaderPageHost *host)
    : QObject(host)
    , m_host(host)
{
}

QList<RecordingBridge::Call> RecordingBridge::callsOf(const QString &method) const
{
    QList<Call> found;
    for (const Call &call : calls)
        if (call.method == method)
            found.append(call);
    return found;
}

void RecordingBridge::record(const QString &method, const QVariant &argument)
{
    // Stored before the signal goes out, so a listener already finds the call in the list.
    calls.append({method, argument});
    emit called(method);
}

void RecordingBridge::rootHtmlReady(double page)
{
    record(QStringLiteral("rootHtmlReady"), page);
}
void RecordingBridge::rootHtmlUnloaded() { record(QStringLiteral("rootHtmlUnloaded")); }
// One scroll report makes two entries, stamp first, so the scroll entry holds just the position
// and the skip flag.
void RecordingBridge::rootHtmlUpdateScroll(double scrollX, double scrollY, bool skip, double stamp, double page)
{
    record(QStringLiteral("scrollStamp"), QVariantList{stamp, page});
    record(QStringLiteral("rootHtmlUpdateScroll"), QVariantList{scrollX, scrollY, skip});
}
void RecordingBridge::rootHtmlPainted() { record(QStringLiteral("rootHtmlPainted")); }
void RecordingBridge::rootHtmlPagesSliding(bool sliding) { record(QStringLiteral("rootHtmlPagesSliding"), sliding); }

// Answers the page with its layout flag and style properties. It also sends the main frame a
// script, whose result is not awaited.
QVariantMap RecordingBridge::initChapterProperties()
{
    record(QStringLiteral("initChapterProperties"));
    const bool scrolled = m_host->layout == ReaderPageHost::Layout::Scrolled;
    // The layout classes of the main frame, as the view queues them.
    m_host->page()->runJavaScript(
        QStringLiteral("setVerticalScrollingEnabled({isVerticalScrollingEnabled: %1, isReflowableLayoutPaginatedMode: "
                       "%2, isFixedLayout: %3, isRtl: %4});")
            .arg(scrolled ? "true" : "false", m_host->paginatedReflowable() ? "true" : "false",
                 m_host->isFixedLayout() ? "true" : "false", m_host->rtl ? "true" : "false"),
        ReaderPageScripts::world());
    QVariantMap css;
    css.insert(QStringLiteral("--PLM__scrollMode"),
               scrolled ? QStringLiteral("paperloom-scroll-on") : QStringLiteral("paperloom-scroll-off"));
    css.insert(QStringLiteral("--PLM__userVerticalMargin"), QStringLiteral("0"));
    css.insert(QStringLiteral("--PLM__scale"), QStringLiteral("1"));
    css.insert(QStringLiteral("--PLM__textSelectionMode"), QStringLiteral("paperloom-text-selection-enabled"));
    css.insert(QStringLiteral("--PLM__screenWidth"), QStringLiteral("%1px").arg(m_host->textColumnWidth()));
    css.insert(QStringLiteral("--PLM__pageWidth"), QStringLiteral("%1px").arg(m_host->viewWidth));
    css.insert(QStringLiteral("--PLM__screenHeight"), QStringLiteral("%1px").arg(m_host->viewHeight));
    // Copied last, so a test's own value replaces a default of the same name, such as the scale of
    // 1.
    for (auto it = m_host->extraProperties.cbegin(); it != m_host->extraProperties.cend(); ++it)
        css.insert(it.key(), it.value());
    return {{QStringLiteral("isReflowableLayoutPaginatedMode"), m_host->paginatedReflowable()},
            {QStringLiteral("cssProps"), css}};
}

void RecordingBridge::didLoadDocument(const QVariantMap &info)
{
    record(QStringLiteral("didLoadDocument"), info);
    const QString name = info.value(QStringLiteral("name")).toString();
    // Queued so the page's call returns first: sizeFrame() runs scripts in the page and spins the
    // event loop while it waits. With the host as context, the call is dropped if the host goes
    // first.
    if (!name.isEmpty())
        QMetaObject::invokeMethod(m_host, [host = m_host, name] { host->sizeFrame(name); }, Qt::QueuedConnection);
}

void RecordingBridge::didApplyTextSettings(const QVariantMap &info) { record(QStringLiteral("didApplyTextSettings"), info); }
void RecordingBridge::didFinishSelectText(const QVariant &selection)
{
    record(QStringLiteral("didFinishSelectText"), selection);
}
void RecordingBridge::didSelectHighlight(const QVariantMap &info) { record(QStringLiteral("didSelectHighlight"), info); }
void RecordingBridge::didClearSelection() { record(QStringLiteral("didClearSelection")); }
void RecordingBridge::didClickLink(const QVariantMap &info) { record(QStringLiteral("didClickLink"), info); }
void RecordingBridge::didSelectImage(const QVariantMap &info) { record(QStringLiteral("didSelectImage"), info); }
void RecordingBridge::didClickStaticElement(const QVariantMap &info)
{
    record(QStringLiteral("didClickStaticElement"), info);
}
void RecordingBridge::didClickImage(const QVariantMap &info) { record(QStringLiteral("didClickImage"), info); }
void RecordingBridge::error(const QVariantMap &report) { record(QStringLiteral("error"), report); }
void RecordingBridge::log(const QVariant &object) { record(QStringLiteral("log"), object); }

ReaderPageHost::ReaderPageHost(int localId, QObject *parent)
    : QObject(parent)
    , m_localId(localId)
{
    BookSchemeHandler *handler = EpubStore::instance()->bookSchemeHandler();
    handler->installOn(QWebEngineProfile::defaultProfile());
    connect(handler, &BookSchemeHandler::dataRequested, this, [this, handler](int id, const QUrl &url, const QString &path) {
        // The handler is shared, so requests for other books are left alone, as are those that
        // come before a book is open or when the model answers for itself.
        if (id != m_localId || !m_model || m_modelServes)
            return;
        // Several URLs can wait for one path. Two requests for the same chapter ask the model
        // once, and its one answer is then given to both.
        const bool asked = m_waiting.contains(path);
        m_waiting.insert(path, url);
        // A held path is noted as waiting but not asked for; release() does that later.
        if (!asked && !m_held.contains(path))
            m_model->requestData(path, false, handler->admissionFor(id, url));
    });

    // Has no parent and is deleted by the destructor; the page is the view's child and goes with
    // it.
    m_view = new QWebEngineView;
    m_page = new LoggingPage(QWebEngineProfile::defaultProfile(), m_view);
    m_view->setPage(m_page);
    m_bridge = new RecordingBridge(this);
    auto *channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("jsBridge"), m_bridge);
    // The reader's scripts and the bridge's channel, as the document view has them.
    ReaderPageScripts::installOn(m_page, channel);
}

ReaderPageHost::~ReaderPageHost()
{
    delete m_view;
}

// Needs an open book. Call it before the page asks for the chapter, as a request already passed to
// the model is not stopped.
void ReaderPageHost::holdChapter(int spineIndex)
{
    m_held.insert(m_model->chapterPathForSpineIndex(spineIndex));
}

void ReaderPageHost::release()
{
    // The set is emptied first, so requests that come in from here on go straight to the model.
    const QSet<QString> held = std::exchange(m_held, {});
    for (const QString &path : held) {
        // A held chapter the page has not asked for yet needs nothing here; its request will find
        // it no longer held.
        if (m_waiting.contains(path))
            m_model->requestData(path, false,
                                 EpubStore::instance()->bookSchemeHandler()->admissionFor(m_localId,
                                                                                         m_waiting.value(path)));
    }
}

// Here the host carries chapters between the handler and the model. False means the book was not
// ready within twenty seconds or has no chapters.
bool ReaderPageHost::openBook(const QString &path)
{
    delete m_model;
    m_model = new EpubDataModel(this);
    connect(m_model, &EpubDataModel::chapterReady, this, [this](const QString &chapterPath, const EpubChapterParseNode &node) {
        const QList<QUrl> urls = m_waiting.values(chapterPath);
        // Taken out before the answers are given, so a later request for the same chapter asks the
        // model anew.
        m_waiting.remove(chapterPath);
        for (const QUrl &url : urls)
            EpubStore::instance()->bookSchemeHandler()->setChapterData(m_localId, url, node);
    });
    m_modelServes = false;
    QSignalSpy ready(m_model, &EpubDataModel::dataReady);
    m_model->setLocalId(m_localId);
    m_model->setSource(QUrl::fromLocalFile(path));
    return ready.wait(20000) && m_model->chaptersCount() > 0;
}

// Takes over the given model, which becomes the host's child and is deleted with it or at the next
// openBook(). The host passes on no chapters for it, as the flag turns its own request handling
// off.
bool ReaderPageHost::openBook(const QString &path, EpubDataModel *model)
{
    delete m_model;
    m_model = model;
    m_model->setParent(this);
    m_modelServes = true;
    QSignalSpy ready(m_model, &EpubDataModel::dataReady);
    m_model->setLocalId(m_localId);
    m_model->setSource(QUrl::fromLocalFile(path));
    return ready.wait(20000) && m_model->chaptersCount() > 0;
}

bool ReaderPageHost::loadPage()
{
    m_view->resize(viewWidth, viewHeight);
    m_view->show();
    // Calls and sizes from an earlier load would otherwise satisfy the waits below at once.
    m_bridge->calls.clear();
    m_sized.clear();
    QSignalSpy loaded(m_page, &QWebEnginePage::loadFinished);
    m_page->load(QUrl(QStringLiteral("paperloom://reader/%1/qt/qml/EpubReader/resources/root.html").arg(m_localId)));
    // Long on a busy machine, as the chapters' own waits below.
    if (!loaded.wait(60000) || !loaded.first().first().toBool())
        return false;
    // The end of loading and the page's own ready call are separate events; the second comes over
    // the web channel and may be later.
    QDeadlineTimer deadline(30000);
    while (m_bridge->count(QStringLiteral("rootHtmlReady")) == 0 && !deadline.hasExpired())
        QTest::qWait(10);
    // The page laid out at the view's size.
    deadline = QDeadlineTimer(10000);
    while (run(QStringLiteral("window.innerWidth")).toInt() != viewWidth && !deadline.hasExpired())
        QTest::qWait(20);
    return m_bridge->count(QStringLiteral("rootHtmlReady")) >= 1;
}

namespace {

// Makes the asynchronous call a waited one by running the event loop in steps of five
// milliseconds. The result is invalid after a timeout, but also when the script gives undefined;
// the warning tells the two apart.
QVariant runIn(QWebEnginePage *page, const QString &script, quint32 world, int timeoutMs)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, world, [&result, &done](const QVariant &v) {
        result = v;
        done = true;
    });
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QTest::qWait(5);
    if (!done)
        qWarning() << "Script timed out:" << script.left(200);
    return result;
}

} // namespace

// Runs in the script world of the reader's own scripts, where their functions can be called.
QVariant ReaderPageHost::run(const QString &script, int timeoutMs)
{
    return runIn(m_page, script, ReaderPageScripts::world(), timeoutMs);
}

// Runs beside the scripts a document brings itself, which do not share globals with the reader's
// world.
QVariant ReaderPageHost::runInMainWorld(const QString &script, int timeoutMs)
{
    return runIn(m_page, script, QWebEngineScript::MainWorld, timeoutMs);
}

// Evaluates inside the chapter's frame. The script is passed as a quoted literal, so 1+1 is sent
// as eval("1+1") and quotes within it do not break the outer script. Without the frame the result
// is invalid.
QVariant ReaderPageHost::runInChapter(int spineIndex, const QString &script, int timeoutMs)
{
    return run(QStringLiteral("(function(){var f=document.getElementById('%1');"
                              "if(!f||!f.contentWindow)return undefined;return f.contentWindow.eval(%2);})()")
                   .arg(frameName(spineIndex), jsonText(script)),
               timeoutMs);
}

QString ReaderPageHost::chapterUrl(int spineIndex) const
{
    // Percent-encoded apart from the slashes, so a file name cannot be read as URL syntax: for
    // book 1, OEBPS/a#1.xhtml keeps its # as %23 instead of being cut off there as a fragment.
    const QString path = m_model->chapterPathForSpineIndex(spineIndex);
    QUrl url(QStringLiteral("paperloom://reader/%1/").arg(m_localId));
    return url.resolved(QUrl(QString::fromLatin1(QUrl::toPercentEncoding(path, "/")))).toString();
}

// Asks the chapter for its size and gives the frame that size. The page is also told whether the
// chapter comes before the one being read: with readingChapter at 5, chapter 3 does, 5 and 7 do
// not, and a negative value means none does.
void ReaderPageHost::sizeFrame(const QString &name)
{
    // The number after the prefix is the spine index: chapter-frame-4 gives 4.
    const int index = name.mid(QStringLiteral("chapter-frame-").size()).toInt();
    const QVariant sizeValue = runInChapter(
        index, isFixedLayout() ? QStringLiteral("Paperloom.Fixed.getPageSize();")
                               : QStringLiteral("Paperloom.Common.getContentSize();"));
    const QVariantMap size = sizeValue.toMap();
    // The name is not marked as sized here, so a loadChapter() waiting for it runs into its
    // deadline and returns false.
    if (size.isEmpty()) {
        qWarning() << "No size for" << name;
        return;
    }
    const double width = size.value(QStringLiteral("width")).toDouble();
    // Reflowable pages are as tall as the view; scrolled and fixed layouts take the height the
    // content reports.
    const double height = paginatedReflowable() ? viewHeight : size.value(QStringLiteral("height")).toDouble();
    QVariantMap options{{QStringLiteral("frameName"), name},
                        {QStringLiteral("width"), width},
                        {QStringLiteral("height"), height},
                        {QStringLiteral("isReflowableLayoutPaginatedMode"), paginatedReflowable()},
                        {QStringLiteral("isBeforeInPaginatedMode"),
                         paginatedReflowable() && readingChapter >= 0 && index < readingChapter},
                        {QStringLiteral("isLoadingAtTop"), false}};
    run(QStringLiteral("setSizeForFrame(%1);").arg(jsonText(options)));
    // Marked only after the page has run the sizing script, since loadChapter() takes this as the
    // sign to go on.
    m_sized.insert(name);
}

// Returns true once the frame is sized and marked ready. The offscreen flag matters in the paged
// layout only.
bool ReaderPageHost::loadChapter(int spineIndex, bool offscreen)
{
    const QString name = frameName(spineIndex);
    // Forgets the size of an earlier load, which would end the wait below before the new document
    // arrives.
    m_sized.remove(name);
    QVariantMap options{{QStringLiteral("frameName"), name}, {QStringLiteral("chapterUrl"), chapterUrl(spineIndex)}};
    QVariant answer;
    if (layout == Layout::Paged) {
        options.insert(QStringLiteral("isFixedLayout"), isFixedLayout());
        options.insert(QStringLiteral("isOffscreen"), offscreen);
        answer = run(QStringLiteral("loadChapterInPaginatedModeAndReturnHeight(%1);").arg(jsonText(options)));
    } else {
        answer = run(QStringLiteral("loadChapterIndexAtBottomAndReturnHeight(%1);").arg(jsonText(options)));
    }
    // A negative height is the page's refusal. A missing answer converts to 0 and passes, leaving
    // the deadline below to decide.
    if (answer.toInt() < 0)
        return false;
    // A chapter a busy machine lays out slowly: over half a minute beside
    // three other tests on two processors, after the page had laid out a
    // whole long book before it.
    QDeadlineTimer deadline(120000);
    // The document's load call and the queued sizeFrame() are both handled inside these waits.
    while (!m_sized.contains(name) && !deadline.hasExpired())
        QTest::qWait(10);
    if (!m_sized.contains(name))
        return false;
    // The frame shown and marked ready from the page's next task.
    deadline = QDeadlineTimer(30000);
    while (!run(QStringLiteral("document.getElementById('%1').classList.contains('chapter-ready')").arg(name)).toBool()
           && !deadline.hasExpired())
        QTest::qWait(10);
    return !deadline.hasExpired();
}

bool ReaderPageHost::removeChapter(int spineIndex)
{
    // The page is told whether it shows reflowable pages, as it was when the frame was sized.
    run(QStringLiteral("removeFrame('%1', %2);").arg(frameName(spineIndex), paginatedReflowable() ? "true" : "false"));
    m_sized.remove(frameName(spineIndex));
    // Asks the page itself, so true means the element is really gone from the document.
    return !run(QStringLiteral("!!document.getElementById('%1')").arg(frameName(spineIndex))).toBool();
}
