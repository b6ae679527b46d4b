#pragma once

#include <QtCore/QPointer>
#include <QtQml/qqml.h>
#include <QtQuickControls2Impl/private/qquickattachedobject_p.h>

class QQuickItem;

// The colour set (a Colors object) of a part of the interface, attached to an
// item, a popup or a window. A scope inherits the set of the scope above it
// until a set is written to it; a popup, menu or dialog follows the scope of
// the item it is opened from rather than its window, and with `popover` on
// takes that set's popoverColor. With nothing held, a scope reads the Theme
// singleton's `color`, the application's own set.
//
// The tree of scopes (attached parents and children, re-parenting) comes from
// QQuickAttachedObject, the propagator behind Qt's own styles on this Qt.
class ThemeScope : public QQuickAttachedObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *color READ color WRITE setColor RESET resetColor NOTIFY colorChanged FINAL)
    Q_PROPERTY(bool popover READ popover WRITE setPopover NOTIFY popoverChanged FINAL)
    QML_ELEMENT
    QML_ATTACHED(ThemeScope)
    QML_UNCREATABLE("ThemeScope is only available as an attached property")

public:
    explicit ThemeScope(QObject *attachee = nullptr);

    static ThemeScope *qmlAttachedProperties(QObject *object);

    QObject *color() const;
    void setColor(QObject *color);
    void resetColor();

    bool popover() const { return m_popover; }
    void setPopover(bool popover);

signals:
    void colorChanged();
    void popoverChanged();

protected:
    void attachedParentChange(QQuickAttachedObject *newParent, QQuickAttachedObject *oldParent) override;

private slots:
    void followPopupParent();

private:
    void inheritFromParent();
    void inheritColor(QObject *color);
    void propagateColor();
    ThemeScope *scopeOf(QObject *object, bool create);
    ThemeScope *popupParentScope(QObject *popup);
    ThemeScope *scopeForItem(QQuickItem *item);
    void ensurePopupScope(QObject *attachee);

    static bool isPopup(const QObject *object);
    static QQuickItem *popupVisualParent(const QObject *popup);

    QPointer<QObject> m_storedColor;
    bool m_explicitColor = false;
    bool m_popover = false;
    mutable QPointer<QObject> m_themeColor;
    QPointer<ThemeScope> m_followedScope;
    QMetaObject::Connection m_followConnection;
};
