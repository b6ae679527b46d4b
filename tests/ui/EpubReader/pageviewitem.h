/*
 * Lets code written for the web view item drive a ReaderPageHost's page: scripts go to that page,
 * and each result returns later through the script callback, converted by the given engine. The
 * host must outlive this object, which keeps a plain pointer to it.
 */
#pragma once

#include "readerpagehost.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/QJSEngine>
#include <QtQml/QJSValue>
#include <QtWebEngineCore/QWebEnginePage>

// The host's page seen as the web view item: runJavaScript with a script
// callback, its size and zoom, and the render process signal.
class PageViewItem : public QObject
{
    Q_OBJECT
    Q_PROPERTY(qreal width READ width NOTIFY sizeChanged)
    Q_PROPERTY(qreal height READ height NOTIFY sizeChanged)
    Q_PROPERTY(qreal zoomFactor READ zoomFactor CONSTANT)
public:
    PageViewItem(ReaderPageHost *host, QJSEngine *engine)
        : m_host(host)
        , m_engine(engine)
    {
        // The page's own status and exit code are dropped; listeners get zeros and learn only that
        // the process ended.
        connect(host->page(), &QWebEnginePage::renderProcessTerminated, this,
                [this] { emit renderProcessTerminated(0, 0); });
    }
    qreal width() const { return m_host->viewWidth; }
    qreal height() const { return m_host->viewHeight; }
    qreal zoomFactor() const { return 1; }
    // Counts scripts as they are sent, whether or not an answer comes.
    int calls = 0;

    Q_INVOKABLE void runJavaScript(const QString &script, uint worldId, const QJSValue &callback)
    {
        ++calls;
        // The answer arrives on a later turn of the event loop, when the engine may be gone; the
        // guarded pointer then drops it.
        QPointer<QJSEngine> engine(m_engine);
        m_host->page()->runJavaScript(script, worldId, [callback, engine](const QVariant &result) {
            if (!engine)
                return;
            QJSValue f = callback;
            f.call({engine->toScriptValue(result)});
        });
    }

signals:
    void sizeChanged();
    void renderProcessTerminated(int status, int exitCode);

private:
    ReaderPageHost *m_host;
    QJSEngine *m_engine;
};
