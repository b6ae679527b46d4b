#include "epubscriptrunner.h"

#include "readerlayers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLoggingCategory>
#include <QtCore/QMetaMethod>
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>
#include <QtQml/QQmlEngine>

Q_DECLARE_LOGGING_CATEGORY(lcEpubController)

void EpubScriptCompletion::done(const QVariant &result)
{
    if (!m_completion)
        return;
    // Moved out first: the completion may destroy what owns this object.
    EpubScriptRunner::Completion completion = std::move(m_completion);
    m_completion = nullptr;
    // A script value that the engine hands over as a variant (undefined and
    // null both mean "no result").
    QVariant value = result;
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        const QJSValue js = value.value<QJSValue>();
        value = js.isUndefined() || js.isNull() ? QVariant() : js.toVariant();
    }
    completion(value);
}

namespace {

// A job that cannot run still ends, without a result, on a later turn of the
// event loop as any answer would: the queue waits for its completion before
// it starts the next job.
void failLater(EpubScriptRunner::Completion completion)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion = std::move(completion)] { completion(QVariant()); },
        Qt::QueuedConnection);
}

} // namespace

void WebViewScriptRunner::run(QObject *view, const QString &script, Completion completion)
{
    QJSEngine *engine = view ? qjsEngine(view) : nullptr;
    if (!engine)
        engine = view ? qmlEngine(view) : nullptr;
    if (!view || !engine) {
        qCWarning(lcEpubController) << "WebViewScriptRunner: the web view has no script engine, cannot run scripts";
        failLater(std::move(completion));
        return;
    }
    const QMetaObject *meta = view->metaObject();
    const int nativeIndex = meta->indexOfMethod("runJavaScript(QString,uint,QJSValue)");
    const int qmlIndex = meta->indexOfMethod("runJavaScript(QVariant,QVariant,QVariant)");
    if (nativeIndex < 0 && qmlIndex < 0) {
        qCWarning(lcEpubController) << "WebViewScriptRunner: the web view has no runJavaScript(script, world, callback)";
        failLater(std::move(completion));
        return;
    }
    auto *target = new EpubScriptCompletion(std::move(completion));
    // The callback is a closure over the object's script wrapper: the wrapper
    // (and with it the object, owned by the engine) lives exactly as long as
    // the view keeps the callback, and is collected after the page answered
    // or the view dropped it. A bare method value would not keep it alive.
    QJSEngine::setObjectOwnership(target, QJSEngine::JavaScriptOwnership);
    QJSValue factory = engine->property("_paperloomCompletionFactory").value<QJSValue>();
    if (!factory.isCallable()) {
        factory = engine->evaluate(QStringLiteral(
            "(function (target) { return function (result) { target.done(result); }; })"));
        engine->setProperty("_paperloomCompletionFactory", QVariant::fromValue(factory));
    }
    const QJSValue callback = factory.call({engine->newQObject(target)});

    bool started = false;
    if (nativeIndex >= 0) {
        started = meta->method(nativeIndex).invoke(view, Qt::DirectConnection, Q_ARG(QString, script),
                                                   Q_ARG(uint, ReaderLayers::scriptWorld()), Q_ARG(QJSValue, callback));
    } else {
        // A page written in QML declares its functions with variant arguments.
        started = meta->method(qmlIndex).invoke(view, Qt::DirectConnection, Q_ARG(QVariant, script),
                                                Q_ARG(QVariant, ReaderLayers::scriptWorld()),
                                                Q_ARG(QVariant, QVariant::fromValue(callback)));
    }
    if (!started) {
        qCWarning(lcEpubController) << "WebViewScriptRunner: the web view refused to run the script";
        // The callback value keeps its completion alive until it is called.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [callback]() mutable { callback.call(); }, Qt::QueuedConnection);
    }
}
