#include "themescope.h"

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>

namespace {

// The Theme singleton of an engine. It is written in QML, and this Qt finds
// composite singletons only through an import (qmlTypeId does not know them),
// so one small object per engine imports the module and hands it over.
QObject *themeSingleton(QQmlEngine *engine)
{
    static const char probeName[] = "_paperloom_themeProbe";
    auto *probe = engine->property(probeName).value<QObject *>();
    if (!probe) {
        QQmlComponent component(engine);
        component.setData("import QtQml\nimport Themes\nQtObject { readonly property QtObject theme: Theme }\n",
                          QUrl(QStringLiteral("qrc:/qt/qml/Themes/themeprobe.qml")));
        probe = component.create();
        if (!probe)
            return nullptr;
        probe->setParent(engine);
        engine->setProperty(probeName, QVariant::fromValue(probe));
    }
    return probe->property("theme").value<QObject *>();
}

} // namespace

ThemeScope::ThemeScope(QObject *attachee)
    : QQuickAttachedObject(attachee)
{
    // An enclosing popup's scope must exist before the base class looks for
    // our attached parent, or items inside the popup would attach to the
    // window instead.
    ensurePopupScope(attachee);
    init();
    if (isPopup(attachee)) {
        connect(attachee, SIGNAL(parentChanged()), this, SLOT(followPopupParent()));
        connect(attachee, SIGNAL(aboutToShow()), this, SLOT(followPopupParent()));
        followPopupParent();
    }
}

ThemeScope *ThemeScope::qmlAttachedProperties(QObject *object)
{
    return new ThemeScope(object);
}

QObject *ThemeScope::color() const
{
    if (m_storedColor)
        return m_storedColor;
    if (m_themeColor)
        return m_themeColor;
    QObject *attachee = parent();
    QQmlEngine *engine = qobject_cast<QQmlEngine *>(attachee);
    if (!engine)
        engine = qmlEngine(attachee);
    if (!engine)
        return nullptr;
    // Looked up once and kept: the application's set stays the same object
    // for the singleton's life, only its roles change with the appearance.
    if (QObject *theme = themeSingleton(engine))
        m_themeColor = theme->property("color").value<QObject *>();
    return m_themeColor;
}

void ThemeScope::setColor(QObject *color)
{
    m_explicitColor = true;
    if (m_storedColor == color)
        return;
    m_storedColor = color;
    propagateColor();
    emit colorChanged();
}

void ThemeScope::resetColor()
{
    if (!m_explicitColor)
        return;
    m_explicitColor = false;
    inheritFromParent();
}

void ThemeScope::setPopover(bool popover)
{
    if (m_popover == popover)
        return;
    m_popover = popover;
    emit popoverChanged();
    inheritFromParent();
}

void ThemeScope::attachedParentChange(QQuickAttachedObject *, QQuickAttachedObject *)
{
    inheritFromParent();
}

void ThemeScope::inheritFromParent()
{
    ThemeScope *source = m_followedScope;
    if (!source)
        source = qobject_cast<ThemeScope *>(attachedParent());
    QObject *inherited = source ? source->m_storedColor.data() : nullptr;
    if (m_popover && inherited)
        inherited = inherited->property("popoverColor").value<QObject *>();
    inheritColor(inherited);
}

void ThemeScope::inheritColor(QObject *color)
{
    if (m_explicitColor)
        return;
    if (m_storedColor == color)
        return;
    m_storedColor = color;
    propagateColor();
    emit colorChanged();
}

void ThemeScope::propagateColor()
{
    const auto children = attachedChildren();
    for (QQuickAttachedObject *child : children) {
        if (auto *scope = qobject_cast<ThemeScope *>(child))
            scope->inheritFromParent();
    }
}

void ThemeScope::followPopupParent()
{
    ThemeScope *target = popupParentScope(parent());
    if (target == this)
        target = nullptr;
    if (target != m_followedScope) {
        disconnect(m_followConnection);
        m_followedScope = target;
        if (target)
            m_followConnection = connect(target, &ThemeScope::colorChanged, this, &ThemeScope::inheritFromParent);
    }
    inheritFromParent();
}

ThemeScope *ThemeScope::scopeOf(QObject *object, bool create)
{
    // Our own attachee's scope is us; asking the engine for it while we are
    // still being constructed would make a second one.
    if (object == parent())
        return this;
    return qobject_cast<ThemeScope *>(qmlAttachedPropertiesObject<ThemeScope>(object, create));
}

ThemeScope *ThemeScope::popupParentScope(QObject *popup)
{
    QQuickItem *visualParent = popupVisualParent(popup);
    if (visualParent && !visualParent->inherits("QQuickOverlay"))
        return scopeForItem(visualParent);
    // Parented to the overlay (or to nothing): follow the object the popup
    // was declared in.
    for (QObject *ancestor = popup ? popup->parent() : nullptr; ancestor; ancestor = ancestor->parent()) {
        if (isPopup(ancestor))
            return scopeOf(ancestor, true);
        if (auto *item = qobject_cast<QQuickItem *>(ancestor))
            return scopeForItem(item);
    }
    return nullptr;
}

ThemeScope *ThemeScope::scopeForItem(QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (ThemeScope *scope = scopeOf(item, false))
            return scope;
        if (isPopup(item->parent()))
            return scopeOf(item->parent(), true);
    }
    return nullptr;
}

void ThemeScope::ensurePopupScope(QObject *attachee)
{
    QQuickItem *item = qobject_cast<QQuickItem *>(attachee);
    if (!item) {
        if (!isPopup(attachee))
            return;
        item = popupVisualParent(attachee);
    }
    for (; item; item = item->parentItem()) {
        QObject *owner = item->parent();
        if (owner != attachee && isPopup(owner)) {
            scopeOf(owner, true);
            return;
        }
    }
}

bool ThemeScope::isPopup(const QObject *object)
{
    return object && object->inherits("QQuickPopup");
}

QQuickItem *ThemeScope::popupVisualParent(const QObject *popup)
{
    return popup ? popup->property("parent").value<QQuickItem *>() : nullptr;
}
