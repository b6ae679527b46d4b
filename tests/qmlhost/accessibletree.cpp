/*
 * Answers QML with the role, name and description that an object's accessible interface reports.
 */
#include "accessibletree.h"

#include <QtGui/QAccessible>
#include <QtQml/QQmlEngine>
#include <QtQuickTemplates2/private/qquickpopup_p.h>

QVariantMap AccessibleTree::describe(QObject *target) const
{
    if (!target)
        return {{QStringLiteral("role"), -1}};
    // Accessibility is activated before the interface is asked for, and stays active after the
    // call.
    QAccessible::setActive(true);
    QObject *object = target;
    if (auto *popup = qobject_cast<QQuickPopup *>(target))
        object = popup->popupItem();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    // A missing interface answers like a null target. Real roles are not negative, so a test can
    // tell failure by the role alone.
    if (!iface || !iface->isValid())
        return {{QStringLiteral("role"), -1}};
    return {{QStringLiteral("role"), int(iface->role())},
            {QStringLiteral("name"), iface->text(QAccessible::Name)},
            {QStringLiteral("description"), iface->text(QAccessible::Description)}};
}

void AccessibleTree::registerType()
{
    qmlRegisterSingletonType<AccessibleTree>("PaperloomTest", 1, 0, "AccessibleTree",
                                             [](QQmlEngine *, QJSEngine *) -> QObject * {
                                                 return new AccessibleTree;
                                             });
}
