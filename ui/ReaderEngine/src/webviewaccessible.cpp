#include "webviewaccessible.h"

#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace {

// Marks the views that stand by an object of their own.
const char describedView[] = "paperloomDescribedView";

// While set, the factory below lets the engine's own factory make the
// engine's object for a view.
bool makingEngines = false;

QAccessibleInterface *viewFactory(const QString &, QObject *object)
{
    // Asked of every object's every class on its first question: the
    // cheap tests first.
    auto *view = makingEngines ? nullptr : qobject_cast<QQuickItem *>(object);
    if (!view || !view->property(describedView).toBool())
        return nullptr;
    // The engine's own object, made by its factory and put in Qt's cache;
    // the cache then takes this one for the view too and from then on
    // answers with it, the one it got last. Both go with the view.
    makingEngines = true;
    QAccessibleInterface *engines = QAccessible::queryAccessibleInterface(object);
    makingEngines = false;
    if (!engines)
        return nullptr;
    return new WebViewAccessible(view, engines);
}

} // namespace

void WebViewAccessibility::describe(QObject *webView) const
{
    if (!webView || !webView->inherits("QQuickWebEngineView"))
        return;
    // Factories are asked from the last installed: the engine installs its
    // own with the first view, so this one goes after it again.
    QAccessible::removeFactory(viewFactory);
    QAccessible::installFactory(viewFactory);
    webView->setProperty(describedView, true);
    // An object the engine made already makes way: the view's Accessible
    // asks for one as it is attached, before the view is complete.
    QAccessibleInterface *current = QAccessible::queryAccessibleInterface(webView);
    if (current && !dynamic_cast<WebViewAccessible *>(current)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(current));
        QAccessible::queryAccessibleInterface(webView);
    }
}

WebViewAccessible::WebViewAccessible(QQuickItem *view, QAccessibleInterface *engines)
    : QAccessibleObject(view)
    , m_engines(QAccessible::uniqueId(engines))
{
}

QQuickItem *WebViewAccessible::view() const
{
    return static_cast<QQuickItem *>(object());
}

QAccessibleInterface *WebViewAccessible::engines() const
{
    QAccessibleInterface *iface = QAccessible::accessibleInterface(m_engines);
    return iface && iface->isValid() ? iface : nullptr;
}

QObject *WebViewAccessible::attached() const
{
    if (!object())
        return nullptr;
    for (QObject *child : object()->children()) {
        if (child->inherits("QQuickAccessibleAttached"))
            return child;
    }
    return nullptr;
}

bool WebViewAccessible::isValid() const
{
    return QAccessibleObject::isValid() && engines();
}

QAccessibleInterface *WebViewAccessible::parent() const
{
    QAccessibleInterface *iface = engines();
    return iface ? iface->parent() : nullptr;
}

QAccessibleInterface *WebViewAccessible::child(int index) const
{
    QAccessibleInterface *iface = engines();
    return iface ? iface->child(index) : nullptr;
}

int WebViewAccessible::childCount() const
{
    QAccessibleInterface *iface = engines();
    return iface ? iface->childCount() : 0;
}

int WebViewAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    QAccessibleInterface *iface = engines();
    return iface ? iface->indexOfChild(child) : -1;
}

QAccessibleInterface *WebViewAccessible::focusChild() const
{
    QAccessibleInterface *iface = engines();
    QAccessibleInterface *focused = iface ? iface->focusChild() : nullptr;
    // The engine answers its own object while nothing in the page has it.
    return focused == iface ? const_cast<WebViewAccessible *>(this) : focused;
}

QAccessibleInterface *WebViewAccessible::childAt(int x, int y) const
{
    QAccessibleInterface *iface = engines();
    return iface ? iface->childAt(x, y) : nullptr;
}

QString WebViewAccessible::text(QAccessible::Text t) const
{
    if (QObject *given = attached()) {
        const char *name = t == QAccessible::Name ? "name" : t == QAccessible::Description ? "description" : nullptr;
        const QString text = name ? given->property(name).toString() : QString();
        if (!text.isEmpty())
            return text;
    }
    QAccessibleInterface *iface = engines();
    return iface ? iface->text(t) : QString();
}

QAccessible::Role WebViewAccessible::role() const
{
    if (QObject *given = attached()) {
        const int role = given->property("role").toInt();
        if (role != QAccessible::NoRole)
            return QAccessible::Role(role);
    }
    QAccessibleInterface *iface = engines();
    return iface ? iface->role() : QAccessible::Client;
}

QAccessible::State WebViewAccessible::state() const
{
    QAccessibleInterface *iface = engines();
    QAccessible::State state = iface ? iface->state() : QAccessible::State();
    QQuickItem *item = view();
    if (!item || !item->isVisible())
        state.invisible = true;
    return state;
}

QRect WebViewAccessible::rect() const
{
    // As Qt Quick places its items' objects: the item's box on the screen.
    QQuickItem *item = view();
    if (!item || !item->window())
        return {};
    const QPoint topLeft = item->window()->mapToGlobal(item->mapToScene(QPointF(0, 0)).toPoint());
    return QRect(topLeft, QSize(int(item->width()), int(item->height())));
}
