#include "readerpagescripts.h"

#include "readerlayers.h"

#include <algorithm>

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonValue>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaMethod>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineScriptCollection>

// The reader page's warnings go under the controller's name, as they did
// when the page's scripts were the controller's.
Q_LOGGING_CATEGORY(lcReaderPageScripts, "paperloom.epubcontroller")

namespace {

QString resource(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcReaderPageScripts) << "The reader's script is missing:" << path;
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

const QString resources = QStringLiteral(":/qt/qml/EpubReader/resources/");

// The reader page's script, a file a concern below the reader's resources,
// joined in this order into the one script the page gets: the state the
// parts share first, then what every part uses, then the parts as the page
// runs them from its start to its text.
const QStringList readerPageParts = {
    QStringLiteral("readerpage/state.js"),
    QStringLiteral("readerpage/basics.js"),
    QStringLiteral("readerpage/startup.js"),
    QStringLiteral("readerpage/chapterholders.js"),
    QStringLiteral("readerpage/chapterplaces.js"),
    QStringLiteral("readerpage/layout.js"),
    QStringLiteral("readerpage/chaptersinview.js"),
    QStringLiteral("readerpage/fixedspreads.js"),
    QStringLiteral("readerpage/pageturns.js"),
    QStringLiteral("readerpage/scrolled.js"),
    QStringLiteral("readerpage/links.js"),
    QStringLiteral("readerpage/assistive.js"),
    QStringLiteral("readerpage/drawn.js"),
    QStringLiteral("readerpage/pagetext.js")
};

QString readerPageScript()
{
    QString joined;
    for (const QString &part : readerPageParts)
        joined += resource(resources + part) + QLatin1Char('\n');
    return joined;
}

// A chapter frame: a frame of the reader page itself (whose script marks its
// window in the reader's world, out of reach of any page script), named as
// the page names chapter frames, by its own frame element.
const QString chapterFrameTest = QStringLiteral(
    "function () {"
    " try {"
    "  var parent = window.parent;"
    "  return parent !== window && parent === window.top && parent.paperloomReaderPage === true"
    "   && /^chapter-frame-[0-9]+$/.test(window.name) && !!window.frameElement"
    "   && window.frameElement.getAttribute('name') === window.name;"
    " } catch (e) { return false; }"
    "}");

// A document the engine lays out in the reader's view that is neither the
// reader page nor a chapter frame (the caller asks that first): a document
// a chapter frames, at any depth (a frame's, an object's), since the reader
// page makes no other frames. Nothing the frame may or may not read of the
// windows around it decides this: a frame sandboxed without
// 'allow-same-origin' may read none of them, and is checked all the same.
const QString framedDocumentTest = QStringLiteral("function () { return window !== window.top; }");

QWebEngineScript script(const QString &name, const QString &source, QWebEngineScript::InjectionPoint point,
                        bool subFrames)
{
    QWebEngineScript made;
    made.setName(name);
    made.setSourceCode(source);
    made.setInjectionPoint(point);
    made.setWorldId(ReaderPageScripts::world());
    made.setRunsOnSubFrames(subFrames);
    return made;
}

QList<QWebEngineScript> buildScripts()
{
    // The reader page, in the main frame only: the web channel's client and
    // the page's own script, with the sandbox its chapter frames get. Only
    // on the reader page itself.
    const QString sandbox = ReaderLayers::holds(ReaderLayers::Sandbox) ? QStringLiteral("'allow-same-origin'")
                                                                       : QStringLiteral("null");
    const QString page =
        QStringLiteral("if (window === window.top && location.protocol === 'paperloom:'"
                       " && /\\/qt\\/qml\\/EpubReader\\/resources\\/root\\.html$/.test(location.pathname)) {\n")
        + resource(QStringLiteral(":/qtwebchannel/qwebchannel.js"))
        + QStringLiteral("\nvar chapterFrameSandbox = %1;\n").arg(sandbox)
        + QStringLiteral("var softwareDrawing = %1;\n")
              .arg(ReaderPageScripts::drawsInSoftware() ? QStringLiteral("true") : QStringLiteral("false"))
        + readerPageScript() + QStringLiteral("\n}\n");

    // The chapters' scripts, in every frame from the start of its document;
    // they go on only in a chapter frame, and keep their names to themselves
    // but for what they put on the window.
    // Whether the reader's guard is served (tests take it out): the check
    // finds a chapter without it to have failed, else.
    const QString guardServed = QStringLiteral("var guardServed = %1;\n")
                                    .arg(ReaderLayers::holds(ReaderLayers::StyleGuard) ? QStringLiteral("true")
                                                                                       : QStringLiteral("false"));
    const QString chapter = QStringLiteral("(function () {\nif (!(%1)()) return;\n").arg(chapterFrameTest) + guardServed
                            + resource(resources + QStringLiteral("reader-scripts.js"))
                            + QStringLiteral("\nPaperloom.FuturePress = FuturePress;\n})();\n");

    // The reader's check of what the engine computed, in every document a
    // chapter frames (the chapter's own is among its scripts above), from
    // the start of that document: timers are the reader page's, as in
    // chapters, and what it cannot fix is told to the chapter. Only where
    // the reader's guard is served (tests take it out, and the check with
    // it).
    const QString framed =
        ReaderLayers::holds(ReaderLayers::StyleGuard)
            ? QStringLiteral("(function () {\nif ((%1)()) return;\nif (!(%2)()) return;\n")
                      .arg(chapterFrameTest, framedDocumentTest)
                  + guardServed
                  + QStringLiteral(
                      "const Paperloom = { framed: true };\n"
                      "window.Paperloom = Paperloom;\n"
                      "Paperloom.later = function (callback, ms) { return window.top.setTimeout(callback, ms || 0); };\n"
                      "Paperloom.whenLoaded = function (callback) {\n"
                      " if (document.readyState === 'complete') callback();\n"
                      " else window.addEventListener('load', callback);\n"
                      "};\n"
                      "Paperloom.Common = { log: function (message) { console.warn(message); } };\n")
                  + resource(resources + QStringLiteral("surfaces.js")) + QStringLiteral("\n})();\n")
            : QString();

    // What pages of fixed layout need besides, once the chapter's head is
    // read: the chapter is marked as one of the fixed form.
    const QString fixed =
        QStringLiteral("(function () {\nif (!(%1)() || !window.Paperloom"
                       " || !document.querySelector('meta[name=\"paperloom-form\"][content=\"fixed\"]')) return;\n")
            .arg(chapterFrameTest)
        + resource(resources + QStringLiteral("fixed.js")) + QStringLiteral("\n})();\n");

    QList<QWebEngineScript> scripts{
        script(QStringLiteral("paperloom-reader-page"), page, QWebEngineScript::DocumentCreation, false),
        script(QStringLiteral("paperloom-chapter"), chapter, QWebEngineScript::DocumentCreation, true),
        script(QStringLiteral("paperloom-chapter-fixed"), fixed, QWebEngineScript::DocumentReady, true)};
    if (!framed.isEmpty())
        scripts << script(QStringLiteral("paperloom-framed-document"), framed, QWebEngineScript::DocumentCreation, true);
    return scripts;
}

} // namespace

