#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Tells assistive technology that an item opens and closes what it holds
// (an entry of a tree with entries under it): Qt Quick 6.4's Accessible has
// no expandable or expanded state. Attached to an item with an Accessible
// of its own:
//     AccessibleExpansion.expandable: hasChildren
//     AccessibleExpansion.expanded: expanded
// the item reports the states expandable, and expanded or collapsed; the
// view that opens and closes it calls tell() after, which a screen reader
// hears as a change of state, as it hears a checked box ticked.
class AccessibleExpansion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(AccessibleExpansion)
    QML_UNCREATABLE("AccessibleExpansion is an attached property.")
    Q_PROPERTY(bool expandable READ expandable WRITE setExpandable NOTIFY expandableChanged)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged)

public:
    explicit AccessibleExpansion(QObject *parent = nullptr);

    static AccessibleExpansion *qmlAttachedProperties(QObject *object);
    // The expansion attached to the object, if any.
    static AccessibleExpansion *of(QObject *object);

    bool expandable() const { return m_expandable; }
    void setExpandable(bool expandable);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

    // Tells assistive technology that the item opened or closed. Said by
    // the view that opened it, once it is laid out: a view may make the
    // item anew as it opens, which is no change to tell.
    Q_INVOKABLE void tell();

signals:
    void expandableChanged();
    void expandedChanged();

private:

    QPointer<QQuickItem> m_item;
    bool m_expandable = false;
    bool m_expanded = false;
};
