#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

// Tells assistive technology which item the keyboard is on when that item
// does not hold Qt Quick's active focus itself. Qt Quick 6.4's TableView and
// TreeView keep the keys and move only their current cell, and say nothing
// of it: a screen reader hears the view once as it takes the keys, then
// nothing while the arrows move through its entries. Each entry the keys
// reach is told as the focused object, as a focused control is; what the
// screen reader then asks of it (name, role, states) is the item's own
// Accessible.
class AccessibleFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The item (one with an Accessible of its own, such as a view's entry)
    // is now where the keyboard is.
    Q_INVOKABLE void moveTo(QQuickItem *item) const;
};
