#pragma once

#include <QtCore/qobject.h>
#include <QtCore/qpointer.h>

class QKeyEvent;
class QQuickItem;

// Return and Enter press the focused button as Space does: down on the key
// press, clicked on its release. The button's own key handlers come first
// (a card that opens on Return keeps doing so); only a Return that the
// button leaves unhandled becomes its Space. A held key presses once.
// Check boxes, switches and radio buttons keep Space alone: Return in a form
// is not a toggle. Installed on the application once the style is loaded.
class ButtonReturnKey : public QObject
{
    Q_OBJECT

public:
    explicit ButtonReturnKey(QObject *parent = nullptr);

    // Installs one filter on the application, from the application's thread.
    static void install();

    static bool pressesButton(const QObject *object);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool pressed(QQuickItem *button, QKeyEvent *event);
    bool released(QQuickItem *button, QKeyEvent *event);

    QPointer<QQuickItem> m_held;
    QObject *m_resending = nullptr;
};
