/*
 * Carries a later start's request to the instance already running, and acts on it there. On the
 * sending side, handOverToPrimaryInstance passes on an activation and the link, if there is one,
 * and turns the outcome into an exit code. On the receiving side, handleInstanceMessage tells the
 * messages apart by their text, and both known kinds end in bringWindowToFront.
 */
#include "instancemessages.h"

#include <kdsingleapplication.h>

#include <QtCore/QDebug>
#include <QtCore/QUrl>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuick/QQuickWindow>

namespace Startup {

QByteArray pendingUrlFromArguments(const QStringList &arguments)
{
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String(UrlOption))
        return arguments.at(2).toUtf8();
    return {};
}

bool sendToPrimaryInstance(KDSingleApplication &instance, const QByteArray &pendingUrl)
{
    // Activation goes first and a failure ends the exchange, so no link is sent to an instance
    // that did not take the first message.
    if (!instance.sendMessage(ActivateMessage))
        return false;
    // Option and link travel without a separator: "--url" and "paperloom:x" become
    // "--urlpaperloom:x", and handleInstanceMessage cuts the first five bytes off again.
    return pendingUrl.isEmpty() || instance.sendMessage(QByteArray(UrlOption) + pendingUrl);
}

int handOverToPrimaryInstance(KDSingleApplication &instance, const QByteArray &pendingUrl)
{
    if (!instance.lockError().isEmpty()) {
        qCritical().noquote() << "Paperloom cannot start: it cannot tell whether it is running already, because"
                              << instance.lockError();
        return 1;
    }
    if (sendToPrimaryInstance(instance, pendingUrl))
        return 0;
    if (!instance.peerError().isEmpty()) {
        qCritical().noquote() << "Paperloom cannot start: nothing was handed over, because"
                              << instance.peerError();
        return 1;
    }
    qCritical().noquote() << "Paperloom is running already but does not answer (" + instance.socketName()
            + "): end that process, then start Paperloom again.";
    return 1;
}

void handleInstanceMessage(const QByteArray &message, QGuiApplication *app,
                           const std::function<void(const QUrl &)> &openUrl)
{
    if (message == ActivateMessage) {
        qDebug() << "Activating existing instance: focus window: " << (app ? app->focusWindow() : nullptr);
        bringWindowToFront(app);
    } else if (message.startsWith(UrlOption)) {
        const QString link = QString::fromUtf8(message.mid(int(qstrlen(UrlOption))));
        qDebug() << "Opening app link from another instance";
        // Calling an empty std::function would throw. The window is raised after the link is
        // opened, so a window shown by openUrl can already be chosen.
        if (openUrl)
            openUrl(QUrl(link, QUrl::TolerantMode));
        bringWindowToFront(app);
    } else {
        qWarning() << "Unknown message received: " << message;
    }
}

void bringWindowToFront(QGuiApplication *app)
{
    if (!app)
        return;
    // Null while another program has the focus, the usual case when a later start calls. A focused
    // window is taken as it is, even a dialog.
    QWindow *window = QGuiApplication::focusWindow();
    if (!window) {
        QList<QWindow *> candidates;
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *w : windows) {
            // Leaves out dialogs, popups and windows that belong to another one, which should not
            // come up in place of their main window.
            if (qobject_cast<QQuickWindow *>(w) && w->type() == Qt::Window && !w->transientParent())
                candidates.append(w);
        }
        for (QWindow *w : std::as_const(candidates)) {
            if (w->isVisible()) {
                window = w;
                break;
            }
        }
        // With no candidate visible, the last one is taken and the show call below makes it
        // appear.
        if (!window && !candidates.isEmpty())
            window = candidates.last();
    }
    if (!window)
        return;
    qDebug() << "Raising window:" << window->objectName();
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(Qt::WindowNoState);
    window->show();
    window->raise();
    window->requestActivate();
}

} // namespace Startup
