#pragma once

#include <QtCore/QObject>
#include <QtCore/QRectF>
#include <QtCore/QVariantMap>

class QQuickItem;

// What a screen reader is told of an item, read through Qt's accessibility
// interface rather than the item's own Accessible properties: the singleton
// AccessibleProbe of the module PaperloomTest. The interface is where Qt
// folds the item's state (focus, visibility, the window's place on the
// screen) into what assistive technology sees, and where a QML test can
// find that the two differ.
class AccessibleProbe : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // { name, description, role (QAccessible::Role), focused, selected,
    //   focusable, invisible, checkable, checked, pressed, expandable,
    //   expanded, rect (screen coordinates, as the interface
    //   reports it) }, or an empty map when the item has no accessible
    //   interface. Of a popup, what its own item (the one that stands for
    //   the popup in the tree) reports.
    Q_INVOKABLE QVariantMap of(QObject *target) const;

    // The item's own box in screen coordinates, as it is drawn.
    Q_INVOKABLE QRectF drawnRect(QQuickItem *item) const;

    // Every object of the accessibility tree of the item's window, walked
    // from the window down as a screen reader walks it, in the tree's order:
    // { depth, name, description, role, roleName, invisible, offscreen,
    //   focusable, rect, id and the id of the object it names its parent
    //   (Qt's accessibility ids: a screen reader goes up by the parent),
    //   objectName and type (its class) of the object behind it, text (of a
    //   text interface), attributes (a text interface's at its start) }. At
    //   most `limit` objects.
    Q_INVOKABLE QVariantList windowTree(QQuickItem *item, int limit = 20000) const;

    // Tells Qt's accessibility, and what follows it (the web engine among
    // them), that an assistive technology came or went, as the desktop's
    // accessibility bus tells the program.
    Q_INVOKABLE void setActive(bool active) const;

    // While on, Qt's accessibility is active as with a screen reader
    // there, and every event that tells assistive technology the keyboard
    // moved (QAccessible::Focus) is kept, with what the object it names
    // then reports: { name, role, objectName, type (its class) };
    // turning it on forgets those kept before. Off, accessibility is
    // inactive again and events go to the platform.
    Q_INVOKABLE void recordFocusEvents(bool on) const;
    Q_INVOKABLE QVariantList focusEvents() const;
    // Kept beside them while on: each change of state told, with what the
    // object then reports: { name, role, expandedChanged, checkedChanged,
    // expanded, checked }.
    Q_INVOKABLE QVariantList stateChanges() const;
    // And each object told as coming into view or going out of it (what a
    // screen reader hears as showing turned on or off, and says of an
    // alert that comes): { name, role, shown, id }.
    Q_INVOKABLE QVariantList showings() const;

    static void registerType();
};
