#pragma once

#include <QtQuick/private/qaccessiblequickitem_p.h>

// What a screen reader is told of a password field. Qt Quick hides the
// accessible name of any text input in a password mode (a name made from
// its text would give the password away), so the field is announced
// without a name. A field that declares `accessibleName` (PasswordField) is
// named by that property, never by its text; everything else about it is
// Qt Quick's own.
class PasswordFieldAccessible : public QAccessibleQuickItem
{
public:
    explicit PasswordFieldAccessible(QQuickItem *item);

    QString text(QAccessible::Text type) const override;

    // Installed once with the module: answers for such fields only.
    static QAccessibleInterface *create(const QString &className, QObject *object);
};
