#pragma once

// A stand-in for the reader page behind the controller's script seam: a
// script engine with a tiny document of named chapter frames, each with its
// own window, into which the controller's dispatch scripts run as they would
// in the page. Answers arrive on a later turn of the event loop, or are held
// back for the test to release.

#include "epubscriptrunner.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/QJSEngine>

class FakeWebView : public QObject
{
    Q_OBJECT
signals:
    void renderProcessTerminated(int status, int exitCode);
    void loadingChanged();
};

class FakePage
{
public:
    FakePage()
    {
        engine.installExtensions(QJSEngine::ConsoleExtension);
        engine.evaluate(QStringLiteral(R"JS(
var mainLog = [];
var frameLog = [];
function record(value) { mainLog.push(value); return 'recorded'; }
function makeFrame(name, loaded, withScripts) {
    var win = {
        name: name,
        location: { href: loaded ? 'paperloom://reader/1/OEBPS/' + name + '.xhtml' : 'about:blank' },
        Paperloom: withScripts ? { Common: { ping: function () { return 'pong:' + name; } },
                                   CFI: { answer: function (x) { return x; } },
                                   Highlights: { setHighlights: function (list) { frameLog.push([name, list]); return list.length; } } }
                               : undefined
    };
    win.eval = function (src) { var Paperloom = win.Paperloom; frameLog.push([name, 'eval']); return eval(src); };
    return { name: name, contentWindow: win };
}
var frames = [];
var document = { getElementsByTagName: function (tag) { return tag === 'iframe' ? frames : []; } };
)JS"));
    }

    void addFrame(const QString &name, bool loaded, bool withScripts)
    {
        engine.globalObject().property(QStringLiteral("frames")).property(QStringLiteral("push")).callWithInstance(
            engine.globalObject().property(QStringLiteral("frames")),
            {engine.globalObject().property(QStringLiteral("makeFrame")).call({name, loaded, withScripts})});
    }

    QVariant evaluate(const QString &script)
    {
        const QJSValue value = engine.evaluate(script);
        if (value.isError() || value.isUndefined() || value.isNull())
            return {};
        return value.toVariant();
    }

    QJSEngine engine;
};

class FakePageRunner : public EpubScriptRunner
{
public:
    struct Pending
    {
        QPointer<QObject> view;
        QString script;
        Completion completion;
    };

    explicit FakePageRunner(FakePage *page)
        : m_page(page)
    {
    }

    void run(QObject *view, const QString &script, Completion completion) override
    {
        ran.append({view, script, {}});
        if (holdAnswers) {
            pending.append({view, script, std::move(completion)});
            return;
        }
        const QVariant result = m_page->evaluate(script);
        QTimer::singleShot(0, [completion = std::move(completion), result] { completion(result); });
    }

    // Answers the oldest held job with what the page gives for its script.
    void answerNext()
    {
        Pending job = pending.takeFirst();
        job.completion(m_page->evaluate(job.script));
    }

    bool holdAnswers = false;
    QList<Pending> ran;
    QList<Pending> pending;

private:
    FakePage *m_page;
};
