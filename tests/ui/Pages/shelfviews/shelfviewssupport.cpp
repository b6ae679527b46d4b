// What the bookshelf views' tests need beside PagesTest (module
// ShelfViewsTest): switching between an account and the use without one, a
// request to the service that is answered or finds nothing there, and drags
// from the desktop delivered to the window as the platform delivers them,
// with URLs or only text.
#include "AppStorage/datastore.h"
#include "AppStorage/settings.h"

#include <appcapabilities.h>

#include <QtCore/QEventLoop>
#include <QtCore/QMimeData>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDragLeaveEvent>
#include <QtGui/QDragMoveEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlEngine>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

class ShelfViewsTest : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Without an account: a guest session and no token.
    Q_INVOKABLE void setGuest(bool guest)
    {
        Settings *settings = DataStore::instance()->settings();
        settings->setGuestSession(guest);
        if (guest)
            settings->setToken(QString());
        else if (settings->token().isEmpty())
            settings->setToken(QStringLiteral("test-token"));
    }

    // Whether the system has no reachability backend, so that the
    // program's requests to the service tell whether it is online.
    Q_INVOKABLE bool reachabilityUntold() const
    {
        AppCapabilities::instance();
        return !QNetworkInformation::instance();
    }

    // How many of the program's requests are on their way: each one's
    // answer tells whether the program is online.
    Q_INVOKABLE int requestsOnTheirWay() const
    {
        int count = 0;
        const auto replies = AppCapabilities::instance()->networkAccessManager()->findChildren<QNetworkReply *>(
            Qt::FindDirectChildrenOnly);
        for (const QNetworkReply *reply : replies)
            count += reply->isRunning() ? 1 : 0;
        return count;
    }

    // One request of the program to the service, which answers it or is not
    // there (nothing listens where it is). Gives back whether the program
    // counts itself online after it.
    Q_INVOKABLE bool requestTheService(bool answering)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost);
        QUrl service(QStringLiteral("http://127.0.0.1/api/"));
        service.setPort(server.serverPort());
        if (answering) {
            connect(&server, &QTcpServer::newConnection, &server, [&server] {
                QTcpSocket *socket = server.nextPendingConnection();
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
                });
            });
        } else {
            server.close();
        }
        QSettings().setValue(QStringLiteral("service/apiUrl"), service.toString());
        std::unique_ptr<QNetworkReply> reply(
            AppCapabilities::instance()->networkAccessManager()->get(QNetworkRequest(service)));
        QEventLoop loop;
        connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        QSettings().remove(QStringLiteral("service/apiUrl"));
        return AppCapabilities::instance()->isOnline();
    }

    // Drags over `item` at its point (x, y): enter, move, and then a drop or
    // a leave. Gives back whether the window accepted the drag on entering,
    // and on a drop whether the drop was accepted, as "entered,dropped".
    Q_INVOKABLE QString drag(QQuickItem *item, qreal x, qreal y, const QStringList &urls, const QString &text,
                             bool drop)
    {
        if (!item || !item->window())
            return QStringLiteral("no window");
        QQuickWindow *window = item->window();
        const QPoint at = item->mapToScene(QPointF(x, y)).toPoint();
        QMimeData data;
        if (!urls.isEmpty()) {
            QList<QUrl> list;
            for (const QString &url : urls)
                list << QUrl(url);
            data.setUrls(list);
        }
        if (!text.isEmpty())
            data.setText(text);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &enter);
        const bool entered = enter.isAccepted();
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &move);
        bool dropped = false;
        if (drop) {
            QDropEvent dropEvent(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QGuiApplication::sendEvent(window, &dropEvent);
            dropped = dropEvent.isAccepted();
        }
        return QStringLiteral("%1,%2").arg(entered ? u"entered" : u"refused", dropped ? u"dropped" : u"none");
    }

    // The first half of a drag, left hanging over the item so that a test
    // can look at the overlay; leave() ends it.
    Q_INVOKABLE bool enter(QQuickItem *item, qreal x, qreal y, const QStringList &urls, const QString &text)
    {
        if (!item || !item->window())
            return false;
        m_data.reset(new QMimeData);
        if (!urls.isEmpty()) {
            QList<QUrl> list;
            for (const QString &url : urls)
                list << QUrl(url);
            m_data->setUrls(list);
        }
        if (!text.isEmpty())
            m_data->setText(text);
        m_window = item->window();
        const QPoint at = item->mapToScene(QPointF(x, y)).toPoint();
        QDragEnterEvent enter(at, Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(m_window, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, m_data.get(), Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(m_window, &move);
        return enter.isAccepted();
    }

    Q_INVOKABLE void leave()
    {
        if (!m_window)
            return;
        QDragLeaveEvent leave;
        QGuiApplication::sendEvent(m_window, &leave);
        m_window = nullptr;
        m_data.reset();
    }

private:
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<QMimeData> m_data;
};

static void registerShelfViewsTestTypes()
{
    qmlRegisterSingletonType<ShelfViewsTest>("ShelfViewsTest", 1, 0, "ShelfViewsTest",
                                             [](QQmlEngine *, QJSEngine *) { return new ShelfViewsTest; });
}
Q_CONSTRUCTOR_FUNCTION(registerShelfViewsTestTypes)

#include "shelfviewssupport.moc"
