/*
 * Turns what Qt's accessibility layer reports into plain maps and lists that QML can read. The
 * queries ask the live interfaces at the moment of the call, while events are caught by a
 * process-wide handler that sorts them into three static lists. Those lists belong to the process,
 * not to one probe. Recording has to be turned on before the action under test, and the lists read
 * before it is turned off, since either switch empties them.
 */
#include "accessibleprobe.h"

#include <QtGui/QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtQuickTemplates2/private/qquickpopup_p.h>

#include <functional>

QVariantMap AccessibleProbe::of(QObject *target) const
{
    // A popup is not an item itself, so the query goes to the item that stands for it. A popup
    // without such an item leaves object null and ends in the empty map.
    QObject *object = target;
    if (auto *popup = qobject_cast<QQuickPopup *>(target))
        object = popup->popupItem();
    QAccessibleInterface *iface = object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    if (!iface || !iface->isValid())
        return {};
    const QAccessible::State state = iface->state();
    QVariantMap reported{
        {QStringLiteral("name"), iface->text(QAccessible::Name)},
        {QStringLiteral("description"), iface->text(QAccessible::Description)},
        {QStringLiteral("role"), int(iface->role())},
        {QStringLiteral("focused"), bool(state.focused)},
        {QStringLiteral("selected"), bool(state.selected)},
        {QStringLiteral("focusable"), bool(state.focusable)},
        {QStringLiteral("invisible"), bool(state.invisible)},
        {QStringLiteral("checkable"), bool(state.checkable)},
        {QStringLiteral("checked"), bool(state.checked)},
        {QStringLiteral("pressed"), bool(state.pressed)},
        {QStringLiteral("expandable"), bool(state.expandable)},
        {QStringLiteral("expanded"), bool(state.expanded)},
        {QStringLiteral("rect"), QRectF(iface->rect())},
    };
    // What the bridge hands out as the Value interface's minimum, maximum
    // and current value.
    if (QAccessibleValueInterface *value = iface->valueInterface()) {
        // These three keys exist only for objects with a value interface, so their absence tells a
        // test that there is none.
        reported.insert(QStringLiteral("minimum"), value->minimumValue());
        reported.insert(QStringLiteral("maximum"), value->maximumValue());
        reported.insert(QStringLiteral("current"), value->currentValue());
    }
    return reported;
}

QRectF AccessibleProbe::drawnRect(QQuickItem *item) const
{
    if (!item || !item->window())
        return {};
    // Mapping the whole rectangle, not just its corner, carries the item's scale and rotation into
    // the box; a rotated item gives its bounding box.
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    // Only the corner is rounded to whole pixels, the size keeps its fractions. With the window's
    // content at (100, 50), a box at (10.6, 20.4) is rounded to (11, 20) and reported at (111,
    // 70).
    return QRectF(item->window()->mapToGlobal(box.topLeft().toPoint()), box.size());
}

QVariantList AccessibleProbe::windowTree(QQuickItem *item, int limit) const
{
    QVariantList nodes;
    // An item that is null or in no window gives a null root, which the walk turns into an empty
    // list.
    QAccessibleInterface *root = item && item->window() ? QAccessible::queryAccessibleInterface(item->window())
                                                        : nullptr;
    // A page's tree is deep but never this deep; a cycle would be.
    constexpr int maxDepth = 200;
    // A std::function rather than auto, because the lambda calls itself by name; it is captured by
    // reference and used only within this call.
    const std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *iface, int depth) {
        // Checked on entry, so the list never outgrows the limit, and a limit of 0 gives an empty
        // list. An invalid interface is skipped together with everything below it. The root has
        // depth 0, so depth 200 is still listed.
        if (!iface || !iface->isValid() || nodes.size() >= limit || depth > maxDepth)
            return;
        const QAccessible::State state = iface->state();
        // The parent is what the interface itself names, not the node the walk came from, so a
        // test can compare the two. An id of 0 there means that it names no parent.
        QVariantMap node{
            {QStringLiteral("depth"), depth},
            {QStringLiteral("name"), iface->text(QAccessible::Name)},
            {QStringLiteral("description"), iface->text(QAccessible::Description)},
            {QStringLiteral("role"), int(iface->role())},
            {QStringLiteral("roleName"), QString::fromLatin1(qAccessibleRoleString(iface->role()))},
            {QStringLiteral("invisible"), bool(state.invisible)},
            {QStringLiteral("offscreen"), bool(state.offscreen)},
            {QStringLiteral("focusable"), bool(state.focusable)},
            {QStringLiteral("rect"), QRectF(iface->rect())},
            {QStringLiteral("id"), QAccessible::uniqueId(iface)},
            {QStringLiteral("parent"), iface->parent() ? QAccessible::uniqueId(iface->parent()) : 0},
        };
        // An interface need not have a QObject behind it; such a node has neither objectName nor
        // type.
        if (const QObject *object = iface->object()) {
            node.insert(QStringLiteral("objectName"), object->objectName());
            node.insert(QStringLiteral("type"), QString::fromLatin1(object->metaObject()->className()));
        }
        if (QAccessibleTextInterface *text = iface->textInterface()) {
            node.insert(QStringLiteral("text"), text->text(0, text->characterCount()));
            // Qt writes the range over which the attributes hold into these two. The call needs
            // them, but the node does not report them.
            int start = 0, end = 0;
            node.insert(QStringLiteral("attributes"), text->attributes(0, &start, &end));
        }
        // Added before its children are visited, so a parent precedes its descendants, and a
        // node's subtree is the run of greater depths that follows it.
        nodes.append(node);
        const int count = iface->childCount();
        for (int i = 0; i < count; ++i)
            walk(iface->child(i), depth + 1);
    };
    walk(root, 0);
    return nodes;
}

