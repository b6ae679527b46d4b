#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtQml/qqmlregistration.h>

#include <QtQuick/QQuickItem>

// What the style's popups need to know to take the keys as they open and
// hand them back as they close (PopupAnnouncing.qml):
// - whether the person's last input was a key, rather than a press of a
//   mouse button, a touch or a pen: what tells a popup opened by the keys
//   from one opened by a click, whatever had the keyboard before (a button
//   that a click does not focus leaves it where it was). Watched by one
//   filter on the application, installed with the style;
// - whether an item lies in a popup (a popup's own item holds it), and what
//   opened that popup: a box opened from a menu's item is handed back to
//   what opened the menu, since the menu is gone by then.
class PopupKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool lastInputByKeys();

    // The popup's own item that holds `item` (itself included); null when
    // it lies in none.
    Q_INVOKABLE static QQuickItem *popupItemOf(QQuickItem *item);
    // What opened the popup whose own item is `popupItem`, as remembered.
    Q_INVOKABLE static void rememberOpener(QQuickItem *popupItem, QQuickItem *opener);
    // What opened the popup that holds `item`; null when it lies in none,
    // or nothing was remembered.
    Q_INVOKABLE static QQuickItem *openerOf(QQuickItem *item);

    // Installs the filter once, from the application's thread.
    static void install();
};
