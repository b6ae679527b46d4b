#include "buttonreturnkey.h"

#include "applicationfilter.h"

#include <QtCore/qcoreapplication.h>
#include <QtCore/qthread.h>
#include <QtGui/qevent.h>
#include <QtQuick/qquickitem.h>
#include <QtQuick/qquickwindow.h>

namespace {

bool isReturn(const QKeyEvent *event)
{
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
           && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

QKeyEvent spaceFor(const QKeyEvent *event)
{
    return QKeyEvent(event->type(), Qt::Key_Space, event->modifiers(), QStringLiteral(" "));
}

} // namespace

ButtonReturnKey::ButtonReturnKey(QObject *parent)
    : QObject(parent)
{
}

void ButtonReturnKey::install()
{
    onTheApplicationThread([](QCoreApplication *app) {
        if (app->findChild<ButtonReturnKey *>(QString(), Qt::FindDirectChildrenOnly))
            return;
        app->installEventFilter(new ButtonReturnKey(app));
    });
}

bool ButtonReturnKey::pressesButton(const QObject *object)
{
    if (!object || !object->inherits("QQuickAbstractButton"))
        return false;
    for (const char *toggle : {"QQuickCheckBox", "QQuickSwitch", "QQuickRadioButton", "QQuickCheckDelegate",
                               "QQuickSwitchDelegate", "QQuickRadioDelegate"}) {
        if (object->inherits(toggle))
            return false;
    }
    return true;
}

bool ButtonReturnKey::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (watched == m_resending)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isReturn(key))
        return false;
    if (event->type() == QEvent::KeyRelease)
        return m_held ? released(m_held, key) : false;
    auto *item = qobject_cast<QQuickItem *>(watched);
    // Only the focused item itself: a Return that a field inside a button
    // leaves alone does not press the button around it.
    if (!item || !item->window() || item->window()->activeFocusItem() != item || !pressesButton(item))
        return false;
    return pressed(item, key);
}

bool ButtonReturnKey::pressed(QQuickItem *button, QKeyEvent *event)
{
    // The button's own handlers (Keys, its C++ class) see the key first.
    m_resending = button;
    event->accept();
    QCoreApplication::sendEvent(button, event);
    m_resending = nullptr;
    if (event->isAccepted())
        return true;

    if (event->isAutoRepeat()) {
        // A held Return is one press of the button it went down on.
        if (m_held == button)
            event->accept();
        return true;
    }
    QKeyEvent space = spaceFor(event);
    m_resending = button;
    QCoreApplication::sendEvent(button, &space);
    m_resending = nullptr;
    if (space.isAccepted()) {
        m_held = button;
        event->accept();
    } else {
        // Left to the items around the button, as before.
        event->ignore();
    }
    return true;
}

bool ButtonReturnKey::released(QQuickItem *button, QKeyEvent *event)
{
    event->accept();
    if (event->isAutoRepeat())
        return true;
    m_held = nullptr;
    QKeyEvent space = spaceFor(event);
    m_resending = button;
    QCoreApplication::sendEvent(button, &space);
    m_resending = nullptr;
    return true;
}

// The style's library is loaded with the style, in every program and test
// that shows its controls.
namespace {
void installButtonReturnKey()
{
    ButtonReturnKey::install();
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(installButtonReturnKey)
