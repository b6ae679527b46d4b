#include "epubscriptrunner.h"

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

void WebViewScriptRunner::run(QObject *view, const QString &script, Completion completion)
{
    QJSEngine *engine = view ? qjsEngine(view) : nullptr;
    if (!engine)
        engine = view ? qmlEngine(view) : nullptr;
    if (!view || !engine) {
        qCWarning(lcEpubController) << "WebViewScriptRunner: the web view has no script engine, cannot run scripts";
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

    const QMetaObject *meta = view->metaObject();
    int index = meta->indexOfMethod("runJavaScript(QString,uint,QJSValue)");
    if (index >= 0) {
        meta->method(index).invoke(view, Qt::DirectConnection, Q_ARG(QString, script), Q_ARG(uint, 0u),
                                   Q_ARG(QJSValue, callback));
        return;
    }
    // A page written in QML declares its functions with variant arguments.
    index = meta->indexOfMethod("runJavaScript(QVariant,QVariant,QVariant)");
    if (index >= 0) {
        meta->method(index).invoke(view, Qt::DirectConnection, Q_ARG(QVariant, script), Q_ARG(QVariant, 0),
                                   Q_ARG(QVariant, QVariant::fromValue(callback)));
        return;
    }
    qCWarning(lcEpubController) << "WebViewScriptRunner: the web view has no runJavaScript(script, world, callback)";
}
