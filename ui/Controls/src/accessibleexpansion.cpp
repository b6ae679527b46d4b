#include "accessibleexpansion.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtGui/QAccessible>
#include <QtGui/private/qaccessiblecache_p.h>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <QtGui/qpa/qplatformintegration.h>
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

// An object of the accessibility bus as its signals name one: the bus name
// of its program and its path.
struct BusObject
{
    QString service;
    QDBusObjectPath path;
};

QDBusArgument &operator<<(QDBusArgument &argument, const BusObject &object)
{
    argument.beginStructure();
    argument << object.service << object.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, BusObject &object)
{
    argument.beginStructure();
    argument >> object.service >> object.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(BusObject)

namespace {

// Qt 6.4's bridge to the desktop's accessibility bus passes on a change of
// the checked, active, enabled and focused states alone: a screen reader
// would never hear an entry open or close. The change is sent on the
// bridge's own connection, as the bridge sends the others (the same object
// path, the same arguments), so that it comes from the object the screen
// reader knows. Nothing is sent where no bridge is connected.
void sendStateChange(QAccessibleInterface *iface, const QString &state, bool on)
{
    // Asked of the platform, never taken for granted: elsewhere (the
    // offscreen platform) the platform's accessibility is no such bridge.
    QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    auto *bridge = platform ? dynamic_cast<QSpiAccessibleBridge *>(platform->accessibility()) : nullptr;
    if (!bridge || !iface || !iface->isValid())
        return;
    QDBusConnection bus = bridge->dBusConnection();
    if (!bus.isConnected())
        return;
    static const bool registered = [] {
        qDBusRegisterMetaType<BusObject>();
        return true;
    }();
    Q_UNUSED(registered);
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("StateChanged"));
    const BusObject self{bus.baseService(), QDBusObjectPath(path)};
    const BusObject root{bus.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    signal.setArguments({state, int(on), 0, QVariant::fromValue(QDBusVariant(QVariant::fromValue(self))),
                         QVariant::fromValue(root)});
    bus.send(signal);
}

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
    if (QAccessible::isActive())
        sendStateChange(QAccessible::queryAccessibleInterface(m_item), QStringLiteral("expanded"), m_expanded);
}
