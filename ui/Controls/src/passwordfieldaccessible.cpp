#include "passwordfieldaccessible.h"

#include <QtCore/qcoreapplication.h>

PasswordFieldAccessible::PasswordFieldAccessible(QQuickItem *item)
    : QAccessibleQuickItem(item)
{
}

QString PasswordFieldAccessible::text(QAccessible::Text type) const
{
    if (type == QAccessible::Name)
        return object()->property("accessibleName").toString();
    return QAccessibleQuickItem::text(type);
}

QAccessibleInterface *PasswordFieldAccessible::create(const QString &className, QObject *object)
{
    Q_UNUSED(className);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !object->inherits("QQuickTextInput"))
        return nullptr;
    const QVariant name = object->property("accessibleName");
    if (!name.isValid() || name.metaType().id() != QMetaType::QString)
        return nullptr;
    return new PasswordFieldAccessible(item);
}

namespace {
void installPasswordFieldAccessible()
{
    QAccessible::installFactory(PasswordFieldAccessible::create);
}
} // namespace

// Later factories are asked first: this one comes before Qt Quick's own,
// which the module's import has installed by the time this library loads.
Q_COREAPP_STARTUP_FUNCTION(installPasswordFieldAccessible)