static_assert(QWebEngineScript::ApplicationWorld == 1 && QWebEngineScript::MainWorld == 0,
              "ReaderLayers::scriptWorld() gives the engine's worlds by their numbers");

quint32 ReaderPageScripts::world()
{
    // Tests take the isolated world out to show that the other layers hold.
    return ReaderLayers::scriptWorld();
}

bool ReaderPageScripts::isSoftwareRenderer(const QByteArray &renderer)
{
    static const char *const software[] = {"llvmpipe", "softpipe", "swiftshader", "software rasterizer",
                                           "software renderer", "gdi generic", "basic render driver"};
    const QByteArray name = renderer.toLower();
    return std::any_of(std::begin(software), std::end(software),
                       [&](const char *word) { return name.contains(word); });
}

bool ReaderPageScripts::drawsInSoftware()
{
    // Asked once, of a context of the program's own format: the engine draws
    // through the same OpenGL. Without any, it draws in software too.
    static const bool software = [] {
        if (!qGuiApp)
            return false;
        QOpenGLContext *const previous = QOpenGLContext::currentContext();
        QSurface *const previousSurface = previous ? previous->surface() : nullptr;
        bool result = true;
        {
            QOpenGLContext context;
            if (const QOpenGLContext *shared = QOpenGLContext::globalShareContext())
                context.setFormat(shared->format());
            QOffscreenSurface surface;
            surface.setFormat(context.format());
            surface.create();
            if (context.create() && surface.isValid() && context.makeCurrent(&surface)) {
                const GLubyte *name = context.functions()->glGetString(GL_RENDERER);
                result = !name || isSoftwareRenderer(QByteArray(reinterpret_cast<const char *>(name)));
                qCInfo(lcReaderPageScripts).noquote()
                    << "Drawn by" << (name ? reinterpret_cast<const char *>(name) : "an unnamed renderer")
                    << (result ? "(in software)" : "");
                context.doneCurrent();
            }
        }
        if (previous && previousSurface)
            previous->makeCurrent(previousSurface);
        return result;
    }();
    return software;
}

QStringList ReaderPageScripts::pageParts()
{
    return readerPageParts;
}

QList<QWebEngineScript> ReaderPageScripts::scripts()
{
    static const QList<QWebEngineScript> built = buildScripts();
    return built;
}

void ReaderPageScripts::installOn(QWebEnginePage *page, QWebChannel *channel)
{
    page->scripts().insert(scripts());
    page->setWebChannel(channel, world());
}

bool ReaderPageScripts::installOnView(QObject *webView) const
{
    QObject *collection = webView ? webView->property("userScripts").value<QObject *>() : nullptr;
    const bool inserted = collection
                          && QMetaObject::invokeMethod(collection, "insert", Qt::DirectConnection,
                                                       Q_ARG(QList<QWebEngineScript>, scripts()));
    if (!inserted)
        qCWarning(lcReaderPageScripts) << "The reader's scripts could not be put on the web view";
    return inserted;
}
