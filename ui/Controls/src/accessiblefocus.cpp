#include "accessiblefocus.h"

#include <QtGui/QAccessible>
#include <QtQuick/QQuickItem>

void AccessibleFocus::moveTo(QQuickItem *item) const
{
    if (!item)
        return;
    // The same event Qt Quick sends for an item that takes the focus: the
    // platform's bridge forwards it only while a screen reader listens.
    QAccessibleEvent event(item, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}
