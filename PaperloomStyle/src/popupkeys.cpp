/*
 * Tracks whether the latest press came from the keyboard or a pointer, and ties each popup to the
 * item that opened it. An application-wide event filter keeps the input flag up to date, while the
 * opener is stored as a dynamic property on the popup's item. Lookups can start from any item
 * inside a popup, since they climb the parents first.
 */
#include "popupkeys.h"

#include "applicationfilter.h"

#include <QtGui/qevent.h>
#include <QtQuick/qquickitem.h>

#include <utility>

namespace {

// False until a first key press, so a popup opened before any input does not count as opened by
// keys.
bool s_byKeys = false;

// The opener of each popup, on its own item (gone with either).
constexpr const char *openerProperty = "_paperloomPopupOpener";

class InputWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            // Modifiers alone (Alt on its way to a shortcut) say nothing yet.
            if (!isModifier(static_cast<QKeyEvent *>(event)->key()))
                s_byKeys = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            s_byKeys = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static bool isModifier(int key)
    {
        return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
            || key == Qt::Key_AltGr;
    }
};

} // namespace

bool PopupKeys::lastInputByKeys()
{
    return s_byKeys;
}

QQuickItem *PopupKeys::popupItemOf(QQuickItem *item)
{
    for (QQuickItem *at = item; at; at = at->parentItem()) {
        if (at->inherits("QQuickPopupItem"))
            return at;
    }
    return nullptr;
}

void PopupKeys::rememberOpener(QQuickItem *popupItem, QQuickItem *opener)
{
    // The QPointer becomes null once the opener is destroyed, so openerOf never returns a dangling
    // item.
    if (popupItem)
        popupItem->setProperty(openerProperty, QVariant::fromValue(QPointer<QObject>(opener)));
}

QQuickItem *PopupKeys::openerOf(QQuickItem *item)
{
    QQuickItem *popupItem = popupItemOf(item);
    if (!popupItem)
        return nullptr;
    return qobject_cast<QQuickItem *>(popupItem->property(openerProperty).value<QPointer<QObject>>().data());
}

void PopupKeys::install()
{
    onTheApplicationThread([](QCoreApplication *app) {
        static bool installed = false;
        // exchange returns the old value while setting the flag, so a repeated install adds no
        // second filter.
        if (std::exchange(installed, true))
            return;
        app->installEventFilter(new InputWatch(app));
    });
}

namespace {
void installPopupKeys()
{
    PopupKeys::install();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installPopupKeys)
