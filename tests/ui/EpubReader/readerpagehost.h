#pragma once

// The reader page as the document view drives it, for tests: the real
// root.html through the book scheme, the real book model serving the book's
// files, and a recording bridge object that answers the page the way the
// view's bridge does (start-up properties, then sizing each chapter frame by
// its content size) and keeps every call it hears.

#include "bookschemehandler.h"
#include "freedmemory.h"
#include "models/epubdatamodel.h"
#include "readerchromiumflags.h"

#include <QtCore/QJsonValue>
#include <QtCore/QMultiHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtTest/QTest>
#include <QtWebEngineQuick/QtWebEngineQuick>
#include <QtWidgets/QApplication>

class QWebEnginePage;
class QWebEngineView;
class ReaderPageHost;

class RecordingBridge : public QObject
{
    Q_OBJECT
public:
    explicit RecordingBridge(ReaderPageHost *host);

    struct Call
    {
        QString method;
        QVariant argument;
    };
    QList<Call> calls;
    QList<Call> callsOf(const QString &method) const;
    int count(const QString &method) const { return int(callsOf(method).size()); }

    Q_INVOKABLE void rootHtmlReady(double page);
    Q_INVOKABLE void rootHtmlUnloaded();
    Q_INVOKABLE void rootHtmlUpdateScroll(double scrollX, double scrollY, bool skipReadingPositionUpdate,
                                          double stamp, double page);
    Q_INVOKABLE void rootHtmlPainted();
    Q_INVOKABLE void rootHtmlPagesSliding(bool sliding);
    Q_INVOKABLE QVariantMap initChapterProperties();
    Q_INVOKABLE void didLoadDocument(const QVariantMap &info);
    Q_INVOKABLE void didApplyTextSettings(const QVariantMap &info);
    Q_INVOKABLE void didFinishSelectText(const QVariant &selection);
    Q_INVOKABLE void didSelectHighlight(const QVariantMap &info);
    Q_INVOKABLE void didClearSelection();
    Q_INVOKABLE void didClickLink(const QVariantMap &info);
    Q_INVOKABLE void didSelectImage(const QVariantMap &info);
    Q_INVOKABLE void didClickStaticElement(const QVariantMap &info);
    Q_INVOKABLE void didClickImage(const QVariantMap &info);
    Q_INVOKABLE void error(const QVariantMap &report);
    Q_INVOKABLE void log(const QVariant &object);

signals:
    void called(const QString &method);

private:
    void record(const QString &method, const QVariant &argument = {});
    ReaderPageHost *m_host;
};

class ReaderPageHost : public QObject
{
    Q_OBJECT
public:
    enum class Layout { Scrolled, Paged };

    explicit ReaderPageHost(int localId, QObject *parent = nullptr);
    ~ReaderPageHost() override;

    // Settings the bridge hands to chapters and to the main frame.
    Layout layout = Layout::Scrolled;
    bool rtl = false;
    QVariantMap extraProperties;
    int viewWidth = 1000;
    int viewHeight = 700;
    // One column of text (half the view in two columns).
    int textColumnWidth() const { return twoColumns ? viewWidth / 2 : viewWidth; }
    bool twoColumns = false;
    // The chapter read in pages: a chapter loaded before it keeps the page read in view.
    int readingChapter = -1;

    bool openBook(const QString &path);
    // The same with `model` as the book's model, which answers the book
    // scheme's requests itself, as the view's own book data does (BookData);
    // the host takes it, and serves nothing itself.
    bool openBook(const QString &path, EpubDataModel *model);
    bool loadPage();
    EpubDataModel *model() const { return m_model; }
    RecordingBridge *bridge() const { return m_bridge; }
    QWebEnginePage *page() const { return m_page; }
    QWebEngineView *view() const { return m_view; }
    int localId() const { return m_localId; }
    bool isFixedLayout() const { return m_model && m_model->isFixedLayout(); }
    bool paginatedReflowable() const { return layout == Layout::Paged && !isFixedLayout(); }

    // A script in the main frame, in the reader's own world (as the program
    // runs them), or in the page's main world (where a book's script would).
    QVariant run(const QString &script, int timeoutMs = 30000);
    QVariant runInMainWorld(const QString &script, int timeoutMs = 30000);
    // A script run in a chapter's own frame, as the script queue does it.
    QVariant runInChapter(int spineIndex, const QString &script, int timeoutMs = 30000);
    static QString frameName(int spineIndex) { return QStringLiteral("chapter-frame-%1").arg(spineIndex); }
    QString chapterUrl(int spineIndex) const;

    // Loads a chapter (at the bottom while scrolled, by number in pages) and
    // waits until the bridge has sized its frame and the frame shows.
    bool loadChapter(int spineIndex, bool offscreen = false);
    bool removeChapter(int spineIndex);
    bool isSized(int spineIndex) const { return m_sized.contains(frameName(spineIndex)); }

    // A held chapter's document is not served until release(): its frame
    // exists and stays unloaded for as long as a test needs.
    void holdChapter(int spineIndex);
    void release();

    // Called by the bridge: sizes a loaded chapter as the view does.
    void sizeFrame(const QString &name);

private:
    int m_localId;
    EpubDataModel *m_model = nullptr;
    bool m_modelServes = false;
    QWebEnginePage *m_page = nullptr;
    QWebEngineView *m_view = nullptr;
    RecordingBridge *m_bridge = nullptr;
    QMultiHash<QString, QUrl> m_waiting;
    QSet<QString> m_held;
    QSet<QString> m_sized;
};

// JSON text of a value, for putting into scripts.
QString jsonText(const QVariant &value);

// The main of a test of the reader page: the program's own registration of
// the book scheme and its engine flags, made before the engine starts, then
// the test object's functions.
template <typename Test>
int runReaderPageTest(int argc, char **argv)
{
    BookSchemeHandler::registerScheme();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", readerChromiumFlags());
    FreedMemory::giveLargeBlocksBack();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
