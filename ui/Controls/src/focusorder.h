#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Tab goes through an item's children in their order. A view makes its
// header, footer and the items it lays over its content whenever it needs
// them, so their order among the view's delegates is the order in which
// they were made: these calls put an item where the keyboard should meet it
// among its siblings, without touching its focus, its place or its
// bindings. QML cannot reach QQuickItem's own stackBefore/stackAfter.
class FocusOrder : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // Puts the item before all its siblings.
    Q_INVOKABLE void putFirst(QQuickItem *item);
    // Puts the item right after `sibling`; nothing happens when the two
    // have different parents.
    Q_INVOKABLE void putAfter(QQuickItem *item, QQuickItem *sibling);
    // Puts the item right before `sibling`; nothing happens when the two
    // have different parents.
    Q_INVOKABLE void putBefore(QQuickItem *item, QQuickItem *sibling);
};
