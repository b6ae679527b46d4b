#include "focusorder.h"

#include <QtQuick/QQuickItem>

void FocusOrder::putFirst(QQuickItem *item)
{
    if (!item || !item->parentItem())
        return;
    const QList<QQuickItem *> siblings = item->parentItem()->childItems();
    if (!siblings.isEmpty() && siblings.constFirst() != item)
        item->stackBefore(siblings.constFirst());
}

void FocusOrder::putAfter(QQuickItem *item, QQuickItem *sibling)
{
    if (!item || !sibling || item == sibling || !item->parentItem() || item->parentItem() != sibling->parentItem())
        return;
    item->stackAfter(sibling);
}

void FocusOrder::putBefore(QQuickItem *item, QQuickItem *sibling)
{
    if (!item || !sibling || item == sibling || !item->parentItem() || item->parentItem() != sibling->parentItem())
        return;
    item->stackBefore(sibling);
}
