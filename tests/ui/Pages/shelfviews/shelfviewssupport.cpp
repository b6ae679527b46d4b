// What the bookshelf views' tests need beside PagesTest (module
// ShelfViewsTest): switching between an account and the use without one, and
// drags from the desktop delivered to the window as the platform delivers
// them, with URLs or only text.
#include "AppStorage/datastore.h"
#include "AppStorage/settings.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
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
