#include "accessibleexpansion.h"

#include <QtGui/QAccessible>
#include <QtGui/private/qaccessiblecache_p.h>
#include <QtQml/qqml.h>
#include <QtQuick/QQuickItem>
#include <QtQuick/private/qaccessiblequickitem_p.h>

namespace {

// An item's interface as Qt Quick makes it, with the states of its
// expansion folded in.
class ExpandableItemAccessible : public QAccessibleQuickItem
{
public:
    using QAccessibleQuickItem::QAccessibleQuickItem;

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleQuickItem::state();
        if (const AccessibleExpansion *expansion = AccessibleExpansion::of(object())) {
            if (expansion->expandable()) {
                state.expandable = true;
                state.expanded = expansion->expanded();
                state.collapsed = !expansion->expanded();
            }
        }
        return state;
    }
};

QAccessibleInterface *expandableItems(const QString &, QObject *object)
{
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item || !AccessibleExpansion::of(item))
        return nullptr;
    return new ExpandableItemAccessible(item);
}

} // namespace

AccessibleExpansion::AccessibleExpansion(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{
    // Qt asks the factory installed last first: installed once the window
    // and its views are there (Qt Quick's own comes with the first window),
    // it answers for the items it knows before Qt Quick does.
    static const bool installed = [] {
        QAccessible::installFactory(expandableItems);
        return true;
    }();
    Q_UNUSED(installed);
    // An interface Qt made for the item before (its Accessible asks for one
    // as it is made) is let go: the next one asked for is ours. Only looked
    // up, never made here: the item is still being built.
    if (m_item) {
        if (const QAccessible::Id id = QAccessibleCache::instance()->idForObject(m_item))
            QAccessible::deleteAccessibleInterface(id);
    }
}

AccessibleExpansion *AccessibleExpansion::qmlAttachedProperties(QObject *object)
{
    return new AccessibleExpansion(object);
}

AccessibleExpansion *AccessibleExpansion::of(QObject *object)
{
    return qobject_cast<AccessibleExpansion *>(qmlAttachedPropertiesObject<AccessibleExpansion>(object, false));
}

void AccessibleExpansion::setExpandable(bool expandable)
{
    if (m_expandable == expandable)
        return;
    m_expandable = expandable;
    emit expandableChanged();
}

void AccessibleExpansion::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    emit expandedChanged();
}

void AccessibleExpansion::tell()
{
    if (!m_item || !m_expandable)
        return;
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(m_item, changed);
    QAccessible::updateAccessibility(&event);
}
