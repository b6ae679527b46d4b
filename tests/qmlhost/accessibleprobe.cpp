#include "accessibleprobe.h"

#include <QtGui/QAccessible>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTemplates2/private/qquickpopup_p.h>

QVariantMap AccessibleProbe::of(QObject *target) const
{
    QObject *object = target;
    if (auto *popup = qobject_cast<QQuickPopup *>(target))
        object = popup->popupItem();
    QAccessibleInterface *iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (!iface || !iface->isValid())
        return {};
    const QAccessible::State state = iface->state();
    return {
        {QStringLiteral("name"), iface->text(QAccessible::Name)},
        {QStringLiteral("description"), iface->text(QAccessible::Description)},
        {QStringLiteral("role"), int(iface->role())},
        {QStringLiteral("focused"), bool(state.focused)},
        {QStringLiteral("selected"), bool(state.selected)},
        {QStringLiteral("focusable"), bool(state.focusable)},
        {QStringLiteral("invisible"), bool(state.invisible)},
        {QStringLiteral("rect"), QRectF(iface->rect())},
    };
}

QRectF AccessibleProbe::drawnRect(QQuickItem *item) const
{
    if (!item || !item->window())
        return {};
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return QRectF(item->window()->mapToGlobal(box.topLeft().toPoint()), box.size());
}

void AccessibleProbe::registerType()
{
    qmlRegisterSingletonType<AccessibleProbe>("PaperloomTest", 1, 0, "AccessibleProbe",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * { return new AccessibleProbe; });
}
