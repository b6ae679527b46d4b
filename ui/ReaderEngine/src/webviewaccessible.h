#pragma once

#include "readerengine_global.h"

#include <QtCore/QObject>
#include <QtGui/QAccessibleObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// The web engine's own accessible object for a WebEngineView has no name,
// no place on the screen (an empty rectangle at the screen's origin) and
// ignores the `Accessible` properties the view is given in QML: a screen
// reader finds a nameless 0x0 object between the reader's page and the
// book's text. A view handed to `describe()` stands in the tree by an
// object of its own instead: the view's rectangle as drawn, the name,
// description and role its `Accessible` holds (the engine makes that role a
// group's, whatever the QML says), and below it the engine's own tree of the
// page, read through the engine's object.
class READER_ENGINE_EXPORT WebViewAccessibility : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // From now on, and in place of an object the engine made for it already.
    Q_INVOKABLE void describe(QObject *webView) const;
};

class READER_ENGINE_EXPORT WebViewAccessible : public QAccessibleObject
{
public:
    // `engines` is the engine's own object of the same view.
    WebViewAccessible(QQuickItem *view, QAccessibleInterface *engines);

    bool isValid() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *focusChild() const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QRect rect() const override;

private:
    QQuickItem *view() const;
    QAccessibleInterface *engines() const;
    QObject *attached() const;

    // By id: the engine's object belongs to Qt's accessibility cache, which
    // deletes it with the view.
    QAccessible::Id m_engines = 0;
};