void AccessibleProbe::setActive(bool active) const
{
    QAccessible::setActive(active);
}

namespace {

// The update handler is a plain function pointer and can carry no probe with it, so the lists live
// outside the class. They are returned by reference for the handler to append to and
// recordFocusEvents to clear.
QVariantList &recordedFocusEvents()
{
    static QVariantList events;
    return events;
}

QVariantList &recordedStateChanges()
{
    static QVariantList changes;
    return changes;
}

QVariantList &recordedShowings()
{
    static QVariantList showings;
    return showings;
}

// Handles showing and hiding, state changes and focus, each with its own list. The values are
// copied out at once, as the object may be gone when the test reads them. An event without an
// interface is still kept, with an empty name and role -1.
void recordFocusEvent(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::ObjectShow || event->type() == QAccessible::ObjectHide) {
        QAccessibleInterface *iface = event->accessibleInterface();
        recordedShowings().append(QVariantMap{
            {QStringLiteral("name"), iface ? iface->text(QAccessible::Name) : QString()},
            {QStringLiteral("role"), iface ? int(iface->role()) : -1},
            {QStringLiteral("shown"), event->type() == QAccessible::ObjectShow},
            {QStringLiteral("id"), iface ? double(QAccessible::uniqueId(iface)) : 0.0},
        });
        return;
    }
    if (event->type() == QAccessible::StateChanged) {
        QAccessibleInterface *iface = event->accessibleInterface();
        // The cast relies on the type check above. The changed states say which flags flipped, not
        // to what, so the present state is read as well: unticking a box gives checkedChanged true
        // with checked false.
        const QAccessible::State changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        const QAccessible::State now = iface ? iface->state() : QAccessible::State();
        recordedStateChanges().append(QVariantMap{
            {QStringLiteral("name"), iface ? iface->text(QAccessible::Name) : QString()},
            {QStringLiteral("role"), iface ? int(iface->role()) : -1},
            {QStringLiteral("expandedChanged"), bool(changed.expanded)},
            {QStringLiteral("checkedChanged"), bool(changed.checked)},
            {QStringLiteral("expanded"), bool(now.expanded)},
            {QStringLiteral("checked"), bool(now.checked)},
        });
        return;
    }
    // Other kinds of event are dropped here, and do not reach the platform either while this
    // handler is installed.
    if (event->type() != QAccessible::Focus)
        return;
    QAccessibleInterface *iface = event->accessibleInterface();
    QObject *object = iface ? iface->object() : nullptr;
    recordedFocusEvents().append(QVariantMap{
        {QStringLiteral("name"), iface ? iface->text(QAccessible::Name) : QString()},
        {QStringLiteral("role"), iface ? int(iface->role()) : -1},
        {QStringLiteral("objectName"), object ? object->objectName() : QString()},
        {QStringLiteral("type"), object ? QString::fromLatin1(object->metaObject()->className()) : QString()},
    });
}

} // namespace

void AccessibleProbe::recordFocusEvents(bool on) const
{
    // Cleared on turning off as well as on, so nothing is left over for the next test.
    recordedFocusEvents().clear();
    recordedStateChanges().clear();
    recordedShowings().clear();
    // Qt sends nothing while no assistive technology is there: the
    // platform's accessibility is made active for as long, as a screen
    // reader's coming makes it, and the events kept instead of sent.
    QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration();
    if (QPlatformAccessibility *accessibility = platform ? platform->accessibility() : nullptr)
        accessibility->setActive(on);
    // Qt has one update handler for the process; installing null gives delivery back to the
    // platform.
    QAccessible::installUpdateHandler(on ? recordFocusEvent : nullptr);
}

QVariantList AccessibleProbe::focusEvents() const
{
    // Returned by value, so events that come later do not alter a list the test already holds.
    return recordedFocusEvents();
}

QVariantList AccessibleProbe::stateChanges() const
{
    return recordedStateChanges();
}

QVariantList AccessibleProbe::showings() const
{
    return recordedShowings();
}

void AccessibleProbe::registerType()
{
    // The engine owns the probe made here. Probes of several engines still share the recorded
    // lists.
    qmlRegisterSingletonType<AccessibleProbe>("PaperloomTest", 1, 0, "AccessibleProbe",
                                              [](QQmlEngine *, QJSEngine *) -> QObject * { return new AccessibleProbe; });
}
