#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>

// How the controller reaches the reader page: one script at a time, in the
// page's main frame and the reader's own script world (ReaderPageScripts).
// The controller never talks to a web view directly, so its queue can be
// tested against a fake page.
class EpubScriptRunner
{
public:
    using Completion = std::function<void(const QVariant &result)>;

    virtual ~EpubScriptRunner() = default;

    // Starts the script in the view's main frame. The completion is called at
    // most once, later, on the GUI thread: with the script's result, or with
    // an invalid value when the script failed, answered nothing or could not
    // be started at all. A page that goes away may never call it; the
    // controller covers that case itself.
    virtual void run(QObject *view, const QString &script, Completion completion) = 0;
};

// The real runner: the web view item's invokable runJavaScript(script, world,
// callback), whose callback is a script value of the view's engine (the
// item of a WebEngineView, or any item offering the same invokable, such as a
// stand-in page in tests).
class WebViewScriptRunner : public EpubScriptRunner
{
public:
    void run(QObject *view, const QString &script, Completion completion) override;
};

// The completion handed to the view as a script value: the web engine calls
// its invokable `done` with the result. It keeps the C++ completion and
// lets go of it after the first call.
class EpubScriptCompletion : public QObject
{
    Q_OBJECT
public:
    explicit EpubScriptCompletion(EpubScriptRunner::Completion completion)
        : m_completion(std::move(completion))
    {
    }

    Q_INVOKABLE void done(const QVariant &result = QVariant());

private:
    EpubScriptRunner::Completion m_completion;
};
